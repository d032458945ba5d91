#include "transfer.h"

#include "backuperror.h"
#include "connection.h"
#include "databaseurl.h"
#include "errors.h"
#include "opening.h"
#include "sqldialect.h"
#include "statements.h"
#include "databasefile.h"
#include "dbinit.h"
#include "failures.h"
#include "schema.h"
#include "schemacheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::backup
{

namespace
{

QString q(const QString &identifier)
{
    return SqlDialect::quote(identifier);
}

QString kKey()
{
    return QString::fromLatin1(kKeyColumn);
}

QString kVersion()
{
    return QString::fromLatin1(kVersionColumn);
}

bool isServer(const QSqlDatabase &db)
{
    return SqlDialect::of(db).engine() == Engine::PostgreSQL;
}

// Ends a transaction begun by hand on scope exit unless it was committed.
class ReadTransaction
{
public:
    ReadTransaction(const QSqlDatabase &db, const QString &begin) : m_db(db) { execute(m_db, begin); }
    ~ReadTransaction()
    {
        if (m_open) {
            QSqlQuery q(m_db);
            q.exec(u"ROLLBACK"_s);
        }
    }
    void commit()
    {
        execute(m_db, u"COMMIT"_s);
        m_open = false;
    }

private:
    QSqlDatabase m_db;
    bool m_open = true;
};

// A statement of a transfer that failed, with the side it failed on named: a copy reads one
// database and writes another, and the user must know which of the two to look at.
[[noreturn]] void failed(const QString &doing, const QSqlDatabase &db, const QSqlError &error)
{
    throw BackupError(failureText(doing, describeDatabase(db), engineText(error)));
}

// A target made by an older version gets our own tables first, inside the caller's transaction,
// so that everything the source holds has a place.
void bringUpToDate(const QSqlDatabase &target)
{
    const int version = schemaVersion(target);
    if (version < kSchemaVersion)
        applySchemaSteps(target, version);
}

} // namespace

ScopedConnection::ScopedConnection(const QString &what)
    : name(u"tavimor-"_s + what + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

ScopedConnection::~ScopedConnection()
{
    db = QSqlDatabase();
    closeDatabase(name);
}

QSqlDatabase openTarget(const QString &urlText, const QString &connectionName, bool create)
{
    const DatabaseUrl url = DatabaseUrl::parse(urlText);
    if (url.engine == Engine::SQLite && create && !QFileInfo::exists(url.path)) {
        const QFileInfo fi(url.path);
        const QString dir = fi.absolutePath();
        if (!QFileInfo::exists(dir)) {
            if (!QDir().mkpath(dir))
                throw DatabaseError(u"无法建立数据库 %1：无法建立文件夹 %2。"_s.arg(
                    url.display(), QDir::toNativeSeparators(dir)));
            QFile::setPermissions(dir,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QString why;
        if (!createDatabaseFile(fi.absoluteFilePath(), &why))
            throw DatabaseError(u"无法建立数据库 %1：无法建立文件（%2）。"_s.arg(url.display(), why));
    }
    return openDatabase(urlText, connectionName, OpenMode::Replace);
}

Holding holding(const QSqlDatabase &db)
{
    const QStringList present = db.tables();
    int found = 0;
    for (const TableDef &t : schemaTables())
        found += present.contains(t.name) ? 1 : 0;
    if (found == 0)
        return Holding::Nothing;
    if (found < schemaTables().size())
        return Holding::SomeTables;
    for (const TableDef &t : schemaTables()) {
        QSqlQuery r = execute(db, u"SELECT 1 FROM "_s + q(t.name) + u" LIMIT 1"_s);
        if (r.next())
            return Holding::Rows;
    }
    return Holding::EmptyTables;
}

QString missingSchema(const QSqlDatabase &db)
{
    const QStringList present = db.tables();
    for (const TableDef &t : schemaTables()) {
        if (!present.contains(t.name))
            return u"缺少数据表“%1”"_s.arg(t.name);
        const QSqlRecord record = db.record(t.name);
        for (const QString &c : QStringList{kKey(), kVersion()} + t.columnNames())
            if (record.indexOf(c) < 0)
                return u"数据表“%1”缺少列“%2”"_s.arg(t.name, c);
    }
    return {};
}

QHash<QString, qint64> keySequences(const QSqlDatabase &db)
{
    QHash<QString, qint64> last;
    const QStringList present = db.tables(QSql::AllTables);
    if (isServer(db)) {
        for (const TableDef &t : carriedTables()) {
            if (!present.contains(t.name))
                continue;
            QSqlQuery r = execute(
                db, u"SELECT pg_sequence_last_value(CAST(pg_get_serial_sequence(?, ?) AS regclass))"_s,
                {q(t.name), kKey()});
            if (r.next() && !r.value(0).isNull())
                last[t.name] = r.value(0).toLongLong();
        }
    } else if (present.contains(u"sqlite_sequence"_s)) {
        QSqlQuery r = execute(db, u"SELECT name, seq FROM sqlite_sequence"_s);
        while (r.next())
            last[r.value(0).toString()] = r.value(1).toLongLong();
    }
    return last;
}

static void setKeySequence(const QSqlDatabase &db, const QString &table, qint64 lastKey)
{
    if (isServer(db)) {
        execute(db, u"SELECT setval(CAST(pg_get_serial_sequence(?, ?) AS regclass), ?, ?)"_s,
                {q(table), kKey(), std::max<qint64>(lastKey, 1), lastKey > 0});
        return;
    }
    if (lastKey <= 0)
        return;
    QSqlQuery u = execute(db, u"UPDATE sqlite_sequence SET seq = ? WHERE name = ?"_s, {lastKey, table});
    if (u.numRowsAffected() == 0)
        execute(db, u"INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"_s, {table, lastKey});
}

// A value on its way from one engine to the other: through the column's kind.
static QVariant carry(const SqlDialect &to, bool sameEngine, const ColumnDef &column, const QVariant &raw,
                      const QString &table, qint64 key)
{
    if (sameEngine || raw.isNull())
        return raw;
    const QVariant v = SqlDialect::fromStorage(column.kind, raw);
    if (column.kind == ColumnKind::Date && v.metaType().id() == QMetaType::QString) {
        // Text that is not a day: SQLite keeps it as it is, a server's date column cannot.
        if (to.engine() == Engine::SQLite)
            return v;
        if (v.toString().trimmed().isEmpty())
            return QVariant();
        throw BackupError(
            u"数据表“%1”中键为 %2 的行，“%3”的值“%4”不是日期，无法存入 PostgreSQL。"_s.arg(table)
                .arg(key)
                .arg(column.name, v.toString().left(40)));
    }
    return to.toStorage(column.kind, v);
}

namespace
{

// How the values of one transfer are carried into the target.
struct Carrier {
    SqlDialect target;
    bool sameEngine = false;
};

// Our tables that the source holds, in the order they are carried.
QList<TableDef> tablesPresent(const QSqlDatabase &from)
{
    const QStringList present = from.tables();
    QList<TableDef> tables;
    for (const TableDef &t : carriedTables())
        if (present.contains(t.name))
            tables << t;
    return tables;
}

// The rows of all those tables, for progress.
qint64 countRows(const QSqlDatabase &from, const QList<TableDef> &tables)
{
    qint64 total = 0;
    for (const TableDef &t : tables) {
        QSqlQuery count = execute(from, u"SELECT count(*) FROM "_s + q(t.name));
        if (count.next())
            total += count.value(0).toLongLong();
    }
    return total;
}

// A table's columns as a transfer moves them, quoted: the hidden key and version first.
QStringList transferredColumns(const TableDef &t)
{
    QStringList quoted{q(kKey()), q(kVersion())};
    for (const QString &c : t.columnNames())
        quoted << q(c);
    return quoted;
}

// Rows written into one table of the target in multi-row INSERT statements, a batch at a time.
class BatchedInsert
{
public:
    BatchedInsert(const QSqlDatabase &to, const QString &table, const QStringList &columns)
        : m_to(to), m_table(table), m_columns(columns), m_width(int(columns.size())),
          m_batch(std::clamp(8000 / m_width, 1, 500)), m_full(to)
    {
        if (!m_full.prepare(sql(m_batch)))
            failed(u"写入目标数据库"_s, m_to, m_full.lastError());
    }

    // One row's values in the order of the columns; a full batch is written at once.
    void add(const QVariantList &row)
    {
        m_pending += row;
        if (++m_rows == m_batch)
            send(m_full);
    }

    // Writes the rows still pending, with a statement of their number.
    void finish()
    {
        if (m_rows == 0)
            return;
        QSqlQuery part(m_to);
        if (!part.prepare(sql(m_rows)))
            failed(u"写入目标数据库"_s, m_to, part.lastError());
        send(part);
    }

private:
    QString sql(int rows) const
    {
        const QString row = u'(' + QStringList(m_width, u"?"_s).join(u", "_s) + u')';
        return u"INSERT INTO "_s + q(m_table) + u" ("_s + m_columns.join(u", "_s) + u") VALUES "_s +
               QStringList(rows, row).join(u", "_s);
    }

    void send(QSqlQuery &insert)
    {
        for (int i = 0; i < m_pending.size(); ++i)
            insert.bindValue(i, m_pending.at(i));
        if (!insert.exec())
            failed(u"把数据表“%1”写入目标数据库"_s.arg(m_table), m_to, insert.lastError());
        m_pending.clear();
        m_rows = 0;
    }

    QSqlDatabase m_to;
    QString m_table;
    QStringList m_columns;
    int m_width;
    int m_batch;
    QSqlQuery m_full; // prepared once for a whole batch
    QVariantList m_pending;
    int m_rows = 0;
};

// A table is read a page of rows at a time, in key order, so that no read holds more in memory.
constexpr int kPage = 2000;

// Where the reading of one table stands.
struct ReadPosition {
    qint64 lastKey = std::numeric_limits<qint64>::min();
    qint64 highest = 0;
};

// Copies the next page of a table's rows after pos.lastKey; returns the number of rows copied.
int copyPage(const QSqlDatabase &from, const TableDef &t, const QString &select, const Carrier &carrier,
             ReadPosition &pos, BatchedInsert &insert)
{
    QSqlQuery page(from);
    page.setForwardOnly(true);
    page.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!page.prepare(select))
        failed(u"读取源数据库"_s, from, page.lastError());
    page.bindValue(0, pos.lastKey);
    if (!page.exec())
        failed(u"读取源数据库的数据表“%1”"_s.arg(t.name), from, page.lastError());
    int rows = 0;
    while (page.next()) {
        ++rows;
        const qint64 key = page.value(0).toLongLong();
        pos.lastKey = key;
        pos.highest = std::max(pos.highest, key);
        QVariantList values{key, page.value(1).toLongLong()};
        for (int c = 0; c < t.columns.size(); ++c)
            values << carry(carrier.target, carrier.sameEngine, t.columns.at(c), page.value(c + 2), t.name,
                            key);
        insert.add(values);
    }
    // A read that breaks off (the server went away in the middle of the rows) ends like the last
    // page of a table: only its error tells the two apart.
    if (page.lastError().isValid())
        failed(u"读取源数据库的数据表“%1”"_s.arg(t.name), from, page.lastError());
    page.finish();
    return rows;
}

// Copies every row of one table; returns the highest key copied. pageDone(rows) after each page.
qint64 copyTable(const QSqlDatabase &from, const QSqlDatabase &to, const TableDef &t, const Carrier &carrier,
                 const std::function<void(int rows)> &pageDone)
{
    const QStringList columns = transferredColumns(t);
    BatchedInsert insert(to, t.name, columns);
    const QString select = u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + q(t.name) + u" WHERE "_s +
                           q(kKey()) + u" > ? ORDER BY "_s + q(kKey()) + u" LIMIT "_s +
                           QString::number(kPage);
    ReadPosition pos;
    int rows;
    do {
        rows = copyPage(from, t, select, carrier, pos, insert);
        pageDone(rows);
    } while (rows == kPage);
    insert.finish();
    return pos.highest;
}

} // namespace

void copyTables(const QSqlDatabase &from, const QSqlDatabase &to, const StepFn &step)
{
    const Carrier carrier{SqlDialect::of(to), SqlDialect::of(from).engine() == SqlDialect::of(to).engine()};
    const QList<TableDef> tables = tablesPresent(from);
    const qint64 total = countRows(from, tables);
    qint64 done = 0;
    if (step)
        step(0, total);
    const QHash<QString, qint64> sourceKeys = keySequences(from);
    for (const TableDef &t : tables) {
        const qint64 highest = copyTable(from, to, t, carrier, [&](int rows) {
            done += rows;
            if (step)
                step(done, total);
        });
        setKeySequence(to, t.name, std::max(highest, sourceKeys.value(t.name)));
    }
}

void snapshotServer(const QSqlDatabase &source, const QString &target, const StepFn &step)
{
    QString why;
    if (!createDatabaseFile(target, &why))
        throw BackupError(u"无法建立临时文件 %1：%2"_s.arg(QDir::toNativeSeparators(target), why));
    ScopedConnection dst(u"snapshot"_s);
    dst.db = openTarget(target, dst.name, false);
    createSchema(dst.db);
    copyInto(source, dst.db, step);
}

void copyInto(const QSqlDatabase &source, const QSqlDatabase &target, const StepFn &step)
{
    // Every table read in one transaction: one committed state of the source.
    try {
        ReadTransaction read(source, isServer(source) ? u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s
                                                      : u"BEGIN"_s);
        Transaction write(target);
        bringUpToDate(target);
        copyTables(source, target, step);
        // The read ends first: a source that broke off at the end must not leave a target committed.
        read.commit();
        write.commit();
    } catch (const ConnectionLostError &e) {
        // The data layer's sentence is for a desk that keeps what was typed; here the side that
        // went away is what matters.
        const bool sourceLost = isConnectionLost(source) || !isConnectionLost(target);
        const QSqlDatabase &lost = sourceLost ? source : target;
        throw BackupError(failureText(sourceLost ? u"读取源数据库"_s : u"写入目标数据库"_s,
                                      describeDatabase(lost), engineInfo(e.message())));
    }
}

void replaceServerContents(const QString &snapshot, const QSqlDatabase &target, const StepFn &step)
{
    ScopedConnection src(u"restore"_s);
    src.db = openTarget(snapshot, src.name, false);
    switch (holding(target)) {
    case Holding::SomeTables:
        throw BackupError(u"数据库 %1 只有本系统的一部分数据表，无法还原到其中。请换一个空的数据库。"_s.arg(
            target.databaseName()));
    case Holding::Nothing:
        createSchema(target);
        break;
    default:
        break;
    }
    const QString missing = missingSchema(target);
    if (!missing.isEmpty())
        throw BackupError(u"数据库 %1 %2，无法还原到其中。"_s.arg(target.databaseName(), missing));

    ReadTransaction read(src.db, u"BEGIN"_s);
    Transaction write(target);
    bringUpToDate(target);
    QStringList tables;
    for (const TableDef &t : carriedTables())
        tables << q(t.name);
    execute(target, u"TRUNCATE "_s + tables.join(u", "_s));
    copyTables(src.db, target, step);
    write.commit();
    read.commit();
}

} // namespace tavimor::backup
