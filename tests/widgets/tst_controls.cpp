// The data-aware controls over a real data module: what they show, what they write and when.
#include "dbcontrols.h"
#include "fieldlook.h"
#include "dbgrid.h"
#include "fixture.h"
#include "look.h"

#include "schema.h"
#include "sqldialect.h"
#include "errors.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QRadioButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using tavimor::TableCursor;
using namespace tavimor;
using namespace tavimor::test;

namespace {

// The combo list used by the tests. "初二" is the item after the base student's "初一", so one Down
// arrow selects it. "高三" is not in the list, so typing it tests free text.
const QStringList kGrades{u"初一"_s, u"初二"_s, u"高一"_s};

// The student every case starts from (the cursor stands on it, browsing).
QVariantMap baseStudent()
{
    // 费用 10.0 is shown as ￥10.00, which is six characters. This is why the currency rows type six
    // backspaces to empty the field, or five to keep the ￥ sign.
    return {{u"编号"_s, u"7"_s},
            {u"学生姓名"_s, u"张三"_s},
            {u"性别"_s, u"男"_s},
            {u"年级"_s, u"初一"_s},
            {u"辅导时间"_s, u"周一"_s},
            {u"费用"_s, 10.0},
            {u"登记日期"_s, QDate(2024, 3, 5)},
            {u"联系电话"_s, u"123"_s}};
}

// A control of the given kind bound to stu_ds.column. Kinds: edit, digits, combo, memo,
// currency, radio, date, datetick.
QWidget *makeControl(const QString &kind, DataLink *link, const QString &column)
{
    // The "check" kind is also handled. The widget has no parent, so callers own it, and the tests
    // wrap it in std::unique_ptr.
    QWidget *w = nullptr;
    if (kind == u"edit"_s || kind == u"digits"_s) {
        auto *e = new DBEdit;
        // The filter is the only difference between "digits" and "edit". From "4a-5 六6" only 4, 5
        // and 6 get through, so 123 becomes 123456.
        if (kind == u"digits"_s)
            DigitsOnlyFilter::install(e);
        e->bind(link, column);
        w = e;
    } else if (kind == u"combo"_s) {
        auto *c = new DBComboBox;
        // Items are filled before binding here; comboKeepsValueWhenListIsFilled covers filling the
        // list afterwards.
        c->addItems(kGrades);
        c->bind(link, column);
        w = c;
    } else if (kind == u"memo"_s) {
        auto *m = new DBMemo;
        m->bind(link, column);
        w = m;
    } else if (kind == u"currency"_s) {
        auto *c = new DBCurrencyEdit;
        c->bind(link, column);
        w = c;
    } else if (kind == u"radio"_s) {
        auto *r = new DBRadioGroup;
        // The order sets the indexes: 男 is 0 and 女 is 1. So input "1" clicks 女, and shown gives
        // "1:女".
        r->setItems({u"男"_s, u"女"_s});
        r->setColumns(2);
        r->bind(link, column);
        w = r;
    } else if (kind == u"date"_s || kind == u"datetick"_s) {
        auto *d = new DBDatePicker;
        // With the tick box shown, an unticked box stands for a null date, which shown reports as
        // "☐|-".
        d->setShowCheckBox(kind == u"datetick"_s);
        d->bind(link, column);
        w = d;
    } else if (kind == u"check"_s) {
        auto *c = new DBCheckBox(u"添加"_s);
        c->bind(link, column);
        w = c;
    }
    Q_ASSERT(w);
    // A fixed size gives the fixed click points used by act, such as x 6 at half height, a place
    // inside the control even though it is never shown.
    w->resize(200, 60);
    return w;
}

// What the control shows, as text.
QString shown(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    if (auto *r = qobject_cast<DBRadioGroup *>(w))
        return QString::number(r->itemIndex()) + u':' + r->itemText();
    if (auto *d = qobject_cast<DBDatePicker *>(w)) {
        // [tick] day | what the field shows ("-" when greyed)
        const QString tick = d->showCheckBox() ? (d->isChecked() ? u"☑"_s : u"☐"_s) : QString();
        // For example, a ticked picker on 2023-01-02 gives "☑2023-01-02|2023-01-02". A null date
        // on a plain picker gives "| ": the invalid date's ISO string is empty and the edit shows
        // a blank.
        return tick + d->date().toString(Qt::ISODate) + u'|' +
               (d->dateEdit()->isEnabled() ? d->dateEdit()->text() : u"-"_s);
    }
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->isChecked() ? u"checked"_s : u"unchecked"_s;
    return {};
}

// What a user does to the control. Text controls: the keys of `input` typed. combo with
// input "down": one Down arrow (chooses the next item). radio: clicks the item numbered
// input. date: Up on the day section. datetick: clicks the tick box. check: clicks it.
void act(const QString &kind, QWidget *w, const QString &input)
{
    // Only the input "down" is a key press. Other combo inputs fall through to typing at the end.
    if (kind == u"combo"_s && input == u"down"_s) {
        QTest::keyClick(w, Qt::Key_Down);
    } else if (kind == u"radio"_s) {
        // Finds the button whose text is the item at the given index and clicks it near its left
        // edge, where the indicator sits.
        const auto buttons = w->findChildren<QRadioButton *>();
        for (QRadioButton *b : buttons)
            if (b->text() == static_cast<DBRadioGroup *>(w)->items().at(input.toInt()))
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    } else if (kind == u"date"_s) {
        QDateEdit *e = static_cast<DBDatePicker *>(w)->dateEdit();
        // Up on the day section adds one day, so the base 2024-03-05 becomes 2024-03-06.
        e->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(e, Qt::Key_Up);
    } else if (kind == u"datetick"_s) {
        QCheckBox *c = static_cast<DBDatePicker *>(w)->checkBox();
        // The base student has a date, so the box starts ticked and this click unticks it, which
        // nulls the date.
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2));
    } else if (kind == u"check"_s) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    } else {
        QWidget *target = w;
        // A plain text edit takes its key events through its viewport, so the keys are sent there.
        if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            target = m->viewport();
        typeText(target, input);
    }
}

