/*
 * Draws a week of lessons as seven day columns and hour rows, with one child widget per lesson.
 * setWeek deletes the previous blocks, widens the default 8–21 hour range to cover every lesson,
 * makes a block for each entry and gives it a lane within the group of lessons it overlaps that
 * day. placeBlocks turns each lesson's date, minutes and lane into geometry, and resizeEvent
 * repeats this whenever the grid's size changes. The day header is a separate child painted
 * through the grid's paintHeader, so pinHeader can move it and raise it above the blocks scrolling
 * beneath. Each block's menu request is passed on through the grid's own menuWanted signal.
 */
#include "weekgrid.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor::lessons;

namespace tavimor
{

namespace
{

constexpr int kHeaderHeight = 40;
constexpr int kHourColumn = 52;
constexpr int kMinHourHeight = 30; // the hours of a day fit the window without scrolling
// With kHourColumn these give the minimum width, 52 + 7 * 96 = 724 pixels, and the minimum height,
// 40 + 13 * 30 = 430 pixels for the default 8–21 range.
constexpr int kMinDayWidth = 96;
constexpr int kStripe = 6; // the state's colour along the left of a red block

// Start and end are minutes of the day, as in a lesson's start and end(), each formatted by
// clockText and joined by an en dash.
QString spanText(int start, int end)
{
    return clockText(start) + u'–' + clockText(end);
}

} // namespace

// Replaces the state's colour as the fill of an overlapping block; paintEvent keeps the state's
// colour as a stripe on the block's left.
QColor clashColor()
{
    return {226, 72, 72};
}

// ------------------------------------------------------------------------------ LessonBlock

LessonBlock::LessonBlock(const Lesson &lesson, const QStringList &people, bool clash, QWidget *parent)
    : QWidget(parent), m_lesson(lesson), m_clash(clash)
{
    setObjectName(u"lesson_block"_s);
    // The order is relied on by paintEvent: index 0 is the time span, index 1 the subject, and
    // every index from 2 is a person.
    m_lines << spanText(lesson.start, lesson.end()) << lesson.record.subject << people;
    QStringList tip{lesson.date.toString(u"yyyy-MM-dd"_s) + u' ' + weekdayText(weekdayOf(lesson.date)) +
                        u' ' + m_lines.first(),
                    u"科目：%1"_s.arg(lesson.record.subject),
                    u"学生：%1（%2）"_s.arg(lesson.record.studentName, lesson.record.studentNumber),
                    u"老师：%1（%2）"_s.arg(lesson.record.teacherName, lesson.record.teacherNumber),
                    u"状态：%1"_s.arg(stateText(lesson.state))};
    // An "原定" line appears only for a moved or held lesson whose date, start or end differs from
    // the plan; a lesson held as planned gets none.
    if (lesson.state == LessonState::Moved || lesson.state == LessonState::Held)
        if (lesson.date != lesson.plannedDate || lesson.start != lesson.plannedStart ||
            lesson.end() != lesson.plannedEnd)
            tip << u"原定：%1 %2"_s.arg(lesson.plannedDate.toString(u"yyyy-MM-dd"_s),
                                        spanText(lesson.plannedStart, lesson.plannedEnd));
    if (lesson.state == LessonState::Cancelled)
        tip << u"取消：%1%2"_s.arg(lesson.cancelledBy,
                                   lesson.reason.isEmpty() ? QString() : u"，"_s + lesson.reason);
    if (clash)
        tip << u"与同一老师或学生的另一节课时间重叠"_s;
    if (lesson.recordDeleted)
        tip << u"授课记录已删除"_s;
    setToolTip(tip.join(u'\n'));
}

QColor LessonBlock::fillColor() const
{
    return m_clash ? clashColor() : stateColour(m_lesson.state);
}

void LessonBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Shrunk by one pixel so the outline drawn by drawRect falls inside the widget on the right
    // and bottom edges.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, fillColor());
    int left = 4;
    if (m_clash) {
        // The stripe is kStripe pixels wide, so the text of a clashing block starts at 10 instead
        // of 4.
        p.fillRect(QRect(r.topLeft(), QSize(kStripe, r.height())), stateColour(m_lesson.state));
        left += kStripe;
    }
    p.setPen(m_clash ? QColor(150, 20, 20) : fillColor().darker(150));
    p.drawRect(r);
    p.setPen(m_clash ? Qt::white : QColor(30, 30, 30));
    QFont f = font();
    const QFontMetrics fm(f);
    int y = 2;
    const int room = width() - left - 3;
    // Narrow (lessons side by side): the start alone, the names without "学生 " / "老师 ".
    bool bare = false;
    // Decided once for all the people lines, measured in the regular font they are drawn in: if
    // any one is too wide, every one loses its first word.
    for (int i = 2; i < m_lines.size(); ++i)
        bare = bare || fm.horizontalAdvance(m_lines.at(i)) > room;
    // Lines stop once the next would pass the bottom; a block 20 pixels high with a 16-pixel font
    // shows only the time (2 + 16 fits, 18 + 16 does not).
    for (int i = 0; i < m_lines.size() && y + fm.height() <= height(); ++i) {
        f.setBold(i == 0);
        p.setFont(f);
        const QFontMetrics lineMetrics(f);
        QString line = m_lines.at(i);
        if (i == 0 && lineMetrics.horizontalAdvance(line) > room)
            line = clockText(m_lesson.start);
        else if (i >= 2 && bare && line.contains(u' '))
            line = line.section(u' ', 1);
        // Whatever is still too wide is cut with an ellipsis on the right.
        line = lineMetrics.elidedText(line, Qt::ElideRight, room);
        p.drawText(QRect(left, y, width() - left - 3, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        // A cancelled lesson's time is struck through across the width of the text actually drawn,
        // shortened or not.
        if (i == 0 && m_lesson.state == LessonState::Cancelled)
            p.drawLine(left, y + fm.height() / 2, left + lineMetrics.horizontalAdvance(line),
                       y + fm.height() / 2);
        y += fm.height();
    }
}

void LessonBlock::contextMenuEvent(QContextMenuEvent *e)
{
    emit menuWanted(this, e->globalPos());
}

void LessonBlock::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Only a left-button double click asks for the menu; other buttons are ignored.
    if (e->button() == Qt::LeftButton)
        emit menuWanted(this, e->globalPosition().toPoint());
}

// ------------------------------------------------------------------------------ WeekGrid

// The header row of the week, a child above the blocks so that it can stay in sight.
class WeekHeader : public QWidget
{
public:
    explicit WeekHeader(WeekGrid *grid) : QWidget(grid), m_grid(grid) { setObjectName(u"week_header"_s); }

protected:
    // The header paints nothing of its own; the grid draws the day names and dates into it with
    // the grid's width and font.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_grid->paintHeader(p);
    }

private:
    WeekGrid *m_grid;
};

