/*
 * Edits one row of the teaching-record cursor from either side of a lesson: the fixed person
 * (student or teacher) comes from its register's current row, and the partner is looked up by
 * name. Each programmatic showing runs prepareSide, which picks the side, refills the subject and
 * partner lists, rebinds the phone field to the partner's phone column and takes the stored and
 * then the preset partner. Typing a partner name clears the partner; leaving the box looks the
 * name up, and several matches open the candidate grid below the buttons, where a double-click
 * chooses. Saving goes through RecordEditing, whose steps run readyToWrite (checks, tied columns,
 * clash question) and then accept. Every close ends in done(), which discards the pending row and
 * shrinks the window back.
 */
#include "editteachrecord_form.h"

#include "command.h"
#include "dbcontrols.h"
#include "dm.h"
#include "fieldlook.h"
#include "lessons.h"
#include "look.h"
#include "lookuplist.h"
#include "namelistmodel.h"
#include "selecttime_form.h"

#include <QDate>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// Names the widget and hands the same pointer back, so creating, naming and storing a control fit
// in one expression.
template <class W> W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// Empty text becomes an invalid QVariant, so the cursor is given no value rather than an empty
// string.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// An unset or invalid date likewise gives an invalid QVariant; a valid one is written as
// yyyy-MM-dd text.
QVariant dayText(const QDate &d)
{
    return d.isValid() ? QVariant(d.toString(u"yyyy-MM-dd"_s)) : QVariant();
}

// Where the controls stand: two columns of label and field, the lesson time across, the buttons
// below; the list of people of one name under the buttons when the window is enlarged.
constexpr int kRowHeight = 22;
// Rows are 22 high with a 6-pixel gap, so the four rows start at 12, 40, 68 and 96.
constexpr int kRowStep = 28;
constexpr int kTop = 12;
constexpr int kLabel1 = 8, kField1 = 74, kFieldWidth1 = 150;
// The second column's labels run from 232 to 322 and its fields from 326 to 462; 462 is the right
// edge the time field and the buttons line up with.
constexpr int kLabel2 = 232, kLabelWidth2 = 90, kField2 = 326, kFieldWidth2 = 136;

} // namespace

// =============================================================================== construction

Teditteachrecord_form::Teditteachrecord_form(TDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm),
      m_editing(dm.teachrecord_table, u"授课记录"_s, dm.Message1, savingSteps()),
      m_studentNames(new NameListModel(this)), m_teacherNames(new NameListModel(this))
{
    setObjectName(u"editteachrecord_form"_s);
    setWindowTitle(u"编辑授课记录"_s);
    setFont(songFont(9));
    setModal(true);
    // Controls are created before they are placed, and the grid is built before connectCommands
    // connects its double-click.
    createControls();
    layOutControls();
    buildChoiceList();
    connectCommands();
    // Hides the empty grid and fixes the window at kWidth by kNormalHeight, the size each later
    // close returns to.
    showChoiceList(false);
}

