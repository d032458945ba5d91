#pragma once

#include "lessons.h"
#include "weekreport.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QWidget>

class QPainter;

namespace tavimor
{

// One lesson of the week as a block: its time, subject and the other person (both for the
// agency's week), coloured by its state; red when it overlaps another lesson of its teacher or
// student. Asks for the lesson menu on a right click or a double click.
class LessonBlock : public QWidget
{
    Q_OBJECT
public:
    LessonBlock(const lessons::Lesson &lesson, const QStringList &people, bool clash, QWidget *parent);

    const lessons::Lesson &lesson() const { return m_lesson; }
    bool clash() const { return m_clash; }
    // The lines drawn in the block: "16:00–18:00", the subject, then the people.
    QStringList lines() const { return m_lines; }
    QColor fillColor() const;

signals:
    void menuWanted(tavimor::LessonBlock *block, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    lessons::Lesson m_lesson;
    QStringList m_lines;
    bool m_clash;
};

// The colour of a clash (each state's is lessons::stateColour, shared with the printed week).
QColor clashColor();

// The week: seven day columns 星期一 … 星期日 with their dates, an hour row for every hour from
// the earliest lesson to the latest (at least 8:00–21:00), each lesson a block where it takes
// place; lessons of a day that overlap stand side by side.
class WeekGrid : public QWidget
{
    Q_OBJECT
public:
    explicit WeekGrid(QWidget *parent = nullptr);

    struct Entry {
        lessons::Lesson lesson;
        QStringList people;
        bool clash = false;
    };
    // Replaces the blocks; monday is the first day shown.
    void setWeek(const QDate &monday, const QList<Entry> &entries);

    QDate monday() const { return m_monday; }
    int firstHour() const { return m_firstHour; }
    int lastHour() const { return m_lastHour; } // the row ending at this hour is the last
    QList<LessonBlock *> blocks() const { return m_blocks; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the day header stands: at the top of the part shown, so that it stays in sight while
    // the hours scroll under it (the scroll area's top, 0 when nothing is scrolled).
    void pinHeader(int top);
    QWidget *header() const { return m_header; }

signals:
    void menuWanted(tavimor::LessonBlock *block, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    friend class WeekHeader;
    void paintHeader(QPainter &p) const;
    void placeBlocks();
    double dayWidth() const;
    double hourHeight() const;

    QDate m_monday;
    int m_firstHour = 8;
    int m_lastHour = 21;
    QList<LessonBlock *> m_blocks;
    QList<std::pair<int, int>> m_lanes; // per block: its lane and the lanes of its group
    QWidget *m_header = nullptr;        // the day names and dates, above the blocks
};

} // namespace tavimor
