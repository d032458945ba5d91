/*
 * Writes an archive's Manifest and Checksums as indented JSON and reads them back. fromJson checks
 * the format tag and the version range first, then checks the fields against each other, and
 * throws BackupError with a message that names the fault. Numeric fields that are missing read as
 * -1, so the range checks reject them. The fields an incremental archive needs are written only
 * for one, and they are checked only when the mode read is incremental.
 */
#include "manifest.h"

#include "backuperror.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::backup
{

// A JSON object without this exact tag is refused as an archive of some other program.
static const QString kFormat = u"tavimor-backup"_s;

QByteArray Manifest::toJson() const
{
    QJsonObject o;
    o[u"format"_s] = kFormat;
    o[u"version"_s] = version;
    o[u"title"_s] = title;
    o[u"mode"_s] = mode;
    o[u"requested_mode"_s] = requestedMode;
    // Left out when empty; fromJson reads a missing note as empty, so writing and reading it back
    // gives the same value.
    if (!note.isEmpty())
        o[u"note"_s] = note;
    o[u"level"_s] = level;
    o[u"zstd_level"_s] = zstdLevel;
    // Stored in UTC, ISO form; fromJson reads it back with Qt::ISODate.
    o[u"created"_s] = created.toUTC().toString(Qt::ISODate);
    o[u"source"_s] = source;
    o[u"engine"_s] = engine;
    o[u"chain"_s] = chain;
    // A full manifest leaves these out; reading then yields empty strings and -1, which are
    // checked only for incremental mode.
    if (isIncremental()) {
        o[u"base_archive"_s] = baseArchive;
        o[u"base_checksum"_s] = baseChecksum;
        o[u"changed_pages"_s] = changedPages;
    }
    o[u"member"_s] = member;
    o[u"database_size"_s] = databaseSize;
    o[u"page_size"_s] = pageSize;
    o[u"page_count"_s] = pageCount;
    o[u"volume_size"_s] = volumeSize;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

static void require(bool condition, const QString &what)
{
    if (!condition)
        throw BackupError(u"备份文件的说明（manifest.json）有误：%1。"_s.arg(what));
}

Manifest Manifest::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    require(!doc.isNull() && doc.isObject(), u"不是有效的 JSON"_s);
    const QJsonObject o = doc.object();
    if (o.value(u"format"_s).toString() != kFormat)
        throw BackupError(u"这不是本系统的备份文件。"_s);
    Manifest m;
    m.version = o.value(u"version"_s).toInt(-1);
    // Anything above kVersion is refused rather than read with rules that may not fit; a missing
    // version reads as -1 and is refused too.
    if (m.version < 1 || m.version > kVersion)
        throw BackupError(u"备份文件的格式版本 %1 是更新版本的程序写的，本程序无法读取。"_s.arg(m.version));
    m.title = o.value(u"title"_s).toString();
    m.mode = o.value(u"mode"_s).toString();
    m.requestedMode = o.value(u"requested_mode"_s).toString();
    m.note = o.value(u"note"_s).toString();
    m.level = o.value(u"level"_s).toString();
    m.zstdLevel = o.value(u"zstd_level"_s).toInt();
    m.created = QDateTime::fromString(o.value(u"created"_s).toString(), Qt::ISODate);
    m.source = o.value(u"source"_s).toString();
    m.engine = o.value(u"engine"_s).toString();
    m.chain = o.value(u"chain"_s).toString();
    m.baseArchive = o.value(u"base_archive"_s).toString();
    m.baseChecksum = o.value(u"base_checksum"_s).toString();
    // toInteger(-1) turns an absent or non-numeric value into -1, which the checks below then
    // reject.
    m.changedPages = o.value(u"changed_pages"_s).toInteger(-1);
    m.member = o.value(u"member"_s).toString();
    m.databaseSize = o.value(u"database_size"_s).toInteger(-1);
    m.pageSize = o.value(u"page_size"_s).toInteger(-1);
    m.pageCount = o.value(u"page_count"_s).toInteger(-1);
    m.volumeSize = o.value(u"volume_size"_s).toInteger(-1);

    require(m.mode == u"full"_s || m.mode == u"incremental"_s, u"备份模式“%1”未知"_s.arg(m.mode));
    require(!m.chain.isEmpty(), u"缺少备份链标识"_s);
    // The data member's name must agree with the mode: the pages member for incremental, the
    // database member for full.
    require(m.member == (m.isIncremental() ? kPagesMember : kDatabaseMember),
            u"数据成员“%1”不对"_s.arg(m.member));
    // A power of two from 512 to 65536: 4096 & 4095 is 0 and passes; 3000 & 2999 is not 0 and
    // fails.
    require(m.pageSize >= 512 && m.pageSize <= 65536 && (m.pageSize & (m.pageSize - 1)) == 0,
            u"页大小 %1 不对"_s.arg(m.pageSize));
    // The size must equal pages × page size exactly; 10 pages of 4096 bytes must give 40960.
    require(m.pageCount >= 1 && m.databaseSize == m.pageCount * m.pageSize, u"数据库大小不对"_s);
    // 0 is allowed: the archive is then one file.
    require(m.volumeSize >= 0, u"分卷大小不对"_s);
    if (m.isIncremental())
        require(!m.baseChecksum.isEmpty() && m.changedPages >= 0 && m.changedPages <= m.pageCount,
                u"增量备份的依据不完整"_s);
    return m;
}

QByteArray Checksums::toJson() const
{
    QJsonObject o;
    o[u"manifest"_s] = manifest;
    o[u"member"_s] = member;
    o[u"database"_s] = database;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

Checksums Checksums::fromJson(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Unlike the manifest, no format or version check is made here; only the object's shape is
    // checked.
    if (doc.isNull() || !doc.isObject())
        throw BackupError(u"备份文件的校验和（checksums.json）已损坏。"_s);
    const QJsonObject o = doc.object();
    Checksums c{o.value(u"manifest"_s).toString(), o.value(u"member"_s).toString(),
                o.value(u"database"_s).toString()};
    // Every one of the three checksums must be present and non-empty.
    if (c.manifest.isEmpty() || c.member.isEmpty() || c.database.isEmpty())
        throw BackupError(u"备份文件的校验和（checksums.json）不完整。"_s);
    return c;
}

} // namespace tavimor::backup
