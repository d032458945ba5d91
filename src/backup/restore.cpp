// Reading archives back: the manifest alone, a whole archive with every check, restore, and copy.
#include "archivestream.h"
#include "backup.h"
#include "databaseurl.h"
#include "opening.h"
#include "schema.h"
#include "statements.h"
#include "databasefile.h"
#include "dbinit.h"
#include "failures.h"
#include "internal.h"
#include "outputfile.h"
#include "schemacheck.h"
#include "serverwatch.h"
#include "tempfiles.h"
#include "transfer.h"
#include "volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/statvfs.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::backup
{

namespace
{

using detail::Stage;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct Extracted {
    Manifest manifest;
    Checksums sums;
};

// What a manifest declares of the database must hang together before a byte is written: a page
// size SQLite can have, a page count within SQLite's limit, the size their product.
void checkDeclaredSizes(const Manifest &m)
{
    const bool pageSizeOk = m.pageSize >= 512 && m.pageSize <= 65536 && (m.pageSize & (m.pageSize - 1)) == 0;
    constexpr qint64 kMaxPages = 4294967294; // SQLite's largest page number
    if (!pageSizeOk || m.pageCount < 1 || m.pageCount > kMaxPages ||
        m.databaseSize != m.pageSize * m.pageCount ||
        (m.isIncremental() && (m.changedPages < 0 || m.changedPages > m.pageCount)))
        throw BackupError(u"备份文件已损坏：说明中的数据库大小（%1 字节，%2 页，每页 %3 字节）自相矛盾。"_s
                              .arg(m.databaseSize)
                              .arg(m.pageCount)
                              .arg(m.pageSize));
}

// The folder of the rebuilt database must hold `bytes` more (with a margin for the engine's
// journal), or nothing is written there.
void checkFreeSpace(const QString &folder, qint64 bytes)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return; // the writes themselves will say
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    const qint64 needed = bytes + bytes / 20 + (8 << 20);
    if (free < needed)
        throw BackupError(u"临时文件夹 %1 的磁盘空间不够：还原要先在那里放一份 %2 MB 的数据库，只剩 %3 MB。"
                          "请腾出空间，或者用环境变量 TMPDIR 指定一个空间够大的文件夹。"_s.arg(shown(folder))
                              .arg((needed + (1 << 20) - 1) >> 20)
                              .arg(free >> 20));
}

// Reads the data member of an archive: `member` gets the reader, the manifest, the checksum to feed
// with every byte of the member, and a tick to call now and then for progress.
using MemberFn =
    std::function<void(ArchiveReader &, const Manifest &, Checksum &, const std::function<void()> &)>;

// Reads an archive whole and checks everything it says of itself: the manifest, the data member
// and both against the checksums member, the end of the tar stream and of the zstd stream.
Extracted readArchive(const QString &path, const MemberFn &member, const StepFn &step)
{
    VolumeReader volumes(path);
    Manifest m;
    bool haveManifest = false;
    const auto tick = [&] {
        if (step)
            step(volumes.position(), volumes.totalSize());
    };
    try {
        ArchiveReader archive(volumes);
        QString name;
        qint64 size = 0;
        if (!archive.next(name, size) || name != kManifestMember)
            throw BackupError(u"这不是本系统的备份文件（开头没有 manifest.json）。"_s);
        const QByteArray manifestBytes = archive.readAll(1 << 20);
        m = Manifest::fromJson(manifestBytes);
        haveManifest = true;
        checkDeclaredSizes(m);
        volumes.expectVolumeSize(m.volumeSize);
        const qint64 expected = m.isIncremental() ? m.changedPages * (4 + m.pageSize) : m.databaseSize;
        if (!archive.next(name, size) || name != m.member || size != expected)
            throw BackupError(u"备份文件已损坏：数据部分与说明不符。"_s);
        Checksum sum;
        member(archive, m, sum, tick);
        if (!archive.next(name, size) || name != kChecksumsMember)
            throw BackupError(u"备份文件不完整：缺少校验和。"_s);
        const Checksums sums = Checksums::fromJson(archive.readAll(1 << 16));
        if (sums.manifest != Checksum::of(manifestBytes))
            throw BackupError(u"备份文件已损坏：说明部分的校验和不符。"_s);
        if (sums.member != sum.text())
            throw BackupError(u"备份文件已损坏：数据部分的校验和不符。"_s);
        if (archive.next(name, size))
            throw BackupError(u"备份文件已损坏：结尾有多余的内容“%1”。"_s.arg(name));
        archive.finish();
        tick();
        return {m, sums};
    } catch (const Stopped &) {
        throw;
    } catch (const BackupError &e) {
        // A set of volumes that breaks off after a full volume: the next one is missing.
        if (volumes.position() == volumes.totalSize() &&
            volumes.lastVolumeIsFull(haveManifest ? m.volumeSize : 0))
            throw BackupError(
                u"%1：备份文件不完整，缺少分卷 %2。"_s.arg(shown(path), shown(volumes.nextMissingVolume())));
        throw BackupError(u"%1：%2"_s.arg(shown(path), e.message()));
    }
}

void readExactly(ArchiveReader &archive, char *data, qint64 size)
{
    while (size > 0) {
        const qint64 n = archive.read(data, size);
        if (n <= 0)
            throw BackupError(u"备份文件已损坏：数据部分不完整。"_s);
        data += n;
        size -= n;
    }
}

// A full archive's database into the new file `target`.
MemberFn writeDatabaseTo(const QString &target)
{
    return [target](ArchiveReader &archive, const Manifest &m, Checksum &sum,
                    const std::function<void()> &tick) {
        OutputFile out(u"无法写入临时文件 %1"_s.arg(shown(target)));
        if (!out.open(target, OutputFile::Open::Truncate))
            throw BackupError(u"无法建立临时文件 %1：%2"_s.arg(shown(target), out.reason()));
        std::vector<char> buffer(1 << 20);
        qint64 written = 0;
        while (true) {
            const qint64 n = archive.read(buffer.data(), qint64(buffer.size()));
            if (n == 0)
                break;
            // Nothing past what the manifest declared, and a database from its first bytes on:
            // a small archive of zeros declaring gigabytes is refused before it fills the disk.
            if (written + n > m.databaseSize)
                throw BackupError(u"备份文件已损坏：数据部分比说明的长。"_s);
            if (written == 0 && sqlitePageSize(QByteArray::fromRawData(
                                    buffer.data(), std::min<qint64>(n, 100))) != m.pageSize)
                throw BackupError(u"备份文件已损坏：数据部分不是说明中的数据库。"_s);
            written += n;
            sum.add(buffer.data(), n);
            out.write(buffer.data(), n);
            tick();
        }
        out.close();
    };
}

// An incremental archive's pages onto the full archive's database in `target`.
MemberFn applyPagesTo(const QString &target)
{
    return [target](ArchiveReader &archive, const Manifest &m, Checksum &sum,
                    const std::function<void()> &tick) {
        OutputFile out(u"无法写入临时文件 %1"_s.arg(shown(target)));
        if (!out.open(target, OutputFile::Open::Existing))
            throw BackupError(u"无法写入临时文件 %1：%2"_s.arg(shown(target), out.reason()));
        out.resize(m.databaseSize);
        std::vector<char> record(size_t(4 + m.pageSize));
        for (qint64 i = 0; i < m.changedPages; ++i) {
            readExactly(archive, record.data(), qint64(record.size()));
            sum.add(record.data(), qint64(record.size()));
            const qint64 page = (qint64(quint8(record[0])) << 24) | (quint8(record[1]) << 16) |
                                (quint8(record[2]) << 8) | quint8(record[3]);
            if (page >= m.pageCount)
                throw BackupError(u"备份文件已损坏：页号 %1 超出数据库。"_s.arg(page));
            out.writeAt(page * m.pageSize, record.data() + 4, m.pageSize);
            if (i % 256 == 0)
                tick();
        }
        char extra;
        if (archive.read(&extra, 1) != 0)
            throw BackupError(u"备份文件已损坏：数据部分过长。"_s);
        out.close();
    };
}

QString checksumOfFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw BackupError(u"无法读取临时文件 %1：%2"_s.arg(shown(path), f.errorString()));
    Checksum sum;
    std::vector<char> buffer(1 << 20);
    qint64 n;
    while ((n = f.read(buffer.data(), qint64(buffer.size()))) > 0)
        sum.add(buffer.data(), n);
    return sum.text();
}

