/*
 * Runs backupDatabase or restoreDatabase on a QThread made for each job, then hands the result
 * back to the job's own thread through a queued call that joins the worker and emits the finished
 * signal. The worker sees a stop through the progress callback, which reads m_stop. A backup onto
 * volumes blocks in waitForVolume on m_mutex and m_answered until continueWithNextVolume or stop
 * sets m_answer. Only one job runs at a time: m_thread is set from start until the queued
 * completion or the destructor joins and deletes it.
 */
#include "backupjob.h"

#include <QMutexLocker>
#include <QThread>

namespace tavimor::backup
{

BackupJob::BackupJob(QObject *parent) : QObject(parent) {}

BackupJob::~BackupJob()
{
    // Stopping before the join matters: a worker blocked in waitForVolume is woken with "no", so
    // wait() returns instead of hanging.
    if (m_thread) {
        stop();
        joinThread();
    }
}

void BackupJob::joinThread()
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void BackupJob::stop()
{
    m_stop = true;
    // Also answers a pending volume question, so a worker waiting for a disk wakes up and stops.
    continueWithNextVolume(false);
}

void BackupJob::continueWithNextVolume(bool ready)
{
    QMutexLocker lock(&m_mutex);
    m_answer = ready ? 1 : 0;
    // The waiter loops on m_answer < 0, so a spurious wakeup does not end its wait.
    m_answered.wakeAll();
}

ProgressFn BackupJob::progressFn()
{
    return [this](const QString &file, int percent, bool &proceed) {
        emit progress(file, percent); // queued to the receivers in the job's thread
        // proceed is only ever cleared here, never set back to true.
        if (m_stop)
            proceed = false;
    };
}

bool BackupJob::waitForVolume(int number, const QString &path)
{
    QMutexLocker lock(&m_mutex);
    // Checked under the mutex, so a stop that comes after this check still reaches the waiter,
    // because it sets m_answer under the same lock.
    if (m_stop)
        return false;
    // Reset before asking, so the answer to an earlier volume is not taken as this one's.
    m_answer = -1;
    emit nextVolumeNeeded(number, path);
    while (m_answer < 0)
        m_answered.wait(&m_mutex);
    // A "yes" that arrives together with a stop still counts as "no".
    return m_answer == 1 && !m_stop;
}

void BackupJob::start(std::function<void()> work)
{
    // Reset for each job, so a stop or answer from the previous job does not carry over.
    m_stop = false;
    m_answer = -1;
    m_thread = QThread::create(std::move(work));
    m_thread->start();
}

bool BackupJob::startBackup(const QString &databaseUrl, const QString &archivePath,
                            const BackupSettings &settings, bool askForEachVolume)
{
    if (m_thread)
        return false;
    BackupSettings s = settings;
    if (askForEachVolume)
        s.nextVolume = [this](int number, const QString &path) { return waitForVolume(number, path); };
    start([this, databaseUrl, archivePath, s] {
        const BackupResult result = backupDatabase(databaseUrl, archivePath, s, progressFn());
        // Delivered in the job's own thread once the worker is done; dropped if the job is gone.
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                // Joined before the signal, so receivers see isRunning() false and can start the
                // next job from their slot.
                joinThread();
                emit backupFinished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool BackupJob::startRestore(const QString &databaseUrl, const QString &archivePath,
                             const RestoreOptions &options)
{
    if (m_thread)
        return false;
    start([this, databaseUrl, archivePath, options] {
        const RestoreResult result = restoreDatabase(databaseUrl, archivePath, options, progressFn());
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                joinThread();
                emit restoreFinished(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

} // namespace tavimor::backup
