/*
 * Lays out and paints banded report pages. A Band collects elements whose boxes are in millimetres
 * from the band's top-left corner. BandReport keeps the bands in the order added and splits the
 * rows into pages. drawPage prints the title bands on the first page only and the column headers
 * on every page. It then prints the detail bands once per row of the page, the footers pinned to
 * the bottom margin, and last the page's own elements. Painting turns millimetres into device dots
 * and keeps the fonts and pen it has set, so it sets them again only on a change. setData makes
 * every field look up its column again in the new cursor.
 */
#include "bandreport.h"

#include "reportfont.h"
#include "tablecursor.h"
#include "valueformat.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

// --------------------------------------------------------------------------- bands

Band &Band::framed(double lineWidth)
{
    // A width above zero makes drawBand outline the whole band across the content width.
    m_frame = lineWidth;
    return *this;
}

Band &Band::text(const QRectF &box, const QString &text, const TextStyle &style, Wrap wrap)
{
    Element e;
    e.kind = Element::Kind::Text;
    e.box = box;
    e.text = text;
    e.style = style;
    e.wrap = wrap;
    // Each builder returns the band itself, so the calls can be chained.
    m_elements << e;
    return *this;
}

Band &Band::centredText(const QRectF &box, const QString &text, const TextStyle &style)
{
    this->text(box, text, style, Wrap::None);
    // The flag is set on the element just added. A centred text always goes through line breaking,
    // but without wrapping.
    m_elements.last().centred = true;
    return *this;
}

Band &Band::field(const QRectF &box, const QString &column, const TextStyle &style)
{
    Element e;
    e.kind = Element::Kind::Field;
    e.box = box;
    // Only the column's name is stored; fieldText resolves it to an index the first time it is
    // drawn.
    e.text = column;
    e.style = style;
    m_elements << e;
    return *this;
}

Band &Band::computed(const QRectF &box, std::function<QString(const PageContext &)> compute,
                     const TextStyle &style)
{
    Element e;
    e.kind = Element::Kind::Computed;
    e.box = box;
    // The function runs at draw time with the page's context, so it can print things such as page
    // numbers.
    e.compute = std::move(compute);
    e.style = style;
    e.wrap = Wrap::None;
    m_elements << e;
    return *this;
}

Band &Band::hrule(double x1, double x2, double y, double width)
{
    Element e;
    e.kind = Element::Kind::HRule;
    // A rule is kept as a rectangle with no height, running from its start point to its end point.
    e.box = QRectF(QPointF(x1, y), QPointF(x2, y));
    e.lineWidth = width;
    m_elements << e;
    return *this;
}

Band &Band::vrule(double x, double y1, double y2, double width)
{
    Element e;
    e.kind = Element::Kind::VRule;
    e.box = QRectF(QPointF(x, y1), QPointF(x, y2));
    e.lineWidth = width;
    m_elements << e;
    return *this;
}

Band &Band::box(const QRectF &box, double width)
{
    Element e;
    e.kind = Element::Kind::Box;
    e.box = box;
    e.lineWidth = width;
    m_elements << e;
    return *this;
}

static QRectF insideCell(const QRectF &cell)
{
    // The inset applies on the left, top and right; the bottom is left flush so the text can use
    // the cell's full depth.
    return cell.adjusted(kCellInset, kCellInset, -kCellInset, 0);
}

Band &Band::cellCaption(const QRectF &cell, const QString &caption, const TextStyle &style)
{
    // A caption with an inner blank breaks only at blanks, one word per line. A caption without
    // one, such as "学生姓名", wraps to the width.
    return text(insideCell(cell), caption, style,
                caption.trimmed().contains(u' ') ? Wrap::AtBlanks : Wrap::Words);
}

Band &Band::cellField(const QRectF &cell, const QString &column, const TextStyle &style)
{
    return field(insideCell(cell), column, style);
}

Band &Band::verticalCaption(const QRectF &cell, const QString &caption, const TextStyle &style)
{
    // The caption is stacked one character per line down the cell.
    return text(insideCell(cell), caption, style, Wrap::PerCharacter);
}

