// Lessons: what a teaching record plans (slots as written, midnight, cancelled lessons extending the
// plan, times changed on a day), what is recorded of a lesson and its history, and clashes, on
// both engines.
#include "history.h"
#include "icalendar.h"
#include "lessons.h"
#include "opening.h"
#include "pdfoutput.h"
#include "python.h"
#include "schema.h"
#include "schemacheck.h"
#include "statements.h"
#include "tablecursor.h"
#include "testdb.h"
#include "weekreport.h"

#include <QProcess>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::lessons;
using tavimor::test::TestDatabase;

namespace
{

// An ISO date such as "2026-12-07" is parsed. A string that does not parse gives an invalid QDate.
QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// "2026-12-07 16:00-18:00", with " 取消" for a cancelled lesson.
QString occurrenceText(const Occurrence &o)
{
    return o.date.toString(Qt::ISODate) + u' ' + clockText(o.slot.start) + u'-' + clockText(o.slot.end) +
           (o.cancelled ? u" 取消"_s : QString());
}

// The end is taken from l.end(), so a lesson held with another length shows its own end, e.g.
// 16:30 for 90 minutes gives 16:30-18:00.
QString lessonText(const Lesson &l)
{
    return l.date.toString(Qt::ISODate) + u' ' + clockText(l.start) + u'-' + clockText(l.end()) + u' ' +
           stateText(l.state) + u' ' + l.record.studentName;
}

QStringList texts(const QList<Lesson> &lessons)
{
    QStringList out;
    for (const Lesson &l : lessons)
        out << lessonText(l);
    return out;
}

// The plan is one segment that starts on the first day with the weekly slots read from the text.
// Parts of the text that cannot be read are left out of the plan.
RecordPlan planOf(const QString &times, const QDate &first, qint64 count)
{
    const SlotReading r = readSlots(times);
    return RecordPlan{first, count, {PlanSegment{first, r.weekSlots}}};
}

// This slot is Monday 16:00–18:00, used by most rows below.
const QString kMonday = u"星期一下午4：00至下午6：00"_s;

// A database of the engine with a connection of its own and teaching records written straight in.
struct Agency {
    TestDatabase db;
    QString conn;
    explicit Agency(TestDatabase::Engine engine) : db(engine), conn(u"lessons-"_s + QString::number(quintptr(this)))
    {
        openDatabase(db.url(), conn);
        // Recordings made through this connection are written to the history under "office", which
        // recordingLessons checks.
        setHistoryUser(conn, u"office"_s);
    }
    ~Agency() { closeDatabase(conn); }
    // The second argument is false, so the connection already opened by the constructor is
    // returned without being opened again.
    QSqlDatabase c() const { return QSqlDatabase::database(conn, false); }

    // An empty first day is stored as NULL, which the timetable reports as having no first day.
    // Names are built as "学生"/"老师" plus the number, so lesson texts read e.g. "学生1". The newest
    // tv_id is returned as the new record's key.
    qint64 addRecord(const QString &student, const QString &teacher, const QString &subject, const QString &times,
                     const QString &first, const QString &count)
    {
        db.insert(u"授课记录"_s, {QVariantMap{{u"学生编号"_s, student},
                                   {u"学生姓名"_s, QString(u"学生"_s + student)},
                                   {u"老师编号"_s, teacher},
                                   {u"老师姓名"_s, QString(u"老师"_s + teacher)},
                                   {u"授课科目"_s, subject},
                                   {u"授课时间"_s, times},
                                   {u"首次时间"_s, first.isEmpty() ? QVariant() : QVariant(first)},
                                   {u"授课次数"_s, count}}});
        return db.scalar(u"SELECT max(tv_id) FROM \"授课记录\""_s).toLongLong();
    }
    // The week runs from the given Monday through the Sunday six days later.
    QStringList week(const Scope &scope, const char *monday)
    {
        return texts(timetable(c(), scope, day(monday), day(monday).addDays(6)).lessons);
    }
    // A change the program refuses throws LessonError and, as refusedRecordingsWriteNothing
    // checks, writes nothing.
    void record(LessonChange change) { recordLesson(c(), u"office"_s, change); }
};

} // namespace

class TestLessons : public QObject
{
    Q_OBJECT

private slots:
    void plans_data();
    void plans();
    void slotsAsWritten();

    void timetableOfAScope_data() { engineRows(); }
    void timetableOfAScope();
    void recordingLessons_data() { engineRows(); }
    void recordingLessons();
    void refusedRecordingsWriteNothing_data() { engineRows(); }
    void refusedRecordingsWriteNothing();
    void deletedRecordKeepsItsHeldLessons_data() { engineRows(); }
    void deletedRecordKeepsItsHeldLessons();
    void changedTimesApplyFromTheirDay_data() { engineRows(); }
    void changedTimesApplyFromTheirDay();
    void clashes_data() { engineRows(); }
    void clashes();
    void printedWeek();
    void faultyRowsAreFound_data() { engineRows(); }
    void faultyRowsAreFound();
    void upgradeAddsTheLessons_data() { engineRows(); }
    void upgradeAddsTheLessons();
    void calendarTextForms_data();
    void calendarTextForms();
    void calendarReadBack_data() { engineRows(); }
    void calendarReadBack();

private:
    // Each data-driven test gets one row per engine the test database supports, named after that
    // engine.
    static void engineRows()
    {
        QTest::addColumn<int>("engine");
        for (TestDatabase::Engine e : TestDatabase::engines())
            QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
    }
};

