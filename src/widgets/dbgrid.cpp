/*
 * Shows a TableCursor's rows in a read-only QTableView. CursorTableModel turns cursor signals into
 * model signals and keeps its own row and column counts; whenever a cursor signal does not fit
 * those counts it falls back to a full reset, and cell data is read from the cursor on demand.
 * DBGrid binds to a DataLink and attaches again whenever the link's cursor changes. It keeps the
 * selection on the cursor's current row and moves the cursor when the user picks another row.
 * RowIndicatorHeader marks the current row. On a hidden page of a visible window, resets wait
 * until the grid is shown.
 */
#include "dbgrid.h"

#include "command.h"
#include "errors.h"
#include "look.h"
#include "valueformat.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

// --------------------------------------------------------------------------- CursorTableModel

CursorTableModel::CursorTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// Old connections are dropped first, so a previous cursor's signals stop reaching the model; the
// final reset runs even for a null cursor and empties the model.
void CursorTableModel::setCursor(TableCursor *cursor)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_cursor = cursor;
    if (cursor) {
        m_connections << connect(cursor, &TableCursor::rowsReset, this, &CursorTableModel::reset)
                      << connect(cursor, &TableCursor::rowInserted, this,
                                 [this](int row) {
                                     // While behind, the next reset recounts everything, so
                                     // single-row changes are skipped.
                                     if (m_behind)
                                         return;
                                     // Accepted only when exactly one row is added at a position
                                     // from 0 to m_rows. With 10 rows, row 10 with a count of 11
                                     // appends at the end; any other combination resets.
                                     if (m_rows + 1 != m_cursor->recordCount() || row < 0 || row > m_rows)
                                         return reset();
                                     beginInsertRows({}, row, row);
                                     ++m_rows;
                                     endInsertRows();
                                 })
                      << connect(cursor, &TableCursor::rowRemoved, this,
                                 [this](int row) {
                                     if (m_behind)
                                         return;
                                     // The same check for removal: the row must exist and the
                                     // cursor must report exactly one row fewer.
                                     if (m_rows - 1 != m_cursor->recordCount() || row < 0 || row >= m_rows)
                                         return reset();
                                     beginRemoveRows({}, row, row);
                                     --m_rows;
                                     endRemoveRows();
                                 })
                      << connect(cursor, &TableCursor::rowUpdated, this,
                                 [this](int row) { cellsChanged(row, 0, m_columns - 1); })
                      << connect(cursor, &TableCursor::fieldChanged, this,
                                 [this](int column) { cellsChanged(m_cursor->currentRow(), column, column); })
                      << connect(cursor, &TableCursor::stateChanged, this, [this] {
                             // A cancelled edit shows the stored row again.
                             cellsChanged(m_cursor->currentRow(), 0, m_columns - 1);
                         });
    }
    reset();
}

void CursorTableModel::reset()
{
    // A deferred reset only marks the model as behind; catchUp performs it later.
    if (heldBack())
        return;
    m_behind = false;
    beginResetModel();
    m_columns = m_cursor ? m_cursor->columnCount() : 0;
    // A closed cursor keeps its columns but shows no rows.
    m_rows = m_cursor && m_cursor->isOpen() ? m_cursor->recordCount() : 0;
    endResetModel();
}

void CursorTableModel::cellsChanged(int row, int first, int last)
{
    // Changes outside the known counts, or arriving while behind, are dropped; the coming reset
    // repaints them anyway.
    if (!m_behind && row >= 0 && row < m_rows && first >= 0 && last < m_columns && first <= last)
        emit dataChanged(index(row, first), index(row, last));
}

bool CursorTableModel::heldBack()
{
    // m_unseen is optional; with no predicate set, the model never defers a reset.
    if (m_unseen && m_unseen()) {
        m_behind = true;
        return true;
    }
    return false;
}

void CursorTableModel::catchUp()
{
    if (m_behind)
        reset();
}

int CursorTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CursorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

Qt::ItemFlags CursorTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells can be selected but never edited in place.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant CursorTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_cursor || !index.isValid() || index.row() >= m_rows || index.column() >= m_columns)
        return {};
    const ColumnKind kind = m_cursor->table().columns.at(index.column()).kind;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::CheckStateRole:
    case Qt::ToolTipRole:
        break;
    case Qt::TextAlignmentRole:
        if (kind == ColumnKind::Currency || kind == ColumnKind::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
    // YesNo columns answer only the check state, and other columns only display text and tooltips,
    // so a YesNo cell shows a tick box without text.
    if ((role == Qt::CheckStateRole) != (kind == ColumnKind::YesNo))
        return {};
    QVariant v;
    try {
        // The current row being edited shows what has been typed so far.
        const bool pending = index.row() == m_cursor->currentRow() &&
                             m_cursor->state() == TableCursor::State::Edit;
        // The row in edit state reads the cursor's pending values; every other row reads its
        // stored values.
        v = pending ? m_cursor->value(index.column()) : m_cursor->valueAt(index.row(), index.column());
    } catch (const DatabaseError &e) {
        // Painting cannot stop for a box; the cell stays empty.
        qWarning("%s", e.what());
        return {};
    }
    if (role == Qt::CheckStateRole)
        return v.toBool() ? Qt::Checked : Qt::Unchecked;
    // Only Memo cells get a tooltip, carrying the full text that the cell may elide.
    if (role == Qt::ToolTipRole)
        return kind == ColumnKind::Memo ? v.toString() : QVariant();
    return displayText(kind, v);
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && m_cursor && section >= 0 &&
        section < m_columns)
        return m_cursor->table().columns.at(section).name;
    return {};
}

