// The seven lookup-list dialogs, one table of members: empty entry, add, duplicate, text stored
// as typed, a quote as a plain character, delete without a question, the empty-list box, the
// only way out, and the permission of each opening command.
#include "adminfixture.h"

#include "databaseurl.h"
#include "sqldialect.h"
#include "dbgrid.h"
#include "dm.h"
#include "schema.h"
#include "typing.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::test;
using DbEngine = TestDatabase::Engine;

namespace
{

// The table each member is expected to use; addAndDelete compares it with the cursor's table, so a
// member wired to the wrong table fails.
const QMap<QString, QString> kTables{{u"setenv_form"_s, u"课程"_s},
                                     {u"setteagrade_form"_s, u"员工年级"_s},
                                     {u"setstugrade_form"_s, u"学生年级"_s},
                                     {u"setzhichen_form"_s, u"职称"_s},
                                     {u"setsubject_form"_s, u"员工专业"_s},
                                     {u"tuiguangyuan_form"_s, u"推广员"_s},
                                     {u"guwen_form"_s, u"顾问"_s}};

// The table behind a member, read from the database.
QString tableOf(const AdminFixture &f, const LookupMember &m)
{
    // m.cursor is a pointer to a member of the data module; applying it to *f.dm gives that
    // member's TableCursor.
    return ((*f.dm).*m.cursor)->tableName();
}

// The row count is taken once; then each entry is read with LIMIT 1 OFFSET i in key order, which
// gives n queries for n rows.
QStringList storedEntries(const AdminFixture &f, const LookupMember &m)
{
    QStringList out;
    const int n = f.count(tableOf(f, m));
    for (int i = 0; i < n; ++i)
        out << f.db->scalar(u"SELECT "_s + SqlDialect::quote(m.column) + u" FROM "_s +
                            SqlDialect::quote(tableOf(f, m)) + u" ORDER BY "_s +
                            SqlDialect::quote(QString::fromLatin1(kKeyColumn)) + u" LIMIT 1 OFFSET "_s +
                            QString::number(i))
                   .toString();
    return out;
}

void addMemberRows()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("member");
    for (const LookupMember &m : lookupMembers())
        addEngineRows(m.instanceName, [&m](QTestData &row) { row << m.instanceName; });
}

} // namespace

class TestLookupLists : public QObject
{
    Q_OBJECT
private slots:
    void membersAreThePartsWindows();
    void addAndDelete_data() { addMemberRows(); }
    void addAndDelete();
    void onlyExitCloses();
    void permissions_data();
    void permissions();
    void editorsEntriesShow();
};

void TestLookupLists::membersAreThePartsWindows()
{
    AdminFixture f;
    const QStringList names{u"setenv_form"_s,     u"setteagrade_form"_s, u"setstugrade_form"_s,
                            u"setzhichen_form"_s, u"setsubject_form"_s,  u"tuiguangyuan_form"_s,
                            u"guwen_form"_s};
    QStringList built;
    for (const auto &l : f.lists)
        built << l->objectName();
    QCOMPARE(built, names);
    LookupListDialog *stugrade = f.list(u"setstugrade_form"_s);
    QCOMPARE(stugrade->windowTitle(), u"学生年级设置"_s);
    QCOMPARE(stugrade->GroupBox1->title(), u"学生年集设置"_s);
    QCOMPARE(stugrade->property("className").toString(), u"Tsetstugrade_form"_s);
    QCOMPARE(stugrade->findChild<QLineEdit *>(u"course_edit"_s), stugrade->course_edit);
    QCOMPARE(stugrade->ToolButton3->text(), u"&C退出"_s);
    // Without the title bar's close button, ToolButton3 is the only way out, as onlyExitCloses
    // checks.
    QVERIFY(!(stugrade->windowFlags() & Qt::WindowCloseButtonHint));
    // The grid shows the list's one column under its own name.
    QCOMPARE(stugrade->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), u"学生年级"_s);
}

