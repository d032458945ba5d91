// tavimor-db timetable, lesson and clashes: the week's lessons of a teacher, a student or the
// agency, recording what happened to a lesson, and the teaching records whose lessons overlap.
#include "commands.h"
#include "csv.h"
#include "errors.h"
#include "history.h"
#include "icalendar.h"
#include "lessons.h"
#include "pdfoutput.h"
#include "weekreport.h"
#include "opening.h"
#include "schema.h"

#include <QSaveFile>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor::lessons;

namespace tavimor::cli
{

namespace
{

// A day given as yyyy-mm-dd, exactly.
QDate dayOption(const Options &options, const QString &name)
{
    // The format is exactly yyyy-MM-dd with two-digit month and day, so 2026-3-9 is refused. An
    // option that is absent gives empty text and is refused the same way.
    const QString text = options.value(name).trimmed();
    const QDate d = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!d.isValid())
        throw UsageError(
            u"选项 --%1 的值“%2”不是日期：应写成 yyyy-mm-dd，例如 2026-03-09。"_s.arg(name, text));
    return d;
}

// Returns nullopt when the option is absent. Text readClock cannot read is refused, and so is any
// value of 24*60 minutes or more; "24:00" gives 1440 and is refused.
std::optional<int> clockOption(const Options &options, const QString &name)
{
    if (!options.has(name))
        return std::nullopt;
    const auto minutes = readClock(options.value(name));
    if (!minutes || *minutes >= 24 * 60)
        throw UsageError(
            u"选项 --%1 的值“%2”不是时间：应写成 HH:MM，例如 16:00。"_s.arg(name, options.value(name)));
    return minutes;
}

// Returns the bare name when there is no number, otherwise "name（number）".
QString personText(const QString &name, const QString &number)
{
    return number.isEmpty() ? name : u"%1（%2）"_s.arg(name, number);
}

// A one-line description of a record: id, subject, and the student and teacher with their numbers.
// It is used in messages about records that cannot be planned.
QString recordText(const RecordNames &r)
{
    return u"记录 %1：%2，学生 %3，老师 %4"_s.arg(r.recordId)
        .arg(r.subject, personText(r.studentName, r.studentNumber),
             personText(r.teacherName, r.teacherNumber));
}

// ---- timetable ----------------------------------------------------------------------------------

Scope scopeOf(const Options &options)
{
    // Counts the three scope options, so giving two of them fails as surely as giving none.
    const int given =
        int(options.has(u"teacher"_s)) + int(options.has(u"student"_s)) + int(options.has(u"all"_s));
    if (given != 1)
        throw UsageError(u"请给出 --teacher 编号、--student 编号或 --all 中的一个。"_s);
    // --subject narrows only the whole-agency scope; with a teacher or student it is refused
    // instead of being ignored.
    if (options.has(u"subject"_s) && !options.has(u"all"_s))
        throw UsageError(u"选项 --subject 只和 --all 一起用。"_s);
    if (options.has(u"all"_s))
        return Scope::all(options.value(u"subject"_s).trimmed());
    const bool teacher = options.has(u"teacher"_s);
    const QString number = options.value(teacher ? u"teacher"_s : u"student"_s).trimmed();
    if (number.isEmpty())
        throw UsageError(u"编号是空的。"_s);
    return teacher ? Scope::teacher(number) : Scope::student(number);
}

// The All case breaks out of the switch and is worded by its subject filter. An empty subject
// means every teaching record.
QString scopeText(const Scope &scope)
{
    switch (scope.kind) {
    case Scope::Kind::Teacher:
        return u"老师 "_s + scope.number;
    case Scope::Kind::Student:
        return u"学生 "_s + scope.number;
    case Scope::Kind::All:
        break;
    }
    return scope.subject.isEmpty() ? u"全部授课记录"_s : u"科目“%1”的授课记录"_s.arg(scope.subject);
}

// Cells that may hold user-entered text go through csv::cellText as ColumnKind::Text. Number cells
// such as recordId are written with QString::number instead.
QString textCell(const QString &text)
{
    return csv::cellText(ColumnKind::Text, text);
}

// Writes a header row, then one row per lesson in t.lessons order. A cancelled lesson shows its
// planned start and planned length; a lesson planned 16:00–17:30 and cancelled ends at 17:30. Any
// other lesson ends at its actual start plus minutes.
void printCsv(const Timetable &t)
{
    out() << csv::formatRecord({u"日期"_s, u"开始"_s, u"结束"_s, u"状态"_s, u"科目"_s, u"学生编号"_s,
                                u"学生姓名"_s, u"老师编号"_s, u"老师姓名"_s, u"记录"_s});
    for (const Lesson &l : t.lessons) {
        // A cancelled lesson stands where it was planned.
        const bool cancelled = l.state == LessonState::Cancelled;
        const QDate date = cancelled ? l.plannedDate : l.date;
        const int start = cancelled ? l.plannedStart : l.start;
        out() << csv::formatRecord(
            {date.toString(u"yyyy-MM-dd"_s), clockText(start),
             clockText(start + (cancelled ? l.plannedEnd - l.plannedStart : l.minutes)), stateText(l.state),
             textCell(l.record.subject), textCell(l.record.studentNumber), textCell(l.record.studentName),
             textCell(l.record.teacherNumber), textCell(l.record.teacherName),
             QString::number(l.record.recordId)});
    }
}

QString dayText(const QDate &d)
{
    return d.toString(u"yyyy-MM-dd"_s) + u' ' + weekdayText(weekdayOf(d));
}

// A day heading is printed whenever a lesson's date differs from the previous one. Cancelled
// lessons are dated by their planned day, the same rule printCsv uses.
void printListing(const Timetable &t, const Scope &scope, const QDate &monday)
{
    out() << u"%1的课程表，%2 至 %3：\n"_s.arg(scopeText(scope), dayText(monday), dayText(monday.addDays(6)));
    QDate shownDay;
    for (const Lesson &l : t.lessons) {
        const bool cancelled = l.state == LessonState::Cancelled;
        const QDate date = cancelled ? l.plannedDate : l.date;
        if (date != shownDay) {
            out() << u'\n' << dayText(date) << u'\n';
            shownDay = date;
        }
        const int start = cancelled ? l.plannedStart : l.start;
        const int end = cancelled ? l.plannedEnd : l.end();
        QString note;
        // A cancelled lesson names who cancelled it and adds the quoted reason only when there is
        // one. A lesson held on another day or at another start shows its original date and time.
        if (cancelled)
            note = u"（%1取消%2）"_s.arg(l.cancelledBy,
                                         l.reason.isEmpty() ? QString() : u"：“"_s + l.reason + u"”"_s);
        else if (l.date != l.plannedDate || l.start != l.plannedStart)
            note =
                u"（原定 %1 %2）"_s.arg(l.plannedDate.toString(u"yyyy-MM-dd"_s), clockText(l.plannedStart));
        if (l.recordDeleted)
            note += u"（授课记录已删除）"_s;
        out() << u"  %1–%2  %3  %4  学生 %5  老师 %6  记录 %7%8\n"_s
                     .arg(clockText(start), clockText(end), stateText(l.state), l.record.subject,
                          personText(l.record.studentName, l.record.studentNumber),
                          personText(l.record.teacherName, l.record.teacherNumber))
                     .arg(l.record.recordId)
                     .arg(note);
    }
    // The total counts every listed lesson, cancelled ones included.
    if (t.lessons.isEmpty())
        out() << u"\n这一周没有课。\n"_s;
    else
        out() << u"\n共 %1 节课。\n"_s.arg(t.lessons.size());
}

// The person's whole plan as an iCalendar file, written through a temporary file.
int writeCalendar(const Options &options, const Scope &scope)
{
    // Refuses the whole-agency scope, and refuses --csv and --week, because the calendar covers
    // one person's whole plan rather than one week.
    if (scope.kind == Scope::Kind::All)
        throw UsageError(u"--ics 写的是一个人的课：请给出 --teacher 编号或 --student 编号。"_s);
    if (options.has(u"csv"_s) || options.has(u"week"_s))
        throw UsageError(u"--ics 写出这个人全部的课，不和 --csv、--week 一起用。"_s);
    const QString fileName = options.value(u"ics"_s).trimmed();
    if (fileName.isEmpty())
        throw UsageError(u"选项 --ics 的值是空的。"_s);
    return onConnection(u"calendar"_s, [&](const QString &connection) {
        const QSqlDatabase db =
            openExisting(options.databaseUrl(), connection, OpenMode::Check); // only reads
        // The current UTC time is passed in as the moment the calendar is made.
        const QByteArray calendar = calendarOf(db, scope, QDateTime::currentDateTimeUtc());
        // QSaveFile writes to a temporary file and replaces the target only on commit. A short
        // write or a failed commit leaves any existing file as it was.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(calendar) != calendar.size() || !file.commit())
            throw DatabaseError(u"无法写入文件 %1：%2"_s.arg(fileName, file.errorString()));
        // The event count is the number of "BEGIN:VEVENT" occurrences in the bytes written.
        out() << u"已把%1的 %2 个日程写入 %3。\n"_s.arg(scopeText(scope))
                     .arg(calendar.count("BEGIN:VEVENT"))
                     .arg(fileName)
              << Qt::flush;
        return int(Success);
    });
}

// The week as a printed page (A4 landscape) in a PDF file.
int writeWeekPdf(const Options &options, const Scope &scope, const QDate &monday)
{
    // The week comes from the caller. This function only adds the --csv refusal and the output
    // file name.
    if (options.has(u"csv"_s))
        throw UsageError(u"--out 写 PDF 文件，不和 --csv 一起用。"_s);
    const QString fileName = options.value(u"out"_s).trimmed();
    if (fileName.isEmpty())
        throw UsageError(u"选项 --out 的值是空的。"_s);
    return onConnection(u"timetable-pdf"_s, [&](const QString &connection) {
        const QSqlDatabase db =
            openExisting(options.databaseUrl(), connection, OpenMode::Check); // only reads
        const WeekSheet sheet = WeekSheet::read(db, scope, monday);
        const report::OutputResult written =
            report::writePdf(static_cast<const report::PrintJob &>(sheet), fileName);
        if (!written.ok)
            throw DatabaseError(written.error);
        out() << u"已写入 %1：%2。\n"_s.arg(fileName, sheet.title()) << Qt::flush;
        return int(Success);
    });
}

// --ics is handled first because it ignores the week and conflicts with --out. Otherwise the week
// is computed, then written as a PDF with --out or printed to stdout.
int runTimetable(const Options &options)
{
    const Scope scope = scopeOf(options);
    if (options.has(u"ics"_s)) {
        if (options.has(u"out"_s))
            throw UsageError(u"--ics 和 --out 只能给一个。"_s);
        return writeCalendar(options, scope);
    }
    // Without --week the week is the one containing today's date.
    const QDate day = options.has(u"week"_s) ? dayOption(options, u"week"_s) : QDate::currentDate();
    const QDate monday = weekStart(day);
    if (options.has(u"out"_s))
        return writeWeekPdf(options, scope, monday);
    return onConnection(u"timetable"_s, [&](const QString &connection) {
        const QSqlDatabase db =
            openExisting(options.databaseUrl(), connection, OpenMode::Check); // only reads
        // The range runs from weekStart's day through six days later, seven days inclusive.
        // Records that cannot be planned go to stderr before anything is printed to stdout, so CSV
        // output stays only rows.
        const Timetable t = timetable(db, scope, monday, monday.addDays(6));
        for (const Unplannable &u : t.unplannable)
            err() << u"无法排课：%1，授课时间“%2”：%3。\n"_s.arg(recordText(u.record), u.times, u.why);
        err() << Qt::flush;
        if (options.has(u"csv"_s))
            printCsv(t);
        else
            printListing(t, scope, monday);
        out() << Qt::flush;
        return int(Success);
    });
}

// ---- lesson -------------------------------------------------------------------------------------

LessonChange::Kind kindOf(const QString &word)
{
    // Maps the command word to a kind. runLesson's done list is indexed by int(kind), so that list
    // must follow the order of the Kind values.
    static const QList<std::pair<QString, LessonChange::Kind>> kinds{
        {u"held"_s, LessonChange::Kind::Held},
        {u"cancel"_s, LessonChange::Kind::Cancel},
        {u"move"_s, LessonChange::Kind::Move},
        {u"undo"_s, LessonChange::Kind::Undo}};
    for (const auto &[name, kind] : kinds)
        if (name == word)
            return kind;
    throw UsageError(
        u"没有“%1”这种记录；可以是 held（上课）、cancel（取消）、move（调课）或 undo（撤销）。"_s.arg(word));
}

// Options that only some kinds take, refused with the others rather than silently ignored.
void requireFitting(const Options &options, LessonChange::Kind kind)
{
    using K = LessonChange::Kind;
    // Each option lists the kinds it fits; e.g. --by with move is refused. Undo appears in no
    // list, so it accepts none of these options. Move must have --to and cancel must have --by.
    const QList<std::pair<QString, QList<K>>> fitting{{u"start"_s, {K::Held}},
                                                      {u"minutes"_s, {K::Held, K::Move}},
                                                      {u"by"_s, {K::Cancel}},
                                                      {u"reason"_s, {K::Cancel}},
                                                      {u"to"_s, {K::Move}}};
    for (const auto &[name, kinds] : fitting)
        if (options.has(name) && !kinds.contains(kind))
            throw UsageError(u"选项 --%1 不用于这种记录。"_s.arg(name));
    if (kind == K::Move && !options.has(u"to"_s))
        throw UsageError(u"调课需要 --to，写成 yyyy-mm-ddTHH:MM，例如 2026-03-10T18:00。"_s);
    if (kind == K::Cancel && !options.has(u"by"_s))
        throw UsageError(u"取消需要 --by：学生、老师或中心。"_s);
}

// The record meant: --record, or the one record of the student and teacher (of the subject).
qint64 recordMeant(const QSqlDatabase &db, const Options &options)
{
    // Exactly one way of naming the record may be used. --subject alone counts as the people way,
    // and then fails because --student and --teacher are both required.
    const bool byKey = options.has(u"record"_s);
    const bool byPeople = options.has(u"student"_s) || options.has(u"teacher"_s) || options.has(u"subject"_s);
    if (byKey == byPeople)
        throw UsageError(
            u"请给出 --record 记录号，或者 --student 编号 --teacher 编号（可加 --subject 科目），只用一种。"_s);
    // A record id must be at least 1.
    if (byKey)
        return options.integer(u"record"_s, 1, std::numeric_limits<qint64>::max(), 0);
    if (!options.has(u"student"_s) || !options.has(u"teacher"_s))
        throw UsageError(u"请同时给出 --student 编号和 --teacher 编号。"_s);
    const QString student = options.value(u"student"_s).trimmed();
    const QString teacher = options.value(u"teacher"_s).trimmed();
    const QString subject = options.value(u"subject"_s).trimmed();
    // An empty subject is passed when --subject is absent. Zero matches or several matches end in
    // a LessonError; several matches list each record with its subject.
    const QList<RecordNames> found = recordsOf(db, student, teacher, subject);
    const QString whose = u"学生 %1 和老师 %2%3"_s.arg(
        student, teacher, subject.isEmpty() ? QString() : u"（科目“%1”）"_s.arg(subject));
    if (found.isEmpty())
        throw LessonError(u"%1没有授课记录。"_s.arg(whose));
    if (found.size() > 1) {
        QStringList which;
        for (const RecordNames &r : found)
            which << u"记录 %1（%2）"_s.arg(r.recordId).arg(r.subject);
        throw LessonError(u"%1有 %2 条授课记录：%3。请用 --subject 或 --record 指明是哪一条。"_s.arg(whose)
                              .arg(found.size())
                              .arg(which.join(u'、')));
    }
    return found.first().recordId;
}

int runLesson(const Options &options)
{
    // All options are parsed before the database is opened, so a usage error never opens a
    // connection. --date is required: a missing value reads as empty and dayOption refuses it.
    LessonChange change;
    change.kind = kindOf(options.argument());
    requireFitting(options, change.kind);
    change.plannedDate = dayOption(options, u"date"_s);
    change.plannedStart = clockOption(options, u"slot"_s);
    change.start = clockOption(options, u"start"_s);
    if (options.has(u"minutes"_s))
        change.minutes = int(options.integer(u"minutes"_s, 1, 24 * 60, 0));
    if (options.has(u"to"_s)) {
        const QString to = options.value(u"to"_s).trimmed();
        const QDateTime when = QDateTime::fromString(to, u"yyyy-MM-ddTHH:mm"_s);
        if (!when.isValid())
            throw UsageError(
                u"选项 --to 的值“%1”不对：应写成 yyyy-mm-ddTHH:MM，例如 2026-03-10T18:00。"_s.arg(to));
        change.toDate = when.date();
        // --to sets both the new day and the start. --start cannot also be given here, because
        // requireFitting allows it only with held.
        change.start = when.time().hour() * 60 + when.time().minute();
    }
    change.cancelledBy = options.value(u"by"_s).trimmed();
    change.reason = options.value(u"reason"_s);
    // Without --user, the operating system's user name is recorded in the history; an empty name
    // is refused.
    const QString user = options.has(u"user"_s) ? options.value(u"user"_s).trimmed() : systemUserName();
    if (user.isEmpty())
        throw UsageError(u"用户名是空的：请用 --user 给出。"_s);

    return onConnection(u"lesson"_s, [&](const QString &connection) {
        const QSqlDatabase db = openExisting(options.databaseUrl(), connection, OpenMode::Use);
        // Only LessonError is caught here and reported as a plain failure. Any other exception
        // propagates to onConnection.
        try {
            change.recordId = recordMeant(db, options);
            recordLesson(db, user, change);
        } catch (const LessonError &e) {
            err() << u"tavimor-db lesson：%1没有记录任何内容。\n"_s.arg(e.message()) << Qt::flush;
            return int(Failure);
        }
        static const QStringList done{u"上课"_s, u"取消"_s, u"调课"_s, u"撤销"_s};
        out() << u"已记录%1：记录 %2，%3"_s.arg(done.at(int(change.kind)))
                     .arg(change.recordId)
                     .arg(change.plannedDate.toString(u"yyyy-MM-dd"_s));
        // For a move, change.start always has a value: requireFitting demands --to, and parsing
        // --to sets start.
        if (change.kind == LessonChange::Kind::Move)
            out() << u" 调到 "_s << change.toDate.toString(u"yyyy-MM-dd"_s) << u' '
                  << clockText(*change.start);
        out() << u"。\n"_s << Qt::flush;
        return int(Success);
    });
}

// ---- clashes ------------------------------------------------------------------------------------

QString doubleBooked(const Clash &c)
{
    // Both flags give the combined wording. Otherwise the flag that is set decides the wording,
    // and the student wording is the fallback.
    if (c.sameTeacher && c.sameStudent)
        return u"老师和学生"_s;
    return c.sameTeacher ? u"老师"_s : u"学生"_s;
}

// The whole database is checked for overlapping planned lessons. The exit code is Success whether
// or not any clash is found.
int runClashes(const Options &options)
{
    return onConnection(u"clashes"_s, [&](const QString &connection) {
        const QSqlDatabase db =
            openExisting(options.databaseUrl(), connection, OpenMode::Check); // only reads
        const QList<Clash> clashes = allClashes(db);
        const bool csvOut = options.has(u"csv"_s);
        // With --csv, the header is written once and each clash becomes one row. The closing count
        // line appears only in the plain listing.
        if (csvOut)
            out() << csv::formatRecord({u"星期"_s, u"开始"_s, u"结束"_s, u"记录1"_s, u"学生编号1"_s,
                                        u"老师编号1"_s, u"记录2"_s, u"学生编号2"_s, u"老师编号2"_s,
                                        u"重复"_s});
        for (const Clash &c : clashes) {
            if (csvOut) {
                out() << csv::formatRecord({weekdayText(c.weekday), clockText(c.begin), clockText(c.end),
                                            QString::number(c.a.recordId), textCell(c.a.studentNumber),
                                            textCell(c.a.teacherNumber), QString::number(c.b.recordId),
                                            textCell(c.b.studentNumber), textCell(c.b.teacherNumber),
                                            doubleBooked(c)});
                continue;
            }
            out() << u"%1 %2–%3  记录 %4（学生 %5，老师 %6）与记录 %7（学生 %8，老师 %9）："_s
                         .arg(weekdayText(c.weekday), clockText(c.begin), clockText(c.end))
                         .arg(c.a.recordId)
                         .arg(c.a.studentNumber, c.a.teacherNumber)
                         .arg(c.b.recordId)
                         .arg(c.b.studentNumber, c.b.teacherNumber)
                  << doubleBooked(c) << u"重复排课\n"_s;
        }
        if (!csvOut)
            out() << (clashes.isEmpty() ? u"没有冲突的授课记录。\n"_s
                                        : u"共 %1 处冲突。\n"_s.arg(clashes.size()));
        out() << Qt::flush;
        return int(Success);
    });
}

} // namespace

