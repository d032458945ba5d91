// User administration through its windows: adding, the two password boxes, flags only, the one
// flag behind two boxes, delete rules, duplicate names, the hash never shown, the super user's
// dialog, dropping on every closing, and a changed password at the next login.
#include "adminfixture.h"
#include "userrights.h"

#include "databaseurl.h"
#include "passwords.h"
#include "sqldialect.h"
#include "dbcontrols.h"
#include "dbgrid.h"
#include "dm.h"
#include "lookuplist.h"
#include "schema.h"
#include "login_form.h"
#include "typing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::test;
using DbEngine = TestDatabase::Engine;

namespace
{

// Message texts expected by several tests, compared exactly.
const QString kMismatch = u"两次输入的密码不一致,请重输!"_s;
const QString kDuplicate = u"已经有相同的用户名存在,请重新输入!"_s;

bool flagOf(const AdminFixture &f, const QString &user, const QString &column)
{
    // The flag is stored as a bool or as 0/1 depending on the engine; fromStorage turns either
    // into a bool.
    return SqlDialect::fromStorage(ColumnKind::YesNo, f.userValue(user, column)).toBool();
}

bool passwordOpens(const AdminFixture &f, const QString &user, const QString &password)
{
    // The column holds a hash; verifyPassword checks the plain text against it.
    return verifyPassword(f.userValue(user, u"密码"_s).toString(), password);
}

// Puts the user administration's cursor on the row of that name (rows added by another program
// included).
bool selectUser(AdminFixture &f, const QString &name)
{
    // The filter is switched off and the cursor refreshed so that rows added by insertUser through
    // SQL are visible. On success the cursor stays on the match; on failure it is left at eof.
    TableCursor *users = f.dm->user_table;
    users->setFiltered(false);
    users->refresh();
    for (users->first(); !users->eof(); users->next())
        if (users->value(u"用户名"_s).toString() == name)
            return true;
    return false;
}

// Fills the permission editor: name (typed over what is there when not null), the two boxes.
void fillEditor(Tquanxian_form *q, const QString &name, const QString &password, const QString &confirmation)
{
    // A null name keeps the stored name, while an empty but non-null one clears the box: "\b"
    // alone removes the selection.
    if (!name.isNull()) {
        q->panel->DBEdit1->selectAll();
        typeText(q->panel->DBEdit1, u"\b"_s + name);
    }
    typeText(q->panel->DBEdit2, password);
    typeText(q->panel->Edit1, confirmation);
}

} // namespace

class TestUsers : public QObject
{
    Q_OBJECT
private slots:
    void editorLayout();
    void addUser_data();
    void addUser();
    void changeUser_data();
    void changeUser();
    void onePairOneFlag();
    void deleteRules();
    void closingDrops();
    void listShowsEveryUser();
    void superUser_data();
    void superUser();
    void changedPasswordAtNextLogin();
    void feePermissions_data();
    void feePermissions();
};

void TestUsers::editorLayout()
{
    AdminFixture f;
    Tquanxian_form *q = f.quanxian_form.get();
    QStringList groups;
    // Only group boxes whose object name starts with "group_" count, which skips any other group
    // box in the window.
    for (QGroupBox *g : q->findChildren<QGroupBox *>())
        if (g->objectName().startsWith(u"group_"_s))
            groups << g->title();
    // The six groups of the user table's flags, then ours.
    QCOMPARE(groups, (QStringList{u"打印"_s, u"查询"_s, u"系统设置"_s, u"信息管理操作"_s, u"教学记录操作"_s,
                                  u"其他信息设置"_s, u"收费"_s}));
    // One check box per flag column of the user table, 25 in all.
    QCOMPARE(q->flags.size(), 25);
    QStringList system;
    for (DBCheckBox *b : q->flags)
        if (b->parentWidget()->objectName() == u"group_系统设置"_s)
            system << b->text();
    // "管理员设置" appears twice: two boxes show one column, as onePairOneFlag checks.
    QCOMPARE(system, (QStringList{u"数据备份"_s, u"数据还原"_s, u"公司信息修改"_s, u"管理员设置"_s,
                                  u"顾问设置"_s, u"管理员设置"_s}));
    // Both password boxes mask what is typed.
    for (QLineEdit *box : {q->panel->DBEdit2, q->panel->Edit1})
        QCOMPARE(box->echoMode(), QLineEdit::Password);
    QCOMPARE(q->windowTitle(), u"管理员权限设置"_s);
}

