#pragma once

// The archive's byte stream: a tar stream (libarchive) inside a zstd stream (libzstd), written into
// and read from volumes. "Store" still writes the zstd frame format, with raw blocks, so every
// archive is a .tar.zst whose content checksum covers every byte.

#include <QByteArray>
#include <QString>
#include <exception>
#include <memory>

struct archive;

namespace tavimor::backup
{

class VolumeWriter;
class VolumeReader;

// XXH3 128-bit checksums, written as "xxh128:" and 32 hex digits.
class Checksum
{
public:
    Checksum();
    ~Checksum();
    Checksum(const Checksum &) = delete;
    Checksum &operator=(const Checksum &) = delete;
    void add(const void *data, qint64 size);
    QString text() const;
    static QString of(const QByteArray &data);
    // 16 raw bytes of one block's hash (for the page hashes of incremental backups).
    static QByteArray raw(const void *data, qint64 size);

private:
    void *m_state;
};

class ArchiveWriter
{
public:
    // zstdLevel 0 stores; workers > 0 lets zstd compress on that many threads.
    ArchiveWriter(VolumeWriter &out, int zstdLevel, int workers);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter &) = delete;
    ArchiveWriter &operator=(const ArchiveWriter &) = delete;

    void addMember(const QString &name, const QByteArray &data);
    void beginMember(const QString &name, qint64 size);
    void write(const char *data, qint64 size); // exactly the size given to beginMember in all
    void finish();                             // ends the tar stream and the zstd frame

    class Encoder;

private:
    void check(int status);
    static long writeCallback(struct archive *, void *client, const void *buffer, size_t length);

    std::unique_ptr<Encoder> m_encoder;
    struct archive *m_archive = nullptr;
    std::exception_ptr m_error;
    bool m_abandoned = false; // dying unfinished: nothing more goes out
};

class ArchiveReader
{
public:
    explicit ArchiveReader(VolumeReader &in); // throws BackupError
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;

    // Moves to the next member; false at the end of the tar stream. Throws BackupError.
    bool next(QString &name, qint64 &size);
    qint64 read(char *data, qint64 maxSize); // 0 at the end of the member
    QByteArray readAll(qint64 limit);        // the whole member, refusing one larger than limit
    // After the end of the tar stream: the zstd stream must end there, complete and checked.
    void finish();

    class Decoder;

private:
    void check(int status);
    static long readCallback(struct archive *, void *client, const void **buffer);

    std::unique_ptr<Decoder> m_decoder;
    struct archive *m_archive = nullptr;
    std::exception_ptr m_error;
};

} // namespace tavimor::backup
