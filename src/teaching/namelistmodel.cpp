/*
 * Serves one column of a register as a list read lazily: show() takes the cursor, the column and
 * the row count under a model reset, and data() reads a single cell only when a view asks for it.
 * match() always returns an empty list.
 */
#include "namelistmodel.h"

#include "errors.h"
#include "tablecursor.h"

namespace tavimor
{

NameListModel::NameListModel(QObject *parent) : QAbstractListModel(parent) {}

void NameListModel::show(TableCursor *cursor, const QString &column)
{
    beginResetModel();
    m_cursor = cursor;
    m_column = cursor ? cursor->columnIndex(column) : -1;
    // An unknown column or a closed cursor gives zero rows, so data() is never asked for a cell of
    // column -1.
    m_rows = cursor && cursor->isOpen() && m_column >= 0 ? cursor->recordCount() : 0;
    endResetModel();
}

int NameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    // m_rows is fixed when show() runs, but the cursor may hold fewer rows later, so both counts
    // are checked.
    if (!m_cursor || !index.isValid() || index.row() >= m_rows || index.row() >= m_cursor->recordCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    try {
        return m_cursor->valueAt(index.row(), m_column).toString();
    } catch (const DatabaseError &) {
        return {}; // a row that cannot be read shows empty; the look-up by name still works
    }
}

QModelIndexList NameListModel::match(const QModelIndex &, int, const QVariant &, int, Qt::MatchFlags) const
{
    return {};
}

} // namespace tavimor
