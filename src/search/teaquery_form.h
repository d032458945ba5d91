#pragma once

#include "searchdialog.h"

namespace tavimor
{

class DBEdit;
class DBMemo;
class Tselectcourse_form;
class Tselectduixiang_form;
class Tselecttime_form;

// The teacher search: twenty criteria about a teacher turned into one filter on the teacher
// register tea_table. The criteria are cleared after a search; "&E退出" keeps them for the next
// opening (the pickers are unticked at every showing).
class Tteaquery_form : public SearchDialog
{
    Q_OBJECT
public:
    explicit Tteaquery_form(TDM &dm);
    // The pop-ups this dialog opens (created before it at start-up).
    void setChoices(Tselectcourse_form *subjects, Tselectduixiang_form *targets,
                    Tselecttime_form *lessonTimes);

    QLineEdit *name_edit;
    QComboBox *sex_cb;
    DBDatePicker *borth_dtp;
    QComboBox *hometown_cb;
    QLineEdit *school_edit;
    QComboBox *grade_cb;
    QComboBox *zhuanye_cb;
    QLineEdit *aihao_edit;
    QLineEdit *idnumber_edit;
    DBDatePicker *meettime_dtp;
    QLineEdit *address_edit;
    QLineEdit *tel_edit;
    QLineEdit *mobile_edit;
    QLineEdit *email_edit;
    QLineEdit *oicq_edit;
    DBEdit *subject_edit;
    DBMemo *teachduixiang_memo; // Enter starts a new line here
    DBMemo *teachtime_memo;     // and here
    DBDatePicker *inputbegin_dtp;
    DBDatePicker *inputend_dtp;

    QString filterText() const override;

public slots:
    void fillLists() override;
    void setblank() override;
    void exitSearch() override; // closes; the criteria stay
    void chooseSubjects();      // double-click on the subjects
    void chooseTargets();       // double-click on the teaching targets
    void chooseLessonTimes();   // double-click on the available times

private:
    void createControls();
    void layOutControls();
    void connectChoices();

    Tselectcourse_form *m_subjects = nullptr;
    Tselectduixiang_form *m_targets = nullptr;
    Tselecttime_form *m_lessonTimes = nullptr;
};

} // namespace tavimor
