// tavimor-db receipt, statement, statements: the printed receipt and monthly statements as PDF files.
#include "accounts.h"
#include "commands.h"
#include "errors.h"
#include "pdfoutput.h"
#include "printedmoney.h"
#include "receipt.h"
#include "statement.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli
{

namespace
{

// The value is trimmed before use, so an --out made only of spaces is refused here as empty.
QString outOption(const Options &options)
{
    const QString fileName = options.value(u"out"_s).trimmed();
    if (fileName.isEmpty())
        throw UsageError(u"选项 --out 的值是空的。"_s);
    return fileName;
}

// Appending -01 turns the month text into its first day. The seven-character check together with a
// valid date means only the exact YYYY-MM shape passes.
QDate monthOption(const Options &options)
{
    const QString text = options.value(u"month"_s).trimmed();
    const QDate first = QDate::fromString(text + u"-01"_s, Qt::ISODate);
    if (text.size() != 7 || !first.isValid())
        throw UsageError(u"--month 的月份“%1”不正确，应写作 YYYY-MM。"_s.arg(options.value(u"month"_s)));
    return first;
}

// A failed PDF write is thrown as DatabaseError, not MoneyError, so the catch blocks in the run
// functions let it through. main then prints its message and returns Failure.
void write(const report::PrintJob &job, const QString &fileName)
{
    const report::OutputResult written = report::writePdf(job.pages(), fileName, job.title());
    if (!written.ok)
        throw DatabaseError(written.error);
}

// The receipt number and the output name are both checked before any connection opens. A
// MoneyError from reading the sheet is caught below, printed and turned into Failure.
int runReceipt(const Options &options)
{
    bool ok = false;
    const qint64 number = options.value(u"number"_s).trimmed().toLongLong(&ok);
    if (!ok || number <= 0)
        throw UsageError(u"--number 应是收据号。"_s);
    const QString fileName = outOption(options);
    try {
        return onConnection(u"receipt"_s, [&](const QString &connection) {
            const QSqlDatabase db =
                openExisting(options.databaseUrl(), connection, OpenMode::Check); // only reads
            const money::ReceiptSheet sheet = money::ReceiptSheet::read(db, number);
            write(sheet, fileName);
            out() << u"已写入 %1：%2%3。\n"_s.arg(fileName, sheet.title(),
                                                  sheet.receipt().voided ? u"（已作废）"_s : QString())
                  << Qt::flush;
            return int(Success);
        });
    } catch (const money::MoneyError &e) {
        err() << e.message() << u'\n' << Qt::flush;
        return Failure;
    }
}

// The same either-student-or-teacher rule as the ledger applies. The month and output name are
// checked before the database opens, and !student asks StatementSheet::read for a teacher
// statement.
int runStatement(const Options &options)
{
    const bool student = options.has(u"student"_s);
    if (student == options.has(u"teacher"_s))
        throw UsageError(u"请给出 --student 编号 或 --teacher 编号（只给一个）。"_s);
    const QString number = options.value(student ? u"student"_s : u"teacher"_s).trimmed();
    const QDate month = monthOption(options);
    const QString fileName = outOption(options);
    try {
        return onConnection(u"statement"_s, [&](const QString &connection) {
            const QSqlDatabase db = openExisting(options.databaseUrl(), connection, OpenMode::Check);
            const money::StatementSheet sheet = money::StatementSheet::read(db, !student, number, month);
            write(sheet, fileName);
            out() << u"已写入 %1：%2（%3 页）。\n"_s.arg(fileName, sheet.title()).arg(sheet.pageCount())
                  << Qt::flush;
            return int(Success);
        });
    } catch (const money::MoneyError &e) {
        err() << e.message() << u'\n' << Qt::flush;
        return Failure;
    }
}

// Every family with a line in its account that month, one PDF file each, one family at a time.
int runStatements(const Options &options)
{
    const QDate month = monthOption(options);
    const QString folder = outOption(options);
    // mkpath also succeeds when the folder already exists. On failure, the message shows the
    // absolute path with native separators.
    if (!QDir().mkpath(folder))
        throw DatabaseError(
            u"无法建立文件夹 %1。"_s.arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath())));
    // Checked once for the whole run. In a log, progress appears every 1000 families and once at
    // the end: with 2500 families the lines show 1000, 2000 and 2500. On a terminal the carriage
    // return rewrites one line, and a newline follows the last count.
    const bool terminal = isatty(STDERR_FILENO);
    return onConnection(u"statements"_s, [&](const QString &connection) {
        const QSqlDatabase db = openExisting(options.databaseUrl(), connection, OpenMode::Check);
        // The company name is read once and shared by every sheet in the loop.
        const QString company = money::companyName(db);
        const QStringList numbers = money::studentsActiveIn(db, month);
        const QString monthText = month.toString(u"yyyy-MM"_s);
        qsizetype written = 0;
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            // A family listed as active may still yield an empty statement. In that case no file
            // is written and written is not increased, but the progress count still advances.
            money::Statement statement = money::readStatement(db, false, numbers.at(i), month);
            if (!statement.isEmpty()) {
                const money::StatementSheet sheet(company, std::move(statement));
                // For example, the student numbered 17 gets the file 月结单-YYYY-MM-学生17.pdf inside
                // the folder.
                write(sheet, QDir(folder).filePath(u"月结单-%1-学生%2.pdf"_s.arg(monthText, numbers.at(i))));
                ++written;
            }
            // Progress: in place on a terminal, a line now and then in a log.
            const qsizetype done = i + 1;
            if (terminal)
                err() << u"\r月结单 %1/%2"_s.arg(done).arg(numbers.size())
                      << (done == numbers.size() ? "\n" : "") << Qt::flush;
            else if (done % 1000 == 0 || done == numbers.size())
                err() << u"月结单 %1/%2\n"_s.arg(done).arg(numbers.size()) << Qt::flush;
        }
        // The reported count is the number of files actually written, which can be lower than the
        // number of families in the progress count.
        out() << u"已把 %1 个家庭 %2 的月结单写入 %3。\n"_s.arg(written).arg(monthText, folder) << Qt::flush;
        return int(Success);
    });
}

} // namespace

