// What keeping the change history costs a save: N saves through the table cursor with the
// history written in the same transaction against the same saves without it, in one process on
// one new database file, the two kinds taking turns.
//   bench_history [--saves N] [--repeat R] [--database URL]
// URL: an empty PostgreSQL database to measure the server (made ready with init); without it a new
// SQLite file in a temporary folder.
// Prints "history_change_save ratio=R goal=1.2 ok|short" (a change of two fields of an existing
// student) and "history_new_save ..." (a new student of eight fields), R = with / without.
#include "benchkit.h"
#include "opening.h"
#include "dbinit.h"
#include "tablecursor.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;

namespace
{

constexpr double kGoal = 1.2;

// Milliseconds for n changes of two fields, each on its own row, starting at row `first`.
double changeRows(TableCursor &cursor, int first, int n, int round)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        cursor.moveTo((first + i) % cursor.recordCount());
        cursor.edit();
        cursor.setValue(u"学校"_s, u"第%1中学"_s.arg(round));
        cursor.setValue(u"联系电话"_s, QString::number(5550000 + round * 1000 + i));
        cursor.post();
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// Milliseconds for n new students as the editor saves them.
double addRows(TableCursor &cursor, int n, int round)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        cursor.append();
        cursor.setValue(u"编号"_s, QString::number(round * 100000 + i));
        cursor.setValue(u"学生姓名"_s, u"学生%1"_s.arg(i));
        cursor.setValue(u"性别"_s, i % 2 ? u"男"_s : u"女"_s);
        cursor.setValue(u"学校"_s, u"第一中学"_s);
        cursor.setValue(u"年级"_s, u"初二"_s);
        cursor.setValue(u"登记日期"_s, QDate(2024, 3, 1));
        cursor.setValue(u"联系电话"_s, u"5551234"_s);
        cursor.setValue(u"辅导科目"_s, u"数学"_s);
        cursor.post();
    }
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char *name, const QList<double> &with, const QList<double> &without)
{
    const double ratio = bench::median(with) / bench::median(without);
    QTextStream(stderr) << name << ": with history " << bench::median(with) << " ms, without "
                        << bench::median(without) << " ms\n";
    bench::measure(name, ratio, kGoal);
}

int takeInt(QStringList &args, const QString &option, int fallback)
{
    const qsizetype i = args.indexOf(option);
    if (i < 0 || i + 1 >= args.size())
        return fallback;
    const int v = std::max(1, args.at(i + 1).toInt());
    args.remove(i, 2);
    return v;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"bench_history"_s);
    QStringList args = app.arguments().mid(1);
    const int repeat = bench::takeRepeat(args, 5);
    const int saves = takeInt(args, u"--saves"_s, 300);
    const qsizetype at = args.indexOf(u"--database"_s);

    QTemporaryDir dir;
    const QString file = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : dir.filePath(u"history.db"_s);
    try {
        initDatabase(file, u"admin"_s);
        const QString conn = u"bench-history"_s;
        {
            openDatabase(file, conn);
            TableCursor cursor(conn, u"客户资料表"_s);
            cursor.open();
            cursor.setKeepsHistory(false);
            addRows(cursor, 2000, 0); // rows to change

            QList<double> changeWith, changeWithout, newWith, newWithout;
            for (int round = 1; round <= repeat; ++round) {
                // The two kinds take turns, so that neither gets a warmer file.
                for (const bool keep : {round % 2 == 0, round % 2 != 0}) {
                    // Each pass changes rows and values of its own: a save that changes nothing
                    // writes nothing.
                    const int pass = round * 2 + (keep ? 1 : 0);
                    cursor.setKeepsHistory(keep);
                    (keep ? changeWith : changeWithout) << changeRows(cursor, pass * saves, saves, pass);
                    (keep ? newWith : newWithout) << addRows(cursor, saves, pass);
                }
            }
            report("history_change_save", changeWith, changeWithout);
            report("history_new_save", newWith, newWithout);
        }
        closeDatabase(conn);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    return 0;
}
