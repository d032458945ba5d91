#pragma once

#include "teachingside.h"

class QWidget;

namespace tavimor
{

class CommandRegistry;
class TDM;
class Thistory_form;

// "修改历史" in the register grids' pop-up menu (entry "history_popitem"): the change history of
// the showing register's current record. The history holds every field, the contact details
// too, so it needs the permission of the register's contact list.
void registerHistoryCommands(CommandRegistry &commands, TDM &dm, Thistory_form &window,
                             TeachingSideSource side);

// "修改历史" in the pop-up menu of the teaching record list's grid: the history of the current
// teaching record, under the same permission as the register of the showing side.
void addRecordListHistory(CommandRegistry &commands, TDM &dm, Thistory_form &window, TeachingSideSource side,
                          QWidget &recordsGrid);

} // namespace tavimor
