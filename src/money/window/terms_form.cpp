/*
 * A modal dialog for one teaching record's terms. prepare stores the record's id and shows the
 * terms in force today, using the default when none were set. accept checks both amounts first. It
 * then writes them through setTerms, from the chosen day on. A MoneyError from that write is shown
 * and leaves the dialog open with what was typed. prepare must run before accept, which writes to
 * the stored id.
 */
#include "terms_form.h"

#include "amount.h"
#include "dm.h"
#include "errors.h"
#include "history.h"
#include "look.h"
#include "messages.h"

#include <QCheckBox>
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

Tterms_form::Tterms_form(TDM &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(u"terms_form"_s);
    setWindowTitle(u"收费设置"_s);
    setFont(songFont(9));
    setModal(true);
    record_label = new QLabel(this);
    record_label->setObjectName(u"record_label"_s);
    current_label = new QLabel(this);
    current_label->setObjectName(u"current_label"_s);
    from_dtp = new QDateEdit(this);
    from_dtp->setObjectName(u"from_dtp"_s);
    from_dtp->setDisplayFormat(u"yyyy-MM-dd"_s);
    from_dtp->setCalendarPopup(true);
    price_edit = new QLineEdit(this);
    price_edit->setObjectName(u"price_edit"_s);
    rate_edit = new QLineEdit(this);
    rate_edit->setObjectName(u"rate_edit"_s);
    collects_check = new QCheckBox(u"中心代收"_s, this);
    collects_check->setObjectName(u"collects_check"_s);
    collects_check->setToolTip(u"不选时家长直接付给老师，账户里只记中心的费用"_s);
    ok_button = new QPushButton(u"&S保存"_s, this);
    ok_button->setObjectName(u"ok_button"_s);
    ok_button->setDefault(true);
    cancel_button = new QPushButton(u"&C取消"_s, this);
    cancel_button->setObjectName(u"cancel_button"_s);
    connect(ok_button, &QPushButton::clicked, this, &Tterms_form::accept);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(u"生效日期:"_s, from_dtp);
    form->addRow(u"家长每小时(元):"_s, price_edit);
    form->addRow(u"老师每小时(元):"_s, rate_edit);
    form->addRow(QString(), collects_check);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(record_label);
    layout->addWidget(current_label);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

void Tterms_form::prepare(qint64 recordId, const QString &recordText)
{
    // The id is kept for accept, which saves the terms under it.
    m_recordId = recordId;
    const QDate today = QDate::currentDate();
    // isDefault marks a record with no terms of its own; its figures come from the student's price
    // wish.
    const Terms t = termsOn(m_dm.jiajiao_adoc(), recordId, today);
    record_label->setText(recordText);
    current_label->setText(t.isDefault ? u"尚未设置，按学生的价格要求。"_s
                                       : u"现行设置自 %1 起。"_s.arg(t.validFrom.toString(u"yyyy-MM-dd"_s)));
    from_dtp->setDate(today);
    // The boxes hold today's terms as amounts, so saving without an edit writes the same figures
    // from the new day.
    price_edit->setText(amountText(t.priceFen));
    rate_edit->setText(amountText(t.rateFen));
    collects_check->setChecked(t.agencyCollects);
    price_edit->setFocus();
    // Selecting the price means that typing replaces it at once.
    price_edit->selectAll();
}

void Tterms_form::accept()
{
    // Zero is a price too (a free trial lesson); anything else must read as an amount.
    const auto read = [](const QString &text) -> std::optional<qint64> {
        const QString t = text.trimmed();
        // Only these three spellings are taken as zero before parseAmount is asked. Other forms of
        // zero go to parseAmount like any other text.
        if (t == u"0"_s || t == u"0.0"_s || t == u"0.00"_s)
            return 0;
        return parseAmount(t);
    };
    // The price is checked before the rate. The first box that cannot be read gets the focus, and
    // nothing is saved.
    for (QLineEdit *box : {price_edit, rate_edit})
        if (!read(box->text())) {
            m_dm.Message1->information(amountRefusal(box->text()));
            box->setFocus();
            box->selectAll();
            return;
        }
    try {
        // The dereferences are sound because the loop above has proved that both boxes read.
        // historyUser names the user recorded with the change.
        setTerms(m_dm.jiajiao_adoc(), historyUser(TDM::kConnectionName), m_recordId,
                 {from_dtp->date(), *read(price_edit->text()), *read(rate_edit->text()),
                  collects_check->isChecked()});
    } catch (const MoneyError &e) {
        // The dialog stays open, so the user can correct the figures or cancel.
        m_dm.Message1->messageBox(e.message(), MessageService::Kind::Error, MessageService::Buttons::Ok);
        return;
    }
    // The dialog closes only after the write has succeeded.
    QDialog::accept();
}

} // namespace tavimor
