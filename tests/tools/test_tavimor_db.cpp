// The command-line database tool, run as a separate program: init, demo, verify and bad input.
#include "databaseurl.h"
#include "numbers.h"
#include "opening.h"
#include "passwords.h"
#include "sqldialect.h"
#include "statements.h"
#include "testdb.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::TestDatabase;

namespace {

// Outcome of one run of the tool. exitCode stays at -1 when the process could not be started or
// did not exit normally, so any check for 0, 1 or 2 fails in that case.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// The columns every table must have, in stored order (the hidden key and version aside).
QList<QPair<QString, QStringList>> expectedTables()
{
    // Forty columns in stored order. The three 成员 groups repeat the same four fields numbered 1 to
    // 3. A renamed, missing or reordered column makes the exact list comparison in
    // initCreatesSchemaAndSeed fail.
    QStringList teacher{u"编号"_s,     u"姓名"_s,     u"性别"_s,     u"籍贯"_s,     u"出生年月"_s,     u"院校"_s,
                        u"年级"_s,     u"专业"_s,     u"曾得奖励"_s, u"爱好"_s,     u"身份证号"_s,     u"家庭住址"_s,
                        u"家庭电话"_s, u"现居地址"_s, u"现居电话"_s, u"手机"_s,     u"电子邮件"_s,     u"QQ号码"_s,
                        u"擅长科目"_s, u"可以教授的对象"_s, u"可教学时间"_s, u"个人简历"_s, u"备注"_s,
                        u"面试时间"_s, u"面试官"_s,   u"得分"_s,     u"登记日期"_s, u"评价"_s,
                        u"成员1称呼"_s, u"成员1单位"_s, u"成员1职称"_s, u"成员1单位电话"_s,
                        u"成员2称呼"_s, u"成员2单位"_s, u"成员2职称"_s, u"成员2单位电话"_s,
                        u"成员3称呼"_s, u"成员3单位"_s, u"成员3职称"_s, u"成员3单位电话"_s};
    // The order of entries matters to callers. initCreatesSchemaAndSeed takes entry 4 as the 用户
    // table, and dump walks the tables in this order so that two dumps line up row for row.
    return {
        {u"客户资料表"_s,
         {u"编号"_s, u"学生姓名"_s, u"性别"_s, u"学校"_s, u"年级"_s, u"爱好"_s, u"登记日期"_s, u"父亲姓名"_s,
          u"父亲文化程度"_s, u"母亲姓名"_s, u"母亲文化程度"_s, u"联系电话"_s, u"手机号码"_s, u"家庭住址"_s,
          u"辅导科目"_s, u"辅导时间"_s, u"学生成绩"_s, u"客户要求"_s, u"老师要求"_s, u"价格要求"_s, u"协议"_s,
          u"费用"_s, u"资料"_s, u"客户服务记录"_s, u"推广员"_s, u"顾问"_s}},
        {u"员工表"_s, teacher},
        {u"授课记录"_s,
         {u"学生编号"_s, u"老师编号"_s, u"学生姓名"_s, u"学生联系电话"_s, u"老师姓名"_s, u"老师联系电话"_s,
          u"授课科目"_s, u"授课时间"_s, u"首次时间"_s, u"授课次数"_s}},
        {u"计数器"_s, {u"编号"_s, u"值"_s}},
        {u"用户"_s,
         {u"用户名"_s,     u"密码"_s,     u"添加学生"_s,   u"修改学生"_s,     u"删除学生"_s,   u"添加老师"_s,
          u"修改老师"_s,   u"删除老师"_s, u"学生查询"_s,   u"老师查询"_s,     u"学生打印"_s,   u"老师打印"_s,
          u"学生联系方式"_s, u"老师联系方式"_s, u"添加教学记录"_s, u"修改教学记录"_s, u"删除教学记录"_s,
          u"课程设置"_s,   u"职称设置"_s, u"专业设置"_s,   u"年级设置"_s,     u"推广员设置"_s, u"顾问设置"_s,
          u"参数设置"_s,   u"管理员设置"_s, u"数据备份"_s, u"数据还原"_s}},
        {u"公司信息"_s, {u"公司名称"_s, u"公司地址"_s, u"公司电话"_s, u"联系人"_s, u"传真"_s, u"网站"_s, u"公司简介"_s}},
        {u"学生年级"_s, {u"学生年级"_s}},
        {u"员工年级"_s, {u"年级"_s}},
        {u"员工专业"_s, {u"专业"_s}},
        {u"职称"_s, {u"职称"_s}},
        {u"籍贯"_s, {u"省份"_s}},
        {u"课程"_s, {u"名称"_s}},
        {u"授课对象"_s, {u"对象"_s}},
        {u"推广员"_s, {u"姓名"_s}},
        {u"顾问"_s, {u"姓名"_s}},
    };
}

// Every row of every table, in stored order, as text: what two databases are compared by.
QStringList dump(const QString &url)
{
    // A fixed connection name. dump opens and closes it within one call, so calls made one after
    // another can reuse the same name.
    const QString conn = u"tooltest-dump"_s;
    QStringList rows;
    {
        // The inner block ends the database handle and the query before closeDatabase runs, so
        // nothing on the connection outlives it.
        const QSqlDatabase db = openDatabase(url, conn);
        for (const auto &[table, columns] : expectedTables()) {
            // Ordering by tv_id gives insertion order, so two databases filled by the same steps
            // produce the same list row for row.
            QSqlQuery q = execute(db, u"SELECT * FROM "_s + SqlDialect::quote(table) + u" ORDER BY tv_id"_s);
            while (q.next()) {
                QStringList values;
                for (int c = 0; c < q.record().count(); ++c) {
                    const QVariant v = q.value(c);
                    // A date column may come back as a QDate or as text, depending on the driver.
                    // Both become ISO text, so one value compares equal either way; every other
                    // value uses QVariant's text form.
                    values << (v.metaType().id() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
                }
                if (table != u"用户"_s) // the password hash is salted anew by every init
                    rows << table + u": "_s + values.join(u'|');
            }
        }
    }
    // Runs only after the block above has destroyed every handle that used this connection name.
    closeDatabase(conn);
    return rows;
}

// Returns every row of an arbitrary query as raw QVariants. Because the values are copied into
// plain lists, the result stays usable after the private connection is closed.
QList<QVariantList> rowsOf(const QString &url, const QString &sql)
{
    const QString conn = u"tooltest-rows"_s;
    QList<QVariantList> rows;
    {
        // The QSqlDatabase returned by openDatabase is a temporary that dies with this statement,
        // while the query lives until the end of the block.
        QSqlQuery q = execute(openDatabase(url, conn), sql);
        while (q.next()) {
            QVariantList r;
            for (int c = 0; c < q.record().count(); ++c)
                r << q.value(c);
            rows << r;
        }
    }
    closeDatabase(conn);
    return rows;
}

// SHA-256 of the whole file, or an empty array when the path cannot be opened as a file.
// "Unchanged" checks therefore still compare equal for a missing file or a server URL.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The single int column that every engine-parameterised slot reads back with QFETCH(int, engine).
void addEngineColumn()
{
    QTest::addColumn<int>("engine");
}

} // namespace

// Each slot starts the built tavimor-db binary as a child process and judges it by exit code,
// stdout, stderr and the database contents afterwards. Qt Test calls a slot once for each row that
// its matching _data slot adds.
class TestTavimorDb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void initCreatesSchemaAndSeed_data();
    void initCreatesSchemaAndSeed();
    void initRefusesExisting_data();
    void initRefusesExisting();
    void initPasswordFromStdin();
    void initEmptyPasswordWarns();
    void verifyPasses_data();
    void verifyPasses();
    void verifyDetectsBrokenInvariant_data();
    void verifyDetectsBrokenInvariant();
    void verifyNotADatabase();
    void demoIsDeterministic_data();
    void demoIsDeterministic();
    void demoContinuesNumbers_data();
    void demoContinuesNumbers();
    void demoNeedsPeopleForRecords();
    void demoStopsAtTheLargestNumber_data();
    void demoStopsAtTheLargestNumber();
    void demoBulkLoadRebuildsIndexes_data();
    void demoBulkLoadRebuildsIndexes();
    void badInput_data();
    void badInput();
    void brokenDatabases_data();
    void brokenDatabases();
    void verifyLeavesJournalMode();
    void verifyFindsDuplicateLookupEntries_data();
    void verifyFindsDuplicateLookupEntries();
    void demoRefusesWhatVerifyRefuses_data();
    void demoRefusesWhatVerifyRefuses();
    void demoInParallel_data();
    void demoInParallel();
    void initRemovesFoldersItCreated();
    void lessonCommand_data();
    void lessonCommand();
    void timetableCommand_data();
    void timetableCommand();
    // These three data slots take one row per engine, like the other slots that call engineRows.
    void demoRunsLessonsAroundToday_data() { engineRows(); }
    void demoRunsLessonsAroundToday();
    void demoFillsPayments_data() { engineRows(); }
    void demoFillsPayments();
    void clashesCommand_data() { engineRows(); }
    void clashesCommand();

private:
    // Runs the tool with args and writes input to its stdin, then closes stdin. A command that
    // reads a password therefore meets end of input instead of waiting.
    Result run(const QStringList &args, const QByteArray &input = {}) const;
    // The same as the user "nobody", with a copy of the tool that nobody can reach.
    Result runAsNobody(const QStringList &args, QString *failure) const;
    // Adds the engine column and one row per available engine.
    static void engineRows();

    // Full path of the binary under test, set once in initTestCase from TAVIMOR_BIN_DIR.
    QString m_tool;
    // Temporary folder given to every run as HOME and XDG_DATA_HOME. It is removed when the test
    // object is destroyed.
    QTemporaryDir m_home;
};

