// Opening a database as the program does: what is refused (and left exactly as it was), what is
// brought up to date, and how errors read.
#include "databaseurl.h"
#include "opening.h"
#include "schema.h"
#include "statements.h"
#include "dm.h"
#include "environment.h"
#include "errors.h"
#include "schemacheck.h"
#include "scriptedmessages.h"
#include "serverwatch.h"
#include "testdb.h"

#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrent>
#include <QtTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::TestDatabase;

namespace {

// The password of the test database as text, so that messages, redacted addresses and rewritten
// arguments can be checked for it.
const QString kPassword = QString::fromLatin1(TestDatabase::kSecret);

// The message of the data module's failure to open url (empty when it opened).
QString programOpening(const QString &url)
{
    // The data module is never used: it is destroyed at the end of the try block, and any
    // DatabaseError thrown while it is being built becomes the returned message.
    try {
        TDM dm(url, std::make_unique<ScriptedMessages>());
    } catch (const DatabaseError &e) {
        return e.message();
    }
    // An empty string means the database opened, and every caller tests for it with isEmpty().
    return {};
}

// The same, as the user "nobody" in a process of its own (root may write any file).
QString programOpeningAsNobody(const QString &url, QString *failure)
{
    // When runuser cannot be found, the reason goes to *failure and the message comes back empty,
    // so the caller can skip the row instead of failing it.
    const QString runuser = QStandardPaths::findExecutable(u"runuser"_s);
    if (runuser.isEmpty()) {
        *failure = u"runuser is missing"_s;
        return {};
    }
    // A copy of this program where nobody can reach it (the build folder may be private).
    static QTemporaryDir reachable;
    // The folder is static, so the copy is made by the first row that needs it and reused by any
    // later one; QTemporaryDir removes it when the program ends.
    const QString self = reachable.filePath(u"opening"_s);
    if (!QFile::exists(self)) {
        // The owner gets full rights and others may only read and execute, which is what nobody
        // needs to enter the folder and start the copy; group bits are left off.
        const auto all =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(reachable.path(), all);
        QFile::copy(QCoreApplication::applicationFilePath(), self);
        QFile::setPermissions(self, all);
    }
    QProcess p;
    // The child is this same test binary run as nobody; "--" ends runuser's own options, and
    // main() recognises exactly "--open-as-program URL" and prints programOpening's message.
    p.start(runuser, {u"-u"_s, u"nobody"_s, u"--"_s, self, u"--open-as-program"_s, url});
    // After one minute without an exit, the process error becomes the failure and the returned
    // message is empty.
    if (!p.waitForFinished(60'000)) {
        *failure = p.errorString();
        return {};
    }
    // Standard output carries only the message text, which is empty when the child's opening
    // succeeded.
    const QString shown = QString::fromUtf8(p.readAllStandardOutput());
    // Exit code 0 means opened and 1 means refused, both being normal answers; a crash or any
    // other code is a failure of the run itself and is reported with its standard error, though
    // the output is still returned.
    if (p.exitStatus() != QProcess::NormalExit || (p.exitCode() != 0 && p.exitCode() != 1))
        *failure = QString::fromUtf8(p.readAllStandardError());
    return shown;
}

// Reads tv_schema as "rows:highest version", so a single row at version N reads "1:N"; with no
// rows max() is NULL, the concatenation becomes NULL and the result is an empty string.
QString schemaVersionRows(const TestDatabase &db)
{
    return db.scalar(u"SELECT CAST(count(*) AS TEXT) || ':' || CAST(max(version) AS TEXT) FROM tv_schema"_s)
        .toString();
}

} // namespace

// Each slot ending in _data builds the rows of the table-driven slot of the same name.
class TestOpening : public QObject
{
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void checkingNeverWrites();
    void olderVersionBroughtUpToDate_data();
    void olderVersionBroughtUpToDate();
    void upgradeByManyAtOnce_data();
    void upgradeByManyAtOnce();
    void newerVersionRefused_data();
    void newerVersionRefused();
    void addressesWithoutPassword_data();
    void addressesWithoutPassword();
    void connectionOptions_data();
    void connectionOptions();
    void deadConnectionsAreFound_data();
    void deadConnectionsAreFound();
    void serverSilenceLimit_data();
    void serverSilenceLimit();
    void statementErrorsSayWhatAndWhere_data();
    void statementErrorsSayWhatAndWhere();
};

// ------------------------------------------------------------------------------------ refusals

void TestOpening::refusals_data()
{
    using Spoil = TestDatabase::Spoil;
    // Engine and Spoil values travel as ints and are cast back in refusals().
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("spoil");        // a TestDatabase::Spoil, or -1: the path below
    QTest::addColumn<QString>("path");     // "folder" or "missing"
    QTest::addColumn<QString>("expected"); // %1: the database as messages show it

    const auto sqlite = int(TestDatabase::Engine::SQLite);
    // The prefix shared by the refusals of a database that was reached but could not be used; the
    // row's %1 is filled in refusals() with the database as messages show it.
    const QString open = u"无法打开数据库 %1："_s;
    // row() names a row "engine spoil", streams the engine, the spoil and an empty path, and
    // returns the QTestData so that the caller can append the expected message.
    auto row = [](int engine, Spoil how) -> QTestData & {
        return QTest::newRow(qPrintable(TestDatabase::engineName(TestDatabase::Engine(engine)) + u' ' +
                                        TestDatabase::spoilName(how)))
               << engine << int(how) << QString();
    };
    // These five spoils are listed only once, under SQLite.
    row(sqlite, Spoil::ZeroBytes) << open + u"这是一个空文件（0 字节）"_s;
    row(sqlite, Spoil::Text) << open + u"这个文件不是数据库文件"_s;
    row(sqlite, Spoil::Truncated) << open + u"数据库文件不完整"_s;
    row(sqlite, Spoil::UnreachableServer) << u"无法连接数据库 %1：连不上数据库服务器"_s;
    row(sqlite, Spoil::MalformedAddress) << u"数据库地址 %1 无效"_s;
    // A missing table, a missing column and a read-only database are refused on every engine; a
    // refused login is tried only on PostgreSQL.
    for (TestDatabase::Engine e : TestDatabase::engines()) {
        row(int(e), Spoil::MissingTable) << open + u"缺少数据表“用户”"_s;
        row(int(e), Spoil::MissingColumn) << open + u"数据表“客户资料表”缺少列“顾问”"_s;
        row(int(e), Spoil::ReadOnly) << open + u"数据库是只读的，本系统无法写入"_s;
        if (e == TestDatabase::Engine::PostgreSQL)
            row(int(e), Spoil::RefusedLogin) << u"无法连接数据库 %1：服务器拒绝登录"_s;
    }
    // With spoil -1 refusals() builds the address from the path column: the database's own folder,
    // or a name that does not exist inside it.
    QTest::newRow("sqlite folder") << sqlite << -1 << u"folder"_s << open + u"它是一个文件夹"_s;
    QTest::newRow("sqlite missing file") << sqlite << -1 << u"missing"_s << open + u"找不到数据库文件"_s;
}

void TestOpening::refusals()
{
    QFETCH(int, engine);
    QFETCH(int, spoil);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // Every row starts from a fresh test database of its engine.
    TestDatabase db{TestDatabase::Engine(engine)};
    const auto how = TestDatabase::Spoil(spoil);
    QString url = db.url();
    // A spoil returns the address to open; otherwise the path column decides between the folder
    // and the missing file.
    if (spoil >= 0)
        url = db.spoil(how);
    else if (path == u"folder"_s)
        url = QFileInfo(db.url()).absolutePath();
    else
        url = QFileInfo(db.url()).absolutePath() + u"/没有的.db"_s;
    // Root can write even a read-only file, so only the SQLite read-only case, and only when
    // running as root, is opened as nobody in a child process; every other case opens here.
    const bool asNobody = spoil == int(TestDatabase::Spoil::ReadOnly) &&
                          db.engine() == TestDatabase::Engine::SQLite && geteuid() == 0;
    // The checksum and the list of files beside the database are taken before opening, so that
    // afterwards the refusal is proven to have changed neither the file nor what lies next to it.
    const QByteArray before = db.checksum();
    const QStringList besideBefore = db.filesBeside();

    QString message;
    if (asNobody) {
        QString failure;
        message = programOpeningAsNobody(url, &failure);
        // A child that could not be run skips the row rather than counting as a refusal.
        if (!failure.isEmpty())
            QSKIP(qPrintable(u"cannot run as nobody: "_s + failure));
    } else {
        message = programOpening(url);
    }
    QVERIFY2(!message.isEmpty(), "the database opened");
    // Nothing of the refused opening stays.
    QVERIFY(!QSqlDatabase::contains(TDM::kConnectionName));

    // For a malformed address the expected text uses redact() of the raw string; every other
    // address is shown through its parsed display().
    const QString where = how == TestDatabase::Spoil::MalformedAddress ? DatabaseUrl::redact(url)
                                                                       : DatabaseUrl::parse(url).display();
    QVERIFY2(message.contains(expected.arg(where)), qPrintable(message));
    // Whatever the wording, no message may contain the password.
    QVERIFY2(!message.contains(QString::fromLatin1(TestDatabase::kSecret)), qPrintable(message));
    QCOMPARE(db.checksum(), before);
    QCOMPARE(db.filesBeside(), besideBefore);
}

// Checks open read-only: not a byte of the file changes, not even its journal mode, and a write
// is refused. Only the program's opening turns a rollback-journal file into WAL.
void TestOpening::checkingNeverWrites()
{
    TestDatabase db;
    // Forces a rollback journal, so the final check can show that the program's own opening is
    // what switches the file to WAL.
    db.exec(u"PRAGMA journal_mode = DELETE"_s);
    auto journalMode = [&] {
        QFile f(db.url());
        f.open(QIODevice::ReadOnly);
        return f.read(20).mid(18, 2); // write and read version: 1 rollback journal, 2 WAL
    };
    // Both header bytes read 1, a rollback journal, before any opening.
    QCOMPARE(journalMode(), QByteArray("\x01\x01"));
    const QByteArray before = db.checksum();
    // Both read-only modes run against the same starting checksum.
    for (OpenMode mode : {OpenMode::Check, OpenMode::Inspect}) {
        const QString conn = u"opening-check"_s;
        {
            // c lives only in the inner block, so no QSqlDatabase handle remains when
            // closeDatabase removes the connection; Qt warns when a connection is removed while
            // still in use.
            const QSqlDatabase c = openDatabase(db.url(), conn, mode);
            QSqlQuery q = execute(c, u"SELECT count(*) FROM \"籍贯\""_s);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 34);
            // finish() releases the read statement before the write is attempted on the same
            // connection.
            q.finish();
            // The delete must throw, which shows the connection refuses writes rather than merely
            // not making any.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, execute(c, u"DELETE FROM \"籍贯\""_s));
        }
        closeDatabase(conn);
        QCOMPARE(db.checksum(), before);
        // No journal, log or other file may be left beside the database.
        QCOMPARE(db.filesBeside(), QStringList());
    }
    // The program's opening succeeds and is the step that rewrites the header bytes to 2, meaning
    // WAL.
    QVERIFY(programOpening(db.url()).isEmpty());
    QCOMPARE(journalMode(), QByteArray("\x02\x02"));
}

