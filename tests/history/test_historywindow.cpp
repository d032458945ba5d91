// The "修改历史" window from the register grids' pop-up menu and the teaching record list's: the
// current record's history, newest first, read only; its permission and refusals.
#include "commandregistry.h"
#include "dialogs.h"
#include "dmfixture.h"
#include "history_form.h"
#include "historycommands.h"
#include "tablecursor.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::DataModuleFixture;
using tavimor::test::TestDatabase;
using tavimor::test::whileShown;

namespace
{

// Returns the text of every cell in one row, with an empty string where a cell has no item. Each
// list therefore has exactly columnCount entries, which keeps index arithmetic such as
// newest.mid(9, 3) aligned across rows.
QStringList gridRow(const QTableWidget *grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
    return cells;
}

// A student and a teacher made and changed through the data module's cursors, as the editors do.
void makeAndChange(TableCursor *cursor, const QVariantMap &made, const QVariantMap &changed)
{
    // The append and post inserts the record and the edit and post updates it. The test expects
    // one history row per field made plus one per field changed, so 3 fields made and 2 changed
    // give 5 rows.
    cursor->append();
    for (auto it = made.cbegin(); it != made.cend(); ++it)
        cursor->setValue(it.key(), it.value());
    cursor->post();
    cursor->edit();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        cursor->setValue(it.key(), it.value());
    cursor->post();
}

} // namespace

class TestHistoryWindow : public QObject
{
    Q_OBJECT
private slots:
    void popupShowsCurrentRecord_data();
    void popupShowsCurrentRecord();
    void teachingRecordList();
};

// There are four cases: each register open with permission, permission refused, and no register
// open at all. Only the last case expects a message, and an empty title means the window must not
// appear.
void TestHistoryWindow::popupShowsCurrentRecord_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("title");   // the record's name; empty: the window stays shut
    QTest::addColumn<QString>("message"); // what is said instead
    QTest::newRow("student") << int(TeachingSide::Students) << true << u"学生 7 王晓明"_s << QString();
    QTest::newRow("teacher") << int(TeachingSide::Teachers) << true << u"老师 3 李红"_s << QString();
    QTest::newRow("no permission") << int(TeachingSide::Students) << false << QString() << QString();
    QTest::newRow("no register") << int(TeachingSide::None) << true << QString()
                                 << u"请先打开学生信息或老师信息!"_s;
}

