/*
 * Splits an archive into numbered volume files and reads them back as one stream. volumePath names
 * volume n, and the mount table helpers decide whether the archive lands on a floppy device, which
 * sets a volume size. VolumeWriter writes each volume under a locked temporary name and starts the
 * next when one is full. Volumes get their final names at commit, or earlier when handed to a
 * removable disk. VolumeReader gathers consecutive volumes, checks them against the size given to
 * expectVolumeSize, and then reads them in order.
 */
#include "volumes.h"

#include "outputfile.h"
#include "tempfiles.h"

#include "backuperror.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::backup
{

QString volumePath(const QString &archivePath, int number)
{
    // Volume 1 is the archive path itself; later ones swap a .bck ending (any case) for .bNN. For
    // example, home.BCK with 12 gives home.b12, and x.zip with 3 gives x.zip.b03.
    if (number <= 1)
        return archivePath;
    QString base = archivePath;
    if (base.endsWith(u".bck"_s, Qt::CaseInsensitive))
        base.chop(4);
    return base + u".b"_s + QString::number(number).rightJustified(2, u'0');
}

// ------------------------------------------------------------------------------- mount table

static QString unescapeMountField(const QByteArray &field)
{
    // The kernel writes space, tab, newline and backslash as \040, \011, \012, \134.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs a backslash and three more bytes; anything else, such as a trailing
        // backslash, is copied as it is. My\040Disk becomes My Disk.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int c = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3 && c < 256) {
                out.append(char(c));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return QFile::decodeName(out);
}

QList<MountEntry> parseMountTable(const QByteArray &table)
{
    QList<MountEntry> entries;
    for (const QByteArray &line : table.split('\n')) {
        // Fields are device, mount point and type. simplified() folds runs of whitespace, and
        // blank or short lines are skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || fields.at(0).startsWith('#'))
            continue;
        entries << MountEntry{unescapeMountField(fields.at(0)), unescapeMountField(fields.at(1)),
                              QString::fromLatin1(fields.at(2))};
    }
    return entries;
}

QByteArray systemMountTable()
{
    QFile f(u"/proc/self/mounts"_s);
    // An unreadable table yields no entries, so no path counts as on a floppy and volumeSizeFor
    // gives 0.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The directory that will hold path, resolved through symbolic links as far as it exists.
static QString resolvedDirectory(const QString &path)
{
    QFileInfo fi(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QString dir = fi.absolutePath();
    QString rest;
    // Climbs to the nearest existing ancestor and keeps the missing tail, so a folder not yet made
    // still resolves. If only /media/fd exists and links to /mnt/floppy, /media/fd/new/a.bck gives
    // /mnt/floppy/new.
    while (!QFileInfo::exists(dir) && dir != u"/"_s) {
        rest = u'/' + QFileInfo(dir).fileName() + rest;
        dir = QFileInfo(dir).absolutePath();
    }
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? dir : canonical) + rest);
}

bool isOnFloppy(const QString &path, const QByteArray &mountTable)
{
    const QString dir = resolvedDirectory(path);
    const MountEntry *best = nullptr;
    const QList<MountEntry> entries = parseMountTable(mountTable);
    for (const MountEntry &e : entries) {
        const QString mp = e.mountPoint == u"/"_s ? e.mountPoint : QDir::cleanPath(e.mountPoint);
        // The root mount covers every path; other mounts match only on whole components, so
        // /mnt/fd does not cover /mnt/fd2.
        const bool under = mp == u"/"_s || dir == mp || dir.startsWith(mp + u'/');
        // The last of equally long matches wins: a later mount hides an earlier one at that point.
        if (under && (!best || mp.size() >= QDir::cleanPath(best->mountPoint).size()))
            best = &e;
    }
    // The longest matching mount point decides: with / on /dev/sda1 and /mnt/fd on /dev/fd0,
    // /mnt/fd/x.bck is on a floppy.
    return best && best->device.startsWith(u"/dev/fd"_s);
}

qint64 volumeSizeFor(const QString &archivePath, const QByteArray &mountTable)
{
    return isOnFloppy(archivePath, mountTable) ? kFloppyVolumeSize : 0;
}

// ----------------------------------------------------------------------------- VolumeWriter

static void renameOver(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw BackupError(
            u"无法把临时文件改名为 %1：%2"_s.arg(QDir::toNativeSeparators(to), systemFailureReason()));
}

static void syncDirectory(const QString &filePath)
{
    // Makes the directory entry of a rename durable; a directory that cannot be opened is passed
    // over.
    const int fd =
        ::open(QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

VolumeWriter::VolumeWriter(const QString &archivePath, qint64 maxVolumeSize, NextVolume nextVolume)
    : m_archivePath(archivePath), m_maxVolumeSize(maxVolumeSize), m_nextVolume(std::move(nextVolume))
{
    // Zero means one volume of unlimited size, because write only splits when the size is above
    // zero.
    if (m_maxVolumeSize < 0)
        throw BackupError(u"分卷大小不能是负数。"_s);
    const QFileInfo dir(QFileInfo(archivePath).absolutePath());
    if (!dir.isDir())
        throw BackupError(u"备份路径 %1 不存在。"_s.arg(QDir::toNativeSeparators(dir.filePath())));
    removeStaleVolumes(dir.filePath());
    beginVolume();
}

VolumeWriter::~VolumeWriter()
{
    // Without commit, every volume not yet renamed is removed; volumes already renamed for a
    // removable disk stay.
    if (m_committed)
        return;
    m_file.reset();
    for (const Volume &v : std::as_const(m_volumes))
        if (!v.renamed)
            QFile::remove(v.tempPath);
}

QStringList VolumeWriter::files() const
{
    QStringList l;
    for (const Volume &v : m_volumes)
        l << v.finalPath;
    return l;
}

QString VolumeWriter::currentFile() const
{
    return m_volumes.isEmpty() ? m_archivePath : m_volumes.last().finalPath;
}

void VolumeWriter::beginVolume()
{
    const int number = int(m_volumes.size()) + 1;
    const QString finalPath = volumePath(m_archivePath, number);
    // Volumes after the first wait for nextVolume to agree; a refusal ends the backup with
    // Stopped.
    if (number > 1 && m_nextVolume && !m_nextVolume(number, finalPath))
        throw Stopped();
    auto file = std::make_unique<OutputFile>(u"无法写入 %1"_s.arg(QDir::toNativeSeparators(finalPath)));
    QString temp;
    // Tries up to 100 random base-36 names. A taken name tries again, and any other open failure
    // throws at once.
    for (int attempt = 0; attempt < 100 && !file->isOpen(); ++attempt) {
        temp = temporaryVolumeName(finalPath, QString::number(QRandomGenerator::global()->generate(), 36));
        // Readable by its owner only (archives hold personal data), and locked while this backup
        // writes it.
        if (file->open(temp, OutputFile::Open::New))
            lockOpenFile(file->handle());
        else if (!file->nameTaken())
            throw BackupError(
                u"无法建立备份文件 %1：%2"_s.arg(QDir::toNativeSeparators(finalPath), file->reason()));
    }
    if (!file->isOpen())
        throw BackupError(u"无法建立备份文件 %1"_s.arg(QDir::toNativeSeparators(finalPath)));
    m_volumes << Volume{finalPath, temp, false};
    m_file = std::move(file);
    m_inVolume = 0;
}

void VolumeWriter::finishVolume(bool rename)
{
    Volume &v = m_volumes.last();
    m_file->sync();
    m_file->close();
    m_file.reset();
    if (rename) {
        renameOver(v.tempPath, v.finalPath);
        v.renamed = true;
        syncDirectory(v.finalPath);
    }
}

void VolumeWriter::write(const char *data, qint64 size)
{
    while (size > 0) {
        // A new volume starts only when more bytes remain, so data that ends exactly at a volume's
        // end makes no empty volume. With a limit of 1000 and 900 written, 300 bytes put 100 here
        // and 200 in the next volume.
        if (m_maxVolumeSize > 0 && m_inVolume == m_maxVolumeSize) {
            finishVolume(bool(m_nextVolume)); // a removable disk leaves the drive complete
            beginVolume();
        }
        qint64 n = size;
        if (m_maxVolumeSize > 0)
            n = std::min(n, m_maxVolumeSize - m_inVolume);
        m_file->write(data, n);
        data += n;
        size -= n;
        m_inVolume += n;
        m_total += n;
    }
}

void VolumeWriter::commit()
{
    // The last volume is closed without a rename; then every volume still under its temporary name
    // is renamed in order.
    finishVolume(false);
    for (Volume &v : m_volumes) {
        if (!v.renamed) {
            renameOver(v.tempPath, v.finalPath);
            v.renamed = true;
        }
    }
    syncDirectory(m_archivePath);
    m_committed = true;
    // Volumes of an earlier archive of the same name that had more of them would read as ours.
    for (int n = int(m_volumes.size()) + 1;; ++n) {
        const QString stale = volumePath(m_archivePath, n);
        // Stops at the first number with no file, or at one that cannot be removed.
        if (!QFile::exists(stale) || !QFile::remove(stale))
            break;
    }
}

// ----------------------------------------------------------------------------- VolumeReader

VolumeReader::VolumeReader(const QString &archivePath) : m_archivePath(archivePath)
{
    const QFileInfo first(archivePath);
    if (!first.exists())
        throw BackupError(u"找不到备份文件 %1。"_s.arg(QDir::toNativeSeparators(archivePath)));
    if (!first.isFile())
        throw BackupError(u"%1 不是备份文件。"_s.arg(QDir::toNativeSeparators(archivePath)));
    // Collects volumes 1, 2, ... up to the first number with no regular file, so volumes after a
    // gap are not taken.
    for (int n = 1;; ++n) {
        const QFileInfo fi(volumePath(archivePath, n));
        if (!fi.isFile())
            break;
        m_files << fi.filePath();
        m_sizes << fi.size();
        m_totalSize += fi.size();
    }
}

void VolumeReader::expectVolumeSize(qint64 volumeSize)
{
    // Zero means an archive in one file. m_index above 0 means read() has already opened
    // m_files.at(1). Otherwise volumes 2 and on are dropped from the files and the total.
    if (volumeSize == 0) {
        // Already read on into a NAME.b02 that is not ours (an archive in one file has no volumes).
        if (m_index > 0)
            throw BackupError(
                u"%1 不属于这个备份，请把它移走后再试。"_s.arg(QDir::toNativeSeparators(m_files.at(1))));
        while (m_files.size() > 1) {
            m_totalSize -= m_sizes.takeLast();
            m_files.removeLast();
        }
        return;
    }
    const int count = int(m_files.size());
    // A gap: a later volume is there while an earlier one is not.
    for (int n = count + 2; n <= count + 64; ++n)
        if (QFileInfo::exists(volumePath(m_archivePath, n)))
            throw BackupError(u"备份文件缺少分卷 %1。"_s.arg(
                QDir::toNativeSeparators(volumePath(m_archivePath, count + 1))));
    // Every volume but the last must be exactly volumeSize; the last may be shorter but not
    // longer.
    for (int i = 0; i + 1 < count; ++i)
        if (m_sizes.at(i) != volumeSize)
            throw BackupError(u"分卷 %1 的大小不是 %2 字节，分卷不完整或不属于这个备份。"_s
                                  .arg(QDir::toNativeSeparators(m_files.at(i)))
                                  .arg(volumeSize));
    if (m_sizes.last() > volumeSize)
        throw BackupError(u"分卷 %1 比分卷大小 %2 字节还大，不属于这个备份。"_s
                              .arg(QDir::toNativeSeparators(m_files.last()))
                              .arg(volumeSize));
}

QString VolumeReader::nextMissingVolume() const
{
    return volumePath(m_archivePath, int(m_files.size()) + 1);
}

bool VolumeReader::lastVolumeIsFull(qint64 volumeSize) const
{
    // With no known size, two or more volumes whose last equals the first in size count as full.
    // Sizes 1000 and 1000 give true; 1000 and 400 give false.
    if (volumeSize > 0)
        return m_sizes.last() == volumeSize;
    return m_sizes.size() > 1 && m_sizes.last() == m_sizes.first();
}

qint64 VolumeReader::read(char *data, qint64 maxSize)
{
    while (true) {
        if (!m_file.isOpen()) {
            // Moves to the next volume when none is open; 0 comes back only after the last volume
            // is exhausted.
            if (m_index + 1 >= m_files.size())
                return 0;
            ++m_index;
            m_file.setFileName(m_files.at(m_index));
            if (!m_file.open(QIODevice::ReadOnly))
                throw BackupError(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(m_files.at(m_index)),
                                                           m_file.errorString()));
        }
        const qint64 n = m_file.read(data, maxSize);
        if (n < 0)
            throw BackupError(u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(m_files.at(m_index)),
                                                       m_file.errorString()));
        if (n > 0) {
            m_position += n;
            return n;
        }
        // An empty read ends this volume and the loop opens the next, so a call never returns 0
        // between volumes.
        m_file.close();
    }
}

} // namespace tavimor::backup