// The last field, true, goes with --out, which draws text into the PDF.
const Command &timetableCommand()
{
    static const Command command{
        {u"timetable"_s,
         u"列出一周（星期一至星期日）的课：一个老师的、一个学生的，或者全部授课记录的。\n\n"
         "每节课按日期和时间排列，写明状态：计划、上课、取消或调课（调过的课只在新的时间出现一次）。\n"
         "--week 给出这一周里的任何一天，默认是本周。--csv 写成 CSV（UTF-8，RFC 4180）到标准输出，\n"
         "列为 日期,开始,结束,状态,科目,学生编号,学生姓名,老师编号,老师姓名,记录。\n"
         "授课时间、首次时间或授课次数读不懂的记录无法排课，以“无法排课：”开头列在标准错误上。\n"
         "--ics 把一个老师或学生全部的课写成日历文件（iCalendar），日历程序可以导入：每周的课是\n"
         "一个重复的日程，取消的课从中去掉，调过的课单独列出；时间为北京时间。\n"
         "--out 把这一周印成 PDF 文件（A4 横向，一周一页，标题里有公司名称）。"_s,
         {{u"teacher"_s, u"编号"_s, u"老师的课"_s},
          {u"student"_s, u"编号"_s, u"学生的课"_s},
          {u"all"_s, QString(), u"全部授课记录的课"_s},
          {u"subject"_s, u"科目"_s, u"和 --all 一起：只列这个科目的课"_s},
          {u"week"_s, u"YYYY-MM-DD"_s, u"这一天所在的一周（默认本周）"_s},
          {u"csv"_s, QString(), u"写成 CSV"_s},
          {u"ics"_s, u"FILE.ics"_s, u"把这个人全部的课写成 iCalendar 文件"_s},
          {u"out"_s, u"FILE.pdf"_s, u"把这一周印成 PDF 文件"_s},
          {u"database"_s, u"URL"_s, u"要查看的数据库"_s}}},
        runTimetable,
        true}; // --out draws text
    return command;
}

