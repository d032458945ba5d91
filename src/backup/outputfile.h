#pragma once

// The files a backup or a restore writes (archive volumes, temporary copies) are written through
// the system's own calls, so that a failure keeps its error number and is told in plain words: a
// full disk says "磁盘已满", never "Unknown error".

#include <QByteArray>
#include <QString>

namespace tavimor::backup
{

// Why the last system call failed, for the user: fileWriteReason() of errno.
QString systemFailureReason();

// A file open for writing, closed when the object dies. Every write that fails throws
// BackupError "<failure>：<reason>", failure being the sentence given, e.g. "无法写入 PATH".
class OutputFile
{
public:
    explicit OutputFile(const QString &failure) : m_failure(failure) {}
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    enum class Open {
        New,      // made for this writer alone (mode 0600); fails when the name is taken
        Truncate, // made (mode 0600) or emptied
        Existing, // as it is
    };
    // False when the file cannot be opened; reason() says why, nameTaken() whether it existed.
    bool open(const QString &path, Open how);
    bool isOpen() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    QString reason() const { return m_reason; }
    bool nameTaken() const { return m_nameTaken; }

    void write(const char *data, qint64 size);
    void writeAt(qint64 offset, const char *data, qint64 size);
    void resize(qint64 size);
    void sync(); // what was written is on the disk
    void close();

private:
    void put(const char *data, qint64 size, qint64 offset); // offset < 0: where the file stands
    [[noreturn]] void fail();

    QString m_failure;
    int m_fd = -1;
    QString m_reason;
    bool m_nameTaken = false;
};

// Writes data as the whole file at path: under a temporary name beside it (mode 0600), on the disk,
// then renamed over it, so that nothing half-written ever has that name. Throws BackupError
// "<failure>：<reason>".
void writeWholeFile(const QString &path, const QByteArray &data, const QString &failure);

} // namespace tavimor::backup
