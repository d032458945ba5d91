/*
 * Creates a disposable database, an SQLite file in a temporary folder or a new PostgreSQL database
 * on the server named by TAVIMOR_TEST_PG. It fills the database according to Content and drops it
 * again in the destructor. Helpers spoil it, fingerprint it, and read or write it over short-lived
 * connections opened without the program's checks. Each helper opens a uniquely named connection
 * inside a block, so its handles and queries end before closeDatabase removes that connection.
 */
#include "testdb.h"

#include "databaseurl.h"
#include "opening.h"
#include "sqldialect.h"
#include "statements.h"
#include "dbinit.h"
#include "errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::test
{

// A UUID makes each connection name unique, so helpers never reuse or replace one another's
// connections.
static QString uniqueConnection()
{
    return u"test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TestDatabase::TestDatabase(Engine engine, Content content) : m_engine(engine)
{
    if (engine == Engine::SQLite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_url = m_dir->filePath(u"jiajiao.db"_s);
    } else {
        m_pgAdminUrl = qEnvironmentVariable("TAVIMOR_TEST_PG");
        if (m_pgAdminUrl.isEmpty())
            throw DatabaseError(u"TAVIMOR_TEST_PG is not set"_s);
        // The name is tv_test_ plus the first 16 hex digits of a UUID, which gives unquoted SQL 24
        // characters.
        m_pgDbName = u"tv_test_"_s + QUuid::createUuid().toString(QUuid::Id128).left(16);
        const QString conn = uniqueConnection();
        {
            execute(openDatabase(m_pgAdminUrl, conn, OpenMode::Replace), u"CREATE DATABASE "_s + m_pgDbName);
        }
        closeDatabase(conn);
        QUrl u(m_pgAdminUrl);
        u.setPath(u'/' + m_pgDbName);
        m_url = u.toString();
    }
    switch (content) {
    case Content::Seeded:
        initDatabase(m_url, QString::fromLatin1(kAdminPassword));
        break;
    // For SQLite the empty file is created before createSchema writes through openDatabase.
    case Content::TablesOnly: {
        if (engine == Engine::SQLite) {
            QFile f(m_url);
            f.open(QIODevice::WriteOnly);
        }
        const QString conn = uniqueConnection();
        {
            createSchema(openDatabase(m_url, conn, OpenMode::Replace));
        }
        closeDatabase(conn);
        break;
    }
    // SQLite: no file exists. PostgreSQL: the database exists but is empty.
    case Content::Nothing:
        break;
    }
}

TestDatabase::~TestDatabase()
{
    // Only PostgreSQL needs a drop, because the SQLite folder goes away with m_dir. WITH (FORCE)
    // ends other sessions still connected, and errors are logged rather than thrown from the
    // destructor.
    if (m_engine == Engine::PostgreSQL && !m_pgDbName.isEmpty()) {
        try {
            const QString conn = uniqueConnection();
            {
                execute(openDatabase(m_pgAdminUrl, conn, OpenMode::Replace),
                        u"DROP DATABASE IF EXISTS "_s + m_pgDbName + u" WITH (FORCE)"_s);
            }
            closeDatabase(conn);
        } catch (const DatabaseError &e) {
            qWarning("could not drop test database: %s", e.what());
        }
    }
}

QString TestDatabase::spoil(Spoil how)
{
    const QString secret = QString::fromLatin1(kSecret);
    switch (how) {
    case Spoil::ZeroBytes:
    case Spoil::Text:
    case Spoil::Truncated: {
        // The three file spoils need a file and refuse PostgreSQL.
        if (m_engine != Engine::SQLite)
            throw DatabaseError(u"only a SQLite file can be spoilt this way"_s);
        QFile f(m_url);
        // The size is read before opening. Truncated keeps half of it, so a 8192-byte file is cut
        // to 4096.
        const qint64 size = f.size();
        if (!f.open(QIODevice::ReadWrite))
            throw DatabaseError(f.errorString());
        if (how == Spoil::Truncated) {
            f.resize(size / 2);
        } else {
            // ZeroBytes leaves the file empty, while Text overwrites it with plain lines that are
            // no database.
            f.resize(0);
            if (how == Spoil::Text)
                f.write("学生名单\n张三, 初二, 13800000000\n李四, 高一, 13900000000\n");
        }
        break;
    }
    case Spoil::MissingTable:
        exec(u"DROP TABLE \"用户\""_s);
        break;
    case Spoil::MissingColumn:
        exec(u"ALTER TABLE \"客户资料表\" DROP COLUMN \"顾问\""_s);
        break;
    case Spoil::ReadOnly:
        if (m_engine == Engine::PostgreSQL) {
            exec(u"ALTER DATABASE "_s + m_pgDbName + u" SET default_transaction_read_only = on"_s);
            break;
        }
        // Readable by everyone, writable by its owner alone (not even by the owner when that is
        // not root, who may write anyway), in a folder only its owner may change.
        QFile::setPermissions(m_url, geteuid() == 0 ? QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ReadGroup | QFile::ReadOther
                                                    : QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile::setPermissions(QFileInfo(m_url).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        break;
    case Spoil::UnreachableServer:
        // The address spoils leave the database as it is and return a new address instead.
        return u"postgresql://someone:%1@127.0.0.1:1/jiajiao"_s.arg(secret);
    case Spoil::RefusedLogin: {
        // The test server trusts every user: an unknown user stands for a refused login.
        QUrl u(m_url);
        u.setUserName(u"tv_no_such_user"_s);
        u.setPassword(secret);
        return u.toString();
    }
    case Spoil::MalformedAddress:
        // The port part is not a number.
        return u"postgresql://someone:%1@127.0.0.1:port/jiajiao"_s.arg(secret);
    }
    // Spoils that change the database return its own URL.
    return m_url;
}

QString TestDatabase::spoilName(Spoil how)
{
    // The names follow the order of Spoil and are indexed by its value. A new Spoil needs its name
    // at the same position.
    static const char *const names[] = {"zero bytes",         "text",           "truncated",
                                        "missing table",      "missing column", "read-only",
                                        "unreachable server", "refused login",  "malformed address"};
    return QString::fromLatin1(names[int(how)]);
}

QByteArray TestDatabase::checksum() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (m_engine == Engine::SQLite) {
        QFile f(m_url);
        // An unreadable SQLite file gives an empty result.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        hash.addData(&f);
        return hash.result();
    }
    const QString conn = uniqueConnection();
    {
        const QSqlDatabase db = openDatabase(m_url, conn, OpenMode::Inspect);
        QSqlQuery columns =
            execute(db, u"SELECT table_name, column_name, data_type FROM information_schema.columns "
                        "WHERE table_schema = current_schema() ORDER BY 1, 2"_s);
        QStringList tables;
        while (columns.next()) {
            hash.addData(QStringList{columns.value(0).toString(), columns.value(1).toString(),
                                     columns.value(2).toString()}
                             .join(u' ')
                             .toUtf8());
            if (!tables.contains(columns.value(0).toString()))
                tables << columns.value(0).toString();
        }
        for (const QString &t : std::as_const(tables)) {
            // The rows are cast to text, sorted and joined with '|', so the physical row order
            // does not change the hash. An empty table gives NULL, which still adds "table: ".
            QSqlQuery rows =
                execute(db, u"SELECT string_agg(CAST(r AS TEXT), '|' ORDER BY CAST(r AS TEXT)) FROM "_s +
                                SqlDialect::quote(t) + u" AS r"_s);
            if (rows.next())
                hash.addData(QString(t + u": "_s + rows.value(0).toString()).toUtf8());
        }
    }
    closeDatabase(conn);
    return hash.result();
}

QStringList TestDatabase::filesBeside() const
{
    if (m_engine != Engine::SQLite)
        return {};
    QDir dir = QFileInfo(m_url).absoluteDir();
    // Hidden and system files are included so that journals are counted. The database file itself
    // is removed from the list.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QFileInfo(m_url).fileName());
    return names;
}

QList<TestDatabase::Engine> TestDatabase::engines()
{
    QList<Engine> e{Engine::SQLite};
    if (!qEnvironmentVariable("TAVIMOR_TEST_PG").isEmpty())
        e << Engine::PostgreSQL;
    return e;
}

// The database opened as it is: none of the opening's checks, so that a test may also plant in it
// what the program refuses to write to (a trigger of someone else's).
static QSqlDatabase openAsItIs(const QString &urlText, const QString &conn)
{
    const DatabaseUrl url = DatabaseUrl::parse(urlText);
    QSqlDatabase db;
    if (url.engine == tavimor::Engine::SQLite) {
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, conn);
        db.setDatabaseName(url.path);
        // Waits up to 10000 ms for a locked SQLite file instead of failing at once.
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    } else {
        db = QSqlDatabase::addDatabase(u"QPSQL"_s, conn);
        db.setHostName(url.host);
        db.setPort(url.port);
        db.setUserName(url.user);
        db.setPassword(url.password);
        db.setDatabaseName(url.dbname);
        // Extra URL options are passed to the driver joined with ';'.
        db.setConnectOptions(url.options.join(u';'));
    }
    // A failed open throws DatabaseError with the engine's text.
    if (!db.open())
        throw DatabaseError(engineText(db.lastError()));
    if (url.engine == tavimor::Engine::PostgreSQL)
        execute(db, u"SET client_min_messages TO WARNING"_s);
    return db;
}

void TestDatabase::exec(const QString &sql, const QVariantList &values) const
{
    const QString conn = uniqueConnection();
    {
        execute(openAsItIs(m_url, conn), sql, values);
    }
    closeDatabase(conn);
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    const QString conn = uniqueConnection();
    QVariant v;
    {
        QSqlQuery q = execute(openAsItIs(m_url, conn), sql, values);
        // The result is a null QVariant when the query returns no row.
        if (q.next())
            v = q.value(0);
    }
    closeDatabase(conn);
    return v;
}

void TestDatabase::insert(const QString &table, const QList<QVariantMap> &rows) const
{
    const QString conn = uniqueConnection();
    {
        const QSqlDatabase db = openAsItIs(m_url, conn);
        Transaction transaction(db);
        for (const QVariantMap &row : rows) {
            QStringList columns, marks;
            // The columns come from the map's keys in key order, and row.values() uses the same
            // order. For example, {b:2, a:1} gives ("a","b") VALUES (?,?) with 1 and 2.
            for (auto it = row.cbegin(); it != row.cend(); ++it) {
                columns << SqlDialect::quote(it.key());
                marks << u"?"_s;
            }
            execute(db,
                    u"INSERT INTO "_s + SqlDialect::quote(table) + u" ("_s + columns.join(u", "_s) +
                        u") VALUES ("_s + marks.join(u", "_s) + u")"_s,
                    row.values());
        }
        // Commit is reached only after every row was inserted. A throwing insert skips it.
        transaction.commit();
    }
    closeDatabase(conn);
}

} // namespace tavimor::test
