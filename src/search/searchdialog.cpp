/*
 * Implements the shared frame of the search dialogs. The constructor builds the heading and the
 * criteria panel with its four-column grid. A subclass then adds rows with addPair or addWide and
 * must call finishLayout last, which adds the buttons, fixes the size and connects the handlers.
 * Buttons and Esc run their handlers through runCommand with the data module's message service.
 * Each showing made by the program recentres the dialog and refills its lists.
 */
#include "searchdialog.h"

#include "command.h"
#include "dbcontrols.h"
#include "dm.h"
#include "look.h"
#include "searchfilter.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// Sets the object name and returns the widget with its own type, so creating and naming fit in one
// expression.
template <class W> W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

QLabel *criterionLabel(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text);
    // The label of a multi-line edit aligns with its top, the others with the control's middle.
    // The buddy lets the label's mnemonic focus the control.
    l->setAlignment(Qt::AlignRight |
                    (qobject_cast<QPlainTextEdit *>(buddy) ? Qt::AlignTop : Qt::AlignVCenter));
    l->setBuddy(buddy);
    return l;
}

} // namespace

SearchDialog::SearchDialog(TDM &dm, TableCursor *registerCursor, const QString &objectName,
                           const QString &title, const QString &heading)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm),
      m_register(registerCursor)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setFont(songFont(9));
    setModal(true);

    Panel1 = named(new QLabel(heading, this), u"Panel1"_s);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setMargin(4);
    Panel1->setIndent(6);
    QFont headingFont = songFont(11);
    headingFont.setBold(true);
    Panel1->setFont(headingFont);
    Panel1->setAutoFillBackground(true);
    QPalette headingPalette = Panel1->palette();
    headingPalette.setColor(QPalette::Window, colorFromBgr(kDoubleClickFieldColor));
    Panel1->setPalette(headingPalette);

    m_panel = named(new QFrame(this), u"criteria"_s);
    static_cast<QFrame *>(m_panel)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_grid = new QGridLayout(m_panel);
    m_grid->setContentsMargins(8, 8, 8, 8);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(5);
    // Columns 1 and 3 hold the controls and take all spare width; the label columns 0 and 2 keep
    // their natural size.
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnStretch(3, 1);
}

void SearchDialog::addPair(const QString &leftLabel, QWidget *left, const QString &rightLabel, QWidget *right)
{
    // m_row grows by one for each row, so rows appear in the order the subclass adds them.
    m_grid->addWidget(criterionLabel(leftLabel, left), m_row, 0);
    m_grid->addWidget(left, m_row, 1);
    m_grid->addWidget(criterionLabel(rightLabel, right), m_row, 2);
    m_grid->addWidget(right, m_row, 3);
    ++m_row;
}

void SearchDialog::addWide(const QString &label, QWidget *control)
{
    m_grid->addWidget(criterionLabel(label, control), m_row, 0);
    // Spans columns 1 to 3, covering the right-hand label column as well.
    m_grid->addWidget(control, m_row, 1, 1, 3);
    ++m_row;
}

void SearchDialog::finishLayout()
{
    BitBtn1 = named(new QPushButton(u"&F查询"_s, this), u"BitBtn1"_s);
    BitBtn2 = named(new QPushButton(u"&C清空"_s, this), u"BitBtn2"_s);
    BitBtn3 = named(new QPushButton(u"&E退出"_s, this), u"BitBtn3"_s);
    // As the default button, it is pressed by Enter in any of the criteria controls.
    BitBtn1->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setMinimumWidth(80);
        buttons->addWidget(b);
    }

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 8);
    top->setSpacing(6);
    top->addWidget(Panel1);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->setSpacing(8);
    body->addWidget(m_panel);
    body->addLayout(buttons);
    top->addLayout(body);

    // Activating the layout first makes sizeHint count every row. The width is then at least 520
    // pixels and the height exactly the hint.
    layout()->activate();
    setFixedSize(qMax(520, sizeHint().width()), sizeHint().height());
    // Connected only here, because the buttons exist only from this point on.
    connectCommands();
}

void SearchDialog::connectCommands()
{
    MessageService *messages = m_dm.Message1;
    // Calls through a member pointer are virtual, so setblank and exitSearch reach the subclass
    // overrides.
    auto command = [this, messages](void (SearchDialog::*handler)()) {
        return [this, messages, handler] { runCommand(messages, [this, handler] { (this->*handler)(); }); };
    };
    connect(BitBtn1, &QPushButton::clicked, this, command(&SearchDialog::search));
    connect(BitBtn2, &QPushButton::clicked, this, command(&SearchDialog::setblank));
    connect(BitBtn3, &QPushButton::clicked, this, command(&SearchDialog::exitSearch));
}

QLineEdit *SearchDialog::lineEdit(const QString &name)
{
    return named(new QLineEdit(m_panel), name);
}

QComboBox *SearchDialog::listBox(const QString &name, const QStringList &items)
{
    auto *cb = named(new QComboBox(m_panel), name);
    // The combo is editable with NoInsert: typed text is kept as the criterion but never added to
    // the items. Index -1 starts it with no item chosen.
    cb->setEditable(true);
    cb->setInsertPolicy(QComboBox::NoInsert);
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(6);
    cb->addItems(items);
    cb->setCurrentIndex(-1);
    return cb;
}

DBDatePicker *SearchDialog::datePicker(const QString &name)
{
    auto *p = named(new DBDatePicker(m_panel), name);
    p->setShowCheckBox(true);
    p->setDate(QDate()); // not ticked at first; the field offers today
    return p;
}

void SearchDialog::refillKeepingText(QComboBox *list, const QStringList &items)
{
    // Clearing the items empties the edit text, so the text is saved first and put back after the
    // refill.
    const QString typed = list->currentText();
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(-1);
    list->setEditText(typed);
}

void SearchDialog::untick(const QList<DBDatePicker *> &pickers)
{
    for (DBDatePicker *p : pickers)
        p->setDate(QDate()); // the field keeps its day for the next tick
}

void SearchDialog::clearTexts(const QList<QWidget *> &controls)
{
    for (QWidget *w : controls) {
        // Widgets of other types, such as the date pickers, are passed over; pickers are reset
        // through untick.
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->clear();
        } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
            cb->setCurrentIndex(-1);
            cb->setEditText(QString());
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->clear();
        }
    }
}

void SearchDialog::search()
{
    // The filter is read before setblank empties the criteria. In the reverse order every search
    // would apply an empty filter and show all rows.
    applySearch(m_register, filterText());
    setblank();
    done(QDialog::Accepted);
}

void SearchDialog::reject()
{
    // Esc and the window's close both go to exitSearch, whose override is what closes the dialog.
    runCommand(m_dm.Message1, [this] { exitSearch(); });
}

void SearchDialog::showEvent(QShowEvent *event)
{
    // Only showings made by the program recentre and refill; showings from the window system leave
    // the dialog as it is.
    if (!event->spontaneous()) {
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        runCommand(m_dm.Message1, [this] { fillLists(); });
    }
    QDialog::showEvent(event);
}

} // namespace tavimor
