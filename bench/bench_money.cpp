// bench_money --database BIG --reference SMALL --today YYYY-MM-DD [--month YYYY-MM] [--repeat N]
//             [--statements N]
//
// The accounts on a large demo database (made with `tavimor-db demo --today DAY --payments`, e.g.
// 1,000,000 students and 2,000,000 teaching records) against references in the same run:
//   all_balances   - every family's balance on DAY (the balances command's work) against the
//                    sqlite3 command running the equivalent aggregate over the same tables (held
//                    lessons at the terms or the 价格要求 in force, entries typed in without the
//                    voided ones, changes of 费用) on the same file; goal 1.5. Both totals must agree.
//   family_ledger  - one family's whole ledger on BIG against the same on SMALL (a few hundred
//                    students made with the same DAY); goal 1.3. The family of SMALL is its busiest
//                    (most lessons held, then most entries); the one of BIG has as many lessons held
//                    and as near as many entries, so that both are the same work.
//   statements     - the monthly statements of the month (by default the one before DAY's) as
//                    `tavimor-db statements` writes them, one PDF file per family with lines that
//                    month, in pages per second, against the bare loop that draws the teacher contact
//                    list's page into one PDF file (bench_reports' reference), as many pages; goal
//                    at least 0.5 (the better of two runs each, by the clock; the rates by processor
//                    time are printed too). --statements N takes N families spread evenly over the
//                    month's (all by default).
//                    The resident memory after a quarter and at the end shows it stays flat.
// The median of N runs counts (3 by default) for the first two. Then a summary line and the
// measures' lines.
#include "accounts.h"
#include "barepdf.h"
#include "benchkit.h"
#include "errors.h"
#include "opening.h"
#include "pdfoutput.h"
#include "printedmoney.h"
#include "statement.h"
#include "statements.h"

#include <QDir>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::bench::median;
using tavimor::bench::ms;
using tavimor::bench::option;
using tavimor::bench::out;

namespace
{

// Every family's balance on the day with plain SQL: the lessons held at the price of the terms in
// force on their day (else the number 价格要求 begins with) where the agency collects, the entries
// typed in that are not voided, and the changes of 费用 since money was kept; one line a student,
// "number|balance in fen".
QString balancesSql(const QDate &asOf)
{
    const QString day = asOf.toString(u"yyyy-MM-dd"_s);
    return uR"(WITH terms AS (
  SELECT l.student_number AS n, l.lesson_minutes AS m,
         (SELECT t.tv_id FROM tv_terms t WHERE t.record_id = l.record_id AND t.valid_from <= l.lesson_date
          ORDER BY t.valid_from DESC LIMIT 1) AS term
  FROM tv_lessons l WHERE l.state = '上课' AND l.lesson_date <= '%1'),
lessons AS (
  SELECT s.tv_id AS id, sum(CASE WHEN t.tv_id IS NULL OR t.agency_collects = 1
      THEN -((COALESCE(t.price_fen, CAST(round(CAST(s."价格要求" AS REAL) * 100) AS INTEGER)) * x.m + 30) / 60)
      ELSE 0 END) AS v
  FROM terms x JOIN "客户资料表" s ON s."编号" = x.n LEFT JOIN tv_terms t ON t.tv_id = x.term GROUP BY s.tv_id),
entries AS (
  SELECT student_id AS id, sum(CASE WHEN kind = '收款' THEN amount_fen ELSE -amount_fen END) AS v FROM tv_ledger
  WHERE student_id IS NOT NULL AND entry_date <= '%1' AND (voided IS NULL OR voided = 0) GROUP BY student_id),
fees AS (
  SELECT record_id AS id, sum(CAST(round(CAST(COALESCE(old_value, '0') AS REAL) * 100) AS INTEGER)
                            - CAST(round(CAST(COALESCE(new_value, '0') AS REAL) * 100) AS INTEGER)) AS v
  FROM tv_history WHERE table_name = '客户资料表' AND field = '费用' AND substr(changed_at, 1, 10) <= '%1'
  AND changed_at >= COALESCE((SELECT date(value) FROM tv_counters WHERE name = 'money_since'), '')
  GROUP BY record_id)
SELECT s."编号", COALESCE(a.v, 0) + COALESCE(b.v, 0) + COALESCE(c.v, 0) FROM "客户资料表" s
LEFT JOIN lessons a ON a.id = s.tv_id LEFT JOIN entries b ON b.id = s.tv_id LEFT JOIN fees c ON c.id = s.tv_id
WHERE s."编号" IS NOT NULL ORDER BY s.tv_id;)"_s.arg(day);
}

