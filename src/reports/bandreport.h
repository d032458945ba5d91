#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>

#include "pagesource.h"
#include <memory>
#include <vector>

class QPainter;

namespace tavimor {
class TableCursor;
}

namespace tavimor::report {

// Every band report prints on A4 portrait with 10 mm margins; all measures are millimetres.
inline constexpr double kMargin = 10.0;
inline constexpr double kContentWidth = kPaperWidth - 2 * kMargin;
// A thin rule and the wide frame of the information sheets.
inline constexpr double kThinRule = 0.25;
inline constexpr double kWideRule = 0.5;
// Where a cell gives no position, its text starts this far inside the cell's left and top rules.
inline constexpr double kCellInset = 1.0;

struct TextStyle {
    double pointSize = 12;
    bool bold = false;
    QColor color = Qt::black;
};
// The light grey of the footers.
inline const QColor kSilver{192, 192, 192};

enum class Wrap {
    None,         // one line (a line feed starts another), never wrapped, may run past its box
    Words,        // wraps inside the box where the text no longer fits (between CJK characters or at blanks)
    AtBlanks,     // one word per line: a caption narrower than its words ("学生 姓名")
    PerCharacter, // one character per line, blanks dropped: the vertical captions
};

// What an expression element may read while a page is drawn.
struct PageContext {
    int page = 1; // 1-based
    int pageCount = 1;
    QDate printDate;
};

// One element of a band. Boxes are millimetres from the band's top-left corner (page elements:
// from the paper's). A text starts at its box's top-left (or is centred in it) and wraps inside its
// width; a line whose baseline would fall below the box's bottom is cut, but the first line always
// prints. A box of height 0 cuts nothing.
struct Element {
    enum class Kind { Text, Field, Computed, HRule, VRule, Box };
    Kind kind = Kind::Text;
    QRectF box;
    QString text; // Text: the fixed text; Field: the column name
    std::function<QString(const PageContext &)> compute;
    TextStyle style;
    Wrap wrap = Wrap::Words;
    bool centred = false;
    double lineWidth = kThinRule;
    mutable int column = -2; // Field: the column's index, resolved on first use
};

// A cell of a ruled row: what it holds and where the rule that ends it stands.
struct Cell {
    enum class Content { Empty, Caption, VerticalCaption, Field };
    Content content = Content::Empty;
    QString text;                 // the caption, or the column of a field
    double right = kContentWidth; // the rule ending the cell; the band's right edge draws none
    double boxHeight = 0;         // a field's box when lower than the cell (0: to the cell's bottom)

    static Cell empty(double right) { return {Content::Empty, {}, right}; }
    static Cell caption(const QString &text, double right = kContentWidth)
    {
        return {Content::Caption, text, right};
    }
    static Cell vertical(const QString &text, double right)
    {
        return {Content::VerticalCaption, text, right};
    }
    static Cell field(const QString &column, double right = kContentWidth, double boxHeight = 0)
    {
        return {Content::Field, column, right, boxHeight};
    }
};

class Band
{
public:
    enum class Kind {
        Title,        // once, at the top of the first page
        ColumnHeader, // at the top of every page, under the title on the first
        Detail,       // once per row of the data, or exactly once
        PageFooter,   // at the bottom of every page
    };

    Band(Kind kind, double height) : m_kind(kind), m_height(height) {}
    Kind kind() const { return m_kind; }
    double height() const { return m_height; }
    double frameWidth() const { return m_frame; }
    const QList<Element> &elements() const { return m_elements; }

    // A frame on all four sides of the band.
    Band &framed(double lineWidth = kThinRule);

    Band &text(const QRectF &box, const QString &text, const TextStyle &style = {}, Wrap wrap = Wrap::Words);
    Band &centredText(const QRectF &box, const QString &text, const TextStyle &style = {});
    // The value of a column of the report's data, as the report prints it (dates yyyy-mm-dd).
    Band &field(const QRectF &box, const QString &column, const TextStyle &style = {});
    // A text worked out for each page: a page number, the print date, a label set at run time.
    Band &computed(const QRectF &box, std::function<QString(const PageContext &)> compute,
                   const TextStyle &style = {});
    Band &hrule(double x1, double x2, double y, double width = kThinRule);
    Band &vrule(double x, double y1, double y2, double width = kThinRule);
    Band &box(const QRectF &box, double width = kThinRule);

    // The text and the field of a ruled cell: they start kCellInset inside its left and top
    // rules and keep as far from its right rule. A caption with a blank in it prints one word
    // per line.
    Band &cellCaption(const QRectF &cell, const QString &caption, const TextStyle &style = {});
    Band &cellField(const QRectF &cell, const QString &column, const TextStyle &style = {});
    // A caption in a column one character wide: one character per line.
    Band &verticalCaption(const QRectF &cell, const QString &caption, const TextStyle &style = {});
    // A row of cells from left to right between two horizontal positions, each cell ended by a
    // vertical rule (the horizontal rules are the caller's: rows often share them).
    Band &ruledRow(double left, double top, double bottom, const QList<Cell> &cells,
                   const TextStyle &style = {});

private:
    Kind m_kind;
    double m_height;
    double m_frame = 0;
    QList<Element> m_elements;
};

// A report made of bands over the rows of a table cursor. Every band has a fixed height, so the
// rows that fall on a page are arithmetic and any page draws on its own, in any order, without
// the pages before it. Rows are read through the cursor's snapshot (valueAt) without moving it.
class BandReport : public PageSource
{
public:
    enum class DetailMode {
        CurrentRow, // the detail band prints exactly once, for the cursor's current row
        EachRow,    // once per row of the cursor, in its order; once, empty, when it has none
    };

    BandReport();
    ~BandReport();
    BandReport(const BandReport &) = delete;
    BandReport &operator=(const BandReport &) = delete;

    void setData(TableCursor *cursor, DetailMode mode);
    TableCursor *cursor() const { return m_cursor; }

    Band &addBand(Band::Kind kind, double height);
    // Elements placed from the paper's top-left corner on every page, outside the bands.
    Band &pageElements() { return m_page; }

    // The date every page of a run prints; a run sets it when it starts.
    void setPrintDate(const QDate &date) { m_printDate = date; }
    QDate printDate() const { return m_printDate; }

    // The rows the detail band prints for (at least one) and how they fall on the pages.
    int rowCount() const;
    int rowsOnFirstPage() const;
    int rowsPerPage() const; // on every page after the first
    int pageCount() const override;
    // Rows [first, end) of the 0-based page.
    std::pair<int, int> rowsOnPage(int page) const;

    // Draws the 0-based page. The painter's origin is the paper's top-left corner; its device's
    // resolution says how many dots a millimetre has.
    void drawPage(QPainter &painter, int page) const override;

private:
    struct Painting;
    void drawBand(Painting &p, const Band &band, double top, int row) const;
    void drawElement(Painting &p, const Element &e, double left, double top, int row) const;
    QString fieldText(const Element &e, int row) const;
    double bandsHeight(Band::Kind kind) const;

    TableCursor *m_cursor = nullptr;
    DetailMode m_mode = DetailMode::CurrentRow;
    std::vector<std::unique_ptr<Band>> m_bands;
    Band m_page{Band::Kind::Detail, kPaperHeight};
    QDate m_printDate;
};

} // namespace tavimor::report
