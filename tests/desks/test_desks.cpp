// Several desks on one database: separate processes of this program saving at once, changing the
// same row, and a server that goes away and comes back in the middle of a session.
//
// The desks are this test program started again with "--desk …" (see runDesk): each opens the
// data module and the student editor on the database and saves through the editor's own button.
#include "backup.h"
#include "databaseurl.h"
#include "opening.h"
#include "statements.h"
#include "dbcontrols.h"
#include "dm.h"
#include "errors.h"
#include "dmfixture.h"
#include "printstuaddress_form.h"
#include "pdfoutput.h"
#include "reportlayout.h"
#include "login_form.h"
#include "startup.h"
#include "editstu_form.h"
#include "owncluster.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "typing.h"

#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cstring>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::test;
using State = TableCursor::State;

namespace {

const QString kStudents = u"客户资料表"_s;

// ------------------------------------------------------------------------- one desk (a child)

// The fields a new student needs, distinct for every desk and row (no duplicate question).
void fillNewStudent(TableCursor *students, const QString &desk, int i)
{
    students->setValue(u"学生姓名"_s, u"%1桌学生%2"_s.arg(desk).arg(i));
    students->setValue(u"性别"_s, u"男"_s);
    students->setValue(u"年级"_s, u"初一"_s);
    students->setValue(u"联系电话"_s, u"139%1%2"_s.arg(desk.back().unicode() % 1000, 3, 10, QChar(u'0'))
                                          .arg(i, 5, 10, QChar(u'0')));
    students->setValue(u"家庭住址"_s, u"人民路%1号"_s.arg(i));
    students->setValue(u"价格要求"_s, u"20元/小时"_s);
    students->setValue(u"学校"_s, desk);
}

// Prints what the editor said since the last call; returns whether it said anything.
bool reportMessages(ScriptedMessages &messages, QTextStream &out)
{
    const bool said = !messages.shown().isEmpty();
    for (const auto &m : messages.shown())
        out << "message: " << QString(m.text).replace(u'\n', u' ') << Qt::endl;
    messages.clear();
    return said;
}

// --desk add URL COUNT NAME: saves COUNT new students through the editor, one by one.
// --desk change URL NUMBER SCHOOL: changes the school of student NUMBER through the editor.
// Prints "saved=N refused=M" last; every message the editor showed is printed before it.
int runDesk(const QStringList &args)
{
    QTextStream out(stdout);
    if (args.size() != 4)
        return 2;
    const QString what = args.at(0);
    auto scripted = std::make_unique<ScriptedMessages>();
    ScriptedMessages &messages = *scripted;
    std::unique_ptr<TDM> dm;
    try {
        dm = std::make_unique<TDM>(args.at(1), std::move(scripted));
    } catch (const DatabaseError &e) {
        out << "message: " << e.message() << Qt::endl;
        return 1;
    }
    Teditstu_form editor(*dm);
    TableCursor *students = dm->stu_table;
    int saved = 0;
    int refused = 0;
    auto saveOnce = [&] {
        QTest::mouseClick(editor.save_button, Qt::LeftButton);
        if (reportMessages(messages, out)) {
            ++refused;
            students->cancel();
            editor.hide();
        } else {
            ++saved;
        }
    };
    if (what == u"add"_s) {
        const int count = args.at(2).toInt();
        for (int i = 0; i < count; ++i) {
            students->append();
            editor.prepareForAdd();
            editor.show();
            fillNewStudent(students, args.at(3), i);
            saveOnce();
        }
    } else if (what == u"change"_s) {
        students->setFilter(u"编号='%1'"_s.arg(args.at(2)));
        students->setFiltered(true);
        if (students->isEmpty())
            return 1;
        students->edit();
        editor.prepareForChange();
        editor.show();
        editor.school_dbedit->selectAll();
        typeText(editor.school_dbedit, args.at(3));
        saveOnce();
    } else {
        return 2;
    }
    out << "saved=" << saved << " refused=" << refused << Qt::endl;
    return 0;
}

// --desk hold URL FOLDER: the whole program started on the database, then, one line of standard
// input at a time, each way it opens the file again while it runs. Prints "done STEP" after each
// (or "failed STEP: why"), and at "save" the number of the student it saved.
int runHoldingDesk(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream in(stdin);
    if (args.size() != 2)
        return 2;
    const QString url = args.at(0);
    const QString archive = args.at(1) + u"/held.bck"_s;
    ShellEvents::instance()->quitsEventLoop = false;
    StartupOptions o;
    o.arguments = {u"--database"_s, url};
    o.showSplash = false;
    o.messages = [] { return std::make_unique<ScriptedMessages>(); };
    std::unique_ptr<Program> program;
    const std::map<QString, std::function<QString()>> steps = {
        {u"start-up"_s,
         [&] {
             program = Program::start(o);
             return program ? QString() : u"the program did not start"_s;
         }},
        {u"login"_s,
         [&] {
             Tlogin_form *login = program->windows().login_form;
             login->username_cb->setCurrentIndex(login->username_cb->findText(u"超级管理员"_s));
             login->password_edit->setText(QString::fromLatin1(TestDatabase::kAdminPassword));
             login->logIn();
             return login->currentUserKey() != 0 ? QString() : u"not let in"_s;
         }},
        {u"registers"_s,
         [&] {
             TDM &dm = program->dm();
             dm.openRegisters();
             dm.teachrecord_table->setFilter(u"学生编号='1'"_s);
             dm.teachrecord_table->setFiltered(true);
             if (!dm.teachrecord_table->isOpen())
                 dm.teachrecord_table->open();
             return QString();
         }},
        {u"search"_s,
         [&] {
             TableCursor *students = program->dm().stu_table;
             students->setFilter(u"学生姓名 like '%桌学生%'"_s);
             students->setFiltered(true);
             const bool found = !students->isEmpty();
             students->setFiltered(false);
             return found ? QString() : u"nothing found"_s;
         }},
        {u"report"_s,
         [&] {
             report::Tprintstuaddress_form layout(program->dm().stu_table);
             layout.startRun();
             const report::OutputResult r =
                 report::writePdf(layout.QuickRep1(), args.at(1) + u"/list.pdf"_s, layout.title());
             return r.ok ? QString() : r.error;
         }},
        {u"backup"_s,
         [&] {
             for (backup::Mode mode : {backup::Mode::Full, backup::Mode::Incremental}) {
                 backup::BackupSettings settings;
                 settings.mode = mode;
                 const QString to = mode == backup::Mode::Full ? archive : args.at(1) + u"/more.bck"_s;
                 const backup::BackupResult r = backup::backupDatabase(url, to, settings);
                 if (!r.ok)
                     return r.error;
             }
             return QString();
         }},
        {u"restore"_s,
         [&] {
             const backup::RestoreResult r = backup::restoreDatabase(url, archive);
             if (r.cursorsMustBeReopened())
                 program->dm().reopenCursors();
             return r.ok ? QString() : r.error;
         }},
        {u"save"_s,
         [&] {
             TDM &dm = program->dm();
             Teditstu_form *editor = program->windows().editstu_form;
             dm.stu_table->append();
             editor->prepareForAdd();
             editor->show();
             fillNewStudent(dm.stu_table, u"守"_s, 1);
             QTest::mouseClick(editor->save_button, Qt::LeftButton);
             auto *messages = static_cast<ScriptedMessages *>(dm.Message1);
             if (!messages->shown().isEmpty())
                 return messages->lastText();
             out << "number " << dm.stu_table->value(u"编号"_s).toString() << Qt::endl;
             return QString();
         }},
    };
    for (QString step = in.readLine(); !step.isNull() && step != u"quit"_s; step = in.readLine()) {
        const auto it = steps.find(step);
        QString why = it == steps.end() ? u"no such step"_s : QString();
        try {
            if (why.isEmpty())
                why = it->second();
        } catch (const DatabaseError &e) {
            why = e.message();
        }
        if (why.isEmpty())
            out << "done " << step << Qt::endl;
        else
            out << "failed " << step << ": " << why << Qt::endl;
    }
    program.reset();
    return 0;
}

// ------------------------------------------------------------------------- the test's side

QString thisProgram()
{
    return QCoreApplication::applicationFilePath();
}

QProcess *startDesk(const QStringList &args, QObject *parent)
{
    auto *p = new QProcess(parent);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(thisProgram(), QStringList{u"--desk"_s} + args);
    return p;
}

// Waits for a desk; returns its output (fails the test when it did not end well).
QString finish(QProcess *desk)
{
    if (!desk->waitForFinished(600000))
        desk->kill();
    const QString output = QString::fromUtf8(desk->readAll());
    if (desk->exitStatus() != QProcess::NormalExit || desk->exitCode() != 0)
        return u"FAILED (%1): %2"_s.arg(desk->exitCode()).arg(output);
    return output;
}

int count(const TestDatabase &db, const QString &where = QString(), const QVariantList &values = {})
{
    return db.scalar(u"SELECT count(*) FROM \"客户资料表\""_s + (where.isEmpty() ? QString() : u" WHERE "_s + where),
                     values)
        .toInt();
}

} // namespace

