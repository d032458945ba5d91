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
#include <string>
#include <string_view>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::lessons
{

namespace
{

constexpr int kDayMinutes = 24 * 60;

const QString kHeld = u"上课"_s;
const QString kCancelled = u"取消"_s;
const QString kMoved = u"调课"_s;

QDate dayOf(const QString &stored)
{
    return SqlDialect::fromStorage(ColumnKind::Date, stored).toDate();
}

QVariant storedDay(const QSqlDatabase &db, const QDate &day)
{
    return SqlDialect::of(db).toStorage(ColumnKind::Date, day);
}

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

// A teaching record as its lessons need it.
struct LoadedRecord {
    RecordNames names;
    QString times;
    QDate first;
    qint64 count = 0;
    QString firstText;
    QString countText;
};

const QString kRecordColumns = u"tv_id, \"学生编号\", \"学生姓名\", \"老师编号\", \"老师姓名\", \"授课科目\", "
                               "\"授课时间\", \"首次时间\", \"授课次数\""_s;

LoadedRecord recordOf(const RowReader &r)
{
    LoadedRecord rec;
    rec.names = {r.integer(0), r.text(5), r.text(1), r.text(2), r.text(3), r.text(4)};
    rec.times = r.text(6);
    rec.firstText = r.text(7);
    rec.first = dayOf(rec.firstText);
    rec.countText = r.text(8).trimmed();
    bool ok = false;
    rec.count = rec.countText.toLongLong(&ok);
    if (!ok)
        rec.count = 0;
    return rec;
}

// The WHERE of the records in a scope, with its values.
QString scopeCondition(const Scope &scope, QVariantList &values)
{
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
    return wanted.isEmpty() || subjects.contains(wanted);
}

QList<LoadedRecord> loadRecords(const QSqlDatabase &db, const QString &where, const QVariantList &values)
{
    QList<LoadedRecord> out;
    RowReader r(db, u"SELECT "_s + kRecordColumns + u" FROM \"授课记录\""_s + where + u" ORDER BY tv_id"_s, values);
    while (r.next())
        out << recordOf(r);
    return out;
}

// Times as they were before each change, from the change history: record -> (day of change, times
// before), in the order made.
using TimesChanges = QHash<qint64, QList<std::pair<QDate, QString>>>;

TimesChanges timesChanges(const QSqlDatabase &db, const QString &recordsWhere, const QVariantList &values)
{
    TimesChanges out;
    if (!db.tables().contains(QString::fromLatin1(kHistoryTable)))
        return out;
    QString sql = u"SELECT record_id, changed_at, old_value FROM tv_history WHERE table_name = '授课记录' "
                  "AND field = '授课时间' AND change_kind = 'update'"_s;
    if (!recordsWhere.isEmpty())
        sql += u" AND record_id IN (SELECT tv_id FROM \"授课记录\""_s + recordsWhere + u')';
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
        all << values;
    }
    RowReader r(db, sql, all);
    while (r.next())
        out[r.integer(0)] << LessonKey{dayOf(r.text(1)), int(r.integer(2))};
    for (auto it = out.begin(); it != out.end(); ++it)
        std::sort(it->begin(), it->end());
    return out;
}

// What a record plans, or why it plans nothing.
struct Planning {
    RecordPlan plan;
    QString why; // empty when it plans
};

// Lesson times read once per text, kept by the text's UTF-8 bytes. Texts of several slots share
// their beginnings and ends and differ in between, so the whole text is hashed.
struct WholeTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

class Planner
{
public:
    Planning planOf(const LoadedRecord &rec, const QList<std::pair<QDate, QString>> &changes)
    {
        Planning p;
        const SlotReading &reading = readingOf(rec.times);
        if (rec.times.trimmed().isEmpty())
            p.why = u"没有授课时间"_s;
        else if (!reading.unread.isEmpty())
            p.why = u"读不懂授课时间：%1"_s.arg(reading.unread.join(u'、'));
        else if (!rec.first.isValid())
            p.why = rec.firstText.trimmed().isEmpty() ? u"没有首次时间"_s : u"首次时间不是日期"_s;
        else if (rec.count <= 0)
            p.why = rec.countText.isEmpty() ? u"没有授课次数"_s : u"授课次数不是正整数"_s;
        if (!p.why.isEmpty())
            return p;
        p.plan.first = rec.first;
        p.plan.count = rec.count;
        // Before each change the times were its old value; the record's own times from the last on.
        QDate from = rec.first;
        for (const auto &[day, before] : changes) {
            if (!day.isValid())
                continue;
            p.plan.segments << PlanSegment{from, readingOf(before).weekSlots};
            from = std::max(from, day);
        }
        p.plan.segments << PlanSegment{from, reading.weekSlots};
        return p;
    }

private:
    const SlotReading &readingOf(const QString &times)
    {
        const QByteArray bytes = times.toUtf8();
        const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
        auto it = m_readings.find(text);
        if (it == m_readings.end())
            it = m_readings.emplace(std::string(text), readSlots(times)).first;
        return it->second;
    }

    std::unordered_map<std::string, SlotReading, WholeTextHash, std::equal_to<>> m_readings;
};

Lesson lessonFromRow(const RowReader &r, int c)
{
    // record_id, planned_date, planned_start, state, lesson_date, lesson_start, lesson_minutes,
    // cancelled_by, reason, subject, student_number, student_name, teacher_number, teacher_name
    Lesson l;
    l.record = {r.integer(c), r.text(c + 9), r.text(c + 10), r.text(c + 11), r.text(c + 12), r.text(c + 13)};
    l.plannedDate = dayOf(r.text(c + 1));
    l.plannedStart = int(r.integer(c + 2));
    l.state = stateOf(r.text(c + 3));
    l.date = r.isNull(c + 4) ? l.plannedDate : dayOf(r.text(c + 4));
    l.start = r.isNull(c + 5) ? l.plannedStart : int(r.integer(c + 5));
    l.minutes = int(r.integer(c + 6));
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
    if (a.date != b.date)
        return a.date < b.date;
    if (a.start != b.start)
        return a.start < b.start;
    return a.record.recordId < b.record.recordId;
}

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
    return u"计划"_s;
}

