// The table cursor, numbering, the data module's opening and the password hash.
#include "databaseurl.h"
#include "numbers.h"
#include "opening.h"
#include "passwords.h"
#include "statements.h"
#include "dbinit.h"
#include "dm.h"
#include "errors.h"
#include "rowreader.h"
#include "scriptedmessages.h"
#include "tablecursor.h"
#include "testdb.h"

#include <QSignalSpy>
#include <QtConcurrent/QtConcurrent>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::TestDatabase;

namespace {

// A cursor over 客户资料表 on its own connection, filled with the given names.
struct Fixture {
    TestDatabase db;
    QString conn;
    std::unique_ptr<TableCursor> cursor;

    Fixture(TestDatabase::Engine engine, const QStringList &names, const QString &connName = u"cursor-test"_s)
        : db(engine, TestDatabase::Content::TablesOnly), conn(connName)
    {
        for (const QString &n : names)
            db.exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\", \"编号\") VALUES (?, ?)"_s, {n, n});
        openDatabase(db.url(), conn);
        cursor = std::make_unique<TableCursor>(conn, u"客户资料表"_s);
        cursor->open();
    }
    ~Fixture()
    {
        cursor.reset();
        closeDatabase(conn);
    }
    QString name() const { return cursor->value(u"学生姓名"_s).toString(); }
    QStringList all() const
    {
        QStringList l;
        for (int r = 0; r < cursor->recordCount(); ++r)
            l << cursor->valueAt(r, cursor->columnIndex(u"学生姓名"_s)).toString();
        return l;
    }
};

void addEngines()
{
    QTest::addColumn<int>("engine");
}