void TestUsers::addUser_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message"); // empty: stored
    const QString empty;
    // Each case becomes one row per engine; an empty message means the user is expected to be
    // stored.
    auto rows = [&](const char *label, const QString &n, const QString &p, const QString &c,
                    const QString &m) {
        addEngineRows(QString::fromUtf8(label), [&](QTestData &row) { row << n << p << c << m; });
    };
    rows("same twice", u"王老师"_s, u"Secret1"_s, u"Secret1"_s, empty);
    rows("confirmation empty", u"王老师"_s, u"Secret1"_s, empty, kMismatch);
    rows("case differs", u"王老师"_s, u"Secret1"_s, u"secret1"_s, kMismatch);
    // Two empty boxes match, so the empty password is stored and no mismatch message appears.
    rows("both empty: the empty password", u"王老师"_s, empty, empty, empty);
    // The super user's row already has this name, so the save hits the duplicate rule.
    rows("a name another row has", kSuperUser, u"x"_s, u"x"_s, kDuplicate);
}

void TestUsers::addUser()
{
    QFETCH(int, engine);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    AdminFixture f{DbEngine(engine)};
    const int before = f.count(u"用户"_s);
    Tquanxian_form *q = f.quanxian_form.get();
    bool stillOpen = false;
    QVERIFY(whileOpen(
        q, [&] { f.setusers_form->addUser(); },
        [&] {
            // A new record starts with every flag clear and an empty password box.
            for (DBCheckBox *b : q->flags)
                QVERIFY(!b->isChecked());
            QCOMPARE(q->panel->DBEdit2->text(), QString());
            fillEditor(q, name, password, confirmation);
            QTest::mouseClick(q->ToolButton1, Qt::LeftButton);
        },
        &stillOpen));
    // The cursor ends in Browse either way: after a refused save, whileOpen's done() closes the
    // editor and its pending row is dropped.
    QCOMPARE(f.dm->user_table->state(), TableCursor::State::Browse);
    if (!message.isEmpty()) {
        // A refused save leaves the editor open, shows exactly one message and adds no row.
        QVERIFY(stillOpen);
        QCOMPARE(f.messages->texts(), QStringList{message});
        QCOMPARE(f.count(u"用户"_s), before);
        return;
    }
    QVERIFY(!stillOpen);
    QCOMPARE(f.messages->texts(), QStringList());
    QCOMPARE(f.count(u"用户"_s), before + 1);
    // The stored value is not the typed text, yet it opens with that text and with nothing else.
    QVERIFY(f.userValue(name, u"密码"_s).toString() != password); // a hash, never the text
    QVERIFY(passwordOpens(f, name, password));
    QVERIFY(!passwordOpens(f, name, password + u"x"_s));
    for (const QString &column : permissionColumns())
        QVERIFY2(!flagOf(f, name, column), qPrintable(column));
    // The user cursor's lookup values already include the new name, so the cursor sees the new
    // row.
    QVERIFY(lookupValues(f.dm->user_table, u"用户名"_s).contains(name));
}

