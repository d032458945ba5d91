#include "database.h"
#include "connection.h"
#include "errors.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include <sodium.h>

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

// The standard connection options an address may carry after "?" (sslmode=require and the
// like), as libpq takes them: key='value'. A password given as an option goes where the
// password goes.
static QStringList connectionOptions(const QUrlQuery &query, const QString &shown, QString &password)
{
    static const QStringList known = {
        u"sslmode"_s, u"sslcert"_s, u"sslkey"_s, u"sslrootcert"_s, u"sslcrl"_s, u"sslcrldir"_s,
        u"sslpassword"_s, u"sslsni"_s, u"sslcompression"_s, u"requiressl"_s, u"ssl_min_protocol_version"_s,
        u"ssl_max_protocol_version"_s, u"channel_binding"_s, u"gssencmode"_s, u"krbsrvname"_s,
        u"gsslib"_s, u"require_auth"_s, u"passfile"_s, u"service"_s, u"application_name"_s,
        u"fallback_application_name"_s, u"connect_timeout"_s, u"keepalives"_s, u"keepalives_idle"_s,
        u"keepalives_interval"_s, u"keepalives_count"_s, u"tcp_user_timeout"_s, u"target_session_attrs"_s,
        u"load_balance_hosts"_s, u"hostaddr"_s, u"options"_s, u"client_encoding"_s};
    QStringList options;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"password"_s) {
            password = value;
            continue;
        }
        if (!known.contains(key))
            throw DatabaseError(u"数据库地址 %1 中的连接选项“%2”不认识（可用的是 PostgreSQL 的标准连接选项，如 sslmode）。"_s
                                    .arg(shown, key));
        // The driver splits its options at ";".
        if (value.contains(u';'))
            throw DatabaseError(u"数据库地址 %1 中连接选项“%2”的值不能含有分号。"_s.arg(shown, key));
        QString quoted = value;
        quoted.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"\\'"_s);
        options << key + u"='"_s + quoted + u"'"_s;
    }
    return options;
}

DatabaseUrl DatabaseUrl::parse(const QString &url)
{
    DatabaseUrl d;
    if (url.startsWith(u"postgresql://"_s) || url.startsWith(u"postgres://"_s)) {
        // QUrl's own error text quotes the whole address, password included: never shown.
        const QUrl u(url, QUrl::StrictMode);
        const QString form = u"应为 postgresql://用户:密码@主机:端口/库名"_s;
        if (!u.isValid() || u.host().isEmpty())
            throw DatabaseError(u"数据库地址 %1 无效（%2）。"_s.arg(redact(url), form));
        d.engine = Engine::PostgreSQL;
        d.host = u.host();
        d.port = u.port(5432);
        d.user = u.userName();
        d.password = u.password();
        d.dbname = u.path().mid(1);
        if (d.dbname.isEmpty())
            throw DatabaseError(u"数据库地址 %1 缺少数据库名（%2）。"_s.arg(redact(url), form));
        d.options = connectionOptions(QUrlQuery(u), redact(url), d.password);
        return d;
    }
    if (url.isEmpty())
        throw DatabaseError(u"没有给出数据库位置"_s);
    d.engine = Engine::SQLite;
    d.path = url.startsWith(u"file://"_s) ? QUrl(url).toLocalFile() : url;
    return d;
}

QString DatabaseUrl::display() const
{
    if (engine == Engine::SQLite)
        return QDir::toNativeSeparators(path);
    return u"postgresql://%1@%2:%3/%4"_s.arg(user, host).arg(port).arg(dbname);
}

