#pragma once

// Rows between databases: every table with its hidden key and version columns and the key
// sequences, on either engine. Used for the snapshot of a server database, for the restore into
// one, and for copying a database between engines.

#include "snapshot.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

namespace tavimor::backup
{

// A connection of its own (a unique name, so any thread may have one), closed and removed when
// the object dies.
struct ScopedConnection {
    explicit ScopedConnection(const QString &what);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;
    QString name;
    QSqlDatabase db;
};

// Opens the database that a restore or copy is about to fill (openDatabase() for replacing: none of
// our tables need be there); a SQLite file that does not exist is created first (folder 0700, file
// 0600) when create is set. Throws DatabaseError.
QSqlDatabase openTarget(const QString &url, const QString &connectionName, bool create);

// What a database holds of ours.
enum class Holding { Nothing, EmptyTables, Rows, SomeTables };
Holding holding(const QSqlDatabase &db);
// The first of our tables or columns the database lacks, as a sentence; empty when all are there.
QString missingSchema(const QSqlDatabase &db);

// The next value of each table's key sequence, by table.
QHash<QString, qint64> keySequences(const QSqlDatabase &db);

// Copies every row of our tables from one database into the same, empty, tables of another, with
// the key sequences; values pass through each column's kind. Runs inside transactions the caller
// holds. Progress in rows.
void copyTables(const QSqlDatabase &from, const QSqlDatabase &to, const StepFn &step);

// Copies our tables into the empty tables of target: the source read in one transaction
// (repeatable read on a server), the target written in one. Throws DatabaseError.
void copyInto(const QSqlDatabase &source, const QSqlDatabase &target, const StepFn &step);

// PostgreSQL -> a new SQLite file with our schema, read in one repeatable-read transaction.
void snapshotServer(const QSqlDatabase &source, const QString &target, const StepFn &step);

// Replaces the contents of our tables in a PostgreSQL database by the rows of a snapshot file,
// in one transaction. Creates the tables first when the database has none.
void replaceServerContents(const QString &snapshot, const QSqlDatabase &target, const StepFn &step);

} // namespace tavimor::backup
