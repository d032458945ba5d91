// The two search dialogs, driven through their widgets: the filter text they build, the rows it
// leaves in the register on each engine, clearing and leaving, the pop-ups and the digit boxes.
#include "commandregistry.h"
#include "dbcontrols.h"
#include "dm.h"
#include "dmfixture.h"
#include "look.h"
#include "lookuplist.h"
#include "searchcommands.h"
#include "stuquery_form.h"
#include "teaquery_form.h"
#include "selectcourse_form.h"
#include "selectduixiang_form.h"
#include "selecttime_form.h"
#include "tablecursor.h"
#include "typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::focusOn;
using tavimor::test::TestDatabase;
using tavimor::test::typeText;
using DbEngine = TestDatabase::Engine;

namespace
{

// Criteria as the tests write them, in the order they are entered: control name → text; for a
// date picker "yyyy-MM-dd" ticks it on that day and "untick" takes the tick away.
using Criteria = QList<QPair<QString, QString>>;
using Row = QVariantMap; // column → value

// Test data columns hold this as an int (int(Which::Students)), and each test turns it back with
// Which(which) before asking the fixture for a dialog or register.
enum class Which { Students, Teachers };

// One data module per test with its three choice pop-ups and both search dialogs; students get the
// course and time pop-ups, teachers the course, target and time pop-ups. Members are destroyed in
// reverse order of declaration, so the dialogs go before the pop-ups they were handed.
struct SearchFixture : test::DataModuleFixture {
    // SQLite unless a test passes an engine; rowsFound builds one fixture per engine from
    // TestDatabase::engines().
    explicit SearchFixture(DbEngine engine = DbEngine::SQLite) : DataModuleFixture(engine)
    {
        // The pop-ups are made first so that their pointers exist when setChoices hands them to
        // the dialogs below.
        courses = std::make_unique<Tselectcourse_form>(*dm);
        targets = std::make_unique<Tselectduixiang_form>(*dm);
        times = std::make_unique<Tselecttime_form>(*dm);
        students = std::make_unique<Tstuquery_form>(*dm);
        students->setChoices(courses.get(), times.get());
        teachers = std::make_unique<Tteaquery_form>(*dm);
        teachers->setChoices(courses.get(), targets.get(), times.get());
    }

    // The static_cast is needed because the two branches of ?: are pointers to different dialog
    // classes; casting one of them to SearchDialog * gives the operator a common type.
    SearchDialog *dialog(Which w) const
    {
        return w == Which::Students ? static_cast<SearchDialog *>(students.get()) : teachers.get();
    }
    // The register is the data module's table cursor that the dialog's search filters: stu_table
    // for students, tea_table for teachers.
    TableCursor *registerOf(Which w) const { return w == Which::Students ? dm->stu_table : dm->tea_table; }
    // Students and teachers name their name column differently; names() and rowsFound's check of
    // the current row both read this column.
    static QString nameColumn(Which w) { return w == Which::Students ? u"学生姓名"_s : u"姓名"_s; }

    // Appends one row and posts it, setting only the columns given. QVariantMap iterates in key
    // order, which does not matter because each column is set on its own.
    void addRow(Which w, const Row &row) const
    {
        TableCursor *c = registerOf(w);
        c->append();
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            c->setValue(it.key(), it.value());
        c->post();
    }

    // The names of the rows the register holds, in its order (the cursor ends past the last).
    QStringList names(Which w) const
    {
        // Walking the rows moves the register's cursor, so a caller that checks the current row
        // must do so before calling this.
        TableCursor *c = registerOf(w);
        QStringList out;
        for (c->first(); !c->eof(); c->next())
            out << c->value(nameColumn(w)).toString();
        return out;
    }

    // The fixture owns the pop-ups and dialogs; the data module stays in the base fixture and is
    // reached through dm.
    std::unique_ptr<Tselectcourse_form> courses;
    std::unique_ptr<Tselectduixiang_form> targets;
    std::unique_ptr<Tselecttime_form> times;
    std::unique_ptr<Tstuquery_form> students;
    std::unique_ptr<Tteaquery_form> teachers;
};

// Shows the dialog (not modally, so the test goes on) with the keyboard in it.
void open(SearchDialog *d)
{
    // show() rather than exec(), so control comes straight back; focusOn then gives the dialog the
    // keyboard so typed keys and Esc reach its controls.
    d->show();
    focusOn(d);
}

// Types text into w; a line break is the Return key.
void typeLines(QWidget *w, const QString &text)
{
    // Splitting on the line break lets one string carry Return presses: "李\n" splits into "李" and
    // "", so 李 is typed, Return is pressed and an empty string is typed.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return goes only between lines, never after the last one: "a\nb" types a, Return, b. An
        // editable combo box gets it through its line edit, and a plain-text edit gets a new line
        // from it.
        if (i > 0)
            QTest::keyClick(qobject_cast<QComboBox *>(w) ? static_cast<QComboBox *>(w)->lineEdit() : w,
                            Qt::Key_Return);
        // Each line is typed key by key into the control itself, so validators and key handlers
        // run as they would for a user.
        typeText(w, lines.at(i));
    }
}

// Enters the criteria into a showing dialog the way a user does: typed key by key, pickers ticked
// and set.
void fill(SearchDialog *d, const Criteria &criteria)
{
    // Criteria are applied in list order, and the same control may appear twice, as when a picker
    // is ticked and then unticked.
    for (const auto &[name, value] : criteria) {
        QWidget *w = d->findChild<QWidget *>(name);
        // If the control is missing, QVERIFY2 fails the test and returns from fill, not from the
        // calling test function.
        QVERIFY2(w, qPrintable(name));
        // Date pickers are ticked and unticked through their check box, as a user would, rather
        // than by setting their state directly.
        if (auto *p = qobject_cast<DBDatePicker *>(w)) {
            // "untick" clicks only when the picker is ticked, so it also works on a picker that
            // was never ticked.
            if (value == u"untick"_s) {
                if (p->isChecked())
                    p->checkBox()->click();
                continue;
            }
            // The picker is ticked before its day is set; Qt::ISODate reads the "yyyy-MM-dd" text
            // of the criterion.
            if (!p->isChecked())
                p->checkBox()->click();
            p->dateEdit()->setDate(QDate::fromString(value, Qt::ISODate));
            continue;
        }
        // Every control that is not a picker gets focus first, so the keys typed next land in it.
        focusOn(w);
        typeLines(w, value);
    }
}

