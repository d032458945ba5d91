/*
 * Exports a table cursor's filtered rows to a spreadsheet file. exportCursor chooses CsvFile or
 * XlsxFile by the file name, then writeRows walks the cursor page by page. For each row it calls
 * addRow, after each page endPage, and then the progress callback. Only when every page is written
 * does commit replace the target. A cancel or an exception leaves the file uncommitted.
 */
#include "csvexport.h"

#include "csv.h"
#include "errors.h"
#include "tablecursor.h"
#include "xlsxwrite.h"

#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::csv
{

namespace
{

// A CSV file, a page of rows at a time.
class CsvFile
{
public:
    CsvFile(const QString &fileName, const TableDef &table) : m_file(fileName), m_table(table)
    {
        // If opening fails, nothing is written and the existing file is untouched.
        if (!m_file.open(QIODevice::WriteOnly))
            throw DatabaseError(u"无法建立文件“%1”：%2"_s.arg(fileName, m_file.errorString()));
        // The byte-order mark and the header line are always the first bytes of the file.
        write(QByteArray(kByteOrderMark) + formatRecord(table.columnNames()).toUtf8());
    }
    void addRow(const QVariantList &values)
    {
        QStringList fields;
        fields.reserve(values.size());
        // values are in the table's column order, so index c picks the kind for the value.
        for (qsizetype c = 0; c < values.size(); ++c)
            fields << cellText(m_table.columns.at(c).kind, values.at(c));
        // A page's records are kept as text and written in a single write at endPage.
        m_page += formatRecord(fields);
    }
    void endPage()
    {
        write(m_page.toUtf8());
        m_page.clear();
    }
    void commit()
    {
        if (!m_file.commit())
            throw DatabaseError(u"无法保存文件“%1”：%2"_s.arg(m_file.fileName(), m_file.errorString()));
    }

private:
    void write(const QByteArray &bytes)
    {
        if (m_file.write(bytes) != bytes.size())
            throw DatabaseError(u"无法写入文件“%1”：%2"_s.arg(m_file.fileName(), m_file.errorString()));
    }

    QSaveFile m_file; // not committed: nothing replaces the file
    const TableDef &m_table;
    QString m_page;
};

// A workbook, a row at a time.
class XlsxFile
{
public:
    XlsxFile(const QString &fileName, const TableDef &table) : m_book(fileName, table.name, table.columns) {}
    void addRow(const QVariantList &values) { m_book.addRow(values); }
    void endPage() {}
    void commit() { m_book.commit(); }

private:
    xlsx::Writer m_book; // not committed: nothing replaces the file
};

template <class File> ExportResult writeRows(const TableCursor &cursor, File &file, const Progress &progress)
{
    ExportResult result;
    // The row count is read once, and the loop and the progress total both use it.
    const int total = cursor.recordCount();
    const int columns = int(cursor.table().columns.size());
    QVariantList values;
    // Example: with 250 rows and a page size of 100, the pages cover rows 0–99, 100–199 and
    // 200–249, and progress hears 100, 200 and 250 of 250.
    for (int first = 0; first < total; first += TableCursor::kPageSize) {
        const int end = std::min(total, first + TableCursor::kPageSize);
        for (int row = first; row < end; ++row) {
            values.clear();
            for (int c = 0; c < columns; ++c)
                values << cursor.valueAt(row, c);
            file.addRow(values);
        }
        file.endPage();
        // rows holds the rows written so far, so a cancelled result says how far the export got.
        result.rows = end;
        if (progress && !progress(end, total)) {
            result.cancelled = true;
            return result;
        }
    }
    // With no rows the loop does nothing, and the committed file holds only the header.
    file.commit();
    return result;
}

} // namespace

ExportResult exportCursor(const TableCursor &cursor, const QString &fileName, const Progress &progress)
{
    if (formatOf(fileName) == FileFormat::Xlsx) {
        // The limit is reached with one row fewer than kMostRows, because the header row also
        // counts against the sheet.
        if (cursor.recordCount() >= xlsx::Writer::kMostRows)
            throw DatabaseError(
                u"要导出 %1 行，一张 .xlsx 工作表最多只能放 %2 行（含列名）；请导出成 CSV 文件，或者先查询出一部分。"_s
                    .arg(cursor.recordCount())
                    .arg(xlsx::Writer::kMostRows));
        XlsxFile file(fileName, cursor.table());
        return writeRows(cursor, file, progress);
    }
    CsvFile file(fileName, cursor.table());
    return writeRows(cursor, file, progress);
}

} // namespace tavimor::csv
