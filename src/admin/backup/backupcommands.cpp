/*
 * Registers the backup and restore commands. Backup opens the dialog after a permission check.
 * Restore asks the user to confirm, takes an archive from the chooser and restores it
 * synchronously: a local event loop runs until the job's restoreFinished arrives. The result
 * decides whether the data module reopens its cursors and which message follows.
 */
#include "backupcommands.h"

#include "backup_form.h"
#include "backupjob.h"
#include "commandids.h"
#include "commandregistry.h"
#include "dm.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QProgressDialog>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

namespace {

const QString kRestoreQuestion = u"数据还原将用备份文件中的数据替换当前数据库中的全部数据。\n"
                                 u"替换前，当前的数据会先保存为备份文件旁的“还原前-日期-时间.bck”。\n"
                                 u"确实要还原吗?"_s;

QString chooseWithDialog(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, u"选择要还原的备份文件"_s, QString(),
                                        u"Backup archives (*.bck)"_s);
}

} // namespace

// The job, progress dialog and loop all live on the stack; the lambdas capture them by reference,
// which holds because loop.exec() returns only after restoreFinished. When startRestore refuses,
// the function returns false before any loop runs.
bool restoreIntoRunningDatabase(TDM &dm, const QString &archivePath, QWidget *parent)
{
    backup::BackupJob job;
    // A null cancel text gives the progress dialog no cancel button, and it only appears if the
    // restore lasts longer than 300 ms.
    QProgressDialog progress(u"正在还原数据库…"_s, QString(), 0, 100, parent);
    progress.setObjectName(u"restore_progress"_s);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    backup::RestoreResult result;
    QEventLoop loop;
    QObject::connect(&job, &backup::BackupJob::progress, &progress,
                     [&progress](const QString &, int percent) { progress.setValue(percent); });
    QObject::connect(&job, &backup::BackupJob::restoreFinished, &loop, [&](const backup::RestoreResult &r) {
        result = r;
        loop.quit();
    });
    if (!job.startRestore(dm.url(), archivePath))
        return false;
    loop.exec();
    progress.reset();
    // Checked before the ok test, so the cursors are reopened even after a failed restore when the
    // result asks for it.
    if (result.cursorsMustBeReopened())
        dm.reopenCursors();
    if (!result.ok) {
        dm.Message1->messageBox(u"数据还原失败，数据库没有改动。\n"_s + result.error, MessageService::Kind::Error,
                                MessageService::Buttons::Ok);
        return false;
    }
    QString text = u"数据还原成功!"_s;
    if (!result.basePath.isEmpty())
        text += u"\n所用的完整备份：%1"_s.arg(result.basePath);
    if (!result.safetyArchive.isEmpty())
        text += u"\n还原前的数据已保存在：%1"_s.arg(result.safetyArchive);
    dm.Message1->information(text);
    return true;
}

void registerBackupCommands(CommandRegistry &commands, TDM &dm, Tbackup_form &dialog, QWidget *mainWindow,
                            std::function<QString()> chooseArchive)
{
    CommandRegistry *registry = &commands;
    commands.add(command::backup, [registry, &dialog] {
        if (registry->haspermission(u"数据备份"_s))
            dialog.exec();
    });
    if (!chooseArchive)
        chooseArchive = [mainWindow] { return chooseWithDialog(mainWindow); };
    // dm and the dialog are captured by reference, so they must outlive the registered commands.
    commands.add(command::restore, [registry, &dm, mainWindow, chooseArchive] {
        if (!registry->haspermission(u"数据还原"_s))
            return;
        if (dm.Message1->question(kRestoreQuestion) != MessageService::Yes)
            return;
        // An empty path, such as a cancelled dialog, ends the command without a restore.
        const QString archive = chooseArchive();
        if (!archive.isEmpty())
            restoreIntoRunningDatabase(dm, archive, mainWindow);
    });
}

} // namespace tavimor
