/*
 * Reads one payment or refund from tv_ledger by its receipt number and draws it as a single
 * A5-landscape receipt page. readReceipt fills a Receipt, converting the stored date and void flag
 * through SqlDialect and adding the parents' names. ReceiptSheet::read pairs that with the company
 * name. drawPage lays out the heading, the four-row table, the signature lines and, for a voided
 * receipt, the reason and a tilted red 作废 stamp. Every position is in millimetres through
 * MmPainter.
 */
#include "receipt.h"

#include "amount.h"
#include "printedmoney.h"
#include "reportfont.h"
#include "sqldialect.h"
#include "statements.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::money
{

namespace
{

// The page, in millimetres (A5 landscape).
constexpr double kMargin = 12.0;
// The table's four rows start at 46, 58, 70 and 82 mm, and its bottom is at 94 mm.
constexpr double kTableTop = 46.0;
constexpr double kRowHeight = 12.0;
constexpr double kLabelWidth = 27.0;
// The left value column is kSecondColumn − kMargin − kLabelWidth = 73 mm wide.
constexpr double kSecondColumn = 112.0; // where the right half of a row starts

// This red is used for the receipt number, the void sentence and the stamp.
const QColor kRed{200, 30, 30};

} // namespace

Receipt readReceipt(const QSqlDatabase &db, qint64 number)
{
    QSqlQuery q = execute(
        db,
        u"SELECT entry_date, kind, amount_fen, method, note, user_name, student_number, student_name, "
        "voided, void_reason FROM tv_ledger WHERE receipt_number = ?"_s,
        {number});
    // No row means nothing is drawn: MoneyError names the number asked for.
    if (!q.next())
        throw MoneyError(u"没有收据号为 %1 的收款或退款。"_s.arg(number));
    Receipt r;
    r.number = number;
    r.date = SqlDialect::fromStorage(ColumnKind::Date, q.value(0)).toDate();
    // Any stored kind other than the refund's text reads as a payment.
    r.kind = q.value(1).toString() == kindText(EntryKind::Refund) ? EntryKind::Refund : EntryKind::Payment;
    r.amount = q.value(2).toLongLong();
    r.method = q.value(3).toString();
    r.note = q.value(4).toString();
    r.user = q.value(5).toString();
    r.studentNumber = q.value(6).toString();
    r.studentName = q.value(7).toString();
    r.voided = SqlDialect::fromStorage(ColumnKind::YesNo, q.value(8)).toBool();
    r.voidReason = q.value(9).toString();
    // The result is released before familyOf runs its own query on the same connection.
    q.finish();
    // The parents come from the register as it stands at printing, and are empty when the student
    // has gone.
    r.family = familyOf(db, r.studentNumber);
    return r;
}

ReceiptSheet::ReceiptSheet(QString company, Receipt receipt)
    : m_company(std::move(company)), m_receipt(std::move(receipt))
{
}

ReceiptSheet ReceiptSheet::read(const QSqlDatabase &db, qint64 number)
{
    Receipt receipt = readReceipt(db, number);
    return ReceiptSheet(companyName(db), std::move(receipt));
}

QString ReceiptSheet::title() const
{
    // Receipt 17 gives "收据 17", and a refund of that number gives "退款收据 17".
    return (m_receipt.kind == EntryKind::Refund ? u"退款收据 "_s : u"收据 "_s) +
           QString::number(m_receipt.number);
}

void ReceiptSheet::drawPage(QPainter &painter, int page) const
{
    // Only page 0 has content; any other page number draws nothing.
    if (page != 0)
        return;
    const Receipt &r = m_receipt;
    const bool refund = r.kind == EntryKind::Refund;
    // The outer save and restore keep the render hints and pens set below from reaching the
    // caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    MmPainter mm(painter);
    const double width = kA5Long - 2 * kMargin, right = kA5Long - kMargin;

    // The company, the title with its double rule, the number in red.
    mm.text(kMargin, kMargin, width, 8, Qt::AlignHCenter | Qt::AlignVCenter, m_company,
            report::songFont(14, true));
    const QString heading = refund ? u"退 款 收 据"_s : u"收    据"_s;
    mm.text(kMargin, 21, width, 11, Qt::AlignHCenter | Qt::AlignVCenter, heading, report::songFont(22, true));
    // Two rules 0.8 mm apart and 60 mm wide are centred under the heading.
    mm.line(kA5Long / 2 - 30, 33.5, kA5Long / 2 + 30, 33.5, 0.3);
    mm.line(kA5Long / 2 - 30, 34.3, kA5Long / 2 + 30, 34.3, 0.3);
    mm.text(right - 55, 23, 55, 7, Qt::AlignRight | Qt::AlignVCenter, u"No. %1"_s.arg(r.number),
            report::songFont(13, true), kRed);

    // The day and the kind above the table.
    const QFont body = report::songFont(11), label = report::songFont(11, true);
    mm.text(kMargin, 38, 90, 7, Qt::AlignLeft | Qt::AlignVCenter, u"日期：%1"_s.arg(chineseDate(r.date)),
            body);
    mm.text(right - 90, 38, 90, 7, Qt::AlignRight | Qt::AlignVCenter, u"类别：%1"_s.arg(kindText(r.kind)),
            body);

    // The table: four rows, a label and a value in each half (the summary spans the row).
    const double y0 = kTableTop;
    const auto labelAt = [&](double x, int row, const QString &text) {
        mm.text(x, y0 + row * kRowHeight, kLabelWidth, kRowHeight, Qt::AlignCenter, text, label);
    };
    // Values sit 2.5 mm in from their divider and end 1.5 mm short of the next. A
    // default-constructed font argument stands for body.
    const auto valueAt = [&](double x, double w, int row, const QString &text, const QFont &font = {}) {
        mm.fittedText(x + 2.5, y0 + row * kRowHeight, w - 4, kRowHeight, Qt::AlignLeft | Qt::AlignVCenter,
                      text, font == QFont() ? body : font);
    };
    const double valueWidth1 = kSecondColumn - kMargin - kLabelWidth;
    const double valueWidth2 = right - kSecondColumn - kLabelWidth;
    labelAt(kMargin, 0, u"学生"_s);
    valueAt(kMargin + kLabelWidth, valueWidth1, 0,
            r.studentNumber.isEmpty() ? r.studentName
                                      : u"%1（编号 %2）"_s.arg(r.studentName, r.studentNumber));
    labelAt(kSecondColumn, 0, u"家长"_s);
    valueAt(kSecondColumn + kLabelWidth, valueWidth2, 0, r.family);
    labelAt(kMargin, 1, u"摘要"_s);
    valueAt(kMargin + kLabelWidth, width - kLabelWidth, 1,
            r.note.isEmpty() ? (refund ? u"退还家教费用"_s : u"家教费用"_s) : r.note);
    // The line break puts the label on two lines inside the 12 mm row.
    labelAt(kMargin, 2, refund ? u"退款金额\n（大写）"_s : u"金额\n（大写）"_s);
    valueAt(kMargin + kLabelWidth, valueWidth1, 2, u"人民币 "_s + capitalAmount(r.amount),
            report::songFont(12, true));
    labelAt(kSecondColumn, 2, u"（小写）"_s);
    valueAt(kSecondColumn + kLabelWidth, valueWidth2, 2, u"￥"_s + amountText(r.amount),
            report::songFont(13, true));
    labelAt(kMargin, 3, refund ? u"退款方式"_s : u"付款方式"_s);
    valueAt(kMargin + kLabelWidth, valueWidth1, 3, r.method);
    labelAt(kSecondColumn, 3, u"经手人"_s);
    valueAt(kSecondColumn + kLabelWidth, valueWidth2, 3, r.user);

    const double bottom = y0 + 4 * kRowHeight;
    // The outer frame is 0.5 mm; the inner rules use the default 0.25 mm.
    mm.rect(kMargin, y0, width, bottom - y0, 0.5);
    for (int row = 1; row < 4; ++row)
        mm.line(kMargin, y0 + row * kRowHeight, right, y0 + row * kRowHeight);
    for (int row = 0; row < 4; ++row) {
        const double top = y0 + row * kRowHeight;
        mm.line(kMargin + kLabelWidth, top, kMargin + kLabelWidth, top + kRowHeight);
        if (row == 1)
            continue; // the summary spans the row
        mm.line(kSecondColumn, top, kSecondColumn, top + kRowHeight);
        mm.line(kSecondColumn + kLabelWidth, top, kSecondColumn + kLabelWidth, top + kRowHeight);
    }

    // Under the table: who received, who paid; the reason of a void.
    mm.text(kMargin, bottom + 5, 110, 7, Qt::AlignLeft | Qt::AlignVCenter,
            (refund ? u"退款单位（盖章）："_s : u"收款单位（盖章）："_s) + m_company, body);
    mm.text(right - 70, bottom + 5, 70, 7, Qt::AlignLeft | Qt::AlignVCenter,
            refund ? u"领款人签字："_s : u"交款人签字："_s, body);
    if (r.voided)
        mm.text(kMargin, bottom + 16, width, 7, Qt::AlignLeft | Qt::AlignVCenter,
                u"本收据已作废。作废原因：%1"_s.arg(r.voidReason), report::songFont(11, true), kRed);
    // This is the day of printing, not the entry's date, in small grey type at the page foot.
    mm.text(kMargin, kA5Short - kMargin - 5, width, 5, Qt::AlignLeft | Qt::AlignVCenter,
            u"打印日期：%1"_s.arg(QDate::currentDate().toString(u"yyyy-MM-dd"_s)), report::songFont(8),
            Qt::gray);

    // A void: 作废 stamped across the table in red.
    if (r.voided) {
        painter.save();
        const QRectF table = mm.at(kMargin, y0, width, bottom - y0);
        // Drawing moves to the table's centre and turns 18° against the clock. The stamp's box, 64
        // by 28 mm about the origin, therefore sits centred and tilted over the table.
        painter.translate(table.center());
        painter.rotate(-18);
        const QRectF stamp = mm.at(-32, -14, 64, 28); // centred on the table's centre
        painter.setOpacity(0.8);
        // The 1.2 mm pen width goes through at(), since the factor itself is private to MmPainter.
        painter.setPen(QPen(kRed, mm.at(0, 0, 1.2, 0).width()));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(stamp, stamp.height() / 8, stamp.height() / 8);
        painter.setFont(report::songFont(44, true));
        painter.drawText(stamp, Qt::AlignCenter, u"作废"_s);
        // This restore drops the turn, the move and the 0.8 opacity before the outer restore
        // closes the page.
        painter.restore();
    }
    painter.restore();
}

} // namespace tavimor::money