// Widgets that match no branch are left as they are.
void setReadOnly(QWidget *w, bool on)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(on);
    else if (auto *c = qobject_cast<DBComboBox *>(w))
        c->setReadOnly(on);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setReadOnly(on);
    else if (auto *r = qobject_cast<DBRadioGroup *>(w))
        r->setReadOnly(on);
    else if (auto *d = qobject_cast<DBDatePicker *>(w))
        d->setReadOnly(on);
    else if (auto *c = qobject_cast<DBCheckBox *>(w))
        c->setReadOnly(on);
}

} // namespace

// Each case gets a new Fixture in init and drops it in cleanup, so no row or state change carries
// over from one case to the next.
class TestControls : public QObject
{
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void init()
    {
        f = std::make_unique<Fixture>();
        f->addStudent(baseStudent());
        // Every case relies on the cursor browsing on student 7 after this post.
        QCOMPARE(f->dm->stu_table->state(), TableCursor::State::Browse);
    }
    void cleanup() { f.reset(); }

    void userEditIsWrittenAndPosted_data();
    void userEditIsWrittenAndPosted();
    // The same table is reused by the next two tests. They fetch kind, column and input but not
    // expected.
    void cancelRestoresShownValue_data() { userEditIsWrittenAndPosted_data(); }
    void cancelRestoresShownValue();
    void readOnlyControlNeverWrites_data() { userEditIsWrittenAndPosted_data(); }
    void readOnlyControlNeverWrites();
    void programSetterWritesOnlyInEditStates_data();
    void programSetterWritesOnlyInEditStates();
    void showsCurrentRow_data();
    void showsCurrentRow();
    void followsCursorAndOtherControls();
    void comboKeepsValueWhenListIsFilled();
    void typingIntoEmptyCursorIsTakenBack();
    void checkBoxWritesYesNo();
    void unboundControlsArePlain();
    void doubleClickSignals();
    void unknownColumnIsRefused();
    void demoFormLaysOutEveryControl();
};

