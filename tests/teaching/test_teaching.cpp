// The teaching record list and editor, driven through their widgets on both sides: the look-up
// of the partner by exact name (none, one, several), the checks of saving and their order, the
// question when the lessons clash with another record's of the teacher or student, the
// columns written on each side, the partner kept through a change, permissions, deleting, the
// empty list, view mode, closing and the lesson-time pop-up.
#include "dbcontrols.h"
#include "dbgrid.h"
#include "dialogs.h"
#include "dm.h"
#include "dmfixture.h"
#include "schema.h"
#include "selecttime_form.h"
#include "teachingwindows.h"
#include "editteachrecord_form.h"
#include "teachrecord_form.h"
#include "typing.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::focusOn;
using tavimor::test::TestDatabase;
using tavimor::test::typeText;
using tavimor::test::whileShown;
using DbEngine = TestDatabase::Engine;
using Kind = MessageService::Kind;

namespace
{

// Must match the text TeachingWindows shows for a refused column, since refusedCommands compares
// the two.
const QString kNoRight = u"对不起,您没有此权限!"_s;
// Shown as an information, not an error, and only once the partner checks have passed;
// saveCheckOrder relies on that order.
const QString kIncomplete = u"请将信息填写完整!"_s;

using Row = QMap<QString, QVariant>;

// A row for 客户资料表; every student gets the same school, so only number, name and phone tell two of
// one name apart.
Row student(const QString &number, const QString &name, const QString &phone)
{
    return {{u"编号"_s, number}, {u"学生姓名"_s, name}, {u"联系电话"_s, phone}, {u"学校"_s, u"实验中学"_s}};
}

// A row for 员工表; every teacher gets the same school, which is what the choice list shows in its
// fourth column.
Row teacher(const QString &number, const QString &name, const QString &phone)
{
    return {{u"编号"_s, number}, {u"姓名"_s, name}, {u"现居电话"_s, phone}, {u"院校"_s, u"师范大学"_s}};
}

// The people of every test: three students and four teachers, two of each with one name.
const QList<Row> kStudents{student(u"1"_s, u"张小明"_s, u"02087651001"_s),
                           student(u"2"_s, u"李华"_s, u"02087651002"_s), student(u"3"_s, u"李华"_s, u"5551003"_s),
                           student(u"4"_s, u"O'Neil"_s, u"5551004"_s)};
// Teachers 12 and 13 share a name, and teacher 15 has no phone, which saveCheckOrder uses to show
// that a partner found without a phone is refused as not found.
const QList<Row> kTeachers{
    teacher(u"11"_s, u"王老师"_s, u"13826450011"_s), teacher(u"12"_s, u"陈老师"_s, u"13826450012"_s),
    teacher(u"13"_s, u"陈老师"_s, u"13826450013"_s), teacher(u"14"_s, u"D'Arcy"_s, u"13900000014"_s),
    teacher(u"15"_s, u"无电话"_s, QString())};

// The data module over those people with the list, the editor and the time pop-up; the side
// is what the test sets, the permission check answers from a flag.
struct Fixture : tavimor::test::DataModuleFixture, tavimor::test::TeachingWindows {
    // DataModuleFixture is the first base, so dm and messages exist before TeachingWindows is
    // built from them; the lambda holds records by reference, which is valid because it runs
    // inside this constructor.
    explicit Fixture(DbEngine engine, const QList<Row> &records = {})
        : DataModuleFixture(engine,
                            [&records](TestDatabase &db) {
                                db.insert(u"客户资料表"_s, kStudents);
                                db.insert(u"员工表"_s, kTeachers);
                                db.insert(u"授课记录"_s, records);
                            }),
          TeachingWindows(*dm, messages)
    {
    }

    // Opens the list of a person as the main window does: that person current, the records filtered.
    void openFor(TeachingSide side, const QString &number)
    {
        // Set before anything is opened, since the list and the editor read the side through the
        // lambda wired in TeachingWindows.
        showing = side;
        const bool students = side == TeachingSide::Students;
        TableCursor *reg = students ? dm->stu_table : dm->tea_table;
        // Walks the register until the number matches; if it reaches eof the QCOMPARE below fails
        // the test instead of opening someone else's list.
        for (reg->first(); !reg->eof() && reg->value(u"编号"_s).toString() != number; reg->next()) {
        }
        QCOMPARE(reg->value(u"编号"_s).toString(), number);
        // The filter column follows the side: a student's records by student number, a teacher's
        // by teacher number, the number quoted for the filter syntax.
        dm->teachrecord_table->setFilter((students ? u"学生编号="_s : u"老师编号="_s) +
                                         FilterExpression::quoted(number));
        dm->teachrecord_table->setFiltered(true);
    }

