// tavimor-db backup, restore and copy: the archive component on the command line, for nightly
// backups by schedule, restores, and moving a database between engines.
#include "backup.h"
#include "commands.h"
#include "databaseurl.h"
#include "failures.h"
#include "volumes.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli
{

namespace
{

using namespace tavimor::backup;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Percentages on the terminal, overwritten in place; nothing when stderr is not a terminal.
ProgressFn terminalProgress(const QString &what)
{
    // An empty ProgressFn is returned when stderr is not a terminal, so piped or logged output
    // from a scheduled run carries no carriage-return progress lines.
    if (!isatty(STDERR_FILENO))
        return {};
    // Each call rewrites one line: the leading \r moves back to its start, and the percentage is
    // padded to three characters so "  5%" fully covers an earlier wider value. A newline is
    // written only at 100; the third argument is ignored.
    return [what](const QString &, int percent, bool &) {
        err() << u"\r%1 %2%"_s.arg(what).arg(percent, 3) << (percent == 100 ? u"\n"_s : QString())
              << Qt::flush;
    };
}

// This closes a progress line a failure left unfinished, so the error starts on its own line. It
// uses the same terminal test as terminalProgress, so it writes nothing when no progress was
// shown.
void endProgressLine()
{
    if (isatty(STDERR_FILENO))
        err() << u'\n' << Qt::flush;
}

// Before each further volume on removable disks: asked on the terminal.
bool askForNextDisk(int number, const QString &path)
{
    err() << u"\n%1 请放入第 %2 张磁盘（将写入 %3），然后按回车键；输入 q 停止："_s.arg(kInsertBlankDisk)
                 .arg(number)
                 .arg(shown(path))
          << Qt::flush;
    // End of input or a read error returns false and stops the backup. A line starting with q or Q
    // also stops it, and any other line, including an empty one, goes on to the next disk.
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        return false;
    return line[0] != 'q' && line[0] != 'Q';
}

// Any mode other than "incremental" is shown as a full backup.
QString modeText(const QString &mode)
{
    return mode == u"incremental"_s ? u"增量备份"_s : u"完整备份"_s;
}

int runBackup(const Options &options)
{
    const QString archive = options.argument();
    // Without --level the name "default" is used. A name levelFromName does not know raises
    // UsageError listing the four accepted names.
    const QString levelText = options.has(u"level"_s) ? options.value(u"level"_s) : u"default"_s;
    const std::optional<Level> level = levelFromName(levelText);
    if (!level)
        throw UsageError(
            u"选项 --level 的值“%1”不对：应为 none、fastest、default、maximum 之一。"_s.arg(levelText));
    BackupSettings settings;
    settings.level = *level;
    settings.mode = options.has(u"incremental"_s) ? Mode::Incremental : Mode::Full;
    settings.title = options.has(u"title"_s)
                         ? options.value(u"title"_s)
                         : u"数据库备份日期:"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    // A --volume-size given on the command line is used as it stands, with no notice and no
    // prompt. Otherwise volumeSizeFor(archive) decides from where the archive is written, and only
    // a positive size prints the blank-disk notice.
    if (options.has(u"volume-size"_s)) {
        settings.maxVolumeSize = qint64(options.unsignedInteger(u"volume-size"_s, 0));
    } else {
        settings.maxVolumeSize = volumeSizeFor(archive);
        if (settings.maxVolumeSize > 0) {
            err() << kInsertBlankDisk << u'\n' << Qt::flush;
            // When stdin is not a terminal, nextVolume stays unset, so no prompt blocks an
            // unattended run.
            if (isatty(STDIN_FILENO))
                settings.nextVolume = askForNextDisk;
        }
    }

    const BackupResult r =
        backupDatabase(options.databaseUrl(), archive, settings, terminalProgress(u"正在备份"_s));
    // Failure is reported through r.ok and r.error rather than an exception, and the command
    // returns Failure for a non-zero exit code.
    if (!r.ok) {
        endProgressLine();
        err() << u"数据备份失败!\n%1\n"_s.arg(r.error) << Qt::flush;
        return Failure;
    }
    out() << u"数据备份成功!数据压缩率 = %1 %\n"_s.arg(r.compressionRate);
    out() << u"%1，%2 个文件，共 %3 字节（数据库 %4 字节）：\n"_s.arg(modeText(modeName(r.mode)))
                 .arg(r.files.size())
                 .arg(r.archiveSize)
                 .arg(r.databaseSize);
    for (const QString &f : r.files)
        out() << u"  "_s << shown(f) << u'\n';
    if (!r.note.isEmpty())
        out() << r.note << u'\n';
    out() << Qt::flush;
    return Success;
}

int runRestore(const Options &options)
{
    const QString url = options.databaseUrl();
    RestoreOptions restore;
    restore.basePath = options.value(u"base"_s);
    // restoreDatabase gets the archive path from the command argument and any --base path through
    // RestoreOptions.
    const RestoreResult r =
        restoreDatabase(url, options.argument(), restore, terminalProgress(u"正在还原"_s));
    if (!r.ok) {
        endProgressLine();
        err() << u"数据还原失败：%1\n"_s.arg(r.error) << Qt::flush;
        return Failure;
    }
    const Manifest &m = r.manifest;
    out() << u"数据还原成功：%1（%2，%3"_s.arg(shown(options.argument()), modeText(m.mode),
                                               m.created.toLocalTime().toString(u"yyyy-MM-dd hh:mm:ss"_s));
    if (!m.title.isEmpty())
        out() << u"，备注“%1”"_s.arg(m.title);
    out() << u"）\n"_s;
    // The base path and the safety archive come from the result and are printed only when
    // restoreDatabase filled them in.
    if (!r.basePath.isEmpty())
        out() << u"所依据的完整备份：%1\n"_s.arg(shown(r.basePath));
    if (!r.safetyArchive.isEmpty())
        out() << u"还原前的数据已保存到：%1\n"_s.arg(shown(r.safetyArchive));
    out() << u"数据库：%1\n"_s.arg(DatabaseUrl::parse(url).display()) << Qt::flush;
    return Success;
}

int runCopy(const Options &options)
{
    const QString from = options.value(u"from"_s), to = options.value(u"to"_s);
    // copyDatabase reports failure by throwing DatabaseError; the message is passed through
    // withReason before it is printed.
    try {
        copyDatabase(from, to, terminalProgress(u"正在复制"_s));
    } catch (const DatabaseError &e) {
        endProgressLine();
        err() << u"数据库复制失败：%1\n"_s.arg(withReason(e.message())) << Qt::flush;
        return Failure;
    }
    // Both URLs are printed through DatabaseUrl::display rather than as typed.
    out() << u"已把数据库 %1 复制到 %2。\n"_s.arg(DatabaseUrl::parse(from).display(),
                                                  DatabaseUrl::parse(to).display())
          << Qt::flush;
    return Success;
}

} // namespace

const Command &backupCommand()
{
    // The command, with its help text and option table, is built once on the first call and
    // returned by reference afterwards.
    static const Command command{
        {u"backup"_s,
         u"备份数据库。\n\n把数据库此刻的一致快照写成备份文件（tar + zstd，扩展名 "
         u"bck），可在数据库使用中进行，适合定时的夜间备份。\n"
         "--incremental 只备份自上次完整备份以来改变的部分（还没有完整备份时做完整备份；PostgreSQL "
         "数据库总做完整备份）。\n"
         "备份文件在软盘上时自动分卷（每卷 1400000 字节）。失败时退出码不为 0。"_s,
         {{u"database"_s, u"URL"_s, u"要备份的数据库"_s},
          {u"level"_s, u"级别"_s, u"压缩级别：none、fastest、default（默认）、maximum"_s},
          {u"incremental"_s, QString(), u"只备份增加的部分"_s},
          {u"title"_s, u"备注"_s, u"写进备份文件的备注（默认“数据库备份日期:”加今天的日期）"_s},
          {u"volume-size"_s, u"字节"_s, u"每个分卷的最大字节数（0 为不分卷）"_s}},
         u"备份文件.bck"_s},
        runBackup};
    return command;
}

const Command &restoreCommand()
{
    static const Command command{
        {u"restore"_s,
         u"从备份文件还原数据库。\n\n先完整读出并检查备份文件（增量备份还要找到它所依据的完整备份：同一文件夹"
         u"中按备份链查找，或用 --base 指定），\n"
         "再把数据库现有的数据保存为备份文件旁边的“还原前-日期-时间.bck”，然后一次替换数据库的全部内容。\n"
         "检查出任何问题时数据库不会改动。不询问，请确认数据库名无误。"_s,
         {{u"database"_s, u"URL"_s, u"要还原到的数据库"_s},
          {u"base"_s, u"完整备份.bck"_s, u"增量备份所依据的完整备份"_s}},
         u"备份文件.bck"_s},
        runRestore};
    return command;
}

const Command &copyCommand()
{
    static const Command command{
        {u"copy"_s,
         u"把整个数据库复制到另一个数据库（SQLite 文件与 PostgreSQL 之间均可）。\n\n"
         "包括隐藏的键和版本列以及编号计数器。目标是不存在的 SQLite 文件时新建它；目标数据库中已有数据时拒绝复制。"_s,
         {{u"from"_s, u"URL"_s, u"源数据库"_s, true}, {u"to"_s, u"URL"_s, u"目标数据库"_s, true}}},
        runCopy};
    return command;
}

} // namespace tavimor::cli
