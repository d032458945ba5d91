// "导出CSV…" of the main window: the showing register as filtered now, its permission, and a
// cancelled save dialog writing nothing.
#include "commandregistry.h"
#include "csv.h"
#include "dmfixture.h"
#include "exportcommands.h"
#include "tablecursor.h"
#include "xlsxread.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::DataModuleFixture;
using tavimor::test::TestDatabase;

// QtTest runs each row of exportsShowingRegister_data through exportsShowingRegister, and each row
// of fileNameFromDialog_data through fileNameFromDialog; exportsTeachingRecordList runs once.
class TestExportCommand : public QObject
{
    Q_OBJECT
private slots:
    void exportsShowingRegister_data();
    void exportsShowingRegister();
    void exportsTeachingRecordList();
    void fileNameFromDialog_data();
    void fileNameFromDialog();
};

namespace
{

// The rows of a file the export wrote, CSV or workbook by its name.
QList<csv::Record> readRows(const QString &file)
{
    // A name that formatOf takes as a workbook is read row by row with xlsx::Reader. Any other
    // name is read as CSV, decoded by csv::decode with the file's name, then parsed.
    if (csv::formatOf(file) == csv::FileFormat::Xlsx) {
        xlsx::Reader reader(file);
        QList<csv::Record> rows;
        for (csv::Record record; reader.next(record);)
            rows << record;
        return rows;
    }
    QFile in(file);
    // A file that cannot be opened gives no rows, so the caller's row-count comparison fails.
    return in.open(QIODevice::ReadOnly) ? csv::parse(csv::decode(in.readAll(), file)) : QList<csv::Record>();
}

} // namespace

void TestExportCommand::exportsShowingRegister_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<int>("rows"); // -1: no file
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fileName");
    // rows counts data rows only; the written file holds one more, the header. The student filter
    // leaves one of the two seeded students. The teachers carry no filter, so both are exported.
    QTest::newRow("students filtered")
        << int(TeachingSide::Students) << true << true << 1 << u"已导出 1 行"_s << u"out.csv"_s;
    QTest::newRow("students as a workbook")
        << int(TeachingSide::Students) << true << true << 1 << u"已导出 1 行"_s << u"学生.xlsx"_s;
    QTest::newRow("teachers") << int(TeachingSide::Teachers) << true << true << 2 << u"已导出 2 行"_s
                              << u"out.csv"_s;
    QTest::newRow("no register") << int(TeachingSide::None) << true << true << -1
                                 << u"请先打开学生信息或老师信息!"_s << u"out.csv"_s;
    // An empty message means no message may be shown at all.
    QTest::newRow("no permission") << int(TeachingSide::Students) << false << true << -1 << QString()
                                   << u"out.xlsx"_s;
    QTest::newRow("dialog cancelled")
        << int(TeachingSide::Teachers) << true << false << -1 << QString() << u"out.csv"_s;
}

void TestExportCommand::exportsShowingRegister()
{
    QFETCH(int, side);
    QFETCH(bool, allowed);
    QFETCH(bool, chooseFile);
    QFETCH(int, rows);
    QFETCH(QString, message);
    QFETCH(QString, fileName);
    // Seeds two students, 甲 and 乙, each with the same registration date, and two teachers of the
    // same names.
    DataModuleFixture f(TestDatabase::Engine::SQLite, [](TestDatabase &db) {
        for (const char *name : {"甲", "乙"}) {
            db.exec(u"INSERT INTO \"客户资料表\" (\"学生姓名\", \"登记日期\") VALUES (?, ?)"_s,
                    {QString::fromUtf8(name), QDate(2024, 5, 6)});
            db.exec(u"INSERT INTO \"员工表\" (\"姓名\") VALUES (?)"_s, {QString::fromUtf8(name)});
        }
    });
    // The filter is set and switched on before the command runs, so the export must write only
    // what the register now shows: 乙 alone.
    f.dm->stu_table->setFilter(u"学生姓名='乙'"_s);
    f.dm->stu_table->setFiltered(true);

    QTemporaryDir dir;
    const QString file = dir.filePath(fileName);
    CommandRegistry commands(f.messages);
    QStringList asked;
    // Records each column the check is asked about; the check ignores its second argument.
    commands.setPermissionCheck([&](const QString &column, const QString &) {
        asked << column;
        return allowed;
    });
    // The file chooser returns the temporary path, or an empty string when chooseFile is false,
    // which acts as a cancelled dialog.
    registerSpreadsheetCommands(
        commands, *f.dm, [side] { return TeachingSide(side); }, nullptr,
        [&](QWidget *, const QString &) { return chooseFile ? file : QString(); });
    // run is expected to succeed for every row, including the refused and cancelled ones.
    QVERIFY(commands.run(u"exportcsv_popitem"_s));

    // With no register showing, the asked list is not checked. Otherwise exactly one check is
    // expected, for the showing side's contact column.
    if (side != int(TeachingSide::None))
        QCOMPARE(asked,
                 QStringList{side == int(TeachingSide::Students) ? u"学生联系方式"_s : u"老师联系方式"_s});
    QVERIFY2(message.isEmpty() ? f.messages->shown().isEmpty() : f.messages->lastText().startsWith(message),
             qPrintable(f.messages->lastText()));
    // The file exists exactly when rows >= 0, so a refused or cancelled export must write nothing.
    QCOMPARE(QFile::exists(file), rows >= 0);
    if (rows < 0)
        return;
    const QList<csv::Record> records = readRows(file);
    // For example, "students filtered" expects 1 data row plus the header, so 2 records.
    QCOMPARE(records.size(), rows + 1);
    const TableCursor *cursor = side == int(TeachingSide::Students) ? f.dm->stu_table : f.dm->tea_table;
    QCOMPARE(records.first().fields, cursor->columnNames());
    if (side == int(TeachingSide::Students)) {
        QCOMPARE(records.at(1).fields.at(cursor->columnIndex(u"学生姓名"_s)), u"乙"_s);
        // The stored QDate(2024, 5, 6) must come out as the text 2024-05-06.
        QCOMPARE(records.at(1).fields.at(cursor->columnIndex(u"登记日期"_s)), u"2024-05-06"_s);
    }
}