void TestControls::userEditIsWrittenAndPosted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QVariant>("expected");

    // Typed text lands after the existing name. Two backspaces erase 张三, and the emptied field is
    // written as null, not as an empty string.
    QTest::newRow("edit appends") << u"edit"_s << u"学生姓名"_s << u"丰"_s << QVariant(u"张三丰"_s);
    QTest::newRow("edit cleared is null") << u"edit"_s << u"学生姓名"_s << u"\b\b"_s << QVariant();
    QTest::newRow("digits edit keeps digits") << u"digits"_s << u"联系电话"_s << u"4a-5 六6"_s
                                              << QVariant(u"123456"_s);
    // Two backspaces remove 初一 before 高三, a value that is not in the list, is typed.
    QTest::newRow("combo typed") << u"combo"_s << u"年级"_s << u"\b\b高三"_s << QVariant(u"高三"_s);
    QTest::newRow("combo chosen") << u"combo"_s << u"年级"_s << u"down"_s << QVariant(u"初二"_s);
    // Text typed into the memo lands before the existing text, which gives 周六周一.
    QTest::newRow("memo typed") << u"memo"_s << u"辅导时间"_s << u"周六"_s << QVariant(u"周六周一"_s);
    // Six backspaces clear ￥10.00. Five keep the ￥ sign, so "7" still reads as 7.0.
    QTest::newRow("currency plain number") << u"currency"_s << u"费用"_s << u"\b\b\b\b\b\b88.5"_s << QVariant(88.5);
    QTest::newRow("currency with yuan sign") << u"currency"_s << u"费用"_s << u"\b\b\b\b\b7"_s << QVariant(7.0);
    QTest::newRow("currency zero") << u"currency"_s << u"费用"_s << u"\b\b\b\b\b0"_s << QVariant(0.0);
    // Seventeen digits are typed but only fifteen are taken, which gives 123456789012345.
    QTest::newRow("currency stops at fifteen digits")
        << u"currency"_s << u"费用"_s << u"\b\b\b\b\b\b12345678901234567"_s << QVariant(123456789012345.0);
    // Unlike the zero row, an emptied field is stored as null.
    QTest::newRow("currency emptied is null") << u"currency"_s << u"费用"_s << u"\b\b\b\b\b\b"_s << QVariant();
    QTest::newRow("radio stores item text") << u"radio"_s << u"性别"_s << u"1"_s << QVariant(u"女"_s);
    QTest::newRow("date picker writes the day") << u"date"_s << u"登记日期"_s << QString()
                                                << QVariant(QDate(2024, 3, 6));
    // Clicking the tick box on a dated row makes the column null.
    QTest::newRow("unticked date is null") << u"datetick"_s << u"登记日期"_s << QString() << QVariant();
}

void TestControls::userEditIsWrittenAndPosted()
{
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QString, input);
    QFETCH(QVariant, expected);
    TableCursor *c = f->dm->stu_table;
    // stu_ds is the link the controls bind to. Changes show up on stu_table, the cursor under it.
    std::unique_ptr<QWidget> w(makeControl(kind, f->dm->stu_ds, column));

    act(kind, w.get(), input);

    // A user change on a browsing cursor starts edit state by itself, and the value is in the
    // cursor before any post.
    QCOMPARE(c->state(), TableCursor::State::Edit); // auto-edit
    QCOMPARE(c->value(column), expected);
    c->post();
    // The value survives the round trip through storage and stays the same on the cursor after the
    // post, including null and the fifteen-digit amount.
    QCOMPARE(f->stored(u"7"_s, column), expected);
    QCOMPARE(c->value(column), expected);
}

void TestControls::cancelRestoresShownValue()
{
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QString, input);
    TableCursor *c = f->dm->stu_table;
    std::unique_ptr<QWidget> w(makeControl(kind, f->dm->stu_ds, column));
    const QString before = shown(w.get());
    const QVariant storedBefore = f->stored(u"7"_s, column);

    act(kind, w.get(), input);
    // Checks that the action changed the display; otherwise restoring it after cancel would prove
    // nothing.
    QVERIFY(shown(w.get()) != before);
    // Cancel drops the pending change, and the control must show the row's value again.
    c->cancel();

    QCOMPARE(c->state(), TableCursor::State::Browse);
    QCOMPARE(shown(w.get()), before);
    QCOMPARE(f->stored(u"7"_s, column), storedBefore);
}

void TestControls::readOnlyControlNeverWrites()
{
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QString, input);
    TableCursor *c = f->dm->stu_table;
    std::unique_ptr<QWidget> w(makeControl(kind, f->dm->stu_ds, column));
    // Read-only is set before any user action.
    setReadOnly(w.get(), true);
    const QString before = shown(w.get());
    const QVariant value = c->value(column);

    act(kind, w.get(), input);
    // A read-only control must not start auto-edit.
    QCOMPARE(c->state(), TableCursor::State::Browse);
    QCOMPARE(shown(w.get()), before);

    // Not even in edit state.
    c->edit();
    // Even with the cursor already in edit state, the action changes neither the value nor the
    // modified flag.
    act(kind, w.get(), input);
    QCOMPARE(c->value(column), value);
    QVERIFY(!c->isModified());
    QCOMPARE(shown(w.get()), before);
}