void Teditteachrecord_form::createControls()
{
    DataLink *link = m_dm.teachrecord_ds;
    // Generic lambda: names each data control and binds it to its column of teachrecord_ds,
    // keeping the control's own type for the member it is stored in.
    auto make = [this, link]<class W>(W *w, const QString &name, const QString &column) {
        named(w, name)->bind(link, column);
        return w;
    };
    stuname_dbcb = make(new DBComboBox(this), u"stuname_dbcb"_s, u"学生姓名"_s);
    teachnumber_dbedit = make(new DBEdit(this), u"teachnumber_dbedit"_s, u"授课次数"_s);
    teachsubject_dbcb = make(new DBComboBox(this), u"teachsubject_dbcb"_s, u"授课科目"_s);
    teachername_dbcb = make(new DBComboBox(this), u"teachername_dbcb"_s, u"老师姓名"_s);
    first_dbdtp = make(new DBDatePicker(this), u"first_dbdtp"_s, u"首次时间"_s);
    tel_dbedit = make(new DBEdit(this), u"tel_dbedit"_s, u"老师联系电话"_s);
    teachtime_dbedit = make(new DBEdit(this), u"teachtime_dbedit"_s, u"授课时间"_s);
    // Kept as a member because prepareSide rewrites its text for the side being edited.
    tel_label = named(new QLabel(u"老师联系电话:"_s, this), u"tel_label"_s);

    // The partner lists read the registers lazily: no completer or size policy that reads them whole.
    const std::pair<DBComboBox *, NameListModel *> lists[] = {{stuname_dbcb, m_studentNames},
                                                              {teachername_dbcb, m_teacherNames}};
    // Both name boxes show a NameListModel and are watched by this dialog's eventFilter, so
    // leaving the partner's box can start a look-up.
    for (const auto &[box, model] : lists) {
        box->setModel(model);
        box->setCompleter(nullptr);
        if (auto *view = qobject_cast<QListView *>(box->view()))
            view->setUniformItemSizes(true);
        box->installEventFilter(this);
    }
    for (DBComboBox *box : {stuname_dbcb, teachername_dbcb, teachsubject_dbcb}) {
        // With this policy the box's width follows a minimum of 4 characters rather than the
        // longest item in the list.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(4);
    }
    setDoubleClickField(teachtime_dbedit);
    DigitsOnlyFilter::install(teachnumber_dbedit); // teachnumber_dbeditKeyPress

    BitBtn1 = named(new QPushButton(u"&S保存"_s, this), u"BitBtn1"_s);
    BitBtn2 = named(new QPushButton(u"&C关闭"_s, this), u"BitBtn2"_s);
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        // Neither button becomes the default, so Enter in a field does not press Save.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void Teditteachrecord_form::layOutControls()
{
    auto label = [this](const QString &text, QWidget *buddy, int x, int y, int width) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(x, y, width, kRowHeight);
        return l;
    };
    // 74 - 8 - 4 = 62 pixels, leaving a 4-pixel gap between each first-column label and its field.
    const int labelWidth1 = kField1 - kLabel1 - 4;
    int y = kTop;
    label(u"学生姓名:"_s, stuname_dbcb, kLabel1, y, labelWidth1);
    stuname_dbcb->setGeometry(kField1, y, kFieldWidth1, kRowHeight);
    label(u"授课老师:"_s, teachername_dbcb, kLabel2, y, kLabelWidth2);
    teachername_dbcb->setGeometry(kField2, y, kFieldWidth2, kRowHeight);
    y += kRowStep;
    label(u"授课科目:"_s, teachsubject_dbcb, kLabel1, y, labelWidth1);
    teachsubject_dbcb->setGeometry(kField1, y, kFieldWidth1, kRowHeight);
    tel_label->setBuddy(tel_dbedit);
    tel_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tel_label->setGeometry(kLabel2, y, kLabelWidth2, kRowHeight);
    tel_dbedit->setGeometry(kField2, y, kFieldWidth2, kRowHeight);
    y += kRowStep;
    label(u"首次时间:"_s, first_dbdtp, kLabel1, y, labelWidth1);
    first_dbdtp->setGeometry(kField1, y, kFieldWidth1, kRowHeight);
    label(u"授课次数:"_s, teachnumber_dbedit, kLabel2, y, kLabelWidth2);
    teachnumber_dbedit->setGeometry(kField2, y, kFieldWidth2, kRowHeight);
    y += kRowStep;
    label(u"授课时间:"_s, teachtime_dbedit, kLabel1, y, labelWidth1);
    // The time field spans both columns: 326 + 136 - 74 = 388 wide, ending at 462.
    teachtime_dbedit->setGeometry(kField1, y, kField2 + kFieldWidth2 - kField1, kRowHeight);
    y += kRowStep + 10;
    // Both 84-wide buttons are right-aligned to 462: 关闭 starts at 378, 保存 at 378 - 92 = 286, with
    // an 8-pixel gap.
    BitBtn2->setGeometry(kField2 + kFieldWidth2 - 84, y, 84, 26);
    BitBtn1->setGeometry(kField2 + kFieldWidth2 - 84 - 8 - 84, y, 84, 26);

    // Tab order runs row by row, left column then right, then Save and Close.
    setTabOrder(stuname_dbcb, teachername_dbcb);
    setTabOrder(teachername_dbcb, teachsubject_dbcb);
    setTabOrder(teachsubject_dbcb, tel_dbedit);
    setTabOrder(tel_dbedit, first_dbdtp);
    setTabOrder(first_dbdtp, teachnumber_dbedit);
    setTabOrder(teachnumber_dbedit, teachtime_dbedit);
    setTabOrder(teachtime_dbedit, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

void Teditteachrecord_form::buildChoiceList()
{
    // The five columns match the Person fields that showChoiceList writes per candidate: number,
    // name, phone, school, grade.
    DBGrid1 = named(new QTableWidget(0, 5, this), u"DBGrid1"_s);
    DBGrid1->setHorizontalHeaderLabels({u"编号"_s, u"姓名"_s, u"电话"_s, u"学校"_s, u"年级"_s});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->setFixedWidth(14);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid1->setToolTip(u"请双击选择一位"_s);
    // The grid starts at kNormalHeight, below the normal window, and is visible only while the
    // window is enlarged to kChoiceHeight.
    DBGrid1->setGeometry(kLabel1, kNormalHeight, kWidth - 2 * kLabel1, kChoiceHeight - kNormalHeight - 8);
    // Only the first four columns get widths; the fifth (年级) stretches to fill the rest.
    const int widths[] = {48, 72, 96, 120};
    for (int c = 0; c < 4; ++c)
        DBGrid1->setColumnWidth(c, widths[c]);
}

void Teditteachrecord_form::connectCommands()
{
    MessageService *messages = m_dm.Message1;
    // Wraps a member handler so the button or double-click runs it inside runCommand with
    // Message1.
    auto command = [this, messages](void (Teditteachrecord_form::*handler)()) {
        return [this, messages, handler] { runCommand(messages, [this, handler] { (this->*handler)(); }); };
    };
    connect(BitBtn1, &QPushButton::clicked, this, command(&Teditteachrecord_form::save));
    // close() on a shown dialog ends in done(), so this also discards the pending row.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);
    connect(teachtime_dbedit, &DBEdit::doubleClicked, this,
            command(&Teditteachrecord_form::chooseLessonTime));
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this,
            [this, messages](int row, int) { runCommand(messages, [this, row] { choosePartner(row); }); });
    for (DBComboBox *box : {stuname_dbcb, teachername_dbcb}) {
        // textEdited fires only for typing, not for setEditText, so names set by prepareSide or a
        // preset do not clear the partner.
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, box] { partnerNameEdited(box); });
        connect(box, &QComboBox::activated, this, [this, box] { partnerNameEdited(box); });
    }
}

