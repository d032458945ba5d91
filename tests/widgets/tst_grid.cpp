// The register grid over real cursors: columns, selection <-> current row, read-only, laziness.
#include "opening.h"
#include "schema.h"
#include "statements.h"
#include "dbgrid.h"
#include "fixture.h"
#include "look.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::test;

namespace {

// Adds n students numbered 1 to n, each registered on 2024-01-n, so n must stay within 31 for the
// QDate to be valid. The fee is 0.0 for the first student and i*10.5 for the rest (student 2 gets
// 21.0, student 3 gets 31.5), and every tutoring time holds a line break.
void addStudents(Fixture &f, int n)
{
    for (int i = 1; i <= n; ++i)
        f.addStudent({{u"编号"_s, QString::number(i)},
                      {u"学生姓名"_s, u"学生%1"_s.arg(i)},
                      {u"登记日期"_s, QDate(2024, 1, i)},
                      {u"费用"_s, i == 1 ? 0.0 : i * 10.5},
                      {u"辅导时间"_s, u"周六\n周日"_s}});
}

// Everything the table holds, to compare before and after.
QStringList tableText(const Fixture &f)
{
    // Reads the student table through a connection of its own named grid-check, so the result is
    // what is stored, not what the cursor holds. Each row becomes tv_id|编号|学生姓名|费用|tv_version,
    // ordered by tv_id, so two reads can be compared line by line.
    QStringList rows;
    const QString conn = u"grid-check"_s;
    {
        // The query lives in this inner block so that it is destroyed before the connection is
        // closed below.
        QSqlQuery q = execute(openDatabase(f.db->url(), conn),
                              u"SELECT tv_id, \"编号\", \"学生姓名\", \"费用\", tv_version FROM \"客户资料表\" ORDER BY tv_id"_s);
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString()}
                        .join(u'|');
    }
    closeDatabase(conn);
    return rows;
}

// Centre of the row's cell in column 1, in viewport coordinates: the point to click to pick that
// row.
QPoint rowPoint(DBGrid &g, int row)
{
    return g.visualRect(g.cursorModel()->index(row, 1)).center();
}

} // namespace

// Every slot starts from a new fixture with five students and a shown 700x300 grid bound to the
// student data source. init and cleanup bracket each slot.
class TestGrid : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> f;
    std::unique_ptr<DBGrid> grid;

private slots:
    void init()
    {
        f = std::make_unique<Fixture>();
        addStudents(*f, 5);
        // Puts the cursor on row 0, which selectionFollowsCursor expects as the starting current
        // row.
        f->dm->stu_table->first();
        grid = std::make_unique<DBGrid>();
        grid->bind(f->dm->stu_ds);
        grid->resize(700, 300);
        grid->show();
        // Waits until the window is exposed so that clicks, key presses and grabs act on a
        // laid-out view.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    }
    void cleanup()
    {
        // The grid is bound to the fixture's student source, so it is released before the fixture.
        grid.reset();
        f.reset();
    }

    void columnsInStoredOrder_data();
    void columnsInStoredOrder();
    void cellTexts();
    void selectionFollowsCursor();
    void selectingMovesCursor();
    void keysChangeNothing_data();
    void keysChangeNothing();
    void mouseChangesNothing();
    void followsInsertsRemovalsAndFilters();
    void hiddenPageCatchesUpWhenShown();
    void fixedCellsLook();
    void rowIndicatorMarksCurrentRow();
    void largeTableScrollsLazily();
};

void TestGrid::columnsInStoredOrder_data()
{
    QTest::addColumn<QString>("table");
    // One data row per schema table, named after the table.
    for (const TableDef &t : schemaTables())
        QTest::newRow(qPrintable(t.name)) << t.name;
}

void TestGrid::columnsInStoredOrder()
{
    QFETCH(QString, table);
    // If several cursors share the table, the loop keeps the last match; the check below fails if
    // none matches.
    TableCursor *cursor = nullptr;
    for (TableCursor *c : f->dm->cursors())
        if (c->tableName() == table)
            cursor = c;
    QVERIFY(cursor);
    // Binds the grid through a new DataLink on the found cursor rather than through a data source
    // of the data module.
    DataLink link(cursor);
    DBGrid g;
    g.bind(&link);
    const QStringList expected = tableDef(table).columnNames();
    // The key column must not be shown. The column count and header titles must equal the table
    // definition's column names, in stored order.
    QVERIFY(!expected.contains(QString::fromLatin1(kKeyColumn)));
    QCOMPARE(g.model()->columnCount(), expected.size());
    QStringList titles;
    for (int c = 0; c < g.model()->columnCount(); ++c)
        titles << g.model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, expected);
    QCOMPARE(g.model()->rowCount(), cursor->recordCount());
    // Each column starts at least as wide as its title in the 9-point song font, so no title is
    // cut.
    for (int c = 0; c < g.model()->columnCount(); ++c)
        QVERIFY(g.columnWidth(c) >= QFontMetrics(songFont(9)).horizontalAdvance(expected.at(c)));
}

