/*
 * A read-only dialog that lists the change history of one record. The constructor builds and lays
 * out the label, grid and close button. prepareFor must then be called with a cursor before the
 * dialog is shown: it loads entries through recordHistory for the cursor's table and current key,
 * sets both labels and fills the grid. Each call replaces the entries of the previous one.
 */
#include "history_form.h"

#include "dm.h"
#include "look.h"
#include "tablecursor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// Grid column order. It must match the header labels in createControls and the cells list in
// fillGrid; ColumnCount sizes the grid.
enum Column { When, User, Kind, Field, Old, New, ColumnCount };

QString text(const TableCursor &cursor, const QString &column)
{
    return cursor.value(column).toString().trimmed();
}

} // namespace

QString historyRecordName(const TableCursor &cursor)
{
    if (cursor.tableName() == u"客户资料表"_s)
        return u"学生 %1 %2"_s.arg(text(cursor, u"编号"_s), text(cursor, u"学生姓名"_s));
    if (cursor.tableName() == u"员工表"_s)
        return u"老师 %1 %2"_s.arg(text(cursor, u"编号"_s), text(cursor, u"姓名"_s));
    // Any table other than the two above is named as a teaching record, using its student and
    // teacher name and number columns.
    return u"授课记录 %1（%2）— %3（%4）"_s.arg(text(cursor, u"学生姓名"_s), text(cursor, u"学生编号"_s),
                                                text(cursor, u"老师姓名"_s), text(cursor, u"老师编号"_s));
}

Thistory_form::Thistory_form(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(u"history_form"_s);
    setWindowTitle(u"修改历史"_s);
    setFont(songFont(9));
    resize(760, 420);
    createControls();
    layOutControls();
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);
}

void Thistory_form::createControls()
{
    record_label = new QLabel(this);
    record_label->setObjectName(u"record_label"_s);
    history_grid = new QTableWidget(0, ColumnCount, this);
    history_grid->setObjectName(u"history_grid"_s);
    history_grid->setHorizontalHeaderLabels(
        {u"时间"_s, u"用户"_s, u"操作"_s, u"字段"_s, u"原值"_s, u"新值"_s});
    history_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    history_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    history_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    history_grid->setWordWrap(false);
    history_grid->verticalHeader()->hide();
    history_grid->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView *header = history_grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The New column has no fixed width; it stretches to fill the rest.
    header->setStretchLastSection(true);
    history_grid->setColumnWidth(When, 140);
    history_grid->setColumnWidth(User, 90);
    history_grid->setColumnWidth(Kind, 48);
    history_grid->setColumnWidth(Field, 96);
    history_grid->setColumnWidth(Old, 170);
    note_label = new QLabel(this);
    note_label->setObjectName(u"note_label"_s);
    close_button = new QPushButton(u"&C关闭"_s, this);
    close_button->setObjectName(u"close_button"_s);
    close_button->setDefault(true);
}

void Thistory_form::layOutControls()
{
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(note_label, 1);
    buttons->addWidget(close_button);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->addWidget(record_label);
    v->addWidget(history_grid, 1);
    v->addLayout(buttons);
}

void Thistory_form::prepareFor(const TableCursor &cursor)
{
    // currentKey() is 0 when the cursor has no row or is inserting a row not yet posted, so the
    // history is then requested for key 0.
    m_entries = recordHistory(cursor.database(), cursor.tableName(), cursor.currentKey());
    record_label->setText(historyRecordName(cursor));
    note_label->setText(m_entries.isEmpty() ? u"这条记录还没有修改历史。"_s
                                            : u"共 %1 条，最新的在前。"_s.arg(m_entries.size()));
    fillGrid();
}

void Thistory_form::fillGrid()
{
    // Items from a previous prepareFor are deleted before the row count is set.
    history_grid->clearContents();
    history_grid->setRowCount(int(m_entries.size()));
    for (int r = 0; r < m_entries.size(); ++r) {
        const HistoryEntry &e = m_entries.at(r);
        const QStringList cells{e.changedAt, e.userName, changeKindText(e.kind),
                                e.field,     e.oldValue, e.newValue};
        for (int c = 0; c < ColumnCount; ++c) {
            // A memo shows on one line; the whole text is in the tip.
            QString shown = cells.at(c);
            // replace() changes shown in place, which is why the cell text is copied first. Only
            // "\n" is replaced, and cells keeps the original text for the tip.
            auto *item = new QTableWidgetItem(shown.replace(u'\n', u' '));
            // Only the old and new value cells carry their full text as a tip.
            if (c == Old || c == New)
                item->setToolTip(cells.at(c));
            history_grid->setItem(r, c, item);
        }
    }
    // Row 0 is the newest entry, as the note says; an empty history leaves nothing selected.
    if (!m_entries.isEmpty())
        history_grid->selectRow(0);
    history_grid->scrollToTop();
}

} // namespace tavimor
