// tavimor-db verify: checks the tables, the invariants the program relies on and the engine's own
// integrity, without writing anything.
#include "checks.h"
#include "commands.h"
#include "databaseurl.h"
#include "opening.h"
#include "errors.h"

#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli
{

namespace
{

int runVerify(const Options &options)
{
    const QString url = options.databaseUrl();
    int failures = 0;
    // Prints one line per check with a padded OK or FAIL tag and an optional detail, and counts
    // each failure toward the exit status.
    auto report = [&](const QString &name, const CheckResult &r) {
        if (!r.ok)
            ++failures;
        out() << (r.ok ? u"OK    "_s : u"FAIL  "_s) << name;
        if (!r.detail.isEmpty())
            out() << u"："_s << r.detail;
        out() << u'\n' << Qt::flush;
    };

    const QString conn = u"tavimor-db-verify-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString where;
    // Parsing can throw DatabaseError as well; in that case where stays empty and the catch below
    // reports the failure.
    try {
        where = DatabaseUrl::parse(url).display();
        // Read-only, and the tables are reported below rather than refused.
        const QSqlDatabase db = openDatabase(url, conn, OpenMode::Inspect);
        report(u"打开数据库"_s, {true, where});
        // Every check runs even after one fails, so the output lists all results and not just the
        // first problem.
        for (const DatabaseCheck &check : databaseChecks())
            report(check.name, runCheck(check, db));
    } catch (const DatabaseError &e) {
        report(u"打开数据库"_s, {false, e.message()});
        closeDatabase(conn);
        err() << u"tavimor-db verify：%1\n"_s.arg(e.message()) << Qt::flush;
        return Failure;
    }
    closeDatabase(conn);

    // The exit code is Success only when no check failed; otherwise the count of failures is
    // printed to both streams.
    if (failures == 0) {
        out() << u"全部检查通过。\n"_s;
        return Success;
    }
    out() << u"%1 项检查没有通过。\n"_s.arg(failures);
    err() << u"tavimor-db verify：数据库 %1 有 %2 项检查没有通过。\n"_s.arg(where).arg(failures) << Qt::flush;
    return Failure;
}

} // namespace

const Command &verifyCommand()
{
    static const Command command{
        {u"verify"_s,
         u"检查数据库，不作任何改动。\n\n检查 15 "
         u"张数据表和它们的列，本系统不会建立的触发器、视图、索引等，计数器 S 和 "
         u"T，唯一的公司信息行，超级管理员，\n"
         "计数器不小于已发的最大编号，学生和老师编号不重复，选择列表中没有重复的项，\n"
         "以及数据库引擎自己的完整性检查。全部通过时退出码为 0。"_s,
         {{u"database"_s, u"URL"_s, u"要检查的数据库"_s}}},
        runVerify};
    return command;
}

} // namespace tavimor::cli
