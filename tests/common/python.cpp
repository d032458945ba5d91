/*
 * Finds a python3 interpreter and runs an inline script through it, collecting the exit code and
 * both output streams.
 */
#include "python.h"

#include <QProcess>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::test
{

QString debianPython()
{
    // /usr/bin comes before PATH. The result is empty if neither holds python3.
    const QString system = QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s});
    return system.isEmpty() ? QStandardPaths::findExecutable(u"python3"_s) : system;
}

PythonRun runPython(const QString &python, const QString &script, const QStringList &arguments)
{
    QProcess p;
    p.start(python, QStringList{u"-c"_s, script} + arguments);
    PythonRun r;
    // After 300 s the process is killed and reaped. exitCode stays -1 and err describes the
    // timeout.
    if (!p.waitForFinished(300'000)) {
        p.kill();
        p.waitForFinished();
        r.err = u"python3 did not finish: "_s + p.errorString();
        return r;
    }
    // A crash also gives -1, the same as not running.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace tavimor::test
