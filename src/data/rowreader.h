#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace tavimor {

// The sqlite3 handle under a connection of Qt's SQLite driver; nullptr for any other connection.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// Reads the rows of one SELECT with bound values, one row at a time, for passes over a whole
// register. On SQLite the rows come straight through the connection's sqlite3 handle, without a
// QVariant per value (Qt's row loop costs two to three times what the engine does); on other
// engines through execute(). Values of the current row are valid until the next call to next().
// Throws DatabaseError with the engine's message.
class RowReader
{
public:
    RowReader(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    bool next();
    bool isNull(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    // The column as UTF-8 text, without making a QString (for look-ups by text).
    QByteArrayView utf8(int column) const;

private:
    QSqlDatabase m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QSqlQuery m_query;
    mutable QList<QByteArray> m_scratch; // the other engines' texts as UTF-8, by column
};

} // namespace tavimor
