// The printed receipt and monthly statement: written to PDF and read back with pdftotext (numbers,
// capital numerals, 作废 and 退款 where they belong, the balances the ledger gives), and the
// commands receipt, statement and statements, on both engines.
#include "accounts.h"
#include "amount.h"
#include "moneyoffice.h"
#include "pdfoutput.h"
#include "receipt.h"
#include "statement.h"
#include "testdb.h"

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

// The office of the money tests with a second family (2) that has no account lines, parents in
// family 1 and a company name; the record runs from October. October: two lessons held (-80.00)
// and 100.00 paid. November: a lesson at 20, one cancelled, the price raised to 30 (the tutor's
// rate to 25) from the 10th, a lesson at 30; 1004.56 paid, 300.00 refunded, 6007.14 paid and
// voided, a charge of 12.50; the tutor paid 50.00.
struct PrintOffice : Office {
    // Receipt numbers of the fixture's payments, kept for the receipts and commands tests to look
    // up.
    qint64 october = 0, paid = 0, refunded = 0, voided = 0;

    // Family 1 gets parents, and the record starts on 10-05 so October holds lessons. Student 2 is
    // added with no lessons or entries. The order of calls builds the balances that the statements
    // test works out by hand.
    explicit PrintOffice(TestDatabase::Engine engine)
        : Office(engine, {{u"父亲姓名"_s, u"张建国"_s}, {u"母亲姓名"_s, u"李红"_s}}, u"2026-10-05"_s)
    {
        db.insert(u"客户资料表"_s, {QVariantMap{{u"编号"_s, u"2"_s}, {u"学生姓名"_s, u"李四"_s}}});
        db.exec(u"UPDATE \"公司信息\" SET \"公司名称\" = '明德家教'"_s);
        held("2026-10-12");
        held("2026-10-19");
        october = pay(EntryKind::Payment, 10000, "2026-10-20");
        held("2026-11-02");
        cancelled("2026-11-09");
        setTerms(c(), u"office"_s, record, {day("2026-11-10"), 3000, 2500, true});
        held("2026-11-16");
        paid = pay(EntryKind::Payment, 100456, "2026-11-03", u"学费"_s);
        refunded = pay(EntryKind::Refund, 30000, "2026-11-05");
        voided = pay(EntryKind::Payment, 600714, "2026-11-06");
        voidReceipt(c(), u"office"_s, voided, u"录错了"_s);
        // Qualified with Office::, because PrintOffice::pay hides the inherited overload that
        // takes the student number before the note.
        Office::pay(EntryKind::Charge, 1250, "2026-11-07", u"1"_s, u"资料费"_s);
        // The tutor's payout goes straight through addEntry, since both pay helpers fix the
        // payment method to suit family entries.
        addEntry(c(), u"office"_s, {EntryKind::Payout, u"7"_s, 5000, u"银行转账"_s, day("2026-11-30")});
    }
    // Family 1 pays by WeChat.
    qint64 pay(EntryKind kind, qint64 fen, const char *date, const QString &note = {})
    {
        // This hides Office::pay. It always books for family 1 with method 微信, which the receipts
        // test looks for in the printed text.
        return addEntry(c(), u"office"_s, {kind, u"1"_s, fen, u"微信"_s, day(date), note});
    }
};

// A program's standard output, or the reason it failed.
QString runProgram(const QString &program, const QStringList &args, bool *ok)
{
    // ok is false on a 60-second timeout, a crash or a nonzero exit. The text is then the program
    // name, Qt's error string and standard error, ready to be printed as a failure message.
    QProcess p;
    p.start(program, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return *ok ? QString::fromUtf8(p.readAllStandardOutput())
               : program + u": "_s + p.errorString() + QString::fromUtf8(p.readAllStandardError());
}

// The text of a PDF file as pdftotext lays it out.
QString pdfText(const QString &file)
{
    bool ok = false;
    // -layout keeps columns side by side on one line, and "-" sends the text to standard output.
    const QString text = runProgram(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s}, &ok);
    if (!ok)
        qWarning().noquote() << text;
    return ok ? text : QString();
}

