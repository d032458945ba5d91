/*
 * A modal dialog that ranks partners for the person currently selected in the data module:
 * teachers for a student, or students for a teacher. prepare(side) must run before the dialog is
 * shown; it sets the side, ranks, describes the person and fills the grid. Selecting a row reads
 * that partner's register row into the detail grid. The add button filters the teaching-record
 * cursor to the person, creates a record through the set records form, then ranks again and
 * selects the same partner. Both actions are run through runCommand with the data module's message
 * service.
 */
#include "match_form.h"

#include "command.h"
#include "sqldialect.h"
#include "statements.h"
#include "dm.h"
#include "filterexpression.h"
#include "look.h"
#include "schema.h"
#include "teachrecord_form.h"
#include "valueformat.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// The order must match the header titles in createControls and the cells in fillRow; ColumnCount
// sizes the cell array.
enum Column { Number, Name, Points, Subjects, Overlap, Target, Load, Note, ColumnCount };

QString duration(int minutes)
{
    // Example: 90 gives "1小时30分" and 120 gives "2小时".
    if (minutes <= 0)
        return u"0"_s;
    const int h = minutes / 60, m = minutes % 60;
    QString text;
    if (h > 0)
        text += QString::number(h) + u"小时"_s;
    if (m > 0)
        text += QString::number(m) + u"分"_s;
    return text;
}

QString overlapText(const MatchScore &s)
{
    // Without wanted minutes there is no ratio, so a note is shown instead of "x / 0".
    if (s.wantedMinutes == 0)
        return u"学生未填时间"_s;
    return duration(s.overlap) + u" / "_s + duration(s.wantedMinutes);
}

QString fitText(TargetFit fit)
{
    switch (fit) {
    case TargetFit::Fits:
        return u"合适"_s;
    case TargetFit::Misfit:
        return u"不合适"_s;
    case TargetFit::Unknown:
        break;
    }
    // Unknown falls through to this text, as does any value the switch does not list.
    return u"无法判断"_s;
}