QStringList cancelledByChoices()
{
    return {u"学生"_s, u"老师"_s, u"中心"_s};
}

QDate weekStart(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek());
}

Timetable timetable(const QSqlDatabase &db, const Scope &scope, QDate from, QDate to)
{
    Timetable out;
    QVariantList values;
    const QString where = scopeCondition(scope, values);
    const QList<LoadedRecord> records = loadRecords(db, where, values);
    const TimesChanges changes = timesChanges(db, where, values);
    const CancelledKeys cancelled = cancelledKeys(db, where, values);

    // What was recorded of lessons planned for these days or taking place on them.
    QSet<qint64> shown;
    QHash<qint64, const LoadedRecord *> byId;
    for (const LoadedRecord &rec : records)
        if (subjectMatches(rec.names.subject, scope.subject)) {
            shown.insert(rec.names.recordId);
            byId.insert(rec.names.recordId, &rec);
        }
    // Recorded lessons by record and planned lesson: where they stand in the list, -1 for one
    // shown on no day of these.
    QHash<std::pair<qint64, LessonKey>, qsizetype> recordedKeys;
    {
        QString sql = u"SELECT "_s + kLessonColumns +
                      u", (SELECT COUNT(*) FROM \"授课记录\" r WHERE r.tv_id = l.record_id) FROM tv_lessons l "
                      "WHERE ((planned_date BETWEEN ? AND ?) OR (lesson_date BETWEEN ? AND ?))"_s;
        QVariantList v{storedDay(db, from), storedDay(db, to), storedDay(db, from), storedDay(db, to)};
        if (scope.kind == Scope::Kind::Teacher) {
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
            if (exists ? !shown.contains(l.record.recordId) : !inScopeByCopies(scope, l.record))
                continue;
            if (!exists && l.state != LessonState::Held)
                continue; // a deleted record keeps only what was held
            l.recordDeleted = !exists;
            const QDate shownOn = l.state == LessonState::Cancelled ? l.plannedDate : l.date;
            const bool inside = shownOn >= from && shownOn <= to;
            recordedKeys.insert({l.record.recordId, LessonKey{l.plannedDate, l.plannedStart}},
                                inside ? out.lessons.size() : -1);
            if (inside)
                out.lessons << l;
        }
    }

    Planner planner;
    static const QList<std::pair<QDate, QString>> noChanges;
    static const QList<LessonKey> noneCancelled;
    for (const LoadedRecord &rec : records) {
        if (!shown.contains(rec.names.recordId))
            continue;
        const auto change = changes.constFind(rec.names.recordId);
        const Planning p = planner.planOf(rec, change == changes.cend() ? noChanges : *change);
        if (!p.why.isEmpty()) {
            out.unplannable << Unplannable{rec.names, rec.times, p.why};
            continue;
        }
        const auto off = cancelled.constFind(rec.names.recordId);
        for (const Occurrence &o : planBetween(p.plan, off == cancelled.cend() ? noneCancelled : *off, from, to)) {
            const qsizetype recorded =
                recordedKeys.value({rec.names.recordId, LessonKey{o.date, o.slot.start}}, -2);
            if (recorded >= 0)
                out.lessons[recorded].plannedEnd = o.slot.end; // the row keeps the length it took
            if (recorded != -2)
                continue;
            Lesson l;
            l.record = rec.names;
            l.plannedDate = l.date = o.date;
            l.plannedStart = l.start = o.slot.start;
            l.plannedEnd = o.slot.end;
            l.minutes = o.slot.end - o.slot.start;
            out.lessons << l;
        }
    }
    std::sort(out.lessons.begin(), out.lessons.end(), lessonOrder);
    return out;
}