void Teditteachrecord_form::setChoices(Tselecttime_form *lessonTimes)
{
    m_lessonTimes = lessonTimes;
}

// Called again on each showing by prepareSide to learn which side the editor is opened from.
void Teditteachrecord_form::setSideSource(TeachingSideSource side)
{
    m_sideSource = std::move(side);
}

// =============================================================================== modes

void Teditteachrecord_form::setnotreadonly()
{
    setRecordControlsChangeable(true);
}

void Teditteachrecord_form::setreadonly()
{
    setRecordControlsChangeable(false);
}

// The five choosers are disabled and get the view look when not changeable; the number and phone
// edits stay enabled and only become read-only.
void Teditteachrecord_form::setRecordControlsChangeable(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(stuname_dbcb), static_cast<QWidget *>(teachername_dbcb),
                       static_cast<QWidget *>(first_dbdtp), static_cast<QWidget *>(teachsubject_dbcb),
                       static_cast<QWidget *>(teachtime_dbedit)}) {
        w->setEnabled(on);
        setViewModeLook(w, !on);
    }
    teachnumber_dbedit->setReadOnly(!on);
    // The phone can be corrected by hand in add and change modes, also after a view.
    tel_dbedit->setReadOnly(!on);
}

// =============================================================================== showing, closing

