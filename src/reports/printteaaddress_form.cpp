/*
 * Builds the teacher contact list as a four-column ruled table. A title band comes first, then a
 * column header band and a per-row detail band, both framed and split by vertical rules at the
 * same positions, then the shared list footer.
 */
#include "printteaaddress_form.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

Tprintteaaddress_form::Tprintteaaddress_form(TableCursor *tea_table, QObject *parent)
    : ReportLayout(u"printteaaddress_form"_s, u"老师联系表"_s, Kind::List, tea_table, parent)
{
    const TextStyle body{11};
    const double rules[] = {35.2, 84.9, 140.0};

    m_report.addBand(Band::Kind::Title, 10.6)
        .centredText({0, 0, kContentWidth, 0}, u"老师联系表"_s, {26, true});

    Band &header = m_report.addBand(Band::Kind::ColumnHeader, 6.6).framed();
    Band &detail = m_report.addBand(Band::Kind::Detail, 6.3).framed();
    // Both bands take their rules from the one array, so header and detail columns stay aligned. A
    // new column needs its x here and matching cell bounds in both bands.
    for (double x : rules) {
        header.vrule(x, 0, 6.6);
        detail.vrule(x, 0, 6.3);
    }
    header.text({13.0, kCellInset, 35.2 - 13.0, 0}, u"姓名"_s, body, Wrap::None)
        .text({50.8, kCellInset, 84.9 - 50.8, 0}, u"现居电话"_s, body, Wrap::None)
        .text({106.9, kCellInset, 140.0 - 106.9, 0}, u"手机"_s, body, Wrap::None)
        .text({158.8, kCellInset, kContentWidth - 158.8, 0}, u"OICQ号码"_s, body, Wrap::None);
    // Each value keeps to its column and to its line.
    const double h = 6.3 - kCellInset;
    // Each field starts a little right of its column's rule and ends 0.5 mm short of the next one.
    // Its height is the line's height less the top inset, so a value cannot spill onto the next
    // row.
    detail.field({1.9, kCellInset, 35.2 - 1.9 - 0.5, h}, u"姓名"_s, body)
        .field({37.8, kCellInset, 84.9 - 37.8 - 0.5, h}, u"现居电话"_s, body)
        .field({87.6, kCellInset, 140.0 - 87.6 - 0.5, h}, u"手机"_s, body)
        .field({142.1, kCellInset, kContentWidth - 142.1 - 0.5, h}, u"QQ号码"_s, body);

    addListFooter();
}

} // namespace tavimor::report
