/*
 * A modal "收支汇总" dialog. prepare reads the owing families as of today once and fills their grid.
 * It then sets the month box with its signal blocked and calls refresh itself. refresh also runs
 * on every change of month: it reads the twelve months that end with the chosen one, writes that
 * month's figures and redraws the chart from m_months. Amounts stay as whole fen and become yuan
 * only for drawing the bars.
 */
#include "moneysummary_form.h"

#include "amount.h"
#include "dm.h"
#include "look.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor::money;

namespace tavimor
{

namespace
{

// The chosen month counts as one of these twelve.
constexpr int kMonths = 12;

// Yuan for the chart's scale (whole fen are what is kept; the bars only draw).
qreal yuan(qint64 fen)
{
    // For example, 30050 fen becomes 300.5 yuan.
    return qreal(fen) / 100;
}

} // namespace

Tmoneysummary_form::Tmoneysummary_form(TDM &dm, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_chart(new QChart)
{
    setObjectName(u"moneysummary_form"_s);
    setWindowTitle(u"收支汇总"_s);
    setFont(songFont(9));
    setModal(true);
    resize(900, 620);
    month_dtp = new QDateEdit(this);
    month_dtp->setObjectName(u"month_dtp"_s);
    month_dtp->setDisplayFormat(u"yyyy-MM"_s);
    month_dtp->setCalendarPopup(true);
    figures_label = new QLabel(this);
    figures_label->setObjectName(u"figures_label"_s);
    figures_label->setTextFormat(Qt::RichText);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    chart_view = new QChartView(m_chart, this);
    chart_view->setObjectName(u"chart_view"_s);
    chart_view->setRenderHint(QPainter::Antialiasing);
    chart_view->setMinimumHeight(260);
    owing_grid = makeListGrid(u"owing_grid"_s, {u"学生编号"_s, u"学生姓名"_s, u"欠费(元)"_s}, this);
    owing_grid->horizontalHeader()->setStretchLastSection(false);
    owing_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch); // all three share the width
    close_button = new QPushButton(u"&C关闭"_s, this);
    close_button->setObjectName(u"close_button"_s);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    // Each month picked reruns refresh; prepare blocks this signal while it sets the first month.
    connect(month_dtp, &QDateEdit::dateChanged, this, &Tmoneysummary_form::refresh);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"月份:"_s, this));
    top->addWidget(month_dtp);
    top->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(chart_view, 2);
    auto *owingSide = new QVBoxLayout;
    owingSide->addWidget(new QLabel(u"欠费的家庭（今天）:"_s, this));
    owingSide->addWidget(owing_grid);
    middle->addLayout(owingSide, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(figures_label);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
}

void Tmoneysummary_form::prepare(const QDate &day)
{
    // Who owes is as of today whatever month is shown: read once per opening (a pass over every
    // account), not again with each month chosen.
    m_owing = owingFamilies(m_dm.jiajiao_adoc(), QDate::currentDate());
    // Old rows are emptied before the count is set, so that a shorter list leaves no stale cells.
    owing_grid->clearContents();
    owing_grid->setRowCount(int(m_owing.size()));
    for (int row = 0; row < m_owing.size(); ++row) {
        const Balance &b = m_owing.at(row);
        // An owing family's balance is below zero, paid less charged, so it is negated: a balance
        // of -12000 fen shows as a debt of 12000 fen.
        setListRow(owing_grid, row, {b.number, b.name, amountText(-b.balance)});
        // Column 2 holds the debt, and it is right-aligned like the other amounts.
        owing_grid->item(row, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The blocker holds back dateChanged until prepare returns. Refresh is called once on purpose
    // instead, and that call also covers a date equal to the old one, which would emit no signal.
    const QSignalBlocker quiet(month_dtp);
    // The day is turned into the first of its month.
    month_dtp->setDate(QDate(day.year(), day.month(), 1));
    refresh();
}

void Tmoneysummary_form::refresh()
{
    const QSqlDatabase db = m_dm.jiajiao_adoc();
    // The date is normalised to the first of the month so each month is read under one key.
    const QDate month = QDate(month_dtp->date().year(), month_dtp->date().month(), 1);
    // The start is eleven months before the chosen month, so the twelve months read end with it.
    m_months = monthsMoney(db, month.addMonths(1 - kMonths), kMonths);
    // The last of the months read is the chosen one; its figures fill the line above the chart.
    const MonthMoney &m = m_months.last();
    figures_label->setText(
        u"<table cellspacing=12><tr><td>%1</td><td>收入 <b>%2</b> 元</td><td>退款 <b>%3</b> 元</td>"
        "<td>付给老师 <b>%4</b> 元</td><td>中心收费 <b>%5</b> 元</td><td>净收入 <b>%6</b> 元</td></tr></table>"_s
            .arg(month.toString(u"yyyy年M月"_s), amountText(m.income), amountText(m.refunds),
                 amountText(m.payouts), amountText(m.fees), amountText(m.net())));
    drawChart();
}

void Tmoneysummary_form::drawChart()
{
    // Old series and axes are removed first, so repeated refreshes replace the chart instead of
    // stacking onto it.
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes())
        m_chart->removeAxis(axis);
    auto *income = new QBarSet(u"收入"_s);
    auto *out = new QBarSet(u"退款和付给老师"_s);
    auto *net = new QBarSet(u"净收入"_s);
    income->setColor(QColor(76, 140, 74));
    out->setColor(QColor(214, 69, 65));
    net->setColor(QColor(52, 101, 164));
    QStringList names;
    // low starts at 0 and high at 1, so the scale always includes zero and keeps a span even in
    // months with no money.
    qreal low = 0, high = 1;
    for (const MonthMoney &m : std::as_const(m_months)) {
        *income << yuan(m.income);
        *out << yuan(m.refunds + m.payouts);
        *net << yuan(m.net());
        // Bars are labelled by the month's number alone; the title gives the years.
        names << QString::number(m.month.month());
        // Only net can pull the scale's bottom below zero; the other two bars feed only its top.
        low = std::min({low, yuan(m.net())});
        high = std::max({high, yuan(m.income), yuan(m.refunds + m.payouts), yuan(m.net())});
    }
    auto *series = new QBarSeries;
    series->append(income);
    series->append(out);
    series->append(net);
    m_chart->addSeries(series);
    auto *months = new QBarCategoryAxis;
    months->append(names);
    months->setTitleText(u"月"_s);
    auto *amounts = new QValueAxis;
    amounts->setRange(low, high);
    // applyNiceNumbers widens the range to round tick values, and the labels show them as whole
    // yuan.
    amounts->applyNiceNumbers();
    amounts->setLabelFormat(u"%.0f"_s);
    amounts->setTitleText(u"元"_s);
    m_chart->addAxis(months, Qt::AlignBottom);
    m_chart->addAxis(amounts, Qt::AlignLeft);
    // The series is attached to the axes only after they are added to the chart.
    series->attachAxis(months);
    series->attachAxis(amounts);
    // With months read, the title gives the first and last month shown.
    m_chart->setTitle(m_months.isEmpty() ? u"最近十二个月的收支"_s
                                         : u"最近十二个月的收支（%1—%2）"_s.arg(
                                               m_months.first().month.toString(u"yyyy年M月"_s),
                                               m_months.last().month.toString(u"yyyy年M月"_s)));
}

} // namespace tavimor
