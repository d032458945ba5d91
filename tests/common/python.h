#pragma once

#include <QString>
#include <QStringList>

namespace tavimor::test
{

// Debian's python3 first (the modules the tests read files back with come as Debian packages,
// which tools/bootstrap installs), else the first in PATH; empty when there is none.
QString debianPython();

struct PythonRun {
    int exitCode = -1; // -1 when it did not run or crashed
    QString out;
    QString err;
};

// Runs a script (its text) with arguments through that python; the arguments are sys.argv[1:].
PythonRun runPython(const QString &python, const QString &script, const QStringList &arguments = {});

} // namespace tavimor::test