void TestUsers::changeUser_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("rename");   // null: keep the name
    QTest::addColumn<QString>("password"); // typed twice; empty: keep
    QTest::addColumn<QString>("message");
    auto rows = [&](const char *label, const QString &r, const QString &p, const QString &m) {
        addEngineRows(QString::fromUtf8(label), [&](QTestData &row) { row << r << p << m; });
    };
    // Both null: nothing is typed into either password box, so the old password stays.
    rows("flags only: nothing retyped", QString(), QString(), QString());
    rows("a new password", QString(), u"neu-pw"_s, QString());
    rows("renamed", u"李老师"_s, QString(), QString());
    // 赵老师 is inserted before the edit, so renaming to it hits the duplicate rule.
    rows("renamed to a name another row has", u"赵老师"_s, QString(), kDuplicate);
}

void TestUsers::changeUser()
{
    QFETCH(int, engine);
    QFETCH(QString, rename);
    QFETCH(QString, password);
    QFETCH(QString, message);
    AdminFixture f{DbEngine(engine)};
    f.insertUser(u"王老师"_s, u"old-pw"_s, false);
    f.insertUser(u"赵老师"_s, u"z"_s, false);
    QVERIFY(selectUser(f, u"王老师"_s));
    Tquanxian_form *q = f.quanxian_form.get();
    bool stillOpen = false;
    QVERIFY(whileOpen(
        q, [&] { f.setusers_form->changeUser(); },
        [&] {
            // Nothing stored shows: both boxes start empty.
            QCOMPARE(q->panel->DBEdit2->text(), QString());
            QCOMPARE(q->panel->Edit1->text(), QString());
            QCOMPARE(q->panel->DBEdit1->text(), u"王老师"_s);
            // DBCheckBox1 is the 学生打印 box checked below; it is stored only when the save succeeds.
            QTest::mouseClick(q->findChild<DBCheckBox *>(u"DBCheckBox1"_s), Qt::LeftButton);
            fillEditor(q, rename, password, password);
            QTest::mouseClick(q->ToolButton1, Qt::LeftButton);
        },
        &stillOpen));
    QCOMPARE(f.dm->user_table->state(), TableCursor::State::Browse);
    QCOMPARE(f.messages->texts(), (message.isEmpty() ? QStringList() : QStringList{message}));
    QCOMPARE(stillOpen, !message.isEmpty());
    // The new name counts only when the rename went through; otherwise the row keeps 王老师.
    const QString name = message.isEmpty() && !rename.isNull() ? rename : u"王老师"_s;
    QCOMPARE(f.count(u"用户"_s, u"\"用户名\" = ?"_s, {name}), 1);
    QCOMPARE(flagOf(f, name, u"学生打印"_s), message.isEmpty());
    // An empty password means nothing was retyped, so the old password must still open.
    QVERIFY(passwordOpens(f, name, password.isEmpty() ? u"old-pw"_s : password));
    if (!password.isEmpty())
        QVERIFY(!passwordOpens(f, name, u"old-pw"_s));
}

void TestUsers::onePairOneFlag()
{
    AdminFixture f;
    f.insertUser(u"王老师"_s, u"pw"_s, false);
    QVERIFY(selectUser(f, u"王老师"_s));
    Tquanxian_form *q = f.quanxian_form.get();
    QVERIFY(whileOpen(
        q, [&] { f.setusers_form->changeUser(); },
        [&] {
            // Both boxes show the one 管理员设置 column, so clicking the second also ticks the first.
            auto *first = q->findChild<DBCheckBox *>(u"DBCheckBox17"_s);
            auto *second = q->findChild<DBCheckBox *>(u"DBCheckBox12"_s);
            QTest::mouseClick(second, Qt::LeftButton);
            QVERIFY(first->isChecked());
            QVERIFY(second->isChecked());
            QTest::mouseClick(q->ToolButton1, Qt::LeftButton);
        }));
    QVERIFY(flagOf(f, u"王老师"_s, u"管理员设置"_s));
}