    // The column name is quoted for the dialect while where is pasted as raw SQL with values
    // bound; a where that matches no row gives a null QVariant, whose toString is empty.
    QVariant stored(const QString &column, const QString &where, const QVariantList &values) const
    {
        return db->scalar(u"SELECT "_s + SqlDialect::quote(column) + u" FROM \"授课记录\" WHERE "_s + where,
                          values);
    }
    // Counts every row of the table, regardless of the list's filter; tests compare it with the
    // filtered teachrecord_table->recordCount to tell the two apart.
    int recordCount() const { return db->scalar(u"SELECT COUNT(*) FROM \"授课记录\""_s).toInt(); }

};

// The partner is the other side: on the student side the teacher box, on the teacher side the
// student box.
DBComboBox *partnerBox(const Teditteachrecord_form *e, TeachingSide side)
{
    return side == TeachingSide::Students ? e->teachername_dbcb : e->stuname_dbcb;
}

// Types a name into the partner box and leaves it for the subject box.
void enterPartner(Teditteachrecord_form *e, TeachingSide side, const QString &name)
{
    // Selecting all first makes the typed name replace whatever the box held; an empty name types
    // a backspace so the box ends up cleared.
    DBComboBox *box = partnerBox(e, side);
    focusOn(box);
    box->lineEdit()->selectAll();
    typeText(box, name.isEmpty() ? u"\b"_s : name);
    // The checks after this call expect the look-up to have run by the time the box loses focus.
    focusOn(e->teachsubject_dbcb);
}

// Types without clearing, so this suits a freshly added record whose fields start empty.
void fillRest(Teditteachrecord_form *e, const QString &count, const QString &subject, const QString &time)
{
    typeText(e->teachnumber_dbedit, count);
    typeText(e->teachsubject_dbcb, subject);
    typeText(e->teachtime_dbedit, time);
}

// One row per engine, tagged "<engine name>: <tag>", with the engine as the first column; fill
// appends the row's remaining columns in the order of addColumn.
void addEngineRows(const char *name, const std::function<void(QTestData &)> &fill)
{
    for (DbEngine e : TestDatabase::engines())
        fill(QTest::newRow(qPrintable(TestDatabase::engineName(e) + u": "_s + QString::fromUtf8(name)))
             << int(e));
}

// Engines differ in returning the date column as a QDate or as text, so both are brought to
// yyyy-MM-dd before comparing.
QString dayOf(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QDate ? v.toDate().toString(u"yyyy-MM-dd"_s) : v.toString();
}

// Every record gets the same subject, time, first day 2024-03-01 and count 8; viewIsInert and
// closeCancels expect the 8 to survive, changeKeepsPartner the first day.
Row record(const QString &stu, const QString &stuName, const QString &stuPhone, const QString &tea,
           const QString &teaName, const QString &teaPhone)
{
    return {{u"学生编号"_s, stu},
            {u"学生姓名"_s, stuName},
            {u"学生联系电话"_s, stuPhone},
            {u"老师编号"_s, tea},
            {u"老师姓名"_s, teaName},
            {u"老师联系电话"_s, teaPhone},
            {u"授课科目"_s, u"数学"_s},
            {u"授课时间"_s, u"星期六上午8：00至上午10：00"_s},
            {u"首次时间"_s, u"2024-03-01"_s},
            {u"授课次数"_s, u"8"_s}};
}

} // namespace

// Each slot with a _data partner runs once per row, and most rows are repeated on every engine
// through addEngineRows.
class TestTeaching : public QObject
{
    Q_OBJECT
private slots:
    void lookUp_data();
    void lookUp();
    void chooseAmongSameName_data();
    void chooseAmongSameName();
    void addWritesTiedColumns_data();
    void addWritesTiedColumns();
    void saveCheckOrder_data();
    void saveCheckOrder();
    void clashAskedBeforeSaving_data();
    void clashAskedBeforeSaving();
    void changeKeepsPartner_data();
    void changeKeepsPartner();
    void changedNameNeedsLookUp_data();
    void changedNameNeedsLookUp();
    void refusedCommands_data();
    void refusedCommands();
    void deleteAsks_data();
    void deleteAsks();
    void emptyList_data();
    void emptyList();
    void viewIsInert();
    void closeCancels_data();
    void closeCancels();
    void lessonTimeAndDigits();
    void screenshots();
};

// ============================================================================ the look-up

void TestTeaching::lookUp_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("students");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("pending");
    // The not-found warnings, one per side, expected when no person carries exactly the typed
    // name.
    const QString noTeacher = u"对不起!没有找到此老师的记录,请先添加其基本信息!"_s;
    const QString noStudent = u"对不起!没有找到此学生的记录,请先添加其基本信息!"_s;
    struct Case {
        const char *tag;
        bool students;
        QString name;
        QStringList texts;
        QString phone, number;
        bool pending;
    };
    // A part of a name finds nobody, since the look-up matches the whole name; two people of one
    // name leave a choice pending instead of picking one; names with a quote must still be found.
    const Case cases[] = {
        {"student side, one teacher", true, u"王老师"_s, {}, u"13826450011"_s, u"11"_s, false},
        {"student side, a part of a name", true, u"王"_s, {noTeacher}, {}, {}, false},
        {"student side, two teachers",
         true,
         u"陈老师"_s,
         {u"系统中发现有两个[陈老师],请选择确认老师!"_s},
         {},
         {},
         true},
        {"student side, a quote in the name", true, u"D'Arcy"_s, {}, u"13900000014"_s, u"14"_s, false},
        {"teacher side, one student", false, u"张小明"_s, {}, u"02087651001"_s, u"1"_s, false},
        {"teacher side, nobody", false, u"张"_s, {noStudent}, {}, {}, false},
        {"teacher side, two students",
         false,
         u"李华"_s,
         {u"系统中发现有两个[李华],请选择确认学生!"_s},
         {},
         {},
         true},
        {"teacher side, a quote in the name", false, u"O'Neil"_s, {}, u"5551004"_s, u"4"_s, false},
    };
    // Each case becomes one row per engine.
    for (const Case &c : cases)
        addEngineRows(c.tag, [&c](QTestData &row) {
            row << c.students << c.name << c.texts << c.phone << c.number << c.pending;
        });
}

// Adds a record for student 1 or teacher 11, types the partner's name and checks the phone,
// number, pending choice and editor height that the look-up leaves behind.
void TestTeaching::lookUp()
{
    QFETCH(int, engine);
    QFETCH(bool, students);
    QFETCH(QString, name);
    QFETCH(QStringList, texts);
    QFETCH(QString, phone);
    QFETCH(QString, number);
    QFETCH(bool, pending);
    Fixture f{DbEngine(engine)};
    const TeachingSide side = students ? TeachingSide::Students : TeachingSide::Teachers;
    f.openFor(side, students ? u"1"_s : u"11"_s);
    Teditteachrecord_form *e = f.editor.get();
    QVERIFY(whileShown(
        e, [&] { f.list->addRecord(); },
        [&] {
            // The editor takes its side from the fixture's showing, and the phone label names the
            // partner's side.
            QCOMPARE(e->side(), students ? TeachingSide::Students : TeachingSide::Teachers);
            QCOMPARE(e->tel_label->text(), students ? u"老师联系电话:"_s : u"学生联系电话:"_s);
            // The fixed person's name is shown and cannot be changed.
            DBComboBox *fixed = students ? e->stuname_dbcb : e->teachername_dbcb;
            QCOMPARE(fixed->currentText(), students ? u"张小明"_s : u"王老师"_s);
            QVERIFY(!fixed->isEnabled());
            enterPartner(e, side, name);
            QCOMPARE(f.messages->texts(), texts);
            // A pending choice is announced as a warning; the other cases either show nothing or
            // the not-found text.
            if (pending)
                QCOMPARE(f.messages->shown().last().kind, Kind::Warning);
            QCOMPARE(e->tel_dbedit->text(), phone);
            QCOMPARE(e->partner().number, number);
            QCOMPARE(e->isChoicePending(), pending);
            // The choice grid is visible only while a choice is pending, and the editor grows to
            // kChoiceHeight to make room for it.
            QCOMPARE(e->DBGrid1->isVisible(), pending);
            QCOMPARE(e->height(),
                     pending ? Teditteachrecord_form::kChoiceHeight : Teditteachrecord_form::kNormalHeight);
            // Leaving the box again without touching the name asks nothing more.
            focusOn(partnerBox(e, side));
            focusOn(e->teachnumber_dbedit);
            QCOMPARE(f.messages->texts(), texts);
        }));
    // Once the editor is gone the new row is dropped: the table is back in Browse and nothing was
    // stored.
    QCOMPARE(f.dm->teachrecord_table->state(), TableCursor::State::Browse);
    QCOMPARE(f.recordCount(), 0);
    QVERIFY(!e->isChoicePending());
}