const Command &receiptCommand()
{
    static const Command command{
        {u"receipt"_s,
         u"把一张收据（收款或退款）再印一次，写成 PDF 文件（A5 横向）。作废的收据印着“作废”。"_s,
         {{u"number"_s, u"收据号"_s, u"要印的收据号"_s, true},
          {u"out"_s, u"FILE.pdf"_s, u"写入的 PDF 文件"_s, true},
          {u"database"_s, u"URL"_s, u"要读取的数据库"_s}}},
        runReceipt,
        true};
    return command;
}

const Command &statementCommand()
{
    static const Command command{
        {u"statement"_s,
         u"把一个学生家庭或一位老师一个月的月结单写成 PDF 文件（A4）：上月结余、本月的课、\n"
         "收款付款等账目和月底的结余。"_s,
         {{u"student"_s, u"编号"_s, u"学生的编号"_s},
          {u"teacher"_s, u"编号"_s, u"老师的编号"_s},
          {u"month"_s, u"YYYY-MM"_s, u"月份"_s, true},
          {u"out"_s, u"FILE.pdf"_s, u"写入的 PDF 文件"_s, true},
          {u"database"_s, u"URL"_s, u"要读取的数据库"_s}}},
        runStatement,
        true};
    return command;
}

const Command &statementsCommand()
{
    static const Command command{
        {u"statements"_s,
         u"把这个月账上有账目的每个学生家庭的月结单各写成一个 PDF 文件，放进一个文件夹\n"
         "（月结单-YYYY-MM-学生编号.pdf），进度显示在标准错误上。"_s,
         {{u"month"_s, u"YYYY-MM"_s, u"月份"_s, true},
          {u"out"_s, u"DIR"_s, u"放 PDF 文件的文件夹（没有就建立）"_s, true},
          {u"database"_s, u"URL"_s, u"要读取的数据库"_s}}},
        runStatements,
        true};
    return command;
}

} // namespace tavimor::cli
