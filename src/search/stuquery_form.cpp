/*
 * Implements the student search dialog. It creates its criteria controls, places them in rows on
 * the shared frame, and turns their current contents into a filter on the student register. The
 * constructor's order matters: the controls must exist before layOutControls places them, and
 * finishLayout comes last. The subject and lesson-time fields are filled by choice dialogs opened
 * on double-click, and setChoices supplies those dialogs.
 */
#include "stuquery_form.h"

#include "command.h"
#include "dbcontrols.h"
#include "dm.h"
#include "fieldlook.h"
#include "lookuplist.h"
#include "searchfilter.h"
#include "selectcourse_form.h"
#include "selecttime_form.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

Tstuquery_form::Tstuquery_form(TDM &dm)
    : SearchDialog(dm, dm.stu_table, u"stuquery_form"_s, u"学生客户查询"_s, u"[数据查询]-学生信息查询"_s)
{
    createControls();
    layOutControls();
    finishLayout();
    MessageService *messages = dm.Message1;
    // Double-clicks go through runCommand, like the buttons do.
    connect(subject_edit, &DBEdit::doubleClicked, this,
            [this, messages] { runCommand(messages, [this] { chooseSubjects(); }); });
    connect(teachtime_edit, &DBEdit::doubleClicked, this,
            [this, messages] { runCommand(messages, [this] { chooseLessonTimes(); }); });
}

void Tstuquery_form::setChoices(Tselectcourse_form *subjects, Tselecttime_form *lessonTimes)
{
    // Kept as given. The double-click handlers call through these pointers, so this must run
    // before either field is double-clicked.
    m_subjects = subjects;
    m_lessonTimes = lessonTimes;
}

void Tstuquery_form::createControls()
{
    name_edit = lineEdit(u"name_edit"_s);
    // Sex has fixed items. Grade starts empty and is filled at each showing. Price request gets no
    // items here or in fillLists, so it only takes typed text.
    sex_cb = listBox(u"sex_cb"_s, {u"男"_s, u"女"_s});
    school_edit = lineEdit(u"school_edit"_s);
    grade_cb = listBox(u"grade_cb"_s);
    father_edit = lineEdit(u"father_edit"_s);
    mother_edit = lineEdit(u"mother_edit"_s);
    address_edit = lineEdit(u"address_edit"_s);
    tel_edit = lineEdit(u"tel_edit"_s);
    mobile_edit = lineEdit(u"mobile_edit"_s);
    // Made as DBEdit rather than through lineEdit, since only DBEdit has the doubleClicked signal.
    // They gain a parent when addWide puts them into the grid.
    subject_edit = new DBEdit;
    subject_edit->setObjectName(u"subject_edit"_s);
    teachtime_edit = new DBEdit;
    teachtime_edit->setObjectName(u"teachtime_edit"_s);
    teacherrequest_memo = lineEdit(u"teacherrequest_memo"_s);
    pricerequest_cb = listBox(u"pricerequest_cb"_s);
    xieyi_edit = lineEdit(u"xieyi_edit"_s);
    feiyong_edit = lineEdit(u"feiyong_edit"_s);
    aihao_edit = lineEdit(u"aihao_edit"_s);
    tuiguangyuan_edit = lineEdit(u"tuiguangyuan_edit"_s);
    guwen_edit = lineEdit(u"guwen_edit"_s);
    inputbegin_dtp = datePicker(u"inputbegin_dtp"_s);
    inputend_dtp = datePicker(u"inputend_dtp"_s);

    setDoubleClickField(subject_edit);
    setDoubleClickField(teachtime_edit);
    // tel_editKeyPress, mobile_editKeyPress, feiyong_editKeyPress: the shared digits-only filter.
    for (QWidget *w : {tel_edit, mobile_edit, feiyong_edit})
        DigitsOnlyFilter::install(w);
}

