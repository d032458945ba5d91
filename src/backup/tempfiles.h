#pragma once

// Temporary copies of a database (a snapshot before it is compressed, an archive rebuilt before it
// replaces anything, a volume before it gets its name) hold the agency's data in clear: readable by
// their owner only, and marked with the process that owns them and a lock it holds while it lives,
// so that what a killed backup or restore left behind is found and removed by the next one.

#include <QString>

namespace tavimor::backup
{

// A folder $TMPDIR/PREFIX<pid>-XXXXXX (mode 0700) holding the lock file its owner holds; removed
// with what it holds when the object dies.
class PrivateTempDir
{
public:
    explicit PrivateTempDir(const QString &prefix); // "tavimor-backup-"
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir &) = delete;
    PrivateTempDir &operator=(const PrivateTempDir &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const;

private:
    QString m_path;
    QString m_error;
    int m_lock = -1;
};

// Holds an exclusive lock on an open file for as long as it stays open; false when another holds it.
bool lockOpenFile(int fd);

// Removes the folders of PrivateTempDir under $TMPDIR whose lock nobody holds and whose process is
// gone. Never one whose owner lives.
void removeStaleTempDirs();

// Removes the volumes in `folder` that a backup was writing under a temporary name
// (NAME.bck.tmp-PID-X, NAME.b02.tmp-PID-X) when it was killed: lock free, process gone.
void removeStaleVolumes(const QString &folder);

// A temporary volume name for finalPath that carries this process's id.
QString temporaryVolumeName(const QString &finalPath, const QString &unique);

} // namespace tavimor::backup
