#pragma once

#include <QStringList>

namespace tavimor {

class CommandRegistry;

// The commands of the main window whose windows are not part of the program yet: each checks
// its permission as the finished command will and then says that the function is not installed.
// A subsystem that lands registers its own command and its row here goes.
void registerPendingCommands(CommandRegistry &commands);

// The names of the commands still registered as placeholders.
QStringList pendingCommandNames();

} // namespace tavimor