// The full archive an incremental one was taken against.
QString findBase(const QString &incrementalPath, const Manifest &incremental, const QString &given)
{
    if (!given.isEmpty()) {
        const Manifest base = readManifest(given);
        if (base.isIncremental())
            throw BackupError(u"%1 是增量备份，不是完整备份。"_s.arg(shown(given)));
        if (base.chain != incremental.chain)
            throw BackupError(u"%1 不是这个增量备份所依据的完整备份（备份链不同）。"_s.arg(shown(given)));
        return given;
    }
    const QFileInfo self(incrementalPath);
    const QDir dir = self.absoluteDir();
    QStringList names = dir.entryList({u"*.bck"_s}, QDir::Files, QDir::Name);
    // The file name it had when the incremental was taken comes first.
    if (names.removeOne(incremental.baseArchive))
        names.prepend(incremental.baseArchive);
    for (const QString &name : std::as_const(names)) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).canonicalFilePath() == self.canonicalFilePath())
            continue;
        try {
            const Manifest m = readManifest(path);
            if (!m.isIncremental() && m.chain == incremental.chain)
                return path;
        } catch (const BackupError &) {
            // Not an archive of ours, or a damaged one: not the base.
        }
    }
    throw BackupError(
        u"找不到这个增量备份所依据的完整备份（原来的文件名是 %1）。请把它放到 %2 中，或者指定它。"_s.arg(
            incremental.baseArchive, shown(dir.absolutePath())));
}