// One row per engine.
void engineRows()
{
    addEngines();
    for (auto e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

// Runs a script of cursor steps: next, first, last, insert, append, edit, post, cancel, remove,
// and "set 列=值".
void runSteps(TableCursor &c, const QStringList &steps)
{
    for (const QString &step : steps) {
        if (step.startsWith(u"set "_s)) {
            const QString assignment = step.mid(4);
            c.setValue(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
        } else if (step == u"next"_s) {
            c.next();
        } else if (step == u"first"_s) {
            c.first();
        } else if (step == u"last"_s) {
            c.last();
        } else if (step == u"insert"_s) {
            c.insert();
        } else if (step == u"append"_s) {
            c.append();
        } else if (step == u"edit"_s) {
            c.edit();
        } else if (step == u"post"_s) {
            c.post();
        } else if (step == u"cancel"_s) {
            c.cancel();
        } else if (step == u"remove"_s) {
            c.remove();
        } else {
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }
}

} // namespace

class TestCursor : public QObject
{
    Q_OBJECT
private slots:
    void navigation_data();
    void navigation();
    void emptyCursorFlags();
    void editing_data();
    void editing();
    void insertKeepsKinds_data() { engineRows(); }
    void insertKeepsKinds();
    void refusedValueKeepsThePendingRow_data() { engineRows(); }
    void refusedValueKeepsThePendingRow();
    void conflicts_data() { engineRows(); }
    void conflicts();
    void filterSwitch();
    void signalsForLinks();
    void largeTablePaging();
    void numbersFromTwoConnections_data() { engineRows(); }
    void numbersFromTwoConnections();
    void keptStatements_data() { engineRows(); }
    void keptStatements();
    void missingCounterRow_data();
    void missingCounterRow();
    void counterAtItsLargest_data();
    void counterAtItsLargest();
    void dataModuleOpensEverything();
    void openFailures_data();
    void openFailures();
    void passwords();
    void rowReader_data() { engineRows(); }
    void rowReader();
    void allKeys_data() { engineRows(); }
    void allKeys();
};

void TestCursor::navigation_data()
{
    // A script of moves over rows A B C; after each, the expected row and flags.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bof");
    QTest::addColumn<bool>("eof");

    QTest::newRow("opened") << u""_s << u"A"_s << true << false;
    QTest::newRow("next") << u"n"_s << u"B"_s << false << false;
    QTest::newRow("next next") << u"nn"_s << u"C"_s << false << false;
    QTest::newRow("next past end keeps last, sets eof") << u"nnn"_s << u"C"_s << false << true;
    QTest::newRow("last") << u"l"_s << u"C"_s << false << true;
    QTest::newRow("last then prior clears eof") << u"lp"_s << u"B"_s << false << false;
    QTest::newRow("prior at start sets bof") << u"np p"_s.remove(u' ') << u"A"_s << true << false;
    QTest::newRow("first") << u"nnf"_s << u"A"_s << true << false;
    QTest::newRow("walk down and up") << u"nnnpp"_s << u"A"_s << false << false;
}

void TestCursor::navigation()
{
    QFETCH(QString, moves);
    QFETCH(QString, name);
    QFETCH(bool, bof);
    QFETCH(bool, eof);
    Fixture f(TestDatabase::Engine::SQLite, {u"A"_s, u"B"_s, u"C"_s});
    for (QChar m : moves) {
        switch (m.unicode()) {
        case 'n': f.cursor->next(); break;
        case 'p': f.cursor->prior(); break;
        case 'f': f.cursor->first(); break;
        case 'l': f.cursor->last(); break;
        }
    }
    QCOMPARE(f.name(), name);
    QCOMPARE(f.cursor->bof(), bof);
    QCOMPARE(f.cursor->eof(), eof);
    QCOMPARE(f.cursor->recordCount(), 3);
}

void TestCursor::emptyCursorFlags()
{
    Fixture f(TestDatabase::Engine::SQLite, {});
    QVERIFY(f.cursor->isEmpty());
    QVERIFY(f.cursor->bof());
    QVERIFY(f.cursor->eof());
    f.cursor->next();
    f.cursor->last();
    QVERIFY(f.cursor->bof() && f.cursor->eof());
    QCOMPARE(f.cursor->currentRow(), -1);
    QVERIFY(f.cursor->value(u"学生姓名"_s).isNull());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, f.cursor->edit());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, f.cursor->remove());
}

void TestCursor::editing_data()
{
    addEngines();
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("names");   // the register afterwards, in its order
    QTest::addColumn<QString>("current");     // the current row's name
    QTest::addColumn<int>("stored");          // rows in the table
    const QStringList abc{u"A"_s, u"B"_s, u"C"_s};
    struct Case {
        const char *name;
        QStringList steps, names;
        QString current;
        int stored;
    };
    const QList<Case> cases = {
        // Inserting at the current row and cancelling changes nothing.
        {"insert, cancel", {u"next"_s, u"insert"_s, u"set 学生姓名=新"_s, u"cancel"_s}, abc, u"B"_s, 3},
        // Posted: visible at once, where it was inserted.
        {"insert, post",
         {u"next"_s, u"insert"_s, u"set 学生姓名=新"_s, u"post"_s},
         {u"A"_s, u"新"_s, u"B"_s, u"C"_s},
         u"新"_s,
         4},
        {"append goes to the end",
         {u"append"_s, u"set 学生姓名=末"_s, u"post"_s},
         {u"A"_s, u"B"_s, u"C"_s, u"末"_s},
         u"末"_s,
         4},
        {"edit, cancel restores", {u"first"_s, u"edit"_s, u"set 学生姓名=改'了"_s, u"cancel"_s}, abc, u"A"_s, 3},
        // A quote is just a character.
        {"edit, post stores",
         {u"first"_s, u"edit"_s, u"set 学生姓名=改'了"_s, u"post"_s},
         {u"改'了"_s, u"B"_s, u"C"_s},
         u"改'了"_s,
         3},
        // Moving while editing posts the pending change (the classic data-set rule).
        {"moving posts the pending change",
         {u"first"_s, u"edit"_s, u"set 学生姓名=A2"_s, u"next"_s},
         {u"A2"_s, u"B"_s, u"C"_s},
         u"B"_s,
         3},
        // Deleting stands on the next row, or on the new last one.
        {"remove in the middle", {u"next"_s, u"remove"_s}, {u"A"_s, u"C"_s}, u"C"_s, 2},
        {"remove the last", {u"last"_s, u"remove"_s}, {u"A"_s, u"B"_s}, u"B"_s, 2},
    };
    for (auto e : TestDatabase::engines())
        for (const Case &c : cases)
            QTest::addRow("%s: %s", qPrintable(TestDatabase::engineName(e)), c.name)
                << int(e) << c.steps << c.names << c.current << c.stored;
}

void TestCursor::editing()
{
    QFETCH(int, engine);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, names);
    QFETCH(QString, current);
    QFETCH(int, stored);
    Fixture f(TestDatabase::Engine(engine), {u"A"_s, u"B"_s, u"C"_s});
    TableCursor &c = *f.cursor;

    // Writing needs insert or edit state.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.setValue(u"学生姓名"_s, u"x"_s));

    runSteps(c, steps);
    QCOMPARE(c.state(), TableCursor::State::Browse);
    QCOMPARE(f.all(), names);
    QCOMPARE(f.name(), current);
    QCOMPARE(c.recordCount(), names.size());
    QCOMPARE(f.db.scalar(u"SELECT count(*) FROM \"客户资料表\""_s).toInt(), stored);
    // What the register shows is what another connection reads.
    QStringList inTable;
    for (const QString &n : names)
        inTable << f.db.scalar(u"SELECT \"学生姓名\" FROM \"客户资料表\" WHERE \"学生姓名\" = ?"_s, {n}).toString();
    QCOMPARE(inTable, names);
}

