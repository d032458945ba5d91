/*
 * Lays out the teacher sheet as one framed detail band. It holds horizontal rules, ruled rows of
 * captions and fields, and free-standing texts and fields, all placed from three static tables.
 * rules() gives the lines, rows() the cells between them, and placed() the boxes outside any cell;
 * the constructor adds the title, draws each table in turn, then adds the foot. The top and bottom
 * of every ruled row lie on one of the rules' y values, so the cells sit exactly between drawn
 * lines.
 */
#include "print_tea.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

namespace {

// Where everything of the sheet stands, in millimetres from the detail band's top-left corner.

// Rows 1 to 3 leave the photo box (from here to the right border) undivided.
constexpr double kPhoto = 160.3;

// One horizontal line from x1 to x2 at height y. The first two stop at kPhoto, and from 29.9 down
// they run the full content width, so the photo box spans the first three rows.
struct Rule {
    double x1, x2, y;
};

// Each cell takes a number that rises along the row and ends at kPhoto or kContentWidth, where
// that row's rules end.
struct RuledRow {
    double left, top, bottom;
    QList<Cell> cells;
};

// A fixed text or a column's value in a box of its own.
struct Placed {
    enum class Kind { Text, Field };
    Kind kind;
    QRectF box;
    QString text; // the text, or the column
};

const QList<Rule> &rules()
{
    static const QList<Rule> list = {
        {0, kPhoto, 10.1},         {0, kPhoto, 20.1},          {0, kContentWidth, 29.9},
        {0, kContentWidth, 39.7},  {0, kContentWidth, 49.7},   {0, kContentWidth, 59.8},
        {0, kContentWidth, 70.1},  {0, kContentWidth, 110.1},  {0, kContentWidth, 144.7},
        {0, kContentWidth, 150.0}, {0, kContentWidth, 184.9},  {0, kContentWidth, 215.4},
        // Row 6: the phone over the mobile; the family table's lines.
        {110.1, kContentWidth, 54.8}, {20.1, kContentWidth, 79.9}, {20.1, kContentWidth, 90.0},
        {20.1, kContentWidth, 100.0},
    };
    return list;
}

const QList<RuledRow> &rows()
{
    static const QList<RuledRow> list = [] {
        QList<RuledRow> r = {
            {0, 0, 10.1,
             {Cell::caption(u"姓 名"_s, 20.1), Cell::field(u"姓名"_s, 50.0), Cell::caption(u"性 别"_s, 60.1),
              Cell::field(u"性别"_s, 70.1), Cell::caption(u"籍 贯"_s, 80.2), Cell::field(u"籍贯"_s, 110.1),
              Cell::caption(u"出生 年月"_s, 129.9), Cell::field(u"出生年月"_s, kPhoto)}},
            {0, 10.1, 20.1,
             {Cell::caption(u"院 校"_s, 20.1), Cell::field(u"院校"_s, 70.1), Cell::caption(u"年 级"_s, 80.2),
              Cell::field(u"年级"_s, 115.9), Cell::caption(u"专 业"_s, 125.1), Cell::field(u"专业"_s, kPhoto)}},
            {0, 20.1, 29.9,
             {Cell::caption(u"身份 证号"_s, 20.1), Cell::field(u"身份证号"_s, 70.1), Cell::caption(u"爱 好"_s, 80.2),
              Cell::field(u"爱好"_s, kPhoto)}},
            {0, 29.9, 39.7, {Cell::caption(u"曾得 奖励"_s, 20.1), Cell::field(u"曾得奖励"_s)}},
            {0, 39.7, 49.7,
             {Cell::caption(u"家庭 住址"_s, 20.1), Cell::field(u"家庭住址"_s, 110.1),
              Cell::caption(u"家庭 电话"_s, 130.2), Cell::field(u"家庭电话"_s)}},
            // Row 6: the present address, then two lines for the phone and the mobile.
            {0, 49.7, 59.8,
             {Cell::caption(u"现居 地址"_s, 20.1), Cell::field(u"现居地址"_s, 110.1), Cell::empty(kContentWidth)}},
            {110.1, 49.7, 54.8, {Cell::caption(u"电话"_s, 130.2), Cell::field(u"现居电话"_s)}},
            {110.1, 54.8, 59.8, {Cell::caption(u"手机"_s, 130.2), Cell::field(u"手机"_s)}},
            {0, 59.8, 70.1,
             {Cell::caption(u"电子 邮件"_s, 20.1), Cell::field(u"电子邮件"_s, 110.1),
              Cell::caption(u" QQ 号码"_s, 130.2), Cell::field(u"QQ号码"_s)}},
            // Rows 8 to 11: the family table, a caption line and one line per member.
            {0, 70.1, 110.1, {Cell::vertical(u"家  庭  成   员"_s, 20.1), Cell::empty(kContentWidth)}},
            {20.1, 70.1, 79.9,
             {Cell::caption(u"称呼"_s, 34.9), Cell::caption(u"工作单位"_s, 104.8), Cell::caption(u"职称"_s, 140.0),
              Cell::caption(u"单位电话"_s)}},
        };
        // Member m sits between lines[m - 1] and lines[m]: member 2 gets 90.0 to 100.0. These
        // match the rules that start at 20.1, so the vertical caption column to the left stays
        // undivided.
        const double lines[] = {79.9, 90.0, 100.0, 110.1};
        for (int m = 1; m <= 3; ++m) {
            // Every column of a member is this prefix with the member's number, then a fixed
            // suffix.
            const QString p = u"成员"_s + QString::number(m);
            r.append({20.1, lines[m - 1], lines[m],
                      {Cell::field(p + u"称呼"_s, 34.9), Cell::field(p + u"单位"_s, 104.8),
                       Cell::field(p + u"职称"_s, 140.0), Cell::field(p + u"单位电话"_s)}});
        }
        r += QList<RuledRow>{
            {0, 110.1, 144.7, {Cell::vertical(u"个  人  简   历"_s, 20.1), Cell::empty(kContentWidth)}},
            // Rows 13 and 14: three captions over three fixed boxes.
            {0, 144.7, 150.0,
             {Cell::caption(u"擅长科目"_s, 60.3), Cell::caption(u"可教学时间"_s, 125.4),
              Cell::caption(u"可教授对象"_s)}},
            {0, 150.0, 184.9, {Cell::empty(60.3), Cell::empty(125.4), Cell::empty(kContentWidth)}},
        };
        return r;
    }();
    return list;
}

const QList<Placed> &placed()
{
    using K = Placed::Kind;
    // Boxes start one cell inset below or right of the rule they hang from, so text keeps clear of
    // the line.
    constexpr double boxTop = 150.0 + kCellInset;
    constexpr double remarks = 184.9 + kCellInset;
    // The interview value fields run from x 27.0 to one inset short of the right border.
    constexpr double valueWidth = kContentWidth - kCellInset - 27.0;
    static const QList<Placed> list = {
        {K::Text, {169.3, 10.1 + kCellInset, kContentWidth - 169.3, 0}, u"照　片"_s},
        {K::Field, {20.1 + kCellInset, 110.1 + kCellInset, 167.5, 33.1}, u"个人简历"_s},
        {K::Field, {kCellInset, boxTop, 58.2, std::min(34.1, 184.9 - boxTop)}, u"擅长科目"_s},
        {K::Field, {60.3 + kCellInset, boxTop, 63.5, 33.6}, u"可教学时间"_s},
        {K::Field, {125.4 + kCellInset, boxTop, 62.2, 33.6}, u"可以教授的对象"_s},
        // Row 15: remarks; row 16: the interview, three lines without rules.
        {K::Text, {kCellInset, remarks, 30.0, 0}, u"备注："_s},
        {K::Field, {kCellInset, remarks + 4.5, 187.3, 23.3}, u"备注"_s},
        {K::Text, {kCellInset, 217.0, 26.0, 0}, u"面试时间："_s},
        {K::Field, {27.0, 217.0, 127.0 - 27.0 - kCellInset, 225.2 - 217.0}, u"面试时间"_s},
        {K::Text, {127.0, 217.0, 19.3, 0}, u"面试官："_s},
        {K::Field, {146.3, 217.0, kContentWidth - kCellInset - 146.3, 225.2 - 217.0}, u"面试官"_s},
        {K::Text, {kCellInset, 225.2, 26.0, 0}, u"得　　分："_s},
        {K::Field, {27.0, 225.2, valueWidth, 233.6 - 225.2}, u"得分"_s},
        {K::Text, {kCellInset, 233.6, 26.0, 0}, u"评　　价："_s},
        {K::Field, {27.0, 233.6, valueWidth, 240.8 - 233.6}, u"评价"_s},
    };
    return list;
}

} // namespace

Tprint_tea::Tprint_tea(TableCursor *tea_table, QObject *parent)
    : ReportLayout(u"print_tea"_s, u"老师信息表"_s, Kind::Sheet, tea_table, parent)
{
    // One text style serves every placed text and field.
    const TextStyle body{12};
    addSheetTitle({20.4, u"老 师 信 息 表"_s, 60.9, 59.8, 129.9, 10.6, u"统一编号："_s, 14.6, 23.3});

    // The height 240.8 is the bottom of the last interview line, so the band's frame closes just
    // under it.
    Band &detail = m_report.addBand(Band::Kind::Detail, 240.8).framed(kWideRule);
    for (const Rule &r : rules())
        detail.hrule(r.x1, r.x2, r.y);
    for (const RuledRow &r : rows())
        detail.ruledRow(r.left, r.top, r.bottom, r.cells);
    for (const Placed &p : placed()) {
        // Fixed texts are drawn on one line without wrapping; fields use the band's default.
        if (p.kind == Placed::Kind::Text)
            detail.text(p.box, p.text, body, Wrap::None);
        else
            detail.field(p.box, p.text, body);
    }

    addSheetFoot(274.4, 141.8, 11);
}

} // namespace tavimor::report