// Reads what a user would see in a criterion. Any other widget gives the non-empty marker "(no
// text)", so a widget named like a criterion but of another kind counts as filled in
// criteriaEmpty.
QString textOf(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *cb = qobject_cast<QComboBox *>(w))
        return cb->currentText();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    return u"(no text)"_s;
}

// Every text criterion of the dialog is empty and every picker unticked.
bool criteriaEmpty(SearchDialog *d)
{
    // Text criteria are recognised by the suffix of their object name (_edit, _cb, _memo) and
    // pickers by their type; every descendant of the dialog is checked.
    for (QWidget *w : d->findChildren<QWidget *>()) {
        if (w->objectName().endsWith(u"_edit"_s) || w->objectName().endsWith(u"_cb"_s) ||
            w->objectName().endsWith(u"_memo"_s)) {
            if (!textOf(w).isEmpty())
                return false;
        }
        // Only the tick counts. An unticked picker that still holds a day is empty, which
        // clearAndExit relies on when the picker keeps its day.
        if (auto *p = qobject_cast<DBDatePicker *>(w); p && p->isChecked())
            return false;
    }
    return true;
}

// Student rows sit at kDay, kDay+1, kDay−1 and kDay+2, i.e. 03-01, 03-02, 02-28 and 03-03. A start
// day of 03-01 then finds 03-02 and 03-03, and an end day of 03-02 finds 03-01 and 02-28.
const QDate kDay{2003, 3, 1};

// The small register both engines search. Every fragment form finds some rows and misses others.
void addStudents(const SearchFixture &f)
{
    // Fee 300, subjects "数学|英语" in that order, consultant and a time slot: the row that the fee,
    // subject and consultant criteria find.
    f.addRow(Which::Students, {{u"学生姓名"_s, u"王小明"_s},
                               {u"性别"_s, u"男"_s},
                               {u"费用"_s, 300},
                               {u"登记日期"_s, kDay},
                               {u"辅导科目"_s, u"数学|英语"_s},
                               {u"顾问"_s, u"张老师"_s},
                               {u"辅导时间"_s, u"星期六上午8：00至上午10：00"_s}});
    // Fee 3000 contains "300", so it separates an equality match from a contains match; its
    // subjects come in the opposite order to the first row.
    f.addRow(Which::Students, {{u"学生姓名"_s, u"李华"_s},
                               {u"性别"_s, u"女"_s},
                               {u"费用"_s, 3000},
                               {u"登记日期"_s, kDay.addDays(1)},
                               {u"辅导科目"_s, u"英语|数学"_s},
                               {u"顾问"_s, u"李老师"_s}});
    // The 王 is at the end of a Latin name: it tests matching anywhere in the field and matching
    // letters in any case.
    f.addRow(Which::Students, {{u"学生姓名"_s, u"Anna王"_s},
                               {u"性别"_s, u"女"_s},
                               {u"费用"_s, 250},
                               {u"登记日期"_s, kDay.addDays(-1)},
                               {u"辅导科目"_s, u"数学"_s}});
    // The quote in the name checks that a quote in a criterion is doubled in the filter and still
    // matches; the row has no fee or subjects.
    f.addRow(Which::Students,
             {{u"学生姓名"_s, u"O'Brien"_s}, {u"性别"_s, u"男"_s}, {u"登记日期"_s, kDay.addDays(2)}});
}

// Two teachers born one day apart, with the same two targets in opposite line order and ID numbers
// that differ in their birth digits, so each criterion picks exactly one of them.
void addTeachers(const SearchFixture &f)
{
    // 李老师 is entered on kDay itself, so a start day of kDay excludes her and finds only 张老师.
    f.addRow(Which::Teachers, {{u"姓名"_s, u"李老师"_s},
                               {u"出生年月"_s, QDate(1980, 6, 5)},
                               {u"可以教授的对象"_s, u"小学生\n艺考生"_s},
                               {u"身份证号"_s, u"110101198006050011"_s},
                               {u"登记日期"_s, kDay}});
    f.addRow(Which::Teachers, {{u"姓名"_s, u"张老师"_s},
                               {u"出生年月"_s, QDate(1980, 6, 6)},
                               {u"可以教授的对象"_s, u"艺考生\n小学生"_s},
                               {u"身份证号"_s, u"110101198006060022"_s},
                               {u"登记日期"_s, kDay.addDays(1)}});
}

} // namespace

// Slots ending in _data supply rows to the slot of the same name without the suffix; QtTest runs
// that slot once per row.
class TestSearch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void filterText_data();
    void filterText();
    void rowsFound_data();
    void rowsFound();
    void enterSearches();
    void clearAndExit_data();
    void clearAndExit();
    void listsKeepTypedText();
    void popups_data();
    void popups();
    void digitsOnly_data();
    void digitsOnly();
    void commands_data();
    void commands();
    void labels_data();
    void labels();
    void screenshots();
};

// Runs once on the application before any test function.
void TestSearch::initTestCase()
{
    applyLook(*qApp);
}

// ------------------------------------------------------------------------------ filter text

