// Matching: the lesson-time reader (every slot the time pop-up writes, hand-typed variants,
// garbage reported), weekly overlap, grade against teaching targets, and the ranking of teachers
// for a student and of students for a teacher on a small register where the right order is plain.
#include "matching.h"
#include "supplydemand.h"

#include "databaseurl.h"
#include "opening.h"
#include "matchrows.h"
#include "schema.h"
#include "selecttime_form.h"
#include "testdb.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::test;

using Intervals = QList<WeeklyInterval>;
// Registering the list type lets QTest data columns and QFETCH carry whole interval lists.
Q_DECLARE_METATYPE(Intervals)

namespace
{

constexpr int kDay = 1440;
// Gives minutes from the start of the week, with day 0 as 星期天: at(6, 8) = 6*1440 + 480 = 9120,
// Saturday 8:00.
constexpr int at(int day, int hour, int minute = 0)
{
    return day * kDay + hour * 60 + minute;
}

// Collects candidate numbers in ranked order, so a whole ranking is checked in one comparison.
QStringList numbers(const QList<MatchCandidate> &list)
{
    QStringList out;
    for (const MatchCandidate &c : list)
        out << c.number;
    return out;
}

} // namespace

class TestMatching : public QObject
{
    Q_OBJECT

private slots:
    void everyPopUpSlotIsRead();
    void readsSlots_data();
    void readsSlots();
    void overlap_data();
    void overlap();
    void targetFit_data();
    void targetFit();
    void ranksTeachers_data();
    void ranksTeachers();
    void ranksStudents_data();
    void ranksStudents();
    void supplyAndDemand_data();
    void supplyAndDemand();
};

// Every day with every pair of pop-up times (start before end) gives exactly its interval.
void TestMatching::everyPopUpSlotIsRead()
{
    // The test relies on day index d matching at(d, ...) and on time index b meaning hour 5 + b.
    const QStringList days = Tselecttime_form::dayItems();
    const QStringList times = Tselecttime_form::timeItems();
    // The hours of the pop-up's items, in their order: 5 .. 24 (晚上12：00 is midnight).
    for (int d = 0; d < days.size(); ++d)
        for (int b = 0; b < times.size(); ++b)
            for (int e = b + 1; e < times.size(); ++e) {
                // Only pairs with e > b are built, so every text ends after it starts; d=6, b=3,
                // e=5 gives Saturday 8 to 10.
                const QString text = days[d] + times[b] + u"至"_s + times[e];
                const TimeSlotReading r = readTimeSlots(text);
                QVERIFY2(r.unread.isEmpty(), qPrintable(text));
                // When e is the last item (hour 24), the end equals at(d + 1, 0), which the
                // midnight row below also expects.
                QCOMPARE(r.intervals, (Intervals{{at(d, 5 + b), at(d, 5 + e)}}));
            }
}

