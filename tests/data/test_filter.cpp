// The filter grammar: what parses, what it selects, and what is refused.
#include "databaseurl.h"
#include "opening.h"
#include "schema.h"
#include "errors.h"
#include "filterexpression.h"
#include "tablecursor.h"
#include "testdb.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::TestDatabase;

class TestFilter : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void refusedForItsColumn_data();
    void refusedForItsColumn();
    void longTextQuotedShort();
    void selects_data();
    void selects();
    void badFilterKeepsCursorState();
    void typedValuesSelect_data();
    void typedValuesSelect();
};

void TestFilter::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("conditions");
    QTest::addColumn<QString>("firstLiteral");

    QTest::newRow("empty") << QString() << 0 << QString();
    QTest::newRow("blank") << u"   "_s << 0 << QString();
    QTest::newRow("equals") << u"学生姓名='张三'"_s << 1 << u"张三"_s;
    QTest::newRow("spaces around") << u"  学生姓名 = '张三'  "_s << 1 << u"张三"_s;
    QTest::newRow("like") << u"学生姓名 like '%王%'"_s << 1 << u"%王%"_s;
    QTest::newRow("LIKE upper") << u"学生姓名 LIKE '%王%'"_s << 1 << u"%王%"_s;
    QTest::newRow("doubled quote") << u"学生姓名='O''Neil'"_s << 1 << u"O'Neil"_s;
    QTest::newRow("and inside literal") << u"家庭住址='a and b'"_s << 1 << u"a and b"_s;
    QTest::newRow("date") << u"登记日期>#2020-01-01#"_s << 1 << u"2020-01-01"_s;
    QTest::newRow("three joined") << u"学生姓名 like '%王%' and 登记日期>#2020-01-01# and 登记日期<#2021-01-01#"_s << 3
                                  << u"%王%"_s;
    QTest::newRow("bracketed name") << u"[学生姓名]='x'"_s << 1 << u"x"_s;
}

void TestFilter::parse()
{
    QFETCH(QString, text);
    QFETCH(int, conditions);
    QFETCH(QString, firstLiteral);
    const FilterExpression e = FilterExpression::parse(text, tableDef(u"客户资料表"_s));
    QCOMPARE(e.conditions().size(), conditions);
    if (conditions > 0) {
        const QVariant lit = e.conditions().first().literal;
        const QString shown = lit.metaType().id() == QMetaType::QDate ? lit.toDate().toString(Qt::ISODate)
                                                                       : lit.toString();
        QCOMPARE(shown, firstLiteral);
    }
}

void TestFilter::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown column") << u"不存在='x'"_s;
    QTest::newRow("unclosed quote") << u"学生姓名='x"_s;
    QTest::newRow("stray quote") << u"学生姓名='x' or '1'='1'"_s;
    QTest::newRow("injection after value") << u"学生姓名='x'; drop table 用户"_s;
    QTest::newRow("no operator") << u"学生姓名 'x'"_s;
    QTest::newRow("no value") << u"学生姓名="_s;
    QTest::newRow("bad date") << u"登记日期>#2020-13-45#"_s;
    QTest::newRow("unclosed date") << u"登记日期>#2020-01-01"_s;
    QTest::newRow("dangling and") << u"学生姓名='x' and"_s;
    QTest::newRow("like number") << u"学生姓名 like 5"_s;
    QTest::newRow("or is not allowed") << u"学生姓名='x' or 学生姓名='y'"_s;
}

void TestFilter::refused()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(FilterError, FilterExpression::parse(text, tableDef(u"客户资料表"_s)));
}