WeekGrid::WeekGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"week_grid"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    m_header = new WeekHeader(this);
    // The width set here is the grid's width at construction; resizeEvent and pinHeader keep it
    // matched afterwards.
    m_header->setGeometry(0, 0, width(), kHeaderHeight);
}

void WeekGrid::pinHeader(int top)
{
    // A negative top is clamped to 0; raising keeps the blocks from covering the header.
    m_header->setGeometry(0, std::max(0, top), width(), kHeaderHeight);
    m_header->raise();
}

void WeekGrid::setWeek(const QDate &monday, const QList<Entry> &entries)
{
    // The old block widgets are deleted before the new ones are made; m_lanes is rebuilt below for
    // the new list.
    qDeleteAll(m_blocks);
    m_blocks.clear();
    m_monday = monday;
    // Reset for each week, so an early or late lesson of a previous week does not stretch this
    // one.
    m_firstHour = 8;
    m_lastHour = 21;
    for (const Entry &e : entries) {
        m_firstHour = std::min(m_firstHour, e.lesson.start / 60);
        // The first hour is rounded down and the last rounded up: a lesson from 450 to 1270
        // minutes (7:30–21:10) gives hours 7 and 22.
        m_lastHour = std::max(m_lastHour, (e.lesson.end() + 59) / 60);
    }
    for (const Entry &e : entries) {
        auto *block = new LessonBlock(e.lesson, e.people, e.clash, this);
        connect(block, &LessonBlock::menuWanted, this, &WeekGrid::menuWanted);
        m_blocks << block;
    }
    m_header->raise(); // the new blocks scroll under it
    m_header->update();

    // Lanes: within a day, lessons that overlap one another (directly or through a chain) share
    // the day's width; each takes the first lane free at its start.
    m_lanes = QList<std::pair<int, int>>(m_blocks.size(), {0, 1});
    QList<int> order(m_blocks.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting by date, start and end makes each day's lessons arrive in start order, which the
    // lane search below depends on.
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const Lesson &x = m_blocks.at(a)->lesson(), &y = m_blocks.at(b)->lesson();
        return std::tuple(x.date, x.start, x.end()) < std::tuple(y.date, y.start, y.end());
    });
    QList<int> group;
    QList<int> laneEnds;
    QDate groupDay;
    int groupEnd = -1;
    // Every member of the finished group gets the number of lanes the group used as its divisor of
    // the day's width.
    auto closeGroup = [&] {
        for (int i : group)
            m_lanes[i].second = int(laneEnds.size());
        group.clear();
        laneEnds.clear();
    };
    for (int i : order) {
        const Lesson &l = m_blocks.at(i)->lesson();
        // A lesson starts a new group on a new day or when it starts at or after every earlier
        // lesson of the group has ended, so back-to-back lessons keep the full width.
        if (l.date != groupDay || l.start >= groupEnd) {
            closeGroup();
            groupDay = l.date;
            groupEnd = -1;
        }
        int lane = 0;
        // Takes the first lane whose last lesson ended by this start, else opens a new one:
        // 9:00–11:00, 10:00–12:00 and 11:00–12:00 get lanes 0, 1 and 0, all with 2 lanes.
        while (lane < laneEnds.size() && laneEnds.at(lane) > l.start)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds << l.end();
        else
            laneEnds[lane] = l.end();
        m_lanes[i].first = lane;
        group << i;
        groupEnd = std::max(groupEnd, l.end());
    }
    // The last group is still open after the loop.
    closeGroup();

    // The hour range may have changed, and the size hints depend on it.
    updateGeometry();
    placeBlocks();
    for (LessonBlock *b : m_blocks)
        b->show();
    update();
}

