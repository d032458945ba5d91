#include "schemacheck.h"

#include "database.h"
#include "errors.h"
#include "schema.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

namespace {

QString schemaTable()
{
    return QString::fromLatin1(kSchemaTable);
}

// One step of our own additions: what version `version` adds to the one before.
struct SchemaStep {
    int version;
    void (*apply)(const QSqlDatabase &db);
};

// The steps may find their table already there (a database whose version record was lost):
// they create only what is missing.
const SchemaStep kSteps[] = {
    {1,
     [](const QSqlDatabase &db) {
         execute(db, u"CREATE TABLE "_s + schemaTable() + u" (version INTEGER NOT NULL)"_s);
         execute(db, u"INSERT INTO "_s + schemaTable() + u" (version) VALUES (0)"_s);
     }},
    {2,
     [](const QSqlDatabase &db) {
         const TableDef &history = historyTable();
         execute(db, createTableStatement(db, history, true));
         // The history of one record. One index only: each costs every save a page more to
         // write; looking up by number (a rare command) reads the table through.
         execute(db, u"CREATE INDEX IF NOT EXISTS tv_history_record ON "_s + history.name +
                         u" (table_name, record_id)"_s);
     }},
};

// Serialises upgrades of one PostgreSQL database by several programs starting at once.
constexpr qint64 kUpgradeLock = 0x7461766d6f72; // "tavmor"

} // namespace

QList<OwnTable> ownTables()
{
    return {{2, &historyTable()}};
}

QList<TableDef> carriedTables()
{
    QList<TableDef> tables = schemaTables();
    for (const OwnTable &own : ownTables())
        tables << *own.table;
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
                expected << *own.table;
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
    for (const SchemaStep &step : kSteps)
        if (step.version > fromVersion)
            step.apply(db);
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