// ------------------------------------------------------------------------------------ versions

void TestOpening::olderVersionBroughtUpToDate_data()
{
    QTest::addColumn<int>("engine");
    // One row per engine that TestDatabase::engines() lists; upgradeByManyAtOnce and
    // newerVersionRefused reuse this table.
    for (TestDatabase::Engine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

void TestOpening::olderVersionBroughtUpToDate()
{
    // A database made before versions were recorded: read as it is, brought up to date by the
    // first opening that may write.
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    // A fresh database holds exactly one version row, at kSchemaVersion.
    QCOMPARE(schemaVersionRows(db), u"1:%1"_s.arg(kSchemaVersion));
    // Without tv_schema the database looks as if it were made before versions were recorded.
    db.exec(u"DROP TABLE tv_schema"_s);
    const QByteArray before = db.checksum();
    const QString conn = u"opening-old"_s;
    {
        // A Check opening reports version 0 for the missing table and must not create it, which
        // the unchanged checksum afterwards confirms.
        const QSqlDatabase c = openDatabase(db.url(), conn, OpenMode::Check);
        QCOMPARE(schemaVersion(c), 0);
    }
    closeDatabase(conn);
    QCOMPARE(db.checksum(), before);

    // The first program opening records the version; the second must find it current and add no
    // second row, so both reads give "1:N".
    QCOMPARE(programOpening(db.url()), QString());
    QCOMPARE(schemaVersionRows(db), u"1:%1"_s.arg(kSchemaVersion));
    QCOMPARE(programOpening(db.url()), QString());
    QCOMPARE(schemaVersionRows(db), u"1:%1"_s.arg(kSchemaVersion));
}

void TestOpening::upgradeByManyAtOnce_data()
{
    olderVersionBroughtUpToDate_data();
}

void TestOpening::upgradeByManyAtOnce()
{
    // Several programs starting at once on an old database: each opens, the upgrade runs once.
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    const QString url = db.url();
    // A pool of the test's own with eight threads lets all eight openings run at the same time.
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    // The second round drops the table again from a database that has already been upgraded once.
    for (int round = 0; round < 2; ++round) {
        db.exec(u"DROP TABLE tv_schema"_s);
        QList<int> starts(8);
        std::iota(starts.begin(), starts.end(), 0);
        // blockingMapped calls the lambda once per index and returns the results in input order.
        // Each call uses its own connection name, because a Qt connection may only be used in the
        // thread that made it.
        const QStringList failures = QtConcurrent::blockingMapped(&pool, starts, [url](int i) {
            const QString conn = u"opening-many-%1"_s.arg(i);
            QString failure;
            try {
                // The default mode may write, so every one of the eight may try the upgrade.
                openDatabase(url, conn);
            } catch (const DatabaseError &e) {
                failure = e.message();
            }
            // The connection is closed even after a failure, so that no named connection outlives
            // the call.
            closeDatabase(conn);
            return failure;
        });
        // All eight must report an empty failure, and the single version row shows that the
        // upgrade was recorded once.
        QCOMPARE(failures, QStringList(starts.size(), QString()));
        QCOMPARE(schemaVersionRows(db), u"1:%1"_s.arg(kSchemaVersion));
    }
}

void TestOpening::newerVersionRefused_data()
{
    olderVersionBroughtUpToDate_data();
}

void TestOpening::newerVersionRefused()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    // A version one above the program's own, as if a newer program had written the database.
    db.exec(u"UPDATE tv_schema SET version = ?"_s, {kSchemaVersion + 1});
    const QByteArray before = db.checksum();
    const QString message = programOpening(db.url());
    // The refusal must mention the newer version and name the database by its display form,
    // without changing a byte of it.
    QVERIFY2(message.contains(u"较新版本"_s) && message.contains(DatabaseUrl::parse(db.url()).display()),
             qPrintable(message));
    QCOMPARE(db.checksum(), before);
    // Reading it is harmless.
    const QString conn = u"opening-newer"_s;
    {
        // A Check opening reads the newer number without refusing; the temporary handle dies at
        // the end of this statement, before closeDatabase.
        QCOMPARE(schemaVersion(openDatabase(db.url(), conn, OpenMode::Check)), kSchemaVersion + 1);
    }
    closeDatabase(conn);
}

// ------------------------------------------------------------------------------------ messages

void TestOpening::addressesWithoutPassword_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    // Each row is an address with %1 where the password goes, and the text redact() must produce
    // for it.
    QTest::newRow("well formed") << u"postgresql://agency:%1@server:5432/tavimor"_s
                                 << u"postgresql://agency@server:5432/tavimor"_s;
    QTest::newRow("bad port") << u"postgresql://agency:%1@server:54x2/tavimor"_s
                              << u"postgresql://agency@server:54x2/tavimor"_s;
    QTest::newRow("at sign in password")
        << u"postgres://agency:a@%1@server/tavimor"_s << u"postgres://agency@server/tavimor"_s;
    QTest::newRow("slash in password")
        << u"postgresql://agency:a/%1@server/tavimor"_s << u"postgresql://agency@server/tavimor"_s;
    // With no user the password stands where a port would, and it is masked as *** instead of
    // being dropped.
    QTest::newRow("user forgotten") << u"postgresql://server:%1/tavimor"_s
                                    << u"postgresql://server:***/tavimor"_s;
    QTest::newRow("password parameter") << u"postgresql://server/tavimor?sslmode=require&password=%1"_s
                                        << u"postgresql://server/tavimor?sslmode=require&password=***"_s;
    QTest::newRow("client key password") << u"postgresql://agency@server/tavimor?sslpassword=%1&sslmode=verify-full"_s
                                         << u"postgresql://agency@server/tavimor?sslpassword=***&sslmode=verify-full"_s;
    QTest::newRow("password and option") << u"postgresql://agency:%1@server/tavimor?sslrootcert=/etc/a@b.crt"_s
                                         << u"postgresql://agency@server/tavimor?sslrootcert=/etc/a@b.crt"_s;
    QTest::newRow("unclosed bracket")
        << u"postgresql://agency:%1@[::1:5432/tavimor"_s << u"postgresql://agency@[::1:5432/tavimor"_s;
    // A plain file path has no password, so even the password's own text in a file name is kept,
    // both by redact() and in the arguments.
    QTest::newRow("file path with at sign") << u"/home/a@b/%1.db"_s << u"/home/a@b/%1.db"_s;
}

