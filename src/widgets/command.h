#pragma once

#include "connection.h"
#include "errors.h"
#include "messages.h"

#include <QString>
#include <exception>
#include <utility>

namespace tavimor {

// Shows the message of an error that stopped a command in the plain error report of messages
// (a warning on the console when there is none).
void reportCommandError(MessageService *messages, const QString &text);

// Runs one command (a handler's body). An error of the database layer or any other standard
// exception stops the command and is shown in the plain error report; the program goes on.
// A lost connection to the server is opened again before the command runs.
// Returns true when the command ran to its end.
//
//     connect(save_button, &QPushButton::clicked, this, [this] { runCommand(m_messages, [this] { save(); }); });
template <class F>
bool runCommand(MessageService *messages, F &&command)
{
    try {
        // A connection whose server went away is opened again first: the command after the one
        // that met the gap works as if nothing had happened.
        reconnectLostConnections();
        std::forward<F>(command)();
        return true;
    } catch (const DatabaseError &e) {
        reportCommandError(messages, e.message());
    } catch (const std::exception &e) {
        reportCommandError(messages, QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace tavimor
