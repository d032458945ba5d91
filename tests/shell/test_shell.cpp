// Start-up, the login dialog, the main window's commands and the about box, through the real windows.
#include "about_form.h"
#include "flash_form.h"
#include "databaseurl.h"
#include "passwords.h"
#include "dbcontrols.h"
#include "dbgrid.h"
#include "dm.h"
#include "history.h"
#include "login_form.h"
#include "main_form.h"
#include "startup.h"
#include "stuquery_form.h"
#include "teaquery_form.h"
#include "editstu_form.h"
#include "editteachrecord_form.h"
#include "teachrecord_form.h"
#include "edittea_form.h"
#include "commandregistry.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "typing.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::TestDatabase;

namespace {
// The running program of the current test and its windows (set by start, cleared by stop).
std::unique_ptr<Program> g_program;
// Raw pointers to the running program's windows. startProgram copies them from Program::windows()
// and shutDown nulls them as it resets g_program, so tests use them only between those two calls.
Tlogin_form *login_form = nullptr;
Tmain_form *main_form = nullptr;
Teditstu_form *editstu_form = nullptr;
Tedittea_form *edittea_form = nullptr;
Tabout_form *about_form = nullptr;

// The data module of the running program.
TDM *programData()
{
    // Returns null before any start, after a failed start and after shutDown, so it can be called
    // in any of these states.
    return g_program ? &g_program->dm() : nullptr;
}

// Starts the program with the given options and, only on success, copies its windows into the
// file-level pointers. On failure g_program is empty, the pointers keep what they held (null after
// cleanup), and false is returned.
bool startProgram(const StartupOptions &o)
{
    g_program = Program::start(o);
    if (!g_program)
        return false;
    const Windows &w = g_program->windows();
    login_form = w.login_form;
    main_form = w.main_form;
    editstu_form = w.editstu_form;
    edittea_form = w.edittea_form;
    about_form = w.about_form;
    return true;
}

// Destroys the program first, then nulls every cached window pointer. cleanup calls this after
// each test, and printCompanyText calls it mid-test to log in again as a second user.
void shutDown()
{
    g_program.reset();
    login_form = nullptr;
    main_form = nullptr;
    editstu_form = nullptr;
    edittea_form = nullptr;
    about_form = nullptr;
}

QStringList createdWindows()
{
    // Empty when no program is running, as after a failed start.
    return g_program ? g_program->createdWindows() : QStringList();
}

// Dereferences g_program without a check, so it may be called only while a program is running.
CommandRegistry &commands()
{
    return g_program->commands();
}

// The contrast of two colours as the accessibility guidelines measure it (WCAG 2: relative
// luminance of the sRGB channels), from 1 (the same) to 21 (black on white).
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance is 0.2126 R + 0.7152 G + 0.0722 B over the linearised channels. White
    // gives 1.0 and black gives 0.
    auto luminance = [](const QColor &c) {
        auto channel = [](int v) {
            // Example: channel value 128 gives s ≈ 0.502, which is above the 0.03928 knee. It is
            // linearised as ((0.502 + 0.055) / 1.055)^2.4 ≈ 0.216.
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 offsets keep the ratio finite for black. White on black gives (1 + 0.05) / (0 +
    // 0.05) = 21, two equal colours give 1, and swapping a and b gives the same result.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lowest contrast of a widget's disabled text with its disabled backgrounds (a control draws
// its text on its base, its button face or the window), and of the widgets it draws through.
double disabledContrast(const QWidget *w, QString *where)
{
    // Starts at 21, the highest value contrast can return, so where is written only when some pair
    // is strictly lower.
    double lowest = 21;
    // The widget itself plus every descendant that is not a separate window, so inner editors and
    // buttons of compound controls are measured too.
    QList<const QWidget *> parts{w};
    for (const QWidget *child : w->findChildren<QWidget *>())
        if (!child->isWindow()) // a combo box's pop-up: never shown while disabled
            parts << child;
    for (const QWidget *part : parts)
        for (const auto &[text, ground] :
             {std::pair{QPalette::Text, QPalette::Base}, std::pair{QPalette::ButtonText, QPalette::Button},
              std::pair{QPalette::WindowText, QPalette::Window}}) {
            // Each part's own palette is read, so a child that sets its own colours is judged by
            // them, not by its parent's.
            const QPalette &p = part->palette();
            const double c = contrast(p.color(QPalette::Disabled, text), p.color(QPalette::Disabled, ground));
            // Strictly lower: on a tie, the first part and role pair found stays the one reported.
            // where must point at a valid string.
            if (c < lowest) {
                lowest = c;
                *where = u"%1 (%2) %3 on %4"_s.arg(
                    w->objectName(), QString::fromLatin1(part->metaObject()->className()),
                    p.color(QPalette::Disabled, text).name(), p.color(QPalette::Disabled, ground).name());
            }
        }
    // The lowest of up to three ratios per part, across the widget and all its non-window
    // descendants.
    return lowest;
}
} // namespace

// Qt Test runs each private slot as a test function in declaration order, with init before and
// cleanup after each one. A slot ending in _data supplies the rows for the slot of the same name
// without that suffix.
class TestShell : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startUpOrder();
    void startUpFailsOnBadDatabase_data();
    void startUpFailsOnBadDatabase();

    void userList();
    void login_data();
    void login();
    void thirdWrongPasswordEnds();
    void duplicateNamesOwnRights_data();
    void duplicateNamesOwnRights();
    void cancelAsks_data();
    void cancelAsks();
    void closeIconEndsWithoutQuestion();

    void afterLogin();
    void registerSwitch();
    void refusals_data();
    void refusals();
    void deleteAsks_data();
    void deleteAsks();
    void emptyRegister_data();
    void emptyRegister();
    void countFollowsFilter();
    void searchFromMainWindow();
    void exitAsks_data();
    void exitAsks();
    void gridIsReadOnly();
    void editorOpening_data();
    void editorOpening();
    void addThroughMainWindow();
    void viewModeReadable_data();
    void viewModeReadable();
    void menusAndToolbar_data();
    void menusAndToolbar();
    void permissionPerRegister();
    void permissionReadAtEveryCommand();
    void missingUserRowRefuses();
    void commandsWithoutPermission();
    void teachingRecordsFilter_data();
    void teachingRecordsFilter();
    void teachingRecordAdded_data();
    void teachingRecordAdded();
    void commandsWired();
    void printCompanyText();
    void disabledSearchEntry();
    void splashDuringStartUp();
    void loginKeys();
    void aboutFromMenu();
    void aboutClosesOnRightClickOnly();

private:
    // Starts the program on the given database URL with the splash off. Messages go to a
    // ScriptedMessages object whose address is kept in m_msg.
    bool start(const QString &url);
    // Starts the program, picks the user, types the password and clicks the log-in button, then
    // requires the main window to be visible. It ends by clearing the recorded messages so that
    // later checks see only what the test itself caused.
    void loginAs(const QString &user, const QString &password);
    // Inserts one user row with the password hashed, or NULL if password is null, and every
    // permission column set to allFlags.
    void addUser(const QString &name, const QVariant &password, bool allFlags);
    // Inserts one student row per name.
    void addStudents(const QStringList &names);

    // A new TestDatabase is made in init and dropped in cleanup, after the program that used it
    // has been shut down.
    std::unique_ptr<TestDatabase> m_db;
    // Not owning: the factory in start hands the object away as a unique_ptr and keeps only this
    // address. It is reset to null in cleanup.
    ScriptedMessages *m_msg = nullptr;
    // Counts emissions of ShellEvents::programEnded during the current test; each entry holds the
    // signal's arguments.
    std::unique_ptr<QSignalSpy> m_ended;
};

void TestShell::init()
{
    ShellEvents::instance()->quitsEventLoop = false; // the signal tells the tests
    // A new database per test, so users and students added by one test are not reused by the next
    // through this object.
    m_db = std::make_unique<TestDatabase>();
    // Made before any start, so an emission during start-up or login is counted as well.
    m_ended = std::make_unique<QSignalSpy>(ShellEvents::instance(), &ShellEvents::programEnded);
}

void TestShell::cleanup()
{
    // Shuts the program down before the database is released, and forgets m_msg so no later test
    // reads an address taken in this one.
    shutDown();
    m_msg = nullptr;
    m_db.reset();
}

bool TestShell::start(const QString &url)
{
    StartupOptions o;
    // Passed as if on a command line: the option name followed by the database path or URL.
    o.arguments = {u"--database"_s, url};
    o.showSplash = false;
    // The factory runs during Program::start. startUpFailsOnBadDatabase relies on m_msg being set
    // even when start then fails, so it can read the error report.
    o.messages = [this] {
        auto m = std::make_unique<ScriptedMessages>();
        m_msg = m.get();
        return m;
    };
    return startProgram(o);
}

void TestShell::addUser(const QString &name, const QVariant &password, bool allFlags)
{
    QString cols = u"\"用户名\", \"密码\""_s, marks = u"?, ?"_s;
    // A null QVariant stays SQL NULL. Any other value, the empty string included, is stored as
    // hashPassword of it, which is how a user with no password differs from one with an empty
    // password.
    QVariantList values{name, password.isNull() ? QVariant() : QVariant(hashPassword(password.toString()))};
    // PostgreSQL gets real booleans for the flags; the other engine gets the integers 1 or 0.
    const bool pg = m_db->engine() == TestDatabase::Engine::PostgreSQL;
    // Adds one quoted column and one placeholder per permission column, all bound to the same
    // flag, so a user made here has every right or none.
    for (const QString &p : permissionColumns()) {
        cols += u", \""_s + p + u'"';
        marks += u", ?"_s;
        values << (pg ? QVariant(allFlags) : QVariant(allFlags ? 1 : 0));
    }
    // Identifiers are double-quoted because the table and column names are not plain ASCII words;
    // the values go through placeholders.
    m_db->exec(u"INSERT INTO \"用户\" ("_s + cols + u") VALUES ("_s + marks + u')', values);
}

void TestShell::addStudents(const QStringList &names)
{
    // The name is also written as 编号, so a test can refer to a student by either column.
    for (const QString &n : names)
        m_db->exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\", \"编号\") VALUES (?, ?)"_s, {n, n});
}

void TestShell::loginAs(const QString &user, const QString &password)
{
    QVERIFY(start(m_db->url()));
    // findText returns -1 for a name not in the box; QVERIFY2 then reports the missing name.
    const int i = login_form->username_cb->findText(user);
    QVERIFY2(i >= 0, qPrintable(user));
    login_form->username_cb->setCurrentIndex(i);
    login_form->password_edit->setText(password);
    // Clicks the real button rather than calling logIn, so the button's connection is exercised
    // too.
    QTest::mouseClick(login_form->TeThemeButton2, Qt::LeftButton);
    QVERIFY(main_form->isVisible());
    // Drops messages shown during start-up and login, so each test compares only the messages of
    // its own commands.
    m_msg->clear();
}

// --------------------------------------------------------------------------------- start-up

void TestShell::startUpOrder()
{
    QVERIFY(start(m_db->url()));
    // Every window, each once, in its fixed order: the login dialog and the main window first.
    const QStringList expected{
        u"login_form"_s,           u"main_form"_s,       u"editstu_form"_s,      u"teachrecord_form"_s,
        u"editteachrecord_form"_s, u"edittea_form"_s,    u"selecttime_form"_s,   u"selectduixiang_form"_s,
        u"selectcourse_form"_s,    u"stuquery_form"_s,   u"teaquery_form"_s,     u"about_form"_s,
        u"setenv_form"_s,          u"backup_form"_s,     u"setteagrade_form"_s,  u"setstugrade_form"_s,
        u"setzhichen_form"_s,      u"setsubject_form"_s, u"setusers_form"_s,     u"quanxian_form"_s,
        u"setsuperuser_form"_s,    u"setcompany_form"_s, u"tuiguangyuan_form"_s, u"guwen_form"_s,
        u"aboutus_form"_s,         u"match_form"_s,      u"supplydemand_form"_s, u"history_form"_s,
        u"timetable_form"_s,       u"account_form"_s,    u"terms_form"_s,        u"moneysummary_form"_s};
    // QCOMPARE on the lists checks the order as well as the names, and that each window was
    // created exactly once.
    QCOMPARE(createdWindows(), expected);
    // Each is a window of its own, owned by start-up alone: none is another window's Qt child.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (expected.contains(w->objectName()))
            QVERIFY2(w->parent() == nullptr, qPrintable(w->objectName()));
    // Counts matching top-level widgets by name, so a second widget with one of these names would
    // push the count past expected.size().
    int topLevel = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        topLevel += expected.contains(w->objectName()) ? 1 : 0;
    QCOMPARE(topLevel, expected.size());
    QVERIFY(g_program);
    QCOMPARE(QCoreApplication::applicationName(), u"Tavimor"_s);
    // Only the login dialog is shown after start-up; the main window waits for a successful login.
    QVERIFY(login_form->isVisible());
    QVERIFY(!main_form->isVisible());
    // Every table is open at the login but the three registers: they are read once somebody has
    // logged in (students and teachers) or opens a person's teaching records.
    const QList<TableCursor *> registers = {programData()->stu_table, programData()->tea_table,
                                            programData()->teachrecord_table};
    // isOpen must differ from membership in registers: each of the three registers must be closed
    // and every other cursor open.
    for (TableCursor *c : programData()->cursors())
        QVERIFY2(c->isOpen() != registers.contains(c), qPrintable(c->objectName()));
}

void TestShell::startUpFailsOnBadDatabase_data()
{
    // kind selects how the database path is broken; message is a fragment the error report must
    // contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << u"missing"_s << u"找不到数据库文件"_s;
    QTest::newRow("not a database") << u"garbage"_s << u"not a database"_s;
}

void TestShell::startUpFailsOnBadDatabase()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // The temporary directory and anything in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString url = dir.filePath(u"x.db"_s);
    // For missing, nothing is written and the path does not exist. For garbage, 4096 bytes of 'z'
    // make a file that exists but cannot be opened as a database.
    if (kind == u"garbage"_s) {
        QFile f(url);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'z'));
    }
    // A failed start must show exactly one message, an error report, and leave no program and no
    // created windows.
    QVERIFY(!start(url));
    QVERIFY(m_msg);
    QCOMPARE(m_msg->shown().size(), 1);
    QCOMPARE(m_msg->shown().first().method, u"errorReport"_s);
    QVERIFY2(m_msg->lastText().contains(message), qPrintable(m_msg->lastText()));
    QVERIFY(!g_program);
    QVERIFY(createdWindows().isEmpty());
    // No window of any kind may be left on screen after the failure.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    // Start-up must not create the file it failed to find.
    if (kind == u"missing"_s)
        QVERIFY(!QFile::exists(url));
}

