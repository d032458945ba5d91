#include "qtchinese.h"
#include "databaseurl.h"
#include "errors.h"
#include "look.h"
#include "helploader.h"
#include "startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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
           "家教中心客户管理系统（图形界面，需要图形桌面）。命令行的工作见 tavimor-db --help。\n\n"
           "  --database 数据库地址  使用这个数据库：一个 SQLite 文件的路径，或 "
           "postgresql://用户@服务器:端口/数据库\n"
           "                        （不给出时用 TAVIMOR_DATABASE，再不然用默认的数据库文件）\n"
           "  --help-file           显示本程序打开的帮助文件并退出\n"
           "  --version             显示版本并退出\n"
           "  --help                显示这段说明并退出\n"_s;
}

static const char16_t kNoDesktop[] =
    u"tavimor 是图形界面的程序，需要在图形桌面里运行，这里没有可用的显示"
    u"（DISPLAY 和 WAYLAND_DISPLAY 都没有设置，或者连不上）。\n"
    u"请在桌面里启动它；在终端里管理数据库请用 tavimor-db（tavimor-db --help 显示它的命令）。\n";

static void sayNoDesktop()
{
    QTextStream(stderr) << QString::fromUtf16(kNoDesktop) << Qt::flush;
}

// The window system Qt would use: -platform NAME on the command line, else QT_QPA_PLATFORM, else
// empty (Qt's own choice: Wayland or X11 by the session).
static QByteArray platformName(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return QByteArray(argv[i + 1]);
    return qgetenv("QT_QPA_PLATFORM");
}

// Whether a display is there for the window system Qt is going to use. Without one Qt would abort
// the program (with a core dump) while making the application object; a platform that draws
// elsewhere (offscreen, vnc, the framebuffer) is taken as it is.
static bool hasDisplay(int argc, char *argv[])
{
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_SOCKET");
    const QByteArray platform = platformName(argc, argv).split(':').first().trimmed();
    if (platform.isEmpty())
        return x11 || wayland;
    if (platform.startsWith("xcb"))
        return x11;
    if (platform.startsWith("wayland")) {
        // QT_QPA_PLATFORM=wayland;xcb falls back on X11
        return wayland || (platformName(argc, argv).contains("xcb") && x11);
    }
    return true;
}

// A display named but not reachable (the X server gone, a session of another user) still ends in
// Qt's fatal error while the application object is made: said in Chinese, without a core dump.
static QtMessageHandler g_qtMessages = nullptr;

static void fatalWithoutDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        g_qtMessages(type, context, message);
        return;
    }
    sayNoDesktop();
    ::_exit(1);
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
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        QTextStream(stdout) << u"tavimor "_s << QStringLiteral(TAVIMOR_VERSION) << Qt::endl;
        return 0;
    }
    if (!hasDisplay(argc, argv)) {
        sayNoDesktop();
        return 1;
    }

    g_qtMessages = qInstallMessageHandler(fatalWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVIMOR_VERSION));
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
