// The change history: what the saves and deletions of the three registers write, what refused
// saves do not write, and that the history travels with the database (upgrade, backup, copy).
#include "backup.h"
#include "databaseurl.h"
#include "opening.h"
#include "schema.h"
#include "statements.h"
#include "errors.h"
#include "history.h"
#include "schemacheck.h"
#include "tablecursor.h"
#include "testdb.h"

#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::TestDatabase;

namespace
{

// A connection of its own with a cursor over one table, saving as the given user.
struct Session {
    QString conn;
    std::unique_ptr<TableCursor> cursor;

    Session(const QString &url, const QString &table, const QString &user, const QString &name)
        : conn(u"history-"_s + name)
    {
        openDatabase(url, conn);
        setHistoryUser(conn, user);
        cursor = std::make_unique<TableCursor>(conn, table);
        cursor->open();
    }
    ~Session()
    {
        cursor.reset();
        closeDatabase(conn);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(conn, false); }
    QList<HistoryEntry> history() const
    {
        return recordHistory(db(), cursor->tableName(), cursor->currentKey());
    }
    // A new row with these values, posted.
    void add(const QVariantMap &values)
    {
        cursor->append();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            cursor->setValue(it.key(), it.value());
        cursor->post();
    }
    void change(const QVariantMap &values)
    {
        cursor->edit();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            cursor->setValue(it.key(), it.value());
        cursor->post();
    }
};

// field: old → new, for comparing entries.
QStringList changes(const QList<HistoryEntry> &entries)
{
    QStringList l;
    for (const HistoryEntry &e : entries)
        l << e.field + u": "_s + e.oldValue + u" → "_s + e.newValue;
    return l;
}

int historyRows(const TestDatabase &db)
{
    return db.scalar(u"SELECT count(*) FROM tv_history"_s).toInt();
}

// Every history row of a database, in key order, as text: what must arrive whole after a copy.
QStringList allHistory(const QString &url)
{
    const QString conn = u"history-read"_s;
    QStringList rows;
    {
        const QSqlDatabase db = openDatabase(url, conn, OpenMode::Check);
        QSqlQuery q = execute(db, u"SELECT * FROM tv_history ORDER BY tv_id"_s);
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << q.value(c).toString();
            rows << row.join(u'|');
        }
    }
    closeDatabase(conn);
    return rows;
}

void addEngines()
{
    QTest::addColumn<int>("engine");
    for (TestDatabase::Engine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT
private slots:
    void changesOfEachRegister_data();
    void changesOfEachRegister();
    void changeOfNothingWritesNothing_data() { addEngines(); }
    void changeOfNothingWritesNothing();
    void deletionKeepsLastState_data() { addEngines(); }
    void deletionKeepsLastState();
    void refusedSaveWritesNothing_data() { addEngines(); }
    void refusedSaveWritesNothing();
    void historyByNumber_data() { addEngines(); }
    void historyByNumber();
    void historyCommand_data() { addEngines(); }
    void historyCommand();
    void olderDatabaseGetsHistory_data() { addEngines(); }
    void olderDatabaseGetsHistory();
    void backupAndCopyCarryHistory_data();
    void backupAndCopyCarryHistory();
};

void TestHistory::changesOfEachRegister_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QVariantMap>("created");
    QTest::addColumn<QVariantMap>("changed");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("expected"); // newest first
    for (TestDatabase::Engine e : TestDatabase::engines()) {
        const QString engine = TestDatabase::engineName(e);
        QTest::newRow(qPrintable(engine + u" student"_s))
            << int(e) << u"客户资料表"_s
            << QVariantMap{{u"编号"_s, u"7"_s}, {u"学生姓名"_s, u"王小明"_s}, {u"费用"_s, 300}}
            << QVariantMap{{u"学生姓名"_s, u"王晓明"_s}, {u"登记日期"_s, QDate(2003, 3, 1)}} << u"7"_s
            << QStringList{u"登记日期:  → 2003-03-01"_s, u"学生姓名: 王小明 → 王晓明"_s};
        QTest::newRow(qPrintable(engine + u" teacher"_s))
            << int(e) << u"员工表"_s << QVariantMap{{u"编号"_s, u"3"_s}, {u"姓名"_s, u"李老师"_s}}
            << QVariantMap{{u"姓名"_s, u"李红"_s}, {u"手机"_s, u"13800000000"_s}} << u"3"_s
            << QStringList{u"手机:  → 13800000000"_s, u"姓名: 李老师 → 李红"_s};
        QTest::newRow(qPrintable(engine + u" teaching record"_s))
            << int(e) << u"授课记录"_s
            << QVariantMap{{u"学生编号"_s, u"7"_s}, {u"老师编号"_s, u"3"_s}, {u"授课科目"_s, u"数学"_s}}
            << QVariantMap{{u"授课科目"_s, u"英语"_s}, {u"授课次数"_s, u"12"_s}} << u"7/3"_s
            << QStringList{u"授课次数:  → 12"_s, u"授课科目: 数学 → 英语"_s};
    }
}

