/*
 * Shows the counts that supplyAndDemand computes from the data module's records, per subject and
 * weekday. refresh recomputes m_result, refills the subject box with its signal blocked, fills the
 * subject × weekday grid, then draws the chosen subject's chart once. Changing the subject reruns
 * showSubject, which rebuilds the chart from m_result alone. The export buttons ask for a file
 * name and either save a grab of the chart view as PNG or write m_result as CSV, reporting a file
 * that cannot be opened or saved through the message service.
 */
#include "supplydemand_form.h"

#include "command.h"
#include "dm.h"
#include "look.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// The grid header, the chart's category axis and the CSV rows all use these names, indexed by the
// same day number as the demand and supply arrays.
const QStringList &dayNames()
{
    static const QStringList names{u"星期天"_s, u"星期一"_s, u"星期二"_s, u"星期三"_s,
                                   u"星期四"_s, u"星期五"_s, u"星期六"_s};
    return names;
}

// Shortfall in red, the deeper the larger; enough tutors in green; nothing wanted nor offered white.
QColor gapColour(int demand, int supply)
{
    if (demand == 0 && supply == 0)
        return Qt::white;
    if (demand <= supply)
        return QColor(214, 239, 214);
    // Reached only when demand exceeds supply. For demand 10 and supply 4, share is 0.6 and fade
    // is int(200 × 0.4) = 80, giving (255, 120, 120). Supply 0 gives fade 0 and the deepest red
    // (255, 40, 40); supply 9 gives fade 180 and a pale (255, 220, 220).
    const double share = double(demand - supply) / double(demand);
    const int fade = int(200 * (1.0 - share));
    return QColor(255, 40 + fade, 40 + fade);
}

QString csvField(const QString &s)
{
    // A field holding a comma, quote or newline is wrapped in quotes with inner quotes doubled, so
    // a"b is written as "a""b". Only subject names go through this.
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n'))
        return s;
    return u'"' + QString(s).replace(u"\""_s, u"\"\""_s) + u'"';
}

} // namespace

Tsupplydemand_form::Tsupplydemand_form(TDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dm(dm), m_chart(new QChart)
{
    setObjectName(u"supplydemand_form"_s);
    setWindowTitle(u"供需分析"_s);
    setFont(songFont(9));
    setModal(true);
    createControls();
    layOutControls();
    MessageService *messages = dm.Message1;
    // Turns a member handler into a slot that runs it inside runCommand with the message service
    // captured at construction.
    auto command = [this, messages](void (Tsupplydemand_form::*handler)()) {
        return [this, messages, handler] { runCommand(messages, [this, handler] { (this->*handler)(); }); };
    };
    // Fires on every index change, including clear and addItems, which is why refresh blocks it
    // while repopulating.
    connect(subject_cb, &QComboBox::currentIndexChanged, this, command(&Tsupplydemand_form::showSubject));
    connect(chart_button, &QPushButton::clicked, this, command(&Tsupplydemand_form::chooseChartFile));
    connect(table_button, &QPushButton::clicked, this, command(&Tsupplydemand_form::chooseTableFile));
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);
    resize(980, 640);
}

void Tsupplydemand_form::createControls()
{
    subject_cb = new QComboBox(this);
    subject_cb->setObjectName(u"subject_cb"_s);
    subject_cb->setMinimumContentsLength(8);
    m_chart->setTitle(u"每周各天：想学而没有老师的学生 与 能教的老师"_s);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    chart_view = new QChartView(m_chart, this);
    chart_view->setObjectName(u"chart_view"_s);
    chart_view->setRenderHint(QPainter::Antialiasing);
    chart_view->setMinimumHeight(260);
    gap_grid = new QTableWidget(0, 7, this);
    gap_grid->setObjectName(u"gap_grid"_s);
    gap_grid->setHorizontalHeaderLabels(dayNames());
    gap_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gap_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    gap_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    gap_grid->verticalHeader()->setDefaultSectionSize(22);
    gap_grid->setToolTip(u"每格：需求（学生）/ 供给（老师）；红色表示老师不够，颜色越深缺口越大"_s);
    note_label = new QLabel(this);
    note_label->setObjectName(u"note_label"_s);
    chart_button = new QPushButton(u"导出图表"_s, this);
    chart_button->setObjectName(u"chart_button"_s);
    table_button = new QPushButton(u"导出表格"_s, this);
    table_button->setObjectName(u"table_button"_s);
    close_button = new QPushButton(u"&C关闭"_s, this);
    close_button->setObjectName(u"close_button"_s);
    // Keeps these buttons from becoming the dialog's default button when they take focus.
    for (QPushButton *b : {chart_button, table_button, close_button})
        b->setAutoDefault(false);
}

void Tsupplydemand_form::layOutControls()
{
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(u"科目:"_s, this);
    label->setBuddy(subject_cb);
    top->addWidget(label);
    top->addWidget(subject_cb);
    top->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(note_label, 1);
    buttons->addWidget(chart_button);
    buttons->addWidget(table_button);
    buttons->addWidget(close_button);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->addLayout(top);
    // The chart gets three parts of the spare height for the grid's two.
    v->addWidget(chart_view, 3);
    v->addWidget(gap_grid, 2);
    v->addLayout(buttons);
}

