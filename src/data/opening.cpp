// Opening a database: everything that can be wrong with a file or an address is found here, and
// refused before a byte is written.
#include "connection.h"
#include "databasefile.h"
#include "databaseurl.h"
#include "opening.h"

#include "history.h"
#include "sqldialect.h"
#include "statements.h"
#include "errors.h"
#include "schema.h"
#include "schemacheck.h"
#include "serverwatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

[[noreturn]] void refuse(const QString &where, const QString &why)
{
    throw DatabaseError(u"无法打开数据库 %1：%2"_s.arg(where, why));
}

bool writable(const QString &path, int how)
{
    return ::access(QFile::encodeName(path).constData(), how) == 0;
}

// The engine's own words about a file that is not one of its databases, from a read-only look
// that cannot change the file.
QString engineVerdict(const QString &path)
{
    const QString conn = u"tavimor-probe-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, conn);
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!db.open()) {
            text = engineText(db.lastError());
        } else {
            QSqlQuery q(db);
            if (!q.exec(u"SELECT count(*) FROM sqlite_master"_s))
                text = engineText(q.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return text;
}

// Looks at the file itself (read-only, through SQLite: another connection of ours may have it open): it must be a SQLite database, and a whole one. An empty
// file is an empty database only to a command that is about to fill it. Returns whether the file
// is in WAL mode.
bool checkSqliteFile(const QString &path, const QString &where, OpenMode mode)
{
    const DatabaseFileHead file(path);
    if (file.isNull())
        refuse(where, u"无法读取这个文件（%1）。"_s.arg(file.errorString()));
    const qint64 size = file.fileSize();
    if (size == 0) {
        if (mode == OpenMode::Replace)
            return false;
        refuse(where,
               u"这是一个空文件（0 字节），不是数据库，可能是没有完成的复制。"
               "要建立新的数据库，请先用 tavimor-db init（它不会覆盖已有的文件，请先把这个空文件移走）。"_s);
    }
    const std::optional<SqliteHeader> head = SqliteHeader::parse(file.bytes());
    if (!head) {
        const QString engine = engineVerdict(path);
        refuse(where, u"这个文件不是数据库文件。"_s +
                          (engine.isEmpty() ? QString() : u"（数据库引擎的信息：%1）"_s.arg(engine)));
    }
    // The page count in the header is trustworthy when written by the same change as the
    // counter; pages still in a write-ahead log may lie beyond the file's end.
    const qint64 expected = qint64(head->pageCount) * head->pageSize;
    if (head->pageCount > 0 && head->validFor == head->changeCounter && expected > size) {
        const QFileInfo wal(path + u"-wal"_s);
        if (!wal.exists() || wal.size() == 0)
            refuse(where,
                   u"数据库文件不完整：应有 %1 字节，只有 %2 字节，可能在复制、下载或磁盘写满时被截断。"
                   "请用备份恢复。"_s.arg(expected)
                       .arg(size));
    }
    return head->wal;
}

// A database the program must write to is refused at once when it cannot be written, rather than
// at the first save (which would also leave journal files behind that nobody else can remove).
void checkSqliteWritable(const QString &path, const QString &where)
{
    QString why;
    const QString folder = QFileInfo(path).absolutePath();
    if (!writable(path, W_OK)) {
        why = errno == EROFS ? u"它所在的文件系统是只读的"_s
                             : u"当前用户“%1”对这个文件没有写权限"_s.arg(systemUserName());
    } else if (!writable(folder, W_OK | X_OK)) {
        why = errno == EROFS
                  ? u"它所在的文件系统是只读的"_s
                  : u"当前用户“%1”对它所在的文件夹 %2 没有写权限（写入时要在那里建立日志文件）"_s.arg(
                        systemUserName(), QDir::toNativeSeparators(folder));
    }
    if (!why.isEmpty())
        refuse(
            where,
            u"数据库是只读的，本系统无法写入（%1）。请让管理员给予写权限，或者把数据库复制到可以写入的地方再用。"_s
                .arg(why));
}

// Tables, columns, version and foreign schema objects of a database that has just been opened.
void checkContents(const QSqlDatabase &db, const QString &where, OpenMode mode)
{
    if (mode == OpenMode::Use || mode == OpenMode::Check) {
        const QStringList present = db.tables();
        if (std::none_of(schemaTables().cbegin(), schemaTables().cend(),
                         [&](const TableDef &t) { return present.contains(t.name); }))
            refuse(where, u"数据库里还没有本系统的数据表，请先用 tavimor-db init 建立数据库。"_s);
        const QStringList problems = schemaProblems(db);
        if (!problems.isEmpty()) {
            const qsizetype shown = 5;
            QString list = problems.mid(0, shown).join(u'；');
            if (problems.size() > shown)
                list += u"；等共 %1 处"_s.arg(problems.size());
            refuse(where, u"%1。它不是本系统的数据库，或者被其他程序改动过；数据库没有被改动。"_s.arg(list));
        }
    }
    // Reading such a database is harmless; writing would run what someone planted in it.
    if (mode == OpenMode::Use || mode == OpenMode::Replace) {
        const QStringList foreign = foreignSchemaObjects(db);
        if (!foreign.isEmpty())
            refuse(where, foreignObjectsText(foreign) +
                              u"。本系统不往这样的数据库里写入，请让管理员查明并删掉它们（tavimor-db verify "
                              "会列出来）。数据库没有被改动。"_s);
    }
    if (mode == OpenMode::Use) {
        const int version = schemaVersion(db);
        if (version > kSchemaVersion)
            refuse(
                where,
                u"它已由较新版本的本系统使用过（结构版本 %1，本程序只认识到版本 %2），请改用新版本的程序。"_s
                    .arg(version)
                    .arg(kSchemaVersion));
    }
}

// PostgreSQL: a database the program must write to is refused when the server or the user
// cannot write.
void checkServerWritable(const QSqlDatabase &db, const QString &where, OpenMode mode)
{
    QSqlQuery state = execute(db, u"SELECT current_setting('transaction_read_only'), pg_is_in_recovery()"_s);
    state.next();
    if (state.value(1).toBool())
        refuse(where, u"数据库是只读的，本系统无法写入（服务器是只读的备用服务器）。"_s);
    if (state.value(0).toString() == u"on"_s)
        refuse(where, u"数据库是只读的，本系统无法写入（这个数据库或用户被设置为只读）。"_s);
    if (mode != OpenMode::Use)
        return;
    QString values;
    QVariantList tables;
    for (const TableDef &t : schemaTables()) {
        values += (tables.isEmpty() ? u"(?)"_s : u", (?)"_s);
        tables << SqlDialect::quote(t.name);
    }
    QSqlQuery q = execute(db,
                          u"SELECT t FROM (VALUES "_s + values +
                              u") AS v(t) WHERE NOT (has_table_privilege(t, 'INSERT') AND "
                              "has_table_privilege(t, 'UPDATE') AND has_table_privilege(t, 'DELETE'))"_s,
                          tables);
    if (q.next())
        refuse(where, u"数据库是只读的，本系统无法写入（用户“%1”对数据表%2没有写权限）。"_s.arg(
                          db.userName(), q.value(0).toString()));
}

// The address's own connection options, then ours for those it does not give: a server that
// cannot be reached is given up after 10 seconds; TCP keepalives find a connection whose server or
// network went away while it was idle (after 30 seconds, probed every 10, given up after 3 probes
// unanswered); and data the server has not acknowledged for 60 seconds ends the connection.
QStringList serverConnectOptions(QStringList options)
{
    static const QList<std::pair<QString, QString>> ours = {
        {u"connect_timeout"_s, u"10"_s}, {u"keepalives"_s, u"1"_s},
        {u"keepalives_idle"_s, u"30"_s}, {u"keepalives_interval"_s, u"10"_s},
        {u"keepalives_count"_s, u"3"_s}, {u"tcp_user_timeout"_s, u"60000"_s},
    };
    const QStringList given = options;
    for (const auto &[key, value] : ours)
        if (std::none_of(given.cbegin(), given.cend(),
                         [&](const QString &o) { return o.startsWith(key + u'='); }))
            options << key + u'=' + value;
    return options;
}

void dropConnection(const QString &connectionName)
{
    ServerWatch::connectionClosing(connectionName); // before its socket is closed
    forgetKeptStatements(connectionName); // before the connection their statements belong to
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    forgetConnection(connectionName);
}

QSqlDatabase openSqlite(const DatabaseUrl &url, const QString &connectionName, OpenMode mode)
{
    const QString where = url.display();
    const QFileInfo fi(url.path);
    if (!fi.exists())
        refuse(where, u"找不到数据库文件（请先用 tavimor-db init 建立数据库）。"_s);
    if (!fi.isFile())
        refuse(where, u"它是一个文件夹，不是数据库文件。"_s);
    const QString path = fi.absoluteFilePath();
    const bool wal = checkSqliteFile(path, where, mode);
    const bool writes = mode == OpenMode::Use || mode == OpenMode::Replace;
    if (writes)
        checkSqliteWritable(path, where);

    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
    db.setDatabaseName(path);
    // A file we may not write is read through a read-only handle. A writable one is opened for
    // writing but refuses every write: read-only handles leave a WAL database's -wal and -shm
    // files behind.
    QString options = u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kBusyTimeoutMs);
    if (!writes && !writable(path, W_OK)) {
        options += u";QSQLITE_OPEN_READONLY"_s;
        // Reading a WAL database takes its -shm file, which a reader who may not write the folder
        // cannot make. Without a -wal file everything is in the main file: read that as it is.
        const QFileInfo walFile(path + u"-wal"_s);
        if (wal && !QFileInfo::exists(path + u"-shm"_s) && (!walFile.exists() || walFile.size() == 0) &&
            !writable(fi.absolutePath(), W_OK | X_OK)) {
            options += u";QSQLITE_OPEN_URI"_s;
            db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + u"?immutable=1"_s);
        }
    }
    db.setConnectOptions(options);
    if (!db.open())
        throw DatabaseError(databaseErrorText(u"打开"_s, where, engineText(db.lastError())));
    if (!writes)
        execute(db, u"PRAGMA query_only = ON"_s);
    execute(db, u"PRAGMA foreign_keys = OFF"_s);
    QSqlQuery q(db);
    if (!q.exec(u"SELECT count(*) FROM sqlite_master"_s))
        throw DatabaseError(databaseErrorText(u"打开"_s, where, engineText(q.lastError())));
    q.finish();
    checkContents(db, where, mode);
    if (writes) {
        execute(db, u"PRAGMA journal_mode = WAL"_s);
        if (mode == OpenMode::Use && schemaVersion(db) < kSchemaVersion)
            upgradeSchema(db);
    }
    return db;
}

