#pragma once

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <array>

namespace tavimor
{

// Per subject and weekday (0 = 星期天 .. 6 = 星期六): the students who want the subject on that
// day and have no teaching record for it, against the teachers who offer it then.
struct SubjectWeek {
    std::array<int, 7> demand{};
    std::array<int, 7> supply{};
    int gap(int day) const { return demand[std::size_t(day)] - supply[std::size_t(day)]; }
};

struct SupplyDemand {
    QMap<QString, SubjectWeek> subjects; // every subject a student wants or a teacher offers
    int unreadStudents = 0;              // students with time text that could not be read
    int unreadTeachers = 0;
};

// One pass over each register and one over 授课记录. Throws DatabaseError.
SupplyDemand supplyAndDemand(const QSqlDatabase &db);

} // namespace tavimor
