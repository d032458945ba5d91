/*
 * Builds the modal list of teaching records over teachrecord_ds with a row of flat buttons. Each
 * click runs through runCommand, so a database error is reported and the list stays open. Add,
 * change and view set up the shared editor (save button, read-only state, the fixed person's name
 * box) and show it with exec(). Delete removes the current row after a question. The permission
 * check and the side are read through stored callbacks each time a command runs. The handlers use
 * m_editor, so setEditor() must be called before any button is used.
 */
#include "teachrecord_form.h"

#include "command.h"
#include "dbcontrols.h"
#include "dbgrid.h"
#include "dm.h"
#include "editteachrecord_form.h"
#include "look.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// The grid's columns, in their order, each titled with its column name.
const QStringList &shownColumns()
{
    // These names must match teachrecord_table's column names exactly; any column not listed here
    // is hidden in the grid.
    static const QStringList columns{u"学生姓名"_s, u"学生联系电话"_s, u"授课科目"_s, u"授课时间"_s,
                                     u"首次时间"_s, u"授课次数"_s,     u"老师姓名"_s, u"老师联系电话"_s};
    return columns;
}

} // namespace

Tteachrecord_form::Tteachrecord_form(TDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm)
{
    setObjectName(u"teachrecord_form"_s);
    setWindowTitle(u"教学记录"_s);
    setFont(songFont(9));
    setModal(true);

    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    DBGrid1->bind(dm.teachrecord_ds);
    const QStringList all = dm.teachrecord_table->columnNames();
    // Hides columns by position in the cursor's column list, so grid column c is taken to be
    // cursor column c.
    for (int c = 0; c < all.size(); ++c)
        DBGrid1->setColumnHidden(c, !shownColumns().contains(all.at(c)));
    QHeaderView *header = DBGrid1->horizontalHeader();
    // Places each listed column at visual position i in list order. The columns already placed sit
    // left of i and stay put. For example, 学生姓名 goes to 0, then 学生联系电话 to 1, and so on.
    for (int i = 0; i < shownColumns().size(); ++i)
        header->moveSection(header->visualIndex(all.indexOf(shownColumns().at(i))), i);
    // Once arranged, the order is frozen so the user cannot drag columns out of it.
    header->setSectionsMovable(false);

    SpeedButton1 = flatButton(u"SpeedButton1"_s, u"&A增加"_s);
    SpeedButton2 = flatButton(u"SpeedButton2"_s, u"&D删除"_s);
    SpeedButton3 = flatButton(u"SpeedButton3"_s, u"&M修改"_s);
    SpeedButton4 = flatButton(u"SpeedButton4"_s, u"&V查看"_s);
    SpeedButton5 = flatButton(u"SpeedButton5"_s, u"&C关闭"_s);
    // m_buttons is kept so addListButton() can append further buttons after these five.
    auto *buttons = m_buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    // The stretch pushes every button to the right edge.
    buttons->addStretch(1);
    for (QToolButton *b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5})
        buttons->addWidget(b);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(6);
    v->addWidget(DBGrid1, 1);
    v->addLayout(buttons);
    setFixedSize(800, 300);
    connectCommands();
}

// Text-only tool button that stays flat until hovered (auto-raise), with room for its label.
QToolButton *Tteachrecord_form::flatButton(const QString &name, const QString &text)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(72);
    return b;
}

QToolButton *Tteachrecord_form::addListButton(const QString &name, const QString &text,
                                              std::function<void()> action)
{
    QToolButton *b = flatButton(name, text);
    m_buttons->addWidget(b);
    MessageService *messages = m_dm.Message1;
    // The action is moved into the slot and runs as one command, so an error it throws is reported
    // and the list stays usable.
    connect(b, &QToolButton::clicked, this,
            [messages, action = std::move(action)] { runCommand(messages, action); });
    return b;
}

