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
        m_dialog.setMinimumDuration(500);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
        m_clock.start();
    }

    // False once the user has cancelled.
    bool step(int done, int total)
    {
        if (done == total || m_clock.elapsed() >= 50) {
            m_dialog.setLabelText(
                u"%1（%2 / %3 页）"_s.arg(m_label, QString::number(done), QString::number(total)));
            m_dialog.setValue(done);
            QCoreApplication::processEvents();
            m_clock.restart();
        }
        return !m_dialog.wasCanceled();
    }

private:
    QString m_label;
    QProgressDialog m_dialog;
    QElapsedTimer m_clock;
};

} // namespace

bool printPages(const ReportLayout &layout, QPrinter &printer, int first, int last, QWidget *parent,
                QString *error)
{
    const BandReport &report = layout.QuickRep1();
    if (last < 0 || last >= report.pageCount())
        last = report.pageCount() - 1;
    first = std::clamp(first, 0, last);
    printer.setFullPage(true); // the report's own margins measure from the paper's edge
    printer.setDocName(layout.title());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PageProgress progress(u"正在打印"_s, last - first + 1, parent);
    bool done = true;
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage()) {
            done = false;
            break;
        }
        try {
            report.drawPage(painter, page);
        } catch (const DatabaseError &e) {
            if (error)
                *error = unreadable(e);
            printer.abort();
            done = false;
            break;
        }
        if (!progress.step(page - first + 1, last - first + 1)) {
            printer.abort();
            done = false;
            break;
        }
    }
    painter.end();
    return done;
}

bool exportPdf(const ReportLayout &layout, const QString &fileName, MessageService &messages, QWidget *parent)
{
    PageProgress progress(u"正在导出PDF"_s, layout.QuickRep1().pageCount(), parent);
    const OutputResult result =
        writePdf(layout.QuickRep1(), fileName, layout.title(),
                 [&progress](int done, int total) { return progress.step(done, total); });
    if (!result.ok && !result.cancelled)
        messages.messageBox(result.error, MessageService::Kind::Error, MessageService::Buttons::Ok);
    return result.ok;
}

QString suggestedPdfName(const ReportLayout &layout)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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

} // namespace tavimor::report
