/*
 * Turns free-form weekly lesson times into intervals of minutes from Sunday 0:00. Each line is
 * normalised and then scanned by a Scanner whose readers consume text only on success. slot chains
 * the readers as day, period, clock, connector, optional period, clock, and minuteOfDay then turns
 * each period and clock into minutes. Text that fails is cut at the next day word and reported,
 * and the intervals read are merged so that overlapMinutes can walk two sorted lists.
 */
#include "timeslots.h"

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

constexpr int kDayMinutes = 24 * 60;

enum class Period { None, Morning, Forenoon, Noon, Afternoon, Evening };

// One line with blanks dropped, full-width digits, colons and dashes made ASCII.
QString normalised(QStringView line)
{
    QString out;
    out.reserve(line.size());
    for (QChar c : line) {
        const char16_t u = c.unicode();
        if (c.isSpace())
            continue;
        // Full-width digits U+FF10..U+FF19 become ASCII digits, and the full-width colon becomes
        // ':'. The listed dashes and tildes all become '-', so "下午 2：00～4：00" reads as
        // "下午2:00-4:00".
        if (u >= 0xFF10 && u <= 0xFF19)
            out += QChar(char16_t(u - 0xFF10 + u'0'));
        else if (u == 0xFF1A)
            out += u':';
        else if (u == 0xFF0D || u == 0x2014 || u == 0x2013 || u == 0xFF5E || u == u'~')
            out += u'-';
        else
            out += c;
    }
    return out;
}

// Reads a line from a position; every reader moves the position only when it succeeds.
class Scanner
{
public:
    explicit Scanner(const QString &s) : m_s(s) {}
    bool atEnd() const { return m_i >= m_s.size(); }
    qsizetype pos() const { return m_i; }
    void setPos(qsizetype i) { m_i = i; }

    bool take(QStringView word)
    {
        // Matches only at the current position; a partial match moves nothing.
        if (QStringView(m_s).mid(m_i).startsWith(word)) {
            m_i += word.size();
            return true;
        }
        return false;
    }

    void skipSeparators()
    {
        // ASCII and full-width separators between slots are skipped alike.
        static const QString separators = u",，、;；。|/"_s;
        while (!atEnd() && separators.contains(m_s.at(m_i)))
            ++m_i;
    }

    std::optional<int> day()
    {
        const qsizetype start = m_i;
        // The prefixes are tried longest first; "周" alone would also match the start of other
        // text.
        if (take(u"星期") || take(u"礼拜") || take(u"周")) {
            static const QString names = u"天日一二三四五六"_s;
            if (!atEnd()) {
                const qsizetype k = names.indexOf(m_s.at(m_i));
                if (k >= 0) {
                    ++m_i;
                    // 天 and 日 (indices 0 and 1) both give Sunday 0, and 一..六 (indices 2..7) give
                    // 1..6; "周三" gives 3.
                    return k <= 1 ? 0 : int(k - 1);
                }
            }
        }
        // A prefix without a day character after it, as in "周末", is not consumed.
        m_i = start;
        return std::nullopt;
    }

    // Is a day word at this position (where a slot starts)?
    bool dayAhead()
    {
        const qsizetype start = m_i;
        const bool found = day().has_value();
        m_i = start;
        return found;
    }

    Period period()
    {
        // 早上 and 早晨 give Morning, and 上午 gives Forenoon; minuteOfDay treats both the same.
        if (take(u"早上") || take(u"早晨"))
            return Period::Morning;
        if (take(u"上午"))
            return Period::Forenoon;
        if (take(u"中午"))
            return Period::Noon;
        if (take(u"下午"))
            return Period::Afternoon;
        if (take(u"晚上"))
            return Period::Evening;
        return Period::None;
    }

    std::optional<int> number(int maxDigits)
    {
        int value = 0, digits = 0;
        // isDigit also accepts other scripts' digits, so only ASCII ones are taken. With maxDigits
        // 2, "123" reads 12 and leaves the 3.
        while (!atEnd() && digits < maxDigits && m_s.at(m_i).isDigit() && m_s.at(m_i).unicode() < 128) {
            value = value * 10 + (m_s.at(m_i).unicode() - u'0');
            ++m_i;
            ++digits;
        }
        return digits > 0 ? std::optional<int>(value) : std::nullopt;
    }

    // A clock time: hours, then ":mm", "点", "点半", "点mm分" or "时".
    std::optional<std::pair<int, int>> clock()
    {
        const qsizetype start = m_i;
        const auto hours = number(2);
        if (!hours)
            return std::nullopt;
        int minutes = 0;
        if (take(u":")) {
            const qsizetype at = m_i;
            const auto mm = number(2);
            // After ':' exactly two digits are required, so "8:5" fails and the position returns
            // to the hour.
            if (!mm || m_i - at != 2) {
                m_i = start;
                return std::nullopt;
            }
            minutes = *mm;
        } else if (take(u"点") || take(u"时")) {
            if (take(u"半"))
                minutes = 30;
            else if (const auto mm = number(2)) {
                minutes = *mm;
                take(u"分");
            }
        }
        // The hour is not checked here; minuteOfDay rejects an hour its period lacks.
        if (minutes > 59) {
            m_i = start;
            return std::nullopt;
        }
        return std::pair{*hours, minutes};
    }

private:
    const QString &m_s;
    qsizetype m_i = 0;
};