// The one line of the text holding `label`; empty when none or several do.
QString lineWith(const QString &text, const QString &label)
{
    // simplified collapses the layout's runs of spaces, so endsWith can check a trailing amount.
    // Two matching lines give an empty string, which makes the caller's check fail.
    QStringList found;
    for (const QString &line : text.split(u'\n'))
        if (line.contains(label))
            found << line.simplified();
    return found.size() == 1 ? found.first() : QString();
}

// Writes the job's pages under its title into the temporary folder, and returns the path, or an
// empty string when writing failed.
QString written(const report::PrintJob &job, const QTemporaryDir &dir, const QString &name)
{
    const QString file = dir.filePath(name);
    const report::OutputResult r = report::writePdf(job.pages(), file, job.title());
    return r.ok ? file : QString();
}

} // namespace

class TestMoneyPrint : public QObject
{
    Q_OBJECT

private slots:
    void receipts_data();
    void receipts();
    void statements_data() { engineRows(); }
    void statements();
    void longStatementsTurnPages();
    void commands_data() { engineRows(); }
    void commands();
};

void TestMoneyPrint::receipts_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("which");
    for (TestDatabase::Engine e : TestDatabase::engines())
        for (const QString &which : {u"payment"_s, u"refund"_s, u"voided"_s})
            QTest::newRow(qPrintable(TestDatabase::engineName(e) + u' ' + which)) << int(e) << which;
}

void TestMoneyPrint::receipts()
{
    QFETCH(int, engine);
    QFETCH(QString, which);
    PrintOffice o{TestDatabase::Engine(engine)};
    // The number and amount come from the same row: 1004.56 paid, 300.00 refunded or 6007.14
    // voided.
    const qint64 number = which == u"payment"_s ? o.paid : which == u"refund"_s ? o.refunded : o.voided;
    const qint64 amount = which == u"payment"_s ? 100456 : which == u"refund"_s ? 30000 : 600714;
    const bool refund = which == u"refund"_s, voided = which == u"voided"_s;

    const ReceiptSheet sheet = ReceiptSheet::read(o.c(), number);
    QCOMPARE(sheet.receipt().amount, amount);
    QCOMPARE(sheet.receipt().voided, voided);
    // A receipt is one landscape A5 page; pdfinfo then checks the same size in points.
    QCOMPARE(sheet.pageCount(), 1);
    QVERIFY(sheet.isLandscape());
    QCOMPARE(sheet.pageSize().id(), QPageSize::A5);

    QTemporaryDir dir;
    const QString file = written(sheet, dir, u"receipt.pdf"_s);
    QVERIFY(!file.isEmpty());
    bool ok = false;
    const QString info = runProgram(u"pdfinfo"_s, {file}, &ok);
    QVERIFY2(ok, qPrintable(info));
    QVERIFY2(lineWith(info, u"Page size:"_s).contains(u"595 x 420"_s),
             qPrintable(info)); // A5, wider than high
    const QString text = pdfText(file);
    QVERIFY(!text.isEmpty());
    const QString capitals = capitalAmount(amount);
    // All three amounts end in fen or 整, which rules out a truncated capital. For example, 30000
    // fen ends in 叁佰元整.
    QVERIFY(capitals.endsWith(u'分') || capitals.endsWith(u'整'));
    // Each receipt carries the company name, its number, the capitals, the yen amount, the student
    // with number, the parents, the method, the user who took it and the month.
    for (const QString &expected : QStringList{
             u"明德家教"_s, u"No. %1"_s.arg(number), capitals, u"￥"_s + amountText(amount),
             u"张三（编号 1）"_s, u"父亲 张建国、母亲 李红"_s, u"微信"_s, u"office"_s, u"2026年11月"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u" not in:\n"_s + text));
    QCOMPARE(text.contains(u"-"_s + amountText(amount)), false); // a refund prints no sign either
    // Only a refund says 退款, and only a voided receipt says 作废, followed by its reason.
    QCOMPARE(text.contains(u"退款"_s), refund);
    QCOMPARE(text.contains(u"作废"_s), voided);
    if (voided)
        QVERIFY2(text.contains(u"作废原因：录错了"_s), qPrintable(text));

    // A number nobody took raises MoneyError, and the message names the number.
    try {
        ReceiptSheet::read(o.c(), o.voided + 100);
        QFAIL("a receipt nobody took was printed");
    } catch (const MoneyError &e) {
        QVERIFY(e.message().contains(QString::number(o.voided + 100)));
    }
}