void TestLessons::plans_data()
{
    QTest::addColumn<QString>("times");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("cancelled"); // "yyyy-mm-dd HH:MM"
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QDate>("last");

    // 2026-12-01 is a Tuesday, 2026-12-07 a Monday.
    QTest::newRow("weekly from a later weekday") << kMonday << day("2026-12-01") << 3 << QStringList{}
                                                 << day("2026-12-01") << day("2026-12-31")
                                                 << QStringList{u"2026-12-07 16:00-18:00"_s, u"2026-12-14 16:00-18:00"_s,
                                                                u"2026-12-21 16:00-18:00"_s}
                                                 << day("2026-12-21");
    // A slot ending at midnight is shown as 24:00 on the same day rather than 00:00 on the next.
    QTest::newRow("ends at midnight") << u"星期六晚上10：00至晚上12：00"_s << day("2026-12-05") << 2 << QStringList{}
                                      << day("2026-12-01") << day("2026-12-31")
                                      << QStringList{u"2026-12-05 22:00-24:00"_s, u"2026-12-12 22:00-24:00"_s}
                                      << day("2026-12-12");
    // Back-to-back slots are two lessons. With a count of 3, both Saturday slots on 12-05 are
    // planned and only the first on 12-12.
    QTest::newRow("back to back are two lessons")
        << u"星期六上午8：00至上午10：00星期六上午10：00至中午12：00"_s << day("2026-12-05") << 3 << QStringList{}
        << day("2026-12-01") << day("2026-12-31")
        << QStringList{u"2026-12-05 08:00-10:00"_s, u"2026-12-05 10:00-12:00"_s, u"2026-12-12 08:00-10:00"_s}
        << day("2026-12-12");
    // The first day is a Thursday. Lessons follow the calendar, not the written order: Thu 12-03,
    // Tue 12-08, Thu 12-10, Tue 12-15.
    QTest::newRow("two slots a week, written out of order")
        << u"星期四晚上7：00至晚上9：00\n星期二下午5：00至晚上7：00"_s << day("2026-12-03") << 4 << QStringList{}
        << day("2026-12-01") << day("2026-12-31")
        << QStringList{u"2026-12-03 19:00-21:00"_s, u"2026-12-08 17:00-19:00"_s, u"2026-12-10 19:00-21:00"_s,
                       u"2026-12-15 17:00-19:00"_s}
        << day("2026-12-15");
    // The cancelled lesson is listed but not counted. With a count of 2 and 12-07 cancelled, the
    // plan ends on 12-21.
    QTest::newRow("a cancelled lesson extends the plan")
        << kMonday << day("2026-12-07") << 2 << QStringList{u"2026-12-07 16:00"_s} << day("2026-12-01")
        << day("2026-12-31")
        << QStringList{u"2026-12-07 16:00-18:00 取消"_s, u"2026-12-14 16:00-18:00"_s, u"2026-12-21 16:00-18:00"_s}
        << day("2026-12-21");
    // Ten lessons from Monday 01-05, with 01-12 cancelled, use 11 Mondays, the last being 03-16.
    // The window 03-02–03-15 holds only 03-02 and 03-09.
    QTest::newRow("a week in the middle counts what came before")
        << kMonday << day("2026-01-05") << 10 << QStringList{u"2026-01-12 16:00"_s} << day("2026-03-02")
        << day("2026-03-15") << QStringList{u"2026-03-02 16:00-18:00"_s, u"2026-03-09 16:00-18:00"_s}
        << day("2026-03-16");
    // Two lessons are planned: 01-05 and 01-12. The last day is found even though the window in
    // March lists none.
    QTest::newRow("a plan over before the week") << kMonday << day("2026-01-05") << 2 << QStringList{}
                                                 << day("2026-03-02") << day("2026-03-08") << QStringList{}
                                                 << day("2026-01-12");
    // With no lessons to plan, nothing is listed and the last day is an invalid QDate.
    QTest::newRow("no lessons to plan") << kMonday << day("2026-01-05") << 0 << QStringList{} << day("2026-01-01")
                                        << day("2026-01-31") << QStringList{} << QDate();
}

void TestLessons::plans()
{
    QFETCH(QString, times);
    QFETCH(QDate, first);
    QFETCH(int, count);
    QFETCH(QStringList, cancelled);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, expected);
    QFETCH(QDate, last);

    // Each cancelled entry is split into a date (the first 10 characters) and a clock (from
    // character 11). The clock is dereferenced, so every row must hold a readable time.
    QList<LessonKey> off;
    for (const QString &c : cancelled)
        off << LessonKey{QDate::fromString(c.left(10), Qt::ISODate), *readClock(c.mid(11))};
    const RecordPlan plan = planOf(times, first, count);
    QStringList got;
    for (const Occurrence &o : planBetween(plan, off, from, to))
        got << occurrenceText(o);
    QCOMPARE(got, expected);
    QCOMPARE(lastLessonDay(plan, off), last);
    // Counted in one go, the lessons before a day match the plan walked day by day.
    if (!expected.isEmpty() && count > 0)
        QCOMPARE(occurrencesBetween(plan.segments.first().weekSlots, first, first.addDays(70)),
                 qint64(10 * plan.segments.first().weekSlots.size()));
}

