/*
 * Writes files through POSIX calls so that each failure keeps its errno and becomes a BackupError
 * built from the caller's sentence and a readable reason. OutputFile owns one descriptor: open()
 * reports failure only through its return value, reason() and nameTaken(), while write, writeAt,
 * resize, sync and close throw through fail(). writeWholeFile uses it to write a fresh temporary
 * file beside the target, sync and close it, then rename it over the target.
 */
#include "outputfile.h"

#include "backuperror.h"
#include "failures.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::backup
{

QString systemFailureReason()
{
    // errno is copied first so the number and the strerror text describe the same failure,
    // whatever the calls that follow do to errno.
    const int error = errno;
    return fileWriteReason(error, QString::fromLocal8Bit(std::strerror(error)));
}

OutputFile::~OutputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OutputFile::open(const QString &path, Open how)
{
    int flags = O_WRONLY | O_CLOEXEC;
    if (how == Open::New)
        flags |= O_CREAT | O_EXCL;
    else if (how == Open::Truncate)
        flags |= O_CREAT | O_TRUNC;
    // An open interrupted by a signal is retried; any other failure falls through to the reason
    // below.
    do
        m_fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd >= 0) {
        // Readable by its owner only from the start, whatever the umask.
        if (how == Open::New)
            ::fchmod(m_fd, 0600);
        return true;
    }
    // Only EEXIST lets writeWholeFile try another name; any other error ends its attempts.
    m_nameTaken = errno == EEXIST;
    m_reason = systemFailureReason();
    return false;
}

void OutputFile::fail()
{
    m_reason = systemFailureReason();
    throw BackupError(m_failure + u"："_s + m_reason);
}

void OutputFile::write(const char *data, qint64 size)
{
    put(data, size, -1);
}

void OutputFile::writeAt(qint64 offset, const char *data, qint64 size)
{
    put(data, size, offset);
}

void OutputFile::put(const char *data, qint64 size, qint64 offset)
{
    while (size > 0) {
        // write() advances the file position itself, while pwrite() leaves it alone, so a partial
        // write loops with the rest of the data.
        const ssize_t n = offset < 0 ? ::write(m_fd, data, size_t(size))
                                     : ::pwrite(m_fd, data, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC; // nothing taken and no reason given: no room
            fail();
        }
        data += n;
        size -= n;
        // For example, 8192 bytes at offset 4096 of which 4096 are taken: the next pwrite sends
        // the last 4096 at offset 8192.
        if (offset >= 0)
            offset += n;
    }
}

void OutputFile::resize(qint64 size)
{
    if (::ftruncate(m_fd, off_t(size)) != 0)
        fail();
}

void OutputFile::sync()
{
    if (::fsync(m_fd) != 0)
        fail();
}

void OutputFile::close()
{
    const int fd = m_fd;
    // The descriptor is forgotten before closing, so the destructor never closes it a second time,
    // even when fail() throws.
    m_fd = -1;
    // A file system over the network may say only now that the data found no room.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        fail();
}

void writeWholeFile(const QString &path, const QByteArray &data, const QString &failure)
{
    OutputFile out(failure);
    QString temp;
    // Each name joins the process id with a random base-36 number, with at most 100 tries.
    for (int attempt = 0; attempt < 100 && !out.isOpen(); ++attempt) {
        temp = path + u".tmp-"_s + QString::number(::getpid()) + u'-' +
               QString::number(QRandomGenerator::global()->generate(), 36);
        if (!out.open(temp, OutputFile::Open::New) && !out.nameTaken())
            break;
    }
    if (!out.isOpen())
        throw BackupError(failure + u"："_s + out.reason());
    try {
        out.write(data.constData(), data.size());
        out.sync();
        out.close();
        // The data is already synced and closed here, so the target name only ever points at a
        // complete file.
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
            throw BackupError(failure + u"："_s + systemFailureReason());
    } catch (...) {
        // The temporary name is removed on any failure, including a failed rename, and the
        // exception passes on unchanged.
        QFile::remove(temp);
        throw;
    }
}

} // namespace tavimor::backup
