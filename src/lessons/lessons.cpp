/*
 * Reads teaching records and recorded lessons and combines them with the computed plan into
 * timetables, plan spans, lesson recordings and clash lists. Each reader builds the scope's WHERE,
 * loads the times-change history and the cancelled lesson keys, then walks the records with a
 * Planner, which keeps lesson-time readings per thread, to get each record's plan. Rows of
 * tv_lessons take the place of planned lessons by record, planned day and planned start.
 * recordLesson works inside one transaction and writes history through insertRow, updateRow or
 * writeHistory. Clash checks compare the current weekly slots of records whose plans overlap in
 * time.
 */
#include "lessons.h"

#include "errors.h"
#include "history.h"
#include "rowreader.h"
#include "sqldialect.h"
#include "statements.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::lessons
{

namespace
{

constexpr int kDayMinutes = 24 * 60;

const QString kHeld = u"上课"_s;
const QString kCancelled = u"取消"_s;
const QString kMoved = u"调课"_s;

// Goes through the dialect's stored form of a date column, so any form it reads is accepted.
QDate dayOf(const QString &stored)
{
    return SqlDialect::fromStorage(ColumnKind::Date, stored).toDate();
}

// The same from the row's bytes: the stored form yyyy-mm-dd read straight, anything else as above.
QDate dayOf(QByteArrayView stored)
{
    // A ten-byte text with dashes at 4 and 7 is read digit by digit without building a QString. A
    // non-digit or an invalid day falls back to the general reading.
    if (stored.size() == 10 && stored[4] == '-' && stored[7] == '-') {
        int parts[3] = {0, 0, 0};
        bool digits = true;
        for (qsizetype i = 0, part = 0; i < 10 && digits; ++i) {
            if (i == 4 || i == 7) {
                ++part;
                continue;
            }
            digits = stored[i] >= '0' && stored[i] <= '9';
            parts[part] = parts[part] * 10 + (stored[i] - '0');
        }
        if (digits) {
            const QDate day(parts[0], parts[1], parts[2]);
            if (day.isValid())
                return day;
        }
    }
    // Blank text gives an invalid date without the slower conversion.
    return stored.trimmed().isEmpty() ? QDate() : dayOf(QString::fromUtf8(stored));
}

QVariant storedDay(const QSqlDatabase &db, const QDate &day)
{
    return SqlDialect::of(db).toStorage(ColumnKind::Date, day);
}

// Any other text, the empty one included, reads as Planned.
LessonState stateOf(const QString &text)
{
    if (text == kHeld)
        return LessonState::Held;
    if (text == kCancelled)
        return LessonState::Cancelled;
    if (text == kMoved)
        return LessonState::Moved;
    return LessonState::Planned;
}

// What a teaching record's lessons are planned from, as its row holds it. The texts are views into
// the row or into the record that owns them.
struct RecordFacts {
    // The views point into the row being read or into a LoadedRecord, so the facts must not
    // outlive it.
    qint64 id = 0;
    QByteArrayView times;
    QDate first;
    bool firstGiven = false; // 首次时间 is not blank
    qint64 count = 0;
    bool countGiven = false; // 授课次数 is not blank
};

// The columns a record is read with; the names (1 to 5) are made into texts only where a lesson
// or a clash shows them.
const QString kRecordColumns = u"tv_id, \"学生编号\", \"学生姓名\", \"老师编号\", \"老师姓名\", \"授课科目\", "
                               "\"授课时间\", \"首次时间\", \"授课次数\""_s;
// Indexes into kRecordColumns: 学生编号 is 1, 老师编号 is 3 and 授课科目 is 5.
constexpr int kTeacherColumn = 3;
constexpr int kStudentColumn = 1;
constexpr int kSubjectColumn = 5;

RecordFacts factsOf(const RowReader &r)
{
    RecordFacts f;
    f.id = r.integer(0);
    f.times = r.utf8(6);
    const QByteArrayView first = r.utf8(7);
    f.firstGiven = !first.trimmed().isEmpty();
    f.first = dayOf(first);
    const QByteArrayView count = r.utf8(8).trimmed();
    f.countGiven = !count.isEmpty();
    bool ok = false;
    // A non-numeric count becomes 0 while countGiven stays true, which planOf reports as not a
    // positive integer.
    f.count = count.toLongLong(&ok);
    if (!ok)
        f.count = 0;
    return f;
}

RecordNames namesOf(const RowReader &r)
{
    // Columns 0, 5, 1, 2, 3 and 4 fill id, subject, student number and name, then teacher number
    // and name.
    return {r.integer(0), r.text(5), r.text(1), r.text(2), r.text(3), r.text(4)};
}

// A teaching record kept beyond its row, for the few records one person or one save needs.
struct LoadedRecord {
    RecordNames names;
    QByteArray times;
    QDate first;
    bool firstGiven = false;
    qint64 count = 0;
    bool countGiven = false;
    // The returned times view points into this object's bytes; it is valid only while the record
    // lives.
    RecordFacts facts() const { return {names.recordId, times, first, firstGiven, count, countGiven}; }
};

LoadedRecord recordOf(const RowReader &r)
{
    const RecordFacts f = factsOf(r);
    // toByteArray copies the times, so the record no longer depends on the row.
    return {namesOf(r), f.times.toByteArray(), f.first, f.firstGiven, f.count, f.countGiven};
}

// Calls `row` with the reader on each record of the condition, in key order.
template <typename Row>
void forEachRecord(const QSqlDatabase &db, const QString &where, const QVariantList &values, Row row)
{
    // `where` must be empty or start with a space; its placeholders take `values` in order.
    RowReader r(db, u"SELECT "_s + kRecordColumns + u" FROM \"授课记录\""_s + where + u" ORDER BY tv_id"_s,
                values);
    while (r.next())
        row(r);
}

// The WHERE of the records in a scope, with its values.
QString scopeCondition(const Scope &scope, QVariantList &values)
{
    // All adds no condition; the subject filter is applied by the callers.
    switch (scope.kind) {
    case Scope::Kind::Teacher:
        values << scope.number;
        return u" WHERE \"老师编号\" = ?"_s;
    case Scope::Kind::Student:
        values << scope.number;
        return u" WHERE \"学生编号\" = ?"_s;
    case Scope::Kind::All:
        break;
    }
    return {};
}

bool subjectMatches(const QString &subjects, const QString &wanted)
{
    // A substring match, so the wanted subject also matches inside a longer subject text.
    return wanted.isEmpty() || subjects.contains(wanted);
}

QList<LoadedRecord> loadRecords(const QSqlDatabase &db, const QString &where, const QVariantList &values)
{
    QList<LoadedRecord> out;
    forEachRecord(db, where, values, [&](const RowReader &r) { out << recordOf(r); });
    return out;
}

// Times as they were before each change, from the change history: record -> (day of change, times
// before), in the order made.
using TimesChanges = QHash<qint64, QList<std::pair<QDate, QString>>>;

TimesChanges timesChanges(const QSqlDatabase &db, const QString &recordsWhere, const QVariantList &values)
{
    TimesChanges out;
    // Without the history table there are no changes, and each record is planned with its current
    // times.
    if (!db.tables().contains(QString::fromLatin1(kHistoryTable)))
        return out;
    QString sql = u"SELECT record_id, changed_at, old_value FROM tv_history WHERE table_name = '授课记录' "
                  "AND field = '授课时间' AND change_kind = 'update'"_s;
    if (!recordsWhere.isEmpty())
        sql += u" AND record_id IN (SELECT tv_id FROM \"授课记录\""_s + recordsWhere + u')';
    // The history keys give the order the changes were made, which planOf's segment building
    // relies on.
    RowReader r(db, sql + u" ORDER BY tv_id"_s, values);
    while (r.next())
        out[r.integer(0)] << std::pair{dayOf(r.text(1)), r.text(2)};
    return out;
}

// The lessons recorded as cancelled, by record, sorted.
using CancelledKeys = QHash<qint64, QList<LessonKey>>;

CancelledKeys cancelledKeys(const QSqlDatabase &db, const QString &recordsWhere, const QVariantList &values)
{
    CancelledKeys out;
    QString sql = u"SELECT record_id, planned_date, planned_start FROM tv_lessons WHERE state = ?"_s;
    QVariantList all{kCancelled};
    if (!recordsWhere.isEmpty()) {
        sql += u" AND record_id IN (SELECT tv_id FROM \"授课记录\""_s + recordsWhere + u')';
        // The scope's values follow the state value, matching the order of the placeholders.
        all << values;
    }
    RowReader r(db, sql, all);
    while (r.next())
        out[r.integer(0)] << LessonKey{dayOf(r.text(1)), int(r.integer(2))};
    // Sorted because planBetween looks keys up by binary search.
    for (auto it = out.begin(); it != out.end(); ++it)
        std::sort(it->begin(), it->end());
    return out;
}

// What a record plans, or why it plans nothing.
struct Planning {
    RecordPlan plan;
    QString why;                      // empty when it plans
    // Points into the Planner's readings, so it is valid while that planner lives.
    const SlotReading *now = nullptr; // the reading of the record's times as they are
};

// Lesson times read once per text, kept by the text's UTF-8 bytes. Texts of several slots share
// their beginnings and ends and differ in between, so the whole text is hashed.
struct WholeTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

using Readings = std::unordered_map<std::string, SlotReading, WholeTextHash, std::equal_to<>>;

// The readings of one thread, kept from one planner to the next: an office reads the same few
// hundred lesson texts again with every week shown and every save. Emptied when it has grown large
// and no planner of the thread holds on to its readings.
struct KeptReadings {
    Readings readings;
    int planners = 0;
};
constexpr std::size_t kKeptReadings = 100'000;

KeptReadings &keptReadings()
{
    // thread_local gives each thread its own cache, so no locking is needed.
    thread_local KeptReadings kept;
    return kept;
}

class Planner
{
public:
    Planner() : m_kept(keptReadings())
    {
        // Clears only when no other planner of this thread is alive, since live Plannings point
        // into the map.
        if (m_kept.planners++ == 0 && m_kept.readings.size() > kKeptReadings)
            m_kept.readings.clear();
    }
    ~Planner() { --m_kept.planners; }
    Planner(const Planner &) = delete;
    Planner &operator=(const Planner &) = delete;

    Planning planOf(const RecordFacts &rec, const QList<std::pair<QDate, QString>> &changes)
    {
        Planning p;
        const SlotReading &reading = readingOf(rec.times);
        p.now = &reading;
        // The order of these checks decides which reason is reported: blank times, then unread
        // parts, then the first day, then the count.
        if (reading.weekSlots.isEmpty() && QString::fromUtf8(rec.times).trimmed().isEmpty())
            p.why = u"没有授课时间"_s;
        else if (!reading.unread.isEmpty())
            p.why = u"读不懂授课时间：%1"_s.arg(reading.unread.join(u'、'));
        else if (!rec.first.isValid())
            p.why = rec.firstGiven ? u"首次时间不是日期"_s : u"没有首次时间"_s;
        else if (rec.count <= 0)
            p.why = rec.countGiven ? u"授课次数不是正整数"_s : u"没有授课次数"_s;
        if (!p.why.isEmpty())
            return p;
        p.plan.first = rec.first;
        p.plan.count = rec.count;
        // Before each change the times were its old value; the record's own times from the last on.
        QDate from = rec.first;
        for (const auto &[day, before] : changes) {
            // A change whose day cannot be read starts no segment.
            if (!day.isValid())
                continue;
            p.plan.segments << PlanSegment{from, readingOf(before.toUtf8()).weekSlots};
            // max keeps segment starts from going backward or before the first day.
            from = std::max(from, day);
        }
        p.plan.segments << PlanSegment{from, reading.weekSlots};
        return p;
    }

    // The reading of a text, made once; it stays where it is while the planner lives.
    const SlotReading &readingOf(QByteArrayView times)
    {
        // Looked up as a view over the bytes, so a hit copies nothing.
        const std::string_view text(times.data(), std::size_t(times.size()));
        auto it = m_kept.readings.find(text);
        if (it == m_kept.readings.end())
            it = m_kept.readings.emplace(std::string(text), readSlots(QString::fromUtf8(times))).first;
        return it->second;
    }

private:
    KeptReadings &m_kept;
};

// `c` is the column where record_id stands; the others follow at fixed offsets.
Lesson lessonFromRow(const RowReader &r, int c)
{
    // record_id, planned_date, planned_start, state, lesson_date, lesson_start, lesson_minutes,
    // cancelled_by, reason, subject, student_number, student_name, teacher_number, teacher_name
    Lesson l;
    l.record = {r.integer(c), r.text(c + 9), r.text(c + 10), r.text(c + 11), r.text(c + 12), r.text(c + 13)};
    l.plannedDate = dayOf(r.text(c + 1));
    l.plannedStart = int(r.integer(c + 2));
    l.state = stateOf(r.text(c + 3));
    // Cancelled rows have no lesson day or start, so they fall back to the planned ones.
    l.date = r.isNull(c + 4) ? l.plannedDate : dayOf(r.text(c + 4));
    l.start = r.isNull(c + 5) ? l.plannedStart : int(r.integer(c + 5));
    l.minutes = int(r.integer(c + 6));
    // The stored length gives the planned end here; timetable replaces it with the plan's slot end
    // where the plan still has that lesson.
    l.plannedEnd = l.plannedStart + l.minutes;
    l.cancelledBy = r.text(c + 7);
    l.reason = r.text(c + 8);
    return l;
}

const QString kLessonColumns = u"record_id, planned_date, planned_start, state, lesson_date, lesson_start, "
                               "lesson_minutes, cancelled_by, reason, subject, student_number, student_name, "
                               "teacher_number, teacher_name"_s;

bool lessonOrder(const Lesson &a, const Lesson &b)
{
    // Orders by actual date first.
    if (a.date != b.date)
        return a.date < b.date;
    // The rest only for an order that does not depend on how the lessons were read.
    return std::tuple(a.start, a.record.recordId, a.plannedDate, a.plannedStart) <
           std::tuple(b.start, b.record.recordId, b.plannedDate, b.plannedStart);
}

// A deleted record's lesson is judged by the names and subject copied into its row; All scopes
// match by subject only.
bool inScopeByCopies(const Scope &scope, const RecordNames &copy)
{
    switch (scope.kind) {
    case Scope::Kind::Teacher:
        return copy.teacherNumber == scope.number;
    case Scope::Kind::Student:
        return copy.studentNumber == scope.number;
    case Scope::Kind::All:
        break;
    }
    return subjectMatches(copy.subject, scope.subject);
}

} // namespace

QString stateText(LessonState state)
{
    switch (state) {
    case LessonState::Held:
        return kHeld;
    case LessonState::Cancelled:
        return kCancelled;
    case LessonState::Moved:
        return kMoved;
    case LessonState::Planned:
        break;
    }
    // Planned reads as 计划.
    return u"计划"_s;
}

QStringList cancelledByChoices()
{
    return {u"学生"_s, u"老师"_s, u"中心"_s};
}

QDate weekStart(const QDate &day)
{
    // Monday is day 1, so a Monday stays put and a Sunday goes back six days.
    return day.addDays(1 - day.dayOfWeek());
}

Timetable timetable(const QSqlDatabase &db, const Scope &scope, QDate from, QDate to)
{
    Timetable out;
    QVariantList values;
    const QString where = scopeCondition(scope, values);
    // The change history, the cancellations and the records below all use the same scope
    // condition.
    const TimesChanges changes = timesChanges(db, where, values);
    const CancelledKeys cancelled = cancelledKeys(db, where, values);

    // What was recorded of lessons planned for these days or taking place on them, by record and
    // planned lesson: where they stand in `recorded`, -1 for one shown on no day of these. Those of
    // records still there wait for the pass over the records to know whether the scope shows them.
    QList<Lesson> recorded;
    QList<bool> ofExisting;
    QHash<std::pair<qint64, LessonKey>, qsizetype> recordedKeys;
    {
        // The extra column counts the record's row, 0 once the record is deleted; it is read as
        // column 14.
        QString sql = u"SELECT "_s + kLessonColumns +
                      u", (SELECT COUNT(*) FROM \"授课记录\" r WHERE r.tv_id = l.record_id) FROM tv_lessons l "
                      "WHERE ((planned_date BETWEEN ? AND ?) OR (lesson_date BETWEEN ? AND ?))"_s;
        // Takes lessons planned in the range as well as lessons taking place in it, so a lesson
        // moved into the range is included.
        QVariantList v{storedDay(db, from), storedDay(db, to), storedDay(db, from), storedDay(db, to)};
        if (scope.kind == Scope::Kind::Teacher) {
            // Matches the teacher number copied into the lesson row or the record's current
            // teacher number.
            sql += u" AND (teacher_number = ? OR record_id IN (SELECT tv_id FROM \"授课记录\" WHERE \"老师编号\" = ?))"_s;
            v << scope.number << scope.number;
        } else if (scope.kind == Scope::Kind::Student) {
            sql += u" AND (student_number = ? OR record_id IN (SELECT tv_id FROM \"授课记录\" WHERE \"学生编号\" = ?))"_s;
            v << scope.number << scope.number;
        }
        RowReader r(db, sql, v);
        while (r.next()) {
            Lesson l = lessonFromRow(r, 0);
            const bool exists = r.integer(14) > 0;
            // Only held lessons of deleted records remain, and only those whose copies fall in the
            // scope.
            if (!exists && (l.state != LessonState::Held || !inScopeByCopies(scope, l.record)))
                continue; // a deleted record keeps only what was held
            l.recordDeleted = !exists;
            // A cancelled lesson is shown on its planned day, any other on its actual day.
            const QDate shownOn = l.state == LessonState::Cancelled ? l.plannedDate : l.date;
            const bool inside = shownOn >= from && shownOn <= to;
            // A key of -1 marks a lesson recorded but shown outside the range, such as one moved
            // out. The plan then skips it instead of listing it again.
            recordedKeys.insert({l.record.recordId, LessonKey{l.plannedDate, l.plannedStart}},
                                inside ? recorded.size() : -1);
            if (inside) {
                recorded << l;
                ofExisting << exists;
            }
        }
    }

    // The records, one row at a time: only those with a lesson these days become texts.
    QSet<qint64> shown;
    Planner planner;
    static const QList<std::pair<QDate, QString>> noChanges;
    static const QList<LessonKey> noneCancelled;
    const QByteArray subject = scope.subject.toUtf8();
    forEachRecord(db, where, values, [&](const RowReader &r) {
        if (!subject.isEmpty() && !r.utf8(kSubjectColumn).contains(subject))
            return;
        const RecordFacts rec = factsOf(r);
        // Every record passing the subject filter counts as shown, even an unplannable one.
        shown.insert(rec.id);
        const auto change = changes.constFind(rec.id);
        const Planning p = planner.planOf(rec, change == changes.cend() ? noChanges : *change);
        if (!p.why.isEmpty()) {
            out.unplannable << Unplannable{namesOf(r), QString::fromUtf8(rec.times), p.why};
            return;
        }
        const auto off = cancelled.constFind(rec.id);
        std::optional<RecordNames> names;
        for (const Occurrence &o : planBetween(p.plan, off == cancelled.cend() ? noneCancelled : *off, from, to)) {
            // -2 means nothing recorded, so the planned lesson is added as Planned.
            const qsizetype at = recordedKeys.value({rec.id, LessonKey{o.date, o.slot.start}}, -2);
            if (at >= 0)
                recorded[at].plannedEnd = o.slot.end; // the row keeps the length it took
            if (at != -2)
                continue;
            // Names are made once per record, and only when a planned lesson appears.
            if (!names)
                names = namesOf(r);
            Lesson l;
            l.record = *names;
            l.plannedDate = l.date = o.date;
            l.plannedStart = l.start = o.slot.start;
            l.plannedEnd = o.slot.end;
            l.minutes = o.slot.end - o.slot.start;
            out.lessons << l;
        }
    });
    // Recorded lessons of existing records are kept only when their record passed the subject
    // filter; deleted ones were already filtered by their copies.
    for (qsizetype i = 0; i < recorded.size(); ++i)
        if (!ofExisting.at(i) || shown.contains(recorded.at(i).record.recordId))
            out.lessons << recorded.at(i);
    std::sort(out.lessons.begin(), out.lessons.end(), lessonOrder);
    return out;
}

bool overlaps(const Lesson &a, const Lesson &b)
{
    // Cancelled lessons and lessons on different days never overlap.
    if (a.state == LessonState::Cancelled || b.state == LessonState::Cancelled || a.date != b.date)
        return false;
    // A lesson never clashes with itself, even when present twice.
    const bool same = a.record.recordId == b.record.recordId && a.plannedDate == b.plannedDate &&
                      a.plannedStart == b.plannedStart;
    // Times are half-open, so 09:00–10:00 and 10:00–11:00 do not overlap.
    if (same || a.start >= b.end() || b.start >= a.end())
        return false;
    // A clash needs a shared teacher or student; blank numbers never match.
    return (!a.record.teacherNumber.isEmpty() && a.record.teacherNumber == b.record.teacherNumber) ||
           (!a.record.studentNumber.isEmpty() && a.record.studentNumber == b.record.studentNumber);
}

QList<bool> overlapping(const QList<Lesson> &lessons)
{
    QList<bool> out(lessons.size(), false);
    // By day, then pairwise within the day (a day holds few lessons of one person).
    QHash<QDate, QList<qsizetype>> byDay;
    for (qsizetype i = 0; i < lessons.size(); ++i)
        byDay[lessons.at(i).date] << i;
    for (const QList<qsizetype> &day : std::as_const(byDay))
        for (qsizetype x = 0; x < day.size(); ++x)
            for (qsizetype y = x + 1; y < day.size(); ++y)
                if (overlaps(lessons.at(day[x]), lessons.at(day[y])))
                    out[day[x]] = out[day[y]] = true;
    return out;
}

std::pair<QDate, QDate> planSpan(const QSqlDatabase &db, const Scope &scope)
{
    QVariantList values;
    const QString where = scopeCondition(scope, values);
    const TimesChanges changes = timesChanges(db, where, values);
    const CancelledKeys cancelled = cancelledKeys(db, where, values);
    QDate first, last;
    auto widen = [&](const QDate &from, const QDate &to) {
        // Half-known ranges are ignored.
        if (!from.isValid() || !to.isValid())
            return;
        first = first.isValid() ? std::min(first, from) : from;
        last = last.isValid() ? std::max(last, to) : to;
    };
    Planner planner;
    const QByteArray subject = scope.subject.toUtf8();
    forEachRecord(db, where, values, [&](const RowReader &r) {
        if (!subject.isEmpty() && !r.utf8(kSubjectColumn).contains(subject))
            return;
        const RecordFacts rec = factsOf(r);
        // A record with no changes gets an empty list.
        const Planning p = planner.planOf(rec, changes.value(rec.id));
        if (p.why.isEmpty())
            widen(rec.first, lastLessonDay(p.plan, cancelled.value(rec.id)));
    });
    // Lessons recorded for the scope's people, of records still there or gone.
    QString sql =
        u"SELECT min(planned_date), max(planned_date), min(lesson_date), max(lesson_date) FROM tv_lessons"_s;
    QVariantList v;
    if (scope.kind == Scope::Kind::Teacher) {
        sql +=
            u" WHERE teacher_number = ? OR record_id IN (SELECT tv_id FROM \"授课记录\" WHERE \"老师编号\" = ?)"_s;
        v << scope.number << scope.number;
    } else if (scope.kind == Scope::Kind::Student) {
        sql +=
            u" WHERE student_number = ? OR record_id IN (SELECT tv_id FROM \"授课记录\" WHERE \"学生编号\" = ?)"_s;
        v << scope.number << scope.number;
    }
    RowReader r(db, sql, v);
    if (r.next()) {
        // Both planned and actual days widen the span.
        widen(dayOf(r.text(0)), dayOf(r.text(1)));
        widen(dayOf(r.text(2)), dayOf(r.text(3)));
    }
    return {first, last};
}

QList<RecordNames> recordsOf(const QSqlDatabase &db, const QString &studentNumber, const QString &teacherNumber,
                             const QString &subject)
{
    QList<RecordNames> out;
    for (const LoadedRecord &rec :
         loadRecords(db, u" WHERE \"学生编号\" = ? AND \"老师编号\" = ?"_s, {studentNumber, teacherNumber}))
        if (subject.isEmpty() || rec.names.subject.split(u'|').contains(subject) || rec.names.subject == subject)
            out << rec.names;
    return out;
}

// ---- recording --------------------------------------------------------------------------------

namespace
{

// The stored row of a recorded lesson, in the table's column order.
QVector<QVariant> rowValues(const Lesson &l, const QString &user)
{
    // A cancelled row stores who cancelled it and any non-empty reason but no lesson day or start;
    // other rows the reverse. The order must match lessonsTable's columns.
    const bool cancelled = l.state == LessonState::Cancelled;
    return {l.record.recordId,
            l.plannedDate,
            qint64(l.plannedStart),
            stateText(l.state),
            cancelled ? QVariant() : QVariant(l.date),
            cancelled ? QVariant() : QVariant(qint64(l.start)),
            qint64(l.minutes),
            cancelled ? QVariant(l.cancelledBy) : QVariant(),
            cancelled && !l.reason.isEmpty() ? QVariant(l.reason) : QVariant(),
            l.record.subject,
            l.record.studentNumber,
            l.record.studentName,
            l.record.teacherNumber,
            l.record.teacherName,
            user,
            QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)};
}

// When and by whom a lesson was recorded is the history's own; not a change of the lesson.
const QStringList kBookkeeping{u"recorded_by"_s, u"recorded_at"_s};

// The row as a deletion's history keeps it.
QVector<QVariant> compared(const QVector<QVariant> &row)
{
    const TableDef &t = lessonsTable();
    QVector<QVariant> out = row;
    // Turns each stored value back through the dialect and blanks the bookkeeping columns; the row
    // must have one value per table column.
    for (int c = 0; c < out.size(); ++c)
        out[c] = kBookkeeping.contains(t.columns.at(c).name) ? QVariant()
                                                             : SqlDialect::fromStorage(t.columns.at(c).kind, out.at(c));
    return out;
}

void checkTime(int start, int minutes, const QString &what)
{
    // A start of 1380 with 90 minutes ends at 1470, past 1440, and is rejected.
    if (minutes <= 0)
        throw LessonError(u"%1的时长必须大于 0 分钟。"_s.arg(what));
    if (start < 0 || start >= kDayMinutes)
        throw LessonError(u"%1的开始时间不正确：应在 00:00 至 23:59 之间。"_s.arg(what));
    if (start + minutes > kDayMinutes)
        throw LessonError(u"%1不能跨过当天的晚上12：00（%2 开始，%3 分钟）。"_s.arg(what, clockText(start)).arg(minutes));
}

} // namespace

