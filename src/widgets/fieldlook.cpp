/*
 * Gives data fields their looks and a digits-only input filter. ReadOnlyLook and DigitsOnlyFilter
 * are each one object, created on first use with the application as parent, and each is installed
 * as an event filter on many widgets. ReadOnlyLook recolours a text field's background each time
 * its read-only state changes. DigitsOnlyFilter screens key presses, input-method commits, pastes
 * and drops. State lives on each widget as dynamic properties: whether the read-only look is
 * shown, and whether the field is a double-click field, which ReadOnlyLook then leaves alone.
 */
#include "fieldlook.h"

#include "look.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTextEdit>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

namespace {
// Set by setDoubleClickField; apply() checks it so the green background is never replaced.
constexpr char kDoubleClickProperty[] = "tavimorDoubleClickField";
// Records which look apply() last gave the widget, so it repaints only on a real change.
constexpr char kReadOnlyLookProperty[] = "tavimorReadOnlyLook";

// Only these three editor classes count; any other widget is treated as editable and gets the
// standard base colour.
bool isReadOnlyText(const QWidget *w)
{
    if (auto *line = qobject_cast<const QLineEdit *>(w))
        return line->isReadOnly();
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(w))
        return memo->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(w))
        return text->isReadOnly();
    return false;
}
} // namespace

// --------------------------------------------------------------------------- read-only look

ReadOnlyLook *ReadOnlyLook::instance()
{
    // A QPointer, so if the application object has deleted the filter a new one is made rather
    // than a dangling one returned.
    static QPointer<ReadOnlyLook> look;
    if (!look) {
        look = new ReadOnlyLook(qApp);
        look->setObjectName(u"ReadOnlyLook"_s);
    }
    return look;
}

void ReadOnlyLook::install(QWidget *w)
{
    w->installEventFilter(instance());
    // Applied at once so the field shows its present state without waiting for a ReadOnlyChange.
    apply(w);
}

bool ReadOnlyLook::shows(const QWidget *w)
{
    return w->property(kReadOnlyLookProperty).toBool();
}

void ReadOnlyLook::apply(QWidget *w)
{
    const bool readOnly = isReadOnlyText(w);
    // Returns early when the look already matches, and always for double-click fields.
    if (readOnly == shows(w) || w->property(kDoubleClickProperty).toBool())
        return;
    QPalette p = w->palette();
    // Colours come from the application palette for this widget's class, so leaving read-only
    // restores the standard base rather than any earlier custom colour.
    const QPalette standard = QApplication::palette(w);
    // The Disabled group is left as it is; only active and inactive windows change.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Base,
                   readOnly ? standard.color(group, QPalette::Window) : standard.color(group, QPalette::Base));
    w->setPalette(p);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
        area->viewport()->setPalette(p);
    w->setProperty(kReadOnlyLookProperty, readOnly);
}

bool ReadOnlyLook::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on unchanged; the filter only watches.
    if (event->type() == QEvent::ReadOnlyChange && watched->isWidgetType())
        apply(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

void setDoubleClickField(QWidget *w)
{
    if (!w)
        return;
    const QColor c = colorFromBgr(kDoubleClickFieldColor);
    QPalette p = w->palette();
    // All three groups are set, so the green also shows while the field is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, c);
        p.setColor(group, QPalette::Window, c);
    }
    w->setPalette(p);
    w->setProperty(kDoubleClickProperty, true);
    w->setToolTip(u"请双击此处录入！"_s);
    // Controls that paint a viewport (memo) take the palette through it.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
        area->viewport()->setPalette(p);
}

// --------------------------------------------------------------------------- view mode

void setViewModeLook(QWidget *w, bool on)
{
    const QPalette standard = QApplication::palette(w);
    // Only the Disabled group's text roles change, so the control looks the same while enabled;
    // with on false the standard disabled colours come back.
    auto recolour = [&](QWidget *target) {
        QPalette p = target->palette();
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role,
                       on ? QColor::fromRgb(kViewModeText) : standard.color(QPalette::Disabled, role));
        target->setPalette(p);
    };
    recolour(w);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
        recolour(area->viewport());
}

// --------------------------------------------------------------------------- digits only

DigitsOnlyFilter *DigitsOnlyFilter::instance()
{
    // One filter for the whole program, owned by the application object.
    static QPointer<DigitsOnlyFilter> filter;
    if (!filter) {
        filter = new DigitsOnlyFilter(qApp);
        filter->setObjectName(u"DigitsOnlyFilter"_s);
    }
    return filter;
}

