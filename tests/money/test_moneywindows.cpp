// The money windows: an account takes payments and voids through its dialogs, refuses what it
// cannot read and keeps it typed, shows a family that owes in red; the terms dialog sets prices
// from a day on; the month's summary adds up what was entered.
#include "account_form.h"
#include "amount.h"
#include "dialogs.h"
#include "dmfixture.h"
#include "history.h"
#include "lessons.h"
#include "moneyentry_form.h"
#include "moneyoffice.h"
#include "moneysummary_form.h"
#include "terms_form.h"
#include "typing.h"
#include "userrights.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::money;
using tavimor::test::DataModuleFixture;
using tavimor::test::TestDatabase;
using tavimor::test::typeText;
using tavimor::test::whileShown;

namespace
{

// One family (student 1, 20元/小时), one tutor (7), a Monday record with one lesson of two hours
// held on 2026-11-02: the family owes 40.00, the tutor has earned 40.00.
struct Office : DataModuleFixture {
    // The base fixture seeds an SQLite database with test::insertOffice before the account form is
    // built over its data module, and the held lesson is recorded last, so every test starts from
    // the balances the struct's comment gives.
    Office()
        : DataModuleFixture(TestDatabase::Engine::SQLite, [](TestDatabase &db) { test::insertOffice(db); }),
          account(*dm)
    {
        // The newest row of 授课记录 is taken as the record; termsFromADay and pictures reuse it
        // through the record field.
        record = scalar(u"SELECT max(tv_id) FROM \"授课记录\""_s).toLongLong();
        // Recording the held lesson is what leaves the family 40.00 in debt and the tutor 40.00 in
        // credit. It writes no tv_ledger row, since paymentsAndVoids finds the payment to be that
        // table's only row.
        lessons::recordLesson(dm->jiajiao_adoc(), u"office"_s,
                              {lessons::LessonChange::Kind::Held, record, QDate(2026, 11, 2)});
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const
    {
        return db->scalar(sql, values);
    }
    // Types into the entry dialog the account opens with the button, and saves.
    bool enter(QPushButton *button, const QString &amount, const QString &note = {})
    {
        // whileShown clicks the button, runs the typing while the dialog is up and hands back its
        // result; entriesNeedThePermission expects false when the dialog never appears.
        return whileShown(
            account.entry_form, [&] { QTest::mouseClick(button, Qt::LeftButton); },
            [&] {
                typeText(account.entry_form->amount_edit, amount);
                // An empty note leaves the note field as the dialog opened it.
                if (!note.isEmpty())
                    typeText(account.entry_form->note_edit, note);
                QTest::mouseClick(account.entry_form->ok_button, Qt::LeftButton);
            });
    }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = account.ledger_grid->item(row, column);
        // A cell without an item reads as an empty string. tutorsAccount compares against that for
        // the receipt number a payout lacks.
        return item ? item->text() : QString();
    }

    // Filled in by the constructor with the tv_id the lesson was recorded against.
    qint64 record = 0;
    Taccount_form account;
};

} // namespace

class TestMoneyWindows : public QObject
{
    Q_OBJECT

private slots:
    void paymentsAndVoids();
    void refusedAmountKeepsTyping_data();
    void refusedAmountKeepsTyping();
    void entriesNeedThePermission();
    void tutorsAccount();
    void termsFromADay();
    void monthSummary();
    void pictures();
};