void TestLessons::slotsAsWritten()
{
    // Merged for matching, but each slot a lesson here; what cannot be read is reported.
    const SlotReading r = readSlots(u"星期六上午8：00至上午10：00，星期六上午10：00至中午12：00\n星期八上午"_s);
    QCOMPARE(r.weekSlots.size(), 2);
    // A slot is a weekday number (6 for Saturday) with start and end in minutes since midnight.
    QCOMPARE(r.weekSlots.at(0), (Slot{6, 8 * 60, 10 * 60}));
    QCOMPARE(r.weekSlots.at(1), (Slot{6, 10 * 60, 12 * 60}));
    QCOMPARE(r.unread, QStringList{u"星期八上午"_s});
    // A time of 24:00 is read as 1440 so that lessons can end at midnight. Anything past it, and
    // minutes without two digits, give no value.
    QCOMPARE(readClock(u"24:00"_s), std::optional<int>(24 * 60));
    QCOMPARE(readClock(u"24:01"_s), std::nullopt);
    QCOMPARE(readClock(u"9:5"_s), std::nullopt);
}

void TestLessons::timetableOfAScope()
{
    QFETCH(int, engine);
    Agency a{TestDatabase::Engine(engine)};
    a.addRecord(u"1"_s, u"7"_s, u"数学"_s, kMonday, u"2026-12-01"_s, u"10"_s);
    a.addRecord(u"2"_s, u"7"_s, u"英语"_s, u"星期三晚上7：00至晚上9：00"_s, u"2026-12-01"_s, u"10"_s);
    // Student 3's record holds two subjects joined by "|" and is still found below under the scope
    // for 数学.
    a.addRecord(u"3"_s, u"8"_s, u"数学|物理"_s, u"星期一晚上7：00至晚上8：00"_s, u"2026-12-01"_s, u"10"_s);
    // Records 4 and 5 belong to teacher 8. One has times that cannot be read and the other has no
    // first day, so neither adds lessons. Both appear in unplannable.
    a.addRecord(u"4"_s, u"8"_s, u"语文"_s, u"每周一下午"_s, u"2026-12-01"_s, u"10"_s);
    a.addRecord(u"5"_s, u"8"_s, u"语文"_s, kMonday, u""_s, u"10"_s);

    // Teacher 7's week holds students 1 and 2, each on the weekday of their own slot.
    QCOMPARE(a.week(Scope::teacher(u"7"_s), "2026-12-07"),
             (QStringList{u"2026-12-07 16:00-18:00 计划 学生1"_s, u"2026-12-09 19:00-21:00 计划 学生2"_s}));
    QCOMPARE(a.week(Scope::student(u"3"_s), "2026-12-07"), QStringList{u"2026-12-07 19:00-20:00 计划 学生3"_s});
    QCOMPARE(a.week(Scope::all(u"数学"_s), "2026-12-07"),
             (QStringList{u"2026-12-07 16:00-18:00 计划 学生1"_s, u"2026-12-07 19:00-20:00 计划 学生3"_s}));

    // Records that cannot be planned are listed with their text and why; nothing is guessed.
    const Timetable t = timetable(a.c(), Scope::teacher(u"8"_s), day("2026-12-07"), day("2026-12-13"));
    QCOMPARE(t.unplannable.size(), 2);
    QCOMPARE(t.unplannable.at(0).times, u"每周一下午"_s);
    QVERIFY2(t.unplannable.at(0).why.startsWith(u"读不懂授课时间"_s), qPrintable(t.unplannable.at(0).why));
    QCOMPARE(t.unplannable.at(1).why, u"没有首次时间"_s);
}

void TestLessons::recordingLessons()
{
    QFETCH(int, engine);
    Agency a{TestDatabase::Engine(engine)};
    const qint64 id = a.addRecord(u"1"_s, u"7"_s, u"数学"_s, kMonday, u"2026-12-07"_s, u"3"_s);

    // Held with another length, then cancelled: the plan runs on past the cancelled lesson.
    a.record({LessonChange::Kind::Held, id, day("2026-12-07"), {}, 16 * 60 + 30, 90});
    a.record({LessonChange::Kind::Cancel, id, day("2026-12-14"), {}, {}, {}, {}, u"老师"_s, u"生病"_s});
    QCOMPARE(a.week(Scope::teacher(u"7"_s), "2026-12-07"), QStringList{u"2026-12-07 16:30-18:00 上课 学生1"_s});
    QCOMPARE(a.week(Scope::teacher(u"7"_s), "2026-12-14"), QStringList{u"2026-12-14 16:00-18:00 取消 学生1"_s});
    // Three lessons with 12-14 cancelled run as 12-07 held, then 12-21 and 12-28 planned.
    QCOMPARE(a.week(Scope::teacher(u"7"_s), "2026-12-28"), QStringList{u"2026-12-28 16:00-18:00 计划 学生1"_s});

    // Moved to another week: shown once, at its new time.
    a.record({LessonChange::Kind::Move, id, day("2026-12-21"), {}, 9 * 60, {}, day("2026-12-26")});
    QCOMPARE(a.week(Scope::teacher(u"7"_s), "2026-12-21"), QStringList{u"2026-12-26 09:00-11:00 调课 学生1"_s});
    const Lesson moved = timetable(a.c(), Scope::student(u"1"_s), day("2026-12-21"), day("2026-12-27")).lessons.first();
    // The moved lesson still knows the day it was planned for.
    QCOMPARE(moved.plannedDate, day("2026-12-21"));

    // Undone, the cancelled lesson is planned again and the plan ends where it did.
    a.record({LessonChange::Kind::Undo, id, day("2026-12-14")});
    QCOMPARE(a.week(Scope::teacher(u"7"_s), "2026-12-14"), QStringList{u"2026-12-14 16:00-18:00 计划 学生1"_s});
    QCOMPARE(a.week(Scope::teacher(u"7"_s), "2026-12-28"), QStringList{});

    // Every recording is in the history, by the user, with what changed.
    const qint64 cancelledKey =
        a.db.scalar(u"SELECT tv_id FROM tv_lessons WHERE planned_date = ?"_s,
                    {a.db.engine() == TestDatabase::Engine::SQLite ? QVariant(u"2026-12-07"_s) : QVariant(day("2026-12-07"))})
            .toLongLong();
    const QList<HistoryEntry> held = recordHistory(a.c(), u"tv_lessons"_s, cancelledKey);
    QVERIFY(!held.isEmpty());
    QCOMPARE(held.first().userName, u"office"_s);
    // The oldest history entry of the held lesson's row is its insert, written by the user set on
    // the connection.
    QCOMPARE(held.first().kind, ChangeKind::Insert);
    QCOMPARE(held.first().recordNumber.contains(u"7"_s), true);
    // Undoing a cancellation deletes the cancelled lesson's row. That deletion is logged with the
    // old state 取消.
    QCOMPARE(a.db.scalar(u"SELECT COUNT(*) FROM tv_history WHERE table_name = 'tv_lessons' AND change_kind = 'delete' "
                         "AND field = 'state' AND old_value = '取消'"_s)
                 .toInt(),
             1);
}

