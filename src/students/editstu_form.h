#pragma once

#include "recordediting.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavimor {

class DBComboBox;
class DBCurrencyEdit;
class DBDatePicker;
class DBEdit;
class DBMemo;
class DBRadioGroup;
class TDM;
class Tselectcourse_form;
class Tselecttime_form;

// The student editor: adds, changes and shows one row of 客户资料表 directly in the register
// cursor stu_table (through the data module's stu_ds). The opener starts the row (insert), puts
// it into edit state or leaves it browsing, calls prepareForAdd/Change/View and shows the editor
// modally. It opens the subject and lesson-time pop-ups.
class Teditstu_form : public QDialog
{
    Q_OBJECT
public:
    explicit Teditstu_form(TDM &dm);
    // The pop-ups this editor opens (created after it at start-up).
    void setChoices(Tselectcourse_form *subjects, Tselecttime_form *lessonTimes);

    // --- header, panels, hint
    QLabel *Panel1;  // mode heading
    QFrame *Panel2;  // the field panel
    QLabel *Image1;  // decorative picture
    QLabel *Label16; // hint

    // --- data controls, in tab order
    DBEdit *name_dbedit;
    DBRadioGroup *sex_dbrg;
    DBEdit *school_dbedit;
    DBComboBox *grade_dbcb;
    DBEdit *aihao_dbedit;
    DBDatePicker *inputdate_dbedit;
    DBEdit *father_dbedit;
    DBComboBox *fatherlevel_dbcb;
    DBEdit *mother_dbedit;
    DBComboBox *motherlevel_dbcb;
    DBEdit *tel_dbedit;    // digits only
    DBEdit *mobile_dbedit; // digits only
    DBEdit *address_dbedit;
    DBEdit *subject_dbedit;   // double-click: subject pop-up
    DBMemo *teachtime_dbmemo; // double-click: time-slot pop-up
    DBMemo *score_dbmemo;
    DBMemo *request_dbmemo;
    DBEdit *laoshiyaoqiu_dbedit;
    DBComboBox *pricerequest_dbcb;
    DBEdit *xieyi_dbedit;
    DBCurrencyEdit *feiyong_dbedit;
    DBEdit *ziliao_dbedit;
    DBMemo *service_dbmemo;
    DBComboBox *tuiguangyuan_dbcb;
    DBComboBox *guwen_dbcb;

    // --- other controls, in tab order after the fields
    QPushButton *up_button;
    QPushButton *down_button;
    QPushButton *save_button;
    QPushButton *close_button;
    QCheckBox *lianxu_check;

    // The window side of the opener's add / change / view steps: title, heading, continuous-add
    // box, stepping and save buttons, the entry date (add), editable or read-only controls.
    void prepareForAdd();
    void prepareForChange();
    void prepareForView();

    // Every data control unchangeable / changeable again.
    void readonlyfunc();
    void notreadonlyfunc();

    // Add mode is the showing with the continuous-add box enabled.
    bool isAddMode() const;

    // --- handlers
    void fillLists();        // at every showing: the grade, consultant and promoter lists
    void save();             // "&S保存"
    void chooseSubject();    // double-click on the subjects
    void chooseLessonTime(); // double-click on the lesson times
    RecordEditing &editing() { return m_editing; }

    // The texts of the window.
    static const QString kRequiredMessage;
    static const QString kDuplicateQuestion;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setMode(const QString &title, const QString &heading, bool adding, bool viewing);
    void buildControls();
    void buildHeading(QVBoxLayout *outer);
    void createFields();
    void layOutFields();
    void buildSideColumn(QHBoxLayout *middle);
    void bindControls();
    void setTabOrders();
    RecordEditing::Steps savingSteps();
    bool requiredFilled() const;
    bool confirmNotDuplicate() const;
    bool growGradeList();
    void startNextRecord();
    void refillGrades();

    TDM &m_dm;
    RecordEditing m_editing;
    Tselectcourse_form *m_subjects = nullptr;
    Tselecttime_form *m_lessonTimes = nullptr;
    QString m_savedGrade;
};

} // namespace tavimor