void Teditteachrecord_form::showEvent(QShowEvent *e)
{
    // Spontaneous show events come from the window system (such as restoring a minimised window);
    // only the application's own showing centres the editor and prepares a side.
    if (!e->spontaneous()) {
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        runCommand(m_dm.Message1, [this] { prepareSide(); });
    }
    QDialog::showEvent(e);
}

TableCursor *Teditteachrecord_form::partnerRegister() const
{
    // From the students' side the partner is a teacher; any other side takes partners from the
    // student register.
    return m_side == TeachingSide::Students ? m_dm.tea_table : m_dm.stu_table;
}

DBComboBox *Teditteachrecord_form::partnerBox() const
{
    return m_side == TeachingSide::Students ? teachername_dbcb : stuname_dbcb;
}

void Teditteachrecord_form::prepareSide()
{
    // With no side source set, the editor works from the students' side.
    const TeachingSide side = m_sideSource ? m_sideSource() : TeachingSide::Students;
    // Any value other than Teachers is treated as Students, so the other methods only meet these
    // two.
    m_side = side == TeachingSide::Teachers ? TeachingSide::Teachers : TeachingSide::Students;
    // A grid or candidate list left from an earlier showing is dropped before the new side is set
    // up.
    showChoiceList(false);
    m_candidates.clear();
    // The subject list is rebuilt from the course register's 名称 column at every showing.
    refillItems(teachsubject_dbcb, lookupValues(m_dm.course_table, u"名称"_s));
    fillPartnerList();
    // The fixed person's present name, whatever copy the record holds.
    if (m_side == TeachingSide::Students)
        stuname_dbcb->setEditText(m_dm.stu_table->value(u"学生姓名"_s).toString());
    else
        teachername_dbcb->setEditText(m_dm.tea_table->value(u"姓名"_s).toString());
    tel_label->setText(m_side == TeachingSide::Students ? u"老师联系电话:"_s : u"学生联系电话:"_s);
    // The phone field edits whichever phone column belongs to the partner: the teacher's from the
    // students' side, the student's from the teachers' side.
    tel_dbedit->bind(m_dm.teachrecord_ds,
                     m_side == TeachingSide::Students ? u"老师联系电话"_s : u"学生联系电话"_s);
    // Stored partner first, then the preset one, so a preset given by the caller overrides what
    // the record holds.
    takeStoredPartner();
    takePresetPartner();
    // In view mode the box is disabled and keeps no focus.
    if (partnerBox()->isEnabled())
        partnerBox()->setFocus();
}

void Teditteachrecord_form::fillPartnerList()
{
    // Only the rows the partner's register holds now (a search in force narrows the list).
    if (m_side == TeachingSide::Students) {
        // Only the partner's list is filled; the fixed person's box gets an empty model.
        m_teacherNames->show(m_dm.tea_table, u"姓名"_s);
        m_studentNames->show(nullptr, {});
    } else {
        m_studentNames->show(m_dm.stu_table, u"学生姓名"_s);
        m_teacherNames->show(nullptr, {});
    }
    // A new list makes its first item current: the boxes show the record again.
    stuname_dbcb->bind(m_dm.teachrecord_ds, u"学生姓名"_s);
    teachername_dbcb->bind(m_dm.teachrecord_ds, u"老师姓名"_s);
    // The partner's register is left on its last row, as after walking it.
    TableCursor *partners = partnerRegister();
    // Moving to the last row is skipped when the partner register is closed or empty.
    if (partners->isOpen() && !partners->isEmpty())
        partners->last();
}

