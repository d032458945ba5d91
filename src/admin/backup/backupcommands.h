#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tavimor {

class CommandRegistry;
class TDM;
class Tbackup_form;

// "数据备份" (N9): the backup dialog after the permission check; "数据还原" (restoreAction): after
// its permission check and a question, an archive chosen and restored into the running database,
// which is read again. chooseArchive gives the archive to restore (an open-file dialog by default).
void registerBackupCommands(CommandRegistry &commands, TDM &dm, Tbackup_form &dialog, QWidget *mainWindow,
                            std::function<QString()> chooseArchive = {});

// Restores the archive into the running database with a progress dialog; on success every cursor
// of the data module is read again and the user is told where the replaced data was saved.
bool restoreIntoRunningDatabase(TDM &dm, const QString &archivePath, QWidget *parent);

} // namespace tavimor