class TestDesks : public QObject
{
    Q_OBJECT

private slots:
    void fourDesksAddAtOnce_data();
    void fourDesksAddAtOnce();
    void twoDesksChangeOneRow_data();
    void twoDesksChangeOneRow();
    void busyBeyondTheTimeout();
    void serverRestartCostsOneMessage();
    void passwordFromTheStandardPlaces();
    void passwordNotInTheProcessList();
    void aRunningDeskKeepsItsHoldOnTheFile();
};

void TestDesks::fourDesksAddAtOnce_data()
{
    QTest::addColumn<TestDatabase::Engine>("engine");
    for (TestDatabase::Engine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << e;
}

void TestDesks::fourDesksAddAtOnce()
{
    QFETCH(TestDatabase::Engine, engine);
    TestDatabase db(engine);
    const int before = count(db);
    const qint64 counterBefore = db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\"='S'"_s).toLongLong();
    constexpr int kDesks = 4;
    constexpr int kEach = 500;
    QList<QProcess *> desks;
    for (int d = 0; d < kDesks; ++d)
        desks << startDesk({u"add"_s, db.url(), QString::number(kEach), u"D%1"_s.arg(d)}, this);
    int saved = 0;
    for (int d = 0; d < kDesks; ++d) {
        const QString output = finish(desks.at(d));
        // A busy database is waited for: no desk is refused anything.
        QVERIFY2(output.trimmed().endsWith(u"saved=%1 refused=0"_s.arg(kEach)), qPrintable(output));
        saved += kEach;
        QCOMPARE(count(db, u"\"学校\"=?"_s, {u"D%1"_s.arg(d)}), kEach);
    }
    QCOMPARE(count(db), before + saved);
    // Every number unique, none missing, the counter at the largest.
    const QString numbers = u"SELECT count(DISTINCT \"编号\"), min(CAST(\"编号\" AS INTEGER)), "
                            "max(CAST(\"编号\" AS INTEGER)) FROM \"客户资料表\" WHERE \"学校\" LIKE 'D_'"_s;
    QCOMPARE(db.scalar(numbers).toInt(), saved);
    QSqlDatabase check = openDatabase(db.url(), u"check"_s, OpenMode::Check);
    {
        QSqlQuery q = execute(check, numbers);
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toLongLong(), counterBefore + 1);
        QCOMPARE(q.value(2).toLongLong(), counterBefore + saved);
    }
    closeDatabase(u"check"_s);
    QCOMPARE(db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\"='S'"_s).toLongLong(), counterBefore + saved);
}

