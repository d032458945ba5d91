#pragma once

#include "supplydemand.h"

#include <QDialog>

class QBarSet;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tavimor
{

class TDM;

// "供需分析": per subject and weekday, the students who want the subject that day and have no
// teaching record for it against the teachers who offer it then. A grouped bar chart of the
// chosen subject, a table of every subject × weekday with the shortfall coloured, and export of
// the chart as PNG and of the table as CSV.
class Tsupplydemand_form : public QDialog
{
    Q_OBJECT
public:
    explicit Tsupplydemand_form(TDM &dm, QWidget *parent = nullptr);

    // Counts both registers again and shows the result.
    void refresh();
    const SupplyDemand &result() const { return m_result; }
    // Writes the chart / the table; false (and a message) when the file cannot be written.
    bool exportChart(const QString &file);
    bool exportTable(const QString &file);

    QComboBox *subject_cb;
    QChartView *chart_view;
    QTableWidget *gap_grid;
    QLabel *note_label;
    QPushButton *chart_button; // "导出图表"
    QPushButton *table_button; // "导出表格"
    QPushButton *close_button; // "&C关闭"

public slots:
    void showSubject(); // the chart of the chosen subject
    void chooseChartFile();
    void chooseTableFile();

private:
    void createControls();
    void layOutControls();
    void fillGrid();

    TDM &m_dm;
    SupplyDemand m_result;
    QChart *m_chart;
};

} // namespace tavimor