// Columns of the tables that put a value into a control and look at what it shows.
static void addShownValueColumns()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expectedShown");
}

// Every value differs from the base student, which the test checks first, so a write can be told
// apart from no write.
void TestControls::programSetterWritesOnlyInEditStates_data()
{
    addShownValueColumns();

    QTest::newRow("edit setText") << u"edit"_s << u"学生姓名"_s << QVariant(u"李四"_s) << u"李四"_s;
    QTest::newRow("combo setEditText") << u"combo"_s << u"年级"_s << QVariant(u"高一"_s) << u"高一"_s;
    QTest::newRow("memo setPlainText") << u"memo"_s << u"辅导时间"_s << QVariant(u"周六\n周日"_s) << u"周六\n周日"_s;
    QTest::newRow("radio setItemIndex") << u"radio"_s << u"性别"_s << QVariant(u"女"_s) << u"1:女"_s;
    QTest::newRow("date setDate") << u"date"_s << u"登记日期"_s << QVariant(QDate(2025, 1, 31))
                                  << u"2025-01-31|2025-01-31"_s;
    // Setting a null date on a ticked picker unticks it and greys the field.
    QTest::newRow("ticked date setDate(null)") << u"datetick"_s << u"登记日期"_s << QVariant() << u"☐|-"_s;
    // Zero and null are shown differently: ￥0.00 against an empty field.
    QTest::newRow("currency zero") << u"currency"_s << u"费用"_s << QVariant(0.0) << u"￥0.00"_s;
    QTest::newRow("currency null") << u"currency"_s << u"费用"_s << QVariant() << QString();
}

// Uses each control's own setter, as application code would, instead of keys or clicks. For the
// radio group the text is turned into an index; a text not in the list gives -1.
static void setByProgram(const QString &kind, QWidget *w, const QVariant &value)
{
    if (kind == u"edit"_s)
        static_cast<DBEdit *>(w)->setText(value.toString());
    else if (kind == u"combo"_s)
        static_cast<DBComboBox *>(w)->setEditText(value.toString());
    else if (kind == u"memo"_s)
        static_cast<DBMemo *>(w)->setPlainText(value.toString());
    else if (kind == u"radio"_s)
        static_cast<DBRadioGroup *>(w)->setItemIndex(int(static_cast<DBRadioGroup *>(w)->items().indexOf(value.toString())));
    else if (kind == u"date"_s || kind == u"datetick"_s)
        static_cast<DBDatePicker *>(w)->setDate(value.toDate());
    else if (kind == u"currency"_s)
        static_cast<DBCurrencyEdit *>(w)->setAmount(value);
}

void TestControls::programSetterWritesOnlyInEditStates()
{
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, expectedShown);
    TableCursor *c = f->dm->stu_table;
    std::unique_ptr<QWidget> w(makeControl(kind, f->dm->stu_ds, column));
    const QVariant before = c->value(column);
    // The test relies on the value and the current one being different.
    QVERIFY(before != value);

    // Browsing: shown, not written, no edit state.
    setByProgram(kind, w.get(), value);
    QCOMPARE(shown(w.get()), expectedShown);
    QCOMPARE(c->state(), TableCursor::State::Browse);
    QCOMPARE(c->value(column), before);

    // A new row (the editors set today's date this way in add mode).
    c->append();
    c->setValue(u"编号"_s, u"8"_s);
    setByProgram(kind, w.get(), value);
    QCOMPARE(c->value(column), value);
    c->post();
    // Row 8 is read back from storage to confirm the post carried the value.
    QCOMPARE(f->stored(u"8"_s, column), value);
    QCOMPARE(shown(w.get()), expectedShown);

    // A row being changed; a read-only control leaves it alone.
    c->edit();
    setReadOnly(w.get(), true);
    setByProgram(kind, w.get(), before);
    QCOMPARE(c->value(column), value);
    setReadOnly(w.get(), false);
    setByProgram(kind, w.get(), before);
    QCOMPARE(c->value(column), before);
    c->post();
    QCOMPARE(f->stored(u"8"_s, column), before);
}

