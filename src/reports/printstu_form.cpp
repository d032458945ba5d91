/*
 * Builds the student information sheet, which has three parts: a title band carrying the sheet
 * number, one framed detail band of fixed height ruled into rows of captions and fields, and a
 * silver foot placed on the page. Every position is in millimetres from the band's top-left
 * corner. The horizontal rules drawn first must fall on the same tops and bottoms that the
 * ruledRow calls use. If they do not, the lines and the cell contents no longer meet.
 */
#include "printstu_form.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

Tprintstu_form::Tprintstu_form(TableCursor *stu_table, QObject *parent)
    : ReportLayout(u"printstu_form"_s, u"学生信息表"_s, Kind::Sheet, stu_table, parent)
{
    const TextStyle body{12};

    // The numbers fill SheetTitle in order: band height 19.8, title box left 60.1, double rule
    // from 58.7 to 129.3 at 10.3, and number caption top 14.8 with the number field starting 21.7
    // mm in.
    addSheetTitle({19.8, u"学 生 信 息 表"_s, 60.1, 58.7, 129.3, 10.3, u"统一编号:"_s, 14.8, 21.7});

    // The band height 246.3 equals the bottom of the last row, so the frame closes directly under
    // the agreement row.
    Band &detail = m_report.addBand(Band::Kind::Detail, 246.3).framed(kWideRule);
    // Each y is a row boundary shared with the ruledRow calls below; changing a row means changing
    // its value here too.
    for (double y : {14.8, 29.6, 50.0, 70.1, 90.0, 129.6, 170.1, 179.9, 229.9})
        detail.hrule(0, kContentWidth, y);

    // Each cell's number is where that cell ends, so the name field spans 20.1 to 40.0. The last
    // field has no end and takes the rest of the width.
    detail.ruledRow(0, 0, 14.8,
                    {Cell::caption(u"学生 姓名"_s, 20.1), Cell::field(u"学生姓名"_s, 40.0),
                     Cell::caption(u"性 别"_s, 48.9), Cell::field(u"性别"_s, 59.8),
                     Cell::caption(u"学 校"_s, 68.3), Cell::field(u"学校"_s, 100.5),
                     Cell::caption(u"年 级"_s, 109.0), Cell::field(u"年级"_s, 145.3),
                     Cell::caption(u"爱 好"_s, 155.0), Cell::field(u"爱好"_s)});

    // The parents: two lines, each with a tick box, the parent's name and education.
    detail.ruledRow(0, 14.8, 29.6, {Cell::caption(u"家长 姓名"_s, 20.1), Cell::empty(kContentWidth)});
    // Splits the parents' row at 22.5 into two lines, starting at 20.1 so the caption cell stays
    // whole.
    detail.hrule(20.1, kContentWidth, 22.5);
    const struct {
        double top, bottom;
        QString who, name, education;
    } parents[] = {{14.8, 22.5, u"父亲"_s, u"父亲姓名"_s, u"父亲文化程度"_s},
                   {22.5, 29.6, u"母亲"_s, u"母亲姓名"_s, u"母亲文化程度"_s}};
    // Each line starts kCellInset below its top and fills down to its bottom, with the tick box
    // 0.2 mm lower than the text. The father's line runs from 14.8 + inset to 22.5. The fields
    // stop kCellInset short of the next caption or of the right edge.
    for (const auto &p : parents) {
        const double y = p.top + kCellInset;
        const double h = p.bottom - y;
        detail.box({27.8, y + 0.2, 3.2, 4.0})
            .text({32.0, y, 14.0, h}, p.who, body)
            .field({46.6, y, 110.1 - 46.6 - kCellInset, h}, p.name, body)
            .text({110.1, y, 135.5 - 110.1, h}, u"文化程度"_s, body)
            .field({135.5, y, kContentWidth - kCellInset - 135.5, h}, p.education, body);
    }

    detail.ruledRow(0, 29.6, 50.0, {Cell::caption(u"家庭 地址"_s, 20.1), Cell::field(u"家庭住址"_s)});
    detail.ruledRow(0, 50.0, 70.1,
                    {Cell::caption(u"联系 电话"_s, 20.1), Cell::field(u"联系电话"_s, 110.1),
                     Cell::caption(u"手机 号码"_s, 129.9), Cell::field(u"手机号码"_s)});
    detail.ruledRow(0, 70.1, 90.0,
                    {Cell::caption(u"辅导 科目"_s, 20.1), Cell::field(u"辅导科目"_s, 110.1),
                     Cell::caption(u"辅导 时间"_s, 129.9), Cell::field(u"辅导时间"_s, kContentWidth, 18.0)});
    // The vertical captions fill a 9.8 mm column and the field takes all the rest.
    detail.ruledRow(0, 90.0, 129.6, {Cell::vertical(u"学  生  成   绩"_s, 9.8), Cell::field(u"学生成绩"_s)});
    detail.ruledRow(0, 129.6, 170.1, {Cell::vertical(u"客  户  要   求"_s, 9.8), Cell::field(u"客户要求"_s)});
    // The blank 9.8 mm cell keeps this row's captions clear of the vertical-caption column used
    // above and below.
    detail.ruledRow(0, 170.1, 179.9,
                    {Cell::empty(9.8), Cell::caption(u"教师要求"_s, 34.9), Cell::field(u"老师要求"_s, 120.4),
                     Cell::caption(u"价格要求"_s, 140.0), Cell::field(u"价格要求"_s)});
    detail.ruledRow(0, 179.9, 229.9,
                    {Cell::vertical(u"客 户 服 务 记 录"_s, 9.8), Cell::field(u"客户服务记录"_s)});
    detail.ruledRow(0, 229.9, 246.3,
                    {Cell::caption(u"协议"_s, 20.1), Cell::field(u"协议"_s, 55.0),
                     Cell::caption(u"费用"_s, 79.6), Cell::field(u"费用"_s, 120.1),
                     Cell::caption(u"登记日期"_s, 145.0), Cell::field(u"登记日期"_s)});

    // Placed 279.4 mm from the paper's top, with the date starting at 143.9 mm, in 12 pt.
    addSheetFoot(279.4, 143.9, 12);
}

} // namespace tavimor::report
