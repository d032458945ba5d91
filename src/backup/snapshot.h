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

// A connection of our own to a SQLite file (the C API), closed when the object dies.
class SqliteFile
{
public:
    enum class Access { ReadOnly, ReadWrite, Create };
    SqliteFile(const QString &path, Access access); // throws BackupError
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
