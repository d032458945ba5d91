#pragma once

// The numbers (编号) of students and teachers, from their counters.

#include <QSqlDatabase>
#include <QString>

namespace tavimor {

// The largest 编号 the counters issue and an import or a typed entry may give: 18 decimal
// digits. Both engines hold it as a whole number (SQLite INTEGER, PostgreSQL BIGINT) with room
// to spare, so the counter never wraps round nor turns into a floating-point value.
inline constexpr qint64 kLargestNumber = 999'999'999'999'999'999;

// A counter row: its table, the columns of its key and value, its key, and how messages name the
// counter ("编号计数器“S”") and what it gives ("新编号").
struct CounterRow {
    QString table;
    QString keyColumn;
    QString valueColumn;
    QString key;
    QString name;
    QString gives;
};

// Atomically advances the counter by one in a single UPDATE … RETURNING and returns the new
// value: two programs never get the same. Throws DatabaseError when the row is missing, holds no
// number, or has reached kLargestNumber (it stays there rather than wrapping round).
qint64 advanceCounter(const QSqlDatabase &db, const CounterRow &counter);

// Atomically advances the counter (计数器) of that key ("S" or "T") and returns the new value.
// Throws DatabaseError when the counter row is missing or has reached kLargestNumber.
qint64 issueNumber(const QSqlDatabase &db, const QString &key);

} // namespace tavimor