void TestControls::showsCurrentRow_data()
{
    addShownValueColumns();

    // An unknown text and a null both leave no item chosen, so both show "-1:".
    QTest::newRow("radio known text") << u"radio"_s << u"性别"_s << QVariant(u"女"_s) << u"1:女"_s;
    QTest::newRow("radio unknown text") << u"radio"_s << u"性别"_s << QVariant(u"未知"_s) << u"-1:"_s;
    QTest::newRow("radio null") << u"radio"_s << u"性别"_s << QVariant() << u"-1:"_s;
    QTest::newRow("currency zero") << u"currency"_s << u"费用"_s << QVariant(0.0) << u"￥0.00"_s;
    QTest::newRow("currency null") << u"currency"_s << u"费用"_s << QVariant() << QString();
    QTest::newRow("currency amount") << u"currency"_s << u"费用"_s << QVariant(1234.5) << u"￥1234.50"_s;
    // The minus sign goes before the ￥ sign.
    QTest::newRow("currency negative") << u"currency"_s << u"费用"_s << QVariant(-5.0) << u"-￥5.00"_s;
    QTest::newRow("date") << u"date"_s << u"登记日期"_s << QVariant(QDate(2023, 12, 31)) << u"2023-12-31|2023-12-31"_s;
    // A null date on a plain picker shows a blank field and no day.
    QTest::newRow("null date is blank") << u"date"_s << u"登记日期"_s << QVariant() << u"| "_s;
    QTest::newRow("ticked date") << u"datetick"_s << u"登记日期"_s << QVariant(QDate(2023, 1, 2))
                                 << u"☑2023-01-02|2023-01-02"_s;
    QTest::newRow("combo text not in list") << u"combo"_s << u"年级"_s << QVariant(u"大一"_s) << u"大一"_s;
    QTest::newRow("memo lines") << u"memo"_s << u"辅导时间"_s << QVariant(u"周一\n周二"_s) << u"周一\n周二"_s;
    // A plain edit formats by the column's kind: money as ￥3.00 and dates as ISO text.
    QTest::newRow("edit on a currency column") << u"edit"_s << u"费用"_s << QVariant(3.0) << u"￥3.00"_s;
    QTest::newRow("edit on a date column") << u"edit"_s << u"登记日期"_s << QVariant(QDate(2022, 2, 2))
                                           << u"2022-02-02"_s;
}

void TestControls::showsCurrentRow()
{
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, expectedShown);
    TableCursor *c = f->dm->stu_table;
    // The value is posted through the cursor before the control exists, so the test shows what the
    // control reads when it is bound.
    c->edit();
    c->setValue(column, value);
    c->post();
    std::unique_ptr<QWidget> w(makeControl(kind, f->dm->stu_ds, column));
    QCOMPARE(shown(w.get()), expectedShown);
    // A ticked picker on a row with a date must be ticked.
    if (kind == u"datetick"_s)
        QVERIFY(static_cast<DBDatePicker *>(w.get())->isChecked());
}

// addStudent leaves the cursor on student 9, so the controls first show 王五, 女 and a null date.
void TestControls::followsCursorAndOtherControls()
{
    TableCursor *c = f->dm->stu_table;
    QVariantMap second = baseStudent();
    second[u"编号"_s] = u"9"_s;
    second[u"学生姓名"_s] = u"王五"_s;
    second[u"性别"_s] = u"女"_s;
    second[u"登记日期"_s] = QVariant();
    f->addStudent(second);

    DBEdit name, name2;
    name.bind(f->dm->stu_ds, u"学生姓名"_s);
    name2.bind(f->dm->stu_ds, u"学生姓名"_s);
    DBRadioGroup sex;
    sex.setItems({u"男"_s, u"女"_s});
    sex.bind(f->dm->stu_ds, u"性别"_s);
    DBDatePicker day;
    day.setShowCheckBox(true);
    day.bind(f->dm->stu_ds, u"登记日期"_s);

    QCOMPARE(name.text(), u"王五"_s);
    QCOMPARE(sex.itemIndex(), 1);
    QVERIFY(!day.isChecked());
    QVERIFY(!day.date().isValid());
    // Moving to the first row must refresh every bound control to student 7.
    c->first();
    QCOMPARE(name.text(), u"张三"_s);
    QCOMPARE(sex.itemIndex(), 0);
    QCOMPARE(day.date(), QDate(2024, 3, 5));

    // Typing in one control shows in the other bound to the same column, not echoed back.
    name.setCursorPosition(1);
    typeText(&name, u"小"_s);
    QCOMPARE(name.text(), u"张小三"_s);
    QCOMPARE(name.cursorPosition(), 2);
    QCOMPARE(name2.text(), u"张小三"_s);

    // Leaving the row posts it; the other row shows.
    c->last();
    QCOMPARE(name.text(), u"王五"_s);
    QCOMPARE(f->stored(u"7"_s, u"学生姓名"_s), QVariant(u"张小三"_s));

    // A closed cursor shows nothing.
    c->close();
    QCOMPARE(name.text(), QString());
    QCOMPARE(sex.itemIndex(), -1);
}

