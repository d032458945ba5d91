#pragma once

#include <QDialog>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavimor
{

class DBDatePicker;
class TableCursor;
class TDM;

// What the two search dialogs share: a fixed-size dialog centred on the screen without title-bar
// buttons, a bold heading, the criteria in two columns of labelled controls, and the buttons
// "&F查询" (the default: Enter searches), "&C清空" and "&E退出". A search puts the filter text
// of the criteria on the dialog's register, clears the criteria and closes.
class SearchDialog : public QDialog
{
    Q_OBJECT
public:
    QLabel *Panel1;       // the heading
    QPushButton *BitBtn1; // "&F查询"
    QPushButton *BitBtn2; // "&C清空"
    QPushButton *BitBtn3; // "&E退出"

    // The filter text of the criteria as they stand now.
    virtual QString filterText() const = 0;

public slots:
    // At every showing: the lists refilled from their tables (typed texts stay), pickers unticked.
    virtual void fillLists() = 0;
    // "&F查询": the filter on the register, the criteria cleared, the dialog closed.
    void search();
    // "&C清空": every text emptied, every picker unticked (keeping its day); the register untouched.
    virtual void setblank() = 0;
    // "&E退出" (also Esc): closes; the register keeps whatever filter it had.
    virtual void exitSearch() = 0;

protected:
    SearchDialog(TDM &dm, TableCursor *registerCursor, const QString &objectName, const QString &title,
                 const QString &heading);

    TDM &dm() const { return m_dm; }

    // Criteria rows, top to bottom: a pair of labelled controls, or one control over the full width.
    void addPair(const QString &leftLabel, QWidget *left, const QString &rightLabel, QWidget *right);
    void addWide(const QString &label, QWidget *control);
    // After the last row: the buttons, the fixed size, the handlers.
    void finishLayout();

    // Controls made on the criteria panel.
    QLineEdit *lineEdit(const QString &name);
    QComboBox *listBox(const QString &name, const QStringList &items = {});
    DBDatePicker *datePicker(const QString &name);

    // The helpers of fillLists() and setblank().
    static void refillKeepingText(QComboBox *list, const QStringList &items);
    static void untick(const QList<DBDatePicker *> &pickers);
    static void clearTexts(const QList<QWidget *> &controls);

    void showEvent(QShowEvent *event) override;

public:
    void reject() override; // Esc, like "&E退出"

private:
    void connectCommands();

    TDM &m_dm;
    TableCursor *m_register;
    QWidget *m_panel;
    QGridLayout *m_grid;
    int m_row = 0;
};

} // namespace tavimor
