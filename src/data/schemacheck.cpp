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

const SchemaStep kSteps[] = {
    {1,
     [](const QSqlDatabase &db) {
         execute(db, u"CREATE TABLE "_s + schemaTable() + u" (version INTEGER NOT NULL)"_s);
         execute(db, u"INSERT INTO "_s + schemaTable() + u" (version) VALUES (0)"_s);
     }},
};

// Serialises upgrades of one PostgreSQL database by several programs starting at once.
constexpr qint64 kUpgradeLock = 0x7461766d6f72; // "tavmor"

} // namespace

QStringList schemaProblems(const QSqlDatabase &db)
{
    QStringList problems;
    const QStringList present = db.tables();
    const QStringList hidden{QString::fromLatin1(kKeyColumn), QString::fromLatin1(kVersionColumn)};
    for (const TableDef &t : schemaTables()) {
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
