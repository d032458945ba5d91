/*
 * Builds the teacher search dialog: twenty criteria widgets are created, laid out in labelled
 * pairs and, on a search, read in a fixed order into one SearchFilter over the teacher register.
 * The constructor's steps run in order because the layout places the widgets createControls made
 * and connectChoices wires the subject and memo widgets. The three pick-lists come from
 * setChoices, which must be called before any double-click reaches a choose slot, since those
 * slots use the pointers unchecked.
 */
#include "teaquery_form.h"

#include "command.h"
#include "dbcontrols.h"
#include "dm.h"
#include "fieldlook.h"
#include "lookuplist.h"
#include "searchfilter.h"
#include "selectcourse_form.h"
#include "selectduixiang_form.h"
#include "selecttime_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// Builds the two multi-line criteria boxes: 60 px high, with a permanent vertical scroll bar, and
// Tab moves on to the next field instead of typing a tab.
DBMemo *criterionMemo(const QString &name)
{
    auto *m = new DBMemo;
    m->setObjectName(name);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setTabChangesFocus(true);
    m->setFixedHeight(60);
    return m;
}

} // namespace

Tteaquery_form::Tteaquery_form(TDM &dm)
    : SearchDialog(dm, dm.tea_table, u"teaquery_form"_s, u"老师信息查询"_s, u"[信息查询]-老师信息查询"_s)
{
    // createControls must come first: layOutControls, finishLayout and connectChoices all use the
    // widgets it makes.
    createControls();
    layOutControls();
    finishLayout();
    connectChoices();
}

void Tteaquery_form::setChoices(Tselectcourse_form *subjects, Tselectduixiang_form *targets,
                                Tselecttime_form *lessonTimes)
{
    m_subjects = subjects;
    m_targets = targets;
    m_lessonTimes = lessonTimes;
}

void Tteaquery_form::createControls()
{
    name_edit = lineEdit(u"name_edit"_s);
    // Only sex_cb gets fixed entries here; the grade, home-town and major lists are filled from
    // lookup tables by fillLists.
    sex_cb = listBox(u"sex_cb"_s, {u"男"_s, u"女"_s});
    borth_dtp = datePicker(u"borth_dtp"_s);
    hometown_cb = listBox(u"hometown_cb"_s);
    school_edit = lineEdit(u"school_edit"_s);
    grade_cb = listBox(u"grade_cb"_s);
    zhuanye_cb = listBox(u"zhuanye_cb"_s);
    aihao_edit = lineEdit(u"aihao_edit"_s);
    idnumber_edit = lineEdit(u"idnumber_edit"_s);
    meettime_dtp = datePicker(u"meettime_dtp"_s);
    address_edit = lineEdit(u"address_edit"_s);
    tel_edit = lineEdit(u"tel_edit"_s);
    mobile_edit = lineEdit(u"mobile_edit"_s);
    email_edit = lineEdit(u"email_edit"_s);
    oicq_edit = lineEdit(u"oicq_edit"_s);
    subject_edit = new DBEdit;
    subject_edit->setObjectName(u"subject_edit"_s);
    teachduixiang_memo = criterionMemo(u"teachduixiang_memo"_s);
    teachtime_memo = criterionMemo(u"teachtime_memo"_s);
    inputbegin_dtp = datePicker(u"inputbegin_dtp"_s);
    inputend_dtp = datePicker(u"inputend_dtp"_s);

    // The casts give the braced list one element type, QWidget *, since the three widgets are of
    // different classes.
    for (QWidget *w : {static_cast<QWidget *>(subject_edit), static_cast<QWidget *>(teachduixiang_memo),
                       static_cast<QWidget *>(teachtime_memo)})
        setDoubleClickField(w);
    // oicq_editKeyPress, the one handler of the phone, mobile, ID-number and QQ boxes.
    for (QWidget *w : {tel_edit, mobile_edit, idnumber_edit, oicq_edit})
        DigitsOnlyFilter::install(w);
}

void Tteaquery_form::layOutControls()
{
    addPair(u"姓    名:"_s, name_edit, u"性    别:"_s, sex_cb);
    addPair(u"出生年月:"_s, borth_dtp, u"籍    贯:"_s, hometown_cb);
    addPair(u"学    校:"_s, school_edit, u"年    级:"_s, grade_cb);
    addPair(u"专    业:"_s, zhuanye_cb, u"爱    好:"_s, aihao_edit);
    addPair(u"身份证号:"_s, idnumber_edit, u"面试时间:"_s, meettime_dtp);
    addWide(u"现居地址:"_s, address_edit);
    addPair(u"现居电话:"_s, tel_edit, u"手机号码:"_s, mobile_edit);
    addPair(u"电子邮件:"_s, email_edit, u"O I C Q :"_s, oicq_edit);
    addWide(u"擅长科目:"_s, subject_edit);
    // "可授课时间" is written down the side of its box, one character a line.
    addPair(u"授课对象:"_s, teachduixiang_memo, u"可\n授\n课\n时\n间"_s, teachtime_memo);
    addPair(u"登记日期:"_s, inputbegin_dtp, u"至"_s, inputend_dtp);
}