void TestGrid::cellTexts()
{
    QAbstractItemModel *m = grid->model();
    // Finds a cell by column name through the cursor's column index, so the checks do not depend
    // on column positions.
    const auto cell = [&](int row, const QString &column, int role = Qt::DisplayRole) {
        return m->data(m->index(row, f->dm->stu_table->columnIndex(column)), role);
    };
    QCOMPARE(cell(0, u"学生姓名"_s).toString(), u"学生1"_s);
    // Student 1's date shows in ISO form. Fees show with a yuan sign and two decimals: student 1
    // has 0.0, giving ￥0.00; student 2 has 2*10.5 = 21.0, giving ￥21.00.
    QCOMPARE(cell(0, u"登记日期"_s).toString(), u"2024-01-01"_s);
    QCOMPARE(cell(0, u"费用"_s).toString(), u"￥0.00"_s);
    QCOMPARE(cell(1, u"费用"_s).toString(), u"￥21.00"_s);
    // The stored 周六\n周日 shows with its line break turned into a space. The school column, never
    // set, shows an empty string.
    QCOMPARE(cell(1, u"辅导时间"_s).toString(), u"周六 周日"_s);
    QCOMPARE(cell(1, u"学校"_s).toString(), QString());
    QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));

    // Yes/no columns are drawn as checks that cannot be ticked.
    DBGrid users;
    users.bind(f->dm->users_ds);
    // First permission column of the users table. Row 0 must be Checked there, with no display
    // text and no user-checkable flag. Column 0 has no check state at all.
    const int flag = f->dm->user_table->columnIndex(permissionColumns().first());
    const QModelIndex i = users.model()->index(0, flag);
    QCOMPARE(users.model()->data(i, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(users.model()->data(i).toString(), QString());
    QVERIFY(!(users.model()->flags(i) & Qt::ItemIsUserCheckable));
    QCOMPARE(users.model()->data(users.model()->index(0, 0), Qt::CheckStateRole), QVariant());
}

void TestGrid::selectionFollowsCursor()
{
    TableCursor *c = f->dm->stu_table;
    QCOMPARE(grid->currentIndex().row(), 0);
    // Each cursor move, in any direction, moves the grid's current row and leaves exactly one
    // selected row, the same one.
    for (int row : {3, 4, 1, 0}) {
        c->moveTo(row);
        QCOMPARE(grid->currentIndex().row(), row);
        const QModelIndexList sel = grid->selectionModel()->selectedRows();
        QCOMPARE(sel.size(), 1);
        QCOMPARE(sel.first().row(), row);
    }
    // last and prior move the grid in the same way.
    c->last();
    QCOMPARE(grid->currentIndex().row(), 4);
    c->prior();
    QCOMPARE(grid->currentIndex().row(), 3);
}

void TestGrid::selectingMovesCursor()
{
    TableCursor *c = f->dm->stu_table;
    // A click on row 2, then Down, Ctrl+Home and Ctrl+End each move the cursor. Ctrl+End lands on
    // the fifth student.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(*grid, 2));
    QCOMPARE(c->currentRow(), 2);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    QCOMPARE(c->currentRow(), 3);
    QTest::keyClick(grid.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(c->currentRow(), 0);
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(c->currentRow(), 4);
    QCOMPARE(c->value(u"学生姓名"_s), QVariant(u"学生5"_s));

    // Moving off a row being changed posts it first.
    c->moveTo(1);
    // Puts row 1 (编号 2) into edit state with a pending school value before row 0 is clicked.
    c->edit();
    c->setValue(u"学校"_s, u"实验中学"_s);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(*grid, 0));
    QCOMPARE(c->currentRow(), 0);
    QCOMPARE(c->state(), TableCursor::State::Browse);
    // The pending value is stored under 编号 2, no message is shown, and the cursor is back in
    // Browse state.
    QCOMPARE(f->stored(u"2"_s, u"学校"_s), QVariant(u"实验中学"_s));
    QCOMPARE(f->messages->shown().size(), 0);
}

void TestGrid::keysChangeNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    // key packs a Qt key code together with its modifiers. The value 0 means the text column is
    // typed instead.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << QString();
    // toCombined folds Ctrl into the key value, so one int column carries both.
    QTest::newRow("Ctrl+Delete") << (Qt::Key_Delete | Qt::ControlModifier).toCombined() << QString();
    QTest::newRow("Insert") << int(Qt::Key_Insert) << QString();
    QTest::newRow("F2") << int(Qt::Key_F2) << QString();
    QTest::newRow("Enter") << int(Qt::Key_Return) << QString();
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << QString();
    QTest::newRow("Space") << int(Qt::Key_Space) << u" "_s;
    QTest::newRow("typing a name") << 0 << u"学生3"_s;
    QTest::newRow("typing digits") << 0 << u"42"_s;
}

