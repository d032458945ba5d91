/*
 * Gives the list and the editor the same side source and the registry's permission check, then
 * registers the command that shows the list modally.
 */
#include "teachingcommands.h"

#include "commandids.h"
#include "commandregistry.h"
#include "editteachrecord_form.h"
#include "teachrecord_form.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

void registerTeachingCommands(CommandRegistry &commands, TDM &, Tteachrecord_form &list,
                              Teditteachrecord_form &editor, const TeachingSideSource &side)
{
    list.setSideSource(side);
    editor.setSideSource(side);
    CommandRegistry *registry = &commands;
    // The registry is captured by pointer, so it must outlive the list's use of this check.
    list.setPermissionCheck([registry](const QString &column) { return registry->haspermission(column); });
    commands.add(command::openTeachingRecords, [&list] { list.exec(); });
}

} // namespace tavimor