void recordLesson(const QSqlDatabase &db, const QString &userName, const LessonChange &change)
{
    // Every read and write below happens inside tx; commit is reached only when nothing was
    // thrown.
    Transaction tx(db);
    const QList<LoadedRecord> found = loadRecords(db, u" WHERE tv_id = ?"_s, {change.recordId});
    if (found.isEmpty())
        throw LessonError(u"没有这条授课记录（%1）。"_s.arg(change.recordId));
    const LoadedRecord &rec = found.first();
    if (!change.plannedDate.isValid())
        throw LessonError(u"没有给出上课的日期。"_s);
    const QString where = u" WHERE tv_id = ?"_s;
    const QVariantList values{change.recordId};
    Planner planner;
    const Planning p = planner.planOf(rec.facts(), timesChanges(db, where, values).value(change.recordId));
    if (!p.why.isEmpty())
        throw LessonError(u"这条授课记录无法排课：%1。"_s.arg(p.why));
    const QList<LessonKey> off = cancelledKeys(db, where, values).value(change.recordId);
    // The one day's occurrences include cancelled ones, so a cancelled lesson can be undone or
    // recorded again.
    QList<Occurrence> that = planBetween(p.plan, off, change.plannedDate, change.plannedDate);

    // The lesson meant: the one planned that day, or the one starting at the given time.
    const QString day = change.plannedDate.toString(u"yyyy-MM-dd"_s);
    if (that.isEmpty())
        throw LessonError(u"这条授课记录在 %1（%2）没有计划的课。"_s.arg(day, weekdayText(weekdayOf(change.plannedDate))));
    // An optional planned start narrows the day's occurrences to that slot.
    if (change.plannedStart) {
        that.removeIf([&](const Occurrence &o) { return o.slot.start != *change.plannedStart; });
        if (that.isEmpty())
            throw LessonError(u"%1 %2 没有按计划 %3 开始的课。"_s.arg(day, weekdayText(weekdayOf(change.plannedDate)),
                                                                  clockText(*change.plannedStart)));
    }
    if (that.size() > 1) {
        QStringList starts;
        for (const Occurrence &o : that)
            starts << clockText(o.slot.start);
        throw LessonError(u"这条授课记录在 %1 有 %2 节课（%3 开始），请指明是哪一节。"_s.arg(day).arg(that.size()).arg(
            starts.join(u'、')));
    }
    const Occurrence &o = that.first();

    // What is recorded of it now.
    const TableDef &table = lessonsTable();
    QVector<QVariant> before;
    qint64 key = 0;
    {
        // Reads tv_id and then the columns in table order, so `before` lines up with the new row's
        // values.
        QSqlQuery q = execute(db,
                              u"SELECT tv_id, "_s + table.columnNames().join(u", "_s) +
                                  u" FROM tv_lessons WHERE record_id = ? AND planned_date = ? AND planned_start = ?"_s,
                              {change.recordId, storedDay(db, o.date), qint64(o.slot.start)});
        if (q.next()) {
            key = q.value(0).toLongLong();
            for (int c = 0; c < table.columns.size(); ++c)
                before << q.value(c + 1);
        }
    }

    // Undo deletes the row and records the deletion; the plan then shows the lesson as planned
    // again.
    if (change.kind == LessonChange::Kind::Undo) {
        if (key == 0)
            throw LessonError(u"%1 %2 的课没有记录过，不用撤销。"_s.arg(day, clockText(o.slot.start)));
        execute(db, u"DELETE FROM tv_lessons WHERE tv_id = ?"_s, {key});
        writeHistory(db, userName, table, key, ChangeKind::Delete, compared(before), {});
        tx.commit();
        return;
    }

    // Starts from the planned lesson; each kind changes only what it needs.
    Lesson l;
    l.record = rec.names;
    l.plannedDate = o.date;
    l.plannedStart = o.slot.start;
    l.plannedEnd = o.slot.end;
    l.date = o.date;
    l.start = o.slot.start;
    l.minutes = o.slot.end - o.slot.start;
    switch (change.kind) {
    case LessonChange::Kind::Held:
        l.state = LessonState::Held;
        // A held lesson may take a start or length of its own, else the planned ones.
        l.start = change.start.value_or(l.start);
        l.minutes = change.minutes.value_or(l.minutes);
        checkTime(l.start, l.minutes, u"上课"_s);
        break;
    case LessonChange::Kind::Cancel:
        l.state = LessonState::Cancelled;
        if (!cancelledByChoices().contains(change.cancelledBy))
            throw LessonError(u"请说明是谁取消的课：学生、老师或中心。"_s);
        l.cancelledBy = change.cancelledBy;
        // The reason is trimmed; an empty one is stored as null.
        l.reason = change.reason.trimmed();
        break;
    case LessonChange::Kind::Move:
        l.state = LessonState::Moved;
        // The date must be valid and storable in the dialect.
        if (!change.toDate.isValid() || !SqlDialect::isStorableDate(change.toDate))
            throw LessonError(u"没有给出调到哪一天。"_s);
        if (!change.start)
            throw LessonError(u"没有给出调课后的开始时间。"_s);
        l.date = change.toDate;
        l.start = *change.start;
        l.minutes = change.minutes.value_or(l.minutes);
        checkTime(l.start, l.minutes, u"调课后的课"_s);
        break;
    case LessonChange::Kind::Undo:
        break;
    }

    const QVector<QVariant> after = rowValues(l, userName);
    // A new row is inserted, an existing one updated; the bookkeeping columns are handed over for
    // the history to leave out.
    if (key == 0)
        insertRow(db, userName, table, after, kBookkeeping);
    else
        updateRow(db, userName, table, key, before, after, kBookkeeping);
    tx.commit();
}