// What a rebuilt database must be before it replaces anything: our tables, a version this program
// knows, and nothing of someone else's in its schema.
void checkArchivedSchema(const QString &restored)
{
    ScopedConnection c(u"restore"_s);
    c.db = openDatabase(restored, c.name, OpenMode::Inspect);
    const QString missing = missingSchema(c.db);
    if (!missing.isEmpty())
        throw BackupError(u"备份中的数据库%1，不是本系统的数据库。"_s.arg(missing));
    const int version = schemaVersion(c.db);
    if (version > kSchemaVersion)
        throw BackupError(u"备份中的数据库由较新版本的本系统做成（结构版本 %1，本程序只认识到版本 %2），"
                          "还原后本程序也打不开它。请改用新版本的程序还原。"_s.arg(version)
                              .arg(kSchemaVersion));
    const QStringList foreign = foreignSchemaObjects(c.db);
    if (!foreign.isEmpty())
        throw BackupError(u"备份中的"_s + foreignObjectsText(foreign) + u"。不能还原这个备份。"_s);
}

QString safetyArchivePath(const QString &archivePath)
{
    const QDir dir = QFileInfo(archivePath).absoluteDir();
    const QString stem = u"还原前-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-hhmmss"_s);
    QString path = dir.filePath(stem + u".bck"_s);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(stem + u'-' + QString::number(n) + u".bck"_s);
    return path;
}

// A SQLite database file and the journals the engine may have left beside it.
void removeDatabaseFiles(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + u"-wal"_s);
    QFile::remove(path + u"-shm"_s);
}

// A full archive read whole and checked, its database rebuilt into `restored`.
Manifest rebuildFull(const QString &archivePath, const Manifest &declared, const PrivateTempDir &temp,
                     const QString &restored, detail::Reporter &reporter)
{
    checkFreeSpace(temp.path(), declared.databaseSize);
    const Extracted e = readArchive(archivePath, writeDatabaseTo(restored),
                                    reporter.stage(archivePath, {Stage::Begin, Stage::ArchiveRebuilt}));
    if (e.sums.database != e.sums.member)
        throw BackupError(u"%1：备份文件已损坏：校验和不一致。"_s.arg(shown(archivePath)));
    return e.manifest;
}