void TestSearch::filterText_data()
{
    // which, criteria typed in order, and the exact filter text the dialog should build.
    QTest::addColumn<int>("which");
    QTest::addColumn<Criteria>("criteria");
    QTest::addColumn<QString>("expected");
    const int s = int(Which::Students), t = int(Which::Teachers);

    // With no criterion the filter is a null QString, not an empty pattern.
    QTest::newRow("students: nothing") << s << Criteria{} << QString();
    // Text becomes a contains match with % on both sides; a ticked start day becomes a strict >
    // with the day between # signs.
    QTest::newRow("students: name and start day")
        << s << Criteria{{u"name_edit"_s, u"王"_s}, {u"inputbegin_dtp"_s, u"2003-03-01"_s}}
        << u"学生姓名 like '%王%' and 登记日期>#2003-03-01#"_s;
    QTest::newRow("students: consultant alone")
        << s << Criteria{{u"guwen_edit"_s, u"张"_s}} << u"顾问 like '%张%'"_s;
    // Clauses follow the dialog's own fixed column order, not the order in which they were typed.
    QTest::newRow("students: consultant typed first, name still first")
        << s << Criteria{{u"guwen_edit"_s, u"张"_s}, {u"name_edit"_s, u"王"_s}}
        << u"学生姓名 like '%王%' and 顾问 like '%张%'"_s;
    QTest::newRow("students: sex") << s << Criteria{{u"sex_cb"_s, u"男"_s}} << u"性别 like '%男%'"_s;
    // The fee is compared with = against a quoted value, not with like.
    QTest::newRow("students: fee equals") << s << Criteria{{u"feiyong_edit"_s, u"300"_s}} << u"费用='300'"_s;
    // Leading and trailing spaces stay inside the pattern.
    QTest::newRow("students: spaces count, not trimmed")
        << s << Criteria{{u"school_edit"_s, u" 一中 "_s}} << u"学校 like '% 一中 %'"_s;
    // Ticking and then unticking a picker leaves no clause.
    QTest::newRow("students: a picker ticked, then unticked")
        << s << Criteria{{u"inputend_dtp"_s, u"2003-03-01"_s}, {u"inputend_dtp"_s, u"untick"_s}} << QString();
    // The quote in O'Brien is written twice inside the quoted pattern.
    QTest::newRow("students: a quote is doubled")
        << s << Criteria{{u"name_edit"_s, u"O'Brien"_s}} << u"学生姓名 like '%O''Brien%'"_s;
    // Control names and column names differ here (address_edit gives 家庭住址, teacherrequest_memo
    // gives 老师要求), and 老师要求 lands before 辅导科目 although it was typed last.
    QTest::newRow("students: labels that differ from their columns")
        << s
        << Criteria{{u"address_edit"_s, u"路"_s},
                    {u"subject_edit"_s, u"数学|英语"_s},
                    {u"teachtime_edit"_s, u"星期六"_s},
                    {u"teacherrequest_memo"_s, u"女"_s}}
        << u"家庭住址 like '%路%' and 老师要求 like '%女%' and 辅导科目 like '%数学|英语%' and 辅导时间 like '%星期六%'"_s;
    // All twenty criteria are typed in the reverse of the filter's order; the phone, mobile and
    // fee boxes get digits because digitsOnly shows those boxes drop other characters.
    QTest::newRow("students: all twenty")
        << s
        << Criteria{{u"mother_edit"_s, u"t"_s},
                    {u"father_edit"_s, u"s"_s},
                    {u"aihao_edit"_s, u"r"_s},
                    {u"teachtime_edit"_s, u"q"_s},
                    {u"subject_edit"_s, u"p"_s},
                    {u"inputend_dtp"_s, u"2004-12-31"_s},
                    {u"inputbegin_dtp"_s, u"2003-01-02"_s},
                    {u"guwen_edit"_s, u"m"_s},
                    {u"tuiguangyuan_edit"_s, u"l"_s},
                    {u"feiyong_edit"_s, u"11"_s},
                    {u"xieyi_edit"_s, u"j"_s},
                    {u"pricerequest_cb"_s, u"i"_s},
                    {u"teacherrequest_memo"_s, u"h"_s},
                    {u"mobile_edit"_s, u"7"_s},
                    {u"tel_edit"_s, u"6"_s},
                    {u"address_edit"_s, u"e"_s},
                    {u"grade_cb"_s, u"d"_s},
                    {u"school_edit"_s, u"c"_s},
                    {u"sex_cb"_s, u"b"_s},
                    {u"name_edit"_s, u"a"_s}}
        << u"学生姓名 like '%a%' and 性别 like '%b%' and 学校 like '%c%' and 年级 like '%d%' and 家庭住址 "
           u"like '%e%'"
           u" and 联系电话 like '%6%' and 手机号码 like '%7%' and 老师要求 like '%h%' and 价格要求 like '%i%'"
           u" and 协议 like '%j%' and 费用='11' and 推广员 like '%l%' and 顾问 like '%m%' and "
           u"登记日期>#2003-01-02#"
           u" and 登记日期<#2004-12-31# and 辅导科目 like '%p%' and 辅导时间 like '%q%' and 爱好 like '%r%'"
           u" and 父亲姓名 like '%s%' and 母亲姓名 like '%t%'"_s;

    QTest::newRow("teachers: nothing") << t << Criteria{} << QString();
    // A teacher's birth day is compared with = against a quoted ISO date, unlike the # form used
    // for the entry dates.
    QTest::newRow("teachers: name and birth day")
        << t << Criteria{{u"name_edit"_s, u"李"_s}, {u"borth_dtp"_s, u"1980-06-05"_s}}
        << u"姓名 like '%李%' and 出生年月='1980-06-05'"_s;
    QTest::newRow("teachers: ID number alone")
        << t << Criteria{{u"idnumber_edit"_s, u"1101"_s}} << u"身份证号 like '%1101%'"_s;
    // The phone clause comes before the ID clause, whatever order they were typed in.
    QTest::newRow("teachers: phone before ID number")
        << t << Criteria{{u"idnumber_edit"_s, u"1101"_s}, {u"tel_edit"_s, u"8888"_s}}
        << u"现居电话 like '%8888%' and 身份证号 like '%1101%'"_s;
    // A single clause has no leading "and".
    QTest::newRow("teachers: birth day alone, no and")
        << t << Criteria{{u"borth_dtp"_s, u"1980-06-05"_s}} << u"出生年月='1980-06-05'"_s;
    // The line break typed in the memo stays inside the pattern.
    QTest::newRow("teachers: two targets on two lines")
        << t << Criteria{{u"teachduixiang_memo"_s, u"小学生\n艺考生"_s}}
        << u"可以教授的对象 like '%小学生\n艺考生%'"_s;
    // Teachers' twenty, typed in reverse; the four digit boxes (phone, ID, mobile, QQ) again get
    // digits only.
    QTest::newRow("teachers: all twenty")
        << t
        << Criteria{{u"inputend_dtp"_s, u"2004-12-31"_s},
                    {u"inputbegin_dtp"_s, u"2003-01-02"_s},
                    {u"aihao_edit"_s, u"r"_s},
                    {u"teachduixiang_memo"_s, u"q\nq"_s},
                    {u"teachtime_memo"_s, u"p"_s},
                    {u"subject_edit"_s, u"o"_s},
                    {u"oicq_edit"_s, u"14"_s},
                    {u"email_edit"_s, u"m"_s},
                    {u"meettime_dtp"_s, u"2002-09-01"_s},
                    {u"borth_dtp"_s, u"1980-06-05"_s},
                    {u"hometown_cb"_s, u"j"_s},
                    {u"mobile_edit"_s, u"9"_s},
                    {u"idnumber_edit"_s, u"8"_s},
                    {u"tel_edit"_s, u"7"_s},
                    {u"address_edit"_s, u"f"_s},
                    {u"grade_cb"_s, u"e"_s},
                    {u"zhuanye_cb"_s, u"d"_s},
                    {u"school_edit"_s, u"c"_s},
                    {u"sex_cb"_s, u"b"_s},
                    {u"name_edit"_s, u"a"_s}}
        << u"姓名 like '%a%' and 性别 like '%b%' and 院校 like '%c%' and 专业 like '%d%' and 年级 like '%e%'"
           u" and 现居地址 like '%f%' and 现居电话 like '%7%' and 身份证号 like '%8%' and 手机 like '%9%'"
           u" and 籍贯 like '%j%' and 出生年月='1980-06-05' and 面试时间='2002-09-01' and 电子邮件 like '%m%'"
           u" and QQ号码 like '%14%' and 擅长科目 like '%o%' and 可教学时间 like '%p%'"
           u" and 可以教授的对象 like '%q\nq%' and 爱好 like '%r%' and 登记日期>#2003-01-02#"
           u" and 登记日期<#2004-12-31#"_s;
}

