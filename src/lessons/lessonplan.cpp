/*
 * Turns lesson-time text into weekly slots and works out a record's planned lessons through its
 * segments of times. planBetween and lastLessonDay both count occurrences segment by segment with
 * occurrencesBetween, take off the cancelled lessons, and stop at the record's lesson count.
 * Cancelled occurrences are listed but do not advance the count, so the plan runs on past them.
 */
#include "lessonplan.h"

#include "timeslots.h"

#include <algorithm>

namespace tavimor::lessons
{

namespace
{

constexpr int kDayMinutes = 24 * 60;

bool before(const Slot &a, const Slot &b)
{
    return a.weekday != b.weekday ? a.weekday < b.weekday : a.start < b.start;
}

// The segment in force on a day (segments ascending; days before the first use the first).
const PlanSegment &segmentOn(const RecordPlan &plan, const QDate &day)
{
    // Segments must not be empty; the callers check plansSomething first.
    const PlanSegment *found = &plan.segments.first();
    // With segments ascending, the last one starting on or before the day wins.
    for (const PlanSegment &s : plan.segments)
        if (s.from <= day)
            found = &s;
    return *found;
}

// The end of segment i: the next one's start, or invalid for the last.
QDate segmentEnd(const RecordPlan &plan, qsizetype i)
{
    return i + 1 < plan.segments.size() ? plan.segments.at(i + 1).from : QDate();
}

bool plansSomething(const RecordPlan &plan)
{
    return plan.first.isValid() && plan.count > 0 && !plan.segments.isEmpty();
}

// Counts cancelled lessons on the half-open range [first, day).
qint64 cancelledBefore(const QList<LessonKey> &cancelled, const QDate &first, const QDate &day)
{
    return std::count_if(cancelled.cbegin(), cancelled.cend(),
                         [&](const LessonKey &k) { return k.first >= first && k.first < day; });
}

} // namespace

SlotReading readSlots(const QString &lessonTimes)
{
    const TimeSlotReading reading = readTimeSlots(lessonTimes);
    SlotReading out;
    out.unread = reading.unread;
    for (const WeeklyInterval &iv : reading.asWritten) {
        // Interval minutes are counted from the start of the week. For example, 1980 gives day 1,
        // start 540, and an end taken relative to the same day, which may reach 1440.
        const int day = iv.begin / kDayMinutes;
        out.weekSlots << Slot{day, iv.begin - day * kDayMinutes, iv.end - day * kDayMinutes};
    }
    // A stable sort keeps slots of equal weekday and start in written order.
    std::stable_sort(out.weekSlots.begin(), out.weekSlots.end(), before);
    return out;
}

qint64 occurrencesBetween(const QList<Slot> &weekSlots, QDate from, QDate to)
{
    // An open end with any slot means unbounded occurrences, reported as -1.
    if (!to.isValid())
        return weekSlots.isEmpty() ? 0 : -1;
    if (!from.isValid() || to <= from || weekSlots.isEmpty())
        return 0;
    // Any seven days in a row hold each weekday once.
    const qint64 days = from.daysTo(to);
    // Ten days from a Monday with Monday and Wednesday slots: one whole week gives 2. The
    // remaining Monday to Wednesday gives 2 more, so 4 in all.
    qint64 n = (days / 7) * weekSlots.size();
    const QDate rest = from.addDays((days / 7) * 7);
    for (QDate d = rest; d < to; d = d.addDays(1))
        for (const Slot &s : weekSlots)
            n += s.weekday == weekdayOf(d) ? 1 : 0;
    return n;
}

QList<Occurrence> planBetween(const RecordPlan &plan, const QList<LessonKey> &cancelled, QDate from, QDate to)
{
    QList<Occurrence> out;
    if (!plansSomething(plan) || !to.isValid() || to < plan.first)
        return out;
    // Nothing before the plan's first day is listed.
    const QDate start = std::max(from, plan.first);
    // Lessons counted before the first day shown: the occurrences of each segment's times up to
    // then, less those cancelled.
    qint64 counted = 0;
    for (qsizetype i = 0; i < plan.segments.size(); ++i) {
        // The first segment always counts from the plan's first day; later segments are clamped so
        // they never start before it.
        const QDate a = std::max(i == 0 ? plan.first : plan.segments.at(i).from, plan.first);
        QDate b = segmentEnd(plan, i);
        // Only occurrences before the first day shown are counted here.
        b = b.isValid() ? std::min(b, start) : start;
        counted += occurrencesBetween(plan.segments.at(i).weekSlots, a, b);
    }
    // Cancelled lessons before the shown range did not use up the count.
    counted -= cancelledBefore(cancelled, plan.first, start);
    for (QDate d = start; d <= to && counted < plan.count; d = d.addDays(1)) {
        const int weekday = weekdayOf(d);
        for (const Slot &s : segmentOn(plan, d).weekSlots) {
            if (s.weekday != weekday)
                continue;
            // Stops within a day once the count is reached, so a day with two slots may list only
            // the first.
            if (counted >= plan.count)
                break;
            // `cancelled` must be sorted for this binary search.
            const bool off = std::binary_search(cancelled.cbegin(), cancelled.cend(), LessonKey{d, s.start});
            out << Occurrence{d, s, off};
            if (!off)
                ++counted;
        }
    }
    return out;
}

QDate lastLessonDay(const RecordPlan &plan, const QList<LessonKey> &cancelled)
{
    if (!plansSomething(plan))
        return {};
    // The last lesson is the (count + cancelled)-th occurrence from the first day.
    qint64 wanted = plan.count + cancelledBefore(cancelled, plan.first, QDate(9999, 12, 31));
    for (qsizetype i = 0; i < plan.segments.size(); ++i) {
        const QList<Slot> &weekSlots = plan.segments.at(i).weekSlots;
        const QDate a = std::max(i == 0 ? plan.first : plan.segments.at(i).from, plan.first);
        const QDate b = segmentEnd(plan, i);
        // A segment whose successor starts on or before it covers no days.
        if (b.isValid() && b <= a)
            continue;
        const qint64 here = occurrencesBetween(weekSlots, a, b);
        // Moves on while this segment holds too few; a -1 (the last, unbounded segment) or a large
        // enough count means the last lesson lies here.
        if (here >= 0 && here < wanted) {
            wanted -= here;
            continue;
        }
        if (weekSlots.isEmpty())
            return {};
        // Whole weeks first, then day by day (at most seven days).
        const qint64 weeks = (wanted - 1) / weekSlots.size();
        QDate d = a.addDays(weeks * 7);
        wanted -= weeks * weekSlots.size();
        for (;; d = d.addDays(1)) {
            for (const Slot &s : weekSlots)
                if (s.weekday == weekdayOf(d) && --wanted == 0)
                    return d;
        }
    }
    return {};
}

} // namespace tavimor::lessons