void TestHistory::changesOfEachRegister()
{
    QFETCH(int, engine);
    QFETCH(QString, table);
    QFETCH(QVariantMap, created);
    QFETCH(QVariantMap, changed);
    QFETCH(QString, number);
    QFETCH(QStringList, expected);
    TestDatabase db{TestDatabase::Engine(engine)};
    Session s(db.url(), table, u"张会计"_s, u"each"_s);

    s.add(created);
    const QList<HistoryEntry> made = s.history();
    QCOMPARE(made.size(), created.size()); // one entry per non-empty field of the new row
    for (const HistoryEntry &e : made) {
        QCOMPARE(e.kind, ChangeKind::Insert);
        QVERIFY(e.oldValue.isEmpty());
    }

    s.change(changed);
    const QList<HistoryEntry> all = s.history();
    QCOMPARE(all.size(), created.size() + 2);
    const QList<HistoryEntry> latest = all.mid(0, 2);
    QStringList got = changes(latest);
    QStringList want = expected;
    got.sort();
    want.sort();
    QCOMPARE(got, want);
    for (const HistoryEntry &e : latest) {
        QCOMPARE(e.kind, ChangeKind::Update);
        QCOMPARE(e.userName, u"张会计"_s);
        QCOMPARE(e.table, table);
        QCOMPARE(e.recordId, s.cursor->currentKey());
        QCOMPARE(e.recordNumber, number);
        QVERIFY2(QDateTime::fromString(e.changedAt, u"yyyy-MM-dd HH:mm:ss"_s)
                         .secsTo(QDateTime::currentDateTime()) < 60,
                 qPrintable(e.changedAt));
    }
    QVERIFY(all.at(0).id > all.at(2).id); // newest first
}

void TestHistory::changeOfNothingWritesNothing()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    Session s(db.url(), u"客户资料表"_s, u"张会计"_s, u"nothing"_s);
    s.add({{u"编号"_s, u"1"_s}, {u"学生姓名"_s, u"王小明"_s}, {u"费用"_s, 300}});
    const int before = historyRows(db);

    // Typed over and typed back, an empty field given an empty text, an amount written the
    // other way: the record is as it was.
    s.cursor->edit();
    s.cursor->setValue(u"学生姓名"_s, u"王"_s);
    s.cursor->setValue(u"学生姓名"_s, u"王小明"_s);
    s.cursor->setValue(u"爱好"_s, u""_s);
    s.cursor->setValue(u"费用"_s, u"300.00"_s);
    QVERIFY(s.cursor->isModified());
    s.cursor->post();
    QCOMPARE(historyRows(db), before);

    s.change({{u"爱好"_s, u"下棋"_s}});
    QCOMPARE(historyRows(db), before + 1);
}

void TestHistory::deletionKeepsLastState()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    Session s(db.url(), u"客户资料表"_s, u"张会计"_s, u"delete"_s);
    s.add({{u"编号"_s, u"5"_s}, {u"学生姓名"_s, u"王小明"_s}, {u"学校"_s, u"一中"_s}});
    const qint64 key = s.cursor->currentKey();
    // Another program changes the row after this cursor read it: the deletion keeps what the
    // row held when it was deleted, not what this cursor last saw.
    db.exec(
        u"UPDATE \"客户资料表\" SET \"学校\" = ?, \"爱好\" = ?, tv_version = tv_version + 1 WHERE tv_id = ?"_s,
        {u"二中"_s, u"围棋"_s, key});
    s.cursor->remove();

    QList<HistoryEntry> deleted = recordHistory(s.db(), u"客户资料表"_s, key);
    deleted.erase(std::remove_if(deleted.begin(), deleted.end(),
                                 [](const HistoryEntry &e) { return e.kind != ChangeKind::Delete; }),
                  deleted.end());
    QStringList got = changes(deleted);
    got.sort();
    QCOMPARE(got, (QStringList{u"学校: 二中 → "_s, u"学生姓名: 王小明 → "_s, u"爱好: 围棋 → "_s,
                               u"编号: 5 → "_s}));
    QCOMPARE(deleted.first().recordNumber, u"5"_s);
    QCOMPARE(deleted.first().userName, u"张会计"_s);
}