void TestUsers::deleteRules()
{
    AdminFixture f;
    f.insertUser(u"王老师"_s, u"pw"_s, false);
    // The super user's row cannot be deleted: the message appears and both rows (super user and
    // 王老师) remain.
    QVERIFY(selectUser(f, kSuperUser));
    QTest::mouseClick(f.setusers_form->ToolButton3, Qt::LeftButton);
    QCOMPARE(f.messages->texts(), QStringList{u"对不起,超级管理员不能删除!"_s});
    QCOMPARE(f.count(u"用户"_s), 2);

    f.messages->clear();
    QVERIFY(selectUser(f, u"王老师"_s));
    QTest::mouseClick(f.setusers_form->ToolButton3, Qt::LeftButton);
    // Any other user's row goes at once without a confirmation.
    QCOMPARE(f.messages->texts(), QStringList()); // no question
    QCOMPARE(f.count(u"用户"_s, u"\"用户名\" = ?"_s, {u"王老师"_s}), 0);
}

void TestUsers::closingDrops()
{
    // The close button, the title bar's close and Esc all drop a new row and a change.
    AdminFixture f;
    f.insertUser(u"王老师"_s, u"pw"_s, false);
    Tquanxian_form *q = f.quanxian_form.get();
    // The close button, the window's close() and Escape; each in turn must drop both a new row and
    // a change.
    const QList<std::function<void()>> closings{[q] { QTest::mouseClick(q->ToolButton2, Qt::LeftButton); },
                                                [q] { q->close(); },
                                                [q] { QTest::keyClick(q, Qt::Key_Escape); }};
    for (const auto &closeIt : closings) {
        QVERIFY(whileOpen(
            q, [&] { f.setusers_form->addUser(); },
            [&] {
                // A complete new user is filled in, yet closing adds nothing: the row count stays
                // at two.
                fillEditor(q, u"新人"_s, u"a"_s, u"a"_s);
                closeIt();
            }));
        QCOMPARE(f.count(u"用户"_s), 2);
        QVERIFY(selectUser(f, u"王老师"_s));
        QVERIFY(whileOpen(
            q, [&] { f.setusers_form->changeUser(); },
            [&] {
                // DBCheckBox5 is the 添加老师 box checked below.
                QTest::mouseClick(q->findChild<DBCheckBox *>(u"DBCheckBox5"_s), Qt::LeftButton);
                closeIt();
            }));
        QCOMPARE(f.dm->user_table->state(), TableCursor::State::Browse);
        QVERIFY(!flagOf(f, u"王老师"_s, u"添加老师"_s));
        // The cursor's own value is also clear, so the dropped change is not left buffered in the
        // cursor.
        QVERIFY(!f.dm->user_table->value(u"添加老师"_s).toBool());
    }
}

void TestUsers::listShowsEveryUser()
{
    AdminFixture f;
    f.insertUser(u"王老师"_s, u"pw"_s, false);
    TableCursor *users = f.dm->user_table;
    // The filter narrows the cursor to one row; opening the list must lift it so that both users
    // show.
    users->setFilter(u"用户名='王老师'"_s);
    users->setFiltered(true);
    QCOMPARE(users->recordCount(), 1);
    Tsetusers_form *s = f.setusers_form.get();
    QVERIFY(whileOpen(
        s, [s] { s->exec(); }, [s] { QTest::mouseClick(s->ToolButton4, Qt::LeftButton); }));
    QCOMPARE(users->recordCount(), 2);
    QCOMPARE(s->DBGrid1->model()->rowCount(), 2);
    int shownColumns = 0;
    for (int c = 0; c < s->DBGrid1->model()->columnCount(); ++c)
        shownColumns += s->DBGrid1->isColumnHidden(c) ? 0 : 1;
    // Only one grid column is visible out of all the user table's columns.
    QCOMPARE(shownColumns, 1);
}

void TestUsers::superUser_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("opensWith");
    // Two empty boxes change nothing, so the old password still opens.
    QTest::newRow("both empty: nothing changes") << QString() << QString() << QString() << u"admin-pw"_s;
    QTest::newRow("typed twice") << u"neu"_s << u"neu"_s << QString() << u"neu"_s;
    QTest::newRow("mismatch") << u"neu"_s << u"neux"_s << kMismatch << u"admin-pw"_s;
}

