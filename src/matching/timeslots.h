#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavimor
{

// A stretch of the week in minutes from Sunday 0:00, begin inclusive, end exclusive
// (0 .. 7 * 1440).
struct WeeklyInterval {
    int begin = 0;
    int end = 0;
    friend bool operator==(const WeeklyInterval &, const WeeklyInterval &) = default;
};

// What a time text held: the slots read, and each piece that could not be read, as written.
struct TimeSlotReading {
    QList<WeeklyInterval> intervals; // merged: sorted, none touching another
    QList<WeeklyInterval> asWritten;    // each slot as written, in the order written, unmerged
    QStringList unread;
};

// Reads lesson times as the time-slot pop-up writes them ("星期六上午8：00至上午10：00", one slot a
// line or several run together) and as people type them by hand: ASCII colons, blanks, "周六",
// "星期日", "到", "-", a time without its period after one with it ("下午2:00至4:00"), times of
// the 24-hour clock ("19:30至21:00"). "晚上12：00" is midnight, the end of that day. A slot that
// ends before it begins, an hour its period does not have or any other text is reported in
// unread; nothing is guessed.
TimeSlotReading readTimeSlots(const QString &text);

// The minutes both sets of merged intervals share.
int overlapMinutes(const QList<WeeklyInterval> &a, const QList<WeeklyInterval> &b);
// The minutes a set of merged intervals covers.
int totalMinutes(const QList<WeeklyInterval> &intervals);

} // namespace tavimor