void TestGrid::keysChangeNothing()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    TableCursor *c = f->dm->stu_table;
    c->moveTo(1);
    const QStringList before = tableText(*f);
    grid->setFocus();
    // Splits the packed value back into key and modifiers with the modifier mask.
    if (key)
        QTest::keyClick(grid.get(), Qt::Key(key & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    else
        typeText(grid.get(), text);
    QVERIFY(!grid->isPersistentEditorOpen(grid->currentIndex()));
    QVERIFY(!grid->findChild<QLineEdit *>()); // no cell editor
    QCOMPARE(c->state(), TableCursor::State::Browse);
    QCOMPARE(c->currentRow(), 1); // no type-ahead search either
    // No row is added or removed, either in the cursor or in the model.
    QCOMPARE(c->recordCount(), 5);
    QCOMPARE(grid->model()->rowCount(), 5);
    QCOMPARE(tableText(*f), before);
}

void TestGrid::mouseChangesNothing()
{
    TableCursor *c = f->dm->stu_table;
    const QStringList before = tableText(*f);
    // Counts doubleClicked signals, which the grid emits as the view command.
    QSignalSpy views(grid.get(), &DBGrid::doubleClicked);
    // Double-clicking row 3 emits once and moves the cursor there, but opens no cell editor.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(*grid, 3));
    QCOMPARE(views.count(), 1);
    QCOMPARE(c->currentRow(), 3);
    QVERIFY(!grid->isPersistentEditorOpen(grid->currentIndex()));
    QVERIFY(!grid->findChild<QLineEdit *>());
    // Below the last row is still the grid: the view command runs (and finds out itself whether
    // there is a row to show), but nothing moves or changes.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, grid->viewport()->height() - 3));
    QCOMPARE(views.count(), 2);
    QCOMPARE(c->currentRow(), 3);
    QCOMPARE(c->state(), TableCursor::State::Browse);
    QCOMPARE(tableText(*f), before);
}

void TestGrid::followsInsertsRemovalsAndFilters()
{
    TableCursor *c = f->dm->stu_table;
    QAbstractItemModel *m = grid->model();
    const int name = c->columnIndex(u"学生姓名"_s);

    // Adding a sixth student grows the model to six rows and makes the new row, index 5, current.
    f->addStudent({{u"编号"_s, u"6"_s}, {u"学生姓名"_s, u"新生"_s}});
    QCOMPARE(m->rowCount(), 6);
    QCOMPARE(m->data(m->index(5, name)).toString(), u"新生"_s);
    QCOMPARE(grid->currentIndex().row(), 5);

    c->moveTo(2);
    // While the cursor is editing, the model shows the pending name. cancel restores 学生3; post
    // keeps the new name.
    c->edit();
    c->setValue(name, u"改名"_s);
    QCOMPARE(m->data(m->index(2, name)).toString(), u"改名"_s); // shows the pending change
    c->cancel();
    QCOMPARE(m->data(m->index(2, name)).toString(), u"学生3"_s);
    c->edit();
    c->setValue(name, u"改名"_s);
    c->post();
    QCOMPARE(m->data(m->index(2, name)).toString(), u"改名"_s);

    // Removing row 2 shifts 学生4 up into it, and the grid's current row follows the cursor.
    c->remove();
    QCOMPARE(m->rowCount(), 5);
    QCOMPARE(m->data(m->index(2, name)).toString(), u"学生4"_s);
    QCOMPARE(grid->currentIndex().row(), c->currentRow());

    // The rows are now 学生1, 学生2, 学生4, 学生5 and 新生. Removing the last leaves four rows, with row 3
    // current.
    c->last();
    c->remove(); // the last row
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(grid->currentIndex().row(), 3);

    // Of the four names only 学生5 contains 5, so the filter leaves one row, current at 0.
    c->setFilter(u"学生姓名 like '%5%'"_s);
    c->setFiltered(true);
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->data(m->index(0, name)).toString(), u"学生5"_s);
    QCOMPARE(grid->currentIndex().row(), 0);
    // Changing the filter while filtering is on takes effect at once. No match gives an empty
    // model and an invalid current index.
    c->setFilter(u"学生姓名='没有这人'"_s);
    QCOMPARE(m->rowCount(), 0);
    QVERIFY(!grid->currentIndex().isValid());
    // Switching the filter off brings back all four rows, with row 0 current.
    c->setFiltered(false);
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(grid->currentIndex().row(), 0);
}

