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

void copyTables(const QSqlDatabase &from, const QSqlDatabase &to, const StepFn &step)
{
    const SqlDialect target = SqlDialect::of(to);
    const bool sameEngine = SqlDialect::of(from).engine() == target.engine();
    const QStringList present = from.tables();

    const QList<TableDef> tables = carriedTables();
    qint64 total = 0, done = 0;
    for (const TableDef &t : tables) {
        if (!present.contains(t.name))
            continue;
        QSqlQuery count = execute(from, u"SELECT count(*) FROM "_s + q(t.name));
        if (count.next())
            total += count.value(0).toLongLong();
    }
    if (step)
        step(0, total);

    const QHash<QString, qint64> sourceKeys = keySequences(from);
    constexpr int kPage = 2000;
    for (const TableDef &t : tables) {
        if (!present.contains(t.name))
            continue;
        QStringList columns{kKey(), kVersion()};
        columns += t.columnNames();
        QStringList quoted;
        for (const QString &c : std::as_const(columns))
            quoted << q(c);
        const int width = int(columns.size());
        const int batch = std::clamp(8000 / width, 1, 500);
        const QString row = u'(' + QStringList(width, u"?"_s).join(u", "_s) + u')';
        auto insertSql = [&](int rows) -> QString {
            return u"INSERT INTO "_s + q(t.name) + u" ("_s + quoted.join(u", "_s) + u") VALUES "_s +
                   QStringList(rows, row).join(u", "_s);
        };
        QSqlQuery full(to);
        if (!full.prepare(insertSql(batch)))
            failed(u"写入目标数据库"_s, to, full.lastError());

        const QString select = u"SELECT "_s + quoted.join(u", "_s) + u" FROM "_s + q(t.name) + u" WHERE "_s +
                               q(kKey()) + u" > ? ORDER BY "_s + q(kKey()) + u" LIMIT "_s +
                               QString::number(kPage);
        qint64 lastKey = std::numeric_limits<qint64>::min();
        qint64 highest = 0;
        QVariantList pending;
        int pendingRows = 0;
        auto flush = [&](bool all) {
            while (pendingRows >= batch || (all && pendingRows > 0)) {
                const int rows = pendingRows >= batch ? batch : pendingRows;
                QSqlQuery part(to);
                QSqlQuery &ins = rows == batch ? full : part;
                if (rows != batch && !ins.prepare(insertSql(rows)))
                    failed(u"写入目标数据库"_s, to, ins.lastError());
                for (int i = 0; i < rows * width; ++i)
                    ins.bindValue(i, pending.at(i));
                if (!ins.exec())
                    failed(u"把数据表“%1”写入目标数据库"_s.arg(t.name), to, ins.lastError());
                pending.remove(0, rows * width);
                pendingRows -= rows;
            }
        };
        while (true) {
            QSqlQuery page(from);
            page.setForwardOnly(true);
            page.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!page.prepare(select))
                failed(u"读取源数据库"_s, from, page.lastError());
            page.bindValue(0, lastKey);
            if (!page.exec())
                failed(u"读取源数据库的数据表“%1”"_s.arg(t.name), from, page.lastError());
            int rows = 0;
            while (page.next()) {
                ++rows;
                const qint64 key = page.value(0).toLongLong();
                lastKey = key;
                highest = std::max(highest, key);
                pending << key << page.value(1).toLongLong();
                for (int c = 0; c < t.columns.size(); ++c)
                    pending << carry(target, sameEngine, t.columns.at(c), page.value(c + 2), t.name, key);
                ++pendingRows;
                flush(false);
            }
            // A read that breaks off (the server went away in the middle of the rows) ends like
            // the last page of a table: only its error tells the two apart.
            if (page.lastError().isValid())
                failed(u"读取源数据库的数据表“%1”"_s.arg(t.name), from, page.lastError());
            page.finish();
            done += rows;
            if (step)
                step(done, total);
            if (rows < kPage)
                break;
        }
        flush(true);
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