void TestMoneyPrint::statements()
{
    QFETCH(int, engine);
    PrintOffice o{TestDatabase::Engine(engine)};
    const struct {
        bool teacher;
        QString number;
        qint64 opening, closing;
        int lessons, others;
    } cases[] = {
        {false, u"1"_s, 2000, 61206, 2, 4}, // -80 + 100; 20 - 40 - 60 + 1004.56 - 300 - 12.50
        {true, u"7"_s, 8000, 12000, 2, 1},  // 40 + 40; 80 + 40 + 50 - 50
    };
    for (const auto &c : cases) {
        // Any day in the month selects it; s.month is its first day.
        const Statement s = readStatement(o.c(), c.teacher, c.number, day("2026-11-17"));
        QCOMPARE(s.month, day("2026-11-01"));
        // The balances are the ledger's on the last day of each month.
        const auto ledgerUntil = [&](const char *until) {
            const QList<Entry> l = c.teacher ? teacherLedger(o.c(), c.number, {}, day(until))
                                             : studentLedger(o.c(), c.number, {}, day(until));
            return l.isEmpty() ? 0 : l.last().balance;
        };
        QCOMPARE(s.opening, ledgerUntil("2026-10-31"));
        QCOMPARE(s.closing, ledgerUntil("2026-11-30"));
        QCOMPARE(s.opening, c.opening);
        QCOMPARE(s.closing, c.closing);
        QCOMPARE(s.lessons.size(), c.lessons);
        QCOMPARE(s.others.size(), c.others);
        // Adding every lesson and other line to the opening must give the closing balance, so no
        // line is missing or counted twice.
        qint64 sum = s.opening;
        for (const QList<Entry> *lines : {&s.lessons, &s.others})
            for (const Entry &e : *lines)
                sum += e.effect;
        QCOMPARE(sum, s.closing);
        // The second lesson at the new terms, with its time and length.
        const Entry &later = s.lessons.last();
        QCOMPARE(later.date, day("2026-11-16"));
        QCOMPARE(later.start, 16 * 60);
        QCOMPARE(later.minutes, 120);
        QCOMPARE(later.subject, u"数学"_s);
        QCOMPARE(later.perHour, c.teacher ? 2500 : 3000);
        QCOMPARE(later.other, c.teacher ? u"张三"_s : u"王老师"_s);

        // A statement of this size is one portrait page.
        const StatementSheet sheet(u"明德家教"_s, s);
        QCOMPARE(sheet.pageCount(), 1);
        QVERIFY(!sheet.isLandscape());
        QTemporaryDir dir;
        const QString file = written(sheet, dir, u"statement.pdf"_s);
        QVERIFY(!file.isEmpty());
        const QString text = pdfText(file);
        QVERIFY(!text.isEmpty());
        const QString opening = lineWith(text, u"上月结余（截至 2026-10-31）"_s);
        QVERIFY2(opening.endsWith(u' ' + amountText(c.opening)), qPrintable(text));
        const QString closing = lineWith(text, u"本月结余（截至 2026-11-30）"_s);
        QVERIFY2(closing.endsWith(u' ' + amountText(c.closing)), qPrintable(text));
        // The 11-16 row shows start and end times, subject, 2.00 hours, the hourly rate and the
        // line's amount.
        const QString lesson = lineWith(text, u"2026-11-16"_s);
        for (const QString &cell : {u"16:00"_s, u"18:00"_s, u"数学"_s, u"2.00"_s,
                                    c.teacher ? u"25.00"_s : u"30.00"_s, c.teacher ? u"50.00"_s : u"60.00"_s})
            QVERIFY2(lesson.contains(cell), qPrintable(cell + u" not in: "_s + lesson));
        QVERIFY2(text.contains(c.teacher ? u"老师 王老师（编号 7）"_s : u"学生 张三（编号 1）"_s),
                 qPrintable(text));
        QVERIFY2(text.contains(u"2026年11月"_s), qPrintable(text));
        // Family statements mark the voided 11-06 payment, show the refund as -300.00 and name the
        // parents.
        if (!c.teacher) {
            QVERIFY2(lineWith(text, u"2026-11-06"_s).contains(u"作废"_s), qPrintable(text));
            QVERIFY2(lineWith(text, u"2026-11-05"_s).contains(u"-300.00"_s), qPrintable(text));
            QVERIFY2(text.contains(u"家长：父亲 张建国、母亲 李红"_s), qPrintable(text));
        }
    }
    // Who had something in the month: family 1 in November; nobody in December.
    QCOMPARE(studentsActiveIn(o.c(), day("2026-11-01")), QStringList{u"1"_s});
    // Family 2 has no lines, so it is not active in any month. Its statement is empty rather than
    // an error.
    QCOMPARE(studentsActiveIn(o.c(), day("2026-12-01")), QStringList{});
    QVERIFY(readStatement(o.c(), false, u"2"_s, day("2026-11-01")).isEmpty());
    // An unknown tutor number raises MoneyError naming it.
    try {
        readStatement(o.c(), true, u"99"_s, day("2026-11-01"));
        QFAIL("a statement of nobody");
    } catch (const MoneyError &e) {
        QVERIFY(e.message().contains(u"99"_s));
    }
}

