/*
 * Shows a page source as a vertical column of rendered pages in a scroll area, at a zoom that can
 * follow the viewport's width or whole page. Pages are drawn at a resolution derived from the zoom
 * and the screen's pixel ratio into images kept in a byte-costed cache, which every zoom change
 * empties. The vertical scroll value divided by the page stride gives the current page, and
 * setCurrentPage goes the other way; both emit currentPageChanged.
 */
#include "pageview.h"

#include "bandreport.h"
#include "errors.h"
#include "pdfoutput.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace tavimor::report {

namespace {
// About sixteen pages at real size.
constexpr qsizetype kCacheBytes = 64 * 1024 * 1024;
} // namespace

PageView::PageView(const PageSource &report, QWidget *parent)
    : QAbstractScrollArea(parent), m_report(report), m_pageCount(report.pageCount())
{
    setObjectName(QStringLiteral("page_view"));
    m_pages.setMaxCost(kCacheBytes);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    // Always there, so fitting the width never makes it come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

int PageView::renderDpi() const
{
    // Dots per inch in device pixels, at least 8: 96 dpi at zoom 1 with pixel ratio 2 gives 192.
    return std::max(8, int(std::lround(logicalDpiX() * m_zoom * devicePixelRatioF())));
}

QSize PageView::pageSize() const
{
    // Back to logical pixels per millimetre: 192 / 25.4 / 2 ≈ 3.78, so A4 shows as 794 × 1123.
    const double dots = renderDpi() / 25.4 / devicePixelRatioF();
    return {int(std::lround(m_report.paperSize().width() * dots)), int(std::lround(m_report.paperSize().height() * dots))};
}

void PageView::setCurrentPage(int page)
{
    page = std::clamp(page, 0, m_pageCount - 1);
    // Setting the value runs scrollContentsBy and so updateCurrent, which may pick the page at the
    // top; the check below then makes the requested page current.
    verticalScrollBar()->setValue(
        int(std::min<qint64>(qint64(page) * pageStride(), verticalScrollBar()->maximum())));
    if (m_current != page) {
        // At the end of the scroll range the last pages cannot come to the top; they are still
        // the page asked for.
        m_current = page;
        emit currentPageChanged(page);
    }
}

void PageView::setZoom(double zoom)
{
    m_fit = Fit::None;
    applyZoom(zoom);
}

void PageView::applyZoom(double zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == m_zoom)
        return;
    // Kept before anything moves: the new scroll range can shift the scroll value, and
    // updateCurrent would then change m_current.
    const int page = m_current;
    m_zoom = zoom;
    // Cached images were drawn at the old resolution.
    m_pages.clear();
    updateScrollBars();
    setCurrentPage(page);
    viewport()->update();
    emit zoomChanged(m_zoom);
}

void PageView::setFit(Fit fit)
{
    m_fit = fit;
    applyFit();
}

void PageView::zoomIn()
{
    setZoom(m_zoom * 1.25);
}

void PageView::zoomOut()
{
    setZoom(m_zoom / 1.25);
}

void PageView::applyFit()
{
    if (m_fit == Fit::None)
        return;
    // Logical dots per millimetre without the pixel ratio, as zoom 1 is paper at logical size; a
    // 794-pixel room at 96 dpi gives zoom 1.0.
    const double paperDots = logicalDpiX() / 25.4;
    const QSize room = viewport()->size() - QSize(2 * kGap, 2 * kGap);
    double zoom = room.width() / (m_report.paperSize().width() * paperDots);
    if (m_fit == Fit::WholePage)
        zoom = std::min(zoom, room.height() / (m_report.paperSize().height() * paperDots));
    applyZoom(zoom);
}

void PageView::updateScrollBars()
{
    const QSize page = pageSize();
    // In 64 bits and clamped to INT_MAX, since many pages times the stride can exceed the scroll
    // bar's int range.
    const qint64 height = qint64(m_pageCount) * pageStride() + kGap;
    const int width = page.width() + 2 * kGap;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
}

void PageView::updateCurrent()
{
    const int page = int(std::clamp<qint64>(verticalScrollBar()->value() / pageStride(), 0, m_pageCount - 1));
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

QImage PageView::pageImage(int page)
{
    if (QImage *cached = m_pages.object(page))
        return *cached;
    // Drawn in the screen's own pixels, at a resolution that makes the report's millimetres and
    // points come out at this zoom.
    const int dpi = renderDpi();
    auto *image =
        new QImage(int(std::lround(m_report.paperSize().width() * dpi / 25.4)), int(std::lround(m_report.paperSize().height() * dpi / 25.4)),
                   QImage::Format_ARGB32_Premultiplied);
    // The dots per metre give the painter's device its resolution, from which drawPage turns
    // millimetres into dots.
    image->setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image->setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image->fill(Qt::white);
    bool readable = true;
    {
        QPainter painter(image);
        try {
            m_report.drawPage(painter, page);
        } catch (const DatabaseError &e) {
            // Said on the page itself; the page is drawn again when it next comes into view.
            readable = false;
            image->fill(Qt::white);
            painter.setPen(Qt::darkRed);
            painter.drawText(QRectF(QPointF(0, 0), image->size()).adjusted(40, 40, -40, -40),
                             Qt::AlignCenter | Qt::TextWordWrap, unreadable(e));
        }
    }
    // Set after drawing, so drawPage saw device pixels while painting shows the image at
    // pageSize's logical size.
    image->setDevicePixelRatio(devicePixelRatioF());
    ++m_drawn;
    // Copied first, since the cache owns the pointer once it is inserted and may delete it on
    // eviction.
    const QImage result = *image;
    if (readable)
        m_pages.insert(page, image, int(std::min<qsizetype>(image->sizeInBytes(), kCacheBytes)));
    else
        delete image;
    return result;
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QSize page = pageSize();
    const qint64 stride = pageStride();
    const qint64 top = verticalScrollBar()->value();
    // Centres the page in a wider viewport, otherwise kGap from the left, then follows the
    // horizontal scroll.
    const int left =
        std::max(kGap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    // The first page whose frame can reach the viewport's top; the loop stops at the first whose
    // top lies below its bottom.
    const int first = int(std::max<qint64>(0, (top - kGap) / stride));
    for (int p = first; p < m_pageCount; ++p) {
        const qint64 y = kGap + p * stride - top;
        if (y >= viewport()->height())
            break;
        const QRect frame(QPoint(left, int(y)), page);
        painter.fillRect(frame.translated(3, 3), QColor(0, 0, 0, 60));
        painter.drawImage(frame.topLeft(), pageImage(p));
        painter.setPen(QColor(90, 90, 90));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Fitting may rezoom first; the ranges are updated in any case, as the page step follows the
    // viewport size.
    if (m_fit != Fit::None)
        applyFit();
    updateScrollBars();
}

void PageView::scrollContentsBy(int, int)
{
    updateCurrent();
    viewport()->update();
}

void PageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One 1.25 step per event; a purely horizontal turn zooms neither way but is still
        // accepted.
        if (event->angleDelta().y() > 0)
            zoomIn();
        else if (event->angleDelta().y() < 0)
            zoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(m_current + 1);
        break;
    case Qt::Key_PageUp:
        setCurrentPage(m_current - 1);
        break;
    case Qt::Key_Home:
        setCurrentPage(0);
        break;
    case Qt::Key_End:
        setCurrentPage(m_pageCount - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

} // namespace tavimor::report
