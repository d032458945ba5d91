#pragma once

#include "searchdialog.h"

namespace tavimor
{

class DBEdit;
class Tselectcourse_form;
class Tselecttime_form;

// The student search: twenty criteria about a student turned into one filter on the student
// register stu_table. The criteria are cleared after every search and on "&E退出", so every
// opening starts empty.
class Tstuquery_form : public SearchDialog
{
    Q_OBJECT
public:
    explicit Tstuquery_form(TDM &dm);
    // The pop-ups this dialog opens (created before it at start-up).
    void setChoices(Tselectcourse_form *subjects, Tselecttime_form *lessonTimes);

    QLineEdit *name_edit;
    QComboBox *sex_cb;
    QLineEdit *school_edit;
    QComboBox *grade_cb;
    QLineEdit *father_edit;
    QLineEdit *mother_edit;
    QLineEdit *address_edit;
    QLineEdit *tel_edit;
    QLineEdit *mobile_edit;
    DBEdit *subject_edit;
    DBEdit *teachtime_edit;
    QLineEdit *teacherrequest_memo; // one line, despite its name
    QComboBox *pricerequest_cb;
    QLineEdit *xieyi_edit;
    QLineEdit *feiyong_edit;
    QLineEdit *aihao_edit;
    QLineEdit *tuiguangyuan_edit;
    QLineEdit *guwen_edit;
    DBDatePicker *inputbegin_dtp;
    DBDatePicker *inputend_dtp;

    QString filterText() const override;

public slots:
    void fillLists() override;
    void setblank() override;
    void exitSearch() override; // clears, then closes
    void chooseSubjects();      // double-click on the subjects
    void chooseLessonTimes();   // double-click on the lesson times

private:
    void createControls();
    void layOutControls();

    Tselectcourse_form *m_subjects = nullptr;
    Tselecttime_form *m_lessonTimes = nullptr;
};

} // namespace tavimor
