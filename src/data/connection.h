#pragma once

// The data layer's own side of connections to a server: the settings every session starts with,
// and finding a connection whose server went away, and opening it again.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>

struct pg_conn;
typedef struct pg_conn PGconn;

namespace tavimor {

// The libpq connection under a connection to a PostgreSQL server; null for any other.
PGconn *libpqConnection(const QSqlDatabase &db);

// What every session on a PostgreSQL server starts with, at the first opening and at every
// reconnection: quiet notices, and nothing written when the opening was for reading only.
void startServerSession(const QSqlDatabase &db, bool readOnly);

// After a failed statement: whether the connection's server is gone. A connection found so is
// marked lost (see reconnectLostConnections()).
bool markLostIfBroken(const QSqlDatabase &db);

// A connection closed and removed is no longer lost, and its kept statements are let go.
void forgetConnection(const QString &connectionName);

// The statement of that text kept prepared on the connection, or a new unprepared query when it
// has none yet; remember it with keepStatement() once prepared.
std::shared_ptr<QSqlQuery> keptStatement(const QSqlDatabase &db, const QString &sql);
void keepStatement(const QSqlDatabase &db, const QString &sql, const std::shared_ptr<QSqlQuery> &query);
// Lets go of the statements kept on a connection (before it is closed or opened again).
void forgetKeptStatements(const QString &connectionName);

// The sentence of a statement that failed because the connection is lost.
QString lostConnectionText(const QString &action, const QString &where, const QString &engineMessage);

// A connection to a server that went away mid-session. The statement that finds it broken fails
// with ConnectionLostError and marks it lost; every later statement on it fails at once the same
// way (a grid painting its cells must not wait for a server) until reconnectLostConnections(),
// which every command runs first, opens it again with the settings of its first opening. Nothing
// of the program's own state is lost meanwhile: cursors keep their keys, filters, current rows
// and pending edits in memory.
void reconnectLostConnections(); // those of the calling thread; throws DatabaseError while unreachable
bool isConnectionLost(const QSqlDatabase &db);

} // namespace tavimor
