// tavimor-db export and import: the registers to a CSV file or an .xlsx workbook that spreadsheet
// programs open, and a spreadsheet's rows into the student or teacher register, for an agency
// moving from one.
#include "commands.h"
#include "csvexport.h"
#include "csvimport.h"
#include "numbers.h"
#include "opening.h"
#include "errors.h"
#include "tablecursor.h"

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli
{

namespace
{

// Pairs the word a user types for a register with the database table that holds it.
struct Register {
    QString name;
    QString table;
};

// Built once on the first call and shared by every later call; tableOf walks it in this order.
const QList<Register> &registers()
{
    static const QList<Register> all{
        {u"students"_s, u"客户资料表"_s},
        {u"teachers"_s, u"员工表"_s},
        {u"records"_s, u"授课记录"_s},
    };
    return all;
}

// The table of a register word; `records` only where the command takes it.
QString tableOf(const QString &word, bool recordsToo)
{
    // The word must match exactly. `records` counts only when recordsToo is set, so `import
    // records` falls through to the error that names only students and teachers.
    for (const Register &r : registers())
        if (r.name == word && (recordsToo || r.name != u"records"_s))
            return r.table;
    throw UsageError(recordsToo ? u"没有“%1”这个名册；可以导出 students、teachers 或 records。"_s.arg(word)
                                : u"没有“%1”这个名册；可以导入 students 或 teachers。"_s.arg(word));
}

// The register word and the --out value are checked before any connection is opened, so a bad word
// or an empty file name fails without touching the database.
int runExport(const Options &options)
{
    const QString table = tableOf(options.argument(), true);
    const QString fileName = options.value(u"out"_s).trimmed();
    // The value is trimmed first, so `--out "  "` is refused like an empty value.
    if (fileName.isEmpty())
        throw UsageError(u"选项 --out 的值是空的。"_s);
    // The lambda's return value becomes the command's exit code, and onConnection is handed the
    // connection name it uses.
    return onConnection(u"export"_s, [&](const QString &connection) {
        openExisting(options.databaseUrl(), connection, OpenMode::Check); // an export only reads
        TableCursor cursor(connection, table);
        cursor.open();
        if (options.has(u"filter"_s)) {
            cursor.setFilter(options.value(u"filter"_s)); // a bad filter: FilterError, said plainly
            // The filter text is set before filtering is switched on, so the cursor never filters
            // with an empty or stale condition.
            cursor.setFiltered(true);
        }
        // Progress shows only when stderr is a terminal and there are at least 5000 rows. A
        // 4999-row export, or one with stderr sent to a file, prints no carriage-return lines.
        const bool tell = isatty(STDERR_FILENO) && cursor.recordCount() >= 5000;
        // The callback always returns true. Each call rewrites one line in place with \r, and the
        // newline is added only on the final call, when done equals total.
        const csv::ExportResult r = csv::exportCursor(cursor, fileName, [tell](int done, int total) {
            if (tell)
                err() << u"\r正在导出 %1/%2"_s.arg(done).arg(total) << (done == total ? u"\n"_s : QString())
                      << Qt::flush;
            return true;
        });
        out() << u"已导出 %1 行到 %2。\n"_s.arg(r.rows).arg(fileName) << Qt::flush;
        return int(Success);
    });
}

// Argument 0 is the register word (students or teachers only) and argument 1 is the file.
// --dry-run is passed down so importFile checks every row without writing.
int runImport(const Options &options)
{
    const QString table = tableOf(options.argument(0), false);
    const QString fileName = options.argument(1);
    const bool dryRun = options.has(u"dry-run"_s);
    return onConnection(u"import"_s, [&](const QString &connection) {
        // Opened with Use rather than Check, because a real import writes rows and advances the
        // number counter.
        const QSqlDatabase db = openExisting(options.databaseUrl(), connection, OpenMode::Use);
        const csv::ImportResult r = csv::importFile(db, table, fileName, dryRun);
        for (const QString &column : r.damagedColumns)
            err() << column << u'\n';
        for (const csv::RefusedRow &l : r.refused)
            err() << u"第%1行：%2\n"_s.arg(l.row).arg(l.reason);
        // refused holds only the rows that are listed, while refusedCount counts them all. If 20
        // are listed out of 35, the note says 15 more could not be imported.
        if (r.refusedCount > r.refused.size())
            err() << u"……（只列出了前 %1 行，另有 %2 行也不能导入）\n"_s.arg(r.refused.size())
                         .arg(r.refusedCount - r.refused.size());
        // Any refused row makes the command fail, and nothing is reported as imported. When
        // columns were found damaged, the damaged-columns advice is printed instead of the row
        // count.
        if (r.refusedAny()) {
            if (!r.damagedColumns.isEmpty())
                err() << csv::damagedColumnsAdvice() << u'\n';
            else
                err() << u"%1 行中有 %2 行不能导入，整个文件都没有导入。\n"_s.arg(r.rows).arg(r.refusedCount);
            err() << Qt::flush;
            return int(Failure);
        }
        // A passing dry run reports r.rows, the rows checked; a real run reports r.imported, the
        // rows written.
        if (dryRun)
            out() << u"检查通过：%1 行都可以导入（试运行，什么也没有写入）。\n"_s.arg(r.rows);
        else
            out() << u"已导入 %1 行。\n"_s.arg(r.imported);
        out() << Qt::flush;
        return int(Success);
    });
}

} // namespace

// Built once and returned by reference. It bundles the name, the help text, the options (--out is
// flagged true) and the argument synopsis with runExport.
const Command &exportCommand()
{
    static const Command command{
        {u"export"_s,
         u"把名册写成 CSV 文件（UTF-8，带字节顺序标记）或 .xlsx 工作簿，电子表格程序可以直接打开。\n\n"
         "名册：students（学生）、teachers（老师）、records（授课记录）。每一列都写出，第一行是列名，\n"
         "日期写成 yyyy-mm-dd。文件名以 .xlsx 结尾时写成工作簿：电话、身份证号、QQ号码和编号是文字，\n"
         "电子表格程序保存后也不会丢掉开头的0；日期是日期单元格；第一行冻结并带筛选。\n"
         "--filter 的写法和查询的过滤条件相同，例如 \"性别='女' and 年级='初一'\"。"_s,
         {{u"out"_s, u"文件.csv|文件.xlsx"_s, u"要写入的文件（扩展名决定格式）"_s, true},
          {u"filter"_s, u"条件"_s, u"只导出满足条件的行"_s},
          {u"database"_s, u"URL"_s, u"导出的数据库"_s}},
         u"<名册>"_s},
        runExport};
    return command;
}

// The help text has kLargestNumber filled into its %1, so the stated upper limit for numbers taken
// from the file follows that constant.
const Command &importCommand()
{
    static const Command command{
        {u"import"_s,
         u"把 CSV 文件（UTF-8）或 .xlsx 工作簿（第一张工作表）的行导入学生或老师名册。\n"
         "整个文件一次导入，有一行不能导入就什么也不写。\n\n"
         "名册：students（学生）、teachers（老师）。第一行是列名，行号和电子表格程序里的行号相同。\n"
         "文件里的编号没有人用时照用（最大 %1），计数器随后越过最大的编号；\n"
         "编号空着时由计数器分配；已被使用的编号拒绝该行。日期（2012-05-31、2012-5-31 或 2012/05/31）、\n"
         "金额和只能是数字的字段都会检查；电话号码被电子表格软件去掉了开头的0、号码被写成科学计数法的\n"
         "CSV 文件整个拒绝。必填字段不检查，下拉列表不会增加。文件一行一行地读入，再大也不占很多内存。"_s.arg(
             kLargestNumber),
         {{u"dry-run"_s, QString(), u"只检查，不写入"_s}, {u"database"_s, u"URL"_s, u"导入的数据库"_s}},
         u"<名册> <文件.csv|文件.xlsx>"_s,
         2},
        runImport};
    return command;
}

} // namespace tavimor::cli