void TestMatching::readsSlots_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Intervals>("intervals");
    QTest::addColumn<QStringList>("unread");

    // Intervals come back in week order, not text order: Sunday at(0, ...) precedes Saturday
    // although Saturday was written first.
    QTest::newRow("pop-up, one a line")
        << u"星期六上午8：00至上午10：00\n星期天晚上7：00至晚上9：00"_s
        << Intervals{{at(0, 19), at(0, 21)}, {at(6, 8), at(6, 10)}} << QStringList();
    QTest::newRow("pop-up, run together (search, lesson time)")
        << u"星期一下午2：00至下午4：00星期三下午2：00至下午4：00"_s
        << Intervals{{at(1, 14), at(1, 16)}, {at(3, 14), at(3, 16)}} << QStringList();
    // 晚上12：00 as an end is read as the next day's 0:00, so Friday's slot ends at at(6, 0).
    QTest::newRow("midnight end") << u"星期五晚上10：00至晚上12：00"_s << Intervals{{at(5, 22), at(6, 0)}}
                                  << QStringList();
    QTest::newRow("ASCII colons and blanks")
        << u"  星期二 下午 3:00 至 下午 5:30 "_s << Intervals{{at(2, 15), at(2, 17, 30)}} << QStringList();
    QTest::newRow("end without its period")
        << u"星期四下午2:00至4:00"_s << Intervals{{at(4, 14), at(4, 16)}} << QStringList();
    QTest::newRow("24-hour clock, 周, 到")
        << u"周日19:30到21:00"_s << Intervals{{at(0, 19, 30), at(0, 21)}} << QStringList();
    QTest::newRow("星期日, 点, dash")
        << u"星期日上午9点-11点半"_s << Intervals{{at(0, 9), at(0, 11, 30)}} << QStringList();
    // 8-10 and 9-11 on the same Monday are merged into one interval, 8-11.
    QTest::newRow("commas between slots, overlapping slots merged")
        << u"星期一上午8:00至上午10:00，星期一上午9:00至上午11:00"_s << Intervals{{at(1, 8), at(1, 11)}}
        << QStringList();
    QTest::newRow("half past, typed in the pop-up's style")
        << u"星期三晚上7：30至晚上9：00"_s << Intervals{{at(3, 19, 30), at(3, 21)}} << QStringList();
    QTest::newRow("empty") << QString() << Intervals{} << QStringList();
    QTest::newRow("garbage") << u"随时都可以"_s << Intervals{} << QStringList{u"随时都可以"_s};
    // Unread pieces are reported with full-width colons turned into ASCII ones, as every expected
    // unread string here shows.
    QTest::newRow("no day") << u"下午2：00至下午4：00"_s << Intervals{}
                            << QStringList{u"下午2:00至下午4:00"_s};
    QTest::newRow("ends before it begins")
        << u"星期一下午4：00至下午2：00"_s << Intervals{} << QStringList{u"星期一下午4:00至下午2:00"_s};
    // A slot crossing midnight is reported unread rather than split over two days.
    QTest::newRow("across midnight refused")
        << u"星期一晚上11：00至早上5：00"_s << Intervals{} << QStringList{u"星期一晚上11:00至早上5:00"_s};
    QTest::newRow("hour its period lacks")
        << u"星期一上午13：00至下午3：00"_s << Intervals{} << QStringList{u"星期一上午13:00至下午3:00"_s};
    QTest::newRow("bad minutes") << u"星期一下午2：75至下午4：00"_s << Intervals{}
                                 << QStringList{u"星期一下午2:75至下午4:00"_s};
    // The piece with the impossible day is reported while the valid Monday slot before it is still
    // returned.
    QTest::newRow("good slot kept beside a bad one")
        << u"星期一下午2：00至下午4：00星期八上午9：00至上午10：00"_s << Intervals{{at(1, 14), at(1, 16)}}
        << QStringList{u"星期八上午9:00至上午10:00"_s};
    // Words after the last slot are reported on their own, without the leading blank.
    QTest::newRow("trailing words") << u"星期二上午9：00至上午10：00 最好"_s
                                    << Intervals{{at(2, 9), at(2, 10)}} << QStringList{u"最好"_s};
}

void TestMatching::readsSlots()
{
    QFETCH(QString, text);
    QFETCH(Intervals, intervals);
    QFETCH(QStringList, unread);
    const TimeSlotReading r = readTimeSlots(text);
    QCOMPARE(r.intervals, intervals);
    QCOMPARE(r.unread, unread);
}

void TestMatching::overlap_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<int>("minutes");
    QTest::newRow("same slot") << u"星期六上午8：00至上午10：00"_s << u"星期六上午8：00至上午10：00"_s << 120;
    QTest::newRow("inside a longer one")
        << u"星期六上午8：00至上午10：00"_s << u"星期六早上6：00至中午12：00"_s << 120;
    QTest::newRow("partly") << u"星期六上午8：00至上午10：00"_s << u"星期六上午9：00至上午11：00"_s << 60;
    // Slots that only share an endpoint overlap by 0 minutes, so ends are treated as exclusive.
    QTest::newRow("touching only") << u"星期六上午8：00至上午10：00"_s << u"星期六上午10：00至上午11：00"_s
                                   << 0;
    QTest::newRow("other day") << u"星期六上午8：00至上午10：00"_s << u"星期天上午8：00至上午10：00"_s << 0;
    // The two one-hour slots both lie inside 1-6 pm, so their overlaps add up to 60 + 60 = 120.
    QTest::newRow("two against one long") << u"星期一下午2：00至下午3：00\n星期一下午4：00至下午5：00"_s
                                          << u"星期一下午1：00至下午6：00"_s << 120;
    QTest::newRow("nothing readable") << u"随时"_s << u"星期一下午1：00至下午6：00"_s << 0;
}

