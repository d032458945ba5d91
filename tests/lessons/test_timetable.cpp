// The timetable window "课程表": a week's blocks with their texts in their day columns for a
// teacher, a student and the agency; overlapping lessons of one teacher or student drawn red;
// the lesson menu recording held, cancelled, moved and undone lessons (the move's clash question
// answered both ways, a refused change leaving the week as it was); "本周按计划上完"; the week
// navigation; the records that cannot be planned; the clash list; the commands that open it.
#include "clashes_form.h"
#include "commandregistry.h"
#include "dialogs.h"
#include "dmfixture.h"
#include "lessonchange_form.h"
#include "lessoncommands.h"
#include "teachrecord_form.h"
#include "timetable_form.h"
#include "weekgrid.h"
#include "weekreport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::lessons;
using tavimor::test::DataModuleFixture;
using tavimor::test::TestDatabase;
using tavimor::test::whileShown;
using DbEngine = TestDatabase::Engine;

namespace
{

// Parses an ISO text such as "2026-11-02" into a QDate; a text that does not parse gives an
// invalid date, which later comparisons would show as a mismatch.
QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The week of most cases: Monday 2 November 2026, in the past.
const QDate kMonday = day("2026-11-02");

// Recorded time texts as a record's 授课时间 holds them; the expected block texts show kMon16 as
// Monday 16:00–18:00, kMon17 as Monday 17:00–19:00 and kWed19 as Wednesday 19:00–21:00.
const QString kMon16 = u"星期一下午4：00至下午6：00"_s;
const QString kMon17 = u"星期一下午5：00至晚上7：00"_s;
const QString kWed19 = u"星期三晚上7：00至晚上9：00"_s;

// Builds one 授课记录 row keyed by the Chinese column names; by default the first lesson falls on
// kMonday and ten lessons are planned, so a weekly time keeps producing lessons for ten weeks.
QVariantMap record(const QString &student, const QString &teacher, const QString &subject,
                   const QString &times, const QString &first = u"2026-11-02"_s,
                   const QString &count = u"10"_s)
{
    // Names are looked up by number; an unknown number gets an empty name from QHash::value.
    // Number 4 is named here but is absent from the student table, so that student's name can only
    // come from the record row.
    static const QHash<QString, QString> names{{u"1"_s, u"王小明"_s}, {u"2"_s, u"李华"_s},
                                               {u"3"_s, u"张伟"_s},   {u"4"_s, u"赵敏"_s},
                                               {u"7"_s, u"陈老师"_s}, {u"8"_s, u"刘老师"_s}};
    return {{u"学生编号"_s, student}, {u"学生姓名"_s, names.value(student)},
            {u"老师编号"_s, teacher}, {u"老师姓名"_s, names.value(teacher)},
            {u"授课科目"_s, subject}, {u"授课时间"_s, times},
            {u"首次时间"_s, first},   {u"授课次数"_s, count}};
}

// The people and the records written straight in, the data module and the window over them.
struct Agency : DataModuleFixture {
    // Seeds employees 7 and 8 and students 1 to 3 before the records are inserted. The window is
    // built after the base fixture, because it needs the data module that the base creates.
    explicit Agency(const QList<QVariantMap> &records, DbEngine engine = DbEngine::SQLite)
        : DataModuleFixture(engine,
                            [&records](TestDatabase &db) {
                                db.insert(u"员工表"_s, {{{u"编号"_s, u"7"_s}, {u"姓名"_s, u"陈老师"_s}},
                                                        {{u"编号"_s, u"8"_s}, {u"姓名"_s, u"刘老师"_s}}});
                                db.insert(u"客户资料表"_s,
                                          {{{u"编号"_s, u"1"_s}, {u"学生姓名"_s, u"王小明"_s}},
                                           {{u"编号"_s, u"2"_s}, {u"学生姓名"_s, u"李华"_s}},
                                           {{u"编号"_s, u"3"_s}, {u"学生姓名"_s, u"张伟"_s}}});
                                db.insert(u"授课记录"_s, records);
                            }),
          window(*dm)
    {
        // This user name is what every expected row of stored() ends with, as recorded_by.
        dm->setUserName(u"张会计"_s);
    }

