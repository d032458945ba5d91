/*
 * Turns engine, server and disk failures into Chinese sentences for the user, with the engine's
 * own text appended. plainFailureReason matches a message against a fixed table of phrases.
 * failureText falls back to the data layer's sentence and takes its reason out. engineInfo
 * recovers the engine text from such a sentence. withReason accepts a message that may be empty or
 * English only. fileWriteReason maps errno values to wording.
 */
#include "failures.h"

#include "errors.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::backup
{

QString plainFailureReason(const QString &engine)
{
    // Built once; each entry pairs the engine phrases with the reason they stand for, and
    // plainReasonOf does the matching with the message it is given.
    static const QList<PlainReason> cases = {
        {{u"Connection refused"_s},
         u"连接被拒绝：这个地址和端口上没有数据库服务器在运行（服务器停止了，或者地址、端口不对）"_s},
        {{u"timeout expired"_s, u"timed out"_s, u"Connection timed out"_s, u"statement timeout"_s},
         u"数据库服务器在限定的时间内没有回应（服务器可能停住了、太忙，或者网络不通）"_s},
        {{u"server closed the connection"_s, u"terminating connection"_s, u"no connection to the server"_s,
          u"could not receive data from server"_s, u"could not send data to server"_s,
          u"connection to server was lost"_s, u"SSL SYSCALL error"_s, u"Connection reset by peer"_s,
          u"Broken pipe"_s, u"the database system is shutting down"_s, u"server conn crashed"_s},
         u"与数据库服务器的连接断开了（服务器停止或重新启动了，也可能是网络断了）"_s},
        {{u"the database system is starting up"_s, u"the database system is in recovery mode"_s},
         u"数据库服务器正在启动，还不能连接，请稍后再试"_s},
        {{u"No space left"_s, u"disk is full"_s, u"could not extend file"_s, u"File too large"_s},
         u"磁盘已满"_s},
    };
    return plainReasonOf(engine, cases);
}

QString failureText(const QString &doing, const QString &where, const QString &engineMessage)
{
    const QString engine = engineMessage.trimmed();
    QString reason = plainFailureReason(engine);
    if (reason.isEmpty()) {
        // The data layer's sentence knows more cases (passwords, locks, damaged files).
        const QString layer = databaseErrorText(doing, where, engine);
        // Takes the text after the first full-width colon up to a "。" with no "（" before it: "无法打开
        // x：密码不对。（数据库引擎的信息：…）" gives "密码不对". A layer sentence that does not begin with 无法 leaves
        // the reason empty.
        static const QRegularExpression plain(u"^无法[^：]*：([^（]*)。"_s);
        const QRegularExpressionMatch m = plain.match(layer);
        reason = m.hasMatch() ? m.captured(1) : QString();
    }
    if (reason.isEmpty())
        reason = engine.isEmpty() ? u"数据库引擎没有说明原因"_s : u"数据库引擎报告了错误"_s;
    QString text = u"无法%1 %2：%3。"_s.arg(doing, where, reason);
    // Only the first 2000 characters of the engine's text are kept, so a huge message cannot flood
    // the sentence.
    if (!engine.isEmpty())
        text += u"（数据库引擎的信息：%1）"_s.arg(engine.left(2000));
    return text;
}

QString engineInfo(const QString &message)
{
    static const QString mark = u"（数据库引擎的信息："_s;
    // The last mark is used, and the text after it is returned with at most one closing "）"
    // removed from its end.
    const qsizetype at = message.lastIndexOf(mark);
    if (at < 0)
        return {};
    QString inner = message.mid(at + mark.size());
    if (inner.endsWith(u'）'))
        inner.chop(1);
    return inner;
}

QString withReason(const QString &message)
{
    const QString m = message.trimmed();
    if (m.isEmpty())
        return u"出错了，数据库引擎没有说明原因。"_s;
    // Chinese already: a sentence of ours.
    static const QRegularExpression han(u"\\p{Han}"_s);
    // Any Han character counts as a sentence already written for the user, and it is returned
    // unchanged.
    if (han.match(m).hasMatch())
        return m;
    const QString reason = plainFailureReason(m);
    // Example: "Connection refused" becomes "连接被拒绝：…。（数据库引擎的信息：Connection refused）"; an unknown
    // English text becomes "出错了。（…）".
    return (reason.isEmpty() ? u"出错了"_s : reason) + u"。（数据库引擎的信息：%1）"_s.arg(m.left(2000));
}

QString fileWriteReason(int errorNumber, const QString &systemText)
{
    if (errorNumber == ENOSPC)
        return u"磁盘已满"_s;
    // A quota and a size limit get their own wording; any other errno passes through the system's
    // text, or a fallback when that is empty.
    if (errorNumber == EDQUOT)
        return u"磁盘已满（超出了这个用户的磁盘配额）"_s;
    if (errorNumber == EFBIG)
        return u"文件超出了允许的大小（文件系统或系统设置对文件大小的限制）"_s;
    return systemText.isEmpty() ? u"系统没有说明原因"_s : systemText;
}

} // namespace tavimor::backup
