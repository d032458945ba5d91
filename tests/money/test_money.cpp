// Money: amounts typed and stored, the capital numerals of receipts, and the accounts worked out
// from held lessons, terms, fees and entries, on both engines.
#include "accounts.h"
#include "amount.h"
#include "moneyoffice.h"
#include "testdb.h"

#include <QtConcurrent>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::money;
using tavimor::test::day;
using tavimor::test::engineRows;
using tavimor::test::Office;
using tavimor::test::TestDatabase;

namespace
{

// Turns each ledger entry into one line of date, kind text, effect and running balance, with " 作废"
// added to voided entries. A whole ledger can then be checked with a single QCOMPARE against the
// rows in ledgers_data. For example, a first two-hour lesson at 20.00 comes out as "2026-11-02 课时费
// -40.00 -40.00".
QStringList lines(const QList<Entry> &ledger)
{
    QStringList out;
    for (const Entry &e : ledger)
        out << u"%1 %2 %3 %4%5"_s.arg(e.date.toString(Qt::ISODate), kindText(e.kind), amountText(e.effect),
                                      amountText(e.balance), e.voided ? u" 作废"_s : QString());
    return out;
}

} // namespace

// Each test with a _data slot runs once per row. The engine-only ones reuse engineRows, so they
// run on SQLite and also on PostgreSQL when it is available.
class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void capitals_data();
    void capitals();
    void typedAmounts_data();
    void typedAmounts();
    void storedDecimals();

    void ledgers_data();
    void ledgers();
    void feesBeforeMoneyAreSettled_data() { engineRows(); }
    void feesBeforeMoneyAreSettled();
    void refusedEntriesWriteNothing_data() { engineRows(); }
    void refusedEntriesWriteNothing();
    void receiptsFromTwoDesks_data() { engineRows(); }
    void receiptsFromTwoDesks();
};