void TestLookupLists::addAndDelete()
{
    QFETCH(int, engine);
    QFETCH(QString, member);
    const LookupMember &m = lookupMember(member);
    const QString table = kTables.value(member);
    AdminFixture f(DbEngine(engine),
                   [&table](TestDatabase &db) { db.exec(u"DELETE FROM "_s + SqlDialect::quote(table)); });
    LookupListDialog *d = f.list(member);
    QVERIFY(d);
    QCOMPARE(tableOf(f, m), table);
    QCOMPARE(f.count(table), 0);

    // Empty list: delete says so in a plain box; an empty entry asks for one.
    QTest::mouseClick(d->ToolButton2, Qt::LeftButton);
    QCOMPARE(f.messages->shown().size(), 1);
    QCOMPARE(f.messages->shown().last().method, u"plainBox"_s);
    QCOMPARE(f.messages->lastText(), u"没有需要删除的数据!"_s);
    QTest::mouseClick(d->ToolButton1, Qt::LeftButton);
    QCOMPARE(f.messages->lastText(), m.emptyMessage);
    QCOMPARE(f.messages->shown().last().method, u"information"_s);
    QCOMPARE(f.count(tableOf(f, m)), 0);

    // Added and the box emptied; again: the duplicate message, the text kept for correction.
    typeText(d->course_edit, u"数学"_s);
    QTest::mouseClick(d->ToolButton1, Qt::LeftButton);
    // A successful add clears the box for the next entry.
    QCOMPARE(d->course_edit->text(), QString());
    QCOMPARE(storedEntries(f, m), QStringList{u"数学"_s});
    typeText(d->course_edit, u"数学"_s);
    QTest::mouseClick(d->ToolButton1, Qt::LeftButton);
    // The duplicate is refused with the member's own text, the typed value stays for correction,
    // and the table still holds one row.
    QCOMPARE(f.messages->lastText(), m.duplicateMessage);
    QCOMPARE(d->course_edit->text(), u"数学"_s);
    QCOMPARE(f.count(tableOf(f, m)), 1);

    // Stored as typed: a leading blank makes another entry; a quote is only a character.
    d->course_edit->clear();
    // No trimming: " 数学" with its leading blank is a separate entry from "数学".
    typeText(d->course_edit, u" 数学"_s);
    QTest::mouseClick(d->ToolButton1, Qt::LeftButton);
    // setText puts the quote in directly; it must be stored verbatim as the third entry.
    d->course_edit->setText(u"O'Neil"_s);
    QTest::mouseClick(d->ToolButton1, Qt::LeftButton);
    QCOMPARE(storedEntries(f, m), (QStringList{u"数学"_s, u" 数学"_s, u"O'Neil"_s}));
    // The grid shows the same three rows as the table.
    QCOMPARE(d->DBGrid1->model()->rowCount(), 3);

    // The selected row goes at once, without a question.
    const int before = int(f.messages->shown().size());
    // Selecting grid row 1 moves the cursor to " 数学", which is the row the delete removes.
    d->DBGrid1->selectRow(1);
    QCOMPARE(((*f.dm).*m.cursor)->currentRow(), 1);
    QTest::mouseClick(d->ToolButton2, Qt::LeftButton);
    // The message count is unchanged, so no confirmation was asked.
    QCOMPARE(f.messages->shown().size(), before);
    QCOMPARE(storedEntries(f, m), (QStringList{u"数学"_s, u"O'Neil"_s}));
}

