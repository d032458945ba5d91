#pragma once

namespace tavimor {

class CommandRegistry;
class TDM;
class Teditstu_form;

// The student register's side of the main window's record commands (add, change, view, delete).
void registerStudentCommands(CommandRegistry &commands, TDM &dm, Teditstu_form &editor);

} // namespace tavimor
