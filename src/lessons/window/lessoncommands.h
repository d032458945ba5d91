#pragma once

#include "teachingside.h"

namespace tavimor
{

class CommandRegistry;
class TDM;
class Ttimetable_form;

// "课程表": the main menu's entry "timetable_menuitem" opens the agency's week, the register
// grids' pop-up entry "timetable_popitem" the week of the showing register's current student or
// teacher; "排课冲突" ("clashes_menuitem") lists the clashes of the agency. None needs a
// permission of its own: what is recorded of a lesson goes into the change history by the user.
void registerLessonCommands(CommandRegistry &commands, TDM &dm, Ttimetable_form &window,
                            TeachingSideSource side);

} // namespace tavimor
