/*
 * Draws a week timetable as printable pages. read gathers, for each requested week, that week's
 * lessons of a scope, along with the company name and the scope's title text, and the WeekSheet
 * keeps them as one page per week. drawPage lays out a page in millimetres and scales each
 * rectangle to the device through the painter's logical DPI. It draws the title and legend first,
 * then an hour grid stretched to fit every lesson, then the lesson blocks in side-by-side lanes,
 * then the foot. stateColour, personName and scopeText are also used by the timetable window, so
 * the screen and the page share fills and wording.
 */
#include "weekreport.h"

#include "reportfont.h"
#include "reportlayout.h"
#include "statements.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintDevice>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::lessons
{

namespace
{

// The page, in millimetres (A4 landscape).
constexpr double kMargin = 10.0;
// The two title lines sit from here down; the grid begins at kGridTop, which leaves room above it
// for the title, the subtitle and the legend.
constexpr double kTitleTop = kMargin;
constexpr double kGridTop = 32.0;
// The row of day heads at the top of the grid; the hour rows begin below it, at kGridTop +
// kHeaderHeight, 41 mm.
constexpr double kHeaderHeight = 9.0;
constexpr double kHoursLeft = kMargin;
// The hour labels sit in this column left of the grid, so the grid itself starts 23 mm from the
// paper's edge.
constexpr double kHoursWidth = 13.0;
// Kept free under the grid for the print date and the page number.
constexpr double kFootHeight = 7.0;

// The legend's order. The states are drawn right to left in reverse, so on the page they read left
// to right in this order, with the clash entry after them.
const QList<LessonState> kStates{LessonState::Planned, LessonState::Held, LessonState::Cancelled, LessonState::Moved};

// The lanes of a day: lessons that overlap stand side by side.
QList<int> lanesOf(const QList<const Lesson *> &day, int &laneCount)
{
    // Greedy first fit in the given order: each lesson takes the lowest lane whose last lesson
    // ends at or before its start, or else opens a new lane. Lanes never hold overlapping lessons.
    // In minutes: 540–600 goes to lane 0; 570–630 finds lane 0 busy until 600 and opens lane 1;
    // 600–660 fits lane 0 again, since 600 is not greater than 600. laneCount becomes 2.
    QList<int> lanes(day.size(), 0);
    // laneEnds[k] is the end minute of the last lesson placed in lane k.
    QList<int> laneEnds;
    for (qsizetype i = 0; i < day.size(); ++i) {
        int lane = 0;
        while (lane < laneEnds.size() && laneEnds[lane] > day[i]->start)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds << 0;
        laneEnds[lane] = day[i]->end();
        lanes[i] = lane;
    }
    // An empty day still reports one lane, so the caller's division of the day width never divides
    // by zero.
    laneCount = std::max<int>(1, int(laneEnds.size()));
    return lanes;
}

} // namespace

QColor stateColour(LessonState state)
{
    // Each of the four states has its own fill; the page legend and the window's legend both take
    // their colours from here.
    switch (state) {
    case LessonState::Planned:
        return {207, 226, 243}; // pale blue
    case LessonState::Held:
        return {198, 232, 196}; // pale green
    case LessonState::Cancelled:
        return {222, 222, 222}; // grey
    case LessonState::Moved:
        return {252, 226, 178}; // pale orange
    }
    // Reached only for a value outside the four named states.
    return Qt::white;
}

QString otherPeople(const Lesson &lesson, Scope::Kind scope)
{
    switch (scope) {
    case Scope::Kind::Teacher:
        return lesson.record.studentName;
    case Scope::Kind::Student:
        return lesson.record.teacherName;
    case Scope::Kind::All:
        break;
    }
    // For the agency's scope both names are joined with a middle dot, the student first.
    return lesson.record.studentName + u" · "_s + lesson.record.teacherName;
}

QString personName(const QSqlDatabase &db, const Scope &scope)
{
    // The agency has no single person, so no query runs.
    if (scope.kind == Scope::Kind::All)
        return {};
    const bool teacher = scope.kind == Scope::Kind::Teacher;
    // The number is the query's one value; a teacher is looked up among the staff rows and a
    // student among the client rows.
    QSqlQuery q = execute(db,
                          teacher ? u"SELECT \"姓名\" FROM \"员工表\" WHERE \"编号\" = ?"_s
                                  : u"SELECT \"学生姓名\" FROM \"客户资料表\" WHERE \"编号\" = ?"_s,
                          {scope.number});
    // Only the first matching row is read; with no row the name is empty.
    return q.next() ? q.value(0).toString() : QString();
}

QString scopeText(const QSqlDatabase &db, const Scope &scope)
{
    if (scope.kind == Scope::Kind::All)
        return scope.subject.isEmpty() ? u"全中心"_s : u"全中心（%1）"_s.arg(scope.subject);
    const QString who = scope.kind == Scope::Kind::Teacher ? u"老师"_s : u"学生"_s;
    const QString name = personName(db, scope);
    return name.isEmpty() ? who + u' ' + scope.number : u"%1 %2（%3）"_s.arg(who, name, scope.number);
}

WeekSheet::WeekSheet(QString company, QString scopeText, Scope::Kind scope, QList<WeekPage> weeks)
    : m_company(std::move(company)), m_scopeText(std::move(scopeText)), m_scope(scope), m_weeks(std::move(weeks))
{
}

WeekSheet WeekSheet::read(const QSqlDatabase &db, const Scope &scope, QDate firstMonday, int weeks)
{
    // The company name is read once and shared by every page.
    const QString company = report::companyName(db);
    QList<WeekPage> pages;
    // A count below one still gives one page.
    for (int w = 0; w < std::max(1, weeks); ++w) {
        // Each page starts at the week start of firstMonday plus seven days per page, and it
        // covers that day through six days later. Only the lessons of the returned timetable are
        // kept.
        const QDate monday = weekStart(firstMonday).addDays(7 * w);
        pages << WeekPage{monday, timetable(db, scope, monday, monday.addDays(6)).lessons};
    }
    // The scope's title text is worked out here once, so drawing needs no database.
    return WeekSheet(company, scopeText(db, scope), scope.kind, pages);
}

QString WeekSheet::title() const
{
    // With no weeks the date is invalid, so its text comes out empty and only the scope is left in
    // the title.
    const QDate monday = m_weeks.isEmpty() ? QDate() : m_weeks.first().monday;
    return u"课程表 %1 %2"_s.arg(m_scopeText, monday.toString(u"yyyy-MM-dd"_s));
}

void WeekSheet::drawPage(QPainter &painter, int page) const
{
    // A page outside 0 to pageCount() − 1 draws nothing.
    if (page < 0 || page >= m_weeks.size())
        return;
    const WeekPage &week = m_weeks.at(page);
    // Paired with the restore at the end, so the caller's pen, brush, font and render hints come
    // back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Device dots per millimetre: the logical DPI divided by 25.4 mm per inch. The horizontal
    // figure scales both axes.
    const double dpm = painter.device()->logicalDpiX() / 25.4;
    // at and pen take millimetres, so all the layout below is in page millimetres whatever the
    // device's resolution.
    const auto at = [dpm](double x, double y, double w, double h) { return QRectF(x * dpm, y * dpm, w * dpm, h * dpm); };
    const auto pen = [&](const QColor &c, double widthMm) { painter.setPen(QPen(c, widthMm * dpm)); };
    // The sheet's own paper size in millimetres sets the layout, not the device's size.
    const double paperW = paperSize().width(), paperH = paperSize().height();

    // Title: the company's name, then whose week and which days.
    painter.setFont(report::songFont(16, true));
    pen(Qt::black, 0.25);
    painter.drawText(at(kMargin, kTitleTop, paperW - 2 * kMargin, 9), Qt::AlignHCenter | Qt::AlignVCenter,
                     (m_company.isEmpty() ? QString() : m_company + u" "_s) + u"课程表"_s);
    painter.setFont(report::songFont(10));
    painter.drawText(at(kMargin, kTitleTop + 11, paperW - 2 * kMargin, 6), Qt::AlignLeft | Qt::AlignVCenter,
                     u"%1    %2 至 %3"_s.arg(m_scopeText, week.monday.toString(u"yyyy-MM-dd"_s),
                                            week.monday.addDays(6).toString(u"yyyy-MM-dd"_s)));
    // The legend, right-aligned on the same line; a clash is framed in red.
    painter.setFont(report::songFont(9));
    // The legend fills leftward from the right margin, 16 mm per entry: a 4 mm swatch, a 1 mm gap
    // and 11 mm of text.
    double x = paperW - kMargin;
    const QList<std::pair<QString, QColor>> legend = [] {
        QList<std::pair<QString, QColor>> l;
        for (LessonState s : kStates)
            l << std::pair{stateText(s), stateColour(s)};
        return l;
    }();
    {
        // The clash entry is drawn first, so it ends up rightmost, 26 mm from the paper's right
        // edge.
        x -= 16;
        painter.setBrush(Qt::white);
        pen(Qt::red, 0.6);
        painter.drawRect(at(x, kTitleTop + 12, 4, 4));
        pen(Qt::black, 0.25);
        painter.drawText(at(x + 5, kTitleTop + 11, 11, 6), Qt::AlignLeft | Qt::AlignVCenter, u"冲突"_s);
    }
    // Walked in reverse so that, with each entry placed further left, the states read left to
    // right in kStates order.
    for (auto it = legend.crbegin(); it != legend.crend(); ++it) {
        x -= 16;
        painter.setBrush(it->second);
        pen(Qt::darkGray, 0.2);
        painter.drawRect(at(x, kTitleTop + 12, 4, 4));
        pen(Qt::black, 0.25);
        painter.drawText(at(x + 5, kTitleTop + 11, 11, 6), Qt::AlignLeft | Qt::AlignVCenter, it->first);
    }

    // The hours shown: at least 8:00 to 21:00, and every lesson of the week.
    int firstMinute = 8 * 60, lastMinute = 21 * 60;
    // The span widens to whole hours around every lesson: the start is floored to the hour and the
    // end rounded up. A lesson at 450–525 minutes (7:30–8:45) pulls the start to 420 (7:00); one
    // ending at 1270 (21:10) pushes the end to 1320 (22:00).
    for (const Lesson &l : week.lessons) {
        firstMinute = std::min(firstMinute, l.start / 60 * 60);
        lastMinute = std::max(lastMinute, (l.end() + 59) / 60 * 60);
    }
    const double gridLeft = kHoursLeft + kHoursWidth, gridRight = paperW - kMargin;
    const double dayWidth = (gridRight - gridLeft) / 7;
    const double hoursTop = kGridTop + kHeaderHeight, gridBottom = paperH - kMargin - kFootHeight;
    // The span is always at least the 780 minutes of 8:00–21:00, so the divisor is never zero; one
    // vertical scale maps every minute between hoursTop and gridBottom.
    const double perMinute = (gridBottom - hoursTop) / (lastMinute - firstMinute);
    const auto yOf = [&](int minute) { return hoursTop + (minute - firstMinute) * perMinute; };

    // Day heads and hour rows.
    painter.setBrush(Qt::NoBrush);
    painter.setFont(report::songFont(9, true));
    for (int d = 0; d < 7; ++d) {
        const QDate date = week.monday.addDays(d);
        painter.drawText(at(gridLeft + d * dayWidth, kGridTop, dayWidth, kHeaderHeight), Qt::AlignCenter,
                         weekdayText(weekdayOf(date)) + u"\n"_s + date.toString(u"MM-dd"_s));
    }
    painter.setFont(report::songFont(8));
    // One line per whole hour, the bottom one included. The first and last lines are black, and
    // the first is also thicker; the rest are light grey.
    for (int m = firstMinute; m <= lastMinute; m += 60) {
        pen(m == firstMinute || m == lastMinute ? Qt::black : QColor(190, 190, 190), m == firstMinute ? 0.3 : 0.15);
        painter.drawLine(at(gridLeft, yOf(m), gridRight - gridLeft, 0).topLeft(),
                         at(gridLeft, yOf(m), gridRight - gridLeft, 0).topRight());
        // No label goes under the bottom line, since no hour row follows it.
        if (m < lastMinute) {
            pen(Qt::black, 0.2);
            painter.drawText(at(kHoursLeft, yOf(m) - 0.5, kHoursWidth - 1.5, 4), Qt::AlignRight | Qt::AlignTop,
                             clockText(m));
        }
    }
    pen(Qt::black, 0.3);
    painter.drawRect(at(gridLeft, kGridTop, gridRight - gridLeft, gridBottom - kGridTop));
    for (int d = 1; d < 7; ++d)
        painter.drawLine(at(gridLeft + d * dayWidth, kGridTop, 0, gridBottom - kGridTop).topLeft(),
                         at(gridLeft + d * dayWidth, kGridTop, 0, gridBottom - kGridTop).bottomLeft());
    // Separates the day heads from the hour rows.
    painter.drawLine(at(gridLeft, hoursTop, 0, 0).topLeft(), at(gridRight, hoursTop, 0, 0).topLeft());

    // The lessons, side by side where they overlap.
    const QList<bool> clash = overlapping(week.lessons);
    QFont blockFont = report::songFont(7);
    painter.setFont(blockFont);
    for (int d = 0; d < 7; ++d) {
        const QDate date = week.monday.addDays(d);
        QList<const Lesson *> day;
        QList<bool> dayClash;
        // Picks out the day's lessons and keeps each one's clash flag at the same position as the
        // lesson.
        for (qsizetype i = 0; i < week.lessons.size(); ++i)
            if (week.lessons.at(i).date == date) {
                day << &week.lessons.at(i);
                dayClash << clash.at(i);
            }
        int laneCount = 1;
        const QList<int> lanes = lanesOf(day, laneCount);
        // The day's width is split equally among its lanes, so every block of that day is this
        // narrow, even one that overlaps nothing.
        const double laneWidth = dayWidth / laneCount;
        for (qsizetype i = 0; i < day.size(); ++i) {
            const Lesson &l = *day[i];
            // Blocks are inset 0.4 mm at the sides and 0.2 mm at the top so that neighbours and
            // grid lines stay visible. The height is at least 3 mm, so even a five-minute lesson
            // is still drawn.
            const QRectF block = at(gridLeft + d * dayWidth + lanes[i] * laneWidth + 0.4, yOf(l.start) + 0.2,
                                    laneWidth - 0.8, std::max(3.0, (l.end() - l.start) * perMinute - 0.4));
            painter.setBrush(stateColour(l.state));
            // A clashing lesson gets a thick red frame, matching the legend's clash entry.
            pen(dayClash[i] ? Qt::red : QColor(120, 120, 120), dayClash[i] ? 0.6 : 0.2);
            painter.drawRect(block);
            // The clip is set inside its own save and restore, so it ends with this block and does
            // not cut the next block's text.
            painter.save();
            painter.setClipRect(block);
            pen(l.state == LessonState::Cancelled ? QColor(90, 90, 90) : Qt::black, 0.2);
            QString text = clockText(l.start) + u"–"_s + clockText(l.end());
            // A planned lesson shows only its time; any other state adds its name after the time.
            if (l.state != LessonState::Planned)
                text += u" "_s + stateText(l.state);
            text += u"\n"_s + l.record.subject + u"\n"_s + otherPeople(l, m_scope);
            // The text starts 0.8 mm in from the left and 0.5 mm down, wraps inside the block and
            // is clipped at its edges.
            painter.drawText(block.adjusted(0.8 * dpm, 0.5 * dpm, -0.5 * dpm, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             text);
            painter.restore();
        }
    }

    // Foot: the print date and the page.
    painter.setFont(report::songFont(8));
    pen(QColor(128, 128, 128), 0.2);
    // The print date on the left and the page number on the right share one 5 mm band just above
    // the bottom margin.
    painter.drawText(at(kMargin, paperH - kMargin - 5, paperW - 2 * kMargin, 5), Qt::AlignLeft | Qt::AlignVCenter,
                     u"打印日期：%1"_s.arg(QDate::currentDate().toString(u"yyyy-MM-dd"_s)));
    painter.drawText(at(kMargin, paperH - kMargin - 5, paperW - 2 * kMargin, 5), Qt::AlignRight | Qt::AlignVCenter,
                     u"第%1页 共%2页"_s.arg(page + 1).arg(pageCount()));
    painter.restore();
}

} // namespace tavimor::lessons