// Clearing and refilling the list neither changes the cursor value nor starts edit state. 初一 is
// found at index 1 in the first list and is kept as text in the second list, where it is missing.
void TestControls::comboKeepsValueWhenListIsFilled()
{
    TableCursor *c = f->dm->stu_table;
    DBComboBox grade;
    grade.bind(f->dm->stu_ds, u"年级"_s);
    QCOMPARE(grade.currentText(), u"初一"_s);
    // The windows fill their lists when shown, after binding.
    grade.clear();
    grade.addItems({u"高一"_s, u"初一"_s});
    QCOMPARE(grade.currentText(), u"初一"_s);
    QCOMPARE(grade.currentIndex(), 1);
    grade.clear();
    grade.addItems({u"高一"_s, u"高二"_s});
    QCOMPARE(grade.currentText(), u"初一"_s);
    QCOMPARE(c->state(), TableCursor::State::Browse);
    QCOMPARE(grade.count(), 2);
    // Typed text is not added to the list.
    typeText(&grade, u"\b\b大二"_s);
    QTest::keyClick(&grade, Qt::Key_Return);
    QCOMPARE(grade.count(), 2);
    QCOMPARE(c->value(u"年级"_s), QVariant(u"大二"_s));
}

// Typing on an empty cursor is undone in the control and starts no edit state.
void TestControls::typingIntoEmptyCursorIsTakenBack()
{
    // A fresh database has no teachers: nothing to edit, the typed text goes.
    TableCursor *t = f->dm->tea_table;
    QVERIFY(t->isEmpty());
    DBEdit name;
    name.bind(f->dm->tea_ds, u"姓名"_s);
    typeText(&name, u"赵"_s);
    QCOMPARE(name.text(), QString());
    QCOMPARE(t->state(), TableCursor::State::Browse);

    // With auto-edit off, a browsing cursor is not put into edit state either.
    f->dm->stu_ds->setAutoEdit(false);
    DBEdit student;
    student.bind(f->dm->stu_ds, u"学生姓名"_s);
    typeText(&student, u"丰"_s);
    QCOMPARE(student.text(), u"张三"_s);
    QCOMPARE(f->dm->stu_table->state(), TableCursor::State::Browse);
    f->dm->stu_ds->setAutoEdit(true);
}

// The super user row starts with the first permission column set to true, so the box starts
// ticked.
void TestControls::checkBoxWritesYesNo()
{
    TableCursor *u = f->dm->user_table;
    const QString column = permissionColumns().first();
    QCOMPARE(u->value(column), QVariant(true));
    std::unique_ptr<QWidget> w(makeControl(u"check"_s, f->dm->users_ds, column));
    auto *box = static_cast<DBCheckBox *>(w.get());
    QVERIFY(box->isChecked());

    // A read-only click changes neither the tick nor the cursor state.
    box->setReadOnly(true);
    act(u"check"_s, box, {});
    QVERIFY(box->isChecked());
    QCOMPARE(u->state(), TableCursor::State::Browse);

    // A writable click starts edit state and writes false.
    box->setReadOnly(false);
    act(u"check"_s, box, {});
    QVERIFY(!box->isChecked());
    QCOMPARE(u->state(), TableCursor::State::Edit);
    QCOMPARE(u->value(column), QVariant(false));
    u->post();
    // Reads the raw column by user name and converts it as a yes/no value.
    const QVariant stored = f->db->scalar(u"SELECT \"%1\" FROM \"用户\" WHERE \"用户名\" = ?"_s.arg(column), {kSuperUser});
    QCOMPARE(SqlDialect::fromStorage(ColumnKind::YesNo, stored), QVariant(false));

    // Programmatic ticks write only while editing.
    box->setChecked(true);
    QCOMPARE(u->value(column), QVariant(false));
    u->edit();
    box->setChecked(true);
    QCOMPARE(u->value(column), QVariant(true));
    u->cancel();
    QVERIFY(!box->isChecked());
}