void TestUsers::superUser()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    QFETCH(QString, opensWith);
    AdminFixture f;
    QVERIFY(selectUser(f, kSuperUser));
    Tsetsuperuser_form *s = f.setsuperuser_form.get();
    bool stillOpen = false;
    // The second opening checks that nothing typed at the first is kept; with a mismatch the
    // message appears at each opening.
    for (int opening = 0; opening < 2; ++opening) {
        QVERIFY(whileOpen(
            s, [&] { f.setusers_form->changeUser(); },
            [&] {
                // changeUser on the super user's row opens this dialog and not the permission
                // editor.
                QVERIFY(!f.quanxian_form->isVisible());
                QVERIFY(s->panel->DBEdit1->isReadOnly());
                QCOMPARE(s->panel->DBEdit1->text(), kSuperUser);
                // Nothing typed at an earlier opening is kept.
                QCOMPARE(s->panel->Edit1->text(), QString());
                QCOMPARE(s->panel->DBEdit2->text(), QString());
                typeText(s->panel->DBEdit2, password);
                typeText(s->panel->Edit1, confirmation);
                QTest::mouseClick(s->ToolButton1, Qt::LeftButton);
                // After a mismatch the dialog stays up; ToolButton2 closes it without saving.
                if (s->isVisible())
                    QTest::mouseClick(s->ToolButton2, Qt::LeftButton);
            },
            &stillOpen));
        // Both paths must end with the dialog closed.
        QVERIFY(!stillOpen);
    }
    QCOMPARE(f.messages->texts(), (message.isEmpty() ? QStringList() : QStringList{message, message}));
    QCOMPARE(f.dm->user_table->state(), TableCursor::State::Browse);
    QVERIFY(passwordOpens(f, kSuperUser, opensWith));
}

void TestUsers::changedPasswordAtNextLogin()
{
    AdminFixture f;
    f.insertUser(u"王老师"_s, u"old-pw"_s, false);
    QVERIFY(selectUser(f, u"王老师"_s));
    Tquanxian_form *q = f.quanxian_form.get();
    QVERIFY(whileOpen(
        q, [&] { f.setusers_form->changeUser(); },
        [&] {
            fillEditor(q, QString(), u"new-pw"_s, u"new-pw"_s);
            QTest::mouseClick(q->ToolButton1, Qt::LeftButton);
        }));

    // The login window is built on the same data module, so it reads the hash stored by the
    // editor.
    Tlogin_form login(*f.dm);
    login.show();
    login.username_cb->setCurrentIndex(login.username_cb->findText(u"王老师"_s));
    login.password_edit->setText(u"old-pw"_s);
    login.logIn();
    // The old password is refused once; the new one gets in without raising the count, and the
    // window hides.
    QCOMPARE(login.failedAttempts(), 1);
    login.password_edit->setText(u"new-pw"_s);
    login.logIn();
    QCOMPARE(login.failedAttempts(), 1);
    QVERIFY(!login.isVisible());
}

void TestUsers::feePermissions_data()
{
    QTest::addColumn<int>("engine");
    // One row per engine with no further columns.
    addEngineRows(u"grant, rename, withdraw, delete"_s, [](QTestData &) {});
}

