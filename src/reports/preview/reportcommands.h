#pragma once

class QWidget;

namespace tavimor {

class CommandRegistry;
class TDM;

// The print entries of the main window: the four report layouts over the registers, made once
// for the run, and the eight commands that preview them. The main-menu entries first put the
// company text into the layout's label (even when the permission check then refuses); the
// toolbar entries print with whatever label the layout last received.
void registerReportCommands(CommandRegistry &commands, TDM &dm, QWidget *mainWindow);

} // namespace tavimor
