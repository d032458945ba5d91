/*
 * Simulates typing and focusing for widget tests by sending key events character by character.
 */
#include "typing.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace tavimor::test {

void typeText(QWidget *w, const QString &text)
{
    // An editable combo box receives the keys through its line edit.
    if (auto *cb = qobject_cast<QComboBox *>(w); cb && cb->lineEdit())
        w = cb->lineEdit();
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\b') {
            QTest::keyClick(w, c == u'\n' ? Qt::Key_Return : Qt::Key_Backspace);
            continue;
        }
        // ASCII goes through keyClick with its key code. Other characters, such as Chinese text,
        // have no key code and are sent as press and release events that carry only the text.
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

void focusOn(QWidget *w)
{
    QWidget *window = w->window();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window);
    w->setFocus(Qt::OtherFocusReason);
}

} // namespace tavimor::test