void TestMoneyPrint::longStatementsTurnPages()
{
    // Sixty entries in a month: more pages, each table page with its column heads, each page
    // numbered, the summary whole on the last.
    PrintOffice o{TestDatabase::Engine::SQLite};
    // Day i % 28 + 1, zero-padded, spreads the sixty payments of i.00 over 11-01 to 11-28.
    for (int i = 1; i <= 60; ++i)
        o.pay(EntryKind::Payment, i * 100, qPrintable(u"2026-11-%1"_s.arg(i % 28 + 1, 2, 10, QChar(u'0'))));
    const StatementSheet sheet = StatementSheet::read(o.c(), false, u"1"_s, day("2026-11-01"));
    QVERIFY(sheet.pageCount() >= 2);
    QTemporaryDir dir;
    const QString file = written(sheet, dir, u"long.pdf"_s);
    QVERIFY(!file.isEmpty());
    // pdftotext ends each page with a form feed, so splitting on it gives one string per page.
    const QStringList pages = pdfText(file).split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), sheet.pageCount());
    int rows = 0;
    for (int p = 0; p < pages.size(); ++p) {
        QVERIFY2(pages.at(p).contains(u"第%1页 共%2页"_s.arg(p + 1).arg(sheet.pageCount())),
                 qPrintable(pages.at(p)));
        // The padded 收款 matches plain payment rows, and 收款（作废） matches voided ones. Any page
        // holding such rows must repeat the 收据号 column head.
        const int here = int(pages.at(p).count(u"  收款  "_s)) + int(pages.at(p).count(u" 收款（作废）"_s));
        if (here > 0)
            QVERIFY2(pages.at(p).contains(u"收据号"_s), qPrintable(pages.at(p)));
        rows += here;
    }
    // The fixture's two are its November payment and voided payment; the October payment falls
    // outside the month.
    QCOMPARE(rows, 62); // the two of the fixture, the sixty
    QVERIFY(pages.last().contains(u"本月小结"_s) && pages.last().contains(u"本月结余（截至 2026-11-30）"_s));
}

