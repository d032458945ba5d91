#pragma once

#include "lessons.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tavimor
{

// "排课冲突": every pair of teaching records of one teacher or one student whose weekly lessons
// overlap on days when both plan lessons: the weekday, the minutes both take, who is booked
// twice, and the two records. Read only.
class Tclashes_form : public QDialog
{
    Q_OBJECT
public:
    explicit Tclashes_form(QWidget *parent = nullptr);

    // Fills the list (not shown yet).
    void fill(const QList<lessons::Clash> &clashes);

    QLabel *count_label;
    QTableWidget *clashes_grid;
    QPushButton *close_button; // "&C关闭"
};

// "学生1（1）— 老师7（7） 数学": a teaching record as the lists name it.
QString recordText(const lessons::RecordNames &r);

} // namespace tavimor