bool DigitsOnlyFilter::isDigits(const QString &text)
{
    // An empty string passes, so an empty input-method commit or a drop without text is let
    // through.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// For example, "138-0013" gives "1380013".
QString DigitsOnlyFilter::digitsOf(const QString &text)
{
    QString d;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            d += c;
    return d;
}

// A non-editable combo box has no line edit, so the result can be null; spin boxes keep their
// editor as a child.
static QLineEdit *lineEditOf(QObject *o)
{
    if (auto *e = qobject_cast<QLineEdit *>(o))
        return e;
    if (auto *cb = qobject_cast<QComboBox *>(o))
        return cb->lineEdit();
    if (auto *sb = qobject_cast<QAbstractSpinBox *>(o))
        return sb->findChild<QLineEdit *>();
    return nullptr;
}

void DigitsOnlyFilter::install(QWidget *w)
{
    if (!w)
        return;
    DigitsOnlyFilter *f = instance();
    // Removed first so the filter appears once in the widget's list, however often install() is
    // called.
    w->removeEventFilter(f);
    w->installEventFilter(f);
    w->setAttribute(Qt::WA_InputMethodEnabled, false);
    w->setInputMethodHints(w->inputMethodHints() | Qt::ImhDigitsOnly);
    if (QLineEdit *e = lineEditOf(w)) {
        // Covers the context menu's paste and dropped text. Text that does not pass (an old
        // value) can still be edited: the check only refuses edits that make valid text invalid.
        if (e != w) {
            e->removeEventFilter(f);
            e->installEventFilter(f);
            e->setAttribute(Qt::WA_InputMethodEnabled, false);
        }
        // An existing validator is kept; the digits pattern is added only when there is none.
        if (!e->validator())
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), e));
    }
    // Text edits have no validator, so drops are switched off rather than checked.
    if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        t->setAcceptDrops(false);
    if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setAcceptDrops(false);
}

bool DigitsOnlyFilter::pasteDigits(QObject *watched)
{
    // For example, a clipboard of "12 34" inserts "1234" and beeps because the space was dropped.
    const QString clip = QGuiApplication::clipboard()->text();
    const QString digits = digitsOf(clip);
    if (digits.size() != clip.size())
        QApplication::beep();
    // Still returns true, so the widget's own paste never runs with the unfiltered clipboard.
    if (digits.isEmpty())
        return true;
    if (QLineEdit *e = lineEditOf(watched)) {
        // The insert is done here, not by the widget's key handling, so the read-only state is
        // checked here.
        if (!e->isReadOnly())
            e->insert(digits);
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(watched)) {
        if (!t->isReadOnly())
            t->insertPlainText(digits);
    } else if (auto *t = qobject_cast<QTextEdit *>(watched)) {
        if (!t->isReadOnly())
            t->insertPlainText(digits);
    }
    return true;
}

static bool typesNothing(const QString &text)
{
    // Control characters: Enter, Tab, Esc, Delete, Ctrl+letter.
    for (const QChar c : text)
        if (c.isPrint())
            return false;
    return true;
}

bool DigitsOnlyFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        // Checked before the text test, because the paste shortcut's text would otherwise be
        // judged as typed characters.
        if (k->matches(QKeySequence::Paste))
            return pasteDigits(watched);
        if (k->key() == Qt::Key_Backspace)
            return false;
        const QString text = k->text();
        // For example, typing "a" beeps and is swallowed, while Ctrl+C carries a non-printing
        // character and passes.
        if (text.isEmpty() || typesNothing(text) || isDigits(text))
            return false;
        QApplication::beep();
        return true;
    }
    case QEvent::InputMethod: {
        auto *im = static_cast<QInputMethodEvent *>(event);
        if (isDigits(im->commitString()))
            return false;
        QApplication::beep();
        return true;
    }
    case QEvent::Drop: {
        auto *d = static_cast<QDropEvent *>(event);
        if (d->mimeData() && isDigits(d->mimeData()->text()))
            return false;
        QApplication::beep();
        d->ignore();
        // Ignoring the drop as well as consuming it tells the drag source that nothing was
        // dropped.
        return true;
    }
    default:
        return false;
    }
}

} // namespace tavimor
