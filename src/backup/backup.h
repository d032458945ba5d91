#pragma once

// The backup archive component: consistent snapshots of the live database written as tar + zstd
// archives (extension "bck"), full or incremental, in one file or in volumes; restore with every
// check made before anything is replaced; copying a whole database between engines.
//
// Every function here opens its own connections, so it may run on any thread (BackupJob runs it
// off the GUI thread for the backup dialog). Nothing here shows a window.

#include "backuperror.h"
#include "manifest.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavimor::backup
{

enum class Level { None, Fastest, Default, Maximum };
enum class Mode { Full, Incremental };

// The zstd level of each choice; None stores (0).
int zstdLevel(Level level);
QString levelName(Level level);                          // none, fastest, default, maximum
std::optional<Level> levelFromName(const QString &name); // the names above
QString modeName(Mode mode);                             // full, incremental

// Progress of a long piece of work: the file in work, the percentage done (0 to 100) and a
// continue flag; clearing it stops the work, and a stopped backup removes what it wrote.
using ProgressFn = std::function<void(const QString &file, int percent, bool &proceed)>;
// Asked before each further volume (2, 3, ...) of a backup onto removable disks, with the path the
// volume will get; false stops the backup.
using NextVolumeFn = std::function<bool(int number, const QString &path)>;

struct BackupSettings {
    QString title; // a note stored in the archive
    Mode mode = Mode::Full;
    Level level = Level::Default;
    qint64 maxVolumeSize = 0; // bytes per volume; 0: the archive is one file
    NextVolumeFn nextVolume;  // set: each volume is finished before the next disk is asked for
};

struct BackupResult {
    bool ok = false;
    bool stopped = false;    // the progress receiver cleared the continue flag
    QString error;           // why it failed, for the user
    Mode mode = Mode::Full;  // what was made (an incremental request can give a full backup)
    QString note;            // why the mode differs from the request, or a warning
    QStringList files;       // the volumes written, in order
    qint64 databaseSize = 0; // the snapshot's size in bytes
    qint64 archiveSize = 0;  // all volumes together
    int compressionRate = 0; // the archive's size as a whole percentage of the database's size
    QString chain;           // the chain identity shared by a full backup and its incrementals
};

// Backs up the database at databaseUrl (a SQLite file or a PostgreSQL address) into archivePath.
// Volumes after the first are named NAME.b02, NAME.b03, ... beside it. Never leaves a file that
// looks complete when it fails or is stopped.
BackupResult backupDatabase(const QString &databaseUrl, const QString &archivePath,
                            const BackupSettings &settings, const ProgressFn &progress = {});

struct RestoreOptions {
    QString basePath; // the full archive under an incremental one; empty: found by its chain identity
};

struct RestoreResult {
    bool ok = false;
    bool stopped = false;
    QString error;
    Manifest manifest;     // of the archive restored
    QString basePath;      // the full archive used under an incremental one
    QString safetyArchive; // the data replaced, saved first (empty when the database held nothing)
    bool replaced = false; // the database's contents were replaced

    // True once the contents were replaced: every cursor of the running program stands on rows that
    // may be gone. The component reopens nothing; the caller must reopen every cursor it holds.
    bool cursorsMustBeReopened() const { return replaced; }
};

// Reads the archive (and its full archive when it is incremental) whole and checks it, saves the
// database's present contents beside the archive as 还原前-yyyyMMdd-hhmmss.bck, then replaces the
// contents of the database at databaseUrl in one step. Any fault found before that step leaves the
// database exactly as it was. A SQLite file that does not exist yet is created.
RestoreResult restoreDatabase(const QString &databaseUrl, const QString &archivePath,
                              const RestoreOptions &options = {}, const ProgressFn &progress = {});

// The manifest of an archive, read from its first volume. Throws BackupError.
Manifest readManifest(const QString &archivePath);

// Copies the whole database at fromUrl to toUrl (either engine each), hidden columns and counters
// included. A SQLite target that does not exist is created; a target that holds any rows is
// refused. Throws DatabaseError / BackupError.
void copyDatabase(const QString &fromUrl, const QString &toUrl, const ProgressFn &progress = {});

} // namespace tavimor::backup