void Teditteachrecord_form::takeStoredPartner()
{
    // A record being changed or viewed is tied to its stored partner until the name is edited.
    const TableCursor *r = m_dm.teachrecord_table;
    Person p;
    // A new row (Insert state) or an empty cursor leaves p empty, so no stored partner is taken.
    if (r->state() != TableCursor::State::Insert && !r->isEmpty()) {
        // The prefix selects the partner's columns, e.g. 老师编号 and 老师联系电话 from the students' side.
        const QString prefix = m_side == TeachingSide::Students ? u"老师"_s : u"学生"_s;
        p.number = r->value(prefix + u"编号"_s).toString();
        p.name = r->value(m_side == TeachingSide::Students ? u"老师姓名"_s : u"学生姓名"_s).toString();
        p.phone = r->value(prefix + u"联系电话"_s).toString();
    }
    m_partner = p.found() ? p : Person{};
    // Setting the looked-up name to the stored name makes leaving the box unedited skip the
    // look-up.
    m_lookedUpName = m_partner.found() ? m_partner.name : QString();
}

void Teditteachrecord_form::takePresetPartner()
{
    // Taken once: the next showing looks up by name again.
    const Person p = std::exchange(m_preset, Person{});
    if (!p.found())
        return;
    // setEditText does not emit textEdited, so partnerNameEdited does not clear the partner just
    // set.
    partnerBox()->setEditText(p.name);
    setPartner(p);
    // Marks the name as already looked up, so leaving the box does not query it again.
    m_lookedUpName = p.name;
}

void Teditteachrecord_form::keyPressEvent(QKeyEvent *e)
{
    // Esc does not close the editor: closing throws away what was typed, so it takes "关闭".
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Teditteachrecord_form::done(int result)
{
    // Discarding runs through runCommand, and the grid is then hidden so the next showing starts
    // at normal size.
    runCommand(m_dm.Message1, [this] { m_editing.discard(); });
    showChoiceList(false); // a pending choice ends with the editor
    m_candidates.clear();
    QDialog::done(result);
}

// =============================================================================== the partner

bool Teditteachrecord_form::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the partner's name box (teachername_dbcbExit / stuname_dbcbExit); opening its
    // drop-down or switching to another window is not leaving it.
    if (event->type() == QEvent::FocusOut && watched == partnerBox()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && lookUpNeeded())
            runCommand(m_dm.Message1, [this] { lookUpPartner(); });
    }
    return QDialog::eventFilter(watched, event);
}

void Teditteachrecord_form::partnerNameEdited(DBComboBox *box)
{
    // Both name boxes are connected, but only edits in the partner's box reset the partner.
    if (box != partnerBox())
        return;
    // Another name: no partner until a look-up finds one.
    m_partner = {};
    m_lookedUpName.clear();
}

bool Teditteachrecord_form::lookUpNeeded() const
{
    // True for an enabled box whose text is not empty and differs from the last name looked up;
    // leaving the box twice with the same text queries once.
    const DBComboBox *box = partnerBox();
    return box->isEnabled() && !box->currentText().isEmpty() && box->currentText() != m_lookedUpName;
}