// ---- clashes ----------------------------------------------------------------------------------

namespace
{

// A person's 编号 as a key to compare by: a plain number is its own value, any other text a
// negative key of its own, none -1.
class PersonKeys
{
public:
    // "123" gives 123, "0123" a negative key such as -2, and empty text -1. A leading zero keeps a
    // text apart from the number, and 18 digits always fit in qint64.
    qint64 keyOf(QByteArrayView number)
    {
        if (number.isEmpty())
            return -1;
        if (number.size() <= 18 && number[0] != '0' &&
            std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return number.toLongLong();
        const std::string_view text(number.data(), std::size_t(number.size()));
        auto it = m_others.find(text);
        if (it == m_others.end())
            it = m_others.emplace(std::string(text), -2 - qint64(m_others.size())).first;
        return it->second;
    }

private:
    std::unordered_map<std::string, qint64, WholeTextHash, std::equal_to<>> m_others;
};

// The days a record plans lessons on, and in which weekly slots (the times in force now).
struct Span {
    qint64 id = 0;
    // Points into the Planner's readings and is valid while that planner lives.
    const QList<Slot> *weekSlots = nullptr;
    QDate first;
    QDate last;
    qint64 teacher = -1;
    qint64 student = -1;
};

// Does a day of that weekday lie in [a, b]?
bool weekdayWithin(int weekday, const QDate &a, const QDate &b)
{
    if (b < a)
        return false;
    // Seven days in a row, six apart inclusive, hold every weekday.
    if (a.daysTo(b) >= 6)
        return true;
    for (QDate d = a; d <= b; d = d.addDays(1))
        if (weekdayOf(d) == weekday)
            return true;
    return false;
}

// The clashes of two records, named by their keys only (see nameClashes).
void clashesOf(const Span &x, const Span &y, QList<Clash> &out)
{
    // Only the days both plans run on can clash.
    const QDate a = std::max(x.first, y.first), b = std::min(x.last, y.last);
    if (b < a)
        return;
    const bool sameTeacher = x.teacher != -1 && x.teacher == y.teacher;
    const bool sameStudent = x.student != -1 && x.student == y.student;
    for (const Slot &s : *x.weekSlots)
        for (const Slot &t : *y.weekSlots) {
            // A clash covers only the overlap: 09:00–11:00 against 10:00–12:00 gives 10:00–11:00.
            const int lo = std::max(s.start, t.start), hi = std::min(s.end, t.end);
            if (s.weekday == t.weekday && lo < hi && weekdayWithin(s.weekday, a, b)) {
                Clash c{s.weekday, lo, hi, {}, {}, sameTeacher, sameStudent};
                c.a.recordId = x.id;
                c.b.recordId = y.id;
                out << c;
            }
        }
}

std::optional<Span> spanOf(Planner &planner, const RecordFacts &rec, qint64 teacher, qint64 student,
                           const CancelledKeys &cancelled)
{
    // No change history is used here, so clashes compare current times over the whole plan.
    const Planning p = planner.planOf(rec, {});
    if (!p.why.isEmpty())
        return std::nullopt;
    static const QList<LessonKey> noneCancelled;
    const auto off = cancelled.constFind(rec.id);
    const QDate last = lastLessonDay(p.plan, off == cancelled.cend() ? noneCancelled : *off);
    if (!last.isValid())
        return std::nullopt;
    // The span lives on after the Planning, since the slots it points at belong to the planner's
    // readings.
    return Span{rec.id, &p.now->weekSlots, rec.first, last, teacher, student};
}

// The clashes' records named from their keys.
void nameClashes(QList<Clash> &clashes, const QHash<qint64, RecordNames> &names)
{
    for (Clash &c : clashes) {
        // A key without a found record keeps its key-only names.
        c.a = names.value(c.a.recordId, c.a);
        c.b = names.value(c.b.recordId, c.b);
    }
}

// The names of the records of these keys, read a few hundred keys a statement.
QHash<qint64, RecordNames> namesOfRecords(const QSqlDatabase &db, QList<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    QHash<qint64, RecordNames> out;
    // 500 keys per statement keep the number of placeholders bounded.
    constexpr qsizetype kBatch = 500;
    for (qsizetype i = 0; i < keys.size(); i += kBatch) {
        const qsizetype n = std::min(kBatch, keys.size() - i);
        QStringList marks(n, u"?"_s);
        QVariantList values;
        for (qsizetype k = i; k < i + n; ++k)
            values << keys.at(k);
        forEachRecord(db, u" WHERE tv_id IN ("_s + marks.join(u',') + u')', values,
                      [&](const RowReader &r) { out.insert(r.integer(0), namesOf(r)); });
    }
    return out;
}

void sortClashes(QList<Clash> &clashes)
{
    std::sort(clashes.begin(), clashes.end(), [](const Clash &x, const Clash &y) {
        // The order depends only on slot times and record keys, not on how the records were read.
        return std::tuple(x.weekday, x.begin, x.a.recordId, x.b.recordId, x.end) <
               std::tuple(y.weekday, y.begin, y.a.recordId, y.b.recordId, y.end);
    });
}

} // namespace

QList<Clash> clashesWith(const QSqlDatabase &db, const RecordTerms &record)
{
    QList<Clash> out;
    QStringList conditions;
    QVariantList values;
    // A blank number adds no condition; with both blank no clash can be found.
    if (!record.names.teacherNumber.isEmpty()) {
        conditions << u"\"老师编号\" = ?"_s;
        values << record.names.teacherNumber;
    }
    if (!record.names.studentNumber.isEmpty()) {
        conditions << u"\"学生编号\" = ?"_s;
        values << record.names.studentNumber;
    }
    if (conditions.isEmpty())
        return out;
    // The record being checked is left out of the others.
    const QString where = u" WHERE ("_s + conditions.join(u" OR "_s) + u") AND tv_id <> ?"_s;
    values << record.names.recordId;
    const QList<LoadedRecord> others = loadRecords(db, where, values);
    // The same person conditions without the own key, so the cancellations of the record itself
    // are read as well.
    const CancelledKeys cancelled = cancelledKeys(db, u" WHERE ("_s + conditions.join(u" OR "_s) + u')',
                                                  values.mid(0, values.size() - 1));
    Planner planner;
    PersonKeys people;
    const QByteArray times = record.times.toUtf8();
    // Built from the terms being edited rather than the stored row; countGiven is true because a
    // count of 0 or less is only reported, not planned.
    const RecordFacts own{record.names.recordId,  times,        record.first,
                          record.first.isValid(), record.count, true};
    const auto mine = spanOf(planner, own, people.keyOf(record.names.teacherNumber.toUtf8()),
                             people.keyOf(record.names.studentNumber.toUtf8()), cancelled);
    if (!mine)
        return out;
    // Seeded with the edited record's own names, which may differ from its stored row.
    QHash<qint64, RecordNames> names{{record.names.recordId, record.names}};
    for (const LoadedRecord &other : others) {
        names.insert(other.names.recordId, other.names);
        if (const auto theirs =
                spanOf(planner, other.facts(), people.keyOf(other.names.teacherNumber.toUtf8()),
                       people.keyOf(other.names.studentNumber.toUtf8()), cancelled))
            clashesOf(*mine, *theirs, out);
    }
    nameClashes(out, names);
    return out;
}

QList<Clash> allClashes(const QSqlDatabase &db)
{
    const CancelledKeys cancelled = cancelledKeys(db, {}, {});
    Planner planner;
    PersonKeys people;
    std::vector<Span> spans;
    forEachRecord(db, {}, {}, [&](const RowReader &r) {
        if (auto span = spanOf(planner, factsOf(r), people.keyOf(r.utf8(kTeacherColumn)),
                               people.keyOf(r.utf8(kStudentColumn)), cancelled))
            spans.push_back(*span);
    });
    // The records of each teacher, then of each student, side by side.
    const auto groupsBy = [&spans](qint64 Span::*person, auto pairOf) {
        std::vector<std::pair<qint64, qsizetype>> order;
        order.reserve(spans.size());
        for (qsizetype i = 0; i < qsizetype(spans.size()); ++i)
            if (spans[i].*person != -1)
                order.emplace_back(spans[i].*person, i);
        std::sort(order.begin(), order.end());
        for (std::size_t g = 0, end = 0; g < order.size(); g = end) {
            for (end = g + 1; end < order.size() && order[end].first == order[g].first; ++end)
                ;
            for (std::size_t i = g; i < end; ++i)
                for (std::size_t j = i + 1; j < end; ++j)
                    pairOf(spans[order[i].second], spans[order[j].second]);
        }
    };
    // Each pair once, though it may share both the teacher and the student: a pair of one
    // student's records that share the teacher too was met among the teacher's.
    QList<Clash> out;
    groupsBy(&Span::teacher, [&out](const Span &x, const Span &y) { clashesOf(x, y, out); });
    groupsBy(&Span::student, [&out](const Span &x, const Span &y) {
        if (x.teacher == -1 || x.teacher != y.teacher)
            clashesOf(x, y, out);
    });
    sortClashes(out);
    // Both records of each clash are collected so their names can be read in batches.
    QList<qint64> keys;
    keys.reserve(out.size() * 2);
    for (const Clash &c : std::as_const(out))
        keys << c.a.recordId << c.b.recordId;
    nameClashes(out, namesOfRecords(db, keys));
    return out;
}

QStringList recordedLessonProblems(const QSqlDatabase &db)
{
    struct Fault {
        QString what;
        QString condition;
    };
    // Written into the SQL as the minutes of a whole day.
    const QString day = QString::number(kDayMinutes);
    const QList<Fault> faults = {
        {u"状态不是上课、取消或调课"_s, u"state IS NULL OR state NOT IN ('上课', '取消', '调课')"_s},
        {u"计划的时间不正确"_s,
         u"planned_date IS NULL OR planned_start IS NULL OR planned_start < 0 OR planned_start >= "_s + day},
        {u"上课或调课没有日期或时间"_s,
         u"state IN ('上课', '调课') AND (lesson_date IS NULL OR lesson_start IS NULL OR lesson_minutes IS NULL)"_s},
        {u"上课时间超出当天"_s, u"state IN ('上课', '调课') AND (lesson_start < 0 OR lesson_minutes <= 0 OR "
                                "lesson_start + lesson_minutes > "_s + day + u')'},
        {u"取消的课没有说明是谁取消的"_s,
         u"state = '取消' AND (cancelled_by IS NULL OR cancelled_by NOT IN ('学生', '老师', '中心'))"_s},
    };
    QStringList problems;
    for (const Fault &f : faults) {
        // Each fault is counted on its own, so one row may appear under several.
        QSqlQuery q = execute(db, u"SELECT COUNT(*) FROM tv_lessons WHERE "_s + f.condition);
        if (q.next() && q.value(0).toLongLong() > 0)
            problems << u"%1 节课%2"_s.arg(q.value(0).toLongLong()).arg(f.what);
    }
    return problems;
}

// ---- texts ------------------------------------------------------------------------------------

QString weekdayText(int weekday)
{
    static const QStringList names{u"星期日"_s, u"星期一"_s, u"星期二"_s, u"星期三"_s,
                                   u"星期四"_s, u"星期五"_s, u"星期六"_s};
    // Wraps any integer into 0–6, so -1 gives Saturday's name.
    return names.value(((weekday % 7) + 7) % 7);
}

QString clockText(int minutes)
{
    // 545 gives 09:05.
    return u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

std::optional<int> readClock(const QString &text)
{
    const QStringList parts = text.trimmed().split(u':');
    // Accepts 9:05 and 09:05, rejects 9:5, and takes 24:00 as 1440.
    if (parts.size() != 2 || parts[1].size() != 2 || parts[0].isEmpty() || parts[0].size() > 2)
        return std::nullopt;
    bool okH = false, okM = false;
    const int h = parts[0].toInt(&okH), m = parts[1].toInt(&okM);
    if (!okH || !okM || h < 0 || m < 0 || m > 59 || h > 24 || (h == 24 && m != 0))
        return std::nullopt;
    return h * 60 + m;
}

QString clashQuestion(const QList<Clash> &clashes, const RecordNames &own)
{
    QStringList lines{u"该时间与以下授课记录冲突："_s};
    for (const Clash &c : clashes) {
        // Shows whichever record of the clash is not the one being saved.
        const RecordNames &other = c.a.recordId == own.recordId ? c.b : c.a;
        lines << u"%1 %2–%3：学生 %4（%5），老师 %6（%7），%8"_s.arg(weekdayText(c.weekday), clockText(c.begin),
                                                                 clockText(c.end), other.studentName,
                                                                 other.studentNumber, other.teacherName,
                                                                 other.teacherNumber, other.subject);
    }
    lines << u"是否仍然保存？"_s;
    return lines.join(u'\n');
}

} // namespace tavimor::lessons
