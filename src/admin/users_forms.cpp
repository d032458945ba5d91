/*
 * Implements user administration: a user list, a permission editor and a super-user password
 * dialog, all working on user_table through users_ds. Tsetusers_form lists the users and opens the
 * editors given to setEditors. Add appends a row and calls prepareForAdd; change puts the row into
 * edit and calls prepareForChange, or opens the password dialog for the super-user row. Both
 * editors share PasswordPanel, whose unbound password boxes reach 密码 only as a hash written on
 * store. Extra rights are kept apart from user_table and written with setExtraRights after the
 * post, and the permission editor's hideEvent cancels whatever store did not post.
 */
#include "users_forms.h"

#include "dbcontrols.h"
#include "dbgrid.h"
#include "dm.h"
#include "history.h"
#include "passwords.h"
#include "schema.h"
#include "userrights.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

const QString Tquanxian_form::kMismatch = u"两次输入的密码不一致,请重输!"_s;
const QString Tquanxian_form::kDuplicateName = u"已经有相同的用户名存在,请重新输入!"_s;

namespace
{

// Column names of user_table, and the six group captions that buildFlagGroups lays out three to a
// row in this order.
const QString kUserName = u"用户名"_s;
const QString kPassword = u"密码"_s;
const QStringList kGroups{u"打印"_s,         u"查询"_s,         u"系统设置"_s,
                          u"信息管理操作"_s, u"教学记录操作"_s, u"其他信息设置"_s};

} // namespace

const QList<FlagBox> &flagBoxes()
{
    // Each entry is column, object name, caption and group. The group must be one of kGroups,
    // because buildFlagGroups finds its layout by that text. The column 管理员设置 appears twice
    // (DBCheckBox17 and DBCheckBox12), so both boxes edit the same value.
    static const QList<FlagBox> boxes{
        {u"学生打印"_s, u"DBCheckBox1"_s, u"学生信息表"_s, u"打印"_s},
        {u"老师打印"_s, u"DBCheckBox2"_s, u"老师信息表"_s, u"打印"_s},
        {u"学生联系方式"_s, u"DBCheckBox3"_s, u"学生联系方式"_s, u"打印"_s},
        {u"老师联系方式"_s, u"DBCheckBox4"_s, u"老师联系方式"_s, u"打印"_s},
        {u"老师查询"_s, u"DBCheckBox11"_s, u"老师查询"_s, u"查询"_s},
        {u"学生查询"_s, u"DBCheckBox13"_s, u"学生查询"_s, u"查询"_s},
        {u"数据备份"_s, u"DBCheckBox14"_s, u"数据备份"_s, u"系统设置"_s},
        {u"数据还原"_s, u"DBCheckBox15"_s, u"数据还原"_s, u"系统设置"_s},
        {u"参数设置"_s, u"DBCheckBox16"_s, u"公司信息修改"_s, u"系统设置"_s},
        {u"管理员设置"_s, u"DBCheckBox17"_s, u"管理员设置"_s, u"系统设置"_s},
        {u"顾问设置"_s, u"DBCheckBox26"_s, u"顾问设置"_s, u"系统设置"_s},
        {u"管理员设置"_s, u"DBCheckBox12"_s, u"管理员设置"_s, u"系统设置"_s},
        {u"添加老师"_s, u"DBCheckBox5"_s, u"增加老师"_s, u"信息管理操作"_s},
        {u"添加学生"_s, u"DBCheckBox6"_s, u"增加学生"_s, u"信息管理操作"_s},
        {u"修改老师"_s, u"DBCheckBox7"_s, u"修改老师"_s, u"信息管理操作"_s},
        {u"修改学生"_s, u"DBCheckBox8"_s, u"修改学生"_s, u"信息管理操作"_s},
        {u"删除老师"_s, u"DBCheckBox9"_s, u"删除老师"_s, u"信息管理操作"_s},
        {u"删除学生"_s, u"DBCheckBox10"_s, u"删除学生"_s, u"信息管理操作"_s},
        {u"添加教学记录"_s, u"DBCheckBox19"_s, u"添加"_s, u"教学记录操作"_s},
        {u"删除教学记录"_s, u"DBCheckBox20"_s, u"删除"_s, u"教学记录操作"_s},
        {u"修改教学记录"_s, u"DBCheckBox21"_s, u"修改"_s, u"教学记录操作"_s},
        {u"课程设置"_s, u"DBCheckBox18"_s, u"课程设置"_s, u"其他信息设置"_s},
        {u"职称设置"_s, u"DBCheckBox22"_s, u"职称设置"_s, u"其他信息设置"_s},
        {u"专业设置"_s, u"DBCheckBox23"_s, u"专业设置"_s, u"其他信息设置"_s},
        {u"年级设置"_s, u"DBCheckBox24"_s, u"年级设置"_s, u"其他信息设置"_s},
    };
    return boxes;
}