// Without a link, each control behaves as a plain widget and touches no cursor.
void TestControls::unboundControlsArePlain()
{
    DBEdit e;
    typeText(&e, u"abc"_s);
    QCOMPARE(e.text(), u"abc"_s);
    e.setText(u"x"_s);
    QCOMPARE(e.text(), u"x"_s);
    QVERIFY(!e.dataSource());

    DBRadioGroup r;
    r.setItems({u"男"_s, u"女"_s});
    r.setItemIndex(1);
    QCOMPARE(r.itemText(), u"女"_s);
    // Reordering the items keeps 女 chosen, now at index 0.
    r.setItems({u"女"_s, u"男"_s});
    QCOMPARE(r.itemIndex(), 0); // the chosen text stays chosen
    r.setItemIndex(-1);
    QCOMPARE(r.itemIndex(), -1);

    DBDatePicker d;
    d.setDate(QDate(2020, 2, 29));
    QCOMPARE(d.date(), QDate(2020, 2, 29));
    // Showing the tick box keeps the date. A null date then greys the date field.
    d.setShowCheckBox(true);
    QCOMPARE(d.date(), QDate(2020, 2, 29));
    d.setDate({});
    QVERIFY(!d.date().isValid());
    QVERIFY(!d.dateEdit()->isEnabled());

    DBCurrencyEdit m;
    // Input stops at two decimals and drops letters, so "12.345a" becomes 12.34.
    typeText(&m, u"12.345a"_s); // the third decimal and the letter do not fit
    QCOMPARE(m.text(), u"12.34"_s);
    QCOMPARE(m.amount(), QVariant(12.34));

    // Binding to nothing after a link leaves a plain control.
    DBEdit bound;
    bound.bind(f->dm->stu_ds, u"学生姓名"_s);
    // Binding to null with no column unlinks the control. Typing then stays local and the cursor
    // keeps browsing.
    bound.bind(nullptr, {});
    typeText(&bound, u"丰"_s);
    QCOMPARE(bound.text(), u"张三丰"_s);
    QCOMPARE(f->dm->stu_table->state(), TableCursor::State::Browse);
}

// Each double click emits doubleClicked exactly once and starts no edit state. The memo is double
// clicked on its viewport, where its mouse input arrives.
void TestControls::doubleClickSignals()
{
    DBEdit e;
    DBMemo m;
    e.bind(f->dm->stu_ds, u"辅导科目"_s);
    m.bind(f->dm->stu_ds, u"辅导时间"_s);
    QSignalSpy es(&e, &DBEdit::doubleClicked), ms(&m, &DBMemo::doubleClicked);
    QTest::mouseDClick(&e, Qt::LeftButton);
    QTest::mouseDClick(m.viewport(), Qt::LeftButton);
    QCOMPARE(es.count(), 1);
    QCOMPARE(ms.count(), 1);
    QCOMPARE(f->dm->stu_table->state(), TableCursor::State::Browse);
}

// An unknown column is refused with DatabaseError when binding, not later.
void TestControls::unknownColumnIsRefused()
{
    DBEdit e;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, e.bind(f->dm->stu_ds, u"没有这一列"_s));
}

