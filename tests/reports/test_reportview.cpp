// The preview window: the print commands' preview and the register afterwards, pages drawn as
// they come into view, navigation and zoom, printing on a printer and the export to PDF.
#include "pageview.h"
#include "pdfwords.h"
#include "reportfixture.h"
#include "reportoutput.h"
#include "reportpreview.h"
#include "tablecursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::report;
using namespace tavimor::test;

namespace {

// Runs check on the preview once it shows as the modal window, then closes it.
void whenPreviewShows(const std::function<void(ReportPreview &)> &check)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, check] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        poll->stop();
        poll->deleteLater();
        check(*preview);
        preview->reject();
    });
    poll->start();
}

QAction *action(QWidget &window, const QString &name)
{
    return window.findChild<QAction *>(name);
}

} // namespace

class TestReportView : public QObject
{
    Q_OBJECT

private slots:
    void previewThenRegister_data();
    void previewThenRegister();
    void pagesDrawnWhenInView();
    void navigationAndZoom();
    void printsChosenPages();
    void exportsPdf();
    void unreadablePage();
};

void TestReportView::previewThenRegister_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<int>("rowAfter");
    QTest::addColumn<int>("moves");
    QTest::addColumn<QString>("title");
    // 60 rows, standing on the sixth: a list leaves the register on its last row in one move.
    QTest::newRow("student sheet") << Layout::StudentSheet << 5 << 0 << u"学生信息表 - 打印预览"_s;
    QTest::newRow("address list") << Layout::StudentAddresses << 59 << 1 << u"学生通讯信息表 - 打印预览"_s;
    QTest::newRow("teacher sheet") << Layout::TeacherSheet << 5 << 0 << u"老师信息表 - 打印预览"_s;
    QTest::newRow("contact list") << Layout::TeacherContacts << 59 << 1 << u"老师联系表 - 打印预览"_s;
}

void TestReportView::previewThenRegister()
{
    QFETCH(Layout, layout);
    QFETCH(int, rowAfter);
    QFETCH(int, moves);
    QFETCH(QString, title);
    Reports r([](TestDatabase &db) {
        insertStudents(db, teacherNames(60));
        insertTeachers(db, teacherNames(60));
    });
    ReportLayout &report = r.layout(layout);
    TableCursor *cursor = report.cursor();
    cursor->moveTo(5);
    QSignalSpy spy(cursor, &TableCursor::currentChanged);

    bool shown = false;
    whenPreviewShows([&](ReportPreview &preview) {
        shown = true;
        QCOMPARE(preview.windowTitle(), title);
        QCOMPARE(preview.pageView()->pageCount(), report.QuickRep1().pageCount());
        QCOMPARE(preview.findChild<QLabel *>(u"pagecount_label"_s)->text(),
                 u" 共 %1 页 "_s.arg(report.QuickRep1().pageCount()));
        QCOMPARE(report.QuickRep1().printDate(), QDate::currentDate());
    });
    previewReport(report, *r.f.messages, nullptr);
    QVERIFY(shown);
    QCOMPARE(cursor->currentRow(), rowAfter);
    QCOMPARE(spy.count(), moves);
    QVERIFY(r.f.messages->shown().isEmpty());
}

void TestReportView::pagesDrawnWhenInView()
{
    // 2,000 teachers: 49 pages; opening draws what shows, going to the end draws the end.
    Reports r([](TestDatabase &db) { insertTeachers(db, teacherNames(2000)); });
    r.printteaaddress_form.startRun();
    ReportPreview preview(r.printteaaddress_form, *r.f.messages);
    preview.resize(900, 900);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    PageView *view = preview.pageView();
    QCOMPARE(view->pageCount(), 49);
    QTRY_VERIFY(view->pagesDrawn() >= 1);
    QVERIFY2(view->pagesDrawn() <= 3, qPrintable(QString::number(view->pagesDrawn())));

    const int before = view->pagesDrawn();
    action(preview, u"lastpage_action"_s)->trigger();
    QCOMPARE(view->currentPage(), 48);
    QCOMPARE(preview.findChild<QSpinBox *>(u"page_box"_s)->value(), 49);
    QTRY_VERIFY(view->pagesDrawn() > before);
    QVERIFY2(view->pagesDrawn() - before <= 3, qPrintable(QString::number(view->pagesDrawn() - before)));

    // Pages already drawn come from the cache.
    const int drawn = view->pagesDrawn();
    view->viewport()->repaint();
    QCOMPARE(view->pagesDrawn(), drawn);

    const QString pictures = qEnvironmentVariable("TAVIMOR_SCREENSHOT_DIR");
    if (!pictures.isEmpty()) {
        action(preview, u"firstpage_action"_s)->trigger();
        preview.grab().save(QDir(pictures).filePath(u"report-preview.png"_s));
    }
}