void TestTeaching::chooseAmongSameName_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("students");
    QTest::addColumn<QString>("chosen");
    // The chosen numbers come from kTeachers and kStudents: 12 and 13 share a teacher name, 2 and
    // 3 a student name.
    addEngineRows("student side, the second 陈老师", [](QTestData &r) { r << true << u"13"_s; });
    addEngineRows("student side, the first 陈老师", [](QTestData &r) { r << true << u"12"_s; });
    addEngineRows("teacher side, the second 李华", [](QTestData &r) { r << false << u"3"_s; });
}

void TestTeaching::chooseAmongSameName()
{
    QFETCH(int, engine);
    QFETCH(bool, students);
    QFETCH(QString, chosen);
    Fixture f{DbEngine(engine)};
    const TeachingSide side = students ? TeachingSide::Students : TeachingSide::Teachers;
    f.openFor(side, students ? u"1"_s : u"11"_s);
    Teditteachrecord_form *e = f.editor.get();
    const QString who = students ? u"老师"_s : u"学生"_s;
    QVERIFY(whileShown(
        e, [&] { f.list->addRecord(); },
        [&] {
            // Two people carry this name, so a choice is pending when the rest is filled.
            enterPartner(e, side, students ? u"陈老师"_s : u"李华"_s);
            fillRest(e, u"10"_s, u"数学"_s, u"周六上午"_s);
            // Saving before choosing is refused with an error naming the side to choose, and the
            // editor stays open.
            QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
            QCOMPARE(f.messages->lastText(), u"请选择"_s + who + u"!"_s);
            QCOMPARE(f.messages->shown().last().kind, Kind::Error);
            QVERIFY(e->isVisible());
            // The list tells the two apart by number, phone and school.
            QTableWidget *g = e->DBGrid1;
            // Both people of the name, in columns that the test reads as number (0), phone (2) and
            // school (3).
            QCOMPARE(g->rowCount(), 2);
            QCOMPARE(g->columnCount(), 5);
            int row = -1;
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->item(r, 0)->text() == chosen)
                    row = r;
            QVERIFY(row >= 0);
            // The school is the only column besides number and phone that differs by side.
            QCOMPARE(g->item(row, 3)->text(), students ? u"师范大学"_s : u"实验中学"_s);
            // A click selects the row and the double-click takes it: the choice ends, the editor
            // shrinks back and the phone is copied from the chosen row.
            const QPoint at = g->visualItemRect(g->item(row, 1)).center();
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
            QVERIFY(!e->isChoicePending());
            QCOMPARE(e->height(), Teditteachrecord_form::kNormalHeight);
            QCOMPARE(e->tel_dbedit->text(), g->item(row, 2)->text());
            QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
            QVERIFY(!e->isVisible());
        }));
    const QString column = students ? u"老师编号"_s : u"学生编号"_s;
    // The table held no records before, so 1=1 finds the one just saved and its partner number
    // must be the chosen one.
    QCOMPARE(f.stored(column, u"1=1"_s, {}).toString(), chosen);
}

// ============================================================================ saving

void TestTeaching::addWritesTiedColumns_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("students");
    addEngineRows("student side", [](QTestData &r) { r << true; });
    addEngineRows("teacher side", [](QTestData &r) { r << false; });
}

