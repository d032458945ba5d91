#include "csvimport.h"

#include "csv.h"
#include "databaseurl.h"
#include "numbers.h"
#include "sqldialect.h"
#include "statements.h"
#include "errors.h"
#include "schema.h"
#include "xlsxread.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::csv
{

namespace
{

const QString kNumberColumn = u"编号"_s;
// Amounts are NUMERIC(19,4) on PostgreSQL: fewer than 15 digits before the point.
constexpr double kAmountLimit = 1e15;
// The rows of this import, beside the register while it runs: which row of the file each
// written row came from, its kept 编号 or its place among the rows still to be numbered.
const QString kRowsTable = u"tv_import_rows"_s;

bool digitsOnly(const QString &text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Whether a text of digits is a 编号 the counter can issue: at most kLargestNumber, leading
// zeros aside.
bool withinLargestNumber(const QString &digits)
{
    static const QString largest = QString::number(kLargestNumber);
    qsizetype first = 0;
    while (first < digits.size() - 1 && digits.at(first) == u'0')
        ++first;
    const QStringView significant = QStringView(digits).sliced(first);
    return significant.size() != largest.size() ? significant.size() < largest.size()
                                                : significant <= largest;
}

// The header's columns in file order; throws for a name the table does not have or one given twice.
QList<int> mapHeader(const Record &header, const TableDef &table)
{
    QList<int> columns;
    for (const QString &raw : header.fields) {
        const QString name = raw.trimmed();
        const int c = table.indexOf(name);
        if (c < 0)
            throw DatabaseError(u"第%1行：表“%2”没有“%3”这一列。"_s.arg(header.row).arg(table.name, name));
        if (columns.contains(c))
            throw DatabaseError(u"第%1行：列“%2”出现了不止一次。"_s.arg(header.row).arg(name));
        columns << c;
    }
    return columns;
}

// A date as people and spreadsheet programs write it: 2012-05-31, 2012-5-31, 2012/05/31.
QDate readDate(const QString &text)
{
    static const QRegularExpression date(u"^([0-9]{4})([-/])([0-9]{1,2})\\2([0-9]{1,2})$"_s);
    const QRegularExpressionMatch m = date.match(text.trimmed());
    return m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt())
                        : QDate();
}

// A field's text as its column holds it; an empty string with the reason when it cannot, or when
// either engine could not hold it. marked: the text cells carry the apostrophe of cellText().
QVariant convert(const ColumnDef &column, const QString &cell, bool marked, QString &reason)
{
    const QString text = marked ? readText(column.kind, cell) : cell;
    if (text.isEmpty())
        return {};
    switch (column.kind) {
    case ColumnKind::Digits:
        if (!digitsOnly(text))
            reason = u"“%1”只能是数字：“%2”"_s.arg(column.name, text);
        else if (column.name == kNumberColumn && !withinLargestNumber(text))
            reason = u"编号“%1”太大：编号最大为 %2"_s.arg(text).arg(kLargestNumber);
        return text;
    case ColumnKind::Date: {
        const QDate d = readDate(text);
        if (!SqlDialect::isStorableDate(d))
            reason = u"“%1”不是日期（写成2012-05-31、2012-5-31或2012/05/31，1至9999年）：“%2”"_s.arg(
                column.name, text);
        return d;
    }
    case ColumnKind::Currency: {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            reason = u"“%1”不是金额：“%2”"_s.arg(column.name, text);
        else if (std::abs(v) >= kAmountLimit)
            reason = u"“%1”超出了金额的范围（绝对值须小于 1000000000000000）：“%2”"_s.arg(column.name, text);
        return v;
    }
    case ColumnKind::Integer: {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok)
            reason = u"“%1”不是整数（或超出了整数的范围）：“%2”"_s.arg(column.name, text);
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

QString counterKey(const QString &table)
{
    if (table == u"客户资料表"_s)
        return u"S"_s;
    if (table == u"员工表"_s)
        return u"T"_s;
    throw DatabaseError(u"只能导入学生（客户资料表）或老师（员工表）。"_s);
}

// Writes the rows of one import into its register, inside the caller's transaction, keeping
// beside them (in a temporary table of the database, not in memory) what the checks of the 编号
// and the numbering need.
class RowWriter
{
public:
    RowWriter(const QSqlDatabase &db, const TableDef &table, const QList<int> &columns, const QString &key)
        : m_db(db), m_dialect(SqlDialect::of(db)), m_table(table), m_columns(columns), m_key(key)
    {
        const bool pg = m_dialect.engine() == Engine::PostgreSQL;
        execute(m_db, u"DROP TABLE IF EXISTS "_s + (pg ? QString() : u"temp."_s) + kRowsTable);
        execute(m_db,
                u"CREATE TEMP TABLE "_s + kRowsTable +
                    (pg ? u" (sheet_row BIGINT NOT NULL, id BIGINT PRIMARY KEY, number TEXT, ord BIGINT, "
                          u"used INTEGER NOT NULL DEFAULT 0)"_s
                        : u" (sheet_row INTEGER NOT NULL, id INTEGER PRIMARY KEY, number TEXT, ord INTEGER, "
                          u"used INTEGER NOT NULL DEFAULT 0)"_s));
        execute(m_db, u"CREATE INDEX "_s + (pg ? QString() : u"temp."_s) + kRowsTable + u"_number ON "_s +
                          kRowsTable + u" (number)"_s);

        m_numberPos = m_columns.indexOf(m_table.indexOf(kNumberColumn));
        if (m_numberPos < 0) {
            m_columns << m_table.indexOf(kNumberColumn);
            m_numberPos = m_columns.size() - 1;
        }
        QStringList names, marks;
        for (int c : std::as_const(m_columns)) {
            names << SqlDialect::quote(m_table.columns.at(c).name);
            marks << u"?"_s;
        }
        m_insert = u"INSERT INTO "_s + SqlDialect::quote(m_table.name) + u" ("_s + names.join(u", "_s) +
                   u") VALUES ("_s + marks.join(u", "_s) + u") RETURNING tv_id"_s;
        m_note = u"INSERT INTO "_s + kRowsTable + u" (sheet_row, id, number, ord) VALUES (?, ?, ?, ?)"_s;
    }

    // values: by the header's columns, in the columns' kinds.
    void write(int row, QVariantList values)
    {
        if (values.size() < m_columns.size())
            values << QVariant();
        const QString number = values.at(m_numberPos).toString();
        const bool issued = number.isEmpty();
        if (issued)
            values[m_numberPos] = QVariant(); // numbered when every row is in
        QVariantList bound;
        bound.reserve(values.size());
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            bound << m_dialect.toStorage(m_table.columns.at(m_columns.at(i)).kind, values.at(i));
        QVariant id;
        {
            KeptRun run = executeKept(m_db, m_insert, bound);
            if (!run.query().next())
                throw DatabaseError(u"数据库没有返回新行的键。"_s);
            id = run.query().value(0);
        }
        executeKept(
            m_db, m_note,
            {row, id, issued ? QVariant() : QVariant(number), issued ? QVariant(++m_issued) : QVariant()});
        ++m_written;
    }

    // The rows whose kept 编号 another row of the register has, or an earlier row of the file.
    void refuseTakenNumbers(ImportResult &result) const
    {
        const QString table = SqlDialect::quote(m_table.name);
        execute(m_db, u"UPDATE "_s + kRowsTable + u" SET used = 1 FROM "_s + table +
                          u" AS t WHERE t.\"编号\" = "_s + kRowsTable +
                          u".number AND NOT EXISTS (SELECT 1 FROM "_s + kRowsTable +
                          u" AS j WHERE j.id = t.tv_id)"_s);
        const QString taken =
            u" FROM "_s + kRowsTable +
            u" AS i WHERE i.number IS NOT NULL AND (i.used = 1 OR EXISTS (SELECT 1 FROM "_s + kRowsTable +
            u" AS j WHERE j.number = i.number AND j.sheet_row < i.sheet_row))"_s;
        QSqlQuery count = execute(m_db, u"SELECT count(*)"_s + taken);
        count.next();
        const int n = count.value(0).toInt();
        count.finish();
        if (n == 0)
            return;
        QList<RefusedRow> rows;
        QSqlQuery q = execute(
            m_db, u"SELECT i.sheet_row, i.number, i.used"_s + taken + u" ORDER BY i.sheet_row LIMIT ?"_s,
            {ImportResult::kMostListed});
        while (q.next())
            rows << RefusedRow{q.value(0).toInt(),
                               q.value(2).toInt() == 1
                                   ? u"编号“%1”已被使用"_s.arg(q.value(1).toString())
                                   : u"编号“%1”在文件里出现了不止一次"_s.arg(q.value(1).toString())};
        q.finish();
        QList<RefusedRow> merged;
        std::merge(result.refused.cbegin(), result.refused.cend(), rows.cbegin(), rows.cend(),
                   std::back_inserter(merged),
                   [](const RefusedRow &a, const RefusedRow &b) { return a.row < b.row; });
        merged.resize(std::min<qsizetype>(merged.size(), ImportResult::kMostListed));
        result.refused = merged;
        result.refusedCount += n;
    }

    // Moves the counter past the largest 编号 of the register (the file's included) and gives the
    // rows without one the next numbers, in file order, in two statements.
    void numberNewRows()
    {
        const bool pg = m_dialect.engine() == Engine::PostgreSQL;
        const QString table = SqlDialect::quote(m_table.name);
        QSqlQuery top = execute(
            m_db,
            pg ? u"SELECT max(CAST(\"编号\" AS BIGINT)) FROM "_s + table +
                     u" WHERE \"编号\" ~ '^[0-9]+$' AND length(ltrim(\"编号\", '0')) <= ?"_s
               : u"SELECT max(CAST(\"编号\" AS INTEGER)) FROM "_s + table +
                     u" WHERE \"编号\" <> '' AND \"编号\" NOT GLOB '*[^0-9]*' AND length(ltrim(\"编号\", '0')) <= ?"_s,
            {QString::number(kLargestNumber).size()});
        const qint64 largest = top.next() ? top.value(0).toLongLong() : 0;
        top.finish();

        if (m_issued == 0) {
            execute(m_db, u"UPDATE \"计数器\" SET \"值\" = ? WHERE \"编号\" = ? AND \"值\" < ?"_s,
                    {largest, m_key, largest});
            return;
        }
        const QString past = u"(CASE WHEN \"值\" < ? THEN ? ELSE \"值\" END)"_s;
        QSqlQuery moved =
            execute(m_db,
                    u"UPDATE \"计数器\" SET \"值\" = "_s + past + u" + ? WHERE \"编号\" = ? AND "_s + past +
                        u" <= ? RETURNING \"值\""_s,
                    {largest, largest, m_issued, m_key, largest, largest, kLargestNumber - m_issued});
        if (!moved.next()) {
            moved.finish();
            QSqlQuery row = execute(m_db, u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = ?"_s, {m_key});
            if (!row.next() || row.value(0).isNull())
                throw DatabaseError(
                    u"编号计数器“%1”不存在或没有有效的数值，无法分配新编号。请联系管理员检查数据库。"_s.arg(
                        m_key));
            throw DatabaseError(
                u"编号计数器“%1”剩下的编号不够 %2 个（编号最大为 %3），整个文件都没有导入。"_s.arg(m_key)
                    .arg(m_issued)
                    .arg(kLargestNumber));
        }
        const qint64 first = moved.value(0).toLongLong() - m_issued; // the number before the first issued
        moved.finish();
        execute(m_db,
                u"UPDATE "_s + table + u" SET \"编号\" = (SELECT CAST(? + i.ord AS TEXT) FROM "_s +
                    kRowsTable + u" AS i WHERE i.id = "_s + table +
                    u".tv_id) WHERE tv_id IN (SELECT id FROM "_s + kRowsTable + u" WHERE ord IS NOT NULL)"_s,
                {first});
    }

    void finish() { execute(m_db, u"DROP TABLE "_s + kRowsTable); }

    int written() const { return m_written; }

private:
    QSqlDatabase m_db;
    SqlDialect m_dialect;
    const TableDef &m_table;
    QList<int> m_columns;
    QString m_key;
    qsizetype m_numberPos = -1;
    QString m_insert;
    QString m_note;
    qint64 m_issued = 0;
    int m_written = 0;
};

// Numbers a spreadsheet program changed when it opened a CSV file and saved it again: it takes a
// column of digits for numbers, so a telephone number loses its leading 0 and a long number (an
// identity number) is kept to fifteen digits and written in scientific notation. Such a value is
// noted against its column rather than refused in its row, and the whole column is named once.
class DamageWatch
{
public:
    static constexpr int kRowsNamed = 5; // rows named in a column's sentence

    DamageWatch(const TableDef &table, const QList<int> &columns)
    {
        for (int c : columns) {
            const ColumnDef &column = table.columns.at(c);
            m_columns << Column{column.name, column.kind == ColumnKind::Digits,
                                column.kind == ColumnKind::Digits &&
                                    (column.name.contains(u"电话"_s) || column.name.contains(u"手机"_s))};
        }
    }

    // Whether the cell of the file's column i looks changed by a spreadsheet program; noted then.
    bool note(qsizetype i, int row, const QString &cell)
    {
        Column &column = m_columns[i];
        if (!column.digits || cell.isEmpty())
            return false;
        static const QRegularExpression scientific(u"^[+-]?[0-9]+(\\.[0-9]*)?[eE][+-]?[0-9]+$"_s);
        Found &found = scientific.match(cell.trimmed()).hasMatch() ? column.scientific
                       : column.phone && lostLeadingZero(cell)     ? column.lostZero
                                                                   : m_none;
        if (&found == &m_none)
            return false;
        if (found.rows.size() < kRowsNamed)
            found.rows << row;
        if (found.example.isEmpty())
            found.example = cell;
        ++found.count;
        return true;
    }

    QStringList findings() const
    {
        QStringList sentences;
        const auto say = [&sentences](const QString &column, const Found &found, const QString &what) {
            if (found.count > 0)
                sentences << u"“%1”这一列有 %2 个号码%3（%4，例如第%5行的“%6”）。"_s.arg(column)
                                 .arg(found.count)
                                 .arg(what, rowsText(found), QString::number(found.rows.first()),
                                      found.example);
        };
        for (const Column &c : m_columns) {
            say(c.name, c.lostZero, u"看起来被电子表格软件去掉了开头的0"_s);
            say(c.name, c.scientific, u"被电子表格软件写成了科学计数法，后面几位数字已经丢失"_s);
        }
        return sentences;
    }

private:
    struct Found {
        int count = 0;
        QList<int> rows; // the first kRowsNamed
        QString example;
    };
    struct Column {
        QString name;
        bool digits = false;
        bool phone = false;
        Found lostZero;
        Found scientific;
    };

    // A Chinese telephone number is a mobile number (11 digits starting with 1), a local number
    // (7 or 8 digits), a number with its area code (10 to 12 digits starting with 0) or a
    // nationwide 400/800 number (10 digits). Nine to eleven digits that start with none of
    // these are one with its leading 0 gone.
    static bool lostLeadingZero(const QString &cell)
    {
        const QString digits = cell.trimmed();
        for (const QChar c : digits)
            if (c < u'0' || c > u'9')
                return false;
        if (digits.startsWith(u'0'))
            return false;
        switch (digits.size()) {
        case 9:
            return true;
        case 10:
            return !digits.startsWith(u"400"_s) && !digits.startsWith(u"800"_s);
        case 11:
            return !digits.startsWith(u'1');
        default:
            return false;
        }
    }

    static QString rowsText(const Found &found)
    {
        QStringList rows;
        for (int row : found.rows)
            rows << QString::number(row);
        return u"第"_s + rows.join(u"、"_s) + (found.count > found.rows.size() ? u"行等"_s : u"行"_s);
    }

    QList<Column> m_columns;
    Found m_none;
};

void refuse(ImportResult &result, int row, const QString &reason)
{
    if (result.refused.size() < ImportResult::kMostListed)
        result.refused << RefusedRow{row, reason};
    ++result.refusedCount;
}

} // namespace

QString damagedColumnsAdvice()
{
    return u"整个文件都没有导入。电子表格软件把号码当成了数字（打开再保存CSV文件时就会这样）。请改用 .xlsx "
           u"文件："
           "从本系统导出 .xlsx 文件（号码保存为文字），在电子表格软件里修改后仍然保存为 .xlsx，再导入；"
           "或者在电子表格软件里把这些列设为“文本”格式，重新填写号码后再导入。"_s;
}

ImportResult importFile(const QSqlDatabase &db, const QString &tableName, const QString &fileName,
                        bool dryRun)
{
    const QString key = counterKey(tableName);
    const TableDef &table = tableDef(tableName);
    QFile file(fileName);
    std::unique_ptr<RowSource> source;
    if (formatOf(fileName) == FileFormat::Xlsx) {
        source = std::make_unique<xlsx::Reader>(fileName);
    } else {
        if (!file.open(QIODevice::ReadOnly))
            throw DatabaseError(u"无法读取文件“%1”：%2"_s.arg(fileName, file.errorString()));
        source = std::make_unique<Reader>(&file, fileName);
    }
    // A workbook's rows end at their last cell; CSV rows are as long as they were written.
    const bool workbook = source->format() == FileFormat::Xlsx;
    Record record;
    if (!source->next(record))
        throw DatabaseError(u"文件“%1”是空的，第一行应是列名。"_s.arg(fileName));
    const QList<int> columns = mapHeader(record, table);

    ImportResult result;
    Transaction transaction(db);
    RowWriter writer(db, table, columns, key);
    DamageWatch damage(table, columns);
    QVariantList values;
    QStringList reasons;
    while (source->next(record)) {
        // Spreadsheet programs write rows of empty cells below the data: no person, left out.
        if (std::all_of(record.fields.cbegin(), record.fields.cend(),
                        [](const QString &f) { return f.isEmpty(); }))
            continue;
        ++result.rows;
        if (workbook && record.fields.size() < columns.size())
            record.fields.resize(columns.size());
        if (record.fields.size() != columns.size()) {
            refuse(result, record.row,
                   u"有%1个字段，列名有%2个"_s.arg(record.fields.size()).arg(columns.size()));
            continue;
        }
        values.clear();
        reasons.clear();
        for (qsizetype i = 0; i < columns.size(); ++i) {
            QString reason;
            if (damage.note(i, record.row, record.fields.at(i))) {
                values << QVariant(); // the file is refused for its column
                continue;
            }
            values << convert(table.columns.at(columns.at(i)), record.fields.at(i), !workbook, reason);
            if (!reason.isEmpty())
                reasons << reason;
        }
        if (!reasons.isEmpty())
            refuse(result, record.row, reasons.join(u"；"_s));
        else
            writer.write(record.row, values);
    }
    writer.refuseTakenNumbers(result);
    result.damagedColumns = damage.findings();
    if (result.refusedAny())
        return result; // the transaction rolls back: nothing written
    writer.numberNewRows();
    if (dryRun)
        return result;
    writer.finish();
    transaction.commit();
    result.imported = writer.written();
    return result;
}

} // namespace tavimor::csv
