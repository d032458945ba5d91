/*
 * Writes table rows together with a per-column change history and reads that history back.
 * insertRow and updateRow build statements over every column of a TableDef, binding values
 * converted by SqlDialect, and then call writeHistory. writeHistory uses HistoryEntries, which
 * compares the old and new rows column by column as display texts and stores one history row per
 * changed column in a single INSERT. The user name recorded with each change is kept per
 * connection name in a mutex-guarded hash. recordHistory and numberHistory read entries newest
 * first, and give an empty list when the database has no history table.
 */
#include "history.h"

#include "schema.h"
#include "sqldialect.h"
#include "statements.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSqlQuery>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// setHistoryUser and historyUser lock this mutex around the shared hash, so they may be called
// from different threads.
QMutex userMutex;
QHash<QString, QString> &users()
{
    static QHash<QString, QString> byConnection;
    return byConnection;
}

QString historyName()
{
    return QString::fromLatin1(kHistoryTable);
}

} // namespace

QString systemUserName()
{
    // When the effective uid has no passwd entry, the numeric uid is returned as text instead.
    const passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(geteuid());
}

namespace
{

// These codes are what the change_kind column stores, and kindFromCode() reverses them. Any code
// that is not "insert" or "delete" is read back as an update.
const char *kindCode(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Insert:
        return "insert";
    case ChangeKind::Delete:
        return "delete";
    case ChangeKind::Update:
        break;
    }
    return "update";
}

ChangeKind kindFromCode(const QString &code)
{
    if (code == u"insert"_s)
        return ChangeKind::Insert;
    if (code == u"delete"_s)
        return ChangeKind::Delete;
    return ChangeKind::Update;
}

// Each number column contributes its historyText, joined with '/'. For example, values 12 and 3
// give "12/3". A column the table lacks, or one beyond the row, contributes an empty part.
QString recordNumber(const TableDef &table, const QVector<QVariant> &values)
{
    QStringList parts;
    for (const QString &column : table.numberColumns) {
        const int c = table.indexOf(column);
        parts << (c >= 0 && c < values.size() ? historyText(table.columns.at(c).kind, values.at(c))
                                              : QString());
    }
    return parts.join(u'/');
}

QString selectEntries()
{
    return u"SELECT tv_id, changed_at, user_name, table_name, record_id, record_number, change_kind, field, "
           "old_value, new_value FROM "_s +
           historyName();
}

// The indexes 0 to 9 follow the column order of selectEntries(), so a change to either one must be
// made in the other.
QList<HistoryEntry> readEntries(QSqlQuery &q)
{
    QList<HistoryEntry> entries;
    while (q.next()) {
        HistoryEntry e;
        e.id = q.value(0).toLongLong();
        e.changedAt = q.value(1).toString();
        e.userName = q.value(2).toString();
        e.table = q.value(3).toString();
        e.recordId = q.value(4).toLongLong();
        e.recordNumber = q.value(5).toString();
        e.kind = kindFromCode(q.value(6).toString());
        e.field = q.value(7).toString();
        e.oldValue = q.value(8).toString();
        e.newValue = q.value(9).toString();
        entries << e;
    }
    return entries;
}

// Only the reading functions check this; a database without the history table then yields an empty
// list instead of an error.
bool hasHistory(const QSqlDatabase &db)
{
    return db.tables().contains(historyName());
}

} // namespace

void setHistoryUser(const QString &connectionName, const QString &userName)
{
    QMutexLocker lock(&userMutex);
    users().insert(connectionName, userName);
}

QString historyUser(const QString &connectionName)
{
    {
        // The lock is released before applicationName() is called. A connection that never had a
        // user set is recorded under the application's name.
        QMutexLocker lock(&userMutex);
        const auto it = users().constFind(connectionName);
        if (it != users().constEnd())
            return it.value();
    }
    return QCoreApplication::applicationName();
}