void TestLessons::refusedRecordingsWriteNothing()
{
    QFETCH(int, engine);
    Agency a{TestDatabase::Engine(engine)};
    // Two Saturday slots from 12-05 with a count of 4 are planned on 12-05 and 12-12 only, so
    // 12-19 is after the plan.
    const qint64 id = a.addRecord(u"1"_s, u"7"_s, u"数学"_s, u"星期六上午8：00至上午10：00星期六上午10：00至中午12：00"_s,
                                  u"2026-12-05"_s, u"4"_s);
    struct Case {
        const char *name;
        LessonChange change;
        QString says;
    };
    const Case cases[] = {
        {"no lesson that day", {LessonChange::Kind::Held, id, day("2026-12-07")}, u"没有计划的课"_s},
        {"two lessons, none chosen", {LessonChange::Kind::Held, id, day("2026-12-05")}, u"请指明是哪一节"_s},
        {"no lesson at that start", {LessonChange::Kind::Held, id, day("2026-12-05"), 9 * 60}, u"09:00"_s},
        {"past midnight", {LessonChange::Kind::Held, id, day("2026-12-05"), 8 * 60, 23 * 60, 120}, u"晚上12：00"_s},
        {"nobody cancelled", {LessonChange::Kind::Cancel, id, day("2026-12-05"), 8 * 60}, u"学生、老师或中心"_s},
        {"moved nowhere", {LessonChange::Kind::Move, id, day("2026-12-05"), 8 * 60, 9 * 60}, u"调到哪一天"_s},
        {"undo of nothing", {LessonChange::Kind::Undo, id, day("2026-12-05"), 8 * 60}, u"没有记录过"_s},
        {"after the plan", {LessonChange::Kind::Held, id, day("2026-12-19"), 8 * 60}, u"没有计划的课"_s},
    };
    for (const Case &c : cases) {
        try {
            a.record(c.change);
            QFAIL(c.name);
        } catch (const LessonError &e) {
            QVERIFY2(e.message().contains(c.says), qPrintable(QString::fromLatin1(c.name) + u": "_s + e.message()));
        }
    }
    // After every refusal, neither a lesson row nor a history row exists.
    QCOMPARE(a.db.scalar(u"SELECT COUNT(*) FROM tv_lessons"_s).toInt(), 0);
    QCOMPARE(a.db.scalar(u"SELECT COUNT(*) FROM tv_history WHERE table_name = 'tv_lessons'"_s).toInt(), 0);
    // The second lesson of the day, named by its start, is recorded.
    a.record({LessonChange::Kind::Held, id, day("2026-12-05"), 10 * 60});
    // The week from Monday 11-30 includes Saturday 12-05.
    QCOMPARE(a.week(Scope::student(u"1"_s), "2026-11-30"),
             (QStringList{u"2026-12-05 08:00-10:00 计划 学生1"_s, u"2026-12-05 10:00-12:00 上课 学生1"_s}));
}

void TestLessons::deletedRecordKeepsItsHeldLessons()
{
    QFETCH(int, engine);
    Agency a{TestDatabase::Engine(engine)};
    const qint64 id = a.addRecord(u"1"_s, u"7"_s, u"数学"_s, kMonday, u"2026-12-07"_s, u"5"_s);
    a.record({LessonChange::Kind::Held, id, day("2026-12-07")});
    a.record({LessonChange::Kind::Cancel, id, day("2026-12-14"), {}, {}, {}, {}, u"学生"_s});
    // The teaching record is deleted directly in SQL, without going through the program's lesson
    // code.
    a.db.exec(u"DELETE FROM \"授课记录\" WHERE tv_id = ?"_s, {id});
    // The held lesson stays in the timetable. Its cancelled lesson and all later plans disappear
    // with the record.
    QCOMPARE(a.week(Scope::teacher(u"7"_s), "2026-12-07"), QStringList{u"2026-12-07 16:00-18:00 上课 学生1"_s});
    QCOMPARE(a.week(Scope::teacher(u"7"_s), "2026-12-14"), QStringList{});
    QCOMPARE(a.week(Scope::all(), "2026-12-21"), QStringList{});
    const Lesson kept = timetable(a.c(), Scope::student(u"1"_s), day("2026-12-07"), day("2026-12-13")).lessons.first();
    QVERIFY(kept.recordDeleted);
    // The kept lesson still shows the teacher name of the deleted record.
    QCOMPARE(kept.record.teacherName, u"老师7"_s);
}

