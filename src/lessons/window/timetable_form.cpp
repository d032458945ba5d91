/*
 * Shows one week of lessons for a teacher, a student or the whole agency in a WeekGrid, and
 * records what happened to them. prepare or the controls set the scope and date. refresh then
 * reads that week, flags each lesson that overlaps a lesson of the same people in that week, and
 * stores the week in m_monday and m_week for later actions. A menu request from the grid stores
 * its block in m_menuBlock. The chosen action then goes through changeLesson, the change dialog
 * and the move check where needed, and finally record, which writes the change and refreshes.
 * Every button and menu action runs inside runCommand with the data module's message service.
 */
#include "timetable_form.h"
#include "userrights.h"

#include "clashes_form.h"
#include "command.h"
#include "dm.h"
#include "history.h"
#include "icalendar.h"
#include "messages.h"
#include "reportoutput.h"
#include "lessonchange_form.h"
#include "look.h"
#include "statements.h"
#include "weekgrid.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <tuple>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor::lessons;

namespace tavimor
{

namespace
{

// Rows of scope_cb in the order its items are added; the two must stay in step.
enum ScopeRow { TeacherRow, StudentRow, AgencyRow };

using LessonId = std::tuple<qint64, QDate, int>;

// A lesson is told apart by its record and its planned date and start, so it keeps the same id
// after a move. The id is used to skip lessons already collected.
LessonId idOf(const Lesson &l)
{
    return {l.record.recordId, l.plannedDate, l.plannedStart};
}

// The other person of the scope, or both for the agency.
QStringList peopleOf(const Lesson &l, Scope::Kind kind)
{
    switch (kind) {
    case Scope::Kind::Teacher:
        return {l.record.studentName};
    case Scope::Kind::Student:
        return {l.record.teacherName};
    case Scope::Kind::All:
        break;
    }
    // The agency's view names both people, each with its role in front.
    return {u"学生 "_s + l.record.studentName, u"老师 "_s + l.record.teacherName};
}

QLabel *swatch(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(u"legend_label"_s);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(48);
    // The text is white only on the clash colour, and the border is a darker shade of the fill
    // (factor 150).
    l->setStyleSheet(u"QLabel { background: %1; color: %2; border: 1px solid %3; padding: 1px 6px; }"_s.arg(
        colour.name(), colour == clashColor() ? u"white"_s : u"black"_s, colour.darker(150).name()));
    return l;
}

} // namespace

// =============================================================================== construction

Ttimetable_form::Ttimetable_form(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(u"timetable_form"_s);
    setWindowTitle(u"课程表"_s);
    setFont(songFont(9));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1000, 720);
    createControls();
    layOutControls();
    // Holds the current week's start before any refresh, so weekSheet has a date even if nothing
    // has been shown yet.
    m_monday = weekStart(QDate::currentDate());
}

