/*
 * Implements data-aware Qt controls. Each one creates a FieldBinding in its constructor with two
 * callbacks: one puts a column value on screen, the other reports whether the control is
 * read-only. Edits from the mouse or keyboard go to writeFromUser. Changes through the control's
 * own overriding setters go to writeFromProgram. Values coming from the binding are shown with the
 * base-class setters, so they do not come back as writes. Read-only controls are held still by
 * flags checked in their event handlers and by LockableButton, which refuses to advance its check
 * state. Empty text becomes null before any write.
 */
#include "dbcontrols.h"

#include "fieldbinding.h"
#include "fieldlook.h"
#include "valueformat.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QRegularExpressionValidator>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

// Empty text is stored as null.
static QVariant textValue(const QString &text)
{
    // Only a zero-length string becomes null; a single space is kept and written as text.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Buttons of read-only controls show their state but take no click or key.
static void lockButton(QAbstractButton *b, bool on)
{
    // Mouse transparency lets clicks fall through to the parent, and no focus keeps the keyboard
    // from toggling; passing false restores both, with strong focus.
    b->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    b->setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
}

namespace {

// Wraps any Qt button so a locked instance keeps its state: input is blocked through lockButton,
// and nextCheckState is vetoed as a second guard.
template <class Button>
class LockableButton : public Button
{
public:
    using Button::Button;
    void setLocked(bool on)
    {
        m_locked = on;
        lockButton(this, on);
    }

protected:
    // A click, including a programmatic click(), toggles through nextCheckState; skipping it while
    // locked leaves the state alone, while setChecked still works for showing values.
    void nextCheckState() override
    {
        if (!m_locked)
            Button::nextCheckState();
    }

private:
    bool m_locked = false;
};

using RadioItem = LockableButton<QRadioButton>;
using TickBox = LockableButton<QCheckBox>;

} // namespace

// These three accessors forward to m_field, which every control in this file assigns in its
// constructor.
void DataAwareControl::bind(DataLink *link, const QString &column)
{
    m_field->bind(link, column);
}

DataLink *DataAwareControl::dataSource() const
{
    return m_field->link();
}

QString DataAwareControl::dataField() const
{
    return m_field->column();
}

// --------------------------------------------------------------------------- DBEdit

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    ReadOnlyLook::install(this);
    // The read-only predicate reads QLineEdit's own flag, so the base setReadOnly alone is enough
    // to stop writes.
    m_field = new FieldBinding(
        this, [this](const QVariant &v) { showValue(v); }, [this] { return isReadOnly(); });
    // textEdited is emitted only for typing, not for setText, so changes made by the program never
    // arrive here as the user's.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &t) { m_field->writeFromUser(valueOf(t)); });
}

QVariant DBEdit::valueOf(const QString &text) const
{
    // Currency columns store whatever parseCurrency makes of the text; every other kind stores the
    // text itself, with empty text as null.
    if (m_field->kind() == ColumnKind::Currency)
        return parseCurrency(text);
    return textValue(text);
}

void DBEdit::showValue(const QVariant &v)
{
    const QString t = tavimor::displayText(m_field->kind(), v);
    // Comparing first avoids a setText that would move the text cursor and drop the selection when
    // the value is unchanged.
    if (t != text())
        QLineEdit::setText(t);
}

// Hides QLineEdit::setText, which is not virtual, so a call through a QLineEdit pointer shows the
// text but writes nothing.
void DBEdit::setText(const QString &text)
{
    QLineEdit::setText(text);
    m_field->writeFromProgram(valueOf(text));
}

void DBEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The base handler runs first, so the double click has already selected its word when
    // doubleClicked is emitted.
    QLineEdit::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