namespace {

// A password in an address, and what a message shows instead of it.
struct PasswordSpan {
    qsizetype begin = 0, end = 0;
    QString shownAs;
};

// Where the passwords stand in the part of an address after its "scheme://": that of the user
// part, one typed where the port should be (its "@" forgotten), and ?password= / ?sslpassword=.
QList<PasswordSpan> passwordSpans(const QString &rest)
{
    QList<PasswordSpan> spans;
    static const QRegularExpression parameter(u"[?&;]\\s*(?:ssl)?password\\s*=([^&;]*)"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch &m : parameter.globalMatch(rest))
        spans << PasswordSpan{m.capturedStart(1), m.capturedEnd(1), u"***"_s};
    // The user part: everything up to the last "@" before the options (a malformed password may
    // hold "@" or "/"; a certificate's path among the options may hold "@"), or else the last "@";
    // only the user name before its first ":" stays.
    QString masked = rest; // the parameters' passwords may hold "@" too
    for (const PasswordSpan &p : std::as_const(spans))
        masked.replace(p.begin, p.end - p.begin, QString(p.end - p.begin, u'*'));
    const qsizetype options = masked.indexOf(u'?');
    qsizetype at = masked.lastIndexOf(u'@', options < 0 ? -1 : options);
    if (at < 0)
        at = masked.lastIndexOf(u'@');
    if (at >= 0) {
        const qsizetype colon = rest.left(at).indexOf(u':');
        if (colon >= 0)
            spans << PasswordSpan{colon, at, QString()};
        return spans;
    }
    // Without "@" a colon in the host part is followed by a port; anything else there may be a
    // password whose "@" was forgotten.
    qsizetype hostEnd = rest.size();
    for (QChar c : {u'/', u'?', u'#'})
        if (const qsizetype i = rest.indexOf(c); i >= 0)
            hostEnd = std::min(hostEnd, i);
    const qsizetype colon = rest.left(hostEnd).indexOf(u':');
    const QStringView port = QStringView(rest).mid(colon + 1, hostEnd - colon - 1);
    if (colon >= 0 && !std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        spans << PasswordSpan{colon + 1, hostEnd, u"***"_s};
    return spans;
}

// The part of an address after "scheme://"; -1 for a file path, which holds no password.
qsizetype afterScheme(const QString &url)
{
    static const QRegularExpression scheme(u"^[A-Za-z][A-Za-z0-9+.-]*://"_s);
    const QRegularExpressionMatch m = scheme.match(url);
    if (!m.hasMatch() || url.startsWith(u"file://"_s, Qt::CaseInsensitive))
        return -1;
    return m.capturedLength();
}

} // namespace

QString DatabaseUrl::redact(const QString &url)
{
    const qsizetype from = afterScheme(url);
    if (from < 0)
        return url;
    QString rest = url.mid(from);
    QList<PasswordSpan> spans = passwordSpans(rest);
    std::sort(spans.begin(), spans.end(), [](const auto &a, const auto &b) { return a.begin > b.begin; });
    for (const PasswordSpan &p : std::as_const(spans))
        rest.replace(p.begin, p.end - p.begin, p.shownAs);
    return url.left(from) + rest;
}

void hidePasswordsInArguments(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromUtf8(argv[i]);
        const qsizetype from = afterScheme(arg);
        if (from < 0)
            continue;
        // Overwritten in place, byte for byte: the process list reads this memory.
        for (const PasswordSpan &p : passwordSpans(arg.mid(from))) {
            const qsizetype begin = arg.left(from + p.begin).toUtf8().size();
            const qsizetype end = arg.left(from + p.end).toUtf8().size();
            std::fill(argv[i] + begin, argv[i] + end, '*');
        }
    }
}

QString defaultDatabasePath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + u"/.local/share"_s;
    return base + u"/客户管理系统数据库/jiajiao.db"_s;
}

QString resolveDatabaseUrl(QStringList &args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == u"--database"_s) {
            if (i + 1 >= args.size())
                throw DatabaseError(u"--database 后面缺少数据库地址"_s);
            const QString url = args.at(i + 1);
            args.remove(i, 2);
            return url;
        }
        if (a.startsWith(u"--database="_s)) {
            const QString url = a.mid(11);
            args.remove(i);
            return url;
        }
    }
    const QString env = qEnvironmentVariable("TAVIMOR_DATABASE");
    if (!env.isEmpty())
        return env;
    return defaultDatabasePath();
}

// ---------------------------------------------------------------------------------------------

SqlDialect SqlDialect::of(const QSqlDatabase &db)
{
    return SqlDialect(db.driverName() == u"QPSQL"_s ? Engine::PostgreSQL : Engine::SQLite);
}