void Ttimetable_form::createControls()
{
    auto button = [this](const QString &name, const QString &text, void (Ttimetable_form::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // With no auto-default, Return in the number or subject field triggers only the refresh
        // connected to it, and no dialog button fires as well.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this,
                [this, slot] { runCommand(m_dm.Message1, [&] { (this->*slot)(); }); });
        return b;
    };
    prior_button = button(u"prior_button"_s, u"<< 上一周"_s, &Ttimetable_form::priorWeek);
    next_button = button(u"next_button"_s, u"下一周 >>"_s, &Ttimetable_form::nextWeek);
    thisweek_button = button(u"thisweek_button"_s, u"本周"_s, &Ttimetable_form::thisWeek);
    show_button = button(u"show_button"_s, u"显示"_s, &Ttimetable_form::refresh);
    heldweek_button = button(u"heldweek_button"_s, u"本周按计划上完"_s, &Ttimetable_form::holdWeekAsPlanned);
    clashes_button = button(u"clashes_button"_s, u"排课冲突"_s, &Ttimetable_form::showClashes);
    print_button = button(u"print_button"_s, u"打印…"_s, &Ttimetable_form::printWeek);
    calendar_button = button(u"calendar_button"_s, u"导出日历…"_s, &Ttimetable_form::exportCalendar);
    close_button = new QPushButton(u"&C关闭"_s, this);
    close_button->setObjectName(u"close_button"_s);
    close_button->setAutoDefault(false);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);

    week_dtp = new QDateEdit(this);
    week_dtp->setObjectName(u"week_dtp"_s);
    week_dtp->setCalendarPopup(true);
    week_dtp->setDisplayFormat(u"yyyy-MM-dd"_s);
    connect(week_dtp, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        // Only a change of week refreshes; picking another day of the shown week does nothing. The
        // week buttons refresh through this signal.
        if (weekStart(d) != m_monday)
            runCommand(m_dm.Message1, [this] { refresh(); });
    });
    scope_cb = new QComboBox(this);
    scope_cb->setObjectName(u"scope_cb"_s);
    scope_cb->addItems({u"老师"_s, u"学生"_s, u"全中心"_s});
    number_edit = new QLineEdit(this);
    number_edit->setObjectName(u"number_edit"_s);
    number_edit->setPlaceholderText(u"编号"_s);
    number_edit->setMaximumWidth(90);
    subject_edit = new QLineEdit(this);
    subject_edit->setObjectName(u"subject_edit"_s);
    subject_edit->setPlaceholderText(u"全部科目"_s);
    subject_edit->setMaximumWidth(110);
    connect(scope_cb, &QComboBox::currentIndexChanged, this, [this](int row) {
        // The number applies to a teacher or a student, and the subject filter applies only to the
        // agency.
        number_edit->setEnabled(row != AgencyRow);
        subject_edit->setEnabled(row == AgencyRow);
    });
    for (QLineEdit *e : {number_edit, subject_edit})
        connect(e, &QLineEdit::returnPressed, this,
                [this] { runCommand(m_dm.Message1, [this] { refresh(); }); });

    title_label = new QLabel(this);
    title_label->setObjectName(u"title_label"_s);
    title_label->setFont(titleFont(title_label->font()));
    week_grid = new WeekGrid(this);
    connect(week_grid, &WeekGrid::menuWanted, this, [this](LessonBlock *block, const QPoint &at) {
        // The block is stored before the menu pops up, so the chosen action knows its lesson.
        prepareMenuFor(block);
        lesson_menu->popup(at);
    });
    unplannable_label = new QLabel(u"无法排课："_s, this);
    unplannable_label->setObjectName(u"unplannable_label"_s);
    unplannable_grid = makeListGrid(u"unplannable_grid"_s,
                                    {u"学生"_s, u"老师"_s, u"科目"_s, u"授课时间"_s, u"原因"_s}, this);

    lesson_menu = new QMenu(this);
    lesson_menu->setObjectName(u"lesson_menu"_s);
    auto entry = [this](const QString &name, const QString &text, auto handler) {
        QAction *a = lesson_menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this,
                [this, handler] { runCommand(m_dm.Message1, [&] { handler(); }); });
        return a;
    };
    using Kind = LessonChange::Kind;
    // Plain held and undo record at once with only the lesson's key; the other entries open the
    // change dialog first.
    held_action = entry(u"held_action"_s, u"上课"_s, [this] { changeLesson(Kind::Held, false); });
    heldother_action =
        entry(u"heldother_action"_s, u"上课（其他时间）…"_s, [this] { changeLesson(Kind::Held, true); });
    cancel_action = entry(u"cancel_action"_s, u"取消…"_s, [this] { changeLesson(Kind::Cancel, true); });
    move_action = entry(u"move_action"_s, u"调课…"_s, [this] { changeLesson(Kind::Move, true); });
    lesson_menu->addSeparator();
    undo_action = entry(u"undo_action"_s, u"撤销"_s, [this] { changeLesson(Kind::Undo, false); });

    // Both dialogs are created once as children and reused each time.
    lessonchange_form = new Tlessonchange_form(this);
    clashes_form = new Tclashes_form(this);
}