void TestOpening::addressesWithoutPassword()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    address = address.arg(kPassword);
    // An expected text that itself holds %1 is expanded with the password as well.
    QCOMPARE(DatabaseUrl::redact(address), shown.contains(u"%1"_s) ? shown.arg(kPassword) : shown);
    // The process list: the argument is overwritten in place, same length, the rest kept.
    QByteArray argument = address.toUtf8();
    // The same layout main() receives: program name, the address, and a terminating null pointer,
    // with argc 2.
    char program[] = "tavimor";
    char *argv[] = {program, argument.data(), nullptr};
    hidePasswordsInArguments(2, argv);
    // Equal byte length shows the argument was overwritten in its own buffer, which is what the
    // process list reads.
    QCOMPARE(argument.size(), address.toUtf8().size());
    // Anything not starting with "postgres" must come back unchanged.
    if (!address.startsWith(u"postgres"_s)) {
        QCOMPARE(QString::fromUtf8(argument), address);
        return;
    }
    QVERIFY2(!argument.contains(kPassword.toUtf8()), argument.constData());
    // Masking removes only the password; the database part of the address survives.
    QVERIFY2(argument.contains("/tavimor"), argument.constData());
    // Whatever goes wrong with it, no message shows the password.
    const QString message = programOpening(address);
    QVERIFY(!message.isEmpty());
    QVERIFY2(!message.contains(kPassword), qPrintable(message));
}

