/*
 * Builds the student address list: a title band, then one framed 9.5 mm detail band per row with
 * the address line at 0.8–5.0 mm and the name line at 5.0–9.5 mm, then the shared list footer.
 * Because it is a List, the detail band is drawn for each row.
 */
#include "printstuaddress_form.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

Tprintstuaddress_form::Tprintstuaddress_form(TableCursor *stu_table, QObject *parent)
    : ReportLayout(u"printstuaddress_form"_s, u"学生通讯信息表"_s, Kind::List, stu_table, parent)
{
    const TextStyle body{11};
    m_report.addBand(Band::Kind::Title, 10.6)
        .centredText({0, 0, kContentWidth, 0}, u"学生通讯信息表"_s, {26, true});

    m_report.addBand(Band::Kind::Detail, 9.5)
        .framed()
        .text({8.2, 0.8, 16.0, 4.2}, u"地址："_s, body)
        .field({25.1, 0.8, kContentWidth - kCellInset - 25.1, 4.2}, u"家庭住址"_s, body)
        .text({8.2, 5.0, 16.0, 4.5}, u"姓名："_s, body)
        .field({24.9, 5.0, kContentWidth - kCellInset - 24.9, 4.5}, u"学生姓名"_s, body);

    addListFooter();
}

} // namespace tavimor::report
