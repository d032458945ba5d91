#pragma once

#include "schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace tavimor {

enum class Engine { SQLite, PostgreSQL };

// Where the database lives. The URL is a file path (SQLite) or
// postgresql://user:password@host:port/dbname?option=value&…. Without a password (or a user) the
// server's standard ways apply: PGPASSWORD / PGUSER and the password file ~/.pgpass (PGPASSFILE).
struct DatabaseUrl {
    Engine engine = Engine::SQLite;
    QString path;     // SQLite file
    QString host;     // PostgreSQL
    int port = 5432;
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

// Overwrites in place the passwords of the addresses among a program's arguments, so that the
// process list (ps, /proc/PID/cmdline) never shows them. Call once the arguments have been read.
void hidePasswordsInArguments(int argc, char *argv[]);

// ~/.local/share/客户管理系统数据库/jiajiao.db (honours XDG_DATA_HOME).
QString defaultDatabasePath();
// --database URL from args, else TAVIMOR_DATABASE, else the default path.
// Also removes "--database URL" from args when found.
QString resolveDatabaseUrl(QStringList &args);

// The SQL that differs between the two engines, in one place.
class SqlDialect
{
public:
    explicit SqlDialect(Engine engine) : m_engine(engine) {}
    static SqlDialect of(const QSqlDatabase &db);
    Engine engine() const { return m_engine; }

    static QString quote(const QString &identifier); // "name"
    QString columnType(ColumnKind kind) const;
    QString keyColumnDecl() const;
    // An expression that yields the column's day, comparable with a bound QDate / "yyyy-mm-dd".
    QString dayOf(const QString &quotedColumn) const;
    // How a value of that kind is bound on this engine (dates as text on SQLite, QDate on PG, ...).
    // Throws DatabaseError for a value the column cannot hold.
    QVariant toStorage(ColumnKind kind, const QVariant &value) const;
    // A day both engines store and compare alike: a valid date of the years 1 to 9999.
    static bool isStorableDate(const QDate &date);
    // The normalised form the rest of the program sees (QDate, bool, double, qlonglong, QString).
    static QVariant fromStorage(ColumnKind kind, const QVariant &value);

private:
    Engine m_engine;
};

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

// The database of a connection as messages show it: the file, or the server address without its
// password.
QString describeDatabase(const QSqlDatabase &db);

// The sentence of a database error: "无法<action>数据库 <where>：<why>。（数据库引擎的信息：…）",
// where "why" says in plain words what the engine's text means when it is a known case (disk
// full, read-only, locked, wrong password, unreachable server, not a database, damaged file).
QString databaseErrorText(const QString &action, const QString &where, const QString &engineMessage);

// The engine's own text of an error (driver and database text).
QString engineText(const QSqlError &error);

// A connection to a server that went away mid-session. The statement that finds it broken fails
// with ConnectionLostError and marks it lost; every later statement on it fails at once the same
// way (a grid painting its cells must not wait for a server) until reconnectLostConnections(),
// which every command runs first, opens it again with the settings of its first opening. Nothing
// of the program's own state is lost meanwhile: cursors keep their keys, filters, current rows
// and pending edits in memory.
void reconnectLostConnections(); // those of the calling thread; throws DatabaseError while unreachable
bool isConnectionLost(const QSqlDatabase &db);

// Runs a prepared statement with bound values; throws DatabaseError with databaseErrorText().
QSqlQuery execute(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// One run of a statement that a connection runs again and again (a save runs the same few each
// time): prepared at its first run on the connection and kept prepared until the connection is
// closed or opened again, so later runs only bind and execute. Read what you need from query();
// the run is finished when it goes out of scope, so a kept SELECT never holds a read of the
// database open. Only one run of the same statement text may be alive at a time.
class KeptRun
{
public:
    explicit KeptRun(std::shared_ptr<QSqlQuery> query) : m_query(std::move(query)) {}
    ~KeptRun() { m_query->finish(); }
    KeptRun(const KeptRun &) = delete;
    KeptRun &operator=(const KeptRun &) = delete;
    QSqlQuery &query() { return *m_query; }

private:
    std::shared_ptr<QSqlQuery> m_query;
};
// Like execute(), for such a statement; the same errors.
KeptRun executeKept(const QSqlDatabase &db, const QString &sql, const QVariantList &values);

// Commit or roll back on scope exit (SQLite: BEGIN IMMEDIATE).
class Transaction
{
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// The largest 编号 the counters issue and an import or a typed entry may give: 18 decimal
// digits. Both engines hold it as a whole number (SQLite INTEGER, PostgreSQL BIGINT) with room
// to spare, so the counter never wraps round nor turns into a floating-point value.
inline constexpr qint64 kLargestNumber = 999'999'999'999'999'999;

// Atomically advances the counter (计数器) of that key ("S" or "T") and returns the new value.
// Throws DatabaseError when the counter row is missing or has reached kLargestNumber.
qint64 issueNumber(const QSqlDatabase &db, const QString &key);

// Argon2id password hashing (libsodium).
QString hashPassword(const QString &password);
// A null or empty stored hash never matches.
bool verifyPassword(const QString &storedHash, const QString &password);

} // namespace tavimor