void TestOpening::connectionOptions_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("applicationName"); // empty: refused
    QTest::addColumn<QString>("refusal");
    // %20 decodes to a space, so the server must report "desk 2" as the application name.
    QTest::newRow("passed on") << u"?sslmode=disable&application_name=desk%202"_s << u"desk 2"_s << QString();
    QTest::newRow("quote in a value") << u"?application_name=it's"_s << u"it's"_s << QString();
    QTest::newRow("unknown option") << u"?colour=blue"_s << QString() << u"“colour”不认识"_s;
    // A value containing a semicolon is refused, and the message names the semicolon.
    QTest::newRow("semicolon") << u"?application_name=a;host=elsewhere"_s << QString() << u"分号"_s;
    // The test server speaks no SSL: a desk that insists is refused, never silently unencrypted.
    QTest::newRow("ssl required") << u"?sslmode=require"_s << QString() << u"SSL"_s;
}

void TestOpening::connectionOptions()
{
    QFETCH(QString, options);
    QFETCH(QString, applicationName);
    QFETCH(QString, refusal);
    // These rows need a PostgreSQL server named by TAVIMOR_TEST_PG.
    if (qEnvironmentVariableIsEmpty("TAVIMOR_TEST_PG"))
        QSKIP("needs TAVIMOR_TEST_PG");
    TestDatabase db(TestDatabase::Engine::PostgreSQL);
    // The options are appended to the test database's address as its query string.
    const QString url = db.url() + options;
    const QString conn = u"options"_s;
    try {
        // A refusal surfaces as DatabaseError from either openDatabase or execute; an accepted
        // address must report the expected application name.
        QSqlQuery q = execute(openDatabase(url, conn), u"SELECT current_setting('application_name')"_s);
        // An empty applicationName marks a row that must be refused, so reaching this line fails
        // that row.
        QVERIFY2(!applicationName.isEmpty(), "opened although refused");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), applicationName);
    } catch (const DatabaseError &e) {
        QVERIFY2(!refusal.isEmpty() && e.message().contains(refusal), qPrintable(e.message()));
        // Even a refusal must not echo the address's credentials as written, the user followed by
        // the password.
        QVERIFY2(!e.message().contains(u"tavimor:"_s + DatabaseUrl::parse(db.url()).password + u"@"_s),
                 qPrintable(e.message()));
    }
    closeDatabase(conn);
}