// --------------------------------------------------------------------------- RowIndicatorHeader

RowIndicatorHeader::RowIndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

// The width is one line height plus 4 pixels; the height is one default section.
QSize RowIndicatorHeader::sizeHint() const
{
    // A fixed narrow column: never measured over the rows.
    return {fontMetrics().height() + 4, defaultSectionSize()};
}

void RowIndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The style sheet's section drawing leaves its own clip behind.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // Only the cursor's current row gets a mark.
    if (!m_cursor || logicalIndex != m_cursor->currentRow())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    const QPointF c = QRectF(rect).center();
    // About a quarter of the shorter side: a 20 by 24 section gives h = 5.2.
    const qreal h = std::min<qreal>(rect.height(), rect.width()) * 0.26;
    switch (m_cursor->state()) {
    case TableCursor::State::Insert:
    case TableCursor::State::Edit: {
        QFont f = font();
        f.setBold(true);
        painter->setFont(f);
        painter->setPen(Qt::black);
        // "*" marks a row being inserted, "I" a row being edited.
        painter->drawText(rect, Qt::AlignCenter,
                          m_cursor->state() == TableCursor::State::Insert ? u"*"_s : u"I"_s);
        break;
    }
    default: {
        QPainterPath p;
        // A right-pointing triangle, 1.7h wide and 2h high, around the section's centre.
        p.moveTo(c.x() - h * 0.8, c.y() - h);
        p.lineTo(c.x() + h * 0.9, c.y());
        p.lineTo(c.x() - h * 0.8, c.y() + h);
        p.closeSubpath();
        painter->drawPath(p);
        break;
    }
    }
    painter->restore();
}

// --------------------------------------------------------------------------- DBGrid

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    m_model = new CursorTableModel(this);
    // The header is replaced before setModel, so the new header is the one that receives the
    // model.
    setVerticalHeader(new RowIndicatorHeader(this));
    setModel(m_model);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    setDragEnabled(false);
    setAcceptDrops(false);
    setCornerButtonEnabled(false);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    QHeaderView *h = horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionsMovable(false);
    h->setStretchLastSection(false);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // The fixed cells: titles and row indicators.
    const QString fixed = colorFromBgr(kFixedCellColor).name();
    setStyleSheet(u"QHeaderView::section { background-color: %1; color: black; border: 0px;"
                  " border-right: 1px solid #aca899; border-bottom: 1px solid #aca899; padding: 0px 4px; }"
                  "QTableCornerButton::section { background-color: %1; border: 0px;"
                  " border-right: 1px solid #aca899; border-bottom: 1px solid #aca899; }"_s.arg(fixed));
    h->setFont(songFont(9));
    verticalHeader()->setFont(songFont(9));

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { rowChosen(current); });
    // A reset drops both the widths and the selection, so both are rebuilt from the new cursor.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        sizeColumns();
        followCursor();
    });
    // A grid on a page of a showing window that is not the page shown: at the login the
    // registers open behind the start page, and a grid laying out a million rows no one sees
    // would keep the user waiting. It catches up when its page shows. (A window not shown yet
    // follows at once, as before anything can be seen.)
    m_model->setUnseen([this] { return window()->isVisible() && !isVisible(); });
    // Inserting or removing rows shifts row numbers, so the selection is placed on the cursor's
    // row again.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DBGrid::followCursor);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DBGrid::followCursor);
    sizeRows();
}

void DBGrid::bind(DataLink *link)
{
    // The previous link's signal is dropped before the new one is attached; a null link leaves the
    // grid empty.
    disconnect(m_linkConnection);
    m_link = link;
    if (link)
        m_linkConnection = connect(link, &DataLink::cursorChanged, this, &DBGrid::attachCursor);
    attachCursor();
}

void DBGrid::attachCursor()
{
    TableCursor *cursor = m_link ? m_link->cursor() : nullptr;
    for (const auto &c : std::as_const(m_cursorConnections))
        disconnect(c);
    m_cursorConnections.clear();
    if (cursor) {
        // stateChanged repaints the header, so the mark switches between the arrow, "*" and "I".
        m_cursorConnections << connect(cursor, &TableCursor::currentChanged, this, &DBGrid::followCursor)
                      << connect(cursor, &TableCursor::stateChanged, this,
                                 [this] { verticalHeader()->viewport()->update(); });
    }
    // The header gets the cursor before the model resets, so the first paint after the reset
    // already knows it.
    static_cast<RowIndicatorHeader *>(verticalHeader())->setTableCursor(cursor);
    m_model->setCursor(cursor);
}

