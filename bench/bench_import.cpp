// What a large spreadsheet costs the import in memory: the peak resident memory of
// `tavimor-db import students FILE --dry-run` on a generated CSV file of about 1 GB against the
// same on one of about 10 MB, each in a child process of its own on a new SQLite database. The
// import reads, checks and writes row by row, so the peak must hardly grow with the file.
//   bench_import --tool PATH/tavimor-db [--large-mb N] [--small-mb N] [--folder DIR]
// --large-mb defaults to TAVIMOR_BENCH_IMPORT_MB, else 1024 (a smaller figure runs it faster);
// the files and databases go to a temporary folder in DIR (default the system's) and are removed.
// Prints "import_peak_memory ratio=R goal=1.5 ok|short", R = peak(large) / peak(small).
#include "benchkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;

extern char **environ;

namespace
{

constexpr double kGoal = 1.5;

QString takeOption(QStringList &args, const QString &option, const QString &fallback)
{
    const qsizetype i = args.indexOf(option);
    if (i < 0 || i + 1 >= args.size())
        return fallback;
    const QString v = args.at(i + 1);
    args.remove(i, 2);
    return v;
}

// A student register as an agency moving from a spreadsheet would have it: every column, kept
// numbers, now and then a note over two lines, about 500 bytes a row; megabytes: the file's size.
void writeStudents(const QString &fileName, qint64 megabytes)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw DatabaseError(u"cannot write "_s + fileName);
    const qint64 want = megabytes * 1024 * 1024;
    QByteArray block =
        "\xEF\xBB\xBF编号,学生姓名,性别,学校,年级,爱好,登记日期,父亲姓名,父亲文化程度,母亲姓名,"
        "母亲文化程度,联系电话,手机号码,家庭住址,辅导科目,辅导时间,学生成绩,客户要求,老师要求,"
        "价格要求,协议,费用,资料,客户服务记录,推广员,顾问\r\n";
    static const char *const grades[] = {"初一", "初二", "初三", "高一", "高二", "高三"};
    qint64 written = 0;
    for (qint64 n = 1; written + block.size() < want; ++n) {
        block += QString::asprintf(
                     "%lld,学生%lld,%s,第%lld中学,%s,篮球、钢琴,2024-%02lld-%02lld,张%lld,本科,李%lld,"
                     "硕士,0%lld,13%09lld,北京市海淀区中关村大街%lld号院%lld单元,数学、物理,"
                     "周六上午九点到十一点,期中数学八十五分，物理七十二分,希望老师耐心细致，有经验,"
                     "女老师，师范大学在读,50元/小时,已签,%lld.50,%s,",
                     n, n, n % 2 ? "男" : "女", n % 97, grades[n % 6], n % 12 + 1, n % 28 + 1, n, n,
                     10000000 + n % 89999999, n % 1000000000, n % 300, n % 9, n % 900, "已交")
                     .toUtf8();
        block += n % 10 == 0 ? "\"第一次电话回访：满意\r\n第二次：想加课\"" : "电话回访：满意";
        block += ",王推广,赵顾问\r\n";
        if (block.size() > (1 << 20)) {
            f.write(block);
            written += block.size();
            block.clear();
        }
    }
    f.write(block);
}

// Runs the tool; its exit code and peak resident memory (MiB) as the kernel counted it.
std::pair<int, double> runTool(const QString &tool, const QStringList &arguments)
{
    QList<QByteArray> bytes{QFile::encodeName(tool)};
    for (const QString &a : arguments)
        bytes << a.toUtf8();
    QList<char *> argv;
    for (QByteArray &b : bytes)
        argv << b.data();
    argv << nullptr;
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawn(&pid, argv.first(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw DatabaseError(u"cannot start "_s + tool);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        throw DatabaseError(u"lost "_s + tool);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, double(usage.ru_maxrss) / 1024.0};
}

// The peak of a dry-run import of a generated file of that size into a new database.
double importPeak(const QString &tool, const QString &folder, qint64 megabytes)
{
    const QString csv = folder + u"/students-%1mb.csv"_s.arg(megabytes);
    const QString db = folder + u"/import-%1mb.db"_s.arg(megabytes);
    QElapsedTimer t;
    t.start();
    writeStudents(csv, megabytes);
    const double made = double(t.elapsed()) / 1000;
    if (runTool(tool, {u"init"_s, u"--database"_s, db, u"--admin-password"_s, u"bench"_s}).first != 0)
        throw DatabaseError(u"init failed"_s);
    t.restart();
    const auto [code, peak] =
        runTool(tool, {u"import"_s, u"students"_s, csv, u"--dry-run"_s, u"--database"_s, db});
    QTextStream(stderr) << QFileInfo(csv).size() / (1024 * 1024) << " MB file (made in " << made
                        << " s): dry-run import " << double(t.elapsed()) / 1000 << " s, peak " << peak
                        << " MiB\n";
    QFile::remove(csv);
    if (code != 0)
        throw DatabaseError(u"the import of %1 failed (exit %2)"_s.arg(csv).arg(code));
    return peak;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString tool = takeOption(args, u"--tool"_s, QString());
    const QString envLarge = qEnvironmentVariable("TAVIMOR_BENCH_IMPORT_MB", u"1024"_s);
    const qint64 large = takeOption(args, u"--large-mb"_s, envLarge).toLongLong();
    const qint64 small = takeOption(args, u"--small-mb"_s, u"10"_s).toLongLong();
    const QString parent = takeOption(args, u"--folder"_s, QDir::tempPath());
    if (tool.isEmpty() || !args.isEmpty() || large <= 0 || small <= 0) {
        QTextStream(stderr) << "usage: bench_import --tool PATH/tavimor-db [--large-mb N] [--small-mb N] "
                               "[--folder DIR]\n";
        return 2;
    }
    try {
        QTemporaryDir folder(parent + u"/tavimor-bench-import-XXXXXX"_s);
        if (!folder.isValid())
            throw DatabaseError(u"cannot make a folder in "_s + parent);
        const double smallPeak = importPeak(tool, folder.path(), small);
        const double largePeak = importPeak(tool, folder.path(), large);
        bench::measure("import_peak_memory", largePeak / smallPeak, kGoal);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