void TestOpening::deadConnectionsAreFound_data()
{
    QTest::addColumn<QString>("options");
    // What the connection's socket is set to: keepalive probes on, idle seconds before the first,
    // seconds between them, how many go unanswered, milliseconds sent data may go unacknowledged.
    QTest::addColumn<QList<int>>("socket");
    // With no options the program's own settings apply: keepalive on, 30 s before the first probe,
    // 10 s between probes, 3 unanswered, and 60000 ms for unacknowledged data.
    QTest::newRow("ours") << QString() << QList<int>{1, 30, 10, 3, 60000};
    QTest::newRow("the address's own win")
        << u"?keepalives_idle=7&keepalives_interval=2&keepalives_count=5&tcp_user_timeout=5000"_s
        << QList<int>{1, 7, 2, 5, 5000};
    // libpq sets the limit on unacknowledged data only together with the keepalives.
    QTest::newRow("keepalives turned off") << u"?keepalives=0"_s << QList<int>{0, -1, -1, -1, 0};
}

// A connection whose server or network went away unnoticed (no reset ever arrives) is found by TCP
// keepalive probes and by the limit on unacknowledged data, unless the address says otherwise.
void TestOpening::deadConnectionsAreFound()
{
    QFETCH(QString, options);
    QFETCH(QList<int>, socket);
    if (qEnvironmentVariableIsEmpty("TAVIMOR_TEST_PG"))
        QSKIP("needs TAVIMOR_TEST_PG");
    TestDatabase db(TestDatabase::Engine::PostgreSQL);
    const QString conn = u"keepalives"_s;
    // serverSocket() gives the descriptor of the connection's socket; a negative value means none
    // was found.
    const int fd = serverSocket(openDatabase(db.url() + options, conn));
    QVERIFY(fd >= 0);
    // A failed getsockopt gives -2, so it cannot be mistaken for the -1 placeholder or for a real
    // value.
    const auto option = [fd](int level, int name) {
        int value = -1;
        socklen_t length = sizeof value;
        return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -2;
    };
    QList<int> got{option(SOL_SOCKET, SO_KEEPALIVE)};
    for (int name : {TCP_KEEPIDLE, TCP_KEEPINTVL, TCP_KEEPCNT})
        got << (got.first() ? option(IPPROTO_TCP, name) : -1); // set only with keepalives on
    got << option(IPPROTO_TCP, TCP_USER_TIMEOUT);
    // Everything is read before closing, since closing the connection would invalidate fd.
    closeDatabase(conn);
    QCOMPARE(got, socket);
}

