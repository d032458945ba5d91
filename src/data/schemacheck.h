#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tavimor {

// The version of our own additions to the fifteen tables (hidden tables and columns), recorded
// in the database. Version 1 is the version record itself. A newer program adds a step below
// kSchemaVersion and raises it; the opening of a writable database of an older version runs the
// missing steps in one transaction.
inline constexpr int kSchemaVersion = 1;
inline constexpr const char *kSchemaTable = "tv_schema";

// What is missing of the fifteen tables, their columns and the hidden key and version columns,
// one Chinese phrase per table ("数据表“客户资料表”缺少列“顾问”"). Empty when nothing is.
// Only reads.
QStringList schemaProblems(const QSqlDatabase &db);

// The version recorded in the database: 0 for a database made before versions were recorded.
int schemaVersion(const QSqlDatabase &db);

// Runs the steps after `fromVersion` and records kSchemaVersion, inside the caller's transaction.
void applySchemaSteps(const QSqlDatabase &db, int fromVersion);

// Brings a database of an older version up to date in one transaction; a database already up to
// date (perhaps by another program just now) is left alone. Returns the version found before.
int upgradeSchema(const QSqlDatabase &db);

} // namespace tavimor
