#pragma once

#include <QString>

class QWidget;

namespace tavimor::test {

// Types text into w key by key, the way a keyboard and an input method deliver it: ASCII as key
// clicks with their key codes ("\b" is Backspace, "\n" Return), every other character (Chinese)
// as a key event carrying the character. An editable combo box receives it in its line edit.
void typeText(QWidget *w, const QString &text);

// Moves the keyboard focus into w's window and onto w.
void focusOn(QWidget *w);

} // namespace tavimor::test
