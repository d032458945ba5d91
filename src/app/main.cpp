#include "database.h"
#include "look.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the shell ends the run itself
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