QSize WeekGrid::sizeHint() const
{
    // 120 pixels per day and 52 per hour: the default 8–21 range gives 892 by 716.
    return {kHourColumn + 7 * 120, kHeaderHeight + (m_lastHour - m_firstHour) * 52};
}

QSize WeekGrid::minimumSizeHint() const
{
    return {kHourColumn + 7 * kMinDayWidth, kHeaderHeight + (m_lastHour - m_firstHour) * kMinHourHeight};
}

double WeekGrid::dayWidth() const
{
    // Fractional, so the seven columns fill the width without rounding gaps.
    return (width() - kHourColumn) / 7.0;
}

double WeekGrid::hourHeight() const
{
    return double(height() - kHeaderHeight) / std::max(1, m_lastHour - m_firstHour);
}

void WeekGrid::placeBlocks()
{
    const double dw = dayWidth(), hh = hourHeight();
    for (int i = 0; i < m_blocks.size(); ++i) {
        const Lesson &l = m_blocks.at(i)->lesson();
        const auto [lane, lanes] = m_lanes.at(i);
        // Two pixels of inset on each side of the day; each lane takes an equal share, and the
        // block is one pixel narrower to leave a gap. With a day 120 wide and 2 lanes, each lane
        // is 58 wide.
        const double x0 = kHourColumn + m_monday.daysTo(l.date) * dw + 2;
        const double w = (dw - 4) / lanes;
        // Minutes after the first hour scaled by the hour height: a 9:30 start with first hour 8
        // and 52 pixels per hour gives 40 + 90 * 52 / 60 = 118.
        const double y0 = kHeaderHeight + (l.start - m_firstHour * 60) * hh / 60.0;
        const double y1 = kHeaderHeight + (l.end() - m_firstHour * 60) * hh / 60.0;
        m_blocks.at(i)->setGeometry(QRectF(x0 + lane * w, y0 + 1, w - 1, y1 - y0 - 2).toRect());
    }
}

