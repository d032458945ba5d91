#pragma once

#include "summary.h"

#include <QDialog>

class QChart;
class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tavimor
{

class TDM;

// "收支汇总": a month's money at a glance (income, refunds, payouts to tutors, the agency's own
// fees, what stayed), the last twelve months as bars, and the families who owe, largest debt
// first.
class Tmoneysummary_form : public QDialog
{
    Q_OBJECT
public:
    explicit Tmoneysummary_form(TDM &dm, QWidget *parent = nullptr);

    // Reads the month holding the day (not shown yet).
    void prepare(const QDate &day);
    // The twelve months shown, the chosen one last.
    const QList<money::MonthMoney> &months() const { return m_months; }
    const QList<money::Balance> &owing() const { return m_owing; }

    QDateEdit *month_dtp;
    QLabel *figures_label;
    QChartView *chart_view;
    QTableWidget *owing_grid;
    QPushButton *close_button; // "&C关闭"

public slots:
    void refresh();

private:
    void drawChart();

    TDM &m_dm;
    QChart *m_chart;
    QList<money::MonthMoney> m_months;
    QList<money::Balance> m_owing;
};

} // namespace tavimor
