/*
 * Defines the seven lookup lists as a static table of LookupMember entries. Each entry pairs a
 * dialog's names and captions with the data module members it uses, its column, its two messages,
 * its command id and its permission. A LookupListDialog built from one entry binds its grid to
 * that data source through a member pointer. It adds typed values through addLookupValue and
 * deletes the cursor's current row. It also refreshes the list at each showing and refuses window
 * close requests.
 */
#include "lookuplist_form.h"

#include "commandids.h"
#include "dbgrid.h"
#include "dm.h"
#include "lookuplist.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

const QList<LookupMember> &lookupMembers()
{
    // Built once, on the first call; references handed out by lookupMember stay valid for the life
    // of the program.
    static const QList<LookupMember> members{
        {u"Tsetenv_form"_s, u"setenv_form"_s, u"设置系统"_s, u"课程列表"_s, &TDM::course_table,
         &TDM::course_ds, &TDM::course_query, u"名称"_s, u"请输入课程名称!"_s,
         u"已经有相同的课程存在,请重新输入!"_s, command::courseList, u"课程设置"_s},
        {u"Tsetteagrade_form"_s, u"setteagrade_form"_s, u"老师年级设置"_s, u"老师年集设置"_s,
         &TDM::teagrade_table, &TDM::teagrade_ds, &TDM::teagrade_query, u"年级"_s, u"请输入老师年级名称!"_s,
         u"已经有相同的年级已存在,请重新输入!"_s, command::teacherGradeList, u"年级设置"_s},
        {u"Tsetstugrade_form"_s, u"setstugrade_form"_s, u"学生年级设置"_s, u"学生年集设置"_s,
         &TDM::stugrade_table, &TDM::stugrade_ds, &TDM::stugrade_query, u"学生年级"_s,
         u"请输入学生年级名称!"_s, u"已经有相同的年级存在,请重新输入!"_s, command::studentGradeList,
         u"年级设置"_s},
        {u"Tsetzhichen_form"_s, u"setzhichen_form"_s, u"家长职称设置"_s, u"职称设置"_s, &TDM::zhichen_table,
         &TDM::zhichen_ds, &TDM::zhichen_query, u"职称"_s, u"请输入职称名称!"_s,
         u"已经有相同的职称存在,请重新输入!"_s, command::titleList, u"职称设置"_s},
        {u"Tsetsubject_form"_s, u"setsubject_form"_s, u"专业设置"_s, u"专业设置"_s, &TDM::zhuanye_table,
         &TDM::zhuanye_ds, &TDM::teagrade_query, u"专业"_s, u"请输入专业名称!"_s,
         u"已经有相同的专业已存在,请重新输入!"_s, command::majorList, u"专业设置"_s},
        {u"Ttuiguangyuan_form"_s, u"tuiguangyuan_form"_s, u"设置推广员"_s, u"推广员列表"_s,
         &TDM::tuiguangyuan_table, &TDM::tuiguangyuan_ds, &TDM::teagrade_query, u"姓名"_s,
         u"请输入推广员姓名!"_s, u"已经有相同的推广员存在,请重新输入!"_s, command::promoterList,
         u"推广员设置"_s},
        {u"Tguwen_form"_s, u"guwen_form"_s, u"设置顾问"_s, u"顾问列表"_s, &TDM::guwen_table, &TDM::guwen_ds,
         &TDM::teagrade_query, u"姓名"_s, u"请输入顾问姓名!"_s, u"已经有相同的顾问存在,请重新输入!"_s,
         command::adviserList, u"顾问设置"_s},
    };
    return members;
}

// A linear search by instance name; an unknown name throws std::out_of_range instead of returning
// a fallback.
const LookupMember &lookupMember(const QString &instanceName)
{
    for (const LookupMember &m : lookupMembers())
        if (m.instanceName == instanceName)
            return m;
    throw std::out_of_range("no lookup list of that name");
}

LookupListDialog::LookupListDialog(TDM &dm, const LookupMember &member)
    : AdminDialog(dm, member.instanceName, member.title, TitleButtons::None), m_member(member)
{
    setProperty("className", member.className);
    buildControls();
    // The member pointer selects which of the data module's sources this dialog's grid shows.
    DBGrid1->bind(dm.*member.link);
    onClick(ToolButton1, [this] { add(); });
    onClick(ToolButton2, [this] { removeSelected(); });
    // Exit accepts directly rather than through onClick, since there is nothing to run or report.
    connect(ToolButton3, &QToolButton::clicked, this, &QDialog::accept);
    fixSize();
}

void LookupListDialog::buildControls()
{
    auto *outer = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(m_member.frameCaption, this);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    outer->addWidget(GroupBox1);

    DBGrid1 = new DBGrid(GroupBox1);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->setMinimumSize(260, 220);
    course_edit = new QLineEdit(GroupBox1);
    course_edit->setObjectName(u"course_edit"_s);
    ToolButton1 = textButton(u"ToolButton1"_s, u"&A增加"_s);
    ToolButton2 = textButton(u"ToolButton2"_s, u"&D删除"_s);
    ToolButton3 = textButton(u"ToolButton3"_s, u"&C退出"_s);

    auto *inside = new QVBoxLayout(GroupBox1);
    inside->addWidget(DBGrid1);
    auto *entryRow = new QHBoxLayout;
    entryRow->addWidget(course_edit, 1);
    entryRow->addWidget(ToolButton1);
    entryRow->addWidget(ToolButton2);
    inside->addLayout(entryRow);

    outer->addLayout(buttonRow({ToolButton3}));
    setTabOrder(course_edit, ToolButton1);
    setTabOrder(ToolButton1, ToolButton2);
    setTabOrder(ToolButton2, ToolButton3);
}

TableCursor *LookupListDialog::cursor() const
{
    return m_dm.*m_member.cursor;
}

// Adds an entry in three outcomes: empty text shows the empty message, a value addLookupValue
// rejects shows the duplicate message and keeps the text for correction, and success clears the
// edit. A text of only blanks is not empty and is passed on.
void LookupListDialog::add()
{
    // The text exactly as typed: a leading blank is part of the entry.
    const QString text = course_edit->text();
    if (text.isEmpty()) {
        m_dm.Message1->information(m_member.emptyMessage);
        return;
    }
    if (!addLookupValue(m_dm.*m_member.query, cursor(), m_member.column, text)) {
        m_dm.Message1->information(m_member.duplicateMessage);
        return;
    }
    course_edit->clear();
}

void LookupListDialog::removeSelected()
{
    // An empty table gets a plain box titled with the application's name instead of a delete.
    if (cursor()->isEmpty()) {
        m_dm.Message1->plainBox(u"没有需要删除的数据!"_s, QCoreApplication::applicationName(),
                                MessageService::Kind::Information, MessageService::Buttons::Ok);
        return;
    }
    // Deletes the cursor's current row, the one selected in the grid bound to the same data.
    cursor()->remove();
}

void LookupListDialog::showEvent(QShowEvent *e)
{
    // Entries another copy of the program added show too.
    runCommand(messages(), [this] {
        // Refreshes only while browsing; a cursor in any other state is left as it is. A failed
        // refresh is reported, and the dialog is still shown.
        if (cursor()->state() == TableCursor::State::Browse)
            cursor()->refresh();
    });
    AdminDialog::showEvent(e);
}

// Refuses the window manager's close request; the dialog ends through accept, from the exit
// button, or through reject, neither of which sends a close event.
void LookupListDialog::closeEvent(QCloseEvent *e)
{
    e->ignore();
}

} // namespace tavimor
