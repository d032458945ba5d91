// bench_lessons --database BIG --reference SMALL --today YYYY-MM-DD [--repeat N] [--saves N]
//
// The lessons on a large demo database (made with `tavimor-db demo --today DAY`, e.g. 1,000,000
// students and 2,000,000 teaching records) against references in the same run:
//   teacher_week - a teacher's week (the week holding DAY: lessons recorded before it and planned
//                  from it on) on BIG against the same week of the busiest teacher of SMALL (a few
//                  hundred students made with the same DAY); goal 1.3. The teacher of BIG has as
//                  many teaching records as that one (the busiest of those by lessons recorded), so
//                  that both weeks are the same work and only the size of the database differs.
//   agency_week  - the whole agency's week on BIG against reading the columns the lessons stand on
//                  (授课记录's key, people, subject, lesson times, first day and number of lessons,
//                  and the recorded lessons) with the plain sqlite3 library in this process; goal 2
//   all_clashes  - every clash of the agency on BIG against the same read; goal 2
//   clash_save   - saving a change of one of the busy teacher's records on BIG through the table
//                  cursor, asking for its clashes first as the editor does, against the same save
//                  without; goal 1.3. The saves change the teacher's phone of that record (never
//                  what its lessons hang on) and put the old value back at the end; the change
//                  history keeps them.
// The median of N runs counts (3 by default; within a run the teacher's week is asked 20 times and
// each kind of save is made --saves times, 200 by default: a save's own time varies with the disk). Then a
// summary line per measure and the measures' lines.
#include "benchkit.h"
#include "errors.h"
#include "lessons.h"
#include "opening.h"
#include "statements.h"
#include "tablecursor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::lessons;
using tavimor::bench::median;
using tavimor::bench::ms;
using tavimor::bench::option;
using tavimor::bench::out;

namespace
{

// The columns the week and the clashes are made of, read row by row with the sqlite3 library: what
// any program showing these lessons has to read at least.
const char *const kReferenceSql[] = {
    "SELECT tv_id, \"学生编号\", \"老师编号\", \"授课科目\", \"授课时间\", \"首次时间\", \"授课次数\" "
    "FROM \"授课记录\"",
    "SELECT record_id, planned_date, planned_start, state, lesson_date, lesson_start, lesson_minutes "
    "FROM tv_lessons",
};

// Milliseconds for reading them; rows and bytes read go to the counters, so that nothing is skipped.
double readColumns(sqlite3 *db, qint64 &rows, qint64 &bytes)
{
    QElapsedTimer t;
    t.start();
    rows = bytes = 0;
    for (const char *sql : kReferenceSql) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(u"sqlite3: "_s + QString::fromUtf8(sqlite3_errmsg(db)));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++rows;
            const int columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
                    bytes += sqlite3_column_int64(stmt, c) & 1;
                } else {
                    sqlite3_column_text(stmt, c);
                    bytes += sqlite3_column_bytes(stmt, c);
                }
            }
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw DatabaseError(u"sqlite3: "_s + QString::fromUtf8(sqlite3_errmsg(db)));
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// The teacher with the most lessons recorded, and the most records among those: a busy one.
QString busyTeacher(const QSqlDatabase &db)
{
    QSqlQuery q = execute(db, u"SELECT teacher_number FROM tv_lessons WHERE teacher_number IS NOT NULL "
                              "GROUP BY teacher_number ORDER BY count(*) DESC, teacher_number LIMIT 1"_s);
    if (!q.next())
        throw DatabaseError(u"no lessons are recorded: make the database with tavimor-db demo --today"_s);
    return q.value(0).toString();
}

// The teacher with that many teaching records who has the most lessons recorded.
QString teacherWithRecords(const QSqlDatabase &db, qint64 records)
{
    QSqlQuery q =
        execute(db,
                u"SELECT teacher_number FROM tv_lessons WHERE teacher_number IN (SELECT \"老师编号\" "
                "FROM \"授课记录\" GROUP BY \"老师编号\" HAVING count(*) = ?) "
                "GROUP BY teacher_number ORDER BY count(*) DESC, teacher_number LIMIT 1"_s,
                {records});
    if (!q.next())
        throw DatabaseError(u"no teacher with %1 teaching records has lessons recorded"_s.arg(records));
    return q.value(0).toString();
}

