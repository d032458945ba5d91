// The company dialog and the about-us window: required boxes one by one, digits-only phone and
// fax, optional fax and site, closing restores, an unchanged row stores at every opening, the
// row waiting in edit state after the command, and the profile in the about-us window.
#include "adminfixture.h"

#include "databaseurl.h"
#include "sqldialect.h"
#include "dbcontrols.h"
#include "dm.h"
#include "typing.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::test;
using DbEngine = TestDatabase::Engine;

namespace
{

// There is no WHERE clause, so the value comes from the single company row these tests keep.
QVariant stored(const AdminFixture &f, const QString &column)
{
    return f.db->scalar(u"SELECT "_s + SqlDialect::quote(column) + u" FROM \"公司信息\""_s);
}

QWidget *box(Tsetcompany_form *d, const QString &name)
{
    // Lookup by object name lets data rows name the boxes as strings; the result is nullptr for an
    // unknown name.
    return d->findChild<QWidget *>(name);
}

// Empties a box the way a user does: select everything, then Backspace.
void emptyBox(QWidget *w)
{
    // The whole text is selected first, so one Backspace empties the box; other widget kinds get
    // only the key press.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->selectAll();
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->selectAll();
    QTest::keyClick(w, Qt::Key_Backspace);
}

} // namespace

class TestCompany : public QObject
{
    Q_OBJECT
private slots:
    void requiredBoxes_data();
    void requiredBoxes();
    void digitsOnly_data();
    void digitsOnly();
    void closeRestores();
    void unchangedStoresAtEveryOpening();
    void aboutUsShowsProfile();
    void keyboardOrder();
};

void TestCompany::requiredBoxes_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("emptied");
    QTest::addColumn<bool>("stores");
    // The first five boxes are required, and emptying one must block the save. DBEdit5 (fax) and
    // DBEdit6 (site) are optional, so the save goes through with the emptied value.
    for (const auto &[name, stores] : QList<std::pair<QString, bool>>{{u"dbedit1"_s, false},
                                                                      {u"DBEdit2"_s, false},
                                                                      {u"DBEdit3"_s, false},
                                                                      {u"DBEdit4"_s, false},
                                                                      {u"DBMemo1"_s, false},
                                                                      {u"DBEdit5"_s, true},
                                                                      {u"DBEdit6"_s, true}})
        addEngineRows(name, [&](QTestData &row) { row << name << stores; });
}

void TestCompany::requiredBoxes()
{
    QFETCH(int, engine);
    QFETCH(QString, emptied);
    QFETCH(bool, stores);
    // Fax and site start filled, so emptying them is a real change that must reach the database as
    // empty.
    AdminFixture f(DbEngine(engine), [](TestDatabase &db) {
        db.exec(u"UPDATE \"公司信息\" SET \"传真\" = '123', \"网站\" = 'www.example.cn'"_s);
    });
    Tsetcompany_form *d = f.setcompany_form.get();
    bool stillOpen = false;
    QVERIFY(whileOpen(
        d, [&] { f.commands->run(u"N15"_s); },
        [&] {
            // Typing into the contact box marks a change, and the stored contact then shows
            // whether the save happened: "管理员" becomes "管理员李". When DBEdit4 is itself the emptied
            // box, the typed text is removed again.
            typeText(d->DBEdit4, u"李"_s);
            emptyBox(box(d, emptied));
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
            // A blocked save leaves the dialog open; BitBtn2 then closes it and discards the typed
            // change.
            if (d->isVisible())
                QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
        },
        &stillOpen));
    QVERIFY(!stillOpen);
    // The message names all five required boxes whichever one is empty; the \r splits it over two
    // lines.
    const QString message = u"请填写必填项:1.公司名称,2.公司地址\r3.联系电话,4.联系人,5.公司简介"_s;
    QCOMPARE(f.messages->texts(), (stores ? QStringList() : QStringList{message}));
    QCOMPARE(stored(f, u"联系人"_s).toString(), stores ? u"管理员李"_s : u"管理员"_s);
    // For an optional box, the emptied column is stored empty alongside the contact change.
    if (stores)
        QVERIFY(stored(f, emptied == u"DBEdit5"_s ? u"传真"_s : u"网站"_s).toString().isEmpty());
}

void TestCompany::digitsOnly_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("column");
    QTest::newRow("telephone") << u"DBEdit3"_s << u"公司电话"_s;
    QTest::newRow("fax") << u"DBEdit5"_s << u"传真"_s;
}

