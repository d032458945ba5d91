/*
 * Builds the print preview dialog: a toolbar over a PageView, with actions for output, page
 * navigation and zoom. The view's currentPageChanged and zoomChanged signals update the page spin
 * box, the navigation actions and the zoom combo box. The toolbar's controls call back into the
 * view, so the two stay in step in both directions. Printing and page set-up share the one
 * high-resolution QPrinter the dialog owns, so settings made in page set-up carry over to the next
 * print.
 */
#include "reportpreview.h"

#include "messages.h"
#include "pageview.h"
#include "reportlayout.h"
#include "reportoutput.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPageSetupDialog>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

namespace {

// When fit is not None, zoom is ignored and the view fits instead.
struct ZoomChoice {
    QString text;
    PageView::Fit fit;
    double zoom;
};

// The combo box is filled in this order, so an index in the combo box is an index into this list,
// which chooseZoom relies on.
const QList<ZoomChoice> &zoomChoices()
{
    static const QList<ZoomChoice> choices{
        {u"适合宽度"_s, PageView::Fit::Width, 0}, {u"整页"_s, PageView::Fit::WholePage, 0},
        {u"50%"_s, PageView::Fit::None, 0.5},     {u"75%"_s, PageView::Fit::None, 0.75},
        {u"100%"_s, PageView::Fit::None, 1.0},    {u"150%"_s, PageView::Fit::None, 1.5},
        {u"200%"_s, PageView::Fit::None, 2.0},    {u"400%"_s, PageView::Fit::None, 4.0},
    };
    return choices;
}

} // namespace

ReportPreview::ReportPreview(const PrintJob &layout, MessageService &messages, QWidget *parent)
    : QDialog(parent), m_layout(layout), m_messages(messages), m_printer(QPrinter::HighResolution)
{
    setObjectName(u"report_preview"_s);
    setWindowTitle(layout.title() + u" - 打印预览"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // The printer starts on the report's own paper size and orientation, so the print and page
    // set-up dialogs open with them.
    m_printer.setPageSize(layout.pages().pageSize());
    m_printer.setPageOrientation(layout.pages().isLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer.setFullPage(true);

    m_view = new PageView(layout.pages(), this);
    const int pages = m_view->pageCount();

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(u"preview_toolbar"_s);
    // The call order sets the toolbar's left-to-right order, and it must come after m_view exists
    // because the zoom actions connect straight to it.
    buildOutputActions();
    buildPageActions(pages);
    buildZoomActions();

    // Added last, so it sits at the toolbar's right end.
    QAction *close = action(u"close_action"_s, u"关闭"_s);
    connect(close, &QAction::triggered, this, &QDialog::reject);

    connect(m_view, &PageView::currentPageChanged, this, &ReportPreview::showPage);
    connect(m_view, &PageView::zoomChanged, this, &ReportPreview::showZoom);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_toolBar);
    box->addWidget(m_view, 1);

    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // At most 1000 pixels wide and 90% of the available height: on a 1920 by 1040 work area
        // this gives 1000 by 936.
        resize(std::min(room.width(), 1000), room.height() * 9 / 10);
    }
    // Sets the spin box to 1 and disables first and prior; with a single page, all four navigation
    // actions are disabled.
    showPage(0);
    m_view->setFocus();
}