    // "16:00–18:00|数学|王小明" for each block, in the order of the week.
    QStringList blockTexts() const
    {
        // Each block's lines are joined with '|', in the window's block order, which is by day and
        // then by start.
        QStringList out;
        for (const LessonBlock *b : window.blocks())
            out << b->lines().join(u'|');
        return out;
    }
    LessonBlock *block(const QString &subject) const
    {
        // Returns the first block with that subject, or nullptr. Callers dereference the result,
        // so the subject must be in the week shown.
        for (LessonBlock *b : window.blocks())
            if (b->lesson().record.subject == subject)
                return b;
        return nullptr;
    }
    // What is stored of the lessons: "state date start minutes recorded_by", "取消 by reason
    // recorded_by", by planned day.
    QStringList stored() const
    {
        QStringList out;
        // Reads the lesson table directly, bypassing the window, so the checks see what was
        // written to the database rather than what is drawn.
        QSqlQuery q(QSqlDatabase::database(TDM::kConnectionName));
        q.exec(u"SELECT state, lesson_date, lesson_start, lesson_minutes, cancelled_by, reason, recorded_by "
               "FROM tv_lessons ORDER BY planned_date, planned_start"_s);
        while (q.next()) {
            // Depending on the engine, the date comes back either as a QDate or as text. The text
            // is cut to its first ten characters, the length of a YYYY-MM-DD date.
            const QVariant d = q.value(1);
            // A cancelled lesson takes place at no time: only who and why.
            const bool cancelled = q.value(0).toString() == stateText(LessonState::Cancelled);
            QStringList fields{q.value(0).toString(),
                               d.metaType().id() == QMetaType::QDate ? d.toDate().toString(Qt::ISODate)
                                                                     : d.toString().left(10),
                               q.value(2).toString(),
                               q.value(3).toString(),
                               q.value(4).toString(),
                               q.value(5).toString(),
                               q.value(6).toString()};
            // Removes date, start and minutes (fields 1 to 3). For example, a teacher's
            // cancellation becomes "取消 老师 生病 <user>".
            if (cancelled)
                fields.remove(1, 3);
            // Drops the empty values, such as the who and reason of a lesson that was held. A held
            // lesson therefore reads "上课 2026-11-04 1140 120 <user>", where 1140 is 19:00 counted
            // in minutes since midnight.
            fields.removeAll(QString());
            out << fields.join(u' ');
        }
        return out;
    }
    // Runs a lesson menu entry on the block; body fills the small dialog if the entry opens it.
    bool runEntry(LessonBlock *b, QAction *entry, const std::function<void()> &body = {})
    {
        // The menu's entries are enabled for this block first. A disabled entry returns false
        // without being triggered, so callers can test whether an entry is available.
        window.prepareMenuFor(b);
        if (!entry->isEnabled())
            return false;
        // When there is no body the entry acts at once, as held-as-planned and undo do. Otherwise
        // the dialog is filled while it is shown and then confirmed with OK.
        if (!body) {
            entry->trigger();
            return true;
        }
        return whileShown(
            window.lessonchange_form, [&] { entry->trigger(); },
            [&] {
                body();
                window.lessonchange_form->ok_button->click();
            });
    }

    // Declared after the base, so it is constructed only once the data module exists.
    Ttimetable_form window;
};

} // namespace

class TestTimetable : public QObject
{
    Q_OBJECT
private slots:
    void weekOfAScope_data();
    void weekOfAScope();
    void overlapsDrawnRed();
    void lessonMenu_data();
    void lessonMenu();
    void refusedChangeKeepsTheWeek();
    void weekHeldAsPlanned();
    void weekNavigation();
    void headerStaysInSight();
    void clashList();
    void printAndCalendar();
    void openingCommands_data();
    void openingCommands();
    void pictures();
};

void TestTimetable::weekOfAScope_data()
{
    // Each row gives a scope: kind, number and subject filter. It also gives the title prefix, the
    // expected block texts, their day columns and the number of records that cannot be planned.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<QList<int>>("days"); // each block's day column, 0 = Monday
    QTest::addColumn<int>("unplannable");
    // The column holds int, so the enum is converted on the way in and cast back in weekOfAScope.
    const auto k = [](Scope::Kind kind) { return int(kind); };
    QTest::newRow("a teacher: the students")
        << k(Scope::Kind::Teacher) << u"7"_s << QString() << u"老师 陈老师（7）"_s
        << QStringList{u"16:00–18:00|数学|王小明"_s, u"19:00–21:00|英语|李华"_s} << QList<int>{0, 2} << 0;
    QTest::newRow("a student: the teachers")
        << k(Scope::Kind::Student) << u"3"_s << QString() << u"学生 张伟（3）"_s
        << QStringList{u"17:00–19:00|物理|刘老师"_s} << QList<int>{0} << 0;
    // Four blocks: two on Monday (column 0), one on Wednesday (2) and the Saturday lesson (5). The
    // record of student 4, whose time text gives no hours, is the one row that cannot be planned.
    QTest::newRow("the agency: both") << k(Scope::Kind::All) << QString() << QString() << u"全中心"_s
                                      << QStringList{u"16:00–18:00|数学|学生 王小明|老师 陈老师"_s,
                                                     u"17:00–19:00|物理|学生 张伟|老师 刘老师"_s,
                                                     u"19:00–21:00|英语|学生 李华|老师 陈老师"_s,
                                                     u"09:00–11:00|语文|学生 王小明|老师 刘老师"_s}
                                      << QList<int>{0, 0, 2, 5} << 1;
    // The subject filter keeps only physics, and it also hides the unplannable Chinese (语文)
    // record, so the count drops to 0.
    QTest::newRow("the agency, one subject")
        << k(Scope::Kind::All) << QString() << u"物理"_s << u"全中心（物理）"_s
        << QStringList{u"17:00–19:00|物理|学生 张伟|老师 刘老师"_s} << QList<int>{0} << 0;
    // Teacher 8 owns the unplannable record, so it is listed under that teacher. Teacher 7 and
    // student 3 have no such record.
    QTest::newRow("a teacher with a record that plans nothing")
        << k(Scope::Kind::Teacher) << u"8"_s << QString() << u"老师 刘老师（8）"_s
        << QStringList{u"17:00–19:00|物理|张伟"_s, u"09:00–11:00|语文|王小明"_s} << QList<int>{0, 5} << 1;
    // An unknown number shows a title that says so, with no blocks and no message box.
    QTest::newRow("an unknown number") << k(Scope::Kind::Teacher) << u"99"_s << QString()
                                       << u"没有编号为 99 的老师"_s << QStringList{} << QList<int>{} << 0;
}

