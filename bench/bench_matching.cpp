// bench_matching [--teachers N] [--students M] [--repeat R]
//
// Times ranking every teacher for one student (the matching window's list) on a new database of
// N teachers (default 200,000) with two lesson-time lines, subjects and targets each, and a
// teaching record for every tenth, against the sqlite3 command reading the same columns of every
// teacher from the same file in the same run. Then the supply and demand counts over M students
// (default 1,000,000) and those teachers against sqlite3 reading the columns they need. The
// median of R runs counts. Then the summary lines
//   teachers=N rank_ms=… sqlite3_ms=… rank_ratio=…
//   students=M supply_ms=… sqlite3_ms=… supply_ratio=…
// and a line per measure (goals: both within 2x of sqlite3).
#include "benchkit.h"
#include "opening.h"
#include "statements.h"
#include "dbinit.h"
#include "errors.h"
#include "matching.h"
#include "supplydemand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;

namespace
{

const QString kReadSql =
    u"select \"编号\", \"姓名\", \"擅长科目\", \"可教学时间\", \"可以教授的对象\" from \"员工表\";"_s;

// One pop-up slot of a day: "星期" + day, then one of five begin/end pairs.
QString slotSql(const QString &dayExpr, const QString &pairExpr)
{
    return u"'星期' || substr('天一二三四五六', ("_s + dayExpr +
           u") + 1, 1) || "
           u"CASE ("_s +
           pairExpr +
           u") WHEN 0 THEN '上午8：00至上午10：00' WHEN 1 THEN '下午2：00至下午4：00' "
           u"WHEN 2 THEN '晚上7：00至晚上9：00' WHEN 3 THEN '早上6：00至中午12：00' "
           u"ELSE '下午5：00至晚上12：00' END"_s;
}

const QString kSupplySql = u"select \"编号\", \"辅导科目\", \"辅导时间\" from \"客户资料表\"; "
                           u"select \"擅长科目\", \"可教学时间\" from \"员工表\"; "
                           u"select \"学生编号\", \"授课科目\" from \"授课记录\";"_s;

void fillStudents(const QString &url, qint64 m)
{
    const QString conn = u"bench_fill"_s;
    {
        QSqlDatabase db = openDatabase(url, conn);
        execute(db,
                u"INSERT INTO \"客户资料表\" (\"编号\", \"学生姓名\", \"辅导科目\", \"辅导时间\", \"年级\") "
                u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                u"SELECT CAST(i AS TEXT), '学生' || i, "
                u"CASE i % 3 WHEN 0 THEN '数学|英语' WHEN 1 THEN '语文' ELSE '物理|化学' END, "
                u"%2, '初二' FROM n"_s.arg(m)
                    .arg(slotSql(u"i % 7"_s, u"(i / 7) % 5"_s)));
    }
    closeDatabase(conn);
}

void fill(const QString &url, qint64 n)
{
    initDatabase(url, u"bench"_s);
    const QString conn = u"bench_fill"_s;
    {
        QSqlDatabase db = openDatabase(url, conn);
        const QString sql =
            u"INSERT INTO \"员工表\" (\"编号\", \"姓名\", \"现居电话\", \"擅长科目\", \"可教学时间\", "
            u"\"可以教授的对象\") "
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            u"SELECT CAST(i AS TEXT), '老师' || i, '139' || i, "
            u"CASE i % 4 WHEN 0 THEN '数学|物理' WHEN 1 THEN '英语' WHEN 2 THEN '语文|英语|数学' ELSE '化学' "
            u"END, "
            u"%2 || char(10) || %3, "
            u"CASE i % 3 WHEN 0 THEN '初中' || char(10) || '高中' WHEN 1 THEN '小学' ELSE '高三' END FROM n"_s
                .arg(n)
                .arg(slotSql(u"i % 7"_s, u"i % 5"_s), slotSql(u"(i / 7) % 7"_s, u"(i / 3) % 5"_s));
        execute(db, sql);
        execute(db, u"INSERT INTO \"授课记录\" (\"学生编号\", \"老师编号\", \"授课科目\") "
                    u"WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 10 FROM n WHERE i < %1) "
                    u"SELECT '1', CAST(i AS TEXT), '数学' FROM n"_s.arg(n));
    }
    closeDatabase(conn);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const int repeat = bench::takeRepeat(args);
    const qsizetype t = args.indexOf(u"--teachers"_s);
    const qint64 n = t >= 0 && t + 1 < args.size() ? args.at(t + 1).toLongLong() : 200000;
    const qsizetype st = args.indexOf(u"--students"_s);
    const qint64 m = st >= 0 && st + 1 < args.size() ? args.at(st + 1).toLongLong() : 1000000;
    QTextStream out(stdout);
    try {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"jiajiao.db"_s);
        fill(file, n);
        const StudentWish wish{u"1"_s, u"学生1"_s, u"数学|英语"_s,
                               u"星期六上午8：00至上午10：00\n星期三晚上7：00至晚上9：00"_s, u"初二"_s};
        QList<double> ours, reference, driver;
        qsizetype shown = 0;
        {
            const QSqlDatabase db = openDatabase(file, u"bench_matching"_s, OpenMode::Check);
            bench::runSqlite3(file, kReadSql); // the file in the page cache for both
            for (int r = 0; r < repeat; ++r) {
                reference << bench::runSqlite3(file, kReadSql);
                QElapsedTimer timer;
                timer.start();
                shown = rankTeachers(db, wish).size();
                ours << double(timer.nsecsElapsed()) / 1e6;
                timer.restart();
                qint64 chars = 0;
                QSqlQuery q = execute(db, kReadSql);
                while (q.next())
                    for (int c = 0; c < 5; ++c)
                        chars += q.value(c).toString().size();
                driver << double(timer.nsecsElapsed()) / 1e6;
            }
        }
        fillStudents(file, m);
        QList<double> supplyOurs, supplyReference;
        {
            const QSqlDatabase db = openDatabase(file, u"bench_matching"_s, OpenMode::Check);
            bench::runSqlite3(file, kSupplySql);
            for (int r = 0; r < repeat; ++r) {
                supplyReference << bench::runSqlite3(file, kSupplySql);
                QElapsedTimer timer;
                timer.start();
                supplyAndDemand(db);
                supplyOurs << double(timer.nsecsElapsed()) / 1e6;
            }
        }
        closeDatabase(u"bench_matching"_s);
        const double rank = bench::median(ours), sqlite = bench::median(reference);
        out << "ranked " << n << " teachers, best " << shown
            << " kept; the Qt driver alone reads the columns in " << bench::median(driver) << " ms\n";
        out << "teachers=" << n << " rank_ms=" << rank << " sqlite3_ms=" << sqlite
            << " rank_ratio=" << rank / sqlite << Qt::endl;
        const double supply = bench::median(supplyOurs), supplySqlite = bench::median(supplyReference);
        out << "students=" << m << " supply_ms=" << supply << " sqlite3_ms=" << supplySqlite
            << " supply_ratio=" << supply / supplySqlite << Qt::endl;
        bench::measure("rank_teachers", rank / sqlite, 2.0);
        bench::measure("supply_demand", supply / supplySqlite, 2.0);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
