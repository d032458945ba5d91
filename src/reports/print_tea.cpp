#include "print_tea.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

Tprint_tea::Tprint_tea(TableCursor *tea_table, QObject *parent)
    : ReportLayout(u"print_tea"_s, u"老师信息表"_s, Kind::Sheet, tea_table, parent)
{
    const TextStyle body{12};

    addSheetTitle({20.4, u"老 师 信 息 表"_s, 60.9, 59.8, 129.9, 10.6, u"统一编号："_s, 14.6, 23.3});

    Band &detail = m_report.addBand(Band::Kind::Detail, 240.8).framed(kWideRule);
    // Rows 1 to 3 leave the photo box (from 160.3 to the right border) undivided.
    const double photo = 160.3;
    detail.hrule(0, photo, 10.1).hrule(0, photo, 20.1);
    for (double y : {29.9, 39.7, 49.7, 59.8, 70.1, 110.1, 144.7, 150.0, 184.9, 215.4})
        detail.hrule(0, kContentWidth, y);

    detail.ruledRow(0, 0, 10.1,
                    {Cell::caption(u"姓 名"_s, 20.1), Cell::field(u"姓名"_s, 50.0),
                     Cell::caption(u"性 别"_s, 60.1), Cell::field(u"性别"_s, 70.1),
                     Cell::caption(u"籍 贯"_s, 80.2), Cell::field(u"籍贯"_s, 110.1),
                     Cell::caption(u"出生 年月"_s, 129.9), Cell::field(u"出生年月"_s, photo)});
    detail.ruledRow(0, 10.1, 20.1,
                    {Cell::caption(u"院 校"_s, 20.1), Cell::field(u"院校"_s, 70.1),
                     Cell::caption(u"年 级"_s, 80.2), Cell::field(u"年级"_s, 115.9),
                     Cell::caption(u"专 业"_s, 125.1), Cell::field(u"专业"_s, photo)});
    detail.ruledRow(0, 20.1, 29.9,
                    {Cell::caption(u"身份 证号"_s, 20.1), Cell::field(u"身份证号"_s, 70.1),
                     Cell::caption(u"爱 好"_s, 80.2), Cell::field(u"爱好"_s, photo)});
    detail.text({169.3, 10.1 + kCellInset, kContentWidth - 169.3, 0}, u"照　片"_s, body, Wrap::None);

    detail.ruledRow(0, 29.9, 39.7, {Cell::caption(u"曾得 奖励"_s, 20.1), Cell::field(u"曾得奖励"_s)});
    detail.ruledRow(0, 39.7, 49.7,
                    {Cell::caption(u"家庭 住址"_s, 20.1), Cell::field(u"家庭住址"_s, 110.1),
                     Cell::caption(u"家庭 电话"_s, 130.2), Cell::field(u"家庭电话"_s)});
    // Row 6: the present address, then two lines for the phone and the mobile.
    detail.ruledRow(
        0, 49.7, 59.8,
        {Cell::caption(u"现居 地址"_s, 20.1), Cell::field(u"现居地址"_s, 110.1), Cell::empty(kContentWidth)});
    detail.hrule(110.1, kContentWidth, 54.8);
    detail.ruledRow(110.1, 49.7, 54.8, {Cell::caption(u"电话"_s, 130.2), Cell::field(u"现居电话"_s)});
    detail.ruledRow(110.1, 54.8, 59.8, {Cell::caption(u"手机"_s, 130.2), Cell::field(u"手机"_s)});
    detail.ruledRow(0, 59.8, 70.1,
                    {Cell::caption(u"电子 邮件"_s, 20.1), Cell::field(u"电子邮件"_s, 110.1),
                     Cell::caption(u" QQ 号码"_s, 130.2), Cell::field(u"QQ号码"_s)});

    // Rows 8 to 11: the family table, a caption line and one line per member.
    detail.ruledRow(0, 70.1, 110.1, {Cell::vertical(u"家  庭  成   员"_s, 20.1), Cell::empty(kContentWidth)});
    for (double y : {79.9, 90.0, 100.0})
        detail.hrule(20.1, kContentWidth, y);
    const double lines[] = {70.1, 79.9, 90.0, 100.0, 110.1};
    detail.ruledRow(20.1, lines[0], lines[1],
                    {Cell::caption(u"称呼"_s, 34.9), Cell::caption(u"工作单位"_s, 104.8),
                     Cell::caption(u"职称"_s, 140.0), Cell::caption(u"单位电话"_s)});
    for (int m = 1; m <= 3; ++m) {
        const QString p = u"成员"_s + QString::number(m);
        detail.ruledRow(20.1, lines[m], lines[m + 1],
                        {Cell::field(p + u"称呼"_s, 34.9), Cell::field(p + u"单位"_s, 104.8),
                         Cell::field(p + u"职称"_s, 140.0), Cell::field(p + u"单位电话"_s)});
    }

    detail.ruledRow(0, 110.1, 144.7,
                    {Cell::vertical(u"个  人  简   历"_s, 20.1), Cell::empty(kContentWidth)});
    detail.field({20.1 + kCellInset, 110.1 + kCellInset, 167.5, 33.1}, u"个人简历"_s, body);

    // Rows 13 and 14: three captions over three fixed boxes.
    detail.ruledRow(0, 144.7, 150.0,
                    {Cell::caption(u"擅长科目"_s, 60.3), Cell::caption(u"可教学时间"_s, 125.4),
                     Cell::caption(u"可教授对象"_s)});
    detail.ruledRow(0, 150.0, 184.9, {Cell::empty(60.3), Cell::empty(125.4), Cell::empty(kContentWidth)});
    const double boxTop = 150.0 + kCellInset;
    const double boxBottom = 184.9;
    detail.field({kCellInset, boxTop, 58.2, std::min(34.1, boxBottom - boxTop)}, u"擅长科目"_s, body)
        .field({60.3 + kCellInset, boxTop, 63.5, 33.6}, u"可教学时间"_s, body)
        .field({125.4 + kCellInset, boxTop, 62.2, 33.6}, u"可以教授的对象"_s, body);

    // Row 15: remarks; row 16: the interview, three lines without rules.
    const double remarks = 184.9 + kCellInset;
    detail.text({kCellInset, remarks, 30.0, 0}, u"备注："_s, body, Wrap::None)
        .field({kCellInset, remarks + 4.5, 187.3, 23.3}, u"备注"_s, body);
    const double valueWidth = kContentWidth - kCellInset - 27.0;
    detail.text({kCellInset, 217.0, 26.0, 0}, u"面试时间："_s, body, Wrap::None)
        .field({27.0, 217.0, 127.0 - 27.0 - kCellInset, 225.2 - 217.0}, u"面试时间"_s, body)
        .text({127.0, 217.0, 19.3, 0}, u"面试官："_s, body, Wrap::None)
        .field({146.3, 217.0, kContentWidth - kCellInset - 146.3, 225.2 - 217.0}, u"面试官"_s, body)
        .text({kCellInset, 225.2, 26.0, 0}, u"得　　分："_s, body, Wrap::None)
        .field({27.0, 225.2, valueWidth, 233.6 - 225.2}, u"得分"_s, body)
        .text({kCellInset, 233.6, 26.0, 0}, u"评　　价："_s, body, Wrap::None)
        .field({27.0, 233.6, valueWidth, 240.8 - 233.6}, u"评价"_s, body);

    addSheetFoot(274.4, 141.8, 11);
}

} // namespace tavimor::report
