#pragma once

#include "teachingside.h"

namespace tavimor
{

class CommandRegistry;
class TDM;
class Tteachrecord_form;
class Teditteachrecord_form;

// The teaching records: the command "openTeachingRecords" shows the list (the main window has
// filtered the records to its current person); the list and the editor learn the side from
// side and the user's permissions from the registry.
void registerTeachingCommands(CommandRegistry &commands, TDM &dm, Tteachrecord_form &list,
                              Teditteachrecord_form &editor, const TeachingSideSource &side);

} // namespace tavimor