// --------------------------------------------------------------------------- DBComboBox

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent)
{
    // Editable so any text can be typed; NoInsert keeps typed text out of the item list.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    m_field = new FieldBinding(
        this, [this](const QVariant &v) { showValue(v); }, [this] { return m_readOnly; });
    // activated is emitted only for a user's choice, not for setCurrentIndex, so items chosen by
    // the program are not written here.
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_field->writeFromUser(textValue(itemText(index)));
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) { m_field->writeFromUser(textValue(t)); });
    // Leaving the field takes an inline completion the user accepted without typing on.
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Comparing with the binding's value skips the write when nothing changed, so simply
        // tabbing through a bound field does not write.
        if (m_field->isBound() && !m_readOnly && currentText() != m_field->value().toString())
            m_field->writeFromUser(textValue(currentText()));
    });
    // Filling the list of an empty combo box makes its first item current: show the row again.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model(), signal, m_field, &FieldBinding::refresh);
    // A reset replaces the whole list, so the shown item is looked up again as for inserted or
    // removed rows.
    connect(model(), &QAbstractItemModel::modelReset, m_field, &FieldBinding::refresh);
}

void DBComboBox::showValue(const QVariant &v)
{
    const QString t = v.toString();
    // An exact, case-sensitive match: with items "ABC" and "DEF", the value "abc" gives -1, which
    // clears the current item.
    const int i = findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i != currentIndex())
        QComboBox::setCurrentIndex(i);
    // Needed for values that are not in the list, which no index can show; non-editable boxes can
    // only show listed items.
    if (isEditable() && currentText() != t)
        QComboBox::setEditText(t);
}

// Hides the QComboBox slot of the same name, so only calls through this class write to the column.
void DBComboBox::setEditText(const QString &text)
{
    const int i = findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i != currentIndex())
        QComboBox::setCurrentIndex(i);
    if (isEditable())
        QComboBox::setEditText(text);
    m_field->writeFromProgram(textValue(text));
}

void DBComboBox::setReadOnly(bool on)
{
    m_readOnly = on;
    // lineEdit is null for a non-editable box; then only the flag is kept, which still blocks the
    // popup and keys.
    if (lineEdit())
        lineEdit()->setReadOnly(on);
}

void DBComboBox::showPopup()
{
    if (!m_readOnly)
        QComboBox::showPopup();
}

void DBComboBox::keyPressEvent(QKeyEvent *e)
{
    if (m_readOnly) {
        // Only what leaves the field or copies from it.
        switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Ignored keys travel on to the parent, so Tab still moves focus and Enter or Escape
            // still reach the dialog.
            e->ignore();
            return;
        default:
            // Copying, selecting all and moving the text cursor go straight to the line edit.
            // Every other key, including Up and Down, is accepted and dropped, so neither the box
            // nor its parent acts on it.
            if (lineEdit() && (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll) ||
                               e->key() == Qt::Key_Left || e->key() == Qt::Key_Right))
                lineEdit()->event(e);
            else
                e->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(e);
}

void DBComboBox::wheelEvent(QWheelEvent *e)
{
    // Ignoring the wheel lets the surrounding area scroll instead of stepping through the items.
    if (m_readOnly) {
        e->ignore();
        return;
    }
    QComboBox::wheelEvent(e);
}

// --------------------------------------------------------------------------- DBMemo

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    ReadOnlyLook::install(this);
    // The show callback uses the base setPlainText; the handler below drops the textChanged this
    // causes, because the binding then reports isShowing.
    m_field = new FieldBinding(
        this,
        [this](const QVariant &v) {
            if (toPlainText() != v.toString())
                QPlainTextEdit::setPlainText(v.toString());
        },
        [this] { return isReadOnly(); });
    // Unlike textEdited, textChanged also fires for changes made by code. The source is therefore
    // told apart by flags: isShowing for values from the binding, m_programSets for the setter
    // below, and anything else counts as the user's.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_field->isShowing())
            return;
        const QVariant v = textValue(toPlainText());
        if (m_programSets)
            m_field->writeFromProgram(v);
        else
            m_field->writeFromUser(v);
    });
}

void DBMemo::setPlainText(const QString &text)
{
    // The flag must be set around the base call because textChanged is emitted synchronously
    // inside it.
    m_programSets = true;
    QPlainTextEdit::setPlainText(text);
    m_programSets = false;
}

