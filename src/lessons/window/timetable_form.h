#pragma once

#include "lessons.h"
#include "weekreport.h"

#include <QDialog>

#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTableWidget;

namespace tavimor
{

class LessonBlock;
class TDM;
class Tclashes_form;
class Tlessonchange_form;
class WeekGrid;

// "课程表": a week of lessons of one teacher, one student or the whole agency (optionally one
// subject), each lesson a block coloured by its state, red where it overlaps another lesson of
// its teacher or student that week. A block's menu records the lesson as held, cancelled or
// moved, or undoes that; "本周按计划上完" records the week's planned lessons up to today as held.
// Records that plan nothing are listed under the week as "无法排课".
class Ttimetable_form : public QDialog
{
    Q_OBJECT
public:
    explicit Ttimetable_form(TDM &dm, QWidget *parent = nullptr);

    // Reads the week holding day in the scope into the window (not shown yet).
    void prepare(const lessons::Scope &scope, const QDate &day);
    // The scope the controls name.
    lessons::Scope scope() const;
    QDate monday() const { return m_monday; }
    const lessons::Timetable &week() const { return m_week; }
    QList<LessonBlock *> blocks() const;

    // Sets the lesson menu's entries for the block (those that apply enabled); the menu's
    // entries then act on it.
    void prepareMenuFor(LessonBlock *block);

    QPushButton *prior_button;    // "<< 上一周"
    QPushButton *next_button;     // "下一周 >>"
    QPushButton *thisweek_button; // "本周"
    QDateEdit *week_dtp;
    QComboBox *scope_cb; // 老师, 学生, 全中心
    QLineEdit *number_edit;
    QLineEdit *subject_edit;
    QPushButton *show_button; // "显示"
    QLabel *title_label;
    QScrollArea *week_scroll;
    WeekGrid *week_grid;
    QLabel *unplannable_label;
    QTableWidget *unplannable_grid; // "无法排课": shown only when there are any
    QPushButton *heldweek_button;   // "本周按计划上完"
    QPushButton *clashes_button;    // "排课冲突"
    QPushButton *print_button;      // "打印…": the week shown, through the reports' preview
    QPushButton *calendar_button;   // "导出日历…": the person's whole plan as an iCalendar file
    QPushButton *close_button;      // "&C关闭"
    // The row of the week's own buttons.
    QHBoxLayout *buttons_layout;

    QMenu *lesson_menu;
    QAction *held_action;      // "上课"
    QAction *heldother_action; // "上课（其他时间）…"
    QAction *cancel_action;    // "取消…"
    QAction *move_action;      // "调课…"
    QAction *undo_action;      // "撤销"

    Tlessonchange_form *lessonchange_form;
    Tclashes_form *clashes_form;

public slots:
    void refresh(); // the week of the controls' scope and day
    void priorWeek();
    void nextWeek();
    void thisWeek();
    void holdWeekAsPlanned(); // "本周按计划上完"
    void showClashes();       // "排课冲突"
    void printWeek();         // "打印…"
    void exportCalendar();    // "导出日历…": asks for a file name

public:
    // The check of the logged-in user's permission (shows its refusal itself); recording what
    // happened to a lesson asks it for "记课". Without one, everything may be recorded.
    void setPermissionCheck(std::function<bool(const QString &permission)> check);

    // The printed week of the scope and week shown.
    lessons::WeekSheet weekSheet() const;
    // Writes the calendar of the person shown into the file; errors go to the message service.
    bool exportCalendarTo(const QString &fileName);

private:
    void createControls();
    void layOutControls();
    void readWeek();
    void fillUnplannable();
    QString scopeTitle(const lessons::Scope &scope) const;
    QList<lessons::Lesson> lessonsAround(const QList<lessons::Lesson> &shown, const QDate &monday) const;
    void changeLesson(lessons::LessonChange::Kind kind, bool askTime);
    bool moveAccepted(const lessons::LessonChange &change);
    // Records the change as the logged-in user, then reads the week again; an error is shown
    // and the week stays as it was.
    void record(const lessons::LessonChange &change);
    bool mayRecord() const;
    std::function<bool(const QString &)> m_mayDo;

    TDM &m_dm;
    QDate m_monday;
    lessons::Timetable m_week;
    LessonBlock *m_menuBlock = nullptr;
};

} // namespace tavimor