// Minutes from midnight of an hour said with its period; none for an hour the period does not have.
std::optional<int> minuteOfDay(Period p, int h, int m)
{
    // Example: 晚上 9:30 gives hour 21, so 21 * 60 + 30 = 1290.
    auto at = [m](int hour) { return std::optional<int>(hour * 60 + m); };
    switch (p) {
    case Period::None:
        // Without a period, 0..23 with any minutes is taken, and 24 only as 24:00.
        if (h < 24 || (h == 24 && m == 0))
            return at(h);
        break;
    case Period::Morning:
    case Period::Forenoon:
        if (h <= 11)
            return at(h);
        break;
    case Period::Noon:
        if (h == 11 || h == 12)
            return at(h);
        if (h >= 1 && h <= 2)
            return at(h + 12);
        break;
    case Period::Afternoon:
        if (h == 12)
            return at(12);
        if (h >= 1 && h <= 11)
            return at(h + 12);
        if (h >= 13 && h <= 18)
            return at(h);
        break;
    case Period::Evening:
        if (h >= 5 && h <= 11)
            return at(h + 12);
        // Only 12:00 means midnight here; 晚上12:30 is rejected.
        if (h == 12 && m == 0)
            return kDayMinutes; // midnight, the end of the day
        if (h >= 17 && h <= 23)
            return at(h);
        if (h == 24 && m == 0)
            return kDayMinutes;
        break;
    }
    return std::nullopt;
}

// One slot from the scanner's position: day, begin, connector, end.
std::optional<WeeklyInterval> slot(Scanner &sc)
{
    // A slot must start with a day word. On failure this function does not restore the position;
    // readTimeSlots resets from its saved start.
    const auto day = sc.day();
    if (!day)
        return std::nullopt;
    const Period beginPeriod = sc.period();
    const auto begin = sc.clock();
    if (!begin)
        return std::nullopt;
    if (!(sc.take(u"至") || sc.take(u"到") || sc.take(u"-")))
        return std::nullopt;
    Period endPeriod = sc.period();
    if (endPeriod == Period::None)
        endPeriod = beginPeriod; // "下午2:00至4:00"
    const auto end = sc.clock();
    if (!end)
        return std::nullopt;
    const auto b = minuteOfDay(beginPeriod, begin->first, begin->second);
    const auto e = minuteOfDay(endPeriod, end->first, end->second);
    // An empty slot or one that ends before it begins is rejected, so a slot cannot run past
    // midnight.
    if (!b || !e || *b >= *e)
        return std::nullopt;
    // Example: "星期六上午8:00至上午10:00" gives day 6, b = 480 and e = 600, so 9120..9240.
    const int base = *day * kDayMinutes;
    return WeeklyInterval{base + *b, base + *e};
}

QList<WeeklyInterval> merged(QList<WeeklyInterval> list)
{
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.begin < b.begin; });
    QList<WeeklyInterval> out;
    for (const WeeklyInterval &iv : list) {
        // Touching intervals are fused too: {60,120} and {120,180} become {60,180}.
        if (!out.isEmpty() && iv.begin <= out.last().end)
            out.last().end = std::max(out.last().end, iv.end);
        else
            out.append(iv);
    }
    return out;
}

} // namespace

TimeSlotReading readTimeSlots(const QString &text)
{
    TimeSlotReading reading;
    QList<WeeklyInterval> found;
    // Each line is read on its own, so a slot never spans two lines.
    for (QStringView rawLine : QStringView(text).split(u'\n')) {
        const QString line = normalised(rawLine);
        Scanner sc(line);
        sc.skipSeparators();
        while (!sc.atEnd()) {
            const qsizetype start = sc.pos();
            if (const auto iv = slot(sc)) {
                found.append(*iv);
            } else {
                // Up to where the next slot starts: that piece is reported, not guessed at.
                qsizetype next = start + 1;
                for (; next < line.size(); ++next) {
                    sc.setPos(next);
                    if (sc.dayAhead())
                        break;
                }
                sc.setPos(next);
                // The reported piece is cut from the normalised line, so its blanks are gone and
                // its full-width characters are already converted.
                reading.unread.append(line.mid(start, next - start));
            }
            sc.skipSeparators();
        }
    }
    // The slots kept here are unmerged and in reading order; the merged copy is sorted.
    reading.asWritten = found;
    reading.intervals = merged(std::move(found));
    return reading;
}

// Both lists must be sorted and free of overlaps, as merged gives them, and the walk advances
// whichever interval ends first. Example: a = {0,100} and b = {50,80},{90,200} share 30 + 10 = 40
// minutes.
int overlapMinutes(const QList<WeeklyInterval> &a, const QList<WeeklyInterval> &b)
{
    int total = 0;
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const int lo = std::max(a[i].begin, b[j].begin);
        const int hi = std::min(a[i].end, b[j].end);
        if (lo < hi)
            total += hi - lo;
        if (a[i].end < b[j].end)
            ++i;
        else
            ++j;
    }
    return total;
}

int totalMinutes(const QList<WeeklyInterval> &intervals)
{
    int total = 0;
    for (const WeeklyInterval &iv : intervals)
        total += iv.end - iv.begin;
    return total;
}

} // namespace tavimor