void TestMatching::overlap()
{
    QFETCH(QString, wanted);
    QFETCH(QString, offered);
    QFETCH(int, minutes);
    const auto a = readTimeSlots(wanted).intervals, b = readTimeSlots(offered).intervals;
    // Each case is checked in both argument orders, so the overlap must not depend on which side
    // is the student's.
    QCOMPARE(overlapMinutes(a, b), minutes);
    QCOMPARE(overlapMinutes(b, a), minutes);
}

void TestMatching::targetFit_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<int>("fit");
    // The enum is carried as int because the data column is declared int.
    const int fits = int(TargetFit::Fits), misfit = int(TargetFit::Misfit), unknown = int(TargetFit::Unknown);
    QTest::newRow("stage") << u"初二"_s << QStringList{u"小学"_s, u"初中"_s} << fits;
    QTest::newRow("year named") << u"高三"_s << QStringList{u"高三"_s} << fits;
    QTest::newRow("other year") << u"高一"_s << QStringList{u"高三"_s} << misfit;
    QTest::newRow("year in words") << u"小学三年级"_s << QStringList{u"三年级"_s} << fits;
    QTest::newRow("八年级 is junior") << u"八年级"_s << QStringList{u"初中"_s} << fits;
    QTest::newRow("中学 takes both") << u"高二"_s << QStringList{u"中学"_s} << fits;
    QTest::newRow("中学 not primary") << u"五年级"_s << QStringList{u"中学"_s} << misfit;
    QTest::newRow("other stage") << u"五年级"_s << QStringList{u"高中"_s, u"大学"_s} << misfit;
    // 学前班 fits through the 学龄前儿童 target, even though 成人 is listed first.
    QTest::newRow("preschool") << u"学前班"_s << QStringList{u"成人"_s, u"学龄前儿童"_s} << fits;
    QTest::newRow("pupil words") << u"初三"_s << QStringList{u"小学生"_s, u"初中生"_s} << fits;
    // Unknown, not Misfit, whenever either side cannot be read or the target list is empty.
    QTest::newRow("grade unreadable") << u"成人班"_s << QStringList{u"小学"_s} << unknown;
    QTest::newRow("targets unreadable") << u"初一"_s << QStringList{u"成人"_s} << unknown;
    QTest::newRow("no targets") << u"初一"_s << QStringList() << unknown;
}

void TestMatching::targetFit()
{
    QFETCH(QString, grade);
    QFETCH(QStringList, targets);
    QFETCH(int, fit);
    QCOMPARE(int(tavimor::targetFit(grade, targets)), fit);
}

