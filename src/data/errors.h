#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>

class QSqlDatabase;
class QSqlError;

namespace tavimor {

// The one exception type of the data layer. It carries the engine's (or our own) message,
// already in a form fit to show to the user.
class DatabaseError : public std::exception
{
public:
    explicit DatabaseError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised by a post or delete when another program changed or deleted the row since we read it.
class ConflictError : public DatabaseError
{
public:
    enum class Reason { ChangedElsewhere, DeletedElsewhere };
    ConflictError(Reason reason, QString message) : DatabaseError(std::move(message)), m_reason(reason) {}
    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason;
};

// Raised by a statement on a connection whose server went away (stopped, restarted, the network
// broke). The connection stays lost until it is opened again (reconnectLostConnections()).
class ConnectionLostError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// A filter text that does not follow the filter grammar.
class FilterError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// The database of a connection as messages show it: the file, or the server address without its
// password.
QString describeDatabase(const QSqlDatabase &db);

// The sentence of a database error: "无法<action>数据库 <where>：<why>。（数据库引擎的信息：…）",
// where "why" says in plain words what the engine's text means when it is a known case (disk
// full, read-only, locked, wrong password, unreachable server, not a database, damaged file).
QString databaseErrorText(const QString &action, const QString &where, const QString &engineMessage);

// A known case of an engine's (or the system's) text: any of its needles, said in plain words.
struct PlainReason {
    QStringList needles;
    QString reason;
};
// The reason of the first case one of whose needles the text holds (case-insensitive); empty if none.
QString plainReasonOf(const QString &engineText, const QList<PlainReason> &cases);

// The engine's own text of an error (driver and database text).
QString engineText(const QSqlError &error);

} // namespace tavimor
