/*
 * Runs SQL for the data layer and turns failures into the program's exceptions. Each entry point
 * first refuses a connection already marked lost. A failed statement becomes ConnectionLostError
 * or DatabaseError, depending on markLostIfBroken(). Its message names the action (read or write),
 * the database and the engine's text. execute() runs one-off statements, and executeKept() reuses
 * a prepared query stored with the connection. Transaction begins, commits or rolls back, with
 * explicit statements on SQLite and the driver's calls on PostgreSQL.
 */
#include "statements.h"

#include "connection.h"
#include "databaseurl.h"
#include "errors.h"
#include "sqldialect.h"

#include <QSqlDriver>
#include <QSqlError>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

// What a statement was doing, for its error message.
static QString actionOf(const QString &sql)
{
    // Only the first word counts, uppercased. "  select ..." reads as SELECT, so it is a read.
    // INSERT, UPDATE, DELETE, BEGIN, COMMIT and any other verb count as writing.
    const QString verb = sql.trimmed().section(u' ', 0, 0).toUpper();
    if (verb == u"SELECT"_s || verb == u"WITH"_s || verb == u"PRAGMA"_s || verb == u"SHOW"_s)
        return u"读取"_s;
    return u"写入"_s;
}

[[noreturn]] static void throwStatementError(const QSqlDatabase &db, const QString &sql, const QSqlError &e)
{
    // A true result from markLostIfBroken() turns the failure into ConnectionLostError; otherwise
    // it is an ordinary DatabaseError.
    if (markLostIfBroken(db))
        throw ConnectionLostError(lostConnectionText(actionOf(sql), describeDatabase(db), engineText(e)));
    throw DatabaseError(databaseErrorText(actionOf(sql), describeDatabase(db), engineText(e)));
}

QSqlQuery execute(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    // Checked first, so nothing is sent over a connection already known to be lost.
    if (isConnectionLost(db))
        throw ConnectionLostError(lostConnectionText(actionOf(sql), describeDatabase(db), QString()));
    QSqlQuery q(db);
    // Results are read once and in order, so the driver need not keep rows for moving back.
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        // Fixed text with nothing to bind (DDL, SET, CREATE DATABASE cannot be prepared everywhere).
        if (!q.exec(sql))
            throwStatementError(db, sql, q.lastError());
        return q;
    }
    if (!q.prepare(sql))
        throwStatementError(db, sql, q.lastError());
    // Values bind to the ? marks by position, in list order.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throwStatementError(db, sql, q.lastError());
    return q;
}

KeptRun executeKept(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    if (isConnectionLost(db))
        throw ConnectionLostError(lostConnectionText(actionOf(sql), describeDatabase(db), QString()));
    std::shared_ptr<QSqlQuery> q = keptStatement(db, sql);
    // A query never prepared has an empty lastQuery(). Only then is it prepared and handed to
    // keepStatement(), so later runs skip preparing.
    if (q->lastQuery().isEmpty()) {
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            throwStatementError(db, sql, q->lastError());
        // The query is kept only after it prepared successfully; text that fails to prepare is
        // tried again on the next call.
        keepStatement(db, sql, q);
    }
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values.at(i));
    if (!q->exec()) {
        const QSqlError error = q->lastError();
        q->finish(); // kept for the next run: nothing of this one stays open
        throwStatementError(db, sql, error);
    }
    return KeptRun(std::move(q));
}

Transaction::Transaction(const QSqlDatabase &db) : m_db(db)
{
    if (isConnectionLost(db))
        throw ConnectionLostError(lostConnectionText(u"写入"_s, describeDatabase(db), QString()));
    if (SqlDialect::of(db).engine() == Engine::SQLite) {
        // BEGIN IMMEDIATE takes SQLite's write lock at once, so a transaction does not fail midway
        // when upgrading from a read lock. It runs kept, since every transaction sends the same
        // text.
        executeKept(m_db, u"BEGIN IMMEDIATE"_s, {});
    } else if (!m_db.transaction()) {
        throwStatementError(m_db, u"BEGIN"_s, m_db.lastError());
    }
    // Set only after the begin succeeded, so the destructor never rolls back a transaction that
    // did not start.
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    if (SqlDialect::of(m_db).engine() == Engine::SQLite) {
        // The rollback result is ignored and nothing is thrown, since a destructor may run while
        // an exception is already unwinding.
        QSqlQuery q(m_db);
        q.exec(u"ROLLBACK"_s);
    } else {
        m_db.rollback();
    }
}

void Transaction::commit()
{
    if (!m_open)
        return;
    if (SqlDialect::of(m_db).engine() == Engine::SQLite) {
        executeKept(m_db, u"COMMIT"_s, {});
    } else if (!m_db.commit()) {
        throwStatementError(m_db, u"COMMIT"_s, m_db.lastError());
    }
    // Cleared only after a successful commit. If commit throws, the destructor still rolls back.
    m_open = false;
}

} // namespace tavimor
