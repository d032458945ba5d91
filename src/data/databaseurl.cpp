#include "databaseurl.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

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
        d.port = u.port(kDefaultPort);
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
    static constexpr char kPasswordOption[] = "--admin-password";
    for (int i = 1; i < argc; ++i) {
        // A password given as an option's value: the whole value.
        if (std::strcmp(argv[i], kPasswordOption) == 0 && i + 1 < argc) {
            ++i;
            std::fill(argv[i], argv[i] + std::strlen(argv[i]), '*');
            continue;
        }
        if (std::strncmp(argv[i], kPasswordOption, sizeof kPasswordOption - 1) == 0 &&
            argv[i][sizeof kPasswordOption - 1] == '=') {
            char *value = argv[i] + sizeof kPasswordOption;
            std::fill(value, value + std::strlen(value), '*');
            continue;
        }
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

} // namespace tavimor