void TestLessons::changedTimesApplyFromTheirDay()
{
    QFETCH(int, engine);
    Agency a{TestDatabase::Engine(engine)};
    // Started ten weeks ago on Mondays; moved to Wednesdays today through the register's own save.
    const QDate today = QDate::currentDate();
    const QDate monday = weekStart(today);
    // The record started ten weeks before this week's Monday, with 20 lessons in all.
    a.addRecord(u"1"_s, u"7"_s, u"数学"_s, kMonday, monday.addDays(-70).toString(Qt::ISODate), u"20"_s);
    {
        // The only record is opened through a cursor and its times changed to Wednesday, as a save
        // from the register would do.
        TableCursor cursor(a.conn, u"授课记录"_s);
        cursor.open();
        cursor.edit();
        cursor.setValue(u"授课时间"_s, u"星期三下午4：00至下午6：00"_s);
        cursor.post();
    }
    const auto weekOf = [&](const QDate &d) {
        return texts(timetable(a.c(), Scope::teacher(u"7"_s), weekStart(d), weekStart(d).addDays(6)).lessons);
    };
    // Two weeks back the lesson is still on Monday.
    QCOMPARE(weekOf(monday.addDays(-14)),
             QStringList{monday.addDays(-14).toString(Qt::ISODate) + u" 16:00-18:00 计划 学生1"_s});
    // From next week on the lesson is on Wednesday, two days after that week's Monday.
    QCOMPARE(weekOf(monday.addDays(7)),
             QStringList{monday.addDays(9).toString(Qt::ISODate) + u" 16:00-18:00 计划 学生1"_s});
    // Ten Mondays before the change count: the plan ends ten Wednesdays later.
    int counted = 0;
    for (const Lesson &l : timetable(a.c(), Scope::teacher(u"7"_s), monday.addDays(-70), monday.addDays(200)).lessons)
        counted += l.state == LessonState::Planned ? 1 : 0;
    QCOMPARE(counted, 20);
}

void TestLessons::clashes()
{
    QFETCH(int, engine);
    Agency a{TestDatabase::Engine(engine)};
    const qint64 base = a.addRecord(u"1"_s, u"7"_s, u"数学"_s, kMonday, u"2026-12-07"_s, u"4"_s);
    // Same teacher an hour into the lesson; same student right after it (touching, no clash);
    // same teacher, same time, but only after the first plan has ended; another teacher entirely,
    // with two subjects at once for the same student (one clash, though both people are the same).
    const qint64 overlap = a.addRecord(u"2"_s, u"7"_s, u"英语"_s, u"星期一下午5：00至晚上7：00"_s, u"2026-12-01"_s, u"4"_s);
    // Student 1 with teacher 8 starts at 18:00, exactly when the first lesson ends, so the
    // touching lessons do not clash.
    a.addRecord(u"1"_s, u"8"_s, u"物理"_s, u"星期一下午6：00至晚上8：00"_s, u"2026-12-01"_s, u"4"_s);
    // Teacher 7 at the same hour again, but this plan starts in 2027, after the first record's
    // four Mondays (12-07 to 12-28) are over.
    a.addRecord(u"3"_s, u"7"_s, u"化学"_s, kMonday, u"2027-02-01"_s, u"4"_s);
    const qint64 other = a.addRecord(u"4"_s, u"9"_s, u"化学"_s, kMonday, u"2026-12-07"_s, u"4"_s);
    const qint64 twice = a.addRecord(u"4"_s, u"9"_s, u"物理"_s, kMonday, u"2026-12-07"_s, u"4"_s);
    // One lesson on 12-07 from 15:00 to 16:30 overlaps the first record's 16:00 start by half an
    // hour for student 1.
    const qint64 sameStudent = a.addRecord(u"1"_s, u"10"_s, u"语文"_s, u"星期一下午3：00至下午4：30"_s, u"2026-12-07"_s, u"1"_s);

    const QList<Clash> all = allClashes(a.c());
    QStringList got;
    for (const Clash &c : all)
        got << u"%1 %2-%3 %4/%5 %6%7"_s.arg(weekdayText(c.weekday), clockText(c.begin), clockText(c.end))
                   .arg(c.a.recordId)
                   .arg(c.b.recordId)
                   .arg(c.sameTeacher ? u"老师"_s : QString(), c.sameStudent ? u"学生"_s : QString());
    // The records of student 4 with teacher 9 share both people but give a single clash with both
    // flags set.
    QCOMPARE(got, (QStringList{u"星期一 16:00-16:30 %1/%2 学生"_s.arg(base).arg(sameStudent),
                               u"星期一 16:00-18:00 %1/%2 老师学生"_s.arg(other).arg(twice),
                               u"星期一 17:00-18:00 %1/%2 老师"_s.arg(base).arg(overlap)}));

    // The editor's check of a record before it is saved names the others, and asks.
    RecordTerms terms{{0, u"数学"_s, u"5"_s, u"学生5"_s, u"7"_s, u"老师7"_s},
                      u"星期一下午5：30至下午6：30"_s, day("2026-12-14"), 2};
    const QList<Clash> found = clashesWith(a.c(), terms);
    QCOMPARE(found.size(), 2);
    const QString question = clashQuestion(found, terms.names);
    QVERIFY(question.startsWith(u"该时间与以下授课记录冲突：\n"_s));
    QVERIFY(question.endsWith(u"\n是否仍然保存？"_s));
    // The clash is reported over the shared span only, 17:30–18:00, with the other record's people
    // and subject.
    QVERIFY2(question.contains(u"星期一 17:30–18:00：学生 学生1（1），老师 老师7（7），数学"_s), qPrintable(question));
    QVERIFY2(question.contains(u"学生2（2）"_s), qPrintable(question));
    // Student 3's record shares teacher and time but starts in 2027, after both lessons of the new
    // record.
    QVERIFY(!question.contains(u"学生3"_s));
    // A record that does not plan yet (no first day) clashes with nothing.
    terms.first = QDate();
    QVERIFY(clashesWith(a.c(), terms).isEmpty());
}