// --------------------------------------------------------------------------------- login

void TestShell::userList()
{
    addUser(u"张三"_s, u"x"_s, true);
    addUser(u"李四"_s, u"y"_s, true);
    QVERIFY(start(m_db->url()));
    QComboBox *cb = login_form->username_cb;
    // Three entries: the super user first, then the two added rows in insertion order.
    QCOMPARE(cb->count(), 3);
    QCOMPARE(cb->itemText(0), kSuperUser);
    QCOMPARE(cb->itemText(1), u"张三"_s);
    QCOMPARE(cb->itemText(2), u"李四"_s);
    // Nobody is preselected, so the user has to choose a name before a password can match.
    QCOMPARE(cb->currentIndex(), -1);
    QVERIFY(cb->currentText().isEmpty());
    // Not editable, so only names from the user table can be chosen.
    QVERIFY(!cb->isEditable());
    QCOMPARE(login_form->password_edit->echoMode(), QLineEdit::Password);
    QVERIFY(login_form->TeThemeButton2->isDefault());
    QCOMPARE(login_form->windowTitle(), u"欢迎使用Tavimor"_s);
    QCOMPARE(login_form->TeThemeButton2->text(), u"&L登陆"_s);
    QCOMPARE(login_form->TeThemeButton1->text(), u"&C取消"_s);
    QCOMPARE(login_form->TeThemeLabel4->text(), u"密  码："_s);
    QVERIFY(!login_form->TeThemeLabel2->isEnabled());
    // Tab order: password, user box, cancel, log in.
    QCOMPARE(login_form->password_edit->nextInFocusChain(), static_cast<QWidget *>(cb));
}

void TestShell::login_data()
{
    QTest::addColumn<QString>("user"); // empty: nobody chosen
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("success");

    // The test database's super user has the password admin-pw. The wrong row differs only by its
    // missing suffix, so a prefix does not match.
    QTest::newRow("super user, right") << kSuperUser << u"admin-pw"_s << true;
    QTest::newRow("super user, wrong") << kSuperUser << u"admin"_s << false;
    // 张三 is stored with Abc, so lower-case abc must fail and the exact Abc must pass.
    QTest::newRow("letter case counts") << u"张三"_s << u"abc"_s << false;
    QTest::newRow("right, mixed case") << u"张三"_s << u"Abc"_s << true;
    // 无密码 is stored with a NULL password, so even an empty box fails. 空密码 is stored with the hash
    // of an empty string, so only an empty box matches, and a single blank does not.
    QTest::newRow("null password never matches") << u"无密码"_s << QString() << false;
    QTest::newRow("empty password, empty box") << u"空密码"_s << QString() << true;
    QTest::newRow("empty password, a blank typed") << u"空密码"_s << u" "_s << false;
    // Two rows share the name 重名 with passwords one and two. Either row's password logs in, and a
    // third password matches neither.
    QTest::newRow("duplicate name: the first row's password") << u"重名"_s << u"one"_s << true;
    QTest::newRow("duplicate name: the second row's password") << u"重名"_s << u"two"_s << true;
    QTest::newRow("duplicate name: neither password") << u"重名"_s << u"three"_s << false;
    // A name containing a single quote must still be found and log in with its own password.
    QTest::newRow("a quote is part of the name") << u"O'Brien"_s << u"q"_s << true;
    // With no user chosen, even the super user's password must fail.
    QTest::newRow("nobody chosen") << QString() << u"admin-pw"_s << false;
}