qint64 recordsOfTeacher(const QSqlDatabase &db, const QString &teacher)
{
    QSqlQuery q = execute(db, u"SELECT count(*) FROM \"授课记录\" WHERE \"老师编号\" = ?"_s, {teacher});
    q.next();
    return q.value(0).toLongLong();
}

// Milliseconds per timetable of the teacher's week, over enough calls to be timed.
double teacherWeekMs(const QSqlDatabase &db, const QString &teacher, QDate monday, qsizetype &lessons)
{
    constexpr int kCalls = 20;
    const double total = ms([&] {
        for (int i = 0; i < kCalls; ++i)
            lessons = timetable(db, Scope::teacher(teacher), monday, monday.addDays(6)).lessons.size();
    });
    return total / kCalls;
}

// The busy teacher's record with the most lessons recorded: the one the saves change.
qint64 recordToSave(const QSqlDatabase &db, const QString &teacher)
{
    QSqlQuery q =
        execute(db,
                u"SELECT r.tv_id FROM \"授课记录\" r JOIN tv_lessons l ON l.record_id = r.tv_id "
                "WHERE r.\"老师编号\" = ? GROUP BY r.tv_id ORDER BY count(*) DESC, r.tv_id LIMIT 1"_s,
                {teacher});
    if (!q.next())
        throw DatabaseError(u"the teacher %1 has no record with lessons"_s.arg(teacher));
    return q.value(0).toLongLong();
}

// Milliseconds for n saves of the record the cursor stands on, each changing the teacher's phone,
// asking for the record's clashes before each when `clashes`; how many clashes the last found.
double saves(TableCursor &cursor, int n, int pass, bool clashes, qsizetype &found)
{
    auto text = [&cursor](const QString &column) { return cursor.value(column).toString(); };
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        cursor.edit();
        cursor.setValue(u"老师联系电话"_s, u"139%1"_s.arg(pass * 100000 + i, 8, 10, QChar(u'0')));
        if (clashes) {
            const RecordTerms terms{{cursor.currentKey(), text(u"授课科目"_s), text(u"学生编号"_s),
                                     text(u"学生姓名"_s), text(u"老师编号"_s), text(u"老师姓名"_s)},
                                    text(u"授课时间"_s),
                                    QDate::fromString(text(u"首次时间"_s), Qt::ISODate),
                                    text(u"授课次数"_s).toLongLong()};
            found = clashesWith(cursor.database(), terms).size();
        }
        cursor.post();
    }
    return double(t.nsecsElapsed()) / 1e6;
}

