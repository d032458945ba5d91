#include "csvimport.h"

#include "csv.h"
#include "database.h"
#include "errors.h"
#include "schema.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::csv
{

namespace
{

const QString kNumberColumn = u"编号"_s;

struct Row {
    int line = 0;
    QVariantList values; // by header position, already in the column's kind
};

bool digitsOnly(const QString &text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The header's columns in file order; throws for a name the table does not have or one given twice.
QList<int> mapHeader(const Record &header, const TableDef &table)
{
    QList<int> columns;
    for (const QString &raw : header.fields) {
        const QString name = raw.trimmed();
        const int c = table.indexOf(name);
        if (c < 0)
            throw DatabaseError(u"第%1行：表“%2”没有“%3”这一列。"_s.arg(header.line).arg(table.name, name));
        if (columns.contains(c))
            throw DatabaseError(u"第%1行：列“%2”出现了不止一次。"_s.arg(header.line).arg(name));
        columns << c;
    }
    return columns;
}

// A field's text as its column holds it; an empty string with the reason when it cannot.
QVariant convert(const ColumnDef &column, const QString &text, QString &reason)
{
    if (text.isEmpty())
        return {};
    switch (column.kind) {
    case ColumnKind::Digits:
        if (!digitsOnly(text))
            reason = u"“%1”只能是数字：“%2”"_s.arg(column.name, text);
        return text;
    case ColumnKind::Date: {
        const QDate d = QDate::fromString(text.trimmed(), u"yyyy-MM-dd"_s);
        if (!SqlDialect::isStorableDate(d))
            reason = u"“%1”不是yyyy-mm-dd格式的日期：“%2”"_s.arg(column.name, text);
        return d;
    }
    case ColumnKind::Currency: {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (!ok)
            reason = u"“%1”不是金额：“%2”"_s.arg(column.name, text);
        return v;
    }
    case ColumnKind::Integer: {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok)
            reason = u"“%1”不是整数：“%2”"_s.arg(column.name, text);
        return v;
    }
    case ColumnKind::YesNo:
        if (text != u"True"_s && text != u"False"_s)
            reason = u"“%1”只能是True或False：“%2”"_s.arg(column.name, text);
        return text == u"True"_s;
    default:
        return text;
    }
}

QSet<QString> numbersInUse(const QSqlDatabase &db, const QString &table)
{
    QSet<QString> used;
    QSqlQuery q =
        execute(db, u"SELECT "_s + SqlDialect::quote(kNumberColumn) + u" FROM "_s + SqlDialect::quote(table) +
                        u" WHERE "_s + SqlDialect::quote(kNumberColumn) + u" IS NOT NULL"_s);
    while (q.next())
        used.insert(q.value(0).toString());
    return used;
}

QString counterKey(const QString &table)
{
    if (table == u"客户资料表"_s)
        return u"S"_s;
    if (table == u"员工表"_s)
        return u"T"_s;
    throw DatabaseError(u"只能导入学生（客户资料表）或老师（员工表）。"_s);
}

void insertRows(const QSqlDatabase &db, const TableDef &table, QList<int> columns, QList<Row> rows,
                const QString &key, QSet<QString> used)
{
    const SqlDialect dialect = SqlDialect::of(db);
    int numberPos = columns.indexOf(table.indexOf(kNumberColumn));
    if (numberPos < 0) {
        columns << table.indexOf(kNumberColumn);
        numberPos = int(columns.size() - 1);
        for (Row &r : rows)
            r.values << QVariant();
    }
    // Kept numbers first: the counter moves past the largest, so issued ones never meet them.
    qlonglong largest = 0;
    for (const Row &r : rows)
        largest = std::max(largest, r.values.at(numberPos).toString().toLongLong());
    execute(db, u"UPDATE \"计数器\" SET \"值\" = ? WHERE \"编号\" = ? AND \"值\" < ?"_s,
            {largest, key, largest});

    QStringList names, marks;
    for (int c : columns) {
        names << SqlDialect::quote(table.columns.at(c).name);
        marks << u"?"_s;
    }
    const QString sql = u"INSERT INTO "_s + SqlDialect::quote(table.name) + u" ("_s + names.join(u", "_s) +
                        u") VALUES ("_s + marks.join(u", "_s) + u')';
    for (Row &r : rows) {
        if (r.values.at(numberPos).toString().isEmpty()) {
            QString number;
            do
                number = QString::number(issueNumber(db, key));
            while (used.contains(number)); // a row numbered past the counter by hand is skipped
            used.insert(number);
            r.values[numberPos] = number;
        }
        QVariantList bound;
        for (qsizetype i = 0; i < columns.size(); ++i)
            bound << dialect.toStorage(table.columns.at(columns.at(i)).kind, r.values.at(i));
        execute(db, sql, bound);
    }
}

} // namespace

ImportResult importFile(const QSqlDatabase &db, const QString &tableName, const QString &fileName,
                        bool dryRun)
{
    const QString key = counterKey(tableName);
    const TableDef &table = tableDef(tableName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(u"无法读取文件“%1”：%2"_s.arg(fileName, file.errorString()));
    const QList<Record> records = parse(decode(file.readAll(), fileName));
    if (records.isEmpty())
        throw DatabaseError(u"文件“%1”是空的，第一行应是列名。"_s.arg(fileName));
    const QList<int> columns = mapHeader(records.first(), table);
    const qsizetype numberPos = columns.indexOf(table.indexOf(kNumberColumn));

    ImportResult result;
    Transaction transaction(db);
    QSet<QString> used = numbersInUse(db, tableName);
    const QSet<QString> inDatabase = used;
    QList<Row> rows;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const Record &record = records.at(r);
        // Spreadsheet programs write rows of empty cells below the data: no person, left out.
        if (std::all_of(record.fields.cbegin(), record.fields.cend(),
                        [](const QString &f) { return f.isEmpty(); }))
            continue;
        ++result.rows;
        if (record.fields.size() != columns.size()) {
            result.refused << RefusedLine{
                record.line, u"有%1个字段，列名有%2个"_s.arg(record.fields.size()).arg(columns.size())};
            continue;
        }
        Row row{record.line, {}};
        QStringList reasons;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            QString reason;
            row.values << convert(table.columns.at(columns.at(i)), record.fields.at(i), reason);
            if (!reason.isEmpty())
                reasons << reason;
        }
        if (numberPos >= 0 && reasons.isEmpty()) {
            const QString number = record.fields.at(numberPos);
            if (!number.isEmpty() && used.contains(number))
                reasons << (inDatabase.contains(number) ? u"编号“%1”已被使用"_s.arg(number)
                                                        : u"编号“%1”在文件里出现了不止一次"_s.arg(number));
            if (!number.isEmpty())
                used.insert(number);
        }
        if (reasons.isEmpty())
            rows << row;
        else
            result.refused << RefusedLine{record.line, reasons.join(u"；"_s)};
    }
    if (dryRun || !result.refused.isEmpty())
        return result; // the transaction rolls back: nothing written
    insertRows(db, table, columns, rows, key, used);
    transaction.commit();
    result.imported = int(rows.size());
    return result;
}

} // namespace tavimor::csv