void TestShell::login()
{
    QFETCH(QString, user);
    QFETCH(QString, typed);
    QFETCH(bool, success);
    // The same six rows for every data row, including two with the same name.
    addUser(u"张三"_s, u"Abc"_s, true);
    addUser(u"无密码"_s, QVariant(), true);
    addUser(u"空密码"_s, u""_s, true);
    addUser(u"重名"_s, u"one"_s, true);
    addUser(u"重名"_s, u"two"_s, true);
    addUser(u"O'Brien"_s, u"q"_s, true);
    QVERIFY(start(m_db->url()));

    // For the nobody-chosen row the box stays at index -1, as start-up leaves it.
    if (!user.isEmpty())
        login_form->username_cb->setCurrentIndex(login_form->username_cb->findText(user));
    // Typed key by key into the field; an empty typed string types nothing.
    QTest::keyClicks(login_form->password_edit, typed);
    QTest::mouseClick(login_form->TeThemeButton2, Qt::LeftButton);

    // On success the login dialog hides and the main window shows. On failure the reverse holds.
    QCOMPARE(main_form->isVisible(), success);
    QCOMPARE(login_form->isVisible(), !success);
    // The student and teacher registers open only after a successful login; the teaching records
    // stay closed either way.
    QCOMPARE(programData()->stu_table->isOpen(), success);
    QCOMPARE(programData()->tea_table->isOpen(), success);
    QVERIFY(!programData()->teachrecord_table->isOpen());
    if (success) {
        QVERIFY(m_msg->shown().isEmpty());
        QCOMPARE(login_form->failedAttempts(), 0);
        QCOMPARE(main_form->currentUser(), user);
        // Saves from now on are written to the change history under this name.
        QCOMPARE(historyUser(TDM::kConnectionName), user);
        // The user table is left filtered to the logged-in row.
        QVERIFY(programData()->user_table->isFiltered());
        // For 重名 two rows carry the name, so the filtered user table must still hold 2 rows; for
        // any other user it holds 1.
        const int sameName = m_db->scalar(u"SELECT count(*) FROM \"用户\" WHERE \"用户名\" = ?"_s, {user}).toInt();
        QCOMPARE(programData()->user_table->recordCount(), sameName);
        QCOMPARE(programData()->user_table->value(u"用户名"_s).toString(), user);
    } else {
        // A failed login shows one message and counts one attempt. It keeps the typed text and
        // does not end the program.
        QCOMPARE(m_msg->texts(), QStringList{u"对不起,您的密码有误请重新输入!"_s});
        QCOMPARE(m_msg->shown().first().title, u"Tavimor"_s);
        QCOMPARE(login_form->failedAttempts(), 1);
        QCOMPARE(login_form->password_edit->text(), typed); // the text stays
        QCOMPARE(m_ended->count(), 0);
    }
}

void TestShell::duplicateNamesOwnRights_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the row without rights") << u"one"_s << false;
    QTest::newRow("the row with rights") << u"two"_s << true;
}

void TestShell::duplicateNamesOwnRights()
{
    // Two rows of one name: the password picks the row, and the permission check reads that row
    // (by its key), not the first row of the name.
    QFETCH(QString, password);
    QFETCH(bool, allowed);
    // Two rows of one name: with password one the row has no rights, with two it has all of them.
    addUser(u"重名"_s, u"one"_s, false);
    addUser(u"重名"_s, u"two"_s, true);
    loginAs(u"重名"_s, password);
    // haspermission itself shows the refusal message when it returns false, which the next check
    // expects.
    QCOMPARE(main_form->haspermission(u"添加学生"_s), allowed);
    QCOMPARE(m_msg->texts(), allowed ? QStringList() : QStringList{u"对不起,您没有此权限!"_s});
}

void TestShell::thirdWrongPasswordEnds()
{
    QVERIFY(start(m_db->url()));
    // Index 0 is the super user, whose password is not wrong.
    login_form->username_cb->setCurrentIndex(0);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        login_form->password_edit->setText(u"wrong"_s);
        // Calls logIn directly, three times in a row, without reopening the dialog.
        login_form->logIn();
        QCOMPARE(login_form->failedAttempts(), attempt);
        // The program ends on the third failure and not before it.
        QCOMPARE(m_ended->count(), attempt == 3 ? 1 : 0);
    }
    // Each of the three failures shows the wrong-password notice, and the third adds a final
    // message, four in all.
    QCOMPARE(m_msg->texts(), (QStringList{u"对不起,您的密码有误请重新输入!"_s, u"对不起,您的密码有误请重新输入!"_s,
                                          u"对不起,您的密码有误请重新输入!"_s, u"对不起,你的密码严重有误,请退出!"_s}));
    QVERIFY(!main_form->isVisible());
}

void TestShell::cancelAsks_data()
{
    QTest::addColumn<int>("answer");
    // ends says whether the answer given to the exit question ends the program.
    QTest::addColumn<bool>("ends");
    QTest::newRow("yes") << int(MessageService::Yes) << true;
    QTest::newRow("no") << int(MessageService::No) << false;
    // The closed-box row uses the value 2: any answer other than Yes must leave the program
    // running.
    QTest::newRow("closed box") << 2 << false;
}

void TestShell::cancelAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, ends);
    QVERIFY(start(m_db->url()));
    // The answer is set before the click because the question is asked while the click is being
    // handled.
    m_msg->answer(answer);
    QTest::mouseClick(login_form->TeThemeButton1, Qt::LeftButton);
    QCOMPARE(m_msg->texts(), QStringList{u"您确实要退出吗?"_s});
    QCOMPARE(m_msg->shown().first().title, u"Warning"_s);
    QCOMPARE(m_ended->count(), ends ? 1 : 0);
    // When the program ends, the signal's first argument must be 0.
    if (ends)
        QCOMPARE(m_ended->first().first().toInt(), 0);
}

void TestShell::closeIconEndsWithoutQuestion()
{
    QVERIFY(start(m_db->url()));
    // Closing the dialog's window directly must end the program without asking anything, unlike
    // the cancel button.
    QVERIFY(login_form->close());
    QCOMPARE(m_ended->count(), 1);
    QVERIFY(m_msg->shown().isEmpty());
}

// --------------------------------------------------------------------------------- main window

void TestShell::afterLogin()
{
    loginAs(kSuperUser, u"admin-pw"_s);
    QCOMPARE(main_form->windowTitle(), u"家教服务中心客户管理系统"_s);
    // After login the start page TabSheet3 is shown, not a register.
    QCOMPARE(main_form->PageControl1->currentWidget(), main_form->TabSheet3);
    QCOMPARE(main_form->panel0->text(), u"当前管理员:超级管理员"_s);
    QVERIFY(main_form->panel1->text().isEmpty());
    QVERIFY(main_form->isMaximized());
    // Only these three toolbar buttons work before a register is chosen: the two register switches
    // and exit.
    const QList<QToolButton *> enabled{main_form->ToolButton6, main_form->ToolButton8, main_form->close_button};
    for (QToolButton *b : main_form->ToolBar1->findChildren<QToolButton *>()) {
        if (b->objectName().isEmpty() || b->objectName().startsWith(u"qt_"_s))
            continue; // the toolbar's own extension button
        QCOMPARE(b->isEnabled(), enabled.contains(b));
    }
    // Both search entries stay disabled until their own register is showing.
    QVERIFY(!main_form->N6->isEnabled());
    QVERIFY(!main_form->N7->isEnabled());
    QCOMPARE(main_form->showingRegister(), Tmain_form::Register::None);
    QCOMPARE(main_form->N6->shortcut(), QKeySequence(u"Ctrl+Alt+S"_s));
    QCOMPARE(main_form->N28->shortcut(), QKeySequence(u"Ctrl+E"_s));
}

void TestShell::registerSwitch()
{
    addStudents({u"甲"_s, u"乙"_s});
    loginAs(kSuperUser, u"admin-pw"_s);
    Tmain_form *m = main_form;

    // Each step: click, then page, title, panel 1, checks, search entries.
    struct Step {
        // One expected state after each click: the page, the title, panel 1's text, the two check
        // marks, the two search entries and whether the eight record commands work.
        QToolButton *button;
        QWidget *page;
        QString title;
        QString panel;
        bool stuChecked, teaChecked, n6, n7, commands;
    };
    // Clicking a register's button shows it. Clicking the showing register's button again returns
    // to the start page, which clears the title suffix and panel 1 and disables the record
    // commands. The second step moves straight from students to teachers.
    const QList<Step> steps{
        {m->ToolButton6, m->TabSheet1, u"Tavimor-[学生信息中心]"_s, u"当前共有学生记录2条"_s, true, false, true, false, true},
        {m->ToolButton8, m->TabSheet2, u"Tavimor-[老师信息中心]"_s, u"当前共有老师记录0条"_s, false, true, false, true, true},
        {m->ToolButton8, m->TabSheet3, u"Tavimor"_s, QString(), false, false, false, false, false},
        {m->ToolButton6, m->TabSheet1, u"Tavimor-[学生信息中心]"_s, u"当前共有学生记录2条"_s, true, false, true, false, true},
        {m->ToolButton6, m->TabSheet3, u"Tavimor"_s, QString(), false, false, false, false, false},
    };
    int n = 0;
    for (const Step &s : steps) {
        // A step label, so a failing page comparison reports which click it followed.
        const QByteArray at = "step " + QByteArray::number(++n);
        QTest::mouseClick(s.button, Qt::LeftButton);
        QVERIFY2(m->PageControl1->currentWidget() == s.page, at.constData());
        QCOMPARE(m->windowTitle(), s.title);
        QCOMPARE(m->panel1->text(), s.panel);
        QCOMPARE(m->ToolButton6->isChecked(), s.stuChecked);
        QCOMPARE(m->ToolButton8->isChecked(), s.teaChecked);
        // The menu entries carry the same check marks as the toolbar buttons.
        QCOMPARE(m->stu_menuitem->isChecked(), s.stuChecked);
        QCOMPARE(m->tea_menuitem->isChecked(), s.teaChecked);
        QCOMPARE(m->N6->isEnabled(), s.n6);
        QCOMPARE(m->N7->isEnabled(), s.n7);
        // The eight record commands share one enabled state in every step.
        for (QToolButton *b : {m->add_button, m->del_button, m->modify_button, m->view_button, m->quanbu_button,
                               m->print_button, m->query_button, m->teachrecord_button})
            QCOMPARE(b->isEnabled(), s.commands);
    }
    // The menu entry does the same as the button.
    m->stu_menuitem->trigger();
    QCOMPARE(m->showingRegister(), Tmain_form::Register::Students);
}

