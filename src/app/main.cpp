#include "look.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the shell ends the run itself
    tavimor::applyLook(app);
    auto program = tavimor::Program::start({app.arguments().mid(1), {}, true});
    if (!program)
        return 1;
    const int code = QApplication::exec();
    program.reset();
    return code;
}