bool overlaps(const Lesson &a, const Lesson &b)
{
    if (a.state == LessonState::Cancelled || b.state == LessonState::Cancelled || a.date != b.date)
        return false;
    const bool same = a.record.recordId == b.record.recordId && a.plannedDate == b.plannedDate &&
                      a.plannedStart == b.plannedStart;
    if (same || a.start >= b.end() || b.start >= a.end())
        return false;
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
        if (!from.isValid() || !to.isValid())
            return;
        first = first.isValid() ? std::min(first, from) : from;
        last = last.isValid() ? std::max(last, to) : to;
    };
    Planner planner;
    for (const LoadedRecord &rec : loadRecords(db, where, values)) {
        if (!subjectMatches(rec.names.subject, scope.subject))
            continue;
        const Planning p = planner.planOf(rec, changes.value(rec.names.recordId));
        if (p.why.isEmpty())
            widen(rec.first, lastLessonDay(p.plan, cancelled.value(rec.names.recordId)));
    }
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
    for (int c = 0; c < out.size(); ++c)
        out[c] = kBookkeeping.contains(t.columns.at(c).name) ? QVariant()
                                                             : SqlDialect::fromStorage(t.columns.at(c).kind, out.at(c));
    return out;
}

void checkTime(int start, int minutes, const QString &what)
{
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
    const Planning p = planner.planOf(rec, timesChanges(db, where, values).value(change.recordId));
    if (!p.why.isEmpty())
        throw LessonError(u"这条授课记录无法排课：%1。"_s.arg(p.why));
    const QList<LessonKey> off = cancelledKeys(db, where, values).value(change.recordId);
    QList<Occurrence> that = planBetween(p.plan, off, change.plannedDate, change.plannedDate);

    // The lesson meant: the one planned that day, or the one starting at the given time.
    const QString day = change.plannedDate.toString(u"yyyy-MM-dd"_s);
    if (that.isEmpty())
        throw LessonError(u"这条授课记录在 %1（%2）没有计划的课。"_s.arg(day, weekdayText(weekdayOf(change.plannedDate))));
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

    if (change.kind == LessonChange::Kind::Undo) {
        if (key == 0)
            throw LessonError(u"%1 %2 的课没有记录过，不用撤销。"_s.arg(day, clockText(o.slot.start)));
        execute(db, u"DELETE FROM tv_lessons WHERE tv_id = ?"_s, {key});
        writeHistory(db, userName, table, key, ChangeKind::Delete, compared(before), {});
        tx.commit();
        return;
    }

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
        l.start = change.start.value_or(l.start);
        l.minutes = change.minutes.value_or(l.minutes);
        checkTime(l.start, l.minutes, u"上课"_s);
        break;
    case LessonChange::Kind::Cancel:
        l.state = LessonState::Cancelled;
        if (!cancelledByChoices().contains(change.cancelledBy))
            throw LessonError(u"请说明是谁取消的课：学生、老师或中心。"_s);
        l.cancelledBy = change.cancelledBy;
        l.reason = change.reason.trimmed();
        break;
    case LessonChange::Kind::Move:
        l.state = LessonState::Moved;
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
    if (key == 0)
        insertRow(db, userName, table, after, kBookkeeping);
    else
        updateRow(db, userName, table, key, before, after, kBookkeeping);
    tx.commit();
}

// ---- clashes ----------------------------------------------------------------------------------