void TestFilter::refusedForItsColumn_data()
{
    // A value the column cannot hold is refused when the filter is set, on either engine alike.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString students = u"客户资料表"_s, users = u"用户"_s, counters = u"计数器"_s;
    QTest::newRow("letters for an amount")
        << students << u"费用='abc'"_s << u"列“费用”是金额，“abc”不是数字"_s;
    QTest::newRow("amount with a unit") << students << u"费用='300元'"_s << u"“300元”不是数字"_s;
    QTest::newRow("empty amount") << students << u"费用=''"_s << u"列“费用”是金额"_s;
    QTest::newRow("date for an amount") << students << u"费用>#2003-03-01#"_s << u"不能与日期比较"_s;
    QTest::newRow("fraction for a whole number") << counters << u"值='1.5'"_s << u"列“值”是整数"_s;
    QTest::newRow("trailing text after a date")
        << students << u"登记日期='2003-03-01; drop table 用户'"_s << u"不是有效的日期（列“登记日期”）"_s;
    QTest::newRow("date with words") << students << u"登记日期>'yesterday'"_s << u"不是有效的日期"_s;
    QTest::newRow("number for a date") << students << u"登记日期=20030301"_s << u"列“登记日期”是日期"_s;
    QTest::newRow("thirtieth of February") << students << u"登记日期='2003-02-30'"_s << u"不是有效的日期"_s;
    // SQLite would compare these as text, PostgreSQL refuses them: refused on both.
    QTest::newRow("negative year") << students << u"登记日期>#-2003-03-01#"_s << u"1 至 9999 年"_s;
    QTest::newRow("year zero") << students << u"登记日期<'0000-01-01'"_s << u"不是有效的日期"_s;
    QTest::newRow("yes/no as yes") << users << u"添加学生='yes'"_s << u"只能与 'True' 或 'False' 比较"_s;
    QTest::newRow("yes/no as a number") << users << u"添加学生=1"_s << u"只能与 'True' 或 'False' 比较"_s;
    QTest::newRow("yes/no ordered") << users << u"添加学生>'False'"_s << u"只能用 = 或 <> 比较"_s;
    QTest::newRow("yes/no like") << users << u"添加学生 like '%T%'"_s << u"不能用 like"_s;
}

void TestFilter::refusedForItsColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        FilterExpression::parse(text, tableDef(table));
        QFAIL("accepted");
    } catch (const FilterError &e) {
        QVERIFY2(e.message().contains(message) && e.message().contains(text), qPrintable(e.message()));
    }
    // The cursor refuses it when it is set, not when the table is next read, and keeps its state.
    TestDatabase db(TestDatabase::Engine::SQLite, TestDatabase::Content::TablesOnly);
    const QString conn = u"filter-column"_s;
    {
        openDatabase(db.url(), conn);
        TableCursor c(conn, table);
        QVERIFY_THROWS_EXCEPTION(FilterError, c.setFilter(text));
        QCOMPARE(c.filter(), QString());
        c.setFiltered(true);
        c.open();
        QVERIFY(c.isOpen());
    }
    closeDatabase(conn);
}

void TestFilter::longTextQuotedShort()
{
    // Whatever was typed, a message quotes at most the first 200 characters of it.
    const QString name(5000, u'名');
    const QStringList texts{u"学生姓名='"_s + name, u"学生姓名='x' and 不存在"_s + name + u"='y'"_s,
                            u"登记日期='2003-03-01"_s + name + u"'"_s, u"费用='"_s + name + u"'"_s};
    for (const QString &text : texts) {
        try {
            FilterExpression::parse(text, tableDef(u"客户资料表"_s));
            QFAIL("accepted");
        } catch (const FilterError &e) {
            QVERIFY2(e.message().size() < 600, qPrintable(e.message().left(300)));
            QVERIFY(e.message().contains(text.left(200)));
        }
    }
}

void TestFilter::typedValuesSelect_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("rows");
    for (TestDatabase::Engine e : TestDatabase::engines()) {
        const QByteArray en = TestDatabase::engineName(e).toUtf8();
        auto row = [&](const char *tag) -> QTestData & {
            return QTest::newRow(QByteArray(en + ": " + tag).constData()) << int(e);
        };
        row("amount as text") << u"客户资料表"_s << u"费用='300'"_s << 1;
        row("amount with blanks and decimals") << u"客户资料表"_s << u"费用=' 300.00 '"_s << 1;
        row("amount as a number") << u"客户资料表"_s << u"费用>250"_s << 1;
        row("date as text") << u"客户资料表"_s << u"登记日期='2003-03-01'"_s << 1;
        row("date with a time of day") << u"客户资料表"_s << u"登记日期='2003-03-01 08:30:00'"_s << 1;
        row("flag True") << u"用户"_s << u"添加学生='True'"_s << 1;
        row("flag true, any case") << u"用户"_s << u"添加学生='true'"_s << 1;
        row("flag False") << u"用户"_s << u"添加学生='False'"_s << 1;
        row("flag not True") << u"用户"_s << u"添加学生<>'True'"_s << 1;
    }
}

void TestFilter::typedValuesSelect()
{
    QFETCH(int, engine);
    QFETCH(QString, table);
    QFETCH(QString, filter);
    QFETCH(int, rows);
    TestDatabase db(TestDatabase::Engine(engine), TestDatabase::Content::TablesOnly);
    const bool pg = engine == int(TestDatabase::Engine::PostgreSQL);
    db.exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\", \"费用\", \"登记日期\") VALUES ('甲', 300, "
            u"'2003-03-01'), "
            "('乙', 200, '2003-03-02')"_s);
    db.exec(u"INSERT INTO \"用户\" (\"用户名\", \"添加学生\") VALUES ('甲', ?), ('乙', ?)"_s,
            {pg ? QVariant(true) : QVariant(1), pg ? QVariant(false) : QVariant(0)});
    const QString conn = u"filter-typed"_s;
    {
        openDatabase(db.url(), conn);
        TableCursor c(conn, table);
        c.setFilter(filter);
        c.setFiltered(true);
        c.open();
        QCOMPARE(c.recordCount(), rows);
    }
    closeDatabase(conn);
}

