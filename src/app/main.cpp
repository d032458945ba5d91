#include "qtchinese.h"
#include "databaseurl.h"
#include "errors.h"
#include "look.h"
#include "helploader.h"
#include "startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

// `tavimor --help-file`: prints the help file the program opens and exits, 0 when the file is
// there; no window, no display needed. Packagers and the install test ask it.
static int printHelpFile(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString path = tavimor::HelpLoader::programHelpFile();
    if (!QFileInfo(path).isFile()) {
        QTextStream(stderr) << u"找不到帮助文件："_s << path << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << path << Qt::endl;
    return 0;
}

// What the program takes on its command line.
static QString usage()
{
    return u"用法：tavimor [--database 数据库地址]\n"
           "  --database 数据库地址  使用这个数据库：一个 SQLite 文件的路径，或 postgresql://用户@服务器:端口/数据库\n"
           "                        （不给出时用 TAVIMOR_DATABASE，再不然用默认的数据库文件）\n"
           "  --help-file           显示本程序打开的帮助文件并退出\n"
           "  --help                显示这段说明并退出\n"_s;
}

// The arguments left once the database address is taken out must be none: a mistyped option
// (--databse=x) would otherwise open the default database without a word.
static QStringList unknownArguments(QStringList args)
{
    try {
        tavimor::resolveDatabaseUrl(args);
    } catch (const tavimor::DatabaseError &e) {
        return {e.message()};
    }
    return args;
}

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--help-file") == 0)
        return printHelpFile(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        QTextStream(stdout) << usage() << Qt::flush;
        return 0;
    }

    QApplication app(argc, argv);
    tavimor::installQtChinese(app);
    app.setQuitOnLastWindowClosed(false); // the shell ends the run itself
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVIMOR_APP_ID)); // its .desktop entry and icon
    tavimor::applyLook(app);
    const QStringList args = app.arguments().mid(1); // Qt's own options (-platform …) taken out
    if (const QStringList unknown = unknownArguments(args); !unknown.isEmpty()) {
        tavimor::hidePasswordsInArguments(argc, argv);
        QStringList shown;
        for (const QString &a : unknown)
            shown << tavimor::DatabaseUrl::redact(a); // a mistyped option may carry an address
        QTextStream(stderr) << u"无法识别的参数："_s << shown.join(u' ') << u"\n"_s << usage() << Qt::flush;
        return 2;
    }
    tavimor::hidePasswordsInArguments(argc, argv); // read: the process list no longer shows them
    auto program = tavimor::Program::start({args, {}, true});
    if (!program)
        return 1;
    const int code = QApplication::exec();
    program.reset();
    return code;
}