// A fresh fixture for each row, so no criteria or filter carry over between rows.
void TestSearch::filterText()
{
    QFETCH(int, which);
    QFETCH(Criteria, criteria);
    QFETCH(QString, expected);
    SearchFixture f;
    SearchDialog *d = f.dialog(Which(which));
    open(d);
    fill(d, criteria);
    // The filter text is checked while the criteria are still in the dialog, before the search
    // clears them.
    QCOMPARE(d->filterText(), expected);

    // "&F查询" puts exactly that text on the register, filtered, and clears the dialog.
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
    // After the click the dialog is hidden and emptied, and the register holds exactly the text
    // checked above.
    TableCursor *c = f.registerOf(Which(which));
    QCOMPARE(c->filter(), expected);
    QVERIFY(c->isFiltered());
    QVERIFY(!d->isVisible());
    QVERIFY(criteriaEmpty(d));
    QVERIFY(f.messages->shown().isEmpty());
}

// ------------------------------------------------------------------------------ rows found

void TestSearch::rowsFound_data()
{
    // The engine is an int column; each row runs on its own fixture with that engine.
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("which");
    QTest::addColumn<Criteria>("criteria");
    QTest::addColumn<QStringList>("found");
    const int s = int(Which::Students), t = int(Which::Teachers);
    // Every row is repeated for each engine, and its name is prefixed with the engine's name so
    // row names stay unique.
    for (DbEngine e : TestDatabase::engines()) {
        const QString engine = TestDatabase::engineName(e) + u": "_s;
        // Returns the QTestData so the row's remaining columns can be appended with <<.
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QString::fromUtf8(name))) << int(e);
        };
        // With no criterion every row is found, in the order the rows were added.
        row("no criterion: all") << s << Criteria{}
                                 << QStringList{u"王小明"_s, u"李华"_s, u"Anna王"_s, u"O'Brien"_s};
        row("like anywhere") << s << Criteria{{u"name_edit"_s, u"王"_s}}
                             << QStringList{u"王小明"_s, u"Anna王"_s};
        // "anNA" finds "Anna王" on every engine, so the match ignores the case of Latin letters.
        row("Latin letters in any case")
            << s << Criteria{{u"name_edit"_s, u"anNA"_s}} << QStringList{u"Anna王"_s};
        // A typed % is not escaped, so "王%明" matches 王小明 through the characters between.
        row("a typed % is a wildcard")
            << s << Criteria{{u"name_edit"_s, u"王%明"_s}} << QStringList{u"王小明"_s};
        row("a quote is searched for")
            << s << Criteria{{u"name_edit"_s, u"O'B"_s}} << QStringList{u"O'Brien"_s};
        // 300 finds 王小明 but not 李华's 3000, which a contains match would have included.
        row("fee equals, not contains")
            << s << Criteria{{u"feiyong_edit"_s, u"300"_s}} << QStringList{u"王小明"_s};
        // "数学|英语" finds 王小明 only; 李华's "英语|数学" holds the same subjects in the other order.
        row("subjects joined by a bar, that order")
            << s << Criteria{{u"subject_edit"_s, u"数学|英语"_s}} << QStringList{u"王小明"_s};
        row("after the start day, the day itself excluded")
            << s << Criteria{{u"inputbegin_dtp"_s, u"2003-03-01"_s}} << QStringList{u"李华"_s, u"O'Brien"_s};
        row("before the end day, the day itself excluded")
            << s << Criteria{{u"inputend_dtp"_s, u"2003-03-02"_s}} << QStringList{u"王小明"_s, u"Anna王"_s};
        // > start and < end on the same day leave no row.
        row("start and end on the same day: none")
            << s << Criteria{{u"inputbegin_dtp"_s, u"2003-03-01"_s}, {u"inputend_dtp"_s, u"2003-03-01"_s}}
            << QStringList{};
        // Anna王 is also 女 but has only 数学, so 李华 is the only row that meets both criteria.
        row("two criteria both hold") << s << Criteria{{u"sex_cb"_s, u"女"_s}, {u"subject_edit"_s, u"英语"_s}}
                                      << QStringList{u"李华"_s};
        // Equality on the day: 李老师 (1980-06-05) only, not 张老师 born a day later.
        row("teachers: birth on the day")
            << t << Criteria{{u"borth_dtp"_s, u"1980-06-05"_s}} << QStringList{u"李老师"_s};
        row("teachers: two target lines in that order")
            << t << Criteria{{u"teachduixiang_memo"_s, u"小学生\n艺考生"_s}} << QStringList{u"李老师"_s};
        // "0606" occurs only in 张老师's ID; 李老师's ID has 0605 at that place.
        row("teachers: ID digits") << t << Criteria{{u"idnumber_edit"_s, u"0606"_s}}
                                   << QStringList{u"张老师"_s};
        // 张老师 was entered at kDay+1; 李老师 on kDay itself is excluded by the strict >.
        row("teachers: entered after the day")
            << t << Criteria{{u"inputbegin_dtp"_s, u"2003-03-01"_s}} << QStringList{u"张老师"_s};
    }
}

