#pragma once

#include <functional>

class QDialog;

namespace tavimor::test {

// Runs command, which may show dialog modally; body runs while it is shown, then the dialog is
// closed if still open. Returns whether the dialog was shown.
bool whileShown(QDialog *dialog, const std::function<void()> &command, const std::function<void()> &body = {});

} // namespace tavimor::test