void TestReportView::navigationAndZoom()
{
    Reports r([](TestDatabase &db) { insertTeachers(db, teacherNames(200)); });
    r.printteaaddress_form.startRun();
    ReportPreview preview(r.printteaaddress_form, *r.f.messages);
    preview.resize(800, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    PageView *view = preview.pageView();
    auto *pageBox = preview.findChild<QSpinBox *>(u"page_box"_s);
    QCOMPARE(view->pageCount(), 5);

    // At the first page only the way forward is open.
    QVERIFY(!action(preview, u"firstpage_action"_s)->isEnabled());
    QVERIFY(!action(preview, u"priorpage_action"_s)->isEnabled());
    action(preview, u"nextpage_action"_s)->trigger();
    QCOMPARE(view->currentPage(), 1);
    QCOMPARE(pageBox->value(), 2);
    QVERIFY(action(preview, u"priorpage_action"_s)->isEnabled());
    pageBox->setValue(4);
    QCOMPARE(view->currentPage(), 3);
    action(preview, u"priorpage_action"_s)->trigger();
    QCOMPARE(view->currentPage(), 2);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->currentPage(), 4);
    QVERIFY(!action(preview, u"nextpage_action"_s)->isEnabled());
    QVERIFY(!action(preview, u"lastpage_action"_s)->isEnabled());
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(view->currentPage(), 0);

    // Zoom: the page follows the view's width at first; the choices and the buttons set it.
    QCOMPARE(view->fit(), PageView::Fit::Width);
    const int room = view->viewport()->width();
    const double paperDots = view->logicalDpiX() / 25.4 * 210.0;
    QVERIFY(std::abs(view->zoom() * paperDots - (room - 24)) < 3);
    auto *zoomBox = preview.findChild<QComboBox *>(u"zoom_box"_s);
    zoomBox->setCurrentIndex(zoomBox->findText(u"100%"_s));
    emit zoomBox->activated(zoomBox->currentIndex());
    QCOMPARE(view->zoom(), 1.0);
    action(preview, u"zoomin_action"_s)->trigger();
    QCOMPARE(view->zoom(), 1.25);
    action(preview, u"zoomout_action"_s)->trigger();
    action(preview, u"zoomout_action"_s)->trigger();
    QCOMPARE(view->zoom(), 0.8);
    QCOMPARE(zoomBox->currentIndex(), -1);
    QCOMPARE(zoomBox->placeholderText(), u"80%"_s);
    // Zooming keeps the page that was showing.
    view->setCurrentPage(3);
    view->setZoom(2.0);
    QCOMPARE(view->currentPage(), 3);
    QVERIFY(view->verticalScrollBar()->value() > 0);
    // The whole page fits the view.
    zoomBox->setCurrentIndex(zoomBox->findText(u"整页"_s));
    emit zoomBox->activated(zoomBox->currentIndex());
    QVERIFY(view->zoom() * view->logicalDpiX() / 25.4 * 297.0 <= view->viewport()->height());
}