// Adds one data row per available database engine, named by the engine, so every ranking test runs
// on each engine.
void TestMatching::ranksTeachers_data()
{
    QTest::addColumn<int>("engine");
    for (TestDatabase::Engine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

// Student 1 wants 数学|英语 on Saturday 8-10, grade 初二. The right order is plain: both subjects
// with full overlap (the lighter load first), then both with a wrong target, then one subject,
// then no overlap (unreadable times count as none), then a teacher of other subjects.
void TestMatching::ranksTeachers()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    const QString sat = u"星期六上午8：00至上午10：00"_s;
    db.insert(u"员工表"_s, {teacher(u"1"_s, u"语文"_s, sat, u"初中"_s)});
    db.insert(u"员工表"_s, {teacher(u"2"_s, u"数学|英语"_s, sat, u"初中"_s)});      // 2 students
    db.insert(u"员工表"_s, {teacher(u"3"_s, u"英语|数学|物理"_s, sat, u"初中"_s)}); // 1 student
    db.insert(u"员工表"_s, {teacher(u"4"_s, u"数学"_s, sat, u"初中"_s)});
    // Same subjects and target as teacher 2 but on Sunday, so the overlap with the student's
    // Saturday slot is zero.
    db.insert(u"员工表"_s, {teacher(u"5"_s, u"数学|英语"_s, u"星期天上午8：00至上午10：00"_s, u"初中"_s)});
    // 大学 does not take 初二, which gives the Misfit checked at position 2.
    db.insert(u"员工表"_s, {teacher(u"6"_s, u"数学|英语"_s, sat, u"大学"_s)});
    // An unreadable time counts as no overlap and is reported in unreadTimes.
    db.insert(u"员工表"_s, {teacher(u"7"_s, u"数学|英语"_s, u"随便"_s, u"初中"_s)});
    db.insert(u"授课记录"_s, {record(u"9"_s, u"2"_s, u"数学"_s)});
    db.insert(u"授课记录"_s, {record(u"1"_s, u"2"_s, u"英语"_s)}); // already teaches student 1
    db.insert(u"授课记录"_s, {record(u"8"_s, u"3"_s, u"物理"_s)});
    // Teacher 1 teaches student 1, but in a subject the student does not wish for; the last ranked
    // entry must still not be marked alreadyTeaching.
    db.insert(u"授课记录"_s, {record(u"1"_s, u"1"_s, u"语文"_s)}); // not a wished subject

    const QString conn = u"test_matching"_s;
    {
        // The handle lives only inside this block, so no copy of the connection is left when
        // closeDatabase(conn) runs after it.
        const QSqlDatabase sql = openDatabase(db.url(), conn, OpenMode::Check);
        const StudentWish wish{u"1"_s, u"学生1"_s, u"数学|英语"_s, sat, u"初二"_s};
        const QList<MatchCandidate> ranked = rankTeachers(sql, wish);
        QCOMPARE(numbers(ranked), (QStringList{u"3"_s, u"2"_s, u"6"_s, u"4"_s, u"5"_s, u"7"_s, u"1"_s}));
        const MatchScore &top = ranked.at(0).score;
        QCOMPARE(top.subjectsCovered, 2);
        QCOMPARE(top.subjectsWanted, 2);
        QCOMPARE(top.overlap, 120);
        QCOMPARE(top.fit, TargetFit::Fits);
        // Load 1 is teacher 3's single record, for student 8 in 物理.
        QCOMPARE(top.load, 1);
        QVERIFY(!top.alreadyTeaching);
        QVERIFY(ranked.at(1).score.alreadyTeaching); // marked, not hidden
        QCOMPARE(ranked.at(1).score.load, 2);
        QVERIFY(!ranked.last().score.alreadyTeaching);
        QCOMPARE(ranked.at(2).score.fit, TargetFit::Misfit);
        // Position 5 is teacher 7, whose "随便" is kept as unread text.
        QCOMPARE(ranked.at(5).score.unreadTimes, QStringList{u"随便"_s});
        // The third argument cuts the ranking to its first two entries without changing their
        // order.
        QCOMPARE(numbers(rankTeachers(sql, wish, 2)), (QStringList{u"3"_s, u"2"_s}));
    }
    closeDatabase(conn);
}

void TestMatching::ranksStudents_data()
{
    ranksTeachers_data();
}

// Teacher 1 offers 数学 on Monday evenings to 高中. Students without any record come first.
void TestMatching::ranksStudents()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    const QString mon = u"星期一晚上7：00至晚上9：00"_s;
    db.insert(u"客户资料表"_s, {student(u"1"_s, u"数学"_s, mon, u"高一"_s)}); // has a record
    db.insert(u"客户资料表"_s, {student(u"2"_s, u"数学"_s, mon, u"高二"_s)});
    db.insert(u"客户资料表"_s, {student(u"3"_s, u"数学|化学"_s, mon, u"高二"_s)});
    // Student 4 wants Tuesday, so the overlap with the Monday offer is zero and it ranks behind
    // students 2 and 3.
    db.insert(u"客户资料表"_s, {student(u"4"_s, u"数学"_s, u"星期二晚上7：00至晚上9：00"_s, u"高二"_s)});
    // Student 5 wants 语文 at 五年级, missing both the subject and the 高中 target.
    db.insert(u"客户资料表"_s, {student(u"5"_s, u"语文"_s, mon, u"五年级"_s)});
    db.insert(u"授课记录"_s, {record(u"1"_s, u"1"_s, u"数学"_s)});

    const QString conn = u"test_matching"_s;
    {
        const QSqlDatabase sql = openDatabase(db.url(), conn, OpenMode::Check);
        const TeacherOffer offer{u"1"_s, u"老师1"_s, u"数学|物理"_s, mon, u"高中"_s};
        const QList<MatchCandidate> ranked = rankStudents(sql, offer);
        // Student 1 matches on subject, time and stage, yet it still ends up last, because the
        // teacher already teaches it; in the teacher ranking, teacher 2 in that position stays
        // second.
        QCOMPARE(numbers(ranked), (QStringList{u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"1"_s}));
        QVERIFY(ranked.last().score.alreadyTeaching);
        // Load 1 is the single record of student 1 with teacher 1.
        QCOMPARE(ranked.last().score.load, 1);
        // Student 3 wants 数学 and 化学, and the offer covers only 数学.
        QCOMPARE(ranked.at(1).score.subjectsCovered, 1);
        QCOMPARE(ranked.at(1).score.subjectsWanted, 2);
    }
    closeDatabase(conn);
}

