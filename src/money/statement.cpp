/*
 * Builds the printed monthly statement in three stages. readStatement reads the whole ledger up to
 * the month's end, keeps the last earlier balance as the opening, and splits the month's entries
 * into lessons and other lines. The StatementSheet constructor turns that Statement into a flat
 * list of Lines and then cuts the list into pages by height. drawPage paints one of those pages.
 * Pagination and drawing both take their row heights from heightOf, so a height changed there
 * moves both together. Lesson and Other lines carry an index into the statement's lists, not a
 * copy of the entry.
 */
#include "statement.h"

#include "amount.h"
#include "printedmoney.h"
#include "reportfont.h"
#include "rowreader.h"
#include "sqldialect.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::money
{

namespace
{

// The page, in millimetres (A4 portrait).
constexpr double kPaperWidth = report::kPaperWidth, kPaperHeight = report::kPaperHeight;
// Both sides use the same 12 mm margin; with the 210 mm A4 width this leaves kWidth = 186 mm,
// exactly the sum of each table's column widths.
constexpr double kMargin = 12.0;
constexpr double kWidth = kPaperWidth - 2 * kMargin;
// Rows begin at 37 mm, just below the page head that drawPage puts between 12 and 33 mm, where it
// ends with a rule.
constexpr double kContentTop = 37.0;
// Leaves 9 mm above the bottom margin, enough for the 5 mm foot line that drawPage draws there.
constexpr double kContentBottom = kPaperHeight - kMargin - 9.0;
constexpr double kCellInset = 1.5;

const QColor kGrey{120, 120, 120};
const QColor kHeadFill{235, 235, 235};

using Kind = StatementSheet::Line::Kind;

// Height in millimetres of each kind of line. The constructor uses it to fill pages and drawPage
// uses it to advance, so the two stay in step.
double heightOf(Kind kind)
{
    switch (kind) {
    case Kind::Section:
        return 9.0;
    case Kind::LessonHeads:
    case Kind::OtherHeads:
        return 7.0;
    case Kind::Lesson:
    case Kind::Other:
        return 6.5;
    case Kind::Total:
        return 7.0;
    case Kind::Gap:
        return 4.0;
    }
    // Reached only for a value outside the enumerators.
    return 6.5;
}

// A table's columns: head, width, alignment of the values.
struct Column {
    QString head;
    double width;
    Qt::Alignment align;
};

// Widths add up to 186 mm, the full table width. drawPage overwrites the head of column 3 (老师)
// with the other person's role, so 学生 appears on a tutor's statement.
const QList<Column> &lessonColumns()
{
    static const QList<Column> columns{{u"日期"_s, 24, Qt::AlignLeft},  {u"时间"_s, 28, Qt::AlignLeft},
                                       {u"科目"_s, 24, Qt::AlignLeft},  {u"老师"_s, 38, Qt::AlignLeft},
                                       {u"小时"_s, 18, Qt::AlignRight}, {u"单价"_s, 26, Qt::AlignRight},
                                       {u"金额"_s, 28, Qt::AlignRight}};
    return columns;
}

// Widths again total 186 mm. The 摘要 column takes the most room because it also carries the void
// reason.
const QList<Column> &otherColumns()
{
    static const QList<Column> columns{{u"日期"_s, 24, Qt::AlignLeft},
                                       {u"类别"_s, 30, Qt::AlignLeft},
                                       {u"摘要"_s, 80, Qt::AlignLeft},
                                       {u"收据号"_s, 24, Qt::AlignLeft},
                                       {u"金额"_s, 28, Qt::AlignRight}};
    return columns;
}

// Minutes since midnight as a zero-padded clock, for example 570 gives "09:30".
QString clock(int minutes)
{
    return u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

// Hours as the ledger writes them: two decimals.
QString hours(qint64 minutes)
{
    // Turns minutes into hundredths of an hour, the unit amountText writes with two decimals. 90
    // minutes gives 150, shown as 1.50. Integer division truncates, so 50 minutes gives 83, shown
    // as 0.83.
    return amountText(minutes * 100 / 60);
}

// Draws one row of a table: its cells' texts, framed.
void drawRow(MmPainter &mm, double y, double height, const QList<Column> &columns, const QStringList &texts,
             const QFont &font, bool heads, const QColor &colour = Qt::black, bool struck = false)
{
    // The head row is shaded first so its text and frame are drawn on top of the fill.
    if (heads) {
        mm.painter().fillRect(mm.at(kMargin, y, kWidth, height), kHeadFill);
    }
    double x = kMargin;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const Column &col = columns.at(c);
        QFont f = font;
        // Only the last column, the amount, is struck through, so a voided line stays readable.
        f.setStrikeOut(struck && c == columns.size() - 1);
        // Head texts are centred whatever the column's own alignment. texts.value(c) yields an
        // empty cell when fewer texts than columns are given.
        mm.fittedText(x + kCellInset, y, col.width - 2 * kCellInset, height,
                      (heads ? Qt::AlignHCenter : col.align) | Qt::AlignVCenter, texts.value(c), f, colour);
        x += col.width;
    }
    // The outer frame is drawn once, then only the inner dividers. The loop stops one column early
    // because the rectangle already draws the right edge.
    mm.rect(kMargin, y, kWidth, height, 0.2);
    x = kMargin;
    for (qsizetype c = 0; c + 1 < columns.size(); ++c) {
        x += columns.at(c).width;
        mm.line(x, y, x, y + height, 0.2);
    }
}

} // namespace

Statement readStatement(const QSqlDatabase &db, bool teacher, const QString &number, const QDate &month)
{
    Statement s;
    s.teacher = teacher;
    s.number = number;
    // Pins the month to its first day, so any date within the month selects the same statement.
    s.month = QDate(month.year(), month.month(), 1);
    // The whole account up to the month's end: what came before is the opening balance.
    const QList<Entry> all =
        teacher ? teacherLedger(db, number, {}, s.lastDay()) : studentLedger(db, number, {}, s.lastDay());
    for (const Entry &e : all) {
        // Entries dated before the month only set the opening balance. The last one in ledger
        // order wins, so the opening is the running balance just before the month began.
        if (e.date < s.month) {
            s.opening = e.balance;
            continue;
        }
        (e.kind == EntryKind::LessonCharge || e.kind == EntryKind::LessonEarning ? s.lessons : s.others) << e;
    }
    // The running balance of the last entry up to the month's end, or 0 for an empty account. With
    // no entries inside the month, this equals the opening balance.
    s.closing = all.isEmpty() ? 0 : all.last().balance;
    // The names in one look-up: the register is not indexed by 编号.
    RowReader r(
        db,
        teacher ? u"SELECT \"姓名\" FROM \"员工表\" WHERE \"编号\" = ?"_s
                : u"SELECT \"学生姓名\", \"父亲姓名\", \"母亲姓名\" FROM \"客户资料表\" WHERE \"编号\" = ?"_s,
        {number});
    // When no register row matches, the name and family stay empty. Only families get parent
    // names.
    if (r.next()) {
        s.name = r.text(0);
        if (!teacher)
            s.family = parentsText(r.text(1), r.text(2));
    }
    return s;
}

QStringList studentsActiveIn(const QSqlDatabase &db, const QDate &month)
{
    // First and last day of the month. Lessons and ledger entries are compared inclusively against
    // these, in the database's storage form.
    const QDate first(month.year(), month.month(), 1), last = first.addMonths(1).addDays(-1);
    const SqlDialect d = SqlDialect::of(db);
    const QVariant from = d.toStorage(ColumnKind::Date, first), to = d.toStorage(ColumnKind::Date, last);
    QStringList numbers;
    // UNION also drops duplicate numbers across the three sources. History timestamps are compared
    // as text from the first day up to, but not including, the next month's first day, so changes
    // made late on the last day still count. Ordering by length, then by text, puts "2" before
    // "10".
    RowReader r(
        db,
        u"SELECT n FROM (SELECT student_number AS n FROM tv_lessons WHERE state = '上课' AND lesson_date >= "
        u"? "
        "AND lesson_date <= ? UNION SELECT student_number FROM tv_ledger WHERE student_id IS NOT NULL AND "
        "entry_date >= ? AND entry_date <= ? UNION SELECT s.\"编号\" FROM tv_history h JOIN \"客户资料表\" s "
        "ON s.tv_id = h.record_id WHERE h.table_name = '客户资料表' AND h.field = '费用' AND "
        "h.changed_at >= ? AND h.changed_at < ?) a WHERE n IS NOT NULL ORDER BY length(n), n"_s,
        {from, to, from, to, first.toString(u"yyyy-MM-dd"_s), first.addMonths(1).toString(u"yyyy-MM-dd"_s)});
    while (r.next())
        numbers << r.text(0);
    return numbers;
}

// The lines are built first, then paginated, because a line's page depends on the heights of the
// lines that follow it.
StatementSheet::StatementSheet(QString company, Statement statement)
    : m_company(std::move(company)), m_statement(std::move(statement))
{
    const Statement &s = m_statement;
    const QString before = s.month.addDays(-1).toString(u"yyyy-MM-dd"_s);
    const QString end = s.lastDay().toString(u"yyyy-MM-dd"_s);
    // The carried balance always opens the statement, even when the month has no entries.
    m_lines << Line{Kind::Total, -1, u"上月结余（截至 %1）"_s.arg(before), s.opening} << Line{Kind::Gap};

    qint64 lessonEffect = 0, lessonMinutes = 0;
    m_lines << Line{Kind::Section, -1, s.lessons.isEmpty() ? u"本月课程：没有上课的记录"_s : u"本月课程"_s};
    if (!s.lessons.isEmpty()) {
        m_lines << Line{Kind::LessonHeads};
        for (qsizetype i = 0; i < s.lessons.size(); ++i) {
            m_lines << Line{Kind::Lesson, i};
            lessonEffect += s.lessons.at(i).effect;
            lessonMinutes += s.lessons.at(i).minutes;
        }
        // The lesson table's total is shown as it affects a tutor, and negated for a family. The
        // summary below shows the unsigned-flipped effect as it stands.
        m_lines << Line{Kind::Total, -1,
                        u"%1 节课，共 %2 小时"_s.arg(s.lessons.size()).arg(hours(lessonMinutes)),
                        s.teacher ? lessonEffect : -lessonEffect};
    }
    m_lines << Line{Kind::Gap};

    qint64 otherEffect = 0;
    const QString others = s.teacher ? u"付款给老师"_s : u"收款、退款及其他费用"_s;
    m_lines << Line{Kind::Section, -1, s.others.isEmpty() ? others + u"：本月没有"_s : others};
    if (!s.others.isEmpty()) {
        m_lines << Line{Kind::OtherHeads};
        for (qsizetype i = 0; i < s.others.size(); ++i) {
            m_lines << Line{Kind::Other, i};
            otherEffect += s.others.at(i).effect;
        }
        // The sum of the effects of the month's other lines; voided lines are still listed above
        // it.
        m_lines << Line{Kind::Total, -1, u"合计（作废的不计）"_s, otherEffect};
    }
    m_lines << Line{Kind::Gap};

    m_lines << Line{Kind::Section, -1, u"本月小结"_s};
    // The summary is six consecutive lines: this Total, three more Totals and a closing Section.
    // This is the block that the "rest <= 5" rule below keeps whole.
    m_lines << Line{Kind::Total, -1, u"上月结余"_s, s.opening};
    m_lines << Line{Kind::Total, -1, s.teacher ? u"本月课酬"_s : u"本月课时费"_s, lessonEffect};
    m_lines << Line{Kind::Total, -1, s.teacher ? u"本月付款"_s : u"本月收款、退款及其他费用"_s, otherEffect};
    m_lines << Line{Kind::Total, -1, u"本月结余（截至 %1）"_s.arg(end), s.closing};
    m_lines << Line{Kind::Section, -1,
                    s.teacher ? u"结余是中心应付给老师的课酬。"_s
                              : u"结余为正数是预付的款项，负数是欠款。"_s};

    // Lines onto pages: a page that begins inside a table repeats its heads; a section's title
    // does not stay alone at the foot of a page.
    QList<Line> page;
    // The vertical position on the page being filled, in millimetres.
    double y = kContentTop;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        double need = heightOf(line.kind);
        // A title or a heads line reserves room for what follows. If five or fewer lines remain,
        // all of them are reserved. Otherwise the next two are, for example Section 9 +
        // LessonHeads 7 + Lesson 6.5 = 22.5 mm.
        if (line.kind == Kind::Section || line.kind == Kind::LessonHeads || line.kind == Kind::OtherHeads) {
            // The summary at the end stays whole; a table keeps its title, heads and first row.
            const qsizetype rest = m_lines.size() - i - 1;
            for (qsizetype j = i + 1; j < i + 1 + (rest <= 5 ? rest : std::min<qsizetype>(rest, 2)); ++j)
                need += heightOf(m_lines.at(j).kind);
        }
        // A break only happens on a page that already has lines, so a block taller than a whole
        // page still lands somewhere and the loop always advances.
        if (y + need > kContentBottom && !page.isEmpty()) {
            m_pages << page;
            page.clear();
            y = kContentTop;
            // A page that starts in the middle of a table opens with that table's heads, whose
            // height is counted before the row.
            if (line.kind == Kind::Lesson || line.kind == Kind::Other) {
                page << Line{line.kind == Kind::Lesson ? Kind::LessonHeads : Kind::OtherHeads};
                y += heightOf(page.last().kind);
            }
        }
        // A gap is dropped at the top of a page.
        if (line.kind == Kind::Gap && page.isEmpty())
            continue;
        page << line;
        y += heightOf(line.kind);
    }
    // The last page is always added, so pageCount is at least 1.
    m_pages << page;
}