// An incremental archive and the full archive under it read whole and checked, the database
// rebuilt from both into `restored`.
Manifest rebuildIncremental(const QString &archivePath, const Manifest &declared, const QString &basePath,
                            const PrivateTempDir &temp, const QString &restored, detail::Reporter &reporter)
{
    // Every page past the full backup's end differs from it, so it is among the changed pages: the
    // incremental's database can be no larger than that.
    const Manifest baseManifest = readManifest(basePath);
    checkDeclaredSizes(baseManifest);
    if (baseManifest.pageSize != declared.pageSize ||
        declared.pageCount > baseManifest.pageCount + declared.changedPages)
        throw BackupError(
            u"%1：备份文件已损坏：说明中的数据库（%2 页）比完整备份 %3（%4 页）加上增量备份中的 "
            "%5 页还大。"_s.arg(shown(archivePath))
                .arg(declared.pageCount)
                .arg(shown(basePath))
                .arg(baseManifest.pageCount)
                .arg(declared.changedPages));
    checkFreeSpace(temp.path(), std::max(baseManifest.databaseSize, declared.databaseSize));
    const Extracted base = readArchive(basePath, writeDatabaseTo(restored),
                                       reporter.stage(basePath, {Stage::Begin, Stage::BaseRebuilt}));
    if (base.sums.database != declared.baseChecksum || base.manifest.pageSize != declared.pageSize)
        throw BackupError(u"完整备份 %1 与这个增量备份不配套（内容不同）。"_s.arg(shown(basePath)));
    const Extracted e = readArchive(archivePath, applyPagesTo(restored),
                                    reporter.stage(archivePath, {Stage::BaseRebuilt, Stage::ArchiveRebuilt}));
    if (e.manifest.chain != base.manifest.chain)
        throw BackupError(u"%1 不是这个增量备份所依据的完整备份（备份链不同）。"_s.arg(shown(basePath)));
    if (checksumOfFile(restored) != e.sums.database)
        throw BackupError(u"用完整备份 %1 和增量备份 %2 还原出的数据与备份时不同，两者不配套。"_s.arg(
            shown(basePath), shown(archivePath)));
    return e.manifest;
}

// The rebuilt database checked as the program would open it.
void checkRebuilt(const QString &restored, const QString &archivePath, detail::Reporter &reporter)
{
    reporter.report(archivePath, Stage::CheckingRebuilt);
    checkIntegrity(restored);
    checkArchivedSchema(restored);
    reporter.report(archivePath, Stage::RebuiltChecked);
}

// Whether the database holds anything a restore would replace; a file that is not a database,
// and a server database with only some of our tables, are refused here.
bool holdsData(const DatabaseUrl &url, const QString &databaseUrl)
{
    if (url.engine == Engine::SQLite) {
        const QFileInfo fi(url.path);
        if (fi.exists() && !fi.isFile())
            throw BackupError(u"%1 不是数据库文件。"_s.arg(url.display()));
        if (!fi.exists() || fi.size() == 0)
            return false;
        // The program restoring may have this file open: read through SQLite.
        const DatabaseFileHead head(url.path);
        if (head.isNull() || sqlitePageSize(head.bytes()) == 0)
            throw BackupError(
                u"%1 不是数据库文件，无法还原到其中。请把它移走后再还原。"_s.arg(url.display()));
        return true;
    }
    ScopedConnection c(u"restore"_s);
    c.db = openTarget(databaseUrl, c.name, false);
    const Holding h = holding(c.db);
    if (h == Holding::SomeTables)
        throw BackupError(
            u"数据库 %1 只有本系统的一部分数据表，无法还原到其中。请换一个空的数据库。"_s.arg(url.display()));
    return h != Holding::Nothing;
}

// The data about to be replaced, saved beside the archive first so that the restore can be
// undone. Returns the path of that archive.
QString keepSafetyCopy(const QString &databaseUrl, const QString &archivePath, detail::Reporter &reporter)
{
    const QString safety = safetyArchivePath(archivePath);
    BackupSettings s;
    s.title = u"还原 %1 之前的数据"_s.arg(QFileInfo(archivePath).fileName());
    s.level = Level::Default;
    try {
        detail::runBackup(databaseUrl, safety, s, reporter,
                          {.progress = {Stage::RebuiltChecked, Stage::SafetyKept},
                           .recordChain = false,
                           .forRestore = true});
    } catch (const Stopped &) {
        throw;
    } catch (const DatabaseError &e) {
        throw BackupError(u"无法先把现有的数据保存到 %1：%2"_s.arg(shown(safety), withReason(e.message())));
    }
    return safety;
}

