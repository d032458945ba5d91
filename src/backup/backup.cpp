#include "backup.h"

#include "archivestream.h"
#include "databaseurl.h"
#include "opening.h"
#include "failures.h"
#include "internal.h"
#include "pagestream.h"
#include "rowreader.h"
#include "tempfiles.h"
#include "transfer.h"
#include "volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QUuid>

#include <sqlite3.h>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::backup
{

// The zstd level of "最大压缩比": the best ratio in reasonable time on two cores (levels 9-19 measured
// on the demo database with two workers; the figures are in the README).
static constexpr int kMaximumLevel = 16;
// zstd compresses on two threads (the machines we run on have at least two cores).
static constexpr int kWorkers = 2;

int zstdLevel(Level level)
{
    switch (level) {
    case Level::None:
        return 0;
    case Level::Fastest:
        return 1;
    case Level::Default:
        return 3;
    case Level::Maximum:
        return kMaximumLevel;
    }
    return 3;
}

QString levelName(Level level)
{
    switch (level) {
    case Level::None:
        return u"none"_s;
    case Level::Fastest:
        return u"fastest"_s;
    case Level::Default:
        return u"default"_s;
    case Level::Maximum:
        return u"maximum"_s;
    }
    return u"default"_s;
}

std::optional<Level> levelFromName(const QString &name)
{
    for (Level l : {Level::None, Level::Fastest, Level::Default, Level::Maximum})
        if (levelName(l) == name)
            return l;
    return std::nullopt;
}

QString modeName(Mode mode)
{
    return mode == Mode::Full ? u"full"_s : u"incremental"_s;
}

namespace detail
{

void Reporter::report(const QString &file, int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (!m_fn || (percent == m_last && file == m_file))
        return;
    m_last = percent;
    m_file = file;
    bool proceed = true;
    m_fn(file, percent, proceed);
    if (!proceed && m_stoppable)
        throw Stopped();
}

StepFn Reporter::stage(const QString &file, int from, int to)
{
    return [this, file, from, to](qint64 done, qint64 total) {
        report(file, total > 0 ? from + int((to - from) * double(done) / double(total)) : from);
    };
}

namespace
{

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

sqlite3 *sqliteHandleOf(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        throw BackupError(u"无法取得数据库连接的句柄。"_s);
    return handle;
}

// The consistent copy of the database at url in the new file `file`.
void takeSnapshot(const DatabaseUrl &url, const QString &urlText, const QString &file, bool forRestore,
                  const StepFn &step)
{
    if (url.engine == Engine::SQLite) {
        if (forRestore) {
            SqliteFile source(url.path, SqliteFile::Access::ReadWrite);
            snapshotSqlite(source.handle(), file, step);
        } else {
            ScopedConnection c(u"backup"_s);
            c.db = openDatabase(urlText, c.name, OpenMode::Check);
            snapshotSqlite(sqliteHandleOf(c.db), file, step);
        }
        return;
    }
    ScopedConnection c(u"backup"_s);
    c.db = forRestore ? openTarget(urlText, c.name, false) : openDatabase(urlText, c.name, OpenMode::Check);
    snapshotServer(c.db, file, step);
}

// A read-only mapping of the snapshot file.
class Mapped
{
public:
    explicit Mapped(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw BackupError(u"无法读取临时文件 %1：%2"_s.arg(shown(path), m_file.errorString()));
        m_size = m_file.size();
        m_data = m_size > 0 ? m_file.map(0, m_size) : nullptr;
        if (m_size > 0 && !m_data)
            throw BackupError(u"无法读取临时文件 %1：%2"_s.arg(shown(path), m_file.errorString()));
    }
    const char *data() const { return reinterpret_cast<const char *>(m_data); }
    qint64 size() const { return m_size; }

private:
    QFile m_file;
    uchar *m_data = nullptr;
    qint64 m_size = 0;
};

// What every archive's manifest says of the backup itself; the caller adds what it knows of the
// database.
Manifest describeBackup(const BackupSettings &settings, const BackupResult &result, const DatabaseUrl &url)
{
    Manifest m;
    m.title = settings.title;
    m.mode = modeName(result.mode);
    m.requestedMode = modeName(settings.mode);
    m.note = result.note;
    m.level = levelName(settings.level);
    m.zstdLevel = zstdLevel(settings.level);
    m.created = QDateTime::currentDateTimeUtc();
    m.source = url.display();
    m.engine = url.engine == Engine::PostgreSQL ? u"postgresql"_s : u"sqlite"_s;
    m.volumeSize = settings.maxVolumeSize;
    return m;
}

// One archive being written: its manifest first, then the database's member (written by the
// caller), then the checksums.
class BackupOutput
{
public:
    BackupOutput(const QString &archivePath, const BackupSettings &settings, const Manifest &manifest)
        : m_archivePath(archivePath), m_volumes(archivePath, settings.maxVolumeSize, settings.nextVolume),
          m_archive(m_volumes, zstdLevel(settings.level), kWorkers), m_manifest(manifest.toJson()),
          m_chain(manifest.chain), m_pageSize(manifest.pageSize)
    {
        m_archive.addMember(kManifestMember, m_manifest);
    }

    ArchiveWriter &archive() { return m_archive; }
    QString currentFile() const { return m_volumes.currentFile(); }

    // Ends the archive and fills in the result. With a statePath, the page hashes of this full
    // backup are kept there for later incremental backups.
    BackupResult finish(BackupResult result, Reporter &reporter, const QString &memberChecksum,
                        const QString &databaseChecksum, qint64 databaseSize, const QString &statePath,
                        const QByteArray &hashes, int to)
    {
        m_archive.addMember(kChecksumsMember,
                            Checksums{Checksum::of(m_manifest), memberChecksum, databaseChecksum}.toJson());
        m_archive.finish();
        m_volumes.commit();
        // The archive is whole from here on: a stop that arrives now is too late to undo it, and the
        // result must say what is on the disk.
        reporter.forbidStop();

        result.ok = true;
        result.files = m_volumes.files();
        result.databaseSize = databaseSize;
        result.archiveSize = m_volumes.size();
        result.compressionRate =
            int(std::lround(100.0 * double(result.archiveSize) / double(result.databaseSize)));
        result.chain = m_chain;
        if (!statePath.isEmpty()) {
            try {
                saveChainState(statePath, ChainState{m_chain, QFileInfo(m_archivePath).fileName(),
                                                     databaseChecksum, m_pageSize, hashes});
            } catch (const BackupError &e) {
                result.note += (result.note.isEmpty() ? QString() : u" "_s) + e.message() +
                               u"以后的增量备份将做成完整备份。"_s;
            }
        }
        reporter.report(m_volumes.currentFile(), to);
        return result;
    }

private:
    QString m_archivePath;
    VolumeWriter m_volumes;
    ArchiveWriter m_archive;
    QByteArray m_manifest;
    QString m_chain;
    qint64 m_pageSize;
};

// A full backup of a SQLite file compressed as SQLite hands over the pages of its copy: no copy is
// written to a temporary file and read again. Throws StreamUnfit (having removed what it wrote)
// when the pages did not come as expected.
BackupResult streamedBackup(const DatabaseUrl &url, const QString &archivePath,
                            const BackupSettings &settings, BackupResult result, Reporter &reporter, int from,
                            int to, const QString &statePath)
{
    std::optional<BackupOutput> out;
    Checksum database;
    QByteArray hashes;
    qint64 pageSize = 0;
    qint64 pageCount = 0;
    const PageReceiver receiver{[&](qint64 size, qint64 count) {
                                    pageSize = size;
                                    pageCount = count;
                                    Manifest m = describeBackup(settings, result, url);
                                    m.chain = QUuid::createUuid().toString(QUuid::WithoutBraces);
                                    m.member = kDatabaseMember;
                                    m.databaseSize = pageSize * pageCount;
                                    m.pageSize = pageSize;
                                    m.pageCount = pageCount;
                                    out.emplace(archivePath, settings, m);
                                    out->archive().beginMember(kDatabaseMember, m.databaseSize);
                                    if (!statePath.isEmpty())
                                        hashes.reserve(pageCount * 16);
                                },
                                [&](const char *page) {
                                    database.add(page, pageSize);
                                    if (!statePath.isEmpty())
                                        hashes += Checksum::raw(page, pageSize);
                                    out->archive().write(page, pageSize);
                                }};
    streamSqlite(url.path, receiver, [&](qint64 done, qint64 total) {
        reporter.report(out->currentFile(), from + int((to - 1 - from) * double(done) / double(total)));
    });
    const QString databaseChecksum = database.text();
    return out->finish(std::move(result), reporter, databaseChecksum, databaseChecksum, pageSize * pageCount,
                       statePath, hashes, to);
}

// A backup through a consistent copy of the database in a temporary file: of a server, an
// incremental one (which compares the copy's pages with the full backup's before it writes), one
// onto removable disks, and a full one whose pages did not stream.
BackupResult copiedBackup(const DatabaseUrl &url, const QString &databaseUrl, const QString &archivePath,
                          const BackupSettings &settings, BackupResult result,
                          std::optional<ChainState> state, Reporter &reporter, int from, int to,
                          const QString &statePath, bool forRestore)
{
    const bool server = url.engine == Engine::PostgreSQL;
    const int snapshotEnd = from + (to - from) * 45 / 100;
    PrivateTempDir temp(u"tavimor-backup-"_s);
    if (!temp.isValid())
        throw BackupError(u"无法建立临时目录：%1"_s.arg(temp.errorString()));
    const QString snapshotFile = temp.filePath(u"jiajiao.db"_s);
    takeSnapshot(url, databaseUrl, snapshotFile, forRestore,
                 reporter.stage(url.display(), from, snapshotEnd));

    const Mapped snapshot(snapshotFile);
    const qint64 pageSize =
        sqlitePageSize(QByteArray::fromRawData(snapshot.data(), std::min<qint64>(snapshot.size(), 100)));
    if (pageSize == 0 || snapshot.size() % pageSize != 0)
        throw BackupError(u"数据库的快照不完整，备份没有进行。"_s);
    const qint64 pageCount = snapshot.size() / pageSize;
    if (state && state->pageSize != pageSize) {
        state.reset();
        result.mode = Mode::Full;
        result.note = u"数据库的页大小变了，已做完整备份。"_s;
    }
    const bool incremental = state.has_value();
    const bool keepHashes = incremental || (!statePath.isEmpty() && !server);

    Manifest m = describeBackup(settings, result, url);
    m.chain = incremental ? state->chain : QUuid::createUuid().toString(QUuid::WithoutBraces);
    m.member = incremental ? kPagesMember : kDatabaseMember;
    m.databaseSize = snapshot.size();
    m.pageSize = pageSize;
    m.pageCount = pageCount;

    const int writeFrom = snapshotEnd + (incremental ? (to - from) * 5 / 100 : 0);
    QByteArray hashes;
    if (keepHashes)
        hashes.reserve(pageCount * 16);
    Checksum database;
    QList<qint64> changed;
    if (incremental) {
        // First pass: the pages that differ from the full backup's.
        const StepFn step = reporter.stage(url.display(), snapshotEnd, writeFrom);
        for (qint64 p = 0; p < pageCount; ++p) {
            const char *page = snapshot.data() + p * pageSize;
            database.add(page, pageSize);
            const QByteArray h = Checksum::raw(page, pageSize);
            if (p >= state->pageCount() ||
                std::memcmp(state->hashes.constData() + p * 16, h.constData(), 16) != 0)
                changed << p;
            if (p % 4096 == 0)
                step(p, pageCount);
        }
        m.baseArchive = state->baseArchive;
        m.baseChecksum = state->databaseChecksum;
        m.changedPages = changed.size();
    }

    BackupOutput out(archivePath, settings, m);
    ArchiveWriter &archive = out.archive();
    Checksum member;
    const StepFn step = [&](qint64 done, qint64 total) {
        reporter.report(out.currentFile(),
                        writeFrom + int((to - 1 - writeFrom) * double(done) / double(total)));
    };
    if (!incremental) {
        archive.beginMember(kDatabaseMember, snapshot.size());
        constexpr qint64 kChunk = 1 << 20;
        for (qint64 off = 0; off < snapshot.size(); off += kChunk) {
            const qint64 n = std::min(kChunk, snapshot.size() - off);
            const char *chunk = snapshot.data() + off;
            database.add(chunk, n);
            if (keepHashes)
                for (qint64 p = 0; p < n; p += pageSize)
                    hashes += Checksum::raw(chunk + p, pageSize);
            archive.write(chunk, n);
            step(off + n, snapshot.size());
        }
    } else {
        archive.beginMember(kPagesMember, changed.size() * (4 + pageSize));
        qint64 i = 0;
        for (qint64 p : std::as_const(changed)) {
            const char number[4] = {char((p >> 24) & 0xff), char((p >> 16) & 0xff), char((p >> 8) & 0xff),
                                    char(p & 0xff)};
            member.add(number, 4);
            member.add(snapshot.data() + p * pageSize, pageSize);
            archive.write(number, 4);
            archive.write(snapshot.data() + p * pageSize, pageSize);
            if (++i % 256 == 0)
                step(i, changed.size());
        }
    }
    const QString databaseChecksum = database.text();
    return out.finish(std::move(result), reporter, incremental ? member.text() : databaseChecksum,
                      databaseChecksum, snapshot.size(), incremental || server ? QString() : statePath,
                      hashes, to);
}

} // namespace

BackupResult runBackup(const QString &databaseUrl, const QString &archivePath, const BackupSettings &settings,
                       Reporter &reporter, int from, int to, bool recordChain, bool forRestore)
{
    if (archivePath.trimmed().isEmpty())
        throw BackupError(u"没有给出备份文件的路径。"_s);
    removeStaleTempDirs();
    const DatabaseUrl url = DatabaseUrl::parse(databaseUrl);
    const bool server = url.engine == Engine::PostgreSQL;

    BackupResult result;
    result.mode = settings.mode;
    std::optional<ChainState> state;
    const QString statePath = server ? QString() : chainStatePath(QFileInfo(url.path).absoluteFilePath());
    if (settings.mode == Mode::Incremental) {
        if (server) {
            result.mode = Mode::Full;
            result.note = u"PostgreSQL 数据库不做增量备份，已做完整备份。"_s;
        } else {
            state = loadChainState(statePath);
            if (!state) {
                result.mode = Mode::Full;
                result.note = u"这个数据库还没有完整备份，已做完整备份。"_s;
            }
        }
    }
    const QString keptState = recordChain ? statePath : QString();

    // A full backup of a SQLite file onto a disk that stays in place is compressed while it is
    // copied. (Onto removable disks a failed attempt could not take back the volumes already
    // handed over.)
    if (!server && !state && !settings.nextVolume) {
        if (!forRestore) {
            // The same opening checks as for any other use of the database.
            ScopedConnection c(u"backup"_s);
            c.db = openDatabase(databaseUrl, c.name, OpenMode::Check);
        }
        try {
            return streamedBackup(url, archivePath, settings, result, reporter, from, to, keptState);
        } catch (const StreamUnfit &unfit) {
            // Taken again below through a copy in a file; the archive begun was removed.
            qWarning("backup: the copy's pages did not come as expected (%s); copying through a file",
                     qUtf8Printable(unfit.why));
        }
    }
    return copiedBackup(url, databaseUrl, archivePath, settings, std::move(result), std::move(state),
                        reporter, from, to, keptState, forRestore);
}

} // namespace detail

BackupResult backupDatabase(const QString &databaseUrl, const QString &archivePath,
                            const BackupSettings &settings, const ProgressFn &progress)
{
    detail::Reporter reporter(progress);
    BackupResult result;
    result.mode = settings.mode;
    try {
        return detail::runBackup(databaseUrl, archivePath, settings, reporter, 0, 100, true, false);
    } catch (const Stopped &) {
        result.stopped = true;
        // On removable disks the volumes finished before the stop stay on their disks.
        result.error = settings.nextVolume && QFileInfo::exists(archivePath)
                           ? u"备份已停止。已经写好的分卷不是完整的备份，不能用来还原。"_s
                           : u"备份已停止，没有留下备份文件。"_s;
    } catch (const DatabaseError &e) {
        result.error = withReason(e.message());
    } catch (const std::bad_alloc &) {
        result.error = u"内存不足，备份没有完成。"_s;
    }
    return result;
}

} // namespace tavimor::backup