// The group "收费" is kept by the user row's key: granted in the editor, kept through a rename,
// withdrawn one by one, gone with the user; the super user has all four without a row.
void TestUsers::feePermissions()
{
    QFETCH(int, engine);
    AdminFixture f{DbEngine(engine)};
    // The rights helpers work on the data module's own connection.
    const QSqlDatabase db = f.dm->jiajiao_adoc();
    Tquanxian_form *q = f.quanxian_form.get();
    QCOMPARE(q->findChild<QGroupBox *>(u"group_收费"_s)->title(), u"收费"_s);
    QCOMPARE(q->extraFlags.size(), extraRights().size());
    // The super user has every extra right while the rights table is empty.
    const qint64 superKey = userKeyOf(db, kSuperUser);
    QCOMPARE(extraRightsOf(db, superKey).size(), extraRights().size());
    QCOMPARE(f.count(u"tv_user_rights"_s), 0);

    // Setting every flag of 用户 grants none of the extra rights, which are kept in a separate
    // table.
    f.insertUser(u"王老师"_s, u"pw"_s, true); // every flag of 用户 set: none of ours
    const qint64 key = userKeyOf(db, u"王老师"_s);
    QVERIFY(extraRightsOf(db, key).isEmpty());
    QVERIFY(!hasExtraRight(db, key, kRightTakePayments));

    const auto edit = [&](const QString &newName, const QSet<QString> &ticked) {
        // After the rename the name 王老师 has no row, so userValue comes back null and the renamed
        // row is selected instead.
        QVERIFY(selectUser(f, f.userValue(u"王老师"_s, u"用户名"_s).isNull() ? u"王老师二"_s : u"王老师"_s));
        QVERIFY(whileOpen(
            q, [&] { f.setusers_form->changeUser(); },
            [&] {
                // Only boxes whose state differs from ticked are clicked; extraFlags[i] belongs to
                // extraRights().at(i).
                for (int i = 0; i < q->extraFlags.size(); ++i)
                    if (q->extraFlags[i]->isChecked() != ticked.contains(extraRights().at(i)))
                        QTest::mouseClick(q->extraFlags[i], Qt::LeftButton);
                // With newName empty the name is kept, and the empty password arguments type
                // nothing, so the password stays too.
                if (!newName.isEmpty())
                    fillEditor(q, newName, {}, {});
                QTest::mouseClick(q->ToolButton1, Qt::LeftButton);
            }));
    };
    edit({}, {kRightTakePayments, kRightViewAccounts});
    QCOMPARE(extraRightsOf(db, key), (QSet<QString>{kRightTakePayments, kRightViewAccounts}));
    QVERIFY(hasExtraRight(db, key, kRightViewAccounts));
    QVERIFY(!hasExtraRight(db, key, kRightMoneySummary));

    edit(u"王老师二"_s, {kRightTakePayments, kRightViewAccounts}); // renamed: the rights stay with the row
    // The rename keeps the row's key, so the rights keyed by it stay with the user.
    QCOMPARE(userKeyOf(db, u"王老师二"_s), key);
    QCOMPARE(extraRightsOf(db, key), (QSet<QString>{kRightTakePayments, kRightViewAccounts}));

    // The editor opens on what is stored; taking one away leaves the other.
    QVERIFY(selectUser(f, u"王老师二"_s));
    QVERIFY(whileOpen(
        q, [&] { f.setusers_form->changeUser(); },
        [&] {
            // The box of kRightTakePayments starts ticked from what is stored; clicking it
            // withdraws that right and leaves kRightViewAccounts.
            QVERIFY(q->findChild<QCheckBox *>(u"right_收款录入"_s)->isChecked());
            QVERIFY(!q->findChild<QCheckBox *>(u"right_记课"_s)->isChecked());
            QTest::mouseClick(q->findChild<QCheckBox *>(u"right_收款录入"_s), Qt::LeftButton);
            QTest::mouseClick(q->ToolButton1, Qt::LeftButton);
        }));
    QCOMPARE(extraRightsOf(db, key), QSet<QString>{kRightViewAccounts});
    // The withdrawal is recorded in tv_history as a delete on tv_user_rights.
    QVERIFY(f.count(u"tv_history"_s, u"table_name = 'tv_user_rights' AND change_kind = 'delete'"_s) > 0);

    QVERIFY(selectUser(f, u"王老师二"_s));
    QTest::mouseClick(f.setusers_form->ToolButton3, Qt::LeftButton);
    // Deleting the user also removes the rights rows, so the rights table is empty again.
    QCOMPARE(f.count(u"tv_user_rights"_s), 0);
}

QTEST_MAIN(TestUsers)
#include "test_users.moc"