// Both registers are filled in every row, so each search runs with rows of both kinds present.
void TestSearch::rowsFound()
{
    QFETCH(int, engine);
    QFETCH(int, which);
    QFETCH(Criteria, criteria);
    QFETCH(QStringList, found);
    SearchFixture f{DbEngine(engine)};
    addStudents(f);
    addTeachers(f);
    SearchDialog *d = f.dialog(Which(which));
    open(d);
    fill(d, criteria);
    QTest::mouseClick(d->BitBtn1, Qt::LeftButton);

    TableCursor *c = f.registerOf(Which(which));
    // The record count is checked first, then the current row, then the names; names() moves the
    // cursor past the last row, so it must come last.
    QCOMPARE(c->recordCount(), found.size());
    if (!found.isEmpty()) // the first match is current
        QCOMPARE(c->value(SearchFixture::nameColumn(Which(which))).toString(), found.first());
    QCOMPARE(f.names(Which(which)), found);
    QVERIFY(f.messages->shown().isEmpty()); // no message of its own, also when nothing matches
}

// Enter presses "&F查询", except in the teacher search's two multi-line boxes.
void TestSearch::enterSearches()
{
    // "李\n" types 李 into the name box and presses Return, which runs the search and hides the
    // dialog.
    SearchFixture f;
    addStudents(f);
    open(f.students.get());
    fill(f.students.get(), {{u"name_edit"_s, u"李\n"_s}});
    QVERIFY(!f.students->isVisible());
    QCOMPARE(f.dm->stu_table->filter(), u"学生姓名 like '%李%'"_s);
    QCOMPARE(f.dm->stu_table->recordCount(), 1);

    // In the teacher's two memos Return only adds a new line: the dialog stays open and the time
    // memo ends with the typed line break.
    open(f.teachers.get());
    fill(f.teachers.get(),
         {{u"teachduixiang_memo"_s, u"小学生\n艺考生"_s}, {u"teachtime_memo"_s, u"星期六\n"_s}});
    QVERIFY(f.teachers->isVisible());
    QCOMPARE(f.teachers->teachtime_memo->toPlainText(), u"星期六\n"_s);
    // "\n" alone presses Return in the name box, which runs the search with the two memo criteria;
    // the filter lists the time memo before the targets.
    fill(f.teachers.get(), {{u"name_edit"_s, u"\n"_s}});
    QVERIFY(!f.teachers->isVisible());
    QCOMPARE(f.dm->tea_table->filter(),
             u"可教学时间 like '%星期六\n%' and 可以教授的对象 like '%小学生\n艺考生%'"_s);
}

// ------------------------------------------------------------------------------ clear and exit

void TestSearch::clearAndExit_data()
{
    // The button is an object name or "Esc"; closes says whether the dialog hides, and
    // keepsCriteria whether its texts and tick survive.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("keepsCriteria");
    QTest::newRow("students: clear") << int(Which::Students) << u"BitBtn2"_s << false << false;
    QTest::newRow("students: exit clears") << int(Which::Students) << u"BitBtn3"_s << true << false;
    QTest::newRow("students: Esc like exit") << int(Which::Students) << u"Esc"_s << true << false;
    QTest::newRow("teachers: clear") << int(Which::Teachers) << u"BitBtn2"_s << false << false;
    QTest::newRow("teachers: exit keeps") << int(Which::Teachers) << u"BitBtn3"_s << true << true;
    QTest::newRow("teachers: Esc like exit") << int(Which::Teachers) << u"Esc"_s << true << true;
}

