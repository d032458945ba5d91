#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tavimor
{

// Which person the teaching records are kept for: the register the main window shows. On the
// student side the student is fixed and a teacher is chosen; on the teacher side the reverse.
enum class TeachingSide { None, Students, Teachers };

// Reads the side at the moment it is asked (the main window's showing register).
using TeachingSideSource = std::function<TeachingSide()>;

class TDM;

// A student or a teacher, by 编号.
struct Person {
    bool student = true;
    QString number;
};

// The current row of the register the main window shows; none when no register shows or it is
// empty (the user is told which).
std::optional<Person> showingPerson(TDM &dm, const TeachingSideSource &side);
// The person the teaching-record list is kept for (its student, or its teacher on the teacher
// side); none when the list is empty (the user is told).
std::optional<Person> listPerson(TDM &dm, const TeachingSideSource &side);

} // namespace tavimor