// Adds a record on either side and checks that both people's number, name and phone are copied
// from their registers along with the typed fields.
void TestTeaching::addWritesTiedColumns()
{
    QFETCH(int, engine);
    QFETCH(bool, students);
    // A record of other people who carry the same names: never in this list.
    Fixture f(DbEngine(engine), {record(u"9"_s, u"张小明"_s, u"1"_s, u"99"_s, u"王老师"_s, u"2"_s)});
    const TeachingSide side = students ? TeachingSide::Students : TeachingSide::Teachers;
    f.openFor(side, students ? u"1"_s : u"11"_s);
    // The filter is by number, so the record of 9 and 99 is not in the list despite the matching
    // names.
    QCOMPARE(f.dm->teachrecord_table->recordCount(), 0);
    Teditteachrecord_form *e = f.editor.get();
    QVERIFY(whileShown(
        e, [&] { f.list->addRecord(); },
        [&] {
            // A new record starts with today as its first day.
            QCOMPARE(e->first_dbdtp->date(), QDate::currentDate());
            enterPartner(e, side, students ? u"王老师"_s : u"张小明"_s);
            fillRest(e, u"12"_s, u"物理"_s, u"星期六上午8：00至上午10：00"_s);
            // Alt+S presses the save button by shortcut; QTRY waits for the editor to close once
            // the press has gone through.
            QTest::keyClick(e, Qt::Key_S, Qt::AltModifier); // pressed with a short animation
            QTRY_VERIFY(!e->isVisible());
        }));
    QVERIFY(f.messages->texts().isEmpty());
    // Whichever side is fixed, both people's columns come from their registers: student 1 with
    // phone 02087651001, teacher 11 with 13826450011.
    const Row expected = {
        {u"学生编号"_s, u"1"_s},           {u"学生姓名"_s, u"张小明"_s},
        {u"学生联系电话"_s, u"02087651001"_s}, {u"老师编号"_s, u"11"_s},
        {u"老师姓名"_s, u"王老师"_s},      {u"老师联系电话"_s, u"13826450011"_s},
        {u"授课科目"_s, u"物理"_s},        {u"授课时间"_s, u"星期六上午8：00至上午10：00"_s},
        {u"授课次数"_s, u"12"_s}};
    const QString where = u"\"学生编号\" = '1'"_s;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(f.stored(it.key(), where, {}).toString(), it.value().toString());
    // The first day was left at its default, so the stored day is today.
    QCOMPARE(dayOf(f.stored(u"首次时间"_s, where, {})), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    // The list shows the new record and only it; its filter is still in force.
    QVERIFY(f.dm->teachrecord_table->isFiltered());
    QCOMPARE(f.dm->teachrecord_table->recordCount(), 1);
    QCOMPARE(f.dm->teachrecord_table->value(u"学生编号"_s).toString(), u"1"_s);
    // Two rows in all: the new one and the record of 9 and 99.
    QCOMPARE(f.recordCount(), 2);
}

// Each case leaves the save refused and names the message, and its kind, that the refusal shows.
void TestTeaching::saveCheckOrder_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("students");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QStringList>("fields"); // count, subject, time
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("kind");
    const QString warnTwoTeachers = u"系统中发现有两个[陈老师],请选择确认老师!"_s;
    // Count, subject and time all present, so only the partner can refuse the save.
    const QStringList all{u"3"_s, u"数学"_s, u"周六"_s};
    struct Case {
        const char *tag;
        bool students;
        QString partner;
        QStringList fields, texts;
        Kind kind;
    };
    // With everything empty the partner check answers first, with its error, never kIncomplete; a
    // pending choice adds its error after the look-up's warning; kIncomplete comes only when the
    // partner is settled.
    const Case cases[] = {
        {"everything missing", true, {}, {{}, {}, {}}, {u"没有找到此老师,请添加!"_s}, Kind::Error},
        {"teacher side, everything missing",
         false,
         {},
         {{}, {}, {}},
         {u"没有找到此学生,请添加!"_s},
         Kind::Error},
        {"a choice pending, the rest missing",
         true,
         u"陈老师"_s,
         {{}, {}, {}},
         {warnTwoTeachers, u"请选择老师!"_s},
         Kind::Error},
        {"teacher side, a choice pending",
         false,
         u"李华"_s,
         {{}, {}, {}},
         {u"系统中发现有两个[李华],请选择确认学生!"_s, u"请选择学生!"_s},
         Kind::Error},
        {"a teacher without a phone", true, u"无电话"_s, all, {u"没有找到此老师,请添加!"_s}, Kind::Error},
        {"no lesson count", true, u"王老师"_s, {{}, u"数学"_s, u"周六"_s}, {kIncomplete}, Kind::Information},
        {"no subject", true, u"王老师"_s, {u"3"_s, {}, u"周六"_s}, {kIncomplete}, Kind::Information},
        {"no lesson time", false, u"张小明"_s, {u"3"_s, u"数学"_s, {}}, {kIncomplete}, Kind::Information},
    };
    // Each case becomes one row per engine.
    for (const Case &c : cases)
        addEngineRows(c.tag, [&c](QTestData &row) {
            row << c.students << c.partner << c.fields << c.texts << int(c.kind);
        });
}

// Tries one save per case and checks that the refusal keeps the editor open, the row in Insert and
// the typed count in place.
void TestTeaching::saveCheckOrder()
{
    QFETCH(int, engine);
    QFETCH(bool, students);
    QFETCH(QString, partner);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, texts);
    QFETCH(int, kind);
    Fixture f{DbEngine(engine)};
    const TeachingSide side = students ? TeachingSide::Students : TeachingSide::Teachers;
    f.openFor(side, students ? u"1"_s : u"11"_s);
    Teditteachrecord_form *e = f.editor.get();
    QVERIFY(whileShown(
        e, [&] { f.list->addRecord(); },
        [&] {
            // An empty partner leaves the box untouched, so the look-up never runs and the partner
            // stays unknown.
            if (!partner.isEmpty())
                enterPartner(e, side, partner);
            fillRest(e, fields.at(0), fields.at(1), fields.at(2));
            QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
            QCOMPARE(f.messages->texts(), texts);
            // Only the last message's kind is compared; for a pending choice that is the error,
            // after the look-up's warning.
            QCOMPARE(int(f.messages->shown().last().kind), kind);
            // Refused: the editor stays open with the new row and what was typed.
            QVERIFY(e->isVisible());
            QCOMPARE(f.dm->teachrecord_table->state(), TableCursor::State::Insert);
            QCOMPARE(e->teachnumber_dbedit->text(), fields.at(0));
        }));
    // Closing the refused editor drops the new row: nothing stored and the table back in Browse.
    QCOMPARE(f.recordCount(), 0);
    QCOMPARE(f.dm->teachrecord_table->state(), TableCursor::State::Browse);
}

void TestTeaching::clashAskedBeforeSaving_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("keep"); // the answer to the question
    addEngineRows("saved anyway", [](QTestData &r) { r << true; });
    addEngineRows("back to the editor", [](QTestData &r) { r << false; });
}

