#pragma once

#include "bandreport.h"

#include <QObject>
#include <QString>

class QSqlDatabase;

namespace tavimor {
class TableCursor;
}

namespace tavimor::report {

// One of the program's four report layouts over a register: created once at start-up, kept
// for the run, never shown itself (only its preview is). Its company label `comlabel` reads
// "Tavimor" until a print command puts the company text into it; it then keeps that text.
class ReportLayout : public QObject, public PrintJob
{
    Q_OBJECT
    Q_PROPERTY(QString comlabel READ comlabel WRITE setComlabel)
public:
    enum class Kind {
        Sheet, // one page for the register's current row; leaves the cursor where it was
        List,  // every row of the register as it stands; leaves the cursor on its last row
    };

    static inline const QString kInitialLabel = QStringLiteral("Tavimor");

    QString comlabel() const { return m_comlabel; }
    void setComlabel(const QString &text) { m_comlabel = text; }

    Kind kind() const { return m_kind; }
    TableCursor *cursor() const { return m_cursor; }
    // The report's title: the preview window's caption and the suggested PDF file name.
    QString title() const override { return m_title; }
    const PageSource &pages() const override { return m_report; }
    // The company's name, read from its details in the register's database.
    QString author() const override;

    // The layout the report engine draws.
    BandReport &QuickRep1() { return m_report; }
    const BandReport &QuickRep1() const { return m_report; }

    // Starts a run: the pages print this date (today when none is given).
    void startRun(const QDate &printDate = {});
    // Ends a run whose pages were produced (previewed, printed or exported) for the register: a
    // list leaves the cursor on its last row, in one move with one notification (its pages
    // read the rows without moving the cursor); a sheet leaves it where it was.
    void finishRun();

protected:
    ReportLayout(const QString &objectName, const QString &title, Kind kind, TableCursor *cursor,
                 QObject *parent);

    // The company label as a footer element.
    std::function<QString(const PageContext &)> labelText() const;
    // "'第'+Pagenumber+'页'" and a caption followed by the print date (yyyy-mm-dd).
    static QString pageNumberText(const PageContext &context);
    static std::function<QString(const PageContext &)> dateText(const QString &caption);
    // The page footer of both lists: the company label, "第N页" and "打印日期:" with the date.
    void addListFooter();

    // The title band of both sheets: the title centred in its 68 mm box, a double underline
    // (two rules 0.5 mm apart) and the caption of the person's number followed by the number.
    struct SheetTitle {
        double height;
        QString title;
        double titleLeft;
        double ruleLeft, ruleRight, ruleTop;
        QString numberCaption;
        double numberTop, numberLeft;
    };
    void addSheetTitle(const SheetTitle &t);
    // The foot of both sheets, from the paper's edge under the frame: the company label and
    // "打印日期：" with the date, in silver.
    void addSheetFoot(double top, double dateLeft, double pointSize);

    BandReport m_report;

private:
    QString m_title;
    Kind m_kind;
    TableCursor *m_cursor;
    QString m_comlabel = kInitialLabel;
};

// The company text the main menu's print commands put into a report's label: 公司名称 of the
// company cursor's current row, one line feed, "电话:" and 公司电话.
QString companyText(const TableCursor &company_table);

// 公司名称 from the company details of a database; empty when there is no row. Throws DatabaseError.
QString companyName(const QSqlDatabase &db);

} // namespace tavimor::report