// Uses SQLite only. The sheet is turned into a PDF and the pdftotext tool reads its text back.
void TestLessons::printedWeek()
{
    Agency a{TestDatabase::Engine::SQLite};
    const qint64 id = a.addRecord(u"1"_s, u"7"_s, u"数学"_s, kMonday, u"2026-12-07"_s, u"5"_s);
    a.addRecord(u"2"_s, u"7"_s, u"英语"_s, u"星期一下午5：00至晚上7：00"_s, u"2026-12-07"_s, u"5"_s);
    a.addRecord(u"3"_s, u"7"_s, u"物理"_s, u"星期六晚上10：00至晚上12：00"_s, u"2026-12-07"_s, u"5"_s);
    a.record({LessonChange::Kind::Cancel, id, day("2026-12-14"), {}, {}, {}, {}, u"学生"_s});
    // The company name and an employee named for number 7 are set, so the sheet's heading and
    // title use them instead of the record's names.
    a.db.exec(u"UPDATE \"公司信息\" SET \"公司名称\" = '明德家教'"_s);
    a.db.exec(u"INSERT INTO \"员工表\" (\"编号\", \"姓名\") VALUES ('7', '王老师')"_s);

    // Given Wednesday 12-09 and 2, the sheet starts on that week's Monday, 12-07, as the title
    // shows, and has two pages.
    const WeekSheet sheet = WeekSheet::read(a.c(), Scope::teacher(u"7"_s), day("2026-12-09"), 2);
    QCOMPARE(sheet.pageCount(), 2);
    QVERIFY(sheet.isLandscape());
    QCOMPARE(sheet.title(), u"课程表 老师 王老师（7） 2026-12-07"_s);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"week.pdf"_s);
    const report::OutputResult written = report::writePdf(sheet, pdf, sheet.title());
    QVERIFY2(written.ok, qPrintable(written.error));
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(text.waitForFinished(30000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    // The expected strings include the 24:00 end of the Saturday lesson, the cancelled lesson of
    // 12-14 and the page footer of the second page.
    const QStringList expected{u"明德家教 课程表"_s, u"老师 王老师（7）"_s, u"2026-12-07 至 2026-12-13"_s,
                               u"星期一"_s, u"12-07"_s, u"16:00–18:00"_s, u"17:00–19:00"_s,
                               u"22:00–24:00"_s, u"学生1"_s, u"英语"_s, u"取消"_s, u"第2页 共2页"_s};
    for (const QString &e : expected)
        QVERIFY2(pages.contains(e), qPrintable(e + u" not in:\n"_s + pages));
    // The two Monday lessons of one teacher overlap: both drawn as a clash.
    const QList<Lesson> monday = timetable(a.c(), Scope::teacher(u"7"_s), day("2026-12-07"), day("2026-12-07")).lessons;
    // One flag per lesson: the 16:00–18:00 and 17:00–19:00 Monday lessons overlap each other, so
    // both are set.
    QCOMPARE(overlapping(monday), (QList<bool>{true, true}));
    if (qEnvironmentVariableIsSet("TAVIMOR_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("TAVIMOR_KEEP_PDF"));
}

void TestLessons::faultyRowsAreFound()
{
    QFETCH(int, engine);
    Agency a{TestDatabase::Engine(engine)};
    const qint64 id = a.addRecord(u"1"_s, u"7"_s, u"数学"_s, kMonday, u"2026-12-07"_s, u"5"_s);
    a.record({LessonChange::Kind::Held, id, day("2026-12-07")});
    a.record({LessonChange::Kind::Cancel, id, day("2026-12-14"), {}, {}, {}, {}, u"中心"_s});
    // Rows written by recordLesson must show no problems before the faulty rows are added.
    QCOMPARE(recordedLessonProblems(a.c()), QStringList{});
    // Rows written behind the program's back, each wrong in one way.
    struct Row {
        QString state;
        int plannedStart;
        QVariant lessonStart;
        QVariant minutes;
        QVariant by;
    };
    // 1500 minutes is past the 1440 of a whole day. A move from 1400 for 60 minutes ends at 1460,
    // past midnight.
    const Row rows[] = {
        {u"完成"_s, 600, 600, 60, {}},   // no such state
        {u"上课"_s, 1500, 600, 60, {}},  // planned past the day
        {u"上课"_s, 600, {}, 60, {}},    // held without its time
        {u"调课"_s, 600, 1400, 60, {}},  // moved past midnight
        {u"取消"_s, 600, {}, 60, u"家长"_s}, // nobody the program knows cancelled
    };
    // Each row gets its own day, 2027-01-01 to 2027-01-05. The counter is incremented before use
    // and stays single-digit, so "0%1" gives a valid date.
    int n = 0;
    for (const Row &r : rows)
        a.db.insert(u"tv_lessons"_s, {QVariantMap{{u"record_id"_s, id},
                                                  {u"planned_date"_s, u"2027-01-0%1"_s.arg(++n)},
                                                  {u"planned_start"_s, r.plannedStart},
                                                  {u"state"_s, r.state},
                                                  {u"lesson_date"_s, u"2027-01-0%1"_s.arg(n)},
                                                  {u"lesson_start"_s, r.lessonStart},
                                                  {u"lesson_minutes"_s, r.minutes},
                                                  {u"cancelled_by"_s, r.by}}});
    // Each faulty row yields one problem line counted as one lesson, in the order the problems are
    // listed.
    QCOMPARE(recordedLessonProblems(a.c()),
             (QStringList{u"1 节课状态不是上课、取消或调课"_s, u"1 节课计划的时间不正确"_s,
                          u"1 节课上课或调课没有日期或时间"_s, u"1 节课上课时间超出当天"_s,
                          u"1 节课取消的课没有说明是谁取消的"_s}));
}

void TestLessons::upgradeAddsTheLessons()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    // Dropping the lesson table and setting the version back to 2 makes the database look like one
    // from before the lessons.
    db.exec(u"DROP TABLE tv_lessons"_s);
    db.exec(u"UPDATE tv_schema SET version = 2"_s);
    const QString conn = u"lessons-upgrade"_s;
    {
        // In check mode the database is opened without upgrading, so the table is still missing
        // and the version is still 2.
        const QSqlDatabase c = openDatabase(db.url(), conn, OpenMode::Check);
        QVERIFY(!c.tables().contains(u"tv_lessons"_s));
        QCOMPARE(schemaVersion(c), 2);
    }
    // The handle c goes out of scope before the connection is closed, so no copy of it is still
    // held at that point.
    closeDatabase(conn);
    {
        // A normal open upgrades to the current version, adds the table and leaves no schema
        // problems.
        const QSqlDatabase c = openDatabase(db.url(), conn);
        QCOMPARE(schemaVersion(c), kSchemaVersion);
        QVERIFY(c.tables().contains(u"tv_lessons"_s));
        QVERIFY(schemaProblems(c).isEmpty());
    }
    closeDatabase(conn);
}

// ---- iCalendar ----------------------------------------------------------------------------------

void TestLessons::calendarTextForms_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("expected"); // as written, CR LF included

    const QString chinese = QString(30, QChar(0x6570)); // 数, three octets each
    const QByteArray chars = QString(QChar(0x6570)).toUtf8();
    QTest::newRow("short line") << u"VERSION:2.0"_s << QByteArray("VERSION:2.0\r\n");
    QTest::newRow("75 octets stay one line") << QString(75, u'x') << QByteArray(75, 'x') + "\r\n";
    // Lines are folded by octets: the first line holds 75 and each continuation starts with a
    // space.
    QTest::newRow("76 octets fold") << QString(76, u'x') << QByteArray(75, 'x') + "\r\n x\r\n";
    QTest::newRow("continuation lines hold 74 after the space")
        << QString(75 + 74 + 1, u'y') << QByteArray(75, 'y') + "\r\n " + QByteArray(74, 'y') + "\r\n y\r\n";
    // Thirty three-octet characters make 90 octets. 25 characters fill the first 75, and the
    // remaining 5 go on the continuation line.
    QTest::newRow("whole characters") << chinese << chars.repeated(25) + "\r\n " + chars.repeated(5) + "\r\n";
    // 1 + 24 * 3 = 73 octets: a 25th character would end at 76.
    QTest::newRow("never inside a character")
        << u"a"_s + chinese << "a" + chars.repeated(24) + "\r\n " + chars.repeated(6) + "\r\n";
    // Backslash, semicolon and comma are escaped with a backslash. Both a bare LF and a CR LF
    // become the two characters \n.
    QTest::newRow("escaped text") << u"SUMMARY:"_s + ics::escaped(u"a\\b;c,d\ne\r\nf"_s)
                                  << QByteArray("SUMMARY:a\\\\b\\;c\\,d\\ne\\nf\r\n");
}

void TestLessons::calendarTextForms()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, expected);
    QCOMPARE(ics::folded(line), expected);
}