void TestCompany::digitsOnly()
{
    QFETCH(QString, control);
    QFETCH(QString, column);
    AdminFixture f;
    Tsetcompany_form *d = f.setcompany_form.get();
    QVERIFY(whileOpen(
        d, [&] { f.commands->run(u"N15"_s); },
        [&] {
            auto *e = qobject_cast<QLineEdit *>(box(d, control));
            e->selectAll();
            // Trace: the first Backspace removes the selection, "1" and "2" are kept, "a" and "-"
            // are refused, "3" is kept, the second Backspace removes it, and "4" is kept, which
            // leaves "124".
            typeText(e, u"\b12a-3\b4"_s);
            QCOMPARE(e->text(), u"124"_s);
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        }));
    QCOMPARE(stored(f, column).toString(), u"124"_s);
}

void TestCompany::closeRestores()
{
    AdminFixture f;
    Tsetcompany_form *d = f.setcompany_form.get();
    // Two openings prove that the typed "错" survives the cancel neither in the box at the next
    // opening nor in the database.
    for (int opening = 0; opening < 2; ++opening) {
        QVERIFY(whileOpen(
            d, [&] { f.commands->run(u"N15"_s); },
            [&] {
                QCOMPARE(d->dbedit1->text(), u"家教服务中心"_s);
                typeText(d->dbedit1, u"错"_s);
                QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
            }));
        // Checked after the dialog has closed: the box shows the stored name again.
        QCOMPARE(d->dbedit1->text(), u"家教服务中心"_s);
        QCOMPARE(stored(f, u"公司名称"_s).toString(), u"家教服务中心"_s);
    }
    QCOMPARE(f.messages->texts(), QStringList());
}

void TestCompany::unchangedStoresAtEveryOpening()
{
    AdminFixture f;
    Tsetcompany_form *d = f.setcompany_form.get();
    // Three OK clicks with nothing typed must close the dialog each time without any message.
    for (int opening = 0; opening < 3; ++opening) {
        bool stillOpen = true;
        QVERIFY(whileOpen(
            d, [&] { f.commands->run(u"N15"_s); }, [&] { QTest::mouseClick(d->BitBtn1, Qt::LeftButton); },
            &stillOpen));
        QVERIFY(!stillOpen);
        // After the command the row waits in edit state, with nothing changed.
        QCOMPARE(f.dm->company_table->state(), TableCursor::State::Edit);
        QVERIFY(!f.dm->company_table->isModified());
    }
    QCOMPARE(f.messages->texts(), QStringList());
    QCOMPARE(stored(f, u"公司名称"_s).toString(), u"家教服务中心"_s);

    // A change at a later opening is stored.
    QVERIFY(whileOpen(
        d, [&] { f.commands->run(u"N15"_s); },
        [&] {
            typeText(d->dbedit1, u"甲"_s);
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        }));
    // The typed character lands after the existing text, so the stored name is the old one plus
    // "甲".
    QCOMPARE(stored(f, u"公司名称"_s).toString(), u"家教服务中心甲"_s);
}

void TestCompany::aboutUsShowsProfile()
{
    AdminFixture f;
    Tsetcompany_form *d = f.setcompany_form.get();
    QVERIFY(whileOpen(
        d, [&] { f.commands->run(u"N15"_s); },
        [&] {
            // Selecting first makes the typed text replace the whole profile instead of adding to
            // it.
            d->DBMemo1->selectAll();
            typeText(d->DBMemo1, u"新的简介"_s);
            QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        }));
    Taboutus_form *a = f.aboutus_form.get();
    QVERIFY(whileOpen(
        a, [&] { f.commands->run(u"N18"_s); },
        [&] {
            QCOMPARE(a->aboutusmemo->toPlainText(), u"新的简介"_s);
            QVERIFY(a->aboutusmemo->isReadOnly());
            // Typing into the read-only memo changes nothing, which the next comparison proves.
            typeText(a->aboutusmemo, u"x"_s);
            QCOMPARE(a->aboutusmemo->toPlainText(), u"新的简介"_s);
            QTest::mouseClick(a->TeThemeButton1, Qt::LeftButton);
        }));
    QCOMPARE(f.messages->texts(), QStringList()); // no permission asked
}

void TestCompany::keyboardOrder()
{
    AdminFixture f;
    Tsetcompany_form *d = f.setcompany_form.get();
    const QList<QWidget *> order{d->dbedit1, d->DBEdit2, d->DBEdit3, d->DBEdit4,
                                 d->DBEdit5, d->DBEdit6, d->DBMemo1};
    // Only consecutive pairs are compared: six checks for the seven boxes.
    for (int i = 0; i + 1 < order.size(); ++i)
        QCOMPARE(order[i]->nextInFocusChain(), order[i + 1]);
}

QTEST_MAIN(TestCompany)
#include "test_company.moc"
