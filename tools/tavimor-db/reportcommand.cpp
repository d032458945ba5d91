// tavimor-db report: writes one of the program's four reports into a PDF file, for offices that
// mail their lists or print on a schedule.
#include "commands.h"
#include "opening.h"
#include "errors.h"
#include "filterexpression.h"
#include "pdfoutput.h"
#include "print_tea.h"
#include "printstu_form.h"
#include "printstuaddress_form.h"
#include "printteaaddress_form.h"
#include "tablecursor.h"

#include <QUuid>
#include <memory>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli {

namespace {

// One entry per report: table is the roster read through the cursor, person is the noun used in
// the not-found message, and make builds the layout over that cursor.
struct ReportKind {
    QString name;
    QString table;
    QString person; // in the message for a number no row has
    // Each make is an instance of the make template below, which constructs the given layout type
    // over the cursor passed in.
    std::unique_ptr<report::ReportLayout> (*make)(TableCursor *cursor);
};

template <class Layout> std::unique_ptr<report::ReportLayout> make(TableCursor *cursor)
{
    return std::make_unique<Layout>(cursor);
}

const QList<ReportKind> &reportKinds()
{
    // The list is built once, on the first call, and never changed, so the pointer that runReport
    // keeps into it stays valid for the whole run.
    static const QList<ReportKind> kinds{
        {u"student-sheet"_s, u"客户资料表"_s, u"学生"_s, make<report::Tprintstu_form>},
        {u"student-addresses"_s, u"客户资料表"_s, u"学生"_s, make<report::Tprintstuaddress_form>},
        {u"teacher-sheet"_s, u"员工表"_s, u"老师"_s, make<report::Tprint_tea>},
        {u"teacher-contacts"_s, u"员工表"_s, u"老师"_s, make<report::Tprintteaaddress_form>},
    };
    return kinds;
}

QString kindList()
{
    QStringList names;
    for (const ReportKind &k : reportKinds())
        names << k.name;
    // The names are joined with the Chinese enumeration comma, because the list appears inside the
    // Chinese usage message.
    return names.join(u"、"_s);
}

int writeReport(const ReportKind &kind, const Options &options, const QString &connection)
{
    const QString fileName = options.value(u"out"_s);
    openExisting(options.databaseUrl(), connection, OpenMode::Check); // a report only reads

    // Both cursors use the connection opened just above by name, so openExisting must succeed
    // before either cursor is opened.
    TableCursor people(connection, kind.table);
    TableCursor company(connection, u"公司信息"_s);
    people.open();
    company.open();
    // Only the two sheets get here with --number, since runReport rejects it for the lists; an
    // unmatched number throws before any layout is built.
    if (options.has(u"number"_s)) {
        const QString number = options.value(u"number"_s).trimmed();
        people.setFilter(u"编号="_s + FilterExpression::quoted(number));
        people.setFiltered(true);
        if (people.isEmpty())
            throw DatabaseError(u"没有编号为“%1”的%2。"_s.arg(number, kind.person));
    }

    // people is declared before layout, so the layout is destroyed first and never outlives the
    // cursor it was given.
    const std::unique_ptr<report::ReportLayout> layout = kind.make(&people);
    layout->setComlabel(report::companyText(company));
    layout->startRun();
    // The page count is read after startRun and is used both to decide on progress output and in
    // the final message.
    const int pages = layout->QuickRep1().pageCount();
    // Long lists tell a terminal how far they are.
    const bool tell = pages >= 50 && isatty(STDERR_FILENO);
    // told starts at -1 so the first callback always prints; for example with 120 pages, page 3
    // gives 3*100/120 = 2, and that line is printed again only when the percentage changes.
    int told = -1;
    const report::OutputResult result = report::writePdf(*layout, fileName, [&](int done, int total) {
        const int percent = done * 100 / total;
        if (tell && percent != told) {
            err() << u"\r正在写入第 %1 / %2 页（%3%）"_s.arg(done).arg(total).arg(percent) << Qt::flush;
            told = percent;
        }
        // Returning true lets writePdf go on to the next page.
        return true;
    });
    // The progress line keeps returning to its start with \r, so one newline ends it before
    // anything else is printed.
    if (tell)
        err() << u'\n' << Qt::flush;
    if (!result.ok)
        throw DatabaseError(result.error);
    out() << u"已写入 %1：%2，%3 页。\n"_s.arg(fileName, layout->title()).arg(pages) << Qt::flush;
    return Success;
}

int runReport(const Options &options)
{
    const QString name = options.argument();
    const ReportKind *kind = nullptr;
    for (const ReportKind &k : reportKinds())
        if (k.name == name)
            kind = &k;
    if (!kind)
        throw UsageError(u"没有“%1”这种报表；报表有 %2。"_s.arg(name, kindList()));
    // All usage checks run before the database is opened, so a bad command line never touches it.
    if (options.value(u"out"_s).trimmed().isEmpty())
        throw UsageError(u"选项 --out 的值是空的。"_s);
    if (options.has(u"number"_s) && !kind->name.endsWith(u"-sheet"_s))
        throw UsageError(u"--number 只用于信息表（student-sheet、teacher-sheet）；名单总是打印整个名册。"_s);

    // A fresh connection name per run keeps this connection apart from any other named connection
    // in the process.
    const QString connection = u"tavimor-db-report-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The connection is closed on success and on any exception, and the exception is then rethrown
    // unchanged.
    try {
        const int code = writeReport(*kind, options, connection);
        closeDatabase(connection);
        return code;
    } catch (...) {
        closeDatabase(connection);
        throw;
    }
}

} // namespace

const Command &reportCommand()
{
    static const Command command{
        {u"report"_s,
         u"把报表写成 PDF "
         u"文件。\n\n报表：student-sheet（学生信息表）、student-addresses（学生通讯信息表）、\n"
         "teacher-sheet（老师信息表）、teacher-contacts（老师联系表）。信息表打印编号为 --number 的人，\n"
         "没有给出时打印名册的第一行；名单打印整个名册。公司标签印公司名称和电话。"_s,
         {{u"out"_s, u"文件.pdf"_s, u"要写入的 PDF 文件"_s, true},
          {u"database"_s, u"URL"_s, u"报表取数的数据库"_s},
          {u"number"_s, u"编号"_s, u"信息表打印的学生或老师的编号"_s}},
         u"<报表>"_s},
        runReport,
        true};
    return command;
}

} // namespace tavimor::cli
