#pragma once

#include "teachingside.h"

#include <QDialog>
#include <functional>

class QHBoxLayout;
class QToolButton;

namespace tavimor
{

class DBGrid;
class TDM;
class Teditteachrecord_form;

// The teaching records of one person: the current student or the current teacher of the
// register the main window shows. The opener has filtered teachrecord_table to that person.
// Adding, changing and viewing happen in the teaching record editor, which this list prepares
// and shows modally; deleting asks first. Every command reads the side at the moment it runs.
class Tteachrecord_form : public QDialog
{
    Q_OBJECT
public:
    using PermissionCheck = std::function<bool(const QString &column)>;

    explicit Tteachrecord_form(TDM &dm, QWidget *parent = nullptr);
    void setEditor(Teditteachrecord_form *editor);
    void setSideSource(TeachingSideSource side);
    // The logged-in user's permission check (it shows the refusal itself).
    void setPermissionCheck(PermissionCheck check);

    DBGrid *DBGrid1;
    QToolButton *SpeedButton1; // "&A增加"
    QToolButton *SpeedButton2; // "&D删除"
    QToolButton *SpeedButton3; // "&M修改"
    QToolButton *SpeedButton4; // "&V查看"
    QToolButton *SpeedButton5; // "&C关闭"

    // A button of another subsystem after the five, in the order added (the timetable, the
    // account, the terms); it runs as one command, errors reported.
    QToolButton *addListButton(const QString &name, const QString &text, std::function<void()> action);

public slots:
    void addRecord();    // "&A增加"
    void deleteRecord(); // "&D删除"
    void changeRecord(); // "&M修改"
    void viewRecord();   // "&V查看", double-click on a row

public:
    // Adds a record with its partner already found (by number, as the matching window knows
    // it): the same permission, editor and save as "&A增加".
    void addRecordWith(const QString &number, const QString &name, const QString &phone);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QHBoxLayout *m_buttons = nullptr;
    QToolButton *flatButton(const QString &name, const QString &text);
    void connectCommands();
    bool permitted(const QString &column) const;
    bool studentSide() const;
    // Change, delete and view need a row; the empty list says so.
    bool hasRecord() const;

    TDM &m_dm;
    Teditteachrecord_form *m_editor = nullptr;
    TeachingSideSource m_side;
    PermissionCheck m_permitted;
};

} // namespace tavimor