void TestShell::refusals_data()
{
    QTest::addColumn<QString>("page"); // "stu" or "tea" or "" (start page)
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");

    const QString no = u"对不起,您没有此权限!"_s;
    QTest::newRow("add student") << u"stu"_s << u"add_button"_s << no;
    QTest::newRow("delete student") << u"stu"_s << u"del_button"_s << no;
    QTest::newRow("change student") << u"stu"_s << u"modify_button"_s << no;
    QTest::newRow("search students") << u"stu"_s << u"query_button"_s << no;
    QTest::newRow("add teacher") << u"tea"_s << u"add_button"_s << no;
    QTest::newRow("delete teacher") << u"tea"_s << u"del_button"_s << no;
    QTest::newRow("change teacher") << u"tea"_s << u"modify_button"_s << no;
    QTest::newRow("search teachers") << u"tea"_s << u"N7"_s << no;
    QTest::newRow("student sheet") << u""_s << u"N4"_s << no;
    QTest::newRow("student sheet, company text") << u""_s << u"N36"_s << no;
    QTest::newRow("teacher contact list") << u""_s << u"N38"_s << no;
    QTest::newRow("student address list") << u""_s << u"N40"_s << no;
    QTest::newRow("subjects") << u""_s << u"N21"_s << no;
    QTest::newRow("student grades") << u""_s << u"N25"_s << no;
    QTest::newRow("backup") << u""_s << u"N9"_s << no;
    QTest::newRow("users") << u""_s << u"N30"_s << no;
    QTest::newRow("consultants") << u""_s << u"N32"_s << no;
    QTest::newRow("company: the full-width comma") << u""_s << u"N15"_s << u"对不起，您没有此权限!"_s;
}

void TestShell::refusals()
{
    QFETCH(QString, page);
    QFETCH(QString, command);
    QFETCH(QString, message);
    // A user with no rights, and one student, so the student commands have a row to act on.
    addUser(u"无权"_s, u"pw"_s, false);
    addStudents({u"甲"_s});
    loginAs(u"无权"_s, u"pw"_s);
    // Shows the register the command belongs to; the empty page keeps the start page for menu-only
    // commands.
    if (page == u"stu"_s)
        main_form->toggleStudentRegister();
    else if (page == u"tea"_s)
        main_form->toggleTeacherRegister();
    // Remembered so the check below shows that the refused command added or removed nothing.
    const int students = programData()->stu_table->recordCount();

    // Looked up by object name; the name can belong to an action or to a toolbar button.
    QObject *o = main_form->findChild<QObject *>(command);
    QVERIFY2(o, qPrintable(command));
    if (auto *a = qobject_cast<QAction *>(o))
        a->trigger();
    else
        QTest::mouseClick(qobject_cast<QToolButton *>(o), Qt::LeftButton);

    // Exactly one message: the refusal text given in the row.
    QCOMPARE(m_msg->texts(), QStringList{message});
    QCOMPARE(programData()->stu_table->recordCount(), students);
    // Neither register is left in insert or edit state by a refused command.
    QCOMPARE(programData()->stu_table->state(), TableCursor::State::Browse);
    QCOMPARE(programData()->tea_table->state(), TableCursor::State::Browse);
}

void TestShell::deleteAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    // The second row, 乙, is current when delete is clicked, so Yes removes 乙 and No keeps all
    // three.
    QTest::newRow("yes deletes the current row") << int(MessageService::Yes) << QStringList{u"甲"_s, u"丙"_s};
    QTest::newRow("no deletes nothing") << int(MessageService::No) << QStringList{u"甲"_s, u"乙"_s, u"丙"_s};
}

void TestShell::deleteAsks()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    addStudents({u"甲"_s, u"乙"_s, u"丙"_s});
    // A teaching record of the student 乙, used to show below that deleting the student keeps it.
    m_db->exec(u"INSERT INTO \"授课记录\" (\"学生编号\", \"老师编号\") VALUES ('乙', '1')"_s);
    loginAs(kSuperUser, u"admin-pw"_s);
    main_form->toggleStudentRegister();
    // Moves from 甲 to 乙, so the question names 乙.
    programData()->stu_table->next();
    // Set before the click because the question is asked during it.
    m_msg->answer(answer);
    QTest::mouseClick(main_form->del_button, Qt::LeftButton);
    QCOMPARE(m_msg->texts(), QStringList{u"您确实要删除乙的记录吗?"_s});
    QStringList names;
    // Reads column 1 of each remaining row; the expected lists hold the student names.
    for (int r = 0; r < programData()->stu_table->recordCount(); ++r)
        names << programData()->stu_table->valueAt(r, 1).toString();
    QCOMPARE(names, left);
    // The database agrees with the cursor: one row fewer only after Yes.
    QCOMPARE(m_db->scalar(u"SELECT count(*) FROM \"客户资料表\""_s).toInt(), left.size());
    // Teaching records stay.
    QCOMPARE(m_db->scalar(u"SELECT count(*) FROM \"授课记录\""_s).toInt(), 1);
    // Panel 1's count follows the deletion, 2 after Yes and 3 after No.
    QCOMPARE(main_form->panel1->text(), u"当前共有学生记录%1条"_s.arg(left.size()));
}

void TestShell::emptyRegister_data()
{
    QTest::addColumn<bool>("students");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    // Each register command on an empty register shows its own notice instead of acting.
    QTest::newRow("delete student") << true << u"del_button"_s << u"没有数据可删除!"_s;
    QTest::newRow("change student") << true << u"modify_button"_s << u"还没有学生记录,请增加!"_s;
    QTest::newRow("view student") << true << u"view_button"_s << u"还没有学生记录,请增加!"_s;
    QTest::newRow("student teaching records") << true << u"teachrecord_button"_s << u"请先增加学生的基本信息!"_s;
    QTest::newRow("delete teacher") << false << u"del_button"_s << u"没有数据可删除!"_s;
    QTest::newRow("change teacher") << false << u"modify_button"_s << u"还没有老师记录,请增加!"_s;
    QTest::newRow("view teacher") << false << u"view_button"_s << u"还没有老师记录,请增加!"_s;
    QTest::newRow("teacher teaching records") << false << u"teachrecord_button"_s << u"请先增加老师的基本信息!"_s;
}

void TestShell::emptyRegister()
{
    QFETCH(bool, students);
    QFETCH(QString, command);
    QFETCH(QString, message);
    // One student exists, so the student register is empty only through the filter below.
    addStudents({u"甲"_s});
    loginAs(kSuperUser, u"admin-pw"_s);
    if (students) {
        main_form->toggleStudentRegister();
        // After a search that found nothing, the register counts as empty.
        programData()->stu_table->setFilter(u"学生姓名='无此人'"_s);
        programData()->stu_table->setFiltered(true);
    } else {
        // No teacher rows are added in this test, so the teacher register is empty.
        main_form->toggleTeacherRegister();
    }
    QTest::mouseClick(main_form->findChild<QToolButton *>(command), Qt::LeftButton);
    QCOMPARE(m_msg->texts(), QStringList{message});
    QCOMPARE(programData()->stu_table->state(), TableCursor::State::Browse);
    // The one student row is still in the database after any of these commands.
    QCOMPARE(m_db->scalar(u"SELECT count(*) FROM \"客户资料表\""_s).toInt(), 1);
}

void TestShell::countFollowsFilter()
{
    addStudents({u"王一"_s, u"李二"_s, u"王三"_s});
    loginAs(kSuperUser, u"admin-pw"_s);
    main_form->toggleStudentRegister();
    QCOMPARE(main_form->panel1->text(), u"当前共有学生记录3条"_s);
    // Example: like '%王%' matches 王一 and 王三 but not 李二, so the count goes from 3 to 2.
    programData()->stu_table->setFilter(u"学生姓名 like '%王%'"_s);
    programData()->stu_table->setFiltered(true);
    QCOMPARE(main_form->panel1->text(), u"当前共有学生记录2条"_s);
    QCOMPARE(main_form->DBGrid1->model()->rowCount(), 2);
    // The 全部 button turns filtering off but keeps the filter text, as the last check shows.
    QTest::mouseClick(main_form->quanbu_button, Qt::LeftButton);
    QCOMPARE(main_form->panel1->text(), u"当前共有学生记录3条"_s);
    QVERIFY(!programData()->stu_table->isFiltered());
    QCOMPARE(programData()->stu_table->filter(), u"学生姓名 like '%王%'"_s);
}