void TestHistory::refusedSaveWritesNothing()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    Session a(db.url(), u"员工表"_s, u"甲"_s, u"a"_s);
    a.add({{u"编号"_s, u"1"_s}, {u"姓名"_s, u"李老师"_s}});
    Session b(db.url(), u"员工表"_s, u"乙"_s, u"b"_s);
    b.change({{u"姓名"_s, u"李红"_s}});
    const int before = historyRows(db);

    // a's copy of the row is old: its save is refused, and with it the history.
    a.cursor->edit();
    a.cursor->setValue(u"姓名"_s, u"李明"_s);
    a.cursor->setValue(u"备注"_s, u"改过"_s);
    QVERIFY_THROWS_EXCEPTION(ConflictError, a.cursor->post());
    QCOMPARE(historyRows(db), before);
    a.cursor->cancel();

    // A save that fails part-way (the history cannot be written) leaves the row as it was:
    // row and history go in together or not at all.
    const QString name = db.scalar(u"SELECT \"姓名\" FROM \"员工表\""_s).toString();
    db.exec(u"ALTER TABLE tv_history RENAME TO tv_history_away"_s);
    b.cursor->edit();
    b.cursor->setValue(u"姓名"_s, u"李四"_s);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, b.cursor->post());
    b.cursor->cancel();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, b.cursor->remove());
    db.exec(u"ALTER TABLE tv_history_away RENAME TO tv_history"_s);
    QCOMPARE(db.scalar(u"SELECT \"姓名\" FROM \"员工表\""_s).toString(), name);
    QCOMPARE(db.scalar(u"SELECT count(*) FROM \"员工表\""_s).toInt(), 1);
    QCOMPARE(historyRows(db), before);
}

void TestHistory::historyByNumber()
{
    // `tavimor-db history --student N`: the record's whole history though its number changed,
    // and a deleted record's too.
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    Session s(db.url(), u"客户资料表"_s, u"张会计"_s, u"number"_s);
    s.add({{u"编号"_s, u"8"_s}, {u"学生姓名"_s, u"甲"_s}});
    s.change({{u"编号"_s, u"9"_s}});
    s.add({{u"编号"_s, u"10"_s}, {u"学生姓名"_s, u"乙"_s}});
    s.cursor->remove();

    QCOMPARE(numberHistory(s.db(), u"客户资料表"_s, u"9"_s).size(), 3);
    QCOMPARE(numberHistory(s.db(), u"客户资料表"_s, u"8"_s).size(), 3);
    const QList<HistoryEntry> gone = numberHistory(s.db(), u"客户资料表"_s, u"10"_s);
    QCOMPARE(gone.size(), 4);
    QCOMPARE(gone.first().kind, ChangeKind::Delete);
    QVERIFY(numberHistory(s.db(), u"员工表"_s, u"9"_s).isEmpty());
}

void TestHistory::historyCommand()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    {
        Session s(db.url(), u"客户资料表"_s, u"张会计"_s, u"command"_s);
        s.add({{u"编号"_s, u"9"_s}, {u"学生姓名"_s, u"王小明"_s}});
        s.change({{u"学生成绩"_s, u"数学 90\n语文 85"_s}});
    }
    const auto run = [&](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"TAVIMOR_DATABASE"_s);
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("TAVIMOR_BIN_DIR") + u"/tavimor-db"_s,
                QStringList{u"history"_s} + args + QStringList{u"--database"_s, db.url()});
        p.waitForFinished(60'000);
        return std::make_pair(p.exitCode(),
                              QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    const auto [code, text] = run({u"--student"_s, u"9"_s});
    QCOMPARE(code, 0);
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2 + 3);
    QCOMPARE(lines.at(1), u"时间\t用户\t操作\t字段\t原值\t新值"_s);
    // Newest first, a memo's line break kept on the entry's one line.
    QCOMPARE(lines.at(2).section(u'\t', 1), u"张会计\t修改\t学生成绩\t\t数学 90\\n语文 85"_s);
    QCOMPARE(lines.at(4).section(u'\t', 1), u"张会计\t新建\t编号\t\t9"_s);

    QCOMPARE(run({u"--teacher"_s, u"9"_s}).first, 1);                         // no such teacher
    QCOMPARE(run({u"--student"_s, u"9"_s, u"--teacher"_s, u"1"_s}).first, 2); // one of the two
}