void TestDesks::twoDesksChangeOneRow_data()
{
    fourDesksAddAtOnce_data();
}

void TestDesks::twoDesksChangeOneRow()
{
    QFETCH(TestDatabase::Engine, engine);
    DataModuleFixture f(engine);
    TableCursor *students = f.dm->stu_table;
    // One student, written by a desk of its own.
    const QString added = finish(startDesk({u"add"_s, f.db->url(), u"1"_s, u"甲"_s}, this));
    QVERIFY2(added.contains(u"saved=1 refused=0"_s), qPrintable(added));
    students->refresh();
    QCOMPARE(students->recordCount(), 1);
    const QString number = students->value(u"编号"_s).toString();

    // This desk opens it and types; meanwhile the other desk changes it and saves.
    Teditstu_form editor(*f.dm);
    students->edit();
    editor.prepareForChange();
    editor.show();
    editor.school_dbedit->selectAll();
    typeText(editor.school_dbedit, u"本桌写的学校"_s);
    const QString other = finish(startDesk({u"change"_s, f.db->url(), number, u"对方写的学校"_s}, this));
    QVERIFY2(other.contains(u"saved=1 refused=0"_s), qPrintable(other));

    QTest::mouseClick(editor.save_button, Qt::LeftButton);
    QCOMPARE(f.messages->shown().size(), 1);
    QVERIFY2(f.messages->lastText().contains(u"已被其他用户修改"_s), qPrintable(f.messages->lastText()));
    // The first change stays; this desk keeps what it typed, in the open editor.
    QCOMPARE(f.db->scalar(u"SELECT \"学校\" FROM \"客户资料表\" WHERE \"编号\"=?"_s, {number}).toString(),
             u"对方写的学校"_s);
    QVERIFY(editor.isVisible());
    QCOMPARE(students->state(), State::Edit);
    QCOMPARE(editor.school_dbedit->text(), u"本桌写的学校"_s);
}

