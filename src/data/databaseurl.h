#pragma once

// Where a database lives: its address, the default file, the address a program is started with,
// and keeping an address's password out of the process list.

#include <QString>
#include <QStringList>

namespace tavimor {

// The port a PostgreSQL address means when it names none.
inline constexpr int kDefaultPort = 5432;

enum class Engine { SQLite, PostgreSQL };

// Where the database lives. The URL is a file path (SQLite) or
// postgresql://user:password@host:port/dbname?option=value&…. Without a password (or a user) the
// server's standard ways apply: PGPASSWORD / PGUSER and the password file ~/.pgpass (PGPASSFILE).
struct DatabaseUrl {
    Engine engine = Engine::SQLite;
    QString path;     // SQLite file
    QString host;     // PostgreSQL
    int port = kDefaultPort;
    QString user;
    QString password;
    QString dbname;
    QStringList options; // standard connection options of the address (?sslmode=…), key='value'

    static DatabaseUrl parse(const QString &url); // throws DatabaseError on a malformed URL
    QString display() const;                      // for messages; never shows the password
    // Any address text, well-formed or not, with the password taken out: what messages, logs and
    // titles show of an address that may not parse.
    static QString redact(const QString &url);
};

// Overwrites in place the passwords among a program's arguments (those of the addresses, and the
// value of --admin-password), so that the process list (ps, /proc/PID/cmdline) never shows them.
// Call once the arguments have been read.
void hidePasswordsInArguments(int argc, char *argv[]);

// ~/.local/share/客户管理系统数据库/jiajiao.db (honours XDG_DATA_HOME).
QString defaultDatabasePath();
// --database URL from args, else TAVIMOR_DATABASE, else the default path.
// Also removes "--database URL" from args when found.
QString resolveDatabaseUrl(QStringList &args);

} // namespace tavimor
