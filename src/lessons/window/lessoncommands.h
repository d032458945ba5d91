#pragma once

#include "teachingside.h"

namespace tavimor
{

class CommandRegistry;
class TDM;
class Ttimetable_form;
class Tteachrecord_form;

// "课程表": the main menu's entry "timetable_menuitem" opens the agency's week, the register
// grids' pop-up entry "timetable_popitem" the week of the showing register's current student or
// teacher; "排课冲突" ("clashes_menuitem") lists the clashes of the agency. Viewing needs no
// permission of its own; recording what happened to a lesson needs "记课".
// The teaching-record list gains "课程表": the week of the list's student or teacher.
void registerLessonCommands(CommandRegistry &commands, TDM &dm, Ttimetable_form &window,
                            TeachingSideSource side, Tteachrecord_form &records);

} // namespace tavimor
