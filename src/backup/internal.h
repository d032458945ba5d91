#pragma once

// What backup.cpp and restore.cpp share; not part of the component's interface.

#include "backup.h"
#include "snapshot.h"

namespace tavimor::backup::detail
{

// The points of the progress bar, in percent of the whole work, where the steps of a backup, a
// restore and a copy begin and end.
enum class Stage : int {
    Begin = 0,
    BaseRebuilt = 20,     // restore: the full archive under an incremental one read and rebuilt
    ArchiveRebuilt = 40,  // restore: the archive read whole and rebuilt into a database
    CheckingRebuilt = 41, // restore: the rebuilt database under the integrity and schema checks
    RebuiltChecked = 45,  // restore: checked; the data about to be replaced is saved next
    SafetyKept = 75,      // restore: that data saved; the replacement begins
    RowsCopied = 99,      // restore into a server, copy: every row written, the commit left
    Done = 100,
};

// A stretch of the progress bar, in percent of the whole work.
struct Span {
    int from = 0;
    int to = 100;
    constexpr Span(int from, int to) : from(from), to(to) {}
    constexpr Span(Stage from, Stage to) : from(int(from)), to(int(to)) {}
};

// How a backup divides the span it is given (the whole bar, or a part of a restore): the snapshot
// in a file takes the first kSnapshotShare percent of it, an incremental backup's comparison of
// pages the next kCompareShare, the archive the rest but its last point, which is reached once
// the archive is whole.
inline constexpr int kSnapshotShare = 45;
inline constexpr int kCompareShare = 5;

// Passes progress to the receiver when the percentage or the file changes, and turns a cleared
// continue flag into Stopped while stopping is still allowed.
class Reporter
{
public:
    explicit Reporter(const ProgressFn &fn) : m_fn(fn) {}
    void report(const QString &file, int percent);
    void report(const QString &file, Stage stage) { report(file, int(stage)); }
    void report(int percent) { report(m_file, percent); }
    // Maps (done, total) of one step onto the span.
    StepFn stage(const QString &file, Span span);
    void forbidStop() { m_stoppable = false; }

private:
    ProgressFn m_fn;
    QString m_file;
    int m_last = -1;
    bool m_stoppable = true;
};

// What a backup is for, besides the settings the user chose.
struct BackupRun {
    Span progress{Stage::Begin, Stage::Done};
    // Whether a full backup of a SQLite file keeps its page hashes for later incremental backups
    // (not for the copy of the data a restore replaces).
    bool recordChain = true;
    // The data a restore is about to replace: the database is opened without the opening checks,
    // since a damaged database must still be saved before it is replaced.
    bool forRestore = false;
};

BackupResult runBackup(const QString &databaseUrl, const QString &archivePath, const BackupSettings &settings,
                       Reporter &reporter, const BackupRun &run);

} // namespace tavimor::backup::detail