void DBMemo::mouseDoubleClickEvent(QMouseEvent *e)
{
    QPlainTextEdit::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

// --------------------------------------------------------------------------- DBRadioGroup

DBRadioGroup::DBRadioGroup(QWidget *parent) : QGroupBox(parent)
{
    m_group = new QButtonGroup(this);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(8, 4, 8, 4);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(2);
    m_field = new FieldBinding(
        this, [this](const QVariant &v) { showValue(v); }, [this] { return m_readOnly; });
    // Each button's id is its index in m_items, set in setItems. itemIndexChanged is emitted on
    // every accepted click, even one on the button already checked.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_readOnly)
            return;
        if (id >= 0 && id < m_items.size())
            m_field->writeFromUser(m_items.at(id));
        emit itemIndexChanged(itemIndex());
    });
}

void DBRadioGroup::setItems(const QStringList &items)
{
    // Read before the buttons are deleted, so an unbound group keeps its choice when that text is
    // still listed: with "B" chosen, new items {"A","B"} check index 1.
    const QString chosen = itemText();
    for (QAbstractButton *b : m_group->buttons()) {
        // Each old button is taken out of the group and deleted; the new buttons get ids 0 to n-1,
        // matching m_items.
        m_group->removeButton(b);
        delete b;
    }
    m_items = items;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *b = new RadioItem(m_items.at(i), this);
        // New buttons take the current lock, so a read-only group stays read-only after new items
        // arrive.
        b->setLocked(m_readOnly);
        m_group->addButton(b, i);
    }
    relayout();
    // A bound group reads the row again, since the stored text may name an item that only the new
    // list has.
    if (m_field->isBound())
        m_field->refresh();
    else
        check(int(m_items.indexOf(chosen)));
}

void DBRadioGroup::setColumns(int columns)
{
    // Clamped to at least one, so the division in relayout never divides by zero.
    m_columns = std::max(1, columns);
    relayout();
}

void DBRadioGroup::relayout()
{
    // Items run down the columns, as many per column as the widest column needs.
    const int n = int(m_items.size());
    // Ceiling division: 7 items in 3 columns give 3 per column, filling rows 0-2 of column 0, rows
    // 0-2 of column 1 and row 0 of column 2.
    const int perColumn = std::max(1, (n + m_columns - 1) / m_columns);
    for (int i = 0; i < n; ++i)
        m_grid->addWidget(m_group->button(i), i % perColumn, i / perColumn);
}

int DBRadioGroup::itemIndex() const
{
    // checkedId is -1 when no button is checked.
    return m_group->checkedId();
}

QString DBRadioGroup::itemText() const
{
    const int i = itemIndex();
    return i >= 0 && i < m_items.size() ? m_items.at(i) : QString();
}

void DBRadioGroup::check(int index)
{
    // The early return also makes check(-1) a no-op when nothing is checked.
    if (index == itemIndex())
        return;
    // An index without a button, such as -1, clears the choice. An exclusive group will not let
    // its checked button be unchecked, so exclusivity is switched off around setChecked(false).
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton *c = m_group->checkedButton()) {
        m_group->setExclusive(false);
        c->setChecked(false);
        m_group->setExclusive(true);
    }
}

void DBRadioGroup::showValue(const QVariant &v)
{
    const int before = itemIndex();
    // A null value, or text not among the items, leaves no button checked; indexOf matches exactly
    // and case-sensitively.
    check(v.isNull() ? -1 : int(m_items.indexOf(v.toString())));
    if (itemIndex() != before)
        emit itemIndexChanged(itemIndex());
}

void DBRadioGroup::setItemIndex(int index)
{
    // Out-of-range indexes become -1: setItemIndex(5) on three items clears the choice and writes
    // null.
    if (index < 0 || index >= m_items.size())
        index = -1;
    const int before = itemIndex();
    check(index);
    m_field->writeFromProgram(index >= 0 ? QVariant(m_items.at(index)) : QVariant());
    if (itemIndex() != before)
        emit itemIndexChanged(itemIndex());
}

