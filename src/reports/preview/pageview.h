#pragma once

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>

namespace tavimor::report {

class PageSource;

// The pages of a report one under the other, drawn only when they come into view (and kept in
// a small cache), so a list of any length opens at once. Zoom is a factor of the paper's real
// size on this screen, or follows the view's width or its whole height.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class Fit { None, Width, WholePage };

    explicit PageView(const PageSource &report, QWidget *parent = nullptr);

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_current; } // 0-based: the page at the view's top
    double zoom() const { return m_zoom; }
    Fit fit() const { return m_fit; }
    // Pages drawn since the view opened: what the view has done to show what it shows.
    int pagesDrawn() const { return m_drawn; }

    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 4.0;

public slots:
    void setCurrentPage(int page);
    void setZoom(double zoom);
    void setFit(tavimor::report::PageView::Fit fit);
    void zoomIn();
    void zoomOut();

signals:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int renderDpi() const; // of the page images, in the screen's device pixels
    QSize pageSize() const;
    qint64 pageStride() const { return pageSize().height() + kGap; }
    void applyFit();
    void applyZoom(double zoom); // keeps the fit
    void updateScrollBars();
    void updateCurrent();
    QImage pageImage(int page);

    static constexpr int kGap = 12;

    const PageSource &m_report;
    int m_pageCount;
    int m_current = 0;
    double m_zoom = 1.0;
    Fit m_fit = Fit::Width;
    QCache<int, QImage> m_pages;
    int m_drawn = 0;
};

} // namespace tavimor::report