// ----------------------------------------------------------------------------------- password panel

PasswordPanel::PasswordPanel(TDM &dm, QWidget *parent) : QGroupBox(u"管理员"_s, parent), m_dm(dm)
{
    setObjectName(u"GroupBox1"_s);
    DBEdit1 = AdminDialog::named<DBEdit>(this, u"DBEdit1"_s);
    DBEdit2 = AdminDialog::named<QLineEdit>(this, u"DBEdit2"_s);
    Edit1 = AdminDialog::named<QLineEdit>(this, u"Edit1"_s);
    // Only the two password boxes are masked; the user name shows as typed.
    for (QLineEdit *box : {DBEdit2, Edit1})
        box->setEchoMode(QLineEdit::Password);
    // Only the name is bound; typing a password changes no row until writePassword is called.
    DBEdit1->bind(dm.users_ds, kUserName);

    auto *grid = new QGridLayout(this);
    const QList<std::pair<QString, QWidget *>> rows{
        {u"用户名:"_s, DBEdit1}, {u"密码:"_s, DBEdit2}, {u"确认:"_s, Edit1}};
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows[i].first, this);
        label->setBuddy(rows[i].second);
        grid->addWidget(label, i, 0, Qt::AlignRight);
        grid->addWidget(rows[i].second, i, 1);
        rows[i].second->setMinimumWidth(160);
    }
}

void PasswordPanel::clearPasswords()
{
    DBEdit2->clear();
    Edit1->clear();
}

bool PasswordPanel::passwordsAgree() const
{
    // An exact, case-sensitive comparison.
    if (Edit1->text() == DBEdit2->text())
        return true;
    // The message is shown here, so callers just return on false.
    m_dm.Message1->information(Tquanxian_form::kMismatch);
    return false;
}

// Tells "keep the stored password" apart from "set a new one". One filled box and one empty box
// already fail passwordsAgree, which both store methods call first.
bool PasswordPanel::nothingTyped() const
{
    return DBEdit2->text().isEmpty() && Edit1->text().isEmpty();
}

void PasswordPanel::writePassword(TableCursor *users) const
{
    // Hashes only the first box; the match with the second was checked earlier. Callers put the
    // row into insert or edit state first.
    users->setValue(kPassword, hashPassword(DBEdit2->text()));
}

// ----------------------------------------------------------------------------------- permission editor

Tquanxian_form::Tquanxian_form(TDM &dm)
    : AdminDialog(dm, u"quanxian_form"_s, u"管理员权限设置"_s, TitleButtons::Usual)
{
    auto *outer = new QVBoxLayout(this);
    Label4 = named<QLabel>(this, u"Label4"_s);
    Label4->setText(u"管理员权限设置"_s);
    Label4->setStyleSheet(
        u"#Label4 { color: white; background: #2e7d32; padding: 6px; font-weight: bold; }"_s);
    outer->addWidget(Label4);
    panel = new PasswordPanel(dm, this);
    outer->addWidget(panel);
    outer->addWidget(buildFlagGroups());

    ToolButton1 = textButton(u"ToolButton1"_s, u"&S保存"_s);
    ToolButton2 = textButton(u"ToolButton2"_s, u"&C关闭"_s);
    outer->addLayout(buttonRow({ToolButton1, ToolButton2}));
    onClick(ToolButton1, [this] { store(); });
    // Close goes through reject; hideEvent then drops the pending row or change.
    connect(ToolButton2, &QToolButton::clicked, this, &QDialog::reject);
    fixSize();
}

