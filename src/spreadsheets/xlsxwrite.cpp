/*
 * Writes one worksheet through libxlsxwriter into a hidden temporary file beside the target, then
 * renames it over the target. The constructor opens the workbook in constant-memory mode, adds the
 * cell formats and writes the header row. addRow() writes each value by its column's kind and
 * raises that column's width in Private::widths. commit() turns those widths into column widths,
 * freezes and filters the header, closes the workbook, gives the file its permissions and renames
 * it. Calls run in this order: constructor, then addRow() any number of times, then commit() once.
 */
#include "xlsxwrite.h"

#include "errors.h"
#include "valueformat.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::xlsx
{

namespace
{

// Columns are set to their widest value plus one, and this caps the result, so a 200-character
// note still gets a column 60 wide.
constexpr double kWidest = 60; // a column's width, in characters, however long its values

// How many character widths a text takes on its longest line: Chinese characters take two.
int textWidth(const QString &text)
{
    // widest holds the longest finished line and line holds the one being counted; for example,
    // "ab\n中文" gives max(2, 4) = 4.
    int widest = 0, line = 0;
    for (const QChar c : text) {
        if (c == u'\n') {
            widest = std::max(widest, line);
            line = 0;
        } else if (!c.isLowSurrogate()) {
            line += c.unicode() >= 0x2E80 ? 2 : 1;
        }
    }
    return std::max(widest, line);
}

// The permissions a new file gets from the process's file mode creation mask, as the CSV export's
// files get them.
QFile::Permissions newFilePermissions()
{
    // Linux reports the mask in octal on the "Umask:" line. When the file or the line is missing
    // or unreadable, the default of 022 stays.
    QFile status(u"/proc/self/status"_s);
    uint mask = 022;
    if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&status);
        for (QString line; in.readLineInto(&line);)
            if (line.startsWith(u"Umask:"_s)) {
                bool ok = false;
                const uint m = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = m;
                break;
            }
    }
    // New files start from 0666, so a mask of 022 gives 0644: the owner reads and writes, and
    // group and others read.
    const uint mode = 0666 & ~mask;
    QFile::Permissions p;
    const std::pair<uint, QFile::Permissions> bits[] = {{0400, QFile::ReadOwner | QFile::ReadUser},
                                                        {0200, QFile::WriteOwner | QFile::WriteUser},
                                                        {0040, QFile::ReadGroup},
                                                        {0020, QFile::WriteGroup},
                                                        {0004, QFile::ReadOther},
                                                        {0002, QFile::WriteOther}};
    for (const auto &[bit, permission] : bits)
        if (mode & bit)
            p |= permission;
    return p;
}

} // namespace

// State shared by the constructor, addRow() and commit(). book stays non-null until commit()
// closes the workbook, and the destructor uses this to tell whether it still has a workbook to
// free.
struct Writer::Private {
    QString fileName;
    QList<ColumnDef> columns;
    QTemporaryFile temp;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *text = nullptr;  // digits kept as written
    lxw_format *date = nullptr;  // yyyy-mm-dd
    lxw_format *money = nullptr; // two decimals
    QList<int> widths;           // in characters, the header's included
    int row = 0;                 // the next row to write, from 0 (the header)

    // Turns a library status into a DatabaseError. A text that is too long names the spreadsheet
    // row (row + 1, because row counts from 0) and the column's name. Any other failure names the
    // file together with the library's own message.
    void check(lxw_error error, int column) const
    {
        if (error == LXW_NO_ERROR)
            return;
        if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            throw DatabaseError(
                u"第%1行“%2”的文字超过 %3 个字符，.xlsx 文件的一个单元格放不下；请导出成 CSV 文件。"_s
                    .arg(row + 1)
                    .arg(columns.at(column).name)
                    .arg(kLongestText));
        throw DatabaseError(u"无法写入文件“%1”：%2"_s.arg(fileName, QString::fromUtf8(lxw_strerror(error))));
    }

