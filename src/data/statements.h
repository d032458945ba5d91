#pragma once

// Running statements: with bound values, kept prepared on their connection, in a transaction.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>

namespace tavimor {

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

} // namespace tavimor
