#pragma once

#include "schema.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavimor::csv
{

// A field as RFC 4180 writes it: in double quotes, a quote inside doubled, when it holds a comma,
// a quote, a line break or space at either end; as it is otherwise.
QString quoteField(const QString &field);
// One record: the fields quoted and joined with commas, ended with CR LF.
QString formatRecord(const QStringList &fields);

// A column's value as the file shows it: dates as yyyy-mm-dd, yes/no as True/False, amounts with
// two decimals, null as an empty field. A text that a spreadsheet program would take for a formula
// (one starting with =, +, -, @, a tab or a carriage return) gets one apostrophe in front, and so
// does one that starts with an apostrophe already, so that readText() gives back the same text.
// Numbers and dates are never changed: a money value of -80.00 stays -80.00.
QString cellText(ColumnKind kind, const QVariant &value);
// A text cell read back: the one apostrophe cellText() put in front is taken away. Other cells,
// and text of other kinds of columns, are kept as they are.
QString readText(ColumnKind kind, const QString &cell);

struct Record {
    int row = 0; // the row a spreadsheet program shows it on, from 1 (one record is one row even
                 // when a quoted field holds line breaks; a blank line is an empty row)
    QStringList fields;

    bool operator==(const Record &) const = default;
};

// The two kinds of spreadsheet file the registers are written to and read from: the file name's
// extension decides (".xlsx", in any case, is a workbook; anything else is CSV).
enum class FileFormat { Csv, Xlsx };
FileFormat formatOf(const QString &fileName);

// The rows of a spreadsheet file one at a time, whichever format holds them.
class RowSource
{
public:
    virtual ~RowSource() = default;
    // The next row that has something in it; false at the end of the file.
    virtual bool next(Record &record) = 0;
    // CSV rows are as long as they were written and carry the apostrophe cellText() puts before a
    // formula; the rows of a workbook end at their last cell and have text cells of their own.
    virtual FileFormat format() const = 0;
};

// Reads records one at a time from a file (RFC 4180: quoted fields may hold commas, doubled
// quotes and line breaks; records end with CR LF, LF or a lone CR), holding only the record being
// read in memory. The text is UTF-8, with or without a byte-order mark. Blank lines are left out.
// Throws DatabaseError, naming the row, for a quoted field that never ends, text after a closing
// quote, a quote inside an unquoted field, a record longer than kLongestRecord characters, or
// bytes that are no UTF-8.
class Reader : public RowSource
{
public:
    static constexpr qsizetype kLongestRecord = 8 * 1024 * 1024; // characters

    Reader(QIODevice *device, const QString &fileName);
    explicit Reader(const QString &text);
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The next record; false at the end of the file.
    bool next(Record &record) override;
    FileFormat format() const override { return FileFormat::Csv; }

private:
    // Makes m_text[m_pos] readable; false at the end of the file.
    bool more() { return m_pos < m_text.size() || refill(); }
    bool refill();
    QChar take();
    [[noreturn]] void fail(const QString &what) const;

    QIODevice *m_device = nullptr;
    QString m_fileName;
    QByteArray m_carry; // the start of a UTF-8 sequence the last block cut in two
    QString m_text;
    qsizetype m_pos = 0;
    qsizetype m_recordLength = 0;
    int m_row = 1;
    bool m_started = false;
};

// All records of a whole text (see Reader).
QList<Record> parse(const QString &text);

// The text of a file's bytes: UTF-8, with or without a byte-order mark. Throws DatabaseError when
// the bytes are no UTF-8 (a file saved in another encoding).
QString decode(const QByteArray &bytes, const QString &fileName);

inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace tavimor::csv