void DBRadioGroup::setReadOnly(bool on)
{
    m_readOnly = on;
    // The cast holds because setItems puts only RadioItem buttons into the group.
    for (QAbstractButton *b : m_group->buttons())
        static_cast<RadioItem *>(b)->setLocked(on);
}

// --------------------------------------------------------------------------- DBDatePicker

// Below every real date: shown as an empty field when there is no date and no tick box.
static const QDate kNoDate(1752, 9, 14);

DBDatePicker::DBDatePicker(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_check = new TickBox(this);
    m_check->setObjectName(u"checkbox"_s);
    m_check->hide();
    m_edit = new QDateEdit(this);
    m_edit->setObjectName(u"dateedit"_s);
    m_edit->setCalendarPopup(true);
    m_edit->setDisplayFormat(u"yyyy-MM-dd"_s);
    // The placeholder day is the minimum, and QDateEdit shows the special value text for the
    // minimum, so that day appears as a blank field.
    m_edit->setMinimumDate(kNoDate);
    m_edit->setSpecialValueText(u" "_s);
    m_edit->setDate(QDate::currentDate());
    m_calendar = m_edit->calendarWidget();
    // Both filters serve eventFilter: the edit for keys that open the calendar, the calendar for
    // the page it opens on.
    m_calendar->installEventFilter(this);
    m_edit->installEventFilter(this);
    row->addWidget(m_check);
    row->addWidget(m_edit, 1);
    setFocusProxy(m_edit);
    setSizePolicy(m_edit->sizePolicy());

    m_field = new FieldBinding(
        this, [this](const QVariant &v) { showValue(v); }, [this] { return m_readOnly; });
    // display raises m_displaying while it sets the date, and isShowing covers values from the
    // binding, so only the user's edits reach userChanged.
    connect(m_edit, &QDateEdit::dateChanged, this, [this] {
        if (!m_displaying && !m_field->isShowing())
            userChanged();
    });
    // clicked fires only for the user. Ticking a blank field starts it on today, so there is a day
    // to write.
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) {
        m_edit->setEnabled(on);
        if (on && m_edit->date() == kNoDate)
            display(QDate::currentDate());
        userChanged();
    });
}

void DBDatePicker::userChanged()
{
    // Writes null when the box is unticked or the field is blank, and the QDate otherwise.
    m_field->writeFromUser(date().isValid() ? QVariant(date()) : QVariant());
    emit dateChanged(date());
}

void DBDatePicker::setShowCheckBox(bool on)
{
    // Read before the visibility changes, because date() depends on it; the same day is then
    // redrawn in the new mode, so a blank field becomes an unticked box.
    const QDate d = date();
    m_check->setVisible(on);
    display(d);
}

bool DBDatePicker::showCheckBox() const
{
    // isHidden rather than isVisible, so the answer holds before the picker itself is shown.
    return !m_check->isHidden();
}

bool DBDatePicker::isChecked() const
{
    // Without the tick box, "checked" means any day other than the placeholder.
    return showCheckBox() ? m_check->isChecked() : m_edit->date() != kNoDate;
}

QDate DBDatePicker::date() const
{
    if (showCheckBox() && !m_check->isChecked())
        return {};
    const QDate d = m_edit->date();
    return d == kNoDate ? QDate() : d;
}

void DBDatePicker::display(const QDate &date)
{
    m_displaying = true;
    if (date.isValid()) {
        // The box is ticked even while hidden, so isChecked stays right if the box is shown later.
        m_check->setChecked(true);
        m_edit->setEnabled(true);
        m_edit->setDate(date);
    } else if (showCheckBox()) {
        // Unticked: the field keeps a day to offer when ticked again, greyed.
        m_check->setChecked(false);
        if (m_edit->date() == kNoDate)
            m_edit->setDate(QDate::currentDate());
        m_edit->setEnabled(false);
    } else {
        m_edit->setEnabled(true);
        // The placeholder shows as a blank field through the special value text.
        m_edit->setDate(kNoDate);
    }
    m_displaying = false;
}