void DBGrid::sizeRows()
{
    QHeaderView *v = verticalHeader();
    // The row height is the taller of the widget font and the 9-point Song font, plus 6 pixels.
    const int h = std::max(fontMetrics().height(), QFontMetrics(songFont(9)).height()) + 6;
    // The minimum is lowered first, so a small font can still get its short rows.
    v->setMinimumSectionSize(std::min(v->minimumSectionSize(), h));
    v->setDefaultSectionSize(h);
    horizontalHeader()->setFixedHeight(QFontMetrics(horizontalHeader()->font()).height() + 8);
}

void DBGrid::sizeColumns()
{
    constexpr int kMaxSampledChars = 14;
    TableCursor *cursor = m_model->cursor();
    if (!cursor)
        return;
    // From the title and the kind of column, never from the rows.
    const QFontMetrics title(horizontalHeader()->font());
    const int ch = fontMetrics().horizontalAdvance(u"中"_s);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int chars = 6;
        switch (cursor->table().columns.at(c).kind) {
        case ColumnKind::Date:
        case ColumnKind::Currency:
            chars = 6;
            break;
        case ColumnKind::YesNo:
        case ColumnKind::Integer:
            chars = 3;
            break;
        case ColumnKind::Digits:
            chars = 7;
            break;
        case ColumnKind::Memo:
            chars = 12;
            break;
        default:
            break;
        }
        // The larger of the title width plus 24 and the typical width by kind: with a 12-pixel
        // "中", a Memo column is at least 12 × 12 + 10 = 154 pixels.
        int w = std::max(title.horizontalAdvance(cursor->table().columns.at(c).name) + 24, chars * ch + 10);
        // Short texts (names, schools, phones): widen to the rows of the first page, which the grid
        // shows anyway, up to a limit; the rest of the table is never read for it.
        const ColumnKind kind = cursor->table().columns.at(c).kind;
        if (kind == ColumnKind::Text || kind == ColumnKind::ListText || kind == ColumnKind::Digits) {
            const QFontMetrics cells(font());
            // Samples at most one page of rows. Each cell counts for at most 14 full-width
            // characters, so with 12-pixel characters sampling never widens a column beyond 168
            // pixels.
            const int sample = std::min(m_model->rowCount(), TableCursor::kPageSize);
            for (int r = 0; r < sample; ++r)
                w = std::max(w, std::min(cells.horizontalAdvance(m_model->index(r, c).data().toString()) + 12,
                                         kMaxSampledChars * ch));
        }
        setColumnWidth(c, w);
    }
}

void DBGrid::followCursor()
{
    TableCursor *cursor = m_model->cursor();
    verticalHeader()->viewport()->update();
    if (!cursor)
        return;
    const int row = cursor->currentRow();
    // m_following keeps rowChosen from sending the cursor anywhere while the grid moves the
    // selection itself.
    m_following = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
    } else {
        // Keeps the column the user was on; with no current index, it takes the leftmost visible
        // column.
        int column = currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndexAt(0);
        if (column < 0)
            column = 0;
        const QModelIndex at = m_model->index(row, column);
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(at);
    }
    m_following = false;
}

void DBGrid::rowChosen(const QModelIndex &current)
{
    TableCursor *cursor = m_model->cursor();
    // Ignores selection moves the grid makes itself, and clicks on the row that is already
    // current.
    if (m_following || !cursor || !current.isValid() || current.row() == cursor->currentRow())
        return;
    const int row = current.row();
    // The move runs through runCommand with the link's messages, or with none when there is no
    // link.
    runCommand(m_link ? m_link->messages() : nullptr, [&] { cursor->moveTo(row); });
    if (cursor->currentRow() != row) // the move failed (a pending row could not be saved)
        QMetaObject::invokeMethod(this, &DBGrid::followCursor, Qt::QueuedConnection);
}

void DBGrid::keyboardSearch(const QString &)
{
    // No type-ahead search: it would read the table row by row.
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTableView::mouseDoubleClickEvent(e);
    // Anywhere in the grid: on an empty register the view command then says so.
    emit doubleClicked();
}

void DBGrid::showEvent(QShowEvent *e)
{
    // Catches up before the base show, so the first paint already uses the current rows.
    m_model->catchUp();
    QTableView::showEvent(e);
}

void DBGrid::changeEvent(QEvent *e)
{
    QTableView::changeEvent(e);
    // A new font changes both row height and character widths, so both are recomputed.
    if (e->type() == QEvent::FontChange) {
        sizeRows();
        sizeColumns();
    }
}

} // namespace tavimor
