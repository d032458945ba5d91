#include "database.h"
#include "look.h"
#include "shell/helploader.h"
#include "shell/startup.h"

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

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--help-file") == 0)
        return printHelpFile(argc, argv);

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the shell ends the run itself
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVIMOR_APP_ID)); // its .desktop entry and icon
    tavimor::applyLook(app);
    const QStringList args = app.arguments().mid(1);
    tavimor::hidePasswordsInArguments(argc, argv); // read: the process list no longer shows them
    auto program = tavimor::Program::start({args, {}, true});
    if (!program)
        return 1;
    const int code = QApplication::exec();
    program.reset();
    return code;
}
