#pragma once

// What the passes over a whole register share: readings of texts that repeat across it, kept by
// the texts' UTF-8 bytes as the row reader gives them.

#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavimor
{

// Readings of texts that repeat across a register (the pop-up writes the same slots for many),
// kept by the text's UTF-8 bytes, so that a text met again costs no QString. The hash reads the
// length and the ends of a text only: equal texts still meet, and telling apart the few that share
// those is left to the comparison.
struct QuickTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept
    {
        const std::size_t n = s.size(), k = std::min<std::size_t>(n, 24);
        return qHashMulti(0, n, QByteArrayView(s.data(), qsizetype(k)),
                          QByteArrayView(s.data() + n - k, qsizetype(k)));
    }
};
template <class T> using TextCache = std::unordered_map<std::string, T, QuickTextHash, std::equal_to<>>;

inline std::string_view view(QByteArrayView bytes)
{
    return {bytes.data(), std::size_t(bytes.size())};
}

template <class T, class Read> const T &cached(TextCache<T> &cache, QByteArrayView bytes, Read read)
{
    const std::string_view text = view(bytes);
    auto it = cache.find(text);
    if (it == cache.end())
        it = cache.emplace(std::string(text), read(QString::fromUtf8(bytes))).first;
    return it->second;
}

// Counts by people's numbers (编号), kept by their UTF-8 bytes.
using NumberCounts = std::unordered_map<std::string, int, QuickTextHash, std::equal_to<>>;

inline int countOf(const NumberCounts &counts, QByteArrayView number)
{
    const auto it = counts.find(view(number));
    return it == counts.end() ? 0 : it->second;
}

} // namespace tavimor
