#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVector>

namespace tavimor
{

// The keys a one-column SELECT of tv_id without ORDER BY returns, in ascending order, with values
// bound to its "?" marks. On SQLite the rows are read through RowReader (straight through the
// connection's sqlite3 handle) in whatever order the engine finds cheapest (a covering index is far
// smaller than the table) and sorted here; other engines sort in the statement.
// expected reserves room (the last snapshot's size is a fair guess). Throws DatabaseError with
// the engine's message.
QVector<qint64> readKeys(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                         qsizetype expected = 0);

} // namespace tavimor