// A filter is put on the register first, so the test can show that clear, exit and Esc leave it
// untouched.
void TestSearch::clearAndExit()
{
    QFETCH(int, which);
    QFETCH(QString, button);
    QFETCH(bool, closes);
    QFETCH(bool, keepsCriteria);
    SearchFixture f;
    addStudents(f);
    addTeachers(f);
    const Which w = Which(which);
    TableCursor *c = f.registerOf(w);
    c->setFilter(f.nameColumn(w) + u" like '%李%'"_s);
    c->setFiltered(true);

    SearchDialog *d = f.dialog(w);
    open(d);
    // Some typed texts may match no row; the dialog only keeps or clears them, and no search is
    // run.
    fill(d, {{u"name_edit"_s, u"王"_s},
             {u"sex_cb"_s, u"男"_s},
             {u"grade_cb"_s, u"高一"_s},
             {u"inputbegin_dtp"_s, u"2001-02-03"_s},
             {u"subject_edit"_s, u"数学"_s}});
    // The picker is looked up before the button is pressed, so its tick and day can be read once
    // the dialog has closed.
    auto *begin = d->findChild<DBDatePicker *>(u"inputbegin_dtp"_s);
    if (button == u"Esc"_s)
        QTest::keyClick(d->findChild<QWidget *>(u"name_edit"_s), Qt::Key_Escape);
    else
        QTest::mouseClick(d->findChild<QPushButton *>(button), Qt::LeftButton);

    QCOMPARE(d->isVisible(), !closes);
    QCOMPARE(begin->isChecked(), keepsCriteria);            // kept ones are unticked by the next showing
    QCOMPARE(begin->dateEdit()->date(), QDate(2001, 2, 3)); // the picker keeps its day
    // The register is not touched.
    QCOMPARE(c->filter(), f.nameColumn(w) + u" like '%李%'"_s);
    // The preset filter "like '%李%'" still leaves one row: 李华 among the students, 李老师 among the
    // teachers.
    QCOMPARE(c->recordCount(), 1);

    open(d); // the next opening: pickers unticked; texts as the button left them
    QVERIFY(!begin->isChecked());
    // The kept texts rebuild the filter without a date clause, since the new showing unticked the
    // start picker; the subject box maps to 擅长科目 for teachers.
    if (keepsCriteria) {
        QCOMPARE(textOf(d->findChild<QWidget *>(u"name_edit"_s)), u"王"_s);
        QCOMPARE(textOf(d->findChild<QWidget *>(u"grade_cb"_s)), u"高一"_s);
        QCOMPARE(d->filterText(), f.nameColumn(w) +
                                      u" like '%王%' and 性别 like '%男%' and 年级 like '%高一%'"
                                      u" and 擅长科目 like '%数学%'"_s);
    } else {
        // Students' exit and Esc empty the criteria just as the clear button does.
        QVERIFY(criteriaEmpty(d));
        QCOMPARE(d->filterText(), QString());
    }
}

// The show handler fills the lists from their tables and leaves what was typed in them.
void TestSearch::listsKeepTypedText()
{
    SearchFixture f;
    // Showing the dialog fills its lists from their tables; the place list must have items.
    f.teachers->show();
    QVERIFY(f.teachers->hometown_cb->count() > 0);
    // The grade count is taken before a grade is added, so the growth on the next showing can be
    // measured.
    const int grades = f.teachers->grade_cb->count();
    // The new grade is posted to the grade table while the dialog is hidden, between two showings.
    f.dm->teagrade_table->append();
    f.dm->teagrade_table->setValue(u"年级"_s, u"博士三年级"_s);
    f.dm->teagrade_table->post();
    // Typed text that is not an item, to check that refilling the list on the next showing keeps
    // it.
    f.teachers->grade_cb->setEditText(u"研"_s);
    f.teachers->exitSearch();
    f.teachers->show();
    // The new grade is appended at the end (index grades) and the typed "研" is still the current
    // text.
    QCOMPARE(f.teachers->grade_cb->count(), grades + 1);
    QCOMPARE(f.teachers->grade_cb->itemText(grades), u"博士三年级"_s);
    QCOMPARE(f.teachers->grade_cb->currentText(), u"研"_s);

    // The students' grade list holds one item per row of its grade table.
    f.students->show();
    QCOMPARE(f.students->grade_cb->count(), f.dm->stugrade_table->recordCount());
}

// ------------------------------------------------------------------------------ pop-ups

void TestSearch::popups_data()
{
    // caller is compared with the pop-up's caller member: 3 and 4 for the students' subject and
    // time boxes, 1 and 2 for the teachers' boxes as listed.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caller");
    QTest::addColumn<QString>("after");
    const int s = int(Which::Students), t = int(Which::Teachers);
    // In an empty box the chosen subject stands alone; after existing text the students' subject
    // gets a | before it.
    QTest::newRow("students: subject into an empty box")
        << s << u"subject_edit"_s << QString() << 3 << u"奥数竞赛"_s;
    QTest::newRow("students: subject after a bar")
        << s << u"subject_edit"_s << u"数学"_s << 3 << u"数学|奥数竞赛"_s;
    // The students' time slot is appended directly, with no separator, while the teachers' memos
    // get the choice on a new line.
    QTest::newRow("students: time slot run on")
        << s << u"teachtime_edit"_s << u"星期一晚上7：00至晚上9：00"_s << 4
        << u"星期一晚上7：00至晚上9：00星期六上午8：00至上午10：00"_s;
    QTest::newRow("teachers: subject after a bar")
        << t << u"subject_edit"_s << u"数学"_s << 2 << u"数学|奥数竞赛"_s;
    QTest::newRow("teachers: target as a new line")
        << t << u"teachduixiang_memo"_s << u"小学生"_s << 1 << u"小学生\n艺考生"_s;
    QTest::newRow("teachers: time slot as a new line")
        << t << u"teachtime_memo"_s << u"星期一"_s << 2 << u"星期一\n星期六上午8：00至上午10：00"_s;
}