void TestDesks::busyBeyondTheTimeout()
{
    DataModuleFixture f(TestDatabase::Engine::SQLite);
    Teditstu_form editor(*f.dm);
    TableCursor *students = f.dm->stu_table;
    students->append();
    editor.prepareForAdd();
    editor.show();
    fillNewStudent(students, u"忙"_s, 1);
    {
        // Another program holds the write lock for longer than the program waits.
        QSqlDatabase other = openDatabase(f.db->url(), u"other"_s);
        execute(other, u"BEGIN IMMEDIATE"_s);
        QTest::mouseClick(editor.save_button, Qt::LeftButton);
        execute(other, u"ROLLBACK"_s);
    }
    closeDatabase(u"other"_s);
    QCOMPARE(f.messages->shown().size(), 1);
    QVERIFY2(f.messages->lastText().contains(u"锁定"_s), qPrintable(f.messages->lastText()));
    QVERIFY(editor.isVisible());
    QCOMPARE(students->state(), State::Insert);
    QCOMPARE(students->value(u"学生姓名"_s).toString(), u"忙桌学生1"_s);
    // Once the other program is done, saving again works.
    f.messages->clear();
    QTest::mouseClick(editor.save_button, Qt::LeftButton);
    QVERIFY2(f.messages->shown().isEmpty(), qPrintable(f.messages->lastText()));
    QCOMPARE(count(*f.db, u"\"学生姓名\"=?"_s, {u"忙桌学生1"_s}), 1);
}

void TestDesks::serverRestartCostsOneMessage()
{
    OwnCluster cluster;
    if (!cluster.ok())
        QSKIP("no PostgreSQL server binaries to start a cluster of the test's own");
    std::unique_ptr<DataModuleFixture> f;
    {
        ServerForTestDatabases server(cluster.url());
        f = std::make_unique<DataModuleFixture>(TestDatabase::Engine::PostgreSQL);
    }
    TableCursor *students = f->dm->stu_table;
    for (const QString &name : {u"甲"_s, u"乙"_s, u"丙"_s}) {
        students->append();
        fillNewStudent(students, name, 1);
        students->setValue(u"编号"_s, QString::number(students->recordCount()));
        students->post();
    }
    // A search is in force, and the editor is open on its row with something typed.
    students->setFilter(u"学校='乙'"_s);
    students->setFiltered(true);
    QCOMPARE(students->recordCount(), 1);
    Teditstu_form editor(*f->dm);
    students->edit();
    editor.prepareForChange();
    editor.show();
    editor.school_dbedit->selectAll();
    typeText(editor.school_dbedit, u"新学校"_s);
    const QString typed = editor.school_dbedit->text();

    QVERIFY(cluster.halt());
    // The save that meets the gap, and one while the server is still away: a clear message each,
    // nothing typed is lost.
    for (const QString &said : {u"连接断开了"_s, u"连不上数据库服务器"_s}) {
        f->messages->clear();
        QTest::mouseClick(editor.save_button, Qt::LeftButton);
        QCOMPARE(f->messages->shown().size(), 1);
        QVERIFY2(f->messages->lastText().contains(said), qPrintable(f->messages->lastText()));
        QVERIFY2(!f->messages->lastText().contains(QString::fromLatin1(OwnCluster::kPassword)),
                 qPrintable(f->messages->lastText()));
        QVERIFY(editor.isVisible());
        QCOMPARE(students->state(), State::Edit);
        QCOMPARE(editor.school_dbedit->text(), typed);
    }

    // The server is back: the next save works without restarting anything, and the search holds.
    QVERIFY(cluster.resume());
    f->messages->clear();
    QTest::mouseClick(editor.save_button, Qt::LeftButton);
    QVERIFY2(f->messages->shown().isEmpty(), qPrintable(f->messages->lastText()));
    QVERIFY(!editor.isVisible());
    QCOMPARE(f->db->scalar(u"SELECT count(*) FROM \"客户资料表\" WHERE \"学校\"=?"_s, {typed}).toInt(), 1);
    QVERIFY(students->isFiltered());
    QCOMPARE(students->filter(), u"学校='乙'"_s);
    students->refresh();
    QCOMPARE(students->recordCount(), 0); // the one row found no longer has that school
    students->setFiltered(false);
    QCOMPARE(students->recordCount(), 3);
    f.reset();
}

