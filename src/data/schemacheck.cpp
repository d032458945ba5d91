#include "schemacheck.h"

#include "databaseurl.h"
#include "sqldialect.h"
#include "statements.h"
#include "dbinit.h"
#include "errors.h"
#include "schema.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

QString schemaTable()
{
    return QString::fromLatin1(kSchemaTable);
}

// Creates a table of our own and its indexes. A step may find them already there (a database
// whose version record was lost): it creates only what is missing.
void createOwnTable(const QSqlDatabase &db, const OwnTable &own)
{
    execute(db, createTableStatement(db, own.table, true));
    for (const IndexDef &index : own.indexes) {
        QStringList columns;
        for (const QString &c : index.columns)
            columns << SqlDialect::quote(c);
        execute(db, (index.unique ? u"CREATE UNIQUE INDEX IF NOT EXISTS "_s : u"CREATE INDEX IF NOT EXISTS "_s) +
                        SqlDialect::quote(index.name) + u" ON "_s + SqlDialect::quote(own.table.name) + u" ("_s +
                        columns.join(u", "_s) + u')');
    }
}

// What a version changes beyond creating the tables declared with it (ownTables()).
struct SchemaStep {
    int version;
    void (*apply)(const QSqlDatabase &db);
};

const SchemaStep kSteps[] = {
    {1,
     [](const QSqlDatabase &db) {
         execute(db, u"CREATE TABLE "_s + schemaTable() + u" (version INTEGER NOT NULL)"_s);
         execute(db, u"INSERT INTO "_s + schemaTable() + u" (version) VALUES (0)"_s);
     }},
    // Fees already in the register when money arrives count as settled: only those set from this
    // day on are charged. A database without students (a new one, the target of a copy) has none
    // to settle and keeps no such day, so that every row of our own tables comes from a save or a
    // copy and never collides with one.
    {4,
     [](const QSqlDatabase &db) {
         const QString counters = QString::fromLatin1(kCountersTable);
         createOwnTable(db, ownTable(counters));
         execute(db, u"INSERT INTO "_s + counters + u" (name, value) SELECT 'money_since', ? WHERE EXISTS "
                     "(SELECT 1 FROM \"客户资料表\") AND NOT EXISTS (SELECT 1 FROM "_s + counters +
                         u" WHERE name = 'money_since')"_s,
                 {QDate::currentDate().toJulianDay()});
     }},
    // Accounts, statements and the permissions of our own (version 5) find a student or a teacher
    // by 编号: without an index each look-up read the whole register.
    {5,
     [](const QSqlDatabase &db) {
         for (const auto &[name, table] : {std::pair{u"tv_students_number"_s, u"客户资料表"_s},
                                           std::pair{u"tv_teachers_number"_s, u"员工表"_s}})
             execute(db, u"CREATE INDEX IF NOT EXISTS "_s + SqlDialect::quote(name) + u" ON "_s +
                             SqlDialect::quote(table) + u" (\"编号\")"_s);
     }},
};

// Serialises upgrades of one PostgreSQL database by several programs starting at once.
constexpr qint64 kUpgradeLock = 0x7461766d6f72; // "tavmor"

// What init makes: its tables, and its indexes with the table of each.
struct MadeByInit {
    QSet<QString> tables;
    QHash<QString, QString> indexes; // index -> table
};

// Made once, by the code of init itself, in a database in memory: nothing to keep in step by hand.
const MadeByInit &madeByInit()
{
    static const MadeByInit made = [] {
        MadeByInit m;
        const QString conn = u"tavimor-schema-model-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, conn);
            db.setDatabaseName(u":memory:"_s);
            if (!db.open())
                throw DatabaseError(u"无法建立内存中的数据库：%1"_s.arg(engineText(db.lastError())));
            createSchema(db);
            QSqlQuery q = execute(
                db,
                u"SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite^_%' ESCAPE '^'"_s);
            while (q.next()) {
                if (q.value(0).toString() == u"table"_s)
                    m.tables.insert(q.value(1).toString());
                else if (q.value(0).toString() == u"index"_s)
                    m.indexes.insert(q.value(1).toString(), q.value(2).toString());
            }
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
        return m;
    }();
    return made;
}

QString onTable(const QString &table)
{
    return table.isEmpty() ? QString() : u"（数据表“%1”）"_s.arg(table);
}

