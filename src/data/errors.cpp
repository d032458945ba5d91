/*
 * Turns database failures into sentences a user can read. engineText merges the driver's and the
 * database's text of a QSqlError; databaseErrorText builds the sentence from an action, a place
 * and that engine text, adding a plain-language cause when plainReason finds a known fragment in
 * it, and appending the engine text capped at 2000 characters. plainReasonOf does the matching for
 * any list of cases. describeDatabase supplies the place from a connection's driver settings.
 */
#include "errors.h"

#include "databaseurl.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

// The database text leads; the driver text is put in front of it only when it adds something. For
// example, driver "Unable to fetch row" and database "disk full" give "Unable to fetch row: disk
// full". When the database text already contains the driver text it is kept alone, and when it is
// empty the driver text is used instead.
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
    // plainReasonOf returns the first case that matches, so the order of the cases decides. A text
    // such as "disk I/O error: disk is full" gets the disk-full reason, not the I/O one. Broad
    // needles like "does not exist" and "I/O error" stay last so they do not hide the more
    // specific cases.
    static const QList<PlainReason> cases = {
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
    return plainReasonOf(engine, cases);
}

QString plainReasonOf(const QString &engineText, const QList<PlainReason> &cases)
{
    // Cases are tried in list order, and the needles of each case in their order. An empty engine
    // text matches nothing, because every needle here has characters, so the sentence then carries
    // no reason.
    for (const PlainReason &c : cases)
        for (const QString &needle : c.needles)
            if (engineText.contains(needle, Qt::CaseInsensitive))
                return c.reason;
    return {};
}

QString databaseErrorText(const QString &action, const QString &where, const QString &engineMessage)
{
    const QString engine = engineMessage.trimmed();
    // The two-argument arg() fills %1 and %2 in a single pass, so a '%' inside where is left as it
    // is.
    QString text = u"无法%1数据库 %2"_s.arg(action, where);
    const QString reason = plainReason(engine);
    if (!reason.isEmpty())
        text += u"："_s + reason;
    text += u"。"_s;
    // A blank engine text adds no bracket at all. A long one is cut to its first 2000 characters
    // so that a huge message does not flood the dialog.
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
        // QSqlDatabase::port() gives -1 when no port was set, and that is shown as kDefaultPort.
        u.port = db.port() < 0 ? kDefaultPort : db.port();
        u.user = db.userName();
        u.dbname = db.databaseName();
    } else {
        const QString name = db.databaseName();
        // A database opened as a "file:" URI is shown as its local path rather than as the URI.
        u.path = name.startsWith(u"file:"_s) ? QUrl(name).toLocalFile() : name; // opened by URI
    }
    return u.display();
}

} // namespace tavimor
