#pragma once

#include "history.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavimor
{

class TDM;
class TableCursor;

// "修改历史": the change history of one record (a student, a teacher or a teaching record),
// newest first: when, who, what kind of change, the field, its old and its new value. Read only.
class Thistory_form : public QDialog
{
    Q_OBJECT
public:
    explicit Thistory_form(TDM &dm, QWidget *parent = nullptr);

    // Reads the history of the cursor's current row into the window (not shown yet).
    void prepareFor(const TableCursor &cursor);
    const QList<HistoryEntry> &entries() const { return m_entries; }

    QLabel *record_label;
    QTableWidget *history_grid;
    QLabel *note_label;
    QPushButton *close_button; // "&C关闭"

private:
    void createControls();
    void layOutControls();
    void fillGrid();

    TDM &m_dm;
    QList<HistoryEntry> m_entries;
};

// How the window names a record: "学生 7 王小明", "老师 3 李红", "授课记录 王小明（7）— 李红（3）".
QString historyRecordName(const TableCursor &cursor);

} // namespace tavimor