QWidget *Tquanxian_form::buildFlagGroups()
{
    auto *holder = new QWidget(this);
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    QHash<QString, QVBoxLayout *> groupLayouts;
    // Index i gives grid row i/3 and column i%3. For example, 系统设置 (i=2) lands at row 0, column 2,
    // and the rights group, placed at index 6, starts row 2.
    for (int i = 0; i < kGroups.size(); ++i) {
        auto *group = new QGroupBox(kGroups[i], holder);
        group->setObjectName(u"group_"_s + kGroups[i]);
        auto *layout = new QVBoxLayout(group);
        layout->setSpacing(2);
        groupLayouts.insert(kGroups[i], layout);
        grid->addWidget(group, i / 3, i % 3, Qt::AlignTop);
    }
    for (const FlagBox &f : flagBoxes()) {
        auto *box = new DBCheckBox(f.caption, holder);
        box->setObjectName(f.boxName);
        // Each flag box is bound to its column through users_ds, and flags keeps the order of
        // flagBoxes().
        box->bind(m_dm.users_ds, f.column);
        groupLayouts.value(f.group)->addWidget(box);
        flags << box;
    }
    // The permissions of our own, in a group after the six.
    auto *group = new QGroupBox(kRightsGroup, holder);
    group->setObjectName(u"group_"_s + kRightsGroup);
    auto *layout = new QVBoxLayout(group);
    layout->setSpacing(2);
    for (const QString &right : extraRights()) {
        // These boxes are plain and unbound: prepareForAdd and prepareForChange set them, and
        // store reads them, index by index against extraRights().
        auto *box = new QCheckBox(right, group);
        box->setObjectName(u"right_"_s + right);
        layout->addWidget(box);
        extraFlags << box;
    }
    // Added to the map only so that the stretch loop below reaches this group too.
    groupLayouts.insert(kRightsGroup, layout);
    grid->addWidget(group, int(kGroups.size()) / 3, int(kGroups.size()) % 3, Qt::AlignTop);
    for (QVBoxLayout *layout : std::as_const(groupLayouts))
        layout->addStretch(1);
    return holder;
}

TableCursor *Tquanxian_form::users() const
{
    return m_dm.user_table;
}

void Tquanxian_form::prepareForAdd()
{
    panel->clearPasswords();
    // Every flag of a new user starts False, also the one no box shows.
    for (const QString &column : permissionColumns())
        users()->setValue(column, false);
    // The extra-rights boxes are unbound, so they are reset by hand.
    for (QCheckBox *box : std::as_const(extraFlags))
        box->setChecked(false);
    panel->DBEdit1->setFocus();
}

void Tquanxian_form::prepareForChange()
{
    panel->clearPasswords();
    // Reads the rights granted to the current row's key. Each box is checked when its name in
    // extraRights() is in that set; granted names outside extraRights() have no box.
    const QSet<QString> granted = extraRightsOf(m_dm.jiajiao_adoc(), users()->currentKey());
    for (int i = 0; i < extraFlags.size(); ++i)
        extraFlags[i]->setChecked(granted.contains(extraRights().at(i)));
    panel->DBEdit1->setFocus();
}

bool Tquanxian_form::nameTaken() const
{
    const QString name = users()->value(kUserName).toString();
    // In edit state the name in the pending row is compared with what valueAt gives for the
    // current row. If they are equal, the row was not renamed and the query is skipped.
    if (users()->state() == TableCursor::State::Edit &&
        name == users()->valueAt(users()->currentRow(), users()->columnIndex(kUserName)).toString())
        return false; // not renamed
    SqlQuery *q = m_dm.user_query;
    // The shared user_query is closed before it is opened again with this name. Any row found
    // counts as taken, e.g. renaming to a name another user has returns true.
    q->close();
    q->open(u"select * from 用户 where 用户名=?"_s, {name});
    return !q->isEmpty();
}