// The commands in words; page turning and zoom as icons (their words in the tooltip).
QAction *ReportPreview::action(const QString &name, const QString &text, const QKeySequence &key,
                               std::optional<QStyle::StandardPixmap> icon)
{
    QAction *a = m_toolBar->addAction(text);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    if (icon) {
        a->setIcon(style()->standardIcon(*icon));
        // Only the toolbar's own button is switched to icon-only; the text stays on the action.
        if (auto *button = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return a;
}

void ReportPreview::buildOutputActions()
{
    QAction *printAction = action(u"print_action"_s, u"打印"_s, QKeySequence::Print);
    connect(printAction, &QAction::triggered, this, &ReportPreview::print);
    QAction *setup = action(u"pagesetup_action"_s, u"页面设置"_s);
    connect(setup, &QAction::triggered, this, &ReportPreview::pageSetup);
    QAction *pdf = action(u"exportpdf_action"_s, u"导出PDF"_s);
    connect(pdf, &QAction::triggered, this, &ReportPreview::exportToPdf);
    m_toolBar->addSeparator();
}

void ReportPreview::buildPageActions(int pages)
{
    m_first = action(u"firstpage_action"_s, u"首页"_s, Qt::CTRL | Qt::Key_Home, QStyle::SP_MediaSkipBackward);
    m_prior = action(u"priorpage_action"_s, u"上一页"_s, {}, QStyle::SP_MediaSeekBackward);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(u"page_box"_s);
    m_pageBox->setRange(1, pages);
    m_pageBox->setPrefix(u"第 "_s);
    m_pageBox->setSuffix(u" 页"_s);
    // valueChanged fires only on Enter or when focus leaves, so typing 12 does not jump to page 1
    // first.
    m_pageBox->setKeyboardTracking(false);
    // Wide enough for the text of the highest page number, so the box does not resize as the page
    // changes.
    m_pageBox->setMinimumWidth(m_pageBox->fontMetrics().horizontalAdvance(u"第 %1 页 "_s.arg(pages)) + 36);
    m_toolBar->addWidget(m_pageBox);
    m_pageCount = new QLabel(u" 共 %1 页 "_s.arg(pages), this);
    m_pageCount->setObjectName(u"pagecount_label"_s);
    m_toolBar->addWidget(m_pageCount);
    m_next = action(u"nextpage_action"_s, u"下一页"_s, {}, QStyle::SP_MediaSeekForward);
    m_last = action(u"lastpage_action"_s, u"末页"_s, Qt::CTRL | Qt::Key_End, QStyle::SP_MediaSkipForward);
    connect(m_first, &QAction::triggered, this, [this] { m_view->setCurrentPage(0); });
    // Prior and next are disabled by showPage at the ends, so they are not offered beyond the
    // first or last page.
    connect(m_prior, &QAction::triggered, this,
            [this] { m_view->setCurrentPage(m_view->currentPage() - 1); });
    connect(m_next, &QAction::triggered, this, [this] { m_view->setCurrentPage(m_view->currentPage() + 1); });
    connect(m_last, &QAction::triggered, this, [this] { m_view->setCurrentPage(m_view->pageCount() - 1); });
    // The spin box counts from 1, the view from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { m_view->setCurrentPage(page - 1); });
    m_toolBar->addSeparator();
}

void ReportPreview::buildZoomActions()
{
    QAction *zoomOut = action(u"zoomout_action"_s, u"缩小"_s, QKeySequence::ZoomOut);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(u"zoom_box"_s);
    for (const ZoomChoice &c : zoomChoices())
        m_zoomBox->addItem(c.text);
    m_toolBar->addWidget(m_zoomBox);
    QAction *zoomIn = action(u"zoomin_action"_s, u"放大"_s, QKeySequence::ZoomIn);
    connect(zoomOut, &QAction::triggered, m_view, &PageView::zoomOut);
    connect(zoomIn, &QAction::triggered, m_view, &PageView::zoomIn);
    // activated fires only on a user's choice, not on the setCurrentIndex calls in showZoom, so
    // showing a zoom never applies it again.
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::chooseZoom);
    m_toolBar->addSeparator();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::showPage(int page)
{
    // Without the blocker, setValue would emit valueChanged and call setCurrentPage back on the
    // view.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(page + 1);
    const bool atStart = page <= 0;
    // With 5 pages, page 4 is the end, so next and last are disabled.
    const bool atEnd = page >= m_view->pageCount() - 1;
    m_first->setEnabled(!atStart);
    m_prior->setEnabled(!atStart);
    m_next->setEnabled(!atEnd);
    m_last->setEnabled(!atEnd);
}

void ReportPreview::showZoom(double zoom)
{
    // While a fit is active, the combo box keeps showing the fit entry.
    if (m_view->fit() != PageView::Fit::None)
        return;
    // 0.5 gives "50%", found at index 2. 1.25 gives "125%", which is not in the list, so it is
    // shown as placeholder text with no entry selected.
    const QString text = QString::number(std::lround(zoom * 100)) + u'%';
    const int index = m_zoomBox->findText(text);
    if (index >= 0) {
        m_zoomBox->setCurrentIndex(index);
    } else {
        m_zoomBox->setPlaceholderText(text);
        m_zoomBox->setCurrentIndex(-1);
    }
}

void ReportPreview::chooseZoom(int index)
{
    // Guards the index -1 the combo box reports when nothing is selected.
    if (index < 0 || index >= zoomChoices().size())
        return;
    const ZoomChoice &c = zoomChoices().at(index);
    if (c.fit != PageView::Fit::None)
        m_view->setFit(c.fit);
    else
        m_view->setZoom(c.zoom);
}

void ReportPreview::print()
{
    // The view's current page is what the dialog's current-page option prints.
    printWithDialog(m_layout, m_printer, m_view->currentPage(), m_messages, this);
}

void ReportPreview::pageSetup()
{
    // Changes are made on m_printer itself and last for the dialog's lifetime.
    QPageSetupDialog dialog(&m_printer, this);
    dialog.setWindowTitle(u"页面设置"_s);
    dialog.exec();
}

void ReportPreview::exportToPdf()
{
    QString fileName =
        QFileDialog::getSaveFileName(this, u"导出PDF"_s, suggestedPdfName(m_layout), u"PDF 文件 (*.pdf)"_s);
    // An empty name means the user cancelled the file dialog.
    if (fileName.isEmpty())
        return;
    // "list" becomes "list.pdf"; "A.PDF" is kept as it is.
    if (!fileName.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        fileName += u".pdf"_s;
    exportPdf(m_layout, fileName, m_messages, this);
}

} // namespace tavimor::report
