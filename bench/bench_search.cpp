// bench_search --database FILE [--repeat N]
//
// Times the student search on a large database (made with `tavimor-db demo`) from "&F查询" to the
// count the register then holds, with a name fragment and a start day as criteria, against the
// sqlite3 command counting the same WHERE on the same file in the same run; and the memory the
// search adds (the register keeps keys only). Then the summary line
//   search_ratio=… search_mb=…
// and the measure's line (goal: within 1.2x of sqlite3).
#include "benchkit.h"
#include "databaseurl.h"
#include "dbcontrols.h"
#include "dm.h"
#include "errors.h"
#include "stuquery_form.h"
#include "tablecursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::bench::median;
using tavimor::bench::residentMb;

namespace
{

const QString kCountSql = u"select count(*) from \"客户资料表\" where \"学生姓名\" like '%王%' "
                          "and date(\"登记日期\") > '2020-01-01';"_s;

// The sqlite3 command counting on the file: its time and its count.
std::pair<double, qint64> sqlite3Count(const QString &file)
{
    QByteArray output;
    const double ms = bench::runSqlite3(file, kCountSql, &output);
    return {ms, output.trimmed().toLongLong()};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const int repeat = bench::takeRepeat(args);
    if (!args.contains(u"--database"_s)) {
        QTextStream(stderr) << "usage: bench_search --database FILE [--repeat N]\n";
        return 2;
    }
    QTextStream out(stdout);
    try {
        const QString url = resolveDatabaseUrl(args);
        const DatabaseUrl parsed = DatabaseUrl::parse(url);
        if (parsed.engine != Engine::SQLite)
            throw DatabaseError(u"bench_search compares with the sqlite3 command and needs a SQLite file"_s);
        TDM dm(url, std::make_unique<bench::SilentMessages>());
        Tstuquery_form search(dm);
        sqlite3Count(parsed.path); // the file in the page cache, as a register in use would be

        QList<double> ref, ours;
        qint64 refCount = 0, count = 0;
        double addedMb = 0;
        for (int i = 0; i < repeat; ++i) {
            const auto [ms, n] = sqlite3Count(parsed.path);
            ref << ms;
            refCount = n;

            dm.stu_table->setFiltered(false);
            search.show();
            search.name_edit->setText(u"王"_s);
            search.inputbegin_dtp->checkBox()->click();
            search.inputbegin_dtp->dateEdit()->setDate(QDate(2020, 1, 1));
            const double before = residentMb();
            QElapsedTimer t;
            t.start();
            search.BitBtn1->click();
            count = dm.stu_table->recordCount();
            ours << double(t.nsecsElapsed()) / 1e6;
            addedMb = std::max(addedMb, residentMb() - before);
        }
        if (count != refCount)
            throw DatabaseError(u"the search found %1 rows, sqlite3 %2"_s.arg(count).arg(refCount));
        out << Qt::fixed << qSetRealNumberPrecision(1);
        out << "search: " << median(ours) << " ms to the count of " << count << " rows, sqlite3 "
            << median(ref) << " ms\n";
        out << qSetRealNumberPrecision(2) << "search_ratio=" << median(ours) / median(ref)
            << " search_mb=" << qSetRealNumberPrecision(1) << addedMb << Qt::endl;
        bench::measure("student_search", median(ours) / median(ref), 1.2);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << "bench_search: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
