#include "keysnapshot.h"

#include "database.h"
#include "errors.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (db.driverName() != u"QSQLITE"_s)
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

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
        return sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// Into ascending order. Keys are issued one after another, so they mostly fill their range: a
// bitmap of the range sorts them in one pass; a sparse set is sorted the usual way.
void sortKeys(QVector<qint64> &keys)
{
    if (keys.size() < 2)
        return;
    const auto [low, high] = std::minmax_element(keys.cbegin(), keys.cend());
    const qint64 first = *low;
    const quint64 range = quint64(*high) - quint64(first) + 1;
    if (range / 64 > quint64(keys.size())) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::vector<quint64> bits((range + 63) / 64);
    for (qint64 k : std::as_const(keys)) {
        const quint64 at = quint64(k - first);
        bits[at / 64] |= quint64(1) << (at % 64);
    }
    qint64 *out = keys.data();
    for (size_t w = 0; w < bits.size(); ++w)
        for (quint64 word = bits[w]; word; word &= word - 1)
            *out++ = first + qint64(w * 64 + size_t(std::countr_zero(word)));
}

QVector<qint64> readSqlite(sqlite3 *handle, const QSqlDatabase &db, const QString &sql,
                           const QVariantList &values, qsizetype expected)
{
    const auto fail = [&](int rc) {
        const char *m = sqlite3_errmsg(handle);
        return DatabaseError(databaseErrorText(u"读取"_s, describeDatabase(db),
                                               QString::fromUtf8(m ? m : sqlite3_errstr(rc))));
    };
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        throw fail(rc);
    struct Finalize {
        sqlite3_stmt *s;
        ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};
    for (int i = 0; i < values.size(); ++i)
        if ((rc = bind(stmt, i + 1, values.at(i))) != SQLITE_OK)
            throw fail(rc);
    QVector<qint64> keys;
    keys.reserve(expected);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        keys.append(sqlite3_column_int64(stmt, 0));
    if (rc != SQLITE_DONE)
        throw fail(rc);
    sortKeys(keys);
    return keys;
}

} // namespace

QVector<qint64> readKeys(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                         qsizetype expected)
{
    if (sqlite3 *handle = sqliteHandle(db))
        return readSqlite(handle, db, sql, values, expected);
    // One statement at a time: a forward-only result must be read to its end before the next runs.
    QSqlQuery q = execute(db, sql + u" ORDER BY tv_id"_s, values);
    QVector<qint64> keys;
    keys.reserve(expected);
    while (q.next())
        keys.append(q.value(0).toLongLong());
    return keys;
}

} // namespace tavimor
