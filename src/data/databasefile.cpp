#include "databasefile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

DatabaseFileHead::DatabaseFileHead(const QString &path, int bytes)
{
    sqlite3 *db = nullptr;
    // No statement ever runs on this handle: it opens the main file only (no -wal, no -shm), and
    // closing it leaves the descriptor with SQLite while other connections hold locks.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        const int code = db ? sqlite3_system_errno(db) : 0;
        m_error =
            code != 0 ? systemError(code) : QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return;
    }
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods) {
        m_error = u"无法读取文件"_s;
        sqlite3_close(db);
        return;
    }
    sqlite3_int64 size = 0;
    int io = file->pMethods->xFileSize(file, &size);
    if (io == SQLITE_OK) {
        m_size = size;
        m_bytes.resize(int(std::min<sqlite3_int64>(size, std::max(bytes, 0))));
        if (!m_bytes.isEmpty())
            io = file->pMethods->xRead(file, m_bytes.data(), int(m_bytes.size()), 0);
    }
    if (io == SQLITE_OK) {
        m_null = false;
    } else {
        const int code = sqlite3_system_errno(db);
        m_error = code != 0 ? systemError(code) : QString::fromUtf8(sqlite3_errstr(io));
        m_bytes.clear();
    }
    sqlite3_close(db);
}

std::optional<SqliteHeader> SqliteHeader::parse(const QByteArray &head)
{
    static const QByteArray magic("SQLite format 3\0", 16);
    if (head.size() < 100 || !head.startsWith(magic))
        return std::nullopt;
    auto bigEndian = [&head](int at, int size) {
        quint32 v = 0;
        for (int i = 0; i < size; ++i)
            v = (v << 8) | quint8(head.at(at + i));
        return v;
    };
    SqliteHeader h;
    const quint32 pageSize = bigEndian(16, 2);
    h.pageSize = pageSize == 1 ? 65536 : pageSize;
    if (h.pageSize < 512 || (h.pageSize & (h.pageSize - 1)) != 0)
        return std::nullopt;
    h.changeCounter = bigEndian(24, 4);
    h.pageCount = bigEndian(28, 4);
    h.validFor = bigEndian(92, 4);
    h.wal = head.at(18) == 2 && head.at(19) == 2;
    return h;
}

bool createDatabaseFile(const QString &path, QString *error)
{
    // O_EXCL: nothing that exists (a database another program has open above all) is opened here.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace tavimor