QTableWidget *readOnlyTable(QWidget *parent, const QString &name, const QStringList &titles)
{
    // Rows are added later. Cells cannot be edited, one whole row is selected at a time, and the
    // last column stretches.
    auto *t = new QTableWidget(0, int(titles.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

} // namespace

Tmatch_form::Tmatch_form(TDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dm(dm)
{
    setObjectName(u"match_form"_s);
    setWindowTitle(u"匹配老师"_s);
    setFont(songFont(9));
    setModal(true);
    createControls();
    layOutControls();
    MessageService *messages = dm.Message1;
    connect(candidates_grid, &QTableWidget::itemSelectionChanged, this,
            [this, messages] { runCommand(messages, [this] { showCandidate(); }); });
    connect(addrecord_button, &QPushButton::clicked, this,
            [this, messages] { runCommand(messages, [this] { addRecord(); }); });
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);
    resize(1060, 560);
}

void Tmatch_form::createControls()
{
    person_label = new QLabel(this);
    person_label->setObjectName(u"person_label"_s);
    person_label->setWordWrap(true);
    // Register text is shown as plain text, never read as rich text.
    person_label->setTextFormat(Qt::PlainText);
    candidates_grid = readOnlyTable(
        this, u"candidates_grid"_s,
        {u"编号"_s, u"姓名"_s, u"匹配度"_s, u"科目"_s, u"时间重叠"_s, u"对象"_s, u"已带学生"_s, u"说明"_s});
    // Seven widths cover the columns before Note; Note, being last, stretches.
    const int widths[] = {52, 70, 56, 48, 130, 62, 62};
    for (int c = 0; c < Note; ++c)
        candidates_grid->setColumnWidth(c, widths[c]);
    candidates_grid->setToolTip(u"匹配度满分100：科目50，时间重叠30，对象20"_s);
    detail_grid = readOnlyTable(this, u"detail_grid"_s, {u"项目"_s, u"内容"_s});
    detail_grid->setSelectionMode(QAbstractItemView::NoSelection);
    detail_grid->setWordWrap(true);
    detail_grid->setColumnWidth(0, 96);
    detail_grid->verticalHeader()->hide();
    addrecord_button = new QPushButton(u"建立授课记录"_s, this);
    addrecord_button->setObjectName(u"addrecord_button"_s);
    close_button = new QPushButton(u"&C关闭"_s, this);
    close_button->setObjectName(u"close_button"_s);
    // autoDefault is off, so Enter in the grid does not press a button.
    for (QPushButton *b : {addrecord_button, close_button})
        b->setAutoDefault(false);
}

void Tmatch_form::layOutControls()
{
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(candidates_grid);
    split->addWidget(detail_grid);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(addrecord_button);
    buttons->addWidget(close_button);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->addWidget(person_label);
    v->addWidget(split, 1);
    v->addLayout(buttons);
}

void Tmatch_form::setTeachingRecords(Tteachrecord_form *records)
{
    // addRecord checks this pointer and only prompts for a choice while it is null.
    m_records = records;
}

void Tmatch_form::showEvent(QShowEvent *e)
{
    // Only shows the program asks for are centred on the current screen, so a show from the window
    // system does not move the dialog.
    if (!e->spontaneous())
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(e);
}

// =============================================================================== ranking

void Tmatch_form::prepare(TeachingSide side)
{
    // rank must run before describePerson, which reads m_unreadOwnTimes, and before
    // fillCandidates, which reads m_candidates.
    m_side = side;
    setWindowTitle(studentSide() ? u"匹配老师"_s : u"匹配学生"_s);
    candidates_grid->horizontalHeaderItem(Load)->setText(studentSide() ? u"已带学生"_s : u"授课记录"_s);
    rank();
    describePerson();
    fillCandidates();
}

void Tmatch_form::rank()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        // The cursor is restored in a destructor, so it also comes back when ranking throws
        // DatabaseError.
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const QSqlDatabase db = m_dm.jiajiao_adoc();
    if (studentSide()) {
        const TableCursor *s = m_dm.stu_table;
        // Built from the current row of the student cursor, with kShown as the limit.
        const StudentWish wish{s->value(u"编号"_s).toString(), s->value(u"学生姓名"_s).toString(),
                               s->value(u"辅导科目"_s).toString(), s->value(u"辅导时间"_s).toString(),
                               s->value(u"年级"_s).toString()};
        // The person's own unread time pieces are kept for the label shown by describePerson.
        m_unreadOwnTimes = readTimeSlots(wish.times).unread;
        m_candidates = rankTeachers(db, wish, kShown);
    } else {
        const TableCursor *t = m_dm.tea_table;
        const TeacherOffer offer{t->value(u"编号"_s).toString(), t->value(u"姓名"_s).toString(),
                                 t->value(u"擅长科目"_s).toString(), t->value(u"可教学时间"_s).toString(),
                                 t->value(u"可以教授的对象"_s).toString()};
        m_unreadOwnTimes = readTimeSlots(offer.times).unread;
        m_candidates = rankStudents(db, offer, kShown);
    }
}

void Tmatch_form::describePerson()
{
    QString text;
    if (studentSide()) {
        const TableCursor *s = m_dm.stu_table;
        // Multi-line time text is joined with "；" so that it reads as one line.
        text = u"学生："_s + s->value(u"学生姓名"_s).toString() + u"（"_s + s->value(u"年级"_s).toString() +
               u"）   辅导科目："_s + s->value(u"辅导科目"_s).toString() + u"   辅导时间："_s +
               s->value(u"辅导时间"_s).toString().split(u'\n').join(u"；"_s);
    } else {
        const TableCursor *t = m_dm.tea_table;
        text = u"老师："_s + t->value(u"姓名"_s).toString() + u"   擅长科目："_s +
               t->value(u"擅长科目"_s).toString() + u"   教授对象："_s +
               t->value(u"可以教授的对象"_s).toString().split(u'\n').join(u"、"_s) + u"   可教学时间："_s +
               t->value(u"可教学时间"_s).toString().split(u'\n').join(u"；"_s);
    }
    // This tells the user that those pieces added no overlap to any candidate.
    if (!m_unreadOwnTimes.isEmpty())
        text += u"\n无法识别的时间（未计入重叠）："_s + m_unreadOwnTimes.join(u"；"_s);
    person_label->setText(text);
}

void Tmatch_form::fillCandidates()
{
    // Old items are cleared before the count changes.
    candidates_grid->clearContents();
    candidates_grid->setRowCount(int(m_candidates.size()));
    for (int row = 0; row < m_candidates.size(); ++row)
        fillRow(row, m_candidates.at(row));
    // The detail grid is emptied here. Selecting row 0 then raises itemSelectionChanged, and
    // showCandidate refills it.
    detail_grid->setRowCount(0);
    addrecord_button->setEnabled(!m_candidates.isEmpty());
    if (!m_candidates.isEmpty())
        candidates_grid->selectRow(0);
}

void Tmatch_form::fillRow(int row, const MatchCandidate &c)
{
    const MatchScore &s = c.score;
    QStringList notes;
    // The wording depends on which side the dialog serves.
    if (s.alreadyTeaching)
        notes << (studentSide() ? u"已在教此学生"_s : u"已由此老师授课"_s);
    if (!s.unreadTimes.isEmpty())
        notes << u"时间无法识别："_s + s.unreadTimes.join(u"；"_s);
    // The cells follow the Column order; points are rounded for display.
    const QString cells[ColumnCount] = {c.number,
                                        c.name,
                                        QString::number(qRound(s.points())),
                                        QString::number(s.subjectsCovered) + u"/"_s +
                                            QString::number(s.subjectsWanted),
                                        overlapText(s),
                                        fitText(s.fit),
                                        QString::number(s.load),
                                        notes.join(u"，"_s)};
    for (int col = 0; col < ColumnCount; ++col) {
        auto *item = new QTableWidgetItem(cells[col]);
        if (col != Name && col != Note && col != Overlap)
            item->setTextAlignment(Qt::AlignCenter);
        // Rows of an existing pairing are tinted so that they stand out.
        if (s.alreadyTeaching)
            item->setBackground(QColor(255, 244, 204));
        candidates_grid->setItem(row, col, item);
    }
}

// =============================================================================== the selected one

QVariantMap Tmatch_form::readPartner(qint64 key) const
{
    // The partner lives in the other register: 员工表 for a student, 客户资料表 for a teacher.
    const QString table = studentSide() ? u"员工表"_s : u"客户资料表"_s;
    QSqlQuery q = execute(m_dm.jiajiao_adoc(),
                          u"SELECT * FROM "_s + SqlDialect::quote(table) + u" WHERE "_s +
                              SqlDialect::quote(QString::fromLatin1(kKeyColumn)) + u" = ?"_s,
                          {key});
    QVariantMap values;
    // A key with no row gives an empty map, and every detail value is then empty.
    if (!q.next())
        return values;
    const QSqlRecord r = q.record();
    // Values are keyed by field name so that showCandidate and addRecord can pick columns by name.
    for (int i = 0; i < r.count(); ++i)
        values.insert(r.fieldName(i), r.value(i));
    return values;
}

void Tmatch_form::showCandidate()
{
    // Cleared first, so a selection outside the list leaves the grid empty.
    detail_grid->setRowCount(0);
    const int row = candidates_grid->currentRow();
    if (row < 0 || row >= m_candidates.size())
        return;
    // The register's own columns in their stored order (the hidden key and version are not shown).
    const TableDef &table = tableDef(studentSide() ? u"员工表"_s : u"客户资料表"_s);
    // The partner's row is read fresh by key, not taken from the ranking data.
    const QVariantMap values = readPartner(m_candidates.at(row).key);
    detail_grid->setRowCount(int(table.columns.size()));
    for (int i = 0; i < table.columns.size(); ++i) {
        const ColumnDef &column = table.columns.at(i);
        detail_grid->setItem(i, 0, new QTableWidgetItem(column.name));
        // A column missing from the row is passed to valueText as an invalid QVariant.
        detail_grid->setItem(i, 1, new QTableWidgetItem(valueText(column.kind, values.value(column.name))));
    }
    detail_grid->resizeRowsToContents();
}

void Tmatch_form::addRecord()
{
    const int row = candidates_grid->currentRow();
    if (!m_records || row < 0 || row >= m_candidates.size()) {
        m_dm.Message1->information(studentSide() ? u"请先选择一位老师!"_s : u"请先选择一位学生!"_s);
        return;
    }
    // Copied, because rank below replaces m_candidates.
    const MatchCandidate chosen = m_candidates.at(row);
    const QVariantMap partner = readPartner(chosen.key);
    // The records of the current person, as the main window opens them.
    const TableCursor *own = studentSide() ? m_dm.stu_table : m_dm.tea_table;
    TableCursor *records = m_dm.teachrecord_table;
    records->setFilter((studentSide() ? u"学生编号="_s : u"老师编号="_s) +
                       FilterExpression::quoted(own->value(u"编号"_s).toString()));
    records->setFiltered(true);
    if (!records->isOpen())
        records->open();
    // The phone column differs between the two registers: 现居电话 for a student partner, 联系电话 for a
    // teacher.
    m_records->addRecordWith(chosen.number, chosen.name,
                             partner.value(studentSide() ? u"现居电话"_s : u"联系电话"_s).toString());
    // The loads and marks change with a new record.
    rank();
    fillCandidates();
    // The chosen partner is found again by number. If it has left the list, row 0 stays selected
    // from fillCandidates.
    for (int r = 0; r < m_candidates.size(); ++r)
        if (m_candidates.at(r).number == chosen.number)
            candidates_grid->selectRow(r);
}

} // namespace tavimor
