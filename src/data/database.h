#pragma once

#include "schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavimor {

enum class Engine { SQLite, PostgreSQL };

// Where the database lives. The URL is a file path (SQLite) or
// postgresql://user:password@host:port/dbname.
struct DatabaseUrl {
    Engine engine = Engine::SQLite;
    QString path;     // SQLite file
    QString host;     // PostgreSQL
    int port = 5432;
    QString user;
    QString password;
    QString dbname;

    static DatabaseUrl parse(const QString &url); // throws DatabaseError on a malformed URL
    QString display() const;                      // for messages; never shows the password
};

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
    QVariant toStorage(ColumnKind kind, const QVariant &value) const;
    // The normalised form the rest of the program sees (QDate, bool, double, qlonglong, QString).
    static QVariant fromStorage(ColumnKind kind, const QVariant &value);

private:
    Engine m_engine;
};

// Opens (never creates) the database at url under the connection name. Throws DatabaseError
// with the engine's message when it cannot be opened, or when a file is not a database.
QSqlDatabase openDatabase(const QString &url, const QString &connectionName);
// Closes and removes the connection.
void closeDatabase(const QString &connectionName);

// Runs a prepared statement with bound values; throws DatabaseError with the engine's message.
QSqlQuery execute(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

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

// Atomically advances the counter (计数器) of that key ("S" or "T") and returns the new value.
// Throws DatabaseError when the counter row is missing.
qint64 issueNumber(const QSqlDatabase &db, const QString &key);

// Argon2id password hashing (libsodium).
QString hashPassword(const QString &password);
// A null or empty stored hash never matches.
bool verifyPassword(const QString &storedHash, const QString &password);

} // namespace tavimor