void TestCursor::insertKeepsKinds()
{
    QFETCH(int, engine);
    Fixture f(TestDatabase::Engine(engine), {u"A"_s});
    TableCursor &c = *f.cursor;
    c.insert();
    c.setValue(u"学生姓名"_s, u"新"_s);
    c.setValue(u"登记日期"_s, QDate(2024, 2, 29));
    c.setValue(u"费用"_s, 0);
    c.post();
    QCOMPARE(c.value(u"登记日期"_s).toDate(), QDate(2024, 2, 29));
    QCOMPARE(c.value(u"费用"_s).toDouble(), 0.0);
    QVERIFY(!c.value(u"费用"_s).isNull()); // zero is an amount, not an empty box
}

void TestCursor::refusedValueKeepsThePendingRow()
{
    QFETCH(int, engine);
    Fixture f(TestDatabase::Engine(engine), {u"A"_s, u"B"_s});
    TableCursor &c = *f.cursor;
    c.edit();
    c.setValue(u"学生姓名"_s, u"保留"_s);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.setValue(u"登记日期"_s, u"不是日期"_s), c.post());
    // The row is still being edited, with what was typed; nothing was written.
    QCOMPARE(c.state(), TableCursor::State::Edit);
    QCOMPARE(f.name(), u"保留"_s);
    QCOMPARE(f.db.scalar(u"SELECT count(*) FROM \"客户资料表\" WHERE \"学生姓名\" = ?"_s, {u"保留"_s}).toInt(), 0);
    // Once the value is put right, the same row posts.
    c.setValue(u"登记日期"_s, QDate(2024, 3, 1));
    c.post();
    QCOMPARE(f.db.scalar(u"SELECT count(*) FROM \"客户资料表\" WHERE \"学生姓名\" = ?"_s, {u"保留"_s}).toInt(), 1);
}

void TestCursor::conflicts()
{
    QFETCH(int, engine);
    Fixture f(TestDatabase::Engine(engine), {u"A"_s, u"B"_s});
    TableCursor &c = *f.cursor;

    // Another program changes row A while we edit it: our post is refused, the typed text kept.
    c.edit();
    c.setValue(u"学生姓名"_s, u"我们的"_s);
    f.db.exec(u"UPDATE \"客户资料表\" SET \"学生姓名\" = '他们的', tv_version = tv_version + 1 WHERE \"编号\" = 'A'"_s);
    try {
        c.post();
        QFAIL("post overwrote another program's change");
    } catch (const ConflictError &e) {
        QCOMPARE(e.reason(), ConflictError::Reason::ChangedElsewhere);
    }
    QCOMPARE(c.state(), TableCursor::State::Edit);
    QCOMPARE(f.name(), u"我们的"_s);
    QCOMPARE(f.db.scalar(u"SELECT \"学生姓名\" FROM \"客户资料表\" WHERE \"编号\" = 'A'"_s).toString(), u"他们的"_s);
    c.cancel();

    // Another program deletes row B while we edit it.
    c.next();
    c.edit();
    c.setValue(u"学生姓名"_s, u"x"_s);
    f.db.exec(u"DELETE FROM \"客户资料表\" WHERE \"编号\" = 'B'"_s);
    try {
        c.post();
        QFAIL("post of a deleted row reported success");
    } catch (const ConflictError &e) {
        QCOMPARE(e.reason(), ConflictError::Reason::DeletedElsewhere);
    }
    QCOMPARE(f.db.scalar(u"SELECT count(*) FROM \"客户资料表\""_s).toInt(), 1);
    c.cancel();

    // Other programs' inserts show after reopening.
    f.db.exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\") VALUES ('C')"_s);
    QCOMPARE(c.recordCount(), 2);
    c.refresh();
    QCOMPARE(c.recordCount(), 2); // A and C; B is gone
    QCOMPARE(f.all(), (QStringList{u"他们的"_s, u"C"_s}));
}

