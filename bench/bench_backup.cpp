// bench_backup --database FILE [--repeat N] [--levels FROM-TO] [--sample MB] [--only PART,…]
//
// The backup component on a large SQLite database (made with `tavimor-db demo`), on a copy of it in
// a temporary folder, against the zstd command in the same run:
//   fastest      - a full backup at "最快速度" vs `zstd -1` on the same file: throughput ratio
//   levels       - time, size and compression rate of each of the four levels
//   zstd levels  - libzstd alone with two workers at levels FROM..TO (default 9-19) on a sample of
//                  the file (default 64 MB in 16 pieces spread over it), with the time the whole
//                  file would take: what "最大压缩比" is chosen from
//   incremental  - after adding 1,000 students: the incremental archive against the full one
// --only runs the parts named, joined by commas: fastest, levels, zstd, incremental. The last
// line (of a whole run) is
//   fastest_ratio=… incremental_ratio=…   (goals: >= 0.80 and <= 0.05)
// followed by a line per measure of the parts run.
#include "backup.h"
#include "benchkit.h"
#include "databaseurl.h"
#include "numbers.h"
#include "opening.h"
#include "sqldialect.h"
#include "statements.h"
#include "errors.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <zstd.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::backup;
using tavimor::bench::median;

namespace
{

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

double seconds(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

qint64 sizeOf(const QStringList &files)
{
    qint64 n = 0;
    for (const QString &f : files)
        n += QFileInfo(f).size();
    return n;
}

void runZstd(const QStringList &args)
{
    QProcess p;
    p.start(u"zstd"_s, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw DatabaseError(u"zstd failed: "_s + QString::fromUtf8(p.readAllStandardError()) +
                            p.errorString());
}

BackupResult runBackup(const QString &db, const QString &archive, Level level, Mode mode = Mode::Full)
{
    BackupSettings s;
    s.level = level;
    s.mode = mode;
    s.title = u"bench"_s;
    const BackupResult r = backupDatabase(db, archive, s);
    if (!r.ok)
        throw DatabaseError(r.error);
    return r;
}

// libzstd alone on the whole file, as the component compresses: two workers, content checksum.
qint64 zstdSize(const QByteArray &data, int level)
{
    ZSTD_CCtx *ctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(ctx, ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(ctx, ZSTD_c_nbWorkers, 2);
    std::vector<char> buffer(ZSTD_CStreamOutSize());
    ZSTD_inBuffer in{data.constData(), size_t(data.size()), 0};
    qint64 total = 0;
    size_t left;
    do {
        ZSTD_outBuffer o{buffer.data(), buffer.size(), 0};
        left = ZSTD_compressStream2(ctx, &o, &in, ZSTD_e_end);
        if (ZSTD_isError(left))
            throw DatabaseError(QString::fromLatin1(ZSTD_getErrorName(left)));
        total += qint64(o.pos);
    } while (left != 0);
    ZSTD_freeCCtx(ctx);
    return total;
}

void addStudents(const QString &url, int count)
{
    const QString conn = u"bench-add"_s;
    {
        const QSqlDatabase db = openDatabase(url, conn);
        const SqlDialect d = SqlDialect::of(db);
        Transaction tx(db);
        for (int i = 0; i < count; ++i) {
            const qint64 n = issueNumber(db, u"S"_s);
            execute(
                db,
                u"INSERT INTO \"客户资料表\" (\"编号\", \"学生姓名\", \"性别\", \"学校\", \"年级\", "
                u"\"登记日期\", "
                "\"联系电话\", \"家庭住址\", \"辅导科目\", \"价格要求\", \"费用\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {QString::number(n), u"新学生%1"_s.arg(i), i % 2 ? u"男"_s : u"女"_s,
                 u"第%1中学"_s.arg(i % 40), u"初二"_s, d.toStorage(ColumnKind::Date, QDate::currentDate()),
                 u"0108%1"_s.arg(1000000 + i), u"北京市海淀区学院路%1号"_s.arg(i), u"数学|英语"_s,
                 u"30元/小时"_s, 300.0});
        }
        tx.commit();
    }
    closeDatabase(conn);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    auto option = [&](const QString &name, const QString &fallback) {
        const qsizetype i = args.indexOf(name);
        if (i < 0 || i + 1 >= args.size())
            return fallback;
        const QString v = args.at(i + 1);
        args.remove(i, 2);
        return v;
    };
    const int repeat = std::max(1, option(u"--repeat"_s, u"3"_s).toInt());
    const QStringList levels = option(u"--levels"_s, u"9-19"_s).split(u'-');
    const QStringList only = option(u"--only"_s, QString()).split(u',', Qt::SkipEmptyParts);
    const auto part = [&](const char *name) {
        return only.isEmpty() || only.contains(QLatin1StringView(name));
    };
    const qint64 sampleBytes = std::max<qint64>(1, option(u"--sample"_s, u"64"_s).toLongLong()) << 20;
    if (!args.contains(u"--database"_s) || levels.size() != 2) {
        QTextStream(stderr)
            << "usage: bench_backup --database FILE [--repeat N] [--levels FROM-TO] [--only PART,…]\n";
        return 2;
    }

    try {
        const DatabaseUrl source = DatabaseUrl::parse(resolveDatabaseUrl(args));
        if (source.engine != Engine::SQLite)
            throw DatabaseError(u"bench_backup compares with the zstd command and needs a SQLite file"_s);
        QTemporaryDir dir(QFileInfo(source.path).absolutePath() + u"/bench-backup-XXXXXX"_s);
        if (!dir.isValid())
            throw DatabaseError(dir.errorString());
        // A copy of its own: the backups write their chain state beside it, the last part adds students.
        const QString db = dir.filePath(u"jiajiao.db"_s);
        {
            const BackupResult r = runBackup(source.path, dir.filePath(u"copy.bck"_s), Level::None);
            RestoreResult rr = restoreDatabase(db, dir.filePath(u"copy.bck"_s));
            if (!rr.ok)
                throw DatabaseError(rr.error);
            QFile::remove(dir.filePath(u"copy.bck"_s));
            out() << "database: " << source.display() << ", " << Qt::fixed << qSetRealNumberPrecision(1)
                  << mb(r.databaseSize) << " MB; " << repeat << " runs\n";
        }
        const qint64 size = QFileInfo(db).size();
        QFile::copy(db, dir.filePath(u"raw.db"_s)); // warms the page cache too

        // Fastest against zstd -1.
        double fastestRatio = 0;
        if (part("fastest")) {
            QList<double> ref, ours;
            for (int i = 0; i < repeat; ++i) {
                ref << seconds([&] {
                    runZstd({u"-1"_s, u"-q"_s, u"-f"_s, db, u"-o"_s, dir.filePath(u"ref.zst"_s)});
                });
                ours << seconds([&] { runBackup(db, dir.filePath(u"fastest.bck"_s), Level::Fastest); });
            }
            const qint64 refSize = QFileInfo(dir.filePath(u"ref.zst"_s)).size();
            fastestRatio = median(ref) / median(ours);
            out() << qSetRealNumberPrecision(2) << "zstd -1:   " << median(ref) << " s, " << mb(refSize)
                  << " MB, " << mb(size) / median(ref) << " MB/s\n";
            out() << "最快速度:  " << median(ours) << " s, " << mb(sizeOf({dir.filePath(u"fastest.bck"_s)}))
                  << " MB, " << mb(size) / median(ours) << " MB/s (throughput " << fastestRatio
                  << "x of zstd -1)\n"
                  << Qt::flush;
        }

        // Each level.
        if (part("levels")) {
            for (Level level : {Level::None, Level::Fastest, Level::Default, Level::Maximum}) {
                BackupResult r;
                const double t = seconds([&] { r = runBackup(db, dir.filePath(u"level.bck"_s), level); });
                out() << qSetRealNumberPrecision(2) << "level " << levelName(level).leftJustified(8)
                      << " (zstd " << zstdLevel(level) << "): " << t << " s, " << mb(r.archiveSize)
                      << " MB, 压缩率 " << r.compressionRate << " %\n"
                      << Qt::flush;
            }
            QFile::remove(dir.filePath(u"level.bck"_s));
        }

        // libzstd levels for the choice of the maximum.
        if (part("zstd")) {
            QFile raw(dir.filePath(u"raw.db"_s));
            if (!raw.open(QIODevice::ReadOnly))
                throw DatabaseError(raw.errorString());
            QByteArray data;
            constexpr int kPieces = 16;
            const qint64 piece = std::min(sampleBytes, size) / kPieces;
            for (int i = 0; i < kPieces; ++i) {
                raw.seek((size - piece) / (kPieces - 1) * i);
                data += raw.read(piece);
            }
            out() << "sample: " << mb(data.size()) << " MB in " << kPieces << " pieces\n";
            for (int level = levels.at(0).toInt(); level <= levels.at(1).toInt(); ++level) {
                qint64 compressed = 0;
                const double t = seconds([&] { compressed = zstdSize(data, level); });
                out() << qSetRealNumberPrecision(2) << "zstd level " << level
                      << " (2 workers): " << 100.0 * double(compressed) / double(data.size()) << " %, "
                      << qSetRealNumberPrecision(1) << mb(data.size()) / t << " MB/s, whole file in about "
                      << t * double(size) / double(data.size()) << " s\n"
                      << Qt::flush;
            }
        }

        // Incremental after 1,000 new students.
        double incrementalRatio = 0;
        if (part("incremental")) {
            const BackupResult full = runBackup(db, dir.filePath(u"full.bck"_s), Level::Default);
            addStudents(db, 1000);
            const BackupResult inc =
                runBackup(db, dir.filePath(u"inc.bck"_s), Level::Default, Mode::Incremental);
            if (inc.mode != Mode::Incremental)
                throw DatabaseError(u"the incremental request gave a full backup: "_s + inc.note);
            incrementalRatio = double(inc.archiveSize) / double(full.archiveSize);
            out() << qSetRealNumberPrecision(2) << "full:        " << mb(full.archiveSize) << " MB\n";
            out() << qSetRealNumberPrecision(5) << "incremental: " << mb(inc.archiveSize)
                  << " MB after 1000 students (" << incrementalRatio << " of the full archive)\n";
        }
        out() << qSetRealNumberPrecision(2) << "fastest_ratio=" << fastestRatio << qSetRealNumberPrecision(5)
              << " incremental_ratio=" << incrementalRatio << Qt::endl;
        if (part("fastest"))
            bench::measure("backup_fastest", fastestRatio, 0.8, bench::Goal::AtLeast);
        if (part("incremental"))
            bench::measure("backup_incremental", incrementalRatio, 0.05);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << "bench_backup: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