// A grid on a page of a showing window that is not the page shown lays out no new snapshot
// until its page shows, and then shows the rows and the current row of the cursor as it is.
void TestGrid::hiddenPageCatchesUpWhenShown()
{
    // Drops the shared grid, so the only grid on the cursor is the one on the hidden page.
    grid.reset();
    TableCursor *c = f->dm->stu_table;
    const int name = c->columnIndex(u"学生姓名"_s);
    QStackedWidget window;
    // start is added first, so it is the page shown and the grid page stays behind it.
    auto *start = new QWidget(&window);
    auto *page = new DBGrid(&window);
    page->bind(f->dm->stu_ds);
    window.addWidget(start);
    window.addWidget(page);
    window.resize(700, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAbstractItemModel *m = page->model();
    QCOMPARE(m->rowCount(), 5);
    // Counts model resets; the grid lays out each new snapshot as one reset.
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);

    // A filter on 3 keeps 学生3, and the added 学生34 also matches, giving two rows. first then next
    // makes row 1 current.
    c->setFilter(u"学生姓名 like '%3%'"_s);
    c->setFiltered(true);
    f->addStudent({{u"编号"_s, u"34"_s}, {u"学生姓名"_s, u"学生34"_s}}); // while behind
    c->first();
    c->next();
    QCOMPARE(resets.size(), 0); // nothing laid out for a page no one sees

    // Showing the page lays out once, with the rows and current row of that moment.
    window.setCurrentWidget(page);
    QCOMPARE(resets.size(), 1);
    QCOMPARE(m->rowCount(), c->recordCount());
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->data(m->index(1, name)).toString(), u"学生34"_s);
    QCOMPARE(page->currentIndex().row(), 1);

    // Shown, it follows every change at once again.
    c->setFiltered(false);
    // With the filter off, all six students show, after a second reset.
    QCOMPARE(m->rowCount(), 6);
    QCOMPARE(resets.size(), 2);

    // A window not shown yet follows at once: nothing is held back for a window never shown.
    QStackedWidget unshown;
    // This window is never shown. Binding and then filtering on 5 give one row at once.
    auto *other = new DBGrid(&unshown);
    unshown.addWidget(new QWidget(&unshown));
    unshown.addWidget(other);
    other->bind(f->dm->stu_ds);
    c->setFilter(u"学生姓名 like '%5%'"_s);
    c->setFiltered(true);
    QCOMPARE(other->model()->rowCount(), 1);
}

void TestGrid::fixedCellsLook()
{
    const QColor fixed(239, 235, 222);
    // The fixed-cell colour is stored as a BGR value and must give RGB 239,235,222.
    QCOMPARE(colorFromBgr(kFixedCellColor), fixed);
    // The header uses the 9-point song font. The grid draws lines, selects one whole row at a
    // time, never edits, and lets the first column be resized by hand.
    QCOMPARE(grid->horizontalHeader()->font().family(), songFont(9).family());
    QCOMPARE(grid->horizontalHeader()->font().pointSize(), 9);
    QVERIFY(grid->showGrid());
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);

    // Sample the painted title row and an indicator cell away from text.
    const QImage top = grid->horizontalHeader()->grab().toImage();
    // Four pixels left of column 0's right edge and two pixels down, scaled by the image's device
    // pixel ratio because the grab is in device pixels.
    const int x = grid->horizontalHeader()->sectionViewportPosition(0) + grid->columnWidth(0) - 4;
    QCOMPARE(top.pixelColor(x * top.devicePixelRatio(), 2 * top.devicePixelRatio()), fixed);
    const QImage side = grid->verticalHeader()->grab().toImage();
    // One pixel in from the left of the vertical header, two pixels below the top of row 2.
    QCOMPARE(side.pixelColor(1, grid->rowViewportPosition(2) + 2), fixed);

    // Columns can be resized.
    grid->horizontalHeader()->resizeSection(1, 150);
    // Resizing section 1 through the header sets the column width to 150.
    QCOMPARE(grid->columnWidth(1), 150);
}

