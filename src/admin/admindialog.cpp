/*
 * Serves as the base of the administration dialogs. The constructor sets title-bar flags, font and
 * modality. Helpers build named text buttons and a right-aligned bottom row. fixSize locks the
 * dialog to its built layout, and showEvent centres it each time it is shown.
 */
#include "admindialog.h"

#include "dm.h"
#include "look.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QToolButton>

namespace tavimor
{

// With None, CustomizeWindowHint drops the platform's default buttons, so only the title shows: no
// system menu, close, minimise or maximise.
static Qt::WindowFlags flagsFor(AdminDialog::TitleButtons buttons)
{
    if (buttons == AdminDialog::TitleButtons::None)
        return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
           Qt::WindowMinMaxButtonsHint;
}

AdminDialog::AdminDialog(TDM &dm, const QString &objectName, const QString &title, TitleButtons buttons)
    : QDialog(nullptr, flagsFor(buttons)), m_dm(dm)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setFont(songFont(9));
    setModal(true);
}

MessageService *AdminDialog::messages() const
{
    return m_dm.Message1;
}

QToolButton *AdminDialog::textButton(const QString &objectName, const QString &text)
{
    auto *b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(76, 26);
    return b;
}

QHBoxLayout *AdminDialog::buttonRow(const QList<QWidget *> &buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget *b : buttons)
        row->addWidget(b);
    return row;
}

// adjustSize runs first so that sizeHint reflects the finished layout; call this only after every
// control is added.
void AdminDialog::fixSize()
{
    adjustSize();
    setFixedSize(sizeHint());
}

// Centres over the active window when that is another visible window, else over the screen's free
// area; with neither, the position is unchanged. Example: an 800x600 area at 0,0 has centre
// (399,299); a 200x100 dialog has rect centre (99,49), so it moves to (300,250).
void AdminDialog::showEvent(QShowEvent *e)
{
    const QWidget *over = QApplication::activeWindow();
    QRect area;
    if (over && over != this && over->isVisible())
        area = over->frameGeometry();
    else if (const QScreen *s = screen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
    QDialog::showEvent(e);
}

} // namespace tavimor
