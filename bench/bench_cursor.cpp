// bench_cursor --database FILE [--repeat N]
//
// Times the student register's cursor on a large database (made with `tavimor-db demo`) against
// the sqlite3 command running the same SQL on the same file in the same run:
//   open   - snapshot, exact count and first page  vs  select tv_id … order by tv_id (and, shown
//            beside it, the keys in any order)
//   last   - walking to the last row and reading it
//   filter - a search filter switched on             vs  the same WHERE
// and the memory the open cursor holds. Then the summary line
//   open_ratio=… filter_ratio=… cursor_mb=…
// and a line per measure with its goal: open <= 1.0, filter <= 1.2, cursor memory <= 32 MB.
#include "benchkit.h"
#include "databaseurl.h"
#include "opening.h"
#include "statements.h"
#include "errors.h"
#include "tablecursor.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::bench::median;
using tavimor::bench::ms;
using tavimor::bench::residentMb;
using tavimor::bench::runSqlite3;

namespace
{

const QString kTable = u"客户资料表"_s;
const QString kFilter = u"学生姓名 like '%王%' and 登记日期>#2020-01-01#"_s;
const QString kOpenSql = u"select tv_id from \"客户资料表\" order by tv_id;"_s;
// The keys in whatever order sqlite3 finds cheapest (a covering index), shown beside the ratio.
const QString kAnyOrderSql = u"select tv_id from \"客户资料表\";"_s;
const QString kFilterSql = u"select tv_id from \"客户资料表\" where \"学生姓名\" like '%王%' "
                           "and date(\"登记日期\") > '2020-01-01' order by tv_id;"_s;

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const int repeat = bench::takeRepeat(args);
    if (!args.contains(u"--database"_s) && !args.contains(u"--help"_s)) {
        QTextStream(stderr) << "usage: bench_cursor --database FILE [--repeat N]\n";
        return 2;
    }

    try {
        const QString url = resolveDatabaseUrl(args);
        const DatabaseUrl parsed = DatabaseUrl::parse(url);
        if (parsed.engine != Engine::SQLite)
            throw DatabaseError(u"bench_cursor compares with the sqlite3 command and needs a SQLite file"_s);
        const QString conn = u"bench"_s;
        qint64 rows = 0;
        {
            QSqlQuery count = execute(openDatabase(url, conn), u"SELECT count(*) FROM \"客户资料表\""_s);
            count.next();
            rows = count.value(0).toLongLong();
        }
        out() << "database: " << parsed.display() << ", " << rows << " students, " << repeat << " runs\n";
        if (rows < 1'000'000)
            out()
                << "note: the goals are set for 1,000,000 students (tavimor-db demo --students 1000000 …)\n";

        // Warm the file into the page cache once, as a register that is in use would be.
        runSqlite3(parsed.path, u"select count(*) from \"客户资料表\" where \"学生姓名\" like '%%';"_s);

        QList<double> refOpen, refAnyOrder, curOpen, curLast, refFilter, curFilter;
        double cursorMb = 0, estimateMb = 0;
        qint64 matches = 0;
        for (int i = 0; i < repeat; ++i) {
            refOpen << runSqlite3(parsed.path, kOpenSql);
            refAnyOrder << runSqlite3(parsed.path, kAnyOrderSql);
            refFilter << runSqlite3(parsed.path, kFilterSql);

            const double before = residentMb();
            auto cursor = std::make_unique<TableCursor>(conn, kTable);
            curOpen << ms([&] {
                cursor->open();
                cursor->valueAt(0, 0);
            });
            curLast << ms([&] {
                cursor->last();
                cursor->valueAt(cursor->currentRow(), 0);
            });
            if (i == 0) {
                cursorMb = residentMb() - before;
                estimateMb = (double(cursor->recordCount()) * sizeof(qint64) +
                              double(cursor->cachedRowCount()) * cursor->columnCount() * 48.0) /
                             (1024.0 * 1024.0);
            }
            curFilter << ms([&] {
                cursor->setFilter(kFilter);
                cursor->setFiltered(true);
                cursor->valueAt(0, 0);
            });
            matches = cursor->recordCount();
            if (cursor->currentRow() != 0 ||
                cursor->valueAt(0, cursor->columnIndex(u"学生姓名"_s)).toString().isEmpty())
                throw DatabaseError(u"the filtered cursor does not stand on its first row"_s);
        }
        closeDatabase(conn);

        const double openRatio = median(curOpen) / median(refOpen);
        const double filterRatio = median(curFilter) / median(refFilter);
        out() << Qt::fixed << qSetRealNumberPrecision(1);
        out() << "open:   cursor " << median(curOpen) << " ms, sqlite3 " << median(refOpen) << " ms ("
              << median(refAnyOrder) << " ms without order by)\n";
        out() << "last:   cursor " << median(curLast) << " ms\n";
        out() << "filter: cursor " << median(curFilter) << " ms, sqlite3 " << median(refFilter) << " ms, "
              << matches << " rows\n";
        out() << "memory: " << cursorMb << " MB resident for the open cursor (keys and cache estimate "
              << estimateMb << " MB)\n";
        out() << qSetRealNumberPrecision(2) << "open_ratio=" << openRatio << " filter_ratio=" << filterRatio
              << " cursor_mb=" << qSetRealNumberPrecision(1) << cursorMb << Qt::endl;
        bench::measure("open_register", openRatio, 1.0);
        bench::measure("filter_register", filterRatio, 1.2);
        bench::measure("cursor_mb", cursorMb, 32);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << "bench_cursor: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