void TestTimetable::weekOfAScope()
{
    QFETCH(int, kind);
    QFETCH(QString, number);
    QFETCH(QString, subject);
    QFETCH(QString, title);
    QFETCH(QStringList, blocks);
    QFETCH(QList<int>, days);
    QFETCH(int, unplannable);
    Agency a({record(u"1"_s, u"7"_s, u"数学"_s, kMon16), record(u"2"_s, u"7"_s, u"英语"_s, kWed19),
              record(u"3"_s, u"8"_s, u"物理"_s, kMon17),
              record(u"1"_s, u"8"_s, u"语文"_s, u"星期六上午9：00至上午11：00"_s),
              record(u"4"_s, u"8"_s, u"语文"_s, u"每周一下午"_s)});
    // Rebuilds the Scope from the row's int kind; the number is ignored for the agency and the
    // subject is ignored for a person.
    const Scope scope = Scope::Kind(kind) == Scope::Kind::Teacher   ? Scope::teacher(number)
                        : Scope::Kind(kind) == Scope::Kind::Student ? Scope::student(number)
                                                                    : Scope::all(subject);
    // A day in the middle of the week shows the whole week from its Monday.
    a.window.prepare(scope, kMonday.addDays(3));
    a.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a.window));
    QCOMPARE(a.window.monday(), kMonday);
    QVERIFY2(a.window.title_label->text().startsWith(title + u"  2026-11-02 — 2026-11-08"_s),
             qPrintable(a.window.title_label->text()));
    QCOMPARE(a.blockTexts(), blocks);
    // Each block stands in its day's column, from its start to its end on the hour rows.
    const WeekGrid *grid = a.window.week_grid;
    // The hour rows run from 8 to 21, so 13 hours share the height below the header.
    QCOMPARE(grid->firstHour(), 8);
    QCOMPARE(grid->lastHour(), 21);
    // The checks take 52 pixels for the hour labels at the left and 40 for the day header at the
    // top. With a grid 752 pixels wide, dayWidth is 100, and a block centred at x = 302 falls in
    // column 2, Wednesday.
    const double dayWidth = (grid->width() - 52) / 7.0;
    const double hour = (grid->height() - 40.0) / (grid->lastHour() - grid->firstHour());
    QList<int> columns;
    for (const LessonBlock *b : a.window.blocks()) {
        columns << int((b->geometry().center().x() - 52) / dayWidth);
        // start is in minutes since midnight. A 16:00 lesson has start 960, so it sits 8 hours
        // below the 08:00 row, at 40 + 8 * hour, within 2 pixels; its height of 120 minutes must
        // be 2 * hour, within 3 pixels.
        QVERIFY(qAbs(b->geometry().top() - (40 + (b->lesson().start / 60.0 - 8) * hour)) <= 2);
        QVERIFY(qAbs(b->geometry().height() - b->lesson().minutes / 60.0 * hour) <= 3);
        // No teacher or student has two overlapping lessons in this data, so every block keeps the
        // planned colour.
        QVERIFY(!b->clash());
        QCOMPARE(b->fillColor(), stateColour(LessonState::Planned));
    }
    QCOMPARE(columns, days);
    QCOMPARE(a.window.unplannable_grid->rowCount(), unplannable);
    QCOMPARE(a.window.unplannable_grid->isVisible(), unplannable > 0);
    if (unplannable > 0) {
        // Column 0 shows the student as name（number）, column 3 shows the raw time text, and column
        // 4 begins with the reason it could not be read.
        QCOMPARE(a.window.unplannable_grid->item(0, 0)->text(), u"赵敏（4）"_s);
        QCOMPARE(a.window.unplannable_grid->item(0, 3)->text(), u"每周一下午"_s);
        QVERIFY(a.window.unplannable_grid->item(0, 4)->text().startsWith(u"读不懂授课时间"_s));
    }
    // A right click or a double click on a block opens the lesson menu for it.
    if (!a.window.blocks().isEmpty()) {
        // The last block is planned, so move is offered and undo is not.
        LessonBlock *b = a.window.blocks().last();
        // A context-menu event at the block's centre stands for a right click, with its global
        // position mapped from the block. The double click is the second way in.
        const std::function<void()> clicks[] = {[b] {
                                                    QContextMenuEvent e(QContextMenuEvent::Mouse,
                                                                        b->rect().center(),
                                                                        b->mapToGlobal(b->rect().center()));
                                                    QApplication::sendEvent(b, &e);
                                                },
                                                [b] { QTest::mouseDClick(b, Qt::LeftButton); }};
        for (const auto &click : clicks) {
            QVERIFY(!a.window.lesson_menu->isVisible());
            click();
            QVERIFY(a.window.lesson_menu->isVisible());
            QVERIFY(a.window.move_action->isEnabled());
            QVERIFY(!a.window.undo_action->isEnabled()); // planned: nothing to undo
            // Hides the menu again so the next kind of click starts with it closed, as the check
            // at the top of the loop requires.
            a.window.lesson_menu->hide();
        }
    }
    // Neither drawing the week nor opening the menu may raise a message.
    QVERIFY(a.messages->shown().isEmpty());
}

