/*
 * Works with SQLite files through the C API and turns every failure into a BackupError that names
 * the file with native separators. SqliteFile owns one connection and SqliteRead holds a read
 * transaction on one. snapshotSqlite pins the source with SqliteRead, creates the target and
 * drives copyAllPages over the backup API. replaceSqliteContents copies a snapshot back over a
 * live database in one step, waiting for writers. The chain state file is a QDataStream record
 * followed by a 16-byte checksum of that record, and loading verifies the checksum before parsing.
 */
#include "snapshot.h"

#include "databasefile.h"
#include "opening.h"

#include "archivestream.h"
#include "backuperror.h"
#include "failures.h"
#include "outputfile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::backup
{

static QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString sqliteMessage(sqlite3 *db, int rc)
{
    // sqlite3_errmsg needs a connection, so when open failed without one the static text for rc is
    // used; a null message also falls back to it.
    const char *m = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return QString::fromUtf8(m ? m : sqlite3_errstr(rc));
}

// Whether the failure rc of a connection was one of writing its file.
static bool writeFailed(sqlite3 *db, int rc)
{
    // A full disk shows in rc itself; the other write failures show only in the connection's
    // extended code.
    if (rc == SQLITE_FULL)
        return true;
    const int extended = sqlite3_extended_errcode(db);
    return extended == SQLITE_IOERR_WRITE || extended == SQLITE_IOERR_FSYNC ||
           extended == SQLITE_IOERR_TRUNCATE;
}

// Why the file of the connection could not be written. SQLite calls a full disk SQLITE_FULL and
// keeps no error number with it.
static QString sqliteWriteReason(sqlite3 *db, int rc)
{
    // For SQLITE_FULL the reason is built from ENOSPC, since sqlite3_system_errno holds no number
    // for it.
    return fileWriteReason(rc == SQLITE_FULL ? ENOSPC : sqlite3_system_errno(db), sqliteMessage(db, rc));
}

SqliteFile::SqliteFile(const QString &path, Access access, const char *vfs) : m_path(path)
{
    // NOMUTEX means SQLite does not serialise calls on this connection, so one SqliteFile must be
    // used from one thread at a time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (access) {
    case Access::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Access::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Access::Create: {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        // A new file is readable by its owner only (SQLite gives its journals the same mode).
        QFile made(path);
        // NewOnly leaves an existing file untouched; the result is not checked, so any failure
        // shows up from sqlite3_open_v2 below.
        made.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        break;
    }
    }
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, vfs);
    if (rc != SQLITE_OK) {
        const QString m = sqliteMessage(m_db, rc);
        // A failed open can still return a handle; it is closed here because the destructor does
        // not run for a constructor that throws.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw BackupError(u"无法打开 %1：%2"_s.arg(shown(path), m));
    }
    // Statements wait up to kBusyTimeoutMs for other connections' locks before returning
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(m_db);
}

void SqliteFile::exec(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message from sqlite3_exec is preferred and must be freed with sqlite3_free.
        const QString m = error ? QString::fromUtf8(error) : sqliteMessage(m_db, rc);
        sqlite3_free(error);
        throw BackupError(u"%1：%2"_s.arg(shown(m_path), m));
    }
}

// ---------------------------------------------------------------------------------- snapshot

SqliteRead::SqliteRead(sqlite3 *db) : m_db(db)
{
    char *error = nullptr;
    // BEGIN alone is deferred and takes no lock; reading sqlite_master starts the read now, so the
    // state seen is fixed at construction.
    if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, &error) !=
        SQLITE_OK) {
        const QString m = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        throw BackupError(u"无法读取数据库：%1"_s.arg(m));
    }
}

SqliteRead::~SqliteRead()
{
    // The result is ignored because a destructor cannot throw.
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

void copyAllPages(sqlite3 *dest, sqlite3 *source, int pagesPerStep,
                  const std::function<void(int rc)> &afterStep, const StepFn &step)
{
    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup)
        throw BackupError(u"无法开始备份：%1"_s.arg(sqliteMessage(dest, SQLITE_ERROR)));
    // Finishes the backup if a throw, including one from afterStep or step, leaves the loop, so
    // the locks on both sides are released.
    struct Finish {
        sqlite3_backup *b;
        ~Finish()
        {
            if (b)
                sqlite3_backup_finish(b);
        }
    } finish{backup};

    while (true) {
        const int rc = sqlite3_backup_step(backup, pagesPerStep);
        // Busy or locked steps are retried every 20 ms with no limit, and neither callback sees
        // them.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            QThread::msleep(20);
            continue;
        }
        if (afterStep)
            afterStep(rc);
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            throw BackupError(u"备份数据库时出错：%1"_s.arg(QString::fromUtf8(sqlite3_errstr(rc))));
        // The page count is known only after a step. For example, with total 1000 and 600
        // remaining, step gets (400, 1000).
        const qint64 total = sqlite3_backup_pagecount(backup);
        if (step)
            step(total - sqlite3_backup_remaining(backup), total);
        if (rc == SQLITE_DONE)
            break;
    }
    const int rc = sqlite3_backup_finish(backup);
    // Cleared so the guard does not finish the backup a second time.
    finish.b = nullptr;
    if (rc != SQLITE_OK)
        throw BackupError(u"备份数据库时出错：%1"_s.arg(sqliteMessage(dest, rc)));
}

