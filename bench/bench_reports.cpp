// bench_reports --database BIG --reference SMALL [--repeat N] [--pages N]
//
// The reports on a large database (made with `tavimor-db demo`, e.g. 1,000,000 students and
// 200,000 teachers) against references in the same run:
//   preview - the student address list's preview window until its first page is drawn, on BIG
//             against SMALL (a database of a few hundred students); the register is open
//             beforehand, as in the program
//   pdf     - the teacher contact list exported to PDF, against a bare loop that draws the same
//             page (the same rules and texts with straight QPainter calls) into a QPdfWriter;
//             both rates, their ratio, and the resident memory a quarter of the way and at the end
// --pages N stops both PDF runs after N pages (a shorter run; the export is then cancelled). Then
// the summary line
//   preview_ratio=… pdf_ratio=… pdf_cpu_ratio=… pdf_pages_per_s=… bare_pages_per_s=… rss_quarter_mb=…
//   rss_end_mb=… peak_mb=…
// and a line per measure (goals: preview within 2x, the export at least half the bare page rate).
#include "barepdf.h"
#include "benchkit.h"
#include "errors.h"
#include "messages.h"
#include "opening.h"
#include "pageview.h"
#include "pdfoutput.h"
#include "printstuaddress_form.h"
#include "printteaaddress_form.h"
#include "reportpreview.h"
#include "tablecursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::report;
using tavimor::bench::bareLoop;
using tavimor::bench::cpuSeconds;
using tavimor::bench::median;
using tavimor::bench::Rate;
using tavimor::bench::statusMb;