// A double-click on a criterion opens its pop-up; the choice is made and confirmed from a timer
// while the pop-up runs.
void TestSearch::popups()
{
    QFETCH(int, which);
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(int, caller);
    QFETCH(QString, after);
    SearchFixture f;
    SearchDialog *d = f.dialog(Which(which));
    open(d);
    fill(d, {{field, before}});
    QWidget *control = d->findChild<QWidget *>(field);

    // Filled by the timer so the checks can run after the double-click returns.
    int seenCaller = -1;
    QWidget *seenTarget = nullptr;
    // The context object drops the pending timer if it is destroyed first, so the lambda never
    // touches this test's locals after they are gone.
    QObject whileThisTestRuns;
    // A zero-delay timer fires once an event loop runs. The checks after mouseDClick expect it to
    // have fired, which requires the double-click to enter one, as a modal pop-up does.
    QTimer::singleShot(0, &whileThisTestRuns, [&] {
        ChoicePopup *p = nullptr;
        // The subject pop-up is filled through its course box, the target pop-up through its list
        // box; the pop-up chosen must match the box that was double-clicked.
        if (field == u"subject_edit"_s) {
            f.courses->course_cb->setEditText(u"奥数竞赛"_s);
            p = f.courses.get();
        } else if (field == u"teachduixiang_memo"_s) {
            f.targets->duixiang_dbcb->setEditText(u"艺考生"_s);
            p = f.targets.get();
        } else {
            // The time pop-up takes a day, a start and an end; the expected text shows them joined
            // as day, start, 至, end.
            f.times->day_cb->setEditText(u"星期六"_s);
            f.times->begin_cb->setEditText(u"上午8：00"_s);
            f.times->end_cb->setEditText(u"上午10：00"_s);
            p = f.times.get();
        }
        // Read before confirm, which hands the choice back to the control the pop-up reports as
        // its target.
        seenCaller = p->caller;
        seenTarget = p->targetControl();
        p->confirm();
    });
    // A plain-text edit receives mouse events on its viewport, so the double-click is sent there;
    // other controls take it directly.
    QWidget *area = qobject_cast<QPlainTextEdit *>(control)
                        ? static_cast<QPlainTextEdit *>(control)->viewport()
                        : control;
    QTest::mouseDClick(area, Qt::LeftButton, {}, QPoint(5, 5));

    QCOMPARE(seenCaller, caller);
    QCOMPARE(seenTarget, control);
    QCOMPARE(textOf(control), after);
    // A subject or target new to its list is added to it, as from an editor.
    if (field == u"subject_edit"_s)
        QVERIFY(lookupValues(f.dm->course_table, u"名称"_s).contains(u"奥数竞赛"_s));
    if (field == u"teachduixiang_memo"_s)
        QVERIFY(lookupValues(f.dm->teachduixiang_table, u"对象"_s).contains(u"艺考生"_s));
    // Confirming a pop-up leaves the search dialog open and shows no message.
    QVERIFY(d->isVisible());
    QVERIFY(f.messages->shown().isEmpty());
}

// ------------------------------------------------------------------------------ digits only

void TestSearch::digitsOnly_data()
{
    // One row per digit box: three for students and four for teachers.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("field");
    for (const char *name : {"tel_edit", "mobile_edit", "feiyong_edit"})
        QTest::newRow(qPrintable(u"students: "_s + QLatin1StringView(name)))
            << int(Which::Students) << QString::fromLatin1(name);
    for (const char *name : {"tel_edit", "mobile_edit", "idnumber_edit", "oicq_edit"})
        QTest::newRow(qPrintable(u"teachers: "_s + QLatin1StringView(name)))
            << int(Which::Teachers) << QString::fromLatin1(name);
}

void TestSearch::digitsOnly()
{
    QFETCH(int, which);
    QFETCH(QString, field);
    SearchFixture f;
    SearchDialog *d = f.dialog(Which(which));
    open(d);
    // Letters, the space, the dash and 王 are refused key by key; the expected "1234" shows the
    // trailing \b taking away the 5.
    fill(d, {{field, u"12x3 4-5王X\b"_s}});
    QCOMPARE(textOf(d->findChild<QWidget *>(field)), u"1234"_s);
}

// ------------------------------------------------------------------------------ commands

void TestSearch::commands_data()
{
    // Each command gets two rows, one with its permission held and one with it refused.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("permission");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("opens");
    for (bool allowed : {true, false}) {
        const QString suffix = allowed ? u", allowed"_s : u", refused"_s;
        QTest::newRow(qPrintable(u"students"_s + suffix))
            << u"searchStudents"_s << u"学生查询"_s << allowed << u"stuquery_form"_s;
        QTest::newRow(qPrintable(u"teachers"_s + suffix))
            << u"searchTeachers"_s << u"老师查询"_s << allowed << u"teaquery_form"_s;
    }
}

// Each search command asks its permission first and opens its dialog modally only when it holds.
void TestSearch::commands()
{
    QFETCH(QString, command);
    QFETCH(QString, permission);
    QFETCH(bool, allowed);
    QFETCH(QString, opens);
    SearchFixture f;
    // The registry is built on the data module's message service.
    CommandRegistry registry(f.dm->Message1);
    QStringList asked;
    // Records each permission asked for; the check's second argument is ignored, and the answer is
    // the row's allowed.
    registry.setPermissionCheck([&](const QString &column, const QString &) {
        asked << column;
        return allowed;
    });
    registerSearchCommands(registry, *f.students, *f.teachers);

    QString shown;
    QObject whileThisTestRuns;
    // If a search dialog is showing modally, its name is recorded and its exit button closes it,
    // so run() can return.
    QTimer::singleShot(0, &whileThisTestRuns, [&] {
        if (auto *d = qobject_cast<SearchDialog *>(QApplication::activeModalWidget())) {
            shown = d->objectName();
            d->BitBtn3->click();
        }
    });
    // run() returns true in both rows, also when permission is refused and nothing opens.
    QVERIFY(registry.run(command));
    // The permission is asked exactly once per run, named as in the row.
    QCOMPARE(asked, QStringList{permission});
    QCOMPARE(shown, allowed ? opens : QString());
    // After run() returns, neither dialog is left showing, whether it was opened or not.
    QVERIFY(!f.students->isVisible() && !f.teachers->isVisible());
}

// ------------------------------------------------------------------------------ labels and window

