#pragma once

#include "backup.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <atomic>

class QThread;

namespace tavimor::backup
{

// Runs a backup or a restore on a thread of its own and reports to the thread that owns the job
// (the GUI thread for the backup dialog), so the window stays responsive:
//
//   job->startBackup(url, path, settings, /*askForEachVolume=*/onFloppy);
//   progress(file, percent)          -> progress bar and label; 100 once the work succeeded
//   nextVolumeNeeded(number, path)   -> ask for the next disk, then continueWithNextVolume(yes/no)
//   backupFinished(result)           -> the result message; the job is idle again
//
// After restoreFinished with result.cursorsMustBeReopened(), the caller reopens every cursor.
class BackupJob : public QObject
{
    Q_OBJECT
public:
    explicit BackupJob(QObject *parent = nullptr);
    ~BackupJob() override; // stops a running job and waits for it

    // False (and nothing starts) while a job is running.
    bool startBackup(const QString &databaseUrl, const QString &archivePath, const BackupSettings &settings,
                     bool askForEachVolume = false);
    bool startRestore(const QString &databaseUrl, const QString &archivePath,
                      const RestoreOptions &options = {});
    bool isRunning() const { return m_thread != nullptr; }

    // Clears the continue flag at the next progress step (a backup then removes what it wrote).
    // A restore can be stopped until it begins to replace the database.
    void stop();
    // The answer to nextVolumeNeeded: true once the next disk is in the drive, false to stop.
    void continueWithNextVolume(bool ready);

signals:
    void progress(const QString &file, int percent);
    void nextVolumeNeeded(int number, const QString &path);
    void backupFinished(const tavimor::backup::BackupResult &result);
    void restoreFinished(const tavimor::backup::RestoreResult &result);

private:
    void start(std::function<void()> work);
    ProgressFn progressFn();
    bool waitForVolume(int number, const QString &path);
    void joinThread();

    QThread *m_thread = nullptr;
    std::atomic<bool> m_stop = false;
    QMutex m_mutex;
    QWaitCondition m_answered;
    int m_answer = -1; // -1 waiting, 0 no, 1 yes
};

} // namespace tavimor::backup
