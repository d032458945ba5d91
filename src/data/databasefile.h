#pragma once

// The one place where this program touches a SQLite database file by its path outside a
// connection.
//
// On Linux, closing any descriptor of a file drops every POSIX lock the process holds on that
// file, including the locks of SQLite connections to it. A file opened and closed behind SQLite's
// back while a connection of this process has it open silently takes that connection's locks with
// it: another program then believes it is the last one, checkpoints and deletes the write-ahead
// log under us, and what we save afterwards is lost. So a database file, its -wal and its -shm are
// never opened by path anywhere else: the first bytes of a database are read through SQLite's own
// file handle (SQLite keeps a descriptor open while any connection of the process holds a lock),
// and a new database file is made here, before any connection can have it.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavimor
{

// The first bytes of a database file, read through a read-only SQLite handle that never reads a
// page and never touches the -wal or -shm. isNull() when the file could not be opened;
// errorString() then says why.
class DatabaseFileHead
{
public:
    explicit DatabaseFileHead(const QString &path, int bytes = 100);

    bool isNull() const { return m_null; }
    QString errorString() const { return m_error; }
    // The bytes read: fewer than asked when the file is shorter.
    QByteArray bytes() const { return m_bytes; }
    // The file's size in bytes.
    qint64 fileSize() const { return m_size; }

private:
    QByteArray m_bytes;
    qint64 m_size = 0;
    bool m_null = true;
    QString m_error;
};

// What the first 100 bytes of a SQLite database file say of it.
struct SqliteHeader {
    qint64 pageSize = 0;       // bytes per page (512 to 65536)
    quint32 changeCounter = 0; // bumped by every change written into the file
    quint32 pageCount = 0;     // pages in the file, trustworthy when validFor == changeCounter
    quint32 validFor = 0;
    bool wal = false; // the file is in write-ahead-log mode

    // Null when the bytes are not the header of a SQLite database.
    static std::optional<SqliteHeader> parse(const QByteArray &first100);
};

// Makes a new, empty database file that only its owner may read and write. Refuses (false, why
// in *error) a path where anything already is.
bool createDatabaseFile(const QString &path, QString *error);

} // namespace tavimor
