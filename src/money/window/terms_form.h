#pragma once

#include "accounts.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavimor
{

class TDM;

// "收费设置" of one teaching record: from a chosen day on, the family's price per hour, the
// tutor's rate per hour and whether the agency collects the tuition ("中心代收"). Lessons held
// before that day keep the terms they were held at. Opens on the terms in force today (the
// student's 价格要求 when none were set).
class Tterms_form : public QDialog
{
    Q_OBJECT
public:
    explicit Tterms_form(TDM &dm, QWidget *parent = nullptr);

    // Reads the record's terms in force today into the boxes (not shown yet).
    void prepare(qint64 recordId, const QString &recordText);
    qint64 recordId() const { return m_recordId; }

    QLabel *record_label;
    QLabel *current_label;
    QDateEdit *from_dtp;
    QLineEdit *price_edit;
    QLineEdit *rate_edit;
    QCheckBox *collects_check;  // "中心代收"
    QPushButton *ok_button;     // "&S保存"
    QPushButton *cancel_button; // "&C取消"

public slots:
    // Saves what was typed; an amount it cannot read is refused with everything kept.
    void accept() override;

private:
    TDM &m_dm;
    qint64 m_recordId = 0;
};

} // namespace tavimor
