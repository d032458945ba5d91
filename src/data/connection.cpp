// Connections whose server went away, and opening them again.
#include "connection.h"

#include "statements.h"
#include "errors.h"
#include "serverwatch.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <libpq-fe.h>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

namespace {

constexpr char kReadOnlyProperty[] = "tavimorReadOnly";

// The lost connections by name, with the thread that owns each (a connection is only ever used,
// and so only reopened, by its own thread). The count lets every command pass at once when none
// is lost.
std::atomic<int> g_lostCount{0};
QMutex g_mutex;
QHash<QString, Qt::HANDLE> g_lost;

bool serverGone(const QSqlDatabase &db)
{
    PGconn *conn = libpqConnection(db);
    return conn && PQstatus(conn) == CONNECTION_BAD;
}

// The statements kept prepared, by connection and text. A connection is used by one thread
// only, so each handle is only ever run by that thread; the lock guards the map itself.
QHash<QString, QHash<QString, std::shared_ptr<QSqlQuery>>> g_kept;
// More different texts than any table's saves need: a connection past it starts afresh rather
// than growing without end (the texts of changes depend on which fields changed).
constexpr qsizetype kMaxKept = 200;

} // namespace

PGconn *libpqConnection(const QSqlDatabase &db)
{
    if (!db.isValid() || db.driverName() != u"QPSQL"_s)
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver names the type by libpq's struct (pg_conn*) or its typedef (PGconn*).
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

void forgetConnection(const QString &connectionName)
{
    forgetKeptStatements(connectionName);
    QMutexLocker lock(&g_mutex);
    if (g_lost.remove(connectionName))
        --g_lostCount;
}

std::shared_ptr<QSqlQuery> keptStatement(const QSqlDatabase &db, const QString &sql)
{
    {
        QMutexLocker lock(&g_mutex);
        const auto connection = g_kept.constFind(db.connectionName());
        if (connection != g_kept.cend()) {
            const auto it = connection->constFind(sql);
            if (it != connection->cend())
                return it.value();
        }
    }
    return std::make_shared<QSqlQuery>(db);
}

void keepStatement(const QSqlDatabase &db, const QString &sql, const std::shared_ptr<QSqlQuery> &query)
{
    QHash<QString, std::shared_ptr<QSqlQuery>> dropped; // let go outside the lock
    QMutexLocker lock(&g_mutex);
    QHash<QString, std::shared_ptr<QSqlQuery>> &kept = g_kept[db.connectionName()];
    if (kept.size() >= kMaxKept)
        dropped.swap(kept);
    kept.insert(sql, query);
    lock.unlock();
}

void forgetKeptStatements(const QString &connectionName)
{
    QHash<QString, std::shared_ptr<QSqlQuery>> dropped; // finalised outside the lock, before the caller closes
    QMutexLocker lock(&g_mutex);
    dropped = g_kept.take(connectionName);
    lock.unlock();
}

void startServerSession(const QSqlDatabase &db, bool readOnly)
{
    db.driver()->setProperty(kReadOnlyProperty, readOnly);
    execute(db, u"SET client_min_messages TO WARNING"_s);
    if (readOnly)
        execute(db, u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"_s);
}

bool markLostIfBroken(const QSqlDatabase &db)
{
    if (!serverGone(db))
        return false;
    QMutexLocker lock(&g_mutex);
    if (!g_lost.contains(db.connectionName())) {
        g_lost.insert(db.connectionName(), QThread::currentThreadId());
        ++g_lostCount;
    }
    return true;
}

bool isConnectionLost(const QSqlDatabase &db)
{
    if (g_lostCount.load(std::memory_order_relaxed) == 0)
        return false;
    QMutexLocker lock(&g_mutex);
    return g_lost.contains(db.connectionName());
}

QString lostConnectionText(const QString &action, const QString &where, const QString &engineMessage)
{
    QString text = u"无法%1数据库 %2：与数据库服务器的连接断开了（服务器可能停止或重新启动了，也可能是网络断了）。"
                   "您输入的内容没有丢失；服务器恢复后再操作一次，本系统会自动重新连接。"_s.arg(action, where);
    if (!engineMessage.trimmed().isEmpty())
        text += u"（数据库引擎的信息：%1）"_s.arg(engineMessage.trimmed().left(2000));
    return text;
}

void reconnectLostConnections()
{
    if (g_lostCount.load(std::memory_order_relaxed) == 0)
        return;
    QStringList mine;
    {
        QMutexLocker lock(&g_mutex);
        for (auto it = g_lost.cbegin(); it != g_lost.cend(); ++it)
            if (it.value() == QThread::currentThreadId())
                mine << it.key();
    }
    for (const QString &name : std::as_const(mine)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isValid()) { // closed and removed meanwhile
            forgetConnection(name);
            continue;
        }
        const QString where = describeDatabase(db);
        forgetKeptStatements(name); // prepared on the session that is gone
        ServerWatch::connectionClosing(name);
        db.close();
        if (!db.open())
            throw ConnectionLostError(databaseErrorText(u"重新连接"_s, where, engineText(db.lastError())));
        ServerWatch::connectionOpened(db);
        forgetConnection(name);
        try {
            startServerSession(db, db.driver()->property(kReadOnlyProperty).toBool());
        } catch (const DatabaseError &) {
            markLostIfBroken(db);
            throw;
        }
    }
}

} // namespace tavimor