void Tteachrecord_form::connectCommands()
{
    MessageService *messages = m_dm.Message1;
    // Turns a member handler into a slot that runs it as one command. For example,
    // command(&addRecord) yields a lambda that calls runCommand(messages, addRecord).
    auto command = [this, messages](void (Tteachrecord_form::*handler)()) {
        return [this, messages, handler] { runCommand(messages, [this, handler] { (this->*handler)(); }); };
    };
    connect(SpeedButton1, &QToolButton::clicked, this, command(&Tteachrecord_form::addRecord));
    connect(SpeedButton2, &QToolButton::clicked, this, command(&Tteachrecord_form::deleteRecord));
    connect(SpeedButton3, &QToolButton::clicked, this, command(&Tteachrecord_form::changeRecord));
    connect(SpeedButton4, &QToolButton::clicked, this, command(&Tteachrecord_form::viewRecord));
    // Closing touches no database, so it is connected directly rather than through runCommand.
    connect(SpeedButton5, &QToolButton::clicked, this, &QDialog::close);
    // Double-clicking a row does the same as the view button.
    connect(DBGrid1, &DBGrid::doubleClicked, this, command(&Tteachrecord_form::viewRecord));
}

void Tteachrecord_form::setEditor(Teditteachrecord_form *editor)
{
    m_editor = editor;
}

void Tteachrecord_form::setSideSource(TeachingSideSource side)
{
    m_side = std::move(side);
}

void Tteachrecord_form::setPermissionCheck(PermissionCheck check)
{
    m_permitted = std::move(check);
}

void Tteachrecord_form::showEvent(QShowEvent *e)
{
    // Only shows started by code recentre the dialog; a show from the window system keeps its
    // place. The dialog is centred on the available area: a 1920x1040 area puts the 800x300
    // dialog's corner at (560,370).
    if (!e->spontaneous())
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(e);
}

bool Tteachrecord_form::permitted(const QString &column) const
{
    // With no check installed every action is allowed; an installed check shows its own refusal.
    return !m_permitted || m_permitted(column);
}

bool Tteachrecord_form::studentSide() const
{
    // Only an explicit Teachers side is the teacher side; an unset source or None counts as
    // students.
    return !m_side || m_side() != TeachingSide::Teachers;
}

bool Tteachrecord_form::hasRecord() const
{
    // Shows the message itself when empty, so the callers simply return.
    if (!m_dm.teachrecord_table->isEmpty())
        return true;
    m_dm.Message1->information(u"还没有教学记录!"_s);
    return false;
}

void Tteachrecord_form::addRecord()
{
    m_editor->BitBtn1->setEnabled(true);
    if (!permitted(u"添加教学记录"_s))
        return;
    // The row is put into insert state before the editor shows, so the editor writes into this
    // pending row.
    m_dm.teachrecord_table->insert();
    // The first lesson date starts as today.
    m_editor->first_dbdtp->setDate(QDateTime::currentDateTime().date());
    m_editor->setnotreadonly();
    (studentSide() ? m_editor->stuname_dbcb : m_editor->teachername_dbcb)->setEnabled(false);
    m_editor->exec();
}

void Tteachrecord_form::addRecordWith(const QString &number, const QString &name, const QString &phone)
{
    Teditteachrecord_form::Person partner;
    partner.number = number;
    partner.name = name;
    partner.phone = phone;
    m_editor->presetPartner(partner);
    // addRecord() returns once the editor closes, or at once on refusal, so the preset is cleared
    // in every case.
    addRecord();
    m_editor->presetPartner({}); // refused: nothing left for a later showing
}

void Tteachrecord_form::deleteRecord()
{
    if (!permitted(u"删除教学记录"_s) || !hasRecord())
        return;
    // Only an explicit Yes removes the current row.
    if (m_dm.Message1->question(u"确实要删除此条教学记录吗?"_s) == MessageService::Yes)
        m_dm.teachrecord_table->remove();
}

void Tteachrecord_form::changeRecord()
{
    m_editor->BitBtn1->setEnabled(true);
    if (!permitted(u"修改教学记录"_s) || !hasRecord())
        return;
    // The current row goes into edit state; the same name box is then disabled as when adding.
    m_dm.teachrecord_table->edit();
    m_editor->setnotreadonly();
    (studentSide() ? m_editor->stuname_dbcb : m_editor->teachername_dbcb)->setEnabled(false);
    m_editor->exec();
}

void Tteachrecord_form::viewRecord()
{
    if (!hasRecord())
        return;
    // Viewing changes no cursor state: save is disabled and every control is read-only.
    m_editor->BitBtn1->setEnabled(false);
    m_editor->setreadonly();
    m_editor->exec();
}

} // namespace tavimor
