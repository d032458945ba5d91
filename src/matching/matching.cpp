/*
 * Ranks candidates for one person in a single streamed pass over the other register: the person's
 * own texts are read once, the loads are counted per number from 授课记录, and each row is scored into
 * a MatchScore. Texts that repeat across rows (subjects, times, targets, grades) are read once and
 * kept in TextCache maps keyed by their UTF-8 bytes. BestList keeps only the best `limit` rows by
 * the chosen order. Names are then fetched for the survivors alone in one IN query by key.
 */
#include "matching.h"

#include "sqldialect.h"
#include "statements.h"
#include "rowreader.h"
#include "textcache.h"
#include "schema.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// Counts each wanted entry found among the offered ones; a wanted entry listed twice counts twice.
// Example: wanted {数学, 英语}, offered {数学} gives 1.
int covered(const QStringList &wanted, const QStringList &offered)
{
    int n = 0;
    for (const QString &s : wanted)
        n += offered.contains(s) ? 1 : 0;
    return n;
}

// The non-empty parts of a text, blanks trimmed.
QStringList parts(const QString &text, QChar separator)
{
    QStringList out;
    // Splitting and trimming on views builds one QString per kept part only; "数学||英语 " gives {数学,
    // 英语}.
    for (QStringView part : QStringView(text).split(separator)) {
        const QStringView t = part.trimmed();
        if (!t.isEmpty())
            out.append(t.toString());
    }
    return out;
}

// One target per line, as the 可以教授的对象 text holds them.
QStringList lines(const QString &text)
{
    return parts(text, u'\n');
}

// Keys are the number's UTF-8 bytes, so countOf can look up a row's raw bytes without building a
// QString; a number with no record is absent and countOf gives 0.
NumberCounts recordCounts(const QSqlDatabase &db, const QString &numberColumn)
{
    NumberCounts counts;
    RowReader r(db, u"SELECT "_s + SqlDialect::quote(numberColumn) + u", COUNT(*) FROM \"授课记录\" GROUP BY "_s +
                        SqlDialect::quote(numberColumn));
    while (r.next())
        counts.emplace(std::string(view(r.utf8(0))), int(r.integer(1)));
    return counts;
}

// The teachers who already teach the student one of the wished subjects.
QSet<QString> teachersOfStudent(const QSqlDatabase &db, const QString &student, const QStringList &subjects)
{
    QSet<QString> teachers;
    // A student without a number matches no record, so no query is run.
    if (student.isEmpty())
        return teachers;
    QSqlQuery q = execute(db, u"SELECT \"老师编号\", \"授课科目\" FROM \"授课记录\" WHERE \"学生编号\" = ?"_s,
                          {student});
    while (q.next())
        if (subjects.contains(q.value(1).toString().trimmed()))
            teachers.insert(q.value(0).toString());
    return teachers;
}

// The best `limit` candidates so far, in rank order. A candidate that would not enter is never
// completed (its name is not even read), so a pass over a large register stays a pass.
class BestList
{
public:
    using Before = bool (*)(const MatchCandidate &, const MatchCandidate &);
    // A negative limit is taken as 0, and then wouldTake refuses every candidate and the list
    // stays empty.
    BestList(int limit, Before before) : m_limit(std::size_t(std::max(limit, 0))), m_before(before) {}

    bool wouldTake(const MatchCandidate &c) const
    {
        // m_items is kept sorted best first, so back() is the worst kept. When the list is full, a
        // newcomer enters only if it ranks strictly before that worst one.
        return m_limit > 0 && (m_items.size() < m_limit || m_before(c, m_items.back()));
    }
    void take(MatchCandidate c)
    {
        // upper_bound places the newcomer after every entry it does not rank before, so among
        // equals the one read first stays ahead.
        const auto at = std::upper_bound(m_items.begin(), m_items.end(), c, m_before);
        m_items.insert(at, std::move(c));
        // At most one too many after the insert, so dropping the last restores the limit.
        if (m_items.size() > m_limit)
            m_items.pop_back();
    }
    QList<MatchCandidate> list() { return QList<MatchCandidate>(m_items.begin(), m_items.end()); }

private:
    std::size_t m_limit;
    Before m_before;
    std::vector<MatchCandidate> m_items;
};

