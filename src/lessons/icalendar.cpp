/*
 * Builds an iCalendar text from a scope's timetable over the span its plans and recorded lessons
 * cover. calendarOf groups the lessons of existing records by record and planned weekly slot. It
 * emits one weekly repeating event per run of lessons a week apart, with the days off excluded.
 * Lessons of deleted records and lessons recorded away from their plan go out as single events.
 * Writer gathers folded CR LF lines in call order: begin first, then the events, then end, which
 * closes the calendar and returns the bytes.
 */
#include "icalendar.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::lessons
{

namespace ics
{

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Each of these gets a backslash before it, so "a,b" becomes a\,b.
        if (c == u'\\' || c == u';' || c == u',') {
            out += u'\\';
            out += c;
        } else if (c == u'\r') {
            out += u"\\n"_s;
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += u"\\n"_s;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray folded(const QString &line)
{
    constexpr qsizetype kMost = 75; // octets of a line, without its CR LF
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    qsizetype at = 0;
    bool first = true;
    // Each pass writes one physical line. For example, 160 ASCII octets give lines of 75, then 74
    // and 11, the last two after a leading space. An empty input still writes one CR LF, because
    // the test comes after the first pass.
    while (true) {
        const qsizetype room = first ? kMost : kMost - 1; // a continuation line starts with a space
        qsizetype cut = std::min(utf8.size(), at + room);
        // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
        while (cut < utf8.size() && cut > at && (uchar(utf8.at(cut)) & 0xC0) == 0x80)
            --cut;
        if (!first)
            out += ' ';
        out += utf8.mid(at, cut - at);
        out += "\r\n";
        at = cut;
        first = false;
        if (at >= utf8.size())
            break;
    }
    return out;
}

} // namespace ics

namespace
{

const QString kZone = u"Asia/Shanghai"_s;

// A local Beijing time as DATE-TIME text; the minutes may reach 24:00, the next day's midnight.
QString localTime(const QDate &day, int minutes)
{
    // UTC serves as a clock without offsets, so adding minutes never meets a shift. Minutes of
    // 1440 give the next day's 000000.
    return QDateTime(day, QTime(0, 0), Qt::UTC)
        .addSecs(qint64(minutes) * 60)
        .toString(u"yyyyMMdd'T'HHmmss"_s);
}

QString zoned(const QString &property, const QDate &day, int minutes)
{
    return property + u";TZID="_s + kZone + u':' + localTime(day, minutes);
}

QString person(const QString &name, const QString &number)
{
    // With a number, the text is the name followed by the number in full-width parentheses;
    // without one, just the name.
    return number.isEmpty() ? name : u"%1（%2）"_s.arg(name, number);
}

// One weekly slot of one record: the planned days it occurs on.
using SlotKey = std::tuple<qint64, int, int, int>; // record, weekday, start, end
struct SlotDays {
    RecordNames names;
    QList<QDate> days;
    QList<QDate> off; // not taking place as planned: cancelled, moved, held at another time
};

class Writer
{
public:
    // The stamp is turned to UTC with a Z suffix once, so every event carries the same DTSTAMP.
    Writer(const Scope &scope, const QDateTime &stamp)
        : m_scope(scope), m_stamp(stamp.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s))
    {
    }

    // Every line goes through folding, so callers pass whole unfolded content lines.
    void line(const QString &text) { m_out += ics::folded(text); }

    void begin()
    {
        line(u"BEGIN:VCALENDAR"_s);
        line(u"VERSION:2.0"_s);
        line(u"PRODID:-//Tavimor//Lessons//ZH"_s);
        line(u"CALSCALE:GREGORIAN"_s);
        line(u"METHOD:PUBLISH"_s);
        // Beijing time: UTC+8 all year, no daylight saving since 1991.
        line(u"BEGIN:VTIMEZONE"_s);
        line(u"TZID:"_s + kZone);
        line(u"BEGIN:STANDARD"_s);
        line(u"DTSTART:19700101T000000"_s);
        line(u"TZOFFSETFROM:+0800"_s);
        line(u"TZOFFSETTO:+0800"_s);
        line(u"TZNAME:CST"_s);
        line(u"END:STANDARD"_s);
        line(u"END:VTIMEZONE"_s);
    }

    // A run of weekly lessons: `count` weeks from `first`, less the days off.
    void series(const RecordNames &names, const QDate &first, int start, int end, qsizetype count,
                const QList<QDate> &off)
    {
        line(u"BEGIN:VEVENT"_s);
        // The start is written as HHmmss, the last six characters of the local time, so 540
        // minutes gives 090000. The UID stays the same across exports while the run's first day
        // and start stay the same.
        line(u"UID:tavimor-lessons-%1-%2-%3@tavimor"_s.arg(names.recordId)
                 .arg(first.toString(u"yyyyMMdd"_s), localTime(first, start).right(6)));
        line(u"DTSTAMP:"_s + m_stamp);
        line(zoned(u"DTSTART"_s, first, start));
        line(zoned(u"DTEND"_s, first, end));
        // COUNT includes the weeks listed in EXDATE: the rule generates them and EXDATE then
        // removes them.
        line(u"RRULE:FREQ=WEEKLY;COUNT=%1"_s.arg(count));
        if (!off.isEmpty()) {
            QStringList times;
            for (const QDate &d : off)
                times << localTime(d, start);
            line(u"EXDATE;TZID="_s + kZone + u':' + times.join(u','));
        }
        about(names, {});
        line(u"END:VEVENT"_s);
    }

    // A lesson away from its weekly slot: moved, held at another time, or of a deleted record.
    void single(const Lesson &l)
    {
        line(u"BEGIN:VEVENT"_s);
        // Keyed by the planned day and start, not the actual ones, so moving a lesson again keeps
        // its UID. The "lesson" prefix keeps it apart from series UIDs.
        line(u"UID:tavimor-lesson-%1-%2-%3@tavimor"_s.arg(l.record.recordId)
                 .arg(l.plannedDate.toString(u"yyyyMMdd"_s),
                      localTime(l.plannedDate, l.plannedStart).right(6)));
        line(u"DTSTAMP:"_s + m_stamp);
        // The event itself is placed at the actual day and times.
        line(zoned(u"DTSTART"_s, l.date, l.start));
        line(zoned(u"DTEND"_s, l.date, l.end()));
        QString note = u"%1（原定 %2 %3）"_s.arg(stateText(l.state), l.plannedDate.toString(u"yyyy-MM-dd"_s),
                                                 clockText(l.plannedStart));
        if (l.recordDeleted)
            note += u"，授课记录已删除"_s;
        about(l.record, note);
        line(u"END:VEVENT"_s);
    }

    QByteArray end()
    {
        line(u"END:VCALENDAR"_s);
        return m_out;
    }

private:
    void about(const RecordNames &names, const QString &note)
    {
        // The summary names the counterpart: a teacher's calendar shows the student, any other
        // scope the teacher.
        const bool teacher = m_scope.kind == Scope::Kind::Teacher;
        const QString other = teacher ? names.studentName : names.teacherName;
        line(u"SUMMARY:"_s + ics::escaped(names.subject + u" · "_s + other));
        QString description = u"学生 %1，老师 %2，授课记录 %3"_s
                                  .arg(person(names.studentName, names.studentNumber),
                                       person(names.teacherName, names.teacherNumber))
                                  .arg(names.recordId);
        if (!note.isEmpty())
            description += u"\n"_s + note;
        line(u"DESCRIPTION:"_s + ics::escaped(description));
    }

    Scope m_scope;
    QString m_stamp;
    QByteArray m_out;
};

bool awayFromPlan(const Lesson &l)
{
    // Any difference in day, start or end from the planned lesson counts as away.
    return l.date != l.plannedDate || l.start != l.plannedStart || l.end() != l.plannedEnd;
}

} // namespace

QByteArray calendarOf(const QSqlDatabase &db, const Scope &scope, const QDateTime &stamp)
{
    Writer w(scope, stamp);
    w.begin();
    const auto [from, to] = planSpan(db, scope);
    // An invalid start means nothing planned or recorded, which gives a calendar with only the
    // time zone.
    if (!from.isValid())
        return w.end();
    std::map<SlotKey, SlotDays> weekly;
    QList<Lesson> singles;
    for (const Lesson &l : timetable(db, scope, from, to).lessons) {
        // Lessons of deleted records never join a series.
        if (l.recordDeleted) {
            singles << l;
            continue;
        }
        // operator[] creates the slot on first sight; names are overwritten by each lesson of the
        // same record.
        SlotDays &s = weekly[{l.record.recordId, weekdayOf(l.plannedDate), l.plannedStart, l.plannedEnd}];
        s.names = l.record;
        s.days << l.plannedDate;
        // A cancelled lesson is only excluded. A recorded lesson away from its plan is excluded
        // and written alone. A lesson held at its planned time stays in the series.
        if (l.state == LessonState::Cancelled) {
            s.off << l.plannedDate;
        } else if (l.state != LessonState::Planned && awayFromPlan(l)) {
            s.off << l.plannedDate;
            singles << l;
        }
    }
    for (auto &[key, s] : weekly) {
        const int start = std::get<2>(key), end = std::get<3>(key);
        // Sorting is needed because the timetable comes ordered by actual date, not planned date.
        std::sort(s.days.begin(), s.days.end());
        std::sort(s.off.begin(), s.off.end());
        // Runs of lessons a week apart; a slot that pauses (its times changed and came back)
        // starts a run of its own.
        for (qsizetype i = 0; i < s.days.size();) {
            qsizetype j = i + 1;
            // Planned days d, d+7, d+14 and d+28 give a run of three, then a run of one.
            while (j < s.days.size() && s.days.at(j - 1).daysTo(s.days.at(j)) == 7)
                ++j;
            QList<QDate> off;
            // Each day off goes to the run whose first and last planned days enclose it.
            for (const QDate &d : s.off)
                if (d >= s.days.at(i) && d <= s.days.at(j - 1))
                    off << d;
            w.series(s.names, s.days.at(i), start, end, j - i, off);
            i = j;
        }
    }
    for (const Lesson &l : singles)
        w.single(l);
    return w.end();
}

} // namespace tavimor::lessons