// The search button opens the search of the showing register; its result is what the grid and
// the count show, until "&Q全部".
void TestShell::searchFromMainWindow()
{
    addStudents({u"王一"_s, u"李二"_s, u"王三"_s});
    loginAs(kSuperUser, u"admin-pw"_s);
    main_form->toggleStudentRegister();
    Tstuquery_form *students = g_program->windows().stuquery_form;
    // The search dialog runs modally inside the click, so its input is scripted on a zero-delay
    // timer that fires once the dialog's event loop runs. The context object drops the call if the
    // dialog is destroyed first.
    QTimer::singleShot(0, students, [students] {
        test::focusOn(students->name_edit);
        test::typeText(students->name_edit, u"王"_s);
        QTest::mouseClick(students->BitBtn1, Qt::LeftButton);
    });
    // Returns only after the scripted click on BitBtn1 has closed the search.
    QTest::mouseClick(main_form->query_button, Qt::LeftButton);
    QVERIFY(!students->isVisible());
    QCOMPARE(m_msg->texts(), QStringList());
    QCOMPARE(main_form->panel1->text(), u"当前共有学生记录2条"_s);
    QCOMPARE(main_form->DBGrid1->model()->rowCount(), 2);
    // After the search the current row is the first match, 王一.
    QCOMPARE(programData()->stu_table->value(u"学生姓名"_s).toString(), u"王一"_s);
    QTest::mouseClick(main_form->quanbu_button, Qt::LeftButton);
    QCOMPARE(main_form->panel1->text(), u"当前共有学生记录3条"_s);

    // Nothing found among the teachers: an empty grid, the count 0 and no message.
    main_form->toggleTeacherRegister();
    Tteaquery_form *teachers = g_program->windows().teaquery_form;
    QTimer::singleShot(0, teachers, [teachers] {
        test::focusOn(teachers->name_edit);
        test::typeText(teachers->name_edit, u"无此人"_s);
        QTest::mouseClick(teachers->BitBtn1, Qt::LeftButton);
    });
    // The teacher search goes through the menu entry rather than the button.
    main_form->N7->trigger();
    QVERIFY(!teachers->isVisible());
    QCOMPARE(m_msg->texts(), QStringList());
    QCOMPARE(main_form->panel1->text(), u"当前共有老师记录0条"_s);
    QCOMPARE(programData()->tea_table->recordCount(), 0);
}

void TestShell::exitAsks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("answer");
    // Four ways to exit, each answered Yes and then No: eight rows.
    for (const QString &path : {u"button"_s, u"menu"_s, u"ctrl+e"_s, u"close icon"_s}) {
        QTest::newRow(qPrintable(path + u", yes"_s)) << path << int(MessageService::Yes);
        QTest::newRow(qPrintable(path + u", no"_s)) << path << int(MessageService::No);
    }
}

void TestShell::exitAsks()
{
    QFETCH(QString, path);
    QFETCH(int, answer);
    loginAs(kSuperUser, u"admin-pw"_s);
    // The Ctrl+E row needs the main window active, since a window's shortcut reaches only the
    // active window.
    main_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_form));
    m_msg->answer(answer);
    if (path == u"button"_s)
        QTest::mouseClick(main_form->close_button, Qt::LeftButton);
    else if (path == u"menu"_s)
        main_form->N28->trigger();
    else if (path == u"ctrl+e"_s)
        QTest::keyClick(main_form, Qt::Key_E, Qt::ControlModifier);
    else
        main_form->close();
    QCOMPARE(m_msg->texts(), QStringList{u"确实要退出本系统!"_s});
    const bool yes = answer == MessageService::Yes;
    QCOMPARE(m_ended->count(), yes ? 1 : 0);
    // After No the main window stays visible and the program keeps running.
    QCOMPARE(main_form->isVisible(), !yes);
}

void TestShell::gridIsReadOnly()
{
    addStudents({u"甲"_s, u"乙"_s});
    loginAs(kSuperUser, u"admin-pw"_s);
    main_form->toggleStudentRegister();
    DBGrid *g = main_form->DBGrid1;
    // Keys a grid could use to delete, insert, edit or type into a row. Ctrl+Delete is sent
    // separately below.
    for (int key : {int(Qt::Key_Delete), int(Qt::Key_Insert), int(Qt::Key_F2), int(Qt::Key_Return), int(Qt::Key_A)})
        QTest::keyClick(g, Qt::Key(key));
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    // The cursor never leaves browse state, and the database keeps both rows with their names.
    QCOMPARE(programData()->stu_table->state(), TableCursor::State::Browse);
    QCOMPARE(m_db->scalar(u"SELECT count(*) FROM \"客户资料表\""_s).toInt(), 2);
    QCOMPARE(m_db->scalar(u"SELECT count(*) FROM \"客户资料表\" WHERE \"学生姓名\" IN ('甲','乙')"_s).toInt(), 2);
}

void TestShell::aboutClosesOnRightClickOnly()
{
    QVERIFY(start(m_db->url()));
    about_form->show();
    QVERIFY(about_form->isVisible());
    QCOMPARE(about_form->Shape1->toolTip(), u"单击右键关闭！"_s);
    // Neither a left click inside the shape nor Escape closes the about box.
    QTest::mouseClick(about_form->Shape1, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::keyClick(about_form, Qt::Key_Escape);
    QVERIFY(about_form->isVisible());
    // A context-menu event, as a right click produces, is sent straight to Shape1 and must close
    // the box.
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(200, 120), about_form->Shape1->mapToGlobal(QPoint(200, 120)));
    QApplication::sendEvent(about_form->Shape1, &right);
    QVERIFY(!about_form->isVisible());
}

void TestShell::editorOpening_data()
{
    QTest::addColumn<bool>("students");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("lianxuEnabled");
    QTest::addColumn<bool>("stepping");
    QTest::addColumn<bool>("saveEnabled");
    QTest::addColumn<int>("state");

    // States are passed as ints so the data columns and QFETCH use a plain type.
    const int insert = int(TableCursor::State::Insert), edit = int(TableCursor::State::Edit),
              browse = int(TableCursor::State::Browse);
    // Adding enables the continuous-entry box and saving, with no stepping. Changing enables only
    // saving. Viewing enables stepping but not saving, and leaves the cursor in browse state.
    QTest::newRow("add student") << true << u"add_button"_s << u"增加学生记录"_s << u"[学生信息]-基本信息录入"_s << true
                                 << false << true << insert;
    QTest::newRow("change student") << true << u"modify_button"_s << u"修改学生记录"_s << u"[学生信息]-基本信息修改"_s
                                    << false << false << true << edit;
    QTest::newRow("view student") << true << u"view_button"_s << u"查看学生记录"_s << u"[学生信息]-查看基本信息"_s << false
                                  << true << false << browse;
    QTest::newRow("add teacher") << false << u"add_button"_s << u"增加老师记录"_s << u"[老师信息]-基本信息录入"_s << true
                                 << false << true << insert;
    QTest::newRow("change teacher") << false << u"modify_button"_s << u"修改老师记录"_s << u"[老师信息]-基本信息修改"_s
                                    << false << false << true << edit;
    QTest::newRow("view teacher") << false << u"view_button"_s << u"查看老师记录"_s << u"[老师信息]-查看基本信息"_s << false
                                  << true << false << browse;
}

void TestShell::editorOpening()
{
    QFETCH(bool, students);
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QString, heading);
    QFETCH(bool, lianxuEnabled);
    QFETCH(bool, stepping);
    QFETCH(bool, saveEnabled);
    QFETCH(int, state);
    addStudents({u"甲"_s, u"乙"_s});
    // Two teachers, so both registers have two rows for the modify, view and step buttons to act
    // on.
    m_db->exec(u"INSERT INTO \"员工表\" (\"姓名\", \"编号\") VALUES ('老王', '1'), ('老李', '2')"_s);
    loginAs(kSuperUser, u"admin-pw"_s);
    if (students)
        main_form->toggleStudentRegister();
    else
        main_form->toggleTeacherRegister();
    TableCursor *cursor = students ? programData()->stu_table : programData()->tea_table;
    // The editor of the chosen register, handled through its QDialog base so one path serves both.
    QDialog *editor = students ? static_cast<QDialog *>(editstu_form) : static_cast<QDialog *>(edittea_form);
    QCheckBox *lianxu = editor->findChild<QCheckBox *>(u"lianxu_check"_s);
    QLabel *header = editor->findChild<QLabel *>(students ? u"Panel1"_s : u"Panel2"_s);
    QVERIFY(lianxu && header);

    // The editor is modal: note what it shows, close it, then check.
    struct Seen {
        // Defaults that fail if the timer never ran. lianxuChecked starts true because the test
        // requires it false, and -1 matches no cursor state.
        bool visible = false, lianxuEnabled = false, lianxuChecked = true, up = false, down = false, save = false;
        QString title, heading;
        int state = -1;
    } seen;
    // Fires inside the editor's modal loop, so what is read is what the editor shows while open.
    QTimer::singleShot(0, editor, [&] {
        seen = {editor->isVisible(),
                lianxu->isEnabled(),
                lianxu->isChecked(),
                editor->findChild<QPushButton *>(u"up_button"_s)->isEnabled(),
                editor->findChild<QPushButton *>(u"down_button"_s)->isEnabled(),
                editor->findChild<QPushButton *>(u"save_button"_s)->isEnabled(),
                editor->windowTitle(),
                header->text(),
                int(cursor->state())};
        // Closes through the editor's own close button. reject follows only if that left it open,
        // so the modal loop ends either way.
        editor->findChild<QPushButton *>(u"close_button"_s)->click();
        if (editor->isVisible())
            editor->reject();
    });
    QTest::mouseClick(main_form->findChild<QToolButton *>(command), Qt::LeftButton);
    QVERIFY(seen.visible);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.heading, heading);
    QCOMPARE(seen.lianxuEnabled, lianxuEnabled);
    // The continuous-entry box starts unchecked in every mode.
    QVERIFY(!seen.lianxuChecked);
    QCOMPARE(seen.up, stepping);
    QCOMPARE(seen.down, stepping);
    QCOMPARE(seen.save, saveEnabled);
    QCOMPARE(seen.state, state);
    QVERIFY(!editor->isVisible());
    // Closing discards: nothing was added or changed.
    QCOMPARE(cursor->state(), TableCursor::State::Browse);
    QCOMPARE(cursor->recordCount(), 2);
    QVERIFY(m_msg->shown().isEmpty());
}