QString keyColumn()
{
    return SqlDialect::quote(QString::fromLatin1(kKeyColumn));
}

// The names of the kept candidates, read by their keys once the pass is over (reading every
// name in the pass would cost as much as the rest of it).
void readNames(const QSqlDatabase &db, const QString &table, const QString &nameColumn,
               QList<MatchCandidate> &list)
{
    // An empty list would give "IN ()", so no query is run.
    if (list.isEmpty())
        return;
    // One placeholder per kept key, bound in the same order.
    QStringList marks;
    QVariantList keys;
    for (const MatchCandidate &c : list) {
        marks << u"?"_s;
        keys << c.key;
    }
    const QString key = keyColumn();
    QSqlQuery q =
        execute(db,
                u"SELECT "_s + key + u", "_s + SqlDialect::quote(nameColumn) + u" FROM "_s +
                    SqlDialect::quote(table) + u" WHERE "_s + key + u" IN ("_s + marks.join(u", "_s) + u")"_s,
                keys);
    QHash<qint64, QString> names;
    while (q.next())
        names.insert(q.value(0).toLongLong(), q.value(1).toString());
    for (MatchCandidate &c : list)
        c.name = names.value(c.key);
}

} // namespace

// Example: 1 of 2 subjects gives 25, 120 of 240 wanted minutes gives 15 and an Unknown target
// gives 10, for 50 points in all. Overlap is capped at the wanted minutes, and a side with nothing
// wanted adds nothing.
double MatchScore::points() const
{
    double p = 0;
    if (subjectsWanted > 0)
        p += 50.0 * subjectsCovered / subjectsWanted;
    if (wantedMinutes > 0)
        p += 30.0 * std::min(overlap, wantedMinutes) / wantedMinutes;
    if (fit == TargetFit::Fits)
        p += 20;
    else if (fit == TargetFit::Unknown)
        p += 10;
    return p;
}

QStringList subjectList(const QString &text)
{
    return parts(text, u'|');
}

// Ties go to the smaller load and then to the larger overlap. Numbers are then compared by length
// first, so "9" ranks before "10".
bool ranksBefore(const MatchCandidate &a, const MatchCandidate &b)
{
    const double pa = a.score.points(), pb = b.score.points();
    if (pa != pb)
        return pa > pb;
    if (a.score.load != b.score.load)
        return a.score.load < b.score.load;
    if (a.score.overlap != b.score.overlap)
        return a.score.overlap > b.score.overlap;
    if (a.number.size() != b.number.size())
        return a.number.size() < b.number.size();
    return a.number < b.number;
}

// A candidate with load 0 ranks before every loaded one, whatever its points.
bool ranksBeforeForTeacher(const MatchCandidate &a, const MatchCandidate &b)
{
    const bool freeA = a.score.load == 0, freeB = b.score.load == 0;
    if (freeA != freeB)
        return freeA;
    return ranksBefore(a, b);
}