void Teditteachrecord_form::lookUpPartner()
{
    const QString name = partnerBox()->currentText();
    if (name.isEmpty())
        return;
    // Recorded before the query, so a name with no match is not looked up and reported again on
    // the next focus-out.
    m_lookedUpName = name;
    // The partner is a student when the editor is opened from the teachers' side.
    const bool students = m_side == TeachingSide::Teachers;
    // One query object serves both registers; it is closed and reopened with the name as a bound
    // parameter.
    SqlQuery *q = m_dm.tea_query;
    q->close();
    q->open(students ? u"select * from \"客户资料表\" where \"学生姓名\" = ?"_s
                     : u"select * from \"员工表\" where \"姓名\" = ?"_s,
            {name});
    m_candidates.clear();
    // Each matching row becomes a Person; the registers name the columns differently, e.g. student
    // phone 联系电话 and school 学校, teacher phone 现居电话 and school 院校.
    for (int row = 0; row < q->recordCount(); ++row)
        m_candidates << Person{q->valueAt(row, u"编号"_s).toString(),
                               q->valueAt(row, students ? u"学生姓名"_s : u"姓名"_s).toString(),
                               q->valueAt(row, students ? u"联系电话"_s : u"现居电话"_s).toString(),
                               q->valueAt(row, students ? u"学校"_s : u"院校"_s).toString(),
                               q->valueAt(row, u"年级"_s).toString()};
    const QString who = students ? u"学生"_s : u"老师"_s;
    // Three outcomes: no match reports and clears the partner, one match is taken at once, more
    // matches open the grid for a choice.
    if (m_candidates.isEmpty()) {
        showChoiceList(false);
        m_partner = {};
        m_dm.Message1->information(u"对不起!没有找到此"_s + who + u"的记录,请先添加其基本信息!"_s);
        setPartner({});
    } else if (m_candidates.size() == 1) {
        showChoiceList(false);
        setPartner(m_candidates.first());
    } else {
        setPartner({}); // no phone of an earlier partner while a choice is pending
        m_dm.Message1->messageBox(u"系统中发现有两个["_s + name + u"],请选择确认"_s + who + u"!"_s,
                                  MessageService::Kind::Warning, MessageService::Buttons::Ok);
        showChoiceList(true);
    }
}

void Teditteachrecord_form::showChoiceList(bool on)
{
    // m_choicePending is what readyToWrite and choosePartner check, and it is set here alongside
    // the grid's visibility.
    m_choicePending = on;
    if (on) {
        // Resetting to zero rows first drops the items of an earlier choice before the new rows
        // are made.
        DBGrid1->setRowCount(0);
        DBGrid1->setRowCount(int(m_candidates.size()));
        for (int row = 0; row < m_candidates.size(); ++row) {
            const Person &p = m_candidates.at(row);
            const QString cells[] = {p.number, p.name, p.phone, p.school, p.grade};
            for (int c = 0; c < 5; ++c)
                DBGrid1->setItem(row, c, new QTableWidgetItem(cells[c]));
        }
        // Only reached with at least two candidates from lookUpPartner, so row 0 exists.
        DBGrid1->setCurrentCell(0, 0);
    }
    DBGrid1->setVisible(on);
    // The window is fixed at the enlarged height only while the grid shows.
    setFixedSize(kWidth, on ? kChoiceHeight : kNormalHeight);
}

void Teditteachrecord_form::choosePartner(int row)
{
    // Ignores a double-click once the choice has ended or on a row outside the candidates.
    if (!m_choicePending || row < 0 || row >= m_candidates.size())
        return;
    setPartner(m_candidates.at(row));
    showChoiceList(false);
}

void Teditteachrecord_form::setPartner(const Person &p)
{
    m_partner = p;
    // The partner's phone goes into the phone field; an empty Person clears it.
    tel_dbedit->setText(p.phone);
}

void Teditteachrecord_form::chooseLessonTime()
{
    // Only when the time pop-up has been given and the field is changeable, so view mode does not
    // open it.
    if (m_lessonTimes && teachtime_dbedit->isEnabled())
        m_lessonTimes->showFor(timeCaller::teachingRecord, teachtime_dbedit);
}

// =============================================================================== saving

RecordEditing::Steps Teditteachrecord_form::savingSteps()
{
    // Built while m_editing is being constructed; the lambdas only capture this and run later,
    // during a save.
    RecordEditing::Steps steps;
    steps.requiredPresent = [this] { return readyToWrite(); };
    steps.finish = [this] { accept(); };
    return steps;
}

void Teditteachrecord_form::save()
{
    // Saving straight from the partner's box (Alt+S does not leave it) looks the name up first.
    if (lookUpNeeded())
        lookUpPartner();
    // Saved as a change in every mode: a teaching record takes no number from a counter, and
    // the list's filter stays in force.
    m_editing.save(false, false);
}

