#pragma once

#include "lessons.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace tavimor
{

// The small dialog of a lesson's change: "上课" at another start or length, "取消" (who and why)
// or "调课" (the new day, start and length). It only gathers the values; the timetable records
// them.
class Tlessonchange_form : public QDialog
{
    Q_OBJECT
public:
    explicit Tlessonchange_form(QWidget *parent = nullptr);

    // The fields of the kind (Held, Cancel or Move), filled from the lesson.
    void prepareFor(lessons::LessonChange::Kind kind, const lessons::Lesson &lesson);
    // The change as entered, for the lesson it was prepared for.
    lessons::LessonChange change() const;

    QLabel *lesson_label;
    QDateEdit *date_dtp;    // 调课: the new day
    QTimeEdit *start_edit;  // 开始时间
    QSpinBox *minutes_spin; // 时长（分钟）
    QComboBox *who_cb;      // 取消: 学生, 老师, 中心
    QLineEdit *reason_edit;
    QPushButton *ok_button;     // "&O确定"
    QPushButton *cancel_button; // "&C关闭"

private:
    QFormLayout *m_form;
    lessons::LessonChange::Kind m_kind = lessons::LessonChange::Kind::Held;
    lessons::Lesson m_lesson;
};

} // namespace tavimor