void TestOpening::serverSilenceLimit_data()
{
    QTest::addColumn<QByteArray>("setting"); // TAVIMOR_SERVER_SILENCE; null: not set
    QTest::addColumn<int>("seconds");
    // Only a positive number is taken; unset, zero, negative or non-numeric values all fall back
    // to 60.
    QTest::newRow("not set") << QByteArray() << 60;
    QTest::newRow("3") << QByteArray("3") << 3;
    QTest::newRow("zero") << QByteArray("0") << 60;
    QTest::newRow("negative") << QByteArray("-5") << 60;
    QTest::newRow("not a number") << QByteArray("soon") << 60;
}

void TestOpening::serverSilenceLimit()
{
    QFETCH(QByteArray, setting);
    QFETCH(int, seconds);
    // The variable holds the row's setting for the rest of this function; a null setting stands
    // for not set.
    const test::EnvironmentSetting silence("TAVIMOR_SERVER_SILENCE", setting);
    // The count() of the returned duration is compared directly with the seconds column.
    QCOMPARE(int(tavimor::serverSilenceLimit().count()), seconds);
}

void TestOpening::statementErrorsSayWhatAndWhere_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("engineText");
    // trouble picks how the save is made to fail; reason is the plain-words part of the message
    // and engineText the SQLite text expected after it.
    QTest::newRow("disk full") << u"full"_s << u"磁盘已满"_s << u"database or disk is full"_s;
    QTest::newRow("locked") << u"locked"_s << u"锁定"_s << u"database is locked"_s;
}

