#pragma once

#include "admindialog.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QGridLayout;

namespace tavimor
{

class DBEdit;
class DBMemo;

// The company dialog: the one row of 公司信息 edited in place through company_ds. Storing needs the
// five required boxes and posts the row (an unchanged row counts as stored); closing drops every
// pending change, so the boxes show the stored values again.
class Tsetcompany_form : public AdminDialog
{
    Q_OBJECT
public:
    explicit Tsetcompany_form(TDM &dm);

    static const QString kRequiredMessage;

    QLabel *Panel2;  // heading
    DBEdit *dbedit1; // 公司名称
    DBEdit *DBEdit2; // 公司地址
    DBEdit *DBEdit3; // 公司电话, digits only
    DBEdit *DBEdit4; // 联系人
    DBEdit *DBEdit5; // 传真, digits only
    DBEdit *DBEdit6; // 网站
    DBMemo *DBMemo1; // 公司简介
    QLabel *Image1;
    QFrame *Shape1;
    QLabel *Label8;
    QAbstractButton *BitBtn1; // store
    QAbstractButton *BitBtn2; // drop and close

    void store();
    void dropAndClose();
    // Esc drops like "&C关闭".
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildFields(QGridLayout *grid);
    QFrame *buildNote();
    void bindFields();
    bool requiredFilled() const;
};

// The about-us window: the company profile, read-only, read again at every opening.
class Taboutus_form : public AdminDialog
{
    Q_OBJECT
public:
    explicit Taboutus_form(TDM &dm);

    QPlainTextEdit *aboutusmemo;
    QAbstractButton *TeThemeButton1;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace tavimor