void Ttimetable_form::layOutControls()
{
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"课程表:"_s, this));
    top->addWidget(scope_cb);
    top->addWidget(number_edit);
    top->addWidget(subject_edit);
    top->addWidget(show_button);
    top->addStretch();
    top->addWidget(prior_button);
    top->addWidget(thisweek_button);
    top->addWidget(week_dtp);
    top->addWidget(next_button);

    auto *legend = new QHBoxLayout;
    legend->addWidget(title_label);
    legend->addStretch();
    // The same states in the same order as the printed legend, followed by the clash swatch.
    for (LessonState s :
         {LessonState::Planned, LessonState::Held, LessonState::Cancelled, LessonState::Moved})
        legend->addWidget(swatch(stateText(s), stateColour(s), this));
    legend->addWidget(swatch(u"冲突"_s, clashColor(), this));

    week_scroll = new QScrollArea(this);
    week_scroll->setObjectName(u"week_scroll"_s);
    week_scroll->setWidget(week_grid);
    week_scroll->setWidgetResizable(true);
    // The day header stays in sight while the hours scroll.
    connect(week_scroll->verticalScrollBar(), &QScrollBar::valueChanged, week_grid, &WeekGrid::pinHeader);

    buttons_layout = new QHBoxLayout;
    buttons_layout->addWidget(heldweek_button);
    buttons_layout->addWidget(clashes_button);
    buttons_layout->addWidget(print_button);
    buttons_layout->addWidget(calendar_button);
    buttons_layout->addStretch();
    buttons_layout->addWidget(close_button);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(legend);
    // Stretch factor 1: the week takes whatever height the other rows leave.
    layout->addWidget(week_scroll, 1);
    layout->addWidget(unplannable_label);
    layout->addWidget(unplannable_grid);
    layout->addLayout(buttons_layout);
}

// =============================================================================== the week

void Ttimetable_form::prepare(const Scope &scope, const QDate &day)
{
    // The combo's row follows the scope's kind; any kind other than teacher or student selects the
    // agency row.
    scope_cb->setCurrentIndex(scope.kind == Scope::Kind::Teacher   ? TeacherRow
                              : scope.kind == Scope::Kind::Student ? StudentRow
                                                                   : AgencyRow);
    number_edit->setText(scope.number);
    subject_edit->setText(scope.subject);
    {
        // Signals are held while the date is set, so the dateChanged handler cannot refresh as
        // well. The single refresh below runs even when the week did not change.
        const QSignalBlocker quiet(week_dtp);
        week_dtp->setDate(day);
    }
    refresh();
}

Scope Ttimetable_form::scope() const
{
    switch (scope_cb->currentIndex()) {
    case TeacherRow:
        // Numbers and the subject are trimmed, so surrounding spaces do not change the query.
        return Scope::teacher(number_edit->text().trimmed());
    case StudentRow:
        return Scope::student(number_edit->text().trimmed());
    // Any other row, including no row selected, means the agency.
    default:
        return Scope::all(subject_edit->text().trimmed());
    }
}

QList<LessonBlock *> Ttimetable_form::blocks() const
{
    return week_grid->blocks();
}

void Ttimetable_form::refresh()
{
    // Drops the block of an earlier menu, so no later action works on a lesson of the week shown
    // before.
    m_menuBlock = nullptr;
    const QDate monday = weekStart(week_dtp->date());
    const Scope s = scope();
    // These are the shown lessons. lessonsAround adds the lessons of the same teachers and
    // students outside the scope, so clashes with lessons beyond the view are flagged too.
    const Timetable week = timetable(m_dm.jiajiao_adoc(), s, monday, monday.addDays(6));
    const QList<Lesson> around = lessonsAround(week.lessons, monday);
    QList<WeekGrid::Entry> entries;
    for (const Lesson &l : week.lessons) {
        const bool clash = std::any_of(around.cbegin(), around.cend(),
                                       [&l](const Lesson &o) { return overlaps(l, o); });
        entries << WeekGrid::Entry{l, peopleOf(l, s.kind), clash};
    }
    // Stored only after the read, so m_monday and m_week always match what the grid shows;
    // holdWeekAsPlanned and weekSheet rely on them.
    m_monday = monday;
    m_week = week;
    week_grid->setWeek(monday, entries);
    title_label->setText(scopeTitle(s) + u"  "_s + monday.toString(u"yyyy-MM-dd"_s) + u" — "_s +
                         monday.addDays(6).toString(u"yyyy-MM-dd"_s));
    fillUnplannable();
}