// Worked through: the lesson leaves 40.00 owed, a 300.50 payment turns that into 260.50 in hand,
// and voiding the payment brings back the 40.00 debt.
void TestMoneyWindows::paymentsAndVoids()
{
    Office o;
    o.account.prepare(Taccount_form::Side::Student, u"1"_s);
    QCOMPARE(o.account.windowTitle(), u"学生账户"_s);
    QCOMPARE(o.account.balance_label->text(), u"欠费 40.00 元"_s);
    QVERIFY(o.account.balance_label->styleSheet().contains(u"#c62828"_s)); // red: the family owes
    // The student side offers payments only; tutorsAccount checks the mirror image.
    QVERIFY(o.account.payout_button->isHidden());

    // A currency sign and a single decimal are accepted, and the amount is shown as 300.50.
    QVERIFY(o.enter(o.account.payment_button, u"￥300.5"_s));
    // Only the payment is a ledger row; the lesson line in the grid does not come from tv_ledger.
    QCOMPARE(o.scalar(u"SELECT count(*) FROM tv_ledger"_s).toInt(), 1);
    // Newest first: the payment, with its receipt number, then the lesson.
    QCOMPARE(o.cell(0, 1), u"收款"_s);
    QCOMPARE(o.cell(0, 3), u"300.50"_s);
    // Column 4 is the running balance, 300.50 - 40.00 = 260.50, and column 5 is the receipt
    // number, 1 for the first receipt.
    QCOMPARE(o.cell(0, 4), u"260.50"_s);
    QCOMPARE(o.cell(0, 5), u"1"_s);
    QCOMPARE(o.cell(1, 1), u"课时费"_s);
    QCOMPARE(o.cell(1, 3), u"-40.00"_s);
    QCOMPARE(o.account.balance_label->text(), u"余额 260.50 元"_s);
    // A positive balance clears the red style that the debt set.
    QVERIFY(o.account.balance_label->styleSheet().isEmpty());

    // A worked-out line cannot be voided; the payment can, and stays struck through.
    o.account.ledger_grid->selectRow(1);
    // Row 1 is the lesson fee line. Voiding it is refused and the reason goes to the message sink.
    QVERIFY(!o.account.voidSelectedWith(u"录错了"_s));
    QVERIFY(o.messages->lastText().contains(u"不能作废"_s));
    o.account.ledger_grid->selectRow(0);
    // A reason made only of spaces counts as no reason.
    QVERIFY(!o.account.voidSelectedWith(u"  "_s));
    QCOMPARE(o.messages->lastText(), u"作废请写明原因。"_s);
    QVERIFY(o.account.voidSelectedWith(u"录错了"_s));
    // A voided payment stays in the grid, so there are still two lines.
    QCOMPARE(o.account.lines().size(), 2);
    QCOMPARE(o.cell(0, 1), u"收款（作废）"_s);
    QVERIFY(o.account.ledger_grid->item(0, 3)->font().strikeOut());
    // The voided payment no longer counts toward the balance.
    QCOMPARE(o.account.balance_label->text(), u"欠费 40.00 元"_s);
    QCOMPARE(o.scalar(u"SELECT void_reason FROM tv_ledger"_s).toString(), u"录错了"_s);
}

// Four inputs the amount check refuses: written numerals, a negative sum, three decimals and
// nothing at all.
void TestMoneyWindows::refusedAmountKeepsTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("words") << u"三百"_s;
    QTest::newRow("negative") << u"-300"_s;
    QTest::newRow("three decimals") << u"300.505"_s;
    QTest::newRow("nothing") << QString();
}

void TestMoneyWindows::refusedAmountKeepsTyping()
{
    QFETCH(QString, typed);
    Office o;
    o.account.prepare(Taccount_form::Side::Student, u"1"_s);
    bool stayed = false;
    QVERIFY(whileShown(
        o.account.entry_form, [&] { QTest::mouseClick(o.account.payment_button, Qt::LeftButton); },
        [&] {
            typeText(o.account.entry_form->amount_edit, typed);
            typeText(o.account.entry_form->note_edit, u"十二月"_s);
            QTest::mouseClick(o.account.entry_form->ok_button, Qt::LeftButton);
            // Visibility is read inside the callback, while whileShown still holds the dialog
            // open; stayed carries the answer out to be checked afterwards.
            stayed = o.account.entry_form->isVisible();
            QCOMPARE(o.account.entry_form->amount_edit->text(), typed);
            QCOMPARE(o.account.entry_form->note_edit->text(), u"十二月"_s);
        }));
    QVERIFY(stayed);
    // The expected text comes from amountRefusal for the same input, so the check follows whatever
    // wording it gives.
    QCOMPARE(o.messages->lastText(), amountRefusal(typed));
    QCOMPARE(o.scalar(u"SELECT count(*) FROM tv_ledger"_s).toInt(), 0);
}

