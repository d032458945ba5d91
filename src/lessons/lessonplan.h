#pragma once

// The lessons a teaching record plans: from its first day, each weekly slot of its lesson times in
// date order, until its number of lessons is planned. Computed, never stored: only what happened
// to a lesson (held, cancelled, moved) is. A cancelled lesson does not count, so the plan runs on
// past it. Pure arithmetic over dates, no database.

#include <QDate>
#include <QList>
#include <QString>

#include <utility>

namespace tavimor::lessons
{

// One weekly slot: weekday 0 = Sunday … 6 = Saturday (the week of the lesson-time reader), minutes
// from midnight, end at most 24 * 60 (the midnight that ends the day).
struct Slot {
    int weekday = 0;
    int start = 0;
    int end = 0;
    friend bool operator==(const Slot &, const Slot &) = default;
};

// The weekday of a date in the reader's week (0 = Sunday).
inline int weekdayOf(const QDate &d)
{
    return d.dayOfWeek() % 7;
}

// The slots a lesson-time text names, each as written (two back-to-back slots are two lessons), and
// what could not be read; slots sorted by weekday and start.
struct SlotReading {
    QList<Slot> weekSlots;
    QStringList unread;
};
SlotReading readSlots(const QString &lessonTimes);

// The times in force from a day on: a record's times as they were before a change, then as they are.
struct PlanSegment {
    QDate from;
    QList<Slot> weekSlots; // sorted by weekday and start
};

struct RecordPlan {
    QDate first;                 // 首次时间
    qint64 count = 0;            // 授课次数
    QList<PlanSegment> segments; // ascending; the last runs without end
};

// One lesson of the plan: the day and slot it is planned for.
struct Occurrence {
    QDate date;
    Slot slot;
    bool cancelled = false; // recorded as cancelled: shown, not counted
};

// A planned lesson's identity: its day and planned start.
using LessonKey = std::pair<QDate, int>;

// The lessons of the plan on the days from..to (inclusive), in date and start order. `cancelled`
// are the lessons of the record recorded as cancelled, sorted.
QList<Occurrence> planBetween(const RecordPlan &plan, const QList<LessonKey> &cancelled, QDate from, QDate to);

// The day of the plan's last lesson; invalid when it plans none.
QDate lastLessonDay(const RecordPlan &plan, const QList<LessonKey> &cancelled);

// How many times the slots occur on the days [from, to) (to invalid: never; returns -1).
qint64 occurrencesBetween(const QList<Slot> &weekSlots, QDate from, QDate to);

} // namespace tavimor::lessons
