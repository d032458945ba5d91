#pragma once

#include <QPageSize>
#include <QSizeF>
#include <QString>

#include <algorithm>

class QPainter;

namespace tavimor::report {

// A4, the paper every report prints on; all measures are millimetres.
inline constexpr double kPaperWidth = 210.0;
inline constexpr double kPaperHeight = 297.0;

// Pages to preview, print or write as PDF: how many, and each drawn on its own, in any order. The
// painter's origin is the paper's top-left corner; its device's resolution says how many dots a
// millimetre has.
class PageSource
{
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    virtual void drawPage(QPainter &painter, int page) const = 0;
    // The paper, width first: A4 portrait unless the pages say otherwise (wider than high: landscape).
    virtual QSizeF paperSize() const { return {kPaperWidth, kPaperHeight}; }
    bool isLandscape() const { return paperSize().width() > paperSize().height(); }
    // The paper as printers and PDF files name it, upright (A4, A5: the standard size of those measures).
    QPageSize pageSize() const
    {
        const QSizeF s = paperSize();
        return QPageSize(QSizeF(std::min(s.width(), s.height()), std::max(s.width(), s.height())),
                         QPageSize::Millimeter);
    }
};

// What the preview, the printers and the PDF export take: pages with a title (the preview's caption,
// the printer's document name, the suggested file name) and an author (the PDF file's).
class PrintJob
{
public:
    virtual ~PrintJob() = default;
    virtual QString title() const = 0;
    // Who the document is by: the company's name; empty when nobody is named.
    virtual QString author() const { return {}; }
    virtual const PageSource &pages() const = 0;
};

} // namespace tavimor::report
