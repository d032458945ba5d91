#pragma once

#include "admindialog.h"

#include <QList>

class QGroupBox;
class QLineEdit;
class QToolButton;

namespace tavimor
{

class DBGrid;
class DataLink;
class SqlQuery;
class TableCursor;

// What one lookup-list dialog works on and says. Every list dialog is the same window; only this
// description differs.
struct LookupMember {
    QString className;    // the window's class name, for its help page and its property
    QString instanceName; // the window's object name
    QString title;
    QString frameCaption;
    TableCursor *TDM::*cursor;
    DataLink *TDM::*link;
    SqlQuery *TDM::*query; // the scratch query of the duplicate test
    QString column;
    QString emptyMessage;     // the entry box is empty
    QString duplicateMessage; // the entry is in the list already
    QString entry;            // the main menu entry that opens it
    QString permission;       // the permission column of that entry
};

// The seven lookup lists in start-up order: courses, teacher grades, student grades, job titles,
// majors, promoters, consultants.
const QList<LookupMember> &lookupMembers();
// The member of that instance name; throws std::out_of_range for an unknown one.
const LookupMember &lookupMember(const QString &instanceName);

// The dialog of one lookup list: the list in a grid, an entry box, add (no duplicates, by the
// database's own equality of text, the text stored as typed), delete without a question, and exit,
// the only way out.
class LookupListDialog : public AdminDialog
{
    Q_OBJECT
public:
    LookupListDialog(TDM &dm, const LookupMember &member);
    const LookupMember &member() const { return m_member; }

    QGroupBox *GroupBox1;
    DBGrid *DBGrid1;
    QLineEdit *course_edit;
    QToolButton *ToolButton1; // add
    QToolButton *ToolButton2; // delete
    QToolButton *ToolButton3; // exit

    // Esc and the like do not close it: only "&C退出" does.
    void reject() override {}

    void add();
    void removeSelected();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildControls();
    TableCursor *cursor() const;

    const LookupMember &m_member;
};

} // namespace tavimor