QSqlDatabase openServer(const DatabaseUrl &url, const QString &connectionName, OpenMode mode)
{
    const QString where = url.display();
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
    db.setHostName(url.host);
    db.setPort(url.port);
    db.setUserName(url.user);
    db.setPassword(url.password);
    db.setDatabaseName(url.dbname);
    db.setConnectOptions(serverConnectOptions(url.options).join(u';'));
    if (!db.open())
        throw DatabaseError(databaseErrorText(u"连接"_s, where, engineText(db.lastError())));
    ServerWatch::connectionOpened(db);
    startServerSession(db, mode == OpenMode::Check || mode == OpenMode::Inspect);
    checkContents(db, where, mode);
    if (mode == OpenMode::Use || mode == OpenMode::Replace)
        checkServerWritable(db, where, mode);
    if (mode == OpenMode::Use && schemaVersion(db) < kSchemaVersion)
        upgradeSchema(db);
    return db;
}

} // namespace

QSqlDatabase openDatabase(const QString &urlText, const QString &connectionName, OpenMode mode)
{
    const DatabaseUrl url = DatabaseUrl::parse(urlText);
    if (QSqlDatabase::contains(connectionName))
        closeDatabase(connectionName);
    try {
        return url.engine == Engine::SQLite ? openSqlite(url, connectionName, mode)
                                            : openServer(url, connectionName, mode);
    } catch (...) {
        // Refused: nothing of the attempt stays.
        dropConnection(connectionName);
        throw;
    }
}

void closeDatabase(const QString &connectionName)
{
    dropConnection(connectionName);
}

} // namespace tavimor
