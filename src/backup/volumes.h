#pragma once

// Volumes: an archive cut into files of at most a given size, read back as one stream; and the
// rule that puts an archive on a floppy disk into 1,400,000-byte volumes.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavimor::backup
{

inline constexpr qint64 kFloppyVolumeSize = 1'400'000;
// What the user is told when the archive goes to a floppy disk.
inline const QString kInsertBlankDisk = QStringLiteral("请插入一张空白新磁盘!");

// Volume 1 is the archive path itself; volume n >= 2 is NAME.b02, NAME.b03, ... (NAME is the path
// without its ".bck").
QString volumePath(const QString &archivePath, int number);

struct MountEntry {
    QString device;
    QString mountPoint;
    QString type;
};
// Parses a mount table in the form of /proc/self/mounts (octal escapes such as \040 decoded).
QList<MountEntry> parseMountTable(const QByteArray &table);
// The running system's mount table.
QByteArray systemMountTable();
// True when the file system holding path (the nearest mount point above it) is mounted from a
// floppy device (/dev/fd*).
bool isOnFloppy(const QString &path, const QByteArray &mountTable);
// The volume size a destination gets: kFloppyVolumeSize on a floppy, else 0 (one file).
qint64 volumeSizeFor(const QString &archivePath, const QByteArray &mountTable = systemMountTable());

// Writes one byte stream into volumes of at most maxVolumeSize bytes (0: one file). Each volume is
// written under a temporary name and renamed by commit(); whatever is not committed is removed
// when the writer dies. With nextVolume set (removable disks) each full volume is renamed at once
// and nextVolume is asked before the next one is begun.
class OutputFile;

class VolumeWriter
{
public:
    using NextVolume = std::function<bool(int number, const QString &path)>;

    VolumeWriter(const QString &archivePath, qint64 maxVolumeSize, NextVolume nextVolume = {});
    ~VolumeWriter();
    VolumeWriter(const VolumeWriter &) = delete;
    VolumeWriter &operator=(const VolumeWriter &) = delete;

    void write(const char *data, qint64 size); // throws BackupError (or Stopped)
    // Flushes every volume to disk and gives it its name; removes NAME.bNN files left over from an
    // earlier, longer archive of the same name.
    void commit();

    qint64 size() const { return m_total; }
    QStringList files() const; // final paths of the volumes begun so far
    QString currentFile() const;

private:
    struct Volume {
        QString finalPath;
        QString tempPath;
        bool renamed = false;
    };
    void beginVolume();
    void finishVolume(bool rename);

    QString m_archivePath;
    qint64 m_maxVolumeSize;
    NextVolume m_nextVolume;
    QList<Volume> m_volumes;
    std::unique_ptr<OutputFile> m_file;
    qint64 m_inVolume = 0;
    qint64 m_total = 0;
    bool m_committed = false;
};

// Reads the volumes of an archive as one stream.
class VolumeReader
{
public:
    explicit VolumeReader(const QString &archivePath); // throws BackupError
    // What the archive's manifest says: 0 - the archive is the first file alone (NAME.bNN files
    // beside it belong to something else); else every volume but the last has exactly that size,
    // and there is no gap (NAME.b03 missing while NAME.b04 exists). Throws BackupError.
    void expectVolumeSize(qint64 volumeSize);
    qint64 read(char *data, qint64 maxSize); // 0 at the end of the last volume
    qint64 totalSize() const { return m_totalSize; }
    qint64 position() const { return m_position; }
    QStringList files() const { return m_files; }
    // The volume the stream would continue in, for messages about a truncated set.
    QString nextMissingVolume() const;
    // True when the last volume is as large as the earlier ones or as the given volume size, so the
    // set may simply be missing volumes after it.
    bool lastVolumeIsFull(qint64 volumeSize) const;

private:
    QString m_archivePath;
    QStringList m_files;
    QList<qint64> m_sizes;
    qint64 m_totalSize = 0;
    qint64 m_position = 0;
    int m_index = -1;
    QFile m_file;
};

} // namespace tavimor::backup
