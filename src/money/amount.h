#pragma once

// Money as the program keeps it: whole fen (分) in a 64-bit integer, from the box to the PDF.
// Never a floating-point number.

#include <QString>

#include <optional>

namespace tavimor::money
{

// The largest amount an entry may hold: 9,999,999,999.99 元 (both engines hold it exactly).
inline constexpr qint64 kLargestAmount = 999'999'999'999;

// Reads a positive amount as typed: "300", "300.5", "300.50", "￥300", "¥ 1,200.00" (full-width
// digits too). None for anything else: no sign, at most two decimals, nothing but the amount.
std::optional<qint64> parseAmount(const QString &text);
// The sentence that refuses a text parseAmount does not take.
QString amountRefusal(const QString &text);

// Reads a stored decimal text (a currency column as the engine gives it: "300", "300.5000",
// "1e3" is refused) into fen exactly; none when it is not a plain decimal or has fractions of a fen.
std::optional<qint64> fenOfDecimalText(const QString &text);

// "300.00", "-80.50": two decimals, a minus sign for a negative amount.
QString amountText(qint64 fen);

// The amount in Chinese capital numerals as receipts write it: 300.00 → 叁佰元整, 1004.56 →
// 壹仟零肆元伍角陆分, 0.50 → 伍角整, 0.05 → 伍分. The sign is not written.
QString capitalAmount(qint64 fen);

} // namespace tavimor::money