void TestReportView::printsChosenPages()
{
    // The printer draws the same millimetres as the PDF export: page 2 of a contact list on a
    // printer (here one that writes a PDF).
    Reports r([](TestDatabase &db) { insertTeachers(db, teacherNames(100)); });
    r.printteaaddress_form.startRun(QDate(2024, 5, 6));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u"printed.pdf"_s));
    printer.setPageSize(QPageSize(QPageSize::A4));
    QVERIFY(printPages(r.printteaaddress_form, printer, 1, 1, nullptr));

    const PdfText pdf = readPdf(dir.filePath(u"printed.pdf"_s));
    QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
    QCOMPARE(pdf.pages, 1);
    const double footer = 297.0 - 10.0 - 10.6 + 4.2;
    QVERIFY2(pdf.has(u"第2页"_s, 95.2, footer), qPrintable(pdf.near(95.2, footer)));
    QVERIFY(pdf.has(u"姓名"_s, 23.0, 11.0));
    QVERIFY2(pdf.has(u"老师040"_s, 11.9, 10.0 + 6.6 + 1.0), qPrintable(pdf.near(11.9, 17.6)));
    QVERIFY(pdf.find(u"老师039"_s).isEmpty());
    QVERIFY(pdf.find(u"老师联系表"_s).isEmpty()); // the title is the first page's
}

void TestReportView::exportsPdf()
{
    Reports r([](TestDatabase &db) { insertStudents(db, {u"甲一"_s, u"乙二"_s}); });
    r.printstuaddress_form.startRun();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"地址.pdf"_s);
    QVERIFY(exportPdf(r.printstuaddress_form, file, *r.f.messages, nullptr));
    const PdfText pdf = readPdf(file);
    QCOMPARE(pdf.find(u"甲一"_s).size(), 1);
    QCOMPARE(pdf.find(u"乙二"_s).size(), 1);
    QVERIFY(r.f.messages->shown().isEmpty());

    // A file that cannot be written: the error box says so, nothing is left.
    QVERIFY(!exportPdf(r.printstuaddress_form, u"/nonexistent-folder/a.pdf"_s, *r.f.messages, nullptr));
    QCOMPARE(r.f.messages->shown().size(), 1);
    QCOMPARE(r.f.messages->shown().first().kind, MessageService::Kind::Error);
    QVERIFY2(r.f.messages->lastText().startsWith(u"无法写入文件 /nonexistent-folder/a.pdf："_s),
             qPrintable(r.f.messages->lastText()));

    // Without the preview: the run starts with today's date, and the list leaves its register
    // on the last row once the file is written (not when it could not be).
    TableCursor *cursor = r.f.dm->stu_table;
    cursor->first();
    QSignalSpy moves(cursor, &TableCursor::currentChanged);
    QVERIFY(!exportReport(r.printstuaddress_form, u"/nonexistent-folder/b.pdf"_s, *r.f.messages, nullptr));
    QCOMPARE(moves.count(), 0);
    const QString direct = dir.filePath(u"direct.pdf"_s);
    QVERIFY(exportReport(r.printstuaddress_form, direct, *r.f.messages, nullptr));
    QCOMPARE(cursor->currentRow(), 1);
    QCOMPARE(moves.count(), 1);
    QCOMPARE(readPdf(direct).find(u"打印日期:"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s)).size(), 1);

    // The suggested file is named after the report.
    QCOMPARE(QFileInfo(suggestedPdfName(r.printstuaddress_form)).fileName(), u"学生通讯信息表.pdf"_s);
}

void TestReportView::unreadablePage()
{
    // Rows that cannot be read show their reason on the page; the preview goes on, and printing
    // stops with the reason.
    Reports r([](TestDatabase &db) { insertTeachers(db, teacherNames(100)); });
    r.f.db->exec(u"DROP TABLE \"员工表\""_s);
    r.printteaaddress_form.startRun();
    ReportPreview preview(r.printteaaddress_form, *r.f.messages);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QTRY_VERIFY(preview.pageView()->pagesDrawn() >= 1);
    action(preview, u"nextpage_action"_s)->trigger();
    QCOMPARE(preview.pageView()->currentPage(), 1);

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u"printed.pdf"_s));
    QString error;
    QVERIFY(!printPages(r.printteaaddress_form, printer, 0, -1, nullptr, &error));
    QVERIFY2(error.startsWith(u"无法读取报表的数据："_s), qPrintable(error));
}

QTEST_MAIN(TestReportView)
#include "test_reportview.moc"