void snapshotSqlite(sqlite3 *source, const QString &target, const StepFn &step)
{
    // One read transaction around all steps: the backup then reads one committed state, and other
    // programs' writes (into the WAL) neither disturb nor restart it.
    const SqliteRead read(source);
    SqliteFile dest(target, SqliteFile::Access::Create);
    // A scratch file: no journal, no syncing.
    dest.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    // Steps of 4096 pages let step report progress and throw Stopped between steps.
    copyAllPages(
        dest.handle(), source, 4096,
        [&](int rc) {
            // Only write failures on the destination get a message naming the temporary file; any
            // other error falls through to the generic one in copyAllPages.
            if (rc != SQLITE_OK && rc != SQLITE_DONE && writeFailed(dest.handle(), rc))
                throw BackupError(
                    u"无法写入临时文件 %1：%2"_s.arg(shown(target), sqliteWriteReason(dest.handle(), rc)));
        },
        step);
}

void replaceSqliteContents(const QString &snapshot, const QString &target, int timeoutMs)
{
    SqliteFile src(snapshot, SqliteFile::Access::ReadOnly);
    SqliteFile dest(target, SqliteFile::Access::ReadWrite);
    sqlite3_backup *backup = sqlite3_backup_init(dest.handle(), "main", src.handle(), "main");
    if (!backup)
        throw BackupError(
            u"无法写入数据库 %1：%2"_s.arg(shown(target), sqliteMessage(dest.handle(), SQLITE_ERROR)));
    int waited = 0;
    int rc;
    // All pages in one step: one write transaction on the target, so it is replaced whole or not at all.
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        // With timeoutMs 30000 the loop waits at most 600 times 50 ms, then leaves with rc still
        // busy.
        if (waited >= timeoutMs)
            break;
        QThread::msleep(50);
        waited += 50;
    }
    // Finished on every path before the checks, so the target's lock is released and an incomplete
    // step leaves it unchanged.
    const int finishRc = sqlite3_backup_finish(backup);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw BackupError(
            u"数据库 %1 正被其他程序写入，等待 %2 秒后仍无法还原。数据库没有改动。"_s.arg(shown(target))
                .arg(timeoutMs / 1000));
    if (rc == SQLITE_READONLY)
        throw BackupError(
            u"无法写入数据库 %1（文件只读，或页大小与备份不同）。数据库没有改动。"_s.arg(shown(target)));
    if (rc != SQLITE_DONE || finishRc != SQLITE_OK)
        throw BackupError(u"无法写入数据库 %1：%2"_s.arg(
            shown(target), writeFailed(dest.handle(), rc) ? sqliteWriteReason(dest.handle(), rc)
                                                          : sqliteMessage(dest.handle(), rc)));
}

void checkIntegrity(const QString &path)
{
    SqliteFile db(path, SqliteFile::Access::ReadWrite);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK)
        throw BackupError(u"备份中的数据库无法检查：%1"_s.arg(sqliteMessage(db.handle(), SQLITE_ERROR)));
    QStringList lines;
    int rc;
    // Collects at most 10 findings; the loop then stops with rc still SQLITE_ROW, which the check
    // below accepts.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW && lines.size() < 10)
        lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw BackupError(u"备份中的数据库已损坏：%1"_s.arg(sqliteMessage(db.handle(), rc)));
    // Passes only when the single row is exactly "ok"; an empty result fails too.
    if (lines != QStringList{u"ok"_s})
        throw BackupError(u"备份中的数据库没有通过完整性检查：%1"_s.arg(lines.join(u"；"_s)));
}

qint64 sqlitePageSize(const QByteArray &header)
{
    const std::optional<SqliteHeader> h = SqliteHeader::parse(header);
    return h ? h->pageSize : 0;
}

// ------------------------------------------------------------------------------- chain state

static const QByteArray kStateMagic = QByteArrayLiteral("TAVIMOR-BACKUP-STATE-1");

QString chainStatePath(const QString &databasePath)
{
    // For example, "/data/app.db" keeps its state in "/data/app.db.bck-state".
    return databasePath + u".bck-state"_s;
}

std::optional<ChainState> loadChainState(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray all = f.readAll();
    // The last 16 bytes check everything before them.
    if (all.size() < 16 || Checksum::raw(all.constData(), all.size() - 16) != all.right(16))
        return std::nullopt;
    QDataStream in(all.left(all.size() - 16));
    QByteArray magic;
    ChainState s;
    in >> magic >> s.chain >> s.baseArchive >> s.databaseChecksum >> s.pageSize >> s.hashes;
    // Also rejects an empty chain, a page size that is not positive, and hashes that are not whole
    // 16-byte entries.
    if (in.status() != QDataStream::Ok || magic != kStateMagic || s.chain.isEmpty() || s.pageSize <= 0 ||
        s.hashes.size() % 16 != 0)
        return std::nullopt;
    return s;
}

void saveChainState(const QString &path, const ChainState &state)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        // The field order must match the reads in loadChainState.
        out << kStateMagic << state.chain << state.baseArchive << state.databaseChecksum << state.pageSize
            << state.hashes;
    }
    // The stream is finished at the closing brace, so the checksum covers the whole body and sits
    // after it.
    body += Checksum::raw(body.constData(), body.size());
    writeWholeFile(path, body, u"无法保存增量备份所需的记录 %1"_s.arg(shown(path)));
}

} // namespace tavimor::backup
