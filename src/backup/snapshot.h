#pragma once

// SQLite files at the level of pages: the consistent snapshot of a live database through the
// online backup API, the replacement of a database's contents by a snapshot, the engine's
// integrity check, and the page hashes an incremental backup compares against.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

struct sqlite3;

namespace tavimor::backup
{

// What SQLite says of the last failure on db (of rc when there is no connection).
QString sqliteMessage(sqlite3 *db, int rc);

// A connection of our own to a SQLite file (the C API), closed when the object dies.
class SqliteFile
{
public:
    enum class Access { ReadOnly, ReadWrite, Create };
    // vfs: the name of a registered SQLite file system; null for the default one. Throws BackupError.
    SqliteFile(const QString &path, Access access, const char *vfs = nullptr);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    sqlite3 *handle() const { return m_db; }
    void exec(const char *sql); // throws BackupError
    QString path() const { return m_path; }

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
};

// (done, total) in pages or rows; the receiver throws Stopped to stop.
using StepFn = std::function<void(qint64 done, qint64 total)>;

// A read transaction of a connection, from the object's making to its end: what is read in it is
// one committed state however much other programs write meanwhile (into the WAL).
class SqliteRead
{
public:
    explicit SqliteRead(sqlite3 *db); // throws BackupError
    ~SqliteRead();
    SqliteRead(const SqliteRead &) = delete;
    SqliteRead &operator=(const SqliteRead &) = delete;

private:
    sqlite3 *m_db;
};

// Copies every page of source's main database into dest's through the online backup API, in steps
// of pagesPerStep pages, waiting while either side is busy. afterStep(rc) sees each step's result
// first (it may throw a better reason for a failure than rc gives); then step(done, total).
void copyAllPages(sqlite3 *dest, sqlite3 *source, int pagesPerStep, const std::function<void(int rc)> &afterStep,
                  const StepFn &step);

// Copies the database behind source into the new file target through the online backup API. The
// copy is read in one read transaction, so it is the committed state of one moment however much
// other programs write meanwhile.
void snapshotSqlite(sqlite3 *source, const QString &target, const StepFn &step);

// Replaces the whole contents of the SQLite database at target by the snapshot file, through the
// backup API in one write transaction. Waits for other writers up to timeoutMs.
void replaceSqliteContents(const QString &snapshot, const QString &target, int timeoutMs = 30000);

// Runs PRAGMA integrity_check; throws BackupError with its findings unless it says "ok".
void checkIntegrity(const QString &path);

// The page size written in a SQLite file's header; 0 when the file is not a SQLite database.
qint64 sqlitePageSize(const QByteArray &header);

// What an incremental backup compares against: the page hashes of the last full backup of a
// database, kept beside it (mode 0600).
struct ChainState {
    QString chain;            // the full backup's chain identity
    QString baseArchive;      // its file name
    QString databaseChecksum; // checksum of the database it holds
    qint64 pageSize = 0;
    QByteArray hashes; // 16 bytes per page

    qint64 pageCount() const { return hashes.size() / 16; }
};

QString chainStatePath(const QString &databasePath);
std::optional<ChainState> loadChainState(const QString &path);     // none when missing or damaged
void saveChainState(const QString &path, const ChainState &state); // throws BackupError

} // namespace tavimor::backup
