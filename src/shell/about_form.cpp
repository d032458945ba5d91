/*
 * Shows the about box: a fixed 460×240 borderless modal window covered by the stretched product
 * picture, with a transparent widget over it that catches the right click and closes the box. Its
 * place is worked out at each showing, not at construction.
 */
#include "about_form.h"

#include "productpicture.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {


Tabout_form::Tabout_form(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(u"about_form"_s);
    setModal(true);
    setFixedSize(460, 240);

    Image1 = new QLabel(this);
    Image1->setObjectName(u"Image1"_s);
    Image1->setPixmap(productPicture());
    Image1->setScaledContents(true);
    Image1->setGeometry(rect());

    // Made after Image1 so that, as the later sibling, it lies on top and receives the mouse.
    Shape1 = new QWidget(this);
    Shape1->setObjectName(u"Shape1"_s);
    Shape1->setAttribute(Qt::WA_TranslucentBackground);
    Shape1->setGeometry(rect());
    Shape1->setToolTip(u"单击右键关闭！"_s);
    Shape1->setContextMenuPolicy(Qt::DefaultContextMenu);
    Shape1->installEventFilter(this);
}

void Tabout_form::showEvent(QShowEvent *e)
{
    // Centred over the main window (its parent window when one is active), else on the screen.
    const QWidget *over = parentWidget() ? parentWidget()->window() : m_over.data();
    if (over && !over->isVisible())
        over = nullptr;
    // Example: no owner window and a primary screen of 1920×1080 at 0,0 give the centre (959,539);
    // this box's centre is (229,119), so it moves to (730,420).
    const QRect area = over ? over->frameGeometry()
                            : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                : QRect(0, 0, 800, 600));
    move(area.center() - rect().center());
    QDialog::showEvent(e);
}

bool Tabout_form::eventFilter(QObject *watched, QEvent *event)
{
    // Consuming the event keeps any default context menu from appearing.
    if (watched == Shape1 && event->type() == QEvent::ContextMenu) {
        Shape1ContextPopup();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tabout_form::Shape1ContextPopup()
{
    accept();
}

} // namespace tavimor
