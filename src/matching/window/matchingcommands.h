#pragma once

#include "teachingside.h"

namespace tavimor
{

class CommandRegistry;
class TDM;
class Tmatch_form;
class Tsupplydemand_form;
class Tteachrecord_form;

// The matching window for the current person of the showing register, bound to the main
// menu's entry "match_menuitem" and the register grids' pop-up entry "match_popitem". It needs no
// permission of its own: it writes nothing, and adding a record is guarded as always. The supply
// and demand window "supply_menuitem" reads both registers whole and needs none either.
void registerMatchingCommands(CommandRegistry &commands, TDM &dm, Tmatch_form &window,
                              Tteachrecord_form &records, TeachingSideSource side);
void registerSupplyDemandCommand(CommandRegistry &commands, Tsupplydemand_form &window);

} // namespace tavimor
