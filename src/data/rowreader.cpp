/*
 * Runs one SELECT in one of two ways. It uses SQLite's C API when the connection has a sqlite3
 * handle. Otherwise, or when the connection is lost, it uses a QSqlQuery from execute(). The
 * constructor picks the path: a non-null m_stmt means the prepared SQLite statement, and a null
 * one means m_query. Every accessor branches on that same test. Callers construct the reader, then
 * call next() until it returns false, and read columns only after a call that returned true.
 */
#include "rowreader.h"

#include "connection.h"
#include "statements.h"
#include "errors.h"

#include <QSqlDriver>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

namespace {

// Binds as Qt's SQLite driver does, so a value compares the same whichever path runs the statement.
int bind(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return sqlite3_bind_null(stmt, index);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because b is destroyed when this function
        // returns.
        return sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

} // namespace

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (db.driverName() != u"QSQLITE"_s)
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

RowReader::RowReader(const QSqlDatabase &db, const QString &sql, const QVariantList &values) : m_db(db)
{
    sqlite3 *handle = sqliteHandle(db);
    // Falling back leaves m_stmt null, which is what sends next() and every column reader to
    // m_query.
    if (!handle || isConnectionLost(db)) {
        m_query = execute(db, sql, values);
        return;
    }
    const auto fail = [&](int rc) {
        const char *m = sqlite3_errmsg(handle);
        const DatabaseError e(databaseErrorText(u"读取"_s, describeDatabase(db),
                                                QString::fromUtf8(m ? m : sqlite3_errstr(rc))));
        // The destructor does not run when a constructor throws, so the statement is finalized
        // here. Finalizing a null pointer after a failed prepare does nothing.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return e;
    };
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throw fail(rc);
    for (int i = 0; i < values.size(); ++i)
        if ((rc = bind(m_stmt, i + 1, values.at(i))) != SQLITE_OK)
            throw fail(rc);
}

RowReader::~RowReader()
{
    sqlite3_finalize(m_stmt);
}

bool RowReader::next()
{
    if (!m_stmt)
        return m_query.next();
    // Only SQLITE_ROW and SQLITE_DONE count as results. Any other code, a busy database or a
    // constraint error for instance, throws with the connection's message.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const char *m = sqlite3_errmsg(sqlite3_db_handle(m_stmt));
    throw DatabaseError(
        databaseErrorText(u"读取"_s, describeDatabase(m_db), QString::fromUtf8(m ? m : sqlite3_errstr(rc))));
}

bool RowReader::isNull(int column) const
{
    return m_stmt ? sqlite3_column_type(m_stmt, column) == SQLITE_NULL : m_query.isNull(column);
}

qint64 RowReader::integer(int column) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : m_query.value(column).toLongLong();
}

QString RowReader::text(int column) const
{
    if (!m_stmt)
        return m_query.value(column).toString();
    const QByteArrayView bytes = utf8(column);
    return QString::fromUtf8(bytes);
}

QByteArrayView RowReader::utf8(int column) const
{
    if (!m_stmt) {
        // Each column keeps its own UTF-8 copy in m_scratch, which grows to the highest column
        // asked for. The returned view stays valid until utf8() is called again for that column.
        if (m_scratch.size() <= column)
            m_scratch.resize(column + 1);
        m_scratch[column] = m_query.value(column).toString().toUtf8();
        return m_scratch.at(column);
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives a null pointer and so an empty view. Otherwise the view points into
    // SQLite's buffer for the current row.
    return QByteArrayView(text, text ? sqlite3_column_bytes(m_stmt, column) : 0);
}

} // namespace tavimor
