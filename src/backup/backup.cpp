#include "backup.h"

#include "archivestream.h"
#include "databaseurl.h"
#include "opening.h"
#include "failures.h"
#include "internal.h"
#include "pagestream.h"
#include "rowreader.h"
#include "serverwatch.h"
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
    ServerWatch::progressMade();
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

StepFn Reporter::stage(const QString &file, Span span)
{
    return [this, file, span](qint64 done, qint64 total) {
        report(file,
               total > 0 ? span.from + int((span.to - span.from) * double(done) / double(total)) : span.from);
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

// What every step of one backup is given.
struct Task {
    const DatabaseUrl &url;
    const QString &databaseUrl;
    const QString &archivePath;
    const BackupSettings &settings;
    Reporter &reporter;
    const BackupRun &run;
    QString statePath; // where a full backup of a SQLite file keeps its page hashes; empty: nowhere
};

// The consistent copy of the database in the new file `file`.
void takeSnapshot(const Task &task, const QString &file, Span span)
{
    const StepFn step = task.reporter.stage(task.url.display(), span);
    if (task.url.engine == Engine::SQLite) {
        if (task.run.forRestore) {
            SqliteFile source(task.url.path, SqliteFile::Access::ReadWrite);
            snapshotSqlite(source.handle(), file, step);
        } else {
            ScopedConnection c(u"backup"_s);
            c.db = openDatabase(task.databaseUrl, c.name, OpenMode::Check);
            snapshotSqlite(sqliteHandleOf(c.db), file, step);
        }
        return;
    }
    ScopedConnection c(u"backup"_s);
    c.db = task.run.forRestore ? openTarget(task.databaseUrl, c.name, false)
                               : openDatabase(task.databaseUrl, c.name, OpenMode::Check);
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
Manifest describeBackup(const Task &task, const BackupResult &result)
{
    Manifest m;
    m.title = task.settings.title;
    m.mode = modeName(result.mode);
    m.requestedMode = modeName(task.settings.mode);
    m.note = result.note;
    m.level = levelName(task.settings.level);
    m.zstdLevel = zstdLevel(task.settings.level);
    m.created = QDateTime::currentDateTimeUtc();
    m.source = task.url.display();
    m.engine = task.url.engine == Engine::PostgreSQL ? u"postgresql"_s : u"sqlite"_s;
    m.volumeSize = task.settings.maxVolumeSize;
    return m;
}

// The manifest of an archive of a database of pageCount pages of pageSize bytes.
Manifest describeDatabase(const Task &task, const BackupResult &result, qint64 pageSize, qint64 pageCount)
{
    Manifest m = describeBackup(task, result);
    m.databaseSize = pageSize * pageCount;
    m.pageSize = pageSize;
    m.pageCount = pageCount;
    return m;
}

QString newChain()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// What the checksums member and the result say of the data written.
struct Written {
    QString memberChecksum;   // of the data member as stored
    QString databaseChecksum; // of the database it restores to
    qint64 databaseSize = 0;
    QByteArray hashes; // the page hashes of a full backup, kept for later incremental ones
};

// One archive being written: its manifest first, then the database's member (written by the
// caller), then the checksums. The archive fills the span but its last point, which it reaches
// once it is whole.
class BackupOutput
{
public:
    BackupOutput(const Task &task, const Manifest &manifest, Span span)
        : m_task(task), m_volumes(task.archivePath, task.settings.maxVolumeSize, task.settings.nextVolume),
          m_archive(m_volumes, zstdLevel(task.settings.level), kWorkers), m_manifest(manifest.toJson()),
          m_chain(manifest.chain), m_pageSize(manifest.pageSize), m_span(span)
    {
        m_archive.addMember(kManifestMember, m_manifest);
    }

    ArchiveWriter &archive() { return m_archive; }

    // Progress while the data member is written.
    void step(qint64 done, qint64 total)
    {
        m_task.reporter.report(m_volumes.currentFile(), m_span.from + int((m_span.to - 1 - m_span.from) *
                                                                          double(done) / double(total)));
    }

    // Ends the archive and fills in the result. With a statePath, the page hashes of this full
    // backup are kept there for later incremental backups.
    BackupResult finish(BackupResult result, const Written &written, const QString &statePath)
    {
        m_archive.addMember(
            kChecksumsMember,
            Checksums{Checksum::of(m_manifest), written.memberChecksum, written.databaseChecksum}.toJson());
        m_archive.finish();
        m_volumes.commit();
        // The archive is whole from here on: a stop that arrives now is too late to undo it, and the
        // result must say what is on the disk.
        m_task.reporter.forbidStop();

        result.ok = true;
        result.files = m_volumes.files();
        result.databaseSize = written.databaseSize;
        result.archiveSize = m_volumes.size();
        result.compressionRate =
            int(std::lround(100.0 * double(result.archiveSize) / double(result.databaseSize)));
        result.chain = m_chain;
        if (!statePath.isEmpty())
            keepChainState(result, written, statePath);
        m_task.reporter.report(m_volumes.currentFile(), m_span.to);
        return result;
    }

private:
    void keepChainState(BackupResult &result, const Written &written, const QString &statePath) const
    {
        try {
            saveChainState(statePath, ChainState{m_chain, QFileInfo(m_task.archivePath).fileName(),
                                                 written.databaseChecksum, m_pageSize, written.hashes});
        } catch (const BackupError &e) {
            result.note += (result.note.isEmpty() ? QString() : u" "_s) + e.message() +
                           u"以后的增量备份将做成完整备份。"_s;
        }
    }

    const Task &m_task;
    VolumeWriter m_volumes;
    ArchiveWriter m_archive;
    QByteArray m_manifest;
    QString m_chain;
    qint64 m_pageSize;
    Span m_span;
};

// A full backup of a SQLite file compressed as SQLite hands over the pages of its copy: no copy is
// written to a temporary file and read again. Throws StreamUnfit (having removed what it wrote)
// when the pages did not come as expected.
BackupResult streamedBackup(const Task &task, BackupResult result)
{
    const bool keepHashes = !task.statePath.isEmpty();
    std::optional<BackupOutput> out;
    Checksum database;
    QByteArray hashes;
    qint64 pageSize = 0;
    qint64 pageCount = 0;
    const PageReceiver receiver{[&](qint64 size, qint64 count) {
                                    pageSize = size;
                                    pageCount = count;
                                    Manifest m = describeDatabase(task, result, pageSize, pageCount);
                                    m.chain = newChain();
                                    m.member = kDatabaseMember;
                                    out.emplace(task, m, task.run.progress);
                                    out->archive().beginMember(kDatabaseMember, m.databaseSize);
                                    if (keepHashes)
                                        hashes.reserve(pageCount * 16);
                                },
                                [&](const char *page) {
                                    database.add(page, pageSize);
                                    if (keepHashes)
                                        hashes += Checksum::raw(page, pageSize);
                                    out->archive().write(page, pageSize);
                                }};
    streamSqlite(task.url.path, receiver, [&](qint64 done, qint64 total) { out->step(done, total); });
    const QString databaseChecksum = database.text();
    return out->finish(std::move(result), {databaseChecksum, databaseChecksum, pageSize * pageCount, hashes},
                       task.statePath);
}

// The page size of a snapshot that holds whole pages.
qint64 snapshotPageSize(const Mapped &snapshot)
{
    const qint64 pageSize =
        sqlitePageSize(QByteArray::fromRawData(snapshot.data(), std::min<qint64>(snapshot.size(), 100)));
    if (pageSize == 0 || snapshot.size() % pageSize != 0)
        throw BackupError(u"数据库的快照不完整，备份没有进行。"_s);
    return pageSize;
}

// The whole snapshot as the archive's database.
BackupResult writeWholeSnapshot(const Task &task, BackupResult result, const Mapped &snapshot,
                                qint64 pageSize, Span span)
{
    const bool keepHashes = !task.statePath.isEmpty();
    Manifest m = describeDatabase(task, result, pageSize, snapshot.size() / pageSize);
    m.chain = newChain();
    m.member = kDatabaseMember;
    BackupOutput out(task, m, span);
    out.archive().beginMember(kDatabaseMember, snapshot.size());
    Checksum database;
    QByteArray hashes;
    if (keepHashes)
        hashes.reserve(m.pageCount * 16);
    constexpr qint64 kChunk = 1 << 20;
    for (qint64 off = 0; off < snapshot.size(); off += kChunk) {
        const qint64 n = std::min(kChunk, snapshot.size() - off);
        const char *chunk = snapshot.data() + off;
        database.add(chunk, n);
        if (keepHashes)
            for (qint64 p = 0; p < n; p += pageSize)
                hashes += Checksum::raw(chunk + p, pageSize);
        out.archive().write(chunk, n);
        out.step(off + n, snapshot.size());
    }
    const QString databaseChecksum = database.text();
    return out.finish(std::move(result), {databaseChecksum, databaseChecksum, snapshot.size(), hashes},
                      task.statePath);
}

// The pages of a snapshot that differ from those of the full backup an incremental one builds on.
struct ChangedPages {
    QList<qint64> pages;
    QString databaseChecksum; // of the whole snapshot
};

ChangedPages compareWithFullBackup(const Mapped &snapshot, qint64 pageSize, const ChainState &state,
                                   const StepFn &step)
{
    ChangedPages changed;
    Checksum database;
    const qint64 pageCount = snapshot.size() / pageSize;
    for (qint64 p = 0; p < pageCount; ++p) {
        const char *page = snapshot.data() + p * pageSize;
        database.add(page, pageSize);
        const QByteArray h = Checksum::raw(page, pageSize);
        if (p >= state.pageCount() || std::memcmp(state.hashes.constData() + p * 16, h.constData(), 16) != 0)
            changed.pages << p;
        if (p % 4096 == 0)
            step(p, pageCount);
    }
    changed.databaseChecksum = database.text();
    return changed;
}

// The changed pages as the archive's data, each after its number (four bytes, big-endian).
BackupResult writeChangedPages(const Task &task, BackupResult result, const Mapped &snapshot, qint64 pageSize,
                               const ChainState &state, const ChangedPages &changed, Span span)
{
    Manifest m = describeDatabase(task, result, pageSize, snapshot.size() / pageSize);
    m.chain = state.chain;
    m.member = kPagesMember;
    m.baseArchive = state.baseArchive;
    m.baseChecksum = state.databaseChecksum;
    m.changedPages = changed.pages.size();
    BackupOutput out(task, m, span);
    out.archive().beginMember(kPagesMember, changed.pages.size() * (4 + pageSize));
    Checksum member;
    qint64 i = 0;
    for (qint64 p : changed.pages) {
        const char number[4] = {char((p >> 24) & 0xff), char((p >> 16) & 0xff), char((p >> 8) & 0xff),
                                char(p & 0xff)};
        member.add(number, 4);
        member.add(snapshot.data() + p * pageSize, pageSize);
        out.archive().write(number, 4);
        out.archive().write(snapshot.data() + p * pageSize, pageSize);
        if (++i % 256 == 0)
            out.step(i, changed.pages.size());
    }
    return out.finish(std::move(result), {member.text(), changed.databaseChecksum, snapshot.size(), {}}, {});
}

// A backup through a consistent copy of the database in a temporary file: of a server, an
// incremental one (which compares the copy's pages with the full backup's before it writes), one
// onto removable disks, and a full one whose pages did not stream.
BackupResult copiedBackup(const Task &task, BackupResult result, std::optional<ChainState> state)
{
    const Span whole = task.run.progress;
    const int length = whole.to - whole.from;
    const int snapshotEnd = whole.from + length * kSnapshotShare / 100;
    PrivateTempDir temp(u"tavimor-backup-"_s);
    if (!temp.isValid())
        throw BackupError(u"无法建立临时目录：%1"_s.arg(temp.errorString()));
    const QString snapshotFile = temp.filePath(u"jiajiao.db"_s);
    takeSnapshot(task, snapshotFile, {whole.from, snapshotEnd});

    const Mapped snapshot(snapshotFile);
    const qint64 pageSize = snapshotPageSize(snapshot);
    if (state && state->pageSize != pageSize) {
        state.reset();
        result.mode = Mode::Full;
        result.note = u"数据库的页大小变了，已做完整备份。"_s;
    }
    if (!state)
        return writeWholeSnapshot(task, std::move(result), snapshot, pageSize, {snapshotEnd, whole.to});
    const int compareEnd = snapshotEnd + length * kCompareShare / 100;
    const ChangedPages changed = compareWithFullBackup(
        snapshot, pageSize, *state, task.reporter.stage(task.url.display(), {snapshotEnd, compareEnd}));
    return writeChangedPages(task, std::move(result), snapshot, pageSize, *state, changed,
                             {compareEnd, whole.to});
}

// The full backup an incremental request builds on; none (and the result says why) when a full
// backup is made instead.
std::optional<ChainState> chainToExtend(const DatabaseUrl &url, const QString &statePath,
                                        const BackupSettings &settings, BackupResult &result)
{
    if (settings.mode != Mode::Incremental)
        return std::nullopt;
    std::optional<ChainState> state;
    if (url.engine == Engine::PostgreSQL)
        result.note = u"PostgreSQL 数据库不做增量备份，已做完整备份。"_s;
    else if (!(state = loadChainState(statePath)))
        result.note = u"这个数据库还没有完整备份，已做完整备份。"_s;
    if (!state)
        result.mode = Mode::Full;
    return state;
}

// A full backup of a SQLite file onto a disk that stays in place, compressed while it is copied;
// none when the pages did not stream (the archive begun was removed). (Onto removable disks a
// failed attempt could not take back the volumes already handed over.)
std::optional<BackupResult> tryStreamedBackup(const Task &task, const BackupResult &result)
{
    if (!task.run.forRestore) {
        // The same opening checks as for any other use of the database.
        ScopedConnection c(u"backup"_s);
        c.db = openDatabase(task.databaseUrl, c.name, OpenMode::Check);
    }
    try {
        return streamedBackup(task, result);
    } catch (const StreamUnfit &unfit) {
        qWarning("backup: the copy's pages did not come as expected (%s); copying through a file",
                 qUtf8Printable(unfit.why));
        return std::nullopt;
    }
}

} // namespace

BackupResult runBackup(const QString &databaseUrl, const QString &archivePath, const BackupSettings &settings,
                       Reporter &reporter, const BackupRun &run)
{
    if (archivePath.trimmed().isEmpty())
        throw BackupError(u"没有给出备份文件的路径。"_s);
    removeStaleTempDirs();
    const DatabaseUrl url = DatabaseUrl::parse(databaseUrl);
    const bool server = url.engine == Engine::PostgreSQL;
    const QString statePath = server ? QString() : chainStatePath(QFileInfo(url.path).absoluteFilePath());

    BackupResult result;
    result.mode = settings.mode;
    std::optional<ChainState> state = chainToExtend(url, statePath, settings, result);
    const Task task{
        url, databaseUrl, archivePath, settings, reporter, run, run.recordChain ? statePath : QString()};
    if (!server && !state && !settings.nextVolume)
        if (std::optional<BackupResult> streamed = tryStreamedBackup(task, result))
            return *std::move(streamed);
    return copiedBackup(task, std::move(result), std::move(state));
}

} // namespace detail

BackupResult backupDatabase(const QString &databaseUrl, const QString &archivePath,
                            const BackupSettings &settings, const ProgressFn &progress)
{
    detail::Reporter reporter(progress);
    const ServerWatch watch;
    BackupResult result;
    result.mode = settings.mode;
    try {
        return detail::runBackup(
            databaseUrl, archivePath, settings, reporter,
            {.progress = {detail::Stage::Begin, detail::Stage::Done}, .recordChain = true});
    } catch (const Stopped &) {
        result.stopped = true;
        // On removable disks the volumes finished before the stop stay on their disks.
        result.error = settings.nextVolume && QFileInfo::exists(archivePath)
                           ? u"备份已停止。已经写好的分卷不是完整的备份，不能用来还原。"_s
                           : u"备份已停止，没有留下备份文件。"_s;
    } catch (const DatabaseError &e) {
        // A server that fell silent ends with its connection cut; the silence is the reason.
        result.error = watch.tripped() ? watch.silenceText() : withReason(e.message());
    } catch (const std::bad_alloc &) {
        result.error = u"内存不足，备份没有完成。"_s;
    }
    return result;
}

} // namespace tavimor::backup
