#include "supplydemand.h"

#include "database.h"
#include "matching.h"
#include "timeslots.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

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

const DayReading &cachedDays(QHash<QString, DayReading> &cache, const QString &text)
{
    auto it = cache.find(text);
    if (it == cache.end())
        it = cache.insert(text, readDays(text));
    return *it;
}

void count(std::array<int, 7> &week, int days)
{
    for (int day = 0; day < 7; ++day)
        if (days & (1 << day))
            ++week[std::size_t(day)];
}

} // namespace

int daysOf(const QString &times)
{
    return readDays(times).days;
}

SupplyDemand supplyAndDemand(const QSqlDatabase &db)
{
    SupplyDemand result;
    QSet<QString> taught; // student number + subject
    {
        QSqlQuery q = execute(db, u"SELECT \"学生编号\", \"授课科目\" FROM \"授课记录\""_s);
        while (q.next())
            taught.insert(q.value(0).toString() + u'\x1f' + q.value(1).toString().trimmed());
    }
    QHash<QString, DayReading> days;
    QSqlQuery s = execute(db, u"SELECT \"编号\", \"辅导科目\", \"辅导时间\" FROM \"客户资料表\""_s);
    while (s.next()) {
        const DayReading &d = cachedDays(days, s.value(2).toString());
        result.unreadStudents += d.unread ? 1 : 0;
        const QString number = s.value(0).toString();
        for (const QString &subject : subjectList(s.value(1).toString())) {
            SubjectWeek &week = result.subjects[subject];
            if (!taught.contains(number + u'\x1f' + subject))
                count(week.demand, d.days);
        }
    }
    QSqlQuery t = execute(db, u"SELECT \"擅长科目\", \"可教学时间\" FROM \"员工表\""_s);
    while (t.next()) {
        const DayReading &d = cachedDays(days, t.value(1).toString());
        result.unreadTeachers += d.unread ? 1 : 0;
        for (const QString &subject : subjectList(t.value(0).toString()))
            count(result.subjects[subject].supply, d.days);
    }
    return result;
}

} // namespace tavimor
