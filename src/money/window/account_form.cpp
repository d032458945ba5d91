/*
 * A modal dialog for one student's or tutor's account: its ledger newest first, the balance, and
 * buttons to record, void and print. prepare must be called first; it sets the side and the 编号 and
 * loads the lines. refresh re-reads the ledger into m_lines, then fill rebuilds the grid, so grid
 * row i is always m_lines[i]. Permission checks and the two printers are callbacks set from
 * outside. Each button action runs inside a wrapper that shows MoneyError and DatabaseError
 * instead of letting them escape.
 */
#include "account_form.h"

#include "amount.h"
#include "dm.h"
#include "errors.h"
#include "history.h"
#include "look.h"
#include "messages.h"
#include "moneyentry_form.h"
#include "userrights.h"
#include "weekreport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor::money;

namespace tavimor
{

namespace
{

// The order must match the cells built in fill. Columns 3 and 4 are right-aligned there and column
// 2 stretches.
const QStringList kColumns{u"日期"_s, u"类别"_s,   u"摘要"_s, u"金额"_s,
                           u"余额"_s, u"收据号"_s, u"方式"_s, u"经手人"_s};

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

Taccount_form::Taccount_form(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(u"account_form"_s);
    setFont(songFont(9));
    setModal(true);
    resize(860, 480);
    title_label = new QLabel(this);
    title_label->setObjectName(u"title_label"_s);
    title_label->setFont(titleFont(title_label->font()));
    balance_label = new QLabel(this);
    balance_label->setObjectName(u"balance_label"_s);
    balance_label->setFont(title_label->font());
    ledger_grid = makeListGrid(u"ledger_grid"_s, kColumns, this);
    ledger_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    ledger_grid->horizontalHeader()->setStretchLastSection(false); // the 摘要 column takes the room
    ledger_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ledger_grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    payment_button = makeButton(this, u"payment_button"_s, u"收款"_s);
    refund_button = makeButton(this, u"refund_button"_s, u"退款"_s);
    charge_button = makeButton(this, u"charge_button"_s, u"收费"_s);
    payout_button = makeButton(this, u"payout_button"_s, u"付款给老师"_s);
    void_button = makeButton(this, u"void_button"_s, u"作废"_s);
    receipt_button = makeButton(this, u"receipt_button"_s, u"打印收据"_s);
    statement_button = makeButton(this, u"statement_button"_s, u"月结单"_s);
    close_button = makeButton(this, u"close_button"_s, u"&C关闭"_s);
    // One entry form is reused for every kind; addEntry re-prepares it each time.
    entry_form = new Tmoneyentry_form(dm.Message1, this);

    // Wraps an action so a MoneyError becomes an error box and a DatabaseError an error report.
    // Any other exception passes through.
    const auto command = [this](auto action) {
        return [this, action] {
            try {
                action();
            } catch (const MoneyError &e) {
                m_dm.Message1->messageBox(e.message(), MessageService::Kind::Error,
                                          MessageService::Buttons::Ok);
            } catch (const DatabaseError &e) {
                m_dm.Message1->errorReport(e.message());
            }
        };
    };
    connect(payment_button, &QPushButton::clicked, this, command([this] { addEntry(EntryKind::Payment); }));
    connect(refund_button, &QPushButton::clicked, this, command([this] { addEntry(EntryKind::Refund); }));
    connect(charge_button, &QPushButton::clicked, this, command([this] { addEntry(EntryKind::Charge); }));
    connect(payout_button, &QPushButton::clicked, this, command([this] { addEntry(EntryKind::Payout); }));
    connect(void_button, &QPushButton::clicked, this, command([this] { voidSelected(); }));
    connect(receipt_button, &QPushButton::clicked, this, command([this] { printReceipt(); }));
    connect(statement_button, &QPushButton::clicked, this, command([this] { printStatement(); }));
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    // Void is enabled for any selected line not already voided; voidSelected explains why computed
    // lines are refused. Receipt needs both a receipt number and a receipt printer.
    connect(ledger_grid, &QTableWidget::itemSelectionChanged, this, [this] {
        const Entry *line = selectedLine();
        void_button->setEnabled(line && !line->voided);
        receipt_button->setEnabled(line && line->receipt != 0 && m_printReceipt);
    });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {payment_button, refund_button, charge_button, payout_button, void_button,
                           receipt_button, statement_button})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close_button);
    auto *top = new QHBoxLayout;
    top->addWidget(title_label);
    top->addStretch();
    top->addWidget(balance_label);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ledger_grid, 1);
    layout->addLayout(buttons);
}