// Checks run in order and the first failure reports and stops the save; tied columns are written
// only after every check passes.
bool Teditteachrecord_form::readyToWrite()
{
    const QString who = m_side == TeachingSide::Students ? u"老师"_s : u"学生"_s;
    MessageService *m = m_dm.Message1;
    if (m_choicePending) {
        m->messageBox(u"请选择"_s + who + u"!"_s, MessageService::Kind::Error, MessageService::Buttons::Ok);
        return false;
    }
    // An empty phone counts as no partner even when one was found.
    if (!m_partner.found() || tel_dbedit->text().isEmpty()) {
        m->messageBox(u"没有找到此"_s + who + u",请添加!"_s, MessageService::Kind::Error,
                      MessageService::Buttons::Ok);
        return false;
    }
    if (teachnumber_dbedit->text().isEmpty() || teachsubject_dbcb->currentText().isEmpty() ||
        teachtime_dbedit->text().isEmpty()) {
        m->information(u"请将信息填写完整!"_s);
        return false;
    }
    writeTiedColumns();
    // Clashes are checked last because the terms are read back from the cursor after
    // writeTiedColumns.
    return clashesAccepted();
}

bool Teditteachrecord_form::clashesAccepted()
{
    // The record as it is about to be saved, against the other records of its teacher and student.
    const TableCursor *r = m_dm.teachrecord_table;
    auto text = [r](const QString &column) { return r->value(column).toString(); };
    const lessons::RecordTerms terms{{r->currentKey(), text(u"授课科目"_s), text(u"学生编号"_s),
                                      text(u"学生姓名"_s), text(u"老师编号"_s), text(u"老师姓名"_s)},
                                     text(u"授课时间"_s),
                                     first_dbdtp->date(),
                                     text(u"授课次数"_s).toLongLong()};
    const QList<lessons::Clash> clashes = lessons::clashesWith(m_dm.jiajiao_adoc(), terms);
    // The record is saved when there is no clash or when the question is answered Yes.
    return clashes.isEmpty() ||
           m_dm.Message1->question(lessons::clashQuestion(clashes, terms.names)) == MessageService::Yes;
}

// The fixed person's number, phone and name are copied from its register's current row; the
// partner's number comes from m_partner and its phone from the field, which may have been
// corrected by hand.
void Teditteachrecord_form::writeTiedColumns()
{
    TableCursor *r = m_dm.teachrecord_table;
    const QString phone = tel_dbedit->text();
    if (m_side == TeachingSide::Students) {
        const TableCursor *s = m_dm.stu_table;
        r->setValue(u"学生编号"_s, textOrNull(s->value(u"编号"_s).toString()));
        r->setValue(u"学生联系电话"_s, textOrNull(s->value(u"联系电话"_s).toString()));
        r->setValue(u"老师编号"_s, m_partner.number);
        r->setValue(u"学生姓名"_s, textOrNull(s->value(u"学生姓名"_s).toString()));
        r->setValue(u"老师联系电话"_s, phone);
    } else {
        const TableCursor *t = m_dm.tea_table;
        r->setValue(u"老师编号"_s, textOrNull(t->value(u"编号"_s).toString()));
        // The teacher register keeps the phone in 现居电话, which fills the record's 老师联系电话.
        r->setValue(u"老师联系电话"_s, textOrNull(t->value(u"现居电话"_s).toString()));
        r->setValue(u"学生编号"_s, m_partner.number);
        r->setValue(u"老师姓名"_s, textOrNull(t->value(u"姓名"_s).toString()));
        r->setValue(u"学生联系电话"_s, phone);
    }
    // The first-lesson date is stored as yyyy-MM-dd text, or as no value when the picker's date is
    // invalid.
    r->setValue(u"首次时间"_s, dayText(first_dbdtp->date()));
}

} // namespace tavimor