QString SqlDialect::quote(const QString &identifier)
{
    QString q = identifier;
    q.replace(u'"', u"\"\""_s);
    return u'"' + q + u'"';
}

QString SqlDialect::columnType(ColumnKind kind) const
{
    const bool pg = m_engine == Engine::PostgreSQL;
    switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::Digits:
    case ColumnKind::ListText:
    case ColumnKind::Memo:
        return u"TEXT"_s;
    case ColumnKind::Date:
        return pg ? u"DATE"_s : u"TEXT"_s;
    case ColumnKind::Currency:
        return pg ? u"NUMERIC(19,4)"_s : u"NUMERIC"_s;
    case ColumnKind::Integer:
        return pg ? u"BIGINT"_s : u"INTEGER"_s;
    case ColumnKind::YesNo:
        return pg ? u"BOOLEAN"_s : u"INTEGER"_s;
    }
    return u"TEXT"_s;
}

QString SqlDialect::keyColumnDecl() const
{
    return m_engine == Engine::PostgreSQL ? u"tv_id BIGSERIAL PRIMARY KEY"_s
                                          : u"tv_id INTEGER PRIMARY KEY AUTOINCREMENT"_s;
}

QString SqlDialect::dayOf(const QString &quotedColumn) const
{
    return m_engine == Engine::PostgreSQL ? quotedColumn : u"date("_s + quotedColumn + u')';
}

static QDate asDate(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, u"yyyy/M/d"_s);
    return d;
}

QVariant SqlDialect::toStorage(ColumnKind kind, const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    const bool pg = m_engine == Engine::PostgreSQL;
    switch (kind) {
    case ColumnKind::Date: {
        const QDate d = asDate(value);
        if (!isStorableDate(d)) {
            if (!d.isValid() && value.toString().trimmed().isEmpty())
                return QVariant();
            throw DatabaseError(u"日期“%1”不正确：应为 1 至 9999 年之间的日期，写作 yyyy-mm-dd。"_s.arg(
                d.isValid() ? QString::number(d.year()) + d.toString(u"-MM-dd"_s)
                            : value.toString().left(200)));
        }
        return pg ? QVariant(d) : QVariant(d.toString(Qt::ISODate));
    }
    case ColumnKind::YesNo: {
        bool b = value.toBool();
        if (value.metaType().id() == QMetaType::QString)
            b = value.toString().compare(u"true"_s, Qt::CaseInsensitive) == 0 || value.toString() == u"1"_s;
        return pg ? QVariant(b) : QVariant(b ? 1 : 0);
    }
    case ColumnKind::Currency: {
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            throw DatabaseError(u"金额格式不正确: "_s + value.toString());
        return d;
    }
    case ColumnKind::Integer: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok)
            throw DatabaseError(u"整数格式不正确: "_s + value.toString());
        return n;
    }
    default:
        return value.toString();
    }
}

