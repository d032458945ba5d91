// The checks of a database that `verify` reports and `demo` runs before it writes.
#include "checks.h"

#include "databaseurl.h"
#include "sqldialect.h"
#include "statements.h"
#include "errors.h"
#include "schema.h"
#include "schemacheck.h"
#include "lessons.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli
{

namespace
{

QString q(const QString &identifier)
{
    return SqlDialect::quote(identifier);
}

QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query = execute(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

bool isWholeNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
        return v.toInt() >= 0;
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return v.toLongLong() >= 0;
    case QMetaType::ULongLong:
        return true;
    case QMetaType::QString: {
        static const QRegularExpression digits(u"^[0-9]+$"_s);
        return digits.match(v.toString()).hasMatch();
    }
    default:
        return false;
    }
}

CheckResult checkTables(const QSqlDatabase &db)
{
    const QStringList problems = schemaProblems(db);
    if (!problems.isEmpty())
        return {false, problems.join(u"；"_s)};
    const int version = schemaVersion(db);
    if (version > kSchemaVersion)
        return {false, u"结构版本 %1 比本程序认识的版本 %2 新：请改用新版本的程序"_s.arg(version).arg(
                           kSchemaVersion)};
    QString detail = u"%1 张数据表齐全，结构版本 %2"_s.arg(schemaTables().size()).arg(version);
    if (version < kSchemaVersion)
        detail += u"（本系统下次打开时升级到版本 %1）"_s.arg(kSchemaVersion);
    return {true, detail};
}

CheckResult checkCounter(const QSqlDatabase &db, const QString &key)
{
    QSqlQuery query = execute(db, u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = ?"_s, {key});
    QVariantList values;
    while (query.next())
        values << query.value(0);
    if (values.isEmpty())
        return {false, u"没有编号为“%1”的计数器行"_s.arg(key)};
    if (values.size() > 1)
        return {false, u"编号为“%1”的计数器行有 %2 行，应只有一行"_s.arg(key).arg(values.size())};
    if (values.first().isNull() || !isWholeNumber(values.first()))
        return {false, u"计数器“%1”的值“%2”不是不小于 0 的整数"_s.arg(key, values.first().toString())};
    return {true, u"值 = %1"_s.arg(values.first().toString())};
}

CheckResult checkCompany(const QSqlDatabase &db)
{
    QSqlQuery query = execute(db, u"SELECT \"公司名称\", \"公司电话\" FROM \"公司信息\""_s);
    int rows = 0;
    QString name, phone;
    while (query.next()) {
        ++rows;
        name = query.value(0).toString().trimmed();
        phone = query.value(1).toString().trimmed();
    }
    if (rows != 1)
        return {false, u"公司信息有 %1 行，应正好一行"_s.arg(rows)};
    if (name.isEmpty() || phone.isEmpty())
        return {false, u"公司名称或公司电话没有填写"_s};
    return {true, name};
}

CheckResult checkSuperUser(const QSqlDatabase &db)
{
    const qlonglong n =
        scalar(db, u"SELECT count(*) FROM \"用户\" WHERE \"用户名\" = ?"_s, {kSuperUser}).toLongLong();
    if (n == 0)
        return {false, u"没有用户名为“%1”的用户"_s.arg(kSuperUser)};
    return {true, kSuperUser};
}

// The expression that selects the numbers written as decimal digits, and their value.
QString decimalNumbers(const SqlDialect &d, const QString &table)
{
    if (d.engine() == Engine::PostgreSQL)
        return u"SELECT max(CAST(\"编号\" AS NUMERIC)) FROM "_s + q(table) +
               u" WHERE \"编号\" ~ '^[0-9]+$'"_s;
    return u"SELECT max(CAST(\"编号\" AS INTEGER)) FROM "_s + q(table) +
           u" WHERE \"编号\" <> '' AND \"编号\" NOT GLOB '*[^0-9]*'"_s;
}

CheckResult checkCounterCoversNumbers(const QSqlDatabase &db, const QString &key, const QString &table)
{
    // One statement, so that both are read from one state of the database: a demo committing in
    // between must not make the counter look behind its own numbers.
    QSqlQuery both = execute(db,
                             u"SELECT (SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = ? LIMIT 1), ("_s +
                                 decimalNumbers(SqlDialect::of(db), table) + u")"_s,
                             {key});
    both.next();
    const QVariant counter = both.value(0);
    if (counter.isNull() || !isWholeNumber(counter))
        return {false, u"计数器“%1”不可用"_s.arg(key)};
    const QVariant highest = both.value(1);
    if (highest.isNull())
        return {true, u"计数器 = %1，还没有编号"_s.arg(counter.toString())};
    // Compared as decimal text of whole numbers: longer is larger, equal length compares by digits.
    const QString c = counter.toString().remove(QRegularExpression(u"^0+(?=.)"_s));
    const QString h = highest.toString().section(u'.', 0, 0).remove(QRegularExpression(u"^0+(?=.)"_s));
    const bool covers = c.size() != h.size() ? c.size() > h.size() : c >= h;
    const QString detail = u"计数器 = %1，最大编号 = %2"_s.arg(c, h);
    return {covers, covers ? detail : detail + u"：再发的编号会和已有的编号重复"_s};
}

// Values that occur more than once, gathered over one or more GROUP BY … HAVING count(*) > 1
// queries and reported as "N 个<what>重复：<first five>……".
class Duplicates
{
public:
    // query yields the value and its count; prefix goes before each value shown.
    void add(QSqlQuery &query, const QString &prefix = {})
    {
        while (query.next())
            if (++m_groups <= kShown)
                m_shown << u"%1“%2”（%3 行）"_s.arg(prefix, query.value(0).toString())
                               .arg(query.value(1).toLongLong());
    }
    CheckResult result(const QString &what) const
    {
        if (m_groups == 0)
            return {true, QString()};
        return {false, u"%1 个%2重复：%3%4"_s.arg(m_groups).arg(what, m_shown.join(u'、'),
                                                                m_groups > kShown ? u"……"_s : QString())};
    }

private:
    static constexpr int kShown = 5;
    int m_groups = 0;
    QStringList m_shown;
};

CheckResult checkUniqueNumbers(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query = execute(db, u"SELECT \"编号\", count(*) FROM "_s + q(table) +
                                      u" WHERE \"编号\" IS NOT NULL AND \"编号\" <> '' GROUP BY \"编号\""
                                      " HAVING count(*) > 1 ORDER BY \"编号\""_s);
    Duplicates duplicates;
    duplicates.add(query);
    return duplicates.result(u"编号"_s);
}

// A lookup list holds each value once (compared as exact text: " 数学" is not "数学").
CheckResult checkLookupDuplicates(const QSqlDatabase &db)
{
    const QStringList present = db.tables(); // a missing table is the table check's finding
    Duplicates duplicates;
    for (const TableDef &t : schemaTables()) {
        if (t.columns.size() != 1 || !present.contains(t.name))
            continue;
        const QString c = q(t.columns.first().name);
        QSqlQuery query =
            execute(db, u"SELECT "_s + c + u", count(*) FROM "_s + q(t.name) + u" WHERE "_s + c +
                            u" IS NOT NULL GROUP BY "_s + c + u" HAVING count(*) > 1 ORDER BY "_s + c);
        duplicates.add(query, t.name);
    }
    return duplicates.result(u"选择项"_s);
}

CheckResult checkIntegrity(const QSqlDatabase &db)
{
    if (SqlDialect::of(db).engine() == Engine::SQLite) {
        QSqlQuery query = execute(db, u"PRAGMA integrity_check"_s);
        QStringList lines;
        while (query.next() && lines.size() < 10)
            lines << query.value(0).toString();
        if (lines == QStringList{u"ok"_s})
            return {true, u"PRAGMA integrity_check: ok"_s};
        return {false, lines.join(u"；"_s)};
    }
    // PostgreSQL: every index of our tables must be valid and ready; with the amcheck extension
    // installed its B-tree checks run too. Reading every table through makes the server
    // verify each page it reads (and its checksum where checksums are on).
    QStringList problems;
    QSqlQuery invalid =
        execute(db, u"SELECT c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                    "JOIN pg_namespace n ON n.oid = c.relnamespace "
                    "WHERE n.nspname = current_schema() AND NOT (i.indisvalid AND i.indisready)"_s);
    while (invalid.next())
        problems << u"索引 %1 无效"_s.arg(invalid.value(0).toString());
    const bool amcheck =
        scalar(db, u"SELECT count(*) FROM pg_extension WHERE extname = 'amcheck'"_s).toLongLong() > 0;
    if (amcheck) {
        QSqlQuery indexes =
            execute(db, u"SELECT c.oid FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                        "JOIN pg_am a ON a.oid = c.relam JOIN pg_namespace n ON n.oid = c.relnamespace "
                        "WHERE n.nspname = current_schema() AND a.amname = 'btree' AND i.indisvalid"_s);
        QVariantList oids;
        while (indexes.next())
            oids << indexes.value(0);
        for (const QVariant &oid : std::as_const(oids))
            execute(db, u"SELECT bt_index_check(CAST(? AS OID))"_s, {oid});
    }
    const QStringList present = db.tables(); // a missing table is the table check's finding
    for (const TableDef &t : carriedTables())
        if (present.contains(t.name))
            execute(db, u"SELECT count(*) FROM (SELECT * FROM "_s + q(t.name) + u") AS r"_s);
    if (!problems.isEmpty())
        return {false, problems.join(u"；"_s)};
    return {true, amcheck ? u"索引有效，amcheck 通过，全部数据表可读"_s : u"索引有效，全部数据表可读"_s};
}

} // namespace

// Triggers, views, indexes, tables and the like that init does not make: the program refuses to
// write to such a database, so they are named here for whoever has to remove them.
CheckResult checkForeignObjects(const QSqlDatabase &db)
{
    const QStringList foreign = foreignSchemaObjects(db);
    if (!foreign.isEmpty())
        return {false, foreign.join(u"、"_s) + u"（本系统不会建立它们，也不往有它们的数据库里写入）"_s};
    return {true, QString()};
}

// The recorded lessons are whole: each row in one of its states with the times that state needs.
CheckResult checkLessons(const QSqlDatabase &db)
{
    if (!db.tables().contains(QString::fromLatin1(kLessonsTable)))
        return {true, u"（这个数据库还没有课程记录）"_s}; // a database of an older version
    const QStringList problems = lessons::recordedLessonProblems(db);
    if (!problems.isEmpty())
        return {false, problems.join(u"；"_s)};
    return {true, QString()};
}

QList<DatabaseCheck> databaseChecks()
{
    return {
        {u"数据表"_s, checkTables},
        {u"本系统以外的数据库对象"_s, checkForeignObjects},
        {u"计数器 S"_s, [](const QSqlDatabase &db) { return checkCounter(db, u"S"_s); }},
        {u"计数器 T"_s, [](const QSqlDatabase &db) { return checkCounter(db, u"T"_s); }},
        {u"公司信息"_s, checkCompany},
        {u"超级管理员"_s, checkSuperUser},
        {u"学生编号计数器"_s,
         [](const QSqlDatabase &db) { return checkCounterCoversNumbers(db, u"S"_s, u"客户资料表"_s); }},
        {u"老师编号计数器"_s,
         [](const QSqlDatabase &db) { return checkCounterCoversNumbers(db, u"T"_s, u"员工表"_s); }},
        {u"学生编号唯一"_s, [](const QSqlDatabase &db) { return checkUniqueNumbers(db, u"客户资料表"_s); }},
        {u"老师编号唯一"_s, [](const QSqlDatabase &db) { return checkUniqueNumbers(db, u"员工表"_s); }},
        {u"选择列表无重复"_s, checkLookupDuplicates},
        {u"课程记录"_s, checkLessons},
        {u"完整性检查"_s, checkIntegrity},
    };
}

CheckResult runCheck(const DatabaseCheck &check, const QSqlDatabase &db)
{
    try {
        return check.run(db);
    } catch (const DatabaseError &e) {
        return {false, e.message()};
    }
}

} // namespace tavimor::cli