void WeekGrid::resizeEvent(QResizeEvent *)
{
    // Block positions depend on the width and height, so they follow every resize; the header
    // takes the new width.
    placeBlocks();
    m_header->resize(width(), kHeaderHeight);
    m_header->raise();
}

void WeekGrid::paintHeader(QPainter &p) const
{
    const double dw = dayWidth();
    const QDate today = QDate::currentDate();
    p.fillRect(QRect(0, 0, width(), kHeaderHeight), QColor(239, 235, 222));
    for (int d = 0; d < 7; ++d) {
        const QDate day = m_monday.addDays(d);
        const double left = kHourColumn + d * dw;
        // Days 5 and 6 after Monday, Saturday and Sunday, get a darker header.
        if (d >= 5)
            p.fillRect(QRectF(left, 0, dw, kHeaderHeight), QColor(229, 222, 204));
        QFont f = font();
        f.setBold(day == today);
        p.setFont(f);
        p.setPen(QColor(40, 40, 40));
        p.drawText(QRectF(left, 2, dw, kHeaderHeight / 2.0), Qt::AlignCenter, weekdayText(weekdayOf(day)));
        p.drawText(QRectF(left, kHeaderHeight / 2.0, dw, kHeaderHeight / 2.0 - 2), Qt::AlignCenter,
                   day.toString(u"M月d日"_s));
    }
    p.setPen(QColor(200, 200, 200));
    // Eight lines: both edges of each of the seven columns.
    for (int d = 0; d <= 7; ++d) {
        const double x = kHourColumn + d * dw;
        p.drawLine(QPointF(x, 0), QPointF(x, kHeaderHeight));
    }
    p.drawLine(0, kHeaderHeight - 1, width(), kHeaderHeight - 1);
}

void WeekGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double dw = dayWidth(), hh = hourHeight();
    const QColor line(200, 200, 200);
    const QDate today = QDate::currentDate();
    // The day names and dates are the header's own (it stays in sight while the hours scroll).
    for (int d = 0; d < 7; ++d)
        if (m_monday.addDays(d) == today)
            p.fillRect(QRectF(kHourColumn + d * dw, kHeaderHeight, dw, height() - kHeaderHeight),
                       QColor(255, 250, 225));
    p.setFont(font());
    // Each hour, the last included, gets a line; only the rows below one get a half-hour line and
    // a label, so the last line has none.
    for (int h = m_firstHour; h <= m_lastHour; ++h) {
        const double y = kHeaderHeight + (h - m_firstHour) * hh;
        p.setPen(line);
        p.drawLine(QPointF(kHourColumn, y), QPointF(width(), y));
        if (h < m_lastHour) {
            p.setPen(QColor(235, 235, 235));
            p.drawLine(QPointF(kHourColumn, y + hh / 2), QPointF(width(), y + hh / 2));
            p.setPen(QColor(80, 80, 80));
            p.drawText(QRectF(0, y + 2, kHourColumn - 6, 16), Qt::AlignRight | Qt::AlignTop,
                       clockText(h * 60));
        }
    }
    p.setPen(line);
    for (int d = 0; d <= 7; ++d) {
        const double x = kHourColumn + d * dw;
        p.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    p.drawLine(0, kHeaderHeight, width(), kHeaderHeight);
}

} // namespace tavimor