void TestCursor::filterSwitch()
{
    Fixture f(TestDatabase::Engine::SQLite, {u"王一"_s, u"李二"_s, u"王三"_s});
    TableCursor &c = *f.cursor;
    c.last();
    c.setFilter(u"学生姓名 like '%王%'"_s);
    QCOMPARE(c.recordCount(), 3); // text set, switch still off
    c.setFiltered(true);
    QCOMPARE(c.recordCount(), 2);
    QCOMPARE(f.name(), u"王一"_s);
    QVERIFY(c.bof());
    // A new filter text while on refilters at once.
    c.setFilter(u"学生姓名='李二'"_s);
    QCOMPARE(f.all(), QStringList{u"李二"_s});
    // Nothing matches: empty, both flags.
    c.setFilter(u"学生姓名='无'"_s);
    QVERIFY(c.isEmpty());
    QVERIFY(c.bof() && c.eof());
    c.setFiltered(false);
    QCOMPARE(c.recordCount(), 3);
    // Own inserts show even under a filter they do not match.
    c.setFilter(u"学生姓名 like '%王%'"_s);
    c.setFiltered(true);
    c.append();
    c.setValue(u"学生姓名"_s, u"赵四"_s);
    c.post();
    QCOMPARE(f.all(), (QStringList{u"王一"_s, u"王三"_s, u"赵四"_s}));
}

void TestCursor::signalsForLinks()
{
    Fixture f(TestDatabase::Engine::SQLite, {u"A"_s, u"B"_s});
    TableCursor &c = *f.cursor;
    QSignalSpy data(&c, &TableCursor::dataChanged);
    QSignalSpy state(&c, &TableCursor::stateChanged);
    QSignalSpy reset(&c, &TableCursor::rowsReset);
    c.next();
    QVERIFY(data.count() >= 1);
    data.clear();
    c.next(); // at the end: no move, no notification
    QCOMPARE(data.count(), 0);
    c.edit();
    QCOMPARE(state.count(), 1);
    c.setValue(u"学生姓名"_s, u"B2"_s);
    c.post();
    QCOMPARE(state.count(), 2);
    c.setFilter(u"学生姓名='A'"_s);
    c.setFiltered(true);
    QCOMPARE(reset.count(), 1);
    QVERIFY(data.count() >= 3);
}

void TestCursor::largeTablePaging()
{
    TestDatabase db(TestDatabase::Engine::SQLite, TestDatabase::Content::TablesOnly);
    const QString conn = u"large"_s;
    {
        QSqlDatabase d = openDatabase(db.url(), conn);
        Transaction tx(d);
        QSqlQuery q(d);
        q.prepare(u"INSERT INTO \"客户资料表\" (\"学生姓名\") VALUES (?)"_s);
        for (int i = 0; i < 20000; ++i) {
            q.bindValue(0, u"学生%1"_s.arg(i));
            QVERIFY(q.exec());
        }
        tx.commit();
        TableCursor c(conn, u"客户资料表"_s);
        c.open();
        QCOMPARE(c.recordCount(), 20000);
        QCOMPARE(c.cachedRowCount(), 0); // opening fetches keys only
        c.last();
        QCOMPARE(c.value(u"学生姓名"_s).toString(), u"学生19999"_s);
        QVERIFY(c.cachedRowCount() <= TableCursor::kPageSize);
        c.moveTo(10000);
        QCOMPARE(c.value(u"学生姓名"_s).toString(), u"学生10000"_s);
        QVERIFY(c.cachedRowCount() <= 2 * TableCursor::kPageSize);
    }
    closeDatabase(conn);
}