qint64 scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = execute(db, sql, values);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The family with the most lessons held (then entries) on a database: its number and counts.
struct Family {
    QString number;
    qint64 lessons = 0, entries = 0;
};

Family busiestFamily(const QSqlDatabase &db)
{
    QSqlQuery q = execute(
        db, u"SELECT l.student_number, count(*), (SELECT count(*) FROM tv_ledger g "
            "WHERE g.student_number = l.student_number) AS e FROM tv_lessons l WHERE l.state = '上课' "
            "GROUP BY l.student_number ORDER BY count(*) DESC, e DESC, l.student_number LIMIT 1"_s);
    if (!q.next())
        throw DatabaseError(
            u"no lesson is recorded as held: make the database with tavimor-db demo --today"_s);
    return {q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong()};
}

// A family with that many lessons held and as near that many entries as there is.
Family familyLike(const QSqlDatabase &db, const Family &like)
{
    QSqlQuery q =
        execute(db,
                u"SELECT n, c, e FROM (SELECT l.student_number AS n, count(*) AS c, (SELECT count(*) FROM "
                "tv_ledger g WHERE g.student_number = l.student_number) AS e FROM tv_lessons l WHERE "
                "l.state = '上课' GROUP BY l.student_number HAVING count(*) = ?) x "
                "ORDER BY abs(e - ?), n LIMIT 1"_s,
                {like.lessons, like.entries});
    if (!q.next())
        throw DatabaseError(u"no family has %1 lessons held"_s.arg(like.lessons));
    return {q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong()};
}

// Milliseconds per ledger of the family, over enough calls to be timed (up to 200, for at least
// a third of a second).
double ledgerMs(const QSqlDatabase &db, const QString &number, qsizetype &lines)
{
    int calls = 0;
    QElapsedTimer t;
    t.start();
    while (calls < 200 && (calls == 0 || t.nsecsElapsed() < 300'000'000)) {
        lines = money::studentLedger(db, number).size();
        ++calls;
    }
    return double(t.nsecsElapsed()) / 1e6 / calls;
}

// The statements of the month as the command writes them: one file per family with lines.
bench::Rate statements(const QSqlDatabase &db, const QDate &month, const QString &folder, qsizetype limit,
                       qsizetype &families)
{
    bench::Rate rate;
    QElapsedTimer t;
    t.start();
    const double cpu = bench::cpuSeconds();
    const QString company = money::companyName(db);
    QStringList numbers = money::studentsActiveIn(db, month);
    if (limit > 0 && numbers.size() > limit) {
        // Spread over the register: a family found early in it costs less to find.
        QStringList spread;
        for (qsizetype i = 0; i < limit; ++i)
            spread << numbers.at(i * numbers.size() / limit);
        numbers = spread;
    }
    families = 0;
    QElapsedTimer reading;
    qint64 readNs = 0;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        reading.start();
        money::Statement s = money::readStatement(db, false, numbers.at(i), month);
        readNs += reading.nsecsElapsed();
        if (!s.isEmpty()) {
            const money::StatementSheet sheet(company, std::move(s));
            const QString file = QDir(folder).filePath(u"月结单-%1.pdf"_s.arg(numbers.at(i)));
            const report::OutputResult r = report::writePdf(sheet, file, sheet.title());
            if (!r.ok)
                throw DatabaseError(r.error);
            rate.pages += sheet.pageCount();
            ++families;
            QFile::remove(file); // the disk does not fill; the writing was timed
        }
        if (i + 1 == numbers.size() / 4)
            rate.rssQuarter = bench::statusMb("VmRSS:");
    }
    rate.seconds = double(t.nsecsElapsed()) / 1e9;
    rate.cpu = bench::cpuSeconds() - cpu;
    rate.rssEnd = bench::statusMb("VmRSS:");
    out() << "statements: " << numbers.size() << " families asked, " << double(readNs) / 1e9
          << " s reading their accounts, the rest drawing and writing\n";
    return rate;
}

