/*
 * A modal dialog for typing one entry into an account. prepareFor resets every box for the entry's
 * kind and person, and it hides the method when the entry is a charge. accept refuses an
 * unreadable amount, and refuses a charge with no note, without closing. entry() then turns the
 * boxes into a NewEntry. Callers run prepareFor before exec, and they read entry() only after the
 * dialog was accepted.
 */
#include "moneyentry_form.h"

#include "amount.h"
#include "look.h"
#include "messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor::money;

namespace tavimor
{

// m_messages gives accept its refusals, so it must not be null once saving is tried.
Tmoneyentry_form::Tmoneyentry_form(MessageService *messages, QWidget *parent)
    : QDialog(parent), m_messages(messages)
{
    setObjectName(u"moneyentry_form"_s);
    setFont(songFont(9));
    setModal(true);
    who_label = new QLabel(this);
    who_label->setObjectName(u"who_label"_s);
    date_dtp = new QDateEdit(this);
    date_dtp->setObjectName(u"date_dtp"_s);
    date_dtp->setDisplayFormat(u"yyyy-MM-dd"_s);
    date_dtp->setCalendarPopup(true);
    amount_edit = new QLineEdit(this);
    amount_edit->setObjectName(u"amount_edit"_s);
    amount_edit->setPlaceholderText(u"例如 300 或 300.50"_s);
    method_cb = new QComboBox(this);
    method_cb->setObjectName(u"method_cb"_s);
    // Index 0 of this list is the method that prepareFor goes back to for each new entry.
    method_cb->addItems(paymentMethods());
    note_edit = new QLineEdit(this);
    note_edit->setObjectName(u"note_edit"_s);
    ok_button = new QPushButton(u"&S保存"_s, this);
    ok_button->setObjectName(u"ok_button"_s);
    // As the default button, Enter in any box saves, and that goes through the checks in accept.
    ok_button->setDefault(true);
    cancel_button = new QPushButton(u"&C取消"_s, this);
    cancel_button->setObjectName(u"cancel_button"_s);
    // Connected to the overriding accept, so a click runs the amount and note checks before the
    // dialog closes.
    connect(ok_button, &QPushButton::clicked, this, &Tmoneyentry_form::accept);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(u"日期:"_s, date_dtp);
    form->addRow(u"金额(元):"_s, amount_edit);
    // The method and note labels are members so that prepareFor can hide them or rename them for
    // each kind.
    method_label = new QLabel(u"方式:"_s, this);
    form->addRow(method_label, method_cb);
    note_label = new QLabel(u"备注:"_s, this);
    form->addRow(note_label, note_edit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(who_label);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

void Tmoneyentry_form::prepareFor(EntryKind kind, const QString &number, const QString &who)
{
    // The kind and number kept here are what entry() returns; the number itself is never shown in
    // the dialog.
    m_kind = kind;
    m_number = number;
    setWindowTitle(kindText(kind));
    who_label->setText(who);
    date_dtp->setDate(QDate::currentDate());
    amount_edit->clear();
    note_edit->clear();
    method_cb->setCurrentIndex(0);
    // Every kind except Charge moves money by some method, so only a charge hides the method row.
    const bool handsOver = kind != EntryKind::Charge;
    method_label->setVisible(handsOver);
    method_cb->setVisible(handsOver);
    // A fee added by hand says what it is for.
    note_label->setText(handsOver ? u"备注:"_s : u"收费项目:"_s);
    amount_edit->setFocus();
}

NewEntry Tmoneyentry_form::entry() const
{
    NewEntry e;
    e.kind = m_kind;
    e.number = m_number;
    // value_or(0) is reached only if entry() is read without an accepted dialog, since accept has
    // already proved that the amount parses.
    e.amount = parseAmount(amount_edit->text()).value_or(0);
    // A charge carries an empty method, whatever the hidden combo box still shows.
    e.method = m_kind == EntryKind::Charge ? QString() : method_cb->currentText();
    e.date = date_dtp->date();
    e.note = note_edit->text().trimmed();
    return e;
}

void Tmoneyentry_form::accept()
{
    // The refused text stays in the box and is selected, so that typing replaces it at once.
    if (!parseAmount(amount_edit->text())) {
        m_messages->information(amountRefusal(amount_edit->text()));
        amount_edit->setFocus();
        amount_edit->selectAll();
        return;
    }
    // The note is trimmed, so a note of blanks only counts as empty, just as it does in entry().
    if (m_kind == EntryKind::Charge && note_edit->text().trimmed().isEmpty()) {
        m_messages->information(u"手工收费请写明收的是什么费用。"_s);
        note_edit->setFocus();
        return;
    }
    // The dialog closes with Accepted only once both checks pass.
    QDialog::accept();
}

} // namespace tavimor