// The record list's grid offers the export of the records it lists, all ten columns.
void TestExportCommand::exportsTeachingRecordList()
{
    // Of three records, two belong to student 1. The lesson time holds a comma and quotes to
    // exercise CSV quoting, and the first date is the leap day 2024-02-29.
    DataModuleFixture f(TestDatabase::Engine::SQLite, [](TestDatabase &db) {
        for (const char *student : {"1", "1", "2"})
            db.exec(u"INSERT INTO \"授课记录\" (\"学生编号\", \"老师编号\", \"学生姓名\", \"授课时间\", "
                    u"\"首次时间\") "
                    "VALUES (?, '9', '甲', ?, ?)"_s,
                    {QString::fromLatin1(student), u"周六上午, \"早\""_s, QDate(2024, 2, 29)});
    });
    // The filter keeps two of the three records, so the file holds the header plus 2 rows.
    f.dm->teachrecord_table->setFilter(u"学生编号='1'"_s);
    f.dm->teachrecord_table->setFiltered(true);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"records.csv"_s);
    CommandRegistry commands(f.messages);
    QStringList asked;
    commands.setPermissionCheck([&](const QString &column, const QString &) {
        asked << column;
        return true;
    });
    QWidget grid;
    // The export is expected to add its action to the grid and switch the grid to an actions
    // context menu.
    addRecordListExport(
        commands, *f.dm, [] { return TeachingSide::Teachers; }, grid,
        [&](QWidget *, const QString &) { return file; });
    QCOMPARE(grid.contextMenuPolicy(), Qt::ActionsContextMenu);
    auto *action = grid.findChild<QAction *>(u"exportcsv_recorditem"_s);
    QVERIFY(action);
    QCOMPARE(action->text(), u"导出CSV…"_s);
    action->trigger();
    // The side getter says Teachers, so the one permission asked is for the teachers' contact
    // column.
    QCOMPARE(asked, QStringList{u"老师联系方式"_s});
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QList<csv::Record> records = csv::parse(csv::decode(in.readAll(), file));
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.first().fields.size(), 10);
    const TableCursor *cursor = f.dm->teachrecord_table;
    // The text with a comma and quotes must come back unchanged after CSV quoting and parsing.
    QCOMPARE(records.at(1).fields.at(cursor->columnIndex(u"授课时间"_s)), u"周六上午, \"早\""_s);
    QCOMPARE(records.at(2).fields.at(cursor->columnIndex(u"首次时间"_s)), u"2024-02-29"_s);
}

void TestExportCommand::fileNameFromDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("workbook"); // the file type chosen in the dialog
    QTest::addColumn<QString>("written");
    QTest::newRow("csv named") << u"/a/学生.csv"_s << false << u"/a/学生.csv"_s;
    // The extension typed in the name wins over the type chosen in the dialog: .xlsx stays
    // although CSV was chosen.
    QTest::newRow("workbook named") << u"/a/学生.xlsx"_s << false << u"/a/学生.xlsx"_s;
    QTest::newRow("the name wins") << u"/a/学生.CSV"_s << true << u"/a/学生.CSV"_s;
    QTest::newRow("no extension, csv chosen") << u"/a/学生"_s << false << u"/a/学生.csv"_s;
    QTest::newRow("no extension, workbook chosen") << u"/a/学生"_s << true << u"/a/学生.xlsx"_s;
    // An extension other than .csv or .xlsx is kept, and the chosen type's extension is appended
    // after it.
    QTest::newRow("other extension") << u"/a/学生.txt"_s << true << u"/a/学生.txt.xlsx"_s;
    // A cancelled dialog gives an empty name, and the result stays empty.
    QTest::newRow("cancelled") << QString() << true << QString();
}

// The save dialog's name keeps its own extension; without one it gets the chosen type's.
void TestExportCommand::fileNameFromDialog()
{
    QFETCH(QString, typed);
    QFETCH(bool, workbook);
    QFETCH(QString, written);
    QCOMPARE(exportFileName(typed, workbook), written);
}

QTEST_MAIN(TestExportCommand)
#include "test_exportcommand.moc"
