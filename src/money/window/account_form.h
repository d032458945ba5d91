#pragma once

#include "accounts.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavimor
{

class TDM;
class Tmoneyentry_form;

// "学生账户" of one student row and "老师账户" of one teacher row: every line of the account,
// newest first, with the running balance; voided lines struck through. A family's balance is what
// it paid less what it was charged (red when it owes); a tutor's what the agency owes them.
// A student's account takes payments, refunds and fees; a tutor's payouts; either voids an entry
// typed in, with a reason. Entries and voids need "收款录入".
class Taccount_form : public QDialog
{
    Q_OBJECT
public:
    enum class Side { Student, Teacher };

    explicit Taccount_form(TDM &dm, QWidget *parent = nullptr);

    // Reads the account of the person of that 编号 into the window (not shown yet).
    void prepare(Side side, const QString &number);
    Side side() const { return m_side; }
    QString number() const { return m_number; }
    // The lines as shown, newest first.
    const QList<money::Entry> &lines() const { return m_lines; }

    // The check of the logged-in user's permission (shows its refusal itself); none: all allowed.
    void setPermissionCheck(std::function<bool(const QString &permission)> check);
    // Prints a receipt again, and a month's statement of the account shown (the reports' preview).
    using ReceiptPrinter = std::function<void(qint64 receipt)>;
    using StatementPrinter = std::function<void(Side side, const QString &number, const QDate &month)>;
    void setPrinters(ReceiptPrinter receipt, StatementPrinter statement);

    QLabel *title_label;
    QLabel *balance_label;
    QTableWidget *ledger_grid;
    QPushButton *payment_button;   // "收款" (students)
    QPushButton *refund_button;    // "退款" (students)
    QPushButton *charge_button;    // "收费" (students)
    QPushButton *payout_button;    // "付款给老师" (teachers)
    QPushButton *void_button;      // "作废"
    QPushButton *receipt_button;   // "打印收据" (students)
    QPushButton *statement_button; // "月结单"
    QPushButton *close_button;     // "&C关闭"
    Tmoneyentry_form *entry_form;

public slots:
    void refresh();
    // Opens the entry dialog for the kind and writes what was typed.
    void addEntry(money::EntryKind kind);
    // Asks for the reason and voids the selected line.
    void voidSelected();
    void printReceipt();
    void printStatement();

public:
    // Voids the selected line with the reason; false (and said why) when it cannot be voided.
    bool voidSelectedWith(const QString &reason);
    // The selected line; nullptr when none or a line worked out by the program.
    const money::Entry *selectedLine() const;

private:
    bool may(const QString &permission) const;
    void fill();

    TDM &m_dm;
    Side m_side = Side::Student;
    QString m_number;
    QList<money::Entry> m_lines;
    std::function<bool(const QString &)> m_mayDo;
    ReceiptPrinter m_printReceipt;
    StatementPrinter m_printStatement;
};

} // namespace tavimor