void TestShell::viewModeReadable_data()
{
    QTest::addColumn<QString>("editor");
    QTest::newRow("student") << u"editstu_form"_s;
    QTest::newRow("teacher") << u"edittea_form"_s;
    QTest::newRow("teaching record") << u"editteachrecord_form"_s;
}

// In view mode the data controls an editor disables (lists, dates, memo boxes) draw their text
// readably (contrast 4.5:1 at least); the editor's disabled buttons keep Qt's grey, and leaving view
// mode gives the controls the standard disabled colours back.
void TestShell::viewModeReadable()
{
    QFETCH(QString, editor);
    loginAs(kSuperUser, u"admin-pw"_s);
    const Windows &w = g_program->windows();
    QWidget *form = nullptr;
    // Each pair switches the chosen editor into view mode and back to change mode.
    std::function<void()> view, change;
    if (editor == u"editstu_form"_s) {
        form = w.editstu_form;
        view = [&] { w.editstu_form->prepareForView(); };
        change = [&] { w.editstu_form->prepareForChange(); };
    } else if (editor == u"edittea_form"_s) {
        form = w.edittea_form;
        view = [&] { w.edittea_form->prepareForView(); };
        change = [&] { w.edittea_form->prepareForChange(); };
    } else {
        form = w.editteachrecord_form;
        view = [&] { // as the list's 查看 does
            w.editteachrecord_form->BitBtn1->setEnabled(false);
            w.editteachrecord_form->setreadonly();
        };
        change = [&] { w.editteachrecord_form->setnotreadonly(); };
    }
    QCOMPARE(form->objectName(), editor);
    // Matches object names ending in _dbcb, _dbdtp, _dbmemo, _dbedit or _dbrg, the data controls
    // of the editors.
    static const QRegularExpression dataControl(u"_db(cb|dtp|memo|edit|rg)$"_s);
    view();
    // A data control's own parts (a date's tick box) go with it.
    auto insideDataControl = [&](const QWidget *child) {
        for (const QWidget *p = child->parentWidget(); p && p != form; p = p->parentWidget())
            if (dataControl.match(p->objectName()).hasMatch())
                return true;
        return false;
    };
    QList<QWidget *> disabled, buttons;
    // Sorts the disabled widgets: data controls go to disabled, other disabled buttons to buttons.
    // Enabled widgets and the inner widgets of data controls are skipped.
    for (QWidget *child : form->findChildren<QWidget *>()) {
        if (child->isEnabled() || insideDataControl(child))
            continue;
        if (dataControl.match(child->objectName()).hasMatch())
            disabled << child;
        else if (qobject_cast<QAbstractButton *>(child))
            buttons << child;
    }
    // At least four disabled data controls, so the contrast check cannot pass on an empty list.
    QVERIFY2(disabled.size() >= 4, qPrintable(QString::number(disabled.size())));
    for (const QWidget *control : std::as_const(disabled)) {
        QString where;
        const double c = disabledContrast(control, &where);
        // Reports the ratio with two decimals and the widget, part and colours where it is lowest.
        QVERIFY2(c >= 4.5, qPrintable(u"%1: %2"_s.arg(c, 0, 'f', 2).arg(where)));
    }
    // Qt's grey, which the controls would have had, is below the mark: the buttons keep it.
    const QPalette standard = QApplication::palette();
    // The application's own disabled text on base is below 4.5, so the data controls must have had
    // their colours changed to pass.
    QVERIFY(contrast(standard.color(QPalette::Disabled, QPalette::Text),
                     standard.color(QPalette::Disabled, QPalette::Base)) < 4.5);
    // At least one disabled button, so the comparison below is not vacuous.
    QVERIFY(!buttons.isEmpty());
    for (const QWidget *button : std::as_const(buttons))
        for (const auto role : {QPalette::ButtonText, QPalette::WindowText})
            QVERIFY2(button->palette().color(QPalette::Disabled, role) ==
                         standard.color(QPalette::Disabled, role),
                     qPrintable(button->objectName()));

    // Back in change mode, every control's disabled colours must equal the application palette's
    // again.
    change();
    for (const QWidget *control : std::as_const(disabled))
        for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            QVERIFY2(control->palette().color(QPalette::Disabled, role) ==
                         standard.color(QPalette::Disabled, role),
                     qPrintable(control->objectName()));
}

void TestShell::addThroughMainWindow()
{
    loginAs(kSuperUser, u"admin-pw"_s);
    main_form->toggleStudentRegister();
    QCOMPARE(main_form->panel1->text(), u"当前共有学生记录0条"_s);
    // Fills the student editor while it is shown modally from the add button, then saves.
    QTimer::singleShot(0, editstu_form, [&] {
        editstu_form->name_dbedit->setText(u"新同学"_s);
        editstu_form->sex_dbrg->setItemIndex(0);
        editstu_form->grade_dbcb->setEditText(u"初一"_s);
        // The phone number is typed key by key, unlike the fields set directly.
        QTest::keyClicks(editstu_form->tel_dbedit, u"01012345678"_s);
        editstu_form->address_dbedit->setText(u"某路1号"_s);
        editstu_form->pricerequest_dbcb->setEditText(u"20元/小时"_s);
        editstu_form->save_button->click();
        if (editstu_form->isVisible()) // a message kept it open: the checks below say which
            editstu_form->close_button->click();
    });
    QTest::mouseClick(main_form->add_button, Qt::LeftButton);
    // On failure, prints every message shown, joined by " | ".
    QVERIFY2(m_msg->shown().isEmpty(), qPrintable(m_msg->texts().join(u" | "_s)));
    QVERIFY(!editstu_form->isVisible());
    QCOMPARE(main_form->panel1->text(), u"当前共有学生记录1条"_s);
    QCOMPARE(main_form->DBGrid1->model()->rowCount(), 1);
    // The saved row's 编号 must be "1" in this otherwise empty table.
    QCOMPARE(m_db->scalar(u"SELECT \"编号\" FROM \"客户资料表\" WHERE \"学生姓名\" = '新同学'"_s).toString(), u"1"_s);
}

void TestShell::menusAndToolbar_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("enabled");

    // The row tag doubles as the object name. An empty shortcut gives an empty QKeySequence, so an
    // entry without one must have none.
    auto row = [](const char *name, const QString &caption, const QString &shortcut, bool enabled) {
        QTest::newRow(name) << QString::fromLatin1(name) << caption << shortcut << enabled;
    };
    row("ToolButton6", u"&S学生信息"_s, {}, true);
    row("ToolButton8", u"&T老师信息"_s, {}, true);
    row("add_button", u"&A增加"_s, {}, false);
    row("del_button", u"&D删除"_s, {}, false);
    row("modify_button", u"&M修改"_s, {}, false);
    row("view_button", u"&V查看"_s, {}, false);
    row("quanbu_button", u"&Q全部"_s, {}, false);
    row("print_button", u"&P打印"_s, {}, false);
    row("query_button", u"&F查询"_s, {}, false);
    row("teachrecord_button", u"&T授课记录"_s, {}, false);
    row("close_button", u"&C退出"_s, {}, true);
    row("N1", u"『&I信息管理』"_s, {}, true);
    row("stu_menuitem", u"学生信息"_s, u"Ctrl+S"_s, true);
    row("tea_menuitem", u"老师信息"_s, u"Ctrl+T"_s, true);
    row("N21", u"课程设置"_s, {}, true);
    row("N22", u"职称设置"_s, {}, true);
    row("N23", u"年级设置"_s, {}, true);
    row("N25", u"学生年级"_s, {}, true);
    row("N26", u"老师年级"_s, {}, true);
    row("N24", u"专业设置"_s, {}, true);
    row("N28", u"退出"_s, u"Ctrl+E"_s, true);
    row("N2", u"『&Q查询打印』"_s, {}, true);
    row("N6", u"学生查询"_s, u"Ctrl+Alt+S"_s, false);
    row("N7", u"老师查询"_s, u"Ctrl+Alt+T"_s, false);
    row("N35", u"打印信息表"_s, {}, true);
    row("N36", u"学生信息"_s, {}, true);
    row("N37", u"老师信息"_s, {}, true);
    row("N38", u"老师联系方式"_s, {}, true);
    row("N39", u"学生地址"_s, {}, true);
    row("timetable_menuitem", u"课程表"_s, {}, true);
    row("clashes_menuitem", u"排课冲突"_s, {}, true);
    row("N8", u"『&S系统设置』"_s, {}, true);
    row("N9", u"数据备份"_s, {}, true);
    row("N15", u"公司信息修改"_s, {}, true);
    row("N30", u"管理员设置"_s, {}, true);
    row("N31", u"推广员设置"_s, {}, true);
    row("N32", u"顾问设置"_s, {}, true);
    row("N11", u"『&H帮助』"_s, {}, true);
    row("N12", u"帮助主题"_s, {}, true);
    row("N13", u"在线帮助"_s, {}, true);
    row("N18", u"关于我们"_s, {}, true);
    row("N19", u"关于"_s, {}, true);
    row("N4", u"打印学生表"_s, {}, true);
    row("N5", u"打印老师表"_s, {}, true);
    row("N10", u"老师联系方式"_s, {}, true);
    row("N40", u"学生地址"_s, {}, true);
    row("N3", u"增加"_s, {}, true);
    row("N43", u"删除"_s, {}, true);
    row("N44", u"修改"_s, {}, true);
    row("N47", u"查询"_s, {}, true);
    row("N46", u"授课记录"_s, {}, true);
    row("timetable_popitem", u"课程表"_s, {}, true);
}