void Tteaquery_form::connectChoices()
{
    MessageService *messages = dm().Message1;
    // Builds one slot per handler, so each double-click runs its choose method inside runCommand
    // with the data module's Message1 instead of calling it directly.
    auto command = [this, messages](void (Tteaquery_form::*handler)()) {
        return [this, messages, handler] { runCommand(messages, [this, handler] { (this->*handler)(); }); };
    };
    connect(subject_edit, &DBEdit::doubleClicked, this, command(&Tteaquery_form::chooseSubjects));
    connect(teachduixiang_memo, &DBMemo::doubleClicked, this, command(&Tteaquery_form::chooseTargets));
    connect(teachtime_memo, &DBMemo::doubleClicked, this, command(&Tteaquery_form::chooseLessonTimes));
}

QString Tteaquery_form::filterText() const
{
    // The order of the fragments is the order of the criteria in the filter text.
    SearchFilter f;
    // Most labels and column names differ, e.g. school_edit is matched against 院校, and
    // teachtime_memo against 可教学时间.
    f.like(u"姓名"_s, name_edit->text());
    f.like(u"性别"_s, sex_cb->currentText());
    f.like(u"院校"_s, school_edit->text());
    f.like(u"专业"_s, zhuanye_cb->currentText());
    f.like(u"年级"_s, grade_cb->currentText());
    f.like(u"现居地址"_s, address_edit->text());
    f.like(u"现居电话"_s, tel_edit->text());
    f.like(u"身份证号"_s, idnumber_edit->text());
    f.like(u"手机"_s, mobile_edit->text());
    f.like(u"籍贯"_s, hometown_cb->currentText());
    // Birth and interview dates use sameDay, while the register date uses the picker pair as the
    // two ends of a range.
    f.sameDay(u"出生年月"_s, borth_dtp->date());
    f.sameDay(u"面试时间"_s, meettime_dtp->date());
    f.like(u"电子邮件"_s, email_edit->text());
    f.like(u"QQ号码"_s, oicq_edit->text());
    f.like(u"擅长科目"_s, subject_edit->text());
    // toPlainText passes the whole memo, line breaks included, as one value.
    f.like(u"可教学时间"_s, teachtime_memo->toPlainText());
    f.like(u"可以教授的对象"_s, teachduixiang_memo->toPlainText());
    f.like(u"爱好"_s, aihao_edit->text());
    f.after(u"登记日期"_s, inputbegin_dtp->date());
    f.before(u"登记日期"_s, inputend_dtp->date());
    return f.text();
}

void Tteaquery_form::fillLists()
{
    // Each list is rebuilt from its lookup table while the text already in the box is kept.
    refillKeepingText(grade_cb, lookupValues(dm().teagrade_table, u"年级"_s));
    refillKeepingText(hometown_cb, lookupValues(dm().province_table, u"省份"_s));
    refillKeepingText(zhuanye_cb, lookupValues(dm().zhuanye_table, u"专业"_s));
    untick({borth_dtp, meettime_dtp, inputbegin_dtp, inputend_dtp});
}

void Tteaquery_form::setblank()
{
    // sex_cb and the other lists are cleared along with the text boxes and memos, so no criterion
    // carries over into the next search.
    clearTexts({name_edit, sex_cb, hometown_cb, school_edit, grade_cb, zhuanye_cb, aihao_edit, idnumber_edit,
                address_edit, tel_edit, mobile_edit, email_edit, oicq_edit, subject_edit, teachduixiang_memo,
                teachtime_memo});
    untick({borth_dtp, meettime_dtp, inputbegin_dtp, inputend_dtp});
}

void Tteaquery_form::exitSearch()
{
    // Only closes; unlike setblank, nothing is cleared here, so the next opening shows the same
    // criteria.
    done(QDialog::Rejected);
}

void Tteaquery_form::chooseSubjects()
{
    // The list refilled from 课程 with its text emptied, caller 2; the subject goes after a "|".
    m_subjects->showFor(subjectCaller::teacherSearch, subject_edit);
}

void Tteaquery_form::chooseTargets()
{
    // The list refilled from 授课对象 with nothing chosen, caller 1; the target as a new line.
    m_targets->showFor(targetCaller::teacherSearch, teachduixiang_memo);
}

void Tteaquery_form::chooseLessonTimes()
{
    // Caller 2: the slot as a new line.
    m_lessonTimes->showFor(timeCaller::teacherSearch, teachtime_memo);
}

} // namespace tavimor
