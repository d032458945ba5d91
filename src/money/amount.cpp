/*
 * Turns amount text into whole fen and fen back into text, never through floating point.
 * parseAmount and fenOfDecimalText both end in decimalFen, which builds the integer digit by
 * digit. parseAmount first normalises typed text with plain, strips one yen sign and a trailing 元,
 * and keeps only 1 fen up to kLargestAmount. fenOfDecimalText takes a leading minus and up to
 * twelve decimals. amountText and capitalAmount write fen out again and share no state with the
 * readers.
 */
#include "amount.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::money
{

namespace
{

// Full-width digits and point made ASCII, blanks and thousands separators dropped.
QString plain(const QString &text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Separators are dropped wherever they stand, so their grouping is not checked: "1,2,00"
        // reads as 1200.
        if (c.isSpace() || u == u',' || u == 0xFF0C)
            continue;
        if (u >= 0xFF10 && u <= 0xFF19)
            out += QChar(char16_t(u - 0xFF10 + u'0'));
        else if (u == 0xFF0E)
            out += u'.';
        else
            out += c;
    }
    return out;
}

// "123" or "123.4" or "123.45" into fen; none for anything else.
std::optional<qint64> decimalFen(QStringView s, int maxDecimals)
{
    const qsizetype point = s.indexOf(u'.');
    const QStringView whole = point < 0 ? s : s.left(point);
    const QStringView part = point < 0 ? QStringView() : s.mid(point + 1);
    // The 15-digit cap keeps whole times 100 well inside qint64. "300." and ".5" are refused, and
    // a second point lands in the decimals and fails there.
    if (whole.isEmpty() || whole.size() > 15 || (point >= 0 && part.isEmpty()))
        return std::nullopt;
    qint64 fen = 0;
    for (QChar c : whole) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        fen = fen * 10 + (c.unicode() - u'0');
    }
    fen *= 100;
    // Decimals past the second must be zeros (a stored "300.5000"), and only up to maxDecimals.
    if (part.size() > maxDecimals)
        return std::nullopt;
    // Trace "300.5000" with maxDecimals 12: 30000, then +50 for the 5, and the three zeros pass,
    // giving 30050.
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (i == 0)
            fen += digit * 10;
        else if (i == 1)
            fen += digit;
        else if (digit != 0)
            return std::nullopt;
    }
    return fen;
}

} // namespace

std::optional<qint64> parseAmount(const QString &text)
{
    QString s = plain(text);
    // The sign is stripped before 元 is chopped, so "￥300元" reads as 30000; only one of each is
    // taken.
    if (s.startsWith(u'￥') || s.startsWith(u'¥'))
        s.remove(0, 1);
    if (s.endsWith(u'元'))
        s.chop(1);
    const auto fen = decimalFen(s, 2);
    if (!fen || *fen <= 0 || *fen > kLargestAmount)
        return std::nullopt;
    return fen;
}

QString amountRefusal(const QString &text)
{
    return u"金额“%1”不正确：请输入大于 0 的金额，最多两位小数，例如 300、300.5 或 ￥300.50。"_s.arg(text.left(40));
}

std::optional<qint64> fenOfDecimalText(const QString &text)
{
    QString s = text.trimmed();
    bool negative = false;
    // A minus is the only sign taken: "-" alone empties the text and gives none, while "-80.5"
    // gives -8050.
    if (s.startsWith(u'-')) {
        negative = true;
        s.remove(0, 1);
    }
    if (s.isEmpty())
        return std::nullopt;
    const auto fen = decimalFen(s, 12);
    if (!fen)
        return std::nullopt;
    return negative ? -*fen : *fen;
}

QString amountText(qint64 fen)
{
    const qint64 a = fen < 0 ? -fen : fen;
    return (fen < 0 ? u"-"_s : QString()) + QString::number(a / 100) + u'.' +
           QString::number(a % 100).rightJustified(2, u'0');
}

QString capitalAmount(qint64 fen)
{
    static const QString digits = u"零壹贰叁肆伍陆柒捌玖"_s;
    static const QStringList units{QString(), u"拾"_s, u"佰"_s, u"仟"_s};
    static const QStringList groups{QString(), u"万"_s, u"亿"_s, u"万亿"_s};
    if (fen < 0)
        fen = -fen;
    const qint64 yuan = fen / 100;
    // jiao and cents are the two digits of fen below the yuan: 1004.56 is 100456 fen, giving 5 and
    // 6.
    const int jiao = int(fen / 10 % 10), cents = int(fen % 10);

    // The yuan, four digits a group from the highest; one 零 for each run of zeros inside.
    QString text;
    bool pendingZero = false;
    const QString number = QString::number(yuan);
    const qsizetype n = number.size();
    bool groupHasDigit = false;
    // Trace 1004: the 1 writes 壹仟, the two zeros set pendingZero, then the 4 writes 零肆, giving
    // 壹仟零肆. Zeros at the end never write their 零.
    for (qsizetype i = 0; i < n && yuan > 0; ++i) {
        const int digit = number.at(i).unicode() - u'0';
        const qsizetype position = n - 1 - i; // from the right, 0-based
        const qsizetype unit = position % 4, group = position / 4;
        if (digit == 0) {
            pendingZero = !text.isEmpty();
        } else {
            if (pendingZero)
                text += digits.at(0);
            pendingZero = false;
            text += digits.at(digit) + units.at(unit);
            groupHasDigit = true;
        }
        // A group's 万 or 亿 is written only when a digit fell in that group: 100000000 gives 壹亿
        // with no empty 万, and 10001 gives 壹万零壹.
        if (unit == 0 && group > 0) {
            if (groupHasDigit)
                text += groups.at(group);
            groupHasDigit = false;
        }
    }
    if (yuan > 0)
        text += u"元"_s;
    // No yuan and no fen gives 零元整. With no yuan text the fen stand alone, so 0.05 gives 伍分 with
    // no leading 零.
    if (jiao == 0 && cents == 0)
        return (text.isEmpty() ? u"零元"_s : text) + u"整"_s;
    // A zero between the yuan and the fen: 1680.02 → …拾元零贰分; 1004.56 keeps its 零 inside.
    if (jiao == 0) {
        if (!text.isEmpty())
            text += digits.at(0);
    } else {
        text += digits.at(jiao) + u"角"_s;
    }
    if (cents == 0)
        return text + u"整"_s;
    return text + digits.at(cents) + u"分"_s;
}

} // namespace tavimor::money
