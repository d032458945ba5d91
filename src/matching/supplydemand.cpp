/*
 * Counts, per subject and weekday, the students who want that subject on that day and have no
 * teaching record for it, against the teachers who offer it then. 授课记录 is read first into each
 * student number's taught subjects. Then the students and the teachers are each read in one pass.
 * Day readings and subject lists are cached by raw text and shared by both passes, as both
 * registers use the same formats.
 */
#include "supplydemand.h"

#include "matching.h"
#include "rowreader.h"
#include "textcache.h"
#include "timeslots.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

constexpr int kDayMinutes = 24 * 60;

struct DayReading {
    int days = 0;
    bool unread = false;
};

// Bit d of days marks weekday d (0 = Sunday). A slot marks every day from its begin to the day of
// its last minute. Example: Saturday 20:00 to midnight is 9840..10080, and (10080 - 1) / 1440 = 6,
// so only Saturday is set. A text with any unread piece is flagged, even when some of its slots
// were read.
DayReading readDays(const QString &times)
{
    const TimeSlotReading r = readTimeSlots(times);
    DayReading d;
    d.unread = !r.unread.isEmpty();
    for (const WeeklyInterval &iv : r.intervals)
        for (int day = iv.begin / kDayMinutes; day <= (iv.end - 1) / kDayMinutes && day < 7; ++day)
            d.days |= 1 << day;
    return d;
}

// Adds one to each weekday whose bit is set.
void count(std::array<int, 7> &week, int days)
{
    for (int day = 0; day < 7; ++day)
        if (days & (1 << day))
            ++week[std::size_t(day)];
}

} // namespace

SupplyDemand supplyAndDemand(const QSqlDatabase &db)
{
    SupplyDemand result;
    // The subjects each student is taught already, by the student's number.
    TextCache<QStringList> taught;
    {
        RowReader r(db, u"SELECT \"学生编号\", \"授课科目\" FROM \"授课记录\""_s);
        while (r.next())
            taught[std::string(view(r.utf8(0)))].append(r.text(1).trimmed());
    }
    TextCache<DayReading> days;
    TextCache<QStringList> subjects;
    RowReader s(db, u"SELECT \"编号\", \"辅导科目\", \"辅导时间\" FROM \"客户资料表\""_s);
    while (s.next()) {
        const DayReading &d = cached(days, s.utf8(2), readDays);
        result.unreadStudents += d.unread ? 1 : 0;
        const auto already = taught.find(view(s.utf8(0)));
        for (const QString &subject : cached(subjects, s.utf8(1), subjectList)) {
            // The entry is created even when no demand is counted, so a subject that every student
            // is already taught still appears.
            SubjectWeek &week = result.subjects[subject];
            // A student with no record at all, or no record for this subject, counts as demand.
            if (already == taught.end() || !already->second.contains(subject))
                count(week.demand, d.days);
        }
    }
    RowReader t(db, u"SELECT \"擅长科目\", \"可教学时间\" FROM \"员工表\""_s);
    while (t.next()) {
        const DayReading &d = cached(days, t.utf8(1), readDays);
        result.unreadTeachers += d.unread ? 1 : 0;
        for (const QString &subject : cached(subjects, t.utf8(0), subjectList))
            count(result.subjects[subject].supply, d.days);
    }
    return result;
}

} // namespace tavimor