namespace
{

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// The register as the program holds it: a cursor on its own connection, open on the whole table.
struct Register {
    QString connection;
    std::unique_ptr<TableCursor> cursor;
    Register(const QString &url, const QString &name, const QString &table) : connection(name)
    {
        openDatabase(url, connection);
        cursor = std::make_unique<TableCursor>(connection, table);
        cursor->open();
    }
    ~Register()
    {
        cursor.reset();
        closeDatabase(connection);
    }
};

// The benchmark shows no message.
class NoMessages : public MessageService
{
public:
    void information(const QString &) override {}
    int messageBox(const QString &, Kind, Buttons) override { return Ok; }
    int plainBox(const QString &, const QString &, Kind, Buttons) override { return Ok; }
    void errorReport(const QString &) override {}
};

// Milliseconds from asking for the address list's preview to its first page drawn.
double previewFirstPage(TableCursor *stu_table)
{
    QElapsedTimer t;
    t.start();
    Tprintstuaddress_form list(stu_table);
    list.startRun();
    NoMessages messages;
    ReportPreview preview(list, messages);
    preview.resize(900, 1000);
    preview.show();
    while (preview.pageView()->pagesDrawn() == 0)
        QCoreApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    preview.hide();
    return ms;
}

Rate exportContacts(TableCursor *tea_table, const QString &file, int limit)
{
    Tprintteaaddress_form list(tea_table);
    list.setComlabel(u"家教服务中心\n电话:01000000000"_s);
    list.startRun();
    const int pages =
        limit > 0 ? std::min(limit, list.QuickRep1().pageCount()) : list.QuickRep1().pageCount();
    Rate rate;
    QElapsedTimer t;
    t.start();
    const double cpu = cpuSeconds();
    writePdf(list.QuickRep1(), file, list.title(), [&](int done, int) {
        if (done == pages / 4)
            rate.rssQuarter = statusMb("VmRSS:");
        rate.pages = done;
        return done < pages;
    });
    rate.seconds = double(t.nsecsElapsed()) / 1e9;
    rate.cpu = cpuSeconds() - cpu;
    rate.rssEnd = statusMb("VmRSS:");
    return rate;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString big, small;
    int repeat = 5;
    int pageLimit = 0;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--database"_s)
            big = args.at(i + 1);
        else if (args.at(i) == u"--reference"_s)
            small = args.at(i + 1);
        else if (args.at(i) == u"--repeat"_s)
            repeat = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == u"--pages"_s)
            pageLimit = args.at(i + 1).toInt();
    }
    if (big.isEmpty() || small.isEmpty()) {
        out() << "usage: bench_reports --database BIG --reference SMALL [--repeat N] [--pages N]\n";
        return 2;
    }
    try {
        QElapsedTimer t;
        t.start();
        Register bigStudents(big, u"bench-big"_s, u"客户资料表"_s);
        out() << "students: " << bigStudents.cursor->recordCount() << " (register opened in " << t.elapsed()
              << " ms, not timed below)\n";
        Register smallStudents(small, u"bench-small"_s, u"客户资料表"_s);
        out() << "reference students: " << smallStudents.cursor->recordCount() << "\n";

        previewFirstPage(smallStudents.cursor.get()); // fonts and caches warm
        QList<double> smallMs, bigMs;
        for (int i = 0; i < repeat; ++i) {
            smallMs << previewFirstPage(smallStudents.cursor.get());
            bigMs << previewFirstPage(bigStudents.cursor.get());
        }
        const double previewRatio = median(bigMs) / median(smallMs);
        out() << "preview first page: " << median(bigMs) << " ms at " << bigStudents.cursor->recordCount()
              << " students (" << Tprintstuaddress_form(bigStudents.cursor.get()).QuickRep1().pageCount()
              << " pages), " << median(smallMs) << " ms at " << smallStudents.cursor->recordCount()
              << ", ratio " << previewRatio << "\n"
              << Qt::flush;

        Register teachers(big, u"bench-teachers"_s, u"员工表"_s);
        QTemporaryDir dir;
        QList<QStringList> lines;
        for (int r = 0; r < 41; ++r) {
            QStringList line;
            for (const QString &column : {u"姓名"_s, u"现居电话"_s, u"手机"_s, u"QQ号码"_s})
                line << teachers.cursor->valueAt(r, teachers.cursor->columnIndex(column)).toString();
            lines << line;
        }
        // Taken in turns, the better of two runs each: a machine shared with other work slows
        // whichever run it happens to meet.
        Rate ours, bare;
        for (int round = 0; round < 2; ++round) {
            const Rate o = exportContacts(teachers.cursor.get(), dir.filePath(u"contacts.pdf"_s), pageLimit);
            const Rate b = bareLoop(dir.filePath(u"bare.pdf"_s), o.pages, lines);
            if (round == 0 || o.seconds < ours.seconds)
                ours = o;
            if (round == 0 || b.seconds < bare.seconds)
                bare = b;
        }
        out() << "pdf export: " << ours.pages << " pages of " << teachers.cursor->recordCount()
              << " teachers in " << ours.seconds << " s (" << ours.perSecond() << " pages/s), processor "
              << ours.cpu << " s (" << ours.perCpuSecond() << " pages/s)\n";
        const double pdfRatio = ours.perSecond() / bare.perSecond();
        const double pdfCpuRatio = ours.perCpuSecond() / bare.perCpuSecond();
        out() << "bare loop: " << bare.pages << " pages in " << bare.seconds << " s (" << bare.perSecond()
              << " pages/s), processor " << bare.cpu << " s (" << bare.perCpuSecond() << " pages/s)\n";
        out() << "export/bare page rate: " << pdfRatio << " by the clock, " << pdfCpuRatio
              << " by processor time\n";
        out() << "memory: " << ours.rssQuarter << " MiB a quarter of the way, " << ours.rssEnd
              << " MiB at the end, peak " << statusMb("VmHWM:") << " MiB\n";
        out() << "preview_ratio=" << previewRatio << " pdf_ratio=" << pdfRatio
              << " pdf_cpu_ratio=" << pdfCpuRatio << " pdf_pages_per_s=" << ours.perSecond()
              << " bare_pages_per_s=" << bare.perSecond() << " rss_quarter_mb=" << ours.rssQuarter
              << " rss_end_mb=" << ours.rssEnd << " peak_mb=" << statusMb("VmHWM:") << Qt::endl;
        bench::measure("address_preview", previewRatio, 2.0);
        bench::measure("contact_pdf_rate", pdfRatio, 0.5, bench::Goal::AtLeast);
    } catch (const DatabaseError &e) {
        out() << "bench_reports: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