void DBDatePicker::showValue(const QVariant &v)
{
    const QDate before = date();
    // Only a QDate variant counts; a QDateTime or a string shows as no date.
    display(v.metaType().id() == QMetaType::QDate ? v.toDate() : QDate());
    if (date() != before)
        emit dateChanged(date());
}

void DBDatePicker::setDate(const QDate &d)
{
    const QDate before = date();
    display(d);
    m_field->writeFromProgram(d.isValid() ? QVariant(d) : QVariant());
    if (date() != before)
        emit dateChanged(date());
}

void DBDatePicker::setReadOnly(bool on)
{
    m_readOnly = on;
    m_edit->setReadOnly(on);
    static_cast<TickBox *>(m_check)->setLocked(on);
}

bool DBDatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && m_readOnly && event->type() == QEvent::KeyPress) {
        // No calendar from the keyboard either.
        auto *k = static_cast<QKeyEvent *>(event);
        // F4 and Alt with Up or Down are eaten only for the edit and only while read-only; every
        // other event goes on to QWidget::eventFilter.
        if (k->key() == Qt::Key_F4 || ((k->modifiers() & Qt::AltModifier) &&
                                       (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up)))
            return true;
    }
    if (watched == m_calendar && event->type() == QEvent::Show && m_edit->date() == kNoDate) {
        // An empty field opens the calendar on this month, not on the placeholder day.
        const QDate today = QDate::currentDate();
        m_calendar->setCurrentPage(today.year(), today.month());
    }
    return QWidget::eventFilter(watched, event);
}

// --------------------------------------------------------------------------- DBCurrencyEdit

DBCurrencyEdit::DBCurrencyEdit(QWidget *parent) : QLineEdit(parent)
{
    // At most fifteen digits before the point: an amount both engines hold alike (the server's
    // currency columns stop below 10^15).
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(u"-?[￥¥]?-?[0-9]{0,15}(\\.[0-9]{0,2})?"_s), this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field = new FieldBinding(
        this,
        [this](const QVariant &v) {
            // While the user types, "12." stays as typed as long as it means the shown amount.
            if (hasFocus() && parseCurrency(text()) == v)
                return;
            // Comparing first avoids resetting the text, and with it the text cursor, when the
            // formatted amount is already shown.
            if (text() != formatCurrency(v))
                QLineEdit::setText(formatCurrency(v));
        },
        [this] { return isReadOnly(); });
    // textEdited fires only for typing, so setAmount and the reformatting on focus-out are never
    // written as the user's.
    connect(this, &QLineEdit::textEdited, this, [this] { m_field->writeFromUser(amount()); });
}

QVariant DBCurrencyEdit::amount() const
{
    return parseCurrency(text());
}

void DBCurrencyEdit::setAmount(const QVariant &a)
{
    const QVariant v = a.isNull() || !a.isValid() ? QVariant() : QVariant(a.toDouble());
    QLineEdit::setText(formatCurrency(v));
    m_field->writeFromProgram(v);
}

void DBCurrencyEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // Leaving the field shows the amount in its currency form.
    const QString shown = formatCurrency(amount());
    if (text() != shown)
        QLineEdit::setText(shown);
}

// --------------------------------------------------------------------------- DBCheckBox

DBCheckBox::DBCheckBox(QWidget *parent) : DBCheckBox(QString(), parent) {}

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    m_field = new FieldBinding(
        this, [this](const QVariant &v) { QCheckBox::setChecked(v.toBool()); }, [this] { return m_readOnly; });
    // clicked is emitted only for the user, not for setChecked.
    connect(this, &QCheckBox::clicked, this, [this](bool on) { m_field->writeFromUser(on); });
}

void DBCheckBox::setChecked(bool on)
{
    QCheckBox::setChecked(on);
    // Written even when the state did not change.
    m_field->writeFromProgram(on);
}

void DBCheckBox::setReadOnly(bool on)
{
    m_readOnly = on;
    lockButton(this, on);
}

void DBCheckBox::nextCheckState()
{
    // Vetoing the toggle also keeps a programmatic click() from changing a read-only box.
    if (!m_readOnly)
        QCheckBox::nextCheckState();
}

} // namespace tavimor
