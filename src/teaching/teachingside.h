#pragma once

#include <functional>

namespace tavimor
{

// Which person the teaching records are kept for: the register the main window shows. On the
// student side the student is fixed and a teacher is chosen; on the teacher side the reverse.
enum class TeachingSide { None, Students, Teachers };

// Reads the side at the moment it is asked (the main window's showing register).
using TeachingSideSource = std::function<TeachingSide()>;

} // namespace tavimor