    void writeText(int column, const QString &value, lxw_format *format)
    {
        // An empty text writes no cell and leaves the width unchanged, so the cell stays blank
        // like a null one.
        if (value.isEmpty())
            return;
        // The library takes UTF-8 text, and the named local keeps the bytes alive for the whole
        // call.
        const QByteArray utf8 = value.toUtf8();
        check(worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), format),
              column);
        widths[column] = std::max(widths.at(column), textWidth(value));
    }
};

Writer::Writer(const QString &fileName, const QString &sheetName, const QList<ColumnDef> &columns)
    : d(std::make_unique<Private>())
{
    d->fileName = fileName;
    d->columns = columns;
    const QFileInfo info(fileName);
    // The temporary file sits in the target's own directory under a leading dot, so it is hidden
    // and the final rename stays within one file system.
    d->temp.setFileTemplate(info.absolutePath() + u"/."_s + info.fileName() + u".XXXXXX"_s);
    if (!d->temp.open())
        throw DatabaseError(u"无法建立文件“%1”：%2"_s.arg(fileName, d->temp.errorString()));
    d->temp.close(); // the library writes it by its name

    // Rows go to a temporary file (already unlinked) as they come, so memory does not grow with them.
    lxw_workbook_options options{};
    // In constant-memory mode cells must arrive row by row in increasing order, which holds here
    // because row only ever grows.
    options.constant_memory = LXW_TRUE;
    // ZIP64 lets the archive grow past the 4 GB limit of plain ZIP when the export is very large.
    options.use_zip64 = LXW_TRUE;
    d->book = workbook_new_opt(QFile::encodeName(d->temp.fileName()).constData(), &options);
    if (!d->book)
        throw DatabaseError(u"无法建立文件“%1”。"_s.arg(fileName));
    d->sheet = workbook_add_worksheet(d->book, sheetName.toUtf8().constData());
    if (!d->sheet)
        throw DatabaseError(u"无法建立文件“%1”的工作表“%2”。"_s.arg(fileName, sheetName));

    // "@" is the spreadsheet text format. The formats belong to the workbook and are freed along
    // with it.
    d->text = workbook_add_format(d->book);
    format_set_num_format(d->text, "@");
    d->date = workbook_add_format(d->book);
    format_set_num_format(d->date, "yyyy-mm-dd");
    d->money = workbook_add_format(d->book);
    format_set_num_format(d->money, "0.00");
    lxw_format *header = workbook_add_format(d->book);
    format_set_bold(header);

    // Each column starts at width 0, and writing the header raises it to the header's width.
    d->widths.fill(0, columns.size());
    for (int c = 0; c < columns.size(); ++c)
        d->writeText(c, columns.at(c).name, header);
    // For example, the header 姓名 measures 4, becomes 7 here, and becomes 8 once commit() adds its
    // one.
    for (int &width : d->widths)
        width += 3; // the filter's button beside the name
    // Data rows start at index 1, below the header.
    d->row = 1;
}

Writer::~Writer()
{
    if (d->book)
        lxw_workbook_free(d->book); // the unfinished workbook; the temporary file goes with d
}