void TestTimetable::overlapsDrawnRed()
{
    // Teacher 7 has two Monday lessons an hour apart that overlap; student 1's Monday lesson with
    // teacher 7 also overlaps one with teacher 8, which teacher 7's week does not show; the
    // Wednesday lesson and a cancelled overlap stay in their state's colour.
    Agency a({record(u"1"_s, u"7"_s, u"数学"_s, kMon16), record(u"2"_s, u"7"_s, u"英语"_s, kWed19),
              record(u"3"_s, u"7"_s, u"化学"_s, u"星期一下午5：00至晚上7：00"_s),
              record(u"1"_s, u"8"_s, u"语文"_s, u"星期一下午3：00至下午4：30"_s),
              record(u"2"_s, u"8"_s, u"物理"_s, u"星期三晚上8：00至晚上9：00"_s)});
    // The record id (tv_id) is read from the seeded table so the cancellation can name the physics
    // record.
    const qint64 physics =
        a.db->scalar(u"SELECT tv_id FROM \"授课记录\" WHERE \"授课科目\" = '物理'"_s).toLongLong();
    // Cancels Wednesday's physics lesson, which by its hours overlaps student 2's English
    // (20:00–21:00 against 19:00–21:00), so that it can be shown that a cancelled lesson does not
    // clash.
    recordLesson(a.dm->jiajiao_adoc(), u"张会计"_s,
                 {LessonChange::Kind::Cancel, physics, day("2026-11-04"), {}, {}, {}, {}, u"学生"_s});

    struct Case {
        Scope scope;
        QStringList red;
    };
    // Red subjects follow block order. In teacher 8's week, Chinese (15:00–16:30) is red because
    // student 1's maths (16:00–18:00, teacher 7) overlaps it, even though that maths block is not
    // shown there.
    const Case cases[] = {
        {Scope::teacher(u"7"_s), {u"数学"_s, u"化学"_s}},  {Scope::teacher(u"8"_s), {u"语文"_s}},
        {Scope::student(u"1"_s), {u"语文"_s, u"数学"_s}},  {Scope::all(u"语文"_s), {u"语文"_s}},
        {Scope::all(), {u"语文"_s, u"数学"_s, u"化学"_s}},
    };
    for (const Case &c : cases) {
        a.window.prepare(c.scope, kMonday);
        QStringList red;
        for (const LessonBlock *b : a.window.blocks()) {
            if (b->clash())
                red << b->lesson().record.subject;
            // A clash overrides the state's colour; every other block keeps its state colour.
            QCOMPARE(b->fillColor(), b->clash() ? clashColor() : stateColour(b->lesson().state));
        }
        QCOMPARE(red, c.red);
    }
    // The cancelled lesson is grey with its state; it clashes with nothing.
    QCOMPARE(a.block(u"物理"_s)->fillColor(), stateColour(LessonState::Cancelled));
    // A moved lesson clashes where it now takes place: Wednesday's English moved onto Monday 17:30.
    a.window.prepare(Scope::teacher(u"7"_s), kMonday);
    // The answer is queued before the move, because the new time overlaps and the clash question
    // will be asked.
    a.messages->answerYes();
    QVERIFY(a.runEntry(a.block(u"英语"_s), a.window.move_action, [&] {
        // Only the date and start change, so the dialog keeps the lesson's 120 minutes:
        // 17:30–19:30 overlaps both the maths (16:00–18:00) and the chemistry (17:00–19:00).
        a.window.lessonchange_form->date_dtp->setDate(kMonday);
        a.window.lessonchange_form->start_edit->setTime(QTime(17, 30));
    }));
    QCOMPARE(a.block(u"英语"_s)->lesson().state, LessonState::Moved);
    QVERIFY(a.block(u"英语"_s)->clash());
}

void TestTimetable::lessonMenu_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("entry");
    // For held or moved entries the values are date, HH:mm start and minutes; for a cancellation
    // they are who and reason. An empty date keeps the lesson's own date.
    QTest::addColumn<QStringList>("values"); // the dialog's: date, start, minutes / who, reason
    QTest::addColumn<int>("answer");         // the clash question's; 0: none asked
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("block"); // the English lesson's block afterwards
    struct Case {
        const char *tag;
        QString entry;
        QStringList values;
        int answer;
        QStringList stored;
        QString block;
    };
    const QString planned = u"19:00–21:00|英语|李华"_s;
    // Each case acts on the Wednesday English lesson (19:00–21:00). The stored starts are minutes
    // since midnight: 19:30 is 1170 and 18:00 is 1080.
    const Case cases[] = {
        {"held as planned", u"held_action"_s, {}, 0, {u"上课 2026-11-04 1140 120 张会计"_s}, planned},
        {"held at another time",
         u"heldother_action"_s,
         {{}, u"19:30"_s, u"60"_s},
         0,
         {u"上课 2026-11-04 1170 60 张会计"_s},
         u"19:30–20:30|英语|李华"_s},
        {"cancelled by the teacher",
         u"cancel_action"_s,
         {u"老师"_s, u"生病"_s},
         0,
         {u"取消 老师 生病 张会计"_s},
         planned},
        {"moved to a free time",
         u"move_action"_s,
         {u"2026-11-06"_s, u"18:00"_s, u"90"_s},
         0,
         {u"调课 2026-11-06 1080 90 张会计"_s},
         u"18:00–19:30|英语|李华"_s},
        {"moved onto another lesson, kept",
         u"move_action"_s,
         {u"2026-11-02"_s, u"17:00"_s, u"120"_s},
         MessageService::Yes,
         {u"调课 2026-11-02 1020 120 张会计"_s},
         u"17:00–19:00|英语|李华"_s},
        {"moved onto another lesson, not kept",
         u"move_action"_s,
         {u"2026-11-02"_s, u"17:00"_s, u"120"_s},
         MessageService::No,
         {},
         planned},
    };
    // Every case runs once on each engine, with the engine name in the row tag so failures can be
    // told apart.
    for (const Case &c : cases)
        for (DbEngine e : TestDatabase::engines())
            QTest::newRow(qPrintable(TestDatabase::engineName(e) + u": "_s + QString::fromLatin1(c.tag)))
                << int(e) << c.entry << c.values << c.answer << c.stored << c.block;
}