// Saves a record that overlaps another of the same teacher and checks the question shown and what
// each answer leaves behind.
void TestTeaching::clashAskedBeforeSaving()
{
    QFETCH(int, engine);
    QFETCH(bool, keep);
    // 王老师 teaches 李华 on Saturdays 8:00–10:00 from 1 March 2024; 张小明 is given him on
    // Saturdays 9:00–11:00 from the next day.
    Fixture f(DbEngine(engine),
              {record(u"2"_s, u"李华"_s, u"02087651002"_s, u"11"_s, u"王老师"_s, u"13826450011"_s)});
    f.openFor(TeachingSide::Students, u"1"_s);
    Teditteachrecord_form *e = f.editor.get();
    // The answer is set before the question comes, so the question returns it without waiting.
    f.messages->answer(keep ? MessageService::Yes : MessageService::No);
    QVERIFY(whileShown(
        e, [&] { f.list->addRecord(); },
        [&] {
            enterPartner(e, TeachingSide::Students, u"王老师"_s);
            fillRest(e, u"12"_s, u"物理"_s, u"星期六上午9：00至上午11：00"_s);
            e->first_dbdtp->setDate(QDate(2024, 3, 2));
            QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
            // 8:00–10:00 and 9:00–11:00 on the same Saturday overlap from 9:00 to 10:00, the span
            // the message names with the other record's people and subject.
            QCOMPARE(f.messages->texts(), QStringList{u"该时间与以下授课记录冲突：\n星期六 09:00–10:00：学生 "
                                                      u"李华（2），老师 王老师（11），数学\n"
                                                      "是否仍然保存？"_s});
            // The question offers Yes and No; Yes saves and closes the editor, No keeps it open.
            QCOMPARE(int(f.messages->shown().first().buttons), int(MessageService::Buttons::YesNo));
            QCOMPARE(e->isVisible(), !keep);
            if (keep)
                return;
            // No: the editor holds everything typed, the new row still pending.
            QCOMPARE(f.dm->teachrecord_table->state(), TableCursor::State::Insert);
            QCOMPARE(e->teachername_dbcb->currentText(), u"王老师"_s);
            QCOMPARE(e->teachnumber_dbedit->text(), u"12"_s);
            QCOMPARE(e->teachsubject_dbcb->currentText(), u"物理"_s);
            QCOMPARE(e->teachtime_dbedit->text(), u"星期六上午9：00至上午11：00"_s);
            QCOMPARE(e->first_dbdtp->date(), QDate(2024, 3, 2));
            // While the editor is open after No, only the earlier record is stored.
            QCOMPARE(f.recordCount(), 1);
        }));
    QCOMPARE(f.recordCount(), keep ? 2 : 1);
    // With No nothing is stored for student 1, so the empty result stands for no row.
    QCOMPARE(f.stored(u"授课时间"_s, u"\"学生编号\" = '1'"_s, {}).toString(),
             keep ? u"星期六上午9：00至上午11：00"_s : QString());
}

// ============================================================================ changing

void TestTeaching::changeKeepsPartner_data()
{
    // Changes only the subject of a record that holds old copies of both people, and checks which
    // side's columns are taken afresh and which are kept.
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("students");
    QTest::addColumn<bool>("partnerDeleted");
    QTest::addColumn<Row>("expected");
    // The record holds old copies of both people: 张晓明 / 0000 and 陈老头 / 1111.
    const Row studentSide{{u"学生编号"_s, u"1"_s},           {u"学生姓名"_s, u"张小明"_s},
                          {u"学生联系电话"_s, u"02087651001"_s}, {u"老师编号"_s, u"13"_s},
                          {u"老师姓名"_s, u"陈老头"_s},      {u"老师联系电话"_s, u"1111"_s},
                          {u"授课科目"_s, u"英语"_s}};
    // On the teacher side the fixed teacher 13 comes afresh from 员工表 while the student's old name
    // and phone stay.
    const Row teacherSide{{u"学生编号"_s, u"1"_s},        {u"学生姓名"_s, u"张晓明"_s},
                          {u"学生联系电话"_s, u"0000"_s}, {u"老师编号"_s, u"13"_s},
                          {u"老师姓名"_s, u"陈老师"_s},   {u"老师联系电话"_s, u"13826450013"_s},
                          {u"授课科目"_s, u"英语"_s}};
    addEngineRows("student side, a partner who shares a name",
                  [&](QTestData &r) { r << true << false << studentSide; });
    addEngineRows("student side, a partner deleted since",
                  [&](QTestData &r) { r << true << true << studentSide; });
    addEngineRows("teacher side, a partner who shares a name",
                  [&](QTestData &r) { r << false << false << teacherSide; });
    addEngineRows("teacher side, a partner deleted since",
                  [&](QTestData &r) { r << false << true << teacherSide; });
}

// The partner must be kept by the record's number: teacher 13 shares a name with 12, and a deleted
// partner can no longer be looked up.
void TestTeaching::changeKeepsPartner()
{
    QFETCH(int, engine);
    QFETCH(bool, students);
    QFETCH(bool, partnerDeleted);
    QFETCH(Row, expected);
    // The record's copies differ from both registers, so any column taken afresh is visible in the
    // comparison.
    Fixture f(DbEngine(engine), {record(u"1"_s, u"张晓明"_s, u"0000"_s, u"13"_s, u"陈老头"_s, u"1111"_s)});
    // Deleting the partner from its register leaves the record's copy the only place the partner
    // is known.
    if (partnerDeleted)
        f.db->exec(students ? u"DELETE FROM \"员工表\" WHERE \"编号\" = '13'"_s
                            : u"DELETE FROM \"客户资料表\" WHERE \"编号\" = '1'"_s);
    if (!students)
        f.dm->tea_table->refresh();
    // The rows were deleted behind the cursors, so the registers are reopened to see the change.
    f.dm->stu_table->refresh();
    f.dm->tea_table->refresh();
    const TeachingSide side = students ? TeachingSide::Students : TeachingSide::Teachers;
    // On the teacher side with the student deleted, the list is still that of teacher 13.
    f.openFor(side, students ? u"1"_s : u"13"_s);
    // Someone else's look-up ran in the shared query last: it must not decide the partner.
    f.dm->tea_query->open(u"select * from \"员工表\" where \"编号\" = '11'"_s);
    Teditteachrecord_form *e = f.editor.get();
    QVERIFY(whileShown(
        e, [&] { f.list->changeRecord(); },
        [&] {
            // The fixed person's present name, the record's partner.
            QCOMPARE((students ? e->stuname_dbcb : e->teachername_dbcb)->currentText(),
                     students ? u"张小明"_s : u"陈老师"_s);
            // The partner box shows the name stored in the record, not a current one.
            QCOMPARE(partnerBox(e, side)->currentText(), students ? u"陈老头"_s : u"张晓明"_s);
            // Passing through the partner's box without editing it leaves the partner alone.
            focusOn(partnerBox(e, side));
            focusOn(e->teachsubject_dbcb);
            // Selecting all makes 英语 replace the old subject rather than be appended to it.
            e->teachsubject_dbcb->lineEdit()->selectAll();
            typeText(e->teachsubject_dbcb, u"英语"_s);
            QTest::mouseClick(e->BitBtn1, Qt::LeftButton);
            QVERIFY(!e->isVisible());
        }));
    // Neither a look-up nor a refusal was shown.
    QCOMPARE(f.messages->texts(), QStringList());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(f.stored(it.key(), u"1=1"_s, {}).toString(), it.value().toString());
    // The first day is left as the record had it.
    QCOMPARE(dayOf(f.stored(u"首次时间"_s, u"1=1"_s, {})), u"2024-03-01"_s);
}