void TestCursor::numbersFromTwoConnections()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    constexpr int kEach = 40;
    auto issue = [&](const QString &conn) {
        QList<qint64> got;
        {
            QSqlDatabase d = openDatabase(db.url(), conn);
            for (int i = 0; i < kEach; ++i)
                got << issueNumber(d, u"S"_s);
        }
        closeDatabase(conn);
        return got;
    };
    QFuture<QList<qint64>> a = QtConcurrent::run(issue, u"num-a"_s);
    QFuture<QList<qint64>> b = QtConcurrent::run(issue, u"num-b"_s);
    QList<qint64> all = a.result() + b.result();
    std::sort(all.begin(), all.end());
    QList<qint64> expected;
    for (int i = 1; i <= 2 * kEach; ++i)
        expected << i;
    QCOMPARE(all, expected);
    QCOMPARE(db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'S'"_s).toLongLong(), qint64(2 * kEach));
    QCOMPARE(db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'T'"_s).toLongLong(), qint64(0));
}

// A statement kept prepared must behave as one prepared anew: it sees what other connections
// wrote since its last run (a kept read must not hold on to its view of the database), and a
// connection opened again under the same name, on another database, does not run the statements
// of the one before it.
void TestCursor::keptStatements()
{
    QFETCH(int, engine);
    const auto e = TestDatabase::Engine(engine);
    TestDatabase first(e, TestDatabase::Content::TablesOnly);
    first.exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\") VALUES ('甲')"_s);
    const QString conn = u"kept-test"_s;
    const QString sql = u"SELECT \"学生姓名\" FROM \"客户资料表\" WHERE \"学生姓名\" <> ?"_s;
    const auto name = [&] {
        KeptRun run = executeKept(QSqlDatabase::database(conn, false), sql, {u"?"_s});
        return run.query().next() ? run.query().value(0).toString() : QString();
    };

    openDatabase(first.url(), conn);
    QCOMPARE(name(), u"甲"_s);
    first.exec(u"UPDATE \"客户资料表\" SET \"学生姓名\" = '乙'"_s);
    QCOMPARE(name(), u"乙"_s);
    {
        // A run read halfway and let go holds no view of the database, which every other
        // statement of its connection would share.
        KeptRun run = executeKept(QSqlDatabase::database(conn, false), sql, {u"?"_s});
        QVERIFY(run.query().next());
    }
    first.exec(u"UPDATE \"客户资料表\" SET \"学生姓名\" = '丙'"_s);
    QSqlQuery other = execute(QSqlDatabase::database(conn, false), u"SELECT \"学生姓名\" FROM \"客户资料表\""_s);
    QVERIFY(other.next());
    QCOMPARE(other.value(0).toString(), u"丙"_s);
    other.finish();
    QCOMPARE(name(), u"丙"_s);

    TestDatabase second(e, TestDatabase::Content::TablesOnly);
    second.exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\") VALUES ('丁')"_s);
    openDatabase(second.url(), conn); // closes the first opening of that name
    QCOMPARE(name(), u"丁"_s);
    closeDatabase(conn);
}

void TestCursor::missingCounterRow_data()
{
    QTest::addColumn<QString>("breakIt");
    QTest::newRow("no row") << u"DELETE FROM \"计数器\" WHERE \"编号\" = 'T'"_s;
    QTest::newRow("no number") << u"UPDATE \"计数器\" SET \"值\" = NULL WHERE \"编号\" = 'T'"_s;
}

void TestCursor::missingCounterRow()
{
    QFETCH(QString, breakIt);
    TestDatabase db;
    db.exec(breakIt);
    TDM dm(db.url(), std::make_unique<ScriptedMessages>());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, dm.issueNumber(u"T"_s));
    QVERIFY(db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'T'"_s).isNull());
    QCOMPARE(dm.issueNumber(u"S"_s), qint64(1));
}

