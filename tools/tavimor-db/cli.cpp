/*
 * Parses one command's arguments against its CommandSyntax into Options, reads typed option
 * values, builds usage text from the same syntax, and runs a command's work on a connection of its
 * own. Only parseOptions fills an Options, so a command parses first and reads values after. Every
 * command-line fault is thrown as UsageError, and the connection made by onConnection is closed
 * whether the work returns or throws.
 */
#include "cli.h"

#include "databaseurl.h"
#include "opening.h"
#include "errors.h"

#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli {

QTextStream &out()
{
    // Created on the first call and shared by every later caller.
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

static const OptionSyntax *findOption(const CommandSyntax &syntax, const QString &name)
{
    for (const OptionSyntax &o : syntax.options)
        if (o.name == name)
            return &o;
    return nullptr;
}

Options parseOptions(const CommandSyntax &syntax, const QStringList &args)
{
    Options result;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == u"--help"_s || arg == u"-h"_s) {
            result.m_help = true;
            continue;
        }
        // Bare words fill the argument slots first. For example, args {"a", "b", "c"} with
        // argumentWords 2 keep "a" and "b", while "c" falls through and is refused below.
        if (!arg.startsWith(u"--"_s) && !syntax.argument.isEmpty() &&
            result.m_arguments.size() < syntax.argumentWords) {
            result.m_arguments << arg;
            continue;
        }
        // A bare word left over, or "--" on its own, is an error.
        if (!arg.startsWith(u"--"_s) || arg.size() == 2)
            throw UsageError(u"多余的参数“%1”。"_s.arg(arg));
        const qsizetype eq = arg.indexOf(u'=');
        // The name runs from after "--" to the first '='. For example, "--seed=7" gives eq 6, so
        // mid(2, 4) is "seed" and the value is "7".
        const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
        const OptionSyntax *option = findOption(syntax, name);
        if (!option)
            throw UsageError(u"命令 %1 没有选项“--%2”。"_s.arg(syntax.name, name));
        QString value;
        if (option->valueName.isEmpty()) {
            // A switch: there or not.
            if (eq >= 0)
                throw UsageError(u"选项 --%1 不带值。"_s.arg(name));
        } else if (eq >= 0) {
            value = arg.mid(eq + 1);
        } else {
            // A following "--something" is taken as a forgotten value, not as the value.
            if (i + 1 >= args.size() || args.at(i + 1).startsWith(u"--"_s))
                throw UsageError(u"选项 --%1 后面缺少值 %2。"_s.arg(name, option->valueName));
            value = args.at(++i);
        }
        // A repeat is refused even when it gives the same value.
        if (result.m_values.contains(name))
            throw UsageError(u"选项 --%1 给了不止一次。"_s.arg(name));
        result.m_values.insert(name, value);
    }
    // With --help the missing-argument and required-option checks are skipped, so "--help" alone
    // is accepted.
    if (!result.m_help) {
        if (!syntax.argument.isEmpty() && result.m_arguments.size() < syntax.argumentWords)
            throw UsageError(u"命令 %1 需要 %2。"_s.arg(syntax.name, syntax.argument));
        for (const OptionSyntax &o : syntax.options)
            if (o.required && !result.m_values.contains(o.name))
                throw UsageError(u"命令 %1 需要选项 --%2 %3。"_s.arg(syntax.name, o.name, o.valueName));
    }
    return result;
}

qint64 Options::integer(const QString &name, qint64 min, qint64 max, qint64 fallback) const
{
    if (!has(name))
        return fallback;
    bool ok = false;
    const QString text = value(name).trimmed();
    const qint64 n = text.toLongLong(&ok);
    // The value is read trimmed, but the message quotes it as given. For example, "-5" with min 0
    // is refused.
    if (!ok || n < min || n > max)
        throw UsageError(u"选项 --%1 的值“%2”不对：应为 %3 到 %4 之间的整数。"_s.arg(name, value(name))
                             .arg(min)
                             .arg(max));
    return n;
}

quint64 Options::unsignedInteger(const QString &name, quint64 fallback) const
{
    if (!has(name))
        return fallback;
    bool ok = false;
    const quint64 n = value(name).trimmed().toULongLong(&ok);
    // A value starting with '-' is refused even when the conversion reports success.
    if (!ok || value(name).trimmed().startsWith(u'-'))
        throw UsageError(u"选项 --%1 的值“%2”不对：应为不小于 0 的整数。"_s.arg(name, value(name)));
    return n;
}

QString Options::databaseUrl() const
{
    if (has(u"database"_s)) {
        // An empty --database is an error instead of falling back to the default; the value is
        // returned untrimmed.
        if (value(u"database"_s).trimmed().isEmpty())
            throw UsageError(u"选项 --database 的值是空的。"_s);
        return value(u"database"_s);
    }
    QStringList none;
    return resolveDatabaseUrl(none);
}

// Pads to a width in terminal columns: CJK characters take two.
static QString padded(const QString &text, int columns)
{
    int width = 0;
    for (QChar c : text)
        width += c.unicode() >= 0x2e80 ? 2 : 1;
    // At least one space always follows, so a form wider than the column still stays apart from
    // its help. For example, "--today YYYY-MM-DD" is 18 wide and gets 8 spaces.
    return text + QString(std::max(1, columns - width), u' ');
}

QString usageText(const CommandSyntax &syntax)
{
    QString synopsis = u"用法：tavimor-db "_s + syntax.name;
    if (!syntax.argument.isEmpty())
        synopsis += u' ' + syntax.argument;
    QString details;
    for (const OptionSyntax &o : syntax.options) {
        const QString form = u"--"_s + o.name + (o.valueName.isEmpty() ? QString() : u' ' + o.valueName);
        // Optional options are shown in brackets, required ones bare.
        synopsis += u' ' + (o.required ? form : u'[' + form + u']');
        details += u"  "_s + padded(form, 26) + o.help + u'\n';
    }
    return synopsis + u"\n\n"_s + syntax.summary + u"\n\n选项：\n"_s + details;
}

QSqlDatabase openExisting(const QString &url, const QString &connectionName, OpenMode mode)
{
    return openDatabase(url, connectionName, mode);
}

int onConnection(const QString &what, const std::function<int(const QString &connection)> &work)
{
    // A fresh UUID keeps this connection name apart from every other connection in the process.
    const QString connection =
        u"tavimor-db-"_s + what + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        const int code = work(connection);
        closeDatabase(connection);
        return code;
    } catch (...) {
        closeDatabase(connection);
        throw;
    }
}

} // namespace tavimor::cli