// Forty-one lines of the teacher contact list, as the bare loop prints them.
QList<QStringList> contactLines(const QSqlDatabase &db)
{
    QList<QStringList> lines;
    QSqlQuery q = execute(
        db, u"SELECT \"姓名\", \"现居电话\", \"手机\", \"QQ号码\" FROM \"员工表\" ORDER BY tv_id LIMIT 41"_s);
    while (q.next())
        lines << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString()};
    if (lines.isEmpty())
        lines << QStringList{u"张老师"_s, u"01012345678"_s, u"13900000000"_s, u"12345"_s};
    return lines;
}

void summary(const char *name, double ours, const char *against, double reference)
{
    out() << name << ": " << ours << " ms, " << against << ' ' << reference << " ms, ratio "
          << (reference > 0 ? ours / reference : 0.0) << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the statements draw text
    QCoreApplication::setApplicationName(u"bench_money"_s);
    QStringList args = QCoreApplication::arguments().mid(1);
    const int repeat = bench::takeRepeat(args, 3);
    const QString big = option(args, u"--database"_s), small = option(args, u"--reference"_s);
    const QDate today = QDate::fromString(option(args, u"--today"_s), Qt::ISODate);
    if (big.isEmpty() || small.isEmpty() || !today.isValid()) {
        QTextStream(stderr) << "usage: bench_money --database BIG --reference SMALL --today YYYY-MM-DD "
                               "[--month YYYY-MM] [--repeat N] [--statements N]\n";
        return 2;
    }
    const QDate month = option(args, u"--month"_s).isEmpty()
                            ? QDate(today.year(), today.month(), 1).addMonths(-1)
                            : QDate::fromString(option(args, u"--month"_s) + u"-01"_s, Qt::ISODate);
    const qsizetype statementLimit = option(args, u"--statements"_s).toLongLong();
    out() << Qt::fixed << qSetRealNumberPrecision(2);
    try {
        const QSqlDatabase db = openDatabase(big, u"bench_big"_s, OpenMode::Check);
        const QSqlDatabase ref = openDatabase(small, u"bench_small"_s, OpenMode::Check);
        out() << "database: " << big << ", " << scalar(db, u"SELECT count(*) FROM \"客户资料表\""_s)
              << " students, " << scalar(db, u"SELECT count(*) FROM tv_lessons WHERE state = '上课'"_s)
              << " lessons held, " << scalar(db, u"SELECT count(*) FROM tv_ledger"_s) << " entries; "
              << repeat << " runs\n";
        if (scalar(db, u"SELECT count(*) FROM tv_ledger"_s) == 0)
            out() << "note: no payments; make the database with tavimor-db demo --payments\n";

        // 1. Every balance, against sqlite3's aggregate.
        QList<double> ours, theirs;
        qint64 ourTotal = 0, theirTotal = 0;
        qsizetype accounts = 0;
        QByteArray printed;
        bench::runSqlite3(big, balancesSql(today)); // both read the file once before the timing
        money::studentBalances(db, today);
        for (int r = 0; r < repeat; ++r) {
            theirs << bench::runSqlite3(big, balancesSql(today), &printed);
            ours << ms([&] {
                const QList<money::Balance> all = money::studentBalances(db, today);
                accounts = all.size();
                ourTotal = 0;
                for (const money::Balance &b : all)
                    ourTotal += b.balance;
            });
        }
        qsizetype theirLines = 0;
        for (const QByteArray &line : printed.split('\n'))
            if (!line.isEmpty()) {
                theirTotal += line.mid(line.lastIndexOf('|') + 1).toLongLong();
                ++theirLines;
            }
        out() << "balances: " << accounts << " accounts, total " << ourTotal
              << " fen; sqlite3: " << theirLines << " lines, total " << theirTotal << " fen\n";
        if (theirTotal != ourTotal || theirLines != accounts)
            throw DatabaseError(u"the balances and sqlite3's aggregate disagree"_s);
        summary("all_balances", median(ours), "sqlite3", median(theirs));

        // 2. One family's ledger, large against small.
        const Family smallFamily = busiestFamily(ref);
        const Family bigFamily = familyLike(db, smallFamily);
        qsizetype bigLines = 0, smallLines = 0;
        QList<double> ledgerBig, ledgerSmall;
        ledgerMs(db, bigFamily.number, bigLines);
        ledgerMs(ref, smallFamily.number, smallLines);
        for (int r = 0; r < repeat; ++r) {
            ledgerBig << ledgerMs(db, bigFamily.number, bigLines);
            ledgerSmall << ledgerMs(ref, smallFamily.number, smallLines);
        }
        out() << "family " << bigFamily.number << " of the large database: " << bigFamily.lessons
              << " lessons held, " << bigFamily.entries << " entries, " << bigLines << " lines; family "
              << smallFamily.number << " of the small one: " << smallFamily.lessons << ", "
              << smallFamily.entries << ", " << smallLines << "\n";
        summary("family_ledger", median(ledgerBig), "small", median(ledgerSmall));

        // 3. The month's statements against the bare page loop, as many pages.
        // Taken in turns, the better of two runs each, as bench_reports does: a machine shared with
        // other work slows whichever run it happens to meet.
        QTemporaryDir dir;
        qsizetype families = 0;
        bench::Rate written, bare;
        const QList<QStringList> lines = contactLines(db);
        for (int round = 0; round < 2; ++round) {
            const bench::Rate w = statements(db, month, dir.path(), statementLimit, families);
            if (w.pages == 0)
                throw DatabaseError(u"no family has lines in "_s + month.toString(u"yyyy-MM"_s));
            const bench::Rate b = bench::bareLoop(dir.filePath(u"bare.pdf"_s), w.pages, lines);
            if (round == 0 || w.seconds < written.seconds)
                written = w;
            if (round == 0 || b.seconds < bare.seconds)
                bare = b;
        }
        out() << "statements of " << month.toString(u"yyyy-MM"_s) << ": " << families << " families, "
              << written.pages << " pages in " << written.seconds << " s (" << written.perSecond()
              << " pages/s), processor " << written.cpu << " s (" << written.perCpuSecond()
              << " pages/s); bare loop " << bare.perSecond() << " pages/s, processor " << bare.perCpuSecond()
              << " pages/s; memory " << written.rssQuarter << " MiB a quarter of the way, " << written.rssEnd
              << " MiB at the end\n";

        const double balancesRatio = median(ours) / median(theirs);
        const double ledgerRatio = median(ledgerBig) / median(ledgerSmall);
        const double statementsRatio = written.perSecond() / bare.perSecond();
        out() << "all_balances_ratio=" << balancesRatio << " family_ledger_ratio=" << ledgerRatio
              << " statements_rate_ratio=" << statementsRatio
              << " statements_cpu_ratio=" << written.perCpuSecond() / bare.perCpuSecond()
              << " statements_pages_per_s=" << written.perSecond() << " bare_pages_per_s=" << bare.perSecond()
              << " rss_quarter_mb=" << written.rssQuarter << " rss_end_mb=" << written.rssEnd << Qt::endl;
        bench::measure("money_all_balances", balancesRatio, 1.5);
        bench::measure("money_family_ledger", ledgerRatio, 1.3);
        bench::measure("money_statements_rate", statementsRatio, 0.5, bench::Goal::AtLeast);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << "bench_money: " << e.message() << Qt::endl;
        return 1;
    }
    closeDatabase(u"bench_big"_s);
    closeDatabase(u"bench_small"_s);
    return 0;
}