void TestMoneyWindows::entriesNeedThePermission()
{
    Office o;
    QStringList asked;
    // The replacement check records every permission asked for and refuses all of them.
    o.account.setPermissionCheck([&asked](const QString &permission) {
        asked << permission;
        return false;
    });
    o.account.prepare(Taccount_form::Side::Student, u"1"_s);
    QVERIFY(!whileShown(o.account.entry_form,
                        [&] { QTest::mouseClick(o.account.payment_button, Qt::LeftButton); }));
    // Exactly one permission is asked for, the one for taking payments, and nothing reaches the
    // ledger.
    QCOMPARE(asked, QStringList{kRightTakePayments});
    QCOMPARE(o.scalar(u"SELECT count(*) FROM tv_ledger"_s).toInt(), 0);
}

void TestMoneyWindows::tutorsAccount()
{
    Office o;
    // Side::Teacher with tutor 7 shows the payout button in place of the payment button.
    o.account.prepare(Taccount_form::Side::Teacher, u"7"_s);
    QCOMPARE(o.account.windowTitle(), u"老师账户"_s);
    QVERIFY(o.account.payment_button->isHidden());
    QCOMPARE(o.account.balance_label->text(), u"应付老师 40.00 元"_s);
    QVERIFY(o.enter(o.account.payout_button, u"40"_s));
    // 40.00 earned less the 40 paid out leaves 0.00 owed to the tutor.
    QCOMPARE(o.account.balance_label->text(), u"应付老师 0.00 元"_s);
    QCOMPARE(o.cell(0, 1), u"付款给老师"_s);
    QCOMPARE(o.cell(0, 5), QString()); // no receipt for a payout
}

void TestMoneyWindows::termsFromADay()
{
    Office o;
    Tterms_form terms(*o.dm);
    // The second argument is only caption text; the price shown comes from the record.
    terms.prepare(o.record, u"张三 — 王老师 数学"_s);
    QCOMPARE(terms.price_edit->text(), u"20.00"_s); // from 价格要求
    QVERIFY(terms.collects_check->isChecked());
    terms.from_dtp->setDate(QDate(2026, 11, 9));
    terms.price_edit->setText(u"25"_s);
    terms.rate_edit->setText(u"贰拾"_s);
    // One bad field blocks the whole save, so the valid price of 25 is not written either.
    terms.accept();
    QCOMPARE(o.messages->lastText(), amountRefusal(u"贰拾"_s));
    QCOMPARE(o.scalar(u"SELECT count(*) FROM tv_terms"_s).toInt(), 0);
    terms.rate_edit->setText(u"18.5"_s);
    terms.accept();
    // termsOn gives the terms in force on a day. Amounts are in fen: 25 gives 2500 and 18.5 gives
    // 1850.
    const Terms t = termsOn(o.dm->jiajiao_adoc(), o.record, QDate(2026, 11, 9));
    QCOMPARE(t.priceFen, 2500);
    QCOMPARE(t.rateFen, 1850);
    // The lesson of 2026-11-02 keeps the price it was held at.
    QCOMPARE(termsOn(o.dm->jiajiao_adoc(), o.record, QDate(2026, 11, 2)).priceFen, 2000);
}