void TestOpening::statementErrorsSayWhatAndWhere()
{
    // A save that the engine refuses: the message says what could not be done with which
    // database, in plain words, then the engine's text; the row stays pending.
    QFETCH(QString, trouble);
    QFETCH(QString, reason);
    QFETCH(QString, engineText);
    TestDatabase db;
    TDM dm(db.url(), std::make_unique<ScriptedMessages>());
    const QString blocker = u"opening-blocker"_s;
    // The database is capped at one page above its current size, for example 40 pages allowing 41,
    // so a large new row cannot fit.
    if (trouble == u"full"_s) {
        QSqlQuery count = execute(dm.jiajiao_adoc(), u"PRAGMA page_count"_s);
        QVERIFY(count.next());
        execute(dm.jiajiao_adoc(),
                u"PRAGMA max_page_count = "_s + QString::number(count.value(0).toInt() + 1));
    } else {
        // The program's connection waits only 50 ms for a lock, while a second connection holds an
        // exclusive transaction and does not commit.
        execute(dm.jiajiao_adoc(), u"PRAGMA busy_timeout = 50"_s);
        // The handle is temporary, but the blocker connection and its open transaction stay until
        // closeDatabase at the end.
        execute(openDatabase(db.url(), blocker), u"BEGIN EXCLUSIVE"_s);
    }
    dm.stu_table->append();
    dm.stu_table->setValue(u"学生姓名"_s, u"甲"_s);
    // 200,000 characters of three UTF-8 bytes each come to about 600 KB, far more than the one
    // extra page allows.
    dm.stu_table->setValue(u"学生成绩"_s, QString(200'000, u'好'));
    try {
        // The save must throw, and the message must start with the exact prefix naming the
        // database.
        dm.stu_table->post();
        QFAIL("the save went through");
    } catch (const DatabaseError &e) {
        const QString start = u"无法写入数据库 %1："_s.arg(DatabaseUrl::parse(db.url()).display());
        QVERIFY2(e.message().startsWith(start) && e.message().contains(reason) &&
                     e.message().contains(engineText),
                 qPrintable(e.message()));
    }
    // After the refusal the cursor is still inserting, so the typed row is kept for another try.
    QCOMPARE(dm.stu_table->state(), TableCursor::State::Insert);
    // Closing the blocker ends its exclusive transaction; in the full case no connection of that
    // name was opened.
    closeDatabase(blocker);
}

int main(int argc, char *argv[])
{
    // The program's opening on its own, for the cases run as another user: prints the message.
    if (argc == 3 && qstrcmp(argv[1], "--open-as-program") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        const QString message = programOpening(QString::fromLocal8Bit(argv[2]));
        out << message;
        // Exit codes 0 and 1 are the two answers programOpeningAsNobody accepts as a normal run.
        return message.isEmpty() ? 0 : 1;
    }
    // Any other command line runs the test slots.
    QCoreApplication app(argc, argv);
    TestOpening test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_opening.moc"