void Tstuquery_form::layOutControls()
{
    addPair(u"姓    名:"_s, name_edit, u"性    别:"_s, sex_cb);
    addPair(u"学    校:"_s, school_edit, u"年    级:"_s, grade_cb);
    addPair(u"父亲姓名:"_s, father_edit, u"母亲姓名:"_s, mother_edit);
    addWide(u"家庭地址:"_s, address_edit);
    addPair(u"联系电话:"_s, tel_edit, u"手机号码:"_s, mobile_edit);
    addWide(u"授课科目:"_s, subject_edit);
    addWide(u"授课时间:"_s, teachtime_edit);
    addWide(u"教师要求:"_s, teacherrequest_memo);
    addPair(u"价格要求:"_s, pricerequest_cb, u"协    议:"_s, xieyi_edit);
    addPair(u"费    用:"_s, feiyong_edit, u"爱    好:"_s, aihao_edit);
    addPair(u"推 广 员:"_s, tuiguangyuan_edit, u"顾    问:"_s, guwen_edit);
    // The two pickers bound the registration date, with "至" between them.
    addPair(u"登记日期:"_s, inputbegin_dtp, u"至"_s, inputend_dtp);
}

QString Tstuquery_form::filterText() const
{
    // The order of the fragments is the order of the criteria in the filter text.
    SearchFilter f;
    // If the name is "王" and the sex "女", the filter starts 学生姓名 like '%王%' and 性别 like '%女%'.
    // Empty criteria add nothing.
    f.like(u"学生姓名"_s, name_edit->text());
    f.like(u"性别"_s, sex_cb->currentText());
    f.like(u"学校"_s, school_edit->text());
    f.like(u"年级"_s, grade_cb->currentText());
    f.like(u"家庭住址"_s, address_edit->text());
    f.like(u"联系电话"_s, tel_edit->text());
    f.like(u"手机号码"_s, mobile_edit->text());
    f.like(u"老师要求"_s, teacherrequest_memo->text());
    f.like(u"价格要求"_s, pricerequest_cb->currentText());
    f.like(u"协议"_s, xieyi_edit->text());
    // Fee is an exact match, so "300" does not find "3000".
    f.equals(u"费用"_s, feiyong_edit->text());
    f.like(u"推广员"_s, tuiguangyuan_edit->text());
    f.like(u"顾问"_s, guwen_edit->text());
    // Both bounds are strict. A row registered on either chosen day is left out, and the same day
    // in both pickers matches no rows.
    f.after(u"登记日期"_s, inputbegin_dtp->date());
    f.before(u"登记日期"_s, inputend_dtp->date());
    f.like(u"辅导科目"_s, subject_edit->text());
    f.like(u"辅导时间"_s, teachtime_edit->text());
    f.like(u"爱好"_s, aihao_edit->text());
    f.like(u"父亲姓名"_s, father_edit->text());
    f.like(u"母亲姓名"_s, mother_edit->text());
    return f.text();
}

void Tstuquery_form::fillLists()
{
    // The grade items come from the 学生年级 column of the grade table, read anew at each showing.
    refillKeepingText(grade_cb, lookupValues(dm().stugrade_table, u"学生年级"_s));
    untick({inputbegin_dtp, inputend_dtp});
}

void Tstuquery_form::setblank()
{
    // The pickers are not in this list; untick resets them below.
    clearTexts({name_edit, sex_cb, school_edit, grade_cb, address_edit, tel_edit, mobile_edit,
                teacherrequest_memo, pricerequest_cb, xieyi_edit, feiyong_edit, tuiguangyuan_edit, guwen_edit,
                subject_edit, teachtime_edit, father_edit, mother_edit, aihao_edit});
    untick({inputbegin_dtp, inputend_dtp});
}

void Tstuquery_form::exitSearch()
{
    // The criteria are emptied before the dialog closes as rejected; the register keeps the filter
    // it had.
    setblank();
    done(QDialog::Rejected);
}

void Tstuquery_form::chooseSubjects()
{
    // The list refilled from 课程 with its text emptied, caller 3, shown modally; the subject
    // goes after a "|".
    m_subjects->showFor(subjectCaller::studentSearch, subject_edit);
}

// The dialog is opened for the teachtime_edit field.
void Tstuquery_form::chooseLessonTimes()
{
    // Caller 4: the slot is appended with no separator.
    m_lessonTimes->showFor(timeCaller::studentSearch, teachtime_edit);
}

} // namespace tavimor
