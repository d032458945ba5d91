#pragma once

// What backup.cpp and restore.cpp share; not part of the component's interface.

#include "backup.h"
#include "snapshot.h"

namespace tavimor::backup::detail
{

// Passes progress to the receiver when the percentage or the file changes, and turns a cleared
// continue flag into Stopped while stopping is still allowed.
class Reporter
{
public:
    explicit Reporter(const ProgressFn &fn) : m_fn(fn) {}
    void report(const QString &file, int percent);
    void report(int percent) { report(m_file, percent); }
    // Maps (done, total) of one stage onto [from, to].
    StepFn stage(const QString &file, int from, int to);
    void forbidStop() { m_stoppable = false; }

private:
    ProgressFn m_fn;
    QString m_file;
    int m_last = -1;
    bool m_stoppable = true;
};

// A backup with the chain state left alone when recordChain is false (the copy of the data a
// restore replaces), and the database opened without the opening checks when forRestore is set (a
// damaged database must still be saved before a restore replaces it).
BackupResult runBackup(const QString &databaseUrl, const QString &archivePath, const BackupSettings &settings,
                       Reporter &reporter, int from, int to, bool recordChain, bool forRestore);

} // namespace tavimor::backup::detail
