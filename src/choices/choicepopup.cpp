/*
 * Implements the shared frame of the choice pop-ups and the lookup variant built on it. The base
 * constructor lays out the prompt, an empty body layout that subclasses fill, and a tool bar whose
 * confirm button calls the subclass's confirm() through runCommand. An opener sets the caller and
 * control before the modal show. confirm() then calls requireTarget() to find the caller row and a
 * live control, and deliver() writes with that row's WriteMode through writeChoice().
 */
#include "choicepopup.h"

#include "command.h"
#include "dm.h"
#include "look.h"
#include "lookuplist.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

static QToolButton *makeButton(QWidget *parent, const QString &name, const QString &text,
                               QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text); // the "&" gives the Alt shortcut
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    // Tab focus only, so clicking the button leaves keyboard focus in the choice controls.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

ChoicePopup::ChoicePopup(TDM &dm, const QString &objectName, const QString &prompt,
                         std::span<const CallerTarget> callers)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_dm(dm), m_callers(callers)
{
    setObjectName(objectName);
    setFont(songFont(9));
    setModal(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colorFromBgr(kFixedCellColor));
    setPalette(p);
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    // SetFixedSize gives the dialog its layout's size hint, so it follows whatever a subclass adds
    // to the body.
    outer->setSizeConstraint(QLayout::SetFixedSize); // sized to its content
    outer->setContentsMargins(10, 8, 10, 6);
    outer->setSpacing(6);

    promptLabel = new QLabel(prompt, this);
    promptLabel->setObjectName(u"Label1"_s);
    outer->addWidget(promptLabel);

    m_body = new QVBoxLayout;
    m_body->setSpacing(4);
    outer->addLayout(m_body);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setStyleSheet(u"QToolBar { background: transparent; border: none; }"_s);
    auto *spacer = new QWidget(ToolBar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    ToolButton1 = makeButton(this, u"ToolButton1"_s, u"&O确定"_s, QStyle::SP_DialogOkButton);
    ToolButton2 = makeButton(this, u"ToolButton2"_s, u"&C关闭"_s, QStyle::SP_DialogCloseButton);
    ToolBar1->addWidget(ToolButton1);
    ToolBar1->addWidget(ToolButton2);
    outer->addWidget(ToolBar1);

    // The confirm button reaches confirm() only through runCommand with the data module's message
    // service; closing goes straight to reject().
    connect(ToolButton1, &QToolButton::clicked, this, [this] { runCommand(&messages(), [this] { confirm(); }); });
    connect(ToolButton2, &QToolButton::clicked, this, &ChoicePopup::closeWithoutChoice);
}

MessageService &ChoicePopup::messages() const
{
    return *m_dm.Message1;
}

void ChoicePopup::closeWithoutChoice()
{
    reject();
}

void ChoicePopup::setTarget(int callerValue, QWidget *control)
{
    caller = callerValue;
    m_target = control;
}

const CallerTarget *ChoicePopup::target() const
{
    // An exact caller match wins wherever it sits; a kAnyOtherCaller row is only remembered (the
    // last such row) and returned when no row matches. Example: with rows {0, kAnyOtherCaller},
    // caller 0 gets the first row and caller 7 the second.
    const CallerTarget *fallback = nullptr;
    for (const CallerTarget &t : m_callers) {
        if (t.caller == caller)
            return &t;
        if (t.caller == kAnyOtherCaller)
            fallback = &t;
    }
    return fallback;
}

QWidget *ChoicePopup::requireTarget()
{
    // Both a caller row and a live control are needed; m_target is a QPointer, so a deleted
    // control reads as null here.
    if (target() && m_target)
        return m_target;
    const QString where = target() ? u"调用号 %1 的输入框"_s.arg(caller) : u"调用号 %1 对应的输入框"_s.arg(caller);
    messages().messageBox(u"找不到%1，选择的内容无法填入。"_s.arg(where), MessageService::Kind::Error,
                          MessageService::Buttons::Ok);
    return nullptr;
}

bool ChoicePopup::writeChoice(QWidget *control, WriteMode mode, const QString &value)
{
    auto *line = qobject_cast<QLineEdit *>(control);
    auto *memo = qobject_cast<QPlainTextEdit *>(control);
    if (!line && !memo)
        return false;
    // Example for JoinWithBar: old "数学" and value "英语" give "数学|英语". An empty old text takes the
    // value alone, and NewLine adds "\n" only when the text does not already end with one.
    const QString old = line ? line->text() : memo->toPlainText();
    QString added = value;
    switch (mode) {
    case WriteMode::JoinWithBar:
        if (!old.isEmpty())
            added = u'|' + value;
        break;
    case WriteMode::NewLine:
        if (!old.isEmpty() && !old.endsWith(u'\n'))
            added = u'\n' + value;
        break;
    case WriteMode::AppendDirectly:
        break;
    }
    // An edit at the end, as if typed: a data-aware control takes it as the user's change.
    if (line) {
        // Moving to the end without selecting makes insert() add text instead of replacing a
        // selection the user left.
        line->end(false);
        line->insert(added);
    } else {
        QTextCursor c(memo->document());
        c.movePosition(QTextCursor::End);
        c.insertText(added);
        memo->setTextCursor(c);
    }
    return true;
}

void ChoicePopup::deliver(QWidget *control, const QString &value)
{
    // Precondition: requireTarget() returned non-null, so target() has a row here.
    writeChoice(control, target()->mode, value);
}

void ChoicePopup::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // The thin frame line along the edge of the borderless window.
    QPainter painter(this);
    painter.setPen(QColor(128, 128, 128));
    // Shrunk by one pixel on the right and bottom so the outline lands on the last column and row
    // inside the window, e.g. 0..199 for a width of 200.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ChoicePopup::showEvent(QShowEvent *event)
{
    // Over the window that opens it, else in the middle of the screen.
    QWidget *owner = QApplication::activeWindow();
    QRect area;
    if (owner && owner != this && owner->isVisible())
        area = owner->frameGeometry();
    else if (QScreen *s = screen())
        area = s->availableGeometry();
    if (area.isValid()) {
        // adjustSize() comes first, so size() is the content size that gets centred.
        adjustSize();
        QRect r(QPoint(0, 0), size());
        r.moveCenter(area.center());
        move(r.topLeft());
    }
    QDialog::showEvent(event);
}

// --------------------------------------------------------------------------- lookup pop-ups

LookupChoicePopup::LookupChoicePopup(TDM &dm, const QString &objectName, const QString &prompt,
                                     std::span<const CallerTarget> callers, const QString &listName,
                                     Lookup lookup)
    : ChoicePopup(dm, objectName, prompt, callers), m_lookup(std::move(lookup))
{
    m_list = new QComboBox(this);
    m_list->setObjectName(listName);
    m_list->setEditable(true);
    // NoInsert keeps typed text out of the items; a new value reaches the list only through the
    // table at the next prepareFor().
    m_list->setInsertPolicy(QComboBox::NoInsert);
    m_list->setMinimumWidth(190);
    m_list->setMaxVisibleItems(15);
    body()->addWidget(m_list);
    promptLabel->setBuddy(m_list);
}

void LookupChoicePopup::prepareFor(int callerValue, QWidget *control)
{
    refillItems(m_list, lookupValues(dm().*m_lookup.table, m_lookup.column));
    // Index and edit text are both cleared, so confirm() sees an empty text unless the user picks
    // or types one.
    m_list->setCurrentIndex(-1);
    m_list->setEditText(QString());
    setTarget(callerValue, control);
}

int LookupChoicePopup::showFor(int callerValue, QWidget *control)
{
    prepareFor(callerValue, control);
    return exec();
}

void LookupChoicePopup::confirm()
{
    const QString value = m_list->currentText();
    if (value.isEmpty()) {
        messages().messageBox(m_lookup.emptyMessage, MessageService::Kind::Error,
                                 MessageService::Buttons::Ok);
        return;
    }
    QWidget *control = requireTarget();
    if (!control)
        return;
    // The value goes into the table before it is written into the target; every refusal above
    // returns before accept(), leaving the pop-up open.
    addLookupValue(dm().*m_lookup.query, dm().*m_lookup.table, m_lookup.column, value);
    deliver(control, value);
    accept();
}

} // namespace tavimor