Band &Band::ruledRow(double left, double top, double bottom, const QList<Cell> &cells, const TextStyle &style)
{
    // Each cell begins where the previous one ended; each right edge is measured in millimetres
    // from the content's left side.
    double x = left;
    for (const Cell &c : cells) {
        const QRectF cell(QPointF(x, top), QPointF(c.right, bottom));
        switch (c.content) {
        case Cell::Content::Empty:
            break;
        case Cell::Content::Caption:
            cellCaption(cell, c.text, style);
            break;
        case Cell::Content::VerticalCaption:
            verticalCaption(cell, c.text, style);
            break;
        case Cell::Content::Field:
            // A positive boxHeight limits a field to the inset plus that height, so its text is
            // cut there instead of filling the cell.
            cellField(c.boxHeight > 0 ? QRectF(cell.topLeft(), QSizeF(cell.width(), kCellInset + c.boxHeight))
                                      : cell,
                      c.text, style);
            break;
        }
        // No rule is drawn on an edge within 0.01 mm of the content's right side.
        if (c.right < kContentWidth - 0.01)
            vrule(c.right, top, bottom);
        x = c.right;
    }
    return *this;
}

// --------------------------------------------------------------------------- text

namespace {

// Breaks a text into the lines it prints as, at most maxLines of them.
QStringList breakLines(const QString &text, Wrap wrap, const QFont &font, const QFontMetricsF &metrics,
                       QPaintDevice *device, double width, int maxLines)
{
    QStringList lines;
    if (wrap == Wrap::PerCharacter) {
        // Blanks are skipped, and each remaining character becomes a line until maxLines lines are
        // made.
        for (qsizetype i = 0; i < text.size() && lines.size() < maxLines; ++i) {
            if (text.at(i).isSpace())
                continue;
            // A high surrogate that is followed by another unit is taken together with it, so a
            // character outside the BMP stays whole.
            const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            lines << text.mid(i, n);
            i += n - 1;
        }
        return lines;
    }
    if (wrap == Wrap::AtBlanks) {
        const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        // Each blank-separated word becomes one line, without any measuring; words beyond maxLines
        // are dropped.
        return words.mid(0, maxLines);
    }

    QString normalised = text;
    // CRLF and lone CR become LF, so every source line becomes a paragraph.
    normalised.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    const QStringList paragraphs = normalised.split(u'\n');
    for (const QString &paragraph : paragraphs) {
        if (lines.size() >= maxLines)
            break;
        // With Wrap::None, or when it fits, the paragraph is one line; it is not measured for
        // None.
        if (wrap == Wrap::None || metrics.horizontalAdvance(paragraph) <= width) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font, device);
        QTextOption option;
        // Lines break at word boundaries, or anywhere when a single word is wider than the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // When maxLines is reached, the rest of the paragraph is dropped.
        while (lines.size() < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // Trailing blanks that the layout leaves at a break are removed from each line.
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

// What one page's drawing keeps: the device's scale and the fonts in use.
struct BandReport::Painting {
    QPainter &painter;
    // For example, a logical DPI of 300 gives 300 / 25.4, which is about 11.81 dots per
    // millimetre.
    double dotsPerMm;
    PageContext context;

    struct Face {
        double pointSize;
        bool bold;
        QFont font;
        QFontMetricsF metrics;
        double widest; // no character is wider: a short text fits without measuring it
    };
    // Fonts already built for each size and weight pair. current points into this list at the font
    // the painter holds.
    QList<Face> faces;
    const Face *current = nullptr;
    QColor color;          // of the text pen; invalid while a rule's pen is set
    double ruleWidth = -1; // of the rule pen; negative while the text pen is set

    Painting(QPainter &p, const PageContext &c)
        : painter(p), dotsPerMm(p.device()->logicalDpiX() / 25.4), context(c)
    {
    }

    double dots(double mm) const { return mm * dotsPerMm; }
    QPointF point(double x, double y) const { return {x * dotsPerMm, y * dotsPerMm}; }

    const Face &use(const TextStyle &style)
    {
        const Face *face = nullptr;
        // The search goes by point size and boldness only; the colour is handled separately below.
        for (const Face &f : std::as_const(faces))
            if (f.pointSize == style.pointSize && f.bold == style.bold)
                face = &f;
        if (!face) {
            QFont font = songFont(style.pointSize, style.bold);
            const QFontMetricsF metrics(font, painter.device());
            faces.append(Face{style.pointSize, style.bold, font, metrics, metrics.maxWidth()});
            face = &faces.last();
            current = nullptr; // the list may have moved
        }
        // The font is set only when it differs from the one the painter already holds.
        if (face != current) {
            painter.setFont(face->font);
            current = face;
        }
        // After a rule the colour is invalid, so the next text always sets its pen again.
        if (style.color != color) {
            painter.setPen(style.color);
            color = style.color;
            ruleWidth = -1;
        }
        return *face;
    }

    void text(const QRectF &boxMm, const QString &text, const TextStyle &style, Wrap wrap, bool centred)
    {
        if (text.isEmpty())
            return;
        const Face &face = use(style);
        const double left = dots(boxMm.left());
        const double width = dots(boxMm.width());
        const double top = dots(boxMm.top());
        // Most values are one short line: drawn at once, without breaking them into lines.
        if (!centred && (wrap == Wrap::Words || wrap == Wrap::None) && !text.contains(u'\n') &&
            !text.contains(u'\r') && (wrap == Wrap::None || text.size() * face.widest <= width)) {
            painter.drawText(QPointF(left, top + face.metrics.ascent()), text);
            return;
        }
        // A box with no height is unbounded, so every line prints.
        const double bottom = boxMm.height() > 0 ? dots(boxMm.bottom()) : std::numeric_limits<double>::max();
        const double spacing = face.metrics.lineSpacing();
        const double ascent = face.metrics.ascent();
        // A line whose baseline falls below the box's bottom is cut; the first always prints.
        const int fit = bottom == std::numeric_limits<double>::max()
                            ? std::numeric_limits<int>::max()
                            : std::max(1, 1 + int(std::floor((bottom - top - ascent) / spacing + 1e-6)));
        const QStringList lines =
            breakLines(text, wrap, face.font, face.metrics, painter.device(), width, fit);
        double y = top + ascent;
        for (const QString &line : lines) {
            double x = left;
            if (centred)
                x += (width - face.metrics.horizontalAdvance(line)) / 2;
            painter.drawText(QPointF(x, y), line);
            y += spacing;
        }
    }

    void pen(double widthMm)
    {
        // The pen is set again only when the rule width changes.
        if (widthMm == ruleWidth)
            return;
        // Square caps and mitre joins let rule ends meet cleanly at corners.
        painter.setPen(QPen(Qt::black, dots(widthMm), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        ruleWidth = widthMm;
        color = QColor(); // the text colour must be set again
    }
};

// --------------------------------------------------------------------------- report

BandReport::BandReport() = default;
BandReport::~BandReport() = default;

void BandReport::setData(TableCursor *cursor, DetailMode mode)
{
    m_cursor = cursor;
    m_mode = mode;
    // -2 marks a column not yet resolved, since the new cursor may order its columns differently.
    for (const auto &band : m_bands)
        for (const Element &e : band->elements())
            e.column = -2;
}

Band &BandReport::addBand(Band::Kind kind, double height)
{
    // Bands are owned here, and within each kind they are drawn in the order they were added.
    m_bands.push_back(std::make_unique<Band>(kind, height));
    return *m_bands.back();
}

double BandReport::bandsHeight(Band::Kind kind) const
{
    double h = 0;
    for (const auto &band : m_bands)
        if (band->kind() == kind)
            h += band->height();
    return h;
}

int BandReport::rowCount() const
{
    // With CurrentRow, or with no cursor, there is one detail row; an empty table still gives one
    // row, so the report prints.
    if (m_mode == DetailMode::CurrentRow || !m_cursor)
        return 1;
    return std::max(1, m_cursor->recordCount());
}

static int rowsIn(double space, double rowHeight)
{
    // With no detail height, a page holds any number of rows, so everything fits on the first
    // page.
    if (rowHeight <= 0)
        return std::numeric_limits<int>::max();
    // At least one row goes on each page, even when space is short. The small epsilon keeps, for
    // example, 200 / 20 at 10 rather than 9.
    return std::max(1, int(std::floor(space / rowHeight + 1e-9)));
}

int BandReport::rowsOnFirstPage() const
{
    // The first page also loses the title bands' height.
    const double space = kPaperHeight - 2 * kMargin - bandsHeight(Band::Kind::PageFooter) -
                         bandsHeight(Band::Kind::Title) - bandsHeight(Band::Kind::ColumnHeader);
    return rowsIn(space, bandsHeight(Band::Kind::Detail));
}

int BandReport::rowsPerPage() const
{
    const double space = kPaperHeight - 2 * kMargin - bandsHeight(Band::Kind::PageFooter) -
                         bandsHeight(Band::Kind::ColumnHeader);
    return rowsIn(space, bandsHeight(Band::Kind::Detail));
}

int BandReport::pageCount() const
{
    const int rows = rowCount();
    const int first = rowsOnFirstPage();
    if (rows <= first)
        return 1;
    const int per = rowsPerPage();
    // For example, 50 rows, 20 on the first page and 25 per later page give 1 + (30 + 24) / 25 = 3
    // pages.
    return 1 + (rows - first + per - 1) / per;
}

std::pair<int, int> BandReport::rowsOnPage(int page) const
{
    const int rows = rowCount();
    const int first = rowsOnFirstPage();
    // Page 0, or any page below it, gets the first page's rows.
    if (page <= 0)
        return {0, std::min(rows, first)};
    // The start is worked out in 64 bits, because rowsPerPage can be INT_MAX when there is no
    // detail height.
    const qint64 start = first + qint64(page - 1) * rowsPerPage();
    // A page past the last row gets an empty range.
    if (start >= rows)
        return {rows, rows};
    return {int(start), int(std::min<qint64>(rows, start + rowsPerPage()))};
}

QString BandReport::fieldText(const Element &e, int row) const
{
    if (!m_cursor)
        return {};
    // The index is resolved once and then kept on the element until setData resets it.
    if (e.column == -2)
        e.column = m_cursor->columnIndex(e.text);
    // A name that the cursor does not have prints as empty text.
    if (e.column < 0)
        return {};
    // A row below 0 reads the cursor's current row; otherwise it reads the given row.
    const QVariant v = row < 0 ? m_cursor->value(e.column) : m_cursor->valueAt(row, e.column);
    return valueText(m_cursor->table().columns.at(e.column).kind, v);
}

void BandReport::drawElement(Painting &p, const Element &e, double left, double top, int row) const
{
    // The element's box is moved from band coordinates into page millimetres.
    const QRectF box = e.box.translated(left, top);
    switch (e.kind) {
    case Element::Kind::Text:
        p.text(box, e.text, e.style, e.wrap, e.centred);
        break;
    case Element::Kind::Field:
        p.text(box, fieldText(e, row), e.style, e.wrap, e.centred);
        break;
    case Element::Kind::Computed:
        p.text(box, e.compute(p.context), e.style, e.wrap, e.centred);
        break;
    case Element::Kind::HRule:
    case Element::Kind::VRule:
        p.pen(e.lineWidth);
        p.painter.drawLine(p.point(box.left(), box.top()), p.point(box.right(), box.bottom()));
        break;
    case Element::Kind::Box:
        p.pen(e.lineWidth);
        p.painter.drawRect(QRectF(p.point(box.left(), box.top()), p.point(box.right(), box.bottom())));
        break;
    }
}

void BandReport::drawBand(Painting &p, const Band &band, double top, int row) const
{
    if (band.frameWidth() > 0) {
        p.pen(band.frameWidth());
        p.painter.drawRect(
            QRectF(p.point(kMargin, top), p.point(kMargin + kContentWidth, top + band.height())));
    }
    for (const Element &e : band.elements())
        drawElement(p, e, kMargin, top, row);
}

void BandReport::drawPage(QPainter &painter, int page) const
{
    // The painter's state comes back however the page ends (rows that cannot be read throw).
    struct Saved {
        QPainter &p;
        explicit Saved(QPainter &painter) : p(painter) { p.save(); }
        // The destructor restores the painter's state even when a row read throws partway through
        // the page.
        ~Saved() { p.restore(); }
    } saved(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBrush(Qt::NoBrush); // frames and boxes are outlines
    // The context carries the 1-based page number, the page count and the print date for computed
    // elements.
    Painting p(painter, {page + 1, pageCount(), m_printDate});

    double y = kMargin;
    // The title bands print only on the first page and never read a row.
    if (page == 0) {
        for (const auto &band : m_bands)
            if (band->kind() == Band::Kind::Title) {
                drawBand(p, *band, y, -1);
                y += band->height();
            }
    }
    for (const auto &band : m_bands)
        if (band->kind() == Band::Kind::ColumnHeader) {
            drawBand(p, *band, y, -1);
            y += band->height();
        }
    const auto [first, end] = rowsOnPage(page);
    for (int row = first; row < end; ++row) {
        for (const auto &band : m_bands)
            if (band->kind() == Band::Kind::Detail) {
                // In EachRow mode each detail band reads its own row; otherwise it is given -1 and
                // reads the cursor's current row.
                drawBand(p, *band, y, m_mode == DetailMode::EachRow ? row : -1);
                y += band->height();
            }
    }
    // The footers begin at their total height above the bottom margin, so the last one ends
    // exactly at that margin.
    double footer = kPaperHeight - kMargin - bandsHeight(Band::Kind::PageFooter);
    for (const auto &band : m_bands)
        if (band->kind() == Band::Kind::PageFooter) {
            drawBand(p, *band, footer, -1);
            footer += band->height();
        }
    // The page's own elements are drawn last, in page coordinates with no offset, above everything
    // else.
    for (const Element &e : m_page.elements())
        drawElement(p, e, 0, 0, -1);
}

} // namespace tavimor::report
