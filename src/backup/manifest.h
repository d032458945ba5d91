#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tavimor::backup
{

// What an archive says about itself: its first member, manifest.json. Read without unpacking the
// rest, so a restore can find the full archive under an incremental one by its chain identity.
struct Manifest {
    static constexpr int kVersion = 1;

    int version = kVersion;
    QString title;
    QString mode;          // "full" or "incremental"
    QString requestedMode; // what was asked for (an incremental request can give a full backup)
    QString note;          // why the two differ
    QString level;         // none, fastest, default, maximum
    int zstdLevel = 0;
    QDateTime created;    // UTC
    QString source;       // where the data came from, never with a password
    QString engine;       // "sqlite" or "postgresql"
    QString chain;        // identity shared by a full backup and the incrementals taken against it
    QString baseArchive;  // incremental: file name of that full backup
    QString baseChecksum; // incremental: checksum of that full backup's database
    QString member;       // the data member: "jiajiao.db" (full) or "pages.bin" (incremental)
    qint64 databaseSize = 0;
    qint64 pageSize = 0;
    qint64 pageCount = 0;
    qint64 changedPages = 0; // incremental: pages in pages.bin
    qint64 volumeSize = 0;   // 0: one file

    bool isIncremental() const { return mode == QStringLiteral("incremental"); }
    QByteArray toJson() const;
    // Throws BackupError when the text is not a manifest of a version this program reads.
    static Manifest fromJson(const QByteArray &json);
};

// The last member, checksums.json: checksums of the manifest's bytes, of the data member, and of
// the database the archive restores to. Written last because they are computed while writing.
struct Checksums {
    QString manifest;
    QString member;
    QString database;

    QByteArray toJson() const;
    static Checksums fromJson(const QByteArray &json); // throws BackupError
};

// Member names inside the tar stream.
inline const QString kManifestMember = QStringLiteral("manifest.json");
inline const QString kDatabaseMember = QStringLiteral("jiajiao.db");
inline const QString kPagesMember = QStringLiteral("pages.bin");
inline const QString kChecksumsMember = QStringLiteral("checksums.json");

} // namespace tavimor::backup