void Tquanxian_form::store()
{
    // Both checks return before anything is written, so a mismatch or a taken name leaves the row
    // pending and the dialog open.
    if (!panel->passwordsAgree())
        return;
    if (nameTaken()) {
        m_dm.Message1->information(kDuplicateName);
        return;
    }
    // A new user gets the password typed (maybe empty); an existing one keeps the stored
    // password unless a new one was typed.
    if (users()->state() == TableCursor::State::Insert || !panel->nothingTyped())
        panel->writePassword(users());
    users()->post();
    // Box i stands for extraRights().at(i); e.g. boxes 0 and 2 checked give the set of those two
    // names.
    QSet<QString> granted;
    for (int i = 0; i < extraFlags.size(); ++i)
        if (extraFlags[i]->isChecked())
            granted.insert(extraRights().at(i));
    // Written after post, with the key the current row has once stored, and the history user of
    // the program's connection.
    setExtraRights(m_dm.jiajiao_adoc(), historyUser(TDM::kConnectionName), users()->currentKey(), granted);
    accept();
}

void Tquanxian_form::hideEvent(QHideEvent *e)
{
    // Every closing but a successful store drops the pending row or change.
    runCommand(messages(), [this] {
        // Clearing on every hide keeps typed passwords out of the next opening.
        panel->clearPasswords();
        // After a successful store the row is already in Browse, so nothing is cancelled.
        if (users()->state() != TableCursor::State::Browse)
            users()->cancel();
    });
    AdminDialog::hideEvent(e);
}

// ----------------------------------------------------------------------------------- super user

Tsetsuperuser_form::Tsetsuperuser_form(TDM &dm)
    : AdminDialog(dm, u"setsuperuser_form"_s, u"修改超级管理员的密码"_s, TitleButtons::None)
{
    auto *outer = new QVBoxLayout(this);
    panel = new PasswordPanel(dm, this);
    // The name is read-only: only the password of the current row can change here.
    panel->DBEdit1->setReadOnly(true);
    outer->addWidget(panel);
    ToolButton1 = textButton(u"ToolButton1"_s, u"&S保存"_s);
    ToolButton2 = textButton(u"ToolButton2"_s, u"&C关闭"_s);
    outer->addLayout(buttonRow({ToolButton1, ToolButton2}));
    onClick(ToolButton1, [this] { store(); });
    onClick(ToolButton2, [this] { dropAndClose(); });
    fixSize();
}

void Tsetsuperuser_form::store()
{
    if (!panel->passwordsAgree())
        return;
    TableCursor *users = m_dm.user_table;
    // Nothing typed keeps the stored password and posts nothing. Otherwise the row enters edit
    // only if it is in Browse, gets the hash and is posted.
    if (!panel->nothingTyped()) {
        if (users->state() == TableCursor::State::Browse)
            users->edit();
        panel->writePassword(users);
        users->post();
    }
    // Cleared after storing, so the typed text does not stay in the boxes.
    panel->clearPasswords();
    accept();
}

void Tsetsuperuser_form::dropAndClose()
{
    if (m_dm.user_table->state() != TableCursor::State::Browse)
        m_dm.user_table->cancel();
    panel->clearPasswords();
    accept();
}

void Tsetsuperuser_form::showEvent(QShowEvent *e)
{
    panel->clearPasswords();
    AdminDialog::showEvent(e);
    // The name is fixed, so focus goes straight to the password box.
    panel->DBEdit2->setFocus();
}

void Tsetsuperuser_form::closeEvent(QCloseEvent *e)
{
    // Ignoring the window close leaves the two buttons as the only way out; reject is emptied in
    // the same way.
    e->ignore();
}

// ----------------------------------------------------------------------------------- user administration

