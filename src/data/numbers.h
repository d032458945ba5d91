#pragma once

// The numbers (编号) of students and teachers, from their counters.

#include <QSqlDatabase>
#include <QString>

namespace tavimor {

// The largest 编号 the counters issue and an import or a typed entry may give: 18 decimal
// digits. Both engines hold it as a whole number (SQLite INTEGER, PostgreSQL BIGINT) with room
// to spare, so the counter never wraps round nor turns into a floating-point value.
inline constexpr qint64 kLargestNumber = 999'999'999'999'999'999;

// Atomically advances the counter (计数器) of that key ("S" or "T") and returns the new value.
// Throws DatabaseError when the counter row is missing or has reached kLargestNumber.
qint64 issueNumber(const QSqlDatabase &db, const QString &key);

} // namespace tavimor
