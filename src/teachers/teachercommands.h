#pragma once

namespace tavimor {

class CommandRegistry;
class TDM;
class Tedittea_form;

// The teacher register's side of the main window's record commands (add, change, view, delete).
void registerTeacherCommands(CommandRegistry &commands, TDM &dm, Tedittea_form &editor);

} // namespace tavimor