void Taccount_form::setPermissionCheck(std::function<bool(const QString &)> check)
{
    m_mayDo = std::move(check);
}

void Taccount_form::setPrinters(ReceiptPrinter receipt, StatementPrinter statement)
{
    m_printReceipt = std::move(receipt);
    m_printStatement = std::move(statement);
    // The receipt button is not set here; its state is recomputed on each selection change.
    statement_button->setEnabled(bool(m_printStatement));
}

bool Taccount_form::may(const QString &permission) const
{
    // With no check installed, every action is allowed.
    return !m_mayDo || m_mayDo(permission);
}

void Taccount_form::prepare(Side side, const QString &number)
{
    m_side = side;
    m_number = number;
    const bool student = side == Side::Student;
    setWindowTitle(student ? u"学生账户"_s : u"老师账户"_s);
    // Payments, refunds, charges and receipts belong to families only; payouts belong to tutors
    // only.
    for (QPushButton *b : {payment_button, refund_button, charge_button, receipt_button})
        b->setVisible(student);
    payout_button->setVisible(!student);
    refresh();
}

void Taccount_form::refresh()
{
    const QSqlDatabase db = m_dm.jiajiao_adoc();
    const bool student = m_side == Side::Student;
    title_label->setText(lessons::scopeText(db, student ? lessons::Scope::student(m_number)
                                                        : lessons::Scope::teacher(m_number)));
    QList<Entry> all = student ? studentLedger(db, m_number) : teacherLedger(db, m_number);
    m_lines.clear();
    m_lines.reserve(all.size());
    // The ledger is copied in reverse, so the newest line comes first in both m_lines and the
    // grid.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        m_lines << *it;
    fill();
}

