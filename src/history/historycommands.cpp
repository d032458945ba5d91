/*
 * Opens the change-history window from two entry points. One is a registered command that picks
 * the student or the teacher register by the side now showing. The other is a context-menu action
 * on the teaching record grid. Both go through showHistory, which checks the contact-list
 * permission and answers an empty cursor with a message. Only then does it prepare the shared
 * window for the cursor and run it modally.
 */
#include "historycommands.h"

#include "command.h"
#include "commandids.h"
#include "commandregistry.h"
#include "dm.h"
#include "history_form.h"

#include <QAction>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// The window over the cursor's current record, after the permission of the side's contact list.
void showHistory(CommandRegistry &commands, TDM &dm, Thistory_form &window, const TableCursor &cursor,
                 bool students, const QString &empty)
{
    // The permission depends only on the side, so the teaching record list reuses the student or
    // teacher permission.
    if (!commands.haspermission(students ? u"学生联系方式"_s : u"老师联系方式"_s))
        return;
    // A current key of 0 is taken as no record: the caller's text is shown instead of the window.
    if (cursor.currentKey() == 0) {
        dm.Message1->information(empty);
        return;
    }
    window.prepareFor(cursor);
    window.exec();
}

} // namespace

void registerHistoryCommands(CommandRegistry &commands, TDM &dm, Thistory_form &window,
                             TeachingSideSource side)
{
    // The lambda holds references, so the registry, the data module and the window must outlive
    // the command.
    commands.add(command::historyPopup, [&commands, &dm, &window, side] {
        const TeachingSide showing = side ? side() : TeachingSide::None;
        if (showing == TeachingSide::None) {
            dm.Message1->information(u"请先打开学生信息或老师信息!"_s);
            return;
        }
        const bool students = showing == TeachingSide::Students;
        showHistory(commands, dm, window, *(students ? dm.stu_table : dm.tea_table), students,
                    students ? u"请先增加学生的基本信息!"_s : u"请先增加老师的基本信息!"_s);
    });
}

void addRecordListHistory(CommandRegistry &commands, TDM &dm, Thistory_form &window, TeachingSideSource side,
                          QWidget &recordsGrid)
{
    auto *action = new QAction(u"修改历史"_s, &recordsGrid);
    action->setObjectName(u"history_recorditem"_s);
    recordsGrid.setContextMenuPolicy(Qt::ActionsContextMenu);
    recordsGrid.addAction(action);
    QObject::connect(action, &QAction::triggered, &recordsGrid, [&commands, &dm, &window, side] {
        runCommand(dm.Message1, [&] {
            // With no side source, or with any side but Teachers (None included), the student
            // permission applies.
            const bool students = !side || side() != TeachingSide::Teachers;
            showHistory(commands, dm, window, *dm.teachrecord_table, students, u"还没有授课记录。"_s);
        });
    });
}

} // namespace tavimor