namespace
{

// Reads an iCalendar file with the Debian calendar library, expands the repeating events and
// prints every lesson as "yyyy-mm-dd HH:MM-HH:MM SUMMARY" (the end as minutes of the start's day,
// 24:00 for midnight), sorted; fails on a time that is not UTC+8.
const char *const kReadBack = R"(
import datetime, sys
import icalendar, recurring_ical_events
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
start = datetime.date.fromisoformat(sys.argv[2])
stop = datetime.date.fromisoformat(sys.argv[3]) + datetime.timedelta(days=1)
out = []
for ev in recurring_ical_events.of(cal).between(start, stop):
    s, e = ev['DTSTART'].dt, ev['DTEND'].dt
    if s.utcoffset() != datetime.timedelta(hours=8) or e.utcoffset() != datetime.timedelta(hours=8):
        sys.exit('not Beijing time: %s' % s)
    m = int((e - s.replace(hour=0, minute=0, second=0)).total_seconds()) // 60
    out.append('%s-%02d:%02d %s' % (s.strftime('%Y-%m-%d %H:%M'), m // 60, m % 60, ev['SUMMARY']))
sys.stdout.write('\n'.join(sorted(out)))
)";

} // namespace

void TestLessons::calendarReadBack()
{
    QFETCH(int, engine);
    // The test is skipped, not failed, when Python or either calendar module is missing.
    const QString python = tavimor::test::debianPython();
    if (python.isEmpty())
        QSKIP("python3 is missing (tools/bootstrap installs it)");
    if (QProcess::execute(python, {u"-c"_s, u"import icalendar, recurring_ical_events"_s}) != 0)
        QSKIP(
            "python3-icalendar or python3-recurring-ical-events is missing (tools/bootstrap installs them)");

    Agency a{TestDatabase::Engine(engine)};
    // Teacher 2 has three records: maths on five Mondays from 03-02, English twice on Wednesdays
    // for six lessons from 03-04, and physics ending at midnight on two Saturdays.
    const qint64 maths = a.addRecord(u"5"_s, u"2"_s, u"数学"_s, kMonday, u"2026-03-02"_s, u"5"_s);
    const qint64 english =
        a.addRecord(u"6"_s, u"2"_s, u"英语"_s, u"星期三下午4：00至下午5：00星期三晚上7：00至晚上8：00"_s,
                    u"2026-03-04"_s, u"6"_s);
    const qint64 late =
        a.addRecord(u"7"_s, u"2"_s, u"物理"_s, u"星期六晚上10：00至晚上12：00"_s, u"2026-03-07"_s, u"2"_s);
    a.addRecord(u"8"_s, u"3"_s, u"化学"_s, kMonday, u"2026-03-02"_s, u"5"_s); // another teacher's
    // Names that need escaping and folding.
    a.db.exec(u"UPDATE \"授课记录\" SET \"学生姓名\" = ? WHERE tv_id = ?"_s, {u"李,四;\\小\n明"_s, english});
    a.db.exec(u"UPDATE \"授课记录\" SET \"学生姓名\" = ? WHERE tv_id = ?"_s,
              {QString(u"欧阳"_s + QString(30, QChar(0x660e))), late});
    // The cancelled Monday becomes an exclusion in the file. The 03-16 lesson is moved to 03-17 at
    // 18:00. The 19:00 English lesson of 03-11 is held from 19:30 for 30 minutes.
    a.record({LessonChange::Kind::Cancel, maths, day("2026-03-09"), {}, {}, {}, {}, u"学生"_s, {}});
    a.record({LessonChange::Kind::Move, maths, day("2026-03-16"), {}, 18 * 60, {}, day("2026-03-17")});
    a.record({LessonChange::Kind::Held, english, day("2026-03-11"), 19 * 60, 19 * 60 + 30, 30});
    a.record({LessonChange::Kind::Held, english, day("2026-03-04"), 16 * 60});

    const Scope teacher = Scope::teacher(u"2"_s);
    // A fixed stamp makes the file depend only on the plan, so two calls must give the same bytes.
    const QDateTime stamp(day("2026-03-01"), QTime(8, 0), Qt::UTC);
    const QByteArray calendar = calendarOf(a.c(), teacher, stamp);
    QCOMPARE(calendarOf(a.c(), teacher, stamp), calendar); // the same plan, the same file

    // Lines end with CR LF, hold at most 75 octets and whole UTF-8 characters; UIDs are unique.
    QVERIFY(calendar.endsWith("END:VCALENDAR\r\n"));
    QSet<QByteArray> uids;
    int events = 0;
    // Splitting on LF leaves each line's CR at its end, which is why the size check subtracts one.
    // A round trip through QString fails if a fold cut a UTF-8 character.
    for (const QByteArray &l : calendar.split('\n')) {
        if (l.isEmpty())
            continue;
        QVERIFY2(l.endsWith('\r'), l.constData());
        QVERIFY2(l.size() - 1 <= 75, l.constData());
        QVERIFY2(QString::fromUtf8(l).toUtf8() == l &&
                     !QString::fromUtf8(l).contains(QChar::ReplacementCharacter),
                 l.constData());
        if (l.startsWith("UID:"))
            uids.insert(l);
        events += l.startsWith("BEGIN:VEVENT") ? 1 : 0;
    }
    // Each event has one UID line, so the set size equals the event count only when no UID
    // repeats.
    QCOMPARE(uids.size(), events);
    QVERIFY(calendar.contains("RRULE:FREQ=WEEKLY;COUNT="));
    // The cancelled lesson of 03-09 at 16:00 is excluded from the Monday rule in Shanghai time.
    QVERIFY(calendar.contains("EXDATE;TZID=Asia/Shanghai:20260309T160000"));

    // Expanded by a real calendar library, the file holds exactly the lessons of the timetable.
    const auto [from, to] = planSpan(a.c(), teacher);
    QCOMPARE(from, day("2026-03-02"));
    QStringList expected;
    // Cancelled lessons are left out, since the calendar excludes them. The text has the same form
    // as the reader's output, with subject and student joined by " · ".
    for (const Lesson &l : timetable(a.c(), teacher, from, to).lessons)
        if (l.state != LessonState::Cancelled)
            expected << l.date.toString(Qt::ISODate) + u' ' + clockText(l.start) + u'-' + clockText(l.end()) +
                            u' ' + l.record.subject + u" · "_s + l.record.studentName;
    std::sort(expected.begin(), expected.end());
    QVERIFY(expected.contains(u"2026-03-14 22:00-24:00 物理 · 欧阳"_s + QString(30, QChar(0x660e))));
    QVERIFY(expected.contains(u"2026-03-11 19:30-20:00 英语 · 李,四;\\小\n明"_s));
    QVERIFY(expected.contains(u"2026-03-17 18:00-20:00 数学 · 学生5"_s));

    QTemporaryDir dir;
    const QString file = dir.filePath(u"lessons.ics"_s);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(calendar);
    }
    QProcess p;
    p.start(python, {u"-c"_s, QString::fromUtf8(kReadBack), file, from.toString(Qt::ISODate),
                     to.toString(Qt::ISODate)});
    QVERIFY(p.waitForFinished(60'000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    // Every lesson line starts with a 2026 date, but one name holds a line break. The output is
    // therefore split on a line break followed by "2026", and the prefix is put back on every
    // piece after the first.
    QStringList got = QString::fromUtf8(p.readAllStandardOutput()).split(u"\n2026"_s);
    for (qsizetype i = 1; i < got.size(); ++i)
        got[i].prepend(u"2026"_s); // a name may hold a line break of its own
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestLessons)
#include "test_lessons.moc"