void Tsupplydemand_form::refresh()
{
    // The destructor of Restore puts the cursor back on every way out of refresh, including an
    // exception from supplyAndDemand.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    m_result = supplyAndDemand(m_dm.jiajiao_adoc());
    // Kept so the same subject stays chosen after the box is refilled. findText returns -1 when
    // the subject is gone, and std::max turns that into the first entry.
    const QString chosen = subject_cb->currentText();
    {
        // Without the blocker, showSubject would run on each clear and add. It runs once below,
        // after the grid is filled.
        const QSignalBlocker block(subject_cb);
        subject_cb->clear();
        subject_cb->addItems(m_result.subjects.keys());
        subject_cb->setCurrentIndex(std::max(0, subject_cb->findText(chosen)));
    }
    note_label->setText(u"辅导时间无法识别的学生 %1 人，可教学时间无法识别的老师 %2 人（未计入）"_s
                            .arg(m_result.unreadStudents)
                            .arg(m_result.unreadTeachers));
    fillGrid();
    showSubject();
}

void Tsupplydemand_form::fillGrid()
{
    const QStringList subjects = m_result.subjects.keys();
    gap_grid->setRowCount(int(subjects.size()));
    gap_grid->setVerticalHeaderLabels(subjects);
    for (int row = 0; row < subjects.size(); ++row) {
        const SubjectWeek &w = m_result.subjects.value(subjects.at(row));
        for (int day = 0; day < 7; ++day) {
            const int demand = w.demand[std::size_t(day)], supply = w.supply[std::size_t(day)];
            // Each cell reads demand / supply, for example "3 / 1", coloured by gapColour.
            auto *item = new QTableWidgetItem(QString::number(demand) + u" / "_s + QString::number(supply));
            item->setTextAlignment(Qt::AlignCenter);
            item->setBackground(gapColour(demand, supply));
            gap_grid->setItem(row, day, item);
        }
    }
}

void Tsupplydemand_form::showSubject()
{
    // Both the series and the axes are removed, so each call starts from an empty chart and axes
    // do not pile up across subject changes.
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes())
        m_chart->removeAxis(axis);
    const QString subject = subject_cb->currentText();
    if (subject.isEmpty())
        return;
    const SubjectWeek w = m_result.subjects.value(subject);
    auto *demand = new QBarSet(u"想学的学生（无授课记录）"_s);
    auto *supply = new QBarSet(u"能教的老师"_s);
    demand->setColor(QColor(214, 69, 65));
    supply->setColor(QColor(76, 140, 74));
    // Starting at 1 keeps the value axis from being 0 to 0 when every count is zero.
    // applyNiceNumbers then rounds the upper end to a tick-friendly value.
    int top = 1;
    for (int day = 0; day < 7; ++day) {
        *demand << w.demand[std::size_t(day)];
        *supply << w.supply[std::size_t(day)];
        top = std::max({top, w.demand[std::size_t(day)], w.supply[std::size_t(day)]});
    }
    auto *series = new QBarSeries;
    series->append(demand);
    series->append(supply);
    m_chart->addSeries(series);
    auto *days = new QBarCategoryAxis;
    days->append(dayNames());
    auto *counts = new QValueAxis;
    counts->setRange(0, top);
    counts->applyNiceNumbers(); // whole-number ticks
    counts->setLabelFormat(u"%d"_s);
    m_chart->addAxis(days, Qt::AlignBottom);
    m_chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(days);
    series->attachAxis(counts);
    m_chart->setTitle(subject + u"：每周各天的需求与供给"_s);
}

bool Tsupplydemand_form::exportChart(const QString &file)
{
    // The view is grabbed as it currently appears on screen, at its current widget size.
    if (chart_view->grab().save(file, "PNG"))
        return true;
    m_dm.Message1->messageBox(u"无法写入文件 "_s + file + u" !"_s, MessageService::Kind::Error,
                              MessageService::Buttons::Ok);
    return false;
}

bool Tsupplydemand_form::exportTable(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_dm.Message1->messageBox(u"无法写入文件 "_s + file + u" !"_s, MessageService::Kind::Error,
                                  MessageService::Buttons::Ok);
        return false;
    }
    QTextStream out(&f);
    out.setGenerateByteOrderMark(true); // so that spreadsheet programs read the Chinese text as UTF-8
    out << u"科目,星期,需求（学生）,供给（老师）,缺口\n"_s;
    // Seven lines per subject. A negative gap is written as 0.
    for (auto it = m_result.subjects.cbegin(); it != m_result.subjects.cend(); ++it)
        for (int day = 0; day < 7; ++day)
            out << csvField(it.key()) << u',' << dayNames().at(day) << u',' << it->demand[std::size_t(day)]
                << u',' << it->supply[std::size_t(day)] << u',' << std::max(0, it->gap(day)) << u'\n';
    out.flush();
    // Checked after flush, so an error writing the buffered text also makes this false.
    return f.error() == QFileDevice::NoError;
}

void Tsupplydemand_form::chooseChartFile()
{
    const QString file =
        QFileDialog::getSaveFileName(this, u"导出图表"_s, u"供需分析.png"_s, u"PNG 图片 (*.png)"_s);
    // An empty name means the dialog was cancelled. The boolean result is not needed here, because
    // a failure has already been reported.
    if (!file.isEmpty())
        exportChart(file);
}

void Tsupplydemand_form::chooseTableFile()
{
    const QString file =
        QFileDialog::getSaveFileName(this, u"导出表格"_s, u"供需分析.csv"_s, u"CSV 表格 (*.csv)"_s);
    if (!file.isEmpty())
        exportTable(file);
}

} // namespace tavimor