QStringList foreignInSqlite(const QSqlDatabase &db, const MadeByInit &made)
{
    // The engine's own tables: the AUTOINCREMENT counters and the planner's statistics.
    static const QSet<QString> engineTables{u"sqlite_sequence"_s, u"sqlite_stat1"_s, u"sqlite_stat2"_s,
                                            u"sqlite_stat3"_s, u"sqlite_stat4"_s};
    QStringList found;
    QSqlQuery q = execute(db, u"SELECT type, name, tbl_name FROM main.sqlite_master ORDER BY rowid"_s);
    while (q.next()) {
        const QString type = q.value(0).toString(), name = q.value(1).toString(),
                      table = q.value(2).toString();
        if (type == u"table"_s) {
            if (!made.tables.contains(name) && !engineTables.contains(name))
                found << u"数据表“%1”"_s.arg(name);
        } else if (type == u"index"_s) {
            // The engine's own index of a UNIQUE or PRIMARY KEY constraint of one of our tables.
            const bool engineIndex = name.startsWith(u"sqlite_autoindex_"_s) && made.tables.contains(table);
            if (!engineIndex && made.indexes.value(name) != table)
                found << u"索引“%1”%2"_s.arg(name, onTable(table));
        } else if (type == u"trigger"_s) {
            found << u"触发器“%1”%2"_s.arg(name, onTable(table));
        } else if (type == u"view"_s) {
            found << u"视图“%1”"_s.arg(name);
        } else {
            found << u"“%1”（%2）"_s.arg(name, type);
        }
    }
    return found;
}

QStringList foreignInServer(const QSqlDatabase &db, const MadeByInit &made)
{
    QStringList found;
    // Relations of the schema our tables live in; those of an installed extension are its own.
    QSqlQuery rel = execute(db, uR"(
        SELECT c.relkind, c.relname, COALESCE(t.relname, ''),
               COALESCE(i.indisprimary, false),
               EXISTS (SELECT 1 FROM pg_depend d JOIN pg_class o ON o.oid = d.refobjid
                       WHERE d.classid = 'pg_class'::regclass AND d.objid = c.oid
                         AND d.refclassid = 'pg_class'::regclass AND d.deptype IN ('a', 'i')
                         AND o.relnamespace = c.relnamespace AND o.relkind IN ('r', 'p')
                         AND o.relname::text = ANY (string_to_array(?, chr(1))))
        FROM pg_class c
        LEFT JOIN pg_index i ON i.indexrelid = c.oid
        LEFT JOIN pg_class t ON t.oid = i.indrelid
        WHERE c.relnamespace = (SELECT n.oid FROM pg_namespace n WHERE n.nspname = current_schema())
          AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S', 'i', 'I', 'c')
          AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_class'::regclass
                          AND e.objid = c.oid AND e.deptype = 'e')
        ORDER BY c.oid)"_s,
                            {QStringList(made.tables.cbegin(), made.tables.cend()).join(QChar(1))});
    while (rel.next()) {
        const QString kind = rel.value(0).toString(), name = rel.value(1).toString(),
                      table = rel.value(2).toString();
        const bool primaryKey = rel.value(3).toBool(), ownedByOurs = rel.value(4).toBool();
        if (kind == u"r"_s || kind == u"p"_s) {
            if (!made.tables.contains(name))
                found << u"数据表“%1”"_s.arg(name);
        } else if (kind == u"i"_s || kind == u"I"_s) {
            // Besides init's own: the index of each table's key.
            if (!(primaryKey && made.tables.contains(table)) && made.indexes.value(name) != table)
                found << u"索引“%1”%2"_s.arg(name, onTable(table));
        } else if (kind == u"S"_s) {
            // The key sequence of each of our tables.
            if (!ownedByOurs)
                found << u"序列“%1”"_s.arg(name);
        } else if (kind == u"v"_s || kind == u"m"_s) {
            found << u"视图“%1”"_s.arg(name);
        } else if (kind == u"f"_s) {
            found << u"外部表“%1”"_s.arg(name);
        } else if (kind == u"c"_s) {
            found << u"类型“%1”"_s.arg(name);
        }
    }
    rel.finish();
    // Init makes no trigger, rule, policy, function or operator. A function or operator of the
    // schema could even stand in for a built-in one the program's statements call.
    QSqlQuery other = execute(db, uR"(
        SELECT '触发器', t.tgname::text, c.relname::text, t.oid FROM pg_trigger t
          JOIN pg_class c ON c.oid = t.tgrelid
          WHERE c.relnamespace = (SELECT n.oid FROM pg_namespace n WHERE n.nspname = current_schema()) AND NOT t.tgisinternal
        UNION ALL
        SELECT '规则', r.rulename::text, c.relname::text, r.oid FROM pg_rewrite r
          JOIN pg_class c ON c.oid = r.ev_class
          WHERE c.relnamespace = (SELECT n.oid FROM pg_namespace n WHERE n.nspname = current_schema()) AND r.rulename <> '_RETURN'
        UNION ALL
        SELECT '行级安全策略', p.polname::text, c.relname::text, p.oid FROM pg_policy p
          JOIN pg_class c ON c.oid = p.polrelid
          WHERE c.relnamespace = (SELECT n.oid FROM pg_namespace n WHERE n.nspname = current_schema())
        UNION ALL
        SELECT '函数', p.proname::text, '', p.oid FROM pg_proc p
          WHERE p.pronamespace = (SELECT n.oid FROM pg_namespace n WHERE n.nspname = current_schema())
            AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_proc'::regclass
                            AND e.objid = p.oid AND e.deptype = 'e')
        UNION ALL
        SELECT '运算符', o.oprname::text, '', o.oid FROM pg_operator o
          WHERE o.oprnamespace = (SELECT n.oid FROM pg_namespace n WHERE n.nspname = current_schema())
            AND NOT EXISTS (SELECT 1 FROM pg_depend e WHERE e.classid = 'pg_operator'::regclass
                            AND e.objid = o.oid AND e.deptype = 'e')
        UNION ALL
        SELECT '事件触发器', e.evtname::text, '', e.oid FROM pg_event_trigger e
        ORDER BY 4)"_s);
    while (other.next())
        found << u"%1“%2”%3"_s.arg(other.value(0).toString(), other.value(1).toString(),
                                   onTable(other.value(2).toString()));
    return found;
}

} // namespace

