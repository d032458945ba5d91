#pragma once

// A server whose processes stop (or whose machine hangs) while its network stays up keeps a
// connection open and answers nothing: TCP keeps such a connection alive, so a statement would
// wait for ever. A ServerWatch ends that wait for long work (backup, restore, copy) and says why.

#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <memory>

namespace tavimor {

// How long long work waits for a word from a server: TAVIMOR_SERVER_SILENCE seconds (a whole number
// above zero), else 60.
std::chrono::seconds serverSilenceLimit();

// The socket of a connection to a PostgreSQL server; -1 for any other connection.
int serverSocket(const QSqlDatabase &db);

// While it lives, every connection to a server that the constructing thread opens is watched. When
// nothing has come from a server (no data on its socket, no progress reported) for the limit, the
// watch shuts that connection's socket, so that the statement waiting for it fails at once, and
// tripped() is true; the failure that follows is to be reported as silenceText().
class ServerWatch
{
public:
    explicit ServerWatch(std::chrono::seconds limit = serverSilenceLimit());
    ~ServerWatch();
    ServerWatch(const ServerWatch &) = delete;
    ServerWatch &operator=(const ServerWatch &) = delete;

    bool tripped() const;
    // "数据库服务器 <address> 在 N 秒内没有回应（…）。" of the first server that fell silent; the
    // address is shown without its password.
    QString silenceText() const;

    // A sign that the work goes on (a page of rows read or written): the watches of the calling
    // thread's ServerWatch start counting again.
    static void progressMade();

    // For the data layer's openings: a connection to a server just opened, or about to close.
    static void connectionOpened(const QSqlDatabase &db);
    static void connectionClosing(const QString &connectionName);

private:
    class Watcher;
    std::unique_ptr<Watcher> m_watcher;
    ServerWatch *m_outer;
};

} // namespace tavimor