// --date carries true in its option entry.
const Command &lessonCommand()
{
    static const Command command{
        {u"lesson"_s,
         u"记下一节计划的课上了、取消了或调到了别的时间，或者撤销记下的内容。\n\n"
         "held：上了课（--start、--minutes 给出和计划不同的开始时间、时长）；cancel：取消（--by 学生、老师\n"
         "或中心，--reason 原因）；move：调课（--to 新的日期和时间，--minutes 新的时长）；undo：撤销。\n"
         "授课记录用 --record 记录号指明，或用 --student、--teacher（再加 --subject）指明，必须正好一条。\n"
         "--date 是计划上课的日期；那天有两节课时用 --slot 给出计划的开始时间。\n"
         "修改历史记下 --user 给出的用户名，默认是操作系统的用户名。\n"
         "不能记录时（那天没有课、记录不止一条或一条也没有、日期或时间不对）说明原因，什么也不写。"_s,
         {{u"record"_s, u"ID"_s, u"授课记录的记录号"_s},
          {u"student"_s, u"编号"_s, u"学生的编号"_s},
          {u"teacher"_s, u"编号"_s, u"老师的编号"_s},
          {u"subject"_s, u"科目"_s, u"授课科目"_s},
          {u"date"_s, u"YYYY-MM-DD"_s, u"计划上课的日期"_s, true},
          {u"slot"_s, u"HH:MM"_s, u"计划的开始时间（那天有两节课时）"_s},
          {u"start"_s, u"HH:MM"_s, u"held：实际的开始时间"_s},
          {u"minutes"_s, u"M"_s, u"held、move：实际的时长（分钟）"_s},
          {u"by"_s, u"学生|老师|中心"_s, u"cancel：谁取消的"_s},
          {u"reason"_s, u"TEXT"_s, u"cancel：原因"_s},
          {u"to"_s, u"YYYY-MM-DDTHH:MM"_s, u"move：调到的日期和时间"_s},
          {u"user"_s, u"NAME"_s, u"记入修改历史的用户名"_s},
          {u"database"_s, u"URL"_s, u"要写入的数据库"_s}},
         u"<held|cancel|move|undo>"_s},
        runLesson};
    return command;
}

// Takes only --csv and --database; there are no positional arguments.
const Command &clashesCommand()
{
    static const Command command{
        {u"clashes"_s,
         u"列出计划的课时间重叠的授课记录：同一个老师或同一个学生在同一时间有两节课。\n\n"
         "每对记录一行：星期、重叠的开始和结束时间、两条记录的学生编号和老师编号，以及谁重复排课\n"
         "（老师、学生或老师和学生）。--csv 写成 CSV。有没有冲突，退出码都是 0。"_s,
         {{u"csv"_s, QString(), u"写成 CSV"_s}, {u"database"_s, u"URL"_s, u"要查看的数据库"_s}}},
        runClashes};
    return command;
}

} // namespace tavimor::cli