namespace
{

// A row as the history compares it: normalised values, the bookkeeping columns left out.
QVector<QVariant> compared(const TableDef &table, const QVector<QVariant> &row, const QStringList &notCompared)
{
    // The result has one slot per table column. Columns in notCompared, and those past the end of
    // the row, stay null; historyText turns a null into empty text, so they never count as a
    // change.
    QVector<QVariant> out(table.columns.size());
    for (int c = 0; c < table.columns.size() && c < row.size(); ++c)
        if (!notCompared.contains(table.columns.at(c).name))
            out[c] = SqlDialect::fromStorage(table.columns.at(c).kind, row.at(c));
    return out;
}

QVariantList stored(const QSqlDatabase &db, const TableDef &table, const QVector<QVariant> &row)
{
    const SqlDialect d = SqlDialect::of(db);
    QVariantList out;
    for (int c = 0; c < table.columns.size(); ++c)
        out << d.toStorage(table.columns.at(c).kind, row.value(c));
    return out;
}

QStringList quotedColumns(const TableDef &table)
{
    QStringList out;
    for (const QString &c : table.columnNames())
        out << SqlDialect::quote(c);
    return out;
}

} // namespace

qint64 insertRow(const QSqlDatabase &db, const QString &userName, const TableDef &table, const QVector<QVariant> &row,
                 const QStringList &notCompared)
{
    QSqlQuery q = execute(db, u"INSERT INTO "_s + SqlDialect::quote(table.name) + u" ("_s +
                                  quotedColumns(table).join(u", "_s) + u") VALUES ("_s +
                                  QStringList(table.columns.size(), u"?"_s).join(u", "_s) + u") RETURNING tv_id"_s,
                          stored(db, table, row));
    // RETURNING gives the new key, and 0 is used when no row came back. finish() releases the
    // result before the history statement runs on the same connection.
    const qint64 key = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    // With an empty before, every column that has a value in the new row is recorded as a change.
    writeHistory(db, userName, table, key, ChangeKind::Insert, {}, compared(table, row, notCompared));
    return key;
}

void updateRow(const QSqlDatabase &db, const QString &userName, const TableDef &table, qint64 key,
               const QVector<QVariant> &before, const QVector<QVariant> &after, const QStringList &notCompared)
{
    QStringList sets;
    for (const QString &c : quotedColumns(table))
        sets << c + u" = ?"_s;
    QVariantList values = stored(db, table, after);
    // The key is appended last because the WHERE placeholder comes after all the SET placeholders.
    values << key;
    execute(db,
            u"UPDATE "_s + SqlDialect::quote(table.name) + u" SET tv_version = tv_version + 1, "_s + sets.join(u", "_s) +
                u" WHERE tv_id = ?"_s,
            values);
    writeHistory(db, userName, table, key, ChangeKind::Update, compared(table, before, notCompared),
                 compared(table, after, notCompared));
}

QString historyText(ColumnKind kind, const QVariant &value)
{
    // A null value gives empty text.
    if (value.isNull())
        return {};
    // Dates become ISO text, a double in a currency column gets two decimals (12.5 becomes
    // "12.50"), and yes/no becomes a word; any other value or type falls back to toString().
    switch (kind) {
    case ColumnKind::Date:
        if (value.metaType().id() == QMetaType::QDate)
            return value.toDate().toString(Qt::ISODate);
        break;
    case ColumnKind::Currency:
        if (value.metaType().id() == QMetaType::Double)
            return QString::number(value.toDouble(), 'f', 2);
        break;
    case ColumnKind::YesNo:
        return value.toBool() ? u"是"_s : u"否"_s;
    default:
        break;
    }
    return value.toString();
}

QString changeKindText(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Insert:
        return u"新建"_s;
    case ChangeKind::Delete:
        return u"删除"_s;
    case ChangeKind::Update:
        break;
    }
    return u"修改"_s;
}