// Rows pair an amount in fen with its receipt capitals. 零 marks skipped places, for example 100456
// fen (1004.56) gives 壹仟零肆元伍角陆分 for the empty hundreds and tens. 整 closes an amount with no fen.
// The -8000 row expects 捌拾元整, the same text as 80.00, so the sign never reaches the capitals.
void TestMoney::capitals_data()
{
    QTest::addColumn<qlonglong>("fen");
    QTest::addColumn<QString>("capital");
    const struct {
        qint64 fen;
        const char *text;
    } cases[] = {
        {30000, "叁佰元整"},           {100456, "壹仟零肆元伍角陆分"}, {600714, "陆仟零柒元壹角肆分"},
        {230, "贰元叁角整"},           {50, "伍角整"},                 {5, "伍分"},
        {10000000, "壹拾万元整"},      {168002, "壹仟陆佰捌拾元零贰分"}, {100, "壹元整"},
        {1000, "壹拾元整"},            {1500, "壹拾伍元整"},           {10100, "壹佰零壹元整"},
        {100000, "壹仟元整"},          {1000100, "壹万零壹元整"},      {10050000, "壹拾万零伍佰元整"},
        {100000000, "壹佰万元整"},     {1000000100, "壹仟万零壹元整"}, {10000000000, "壹亿元整"},
        {10000010000, "壹亿零壹佰元整"}, {123456789, "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
        {101, "壹元零壹分"},           {2000005, "贰万元零伍分"},      {-8000, "捌拾元整"},
        {0, "零元整"},                 {99999999999, "玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
    };
    // Rows are named by amountText, so a failing row reads as its decimal amount, such as 1004.56.
    for (const auto &c : cases)
        QTest::newRow(qPrintable(amountText(c.fen))) << qlonglong(c.fen) << QString::fromUtf8(c.text);
}

void TestMoney::capitals()
{
    QFETCH(qlonglong, fen);
    QFETCH(QString, capital);
    QCOMPARE(capitalAmount(fen), capital);
}

// Accepted input may carry ￥ or ¥, thousands commas, full-width digits and a trailing 元. Refused
// input covers zero, any sign, a third decimal, exponents, a bare leading or trailing dot, inf,
// nan and text. 9999999999.99 is accepted and 10000000000 is refused, which puts the upper limit
// between them.
void TestMoney::typedAmounts_data()
{
    QTest::addColumn<QString>("typed");
    // -1 works as the refusal marker because every accepted amount is at least 1 fen.
    QTest::addColumn<qlonglong>("fen"); // -1: refused
    const struct {
        const char *typed;
        qint64 fen;
    } cases[] = {
        {"300", 30000},      {"300.5", 30050},  {"300.50", 30050}, {"￥300", 30000}, {"¥ 1,200.00", 120000},
        {"３００．５", 30050}, {"0.01", 1},       {"300元", 30000},  {"0", -1},         {"-80", -1},
        {"+80", -1},         {"300.505", -1},   {"1e3", -1},       {"", -1},          {"abc", -1},
        {"300.", -1},        {".5", -1},        {"inf", -1},       {"nan", -1},       {"10000000000", -1},
        {"9999999999.99", 999999999999},
    };
    for (const auto &c : cases)
        QTest::newRow(c.typed) << QString::fromUtf8(c.typed) << qlonglong(c.fen);
}

void TestMoney::typedAmounts()
{
    QFETCH(QString, typed);
    QFETCH(qlonglong, fen);
    // The presence of a value must agree with the row, and the fen are compared only when a value
    // came back.
    const std::optional<qint64> got = parseAmount(typed);
    QCOMPARE(got.has_value(), fen >= 0);
    if (got)
        QCOMPARE(qlonglong(*got), fen);
}

void TestMoney::storedDecimals()
{
    // Unlike typed amounts, stored decimal text may be negative and may carry trailing zero
    // places. A nonzero third decimal or an exponent is still refused.
    QCOMPARE(fenOfDecimalText(u"300.5000"_s), std::optional<qint64>(30050));
    QCOMPARE(fenOfDecimalText(u"-80.00"_s), std::optional<qint64>(-8000));
    QCOMPARE(fenOfDecimalText(u"0.07"_s), std::optional<qint64>(7)); // 0.07 is no double's exact value
    QCOMPARE(fenOfDecimalText(u"300.005"_s), std::nullopt);
    QCOMPARE(fenOfDecimalText(u"1e3"_s), std::nullopt);
    // A requirement text of 20元/小时 yields 2000 fen per hour; text with no price in it yields 0.
    QCOMPARE(priceOfRequirement(u"20元/小时"_s), 2000);
    QCOMPARE(priceOfRequirement(u"面议"_s), 0);
}

// Each engine runs each scenario. The family and tutor columns hold the exact ledger lines
// expected, where charges are negative on the family side and earnings positive on the tutor side.
void TestMoney::ledgers_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("family"); // date kind effect balance
    QTest::addColumn<QStringList>("tutor");
    const QStringList scenarios{u"lessons and a payment"_s, u"price changed mid-month"_s, u"cancelled not charged"_s,
                                u"void and refund"_s,       u"family pays the tutor"_s,   u"fee changed twice"_s};
    for (TestDatabase::Engine e : TestDatabase::engines())
        for (const QString &s : scenarios) {
            QStringList family, tutor;
            // At the default 20.00 an hour, the two-hour lesson costs 40.00 and the 90-minute one
            // 30.00, so the payment of 100.00 moves -70.00 to 30.00. The tutor earns the same
            // 40.00 and 30.00, and the 50.00 payout leaves 20.00.
            if (s == u"lessons and a payment"_s) {
                family = {u"2026-11-02 课时费 -40.00 -40.00"_s, u"2026-11-09 课时费 -30.00 -70.00"_s,
                          u"2026-11-10 收款 100.00 30.00"_s};
                tutor = {u"2026-11-02 课酬 40.00 40.00"_s, u"2026-11-09 课酬 30.00 70.00"_s,
                         u"2026-11-30 付款给老师 -50.00 20.00"_s};
            } else if (s == u"price changed mid-month"_s) {
                family = {u"2026-11-02 课时费 -40.00 -40.00"_s, u"2026-11-16 课时费 -60.00 -100.00"_s};
                tutor = {u"2026-11-02 课酬 40.00 40.00"_s, u"2026-11-16 课酬 50.00 90.00"_s};
            } else if (s == u"cancelled not charged"_s) {
                family = {u"2026-11-02 课时费 -40.00 -40.00"_s, u"2026-11-16 课时费 -40.00 -80.00"_s};
                tutor = {u"2026-11-02 课酬 40.00 40.00"_s, u"2026-11-16 课酬 40.00 80.00"_s};
            } else if (s == u"void and refund"_s) {
                family = {u"2026-11-03 收款 0.00 0.00 作废"_s, u"2026-11-04 收款 200.00 200.00"_s,
                          u"2026-11-05 退款 -50.00 150.00"_s, u"2026-11-06 收费 -12.50 137.50"_s};
            } else if (s == u"family pays the tutor"_s) {
                family = {u"2026-11-02 课时费 -40.00 -40.00"_s};
                tutor = {u"2026-11-02 课酬 40.00 40.00"_s};
            } else if (s == u"fee changed twice"_s) {
                const QString today = QDate::currentDate().toString(Qt::ISODate);
                family = {today + u" 信息费 -300.00 -300.00"_s, today + u" 信息费 -50.00 -350.00"_s,
                          today + u" 信息费 100.00 -250.00"_s};
            }
            QTest::newRow(qPrintable(TestDatabase::engineName(e) + u' ' + s)) << int(e) << s << family << tutor;
        }
}

void TestMoney::ledgers()
{
    QFETCH(int, engine);
    QFETCH(QString, scenario);
    QFETCH(QStringList, family);
    QFETCH(QStringList, tutor);
    // A fresh office per row, so scenarios never see each other's entries or receipt numbers.
    Office o{TestDatabase::Engine(engine)};
    if (scenario == u"lessons and a payment"_s) {
        o.held("2026-11-02");
        o.held("2026-11-09", 90); // an hour and a half at 20.00
        o.pay(EntryKind::Payment, 10000, "2026-11-10");
        o.pay(EntryKind::Payout, 5000, "2026-11-30", u"7"_s);
    } else if (scenario == u"price changed mid-month"_s) {
        o.held("2026-11-02");
        // The new terms start on 11-10. termsOn still reports the default 20.00 on 11-09, and
        // 30.00 from the 10th.
        setTerms(o.c(), u"office"_s, o.record, {day("2026-11-10"), 3000, 2500, true});
        o.held("2026-11-16");
        QCOMPARE(termsOn(o.c(), o.record, day("2026-11-09")).priceFen, 2000);
        QVERIFY(termsOn(o.c(), o.record, day("2026-11-09")).isDefault);
        QCOMPARE(termsOn(o.c(), o.record, day("2026-11-10")).priceFen, 3000);
    } else if (scenario == u"cancelled not charged"_s) {
        o.held("2026-11-02");
        o.cancelled("2026-11-09");
        o.held("2026-11-16");
    } else if (scenario == u"void and refund"_s) {
        const qint64 wrong = o.pay(EntryKind::Payment, 20000, "2026-11-03");
        const qint64 right = o.pay(EntryKind::Payment, 20000, "2026-11-04");
        // Receipt numbers are consecutive per entry taken.
        QCOMPARE(right, wrong + 1);
        voidReceipt(o.c(), u"office"_s, wrong, u"录错了"_s);
        // Voiding consumes no number, so the refund takes the next one.
        QCOMPARE(o.pay(EntryKind::Refund, 5000, "2026-11-05"), right + 1);
        // A charge gets no receipt and returns 0.
        QCOMPARE(o.pay(EntryKind::Charge, 1250, "2026-11-06", u"1"_s, u"资料费"_s), 0);
        // A receipt already voided cannot be voided again; the MoneyError says so.
        try {
            voidReceipt(o.c(), u"office"_s, wrong, u"再来一次"_s);
            QFAIL("voided twice");
        } catch (const MoneyError &e) {
            QVERIFY(e.message().contains(u"已经作废"_s));
        }
    } else if (scenario == u"family pays the tutor"_s) {
        o.held("2026-11-02");
        setTerms(o.c(), u"office"_s, o.record, {day("2026-11-03"), 2000, 2000, false});
        o.held("2026-11-09");
    } else if (scenario == u"fee changed twice"_s) {
        o.setFee(u"300"_s);
        o.setFee(u"350.00"_s);
        o.setFee(u"250"_s);
    }
    QCOMPARE(lines(studentLedger(o.c(), u"1"_s)), family);
    QCOMPARE(lines(teacherLedger(o.c(), u"7"_s)), tutor);
    // The office has one family. Its balance must equal the last line's fourth field, split at(3),
    // or 0.00 when the family has no lines.
    const QList<Balance> balances = studentBalances(o.c(), QDate::currentDate());
    QCOMPARE(balances.size(), 1);
    QCOMPARE(amountText(balances.first().balance), family.isEmpty() ? u"0.00"_s : family.last().split(u' ').at(3));
}

// The history row dates the 300.00 fee a month back. Dropping the money tables and setting the
// schema version to 3 makes openDatabase upgrade the database.
void TestMoney::feesBeforeMoneyAreSettled()
{
    QFETCH(int, engine);
    // A database of the version before money, whose register set a fee last month (as its
    // history says), is upgraded today: that fee is settled; a change after it is charged.
    TestDatabase db{TestDatabase::Engine(engine)};
    db.insert(u"客户资料表"_s, {QVariantMap{{u"编号"_s, u"1"_s}, {u"学生姓名"_s, u"张三"_s}, {u"费用"_s, 300}}});
    const qint64 student = db.scalar(u"SELECT tv_id FROM \"客户资料表\""_s).toLongLong();
    db.insert(u"tv_history"_s, {QVariantMap{{u"changed_at"_s, QString(QDate::currentDate().addMonths(-1).toString(Qt::ISODate) + u" 10:00:00"_s)},
                                            {u"user_name"_s, u"office"_s},
                                            {u"table_name"_s, u"客户资料表"_s},
                                            {u"record_id"_s, student},
                                            {u"record_number"_s, u"1"_s},
                                            {u"change_kind"_s, u"update"_s},
                                            {u"field"_s, u"费用"_s},
                                            {u"new_value"_s, u"300.00"_s}}});
    for (const char *table : {"tv_terms", "tv_ledger", "tv_counters"})
        db.exec(u"DROP TABLE "_s + QString::fromLatin1(table));
    db.exec(u"UPDATE tv_schema SET version = 3"_s);
    const QString conn = u"money-upgrade"_s;
    openDatabase(db.url(), conn); // the upgrade
    setHistoryUser(conn, u"office"_s);
    {
        const QSqlDatabase c = QSqlDatabase::database(conn, false);
        // Straight after the upgrade, the fee already set before money existed yields no ledger
        // line.
        QCOMPARE(lines(studentLedger(c, u"1"_s)), QStringList{});
        TableCursor cursor(conn, u"客户资料表"_s);
        cursor.open();
        cursor.edit();
        // Raising the fee from 300 to 350 afterwards charges only the 50.00 difference, dated
        // today.
        cursor.setValue(u"费用"_s, u"350"_s);
        cursor.post();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(lines(studentLedger(c, u"1"_s)), QStringList{today + u" 信息费 -50.00 -50.00"_s});
    }
    closeDatabase(conn);
}

void TestMoney::refusedEntriesWriteNothing()
{
    QFETCH(int, engine);
    Office o{TestDatabase::Engine(engine)};
    // Each case names the test, the entry it tries and a fragment of the MoneyError message. An
    // amount one above kLargestAmount gets the same message as zero. A payout to number 1 fails
    // because 1 is a student, not a tutor.
    const struct {
        const char *name;
        NewEntry entry;
        QString says;
    } cases[] = {
        {"nobody", {EntryKind::Payment, u"99"_s, 100}, u"没有编号为 99 的学生"_s},
        {"no amount", {EntryKind::Payment, u"1"_s, 0}, u"金额必须大于 0"_s},
        {"too much", {EntryKind::Payment, u"1"_s, kLargestAmount + 1}, u"金额必须大于 0"_s},
        {"unknown method", {EntryKind::Payment, u"1"_s, 100, u"刷脸"_s}, u"付款方式“刷脸”不正确"_s},
        {"a charge without a text", {EntryKind::Charge, u"1"_s, 100}, u"写明"_s},
        {"a lesson by hand", {EntryKind::LessonCharge, u"1"_s, 100}, u"不能手工录入"_s},
        {"a payout to nobody", {EntryKind::Payout, u"1"_s, 100}, u"没有编号为 1 的老师"_s},
    };
    for (const auto &c : cases) {
        try {
            addEntry(o.c(), u"office"_s, c.entry);
            QFAIL(c.name);
        } catch (const MoneyError &e) {
            QVERIFY2(e.message().contains(c.says), qPrintable(QString::fromLatin1(c.name) + u": "_s + e.message()));
        }
    }
    // After every refusal, nothing was written: no ledger row, no advance of the receipt counter
    // and no history row.
    QCOMPARE(o.db.scalar(u"SELECT COUNT(*) FROM tv_ledger"_s).toInt(), 0);
    QCOMPARE(o.db.scalar(u"SELECT COALESCE(MAX(value), 0) FROM tv_counters WHERE name = 'receipt'"_s).toInt(), 0);
    QCOMPARE(o.db.scalar(u"SELECT COUNT(*) FROM tv_history WHERE table_name = 'tv_ledger'"_s).toInt(), 0);
}

// Two threads each take 25 payments at once, so the receipt numbers must come out 1 to 50 with no
// gap and no duplicate.
void TestMoney::receiptsFromTwoDesks()
{
    QFETCH(int, engine);
    Office o{TestDatabase::Engine(engine)};
    const QString url = o.db.url();
    // Two desks, each its own connection on its own thread, taking receipts at once.
    const auto desk = [url](int n) {
        const QString conn = u"desk-%1"_s.arg(n);
        QList<qint64> got;
        {
            // Each thread opens its own named connection, because a Qt SQL connection belongs to
            // the thread that made it. The inner scope lets the handle go before closeDatabase.
            const QSqlDatabase db = openDatabase(url, conn);
            for (int i = 0; i < 25; ++i)
                got << addEntry(db, u"desk"_s, {EntryKind::Payment, u"1"_s, 100 + i, u"现金"_s});
        }
        closeDatabase(conn);
        return got;
    };
    QFuture<QList<qint64>> a = QtConcurrent::run(desk, 1), b = QtConcurrent::run(desk, 2);
    // result() blocks until each desk has taken all 25 entries.
    QList<qint64> all = a.result() + b.result();
    std::sort(all.begin(), all.end());
    // Fifty numbers, fifty distinct values, the smallest 1 and the largest 50: together these
    // prove the set is exactly 1 to 50.
    QCOMPARE(all.size(), 50);
    QCOMPARE(QSet<qint64>(all.cbegin(), all.cend()).size(), 50);
    QCOMPARE(all.first(), 1);
    QCOMPARE(all.last(), 50);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