StatementSheet StatementSheet::read(const QSqlDatabase &db, bool teacher, const QString &number,
                                    const QDate &month)
{
    Statement s = readStatement(db, teacher, number, month);
    return StatementSheet(companyName(db), std::move(s));
}

QString StatementSheet::title() const
{
    const Statement &s = m_statement;
    return u"月结单 %1 %2（%3） %4"_s.arg(s.teacher ? u"老师"_s : u"学生"_s, s.name, s.number,
                                          s.month.toString(u"yyyy-MM"_s));
}

void StatementSheet::drawPage(QPainter &painter, int page) const
{
    // An out-of-range page draws nothing.
    if (page < 0 || page >= m_pages.size())
        return;
    const Statement &s = m_statement;
    // The render hints are set between save and restore, so the caller's painter state comes back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    MmPainter mm(painter);
    const double right = kPaperWidth - kMargin;

    // The head of every page: the company's statement, whose and which month.
    mm.text(kMargin, kMargin, kWidth, 10, Qt::AlignHCenter | Qt::AlignVCenter,
            (m_company.isEmpty() ? QString() : m_company + u" "_s) + u"月结单"_s, report::songFont(18, true));
    const QFont body = report::songFont(10), bold = report::songFont(10, true);
    QString who = u"%1 %2（编号 %3）"_s.arg(s.teacher ? u"老师"_s : u"学生"_s, s.name, s.number);
    if (!s.family.isEmpty())
        who += u"    家长："_s + s.family;
    // The person's line leaves the right-hand 62 mm for the month range and is shrunk to fit when
    // the parents' names make it long.
    mm.fittedText(kMargin, 25, kWidth - 62, 7, Qt::AlignLeft | Qt::AlignVCenter, who, body);
    mm.text(right - 62, 25, 62, 7, Qt::AlignRight | Qt::AlignVCenter,
            u"%1年%2月（%3 至 %4）"_s.arg(s.month.year())
                .arg(s.month.month())
                .arg(s.month.toString(u"MM-dd"_s), s.lastDay().toString(u"MM-dd"_s)),
            body);
    mm.line(kMargin, 33, right, 33, 0.4);

    double y = kContentTop;
    for (const Line &line : m_pages.at(page)) {
        const double h = heightOf(line.kind);
        switch (line.kind) {
        case Kind::Section:
            mm.text(kMargin, y, kWidth, h, Qt::AlignLeft | Qt::AlignVCenter, line.label,
                    line.label.endsWith(u'。') ? body : report::songFont(12, true));
            break;
        case Kind::LessonHeads: {
            // The shared column list is copied so that renaming column 3 does not change the
            // static list.
            QList<Column> columns = lessonColumns();
            columns[3].head = s.teacher ? u"学生"_s : u"老师"_s;
            drawRow(
                mm, y, h, columns,
                [&] {
                    QStringList heads;
                    for (const Column &c : columns)
                        heads << c.head;
                    return heads;
                }(),
                bold, true);
            break;
        }
        case Kind::OtherHeads: {
            QStringList heads;
            for (const Column &c : otherColumns())
                heads << c.head;
            drawRow(mm, y, h, otherColumns(), heads, bold, true);
            break;
        }
        case Kind::Lesson: {
            const Entry &e = s.lessons.at(line.index);
            // The time cell is the start and end clock, for example "09:30–11:00". The fourth cell
            // is the entry's other person.
            drawRow(mm, y, h, lessonColumns(),
                    {e.date.toString(u"yyyy-MM-dd"_s), clock(e.start) + u"–"_s + clock(e.start + e.minutes),
                     e.subject, e.other, hours(e.minutes), amountText(e.perHour), amountText(e.amount)},
                    body, false);
            break;
        }
        case Kind::Other: {
            const Entry &e = s.others.at(line.index);
            QString text = e.text;
            if (e.voided)
                text += u"（作废：%1）"_s.arg(e.voidReason);
            drawRow(mm, y, h, otherColumns(),
                    {e.date.toString(u"yyyy-MM-dd"_s),
                     kindText(e.kind) + (e.voided ? u"（作废）"_s : QString()), text,
                     e.receipt ? QString::number(e.receipt) : QString(),
                     e.voided ? amountText(e.amount) : amountText(e.effect)},
                    body, false, e.voided ? kGrey : QColor(Qt::black), e.voided);
            break;
        }
        case Kind::Total: {
            const double amountWidth = 40;
            // The label is right-aligned and ends 4 mm before the 40 mm amount box, so it reads
            // into its figure. Negative amounts are drawn in red.
            mm.text(kMargin, y, kWidth - amountWidth - 4, h, Qt::AlignRight | Qt::AlignVCenter, line.label,
                    bold);
            mm.text(right - amountWidth, y, amountWidth - kCellInset, h, Qt::AlignRight | Qt::AlignVCenter,
                    amountText(line.amount), bold, line.amount < 0 ? QColor(180, 0, 0) : QColor(Qt::black));
            break;
        }
        case Kind::Gap:
            break;
        }
        y += h;
    }

    // Foot: the print date and the page.
    const QFont foot = report::songFont(8);
    // The print date and the page count share the same 5 mm band, one left-aligned and one
    // right-aligned.
    mm.text(kMargin, kPaperHeight - kMargin - 5, kWidth, 5, Qt::AlignLeft | Qt::AlignVCenter,
            u"打印日期：%1"_s.arg(QDate::currentDate().toString(u"yyyy-MM-dd"_s)), foot, kGrey);
    mm.text(kMargin, kPaperHeight - kMargin - 5, kWidth, 5, Qt::AlignRight | Qt::AlignVCenter,
            u"第%1页 共%2页"_s.arg(page + 1).arg(pageCount()), foot, kGrey);
    painter.restore();
}

} // namespace tavimor::money