void TestHistoryWindow::popupShowsCurrentRecord()
{
    QFETCH(int, side);
    QFETCH(bool, allowed);
    QFETCH(QString, title);
    QFETCH(QString, message);
    DataModuleFixture f;
    // This user name is the one the history rows must show in their user column.
    f.dm->setUserName(u"张会计"_s);
    makeAndChange(f.dm->stu_table,
                  {{u"编号"_s, u"7"_s}, {u"学生姓名"_s, u"王小明"_s}, {u"学校"_s, u"一中"_s}},
                  {{u"学生姓名"_s, u"王晓明"_s}, {u"学校"_s, u"二中"_s}});
    makeAndChange(f.dm->tea_table,
                  {{u"编号"_s, u"3"_s}, {u"姓名"_s, u"李老师"_s}, {u"手机"_s, u"13900000000"_s}},
                  {{u"姓名"_s, u"李红"_s}, {u"手机"_s, u"13800000000"_s}});

    CommandRegistry commands(f.messages);
    QStringList asked;
    // Every column the command asks about is recorded, so the test can check which permission was
    // needed. The answer is the row's allowed value.
    commands.setPermissionCheck([&](const QString &column, const QString &) {
        asked << column;
        return allowed;
    });
    Thistory_form window(*f.dm);
    // The side is captured by value, so the command sees the register this data row chooses.
    registerHistoryCommands(commands, *f.dm, window, [side] { return TeachingSide(side); });
    QStringList newest, oldest;
    QString shownTitle;
    // The result is compared with whether a title is expected. The inspecting lambda fills the
    // locals that are checked after the window is gone.
    const bool shown = whileShown(
        &window, [&] { QVERIFY(commands.run(u"history_popitem"_s)); },
        [&] {
            shownTitle = window.record_label->text();
            const QTableWidget *grid = window.history_grid;
            // The record was made with 3 fields and 2 were changed, giving 3 + 2 history rows.
            QCOMPARE(grid->rowCount(), 3 + 2);
            // The grid is read only, so no edit trigger may be set.
            QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
            // The first two rows are joined into one list. Cells 0–5 are row 0 and cells 6–11 are
            // row 1 (time, user, kind, field, old, new).
            newest = gridRow(grid, 0) + gridRow(grid, 1);
            oldest = gridRow(grid, 4);
            // A screenshot is saved only when the variable is set, and only for the student row,
            // so the file is not overwritten by the teacher row.
            const QString shots = qEnvironmentVariable("TAVIMOR_SHOTS");
            if (!shots.isEmpty() && side == int(TeachingSide::Students)) {
                QDir().mkpath(shots);
                // Pending layout and paint events run before the grab, so the picture shows the
                // filled grid.
                QApplication::processEvents();
                QVERIFY(window.grab().save(shots + u"/history.png"_s));
            }
        });

    QCOMPARE(shown, !title.isEmpty());
    // With no register open, no permission is asked for, so the recorded columns are checked only
    // for the two registers.
    if (side != int(TeachingSide::None))
        QCOMPARE(asked,
                 QStringList{side == int(TeachingSide::Students) ? u"学生联系方式"_s : u"老师联系方式"_s});
    // A case without a message must show none at all. Otherwise the last message must match, and
    // its text is printed if it does not.
    QVERIFY2(message.isEmpty() ? f.messages->shown().isEmpty() : f.messages->lastText() == message,
             qPrintable(f.messages->lastText()));
    if (!shown)
        return;
    QCOMPARE(shownTitle, title);
    // time, user, kind, field, old, new: the change on top, the making of the record below.
    const bool students = side == int(TeachingSide::Students);
    QCOMPARE(newest.at(1), u"张会计"_s);
    QCOMPARE(newest.at(2), u"修改"_s);
    // The two changes come from one post and their order is not relied on. Each field|old|new
    // triple is joined and the pair is sorted before comparing.
    QStringList changes{newest.mid(3, 3).join(u'|'), newest.mid(9, 3).join(u'|')};
    changes.sort();
    const QStringList expected = students
                                     ? QStringList{u"学校|一中|二中"_s, u"学生姓名|王小明|王晓明"_s}
                                     : QStringList{u"姓名|李老师|李红"_s, u"手机|13900000000|13800000000"_s};
    QCOMPARE(changes, expected);
    // The bottom row is the making of the record, and its old value is empty.
    QCOMPARE(oldest.at(2), u"新建"_s);
    QVERIFY(oldest.at(4).isEmpty());
    // The time texts are compared as strings: the top row's time must not be earlier than the
    // bottom row's.
    QVERIFY(newest.at(0) >= oldest.at(0));
}

void TestHistoryWindow::teachingRecordList()
{
    DataModuleFixture f;
    f.dm->setUserName(u"乙"_s);
    makeAndChange(f.dm->teachrecord_table,
                  {{u"学生编号"_s, u"7"_s},
                   {u"老师编号"_s, u"3"_s},
                   {u"学生姓名"_s, u"王小明"_s},
                   {u"老师姓名"_s, u"李红"_s},
                   {u"授课科目"_s, u"数学"_s}},
                  {{u"授课科目"_s, u"英语"_s}});
    CommandRegistry commands(f.messages);
    commands.setPermissionCheck([](const QString &, const QString &) { return true; });
    Thistory_form window(*f.dm);
    // addRecordListHistory puts its action on this widget and switches the widget to actions
    // context menus, which are checked below.
    QWidget grid;
    addRecordListHistory(
        commands, *f.dm, window, [] { return TeachingSide::Students; }, grid);
    QCOMPARE(grid.contextMenuPolicy(), Qt::ActionsContextMenu);
    auto *action = grid.findChild<QAction *>(u"history_recorditem"_s);
    QVERIFY(action);
    QCOMPARE(action->text(), u"修改历史"_s);
    QStringList top;
    QString title;
    QVERIFY(whileShown(
        &window, [&] { action->trigger(); },
        [&] {
            top = gridRow(window.history_grid, 0);
            title = window.record_label->text();
        }));
    // The title names the record by student name and number, then teacher name and number, taken
    // from the record's fields.
    QCOMPARE(title, u"授课记录 王小明（7）— 李红（3）"_s);
    // mid(1) skips the time cell, which is not fixed.
    QCOMPARE(top.mid(1), (QStringList{u"乙"_s, u"修改"_s, u"授课科目"_s, u"数学"_s, u"英语"_s}));
    // The record was made with 5 fields and 1 was changed, so there are 6 entries.
    QCOMPARE(window.entries().size(), 5 + 1);
}

QTEST_MAIN(TestHistoryWindow)
#include "test_historywindow.moc"
