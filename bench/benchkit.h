#pragma once

// What the benchmark programs share: the run count of the command line, the sqlite3 command as
// the reference, the median of a few runs, the memory of this process and the line each measure
// ends with, the one form bench/run collects.

#include "errors.h"
#include "messages.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace tavimor::bench
{

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

// Milliseconds f takes.
inline double ms(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Resident memory of this process in MiB (0 where /proc is missing).
inline double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The benchmark's report on standard output.
inline QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// The value after "--name" in args; empty when it is not there.
inline QString option(const QStringList &args, const QString &name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

// Takes "--repeat N" out of args; fallback when it is not there.
inline int takeRepeat(QStringList &args, int fallback = 5)
{
    const qsizetype r = args.indexOf(QStringLiteral("--repeat"));
    if (r < 0 || r + 1 >= args.size())
        return fallback;
    const int repeat = std::max(1, args.at(r + 1).toInt());
    args.remove(r, 2);
    return repeat;
}

// The sqlite3 command running sql on the file read-only: milliseconds until it ends. Its output
// goes to output when given, else nowhere.
inline double runSqlite3(const QString &file, const QString &sql, QByteArray *output = nullptr)
{
    QProcess p;
    if (!output)
        p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), file, sql});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw DatabaseError(QStringLiteral("sqlite3 failed: ") + QString::fromUtf8(p.readAllStandardError()) +
                            p.errorString());
    const double elapsed = double(t.nsecsElapsed()) / 1e6;
    if (output)
        *output = p.readAllStandardOutput();
    return elapsed;
}

// Boxes answer "no" and show nothing (an editor closed in add mode then discards its empty row);
// error reports go to stderr.
class SilentMessages : public MessageService
{
public:
    void information(const QString &) override {}
    int messageBox(const QString &, Kind, Buttons) override { return No; }
    int plainBox(const QString &, const QString &, Kind, Buttons) override { return No; }
    void errorReport(const QString &text) override { QTextStream(stderr) << text << Qt::endl; }
};

enum class Goal { AtMost, AtLeast };

// The measure's line: "NAME ratio=R goal=G ok", or "short" where R misses the goal; a goal R must
// reach or exceed is written "goal=>=G". Measures in megabytes carry "_mb" in their name and
// their figure as R. Returns whether the goal is met.
inline bool measure(const char *name, double ratio, double goal, Goal kind = Goal::AtMost)
{
    const bool met = kind == Goal::AtMost ? ratio <= goal : ratio >= goal;
    QTextStream(stdout) << name << " ratio=" << QString::number(ratio, 'g', 3)
                        << " goal=" << (kind == Goal::AtLeast ? ">=" : "") << QString::number(goal)
                        << (met ? " ok" : " short") << Qt::endl;
    return met;
}

} // namespace tavimor::bench
