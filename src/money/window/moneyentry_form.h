#pragma once

#include "accounts.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavimor
{

class MessageService;

// One entry typed into an account: "收款", "退款", "收费" (a fee with its text) or "付款给老师".
// The day (today), the amount as typed ("300", "300.50", "￥300"), the method for money that
// changes hands, a note. Saving refuses an amount it cannot read with a sentence saying why and
// keeps everything typed.
class Tmoneyentry_form : public QDialog
{
    Q_OBJECT
public:
    Tmoneyentry_form(MessageService *messages, QWidget *parent = nullptr);

    // Empties the boxes for a new entry of the kind for the person named (not shown yet).
    void prepareFor(money::EntryKind kind, const QString &number, const QString &who);
    // What was typed, once accepted.
    money::NewEntry entry() const;

    QLabel *who_label;
    QDateEdit *date_dtp;
    QLineEdit *amount_edit;
    QLabel *method_label;
    QComboBox *method_cb;
    QLabel *note_label;
    QLineEdit *note_edit;
    QPushButton *ok_button;     // "&S保存"
    QPushButton *cancel_button; // "&C取消"

public slots:
    void accept() override;

private:
    MessageService *m_messages;
    money::EntryKind m_kind = money::EntryKind::Payment;
    QString m_number;
};

} // namespace tavimor