void TestShell::menusAndToolbar()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(bool, enabled);
    QVERIFY(start(m_db->url()));
    // Looked up under the main window by object name, whatever its type.
    QObject *o = main_form->findChild<QObject *>(name);
    QVERIFY2(o, qPrintable(name));
    // Toolbar buttons must show text under a non-null icon, menus are checked by title, and
    // anything else must be an action with the row's shortcut.
    if (auto *b = qobject_cast<QToolButton *>(o)) {
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->isEnabled(), enabled);
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(!b->icon().isNull());
    } else if (auto *m = qobject_cast<QMenu *>(o)) {
        QCOMPARE(m->title(), caption);
        QCOMPARE(m->isEnabled(), enabled);
    } else {
        auto *a = qobject_cast<QAction *>(o);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), QKeySequence(shortcut));
        QCOMPARE(a->isEnabled(), enabled);
    }
    // The print button opens the print menu; the grids carry the register pop-up.
    QCOMPARE(main_form->print_button->menu(), main_form->print_popmenu);
    // A custom policy, so the grid's owner decides which menu appears on right-click.
    QCOMPARE(main_form->DBGrid1->contextMenuPolicy(), Qt::CustomContextMenu);
}

// Runs the given main-window command while the editor it opens is shown modally, and closes it.
static bool opensEditor(QDialog *editor, const std::function<void()> &command)
{
    bool shown = false;
    QTimer::singleShot(0, editor, [&] {
        shown = editor->isVisible();
        editor->reject();
    });
    command();
    // Closes the editor if it is still showing when the command returns.
    if (editor->isVisible())
        editor->reject();
    return shown;
}

void TestShell::permissionPerRegister()
{
    // Starts with no rights, then grants 添加学生 alone, with a boolean for PostgreSQL and 1
    // otherwise.
    addUser(u"只加学生"_s, u"pw"_s, false);
    m_db->exec(u"UPDATE \"用户\" SET \"添加学生\" = ? WHERE \"用户名\" = '只加学生'"_s,
               {m_db->engine() == TestDatabase::Engine::PostgreSQL ? QVariant(true) : QVariant(1)});
    loginAs(u"只加学生"_s, u"pw"_s);
    main_form->toggleStudentRegister();
    // The student add command opens its editor without a message.
    QVERIFY(opensEditor(editstu_form, [] { main_form->addRecord(); }));
    QVERIFY(m_msg->shown().isEmpty());
    main_form->toggleTeacherRegister();
    // The teacher add command is refused: its editor never shows and the teacher register stays in
    // browse state.
    QVERIFY(!opensEditor(edittea_form, [] { main_form->addRecord(); }));
    QCOMPARE(m_msg->texts(), QStringList{u"对不起,您没有此权限!"_s});
    QCOMPARE(programData()->tea_table->state(), TableCursor::State::Browse);
}

void TestShell::permissionReadAtEveryCommand()
{
    addStudents({u"甲"_s});
    loginAs(kSuperUser, u"admin-pw"_s);
    main_form->toggleStudentRegister();
    // The right is read from the database at each command. Turning 删除学生 off after login refuses
    // the next delete, and NULL refuses too.
    const QVariant no = m_db->engine() == TestDatabase::Engine::PostgreSQL ? QVariant(false) : QVariant(0);
    m_db->exec(u"UPDATE \"用户\" SET \"删除学生\" = ? WHERE \"用户名\" = ?"_s, {no, kSuperUser});
    main_form->deleteRecord();
    QCOMPARE(m_msg->texts(), QStringList{u"对不起,您没有此权限!"_s});
    m_db->exec(u"UPDATE \"用户\" SET \"删除学生\" = NULL WHERE \"用户名\" = ?"_s, {kSuperUser});
    main_form->deleteRecord();
    // lastText, because the earlier refusal is still recorded.
    QCOMPARE(m_msg->lastText(), u"对不起,您没有此权限!"_s);
    m_msg->clear();
    // Example: the column is NULL here, so COALESCE gives no (0 or false), and NOT turns it into 1
    // or true, granting the right again.
    m_db->exec(u"UPDATE \"用户\" SET \"删除学生\" = NOT COALESCE(\"删除学生\", ?) WHERE \"用户名\" = ?"_s,
               {no, kSuperUser});
    // Answers No, so the delete question is asked but nothing is deleted.
    m_msg->answerNo();
    main_form->deleteRecord();
    QCOMPARE(m_msg->texts(), QStringList{u"您确实要删除甲的记录吗?"_s});
}

void TestShell::missingUserRowRefuses()
{
    addStudents({u"甲"_s});
    loginAs(kSuperUser, u"admin-pw"_s);
    main_form->toggleStudentRegister();
    // Removes every user row, including the logged-in super user's, after login.
    m_db->exec(u"DELETE FROM \"用户\""_s);
    // Four record commands called through member pointers, then a settings entry: five refusals in
    // all.
    for (auto command : {&Tmain_form::addRecord, &Tmain_form::deleteRecord, &Tmain_form::changeRecord,
                         &Tmain_form::search})
        (main_form->*command)();
    main_form->N21->trigger();
    QCOMPARE(m_msg->texts(), QStringList(5, u"对不起,您没有此权限!"_s));
    // The refused commands leave the student register in browse state with its one row.
    QCOMPARE(programData()->stu_table->state(), TableCursor::State::Browse);
    QCOMPARE(programData()->stu_table->recordCount(), 1);
}

void TestShell::commandsWithoutPermission()
{
    // A user with no rights, and two students filtered to one, to show that these commands need no
    // right.
    addStudents({u"甲"_s, u"乙"_s});
    addUser(u"无权"_s, u"pw"_s, false);
    loginAs(u"无权"_s, u"pw"_s);
    main_form->toggleStudentRegister();
    programData()->stu_table->setFilter(u"学生姓名='甲'"_s);
    programData()->stu_table->setFiltered(true);
    QVERIFY(opensEditor(editstu_form, [] { main_form->viewRecord(); }));
    // Showing all again lifts the filter, so both students are counted.
    main_form->showAllRecords();
    QCOMPARE(programData()->stu_table->recordCount(), 2);
    QVERIFY(opensEditor(g_program->windows().teachrecord_form, [] { main_form->openTeachingRecords(); }));
    // showAbout shows the box modally, so the closing right-click is scheduled before the call.
    QTimer::singleShot(0, about_form, [] {
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(about_form->Shape1, &right);
    });
    main_form->showAbout();
    // None of these commands may show the refusal message.
    QVERIFY(!m_msg->texts().contains(u"对不起,您没有此权限!"_s));
}

void TestShell::teachingRecordsFilter_data()
{
    QTest::addColumn<bool>("students");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("count");
    QTest::newRow("student") << true << u"学生编号='7'"_s << 2;
    QTest::newRow("teacher") << false << u"老师编号='9'"_s << 1;
}

void TestShell::teachingRecordsFilter()
{
    QFETCH(bool, students);
    QFETCH(QString, filter);
    QFETCH(int, count);
    m_db->exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\", \"编号\") VALUES ('甲', '7')"_s);
    m_db->exec(u"INSERT INTO \"员工表\" (\"姓名\", \"编号\") VALUES ('老王', '9')"_s);
    // Example: student 7 appears in two records (7/9 and 7/3), and teacher 9 in one (7/9). The
    // third record matches neither.
    m_db->exec(u"INSERT INTO \"授课记录\" (\"学生编号\", \"老师编号\") VALUES ('7', '9'), ('7', '3'), ('8', '4')"_s);
    loginAs(kSuperUser, u"admin-pw"_s);
    if (students)
        main_form->toggleStudentRegister();
    else
        main_form->toggleTeacherRegister();
    // A local dialog named like the teaching-record list. The replaced openTeachingRecords command
    // runs it, so the record count can be read while it is open.
    QDialog list;
    list.setObjectName(u"teachrecord_form"_s);
    commands().replace(u"openTeachingRecords"_s, [&list] { list.exec(); });
    int shownWith = -1;
    QTimer::singleShot(0, &list, [&] {
        shownWith = programData()->teachrecord_table->recordCount();
        list.accept();
    });
    // The button must filter the teaching records to the current person's 编号, open them, and only
    // then run the command.
    QTest::mouseClick(main_form->teachrecord_button, Qt::LeftButton);
    QCOMPARE(programData()->teachrecord_table->filter(), filter);
    QVERIFY(programData()->teachrecord_table->isFiltered());
    QVERIFY(programData()->teachrecord_table->isOpen());
    QCOMPARE(shownWith, count);
}