void TestCursor::counterAtItsLargest_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("issued"); // 0: none
    for (auto e : TestDatabase::engines()) {
        const QString n = TestDatabase::engineName(e);
        QTest::newRow(qPrintable(n + u" last one"_s)) << int(e) << kLargestNumber - 1 << kLargestNumber;
        QTest::newRow(qPrintable(n + u" at the largest"_s)) << int(e) << kLargestNumber << qint64(0);
        QTest::newRow(qPrintable(n + u" past it"_s))
            << int(e) << std::numeric_limits<qint64>::max() << qint64(0);
    }
}

// The counter issues up to the largest number and then refuses in words, staying a whole number
// where it was: it never wraps round to a negative number nor turns into a floating-point value.
void TestCursor::counterAtItsLargest()
{
    QFETCH(int, engine);
    QFETCH(qint64, start);
    QFETCH(qint64, issued);
    TestDatabase db{TestDatabase::Engine(engine)};
    db.exec(u"UPDATE \"计数器\" SET \"值\" = ? WHERE \"编号\" = 'S'"_s, {start});
    const QString conn = u"largest-counter"_s;
    {
        const QSqlDatabase d = openDatabase(db.url(), conn);
        if (issued != 0)
            QCOMPARE(issueNumber(d, u"S"_s), issued);
        try {
            issueNumber(d, u"S"_s);
            QFAIL("a number past the largest was issued");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(u"最大的编号"_s), qPrintable(e.message()));
        }
    }
    closeDatabase(conn);
    const QVariant value = db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'S'"_s);
    QCOMPARE(value.toString(), QString::number(issued != 0 ? issued : start));
}

void TestCursor::dataModuleOpensEverything()
{
    TestDatabase db;
    db.exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\") VALUES ('甲'), ('乙')"_s);
    TDM dm(db.url(), std::make_unique<ScriptedMessages>());
    QCOMPARE(dm.cursors().size(), 15);
    for (TableCursor *c : dm.cursors()) {
        QVERIFY2(c->isOpen(), qPrintable(c->objectName()));
        QVERIFY2(!c->isFiltered(), qPrintable(c->objectName()));
        QCOMPARE(c->currentRow(), c->isEmpty() ? -1 : 0);
    }
    QCOMPARE(dm.stu_table->recordCount(), 2);
    QCOMPARE(dm.stu_table->value(u"学生姓名"_s).toString(), u"甲"_s);
    QCOMPARE(dm.province_table->recordCount(), 34);
    QCOMPARE(dm.user_table->value(u"用户名"_s).toString(), kSuperUser);
    QCOMPARE(dm.company_table->recordCount(), 1);
    QVERIFY(!dm.user_query->isOpen());
    QCOMPARE(dm.stu_ds->cursor(), dm.stu_table);
    // Every permission flag of the super user is set and reads as true.
    for (const QString &p : permissionColumns())
        QVERIFY2(dm.user_table->value(p).toBool(), qPrintable(p));
}

void TestCursor::openFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing file") << u"missing"_s << u"找不到数据库文件"_s;
    QTest::newRow("not a database") << u"garbage"_s << u"not a database"_s;
    QTest::newRow("a folder") << u"folder"_s << u"不是数据库文件"_s;
    QTest::newRow("server refuses") << u"server"_s << QString();
}

void TestCursor::openFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QString url = dir.filePath(u"jiajiao.db"_s);
    if (kind == u"garbage"_s) {
        QFile f(url);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    } else if (kind == u"folder"_s) {
        QVERIFY(QDir().mkpath(url));
    } else if (kind == u"server"_s) {
        url = u"postgresql://nobody:none@127.0.0.1:1/none"_s;
    }
    try {
        TDM dm(url, std::make_unique<ScriptedMessages>());
        QFAIL("opening succeeded");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        QVERIFY(!e.message().isEmpty());
    }
    // Nothing of the refused opening stays.
    QVERIFY(!QSqlDatabase::contains(TDM::kConnectionName));
    if (kind == u"missing"_s)
        QVERIFY2(!QFile::exists(url), "opening created the database file");
}

