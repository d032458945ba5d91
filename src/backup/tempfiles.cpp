/*
 * Makes private temporary folders and temporary volume names that carry this process's id, and
 * sweeps away those left by processes that are gone. A live owner keeps an exclusive flock on a
 * lock file: the folder's .owner-lock, or the volume file itself. The two sweeps remove an entry
 * only when its pid names no process and its lock can be taken (a folder with no lock file also
 * counts), and they let the lock go after removing.
 */
#include "tempfiles.h"

#include "outputfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::backup
{

namespace
{

const char kLockName[] = ".owner-lock";

bool processAlive(qint64 pid)
{
    // Signal 0 only probes. EPERM means the process exists under another user, so it counts as
    // alive. Pids of zero or below never reach kill, where they would address process groups.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Whether what `lockPath` guards is left over: the lock can be taken and the process named in
// its name is gone. A lock taken is given back when `held` closes.
bool abandoned(const QString &lockPath, qint64 pid, int &held)
{
    held = -1;
    if (processAlive(pid))
        return false;
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT; // made before its lock (or the lock gone): its process is gone
    // A lock that someone holds means the entry is still in use, whatever its pid says.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    held = fd;
    return true;
}

} // namespace

bool lockOpenFile(int fd)
{
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

PrivateTempDir::PrivateTempDir(const QString &prefix)
{
    QByteArray templ =
        QFile::encodeName(QDir::tempPath() + u'/' + prefix + QString::number(::getpid()) + u"-XXXXXX"_s);
    // mkdtemp replaces the six X's; the pid just before them is what the sweep reads back.
    if (!::mkdtemp(templ.data())) { // mode 0700
        m_error = systemFailureReason();
        return;
    }
    const QString path = QFile::decodeName(templ);
    m_lock = ::open(QFile::encodeName(path + u'/' + QLatin1StringView(kLockName)).constData(),
                    O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The lock is held before m_path is set, and a failure removes the folder, so no unlocked
    // folder of ours is left behind.
    if (m_lock < 0 || !lockOpenFile(m_lock)) {
        m_error = systemFailureReason();
        if (m_lock >= 0)
            ::close(m_lock);
        m_lock = -1;
        QDir(path).removeRecursively();
        return;
    }
    m_path = path;
}

PrivateTempDir::~PrivateTempDir()
{
    // Removed while the lock is still held, so another process's sweep cannot claim the folder
    // half-deleted.
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    if (m_lock >= 0)
        ::close(m_lock);
}

QString PrivateTempDir::filePath(const QString &name) const
{
    return m_path + u'/' + name;
}

void removeStaleTempDirs()
{
    // Group 1 is the owner's pid: tavimor-backup-4312-aB3xYz gives 4312.
    static const QRegularExpression ours(u"^tavimor-(?:backup|restore)-(\\d+)-[A-Za-z0-9]{6}$"_s);
    QDirIterator it(QDir::tempPath(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QRegularExpressionMatch m = ours.match(it.fileName());
        // Symbolic links and entries of other users are never touched.
        if (!m.hasMatch() || it.fileInfo().isSymLink() || it.fileInfo().ownerId() != ::geteuid())
            continue;
        int held = -1;
        if (abandoned(it.filePath() + u'/' + QLatin1StringView(kLockName), m.captured(1).toLongLong(), held))
            QDir(it.filePath()).removeRecursively();
        if (held >= 0)
            ::close(held);
    }
}

void removeStaleVolumes(const QString &folder)
{
    static const QRegularExpression ours(u"^.+\\.(?:bck|b\\d{2,})\\.tmp-(\\d+)-[0-9a-z]+$"_s);
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QRegularExpressionMatch m = ours.match(it.fileName());
        if (!m.hasMatch() || it.fileInfo().isSymLink() || it.fileInfo().ownerId() != ::geteuid())
            continue;
        int held = -1;
        // The volume is its own lock.
        if (abandoned(it.filePath(), m.captured(1).toLongLong(), held) && held >= 0)
            QFile::remove(it.filePath());
        if (held >= 0)
            ::close(held);
    }
}

QString temporaryVolumeName(const QString &finalPath, const QString &unique)
{
    return finalPath + u".tmp-"_s + QString::number(::getpid()) + u'-' + unique;
}

} // namespace tavimor::backup