// Every lesson of the week that could overlap one shown: those of the shown lessons' teachers and
// students outside the scope too.
QList<Lesson> Ttimetable_form::lessonsAround(const QList<Lesson> &shown, const QDate &monday) const
{
    const Scope s = scope();
    QList<Scope> more;
    // A subject-filtered agency view is checked against the whole agency. An unfiltered view
    // already holds every lesson, so nothing is added.
    if (s.kind == Scope::Kind::All) {
        if (!s.subject.isEmpty())
            more << Scope::all();
    } else {
        // A teacher's view adds the weeks of that teacher's students, and a student's view adds
        // the weeks of that student's teachers.
        QSet<QString> others;
        for (const Lesson &l : shown)
            others.insert(s.kind == Scope::Kind::Teacher ? l.record.studentNumber : l.record.teacherNumber);
        // Lessons with no number on the other side add no query.
        others.remove(QString());
        QStringList sorted(others.cbegin(), others.cend());
        // Sorted so that the extra queries, and the order of the added lessons, stay the same from
        // run to run.
        sorted.sort();
        for (const QString &n : sorted)
            more << (s.kind == Scope::Kind::Teacher ? Scope::student(n) : Scope::teacher(n));
    }
    // Shown lessons come first. Each further lesson is added once, by its id, even when several
    // queries return it.
    QList<Lesson> all = shown;
    std::set<LessonId> seen;
    for (const Lesson &l : shown)
        seen.insert(idOf(l));
    for (const Scope &o : more)
        for (const Lesson &l : timetable(m_dm.jiajiao_adoc(), o, monday, monday.addDays(6)).lessons)
            if (!seen.contains(idOf(l))) {
                seen.insert(idOf(l));
                all << l;
            }
    return all;
}

QString Ttimetable_form::scopeTitle(const Scope &s) const
{
    if (s.kind != Scope::Kind::All) {
        const QString who = s.kind == Scope::Kind::Teacher ? u"老师"_s : u"学生"_s;
        // An empty number, or a number with no matching row, gets a prompt instead of the scope's
        // usual title.
        if (s.number.isEmpty())
            return u"请输入%1编号"_s.arg(who);
        if (personName(m_dm.jiajiao_adoc(), s).isEmpty())
            return u"没有编号为 %1 的%2"_s.arg(s.number, who);
    }
    return scopeText(m_dm.jiajiao_adoc(), s);
}

void Ttimetable_form::fillUnplannable()
{
    const QList<Unplannable> &list = m_week.unplannable;
    unplannable_grid->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        const Unplannable &u = list.at(row);
        setListRow(unplannable_grid, row,
                   {u"%1（%2）"_s.arg(u.record.studentName, u.record.studentNumber),
                    u"%1（%2）"_s.arg(u.record.teacherName, u.record.teacherNumber), u.record.subject,
                    u.times, u.why});
    }
    unplannable_grid->resizeColumnsToContents();
    // As high as its rows, up to four; the week keeps the rest.
    const int rows = std::min(int(list.size()), 4);
    unplannable_grid->setFixedHeight(unplannable_grid->horizontalHeader()->sizeHint().height() +
                                     rows * unplannable_grid->verticalHeader()->defaultSectionSize() +
                                     2 * unplannable_grid->frameWidth() + 2);
    unplannable_label->setVisible(!list.isEmpty());
    unplannable_grid->setVisible(!list.isEmpty());
}

void Ttimetable_form::priorWeek()
{
    // Moves the date by a week; the dateChanged handler does the refresh.
    week_dtp->setDate(week_dtp->date().addDays(-7));
}

void Ttimetable_form::nextWeek()
{
    week_dtp->setDate(week_dtp->date().addDays(7));
}

