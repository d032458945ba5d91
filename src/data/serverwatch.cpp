/*
 * Ends statements that wait on a PostgreSQL server that has gone quiet. Each ServerWatch owns a
 * Watcher. The Watcher's thread starts with the first watched connection and holds the sockets
 * that the constructing thread opened. It wakes no later than the earliest moment any of them
 * could reach the limit. A connection counts as heard from at the latest of three times: when it
 * was added, the last progressMade(), and the kernel's last received TCP data. A silent socket is
 * shut so the blocked call fails. Watches on one thread nest through a thread-local pointer, and
 * the innermost one receives new connections.
 */
#include "serverwatch.h"

#include "connection.h"
#include "errors.h"

#include <libpq-fe.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

namespace {

using Clock = std::chrono::steady_clock;

// Used when TAVIMOR_SERVER_SILENCE is unset, not a whole number, or not above zero.
constexpr std::chrono::seconds kDefaultSilence{60};

// The innermost live ServerWatch of this thread. Each constructor puts itself here and each
// destructor restores the one it found, so the static entry points only reach watches of the
// calling thread.
thread_local ServerWatch *t_watch = nullptr;

// How long ago the socket last received data, where the system tells (TCP).
std::optional<std::chrono::milliseconds> lastReceivedAgo(int fd)
{
    // Zero-initialised, so any field the kernel does not fill reads as zero.
    tcp_info info{};
    socklen_t length = sizeof info;
    // Gives nullopt when getsockopt fails or the returned struct is too short to hold
    // tcpi_last_data_recv. The watcher then goes only by the add time and the progress time.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_last_data_recv) + sizeof info.tcpi_last_data_recv)
        return std::nullopt;
    // The kernel reports this field in milliseconds since the last data arrived.
    return std::chrono::milliseconds(info.tcpi_last_data_recv);
}

} // namespace

std::chrono::seconds serverSilenceLimit()
{
    bool ok = false;
    // For example "30" gives 30 s, while "0", "-5" or "abc" all fall back to 60 s.
    const int seconds = qEnvironmentVariableIntValue("TAVIMOR_SERVER_SILENCE", &ok);
    return ok && seconds > 0 ? std::chrono::seconds(seconds) : kDefaultSilence;
}

int serverSocket(const QSqlDatabase &db)
{
    // A connection without a libpq handle yields -1, which connectionOpened() treats as nothing to
    // watch.
    PGconn *conn = libpqConnection(db);
    return conn ? PQsocket(conn) : -1;
}

// The thread that watches the connections of one ServerWatch.
class ServerWatch::Watcher
{
public:
    explicit Watcher(std::chrono::seconds limit) : m_limit(limit), m_progress(Clock::now()) {}
    ~Watcher()
    {
        {
            // The flag is set under the mutex, so the run loop cannot check it and then miss the
            // notify before it starts waiting.
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        // The thread is not joinable when no connection was ever added, so there is nothing to
        // join.
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(const QString &name, int fd, const QString &address)
    {
        {
            const std::lock_guard lock(m_mutex);
            // Starting `since` at now gives a new connection a whole limit before it can be judged
            // silent, whatever the socket reports.
            m_watched.push_back({name, fd, address, Clock::now()});
        }
        // The thread is started by the first connection to a server (work on SQLite alone needs none).
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        // Wakes the thread so that it recomputes its next wake with the new connection included.
        m_wake.notify_all();
    }

    // After this, the socket of the connection is never touched again.
    void remove(const QString &name)
    {
        const std::lock_guard lock(m_mutex);
        // This runs under the lock that run() holds for its whole scan. So once it returns, the
        // thread cannot shut a descriptor that the connection is about to close and the system may
        // reuse.
        std::erase_if(m_watched, [&](const Watched &w) { return w.name == name; });
    }

    void progressMade()
    {
        const std::lock_guard lock(m_mutex);
        // One timestamp serves every connection of this watch, so progress on any one of them
        // resets all.
        m_progress = Clock::now();
    }

    bool tripped() const
    {
        const std::lock_guard lock(m_mutex);
        // m_silent is only set when a socket is shut, so a non-empty address means the watch has
        // tripped.
        return !m_silent.isEmpty();
    }

    QString silenceText() const
    {
        const std::lock_guard lock(m_mutex);
        return u"数据库服务器 %1 在 %2 秒内没有回应（服务器可能停住了、太忙，或者网络不通）。"_s.arg(m_silent)
            .arg(m_limit.count());
    }

private:
    struct Watched {
        QString name;
        int fd;
        QString address;
        Clock::time_point since;
        // Marks a socket already shut, so it is shut once and no longer pulls the next wake
        // earlier.
        bool shut = false;
    };

    void run()
    {
        // The lock is held for the whole loop except inside wait_until, which releases it while
        // waiting.
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            const Clock::time_point now = Clock::now();
            // The next wake is at most one limit away and is narrowed to the earliest deadline
            // among live connections.
            Clock::time_point next = now + m_limit;
            for (Watched &w : m_watched) {
                if (w.shut)
                    continue;
                // Example: limit 60 s, added at t=0, progress at t=40, now=100 and the kernel says
                // data came 10 s ago. Then heard = max(0, 40, 90) = 90, 10 s < 60 s, and the next
                // wake is at 150.
                Clock::time_point heard = std::max(w.since, m_progress);
                if (const auto ago = lastReceivedAgo(w.fd))
                    heard = std::max(heard, now - *ago);
                if (now - heard < m_limit) {
                    next = std::min(next, heard + m_limit);
                    continue;
                }
                // The statement waiting on it sees the connection end and fails.
                ::shutdown(w.fd, SHUT_RDWR);
                w.shut = true;
                // Only the first silent server's address is kept; later silent sockets are shut
                // without changing the text.
                if (m_silent.isEmpty())
                    m_silent = w.address;
            }
            // add() and the destructor wake it early; a spurious wake just rescans.
            m_wake.wait_until(lock, next);
        }
    }

    const std::chrono::seconds m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Watched> m_watched;
    Clock::time_point m_progress;
    QString m_silent; // the address of the first server that fell silent
    bool m_stopping = false;
    std::thread m_thread;
};

// Remembers the thread's previous watch and becomes the current one. Watches on a thread must
// therefore end in reverse order of creation.
ServerWatch::ServerWatch(std::chrono::seconds limit)
    : m_watcher(std::make_unique<Watcher>(limit)), m_outer(t_watch)
{
    t_watch = this;
}

ServerWatch::~ServerWatch()
{
    // Restores the outer watch; destroying m_watcher afterwards stops and joins its thread.
    t_watch = m_outer;
}

bool ServerWatch::tripped() const
{
    return m_watcher->tripped();
}

QString ServerWatch::silenceText() const
{
    return m_watcher->silenceText();
}

void ServerWatch::progressMade()
{
    // Does nothing outside any ServerWatch, and only the innermost watch of the thread is reset.
    if (t_watch)
        t_watch->m_watcher->progressMade();
}

void ServerWatch::connectionOpened(const QSqlDatabase &db)
{
    const int fd = serverSocket(db);
    // Only the innermost watch receives the connection; a connection with no socket (fd -1) is
    // ignored.
    if (t_watch && fd >= 0)
        t_watch->m_watcher->add(db.connectionName(), fd, describeDatabase(db));
}

void ServerWatch::connectionClosing(const QString &connectionName)
{
    // Every nested watch is asked, because the connection may have been added to an outer watch
    // before the inner one existed.
    for (ServerWatch *w = t_watch; w; w = w->m_outer)
        w->m_watcher->remove(connectionName);
}

} // namespace tavimor
