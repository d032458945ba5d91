#pragma once

// The change history (tv_history) of the tables that keep one: who changed which field of which
// record, from what to what, and when. Written by the table cursor inside the transaction of the
// save or deletion itself, so a save that is refused leaves no entry.

#include "schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

namespace tavimor
{

// The name written with the changes made through a connection: the logged-in user in the
// program. A connection without one writes the application's name (a tool's own name).
void setHistoryUser(const QString &connectionName, const QString &userName);
QString historyUser(const QString &connectionName);

// The operating-system user running the program: what the tools record when no user is given.
QString systemUserName();

enum class ChangeKind { Insert, Update, Delete };

// The entries of one save or deletion of a row of `table`: one per column whose text differs
// between before and after (a new row has no before, a deleted one no after, so they keep each
// non-empty field). Values are the normalised ones of SqlDialect::fromStorage, one per column.
class HistoryEntries
{
public:
    HistoryEntries() = default;
    HistoryEntries(const QString &userName, const TableDef &table, ChangeKind kind,
                   const QVector<QVariant> &before, const QVector<QVariant> &after);
    bool isEmpty() const { return m_changes.isEmpty(); }
    int size() const { return int(m_changes.size() / 3); }

    // The one statement that writes them, its values appended to `values`. The record's hidden
    // key is `key`, or, when `writtenRow` names a row source of the same statement (PostgreSQL:
    // WITH r AS (INSERT … RETURNING tv_id)), that row's tv_id: the entries are then written only
    // if the row was.
    QString insertStatement(QVariantList &values, qint64 key, const QString &writtenRow = {}) const;
    // Writes them, for the record `key`, inside the caller's transaction (nothing when empty).
    void write(const QSqlDatabase &db, qint64 key) const;

private:
    QVariantList m_common; // time, user, table, number, kind
    QVariantList m_changes; // field, old, new per entry
};

// Writes the entries of one save or deletion of the row `key`, inside the caller's transaction.
// Returns the number of entries written (none when nothing differs).
int writeHistory(const QSqlDatabase &db, const QString &userName, const TableDef &table, qint64 key,
                 ChangeKind kind, const QVector<QVariant> &before, const QVector<QVariant> &after);

// Our own tables' rows written with their history, inside the caller's transaction. `row` holds a
// value per column in the table's order, as the program holds them (QDate, qint64, bool, text);
// the columns named in `notCompared` (who recorded it, when) are written but kept out of the
// history's comparison.
// A new row; returns its key.
qint64 insertRow(const QSqlDatabase &db, const QString &userName, const TableDef &table, const QVector<QVariant> &row,
                 const QStringList &notCompared = {});
// The row `key`, which held `before`, takes the values of `after` (its version moves on).
void updateRow(const QSqlDatabase &db, const QString &userName, const TableDef &table, qint64 key,
               const QVector<QVariant> &before, const QVector<QVariant> &after, const QStringList &notCompared = {});

// A value as the history keeps it: dates as yyyy-mm-dd, amounts with their decimals, yes/no as
// 是/否; null and empty text alike give an empty text.
QString historyText(ColumnKind kind, const QVariant &value);

struct HistoryEntry {
    qint64 id = 0;
    QString changedAt; // yyyy-mm-dd hh:mm:ss, the writer's local time
    QString userName;
    QString table;
    qint64 recordId = 0;
    QString recordNumber;
    ChangeKind kind = ChangeKind::Update;
    QString field;
    QString oldValue;
    QString newValue;
};

// "新建", "修改" or "删除".
QString changeKindText(ChangeKind kind);

// The history of one record by its hidden key, newest first. Empty on a database of a version
// before the history.
QList<HistoryEntry> recordHistory(const QSqlDatabase &db, const QString &table, qint64 key);
// The history of every record of the table that had this number at some time (or has it now,
// by its hidden key), newest first: a deleted record's history is found by its number too.
QList<HistoryEntry> numberHistory(const QSqlDatabase &db, const QString &table, const QString &number);

} // namespace tavimor
