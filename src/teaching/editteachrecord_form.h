#pragma once

#include "recordediting.h"
#include "teachingside.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavimor
{

class DBComboBox;
class DBDatePicker;
class DBEdit;
class NameListModel;
class TDM;
class TableCursor;
class Tselecttime_form;

// The teaching record editor: adds, changes and shows one row of 授课记录 through the cursor
// teachrecord_table. The list starts the row (insert / edit / browse), sets the save button and
// the name boxes, calls setnotreadonly() or setreadonly() and shows the editor modally.
//
// The person whose list is open is fixed (the current row of the showing register); the other
// one, the partner, is typed or picked by name and looked up by that exact name in the other
// register. The editor keeps the partner it found itself (number, name, phone): saving ties the
// record to that partner and to nobody else.
class Teditteachrecord_form : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 470;
    static constexpr int kNormalHeight = 186;
    static constexpr int kChoiceHeight = 310; // with the list of people of one name

    // A person the look-up found.
    struct Person {
        QString number, name, phone, school, grade;
        bool found() const { return !number.isEmpty(); }
    };

    explicit Teditteachrecord_form(TDM &dm, QWidget *parent = nullptr);
    void setChoices(Tselecttime_form *lessonTimes);
    void setSideSource(TeachingSideSource side);

    // Record controls editable again / unchangeable (view).
    void setnotreadonly();
    void setreadonly();

    // The side the editor keeps the record for: students or teachers (set at every showing).
    TeachingSide side() const { return m_side; }
    // The partner the record is tied to on saving (empty when none is found for the name).
    const Person &partner() const { return m_partner; }
    // Whether the list of people of one name is open and waits for a choice.
    bool isChoicePending() const { return m_choicePending; }
    // The people of the last look-up that found more than one.
    const QList<Person> &candidates() const { return m_candidates; }
    // The partner of the next showing, already found by its number (the matching window): its
    // name goes into the partner's box and no look-up runs unless the name is edited.
    void presetPartner(const Person &p) { m_preset = p; }

    DBComboBox *stuname_dbcb;
    DBEdit *teachnumber_dbedit;
    DBComboBox *teachsubject_dbcb;
    DBComboBox *teachername_dbcb;
    DBDatePicker *first_dbdtp;
    QLabel *tel_label;
    DBEdit *tel_dbedit;
    DBEdit *teachtime_dbedit;
    QPushButton *BitBtn1;  // "&S保存"
    QPushButton *BitBtn2;  // "&C关闭"
    QTableWidget *DBGrid1; // the people of one name

public slots:
    void prepareSide();          // at every showing: side, lists, phone box
    void lookUpPartner();        // leaving the partner's name box: the exact-name look-up
    void choosePartner(int row); // double-click in the list of people of one name
    void save();                 // "&S保存"
    void chooseLessonTime();     // double-click on the lesson time

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Closing by any way (save, 关闭) ends in done(), which discards the pending row first.
    void done(int result) override;
    RecordEditing &editing() { return m_editing; }

private:
    void createControls();
    void layOutControls();
    void buildChoiceList();
    void connectCommands();
    void setRecordControlsChangeable(bool on);

    DBComboBox *partnerBox() const;
    TableCursor *partnerRegister() const;
    void fillPartnerList();
    void takeStoredPartner();
    void takePresetPartner();
    void partnerNameEdited(DBComboBox *box);
    bool lookUpNeeded() const;
    void showChoiceList(bool on);
    void setPartner(const Person &p);

    RecordEditing::Steps savingSteps();
    bool readyToWrite();
    void writeTiedColumns();
    // Whether to save although the record's lessons overlap those of another record of its
    // teacher or student (asks; true when none do).
    bool clashesAccepted();

    TDM &m_dm;
    RecordEditing m_editing;
    Tselecttime_form *m_lessonTimes = nullptr;
    TeachingSideSource m_sideSource;
    NameListModel *m_studentNames;
    NameListModel *m_teacherNames;
    TeachingSide m_side = TeachingSide::Students;
    Person m_partner;
    Person m_preset;
    QString m_lookedUpName; // the name the found partner / the pending choice belongs to
    bool m_choicePending = false;
    QList<Person> m_candidates;
};

} // namespace tavimor
