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

enum class ChangeKind { Insert, Update, Delete };

// Writes the entries of one save or deletion of the row `key` of `table`, inside the caller's
// transaction: one per column whose text differs between before and after (a new row has no
// before, a deleted one no after, so they keep each non-empty field). Values are the normalised
// ones of SqlDialect::fromStorage, one per column. Nothing is written when nothing differs.
// Returns the number of entries written.
int writeHistory(const QSqlDatabase &db, const QString &userName, const TableDef &table, qint64 key,
                 ChangeKind kind, const QVector<QVariant> &before, const QVector<QVariant> &after);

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