void Ttimetable_form::thisWeek()
{
    // Goes to today; when today lies in the shown week, no refresh follows.
    week_dtp->setDate(QDate::currentDate());
}

// =============================================================================== recording

void Ttimetable_form::prepareMenuFor(LessonBlock *block)
{
    m_menuBlock = block;
    const Lesson &l = block->lesson();
    // A lesson of a deleted record takes no change at all; undo also needs a state other than
    // planned.
    const bool live = !l.recordDeleted;
    held_action->setEnabled(live);
    heldother_action->setEnabled(live);
    cancel_action->setEnabled(live);
    move_action->setEnabled(live);
    undo_action->setEnabled(live && l.state != LessonState::Planned);
}

void Ttimetable_form::setPermissionCheck(std::function<bool(const QString &)> check)
{
    m_mayDo = std::move(check);
}

bool Ttimetable_form::mayRecord() const
{
    // With no check installed, recording is allowed.
    return !m_mayDo || m_mayDo(kRightRecordLessons);
}

void Ttimetable_form::changeLesson(LessonChange::Kind kind, bool askValues)
{
    // Nothing happens without a stored block or without the right to record.
    if (!m_menuBlock || !mayRecord())
        return;
    // Taken by value, so the change below does not depend on the block staying alive.
    const Lesson lesson = m_menuBlock->lesson();
    // Without the dialog, the change carries only the kind and the lesson's key.
    LessonChange change{kind, lesson.record.recordId, lesson.plannedDate, lesson.plannedStart};
    if (askValues) {
        lessonchange_form->prepareFor(kind, lesson);
        if (lessonchange_form->exec() != QDialog::Accepted)
            return;
        // The dialog's change replaces it, built from the same lesson prepareFor was given.
        change = lessonchange_form->change();
        // Only a move is checked for clashes, and the user may still go ahead with it.
        if (kind == LessonChange::Kind::Move && !moveAccepted(change))
            return;
    }
    record(change);
}

bool Ttimetable_form::moveAccepted(const LessonChange &change)
{
    const Lesson *own = nullptr;
    // The lesson is looked up among the shown blocks by its key; if several match, the last one
    // wins.
    for (const LessonBlock *b : blocks())
        if (b->lesson().record.recordId == change.recordId && b->lesson().plannedDate == change.plannedDate &&
            b->lesson().plannedStart == change.plannedStart)
            own = &b->lesson();
    // A lesson that is not on the grid is moved without a check.
    if (!own)
        return true;
    Lesson moved = *own;
    moved.state = LessonState::Moved;
    moved.date = change.toDate;
    // Where the change leaves the start or the length unset, the lesson's own value is kept.
    moved.start = change.start.value_or(own->start);
    moved.minutes = change.minutes.value_or(own->minutes);
    const QDate monday = weekStart(moved.date);
    // Reads the teacher's and the student's lessons in the week of the new date. A lesson of both
    // appears twice, and the asked set keeps only one.
    QList<Lesson> near =
        timetable(m_dm.jiajiao_adoc(), Scope::teacher(own->record.teacherNumber), monday, monday.addDays(6))
            .lessons;
    near +=
        timetable(m_dm.jiajiao_adoc(), Scope::student(own->record.studentNumber), monday, monday.addDays(6))
            .lessons;
    QList<Clash> clashes;
    std::set<LessonId> asked;
    for (const Lesson &o : near) {
        if (asked.contains(idOf(o)) || !overlaps(moved, o))
            continue;
        asked.insert(idOf(o));
        // The clash spans from the later start to the earlier end. A lesson moved to 600–660
        // minutes against one at 630–720 gives 630–660, that is 10:30–11:00.
        clashes << Clash{weekdayOf(moved.date),
                         std::max(moved.start, o.start),
                         std::min(moved.end(), o.end()),
                         o.record,
                         moved.record,
                         o.record.teacherNumber == moved.record.teacherNumber,
                         o.record.studentNumber == moved.record.studentNumber};
    }
    // With no clash the move is accepted; otherwise only a Yes to the question accepts it.
    return clashes.isEmpty() ||
           m_dm.Message1->question(clashQuestion(clashes, moved.record)) == MessageService::Yes;
}

