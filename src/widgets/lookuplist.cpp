/*
 * Helpers for choice lists fed from a lookup table: read one column of every row, add a value only
 * when no row has it yet, and refill a combo box.
 */
#include "lookuplist.h"

#include "sqldialect.h"
#include "errors.h"
#include "query.h"
#include "tablecursor.h"

#include <QComboBox>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

QStringList lookupValues(const TableCursor *table, const QString &column)
{
    // An unknown column name throws before anything is read.
    const int c = table->columnIndex(column);
    if (c < 0)
        throw DatabaseError(u"表“%1”中没有列“%2”"_s.arg(table->tableName(), column));
    QStringList values;
    const int n = table->recordCount();
    values.reserve(n);
    // Reads every row through valueAt, so the whole snapshot is fetched; a table with no rows
    // gives an empty list.
    for (int row = 0; row < n; ++row)
        values << table->valueAt(row, c).toString();
    return values;
}

bool addLookupValue(SqlQuery *query, TableCursor *table, const QString &column, const QString &value)
{
    query->close();
    // The value is bound as a parameter and the names are quoted, so any text can be looked up as
    // it stands.
    query->open(u"select * from "_s + SqlDialect::quote(table->tableName()) + u" where "_s +
                    SqlDialect::quote(column) + u" = ?"_s,
                {value});
    // A row already holding the value means nothing is added and false is returned.
    if (!query->isEmpty())
        return false;
    table->append();
    try {
        table->setValue(column, value);
        table->post();
    } catch (...) {
        // A failed setValue or post cancels the pending new row before the error goes on to the
        // caller.
        table->cancel();
        throw;
    }
    return true;
}

void refillItems(QComboBox *list, const QStringList &items)
{
    list->clear();
    list->addItems(items);
}

} // namespace tavimor
