#pragma once

#include "command.h"

#include <QAbstractButton>
#include <QDialog>

class QHBoxLayout;
class QToolButton;

namespace tavimor
{

class TDM;

// A modal dialog of the administration: fixed size once built, shown centred over the window
// that opens it (the active window), its handlers run as one command each.
class AdminDialog : public QDialog
{
    Q_OBJECT
public:
    enum class TitleButtons { None, Usual };
    AdminDialog(TDM &dm, const QString &objectName, const QString &title, TitleButtons buttons);

    // A control with its object name.
    template <class Control> static Control *named(QWidget *parent, const QString &objectName)
    {
        auto *c = new Control(parent);
        c->setObjectName(objectName);
        return c;
    }

protected:
    void showEvent(QShowEvent *e) override;
    // The dialog's bottom row: the buttons at the right.
    static QHBoxLayout *buttonRow(const QList<QWidget *> &buttons);
    // A text button of the dialog.
    QToolButton *textButton(const QString &objectName, const QString &text);
    // Runs handler as one command when the button is pressed (errors are reported, the dialog stays).
    template <class F> void onClick(QAbstractButton *button, F handler)
    {
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { runCommand(messages(), handler); });
    }
    MessageService *messages() const;
    // Fixes the size to what the built layout asks for.
    void fixSize();

    TDM &m_dm;
};

} // namespace tavimor
