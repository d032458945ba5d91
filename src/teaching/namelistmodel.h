#pragma once

#include <QAbstractListModel>
#include <QPointer>

namespace tavimor
{

class TableCursor;

// The names of a register as a list model for a drop-down: one row per row the register's cursor
// holds now (its filter in force), in its order, each read only when a view asks for it. Opening
// a list over a million rows costs nothing; nothing walks the register.
//
// match() answers without searching: a combo box looks its text up in its model at every change,
// which would read the whole register. Names are looked up in the database instead.
class NameListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit NameListModel(QObject *parent = nullptr);

    // Lists column of cursor from now on (nullptr: an empty list).
    void show(TableCursor *cursor, const QString &column);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

private:
    QPointer<TableCursor> m_cursor;
    int m_column = -1;
    int m_rows = 0;
};

} // namespace tavimor