void summary(const char *name, double ours, const char *against, double reference)
{
    out() << name << ": " << ours << " ms, " << against << ' ' << reference << " ms, ratio "
          << (reference > 0 ? ours / reference : 0.0) << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"bench_lessons"_s);
    QStringList args = QCoreApplication::arguments().mid(1);
    const int repeat = bench::takeRepeat(args, 3);
    const QString big = option(args, u"--database"_s), small = option(args, u"--reference"_s);
    const QDate today = QDate::fromString(option(args, u"--today"_s), Qt::ISODate);
    if (big.isEmpty() || small.isEmpty() || !today.isValid()) {
        QTextStream(stderr) << "usage: bench_lessons --database BIG --reference SMALL --today YYYY-MM-DD "
                               "[--repeat N] [--saves N]\n";
        return 2;
    }
    const int savesPerRun =
        option(args, u"--saves"_s).isEmpty() ? 200 : std::max(1, option(args, u"--saves"_s).toInt());
    const QDate monday = weekStart(today);
    out() << Qt::fixed << qSetRealNumberPrecision(2);
    sqlite3 *plain = nullptr;
    try {
        const QSqlDatabase db = openDatabase(big, u"bench_big"_s);
        const QSqlDatabase ref = openDatabase(small, u"bench_small"_s, OpenMode::Check);
        {
            QSqlQuery q = execute(db, u"SELECT count(*) FROM \"授课记录\""_s);
            q.next();
            out() << "database: " << big << ", " << q.value(0).toLongLong() << " teaching records, week of "
                  << monday.toString(Qt::ISODate) << ", " << repeat << " runs\n";
            if (q.value(0).toLongLong() < 2'000'000)
                out() << "note: the goals are set for 2,000,000 teaching records\n";
        }
        if (sqlite3_open_v2(big.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw DatabaseError(u"sqlite3 cannot open "_s + big);

        // 1. One teacher's week, large against small.
        const QString smallTeacher = busyTeacher(ref);
        const qint64 teacherRecords = recordsOfTeacher(ref, smallTeacher);
        const QString bigTeacher = teacherWithRecords(db, teacherRecords);
        QList<double> weekBig, weekSmall;
        qsizetype bigLessons = 0, smallLessons = 0;
        teacherWeekMs(db, bigTeacher, monday, bigLessons); // both files in the page cache
        teacherWeekMs(ref, smallTeacher, monday, smallLessons);
        for (int r = 0; r < repeat; ++r) {
            weekBig << teacherWeekMs(db, bigTeacher, monday, bigLessons);
            weekSmall << teacherWeekMs(ref, smallTeacher, monday, smallLessons);
        }
        out() << "teacher " << bigTeacher << " on the large database: " << bigLessons << " lessons; teacher "
              << smallTeacher << " on the small one: " << smallLessons << " lessons; " << teacherRecords
              << " teaching records each\n";
        if (bigLessons == 0 || smallLessons == 0)
            throw DatabaseError(u"a busy teacher has no lesson in the week of "_s +
                                monday.toString(Qt::ISODate));
        summary("teacher_week", median(weekBig), "small", median(weekSmall));

        // 2. The agency's week and every clash, against the plain read.
        QList<double> agency, clashes, reading;
        qsizetype agencyLessons = 0, unplannable = 0, clashCount = 0;
        qint64 rows = 0, bytes = 0;
        readColumns(plain, rows, bytes);
        for (int r = 0; r < repeat; ++r) {
            reading << readColumns(plain, rows, bytes);
            agency << ms([&] {
                const Timetable t = timetable(db, Scope::all(), monday, monday.addDays(6));
                agencyLessons = t.lessons.size();
                unplannable = t.unplannable.size();
            });
            clashes << ms([&] { clashCount = allClashes(db).size(); });
        }
        out() << "agency week: " << agencyLessons << " lessons, " << unplannable << " records unplannable; "
              << clashCount << " clashes; the plain read: " << rows << " rows, " << bytes << " bytes\n";
        summary("agency_week", median(agency), "plain read", median(reading));
        summary("all_clashes", median(clashes), "plain read", median(reading));

        // 3. A save with the clash question before it, against the same save without.
        const qint64 key = recordToSave(db, bigTeacher);
        QList<double> withClashes, without;
        qsizetype found = 0;
        QVariant phone;
        {
            TableCursor cursor(u"bench_big"_s, u"授课记录"_s);
            cursor.open({key});
            phone = cursor.value(u"老师联系电话"_s);
            saves(cursor, 3, 0, true, found); // warm
            for (int r = 1; r <= repeat; ++r)
                // The two kinds take turns, so that neither gets a warmer file.
                for (const bool ask : {r % 2 == 0, r % 2 != 0})
                    (ask ? withClashes : without)
                        << saves(cursor, savesPerRun, r * 2 + (ask ? 1 : 0), ask, found);
            cursor.edit();
            cursor.setValue(u"老师联系电话"_s, phone);
            cursor.post();
        }
        out() << "record " << key << " of teacher " << bigTeacher << ": " << found << " clashes, "
              << savesPerRun << " saves a run\n";
        summary("clash_save", median(withClashes) / savesPerRun, "without", median(without) / savesPerRun);

        const double teacherRatio = median(weekBig) / median(weekSmall);
        const double agencyRatio = median(agency) / median(reading);
        const double clashRatio = median(clashes) / median(reading);
        const double saveRatio = median(withClashes) / median(without);
        out() << "teacher_week_ratio=" << teacherRatio << " agency_week_ratio=" << agencyRatio
              << " all_clashes_ratio=" << clashRatio << " clash_save_ratio=" << saveRatio << Qt::endl;
        bench::measure("lessons_teacher_week", teacherRatio, 1.3);
        bench::measure("lessons_agency_week", agencyRatio, 2);
        bench::measure("lessons_all_clashes", clashRatio, 2);
        bench::measure("lessons_clash_save", saveRatio, 1.3);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << "bench_lessons: " << e.message() << Qt::endl;
        sqlite3_close(plain);
        return 1;
    }
    sqlite3_close(plain);
    closeDatabase(u"bench_big"_s);
    closeDatabase(u"bench_small"_s);
    return 0;
}