void TestShell::teachingRecordAdded_data()
{
    QTest::addColumn<bool>("students");
    QTest::newRow("student side") << true;
    QTest::newRow("teacher side") << false;
}

void TestShell::teachingRecordAdded()
{
    // From the main window: the list of the current person, a new record with the partner
    // found by name, saved, and the list showing it.
    QFETCH(bool, students);
    // The phones 5557 and 1399 must be copied into the new teaching record from the two people.
    m_db->exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\", \"编号\", \"联系电话\") VALUES ('甲', '7', '5557')"_s);
    m_db->exec(u"INSERT INTO \"员工表\" (\"姓名\", \"编号\", \"现居电话\") VALUES ('老王', '9', '1399')"_s);
    loginAs(kSuperUser, u"admin-pw"_s);
    if (students)
        main_form->toggleStudentRegister();
    else
        main_form->toggleTeacherRegister();
    Tteachrecord_form *list = g_program->windows().teachrecord_form;
    Teditteachrecord_form *editor = g_program->windows().editteachrecord_form;
    int listed = -1;
    // Nested timers: the outer one fires in the list's modal loop and clicks SpeedButton1, which
    // opens the editor. The inner one fires in the editor's loop and fills it.
    QTimer::singleShot(0, list, [&] {
        QTimer::singleShot(0, editor, [&] {
            // The partner is the other side's combo box: the teacher for a student's list, the
            // student for a teacher's.
            DBComboBox *partner = students ? editor->teachername_dbcb : editor->stuname_dbcb;
            test::focusOn(partner);
            test::typeText(partner, students ? u"老王"_s : u"甲"_s);
            test::focusOn(editor->teachnumber_dbedit);
            test::typeText(editor->teachnumber_dbedit, u"4"_s);
            test::typeText(editor->teachsubject_dbcb, u"数学"_s);
            test::typeText(editor->teachtime_dbedit, u"星期六"_s);
            QTest::mouseClick(editor->BitBtn1, Qt::LeftButton);
            // Closes the editor if saving left it open, so the list's timer can carry on.
            if (editor->isVisible())
                editor->reject();
        });
        QTest::mouseClick(list->SpeedButton1, Qt::LeftButton);
        // Counted after the editor has closed, then the list is accepted so the click returns.
        listed = list->DBGrid1->model()->rowCount();
        list->accept();
    });
    QTest::mouseClick(main_form->teachrecord_button, Qt::LeftButton);
    QCOMPARE(m_msg->texts(), QStringList());
    QCOMPARE(listed, 1);
    // Example: 学生编号 7, 老师编号 9, the student's 联系电话 5557 and the teacher's 现居电话 1399 join as
    // 7/9/5557/1399.
    QCOMPARE(m_db->scalar(u"SELECT \"学生编号\" || '/' || \"老师编号\" || '/' || \"学生联系电话\" || '/' || "
                          u"\"老师联系电话\" FROM \"授课记录\""_s)
                 .toString(),
             u"7/9/5557/1399"_s);
}

void TestShell::commandsWired()
{
    QVERIFY(start(m_db->url()));
    // Every registered command must resolve to an action.
    QCOMPARE(commands().unresolved(), QStringList());
    // Every command entry name must belong to an action in the main window.
    for (const QString &entry : Tmain_form::commandEntries())
        QVERIFY2(main_form->findChild<QAction *>(entry), qPrintable(entry));
}

void TestShell::printCompanyText()
{
    // Reads the comlabel property of the object named printstu_form found under the command
    // registry.
    auto label = [] { return commands().findChild<QObject *>(u"printstu_form"_s)->property("comlabel").toString(); };
    addUser(u"无权"_s, u"pw"_s, false);
    {
        loginAs(u"无权"_s, u"pw"_s);
        main_form->N4->trigger(); // toolbar print: label untouched, refused
        QCOMPARE(label(), u"Tavimor"_s);
        main_form->N36->trigger(); // main menu: the label changes even though the check refuses
        QCOMPARE(label(), u"家教服务中心\n电话:01000000000"_s);
        QCOMPARE(m_msg->texts(), QStringList(2, u"对不起,您没有此权限!"_s));
        // Ends the first user's program inside the test and forgets its message recorder; loginAs
        // below sets a new one.
        shutDown();
        m_msg = nullptr;
    }
    loginAs(kSuperUser, u"admin-pw"_s);
    QString previewed;
    // No context object: whatever modal widget is active when the timer fires has its name
    // recorded and is closed.
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            previewed = w->objectName();
            w->close();
        }
    });
    main_form->N4->trigger();
    // The super user gets the report preview, with the label left as it is and no message shown.
    QCOMPARE(previewed, u"report_preview"_s);
    QCOMPARE(label(), u"Tavimor"_s);
    QVERIFY(m_msg->shown().isEmpty());
}

void TestShell::disabledSearchEntry()
{
    loginAs(kSuperUser, u"admin-pw"_s);
    main_form->toggleStudentRegister();
    QDialog studentSearch, teacherSearch;
    studentSearch.setObjectName(u"stuquery_form"_s);
    teacherSearch.setObjectName(u"teaquery_form"_s);
    // Both search commands are replaced with local dialogs, and each counts how often it finished.
    commands().replace(u"searchStudents"_s, [&] { studentSearch.exec(); });
    commands().replace(u"searchTeachers"_s, [&] { teacherSearch.exec(); });
    int studentShown = 0, teacherShown = 0;
    connect(&studentSearch, &QDialog::finished, this, [&] { ++studentShown; });
    connect(&teacherSearch, &QDialog::finished, this, [&] { ++teacherShown; });
    // Keyboard shortcuts reach only the active window, so the main window is activated first.
    main_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main_form));
    // Accepts the student search on the next pass of the event loop, once its modal loop runs.
    QTimer::singleShot(0, &studentSearch, &QDialog::accept);
    // With students showing, Ctrl+Alt+S opens the student search once. Ctrl+Alt+T reaches a
    // disabled entry and opens nothing.
    QTest::keyClick(main_form, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(main_form, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    main_form->N7->trigger(); // a disabled entry does nothing
    QCOMPARE(studentShown, 1);
    QCOMPARE(teacherShown, 0);
    QVERIFY(m_msg->shown().isEmpty());
}

void TestShell::splashDuringStartUp()
{
    // A separate splash made only to check its own layout, apart from the one start-up shows.
    Tflash_form splash;
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.buildLabel()->text(), u"Bulid:031104"_s);
    QVERIFY(splash.width() >= 460 && splash.height() >= 240);
    // The label sits in the lower right corner.
    const QRect l = splash.buildLabel()->geometry();
    // The label's right and bottom edges lie past three quarters of the splash. At 460 × 240 that
    // means right > 345 and bottom > 180.
    QVERIFY(l.right() > splash.width() * 3 / 4 && l.bottom() > splash.height() * 3 / 4);

    StartupOptions o;
    o.arguments = {u"--database"_s, m_db->url()};
    o.showSplash = true;
    bool splashWhileOpening = false;
    // This factory runs during start-up, so it records whether a visible splash is up at that
    // moment.
    o.messages = [&] {
        // Called as the data module is made: the splash is up.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"flash_form"_s && w->isVisible())
                splashWhileOpening = true;
        auto m = std::make_unique<ScriptedMessages>();
        m_msg = m.get();
        return m;
    };
    QVERIFY(startProgram(o));
    QVERIFY(splashWhileOpening);
    // Apart from the local instance, no flash_form may remain once start-up has returned.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(w == &splash || w->objectName() != u"flash_form"_s, "the splash outlived start-up");
}

void TestShell::loginKeys()
{
    QVERIFY(start(m_db->url()));
    // Activated so that key presses reach the dialog and its focus widget.
    login_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(login_form));
    // Focus starts in the password field, not the user box.
    QCOMPARE(QApplication::focusWidget(), login_form->password_edit);
    // Esc asks as "&C取消" does; No keeps the dialog.
    m_msg->answerNo();
    QTest::keyClick(login_form->password_edit, Qt::Key_Escape);
    QCOMPARE(m_msg->texts(), QStringList{u"您确实要退出吗?"_s});
    QCOMPARE(m_ended->count(), 0);
    QVERIFY(login_form->isVisible());
    // Enter presses "&L登陆".
    login_form->username_cb->setCurrentIndex(0);
    QTest::keyClicks(login_form->password_edit, u"admin-pw"_s);
    QTest::keyClick(login_form->password_edit, Qt::Key_Return);
    QVERIFY(main_form->isVisible());
}

void TestShell::aboutFromMenu()
{
    loginAs(kSuperUser, u"admin-pw"_s);
    bool modal = false;
    // Runs inside the about box's modal loop: it checks that the box is the active modal widget,
    // that a left press keeps it open, and that a right-click closes it.
    QTimer::singleShot(0, about_form, [&] {
        modal = about_form->isVisible() && QApplication::activeModalWidget() == about_form;
        QMouseEvent left(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(about_form->Shape1, &left);
        const bool stillOpen = about_form->isVisible();
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QApplication::sendEvent(about_form->Shape1, &right);
        // Ends the modal loop itself when the left press already closed the box or the right-click
        // did not.
        if (!stillOpen || about_form->isVisible())
            about_form->done(0);
        modal = modal && stillOpen;
    });
    main_form->N19->trigger();
    QVERIFY(modal);
    QVERIFY(!about_form->isVisible());
}

// Creates the application object and runs every test slot of TestShell.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
