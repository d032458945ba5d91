#include "csvexport.h"

#include "csv.h"
#include "errors.h"
#include "tablecursor.h"

#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::csv
{

namespace
{

void writeText(QSaveFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size())
        throw DatabaseError(u"无法写入文件“%1”：%2"_s.arg(file.fileName(), file.errorString()));
}

} // namespace

ExportResult exportCursor(const TableCursor &cursor, const QString &fileName, const Progress &progress)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw DatabaseError(u"无法建立文件“%1”：%2"_s.arg(fileName, file.errorString()));

    const TableDef &table = cursor.table();
    writeText(file, QByteArray(kByteOrderMark) + formatRecord(table.columnNames()).toUtf8());

    ExportResult result;
    const int total = cursor.recordCount();
    for (int first = 0; first < total; first += TableCursor::kPageSize) {
        const int end = std::min(total, first + TableCursor::kPageSize);
        QString page;
        for (int row = first; row < end; ++row) {
            QStringList fields;
            fields.reserve(table.columns.size());
            for (int c = 0; c < table.columns.size(); ++c)
                fields << cellText(table.columns.at(c).kind, cursor.valueAt(row, c));
            page += formatRecord(fields);
        }
        writeText(file, page.toUtf8());
        result.rows = end;
        if (progress && !progress(end, total)) {
            file.cancelWriting();
            result.cancelled = true;
            return result;
        }
    }
    if (!file.commit())
        throw DatabaseError(u"无法保存文件“%1”：%2"_s.arg(fileName, file.errorString()));
    return result;
}

} // namespace tavimor::csv
