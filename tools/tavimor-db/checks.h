#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace tavimor::cli {

struct CheckResult {
    bool ok = true;
    QString detail;
};

struct DatabaseCheck {
    QString name;
    std::function<CheckResult(const QSqlDatabase &)> run;
};

// What `verify` checks, in the order it reports: the tables and their columns, the invariants the
// program relies on, duplicate lookup entries and the engine's own integrity check. `demo` runs
// the same checks and refuses a database that fails one. Each check only reads.
QList<DatabaseCheck> databaseChecks();

// Runs one check; an error of the database is a failed check with its message.
CheckResult runCheck(const DatabaseCheck &check, const QSqlDatabase &db);

} // namespace tavimor::cli