// The database's contents replaced by the rebuilt database's, in one step. A SQLite file that
// did not exist is created, and removed again when the replacement fails.
void replaceContents(const DatabaseUrl &url, const QString &databaseUrl, const QString &restored,
                     const QString &archivePath, detail::Reporter &reporter)
{
    reporter.report(archivePath, Stage::SafetyKept);
    reporter.forbidStop();
    if (url.engine == Engine::PostgreSQL) {
        ScopedConnection c(u"restore"_s);
        c.db = openTarget(databaseUrl, c.name, false);
        replaceServerContents(restored, c.db,
                              reporter.stage(url.display(), {Stage::SafetyKept, Stage::RowsCopied}));
        return;
    }
    bool created = false;
    if (!QFileInfo::exists(url.path)) {
        ScopedConnection c(u"restore"_s);
        c.db = openTarget(databaseUrl, c.name, true);
        created = true;
    }
    try {
        replaceSqliteContents(restored, url.path);
    } catch (...) {
        if (created)
            removeDatabaseFiles(url.path);
        throw;
    }
}

} // namespace

Manifest readManifest(const QString &archivePath)
{
    try {
        VolumeReader volumes(archivePath);
        ArchiveReader archive(volumes);
        QString name;
        qint64 size = 0;
        if (!archive.next(name, size) || name != kManifestMember)
            throw BackupError(u"这不是本系统的备份文件（开头没有 manifest.json）。"_s);
        return Manifest::fromJson(archive.readAll(1 << 20));
    } catch (const BackupError &e) {
        if (e.message().startsWith(shown(archivePath)))
            throw;
        throw BackupError(u"%1：%2"_s.arg(shown(archivePath), e.message()));
    }
}

RestoreResult restoreDatabase(const QString &databaseUrl, const QString &archivePath,
                              const RestoreOptions &options, const ProgressFn &progress)
{
    detail::Reporter reporter(progress);
    const ServerWatch watch;
    RestoreResult r;
    try {
        const DatabaseUrl url = DatabaseUrl::parse(databaseUrl);
        removeStaleTempDirs();
        PrivateTempDir temp(u"tavimor-restore-"_s);
        if (!temp.isValid())
            throw BackupError(u"无法建立临时目录：%1"_s.arg(temp.errorString()));
        const QString restored = temp.filePath(u"jiajiao.db"_s);

        const Manifest declared = readManifest(archivePath);
        checkDeclaredSizes(declared);
        if (declared.isIncremental()) {
            r.basePath = findBase(archivePath, declared, options.basePath);
            r.manifest = rebuildIncremental(archivePath, declared, r.basePath, temp, restored, reporter);
        } else {
            r.manifest = rebuildFull(archivePath, declared, temp, restored, reporter);
        }
        checkRebuilt(restored, archivePath, reporter);
        if (holdsData(url, databaseUrl))
            r.safetyArchive = keepSafetyCopy(databaseUrl, archivePath, reporter);
        replaceContents(url, databaseUrl, restored, archivePath, reporter);
        r.replaced = true;
        r.ok = true;
        reporter.report(archivePath, Stage::Done);
    } catch (const Stopped &) {
        r.stopped = true;
        r.error = u"还原已停止，数据库没有改动。"_s;
    } catch (const DatabaseError &e) {
        // A server that fell silent ends with its connection cut; the silence is the reason.
        r.error = watch.tripped() ? watch.silenceText() : withReason(e.message());
        if (!r.replaced)
            r.error += u"（数据库没有改动。）"_s;
    } catch (const std::bad_alloc &) {
        r.error = u"内存不足，还原没有完成。数据库没有改动。"_s;
    }
    return r;
}