void TestMoneyPrint::commands()
{
    QFETCH(int, engine);
    PrintOffice o{TestDatabase::Engine(engine)};
    // The command-line tool is looked for in the folder named by TAVIMOR_BIN_DIR.
    const QString tool = qEnvironmentVariable("TAVIMOR_BIN_DIR") + u"/tavimor-db"_s;
    QVERIFY2(QFileInfo(tool).isExecutable(), qPrintable(tool));
    QTemporaryDir dir;
    // Adds the database URL to every command. It returns the exit code, or -1 when the tool
    // crashed, and can capture standard error.
    const auto run = [&](const QStringList &args, QString *errors = nullptr) {
        QProcess p;
        p.start(tool, args + QStringList{u"--database"_s, o.db.url()});
        p.waitForFinished(120000);
        if (errors)
            *errors = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };

    const QString receipt = dir.filePath(u"r.pdf"_s);
    QCOMPARE(run({u"receipt"_s, u"--number"_s, QString::number(o.voided), u"--out"_s, receipt}), 0);
    QVERIFY(pdfText(receipt).contains(capitalAmount(600714)));
    QVERIFY(pdfText(receipt).contains(u"作废"_s));
    QString errors;
    const QString none = dir.filePath(u"none.pdf"_s);
    // An unknown receipt exits with 1, says so on standard error and creates no file.
    QCOMPARE(run({u"receipt"_s, u"--number"_s, u"999"_s, u"--out"_s, none}, &errors), 1);
    QVERIFY2(errors.contains(u"没有收据号为 999"_s), qPrintable(errors));
    QVERIFY(!QFile::exists(none));

    const QString statement = dir.filePath(u"s.pdf"_s);
    // The tutor's November statement closes at 120.00, the value worked out in the statements
    // test.
    QCOMPARE(run({u"statement"_s, u"--teacher"_s, u"7"_s, u"--month"_s, u"2026-11"_s, u"--out"_s, statement}),
             0);
    QVERIFY(lineWith(pdfText(statement), u"本月结余（截至 2026-11-30）"_s).endsWith(u" 120.00"_s));
    // A month of 13, or a statement naming neither a student nor a tutor, exits with 2, kept apart
    // from 1 for a missing receipt.
    QCOMPARE(run({u"statement"_s, u"--student"_s, u"1"_s, u"--month"_s, u"2026-13"_s, u"--out"_s, statement}),
             2);
    QCOMPARE(run({u"statement"_s, u"--month"_s, u"2026-11"_s, u"--out"_s, statement}), 2);

    // Every family with lines that month, one file each; family 2 had none.
    const QString folder = dir.filePath(u"月结单"_s);
    // The statements command writes one file per family with lines in the month and reports its
    // progress on standard error.
    QCOMPARE(run({u"statements"_s, u"--month"_s, u"2026-11"_s, u"--out"_s, folder}, &errors), 0);
    QVERIFY2(errors.contains(u"月结单 1/1"_s), qPrintable(errors));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"月结单-2026-11-学生1.pdf"_s});
    const QString text = pdfText(QDir(folder).filePath(u"月结单-2026-11-学生1.pdf"_s));
    QVERIFY(lineWith(text, u"上月结余（截至 2026-10-31）"_s).endsWith(u" 20.00"_s));
    QVERIFY(lineWith(text, u"本月结余（截至 2026-11-30）"_s).endsWith(u" 612.06"_s));
    const QString october = dir.filePath(u"十月"_s);
    // October's file closes at 20.00, October's -80.00 plus 100.00, which is the opening balance
    // November's file shows.
    QCOMPARE(run({u"statements"_s, u"--month"_s, u"2026-10"_s, u"--out"_s, october}), 0);
    QCOMPARE(QDir(october).entryList(QDir::Files), QStringList{u"月结单-2026-10-学生1.pdf"_s});
    QVERIFY(lineWith(pdfText(QDir(october).filePath(u"月结单-2026-10-学生1.pdf"_s)),
                     u"本月结余（截至 2026-10-31）"_s)
                .endsWith(u" 20.00"_s));
}

QTEST_MAIN(TestMoneyPrint)
#include "test_moneyprint.moc"
