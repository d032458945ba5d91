#pragma once

#include "schema.h"

#include <QByteArray>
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
// two decimals, null as an empty field.
QString cellText(ColumnKind kind, const QVariant &value);

struct Record {
    int line = 0; // the line of the file on which the record starts, from 1
    QStringList fields;
};

// Splits a whole file's text into records (RFC 4180: quoted fields may hold commas, doubled quotes
// and line breaks; records end with CR LF or LF). A byte-order mark at the start is skipped. Blank
// lines are left out. Throws DatabaseError for a quoted field that never ends or text after a
// closing quote, naming the line.
QList<Record> parse(const QString &text);

// The text of a file's bytes: UTF-8, with or without a byte-order mark. Throws DatabaseError when
// the bytes are no UTF-8 (a file saved in another encoding).
QString decode(const QByteArray &bytes, const QString &fileName);

inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace tavimor::csv