void TestSearch::labels_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("labels"); // "control=label text", top to bottom, left to right
    QTest::newRow("students") << int(Which::Students) << u"学生客户查询"_s << u"[数据查询]-学生信息查询"_s
                              << QStringList{
                                     u"name_edit=姓    名:"_s,         u"sex_cb=性    别:"_s,
                                     u"school_edit=学    校:"_s,       u"grade_cb=年    级:"_s,
                                     u"father_edit=父亲姓名:"_s,       u"mother_edit=母亲姓名:"_s,
                                     u"address_edit=家庭地址:"_s,      u"tel_edit=联系电话:"_s,
                                     u"mobile_edit=手机号码:"_s,       u"subject_edit=授课科目:"_s,
                                     u"teachtime_edit=授课时间:"_s,    u"teacherrequest_memo=教师要求:"_s,
                                     u"pricerequest_cb=价格要求:"_s,   u"xieyi_edit=协    议:"_s,
                                     u"feiyong_edit=费    用:"_s,      u"aihao_edit=爱    好:"_s,
                                     u"tuiguangyuan_edit=推 广 员:"_s, u"guwen_edit=顾    问:"_s,
                                     u"inputbegin_dtp=登记日期:"_s,    u"inputend_dtp=至"_s};
    QTest::newRow("teachers")
        << int(Which::Teachers) << u"老师信息查询"_s << u"[信息查询]-老师信息查询"_s
        << QStringList{u"name_edit=姓    名:"_s,          u"sex_cb=性    别:"_s,
                       u"borth_dtp=出生年月:"_s,          u"hometown_cb=籍    贯:"_s,
                       u"school_edit=学    校:"_s,        u"grade_cb=年    级:"_s,
                       u"zhuanye_cb=专    业:"_s,         u"aihao_edit=爱    好:"_s,
                       u"idnumber_edit=身份证号:"_s,      u"meettime_dtp=面试时间:"_s,
                       u"address_edit=现居地址:"_s,       u"tel_edit=现居电话:"_s,
                       u"mobile_edit=手机号码:"_s,        u"email_edit=电子邮件:"_s,
                       u"oicq_edit=O I C Q :"_s,          u"subject_edit=擅长科目:"_s,
                       u"teachduixiang_memo=授课对象:"_s, u"teachtime_memo=可\n授\n课\n时\n间"_s,
                       u"inputbegin_dtp=登记日期:"_s,     u"inputend_dtp=至"_s};
}

// Every criterion has its label; the window has its title and heading, a fixed size and no
// title-bar buttons; the colours and hints of the double-click boxes.
void TestSearch::labels()
{
    QFETCH(int, which);
    QFETCH(QString, title);
    QFETCH(QString, heading);
    QFETCH(QStringList, labels);
    SearchFixture f;
    SearchDialog *d = f.dialog(Which(which));
    open(d);
    // Only labels with a buddy are collected, each with its position relative to the dialog; the
    // heading and other labels are ignored.
    QList<QPair<QPoint, QString>> placed;
    for (QLabel *l : d->findChildren<QLabel *>())
        if (l->buddy())
            placed.append({l->mapTo(d, QPoint(0, 0)), l->buddy()->objectName() + u'=' + l->text()});
    // Sorted top to bottom, then left to right; labels on one row must share the same y for the x
    // order to apply.
    std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QStringList found;
    for (const auto &p : placed)
        found << p.second;
    QCOMPARE(found, labels);
    QCOMPARE(d->windowTitle(), title);
    QCOMPARE(d->Panel1->text(), heading);
    QVERIFY(d->Panel1->font().bold());
    // None of the close, minimise, maximise or system-menu hints may be set.
    QVERIFY(!(d->windowFlags() &
              (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint)));
    // As the default button, "&F查询" is the one that Return presses from a line edit.
    QVERIFY(d->BitBtn1->isDefault());
    QCOMPARE(d->BitBtn1->text(), u"&F查询"_s);
    QCOMPARE(d->BitBtn2->text(), u"&C清空"_s);
    QCOMPARE(d->BitBtn3->text(), u"&E退出"_s);
    // The boxes filled by double-click: two for students, three for teachers.
    const QStringList green =
        Which(which) == Which::Students
            ? QStringList{u"subject_edit"_s, u"teachtime_edit"_s}
            : QStringList{u"subject_edit"_s, u"teachduixiang_memo"_s, u"teachtime_memo"_s};
    for (const QString &name : green) {
        QWidget *w = d->findChild<QWidget *>(name);
        QCOMPARE(w->toolTip(), u"请双击此处录入！"_s);
        QCOMPARE(w->palette().color(QPalette::Base), QColor(223, 235, 222));
    }
    // The sex list holds exactly 男 and 女, in that order.
    const QStringList items{u"男"_s, u"女"_s};
    auto *sex = d->findChild<QComboBox *>(u"sex_cb"_s);
    QCOMPARE(QStringList({sex->itemText(0), sex->itemText(1)}), items);
    QCOMPARE(sex->count(), 2);
}

// ------------------------------------------------------------------------------ a look

void TestSearch::screenshots()
{
    // Pictures are saved in a shots folder next to the test program, made if missing.
    SearchFixture f;
    QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath(u"shots"_s);
    open(f.students.get());
    fill(f.students.get(), {{u"name_edit"_s, u"王"_s},
                            {u"grade_cb"_s, u"初二"_s},
                            {u"subject_edit"_s, u"数学|英语"_s},
                            {u"inputbegin_dtp"_s, u"2003-03-01"_s}});
    QVERIFY(f.students->grab().save(dir.filePath(u"shots/stuquery.png"_s)));
    open(f.teachers.get());
    fill(f.teachers.get(), {{u"name_edit"_s, u"李"_s},
                            {u"borth_dtp"_s, u"1980-06-05"_s},
                            {u"teachduixiang_memo"_s, u"小学生\n艺考生"_s}});
    QVERIFY(f.teachers->grab().save(dir.filePath(u"shots/teaquery.png"_s)));
    // Fixed size and every criterion inside the window.
    for (SearchDialog *d :
         {static_cast<SearchDialog *>(f.students.get()), static_cast<SearchDialog *>(f.teachers.get())}) {
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(d->minimumSize(), d->maximumSize());
        // Each visible child's rectangle, mapped into the dialog, must lie wholly inside the
        // dialog's rect.
        for (QWidget *w : d->findChildren<QWidget *>())
            if (w->isVisible())
                QVERIFY2(d->rect().contains(QRect(w->mapTo(d, QPoint(0, 0)), w->size())),
                         qPrintable(w->objectName()));
    }
}

// QTEST_MAIN creates the application object that the widgets need, then runs every private slot
// above.
QTEST_MAIN(TestSearch)
#include "test_search.moc"