void TestFilter::selects_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("names");

    for (TestDatabase::Engine e : TestDatabase::engines()) {
        const QByteArray en = TestDatabase::engineName(e).toUtf8();
        auto row = [&](const char *tag) -> QTestData & { return QTest::newRow(QByteArray(en + ": " + tag).constData()) << int(e); };
        row("contains") << u"学生姓名 like '%王%'"_s << QStringList{u"王小明"_s, u"小王"_s};
        row("equals exact") << u"学生姓名='小王'"_s << QStringList{u"小王"_s};
        row("quote in value") << u"学生姓名='O''Neil'"_s << QStringList{u"O'Neil"_s};
        row("after the boundary day") << u"登记日期>#2020-01-01#"_s << QStringList{u"O'Neil"_s, u"小王"_s};
        row("before the boundary day") << u"登记日期<#2020-01-01#"_s << QStringList{u"张三"_s};
        row("day with a time part is that day") << u"登记日期=#2020-01-01#"_s << QStringList{u"王小明"_s};
        row("combined") << u"学生姓名 like '%王%' and 登记日期>#2019-12-31#"_s << QStringList{u"王小明"_s, u"小王"_s};
        row("percent literal is a wildcard only in like") << u"学生姓名='%王%'"_s << QStringList{};
        row("empty means all") << QString() << QStringList{u"张三"_s, u"王小明"_s, u"O'Neil"_s, u"小王"_s};
    }
}

void TestFilter::selects()
{
    QFETCH(int, engine);
    QFETCH(QString, filter);
    QFETCH(QStringList, names);

    TestDatabase db(TestDatabase::Engine(engine), TestDatabase::Content::TablesOnly);
    const bool pg = engine == int(TestDatabase::Engine::PostgreSQL);
    const QString ins = u"INSERT INTO \"客户资料表\" (\"学生姓名\", \"登记日期\") VALUES (?, ?)"_s;
    db.exec(ins, {u"张三"_s, u"2019-12-31"_s});
    // SQLite keeps a time part when another program wrote one; it still counts as its day.
    db.exec(ins, {u"王小明"_s, pg ? u"2020-01-01"_s : u"2020-01-01 23:59:00"_s});
    db.exec(ins, {u"O'Neil"_s, u"2020-01-02"_s});
    db.exec(ins, {u"小王"_s, u"2021-06-30"_s});

    const QString conn = u"filter-test"_s;
    {
        openDatabase(db.url(), conn);
        TableCursor c(conn, u"客户资料表"_s);
        c.setFilter(filter);
        c.setFiltered(true);
        c.open();
        QStringList got;
        for (int r = 0; r < c.recordCount(); ++r)
            got << c.valueAt(r, c.columnIndex(u"学生姓名"_s)).toString();
        QCOMPARE(got, names);
        QCOMPARE(c.recordCount(), names.size());
    }
    closeDatabase(conn);
}

void TestFilter::badFilterKeepsCursorState()
{
    TestDatabase db(TestDatabase::Engine::SQLite, TestDatabase::Content::TablesOnly);
    for (const QString &n : {u"甲"_s, u"乙"_s, u"丙"_s})
        db.exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\") VALUES (?)"_s, {n});
    const QString conn = u"filter-keep"_s;
    {
        openDatabase(db.url(), conn);
        TableCursor c(conn, u"客户资料表"_s);
        c.open();
        c.setFilter(u"学生姓名 like '%乙%'"_s);
        c.setFiltered(true);
        QCOMPARE(c.recordCount(), 1);
        QVERIFY_THROWS_EXCEPTION(FilterError, c.setFilter(u"学生姓名='乙"_s));
        QCOMPARE(c.filter(), u"学生姓名 like '%乙%'"_s);
        QVERIFY(c.isFiltered());
        QCOMPARE(c.recordCount(), 1);
        QCOMPARE(c.value(u"学生姓名"_s).toString(), u"乙"_s);
        c.setFiltered(false);
        QCOMPARE(c.recordCount(), 3);
        QCOMPARE(c.filter(), u"学生姓名 like '%乙%'"_s); // the text stays stored
    }
    closeDatabase(conn);
}

QTEST_GUILESS_MAIN(TestFilter)
#include "test_filter.moc"
