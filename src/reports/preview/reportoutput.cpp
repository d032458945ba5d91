/*
 * Drives a report's pages to their outputs. printPages paints a page range onto a QPrinter, and
 * exportPdf hands the whole job to writePdf; both report through PageProgress, and a false return
 * from its step stops the work. printWithDialog turns the printer dialog's choice into a 0-based
 * range for printPages and turns failures into a message box. previewReport and exportReport
 * bracket their work with the layout's startRun and finishRun, and both preview functions block in
 * a modal ReportPreview until it closes.
 */
#include "reportoutput.h"

#include "errors.h"
#include "messages.h"
#include "pdfoutput.h"
#include "reportlayout.h"
#include "reportpreview.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

namespace {

// A progress dialog that shows only for work that takes a while and keeps the window alive
// without repainting it for every page.
class PageProgress
{
public:
    PageProgress(const QString &label, int pages, QWidget *parent)
        : m_label(label), m_dialog(label, u"取消"_s, 0, pages, parent)
    {
        m_dialog.setObjectName(u"report_progress"_s);
        m_dialog.setWindowTitle(u"请稍候"_s);
        m_dialog.setWindowModality(Qt::WindowModal);
        // Qt shows the dialog only once the work looks like it will take longer than 500 ms, so
        // short jobs never flash it.
        m_dialog.setMinimumDuration(500);
        // Reaching the maximum neither hides nor resets the dialog, so the last step can still
        // read the cancel state.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
        m_clock.start();
    }

    // False once the user has cancelled.
    bool step(int done, int total)
    {
        // Updates at most once every 50 ms, plus always on the last page: drawing 200 pages in one
        // second repaints the dialog about 20 times, not 200. processEvents is also where a click
        // on Cancel is delivered.
        if (done == total || m_clock.elapsed() >= 50) {
            m_dialog.setLabelText(
                u"%1（%2 / %3 页）"_s.arg(m_label, QString::number(done), QString::number(total)));
            m_dialog.setValue(done);
            QCoreApplication::processEvents();
            m_clock.restart();
        }
        // Checked on every call, but a cancel click only arrives during processEvents, so it takes
        // effect at the next throttled update.
        return !m_dialog.wasCanceled();
    }

private:
    QString m_label;
    QProgressDialog m_dialog;
    QElapsedTimer m_clock;
};

} // namespace

bool printPages(const PrintJob &layout, QPrinter &printer, int first, int last, QWidget *parent,
                QString *error)
{
    const PageSource &report = layout.pages();
    // A negative or out-of-range last means print to the end: with 10 pages, last -1 becomes 9.
    if (last < 0 || last >= report.pageCount())
        last = report.pageCount() - 1;
    first = std::clamp(first, 0, last);
    printer.setFullPage(true); // the report's own margins measure from the paper's edge
    printer.setPageSize(report.pageSize());
    printer.setPageOrientation(report.isLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(layout.title());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PageProgress progress(u"正在打印"_s, last - first + 1, parent);
    bool done = true;
    for (int page = first; page <= last; ++page) {
        // painter.begin already opened the first sheet, so a new one is needed only before each
        // later page.
        if (page > first && !printer.newPage()) {
            done = false;
            break;
        }
        // A page whose rows cannot be read aborts the whole job, and the reason goes into error as
        // readable text.
        try {
            report.drawPage(painter, page);
        } catch (const DatabaseError &e) {
            if (error)
                *error = unreadable(e);
            printer.abort();
            done = false;
            break;
        }
        // Progress counts within the range: printing pages 3 to 5 steps 1/3, 2/3, 3/3.
        if (!progress.step(page - first + 1, last - first + 1)) {
            printer.abort();
            done = false;
            break;
        }
    }
    // Ended on every path out of the loop, including after an abort.
    painter.end();
    return done;
}

bool exportPdf(const PrintJob &layout, const QString &fileName, MessageService &messages, QWidget *parent)
{
    PageProgress progress(u"正在导出PDF"_s, layout.pages().pageCount(), parent);
    const OutputResult result =
        writePdf(layout, fileName, [&progress](int done, int total) { return progress.step(done, total); });
    // A cancel returns false without a message; only a real failure shows one.
    if (!result.ok && !result.cancelled)
        messages.messageBox(result.error, MessageService::Kind::Error, MessageService::Buttons::Ok);
    return result.ok;
}

bool printWithDialog(const PrintJob &layout, QPrinter &printer, int currentPage, MessageService &messages,
                     QWidget *parent)
{
    const int pages = layout.pages().pageCount();
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"打印"_s);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // The dialog and the printer work 1-based, while printPages works 0-based.
    dialog.setMinMax(1, pages);
    printer.setFromTo(1, pages);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // With no range and no current page chosen, every page is printed.
    int first = 0;
    int last = pages - 1;
    if (printer.printRange() == QPrinter::PageRange) {
        // A range of 3 to 5 in the dialog becomes first 2, last 4.
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = currentPage;
    }
    QString error;
    if (printPages(layout, printer, first, last, parent, &error))
        return true;
    // A cancel or a failed begin or newPage leaves error empty. Only a printer in its error state
    // turns that into a message, so a cancel stays silent.
    if (error.isEmpty() && printer.printerState() == QPrinter::Error)
        error = u"打印没有完成：打印机报告了错误。"_s;
    if (!error.isEmpty())
        messages.messageBox(error, MessageService::Kind::Error, MessageService::Buttons::Ok);
    return false;
}

bool exportReport(ReportLayout &layout, const QString &fileName, MessageService &messages, QWidget *parent)
{
    // finishRun runs only when the export succeeded.
    layout.startRun();
    if (!exportPdf(layout, fileName, messages, parent))
        return false;
    layout.finishRun();
    return true;
}

QString suggestedPdfName(const PrintJob &layout)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the system has no existing documents folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(layout.title() + u".pdf"_s);
}

void previewReport(ReportLayout &layout, MessageService &messages, QWidget *parent)
{
    layout.startRun();
    ReportPreview preview(layout, messages, parent);
    // The register moves the moment the report is made, as it would after walking its rows.
    layout.finishRun();
    preview.exec();
}

// Unlike previewReport, the job is shown as given, with no startRun or finishRun around it.
void previewPages(const PrintJob &job, MessageService &messages, QWidget *parent)
{
    ReportPreview preview(job, messages, parent);
    preview.exec();
}

} // namespace tavimor::report
