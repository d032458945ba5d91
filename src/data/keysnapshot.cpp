#include "keysnapshot.h"

#include "databaseurl.h"
#include "sqldialect.h"
#include "rowreader.h"

#include <algorithm>
#include <bit>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// Into ascending order. Keys are issued one after another, so they mostly fill their range: a
// bitmap of the range sorts them in one pass; a sparse set is sorted the usual way.
void sortKeys(QVector<qint64> &keys)
{
    if (keys.size() < 2)
        return;
    const auto [low, high] = std::minmax_element(keys.cbegin(), keys.cend());
    const qint64 first = *low;
    const quint64 range = quint64(*high) - quint64(first) + 1;
    if (range / 64 > quint64(keys.size())) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::vector<quint64> bits((range + 63) / 64);
    for (qint64 k : std::as_const(keys)) {
        const quint64 at = quint64(k - first);
        bits[at / 64] |= quint64(1) << (at % 64);
    }
    qint64 *out = keys.data();
    for (size_t w = 0; w < bits.size(); ++w)
        for (quint64 word = bits[w]; word; word &= word - 1)
            *out++ = first + qint64(w * 64 + size_t(std::countr_zero(word)));
}

} // namespace

QVector<qint64> readKeys(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                         qsizetype expected)
{
    const bool sqlite = SqlDialect::of(db).engine() == Engine::SQLite;
    RowReader rows(db, sqlite ? sql : sql + u" ORDER BY tv_id"_s, values);
    QVector<qint64> keys;
    keys.reserve(expected);
    while (rows.next())
        keys.append(rows.integer(0));
    if (sqlite)
        sortKeys(keys);
    return keys;
}

} // namespace tavimor
