/*
 * Shows the error of a stopped command to the user, or on the console when there is no message
 * service.
 */
#include "command.h"

namespace tavimor {

void reportCommandError(MessageService *messages, const QString &text)
{
    if (messages)
        messages->errorReport(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

} // namespace tavimor