void TestTimetable::lessonMenu()
{
    QFETCH(int, engine);
    QFETCH(QString, entry);
    QFETCH(QStringList, values);
    QFETCH(int, answer);
    QFETCH(QStringList, stored);
    QFETCH(QString, block);
    const QString planned = u"19:00–21:00|英语|李华"_s;
    Agency a({record(u"1"_s, u"7"_s, u"数学"_s, kMon16), record(u"2"_s, u"7"_s, u"英语"_s, kWed19)},
             DbEngine(engine));
    a.window.prepare(Scope::teacher(u"7"_s), kMonday);
    // The entry is found by the action's object name among the menu's children.
    auto *action = a.window.lesson_menu->findChild<QAction *>(entry);
    QVERIFY(action);
    if (answer)
        a.messages->answer(answer);
    Tlessonchange_form *d = a.window.lessonchange_form;
    const bool ran = a.runEntry(
        a.block(u"英语"_s), action, values.isEmpty() ? std::function<void()>() : [&] {
            if (entry == u"cancel_action"_s) {
                // A cancellation shows the who box and hides the date picker; only a move shows
                // the date picker.
                QVERIFY(d->who_cb->isVisible() && !d->date_dtp->isVisible());
                d->who_cb->setCurrentText(values.at(0));
                d->reason_edit->setText(values.at(1));
                return;
            }
            QCOMPARE(d->date_dtp->isVisible(), entry == u"move_action"_s);
            QVERIFY(!d->who_cb->isVisible());
            // The dialog starts from the lesson's own time.
            QCOMPARE(d->start_edit->time(), QTime(19, 0));
            QCOMPARE(d->minutes_spin->value(), 120);
            if (!values.at(0).isEmpty())
                d->date_dtp->setDate(QDate::fromString(values.at(0), Qt::ISODate));
            d->start_edit->setTime(QTime::fromString(values.at(1), u"HH:mm"_s));
            d->minutes_spin->setValue(values.at(2).toInt());
        });
    QVERIFY(ran);
    QCOMPARE(a.stored(), stored);
    // No queued answer is left over, so the clash question was asked whenever an answer had been
    // queued.
    QCOMPARE(a.messages->pendingAnswers(), 0);
    if (answer) {
        QCOMPARE(a.messages->shown().size(), 1);
        // The question names the other lesson by its overlapping span only: 17:00–18:00, not the
        // whole 16:00–18:00.
        QCOMPARE(
            a.messages->lastText(),
            u"该时间与以下授课记录冲突：\n星期一 17:00–18:00：学生 王小明（1），老师 陈老师（7），数学\n是否仍然保存？"_s);
    } else {
        QVERIFY2(a.messages->shown().isEmpty(), qPrintable(a.messages->texts().join(u'|')));
    }
    // The week is read again: the block shows what was recorded, and undoing brings the plan back.
    QCOMPARE(a.block(u"英语"_s)->lines().join(u'|'), block);
    // A refused move leaves nothing that can be undone.
    if (stored.isEmpty())
        return;
    // The block's state must read like the first word of the stored row, for example "调课" for a
    // move.
    QCOMPARE(stateText(a.block(u"英语"_s)->lesson().state), stored.first().section(u' ', 0, 0));
    // Undo opens no dialog; it deletes the row, and the week drawn again shows the planned lesson.
    QVERIFY(a.runEntry(a.block(u"英语"_s), a.window.undo_action));
    QCOMPARE(a.stored(), QStringList{});
    QCOMPARE(a.block(u"英语"_s)->lesson().state, LessonState::Planned);
    QCOMPARE(a.block(u"英语"_s)->lines().join(u'|'), planned);
    // A planned lesson has nothing to undo.
    a.window.prepareMenuFor(a.block(u"英语"_s));
    QVERIFY(!a.window.undo_action->isEnabled());
}