void TestMoneyWindows::monthSummary()
{
    Office o;
    const QSqlDatabase db = o.dm->jiajiao_adoc();
    const QDate today = QDate::currentDate();
    // Amounts are in fen, so 10000 is 100.00.
    addEntry(db, u"office"_s, {EntryKind::Payment, u"1"_s, 10000, {}, today, {}});
    addEntry(db, u"office"_s, {EntryKind::Payment, u"1"_s, 5000, {}, today, {}});
    // addEntry returns the entry's id, which voidReceipt takes to void it with a reason.
    const qint64 wrong = addEntry(db, u"office"_s, {EntryKind::Payment, u"1"_s, 99900, {}, today, {}});
    voidReceipt(db, u"office"_s, wrong, u"录错了"_s);
    addEntry(db, u"office"_s, {EntryKind::Refund, u"1"_s, 2000, {}, today, {}});
    addEntry(db, u"office"_s, {EntryKind::Payout, u"7"_s, 4000, {}, today, {}});
    addEntry(db, u"office"_s, {EntryKind::Charge, u"1"_s, 30000, {}, today, u"资料费"_s});
    addEntry(db, u"office"_s, {EntryKind::Payment, u"1"_s, 7000, {}, today.addMonths(-1), {}});

    Tmoneysummary_form summary(*o.dm);
    summary.prepare(today);
    // Twelve months ending with the month of today, so the last element is the current month.
    QCOMPARE(summary.months().size(), 12);
    const MonthMoney &now = summary.months().last();
    QCOMPARE(now.income, 15000);
    QCOMPARE(now.refunds, 2000);
    QCOMPARE(now.payouts, 4000);
    QCOMPARE(now.fees, 30000);
    // net() leaves fees out: 15000 income - 2000 refunds - 4000 payouts = 9000, shown as 90.00.
    // The voided 99900 is not part of the income.
    QCOMPARE(now.net(), 9000);
    // Index 10 is the month before the current one, where the 7000 dated a month back lands.
    QCOMPARE(summary.months().at(10).income, 7000);
    QVERIFY(summary.figures_label->text().contains(u"净收入 <b>90.00</b>"_s));
    // Paid 220, refunded 20, charged 300 and 40: the family owes 140.
    QCOMPARE(summary.owing().size(), 1);
    QCOMPARE(summary.owing().first().balance, -14000);
    // The grid shows the debt as a positive amount.
    QCOMPARE(summary.owing_grid->item(0, 2)->text(), u"140.00"_s);
}

void TestMoneyWindows::pictures()
{
    // The account, the terms and the month's money, written where TAVIMOR_SHOTS names (for
    // looking at, and for the help).
    const QString shots = qEnvironmentVariable("TAVIMOR_SHOTS");
    // Without the variable the test skips rather than write files into an unnamed place.
    if (shots.isEmpty())
        QSKIP("TAVIMOR_SHOTS names no folder");
    Office o;
    const QSqlDatabase db = o.dm->jiajiao_adoc();
    const QDate today = QDate::currentDate();
    // Three more held lessons give the pictured account several lesson lines.
    for (const QDate &day : {QDate(2026, 11, 9), QDate(2026, 11, 16), QDate(2026, 11, 23)})
        lessons::recordLesson(db, u"张会计"_s, {lessons::LessonChange::Kind::Held, o.record, day});
    setHistoryUser(TDM::kConnectionName, u"张会计"_s);
    addEntry(db, u"张会计"_s,
             {EntryKind::Payment, u"1"_s, 30000, u"微信"_s, QDate(2026, 11, 1), u"十一月学费"_s});
    addEntry(db, u"张会计"_s, {EntryKind::Charge, u"1"_s, 25000, {}, QDate(2026, 11, 3), u"全年教材费"_s});
    const qint64 wrong =
        addEntry(db, u"张会计"_s, {EntryKind::Payment, u"1"_s, 20000, u"现金"_s, QDate(2026, 12, 1), {}});
    // A voided payment is included so the picture shows a struck-through line.
    voidReceipt(db, u"张会计"_s, wrong, u"金额录错"_s);
    addEntry(db, u"张会计"_s, {EntryKind::Payment, u"1"_s, 2000, u"现金"_s, QDate(2026, 12, 1), {}});
    addEntry(db, u"张会计"_s, {EntryKind::Payout, u"7"_s, 8000, u"银行转账"_s, today, {}});
    QDir().mkpath(shots);
    // A failing QVERIFY inside the lambda leaves only the lambda, so the later pictures are still
    // taken.
    const auto save = [&shots](QWidget &w, const QString &name) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Pending layout and paint events run before the grab, so the picture shows the finished
        // window.
        QApplication::processEvents();
        QVERIFY(w.grab().save(shots + u'/' + name + u".png"_s));
        w.hide();
    };
    o.account.prepare(Taccount_form::Side::Student, u"1"_s);
    // Selecting row 1 puts a highlighted line in the picture.
    o.account.ledger_grid->selectRow(1);
    save(o.account, u"account"_s);
    Tterms_form terms(*o.dm);
    terms.prepare(o.record, u"张三（1）— 王老师（7） 数学"_s);
    save(terms, u"terms"_s);
    Tmoneysummary_form summary(*o.dm);
    summary.prepare(today);
    save(summary, u"moneysummary"_s);
}

QTEST_MAIN(TestMoneyWindows)
#include "test_moneywindows.moc"