namespace
{

// The source of a copy, opened for reading: a version this program knows, nothing of someone
// else's in its schema.
void openCopySource(ScopedConnection &source, const QString &fromUrl, const DatabaseUrl &from)
{
    try {
        source.db = openDatabase(fromUrl, source.name, OpenMode::Check);
    } catch (const DatabaseError &e) {
        throw BackupError(u"源数据库出错：%1"_s.arg(withReason(e.message())));
    }
    const int version = schemaVersion(source.db);
    if (version > kSchemaVersion)
        throw BackupError(u"源数据库 %1 由较新版本的本系统使用过（结构版本 %2，本程序只认识到版本 %3），"
                          "请改用新版本的程序复制。"_s.arg(from.display())
                              .arg(version)
                              .arg(kSchemaVersion));
    const QStringList foreign = foreignSchemaObjects(source.db);
    if (!foreign.isEmpty())
        throw BackupError(u"源数据库 %1 不能复制：%2。"_s.arg(from.display(), foreignObjectsText(foreign)));
}

// The target of a copy, opened (a SQLite file made when missing) with our tables and no rows in
// them; anything else is refused.
void openCopyTarget(ScopedConnection &target, const QString &toUrl, const DatabaseUrl &to)
{
    try {
        target.db = openTarget(toUrl, target.name, true);
    } catch (const DatabaseError &e) {
        throw BackupError(u"目标数据库出错：%1"_s.arg(withReason(e.message())));
    }
    switch (holding(target.db)) {
    case Holding::Rows:
        throw BackupError(u"目标数据库 %1 不是空的，copy 不会改动它。"_s.arg(to.display()));
    case Holding::SomeTables:
        throw BackupError(u"目标数据库 %1 已有本系统的一部分数据表，copy 不会改动它。"_s.arg(to.display()));
    case Holding::Nothing:
        if (to.engine == Engine::SQLite &&
            !(target.db.tables(QSql::Tables) + target.db.tables(QSql::Views)).isEmpty())
            throw BackupError(u"目标数据库 %1 中已有别的数据表，copy 不会改动它。"_s.arg(to.display()));
        if (to.engine == Engine::SQLite)
            execute(target.db, u"PRAGMA journal_mode=WAL"_s);
        createSchema(target.db);
        break;
    case Holding::EmptyTables: {
        const QString missing = missingSchema(target.db);
        if (!missing.isEmpty())
            throw BackupError(u"目标数据库 %1 %2。"_s.arg(to.display(), missing));
        break;
    }
    }
}

bool sameDatabase(const DatabaseUrl &a, const DatabaseUrl &b)
{
    if (a.engine != b.engine)
        return false;
    if (a.engine == Engine::SQLite)
        return QFileInfo(a.path).absoluteFilePath() == QFileInfo(b.path).absoluteFilePath();
    return a.host == b.host && a.port == b.port && a.dbname == b.dbname;
}

} // namespace

void copyDatabase(const QString &fromUrl, const QString &toUrl, const ProgressFn &progress)
{
    detail::Reporter reporter(progress);
    const ServerWatch watch;
    const DatabaseUrl from = DatabaseUrl::parse(fromUrl);
    const DatabaseUrl to = DatabaseUrl::parse(toUrl);
    if (sameDatabase(from, to))
        throw BackupError(u"源数据库和目标数据库是同一个。"_s);
    const bool fileExisted = to.engine == Engine::PostgreSQL || QFileInfo::exists(to.path);
    try {
        ScopedConnection source(u"copy-from"_s);
        openCopySource(source, fromUrl, from);
        ScopedConnection target(u"copy-to"_s);
        openCopyTarget(target, toUrl, to);
        copyInto(source.db, target.db, reporter.stage(to.display(), {Stage::Begin, Stage::RowsCopied}));
        reporter.report(to.display(), Stage::Done);
    } catch (...) {
        if (!fileExisted)
            removeDatabaseFiles(to.path);
        // A server that fell silent ends with its connection cut; the silence is the reason.
        if (watch.tripped())
            throw BackupError(watch.silenceText());
        throw;
    }
}

} // namespace tavimor::backup