// Changes the teacher's name on a record and checks that a new name is looked up before saving,
// whether the box is left first or the save is pressed from it.
void TestTeaching::changedNameNeedsLookUp_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("leaveBox");
    QTest::addColumn<QString>("typedPhone");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("number");
    // A look-up that finds nobody warns first; the save is then refused with the second text.
    const QStringList notFound{u"对不起!没有找到此老师的记录,请先添加其基本信息!"_s,
                               u"没有找到此老师,请添加!"_s};
    // 赵老师 is in no register, so the record keeps teacher 13; 王老师 is found and becomes 11.
    addEngineRows("unknown name, a phone typed after the look-up",
                  [&](QTestData &r) { r << u"赵老师"_s << true << u"123"_s << notFound << u"13"_s; });
    addEngineRows("unknown name, saved from the box with a phone",
                  [&](QTestData &r) { r << u"赵老师"_s << false << u"123"_s << notFound << u"13"_s; });
    addEngineRows("known name, saved from the box",
                  [&](QTestData &r) { r << u"王老师"_s << false << QString() << QStringList() << u"11"_s; });
}

// The last column tells the expected teacher number once the editor has closed.
void TestTeaching::changedNameNeedsLookUp()
{
    QFETCH(int, engine);
    QFETCH(QString, name);
    QFETCH(bool, leaveBox);
    QFETCH(QString, typedPhone);
    QFETCH(QStringList, texts);
    QFETCH(QString, number);
    Fixture f(DbEngine(engine),
              {record(u"1"_s, u"张小明"_s, u"02087651001"_s, u"13"_s, u"陈老师"_s, u"13826450013"_s)});
    f.openFor(TeachingSide::Students, u"1"_s);
    Teditteachrecord_form *e = f.editor.get();
    whileShown(
        e, [&] { f.list->changeRecord(); },
        [&] {
            DBComboBox *box = e->teachername_dbcb;
            focusOn(box);
            box->lineEdit()->selectAll();
            typeText(box, name);
            // Without leaving the box the save shortcut is pressed while the box still has focus.
            if (leaveBox)
                focusOn(e->teachnumber_dbedit);
            if (!typedPhone.isEmpty()) {
                e->tel_dbedit->selectAll();
                typeText(e->tel_dbedit, typedPhone);
            }
            // Alt+S goes to whichever widget has focus, so with leaveBox false the save starts
            // from the name box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
            // The press is animated, so the test waits for the editor to close or for the messages
            // to arrive.
            if (texts.isEmpty())
                QTRY_VERIFY(!e->isVisible());
            else
                QTRY_COMPARE(f.messages->texts(), texts);
            QCOMPARE(f.messages->texts(), texts);
            QCOMPARE(e->isVisible(), !texts.isEmpty());
        });
    // A found name takes number 11 and 王老师's phone from 员工表; an unknown one leaves teacher 13's
    // name in the record.
    QCOMPARE(f.stored(u"老师编号"_s, u"1=1"_s, {}).toString(), number);
    if (number == u"11"_s)
        QCOMPARE(f.stored(u"老师联系电话"_s, u"1=1"_s, {}).toString(), u"13826450011"_s);
    else
        QCOMPARE(f.stored(u"老师姓名"_s, u"1=1"_s, {}).toString(), u"陈老师"_s);
}

// ============================================================================ the list

void TestTeaching::refusedCommands_data()
{
    // Each command needs its own permission column; refusing it must stop the command before it
    // opens the editor or asks anything.
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("column");
    addEngineRows("add", [](QTestData &r) { r << u"add"_s << u"添加教学记录"_s; });
    addEngineRows("change", [](QTestData &r) { r << u"change"_s << u"修改教学记录"_s; });
    addEngineRows("delete", [](QTestData &r) { r << u"delete"_s << u"删除教学记录"_s; });
}

void TestTeaching::refusedCommands()
{
    QFETCH(int, engine);
    QFETCH(QString, command);
    QFETCH(QString, column);
    Fixture f(DbEngine(engine),
              {record(u"1"_s, u"张小明"_s, u"02087651001"_s, u"11"_s, u"王老师"_s, u"13826450011"_s)});
    f.openFor(TeachingSide::Students, u"1"_s);
    f.refused = {column};
    // One Yes is queued; it is still pending afterwards because the refused delete never asked its
    // question.
    f.messages->answerYes();
    // SpeedButton1 adds, SpeedButton3 changes and SpeedButton2 deletes.
    QToolButton *button = command == u"add"_s      ? f.list->SpeedButton1
                          : command == u"change"_s ? f.list->SpeedButton3
                                                   : f.list->SpeedButton2;
    // The editor is never shown when the command is refused.
    QVERIFY(!whileShown(f.editor.get(), [&] { QTest::mouseClick(button, Qt::LeftButton); }));
    QCOMPARE(f.messages->texts(), QStringList{kNoRight});
    QCOMPARE(f.messages->pendingAnswers(), 1); // nothing was asked
    // Neither the list's row nor the stored one is touched.
    QCOMPARE(f.dm->teachrecord_table->state(), TableCursor::State::Browse);
    QCOMPARE(f.dm->teachrecord_table->recordCount(), 1);
    QCOMPARE(f.recordCount(), 1);
    // Viewing needs none of the three.
    f.refused = {u"添加教学记录"_s, u"修改教学记录"_s, u"删除教学记录"_s};
    f.messages->clear();
    QVERIFY(whileShown(f.editor.get(), [&] { QTest::mouseClick(f.list->SpeedButton4, Qt::LeftButton); }));
    QVERIFY(f.messages->texts().isEmpty());
}