void Taccount_form::fill()
{
    const bool student = m_side == Side::Student;
    // The newest line's running balance is the current balance; an empty account shows 0.
    const qint64 balance = m_lines.isEmpty() ? 0 : m_lines.first().balance;
    if (student)
        balance_label->setText(balance < 0 ? u"欠费 %1 元"_s.arg(amountText(-balance))
                                           : u"余额 %1 元"_s.arg(amountText(balance)));
    else
        balance_label->setText(balance < 0 ? u"老师欠中心 %1 元"_s.arg(amountText(-balance))
                                           : u"应付老师 %1 元"_s.arg(amountText(balance)));
    // A family that owes, in red (a tutor overpaid likewise).
    balance_label->setStyleSheet(balance < 0 ? u"color: #c62828;"_s : QString());

    // Refilling drops the selection without a selection-changed signal. The void and receipt
    // buttons are therefore switched off again at the end.
    ledger_grid->clearContents();
    ledger_grid->setRowCount(int(m_lines.size()));
    for (int row = 0; row < m_lines.size(); ++row) {
        const Entry &e = m_lines.at(row);
        const QStringList cells{
            e.date.toString(u"yyyy-MM-dd"_s),
            e.voided ? kindText(e.kind) + u"（作废）"_s : kindText(e.kind),
            e.voided && !e.voidReason.isEmpty() ? e.text + u"（作废：%1）"_s.arg(e.voidReason) : e.text,
            amountText(e.voided ? e.amount : e.effect),
            amountText(e.balance),
            e.receipt ? QString::number(e.receipt) : QString(),
            e.method,
            e.user};
        for (int col = 0; col < cells.size(); ++col) {
            auto *item = new QTableWidgetItem(cells.at(col));
            if (col == 3 || col == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A voided line is greyed and struck in every cell. For a family, a negative balance
            // cell is shown in red.
            if (e.voided) {
                QFont f = item->font();
                f.setStrikeOut(true);
                item->setFont(f);
                item->setForeground(Qt::gray);
            } else if (col == 4 && e.balance < 0 && student) {
                item->setForeground(QColor(0xc6, 0x28, 0x28));
            }
            ledger_grid->setItem(row, col, item);
        }
    }
    void_button->setEnabled(false);
    receipt_button->setEnabled(false);
}

const Entry *Taccount_form::selectedLine() const
{
    // currentRow can stay set after the selection is cleared, so an empty selection also counts as
    // none. The pointer returned here is invalidated by the next refresh.
    const int row = ledger_grid->currentRow();
    if (row < 0 || row >= m_lines.size() || ledger_grid->selectedItems().isEmpty())
        return nullptr;
    return &m_lines.at(row);
}

void Taccount_form::addEntry(EntryKind kind)
{
    if (!may(kRightTakePayments))
        return;
    entry_form->prepareFor(kind, m_number, title_label->text());
    if (entry_form->exec() != QDialog::Accepted)
        return;
    // The returned receipt number is 0 when the entry gets none. The ledger is refreshed before
    // the print question so the new line is already shown.
    const qint64 receipt =
        money::addEntry(m_dm.jiajiao_adoc(), historyUser(TDM::kConnectionName), entry_form->entry());
    refresh();
    if (receipt != 0 && m_printReceipt &&
        m_dm.Message1->question(u"已记下，收据号 %1。现在打印收据吗？"_s.arg(receipt)) == MessageService::Yes)
        m_printReceipt(receipt);
}

void Taccount_form::voidSelected()
{
    const Entry *line = selectedLine();
    // An unusable selection goes through voidSelectedWith with no reason, so the user gets its
    // specific message without being asked for a reason. The permission check and the reason
    // prompt come only after that.
    if (!line || line->id == 0 || line->voided) {
        voidSelectedWith({}); // says why
        return;
    }
    if (!may(kRightTakePayments))
        return;
    bool ok = false;
    const QString reason =
        QInputDialog::getText(this, u"作废"_s, u"作废的原因:"_s, QLineEdit::Normal, {}, &ok);
    // Cancelling the prompt does nothing; an empty reason that is confirmed is refused by
    // voidSelectedWith.
    if (ok)
        voidSelectedWith(reason);
}

bool Taccount_form::voidSelectedWith(const QString &reason)
{
    const Entry *line = selectedLine();
    if (!line) {
        m_dm.Message1->information(u"请先选中要作废的一笔账目。"_s);
        return false;
    }
    // Lines with id 0 are the computed ones (lesson fees, tutor pay, information fee), which are
    // not stored entries.
    if (line->id == 0) {
        m_dm.Message1->information(u"课时费、课酬和信息费由系统算出，不能作废；请改授课记录或收费设置。"_s);
        return false;
    }
    if (line->voided) {
        m_dm.Message1->information(u"这笔账目已经作废了。"_s);
        return false;
    }
    // Only a reason made entirely of whitespace is refused. The reason is stored as typed, not
    // trimmed.
    if (reason.trimmed().isEmpty()) {
        m_dm.Message1->information(u"作废请写明原因。"_s);
        return false;
    }
    // The entry is voided through the selected line's id before refresh, because refresh replaces
    // the entries that line points into.
    voidEntry(m_dm.jiajiao_adoc(), historyUser(TDM::kConnectionName), line->id, reason);
    refresh();
    return true;
}

void Taccount_form::printReceipt()
{
    const Entry *line = selectedLine();
    if (!line || line->receipt == 0) {
        m_dm.Message1->information(u"请先选中一笔收款或退款。"_s);
        return;
    }
    if (m_printReceipt)
        m_printReceipt(line->receipt);
}

void Taccount_form::printStatement()
{
    if (!m_printStatement)
        return;
    const QDate today = QDate::currentDate();
    bool ok = false;
    const QString month = QInputDialog::getText(this, u"月结单"_s, u"月份（年-月）:"_s, QLineEdit::Normal,
                                                today.toString(u"yyyy-MM"_s), &ok);
    if (!ok)
        return;
    // The typed month gets "-01" appended and is parsed as a date, so "2026-12" becomes
    // 2026-12-01. Text that does not parse is reported and nothing is printed.
    const QDate first = QDate::fromString(month.trimmed() + u"-01"_s, u"yyyy-MM-dd"_s);
    if (!first.isValid()) {
        m_dm.Message1->information(u"月份“%1”不正确，请写成 2026-12 这样。"_s.arg(month));
        return;
    }
    m_printStatement(m_side, m_number, first);
}

} // namespace tavimor