void TestTimetable::refusedChangeKeepsTheWeek()
{
    Agency a({record(u"2"_s, u"7"_s, u"英语"_s, kWed19)});
    a.window.prepare(Scope::teacher(u"7"_s), kMonday);
    const QStringList before = a.blockTexts();
    // Held from 23:00 for two hours would run past midnight: refused with the reason, nothing written.
    QVERIFY(a.runEntry(a.block(u"英语"_s), a.window.heldother_action,
                       [&] { a.window.lessonchange_form->start_edit->setTime(QTime(23, 0)); }));
    QCOMPARE(a.messages->shown().size(), 1);
    // The refusal is an error message, not a question, so no answer had to be queued.
    QCOMPARE(int(a.messages->shown().first().kind), int(MessageService::Kind::Error));
    QVERIFY2(a.messages->lastText().contains(u"晚上12：00"_s), qPrintable(a.messages->lastText()));
    QCOMPARE(a.stored(), QStringList{});
    QCOMPARE(a.blockTexts(), before);
    // Closing the dialog records nothing.
    a.messages->clear();
    // Only the opening step is given: the dialog is never filled or confirmed.
    QVERIFY(whileShown(a.window.lessonchange_form, [&] {
        a.window.prepareMenuFor(a.block(u"英语"_s));
        a.window.cancel_action->trigger();
    }));
    QCOMPARE(a.stored(), QStringList{});
    QVERIFY(a.messages->shown().isEmpty());
}

void TestTimetable::weekHeldAsPlanned()
{
    // Every day of this week has a lesson of one record, Monday's cancelled: those up to today
    // (today's too) are held, the later ones and the cancelled one stay.
    const QDate monday = weekStart(QDate::currentDate());
    QStringList times;
    // One 08:00–09:00 time on each of the seven weekdays, joined by newlines into one record,
    // makes a block on every day of the week.
    for (int d = 0; d < 7; ++d)
        times << weekdayText(weekdayOf(monday.addDays(d))) + u"上午8：00至上午9：00"_s;
    Agency a({record(u"1"_s, u"7"_s, u"数学"_s, times.join(u'\n'), monday.toString(Qt::ISODate), u"20"_s)});
    const qint64 id = a.db->scalar(u"SELECT tv_id FROM \"授课记录\""_s).toLongLong();
    recordLesson(a.dm->jiajiao_adoc(), u"张会计"_s,
                 {LessonChange::Kind::Cancel, id, monday, {}, {}, {}, {}, u"中心"_s});
    a.window.prepare(Scope::teacher(u"7"_s), QDate::currentDate());
    QCOMPARE(a.window.blocks().size(), 7);
    // On a Thursday, due is 3, covering Tuesday, Wednesday and Thursday; Monday is already
    // cancelled and is not counted.
    const int due = int(monday.daysTo(QDate::currentDate())); // Tuesday up to today
    // Builds a string from the first character of each block's state text: "取" cancelled, "上"
    // held, "计" planned. On a Thursday it is "取上上上计计计".
    const auto states = [&a] {
        QString s;
        for (const LessonBlock *b : a.window.blocks())
            s += stateText(b->lesson().state).left(1);
        return s;
    };
    // The first click is refused, so only the Monday cancellation stays stored; the second click
    // is accepted.
    a.messages->answerNo();
    a.window.heldweek_button->click();
    QCOMPARE(a.stored().size(), 1);
    a.messages->answerYes();
    a.window.heldweek_button->click();
    // Both clicks ask the same question with the same count, because the refused one changed
    // nothing.
    QCOMPARE(a.messages->texts(),
             QStringList(2, u"把本周到今天为止的 %1 节计划中的课都记为按计划上课吗？"_s.arg(due)));
    QCOMPARE(states(), u"取"_s + QString(due, u'上') + QString(6 - due, u'计'));
    QCOMPARE(a.stored().size(), 1 + due);
    // Nothing left to hold: said so, nothing asked.
    a.messages->clear();
    a.window.heldweek_button->click();
    // After the lessons have been held, the button only informs and asks no question.
    QCOMPARE(a.messages->texts(), QStringList{u"本周到今天为止没有计划中的课。"_s});
}

void TestTimetable::printAndCalendar()
{
    // Three weekly lessons starting 2026-11-09 fall on 11-09, 11-16 and 11-23; the week of 11-16
    // is shown.
    Agency a({record(u"1"_s, u"7"_s, u"数学"_s, kMon16, u"2026-11-09"_s, u"3"_s)});
    a.window.prepare(Scope::teacher(u"7"_s), day("2026-11-16"));
    // The week printed is the week shown, of the person shown.
    const WeekSheet sheet = a.window.weekSheet();
    QCOMPARE(sheet.pageCount(), 1);
    QCOMPARE(sheet.title(), u"课程表 老师 陈老师（7） 2026-11-16"_s);
    QTemporaryDir dir;
    const QString ics = dir.filePath(u"陈老师.ics"_s);
    QVERIFY(a.window.exportCalendarTo(ics));
    QFile file(ics);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The file starts with the iCalendar header and CRLF line ends. The weekly rule's count
    // repeats the record's three lessons.
    QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
    QVERIFY(text.contains("RRULE:FREQ=WEEKLY;COUNT=3"));
    // A folder that cannot be written: said, not thrown.
    QVERIFY(!a.window.exportCalendarTo(dir.filePath(u"没有/这个.ics"_s)));
    QVERIFY2(!a.messages->texts().isEmpty() && a.messages->texts().last().startsWith(u"无法写入文件"_s),
             qPrintable(a.messages->texts().join(u'\n')));
}