void Ttimetable_form::record(const LessonChange &change)
{
    try {
        recordLesson(m_dm.jiajiao_adoc(), historyUser(TDM::kConnectionName), change);
    } catch (const LessonError &e) {
        m_dm.Message1->messageBox(e.message(), MessageService::Kind::Error, MessageService::Buttons::Ok);
        return;
    }
    refresh();
}

void Ttimetable_form::holdWeekAsPlanned()
{
    if (!mayRecord())
        return;
    const QDate today = QDate::currentDate();
    QList<Lesson> due;
    // Due lessons come from the week last refreshed: still planned, of a live record, and dated
    // today or earlier.
    for (const Lesson &l : m_week.lessons)
        if (l.state == LessonState::Planned && !l.recordDeleted && l.date <= today)
            due << l;
    if (due.isEmpty()) {
        m_dm.Message1->information(u"本周到今天为止没有计划中的课。"_s);
        return;
    }
    if (m_dm.Message1->question(u"把本周到今天为止的 %1 节计划中的课都记为按计划上课吗？"_s.arg(
            due.size())) != MessageService::Yes)
        return;
    const QString user = historyUser(TDM::kConnectionName);
    try {
        // Each lesson is recorded on its own. A LessonError stops the rest, and the refresh that
        // follows shows those already written.
        for (const Lesson &l : due)
            recordLesson(m_dm.jiajiao_adoc(), user,
                         {LessonChange::Kind::Held, l.record.recordId, l.plannedDate, l.plannedStart});
    } catch (const LessonError &e) {
        m_dm.Message1->messageBox(e.message(), MessageService::Kind::Error, MessageService::Buttons::Ok);
    } catch (...) {
        refresh(); // the lessons recorded before the failure show
        throw;
    }
    refresh();
}

WeekSheet Ttimetable_form::weekSheet() const
{
    // The sheet covers one week: the one last shown, or the picker's week if none has been stored.
    return WeekSheet::read(m_dm.jiajiao_adoc(), scope(), m_monday.isValid() ? m_monday : weekStart(week_dtp->date()));
}

void Ttimetable_form::printWeek()
{
    const WeekSheet sheet = weekSheet();
    report::previewPages(sheet, *m_dm.Message1, this);
}

bool Ttimetable_form::exportCalendarTo(const QString &fileName)
{
    // The calendar is built from the scope in the controls as they are now, which may differ from
    // the week last refreshed, and from the current UTC time.
    const QByteArray calendar = calendarOf(m_dm.jiajiao_adoc(), scope(), QDateTime::currentDateTimeUtc());
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(calendar) != calendar.size() || !file.commit()) {
        m_dm.Message1->messageBox(u"无法写入文件 %1：%2"_s.arg(QDir::toNativeSeparators(fileName), file.errorString()),
                                  MessageService::Kind::Error, MessageService::Buttons::Ok);
        return false;
    }
    return true;
}

void Ttimetable_form::exportCalendar()
{
    const Scope s = scope();
    // A calendar needs a teacher or a student with a number.
    if (s.kind == Scope::Kind::All || s.number.isEmpty()) {
        m_dm.Message1->information(u"日历是一位老师或一个学生的：请先选“老师”或“学生”并输入编号。"_s);
        return;
    }
    // The suggested file goes in the home folder and is named after the scope's title.
    const QString suggested = QDir(QDir::homePath()).filePath(scopeTitle(s) + u".ics"_s);
    const QString fileName =
        QFileDialog::getSaveFileName(this, u"导出日历"_s, suggested, u"iCalendar 日历文件 (*.ics)"_s);
    // A cancelled file dialog gives an empty name, and nothing is written.
    if (!fileName.isEmpty())
        exportCalendarTo(fileName);
}

void Ttimetable_form::showClashes()
{
    // Lists every clash in the database, whatever scope and week the window shows.
    clashes_form->fill(allClashes(m_dm.jiajiao_adoc()));
    clashes_form->exec();
}

} // namespace tavimor