void TestTeaching::deleteAsks_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    // Yes deletes one of the two records, No keeps both.
    addEngineRows("yes", [](QTestData &r) { r << int(MessageService::Yes) << 1; });
    addEngineRows("no", [](QTestData &r) { r << int(MessageService::No) << 2; });
}

void TestTeaching::deleteAsks()
{
    QFETCH(int, engine);
    QFETCH(int, answer);
    QFETCH(int, left);
    // Two records of student 1, so the list holds both.
    Fixture f(DbEngine(engine), {record(u"1"_s, u"张小明"_s, u"02087651001"_s, u"11"_s, u"王老师"_s, u"1"_s),
                                 record(u"1"_s, u"张小明"_s, u"02087651001"_s, u"12"_s, u"陈老师"_s, u"2"_s)});
    f.openFor(TeachingSide::Students, u"1"_s);
    f.messages->answer(answer);
    // The delete asks once with the pre-set answer; the stored count and the list's count must
    // agree afterwards.
    QTest::mouseClick(f.list->SpeedButton2, Qt::LeftButton);
    QCOMPARE(f.messages->texts(), QStringList{u"确实要删除此条教学记录吗?"_s});
    QCOMPARE(f.recordCount(), left);
    QCOMPARE(f.dm->teachrecord_table->recordCount(), left);
}

void TestTeaching::emptyList_data()
{
    // The number indexes the buttons array in emptyList; 0 stands for a double-click on the grid.
    QTest::addColumn<int>("button");
    QTest::newRow("delete") << 2;
    QTest::newRow("change") << 3;
    QTest::newRow("view") << 4;
    QTest::newRow("double-click") << 0;
}

void TestTeaching::emptyList()
{
    QFETCH(int, button);
    // Another student's record only: the list of student 2 is empty.
    Fixture f(DbEngine::SQLite, {record(u"1"_s, u"张小明"_s, u"02087651001"_s, u"11"_s, u"王老师"_s, u"1"_s)});
    f.openFor(TeachingSide::Students, u"2"_s);
    f.messages->answerYes();
    // Index 2 is delete, 3 change and 4 view; indexes 0 and 1 hold no button.
    QToolButton *buttons[] = {nullptr, nullptr, f.list->SpeedButton2, f.list->SpeedButton3,
                              f.list->SpeedButton4};
    QVERIFY(!whileShown(f.editor.get(), [&] {
        if (button == 0)
            QTest::mouseDClick(f.list->DBGrid1->viewport(), Qt::LeftButton);
        else
            QTest::mouseClick(buttons[button], Qt::LeftButton);
    }));
    // Every command that needs a current record answers an empty list with the same message and
    // leaves the table in Browse.
    QCOMPARE(f.messages->texts(), QStringList{u"还没有教学记录!"_s});
    QCOMPARE(f.dm->teachrecord_table->state(), TableCursor::State::Browse);
    QCOMPARE(f.recordCount(), 1);
    // Adding works on an empty list.
    QVERIFY(whileShown(f.editor.get(), [&] { QTest::mouseClick(f.list->SpeedButton1, Qt::LeftButton); }));
}

// Opens a record by double-click and checks that nothing in the editor can change it.
void TestTeaching::viewIsInert()
{
    Fixture f(DbEngine::SQLite,
              {record(u"1"_s, u"张小明"_s, u"02087651001"_s, u"11"_s, u"王老师"_s, u"13826450011"_s)});
    f.openFor(TeachingSide::Students, u"1"_s);
    Teditteachrecord_form *e = f.editor.get();
    QVERIFY(whileShown(
        e,
        [&] {
            // Double-clicks the centre of the first cell, which opens the current record for
            // viewing.
            QTest::mouseDClick(f.list->DBGrid1->viewport(), Qt::LeftButton, {},
                               f.list->DBGrid1->visualRect(f.list->DBGrid1->model()->index(0, 0)).center());
        },
        [&] {
            // The save button and the inputs are disabled, while count and phone are only
            // read-only.
            QVERIFY(!e->BitBtn1->isEnabled());
            for (QWidget *w :
                 {static_cast<QWidget *>(e->stuname_dbcb), static_cast<QWidget *>(e->teachername_dbcb),
                  static_cast<QWidget *>(e->first_dbdtp), static_cast<QWidget *>(e->teachsubject_dbcb),
                  static_cast<QWidget *>(e->teachtime_dbedit)})
                QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
            QVERIFY(e->teachnumber_dbedit->isReadOnly());
            QVERIFY(e->tel_dbedit->isReadOnly());
            QCOMPARE(e->teachername_dbcb->currentText(), u"王老师"_s);
            // In view mode a double-click on the time field does not open the pop-up.
            QTest::mouseDClick(e->teachtime_dbedit, Qt::LeftButton);
            QVERIFY(!f.times->isVisible());
            // Typing into the read-only count must not put the table into editing.
            typeText(e->teachnumber_dbedit, u"9"_s);
            QCOMPARE(f.dm->teachrecord_table->state(), TableCursor::State::Browse);
        }));
    // The record keeps its count of 8.
    QCOMPARE(f.stored(u"授课次数"_s, u"1=1"_s, {}).toString(), u"8"_s);
    // The next add or change makes the phone editable again.
    QVERIFY(whileShown(
        e, [&] { f.list->addRecord(); },
        [&] {
            QVERIFY(!e->tel_dbedit->isReadOnly());
            QVERIFY(e->teachername_dbcb->isEnabled());
            QVERIFY(!e->stuname_dbcb->isEnabled());
        }));
}

void TestTeaching::closeCancels_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("add");
    addEngineRows("add", [](QTestData &r) { r << true; });
    addEngineRows("change", [](QTestData &r) { r << false; });
}