// Rows exist only for the engines that TestDatabase::engines() reports, each tagged with the
// engine's name. An engine left out of that list simply adds no rows.
void TestTavimorDb::engineRows()
{
    addEngineColumn();
    for (TestDatabase::Engine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

Result TestTavimorDb::run(const QStringList &args, const QByteArray &input) const
{
    QProcess p;
    // Starts from the full environment of the test process and changes only the variables below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing may ever fall back on the user's real database.
    env.remove(u"TAVIMOR_DATABASE"_s);
    // Both variables point into the temporary home, so any per-user location the tool derives from
    // them lands there and not among the real user's files.
    env.insert(u"XDG_DATA_HOME"_s, m_home.path());
    env.insert(u"HOME"_s, m_home.path());
    p.setProcessEnvironment(env);
    p.start(m_tool, args);
    // If the binary cannot be started, an empty Result is returned, with exitCode -1 and no
    // output.
    if (!p.waitForStarted())
        return {};
    // stdin is written and then closed even when input is empty, so the tool always sees end of
    // file immediately after the given bytes.
    p.write(input);
    p.closeWriteChannel();
    // Ten minutes. Some demo runs here load fifty thousand students and records.
    p.waitForFinished(600'000);
    Result r;
    // A crash is reported as -1, not as whatever exit code QProcess happens to hold.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Result TestTavimorDb::runAsNobody(const QStringList &args, QString *failure) const
{
    // runuser switches users only for root. brokenDatabases asks for this path only when the
    // effective user is root.
    const QString runuser = QStandardPaths::findExecutable(u"runuser"_s);
    if (runuser.isEmpty()) {
        *failure = u"runuser is missing"_s;
        return {};
    }
    // Static: the folder and the copy are made once per test process and reused by later calls.
    // The folder is removed when the process ends.
    static QTemporaryDir reachable;
    const QString tool = reachable.filePath(u"tavimor-db"_s);
    // The copy is made only on the first call. Later calls find the file and skip straight to
    // running it.
    if (!QFile::exists(tool)) {
        // Adds read and execute for others to the owner's rights, so the user nobody can enter the
        // folder and reach the copy.
        QFile::setPermissions(reachable.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther);
        if (!QFile::copy(m_tool, tool)) {
            *failure = u"cannot copy the tool"_s;
            return {};
        }
        // The copy gets owner read, write and execute plus read and execute for others, so nobody
        // can run it.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadOther | QFile::ExeOther);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_DATA_HOME are not redirected here; only the database variable is removed.
    env.remove(u"TAVIMOR_DATABASE"_s);
    p.setProcessEnvironment(env);
    // The "--" ends runuser's own options, so the tool's arguments reach it unchanged.
    p.start(runuser, QStringList{u"-u"_s, u"nobody"_s, u"--"_s, tool} + args);
    // Two minutes. A timeout or start failure is reported through failure with QProcess's error
    // text and an empty Result.
    if (!p.waitForFinished(120'000)) {
        *failure = p.errorString();
        return {};
    }
    Result r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // In these tests the tool's own outcomes are exit codes 0, 1 and 2. A higher status is handed
    // back as a failure carrying stderr, which brokenDatabases turns into a skip instead of a test
    // failure.
    if (r.exitCode > 2)
        *failure = r.err;
    return r;
}

void TestTavimorDb::initTestCase()
{
    // The build must provide the folder holding the tool. Without it the whole test case stops
    // here.
    const QString dir = qEnvironmentVariable("TAVIMOR_BIN_DIR");
    QVERIFY2(!dir.isEmpty(), "TAVIMOR_BIN_DIR is not set");
    m_tool = dir + u"/tavimor-db"_s;
    // The message names the path, so a wrong TAVIMOR_BIN_DIR shows up directly in the failure.
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
    QVERIFY(m_home.isValid());
}

// --------------------------------------------------------------------------------------- init

void TestTavimorDb::initCreatesSchemaAndSeed_data()
{
    // One row per engine.
    engineRows();
}

// init on an empty target must produce every expected table with exact columns, counters at zero,
// one company row, a super user with a hashed password and full rights, and filled choice lists.
void TestTavimorDb::initCreatesSchemaAndSeed()
{
    QFETCH(int, engine);
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> pg;
    // The folder 新建 does not exist yet, so for SQLite init must also create the parent folders of
    // the file.
    QString url = dir.filePath(u"新建/jiajiao.db"_s);
    if (TestDatabase::Engine(engine) == TestDatabase::Engine::PostgreSQL) {
        // For the PostgreSQL row, init targets the URL of a TestDatabase made with
        // Content::Nothing instead of a file path.
        pg = std::make_unique<TestDatabase>(TestDatabase::Engine::PostgreSQL, TestDatabase::Content::Nothing);
        url = pg->url();
    }
    const Result r = run({u"init"_s, u"--database"_s, url, u"--admin-password"_s, u"admin-pw"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Applies only to a file. Of the six read and write bits, exactly owner read and owner write
    // may be set, which is mode 0600 for them. Execute bits are masked out and not checked.
    if (!pg)
        QCOMPARE(QFileInfo(url).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                 QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::ReadOwner | QFile::WriteOwner);

    const QString conn = u"tooltest-init"_s;
    {
        const QSqlDatabase db = openDatabase(url, conn);
        for (const auto &[table, columns] : expectedTables()) {
            // A table that is missing fails here with its name as the message.
            QVERIFY2(db.tables().contains(table), qPrintable(table));
            const QSqlRecord rec = db.record(table);
            QStringList actual;
            // Skips the tv_id and tv_version columns. Every other column must match the expected
            // list exactly, order included.
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i) != u"tv_id"_s && rec.fieldName(i) != u"tv_version"_s)
                    actual << rec.fieldName(i);
            QCOMPARE(actual, columns);
        }
        QSqlQuery counters = execute(db, u"SELECT \"编号\", \"值\" FROM \"计数器\" ORDER BY \"编号\""_s);
        QStringList seen;
        while (counters.next())
            seen << counters.value(0).toString() + u'=' + counters.value(1).toString();
        // Sorted by 编号, so S comes before T. Both counters start at zero after init.
        QCOMPARE(seen, (QStringList{u"S=0"_s, u"T=0"_s}));

        QSqlQuery company = execute(db, u"SELECT \"公司名称\", \"公司电话\" FROM \"公司信息\""_s);
        // Exactly one company row is required, with a non-empty name and phone. The second next()
        // must find nothing.
        QVERIFY(company.next());
        QVERIFY(!company.value(0).toString().isEmpty());
        QVERIFY(!company.value(1).toString().isEmpty());
        QVERIFY(!company.next());

        QSqlQuery user = execute(db, u"SELECT * FROM \"用户\" WHERE \"用户名\" = ?"_s, {u"超级管理员"_s});
        QVERIFY(user.next());
        const QString hash = user.value(u"密码"_s).toString();
        // The stored value must not be the plain password, must verify against it, and must reject
        // a one-letter change.
        QVERIFY(hash != u"admin-pw"_s);
        QVERIFY(verifyPassword(hash, u"admin-pw"_s));
        QVERIFY(!verifyPassword(hash, u"admin-pX"_s));
        // Entry 4 of expectedTables is 用户. mid(2) drops 用户名 and 密码 and leaves only the permission
        // flags, 25 of them.
        const QStringList userColumns = expectedTables().at(4).second;
        for (const QString &flag : userColumns.mid(2)) {
            const QVariant v = user.value(flag);
            // Each flag must be true and stored as "1" or "true". An integer or a boolean column
            // both pass, but any other value counts as a failure even if QVariant reads it as
            // true.
            QVERIFY2(v.toBool() && (v.toString() == u"1"_s || v.toString() == u"true"_s), qPrintable(flag));
        }

        QSqlQuery provinces = execute(db, u"SELECT \"省份\" FROM \"籍贯\""_s);
        QStringList places;
        while (provinces.next())
            places << provinces.value(0).toString();
        // Thirty-four rows and thirty-four distinct values, so no province repeats. The four named
        // entries must be among them.
        QCOMPARE(places.size(), 34);
        QCOMPARE(QSet<QString>(places.begin(), places.end()).size(), 34);
        for (const QString &p : {u"北京市"_s, u"新疆维吾尔自治区"_s, u"香港特别行政区"_s, u"台湾省"_s})
            QVERIFY2(places.contains(p), qPrintable(p));
        // Each of these choice lists only has to be non-empty after init. Their exact contents are
        // not checked.
        for (const QString &list : {u"学生年级"_s, u"员工年级"_s, u"员工专业"_s, u"职称"_s, u"课程"_s, u"授课对象"_s}) {
            QSqlQuery n = execute(db, u"SELECT count(*) FROM "_s + SqlDialect::quote(list));
            QVERIFY(n.next());
            QVERIFY2(n.value(0).toInt() > 0, qPrintable(list));
        }
    }
    closeDatabase(conn);
}

void TestTavimorDb::initRefusesExisting_data()
{
    // One row per engine against an init'ed database, plus two SQLite rows where the path already
    // holds a text file or an empty file.
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("database"); // an init'ed database, else a SQLite file holding `content`
    QTest::addColumn<QByteArray>("content");
    for (TestDatabase::Engine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e) + u" database"_s)) << int(e) << true << QByteArray();
    QTest::newRow("sqlite other file") << int(TestDatabase::Engine::SQLite) << false << QByteArray("not a database\n");
    QTest::newRow("sqlite empty file") << int(TestDatabase::Engine::SQLite) << false << QByteArray();
}

void TestTavimorDb::initRefusesExisting()
{
    QFETCH(int, engine);
    QFETCH(bool, database);
    QFETCH(QByteArray, content);
    std::unique_ptr<TestDatabase> existing;
    QTemporaryDir dir;
    QString url;
    if (database) {
        existing = std::make_unique<TestDatabase>(TestDatabase::Engine(engine));
        url = existing->url();
        // The company name is changed first, so a re-init that rewrote the seed data would be
        // visible in the check below.
        existing->exec(u"UPDATE \"公司信息\" SET \"公司名称\" = ?"_s, {u"原有公司"_s});
    } else {
        url = dir.filePath(u"jiajiao.db"_s);
        QFile f(url);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // For a server URL the hash is empty both before and after; there the company name check does
    // the work.
    const QByteArray before = fileHash(url);

    const Result r = run({u"init"_s, u"--database"_s, url, u"--admin-password"_s, u"other"_s});
    // Any non-zero exit code passes. Either wording of the refusal is accepted on stderr.
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains(u"init 不会改动"_s) || r.err.contains(u"不会改动已有"_s), qPrintable(r.err));
    if (existing)
        QCOMPARE(existing->scalar(u"SELECT \"公司名称\" FROM \"公司信息\""_s).toString(), u"原有公司"_s);
    else
        QCOMPARE(fileHash(url), before);
}

void TestTavimorDb::initPasswordFromStdin()
{
    QTemporaryDir dir;
    const QString url = dir.filePath(u"jiajiao.db"_s);
    // The password arrives on stdin with an inner space and a trailing newline. The stored hash
    // must verify against the text with the space kept and the newline gone.
    const Result r = run({u"init"_s, u"--database"_s, url}, "s3cret pass\n");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString conn = u"tooltest-pw"_s;
    QString hash;
    {
        // The first row of 用户 is taken as the super user, since init on a new file writes just
        // that one.
        QSqlQuery q = execute(openDatabase(url, conn), u"SELECT \"密码\" FROM \"用户\""_s);
        QVERIFY(q.next());
        hash = q.value(0).toString();
    }
    closeDatabase(conn);
    QVERIFY(verifyPassword(hash, u"s3cret pass"_s));

    // No password anywhere: nothing is created.
    const QString url2 = dir.filePath(u"second.db"_s);
    // No option and empty stdin: init must refuse and name the option on stderr.
    const Result none = run({u"init"_s, u"--database"_s, url2});
    QVERIFY(none.exitCode != 0);
    QVERIFY2(none.err.contains(u"--admin-password"_s), qPrintable(none.err));
    // The refusal comes before the file is made: no file is left behind.
    QVERIFY(!QFile::exists(url2));
}

void TestTavimorDb::initEmptyPasswordWarns()
{
    QTemporaryDir dir;
    const QString url = dir.filePath(u"jiajiao.db"_s);
    // An empty string given as the value is a password, not a missing value. init succeeds, but
    // stderr must carry the warning.
    const Result r = run({u"init"_s, u"--database"_s, url, u"--admin-password"_s, QString()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(u"警告"_s) && r.err.contains(u"空"_s), qPrintable(r.err));
    QVERIFY(QFile::exists(url));
}

// ------------------------------------------------------------------------------------- verify

void TestTavimorDb::verifyPasses_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("demo");
    // Two rows per engine: a freshly init'ed database, and the same after a small demo run.
    for (TestDatabase::Engine e : TestDatabase::engines()) {
        QTest::newRow(qPrintable(TestDatabase::engineName(e) + u" fresh"_s)) << int(e) << false;
        QTest::newRow(qPrintable(TestDatabase::engineName(e) + u" demo"_s)) << int(e) << true;
    }
}

void TestTavimorDb::verifyPasses()
{
    QFETCH(int, engine);
    QFETCH(bool, demo);
    TestDatabase db{TestDatabase::Engine(engine)};
    if (demo) {
        // Sixty students, twelve teachers and eighty records, so verify also sees data rows and
        // not only the seed.
        const Result d = run({u"demo"_s, u"--database"_s, db.url(), u"--students"_s, u"60"_s, u"--teachers"_s,
                              u"12"_s, u"--records"_s, u"80"_s});
        QVERIFY2(d.exitCode == 0, qPrintable(d.err));
    }
    const Result r = run({u"verify"_s, u"--database"_s, db.url()});
    // Any exit code other than 0 fails, with both output streams shown.
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY(!r.out.contains(u"FAIL"_s));
    // Counted at line starts with the two spaces the tool prints after OK.
    QCOMPARE(r.out.count(QRegularExpression(u"^OK  "_s, QRegularExpression::MultilineOption)), 14); // the opening and thirteen checks
}

void TestTavimorDb::verifyDetectsBrokenInvariant_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QStringList>("breakage");
    QTest::addColumn<QStringList>("failingChecks"); // exactly these, in the order they are printed
    // Row templates for one student or teacher. %1 is the number, inserted as text.
    const QString student = u"INSERT INTO \"客户资料表\" (\"编号\", \"学生姓名\") VALUES ('%1', '学生')"_s;
    const QString teacher = u"INSERT INTO \"员工表\" (\"编号\", \"姓名\") VALUES ('%1', '老师')"_s;
    // Each case breaks one thing and must fail exactly the listed checks. For "student counter
    // below highest", students 3 and 12 with counter S set to 9 give 9 < 12, which fails only that
    // check. For the teacher case, teacher 1 is added while counter T keeps its init value 0. For
    // the duplicate cases the counter is raised to the duplicated number, so only uniqueness
    // fails.
    const struct {
        const char *name;
        QStringList sql;
        QStringList checks;
    } cases[] = {
        {"missing counter S", {u"DELETE FROM \"计数器\" WHERE \"编号\" = 'S'"_s}, {u"计数器 S"_s, u"学生编号计数器"_s}},
        {"null counter T", {u"UPDATE \"计数器\" SET \"值\" = NULL WHERE \"编号\" = 'T'"_s}, {u"计数器 T"_s, u"老师编号计数器"_s}},
        {"student counter below highest",
         {student.arg(3), student.arg(12), u"UPDATE \"计数器\" SET \"值\" = 9 WHERE \"编号\" = 'S'"_s},
         {u"学生编号计数器"_s}},
        {"teacher counter below highest", {teacher.arg(1)}, {u"老师编号计数器"_s}},
        {"duplicate student number",
         {student.arg(2), student.arg(2), u"UPDATE \"计数器\" SET \"值\" = 2 WHERE \"编号\" = 'S'"_s},
         {u"学生编号唯一"_s}},
        {"duplicate teacher number",
         {teacher.arg(4), teacher.arg(4), u"UPDATE \"计数器\" SET \"值\" = 4 WHERE \"编号\" = 'T'"_s},
         {u"老师编号唯一"_s}},
        {"two company rows",
         {u"INSERT INTO \"公司信息\" (\"公司名称\", \"公司电话\") VALUES ('第二家', '123')"_s}, {u"公司信息"_s}},
        {"company phone empty", {u"UPDATE \"公司信息\" SET \"公司电话\" = ''"_s}, {u"公司信息"_s}},
        {"missing super user", {u"DELETE FROM \"用户\" WHERE \"用户名\" = '超级管理员'"_s}, {u"超级管理员"_s}},
        {"missing table", {u"DROP TABLE \"顾问\""_s}, {u"数据表"_s}},
        {"lesson in no state",
         {u"INSERT INTO tv_lessons (record_id, planned_date, planned_start, state) VALUES (1, '2026-12-07', 600, '完成')"_s},
         {u"课程记录"_s}},
    };
    // Every case runs for every engine. The SQLite-only row then adds student 1 with counter S at
    // 1, so every other check passes. It also rewrites the stored index definition through
    // writable_schema to name 学校, while the entries on disk were built from 学生姓名.
    for (TestDatabase::Engine e : TestDatabase::engines())
        for (const auto &c : cases)
            QTest::newRow(qPrintable(TestDatabase::engineName(e) + u' ' + QString::fromLatin1(c.name)))
                << int(e) << c.sql << c.checks;
    // An index whose entries no longer match its definition: only the engine's own check sees it.
    QTest::newRow("sqlite index out of step")
        << int(TestDatabase::Engine::SQLite)
        << QStringList{student.arg(1), u"UPDATE \"计数器\" SET \"值\" = 1 WHERE \"编号\" = 'S'"_s,
                       u"PRAGMA writable_schema = ON"_s,
                       u"UPDATE sqlite_master SET sql = replace(sql, '(\"学生姓名\")', '(\"学校\")') "
                       "WHERE type = 'index' AND tbl_name = '客户资料表'"_s}
        << QStringList{u"完整性检查"_s};
}

void TestTavimorDb::verifyDetectsBrokenInvariant()
{
    QFETCH(int, engine);
    QFETCH(QStringList, breakage);
    QFETCH(QStringList, failingChecks);
    TestDatabase db{TestDatabase::Engine(engine)};
    {
        // The connection is closed before the tool starts, so the tool sees the committed changes
        // and this process holds no open handle.
        const QString conn = u"tooltest-break"_s;
        {
            const QSqlDatabase c = openDatabase(db.url(), conn);
            for (const QString &sql : breakage)
                execute(c, sql);
        }
        closeDatabase(conn);
    }
    const Result r = run({u"verify"_s, u"--database"_s, db.url()});
    // verify must exit non-zero; stdout is shown if it does not.
    QVERIFY2(r.exitCode != 0, qPrintable(r.out));
    QStringList failed;
    // Captures the check name: everything after "FAIL  " up to the first full-width colon. This is
    // the text compared with failingChecks, in printed order.
    const QRegularExpression failLine(u"^FAIL  ([^：]+)："_s, QRegularExpression::MultilineOption);
    for (auto it = failLine.globalMatch(r.out); it.hasNext();)
        failed << it.next().captured(1);
    QCOMPARE(failed, failingChecks);
    // stderr must state how many checks failed. For "missing counter S" that number is two.
    QVERIFY(r.err.contains(u"%1 项检查没有通过"_s.arg(failingChecks.size())));
}

void TestTavimorDb::verifyNotADatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"jiajiao.db"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x': a non-empty file without a SQLite header.
    f.write(QByteArray(4096, 'x'));
    f.close();
    const Result r = run({u"verify"_s, u"--database"_s, path});
    QVERIFY(r.exitCode != 0);
    // Opening the database is itself reported as the first check on stdout, and here it is the one
    // that fails.
    QVERIFY2(r.out.startsWith(u"FAIL  打开数据库"_s), qPrintable(r.out));
    QVERIFY2(r.err.contains(u"不是数据库文件"_s), qPrintable(r.err));
}

// --------------------------------------------------------------------------------------- demo

void TestTavimorDb::demoIsDeterministic_data()
{
    engineRows();
}

// The same seed must give identical contents, and another seed different ones. The generated
// values must look like what the editors write, and the result must pass verify.
void TestTavimorDb::demoIsDeterministic()
{
    QFETCH(int, engine);
    const auto e = TestDatabase::Engine(engine);
    // Enough rows for several full batches and a shorter last one in every table.
    const QStringList sizes{u"--students"_s, u"1303"_s, u"--teachers"_s, u"97"_s, u"--records"_s, u"401"_s};
    // Databases a and b get seed 42, c gets 43, all with the same sizes.
    TestDatabase a{e}, b{e}, c{e};
    for (auto [db, seed] : {std::pair{&a, u"42"_s}, std::pair{&b, u"42"_s}, std::pair{&c, u"43"_s}}) {
        const Result r = run(QStringList{u"demo"_s, u"--database"_s, db->url(), u"--seed"_s, seed} + sizes);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
    const QStringList dumpA = dump(a.url());
    // a and b must match row for row. c only has to differ somewhere.
    QCOMPARE(dumpA, dump(b.url()));
    QVERIFY(dumpA != dump(c.url()));

    // The databases start with both counters at zero, so after the run the counters stand at the
    // requested counts.
    QCOMPARE(a.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'S'"_s).toLongLong(), 1303);
    QCOMPARE(a.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'T'"_s).toLongLong(), 97);

    // Numbers 1..N as decimal text, each once.
    for (const auto &[table, n] : {std::pair{u"客户资料表"_s, 1303}, std::pair{u"员工表"_s, 97}}) {
        // Student numbers are decimal text from 1 to 1303 in insertion order: the first row holds
        // "1" and the last "1303". The same holds for teachers with 97.
        const auto numbers = rowsOf(a.url(), u"SELECT \"编号\" FROM "_s + SqlDialect::quote(table) + u" ORDER BY tv_id"_s);
        QCOMPARE(numbers.size(), n);
        for (int i = 0; i < n; ++i)
            QCOMPARE(numbers.at(i).first().toString(), QString::number(i + 1));
    }

    // Every teaching record ties an existing student and teacher and copies their names and phones.
    QCOMPARE(a.scalar(u"SELECT count(*) FROM \"授课记录\" r JOIN \"客户资料表\" s ON s.\"编号\" = r.\"学生编号\" "
                      "AND s.\"学生姓名\" = r.\"学生姓名\" AND s.\"联系电话\" = r.\"学生联系电话\" "
                      "JOIN \"员工表\" t ON t.\"编号\" = r.\"老师编号\" AND t.\"姓名\" = r.\"老师姓名\" "
                      "AND t.\"现居电话\" = r.\"老师联系电话\""_s)
                 .toLongLong(),
             401);

    // The generated values look like what the editors write.
    QSet<QString> subjects;
    // Known subjects are read from the 课程 list, so generated subjects are checked against what the
    // database offers.
    for (const auto &row : rowsOf(a.url(), u"SELECT \"名称\" FROM \"课程\""_s))
        subjects << row.first().toString();
    // One time slot per line: weekday, period, hour, full-width colon and "00", then 至 and the
    // same for the end. An example is "星期一下午4：00至下午6：00".
    const QRegularExpression slot(u"^星期[天一二三四五六](早上|上午|中午|下午|晚上)\\d+：00至(早上|上午|中午|下午|晚上)\\d+：00$"_s);
    const QRegularExpression digits(u"^[0-9]+$"_s);
    QSet<int> years;
    const auto students = rowsOf(a.url(), u"SELECT \"性别\", \"辅导科目\", \"辅导时间\", \"联系电话\", \"手机号码\", "
                                          "\"登记日期\", \"学生姓名\" FROM \"客户资料表\""_s);
    for (const auto &s : students) {
        QVERIFY(s.at(0).toString() == u"男"_s || s.at(0).toString() == u"女"_s);
        // Several subjects are joined with '|', and each one must be in the 课程 list.
        for (const QString &subject : s.at(1).toString().split(u'|'))
            QVERIFY2(subjects.contains(subject), qPrintable(s.at(1).toString()));
        // Several slots are joined with newlines, and each line must match the whole pattern.
        for (const QString &line : s.at(2).toString().split(u'\n'))
            QVERIFY2(slot.match(line).hasMatch(), qPrintable(line));
        // The contact phone is digits only. The mobile may be NULL, but an empty string fails,
        // since the pattern needs at least one digit.
        QVERIFY(digits.match(s.at(3).toString()).hasMatch());
        QVERIFY(s.at(4).isNull() || digits.match(s.at(4).toString()).hasMatch());
        // The registration date may arrive as a QDate or as yyyy-MM-dd text. Either way it must be
        // a valid date.
        const QDate d = s.at(5).metaType().id() == QMetaType::QDate
                            ? s.at(5).toDate()
                            : QDate::fromString(s.at(5).toString(), u"yyyy-MM-dd"_s);
        QVERIFY2(d.isValid(), qPrintable(s.at(5).toString()));
        years << d.year();
        QVERIFY(s.at(6).toString().size() >= 2);
    }
    // The registration dates must spread over at least ten different years across the 1303
    // students.
    QVERIFY(years.size() >= 10);

    const QStringList relations{u"爸爸"_s, u"妈妈"_s, u"爷爷"_s, u"奶奶"_s, u"哥哥"_s,
                                u"姐姐"_s, u"弟弟"_s, u"妹妹"_s, u"叔叔"_s, u"阿姨"_s};
    for (const auto &t : rowsOf(a.url(), u"SELECT \"成员1称呼\", \"成员1职称\", \"成员1单位电话\", \"身份证号\", "
                                         "\"擅长科目\" FROM \"员工表\""_s)) {
        // The first member's relation must come from the ten listed words. Title must be non-empty
        // and the work phone digits only.
        QVERIFY2(relations.contains(t.at(0).toString()), qPrintable(t.at(0).toString()));
        QVERIFY(!t.at(1).toString().isEmpty());
        QVERIFY(digits.match(t.at(2).toString()).hasMatch());
        // The ID number is exactly eighteen characters, all digits.
        QCOMPARE(t.at(3).toString().size(), 18);
        QVERIFY(digits.match(t.at(3).toString()).hasMatch());
        // No blank on either side of a '|' separator in the teacher's subjects.
        QVERIFY(!t.at(4).toString().contains(u" |"_s) && !t.at(4).toString().contains(u"| "_s));
    }

    // The generated database must also pass every verify check.
    const Result v = run({u"verify"_s, u"--database"_s, a.url()});
    QVERIFY2(v.exitCode == 0, qPrintable(v.out));
}

void TestTavimorDb::demoContinuesNumbers_data()
{
    engineRows();
}

void TestTavimorDb::demoContinuesNumbers()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    // Starting state: one existing student numbered 41, counter S at 41, counter T at 7, and no
    // teacher rows.
    db.exec(u"INSERT INTO \"客户资料表\" (\"编号\", \"学生姓名\", \"联系电话\") VALUES ('41', '原有学生', '123')"_s);
    db.exec(u"UPDATE \"计数器\" SET \"值\" = 41 WHERE \"编号\" = 'S'"_s);
    db.exec(u"UPDATE \"计数器\" SET \"值\" = 7 WHERE \"编号\" = 'T'"_s);
    // Two rounds with seeds 0 and 1, each adding 5 students, 2 teachers and 3 records.
    for (int round = 0; round < 2; ++round) {
        const Result r = run({u"demo"_s, u"--database"_s, db.url(), u"--students"_s, u"5"_s, u"--teachers"_s, u"2"_s,
                              u"--records"_s, u"3"_s, u"--seed"_s, QString::number(round)});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
    // 41 + 5 + 5 = 51. Numbers continue from the counter, round after round.
    QCOMPARE(db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'S'"_s).toLongLong(), 51);
    // 7 + 2 + 2 = 11.
    QCOMPARE(db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'T'"_s).toLongLong(), 11);
    QStringList numbers;
    for (const auto &row : rowsOf(db.url(), u"SELECT \"编号\" FROM \"客户资料表\" ORDER BY tv_id"_s))
        numbers << row.first().toString();
    // The existing 41 stays first, and new numbers start right after the counter, so 42 to 51
    // follow without a gap or a reuse.
    QCOMPARE(numbers, (QStringList{u"41"_s, u"42"_s, u"43"_s, u"44"_s, u"45"_s, u"46"_s, u"47"_s, u"48"_s,
                                   u"49"_s, u"50"_s, u"51"_s}));
    QStringList teachers;
    for (const auto &row : rowsOf(db.url(), u"SELECT \"编号\" FROM \"员工表\" ORDER BY tv_id"_s))
        teachers << row.first().toString();
    // No teacher row existed, so the first new teacher takes 8, the number after counter T, and
    // not 1.
    QCOMPARE(teachers, (QStringList{u"8"_s, u"9"_s, u"10"_s, u"11"_s}));
    // Three records per round.
    QCOMPARE(db.scalar(u"SELECT count(*) FROM \"授课记录\""_s).toLongLong(), 6);
    const Result v = run({u"verify"_s, u"--database"_s, db.url()});
    QVERIFY2(v.exitCode == 0, qPrintable(v.out));
}

void TestTavimorDb::demoNeedsPeopleForRecords()
{
    // Records but no teachers anywhere: refused, and nothing of the run stays (counters included),
    // nor is any range of numbers reported as written.
    TestDatabase db;
    const Result r = run({u"demo"_s, u"--database"_s, db.url(), u"--students"_s, u"3"_s, u"--teachers"_s, u"0"_s,
                          u"--records"_s, u"5"_s});
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains(u"无法生成授课记录"_s), qPrintable(r.err));
    // Neither stream may report numbers as issued. A message with a range starting at 1 on stderr
    // would fail this check.
    QVERIFY2(!r.out.contains(u"编号"_s) && !r.err.contains(u"编号 1 至"_s), qPrintable(r.out + r.err));
    QCOMPARE(db.scalar(u"SELECT count(*) FROM \"客户资料表\""_s).toLongLong(), 0);
    // Counter S is back at 0, so the three students' numbers were not consumed.
    QCOMPARE(db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'S'"_s).toLongLong(), 0);
}

void TestTavimorDb::demoStopsAtTheLargestNumber_data()
{
    addEngineColumn();
    // The value stored in counter S before the run.
    QTest::addColumn<qint64>("counter");
    for (TestDatabase::Engine e : TestDatabase::engines()) {
        const QString n = TestDatabase::engineName(e);
        // Three numbers left while five are requested. The second row puts the counter two below
        // qint64's maximum, where adding five would overflow.
        QTest::newRow(qPrintable(n + u" three left"_s)) << int(e) << kLargestNumber - 3;
        QTest::newRow(qPrintable(n + u" near the engine's end"_s))
            << int(e) << std::numeric_limits<qint64>::max() - 2;
    }
}

// Five students when the counter has fewer numbers left: refused in words, nothing written, the
// counter where it was (not wrapped round, not a floating-point value).
void TestTavimorDb::demoStopsAtTheLargestNumber()
{
    QFETCH(int, engine);
    QFETCH(qint64, counter);
    TestDatabase db{TestDatabase::Engine(engine)};
    // The counter is bound as a qint64, so the full 64-bit value is stored.
    db.exec(u"UPDATE \"计数器\" SET \"值\" = ? WHERE \"编号\" = 'S'"_s, {counter});
    const Result r = run({u"demo"_s, u"--database"_s, db.url(), u"--students"_s, u"5"_s, u"--teachers"_s,
                          u"0"_s, u"--records"_s, u"0"_s});
    // Exit code exactly 1; stderr must say that five numbers are not available.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"不够 5 个"_s), qPrintable(r.err));
    QCOMPARE(db.scalar(u"SELECT count(*) FROM \"客户资料表\""_s).toLongLong(), 0);
    // Compared as text, so a wrapped or floating-point value would show. With the second row,
    // 9223372036854775805 must come back digit for digit.
    QCOMPARE(db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'S'"_s).toString(),
             QString::number(counter));
}

void TestTavimorDb::demoBulkLoadRebuildsIndexes_data()
{
    engineRows();
}

void TestTavimorDb::demoBulkLoadRebuildsIndexes()
{
    // Large loads drop a table's indexes and build them again: afterwards they are all there,
    // with the same definitions, and the engine finds them consistent.
    QFETCH(int, engine);
    // The index query below depends on the engine.
    const auto e = TestDatabase::Engine(engine);
    TestDatabase db{e};
    // For SQLite: name and SQL of every index that has SQL text, which leaves out the automatic
    // ones SQLite makes for constraints, whose sql is NULL. For PostgreSQL: the definitions of the
    // indexes in the current schema, by name.
    const QString indexes = e == TestDatabase::Engine::SQLite
                                ? u"SELECT name || ' ' || sql FROM sqlite_master WHERE type = 'index' "
                                  "AND sql IS NOT NULL ORDER BY name"_s
                                : u"SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                  "ORDER BY indexname"_s;
    const auto before = rowsOf(db.url(), indexes);
    // At least twelve indexes must exist before the run, so the comparison afterwards has
    // something to check.
    QVERIFY(before.size() >= 12);
    // Fifty thousand students and fifty thousand records, with only five teachers.
    const Result r = run({u"demo"_s, u"--database"_s, db.url(), u"--students"_s, u"50000"_s, u"--teachers"_s, u"5"_s,
                          u"--records"_s, u"50000"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The same indexes with the same definitions, in the same order.
    QCOMPARE(rowsOf(db.url(), indexes), before);
    QCOMPARE(db.scalar(u"SELECT count(*) FROM \"授课记录\""_s).toLongLong(), 50000);
    // Passing verify also covers the engine's own integrity check of the rebuilt indexes.
    const Result v = run({u"verify"_s, u"--database"_s, db.url()});
    QVERIFY2(v.exitCode == 0, qPrintable(v.out));
}

// ---------------------------------------------------------------------------------- bad input

void TestTavimorDb::badInput_data()
{
    QTest::addColumn<QStringList>("args"); // @db: an init'ed database, @missing, @garbage, @bare: no tables
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // on stderr (or stdout for help)
    // The three counts demo requires, appended to rows that test something else.
    const QStringList counts{u"--students"_s, u"1"_s, u"--teachers"_s, u"1"_s, u"--records"_s, u"1"_s};
    // Usage errors exit with 2, problems with the database with 1, and help with 0.
    QTest::newRow("no command") << QStringList{} << 2 << u"用法"_s;
    QTest::newRow("unknown command") << QStringList{u"frob"_s} << 2 << u"没有“frob”这个命令"_s;
    QTest::newRow("unknown option") << QStringList{u"verify"_s, u"--frob"_s, u"1"_s} << 2 << u"没有选项“--frob”"_s;
    QTest::newRow("stray argument") << QStringList{u"verify"_s, u"@db"_s} << 2 << u"多余的参数"_s;
    QTest::newRow("missing value") << QStringList{u"init"_s, u"--database"_s} << 2 << u"--database 后面缺少值"_s;
    // A value that starts with "--" is taken as the next option, so --database reports a missing
    // value instead of treating --admin-password as a path.
    QTest::newRow("option as value") << QStringList{u"init"_s, u"--database"_s, u"--admin-password"_s, u"x"_s} << 2
                                     << u"--database 后面缺少值"_s;
    QTest::newRow("not a number") << QStringList{u"demo"_s, u"--database"_s, u"@db"_s, u"--students"_s, u"many"_s,
                                                 u"--teachers"_s, u"1"_s, u"--records"_s, u"0"_s}
                                  << 2 << u"--students 的值“many”不对"_s;
    QTest::newRow("negative count") << QStringList{u"demo"_s, u"--database"_s, u"@db"_s, u"--students"_s, u"-1"_s,
                                                   u"--teachers"_s, u"1"_s, u"--records"_s, u"0"_s}
                                    << 2 << u"--students 的值“-1”不对"_s;
    QTest::newRow("bad seed") << QStringList{u"demo"_s, u"--database"_s, u"@db"_s, u"--seed"_s, u"x"_s} + counts << 2
                              << u"--seed"_s;
    // --teachers is left out and must be named as required.
    QTest::newRow("missing count") << QStringList{u"demo"_s, u"--database"_s, u"@db"_s, u"--students"_s, u"1"_s,
                                                  u"--records"_s, u"0"_s}
                                   << 2 << u"需要选项 --teachers"_s;
    QTest::newRow("demo missing file") << QStringList{u"demo"_s, u"--database"_s, u"@missing"_s} + counts << 1
                                       << u"找不到数据库文件"_s;
    QTest::newRow("verify missing file") << QStringList{u"verify"_s, u"--database"_s, u"@missing"_s} << 1
                                         << u"找不到数据库文件"_s;
    QTest::newRow("demo not a database") << QStringList{u"demo"_s, u"--database"_s, u"@garbage"_s} + counts << 1
                                         << u"不是数据库文件"_s;
    // An empty file opens as an empty SQLite database, so the tool reaches the check for its
    // tables and asks for init.
    QTest::newRow("demo without tables") << QStringList{u"demo"_s, u"--database"_s, u"@bare"_s} + counts << 1
                                         << u"请先用 tavimor-db init"_s;
    // Loopback port 1 with a URL user and password. The connection has to fail and be reported.
    QTest::newRow("unreachable server")
        << QStringList{u"verify"_s, u"--database"_s, u"postgresql://nobody:pw@127.0.0.1:1/none"_s} << 1
        << u"无法连接数据库"_s;
    QTest::newRow("init unreachable server")
        << QStringList{u"init"_s, u"--database"_s, u"postgresql://nobody:pw@127.0.0.1:1/none"_s,
                       u"--admin-password"_s, u"x"_s}
        << 1 << u"无法连接数据库"_s;
    // A PostgreSQL URL without a host counts as an invalid address.
    QTest::newRow("malformed url") << QStringList{u"verify"_s, u"--database"_s, u"postgresql:///nohost"_s} << 1
                                   << u"数据库地址"_s;
    // --ics is refused together with --all, and together with --week below; both are usage errors.
    QTest::newRow("calendar of the agency")
        << QStringList{u"timetable"_s, u"--all"_s, u"--ics"_s, u"@missing"_s, u"--database"_s, u"@db"_s} << 2
        << u"--ics 写的是一个人的课"_s;
    QTest::newRow("calendar of one week")
        << QStringList{u"timetable"_s, u"--teacher"_s, u"1"_s,          u"--week"_s, u"2026-03-09"_s,
                       u"--ics"_s,     u"@missing"_s,  u"--database"_s, u"@db"_s}
        << 2 << u"不和 --csv、--week 一起用"_s;
    QTest::newRow("bad demo day") << QStringList{u"demo"_s, u"--database"_s, u"@db"_s, u"--today"_s,
                                                 u"2026-13-01"_s} +
                                         counts
                                  << 2 << u"--today 的值“2026-13-01”不是日期"_s;
    QTest::newRow("bad week") << QStringList{u"timetable"_s, u"--all"_s,      u"--week"_s,
                                             u"9.3.2026"_s,  u"--database"_s, u"@db"_s}
                              << 2 << u"--week 的值“9.3.2026”不是日期"_s;
    QTest::newRow("timetable of nobody") << QStringList{u"timetable"_s, u"--database"_s, u"@db"_s} << 2
                                         << u"请给出 --teacher 编号、--student 编号或 --all 中的一个"_s;
    // Help goes to stdout with exit code 0, so the check reads stdout in that case.
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << u"verify"_s;
    QTest::newRow("command help") << QStringList{u"demo"_s, u"--help"_s} << 0 << u"--students N"_s;
}

void TestTavimorDb::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // A default TestDatabase stands in for @db. Its hash is taken so that no row of the table
    // changes it.
    TestDatabase db;
    QTemporaryDir dir;
    const QString garbage = dir.filePath(u"garbage.db"_s);
    {
        QFile f(garbage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 2048 bytes of 'g': a non-empty file that is not a database.
        f.write(QByteArray(2048, 'g'));
    }
    const QString bare = dir.filePath(u"bare.db"_s);
    QFile(bare).open(QIODevice::WriteOnly); // an empty file is an empty SQLite database
    // Taken before the run, so any write to the init'ed database by a refused command would show.
    const QByteArray before = fileHash(db.url());
    // Each argument has every placeholder replaced where it appears.
    for (QString &a : args) {
        a.replace(u"@db"_s, db.url());
        a.replace(u"@missing"_s, dir.filePath(u"missing.db"_s));
        a.replace(u"@garbage"_s, garbage);
        a.replace(u"@bare"_s, bare);
    }
    const Result r = run(args);
    QCOMPARE(r.exitCode, exitCode);
    // A successful run, only help here, is judged by stdout; a refused one by stderr.
    const QString shown = exitCode == 0 ? r.out : r.err;
    QVERIFY2(shown.contains(message), qPrintable(shown));
    // No command may create the missing file it was pointed at.
    QVERIFY(!QFile::exists(dir.filePath(u"missing.db"_s)));
    QCOMPARE(fileHash(db.url()), before);
}

// ------------------------------------------------------------------------------ broken databases

void TestTavimorDb::brokenDatabases_data()
{
    using Spoil = TestDatabase::Spoil;
    QTest::addColumn<int>("engine");
    // The Spoil value is stored as an int for the data table and converted back in the test.
    QTest::addColumn<int>("spoil"); // a TestDatabase::Spoil
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected"); // %1: the database as messages show it

    // Message prefix shared by most refusals. %1 is the database as messages show it.
    const QString open = u"无法打开数据库 %1："_s;
    struct Kind {
        Spoil how;
        QString refusal; // of every command that opens the database to work on it
        QString verify;  // what verify says of it
    };
    // Damage only a SQLite file can have. A read-only file blocks work commands, but verify passes
    // on it.
    const QList<Kind> sqliteKinds{
        {Spoil::ZeroBytes, open + u"这是一个空文件"_s, open + u"这是一个空文件"_s},
        {Spoil::Text, open + u"这个文件不是数据库文件"_s, open + u"这个文件不是数据库文件"_s},
        {Spoil::Truncated, open + u"数据库文件不完整"_s, open + u"数据库文件不完整"_s},
        // verify only reads: it works for anyone who may read the file.
        {Spoil::ReadOnly, open + u"数据库是只读的，本系统无法写入（当前用户“nobody”对这个文件没有写权限）"_s,
         u"全部检查通过"_s},
    };
    // A missing table or a missing column, on any engine. Verify reports these as a failed 数据表
    // check.
    const QList<Kind> anyKinds{
        {Spoil::MissingTable, open + u"缺少数据表“用户”"_s, u"FAIL  数据表：缺少数据表“用户”"_s},
        {Spoil::MissingColumn, open + u"数据表“客户资料表”缺少列“顾问”"_s,
         u"FAIL  数据表：数据表“客户资料表”缺少列“顾问”"_s},
    };
    // Bad addresses. verify is empty here, so every command, verify included, must show the same
    // refusal.
    const QList<Kind> addresses{
        {Spoil::UnreachableServer, u"无法连接数据库 %1：连不上数据库服务器"_s, {}},
        {Spoil::MalformedAddress, u"数据库地址 %1 无效"_s, {}},
        {Spoil::RefusedLogin, u"无法连接数据库 %1：服务器拒绝登录"_s, {}},
    };
    // Adds three rows for one kind on one engine: init, demo and verify.
    auto rows = [&](TestDatabase::Engine e, const Kind &k) {
        const QString tag = TestDatabase::engineName(e) + u' ' + TestDatabase::spoilName(k.how) + u' ';
        // For a SQLite kind that comes before UnreachableServer in the Spoil order, something
        // already sits at the path, so init answers that it exists. A PostgreSQL missing table
        // instead gives 中已经有本系统的数据表, and an address kind gives its refusal.
        const bool file = e == TestDatabase::Engine::SQLite && k.how < Spoil::UnreachableServer;
        // init never touches what exists; demo refuses what the program refuses; verify reports.
        QTest::newRow(qPrintable(tag + u"init"_s)) << int(e) << int(k.how) << u"init"_s
                                                   << (file                 ? u"%1 已经存在"_s
                                                       : k.verify.isEmpty() ? k.refusal
                                                                            : u"中已经有本系统的数据表"_s);
        QTest::newRow(qPrintable(tag + u"demo"_s)) << int(e) << int(k.how) << u"demo"_s << k.refusal;
        QTest::newRow(qPrintable(tag + u"verify"_s))
            << int(e) << int(k.how) << u"verify"_s << (k.verify.isEmpty() ? k.refusal : k.verify);
    };
    // The file kinds run for SQLite only, and the table and column kinds for every engine.
    for (const Kind &k : sqliteKinds)
        rows(TestDatabase::Engine::SQLite, k);
    for (TestDatabase::Engine e : TestDatabase::engines())
        for (const Kind &k : anyKinds)
            rows(e, k);
    // PostgreSQL read-only has its own wording and is added only when that engine is available.
    if (TestDatabase::engines().contains(TestDatabase::Engine::PostgreSQL))
        rows(TestDatabase::Engine::PostgreSQL,
             {Spoil::ReadOnly, open + u"数据库是只读的，本系统无法写入（这个数据库或用户被设置为只读）"_s,
              u"全部检查通过"_s});
    for (const Kind &k : addresses) {
        // A refused login needs a server, so it runs on PostgreSQL and is skipped without one. The
        // other address kinds run on SQLite rows.
        const bool server = k.how == Spoil::RefusedLogin;
        if (server && !TestDatabase::engines().contains(TestDatabase::Engine::PostgreSQL))
            continue;
        rows(server ? TestDatabase::Engine::PostgreSQL : TestDatabase::Engine::SQLite, k);
    }
}

void TestTavimorDb::brokenDatabases()
{
    QFETCH(int, engine);
    QFETCH(int, spoil);
    QFETCH(QString, command);
    QFETCH(QString, expected);
    TestDatabase db{TestDatabase::Engine(engine)};
    const auto how = TestDatabase::Spoil(spoil);
    // Damages the database and returns the URL the commands are to use.
    const QString url = db.spoil(how);
    // Only a read-only SQLite file is run as nobody, since root can write a file whatever its
    // permissions.
    const bool asNobody = how == TestDatabase::Spoil::ReadOnly && db.engine() == TestDatabase::Engine::SQLite;
    // runuser needs root, so without it the row is skipped.
    if (asNobody && geteuid() != 0)
        QSKIP("needs root to run a command as another user");
    // The checksum and the list of files beside the database are both taken before the run.
    // Afterwards neither may differ, so no journal or lock file may be left behind.
    const QByteArray before = db.checksum();
    const QStringList besideBefore = db.filesBeside();

    QStringList args{command, u"--database"_s, url};
    // demo needs its three counts, and init its password, so that each reaches the database and is
    // not stopped earlier as a usage error.
    if (command == u"demo"_s)
        args << u"--students"_s << u"2"_s << u"--teachers"_s << u"2"_s << u"--records"_s << u"2"_s;
    if (command == u"init"_s)
        args << u"--admin-password"_s << u"pw"_s;
    Result r;
    if (asNobody) {
        QString failure;
        r = runAsNobody(args, &failure);
        // Any trouble running as nobody skips the row with its reason, instead of failing it.
        if (!failure.isEmpty())
            QSKIP(qPrintable(u"cannot run as nobody: "_s + failure));
    } else {
        r = run(args);
    }
    // For a malformed address, messages show the redacted text. Otherwise they show the parsed
    // URL's display form.
    const QString where = how == TestDatabase::Spoil::MalformedAddress ? DatabaseUrl::redact(url)
                                                                       : DatabaseUrl::parse(url).display();
    // The expected text may be on either stream.
    const QString shown = r.out + r.err;
    QVERIFY2(shown.contains(expected.arg(where)), qPrintable(shown));
    // Only the read-only verify rows expect 全部检查通过, and only they expect exit code 0; every
    // refusal exits with 1.
    QCOMPARE(r.exitCode, expected == u"全部检查通过"_s ? 0 : 1);
    // Where the refusal is one finding among others, the message still names the database.
    QVERIFY2(r.exitCode == 0 || r.err.contains(where), qPrintable(r.err));
    // The password TestDatabase puts into server URLs must appear on neither stream.
    QVERIFY2(!shown.contains(QString::fromLatin1(TestDatabase::kSecret)), qPrintable(shown));
    QCOMPARE(db.checksum(), before);
    QCOMPARE(db.filesBeside(), besideBefore);
}

// verify reads a rollback-journal database as it is; demo, which writes anyway, may switch it.
void TestTavimorDb::verifyLeavesJournalMode()
{
    TestDatabase db;
    // Switches to a rollback journal first, so a later switch by the tool can be seen in the file
    // header.
    db.exec(u"PRAGMA journal_mode = DELETE"_s);
    // Reads bytes 18 and 19 of the SQLite header, the write and read format versions: 1 and 1 for
    // a rollback journal, 2 and 2 for WAL.
    auto journalMode = [&] {
        QFile f(db.url());
        f.open(QIODevice::ReadOnly);
        return f.read(20).mid(18, 2);
    };
    const QByteArray before = db.checksum();
    const Result v = run({u"verify"_s, u"--database"_s, db.url()});
    QVERIFY2(v.exitCode == 0, qPrintable(v.out + v.err));
    // verify must leave the file's bytes unchanged.
    QCOMPARE(db.checksum(), before);
    QCOMPARE(journalMode(), QByteArray("\x01\x01"));
    // No journal or WAL file is left beside the database.
    QCOMPARE(db.filesBeside(), QStringList());
    const Result d = run({u"demo"_s, u"--database"_s, db.url(), u"--students"_s, u"1"_s, u"--teachers"_s,
                          u"1"_s, u"--records"_s, u"1"_s});
    QVERIFY2(d.exitCode == 0, qPrintable(d.err));
    // After demo, both header bytes are 2, meaning WAL.
    QCOMPARE(journalMode(), QByteArray("\x02\x02"));
}

void TestTavimorDb::verifyFindsDuplicateLookupEntries_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("finding"); // empty: verify passes
    // Three rows per engine: a text repeated twice, one repeated three times, and near-identical
    // texts that must not count as repeats.
    for (TestDatabase::Engine e : TestDatabase::engines()) {
        const QString n = TestDatabase::engineName(e) + u' ';
        // Only one 数学 is added, so a finding of two rows means the seeded 课程 list already holds
        // one.
        QTest::newRow(qPrintable(n + u"same text twice"_s))
            << int(e) << u"课程"_s << QStringList{u"数学"_s} << u"课程“数学”（2 行）"_s;
        QTest::newRow(qPrintable(n + u"three times in a list without starters"_s))
            << int(e) << u"顾问"_s << QStringList{u"王芳"_s, u"王芳"_s, u"王芳"_s} << u"顾问“王芳”（3 行）"_s;
        // A leading or trailing blank, or full-width letters, make a different text. verify must
        // pass.
        QTest::newRow(qPrintable(n + u"a blank or a different width is another text"_s))
            << int(e) << u"课程"_s << QStringList{u" 数学"_s, u"数学 "_s, u"ｍａｔｈ"_s, u"math"_s}
            << QString();
    }
}

void TestTavimorDb::verifyFindsDuplicateLookupEntries()
{
    QFETCH(int, engine);
    QFETCH(QString, table);
    QFETCH(QStringList, added);
    QFETCH(QString, finding);
    TestDatabase db{TestDatabase::Engine(engine)};
    // 课程 keeps its entries in 名称; 顾问, the other table used here, keeps them in 姓名.
    const QString column = table == u"课程"_s ? u"名称"_s : u"姓名"_s;
    for (const QString &v : added)
        db.exec(u"INSERT INTO "_s + SqlDialect::quote(table) + u" ("_s + SqlDialect::quote(column) +
                    u") VALUES (?)"_s,
                {v});
    const Result r = run({u"verify"_s, u"--database"_s, db.url()});
    // An empty finding means verify must pass, and nothing else is checked.
    if (finding.isEmpty()) {
        QVERIFY2(r.exitCode == 0, qPrintable(r.out));
        return;
    }
    QCOMPARE(r.exitCode, 1);
    // The full wording, with the count of repeated entries and the row count in brackets, must
    // appear on stdout.
    QVERIFY2(r.out.contains(u"FAIL  选择列表无重复：1 个选择项重复："_s + finding), qPrintable(r.out));
}

void TestTavimorDb::demoRefusesWhatVerifyRefuses_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QStringList>("breakage");
    QTest::addColumn<QString>("finding");
    // Three breakages per engine that verify rejects. demo must reject each one the same way.
    for (TestDatabase::Engine e : TestDatabase::engines()) {
        const QString n = TestDatabase::engineName(e) + u' ';
        // Numbers would be issued twice.
        QTest::newRow(qPrintable(n + u"counter behind"_s))
            << int(e)
            << QStringList{u"INSERT INTO \"客户资料表\" (\"编号\", \"学生姓名\") VALUES ('7', '甲')"_s}
            << u"学生编号计数器：计数器 = 0，最大编号 = 7"_s;
        // Deleting every user removes the super user, so verify's 超级管理员 check fails.
        QTest::newRow(qPrintable(n + u"no super user"_s)) << int(e) << QStringList{u"DELETE FROM \"用户\""_s}
                                                          << u"超级管理员：没有用户名为“超级管理员”的用户"_s;
        QTest::newRow(qPrintable(n + u"duplicate lookup entry"_s))
            << int(e) << QStringList{u"INSERT INTO \"职称\" (\"职称\") VALUES ('教师')"_s}
            << u"选择列表无重复：1 个选择项重复：职称“教师”（2 行）"_s;
    }
}

void TestTavimorDb::demoRefusesWhatVerifyRefuses()
{
    QFETCH(int, engine);
    QFETCH(QStringList, breakage);
    QFETCH(QString, finding);
    TestDatabase db{TestDatabase::Engine(engine)};
    for (const QString &sql : breakage)
        db.exec(sql);
    // The checksum is taken after the breakage, so only what the two runs do is compared.
    const QByteArray before = db.checksum();
    const Result v = run({u"verify"_s, u"--database"_s, db.url()});
    // verify runs first and has to exit with 1, so demo is tested only on a database verify really
    // rejects.
    QCOMPARE(v.exitCode, 1);
    const Result d = run({u"demo"_s, u"--database"_s, db.url(), u"--students"_s, u"5"_s, u"--teachers"_s,
                          u"5"_s, u"--records"_s, u"5"_s});
    QCOMPARE(d.exitCode, 1);
    // stderr names the database and states that nothing was written. It also carries the same
    // finding text verify prints, such as counter 0 against highest number 7.
    QVERIFY2(d.err.contains(u"数据库 %1 没有通过检查，demo 没有写入任何数据"_s.arg(
                 DatabaseUrl::parse(db.url()).display())) &&
                 d.err.contains(finding),
             qPrintable(d.err));
    // No numbers may be reported as issued on stdout.
    QVERIFY(!d.out.contains(u"编号"_s));
    QCOMPARE(db.checksum(), before);
}

void TestTavimorDb::demoInParallel_data()
{
    engineRows();
}

void TestTavimorDb::demoInParallel()
{
    // Several demos at once on a database without promoters and consultants: each list is filled
    // once, every run's numbers are its own, and the result passes verify.
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    // Four demo runs on the same database, each with its own seed from 1 to 4.
    constexpr int kRuns = 4;
    QList<QProcess *> runs;
    for (int i = 0; i < kRuns; ++i) {
        // Parented to this object, but each process is deleted once it has been checked.
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"TAVIMOR_DATABASE"_s);
        p->setProcessEnvironment(env);
        // All four are started before any wait, so their work on the database overlaps.
        p->start(m_tool, {u"demo"_s, u"--database"_s, db.url(), u"--students"_s, u"20"_s, u"--teachers"_s,
                          u"5"_s, u"--records"_s, u"10"_s, u"--seed"_s, QString::number(i + 1)});
        runs << p;
    }
    for (QProcess *p : std::as_const(runs)) {
        QVERIFY(p->waitForFinished(300'000));
        // Every run must exit normally with code 0. On failure its stderr is shown.
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                 p->readAllStandardError().constData());
        delete p;
    }
    // Fixed counts that do not grow with kRuns: the runs did not fill these lists once each.
    QCOMPARE(db.scalar(u"SELECT count(*) FROM \"推广员\""_s).toLongLong(), 6);
    QCOMPARE(db.scalar(u"SELECT count(*) FROM \"顾问\""_s).toLongLong(), 4);
    // Four runs of twenty students give eighty distinct numbers, so no number was issued twice.
    QCOMPARE(db.scalar(u"SELECT count(DISTINCT \"编号\") FROM \"客户资料表\""_s).toLongLong(), 20 * kRuns);
    const Result v = run({u"verify"_s, u"--database"_s, db.url()});
    QVERIFY2(v.exitCode == 0, qPrintable(v.out));
}

void TestTavimorDb::initRemovesFoldersItCreated()
{
    // The folders are made, then the file cannot be (its name is longer than any file system
    // allows): the folders go again, and nothing else changes.
    QTemporaryDir dir;
    // Two new folders, then a 300-character file name plus ".db".
    const QString url = dir.filePath(u"一/二/"_s + QString(300, u'x') + u".db"_s);
    const Result r = run({u"init"_s, u"--database"_s, url, u"--admin-password"_s, u"pw"_s});
    // Exit code exactly 1, with the message that the database could not be created.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"无法建立数据库"_s), qPrintable(r.err));
    // The temporary folder must be empty afterwards, hidden entries included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// ------------------------------------------------------------------- timetable, lesson, clashes

namespace
{

// Teaching records whose lessons start on Monday 2026-03-02, written straight in; returns their
// keys as "@r1".."@r6" for the arguments.
//   r1 数学 student 5, teacher 2: Mondays 16:00–18:00, 4 lessons
//   r2 英语 student 5, teacher 2: Wednesdays 16:00–17:00 and 19:00–20:00, 10 lessons
//   r3 数学 student 6, teacher 2: Mondays 17:00–19:00 (teacher 2 twice with r1)
//   r4 物理 student 7, teacher 3: times nobody can read
//   r5 物理 student 5, teacher 4: Wednesdays 19:30–20:30 (student 5 twice with r2)
//   r6 化学 student 6, teacher 2: Mondays 18:00–20:00 (r3's teacher and student; touches r1)
QHash<QString, QString> addLessonRecords(const TestDatabase &db)
{
    // Each entry holds student number, student name, teacher number, teacher name, subject, time
    // text and lesson count, in that order. The quotes in one teacher name exercise CSV quoting in
    // timetableCommand.
    const QList<QStringList> records{
        {u"5"_s, u"张三"_s, u"2"_s, u"刘老师"_s, u"数学"_s, u"星期一下午4：00至下午6：00"_s, u"4"_s},
        {u"5"_s, u"张三"_s, u"2"_s, u"刘老师"_s, u"英语"_s,
         u"星期三下午4：00至下午5：00星期三晚上7：00至晚上8：00"_s, u"10"_s},
        {u"6"_s, u"李四"_s, u"2"_s, u"刘老师"_s, u"数学"_s, u"星期一下午5：00至晚上7：00"_s, u"4"_s},
        {u"7"_s, u"王五"_s, u"3"_s, u"陈老师"_s, u"物理"_s, u"随便什么时候"_s, u"4"_s},
        {u"5"_s, u"张三"_s, u"4"_s, u"周\"小\"老师"_s, u"物理"_s, u"星期三晚上7：30至晚上8：30"_s, u"4"_s},
        {u"6"_s, u"李四"_s, u"2"_s, u"刘老师"_s, u"化学"_s, u"星期一下午6：00至晚上8：00"_s, u"4"_s},
    };
    QHash<QString, QString> keys;
    for (const QStringList &r : records) {
        // Written straight into the table with the same first-lesson date for every record,
        // bypassing the tool.
        db.insert(u"授课记录"_s, {QVariantMap{{u"学生编号"_s, r[0]},
                                              {u"学生姓名"_s, r[1]},
                                              {u"老师编号"_s, r[2]},
                                              {u"老师姓名"_s, r[3]},
                                              {u"授课科目"_s, r[4]},
                                              {u"授课时间"_s, r[5]},
                                              {u"首次时间"_s, u"2026-03-02"_s},
                                              {u"授课次数"_s, r[6]}}});
        // After each insert, @rN takes the largest tv_id. This relies on tv_id growing with each
        // insert. keys.size()+1 gives 1 for the first record and 6 for the last.
        keys.insert(u"@r"_s + QString::number(keys.size() + 1),
                    db.scalar(u"SELECT max(tv_id) FROM \"授课记录\""_s).toString());
    }
    return keys;
}

// Replaces every key inside every text. The order of hash iteration does not matter, because no
// key @r1 to @r6 or @me is contained in another.
QStringList withKeys(QStringList texts, const QHash<QString, QString> &keys)
{
    for (QString &t : texts)
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            t.replace(it.key(), it.value());
    return texts;
}

QString cellOf(const QVariant &v)
{
    // NULL becomes an empty cell, so a joined row shows an empty field between two bars.
    if (v.isNull())
        return {};
    // QDate values become ISO text, and everything else uses QVariant's text form.
    return v.metaType().id() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
}

// The recorded lessons as "record|planned day|planned start|state|day|start|minutes|by|reason|user".
QStringList recordedLessons(const QString &url)
{
    // For a held lesson with no canceller and no reason, the joined row has two empty fields, as
    // in "…|120|||小王".
    QStringList out;
    for (const QVariantList &row :
         rowsOf(url, u"SELECT record_id, planned_date, planned_start, state, lesson_date, lesson_start, "
                     "lesson_minutes, cancelled_by, reason, recorded_by FROM tv_lessons ORDER BY tv_id"_s)) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << cellOf(v);
        out << cells.join(u'|');
    }
    return out;
}

// Everything a lesson command may write: the lessons, the history and the records.
QStringList lessonTablesDump(const QString &url)
{
    QStringList out;
    // The two tv_ tables and the teaching record table, whose Chinese name must be quoted in the
    // SQL.
    for (const QString &table : {u"tv_lessons"_s, u"tv_history"_s, u"\"授课记录\""_s})
        for (const QVariantList &row : rowsOf(url, u"SELECT * FROM "_s + table + u" ORDER BY tv_id"_s)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << cellOf(v);
            out << table + u": "_s + cells.join(u'|');
        }
    return out;
}

// The login name of the effective user, or an empty string if the system has no entry for it. A
// lesson recorded without --user must name this user.
QString systemUser()
{
    const passwd *pw = getpwuid(geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

} // namespace

void TestTavimorDb::lessonCommand_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QStringList>("before"); // a lesson command run first, or none
    QTest::addColumn<QStringList>("args");   // after "lesson", with --database and @r1.. keys
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");     // on stdout when it succeeds, else on stderr
    QTest::addColumn<QStringList>("lessons"); // recordedLessons() afterwards; @me: the system user

    // One case: an optional command run first, the command under test, its expected exit code and
    // message, and the lessons recorded afterwards.
    struct Case {
        const char *name;
        QStringList before, args;
        int exitCode;
        QString message;
        QStringList lessons;
    };
    // Record r1 by key, with 小王 as the user written into the lesson.
    const QStringList r1{u"--record"_s, u"@r1"_s, u"--user"_s, u"小王"_s};
    const QStringList r2{u"--record"_s, u"@r2"_s, u"--user"_s, u"小王"_s};
    // The Monday one week after r1's first lesson, which is its second planned lesson.
    const QStringList onMonday{u"--date"_s, u"2026-03-09"_s};
    // planned_start is in minutes since midnight: 16:00 gives 16 × 60 = 960. 120 minutes covers
    // 16:00 to 18:00, and the canceller and reason are empty.
    const QString heldR1 = u"@r1|2026-03-09|960|上课|2026-03-09|960|120|||小王"_s;
    // Worked values: --start 16:30 gives 990 with 90 minutes; slot 19:00 gives 1140. A move to
    // 18:00 gives 1080 and keeps 120 minutes. The "before" date is the Monday before the first
    // lesson, and the "after" date is the fifth Monday, past r1's four lessons. Student 5 with
    // teacher 2 matches both r1 and r2. A move to 23:00 plus 120 minutes would cross midnight.
    const QList<Case> cases{
        {"held", {}, QStringList{u"held"_s} + r1 + onMonday, 0, u"已记录上课"_s, {heldR1}},
        {"held at another time",
         {},
         QStringList{u"held"_s} + r1 + onMonday +
             QStringList{u"--start"_s, u"16:30"_s, u"--minutes"_s, u"90"_s},
         0,
         u"已记录上课"_s,
         {u"@r1|2026-03-09|960|上课|2026-03-09|990|90|||小王"_s}},
        {"record named by its people",
         {},
         QStringList{u"held"_s, u"--student"_s, u"5"_s, u"--teacher"_s, u"2"_s, u"--subject"_s, u"数学"_s,
                     u"--user"_s, u"小王"_s} +
             onMonday,
         0,
         u"记录 @r1"_s,
         {heldR1}},
        {"second lesson of a day",
         {},
         QStringList{u"held"_s} + r2 + QStringList{u"--date"_s, u"2026-03-04"_s, u"--slot"_s, u"19:00"_s},
         0,
         u"已记录上课"_s,
         {u"@r2|2026-03-04|1140|上课|2026-03-04|1140|60|||小王"_s}},
        {"cancel",
         {},
         QStringList{u"cancel"_s} + r1 + onMonday +
             QStringList{u"--by"_s, u"老师"_s, u"--reason"_s, u"出差"_s},
         0,
         u"已记录取消"_s,
         {u"@r1|2026-03-09|960|取消|||120|老师|出差|小王"_s}},
        {"move",
         {},
         QStringList{u"move"_s} + r1 + onMonday + QStringList{u"--to"_s, u"2026-03-10T18:00"_s},
         0,
         u"调到 2026-03-10 18:00"_s,
         {u"@r1|2026-03-09|960|调课|2026-03-10|1080|120|||小王"_s}},
        {"held after a move",
         QStringList{u"move"_s} + r1 + onMonday + QStringList{u"--to"_s, u"2026-03-10T18:00"_s},
         QStringList{u"held"_s} + r1 + onMonday,
         0,
         u"已记录上课"_s,
         {heldR1}},
        {"undo",
         QStringList{u"held"_s} + r1 + onMonday,
         QStringList{u"undo"_s} + r1 + onMonday,
         0,
         u"已记录撤销"_s,
         {}},
        {"user by default",
         {},
         QStringList{u"held"_s, u"--record"_s, u"@r1"_s} + onMonday,
         0,
         u"已记录上课"_s,
         {u"@r1|2026-03-09|960|上课|2026-03-09|960|120|||@me"_s}},
        // Refused: nothing written.
        {"no lesson that day",
         {},
         QStringList{u"held"_s} + r1 + QStringList{u"--date"_s, u"2026-03-10"_s},
         1,
         u"2026-03-10（星期二）没有计划的课"_s,
         {}},
        {"before the first lesson",
         {},
         QStringList{u"held"_s} + r1 + QStringList{u"--date"_s, u"2026-02-23"_s},
         1,
         u"没有计划的课"_s,
         {}},
        {"after the last lesson",
         {},
         QStringList{u"held"_s} + r1 + QStringList{u"--date"_s, u"2026-03-30"_s},
         1,
         u"没有计划的课"_s,
         {}},
        {"several records of the people",
         {},
         QStringList{u"held"_s, u"--student"_s, u"5"_s, u"--teacher"_s, u"2"_s} + onMonday,
         1,
         u"有 2 条授课记录"_s,
         {}},
        {"no record of the people",
         {},
         QStringList{u"held"_s, u"--student"_s, u"9"_s, u"--teacher"_s, u"2"_s} + onMonday,
         1,
         u"学生 9 和老师 2没有授课记录"_s,
         {}},
        {"no record of that key",
         {},
         QStringList{u"held"_s, u"--record"_s, u"999999"_s} + onMonday,
         1,
         u"没有这条授课记录"_s,
         {}},
        {"two lessons and no slot",
         {},
         QStringList{u"held"_s} + r2 + QStringList{u"--date"_s, u"2026-03-04"_s},
         1,
         u"请指明是哪一节"_s,
         {}},
        {"slot not planned",
         {},
         QStringList{u"held"_s} + r2 + QStringList{u"--date"_s, u"2026-03-04"_s, u"--slot"_s, u"18:00"_s},
         1,
         u"没有按计划 18:00 开始的课"_s,
         {}},
        {"unplannable record",
         {},
         QStringList{u"held"_s, u"--record"_s, u"@r4"_s, u"--date"_s, u"2026-03-02"_s},
         1,
         u"无法排课"_s,
         {}},
        {"bad date",
         {},
         QStringList{u"held"_s} + r1 + QStringList{u"--date"_s, u"2026-02-30"_s},
         2,
         u"--date 的值“2026-02-30”不是日期"_s,
         {}},
        {"bad slot",
         {},
         QStringList{u"held"_s} + r1 + onMonday + QStringList{u"--slot"_s, u"25:00"_s},
         2,
         u"--slot 的值“25:00”不是时间"_s,
         {}},
        {"bad start",
         {},
         QStringList{u"held"_s} + r1 + onMonday + QStringList{u"--start"_s, u"4pm"_s},
         2,
         u"--start 的值“4pm”不是时间"_s,
         {}},
        {"bad move target",
         {},
         QStringList{u"move"_s} + r1 + onMonday + QStringList{u"--to"_s, u"2026-03-10 18:00"_s},
         2,
         u"--to 的值“2026-03-10 18:00”不对"_s,
         {}},
        {"move past midnight",
         {},
         QStringList{u"move"_s} + r1 + onMonday + QStringList{u"--to"_s, u"2026-03-10T23:00"_s},
         1,
         u"不能跨过当天的晚上12：00"_s,
         {}},
        {"move without a target", {}, QStringList{u"move"_s} + r1 + onMonday, 2, u"调课需要 --to"_s, {}},
        {"cancel without who", {}, QStringList{u"cancel"_s} + r1 + onMonday, 2, u"取消需要 --by"_s, {}},
        {"cancel by someone else",
         {},
         QStringList{u"cancel"_s} + r1 + onMonday + QStringList{u"--by"_s, u"家长"_s},
         1,
         u"请说明是谁取消的课"_s,
         {}},
        {"option of another kind",
         {},
         QStringList{u"held"_s} + r1 + onMonday + QStringList{u"--by"_s, u"学生"_s},
         2,
         u"选项 --by 不用于这种记录"_s,
         {}},
        {"record and people",
         {},
         QStringList{u"held"_s} + r1 + onMonday + QStringList{u"--student"_s, u"5"_s},
         2,
         u"只用一种"_s,
         {}},
        {"unknown kind", {}, QStringList{u"frob"_s} + r1 + onMonday, 2, u"没有“frob”这种记录"_s, {}},
        {"undo of nothing", {}, QStringList{u"undo"_s} + r1 + onMonday, 1, u"没有记录过，不用撤销"_s, {}},
        {"empty user",
         {},
         QStringList{u"held"_s, u"--record"_s, u"@r1"_s, u"--user"_s, u" "_s} + onMonday,
         2,
         u"用户名是空的"_s,
         {}},
        {"undo of a held lesson on another day",
         QStringList{u"held"_s} + r1 + onMonday,
         QStringList{u"undo"_s} + r1 + QStringList{u"--date"_s, u"2026-03-16"_s},
         1,
         u"不用撤销"_s,
         {heldR1}},
    };
    // Every case runs for every engine, tagged "engine: case".
    for (TestDatabase::Engine e : TestDatabase::engines())
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(TestDatabase::engineName(e)), c.name)
                << int(e) << c.before << c.args << c.exitCode << c.message << c.lessons;
}

void TestTavimorDb::lessonCommand()
{
    QFETCH(int, engine);
    QFETCH(QStringList, before);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QStringList, lessons);
    TestDatabase db{TestDatabase::Engine(engine)};
    // The record keys are added first, so @r1 and the others can be replaced in all texts.
    QHash<QString, QString> keys = addLessonRecords(db);
    const QStringList database{u"--database"_s, db.url()};
    if (!before.isEmpty()) {
        // The preparing command has to succeed, or the row fails before the command under test
        // runs.
        const Result r = run(QStringList{u"lesson"_s} + withKeys(before, keys) + database);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
    // Snapshot of every table a lesson command may write, to prove that a refused command changes
    // nothing.
    const QStringList tablesBefore = lessonTablesDump(db.url());
    const QString historyCount = u"SELECT count(*) FROM tv_history WHERE table_name = 'tv_lessons'"_s;
    // Only history rows for tv_lessons are counted.
    const int historyBefore = db.scalar(historyCount).toInt();
    const Result r = run(QStringList{u"lesson"_s} + withKeys(args, keys) + database);
    QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
    const QString shown = exitCode == 0 ? r.out : r.err;
    // The expected message has its keys replaced too, so "记录 @r1" becomes the real key.
    QVERIFY2(shown.contains(withKeys({message}, keys).first()), qPrintable(shown));
    // @me is added only here, because it appears only in the expected lessons.
    keys.insert(u"@me"_s, systemUser());
    // The recorded lessons must equal the list exactly. An empty list means none at all.
    QCOMPARE(recordedLessons(db.url()), withKeys(lessons, keys));
    if (exitCode != 0) {
        // On a refusal the lessons, their history and the records are unchanged.
        QCOMPARE(lessonTablesDump(db.url()), tablesBefore);
    } else {
        // The change comes with its history.
        QVERIFY(db.scalar(historyCount).toInt() > historyBefore);
    }
}

void TestTavimorDb::timetableCommand_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QStringList>("args"); // after "timetable"
    QTest::addColumn<QStringList>("out");  // stdout's lines (with --csv), or pieces it holds
    QTest::addColumn<QString>("err");      // a piece of stderr, or "" for nothing on it

    // What the agency recorded of Monday 2026-03-09 (see the fixture in timetableCommand).
    const QString header = u"日期,开始,结束,状态,科目,学生编号,学生姓名,老师编号,老师姓名,记录"_s;
    // A Wednesday. The timetable covers the Monday to Sunday week around the given day, as the
    // listing case's title shows.
    const QString week = u"2026-03-11"_s;
    struct Case {
        const char *name;
        QStringList args, out;
        QString err;
    };
    // In the teacher case, r3 is cancelled at 17:00–19:00 and r6 held at 18:30–20:00, which is
    // 18:30 plus 90 minutes. r1 appears on the Tuesday at 18:00 as moved, and r2 twice on the
    // Wednesday. The week asked for by its Sunday is the fixture's first week, where all lessons
    // are still planned. The listing case counts five lessons.
    const QList<Case> cases{
        {"teacher",
         {u"--teacher"_s, u"2"_s, u"--week"_s, week, u"--csv"_s},
         {header, u"2026-03-09,17:00,19:00,取消,数学,6,李四,2,刘老师,@r3"_s,
          u"2026-03-09,18:30,20:00,上课,化学,6,李四,2,刘老师,@r6"_s,
          u"2026-03-10,18:00,20:00,调课,数学,5,张三,2,刘老师,@r1"_s,
          u"2026-03-11,16:00,17:00,计划,英语,5,张三,2,刘老师,@r2"_s,
          u"2026-03-11,19:00,20:00,计划,英语,5,张三,2,刘老师,@r2"_s},
         {}},
        {"student, quoted name",
         {u"--student"_s, u"5"_s, u"--week"_s, u"2026-03-15"_s, u"--csv"_s},
         {header, u"2026-03-10,18:00,20:00,调课,数学,5,张三,2,刘老师,@r1"_s,
          u"2026-03-11,16:00,17:00,计划,英语,5,张三,2,刘老师,@r2"_s,
          u"2026-03-11,19:00,20:00,计划,英语,5,张三,2,刘老师,@r2"_s,
          u"2026-03-11,19:30,20:30,计划,物理,5,张三,4,\"周\"\"小\"\"老师\",@r5"_s},
         {}},
        {"one subject",
         {u"--all"_s, u"--subject"_s, u"数学"_s, u"--week"_s, u"2026-03-09"_s, u"--csv"_s},
         {header, u"2026-03-09,17:00,19:00,取消,数学,6,李四,2,刘老师,@r3"_s,
          u"2026-03-10,18:00,20:00,调课,数学,5,张三,2,刘老师,@r1"_s},
         {}},
        {"the week before the moved lesson's own",
         {u"--teacher"_s, u"2"_s, u"--week"_s, u"2026-03-08"_s, u"--csv"_s},
         {header, u"2026-03-02,16:00,18:00,计划,数学,5,张三,2,刘老师,@r1"_s,
          u"2026-03-02,17:00,19:00,计划,数学,6,李四,2,刘老师,@r3"_s,
          u"2026-03-02,18:00,20:00,计划,化学,6,李四,2,刘老师,@r6"_s,
          u"2026-03-04,16:00,17:00,计划,英语,5,张三,2,刘老师,@r2"_s,
          u"2026-03-04,19:00,20:00,计划,英语,5,张三,2,刘老师,@r2"_s},
         {}},
        {"unplannable records on stderr",
         {u"--all"_s, u"--week"_s, week, u"--csv"_s},
         {header, u"2026-03-09,17:00,19:00,取消,数学,6,李四,2,刘老师,@r3"_s,
          u"2026-03-09,18:30,20:00,上课,化学,6,李四,2,刘老师,@r6"_s,
          u"2026-03-10,18:00,20:00,调课,数学,5,张三,2,刘老师,@r1"_s,
          u"2026-03-11,16:00,17:00,计划,英语,5,张三,2,刘老师,@r2"_s,
          u"2026-03-11,19:00,20:00,计划,英语,5,张三,2,刘老师,@r2"_s,
          u"2026-03-11,19:30,20:30,计划,物理,5,张三,4,\"周\"\"小\"\"老师\",@r5"_s},
         u"无法排课：记录 @r4：物理，学生 王五（7），老师 陈老师（3），授课时间“随便什么时候”"_s},
        {"listing",
         {u"--teacher"_s, u"2"_s, u"--week"_s, week},
         {u"老师 2的课程表，2026-03-09 星期一 至 2026-03-15 星期日"_s, u"2026-03-10 星期二"_s,
          u"18:00–20:00  调课  数学  学生 张三（5）  老师 刘老师（2）  记录 @r1（原定 2026-03-09 16:00）"_s,
          u"17:00–19:00  取消  数学  学生 李四（6）  老师 刘老师（2）  记录 @r3（学生取消：“病了”）"_s,
          u"共 5 节课。"_s},
         {}},
        {"calendar file",
         {u"--teacher"_s, u"2"_s, u"--ics"_s, u"@ics"_s},
         {u"已把老师 2的 7 个日程写入"_s},
         {}},
        {"the week printed",
         {u"--teacher"_s, u"2"_s, u"--week"_s, week, u"--out"_s, u"@pdf"_s},
         {u"课程表 老师 2 2026-03-09"_s}, // no such teacher row: the number alone
         {}},
        {"a week without lessons",
         {u"--teacher"_s, u"2"_s, u"--week"_s, u"2027-01-01"_s},
         {u"这一周没有课。"_s},
         {}},
    };
    // Every case runs for every engine.
    for (TestDatabase::Engine e : TestDatabase::engines())
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(TestDatabase::engineName(e)), c.name)
                << int(e) << c.args << c.out << c.err;
}

void TestTavimorDb::timetableCommand()
{
    QFETCH(int, engine);
    QFETCH(QStringList, args);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    TestDatabase db{TestDatabase::Engine(engine)};
    // Each run starts from a fresh database holding the six records of addLessonRecords.
    const QHash<QString, QString> keys = addLessonRecords(db);
    const QStringList database{u"--database"_s, db.url()};
    // Monday 2026-03-09: r1 moved to Tuesday 18:00, r3 cancelled, r6 held late and short.
    for (const QStringList &lesson :
         {QStringList{u"move"_s, u"--record"_s, u"@r1"_s, u"--to"_s, u"2026-03-10T18:00"_s},
          QStringList{u"cancel"_s, u"--record"_s, u"@r3"_s, u"--by"_s, u"学生"_s, u"--reason"_s, u"病了"_s},
          QStringList{u"held"_s, u"--record"_s, u"@r6"_s, u"--start"_s, u"18:30"_s, u"--minutes"_s,
                      u"90"_s}}) {
        // Each of the three commands is dated to the same Monday, the fixture's second one.
        const Result r = run(QStringList{u"lesson"_s} + withKeys(lesson, keys) + database +
                             QStringList{u"--date"_s, u"2026-03-09"_s});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
    QTemporaryDir dir;
    const QString ics = dir.filePath(u"课程.ics"_s);
    const QString pdf = dir.filePath(u"课程表.pdf"_s);
    // The placeholders are replaced with files in a fresh temporary folder.
    args.replaceInStrings(u"@ics"_s, ics);
    args.replaceInStrings(u"@pdf"_s, pdf);
    const Result r = run(QStringList{u"timetable"_s} + args + database);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    if (args.contains(pdf)) {
        // One landscape page with the week's lessons (the page itself is drawn by test_lessons).
        QProcess info;
        // Requires the pdfinfo program to be installed.
        info.start(u"pdfinfo"_s, {pdf});
        QVERIFY(info.waitForFinished(30000));
        const QString said = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(said.contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), qPrintable(said));
        // A4 landscape measured in points; either rounding of the size passes.
        QVERIFY2(said.contains(u"841.89 x 595.276"_s) || said.contains(u"842 x 595"_s), qPrintable(said));
    }
    if (args.contains(ics)) {
        // The whole plan: each weekly slot once (read back in detail by test_lessons).
        QFile f(ics);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray calendar = f.readAll();
        // The file must start with the calendar header. Lines end with CR LF, as iCalendar
        // requires.
        QVERIFY(calendar.startsWith("BEGIN:VCALENDAR\r\n"));
        // Three pieces must appear. The exclusion at 17:00 on that Monday matches r3's cancelled
        // lesson, and COUNT=5 matches r2's ten lessons spread over two weekly slots.
        for (const char *piece : {"SUMMARY:化学 · 李四\r\n", "RRULE:FREQ=WEEKLY;COUNT=5\r\n",
                                  "EXDATE;TZID=Asia/Shanghai:20260309T170000\r\n"})
            QVERIFY2(calendar.contains(piece), piece);
    }
    // With --csv, the whole of stdout is compared line by line. Otherwise each expected piece only
    // has to appear somewhere.
    if (args.contains(u"--csv"_s)) {
        // RFC 4180: every line ends with CR LF.
        QVERIFY(r.out.endsWith(u"\r\n"_s));
        // Splitting on CR LF and skipping empty parts drops the empty piece after the final line
        // ending.
        QCOMPARE(r.out.split(u"\r\n"_s, Qt::SkipEmptyParts), withKeys(out, keys));
    } else {
        for (const QString &piece : withKeys(out, keys))
            QVERIFY2(r.out.contains(piece), qPrintable(piece + u"\n----\n"_s + r.out));
    }
    // An empty expectation requires stderr to be empty, not merely to lack some text.
    if (err.isEmpty())
        QCOMPARE(r.err, QString());
    else
        QVERIFY2(r.err.contains(withKeys({err}, keys).first()), qPrintable(r.err));
}

void TestTavimorDb::clashesCommand()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    const QStringList database{u"--database"_s, db.url()};
    // None yet: still exit status 0.
    Result r = run(QStringList{u"clashes"_s} + database);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u"没有冲突的授课记录"_s), qPrintable(r.out));

    const QHash<QString, QString> keys = addLessonRecords(db);
    r = run(QStringList{u"clashes"_s, u"--csv"_s} + database);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // r1 (16–18) and r3 (17–19) overlap from 17:00 to 18:00 with the same teacher. r3 and r6
    // (18–20) overlap from 18:00 to 19:00 with both teacher and student. r1 and r6 only touch at
    // 18:00, so they are not listed. r2's 19–20 and r5 overlap from 19:30 to 20:00 with the same
    // student. r4's unreadable time gives no clash.
    QCOMPARE(r.out.split(u"\r\n"_s, Qt::SkipEmptyParts),
             withKeys({u"星期,开始,结束,记录1,学生编号1,老师编号1,记录2,学生编号2,老师编号2,重复"_s,
                       u"星期一,17:00,18:00,@r1,5,2,@r3,6,2,老师"_s,
                       u"星期一,18:00,19:00,@r3,6,2,@r6,6,2,老师和学生"_s,
                       u"星期三,19:30,20:00,@r2,5,2,@r5,5,4,学生"_s},
                      keys));
    r = run(QStringList{u"clashes"_s} + database);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The plain listing names both records and their people, followed by the total of three.
    QVERIFY2(
        r.out.contains(
            withKeys(
                {u"星期一 17:00–18:00  记录 @r1（学生 5，老师 2）与记录 @r3（学生 6，老师 2）：老师重复排课"_s},
                keys)
                .first()),
        qPrintable(r.out));
    QVERIFY2(r.out.contains(u"共 3 处冲突。"_s), qPrintable(r.out));
}

void TestTavimorDb::demoRunsLessonsAroundToday()
{
    QFETCH(int, engine);
    const auto e = TestDatabase::Engine(engine);
    // a and b use the same day, c a day about ten weeks later. All three use seed 7.
    TestDatabase a{e}, b{e}, c{e};
    for (auto [db, today] :
         {std::pair{&a, u"2026-03-11"_s}, std::pair{&b, u"2026-03-11"_s}, std::pair{&c, u"2026-05-20"_s}}) {
        const Result r =
            run({u"demo"_s, u"--database"_s, db->url(), u"--seed"_s, u"7"_s, u"--students"_s, u"400"_s,
                 u"--teachers"_s, u"50"_s, u"--records"_s, u"2000"_s, u"--today"_s, today});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }
    // The same seed and day, the same records and lessons; another day, others.
    QCOMPARE(dump(a.url()), dump(b.url()));
    // The same seed and day give the same lessons. The lesson list must not be empty, and the
    // later day must give different lessons.
    QCOMPARE(recordedLessons(a.url()), recordedLessons(b.url()));
    QVERIFY(!recordedLessons(a.url()).isEmpty());
    QVERIFY(recordedLessons(a.url()) != recordedLessons(c.url()));

    // Lessons in the week of that day, and what happened to those of the week before.
    const auto states = [&](const QString &week) {
        // Runs timetable for the whole agency as CSV over the week containing the given day, then
        // counts the lines by state.
        const Result r =
            run({u"timetable"_s, u"--all"_s, u"--week"_s, week, u"--csv"_s, u"--database"_s, a.url()});
        QMap<QString, int> count;
        // mid(1) drops the header line. Field 3 is the state, after the date, start and end
        // fields.
        for (const QString &line : r.out.split(u"\r\n"_s, Qt::SkipEmptyParts).mid(1))
            ++count[line.section(u',', 3, 3)];
        return count;
    };
    const QMap<QString, int> thisWeek = states(u"2026-03-11"_s);
    // The week containing the chosen day must have at least twenty planned lessons.
    QVERIFY2(thisWeek.value(u"计划"_s) >= 20, qPrintable(QString::number(thisWeek.value(u"计划"_s))));
    const QMap<QString, int> weekBefore = states(u"2026-03-04"_s);
    // In the week before, held lessons outnumber cancelled and planned ones together. At least
    // twenty lessons must have a recorded outcome: held, cancelled or moved.
    QVERIFY(weekBefore.value(u"上课"_s) > weekBefore.value(u"取消"_s) + weekBefore.value(u"计划"_s));
    QVERIFY(weekBefore.value(u"上课"_s) + weekBefore.value(u"取消"_s) + weekBefore.value(u"调课"_s) >= 20);

    const Result v = run({u"verify"_s, u"--database"_s, a.url()});
    QVERIFY2(v.exitCode == 0, qPrintable(v.out));
}

void TestTavimorDb::demoFillsPayments()
{
    QFETCH(int, engine);
    const auto e = TestDatabase::Engine(engine);
    // a and b both run with --payments; without runs the same command minus that option.
    TestDatabase a{e}, b{e}, without{e};
    const QStringList demo{u"demo"_s, u"--seed"_s,     u"7"_s,         u"--students"_s,
                           u"300"_s,  u"--teachers"_s, u"40"_s,        u"--records"_s,
                           u"1500"_s, u"--today"_s,    u"2026-03-11"_s};
    for (TestDatabase *db : {&a, &b, &without}) {
        const Result r = run(demo + QStringList{u"--database"_s, db->url()} +
                             (db == &without ? QStringList{} : QStringList{u"--payments"_s}));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // stdout mentions 收款 exactly when --payments was given.
        QCOMPARE(r.out.contains(u"收款"_s), db != &without);
    }
    const auto ledger = [&](const TestDatabase &db) {
        QStringList out;
        for (const QVariantList &row : rowsOf(db.url(), u"SELECT * FROM tv_ledger ORDER BY tv_id"_s)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << cellOf(v);
            out << cells.join(u'|');
        }
        return out;
    };
    // The same seed and day, the same payments; without the option, none and no receipt counter.
    QCOMPARE(ledger(a), ledger(b));
    QVERIFY(ledger(without).isEmpty());
    // Without payments there is no receipt counter row at all.
    QCOMPARE(rowsOf(without.url(), u"SELECT count(*) FROM tv_counters WHERE name = 'receipt'"_s)
                 .value(0)
                 .value(0)
                 .toInt(),
             0);
    // The same lessons with and without payments, so generating payments does not change what is
    // drawn for the lessons.
    QCOMPARE(recordedLessons(a.url()), recordedLessons(without.url()));

    // Every family with a lesson held paid at least once, before the day; the receipts are 1..N,
    // the counter stands at N, and the output names them.
    const QVariantList counts =
        rowsOf(a.url(), u"SELECT count(*), count(DISTINCT receipt_number), min(receipt_number), "
                        "max(receipt_number), max(entry_date) FROM tv_ledger"_s)
            .value(0);
    const qint64 n = counts.value(0).toLongLong();
    QVERIFY(n > 0);
    QCOMPARE(counts.value(1).toLongLong(), n);
    QCOMPARE(counts.value(2).toLongLong(), 1);
    QCOMPARE(counts.value(3).toLongLong(), n);
    // ISO dates compare correctly as text, so the latest ledger entry has to fall before the
    // chosen day.
    QVERIFY(cellOf(counts.value(4)) < u"2026-03-11"_s);
    QCOMPARE(rowsOf(a.url(), u"SELECT value FROM tv_counters WHERE name = 'receipt'"_s)
                 .value(0)
                 .value(0)
                 .toLongLong(),
             n);
    // No student with a held lesson is missing from the ledger.
    QCOMPARE(rowsOf(a.url(),
                    u"SELECT count(DISTINCT student_number) FROM tv_lessons WHERE state = '上课' AND "
                    "student_number NOT IN (SELECT student_number FROM tv_ledger)"_s)
                 .value(0)
                 .value(0)
                 .toInt(),
             0);
    const Result v = run({u"verify"_s, u"--database"_s, a.url()});
    QVERIFY2(v.exitCode == 0, qPrintable(v.out));
    const Result pay =
        run({u"pay"_s, u"--database"_s, a.url(), u"--student"_s, u"1"_s, u"--amount"_s, u"10"_s});
    QCOMPARE(pay.exitCode, 0);
    // The next receipt is n + 1, printed as the last line of stdout.
    QCOMPARE(pay.out.trimmed().section(u'\n', -1), QString::number(n + 1));
    // Payments belong to the records the demo makes.
    QCOMPARE(run({u"demo"_s, u"--database"_s, a.url(), u"--students"_s, u"1"_s, u"--teachers"_s, u"0"_s,
                  u"--records"_s, u"0"_s, u"--payments"_s})
                 .exitCode,
             2);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTavimorDb)
#include "test_tavimor_db.moc"
