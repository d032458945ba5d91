// tavimor-db history: who changed a student or a teacher, and when, from the change history.
#include "commands.h"
#include "opening.h"
#include "sqldialect.h"
#include "statements.h"
#include "history.h"

#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli
{

namespace
{

// One value on one line: line breaks of a memo shown as \n, so each entry stays one line.
QString oneLine(const QString &value)
{
    // The parameter is const, so it is copied before replacing. "\r\n" is replaced first so a
    // Windows break becomes one \n marker instead of two. Tabs become spaces so they cannot split
    // the tab-separated columns: "a\r\nb\tc" gives "a\nb c".
    QString v = value;
    return v.replace(u"\r\n"_s, u"\\n"_s)
        .replace(u'\n', u"\\n"_s)
        .replace(u'\r', u"\\n"_s)
        .replace(u'\t', u' ');
}

// The history is read and the row checked on one read-only connection. Only after that connection
// is closed are the results printed.
int runHistory(const Options &options)
{
    const bool student = options.has(u"student"_s);
    // Exactly one of the two options is required. Giving both, or neither, makes the two tests
    // equal, and the command is refused.
    if (student == options.has(u"teacher"_s))
        throw UsageError(u"请给出 --student 编号 或 --teacher 编号（只给一个）。"_s);
    const QString number = options.value(student ? u"student"_s : u"teacher"_s).trimmed();
    if (number.isEmpty())
        throw UsageError(u"编号是空的。"_s);
    const QString table = student ? u"客户资料表"_s : u"员工表"_s;
    const QString who = (student ? u"学生 "_s : u"老师 "_s) + number;

    // A UUID in the name keeps this connection apart from any other named connection in the
    // process.
    const QString connection = u"tavimor-db-history-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<HistoryEntry> entries;
    bool exists = false;
    // The connection is closed whether the block succeeds or throws. On a throw it is closed
    // before the exception is rethrown unchanged.
    try {
        const QSqlDatabase db =
            openExisting(options.databaseUrl(), connection, OpenMode::Check); // only reads
        // The history is looked up by number separately from the existence check, so a number
        // whose row is gone can still show its history.
        entries = numberHistory(db, table, number);
        QSqlQuery q =
            execute(db, u"SELECT 1 FROM "_s + SqlDialect::quote(table) + u" WHERE \"编号\" = ?"_s, {number});
        exists = q.next();
    } catch (...) {
        closeDatabase(connection);
        throw;
    }
    closeDatabase(connection);

    // No history splits into two cases. If the row exists, the command succeeds with "no history";
    // if neither the row nor any history exists, it fails.
    if (entries.isEmpty()) {
        if (!exists) {
            err() << u"没有编号为 %1 的%2，也没有它的修改历史。\n"_s.arg(number,
                                                                         student ? u"学生"_s : u"老师"_s)
                  << Qt::flush;
            return Failure;
        }
        out() << u"%1 没有修改历史。\n"_s.arg(who) << Qt::flush;
        return Success;
    }
    out() << u"%1 的修改历史，共 %2 条，最新的在前：\n"_s.arg(who).arg(entries.size());
    out() << u"时间\t用户\t操作\t字段\t原值\t新值\n"_s;
    // Each entry is one tab-joined line. Old and new values pass through oneLine so memos with
    // line breaks or tabs keep the column layout.
    for (const HistoryEntry &e : std::as_const(entries))
        out() << QStringList{e.changedAt, e.userName,          changeKindText(e.kind),
                             e.field,     oneLine(e.oldValue), oneLine(e.newValue)}
                     .join(u'\t')
              << u'\n';
    out() << Qt::flush;
    return Success;
}

} // namespace

const Command &historyCommand()
{
    static const Command command{
        {u"history"_s,
         u"列出一个学生或老师的修改历史：每次保存改了哪个字段、原值和新值、谁改的、什么时候改的，\n"
         "最新的在前。删除时记下的是删除前的全部内容。编号改过的记录，用新旧编号都能查到。\n"
         "每行一条，各项以制表符分隔：时间、用户、操作（新建、修改、删除）、字段、原值、新值。"_s,
         {{u"student"_s, u"编号"_s, u"学生的编号"_s},
          {u"teacher"_s, u"编号"_s, u"老师的编号"_s},
          {u"database"_s, u"URL"_s, u"要查看的数据库"_s}}},
        runHistory};
    return command;
}

} // namespace tavimor::cli