void TestDesks::passwordFromTheStandardPlaces()
{
    OwnCluster cluster;
    if (!cluster.ok())
        QSKIP("no PostgreSQL server binaries to start a cluster of the test's own");
    const DatabaseUrl full = DatabaseUrl::parse(cluster.url());
    const QString withoutPassword = u"postgresql://%1@%2:%3/%4"_s.arg(full.user, full.host).arg(full.port).arg(full.dbname);
    QTemporaryDir dir;
    const QString passfile = dir.filePath(u"pgpass"_s);
    {
        QFile f(passfile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(u"%1:%2:*:%3:%4\n"_s.arg(full.host).arg(full.port).arg(full.user, full.password).toUtf8());
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    const QByteArray savedPassword = qgetenv("PGPASSWORD");
    const QByteArray savedFile = qgetenv("PGPASSFILE");
    qunsetenv("PGPASSWORD");
    struct Case {
        QByteArray passfile;
        QByteArray password;
        bool opens;
    };
    const QList<Case> cases = {{QFile::encodeName(passfile), {}, true},
                               {{}, QByteArray(OwnCluster::kPassword), true},
                               {QFile::encodeName(dir.filePath(u"none"_s)), {}, false}};
    for (const Case &c : cases) {
        qputenv("PGPASSFILE", c.passfile);
        if (c.password.isEmpty())
            qunsetenv("PGPASSWORD");
        else
            qputenv("PGPASSWORD", c.password);
        QString failure;
        try {
            QSqlQuery q = execute(openDatabase(withoutPassword, u"pgpass"_s, OpenMode::Replace), u"SELECT 1"_s);
        } catch (const DatabaseError &e) {
            failure = e.message();
        }
        closeDatabase(u"pgpass"_s);
        QVERIFY2(failure.isEmpty() == c.opens, qPrintable(failure));
        if (!c.opens)
            QVERIFY2(failure.contains(u"服务器拒绝登录"_s), qPrintable(failure));
    }
    qputenv("PGPASSWORD", savedPassword);
    qputenv("PGPASSFILE", savedFile);
}

void TestDesks::passwordNotInTheProcessList()
{
    // A server that takes the connection and never answers: both programs wait for it a while.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString secret = u"desk-secret-9"_s;
    const QString where = u"127.0.0.1:%1/tavimor"_s.arg(silent.serverPort());
    const QString address = u"postgresql://desk:%1@%2"_s.arg(secret, where);
    struct Program {
        QString name;
        QStringList args;
    };
    const QList<Program> programs = {{u"tavimor"_s, {u"--database"_s, address}},
                                     {u"tavimor-db"_s, {u"verify"_s, u"--database"_s, address}}};
    for (const Program &program : programs) {
        QProcess p;
        p.start(qEnvironmentVariable("TAVIMOR_BIN_DIR") + u"/"_s + program.name, program.args);
        QVERIFY2(p.waitForStarted(), qPrintable(program.name));
        QByteArray commandLine;
        bool hidden = false;
        for (int i = 0; i < 800 && !hidden && p.state() == QProcess::Running; ++i) {
            QFile f(u"/proc/%1/cmdline"_s.arg(p.processId()));
            if (f.open(QIODevice::ReadOnly))
                commandLine = f.readAll();
            hidden = commandLine.contains(where.toUtf8()) && !commandLine.contains(secret.toUtf8());
            if (!hidden)
                QTest::qWait(25);
        }
        p.kill();
        p.waitForFinished();
        QVERIFY2(hidden, qPrintable(program.name + u": "_s + QString::fromUtf8(commandLine.replace('\0', ' '))));
    }
}

// The POSIX locks a process holds on a file, as the kernel lists them.
QStringList locksOf(qint64 pid, const QString &path)
{
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const QString inode = u":%1 "_s.arg(quint64(st.st_ino));
    QStringList held;
    for (const QString &line : QString::fromLatin1(locks.readAll()).split(u'\n'))
        if (line.contains(u" %1 "_s.arg(pid)) && line.contains(inode))
            held << line;
    return held;
}

// A desk that has the file open must keep its locks while other programs open and close the same
// file, whatever the desk itself has done with it meanwhile: a process that loses them (by opening
// and closing the file behind SQLite's back) is taken for gone, the last program to close deletes
// the write-ahead log from under it, and what it saves next is lost.
void TestDesks::aRunningDeskKeepsItsHoldOnTheFile()
{
    TestDatabase db(TestDatabase::Engine::SQLite);
    const QString path = DatabaseUrl::parse(db.url()).path;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString added = finish(startDesk({u"add"_s, db.url(), u"3"_s, u"乙"_s}, this));
    QVERIFY2(added.contains(u"saved=3 refused=0"_s), qPrintable(added));

    QProcess desk;
    desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    desk.start(thisProgram(), {u"--desk"_s, u"hold"_s, db.url(), folder.path()});
    QVERIFY(desk.waitForStarted());
    auto run = [&](const QString &step) {
        desk.write((step + u'\n').toUtf8());
        QString said;
        while (!said.contains(u"done "_s + step) && !said.contains(u"failed "_s) &&
               desk.waitForReadyRead(120000))
            said += QString::fromUtf8(desk.readAll());
        return said.trimmed();
    };
    auto anotherProgram = [&] {
        QProcess verify;
        verify.start(qEnvironmentVariable("TAVIMOR_BIN_DIR") + u"/tavimor-db"_s,
                     {u"verify"_s, u"--database"_s, db.url()});
        return verify.waitForFinished(120000) && verify.exitCode() == 0;
    };
    const QStringList steps = {u"start-up"_s, u"login"_s,  u"registers"_s, u"search"_s,
                               u"report"_s,   u"backup"_s, u"restore"_s};
    for (const QString &step : steps) {
        const QString said = run(step);
        QVERIFY2(said == u"done "_s + step, qPrintable(said));
        QVERIFY2(!locksOf(desk.processId(), path).isEmpty(), qPrintable(u"no lock after "_s + step));
        QVERIFY(anotherProgram());
        QVERIFY2(QFileInfo::exists(path + u"-wal"_s), qPrintable(u"log deleted after "_s + step));
        QVERIFY2(!locksOf(desk.processId(), path).isEmpty(), qPrintable(u"no lock after "_s + step));
    }
    const QString saved = run(u"save"_s);
    QVERIFY2(saved.startsWith(u"number "_s), qPrintable(saved));
    const QString number = saved.section(u'\n', 0, 0).mid(7);
    const QString byNumber = u"\"编号\"=?"_s;
    // Seen by another program at once, and still there once the desk has ended.
    QCOMPARE(count(db, byNumber, {number}), 1);
    desk.write("quit\n");
    QVERIFY(desk.waitForFinished(120000));
    QCOMPARE(desk.exitCode(), 0);
    QCOMPARE(count(db, byNumber, {number}), 1);
    QVERIFY(anotherProgram());
}

int main(int argc, char *argv[])
{
    if (argc > 2 && std::strcmp(argv[1], "--desk") == 0 && std::strcmp(argv[2], "hold") == 0) {
        QApplication app(argc, argv);
        return runHoldingDesk(QCoreApplication::arguments().mid(3));
    }
    if (argc > 1 && std::strcmp(argv[1], "--desk") == 0) {
        QApplication app(argc, argv);
        return runDesk(QCoreApplication::arguments().mid(2));
    }
    QApplication app(argc, argv);
    TestDesks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_desks.moc"