// Scrolled down to the evening, the day names and dates still stand at the top of what is shown,
// above the blocks that scroll under them.
void TestTimetable::headerStaysInSight()
{
    // One lesson in the week shown is enough: the check is about the header and scrolling, not
    // about blocks.
    Agency a({record(u"1"_s, u"7"_s, u"数学"_s, kMon16, u"2026-11-09"_s, u"2"_s)});
    a.window.prepare(Scope::teacher(u"7"_s), day("2026-11-09"));
    // 420 pixels cannot hold the 13 hour rows, so the scroll area gets a vertical range.
    a.window.resize(900, 420); // too low for the day's hours
    a.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a.window));
    QScrollBar *bar = a.window.week_scroll->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QWidget *header = a.window.week_grid->header();
    QCOMPARE(header->y(), 0);
    bar->setValue(bar->maximum());
    // The header moves down by the scroll value, so it stays at the top of the visible part.
    QCOMPARE(header->y(), bar->maximum());
    QVERIFY(header->isVisible());
    // Drawn above the blocks: it is the last child, painted over them.
    QCOMPARE(a.window.week_grid->children().last(), header);
    bar->setValue(0);
    QCOMPARE(header->y(), 0);
}

void TestTimetable::weekNavigation()
{
    // Two weekly lessons, on 11-09 and 11-16, make the weeks before and after them empty.
    Agency a({record(u"1"_s, u"7"_s, u"数学"_s, kMon16, u"2026-11-09"_s, u"2"_s)});
    a.window.prepare(Scope::teacher(u"7"_s), kMonday);
    QVERIFY(a.window.blocks().isEmpty());
    const auto lessonDays = [&a] {
        QStringList out;
        for (const LessonBlock *b : a.window.blocks())
            out << b->lesson().date.toString(Qt::ISODate);
        return out;
    };
    // The grid's own Monday must move along with the window's.
    a.window.next_button->click();
    QCOMPARE(a.window.monday(), day("2026-11-09"));
    QCOMPARE(a.window.week_grid->monday(), day("2026-11-09"));
    QCOMPARE(lessonDays(), QStringList{u"2026-11-09"_s});
    a.window.next_button->click();
    a.window.next_button->click();
    QCOMPARE(a.window.monday(), day("2026-11-23"));
    // 11-23 would be a third lesson, but the record plans only two.
    QVERIFY(a.window.blocks().isEmpty()); // the two lessons are over
    a.window.prior_button->click();
    QCOMPARE(lessonDays(), QStringList{u"2026-11-16"_s});
    QVERIFY(a.window.title_label->text().endsWith(u"2026-11-16 — 2026-11-22"_s));
    a.window.thisweek_button->click();
    QCOMPARE(a.window.monday(), weekStart(QDate::currentDate()));
    // The date picker: any day of a week shows that week; a day of the same week reads nothing again.
    a.window.week_dtp->setDate(day("2026-11-12"));
    QCOMPARE(a.window.monday(), day("2026-11-09"));
    QCOMPARE(lessonDays(), QStringList{u"2026-11-09"_s});
    // The scope from the controls: another teacher, then the agency.
    a.window.number_edit->setText(u"8"_s);
    a.window.show_button->click();
    QVERIFY(a.window.blocks().isEmpty());
    QCOMPARE(a.window.title_label->text().section(u"  "_s, 0, 0), u"老师 刘老师（8）"_s);
    // Index 2 selects the agency, which disables the number and enables the subject filter; the
    // week stays 11-09.
    a.window.scope_cb->setCurrentIndex(2);
    QVERIFY(!a.window.number_edit->isEnabled() && a.window.subject_edit->isEnabled());
    a.window.show_button->click();
    QCOMPARE(lessonDays(), QStringList{u"2026-11-09"_s});
    QVERIFY(a.messages->shown().isEmpty());
}

void TestTimetable::clashList()
{
    // Teacher 7 has maths 16:00–18:00 and English 17:00–19:00 on Monday. Physics (teacher 8,
    // student 3) has the same hours as the English but shares neither person, so exactly one clash
    // is listed.
    Agency a({record(u"1"_s, u"7"_s, u"数学"_s, kMon16), record(u"2"_s, u"7"_s, u"英语"_s, kMon17),
              record(u"3"_s, u"8"_s, u"物理"_s, kMon17)});
    QStringList rows;
    QVERIFY(whileShown(
        a.window.clashes_form, [&] { a.window.clashes_button->click(); },
        [&] {
            // Every cell is read into one '|'-joined row while the list is shown.
            const QTableWidget *g = a.window.clashes_form->clashes_grid;
            for (int r = 0; r < g->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < g->columnCount(); ++c)
                    cells << g->item(r, c)->text();
                rows << cells.join(u'|');
            }
        }));
    QCOMPARE(
        rows,
        QStringList{u"星期一|17:00–18:00|老师|王小明（1）— 陈老师（7） 数学|李华（2）— 陈老师（7） 英语"_s});
    QCOMPARE(a.window.clashes_form->count_label->text(), u"共 1 处排课冲突："_s);
}

void TestTimetable::openingCommands_data()
{
    QTest::addColumn<QString>("command");
    // Supplies which register the pop-up command is called from; the menu command ignores it.
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("title"); // empty: the window stays shut
    QTest::addColumn<QString>("message");
    QTest::newRow("menu: the agency")
        << u"timetable_menuitem"_s << int(TeachingSide::None) << u"全中心"_s << QString();
    QTest::newRow("pop-up: the student")
        << u"timetable_popitem"_s << int(TeachingSide::Students) << u"学生 李华（2）"_s << QString();
    QTest::newRow("pop-up: the teacher")
        << u"timetable_popitem"_s << int(TeachingSide::Teachers) << u"老师 刘老师（8）"_s << QString();
    // Called from no register, the pop-up explains itself in a message and does not open the
    // window.
    QTest::newRow("pop-up: no register")
        << u"timetable_popitem"_s << int(TeachingSide::None) << QString() << u"请先打开学生信息或老师信息!"_s;
}

