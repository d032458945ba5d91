/*
 * Wires money's windows into the command registry and into the teaching-record list's buttons.
 * Registration gives the account window a permission check that asks the registry. It also gives
 * the account window two printers, which read a receipt or a month's statement and show it in the
 * reports' preview over that window. The pop-up entry and the list's "账户" button share one lambda:
 * it takes the side from the person and opens the account only for a user allowed to view
 * accounts. The summary and terms commands check their own right, then prepare and run their modal
 * dialog. Each pointer in MoneyWindows is dereferenced, so all three must be set.
 */
#include "moneycommands.h"

#include "account_form.h"
#include "commandids.h"
#include "commandregistry.h"
#include "dm.h"
#include "moneysummary_form.h"
#include "receipt.h"
#include "reportoutput.h"
#include "statement.h"
#include "tablecursor.h"
#include "teachrecord_form.h"
#include "terms_form.h"
#include "userrights.h"

#include <QDate>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// The account of a student's or teacher's number, when the user may see accounts.
void openAccount(CommandRegistry &commands, Taccount_form &window, Taccount_form::Side side,
                 const QString &number)
{
    // The right is checked before prepare, so a refused user never causes the account to be read.
    if (!commands.haspermission(kRightViewAccounts))
        return;
    // prepare only reads the account in; exec then shows it modally and returns when it is closed.
    window.prepare(side, number);
    window.exec();
}

} // namespace

void registerMoneyCommands(CommandRegistry &commands, TDM &dm, const MoneyWindows &windows,
                           TeachingSideSource side, Tteachrecord_form &records)
{
    // The registry is captured by reference, so it must outlive every use of the account window's
    // permission check.
    const auto may = [&commands](const QString &permission) { return commands.haspermission(permission); };
    windows.account->setPermissionCheck(may);
    // The receipt and the month's statement, through the reports' preview.
    Taccount_form *accountWindow = windows.account;
    // Both printers capture dm by reference and the account window by pointer, and hand that
    // window to the preview.
    windows.account->setPrinters(
        [&dm, accountWindow](qint64 receipt) {
            const money::ReceiptSheet sheet = money::ReceiptSheet::read(dm.jiajiao_adoc(), receipt);
            report::previewPages(sheet, *dm.Message1, accountWindow);
        },
        [&dm, accountWindow](Taccount_form::Side side, const QString &number, const QDate &month) {
            // The side is passed on as a teacher flag: true for a tutor's statement, false for a
            // family's.
            const money::StatementSheet sheet = money::StatementSheet::read(
                dm.jiajiao_adoc(), side == Taccount_form::Side::Teacher, number, month);
            report::previewPages(sheet, *dm.Message1, accountWindow);
        });

    // The struct of window pointers is copied into the lambda. The side follows p.student: a
    // student opens the family's account, anyone else the tutor's.
    const auto account = [&commands, windows](const Person &p) {
        openAccount(commands, *windows.account,
                    p.student ? Taccount_form::Side::Student : Taccount_form::Side::Teacher, p.number);
    };
    commands.add(command::accountPopup, [&dm, side, account] {
        // When no person is showing, nothing happens and no message is given.
        if (const auto p = showingPerson(dm, side))
            account(*p);
    });
    commands.add(command::moneySummary, [&commands, windows] {
        if (!commands.haspermission(kRightMoneySummary))
            return;
        // The summary always opens on the month holding today.
        windows.summary->prepare(QDate::currentDate());
        windows.summary->exec();
    });

    // The teaching-record list: the account of the list's person, the terms of its current record.
    TableCursor *list = dm.teachrecord_table;
    records.addListButton(u"account_listbutton"_s, u"账户"_s, [&dm, side, account] {
        if (const auto p = listPerson(dm, side))
            account(*p);
    });
    records.addListButton(u"terms_listbutton"_s, u"收费设置"_s, [&commands, &dm, windows, list] {
        // A key of 0 means the list has no current record. The message is shown before the right
        // is checked, so users without it see it too.
        if (list->currentKey() == 0) {
            dm.Message1->information(u"还没有授课记录。"_s);
            return;
        }
        if (!commands.haspermission(kRightTakePayments))
            return;
        // Each column is read from the list's current row as text, giving a heading such as
        // student name (student number) — teacher name (teacher number) subject.
        const auto text = [list](const QString &column) { return list->value(column).toString(); };
        windows.terms->prepare(list->currentKey(),
                               u"%1（%2）— %3（%4） %5"_s.arg(text(u"学生姓名"_s), text(u"学生编号"_s),
                                                              text(u"老师姓名"_s), text(u"老师编号"_s),
                                                              text(u"授课科目"_s)));
        windows.terms->exec();
    });
}

} // namespace tavimor
