/*
 * Gathers the new values of one lesson change in a small modal dialog. prepareFor must run before
 * each exec. It keeps the kind and the lesson, shows only the rows that kind uses and resets every
 * field from the lesson, so nothing from an earlier use carries over. After the dialog is
 * accepted, change() builds a LessonChange keyed by the lesson's record and planned date and
 * start, filled from the fields of that kind.
 */
#include "lessonchange_form.h"

#include "look.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor::lessons;

namespace tavimor
{

Tlessonchange_form::Tlessonchange_form(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"lessonchange_form"_s);
    setFont(songFont(9));
    setModal(true);
    lesson_label = new QLabel(this);
    lesson_label->setObjectName(u"lesson_label"_s);
    date_dtp = new QDateEdit(this);
    date_dtp->setObjectName(u"date_dtp"_s);
    date_dtp->setCalendarPopup(true);
    date_dtp->setDisplayFormat(u"yyyy-MM-dd"_s);
    start_edit = new QTimeEdit(this);
    start_edit->setObjectName(u"start_edit"_s);
    start_edit->setDisplayFormat(u"HH:mm"_s);
    minutes_spin = new QSpinBox(this);
    minutes_spin->setObjectName(u"minutes_spin"_s);
    // Lengths run from 5 minutes to a full day, in steps of a quarter hour.
    minutes_spin->setRange(5, 24 * 60);
    minutes_spin->setSingleStep(15);
    minutes_spin->setSuffix(u" 分钟"_s);
    who_cb = new QComboBox(this);
    who_cb->setObjectName(u"who_cb"_s);
    who_cb->addItems(cancelledByChoices());
    reason_edit = new QLineEdit(this);
    reason_edit->setObjectName(u"reason_edit"_s);
    ok_button = new QPushButton(u"&O确定"_s, this);
    ok_button->setObjectName(u"ok_button"_s);
    ok_button->setDefault(true);
    cancel_button = new QPushButton(u"&C关闭"_s, this);
    cancel_button->setObjectName(u"cancel_button"_s);

    // Kept as a member so prepareFor can hide and show rows by their field widget.
    m_form = new QFormLayout;
    m_form->addRow(u"调到:"_s, date_dtp);
    m_form->addRow(u"开始时间:"_s, start_edit);
    m_form->addRow(u"时长:"_s, minutes_spin);
    m_form->addRow(u"取消方:"_s, who_cb);
    m_form->addRow(u"原因:"_s, reason_edit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lesson_label);
    layout->addLayout(m_form);
    layout->addLayout(buttons);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

void Tlessonchange_form::prepareFor(LessonChange::Kind kind, const Lesson &lesson)
{
    m_kind = kind;
    m_lesson = lesson;
    using Kind = LessonChange::Kind;
    // Every kind other than Cancel and Move, Undo included, gets the "上课" title.
    setWindowTitle(kind == Kind::Cancel ? u"取消"_s : kind == Kind::Move ? u"调课"_s : u"上课"_s);
    lesson_label->setText(u"%1 %2 %3–%4  %5  学生 %6  老师 %7"_s.arg(
        lesson.date.toString(u"yyyy-MM-dd"_s), weekdayText(weekdayOf(lesson.date)), clockText(lesson.start),
        clockText(lesson.end()), lesson.record.subject, lesson.record.studentName,
        lesson.record.teacherName));
    // Move shows the date, start and length; Held shows the start and length; Cancel shows who
    // cancelled and why.
    m_form->setRowVisible(date_dtp, kind == Kind::Move);
    m_form->setRowVisible(start_edit, kind != Kind::Cancel);
    m_form->setRowVisible(minutes_spin, kind != Kind::Cancel);
    m_form->setRowVisible(who_cb, kind == Kind::Cancel);
    m_form->setRowVisible(reason_edit, kind == Kind::Cancel);
    date_dtp->setDate(lesson.date);
    // Minutes since midnight become a QTime. The hour is taken modulo 24, so a start of 1470
    // minutes shows as 00:30 rather than an invalid time.
    start_edit->setTime(QTime(lesson.start / 60 % 24, lesson.start % 60));
    minutes_spin->setValue(lesson.minutes);
    // The cancelling party goes back to the first choice and the reason is emptied every time.
    who_cb->setCurrentIndex(0);
    reason_edit->clear();
    // Resizes after rows are hidden or shown, so the dialog fits the kind.
    adjustSize();
}

LessonChange Tlessonchange_form::change() const
{
    LessonChange c;
    c.kind = m_kind;
    c.recordId = m_lesson.record.recordId;
    // The key is the planned slot, not the current one, so a lesson that has already been moved is
    // still found by where it was planned.
    c.plannedDate = m_lesson.plannedDate;
    c.plannedStart = m_lesson.plannedStart;
    switch (m_kind) {
    case LessonChange::Kind::Move:
        c.toDate = date_dtp->date();
        // A move falls through so that it also takes the start and the length.
        [[fallthrough]];
    case LessonChange::Kind::Held:
        // The start in minutes since midnight: 09:45 gives 585.
        c.start = start_edit->time().hour() * 60 + start_edit->time().minute();
        c.minutes = minutes_spin->value();
        break;
    case LessonChange::Kind::Cancel:
        c.cancelledBy = who_cb->currentText();
        c.reason = reason_edit->text();
        break;
    // Undo carries only the key.
    case LessonChange::Kind::Undo:
        break;
    }
    return c;
}

} // namespace tavimor