void TestTimetable::openingCommands()
{
    QFETCH(QString, command);
    QFETCH(int, side);
    QFETCH(QString, title);
    QFETCH(QString, message);
    Agency a(
        {record(u"2"_s, u"8"_s, u"英语"_s, kWed19, weekStart(QDate::currentDate()).toString(Qt::ISODate))});
    // The pop-up takes its person from the current row of the student or teacher table, so both
    // tables are positioned first.
    a.dm->stu_table->moveTo(1);
    a.dm->tea_table->moveTo(1);
    CommandRegistry commands(a.messages);
    Tteachrecord_form records(*a.dm);
    // Registration also adds a button to the record form, which the next check finds by its object
    // name.
    registerLessonCommands(
        commands, *a.dm, a.window, [side] { return TeachingSide(side); }, records);
    QVERIFY(records.findChild<QToolButton *>(u"timetable_listbutton"_s));
    QString shownTitle;
    QStringList shownBlocks;
    const bool shown = whileShown(
        &a.window, [&] { QVERIFY(commands.run(command)); },
        [&] {
            shownTitle = a.window.title_label->text();
            shownBlocks = a.blockTexts();
        });
    QCOMPARE(shown, !title.isEmpty());
    // When the window opens, the last message is expected to be empty.
    QCOMPARE(a.messages->lastText(), message);
    if (!shown)
        return;
    // The title before its two spaces is the scope; the week part follows.
    QCOMPARE(shownTitle.section(u"  "_s, 0, 0), title);
    QCOMPARE(a.window.monday(), weekStart(QDate::currentDate()));
    QCOMPARE(shownBlocks.size(), 1);
    // The clash list from the main menu.
    QVERIFY(whileShown(a.window.clashes_form, [&] { QVERIFY(commands.run(u"clashes_menuitem"_s)); }));
    QCOMPARE(a.window.clashes_form->count_label->text(), u"没有排课冲突。"_s);
}

void TestTimetable::pictures()
{
    // A busy teacher's week and the agency's, written where TAVIMOR_SHOTS names (for looking at).
    const QString shots = qEnvironmentVariable("TAVIMOR_SHOTS");
    // Without a folder the test is skipped, so an ordinary run writes no files.
    if (shots.isEmpty())
        QSKIP("TAVIMOR_SHOTS names no folder");
    Agency a({record(u"1"_s, u"7"_s, u"数学"_s, kMon16 + u"\n星期四下午4：00至下午6：00"_s),
              record(u"2"_s, u"7"_s, u"英语"_s, kWed19 + u"\n星期六上午9：00至上午11：00"_s),
              record(u"3"_s, u"7"_s, u"物理"_s, u"星期一下午5：00至晚上7：00\n星期五晚上7：00至晚上9：00"_s),
              record(u"4"_s, u"7"_s, u"化学"_s, u"星期日下午2：00至下午4：00"_s),
              record(u"3"_s, u"8"_s, u"语文"_s, u"星期二上午8：00至上午10：00\n星期六下午2：00至下午4：00"_s),
              record(u"1"_s, u"8"_s, u"英语"_s, u"每周三晚上"_s)});
    // Subject alone does not identify a record, because English is taught by both teachers.
    const auto idOf = [&a](const QString &subject, const QString &teacher) {
        return a.db
            ->scalar(u"SELECT tv_id FROM \"授课记录\" WHERE \"授课科目\" = ? AND \"老师编号\" = ?"_s,
                     {subject, teacher})
            .toLongLong();
    };
    const QSqlDatabase c = a.dm->jiajiao_adoc();
    // Records Monday's maths as held at 16:00, given as 16 * 60 minutes.
    recordLesson(c, u"张会计"_s, {LessonChange::Kind::Held, idOf(u"数学"_s, u"7"_s), kMonday, 16 * 60});
    recordLesson(
        c, u"张会计"_s,
        {LessonChange::Kind::Cancel, idOf(u"英语"_s, u"7"_s), kMonday.addDays(2), {}, {}, {}, {}, u"学生"_s});
    // Moves the maths lesson of Thursday (kMonday + 3), planned at 16:00; kMonday + 4 is Friday.
    recordLesson(c, u"张会计"_s,
                 {LessonChange::Kind::Move, idOf(u"数学"_s, u"7"_s), kMonday.addDays(3), 16 * 60, 10 * 60,
                  120, kMonday.addDays(4)});
    QDir().mkpath(shots);
    a.window.resize(1000, 760);
    for (const auto &[scope, name] : {std::pair{Scope::teacher(u"7"_s), u"timetable-teacher"_s},
                                      std::pair{Scope::all(), u"timetable-agency"_s}}) {
        a.window.prepare(scope, kMonday);
        a.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a.window));
        QApplication::processEvents();
        // grab() renders the exposed window; save returns false if the file cannot be written.
        QVERIFY(a.window.grab().save(shots + u'/' + name + u".png"_s));
    }
}

// Creates the QApplication the widgets need and runs the slots above.
QTEST_MAIN(TestTimetable)
#include "test_timetable.moc"