void TestMatching::supplyAndDemand_data()
{
    ranksTeachers_data();
}

// Counted by hand: student 1 wants 数学 and 英语 on Saturday and Monday but is taught 英语
// already; student 2 wants 数学 on Saturday, student 4 on Friday night up to midnight (not
// Saturday); student 3's time cannot be read. Teacher 1 offers 数学 and 物理 on Saturday,
// teacher 2 英语 on Monday and Tuesday.
void TestMatching::supplyAndDemand()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    db.insert(u"客户资料表"_s, {student(u"1"_s, u"数学|英语"_s, u"星期六上午8：00至上午10：00\n星期一晚上7：00至晚上9：00"_s,
                      u"初二"_s)});
    db.insert(u"客户资料表"_s, {student(u"2"_s, u"数学"_s, u"星期六上午9：00至上午11：00"_s, u"初一"_s)});
    db.insert(u"客户资料表"_s, {student(u"3"_s, u"物理"_s, u"随时"_s, u"初三"_s)});
    db.insert(u"客户资料表"_s, {student(u"4"_s, u"数学"_s, u"星期五晚上10：00至晚上12：00"_s, u"高一"_s)});
    db.insert(u"员工表"_s, {teacher(u"1"_s, u"数学|物理"_s, u"星期六上午8：00至中午12：00"_s, u"初中"_s)});
    db.insert(u"员工表"_s, {teacher(u"2"_s, u"英语"_s, u"星期一晚上7：00至晚上9：00\n星期二晚上7：00至晚上9：00"_s, u"初中"_s)});
    db.insert(u"授课记录"_s, {record(u"1"_s, u"9"_s, u"英语"_s)});

    const QString conn = u"test_matching"_s;
    {
        // The handle returned by openDatabase is used only within this statement, so nothing holds
        // the connection when it is closed below.
        const SupplyDemand sd = tavimor::supplyAndDemand(openDatabase(db.url(), conn, OpenMode::Check));
        using Week = std::array<int, 7>; // 星期天 .. 星期六
        // Keys come in the map's sorted order; 物理 appears through teacher 1's supply alone, and 化学
        // and 语文 appear nowhere in the fixture.
        QCOMPARE(sd.subjects.keys(), (QStringList{u"数学"_s, u"物理"_s, u"英语"_s}));
        // Monday counts student 1, Friday counts student 4, whose slot ends at midnight, and
        // Saturday counts students 1 and 2.
        QCOMPARE(sd.subjects[u"数学"_s].demand, (Week{0, 1, 0, 0, 0, 1, 2}));
        QCOMPARE(sd.subjects[u"数学"_s].supply, (Week{0, 0, 0, 0, 0, 0, 1}));
        // Saturday gap: demand 2 minus supply 1 gives 1.
        QCOMPARE(sd.subjects[u"数学"_s].gap(6), 1);
        // The record that student 1 has for 英语 is with teacher 9, who is not in the staff
        // register, yet the demand still drops to zero; so any teacher's record counts.
        QCOMPARE(sd.subjects[u"英语"_s].demand, (Week{}));
        QCOMPARE(sd.subjects[u"英语"_s].supply, (Week{0, 1, 1, 0, 0, 0, 0}));
        QCOMPARE(sd.subjects[u"物理"_s].demand, (Week{}));
        QCOMPARE(sd.subjects[u"物理"_s].supply, (Week{0, 0, 0, 0, 0, 0, 1}));
        // Student 3's "随时" is counted here and adds nothing to 物理 demand.
        QCOMPARE(sd.unreadStudents, 1);
        QCOMPARE(sd.unreadTeachers, 0);
    }
    closeDatabase(conn);
}

// QTEST_MAIN provides main(), which runs every private slot, and each *_data row feeds its test.
QTEST_MAIN(TestMatching)
#include "test_matching.moc"