void TestGrid::rowIndicatorMarksCurrentRow()
{
    TableCursor *c = f->dm->stu_table;
    // The vertical header has no row numbers and stays narrower than 40 px, leaving room only for
    // the indicator.
    QVERIFY(!grid->model()->headerData(0, Qt::Vertical).isValid()); // no row numbers
    QVERIFY(grid->verticalHeader()->width() < 40);
    // Counts pixels darker than grey 80 in the vertical header across one row's band, 2 px in from
    // every edge, so borders and lines are not counted.
    const auto darkPixels = [&](int row) {
        const QImage img = grid->verticalHeader()->grab().toImage();
        const int top = grid->rowViewportPosition(row), h = grid->rowHeight(row);
        int n = 0;
        for (int y = top + 2; y < top + h - 2; ++y)
            for (int x = 2; x < img.width() - 2; ++x)
                n += qGray(img.pixel(x, y)) < 80;
        return n;
    };
    c->moveTo(2);
    // Only the current row shows the dark mark (more than five pixels), the other row has none,
    // and the mark moves with the cursor.
    QVERIFY(darkPixels(2) > 5);
    QCOMPARE(darkPixels(1), 0);
    c->moveTo(1);
    QVERIFY(darkPixels(1) > 5);
    QCOMPARE(darkPixels(2), 0);
}

void TestGrid::largeTableScrollsLazily()
{
    // Drops the five-student fixture; this test uses a database of its own with a bulk table.
    grid.reset();
    f.reset();
    constexpr int kRows = 200000;
    TestDatabase db;
    {
        QElapsedTimer t;
        t.start();
        const QString conn = u"bulk"_s;
        {
            const QSqlDatabase bulk = openDatabase(db.url(), conn);
            Transaction tx(bulk);
            // A recursive CTE inserts kRows students in one statement inside one transaction. Row
            // i gets 编号 i, name 学生i and fee i, so the last row holds 学生200000 with fee 200000.
            execute(bulk,
                    u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                    "INSERT INTO \"客户资料表\" (\"编号\", \"学生姓名\", \"费用\") "
                    "SELECT CAST(i AS TEXT), '学生' || CAST(i AS TEXT), i FROM n"_s,
                    {kRows});
            tx.commit();
        }
        // The connection is closed only after the block holding the database handle and the
        // transaction has ended.
        closeDatabase(conn);
        qInfo("inserted %d rows in %lld ms", kRows, t.elapsed());
    }
    // A data module over the bulk database, with scripted messages. Its student cursor must report
    // every row.
    TDM dm(db.url(), std::make_unique<ScriptedMessages>());
    TableCursor *c = dm.stu_table;
    QCOMPARE(c->recordCount(), kRows);

    QElapsedTimer t;
    t.start();
    DBGrid g;
    g.bind(dm.stu_ds);
    g.resize(800, 500);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // Grabbing forces a paint, so the timing covers drawing the first screen.
    g.grab();
    const qint64 opened = t.elapsed();
    QCOMPARE(g.model()->rowCount(), kRows);
    // After opening, the model reports every row, but the cursor has fetched at most one page.
    QVERIFY2(c->cachedRowCount() <= TableCursor::kPageSize, qPrintable(QString::number(c->cachedRowCount())));

    // Jumps to the bottom, then to the middle by scroll bar, then presses Ctrl+End, grabbing after
    // each step so the rows are painted and fetched.
    g.scrollToBottom();
    g.grab();
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum() / 2);
    g.grab();
    QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
    g.grab();
    const qint64 scrolled = t.elapsed() - opened;
    qInfo("grid over %d rows: opened in %lld ms, scrolled in %lld ms, %d rows fetched", kRows, opened, scrolled,
          c->cachedRowCount());
    // Ctrl+End makes the last row current: student 200000.
    QCOMPARE(c->currentRow(), kRows - 1);
    QCOMPARE(c->value(u"学生姓名"_s), QVariant(u"学生%1"_s.arg(kRows)));
    // The first page, one page in the middle, the last page; nothing more.
    QVERIFY2(c->cachedRowCount() <= 4 * TableCursor::kPageSize, qPrintable(QString::number(c->cachedRowCount())));
    // The last row's fee of 200000 shows as ￥200000.00.
    const QModelIndex last = g.model()->index(kRows - 1, c->columnIndex(u"费用"_s));
    QCOMPARE(g.model()->data(last).toString(), u"￥%1.00"_s.arg(kRows));
}

// Runs every test slot of TestGrid with QTest, passing argc and argv as QTest options, and returns
// its result.
int runGridTests(int argc, char **argv)
{
    TestGrid t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_grid.moc"
