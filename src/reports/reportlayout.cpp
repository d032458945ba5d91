/*
 * Implements the base shared by the report layouts. The constructor binds the band report to the
 * register cursor: a list reads every row, and a sheet reads only the current one. startRun and
 * finishRun bracket each production of pages. The band helpers are called by subclass
 * constructors. Footer texts are functions of a PageContext, so the page number, print date and
 * company label are filled in when each page is drawn.
 */
#include "reportlayout.h"

#include "statements.h"
#include "tablecursor.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

ReportLayout::ReportLayout(const QString &objectName, const QString &title, Kind kind, TableCursor *cursor,
                           QObject *parent)
    : QObject(parent), m_title(title), m_kind(kind), m_cursor(cursor)
{
    setObjectName(objectName);
    // The only place the kind decides how the detail band reads the cursor.
    m_report.setData(cursor, kind == Kind::List ? BandReport::DetailMode::EachRow
                                                : BandReport::DetailMode::CurrentRow);
}

QString ReportLayout::author() const
{
    return m_cursor ? companyName(m_cursor->database()) : QString();
}

void ReportLayout::startRun(const QDate &printDate)
{
    // An invalid or default date stands for today, read once here, so every page of one run shows
    // the same date.
    m_report.setPrintDate(printDate.isValid() ? printDate : QDate::currentDate());
}

void ReportLayout::finishRun()
{
    // A closed or empty register is left alone; otherwise the cursor moves to the last row.
    if (m_kind == Kind::List && m_cursor && m_cursor->isOpen() && !m_cursor->isEmpty())
        m_cursor->last();
}

std::function<QString(const PageContext &)> ReportLayout::labelText() const
{
    // Captures this rather than the text, so a page shows the label as set at drawing time,
    // including a later setComlabel.
    return [this](const PageContext &) -> QString { return m_comlabel; };
}

QString ReportLayout::pageNumberText(const PageContext &context)
{
    // Page 3 gives "第3页".
    return u"第"_s + QString::number(context.page) + u"页"_s;
}

std::function<QString(const PageContext &)> ReportLayout::dateText(const QString &caption)
{
    return [caption](const PageContext &context) -> QString {
        return caption + context.printDate.toString(u"yyyy-MM-dd"_s);
    };
}

void ReportLayout::addListFooter()
{
    const TextStyle foot{11, false, kSilver};
    m_report.addBand(Band::Kind::PageFooter, 10.6)
        .computed({4.2, 4.2, 85.2 - 4.2 - kCellInset, 0}, labelText(), foot)
        .computed({85.2, 4.2, 152.4 - 85.2, 0}, pageNumberText, foot)
        .computed({152.4, 4.2, kContentWidth - 152.4, 0}, dateText(u"打印日期:"_s), foot);
}

void ReportLayout::addSheetTitle(const SheetTitle &t)
{
    const TextStyle body{12};
    m_report.addBand(Band::Kind::Title, t.height)
        .centredText({t.titleLeft, 0, 68.0, 0}, t.title, {26, true})
        .hrule(t.ruleLeft, t.ruleRight, t.ruleTop)
        .hrule(t.ruleLeft, t.ruleRight, t.ruleTop + 0.5)
        .text({0, t.numberTop, t.numberLeft, 0}, t.numberCaption, body, Wrap::None)
        .field({t.numberLeft, t.numberTop, 60.0, 4.6}, u"编号"_s, body);
}

void ReportLayout::addSheetFoot(double top, double dateLeft, double pointSize)
{
    const TextStyle foot{pointSize, false, kSilver};
    // Page elements are placed by position on the paper, not inside a band. Hence the date field's
    // width runs to the paper width less the margin.
    m_report.pageElements()
        .computed({10.8, top, dateLeft - 10.8 - kCellInset, 0}, labelText(), foot)
        .computed({dateLeft, top, kPaperWidth - kMargin - dateLeft, 0}, dateText(u"打印日期："_s), foot);
}

QString companyText(const TableCursor &company_table)
{
    // Name and phone end up on two lines, joined by a line feed.
    return company_table.value(u"公司名称"_s).toString() + u'\n' + u"电话:"_s +
           company_table.value(u"公司电话"_s).toString();
}

QString companyName(const QSqlDatabase &db)
{
    QSqlQuery q = execute(db, u"SELECT \"公司名称\" FROM \"公司信息\""_s);
    // Only the first row of the company details is read; an empty table gives an empty string.
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace tavimor::report
