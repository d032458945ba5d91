#pragma once

// Lessons of the teaching records: a week (or any days) of planned lessons with what happened to
// each, recording a lesson as held, cancelled or moved (and undoing that), and the records whose
// planned lessons clash. No widgets: the timetable window, the editor's clash question and the
// command-line tool all stand on this.

#include "lessonplan.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace tavimor::lessons
{

enum class LessonState { Planned, Held, Cancelled, Moved };
// 计划, 上课, 取消, 调课
QString stateText(LessonState state);

// Who cancelled a lesson.
QStringList cancelledByChoices(); // 学生, 老师, 中心

// What the teaching record says of its people, kept with each recorded lesson.
struct RecordNames {
    qint64 recordId = 0;
    QString subject;
    QString studentNumber;
    QString studentName;
    QString teacherNumber;
    QString teacherName;
};

struct Lesson {
    RecordNames record;
    bool recordDeleted = false; // a held lesson whose record is gone: the names are its copies
    QDate plannedDate;          // the day and slot it was planned for
    int plannedStart = 0;
    int plannedEnd = 0;
    LessonState state = LessonState::Planned;
    QDate date; // when it takes place: as planned, or as held or moved
    int start = 0;
    int minutes = 0;
    QString cancelledBy;
    QString reason;
    int end() const { return start + minutes; }
};

// Whose lessons: one teacher's, one student's (by 编号), or the whole agency's, optionally only the
// records whose 授课科目 names a subject.
struct Scope {
    enum class Kind { Teacher, Student, All } kind = Kind::All;
    QString number;
    QString subject;
    static Scope teacher(const QString &number) { return {Kind::Teacher, number, {}}; }
    static Scope student(const QString &number) { return {Kind::Student, number, {}}; }
    static Scope all(const QString &subject = {}) { return {Kind::All, {}, subject}; }
};

// A record that plans nothing because its lesson times, first day or number of lessons cannot be
// read: listed as "无法排课" with its text; nothing is guessed.
struct Unplannable {
    RecordNames record;
    QString times;
    QString why;
};

struct Timetable {
    QList<Lesson> lessons; // by day and start
    QList<Unplannable> unplannable;
};

// The lessons of the days from..to (inclusive) in the scope: every planned lesson with what was
// recorded of it, a moved lesson once, at its new time, and held lessons of deleted records.
Timetable timetable(const QSqlDatabase &db, const Scope &scope, QDate from, QDate to);

// Whether two lessons take one teacher or one student at the same time of the same day (a
// cancelled lesson takes no time; a lesson does not overlap itself; touching is no overlap).
bool overlaps(const Lesson &a, const Lesson &b);

// For each lesson of a list, whether it overlaps another lesson of the same teacher or the same
// student on the same day (cancelled lessons take no time): what a week draws in red.
QList<bool> overlapping(const QList<Lesson> &lessons);

// The first and the last day on which the scope's records plan a lesson or have one recorded
// (held or moved to a later day): timetable() over these days is the scope's whole plan. Both
// invalid when nothing is planned.
std::pair<QDate, QDate> planSpan(const QSqlDatabase &db, const Scope &scope);

// Monday of the week holding the day.
QDate weekStart(const QDate &day);

// What to record of one planned lesson.
struct LessonChange {
    enum class Kind { Held, Cancel, Move, Undo } kind = Kind::Held;
    qint64 recordId = 0;
    QDate plannedDate;
    std::optional<int> plannedStart; // which of two lessons of one day; needed only then
    // Held: another start or length than planned. Move: the new start and length.
    std::optional<int> start;
    std::optional<int> minutes;
    QDate toDate;          // Move: the new day
    QString cancelledBy;   // Cancel: 学生, 老师 or 中心
    QString reason;        // Cancel
};

// Records it, with its history entries, in one transaction. Throws LessonError (a Chinese sentence
// naming what is wrong: no lesson planned that day, two lessons and no start given, a bad time, an
// unknown canceller) and writes nothing then; DatabaseError for the database's own failures.
void recordLesson(const QSqlDatabase &db, const QString &userName, const LessonChange &change);

class LessonError : public std::exception
{
public:
    explicit LessonError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The teaching records of a student and a teacher, optionally of one subject (for naming a record
// by its people instead of its key).
QList<RecordNames> recordsOf(const QSqlDatabase &db, const QString &studentNumber, const QString &teacherNumber,
                             const QString &subject = {});

// The values of a teaching record that its lessons hang on (as the editor holds them before a save).
struct RecordTerms {
    RecordNames names; // recordId 0 for a record not saved yet
    QString times;     // 授课时间
    QDate first;       // 首次时间
    qint64 count = 0;  // 授课次数
};

// Two records whose planned lessons overlap: the weekday and the minutes both take, and who is
// booked twice.
struct Clash {
    int weekday = 0;
    int begin = 0;
    int end = 0;
    RecordNames a;
    RecordNames b;
    bool sameTeacher = false;
    bool sameStudent = false;
};

// The records of the same teacher or the same student whose slots overlap the record's (touching
// is no clash) on days when both plan lessons.
QList<Clash> clashesWith(const QSqlDatabase &db, const RecordTerms &record);
// Every such pair in the agency, each once.
QList<Clash> allClashes(const QSqlDatabase &db);

// What is wrong with the recorded lessons, one Chinese phrase per kind of fault with the number of
// rows (a state none of the three, a held or moved lesson without its day, a time past the end of
// its day, a cancellation without who cancelled). Empty when all is well. Only reads.
QStringList recordedLessonProblems(const QSqlDatabase &db);

// "星期一 08:00–10:00" and such texts, shared by the windows and the tools.
QString weekdayText(int weekday); // 星期日 … 星期六
QString clockText(int minutes);   // HH:MM, 24:00 for the midnight that ends a day
// The question asked before a save or a move that clashes: "该时间与以下授课记录冲突：", one line
// per clash, "是否仍然保存？".
QString clashQuestion(const QList<Clash> &clashes, const RecordNames &own);
// Reads "HH:MM" (or H:MM) into minutes; none for anything else.
std::optional<int> readClock(const QString &text);

} // namespace tavimor::lessons