QStringList foreignSchemaObjects(const QSqlDatabase &db)
{
    const MadeByInit &made = madeByInit();
    return SqlDialect::of(db).engine() == Engine::PostgreSQL ? foreignInServer(db, made)
                                                             : foreignInSqlite(db, made);
}

QString foreignObjectsText(const QStringList &objects)
{
    const qsizetype shown = 5;
    QString list = objects.mid(0, shown).join(u'、');
    if (objects.size() > shown)
        list += u"等共 %1 个"_s.arg(objects.size());
    return u"数据库里有本系统不会建立的%1（可能被人或别的程序改动过；触发器之类会随着本系统的保存一起运行）"_s
        .arg(list);
}

QList<TableDef> carriedTables()
{
    QList<TableDef> tables = schemaTables();
    for (const OwnTable &own : ownTables())
        tables << own.table;
    return tables;
}

QString createTableStatement(const QSqlDatabase &db, const TableDef &table, bool ifNotExists)
{
    const SqlDialect d = SqlDialect::of(db);
    QString sql = (ifNotExists ? u"CREATE TABLE IF NOT EXISTS "_s : u"CREATE TABLE "_s) +
                  SqlDialect::quote(table.name) + u" (\n  "_s + d.keyColumnDecl() +
                  u",\n  tv_version BIGINT NOT NULL DEFAULT 1"_s;
    for (const ColumnDef &c : table.columns)
        sql += u",\n  "_s + SqlDialect::quote(c.name) + u' ' + d.columnType(c.kind);
    return sql + u"\n)"_s;
}

QStringList schemaProblems(const QSqlDatabase &db)
{
    QStringList problems;
    const QStringList present = db.tables();
    const QStringList hidden{QString::fromLatin1(kKeyColumn), QString::fromLatin1(kVersionColumn)};
    QList<TableDef> expected = schemaTables();
    if (present.contains(schemaTable())) {
        const int version = schemaVersion(db);
        for (const OwnTable &own : ownTables())
            if (version >= own.since)
                expected << own.table;
    }
    for (const TableDef &t : std::as_const(expected)) {
        if (!present.contains(t.name)) {
            problems << u"缺少数据表“%1”"_s.arg(t.name);
            continue;
        }
        const QSqlRecord record = db.record(t.name);
        QStringList missing;
        for (const QString &c : hidden + t.columnNames())
            if (record.indexOf(c) < 0)
                missing << u"“%1”"_s.arg(c);
        if (!missing.isEmpty())
            problems << u"数据表“%1”缺少列%2"_s.arg(t.name, missing.join(u'、'));
    }
    return problems;
}

int schemaVersion(const QSqlDatabase &db)
{
    if (!db.tables().contains(schemaTable()))
        return 0;
    QSqlQuery q = execute(db, u"SELECT max(version) FROM "_s + schemaTable());
    return q.next() ? q.value(0).toInt() : 0;
}

void applySchemaSteps(const QSqlDatabase &db, int fromVersion)
{
    for (int version = fromVersion + 1; version <= kSchemaVersion; ++version) {
        for (const SchemaStep &step : kSteps)
            if (step.version == version)
                step.apply(db);
        for (const OwnTable &own : ownTables())
            if (own.since == version)
                createOwnTable(db, own);
    }
    execute(db, u"UPDATE "_s + schemaTable() + u" SET version = ?"_s, {kSchemaVersion});
}

int upgradeSchema(const QSqlDatabase &db)
{
    Transaction tx(db);
    if (SqlDialect::of(db).engine() == Engine::PostgreSQL)
        execute(db, u"SELECT pg_advisory_xact_lock(?)"_s, {kUpgradeLock});
    // Read again under the lock: another program may have done it meanwhile.
    const int found = schemaVersion(db);
    if (found < kSchemaVersion) {
        applySchemaSteps(db, found);
        tx.commit();
    }
    return found;
}

} // namespace tavimor
