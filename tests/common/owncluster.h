#pragma once

#include "environment.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace tavimor::test {

// A PostgreSQL cluster of the test's own (tools/pg-test-cluster), which it may stop, start and
// freeze: the server of the tests may not go away under the other test programs. It asks for a
// password. Stopped and removed when the object dies.
class OwnCluster
{
public:
    static constexpr const char *kPassword = "desk-pw";

    OwnCluster();
    ~OwnCluster();
    OwnCluster(const OwnCluster &) = delete;
    OwnCluster &operator=(const OwnCluster &) = delete;

    bool ok() const { return m_ok; } // false: no server binaries, or the cluster did not start
    QString url() const { return m_url; }
    bool halt();   // the server stops; the cluster stays
    bool resume(); // the server starts again on the same port
    // Every process of the server stopped (SIGSTOP) where it stands: a server that hangs while its
    // connections stay open. False when there was nothing to stop.
    bool freeze();
    void thaw(); // the frozen processes go on (SIGCONT)

private:
    bool run(const QString &command, QString *output = nullptr);

    QTemporaryDir m_dir;
    QString m_url;
    bool m_ok = false;
    QList<qint64> m_frozen;
};

// Makes TestDatabase create its databases on another server while it lives.
class ServerForTestDatabases : public EnvironmentSetting
{
public:
    explicit ServerForTestDatabases(const QString &url) : EnvironmentSetting("TAVIMOR_TEST_PG", url.toUtf8()) {}
};

} // namespace tavimor::test
