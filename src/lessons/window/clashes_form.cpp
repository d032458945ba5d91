/*
 * Shows a list of clashes in a modal dialog. The constructor builds the count label, the
 * five-column grid and the close button. fill, called before exec, writes one row per clash and
 * the count above them. recordText gives the wording a teaching record has in these lists.
 */
#include "clashes_form.h"

#include "look.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor::lessons;

namespace tavimor
{

QString recordText(const RecordNames &r)
{
    // Student name and number, then teacher name and number, then the subject.
    return u"%1（%2）— %3（%4） %5"_s.arg(r.studentName, r.studentNumber, r.teacherName, r.teacherNumber,
                                          r.subject);
}

Tclashes_form::Tclashes_form(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"clashes_form"_s);
    setWindowTitle(u"排课冲突"_s);
    setFont(songFont(9));
    setModal(true);
    resize(760, 420);
    count_label = new QLabel(this);
    count_label->setObjectName(u"count_label"_s);
    clashes_grid = makeListGrid(u"clashes_grid"_s,
                                {u"星期"_s, u"时间"_s, u"同一"_s, u"授课记录"_s, u"授课记录"_s}, this);
    clashes_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    close_button = new QPushButton(u"&C关闭"_s, this);
    close_button->setObjectName(u"close_button"_s);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(count_label);
    layout->addWidget(clashes_grid);
    layout->addLayout(buttons);
}

void Tclashes_form::fill(const QList<Clash> &clashes)
{
    // An empty list still shows the grid, with no rows, under a line saying there are no clashes.
    count_label->setText(clashes.isEmpty() ? u"没有排课冲突。"_s
                                           : u"共 %1 处排课冲突："_s.arg(clashes.size()));
    clashes_grid->setRowCount(int(clashes.size()));
    for (int row = 0; row < clashes.size(); ++row) {
        const Clash &c = clashes.at(row);
        QStringList who;
        // When both flags are set both roles are joined with "、"; when neither is set the column
        // stays empty.
        if (c.sameTeacher)
            who << u"老师"_s;
        if (c.sameStudent)
            who << u"学生"_s;
        setListRow(clashes_grid, row,
                   {weekdayText(c.weekday), clockText(c.begin) + u'–' + clockText(c.end), who.join(u'、'),
                    recordText(c.a), recordText(c.b)});
    }
}

} // namespace tavimor