bool SqlDialect::isStorableDate(const QDate &date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

QVariant SqlDialect::fromStorage(ColumnKind kind, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (kind) {
    case ColumnKind::Date: {
        const QDate d = asDate(value);
        return d.isValid() ? QVariant(d) : QVariant(value.toString());
    }
    case ColumnKind::YesNo:
        if (value.metaType().id() == QMetaType::QString)
            return value.toString().compare(u"true"_s, Qt::CaseInsensitive) == 0 || value.toString() == u"1"_s;
        return value.toBool();
    case ColumnKind::Currency:
        return value.toDouble();
    case ColumnKind::Integer:
        return value.toLongLong();
    default:
        return value.toString();
    }
}

// ---------------------------------------------------------------------------------------------

QString engineText(const QSqlError &e)
{
    QString m = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (m.isEmpty())
        m = d;
    else if (!d.isEmpty() && !m.contains(d))
        m = d + u": "_s + m;
    return m;
}

// What the engine's text means, in plain words, for the cases a user can act on.
static QString plainReason(const QString &engine)
{
    struct Case {
        QStringList needles;
        QString reason;
    };
    static const QList<Case> cases = {
        {{u"disk is full"_s, u"No space left"_s, u"could not extend file"_s, u"disk full"_s},
         u"磁盘已满，请先腾出磁盘空间"_s},
        {{u"readonly database"_s, u"read-only"_s, u"permission denied for"_s, u"must be owner of"_s},
         u"数据库是只读的，或者当前用户没有写入的权限"_s},
        {{u"database is locked"_s, u"database table is locked"_s, u"could not obtain lock"_s,
          u"lock timeout"_s, u"deadlock detected"_s, u"canceling statement due to"_s},
         u"数据库正被其他程序占用（锁定），请稍后再试"_s},
        {{u"password authentication failed"_s, u"no password supplied"_s, u"authentication failed"_s},
         u"服务器拒绝登录：用户名或密码不对"_s},
        {{u"role \""_s}, u"服务器拒绝登录：服务器上没有这个用户"_s},
        {{u"database \""_s}, u"服务器上没有这个数据库"_s},
        {{u"Connection refused"_s, u"could not connect"_s, u"could not translate host name"_s,
          u"Name or service not known"_s, u"timeout expired"_s, u"Network is unreachable"_s,
          u"No route to host"_s, u"server closed the connection"_s, u"Connection timed out"_s,
          u"no connection to the server"_s},
         u"连不上数据库服务器：服务器没有运行，或者地址、端口不对，或者网络不通"_s},
        {{u"not a database"_s}, u"这个文件不是数据库文件"_s},
        {{u"malformed"_s, u"corrupt"_s}, u"数据库文件已损坏，请用备份恢复"_s},
        {{u"disk I/O error"_s, u"I/O error"_s}, u"读写磁盘时出错"_s},
        {{u"unable to open database file"_s}, u"无法打开文件：文件或它所在的文件夹没有权限，或者不存在"_s},
        {{u"no such table"_s, u"does not exist"_s, u"no such column"_s},
         u"数据库里缺少本系统要用的数据表或列"_s},
    };
    for (const Case &c : cases)
        for (const QString &needle : c.needles)
            if (engine.contains(needle, Qt::CaseInsensitive))
                return c.reason;
    return {};
}

QString databaseErrorText(const QString &action, const QString &where, const QString &engineMessage)
{
    const QString engine = engineMessage.trimmed();
    QString text = u"无法%1数据库 %2"_s.arg(action, where);
    const QString reason = plainReason(engine);
    if (!reason.isEmpty())
        text += u"："_s + reason;
    text += u"。"_s;
    if (!engine.isEmpty())
        text += u"（数据库引擎的信息：%1）"_s.arg(engine.left(2000));
    return text;
}

QString describeDatabase(const QSqlDatabase &db)
{
    DatabaseUrl u;
    if (db.driverName() == u"QPSQL"_s) {
        u.engine = Engine::PostgreSQL;
        u.host = db.hostName();
        u.port = db.port() < 0 ? 5432 : db.port();
        u.user = db.userName();
        u.dbname = db.databaseName();
    } else {
        const QString name = db.databaseName();
        u.path = name.startsWith(u"file:"_s) ? QUrl(name).toLocalFile() : name; // opened by URI
    }
    return u.display();
}

// What a statement was doing, for its error message.
static QString actionOf(const QString &sql)
{
    const QString verb = sql.trimmed().section(u' ', 0, 0).toUpper();
    if (verb == u"SELECT"_s || verb == u"WITH"_s || verb == u"PRAGMA"_s || verb == u"SHOW"_s)
        return u"读取"_s;
    return u"写入"_s;
}

[[noreturn]] static void throwStatementError(const QSqlDatabase &db, const QString &sql, const QSqlError &e)
{
    if (markLostIfBroken(db))
        throw ConnectionLostError(lostConnectionText(actionOf(sql), describeDatabase(db), engineText(e)));
    throw DatabaseError(databaseErrorText(actionOf(sql), describeDatabase(db), engineText(e)));
}

QSqlQuery execute(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    if (isConnectionLost(db))
        throw ConnectionLostError(lostConnectionText(actionOf(sql), describeDatabase(db), QString()));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (values.isEmpty()) {
        // Fixed text with nothing to bind (DDL, SET, CREATE DATABASE cannot be prepared everywhere).
        if (!q.exec(sql))
            throwStatementError(db, sql, q.lastError());
        return q;
    }
    if (!q.prepare(sql))
        throwStatementError(db, sql, q.lastError());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throwStatementError(db, sql, q.lastError());
    return q;
}

KeptRun executeKept(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    if (isConnectionLost(db))
        throw ConnectionLostError(lostConnectionText(actionOf(sql), describeDatabase(db), QString()));
    std::shared_ptr<QSqlQuery> q = keptStatement(db, sql);
    if (q->lastQuery().isEmpty()) {
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            throwStatementError(db, sql, q->lastError());
        keepStatement(db, sql, q);
    }
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values.at(i));
    if (!q->exec()) {
        const QSqlError error = q->lastError();
        q->finish(); // kept for the next run: nothing of this one stays open
        throwStatementError(db, sql, error);
    }
    return KeptRun(std::move(q));
}

