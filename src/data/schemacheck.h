#pragma once

#include "schema.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tavimor
{

// The version of our own additions to the fifteen tables (hidden tables and columns), recorded
// in the database. Version 1 is the version record itself, version 2 the change history, version 3
// the lessons, version 4 money. A newer program declares its tables with the next version (ownTables()), adds a
// step below for anything else it changes, and raises kSchemaVersion; the opening of a writable
// database of an older version runs the missing steps in one transaction.
inline constexpr int kSchemaVersion = 5;
inline constexpr const char *kSchemaTable = "tv_schema";

// Every table whose rows are the agency's data: the fifteen, then our own (what backup, restore
// and copy carry).
QList<TableDef> carriedTables();

// CREATE TABLE of a table with the hidden key and version columns, in the engine's dialect.
QString createTableStatement(const QSqlDatabase &db, const TableDef &table, bool ifNotExists = false);

// What is missing of the fifteen tables, their columns and the hidden key and version columns,
// and of our own tables that the recorded version has, one Chinese phrase per table
// ("数据表“客户资料表”缺少列“顾问”"). Empty when nothing is. Only reads.
QStringList schemaProblems(const QSqlDatabase &db);

// The schema objects of the database that `tavimor-db init` and the upgrades of an older database
// do not make, one Chinese phrase each ("触发器“x”（数据表“客户资料表”）"): triggers, views, rules,
// functions, tables and indexes of someone else. A trigger planted there would run with every save
// of the program, so a database holding any is not written to (see foreignObjectsText()). What init
// makes is found by making it, once, in a database in memory. Empty when none. Only reads.
QStringList foreignSchemaObjects(const QSqlDatabase &db);
// The sentence that refuses such a database, naming at most a few of them.
QString foreignObjectsText(const QStringList &objects);

// The version recorded in the database: 0 for a database made before versions were recorded.
int schemaVersion(const QSqlDatabase &db);

// Runs the steps after `fromVersion` and records kSchemaVersion, inside the caller's transaction.
void applySchemaSteps(const QSqlDatabase &db, int fromVersion);

// Brings a database of an older version up to date in one transaction; a database already up to
// date (perhaps by another program just now) is left alone. Returns the version found before.
int upgradeSchema(const QSqlDatabase &db);

} // namespace tavimor