Tsetusers_form::Tsetusers_form(TDM &dm)
    : AdminDialog(dm, u"setusers_form"_s, u"设置管理员"_s, TitleButtons::None)
{
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    Image1 = named<QLabel>(this, u"Image1"_s);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    Label1 = named<QLabel>(this, u"Label1"_s);
    Label1->setText(u"在此您可增加或修改管理员的权限"_s);
    top->addWidget(Image1);
    top->addWidget(Label1, 1);
    outer->addLayout(top);
    Label2 = named<QLabel>(this, u"Label2"_s);
    Label2->setText(u"管理员列表:"_s);
    outer->addWidget(Label2);

    auto *middle = new QHBoxLayout;
    DBGrid1 = named<DBGrid>(this, u"DBGrid1"_s);
    DBGrid1->setMinimumSize(220, 240);
    DBGrid1->bind(dm.users_ds);
    showNameColumnOnly();
    // Hiding is repeated on each modelReset, so after a refresh the grid still shows only the name
    // column.
    connect(DBGrid1->model(), &QAbstractItemModel::modelReset, this, &Tsetusers_form::showNameColumnOnly);
    middle->addWidget(DBGrid1, 1);
    auto *buttons = new QVBoxLayout;
    ToolButton1 = textButton(u"ToolButton1"_s, u"&A增加"_s);
    ToolButton2 = textButton(u"ToolButton2"_s, u"&M修改"_s);
    ToolButton3 = textButton(u"ToolButton3"_s, u"&D删除"_s);
    ToolButton4 = textButton(u"ToolButton4"_s, u"&C关闭"_s);
    for (QToolButton *b : {ToolButton1, ToolButton2, ToolButton3, ToolButton4})
        buttons->addWidget(b);
    buttons->addStretch(1);
    middle->addLayout(buttons);
    outer->addLayout(middle);

    onClick(ToolButton1, [this] { addUser(); });
    onClick(ToolButton2, [this] { changeUser(); });
    onClick(ToolButton3, [this] { deleteUser(); });
    connect(ToolButton4, &QToolButton::clicked, this, &QDialog::accept);
    fixSize();
}

// Must run before any button is used: both pointers start as nullptr, and addUser and changeUser
// call through them.
void Tsetusers_form::setEditors(Tquanxian_form *permissions, Tsetsuperuser_form *superUser)
{
    m_permissions = permissions;
    m_superUser = superUser;
}

void Tsetusers_form::showNameColumnOnly()
{
    const int name = users()->columnIndex(kUserName);
    for (int c = 0; c < DBGrid1->model()->columnCount(); ++c)
        DBGrid1->setColumnHidden(c, c != name);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
}

TableCursor *Tsetusers_form::users() const
{
    return m_dm.user_table;
}

bool Tsetusers_form::onSuperUser() const
{
    // isEmpty is checked first, so value is not read without a current row.
    return !users()->isEmpty() && users()->value(kUserName).toString() == kSuperUser;
}

void Tsetusers_form::showEvent(QShowEvent *e)
{
    // The login left the cursor on the logged-in user's row alone: list every user, also those
    // another copy of the program added.
    runCommand(messages(), [this] {
        users()->setFiltered(false);
        users()->refresh();
    });
    AdminDialog::showEvent(e);
}

void Tsetusers_form::addUser()
{
    // Appends first, so prepareForAdd sets its False flags on the new row. exec blocks until the
    // editor closes, either after a post or with hideEvent's cancel.
    users()->append();
    m_permissions->prepareForAdd();
    m_permissions->exec();
}

void Tsetusers_form::changeUser()
{
    if (users()->isEmpty())
        return;
    // The super-user row opens only the password dialog, which puts the row into edit itself. Any
    // other row is put into edit before the editor reads its rights.
    if (onSuperUser()) {
        m_superUser->exec();
        return;
    }
    users()->edit();
    m_permissions->prepareForChange();
    m_permissions->exec();
}

void Tsetusers_form::deleteUser()
{
    if (users()->isEmpty())
        return;
    if (onSuperUser()) {
        m_dm.Message1->information(u"对不起,超级管理员不能删除!"_s);
        return;
    }
    // The key is read before remove, which deletes the row without a question; the rights stored
    // for that key are then set to an empty set.
    const qint64 key = users()->currentKey();
    users()->remove();
    setExtraRights(m_dm.jiajiao_adoc(), historyUser(TDM::kConnectionName), key, {}); // none left behind
}

} // namespace tavimor