Transaction::Transaction(const QSqlDatabase &db) : m_db(db)
{
    if (isConnectionLost(db))
        throw ConnectionLostError(lostConnectionText(u"写入"_s, describeDatabase(db), QString()));
    if (SqlDialect::of(db).engine() == Engine::SQLite) {
        executeKept(m_db, u"BEGIN IMMEDIATE"_s, {});
    } else if (!m_db.transaction()) {
        throwStatementError(m_db, u"BEGIN"_s, m_db.lastError());
    }
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    if (SqlDialect::of(m_db).engine() == Engine::SQLite) {
        QSqlQuery q(m_db);
        q.exec(u"ROLLBACK"_s);
    } else {
        m_db.rollback();
    }
}

void Transaction::commit()
{
    if (!m_open)
        return;
    if (SqlDialect::of(m_db).engine() == Engine::SQLite) {
        executeKept(m_db, u"COMMIT"_s, {});
    } else if (!m_db.commit()) {
        throwStatementError(m_db, u"COMMIT"_s, m_db.lastError());
    }
    m_open = false;
}

qint64 issueNumber(const QSqlDatabase &db, const QString &key)
{
    // A counter without a number stays as it is (null + 1 is null) and is reported; one at the
    // largest number stays there rather than wrapping round.
    QSqlQuery q = execute(
        db, u"UPDATE \"计数器\" SET \"值\" = \"值\" + 1 WHERE \"编号\" = ? AND \"值\" < ? RETURNING \"值\""_s,
        {key, kLargestNumber});
    if (!q.next()) {
        q.finish();
        QSqlQuery row = execute(db, u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = ?"_s, {key});
        if (!row.next())
            throw DatabaseError(u"编号计数器“%1”不存在，无法分配新编号。请联系管理员检查数据库。"_s.arg(key));
        if (row.value(0).isNull())
            throw DatabaseError(
                u"编号计数器“%1”没有有效的数值，无法分配新编号。请联系管理员检查数据库。"_s.arg(key));
        throw DatabaseError(
            u"编号计数器“%1”已经用到最大的编号 %2，无法再分配新编号。"_s.arg(key).arg(kLargestNumber));
    }
    const QVariant v = q.value(0);
    q.finish();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (v.isNull() || !ok)
        throw DatabaseError(u"编号计数器“%1”没有有效的数值，无法分配新编号。请联系管理员检查数据库。"_s.arg(key));
    return n;
}

QString hashPassword(const QString &password)
{
    if (sodium_init() < 0)
        throw DatabaseError(u"无法初始化密码库"_s);
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DatabaseError(u"内存不足，无法计算密码散列"_s);
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &storedHash, const QString &password)
{
    if (storedHash.isEmpty() || sodium_init() < 0)
        return false;
    const QByteArray h = storedHash.toLatin1();
    if (h.size() >= crypto_pwhash_STRBYTES)
        return false;
    char buf[crypto_pwhash_STRBYTES] = {};
    memcpy(buf, h.constData(), static_cast<size_t>(h.size()));
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(buf, pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

} // namespace tavimor