// Closes the editor with BitBtn2 after a pending choice and a typed count, for both add and
// change.
void TestTeaching::closeCancels()
{
    QFETCH(int, engine);
    QFETCH(bool, add);
    Fixture f(DbEngine(engine),
              {record(u"1"_s, u"张小明"_s, u"02087651001"_s, u"11"_s, u"王老师"_s, u"13826450011"_s)});
    f.openFor(TeachingSide::Students, u"1"_s);
    Teditteachrecord_form *e = f.editor.get();
    QVERIFY(whileShown(
        e, [&] { add ? f.list->addRecord() : f.list->changeRecord(); },
        [&] {
            // 陈老师 is shared by 12 and 13, so a choice is pending at the time of closing.
            enterPartner(e, TeachingSide::Students, u"陈老师"_s);
            e->teachnumber_dbedit->selectAll();
            typeText(e->teachnumber_dbedit, u"99"_s);
            QTest::mouseClick(e->BitBtn2, Qt::LeftButton);
            QVERIFY(!e->isVisible());
        }));
    // Closing ends the pending choice and brings the editor back to its normal height.
    QVERIFY(!e->isChoicePending());
    QCOMPARE(e->height(), Teditteachrecord_form::kNormalHeight);
    QCOMPARE(f.dm->teachrecord_table->state(), TableCursor::State::Browse);
    QCOMPARE(f.recordCount(), 1);
    // The change is dropped: the record keeps count 8 and teacher 11.
    QCOMPARE(f.stored(u"授课次数"_s, u"1=1"_s, {}).toString(), u"8"_s);
    QCOMPARE(f.stored(u"老师编号"_s, u"1=1"_s, {}).toString(), u"11"_s);
}

// Fills the lesson time through the pop-up twice and checks that each choice is appended to the
// text already there, and that the count keeps only digits.
void TestTeaching::lessonTimeAndDigits()
{
    Fixture f(DbEngine::SQLite);
    f.openFor(TeachingSide::Students, u"1"_s);
    Teditteachrecord_form *e = f.editor.get();
    QVERIFY(whileShown(
        e, [&] { f.list->addRecord(); },
        [&] {
            typeText(e->teachtime_dbedit, u"已约:"_s);
            // Each pass opens the pop-up by double-click on the time field and confirms one day
            // with the same begin and end.
            for (const QString &day : {u"星期六"_s, u"星期天"_s}) {
                QVERIFY(whileShown(
                    f.times.get(), [&] { QTest::mouseDClick(e->teachtime_dbedit, Qt::LeftButton); },
                    [&] {
                        // The pop-up records caller 3 when opened from the editor's time field.
                        QCOMPARE(f.times->caller, 3);
                        f.times->day_cb->setEditText(day);
                        f.times->begin_cb->setEditText(u"上午8：00"_s);
                        f.times->end_cb->setEditText(u"上午10：00"_s);
                        f.times->confirm();
                    }));
            }
            // The typed prefix stays and each confirm appends day, begin, 至 and end:
            // 星期六上午8：00至上午10：00 then the same for 星期天.
            QCOMPARE(e->teachtime_dbedit->text(),
                     u"已约:星期六上午8：00至上午10：00星期天上午8：00至上午10：00"_s);
            // The text is also in the table's field, not only in the widget.
            QCOMPARE(f.dm->teachrecord_table->value(u"授课时间"_s).toString(), e->teachtime_dbedit->text());
            // Of 1a2 .3 only 1, 2 and 3 are kept, giving 123.
            typeText(e->teachnumber_dbedit, u"1a2 .3"_s);
            QCOMPARE(e->teachnumber_dbedit->text(), u"123"_s);
        }));
}

void TestTeaching::screenshots()
{
    // Pictures of the list and of the editor in its three modes and with the list of people of
    // one name, for a look by eye (TAVIMOR_SHOTS names the folder; nothing is written without it).
    Fixture f(DbEngine::SQLite,
              {record(u"1"_s, u"张小明"_s, u"02087651001"_s, u"11"_s, u"王老师"_s, u"13826450011"_s),
               record(u"1"_s, u"张小明"_s, u"02087651001"_s, u"12"_s, u"陈老师"_s, u"13826450012"_s)});
    f.openFor(TeachingSide::Students, u"1"_s);
    // An unset variable gives an empty string, in which case the pictures are checked but never
    // written.
    const QString dir = qEnvironmentVariable("TAVIMOR_SHOTS");
    QMap<QString, QImage> shots;
    auto shoot = [&](QWidget *w, const QString &name) {
        // Lets pending layout and paint events run so the grab shows the widget as it stands.
        QApplication::processEvents();
        shots.insert(name, w->grab().toImage());
    };
    QVERIFY(whileShown(
        f.list.get(),
        [&] {
            f.list->show();
            // The list is shown and then run with exec, and the picture is taken from the check
            // while it is shown.
            f.list->exec();
        },
        [&] { shoot(f.list.get(), u"teachrecord"_s); }));
    Teditteachrecord_form *e = f.editor.get();
    QVERIFY(whileShown(
        e, [&] { f.list->addRecord(); },
        [&] {
            enterPartner(e, TeachingSide::Students, u"王老师"_s);
            fillRest(e, u"10"_s, u"数学"_s, u"星期六上午8：00至上午10：00"_s);
            // Taken with one teacher found, before the second look-up makes a choice pending.
            shoot(e, u"editteachrecord-add"_s);
            // 陈老师 is shared, so the second picture shows the choice grid at the taller height.
            enterPartner(e, TeachingSide::Students, u"陈老师"_s);
            shoot(e, u"editteachrecord-choice"_s);
        }));
    QVERIFY(whileShown(
        e, [&] { f.list->changeRecord(); }, [&] { shoot(e, u"editteachrecord-change"_s); }));
    QVERIFY(whileShown(
        e, [&] { f.list->viewRecord(); }, [&] { shoot(e, u"editteachrecord-view"_s); }));
    // The grabbed heights must match the editor's two heights: normal after a single match, taller
    // with a pending choice.
    QCOMPARE(shots.value(u"editteachrecord-add"_s).height(), Teditteachrecord_form::kNormalHeight);
    QCOMPARE(shots.value(u"editteachrecord-choice"_s).height(), Teditteachrecord_form::kChoiceHeight);
    // Every picture must be non-null; each is saved as <name>.png in the folder only when one is
    // named.
    for (auto it = shots.cbegin(); it != shots.cend(); ++it) {
        QVERIFY(!it.value().isNull());
        if (!dir.isEmpty())
            QVERIFY(it.value().save(dir + u'/' + it.key() + u".png"_s));
    }
}

// Supplies main, creating the application object the widgets need and running every slot of
// TestTeaching.
QTEST_MAIN(TestTeaching)
#include "test_teaching.moc"
