#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tavimor {

// How long a connection waits for another program's write to end before it says the database
// is locked.
inline constexpr int kBusyTimeoutMs = 10000;

// What an opening is for. Every mode refuses what is not a database of the engine (a missing,
// empty, foreign or truncated file, an unreachable server) before anything is written.
enum class OpenMode {
    // The program and the commands that work on the data: the fifteen tables and their columns
    // must be there (else refused, nothing written), the database must be writable (else
    // refused), a database of an older version is brought up to date in one transaction, one
    // of a newer version is refused; SQLite is switched to WAL.
    Use,
    // Reading only (checks, reports, the source of a backup): nothing is ever written, not even
    // the journal mode; the tables and columns must be there; older versions are read as they are.
    Check,
    // Like Check, but the tables are not checked: for `verify`, which reports them itself.
    Inspect,
    // The target of init, restore and copy, whose contents are about to be written or replaced:
    // not checked (an empty file or database is fine), but it must be writable.
    Replace,
};

// Opens (never creates) the database at url under the connection name. Throws DatabaseError with
// a sentence that says what could not be done, with which database (never with its password) and
// why, the engine's own text after it.
QSqlDatabase openDatabase(const QString &url, const QString &connectionName, OpenMode mode = OpenMode::Use);
// Closes and removes the connection.
void closeDatabase(const QString &connectionName);

} // namespace tavimor