HistoryEntries::HistoryEntries(const QString &userName, const TableDef &table, ChangeKind kind,
                               const QVector<QVariant> &before, const QVector<QVariant> &after)
{
    for (int c = 0; c < table.columns.size(); ++c) {
        const ColumnKind k = table.columns.at(c).kind;
        const QString was = c < before.size() ? historyText(k, before.at(c)) : QString();
        const QString now = c < after.size() ? historyText(k, after.at(c)) : QString();
        // Comparison is of display texts, so a null and an empty string count as equal and produce
        // no entry.
        if (was == now)
            continue;
        // Each change adds a flat triple of column name, old text and new text; an empty text is
        // stored as NULL.
        m_changes << table.columns.at(c).name << (was.isEmpty() ? QVariant() : QVariant(was))
                  << (now.isEmpty() ? QVariant() : QVariant(now));
    }
    // When nothing changed, m_common stays empty as well.
    if (m_changes.isEmpty())
        return;
    m_common << QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) << userName << table.name
             << recordNumber(table, kind == ChangeKind::Delete ? before : after)
             << QString::fromLatin1(kindCode(kind));
}

// The bound values follow the placeholders in order: the five shared values, then the key when no
// writtenRow is given, then one triple per change. The key is cast to BIGINT so that its
// placeholder has a type in the select list. A non-empty writtenRow instead names a row source
// joined in FROM whose tv_id supplies the key. column1 to column3 are the names that both
// PostgreSQL and SQLite give to the columns of a VALUES list.
QString HistoryEntries::insertStatement(QVariantList &values, qint64 key, const QString &writtenRow) const
{
    // What every entry of the save shares is bound once; the entries themselves are a VALUES list.
    QString sql = u"INSERT INTO "_s + historyName() +
                  u" (changed_at, user_name, table_name, record_number, change_kind, record_id, field, "
                  "old_value, new_value) SELECT ?, ?, ?, ?, ?, "_s;
    values << m_common;
    if (writtenRow.isEmpty()) {
        sql += u"CAST(? AS BIGINT)"_s;
        values << key;
    } else {
        sql += writtenRow + u".tv_id"_s;
    }
    sql += u", v.column1, v.column2, v.column3 FROM "_s;
    if (!writtenRow.isEmpty())
        sql += writtenRow + u", "_s;
    sql += u"(VALUES "_s + QStringList(size(), u"(?, ?, ?)"_s).join(u", "_s) + u") AS v"_s;
    values << m_changes;
    return sql;
}

void HistoryEntries::write(const QSqlDatabase &db, qint64 key) const
{
    // A save that changed no column writes no history.
    if (isEmpty())
        return;
    QVariantList values;
    const QString sql = insertStatement(values, key);
    executeKept(db, sql, values);
}

int writeHistory(const QSqlDatabase &db, const QString &userName, const TableDef &table, qint64 key,
                 ChangeKind kind, const QVector<QVariant> &before, const QVector<QVariant> &after)
{
    const HistoryEntries entries(userName, table, kind, before, after);
    entries.write(db, key);
    return entries.size();
}

QList<HistoryEntry> recordHistory(const QSqlDatabase &db, const QString &table, qint64 key)
{
    if (!hasHistory(db))
        return {};
    QSqlQuery q = execute(
        db, selectEntries() + u" WHERE table_name = ? AND record_id = ? ORDER BY tv_id DESC"_s, {table, key});
    return readEntries(q);
}

QList<HistoryEntry> numberHistory(const QSqlDatabase &db, const QString &table, const QString &number)
{
    if (!hasHistory(db))
        return {};
    const TableDef &def = tableDef(table);
    QString records =
        u"SELECT record_id FROM "_s + historyName() + u" WHERE table_name = ? AND record_number = ?"_s;
    // The first table value binds the outer table_name, and the next two bind the subquery's
    // table_name and record_number. A fourth value, the number, is added only for the UNION.
    QVariantList values{table, table, number};
    // The UNION is added only when the number is a single column. A number made of several columns
    // is stored as joined text and cannot be matched against one column.
    if (def.numberColumns.size() == 1) {
        // The record that has the number now, though its history may have begun under another.
        records += u" UNION SELECT tv_id FROM "_s + SqlDialect::quote(def.name) + u" WHERE "_s +
                   SqlDialect::quote(def.numberColumns.first()) + u" = ?"_s;
        values << number;
    }
    QSqlQuery q = execute(db,
                          selectEntries() + u" WHERE table_name = ? AND record_id IN ("_s + records +
                              u") ORDER BY tv_id DESC"_s,
                          values);
    return readEntries(q);
}

} // namespace tavimor
