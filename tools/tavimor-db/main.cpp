// tavimor-db: creates, fills and checks the program's database.
#include "commands.h"
#include "databaseurl.h"
#include "errors.h"
#include "qtchinese.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::cli;

static QList<const Command *> commands()
{
    return {&initCommand(),      &demoCommand(),      &verifyCommand(),    &reportCommand(),
            &backupCommand(),    &restoreCommand(),   &copyCommand(),      &exportCommand(),
            &importCommand(),    &historyCommand(),   &timetableCommand(), &lessonCommand(),
            &clashesCommand(),   &payCommand(),       &refundCommand(),    &payoutCommand(),
            &voidCommand(),      &ledgerCommand(),    &balancesCommand(),  &receiptCommand(),
            &statementCommand(), &statementsCommand()};
}

// A folder only this user may enter, as Qt wants its runtime folder.
static bool isPrivateFolder(const QByteArray &folder)
{
    struct stat st {
    };
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0777) == 0700;
}

// The fonts of a GUI application want a private runtime folder; a terminal as root or under cron
// often has none, or names one of another user or open to others (`su`, `sudo -E`), and Qt then
// warns on every run. One of our own, the user's only, stands in.
static void ensureRuntimeFolder()
{
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    if (!given.isEmpty() && isPrivateFolder(given))
        return;
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/tavimor-runtime-" + QByteArray::number(geteuid());
    ::mkdir(folder.constData(), 0700);
    if (isPrivateFolder(folder)) {
        qputenv("XDG_RUNTIME_DIR", folder);
        return;
    }
    // That name is taken by someone else's folder: a fresh one of this run.
    QByteArray fresh = folder + "-XXXXXX";
    if (::mkdtemp(fresh.data()))
        qputenv("XDG_RUNTIME_DIR", fresh);
}

// A command that draws text needs the fonts of a GUI application; none shows a window.
static std::unique_ptr<QCoreApplication> makeApplication(int &argc, char *argv[])
{
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Command *c : commands())
        if (c->syntax.name == name && c->drawsText) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            ensureRuntimeFolder();
            return std::make_unique<QGuiApplication>(argc, argv);
        }
    return std::make_unique<QCoreApplication>(argc, argv);
}

// A command's summary up to the end of its first sentence, on one line.
static QString firstSentence(const QString &summary)
{
    const QString text = QString(summary).remove(u'\n');
    const qsizetype end = text.indexOf(u'。');
    return end < 0 ? text : text.left(end + 1);
}

static QString generalUsage()
{
    QString text = u"用法：tavimor-db <命令> [选项]\n       tavimor-db --version\n\n"
                   "建立、填充和检查客户管理系统的数据库。\n\n命令：\n"_s;
    // The names in a column as wide as the longest and a space.
    qsizetype width = 0;
    for (const Command *c : commands())
        width = std::max(width, c->syntax.name.size() + 1);
    for (const Command *c : commands())
        text += u"  "_s + c->syntax.name.leftJustified(width) + firstSentence(c->syntax.summary) + u'\n';
    text += u"\n每个命令都接受 --database URL：数据库文件的路径，或 postgresql://用户:密码@主机:端口/库名。\n"
            "没有给出时用环境变量 TAVIMOR_DATABASE，再没有就用默认位置 "_s +
            defaultDatabasePath() + u"。\n“tavimor-db <命令> --help”显示该命令的用法。\n"_s;
    return text;
}

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    installQtChinese(*app);
    QCoreApplication::setApplicationName(u"tavimor-db"_s);
    QStringList args = QCoreApplication::arguments().mid(1);
    hidePasswordsInArguments(argc, argv); // read: the process list no longer shows them

    if (args.isEmpty()) {
        err() << generalUsage();
        return UsageFailure;
    }
    const QString name = args.takeFirst();
    if (name == u"--help"_s || name == u"-h"_s || name == u"help"_s) {
        out() << generalUsage();
        return Success;
    }
    if (name == u"--version"_s) {
        out() << u"tavimor-db "_s << QStringLiteral(TAVIMOR_VERSION) << Qt::endl;
        return Success;
    }
    const Command *command = nullptr;
    for (const Command *c : commands())
        if (c->syntax.name == name)
            command = c;
    if (!command) {
        err() << u"tavimor-db：没有“%1”这个命令。\n\n"_s.arg(name) << generalUsage();
        return UsageFailure;
    }

    try {
        const Options options = parseOptions(command->syntax, args);
        if (options.helpRequested()) {
            out() << usageText(command->syntax);
            return Success;
        }
        return command->run(options);
    } catch (const UsageError &e) {
        err() << u"tavimor-db %1：%2\n\n"_s.arg(command->syntax.name, e.message()) << usageText(command->syntax) << Qt::flush;
        return UsageFailure;
    } catch (const DatabaseError &e) {
        err() << u"tavimor-db %1：%2\n"_s.arg(command->syntax.name, e.message()) << Qt::flush;
        return Failure;
    }
}