void TestHistory::olderDatabaseGetsHistory()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    db.exec(u"DROP TABLE tv_history"_s);
    db.exec(u"UPDATE tv_schema SET version = 1"_s);
    const QByteArray before = db.checksum();
    const QString conn = u"history-old"_s;
    {
        // Read as it is: nothing missing, nothing written, no history to show.
        const QSqlDatabase c = openDatabase(db.url(), conn, OpenMode::Check);
        QVERIFY(schemaProblems(c).isEmpty());
        QCOMPARE(schemaVersion(c), 1);
        QVERIFY(recordHistory(c, u"客户资料表"_s, 1).isEmpty());
    }
    closeDatabase(conn);
    QCOMPARE(db.checksum(), before);

    {
        Session s(db.url(), u"客户资料表"_s, u"张会计"_s, u"old"_s);
        QCOMPARE(schemaVersion(s.db()), kSchemaVersion);
        s.add({{u"编号"_s, u"1"_s}, {u"学生姓名"_s, u"王小明"_s}});
        QCOMPARE(s.history().size(), 2);
    }

    // A database of the history's version without the table is damaged, and said so.
    db.exec(u"DROP TABLE tv_history"_s);
    {
        const QSqlDatabase c = openDatabase(db.url(), conn, OpenMode::Inspect);
        QCOMPARE(schemaProblems(c), QStringList{u"缺少数据表“tv_history”"_s});
    }
    closeDatabase(conn);
}

void TestHistory::backupAndCopyCarryHistory_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("viaBackup");
    for (TestDatabase::Engine f : TestDatabase::engines())
        for (TestDatabase::Engine t : TestDatabase::engines()) {
            const QString name = TestDatabase::engineName(f) + u" to "_s + TestDatabase::engineName(t);
            QTest::newRow(qPrintable(u"copy "_s + name)) << int(f) << int(t) << false;
            if (f == t)
                QTest::newRow(qPrintable(u"backup and restore "_s + name)) << int(f) << int(t) << true;
        }
}

void TestHistory::backupAndCopyCarryHistory()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, viaBackup);
    TestDatabase source{TestDatabase::Engine(from)};
    {
        Session s(source.url(), u"客户资料表"_s, u"张会计"_s, u"source"_s);
        s.add({{u"编号"_s, u"1"_s}, {u"学生姓名"_s, u"王小明"_s}, {u"登记日期"_s, QDate(2003, 3, 1)}});
        s.change({{u"学生姓名"_s, u"王晓明"_s}, {u"费用"_s, 250.5}});
        s.add({{u"编号"_s, u"2"_s}, {u"学生姓名"_s, u"李四"_s}});
        s.cursor->remove();
    }
    const QStringList history = allHistory(source.url());
    QCOMPARE(history.size(), 3 + 2 + 2 + 2);

    TestDatabase target{TestDatabase::Engine(to), TestDatabase::Content::Nothing};
    if (viaBackup) {
        QTemporaryDir dir;
        const QString archive = dir.filePath(u"history.bck"_s);
        const backup::BackupResult b = backup::backupDatabase(source.url(), archive, {});
        QVERIFY2(b.ok, qPrintable(b.error));
        const backup::RestoreResult r = backup::restoreDatabase(target.url(), archive);
        QVERIFY2(r.ok, qPrintable(r.error));
    } else {
        backup::copyDatabase(source.url(), target.url());
    }
    QCOMPARE(allHistory(target.url()), history);

    // The copy goes on numbering its history after the copied entries.
    Session t(target.url(), u"客户资料表"_s, u"乙"_s, u"target"_s);
    t.change({{u"学校"_s, u"一中"_s}});
    QCOMPARE(allHistory(target.url()).size(), history.size() + 1);
    QCOMPARE(t.history().size(), 6);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