void TestLookupLists::onlyExitCloses()
{
    AdminFixture f;
    LookupListDialog *d = f.list(u"guwen_form"_s);
    bool stillOpen = false;
    // Escape and close() must both leave the dialog up, so stillOpen is true; whileOpen then
    // rejects it with done() so the test can go on.
    QVERIFY(whileOpen(
        d, [d] { d->exec(); },
        [d] {
            QTest::keyClick(d, Qt::Key_Escape);
            d->close();
        },
        &stillOpen));
    QVERIFY(stillOpen);
    QVERIFY(whileOpen(
        d, [d] { d->exec(); }, [d] { QTest::mouseClick(d->ToolButton3, Qt::LeftButton); }, &stillOpen));
    QVERIFY(!stillOpen);
}

void TestLookupLists::permissions_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("column");
    QTest::newRow("courses") << u"N21"_s << u"setenv_form"_s << u"课程设置"_s;
    QTest::newRow("student grades") << u"N25"_s << u"setstugrade_form"_s << u"年级设置"_s;
    // N25 and N26 check the same column, so one flag governs both student and teacher grades.
    QTest::newRow("teacher grades: the same flag") << u"N26"_s << u"setteagrade_form"_s << u"年级设置"_s;
    QTest::newRow("job titles") << u"N22"_s << u"setzhichen_form"_s << u"职称设置"_s;
    QTest::newRow("majors") << u"N24"_s << u"setsubject_form"_s << u"专业设置"_s;
    QTest::newRow("promoters: no box sets it") << u"N31"_s << u"tuiguangyuan_form"_s << u"推广员设置"_s;
    QTest::newRow("consultants") << u"N32"_s << u"guwen_form"_s << u"顾问设置"_s;
}

void TestLookupLists::permissions()
{
    QFETCH(QString, entry);
    QFETCH(QString, member);
    QFETCH(QString, column);
    AdminFixture f;
    // The two users mirror each other: one has only this flag and the other has every flag but
    // this one, so the outcome depends on this column alone.
    f.insertUser(u"只有此权"_s, u"pw"_s, false);
    f.db->exec(u"UPDATE \"用户\" SET "_s + SqlDialect::quote(column) + u" = ? WHERE \"用户名\" = ?"_s,
               {1, u"只有此权"_s});
    f.insertUser(u"无权"_s, u"pw"_s, true);
    f.db->exec(u"UPDATE \"用户\" SET "_s + SqlDialect::quote(column) + u" = ? WHERE \"用户名\" = ?"_s,
               {0, u"无权"_s});
    LookupListDialog *d = f.list(member);

    f.user = u"无权"_s;
    // When refused, the dialog never shows: whileOpen returns false, act never runs, and exactly
    // the generic refusal appears.
    QVERIFY(!whileOpen(
        d, [&] { f.commands->run(entry); }, [] {}));
    QCOMPARE(f.messages->texts(), QStringList{u"对不起,您没有此权限!"_s});

    // Cleared so that the second half sees only its own messages.
    f.messages->clear();
    f.user = u"只有此权"_s;
    QVERIFY(whileOpen(
        d, [&] { f.commands->run(entry); }, [d] { QTest::mouseClick(d->ToolButton3, Qt::LeftButton); }));
    QCOMPARE(f.messages->texts(), QStringList());
}

void TestLookupLists::editorsEntriesShow()
{
    // A value another part of the program added through the same cursor shows in the list, and
    // one another copy of the program added shows at the next opening.
    AdminFixture f;
    LookupListDialog *d = f.list(u"setzhichen_form"_s);
    // The count is taken from the grid before the insert and before the dialog opens.
    const int before = d->DBGrid1->model()->rowCount();
    // The row is added with plain SQL outside the cursor; one more grid row after exec means the
    // opening reread the table.
    f.db->exec(u"INSERT INTO \"职称\" (\"职称\") VALUES (?)"_s, {u"律师"_s});
    QVERIFY(whileOpen(
        d, [d] { d->exec(); }, [d] { QTest::mouseClick(d->ToolButton3, Qt::LeftButton); }));
    QCOMPARE(d->DBGrid1->model()->rowCount(), before + 1);
}

QTEST_MAIN(TestLookupLists)
#include "test_lookuplists.moc"