QList<MatchCandidate> rankTeachers(const QSqlDatabase &db, const StudentWish &student, int limit)
{
    const QStringList wishedSubjects = subjectList(student.subjects);
    const TimeSlotReading wanted = readTimeSlots(student.times);
    // wanted.intervals are merged, so the total counts no minute twice.
    const int wantedMinutes = totalMinutes(wanted.intervals);
    const NumberCounts loads = recordCounts(db, u"老师编号"_s);
    const QSet<QString> teaching = teachersOfStudent(db, student.number, wishedSubjects);

    TextCache<TimeSlotReading> times;
    TextCache<int> coverage;
    TextCache<TargetFit> fits;
    BestList best(limit, ranksBefore);
    RowReader r(db, u"SELECT "_s + keyColumn() +
                        u", \"编号\", \"擅长科目\", \"可教学时间\", \"可以教授的对象\" "
                        u"FROM \"员工表\""_s);
    while (r.next()) {
        MatchCandidate c;
        c.key = r.integer(0);
        c.number = r.text(1);
        MatchScore &s = c.score;
        s.subjectsWanted = int(wishedSubjects.size());
        // Coverage depends only on the teacher's subject text, as the student's subjects are fixed
        // for the pass.
        s.subjectsCovered = cached(coverage, r.utf8(2),
                                   [&](const QString &t) { return covered(wishedSubjects, subjectList(t)); });
        // The reference stays valid while the cache grows, as an unordered_map does not move its
        // elements on rehash.
        const TimeSlotReading &offered = cached(times, r.utf8(3), readTimeSlots);
        s.wantedMinutes = wantedMinutes;
        s.overlap = overlapMinutes(wanted.intervals, offered.intervals);
        // The fit depends only on the target text, as the student's grade is fixed for the pass.
        s.fit = cached(fits, r.utf8(4), [&](const QString &t) { return targetFit(student.grade, lines(t)); });
        s.load = countOf(loads, r.utf8(1));
        s.alreadyTeaching = teaching.contains(c.number);
        // unreadTimes plays no part in the order, so it is copied only for a candidate that
        // enters.
        if (best.wouldTake(c)) {
            s.unreadTimes = offered.unread;
            best.take(std::move(c));
        }
    }
    QList<MatchCandidate> list = best.list();
    readNames(db, u"员工表"_s, u"姓名"_s, list);
    return list;
}

QList<MatchCandidate> rankStudents(const QSqlDatabase &db, const TeacherOffer &teacher, int limit)
{
    const QStringList offeredSubjects = subjectList(teacher.subjects);
    const TimeSlotReading offered = readTimeSlots(teacher.times);
    // The teacher's targets are split once; only the grade varies by row.
    const QStringList targets = lines(teacher.targets);
    const NumberCounts loads = recordCounts(db, u"学生编号"_s);
    // Keys join the student number and the trimmed subject with a unit separator, so one lookup
    // tests a (student, subject) pair.
    QSet<QString> taught; // students this teacher teaches already (any subject)
    {
        QSqlQuery q =
            execute(db, u"SELECT \"学生编号\", \"授课科目\" FROM \"授课记录\" WHERE \"老师编号\" = ?"_s,
                    {teacher.number});
        while (q.next())
            taught.insert(q.value(0).toString() + u'\x1f' + q.value(1).toString().trimmed());
    }

    TextCache<TimeSlotReading> times;
    TextCache<TargetFit> fits;
    BestList best(limit, ranksBeforeForTeacher);
    TextCache<QStringList> wishes;
    RowReader r(db, u"SELECT "_s + keyColumn() +
                        u", \"编号\", \"辅导科目\", \"辅导时间\", \"年级\" "
                        u"FROM \"客户资料表\""_s);
    while (r.next()) {
        MatchCandidate c;
        c.key = r.integer(0);
        c.number = r.text(1);
        MatchScore &s = c.score;
        const QStringList &wished = cached(wishes, r.utf8(2), subjectList);
        s.subjectsWanted = int(wished.size());
        // Not cached: coverage depends on each student's own wished list.
        s.subjectsCovered = covered(wished, offeredSubjects);
        const TimeSlotReading &wanted = cached(times, r.utf8(3), readTimeSlots);
        s.wantedMinutes = totalMinutes(wanted.intervals);
        s.overlap = overlapMinutes(wanted.intervals, offered.intervals);
        // Cached by grade text, since the targets are fixed for the pass.
        s.fit = cached(fits, r.utf8(4), [&](const QString &g) { return targetFit(g, targets); });
        s.load = countOf(loads, r.utf8(1));
        // Set when the teacher has a record with this student for any one of the wished subjects.
        for (const QString &subject : wished)
            s.alreadyTeaching = s.alreadyTeaching || taught.contains(c.number + u'\x1f' + subject);
        if (best.wouldTake(c)) {
            s.unreadTimes = wanted.unread;
            best.take(std::move(c));
        }
    }
    QList<MatchCandidate> list = best.list();
    readNames(db, u"客户资料表"_s, u"学生姓名"_s, list);
    return list;
}

} // namespace tavimor
