#pragma once

class QCoreApplication;

namespace tavimor {

// Installs Qt's own Chinese translations (Debian's qt6-translations-l10n: qt_zh_CN, which loads
// qtbase_zh_CN) so that the texts Qt draws itself — the file dialogs, the print and page set-up
// dialogs, the text boxes' right-click menu — read in Chinese like ours. The texts the program
// sets itself (message box buttons included) are not touched. False when the files are missing
// (the program then goes on with Qt's English).
bool installQtChinese(QCoreApplication &app);

} // namespace tavimor