// A small form with every control and a grid over a few rows. Nothing may be squeezed below its
// size hint; with TAVIMOR_SCREENSHOT_DIR set the form is saved there as kit.png to look at.
void TestControls::demoFormLaysOutEveryControl()
{
    // Gives student 7 subjects and an education level, then adds students 8 and 9 so the grid has
    // three rows. first() returns to student 7.
    TableCursor *c = f->dm->stu_table;
    c->edit();
    c->setValue(u"辅导科目"_s, u"数学|英语"_s);
    c->setValue(u"父亲文化程度"_s, u"本科"_s);
    c->post();
    f->addStudent({{u"编号"_s, u"8"_s}, {u"学生姓名"_s, u"李小红"_s}, {u"性别"_s, u"女"_s}, {u"年级"_s, u"高一"_s},
                   {u"学校"_s, u"第一中学"_s}, {u"费用"_s, 0.0}, {u"登记日期"_s, QDate(2024, 9, 1)}});
    f->addStudent({{u"编号"_s, u"9"_s}, {u"学生姓名"_s, u"王强"_s}, {u"性别"_s, u"男"_s}, {u"年级"_s, u"初二"_s},
                   {u"费用"_s, 1250.5}, {u"登记日期"_s, QDate(2024, 10, 8)}});
    c->first();
    DataLink *ds = f->dm->stu_ds;

    QWidget form;
    form.setWindowTitle(u"控件一览"_s);
    form.setFont(songFont(9));
    auto *grid = new QGridLayout(&form);
    int row = 0;
    // Puts the label in column 0 and the control in column 1 of the current row, then moves to the
    // next row.
    const auto add = [&](const QString &label, QWidget *w, int span = 1) {
        grid->addWidget(new QLabel(label, &form), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(w, row, 1, 1, span);
        ++row;
    };
    auto *name = new DBEdit(&form);
    name->bind(ds, u"学生姓名"_s);
    add(u"学生姓名："_s, name);
    auto *phone = new DBEdit(&form);
    DigitsOnlyFilter::install(phone);
    phone->bind(ds, u"联系电话"_s);
    add(u"联系电话："_s, phone);
    auto *sex = new DBRadioGroup(&form);
    sex->setTitle(u"性别"_s);
    sex->setItems({u"男"_s, u"女"_s});
    sex->setColumns(2);
    sex->bind(ds, u"性别"_s);
    add(u""_s, sex);
    auto *grade = new DBComboBox(&form);
    grade->addItems(kGrades);
    grade->bind(ds, u"年级"_s);
    add(u"年级："_s, grade);
    auto *edu = new DBComboBox(&form);
    edu->addItems(educationLevels());
    edu->bind(ds, u"父亲文化程度"_s);
    edu->setReadOnly(true);
    add(u"父亲文化程度："_s, edu);
    auto *subjects = new DBEdit(&form);
    subjects->bind(ds, u"辅导科目"_s);
    setDoubleClickField(subjects);
    add(u"辅导科目："_s, subjects);
    auto *times = new DBMemo(&form);
    times->bind(ds, u"辅导时间"_s);
    setDoubleClickField(times);
    times->setReadOnly(true);
    times->setFixedHeight(48);
    add(u"辅导时间："_s, times);
    auto *day = new DBDatePicker(&form);
    day->bind(ds, u"登记日期"_s);
    add(u"登记日期："_s, day);
    auto *since = new DBDatePicker(&form);
    since->setShowCheckBox(true);
    since->bind(ds, u"登记日期"_s);
    add(u"起始日期："_s, since);
    auto *fee = new DBCurrencyEdit(&form);
    fee->bind(ds, u"费用"_s);
    add(u"费用："_s, fee);
    auto *flag = new DBCheckBox(u"添加学生"_s, &form);
    flag->bind(f->dm->users_ds, permissionColumns().first());
    add(u"权限："_s, flag);
    auto *register_ = new DBGrid(&form);
    register_->bind(ds);
    register_->setMinimumSize(640, 150);
    // The grid spans every row used so far in column 2 and takes all extra width.
    grid->addWidget(register_, 0, 2, row, 1);
    grid->setColumnStretch(2, 1);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Index 1 is student 8, 李小红. Their fee of 0.0 must show as ￥0.00, and the grid's current row
    // must follow the cursor.
    c->moveTo(1);
    QCOMPARE(name->text(), u"李小红"_s);
    QCOMPARE(fee->text(), u"￥0.00"_s);
    QCOMPARE(register_->currentIndex().row(), 1);
    const QString dir = qEnvironmentVariable("TAVIMOR_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(form.grab().save(dir + u"/kit.png"_s));
    // Only the form's direct children are checked. Labels get a stricter check below, and scroll
    // areas may be smaller because they scroll.
    for (QWidget *w : form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractScrollArea *>(w)) // labels below; areas scroll
            continue;
        QVERIFY2(w->width() >= w->minimumSizeHint().width() && w->height() >= w->minimumSizeHint().height(),
                 w->metaObject()->className());
    }
    // Labels are checked against their full size hint so no text is cut off.
    for (QLabel *l : form.findChildren<QLabel *>())
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
    // Drops any pending change on the current row before the fixture goes away.
    c->cancel();
}

// Runs every slot of TestControls with the given arguments and returns qExec's result, which is
// zero when no test failed.
int runControlsTests(int argc, char **argv)
{
    TestControls t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_controls.moc"