void Writer::addRow(const QVariantList &values)
{
    // row counts the header too, so indices 0 to kMostRows - 1 fit. The row that would take index
    // kMostRows throws before any of its cells is written.
    if (d->row >= kMostRows)
        throw DatabaseError(
            u"一张 .xlsx 工作表最多有 %1 行（含列名），放不下这么多行；请导出成 CSV 文件，或者先查询出一部分。"_s
                .arg(kMostRows));
    // Values beyond the last column are ignored, and a short list leaves the trailing cells blank.
    for (int c = 0; c < d->columns.size() && c < values.size(); ++c) {
        const QVariant &value = values.at(c);
        if (value.isNull() || !value.isValid())
            continue;
        const auto row = lxw_row_t(d->row);
        const auto col = lxw_col_t(c);
        switch (d->columns.at(c).kind) {
        case ColumnKind::Digits:
            d->writeText(c, value.toString(), d->text);
            break;
        case ColumnKind::Date: {
            // A string is accepted only in the yyyy-MM-dd form; values of any other type go
            // through toDate().
            const QDate date = value.metaType().id() == QMetaType::QString
                                   ? QDate::fromString(value.toString(), u"yyyy-MM-dd"_s)
                                   : value.toDate();
            // An invalid date, or one before 1900, is written as text with the text format, using
            // what formatDate() makes of the value.
            if (!date.isValid() || date.year() < 1900) {
                d->writeText(c, formatDate(value), d->text);
                break;
            }
            // The time fields are zero, so the cell holds a whole day.
            lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0};
            d->check(worksheet_write_datetime(d->sheet, row, col, &when, d->date), c);
            // 10 is the length of yyyy-mm-dd.
            d->widths[c] = std::max(d->widths.at(c), 10);
            break;
        }
        case ColumnKind::Currency: {
            const double amount = value.toDouble();
            d->check(worksheet_write_number(d->sheet, row, col, amount, d->money), c);
            // The width follows the shown text; for example, 120.5 shows as 120.50, which is six
            // characters.
            d->widths[c] = std::max(d->widths.at(c), int(QString::number(amount, 'f', 2).size()));
            break;
        }
        case ColumnKind::Integer:
            // With no format the cell shows the plain number, and the width is taken from the
            // value's own text.
            d->check(worksheet_write_number(d->sheet, row, col, value.toDouble(), nullptr), c);
            d->widths[c] = std::max(d->widths.at(c), int(value.toString().size()));
            break;
        case ColumnKind::YesNo:
            d->check(worksheet_write_boolean(d->sheet, row, col, value.toBool(), nullptr), c);
            // 5 covers FALSE, the longer of the two shown values.
            d->widths[c] = std::max(d->widths.at(c), 5);
            break;
        default:
            d->writeText(c, value.toString(), nullptr);
        }
    }
    // The row advances even when every value was null, which leaves an empty row.
    ++d->row;
}

void Writer::commit()
{
    // last is -1 when there are no columns, and then both the loop and the filter are skipped.
    const int last = int(d->columns.size()) - 1;
    for (int c = 0; c <= last; ++c) {
        const ColumnKind kind = d->columns.at(c).kind;
        // A column format applies to cells that have no format of their own, so text and date
        // columns keep their format for anything typed later below the data.
        lxw_format *format = kind == ColumnKind::Digits ? d->text
                             : kind == ColumnKind::Date ? d->date
                                                        : nullptr;
        // For example, a widest value of 12 gives a width of 13; anything from 59 up is held at
        // kWidest.
        d->check(worksheet_set_column(d->sheet, lxw_col_t(c), lxw_col_t(c),
                                      std::min(kWidest, double(d->widths.at(c)) + 1), format),
                 c);
    }
    // Freezes row 0 so the header stays in view while the rows scroll.
    worksheet_freeze_panes(d->sheet, 1, 0);
    if (last >= 0)
        d->check(worksheet_autofilter(d->sheet, 0, 0, lxw_row_t(d->row - 1), lxw_col_t(last)), 0);

    const lxw_error closed = workbook_close(d->book); // writes the file and frees the workbook
    // The workbook is freed whatever the result, so book is cleared at once and the destructor
    // does not free it a second time.
    d->book = nullptr;
    if (closed != LXW_NO_ERROR)
        throw DatabaseError(
            u"无法写入文件“%1”：%2"_s.arg(d->fileName, QString::fromUtf8(lxw_strerror(closed))));
    const QString temp = d->temp.fileName();
    // Permissions are set before the rename, so the file appears under its name already carrying
    // the old file's permissions or, for a new file, the ones the umask gives.
    QFile::setPermissions(temp, QFileInfo::exists(d->fileName) ? QFile::permissions(d->fileName)
                                                               : newFilePermissions());
    // Within one file system, rename() replaces an existing target in a single step. If it fails,
    // the temporary file is still removed when the writer is destroyed, because auto-removal is
    // on.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(d->fileName).constData()) != 0)
        throw DatabaseError(
            u"无法保存文件“%1”：%2"_s.arg(d->fileName, QString::fromLocal8Bit(std::strerror(errno))));
    // The file now lives under the target's name, so auto-removal is turned off and QTemporaryFile
    // leaves it alone.
    d->temp.setAutoRemove(false);
}

} // namespace tavimor::xlsx