namespace
{

struct Span {
    const LoadedRecord *record = nullptr;
    QList<Slot> weekSlots;
    QDate first;
    QDate last;
};

// Does a day of that weekday lie in [a, b]?
bool weekdayWithin(int weekday, const QDate &a, const QDate &b)
{
    if (b < a)
        return false;
    if (a.daysTo(b) >= 6)
        return true;
    for (QDate d = a; d <= b; d = d.addDays(1))
        if (weekdayOf(d) == weekday)
            return true;
    return false;
}

void clashesOf(const Span &x, const Span &y, QList<Clash> &out)
{
    const QDate a = std::max(x.first, y.first), b = std::min(x.last, y.last);
    if (b < a)
        return;
    const RecordNames &p = x.record->names, &q = y.record->names;
    const bool sameTeacher = !p.teacherNumber.isEmpty() && p.teacherNumber == q.teacherNumber;
    const bool sameStudent = !p.studentNumber.isEmpty() && p.studentNumber == q.studentNumber;
    for (const Slot &s : x.weekSlots)
        for (const Slot &t : y.weekSlots) {
            const int lo = std::max(s.start, t.start), hi = std::min(s.end, t.end);
            if (s.weekday == t.weekday && lo < hi && weekdayWithin(s.weekday, a, b))
                out << Clash{s.weekday, lo, hi, p, q, sameTeacher, sameStudent};
        }
}

std::optional<Span> spanOf(Planner &planner, const LoadedRecord &rec, const CancelledKeys &cancelled)
{
    const Planning p = planner.planOf(rec, {});
    if (!p.why.isEmpty())
        return std::nullopt;
    const QDate last = lastLessonDay(p.plan, cancelled.value(rec.names.recordId));
    if (!last.isValid())
        return std::nullopt;
    return Span{&rec, p.plan.segments.last().weekSlots, rec.first, last};
}

} // namespace

QList<Clash> clashesWith(const QSqlDatabase &db, const RecordTerms &record)
{
    QList<Clash> out;
    LoadedRecord own;
    own.names = record.names;
    own.times = record.times;
    own.first = record.first;
    own.count = record.count;
    QStringList conditions;
    QVariantList values;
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
    const QString where = u" WHERE ("_s + conditions.join(u" OR "_s) + u") AND tv_id <> ?"_s;
    values << record.names.recordId;
    const QList<LoadedRecord> others = loadRecords(db, where, values);
    const CancelledKeys cancelled = cancelledKeys(db, u" WHERE ("_s + conditions.join(u" OR "_s) + u')', values.mid(0, values.size() - 1));
    Planner planner;
    const auto mine = spanOf(planner, own, cancelled);
    if (!mine)
        return out;
    for (const LoadedRecord &other : others)
        if (const auto theirs = spanOf(planner, other, cancelled))
            clashesOf(*mine, *theirs, out);
    return out;
}

QList<Clash> allClashes(const QSqlDatabase &db)
{
    const QList<LoadedRecord> records = loadRecords(db, {}, {});
    const CancelledKeys cancelled = cancelledKeys(db, {}, {});
    Planner planner;
    QList<Span> spans;
    spans.reserve(records.size());
    QHash<QString, QList<qsizetype>> byTeacher, byStudent;
    for (const LoadedRecord &rec : records) {
        auto span = spanOf(planner, rec, cancelled);
        if (!span)
            continue;
        if (!rec.names.teacherNumber.isEmpty())
            byTeacher[rec.names.teacherNumber] << spans.size();
        if (!rec.names.studentNumber.isEmpty())
            byStudent[rec.names.studentNumber] << spans.size();
        spans << *span;
    }
    // Each pair once, though it may share both the teacher and the student: a pair of one
    // student's records that share the teacher too was met among the teacher's.
    QList<Clash> out;
    for (const QList<qsizetype> &group : std::as_const(byTeacher))
        for (qsizetype i = 0; i < group.size(); ++i)
            for (qsizetype j = i + 1; j < group.size(); ++j)
                clashesOf(spans.at(group[i]), spans.at(group[j]), out);
    for (const QList<qsizetype> &group : std::as_const(byStudent))
        for (qsizetype i = 0; i < group.size(); ++i)
            for (qsizetype j = i + 1; j < group.size(); ++j) {
                const QString &teacher = spans.at(group[i]).record->names.teacherNumber;
                if (teacher.isEmpty() || teacher != spans.at(group[j]).record->names.teacherNumber)
                    clashesOf(spans.at(group[i]), spans.at(group[j]), out);
            }
    std::sort(out.begin(), out.end(), [](const Clash &x, const Clash &y) {
        return std::tuple(x.weekday, x.begin, x.a.recordId, x.b.recordId) <
               std::tuple(y.weekday, y.begin, y.a.recordId, y.b.recordId);
    });
    return out;
}

QStringList recordedLessonProblems(const QSqlDatabase &db)
{
    struct Fault {
        QString what;
        QString condition;
    };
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
    return names.value(((weekday % 7) + 7) % 7);
}

QString clockText(int minutes)
{
    return u"%1:%2"_s.arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

std::optional<int> readClock(const QString &text)
{
    const QStringList parts = text.trimmed().split(u':');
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