void TestCursor::passwords()
{
    const QString h = hashPassword(u"Secret'密码"_s);
    QVERIFY(h.startsWith(u"$argon2id$"_s));
    QVERIFY(!h.contains(u"Secret"_s));
    QVERIFY(verifyPassword(h, u"Secret'密码"_s));
    QVERIFY(!verifyPassword(h, u"secret'密码"_s));
    QVERIFY(!verifyPassword(h, QString()));
    QVERIFY(!verifyPassword(QString(), QString()));
    QVERIFY(!verifyPassword(u""_s, u""_s));
    QVERIFY(verifyPassword(hashPassword(QString()), QString()));
    QVERIFY(!verifyPassword(hashPassword(QString()), u" "_s));
}

QTEST_GUILESS_MAIN(TestCursor)
// The row reader of whole-register passes: the same rows, values and errors on both engines,
// whichever way it reads them.
void TestCursor::rowReader()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    const QStringList names = {u"王小明"_s, u"李, \"四\""_s, QString(), u"x"_s.repeated(5000)};
    for (int i = 0; i < names.size(); ++i)
        db.exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\", \"编号\", \"年级\") VALUES (?, ?, ?)"_s,
                {names.at(i).isNull() ? QVariant() : QVariant(names.at(i)), QString::number(i + 1), u"初一"_s});
    const QString conn = u"rows"_s;
    {
        const QSqlDatabase d = openDatabase(db.url(), conn);
        RowReader r(d, u"SELECT tv_id, \"学生姓名\", \"编号\" FROM \"客户资料表\" WHERE \"年级\" = ? ORDER BY tv_id"_s,
                    {u"初一"_s});
        int i = 0;
        qint64 lastKey = 0;
        while (r.next()) {
            QVERIFY(i < names.size());
            QVERIFY(r.integer(0) > lastKey);
            lastKey = r.integer(0);
            QCOMPARE(r.isNull(1), names.at(i).isNull());
            QCOMPARE(r.text(1), names.at(i).isNull() ? QString() : names.at(i));
            QCOMPARE(QString::fromUtf8(r.utf8(1)), r.text(1));
            QCOMPARE(r.text(2), QString::number(i + 1));
            ++i;
        }
        QCOMPARE(i, names.size());
        // A value bound, never spliced into the statement.
        RowReader none(d, u"SELECT tv_id FROM \"客户资料表\" WHERE \"学生姓名\" = ?"_s, {u"' OR '1'='1"_s});
        QVERIFY(!none.next());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, RowReader(d, u"SELECT tv_id FROM \"没有这张表\""_s));
    }
    closeDatabase(conn);
}

// The keys of a whole table, dense or with gaps: the range shortcut must never invent a key.
void TestCursor::allKeys()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    const QString conn = u"keys"_s;
    {
        const QSqlDatabase d = openDatabase(db.url(), conn);
        const QString table = u"客户资料表"_s;
        QCOMPARE(TableCursor::readAllKeys(d, table), QVector<qint64>());
        for (int i = 0; i < 6; ++i)
            execute(d, u"INSERT INTO \"客户资料表\" (\"学生姓名\") VALUES (?)"_s, {QString::number(i)});
        QSqlQuery all = execute(d, u"SELECT tv_id FROM \"客户资料表\" ORDER BY tv_id"_s);
        QVector<qint64> keys;
        while (all.next())
            keys << all.value(0).toLongLong();
        QCOMPARE(TableCursor::readAllKeys(d, table), keys);
        // A row gone from the middle, then the first and the last: each time exactly the rest.
        for (int at : {2, 0, -1}) { // -1: the last
            if (at < 0)
                at = int(keys.size()) - 1;
            execute(d, u"DELETE FROM \"客户资料表\" WHERE tv_id = ?"_s, {keys.at(at)});
            keys.remove(at);
            QCOMPARE(TableCursor::readAllKeys(d, table), keys);
        }
        // The cursor opened on keys read beforehand stands where one that read them would.
        TableCursor cursor(conn, table);
        cursor.open(TableCursor::readAllKeys(d, table));
        QCOMPARE(cursor.recordCount(), int(keys.size()));
        QSqlQuery first = execute(d, u"SELECT \"学生姓名\" FROM \"客户资料表\" WHERE tv_id = ?"_s, {keys.first()});
        QVERIFY(first.next());
        QCOMPARE(cursor.value(u"学生姓名"_s), first.value(0));
    }
    closeDatabase(conn);
}

#include "test_cursor.moc"
