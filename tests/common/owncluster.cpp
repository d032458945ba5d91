/*
 * Controls a private PostgreSQL cluster through the pg-test-cluster script, which runs in the
 * object's temporary folder. Freezing and thawing signal the server processes directly.
 */
#include "owncluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::test {

OwnCluster::OwnCluster()
{
    // The URL is the trimmed standard output of start. m_ok is false when the script fails.
    m_ok = run(u"start"_s, &m_url);
}

OwnCluster::~OwnCluster()
{
    // Frozen processes are resumed first so that the stop command finds a server that can run.
    thaw();
    run(u"stop"_s);
}

bool OwnCluster::halt()
{
    return run(u"halt"_s);
}

bool OwnCluster::resume()
{
    return run(u"resume"_s);
}

bool OwnCluster::run(const QString &command, QString *output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PG_TEST_PASSWORD"_s, QString::fromLatin1(kPassword));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAVIMOR_SOURCE_DIR "/tools/pg-test-cluster"), {command, m_dir.path()});
    // Failure means the script did not finish within 120 s or exited non-zero. Its standard error
    // is then logged, and output is filled only on success.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning("pg-test-cluster %s: %s", qPrintable(command), p.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

bool OwnCluster::freeze()
{
    // The postmaster first, so that it starts no new process meanwhile; then its children.
    QFile pidFile(m_dir.filePath(u"data/postmaster.pid"_s));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    // The first line of the pid file holds the postmaster's pid. An unreadable or non-positive
    // value fails before anything is stopped.
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    if (postmaster <= 0 || ::kill(pid_t(postmaster), SIGSTOP) != 0)
        return false;
    m_frozen << postmaster;
    const QStringList processes = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : processes) {
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        // The fields are read from after the last ')' plus one space. For example, "42 (a b) S 7
        // …" gives ["S","7",…], so index 1 is the parent pid.
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Only direct children of the postmaster are stopped and remembered.
        if (after.size() > 1 && after.at(1).toLongLong() == postmaster && ::kill(pid.toInt(), SIGSTOP) == 0)
            m_frozen << pid.toLongLong();
    }
    return true;
}

void OwnCluster::thaw()
{
    // The list is cleared after SIGCONT, so a second thaw, as in the destructor, sends nothing.
    for (qint64 pid : std::as_const(m_frozen))
        ::kill(pid_t(pid), SIGCONT);
    m_frozen.clear();
}

} // namespace tavimor::test
