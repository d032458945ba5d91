#pragma once

#include "admindialog.h"

#include <QGroupBox>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tavimor
{

class DBCheckBox;
class DBEdit;
class DBGrid;
class TableCursor;

// The group "管理员" of the permission editor and the super-user dialog: the user name bound to
// 用户名 and two masked password boxes that are never bound. Only the Argon2id hash of a password
// is stored; nothing stored is ever shown in a box.
class PasswordPanel : public QGroupBox
{
    Q_OBJECT
public:
    PasswordPanel(TDM &dm, QWidget *parent);

    DBEdit *DBEdit1;    // 用户名
    QLineEdit *DBEdit2; // the password, masked
    QLineEdit *Edit1;   // the password typed again, masked

    // Both boxes emptied (at every opening and closing).
    void clearPasswords();
    // The two boxes hold the same text; otherwise says so and returns false.
    bool passwordsAgree() const;
    // Both boxes are empty.
    bool nothingTyped() const;
    // Writes the hash of what was typed into 密码 of the pending row.
    void writePassword(TableCursor *users) const;

private:
    TDM &m_dm;
};

// One permission flag: its column, the box that edits it and the group it stands in.
struct FlagBox {
    QString column;
    QString boxName;
    QString caption;
    QString group;
};
// The flag boxes of the permission editor in their order (the column 管理员设置 has two).
const QList<FlagBox> &flagBoxes();

// The permission editor: name, password and the permission flags of one row of user_table, which
// the opener has put into insert or edit state. Storing checks the two passwords and the name (no
// other row may have it) and posts; any other closing drops the pending change.
class Tquanxian_form : public AdminDialog
{
    Q_OBJECT
public:
    explicit Tquanxian_form(TDM &dm);

    PasswordPanel *panel;
    QLabel *Label4;
    QList<DBCheckBox *> flags; // in the order of flagBoxes()
    // The group "收费": permissions kept in a table of our own, in the order of extraRights().
    QList<QCheckBox *> extraFlags;
    QToolButton *ToolButton1;  // store
    QToolButton *ToolButton2;  // close

    static const QString kMismatch;
    static const QString kDuplicateName;

    // New row: every flag False, both password boxes empty.
    void prepareForAdd();
    // Existing row: both password boxes empty (empty keeps the stored password).
    void prepareForChange();
    void store();

protected:
    void hideEvent(QHideEvent *e) override;

private:
    QWidget *buildFlagGroups();
    bool nameTaken() const;
    TableCursor *users() const;
};

// The super user's password dialog: only the password of the row "超级管理员" changes here.
class Tsetsuperuser_form : public AdminDialog
{
    Q_OBJECT
public:
    explicit Tsetsuperuser_form(TDM &dm);

    PasswordPanel *panel;
    QToolButton *ToolButton1; // store
    QToolButton *ToolButton2; // close

    void store();
    void dropAndClose();
    // Only the two buttons close it.
    void reject() override {}

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
};

// The user administration: every user in a grid, add, change, delete.
class Tsetusers_form : public AdminDialog
{
    Q_OBJECT
public:
    explicit Tsetusers_form(TDM &dm);
    // The editors it opens (created after it at start-up).
    void setEditors(Tquanxian_form *permissions, Tsetsuperuser_form *superUser);

    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label2;
    DBGrid *DBGrid1;
    QToolButton *ToolButton1; // add
    QToolButton *ToolButton2; // change
    QToolButton *ToolButton3; // delete
    QToolButton *ToolButton4; // close

    void addUser();
    void changeUser();
    void deleteUser();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void showNameColumnOnly();
    bool onSuperUser() const;
    TableCursor *users() const;
    Tquanxian_form *m_permissions = nullptr;
    Tsetsuperuser_form *m_superUser = nullptr;
};

} // namespace tavimor
