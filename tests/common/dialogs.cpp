/*
 * Runs a command that may open a dialog modally and drives that dialog from inside the modal loop
 * through a zero-delay timer.
 */
#include "dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

namespace tavimor::test {

bool whileShown(QDialog *dialog, const std::function<void()> &command, const std::function<void()> &body)
{
    bool shown = false;
    bool fired = false;
    QTimer::singleShot(0, dialog, [&] {
        fired = true;
        shown = dialog->isVisible();
        if (shown && body)
            body();
        if (dialog->isVisible())
            dialog->reject();
    });
    command();
    // This loop covers a command that returns without ever running an event loop. The timer must
    // still fire before the result can be known.
    while (!fired)
        QCoreApplication::processEvents();
    return shown;
}

} // namespace tavimor::test
