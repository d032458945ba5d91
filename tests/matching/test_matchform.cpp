// The matching window on both sides: the columns that explain a rank, the selected person's
// record beside the list, "建立授课记录" writing a record tied to the right numbers through the
// teaching record editor, refused without the adding permission, and the list redone after it.
#include "dbcontrols.h"
#include "dm.h"
#include "dmfixture.h"
#include "match_form.h"
#include "matchrows.h"
#include "selecttime_form.h"
#include "supplydemand_form.h"
#include "editteachrecord_form.h"
#include "teachrecord_form.h"
#include "teachingwindows.h"
#include "typing.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::test;
using DbEngine = TestDatabase::Engine;

namespace
{

const QString kSat = u"星期六上午8：00至上午10：00"_s;
const QString kNoRight = u"对不起,您没有此权限!"_s;

// Student 1 wants 数学|英语 on Saturday 8-10 (初二). Teacher 3 covers both and has one student;
// teacher 2 covers both, has two and teaches student 1 英语 already; 4 teaches 数学 only; 1 语文.
struct Fixture : DataModuleFixture, TeachingWindows {
    explicit Fixture(DbEngine engine)
        : DataModuleFixture(engine, [](TestDatabase &db) {
              db.insert(u"客户资料表"_s, {student(u"1"_s, u"数学|英语"_s, kSat + u"\n随时"_s, u"初二"_s)});
              db.insert(u"客户资料表"_s, {student(u"2"_s, u"数学"_s, kSat, u"初三"_s)});
              db.insert(u"员工表"_s, {teacher(u"1"_s, u"语文"_s, kSat, u"初中"_s)});
              db.insert(u"员工表"_s, {teacher(u"2"_s, u"数学|英语"_s, kSat, u"初中"_s)});
              db.insert(u"员工表"_s, {teacher(u"3"_s, u"英语|数学|物理"_s, kSat, u"初中"_s)});
              db.insert(u"员工表"_s, {teacher(u"4"_s, u"数学"_s, kSat, u"初中"_s)});
              db.insert(u"授课记录"_s, {record(u"9"_s, u"2"_s, u"数学"_s)});
              db.insert(u"授课记录"_s, {record(u"1"_s, u"2"_s, u"英语"_s)});
              db.insert(u"授课记录"_s, {record(u"8"_s, u"3"_s, u"物理"_s)});
          }),
          TeachingWindows(*dm, messages), form(std::make_unique<Tmatch_form>(*dm))
    {
        form->setTeachingRecords(list.get());
    }
    ~Fixture() { form.reset(); }

    // The person current in its register, as the main window leaves it, and the window ranked.
    void openFor(TeachingSide side, const QString &number)
    {
        showing = side;
        TableCursor *reg = side == TeachingSide::Students ? dm->stu_table : dm->tea_table;
        for (reg->first(); !reg->eof() && reg->value(u"编号"_s).toString() != number; reg->next()) {
        }
        QCOMPARE(reg->value(u"编号"_s).toString(), number);
        form->prepare(side);
    }

    QString cell(int row, int column) const { return form->candidates_grid->item(row, column)->text(); }
    int rowOf(const QString &number) const
    {
        for (int r = 0; r < form->candidates_grid->rowCount(); ++r)
            if (cell(r, 0) == number)
                return r;
        return -1;
    }
    QString detail(const QString &column) const
    {
        const QTableWidget *d = form->detail_grid;
        for (int r = 0; r < d->rowCount(); ++r)
            if (d->item(r, 0)->text() == column)
                return d->item(r, 1)->text();
        return {};
    }
    int recordCount() const { return db->scalar(u"SELECT COUNT(*) FROM \"授课记录\""_s).toInt(); }

    std::unique_ptr<Tmatch_form> form;
};

// Clicks "建立授课记录"; body runs while the editor is shown. Returns whether it was shown.
bool addWhileShown(Fixture &f, const std::function<void()> &body)
{
    bool shown = false, fired = false;
    QTimer::singleShot(0, f.editor.get(), [&] {
        fired = true;
        shown = f.editor->isVisible();
        if (shown)
            body();
        if (f.editor->isVisible())
            f.editor->reject();
    });
    QTest::mouseClick(f.form->addrecord_button, Qt::LeftButton);
    while (!fired)
        QCoreApplication::processEvents();
    return shown;
}

} // namespace

class TestMatchForm : public QObject
{
    Q_OBJECT

private slots:
    void engines_data();
    void teachersForStudent_data() { engines_data(); }
    void teachersForStudent();
    void addsRecordWithPartner_data() { engines_data(); }
    void addsRecordWithPartner();
    void addingRefused();
    void studentsForTeacher();
    void supplyAndDemandWindow();
};

void TestMatchForm::engines_data()
{
    QTest::addColumn<int>("engine");
    for (DbEngine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

void TestMatchForm::teachersForStudent()
{
    QFETCH(int, engine);
    Fixture f{DbEngine(engine)};
    f.openFor(TeachingSide::Students, u"1"_s);
    QCOMPARE(f.form->windowTitle(), u"匹配老师"_s);
    QCOMPARE(f.form->candidates_grid->rowCount(), 4);
    // Best first, each reason in its column.
    const QStringList best{u"3"_s,    u"老师3"_s, u"100"_s, u"2/2"_s, u"2小时 / 2小时"_s,
                           u"合适"_s, u"1"_s,     QString()};
    for (int c = 0; c < best.size(); ++c)
        QCOMPARE(f.cell(0, c), best.at(c));
    QCOMPARE(f.cell(1, 0), u"2"_s);
    QCOMPARE(f.cell(1, 6), u"2"_s);
    QCOMPARE(f.cell(1, 7), u"已在教此学生"_s); // marked, not hidden
    QCOMPARE(f.cell(3, 0), u"1"_s);
    QCOMPARE(f.cell(3, 3), u"0/2"_s);
    // The student's own unreadable time is said above the list.
    QVERIFY(f.form->person_label->text().contains(u"无法识别的时间（未计入重叠）：随时"_s));
    // The first row is selected and its record shown; another selection shows another record.
    QCOMPARE(f.detail(u"姓名"_s), u"老师3"_s);
    QCOMPARE(f.form->detail_grid->item(0, 0)->text(), u"编号"_s); // no hidden column shown
    QCOMPARE(f.detail(u"擅长科目"_s), u"英语|数学|物理"_s);
    f.form->candidates_grid->selectRow(2);
    QCOMPARE(f.detail(u"姓名"_s), u"老师4"_s);
    if (const QString dir = qEnvironmentVariable("TAVIMOR_SHOTS"); !dir.isEmpty()) {
        f.form->resize(1000, 560);
        QVERIFY(f.form->grab().save(dir + u"/match_form.png"_s));
    }
    // The registers stay where they were.
    QCOMPARE(f.dm->stu_table->value(u"编号"_s).toString(), u"1"_s);
}

void TestMatchForm::addsRecordWithPartner()
{
    QFETCH(int, engine);
    Fixture f{DbEngine(engine)};
    f.openFor(TeachingSide::Students, u"1"_s);
    const int before = f.recordCount();
    const bool shown = addWhileShown(f, [&] {
        // The partner is found already: name and phone in place, no look-up asked for.
        QCOMPARE(f.editor->teachername_dbcb->currentText(), u"老师3"_s);
        QCOMPARE(f.editor->tel_dbedit->text(), u"13900000003"_s);
        QCOMPARE(f.editor->partner().number, u"3"_s);
        typeText(f.editor->teachnumber_dbedit, u"12"_s);
        typeText(f.editor->teachsubject_dbcb, u"数学"_s);
        typeText(f.editor->teachtime_dbedit, kSat);
        QTest::mouseClick(f.editor->BitBtn1, Qt::LeftButton);
    });
    QVERIFY(shown);
    QVERIFY2(f.messages->texts().isEmpty(), qPrintable(f.messages->texts().join(u" | "_s)));
    QCOMPARE(f.recordCount(), before + 1);
    const QVariantList key{u"1"_s, u"3"_s};
    auto stored = [&](const QString &column) {
        return f.db
            ->scalar(u"SELECT \""_s + column +
                         u"\" FROM \"授课记录\" WHERE \"学生编号\" = ? AND \"老师编号\" = ?"_s,
                     key)
            .toString();
    };
    QCOMPARE(stored(u"老师姓名"_s), u"老师3"_s);
    QCOMPARE(stored(u"老师联系电话"_s), u"13900000003"_s);
    QCOMPARE(stored(u"学生姓名"_s), u"学生1"_s);
    QCOMPARE(stored(u"学生联系电话"_s), u"55500001"_s);
    QCOMPARE(stored(u"授课科目"_s), u"数学"_s);
    QCOMPARE(stored(u"授课次数"_s), u"12"_s);
    // The list is ranked again: teacher 3 now has two students and teaches this one.
    const int row = f.rowOf(u"3"_s);
    QVERIFY(row >= 0);
    QCOMPARE(f.cell(row, 6), u"2"_s);
    QCOMPARE(f.cell(row, 7), u"已在教此学生"_s);
    QCOMPARE(f.form->candidates_grid->currentRow(), row);
}

void TestMatchForm::addingRefused()
{
    Fixture f{DbEngine::SQLite};
    f.refused << u"添加教学记录"_s;
    f.openFor(TeachingSide::Students, u"1"_s);
    const int before = f.recordCount();
    QVERIFY(!addWhileShown(f, [] {}));
    QCOMPARE(f.messages->texts(), QStringList{kNoRight});
    QCOMPARE(f.recordCount(), before);
    // The refused partner is not kept for the list's own "&A增加".
    f.refused.clear();
    bool checked = false;
    QTimer::singleShot(0, f.editor.get(), [&] {
        checked = true;
        QVERIFY(!f.editor->partner().found());
        f.editor->reject();
    });
    f.list->addRecord();
    QVERIFY(checked);
}

void TestMatchForm::studentsForTeacher()
{
    Fixture f{DbEngine::SQLite};
    f.openFor(TeachingSide::Teachers, u"2"_s);
    QCOMPARE(f.form->windowTitle(), u"匹配学生"_s);
    QCOMPARE(f.form->candidates_grid->horizontalHeaderItem(6)->text(), u"授课记录"_s);
    // Student 2 has no teaching record and comes first; student 1 is taught 英语 by teacher 2.
    QCOMPARE(f.form->candidates_grid->rowCount(), 2);
    QCOMPARE(f.cell(0, 0), u"2"_s);
    QCOMPARE(f.cell(1, 0), u"1"_s);
    QCOMPARE(f.cell(1, 7), u"已由此老师授课，时间无法识别：随时"_s);
    QCOMPARE(f.detail(u"学生姓名"_s), u"学生2"_s);
}

// The fixture's counts: 数学 is wanted by student 2 (student 1 too, not taught it) on Saturday,
// where teachers 2, 3 and 4 offer it; 英语 is wanted by nobody untaught (student 1 has a record).
void TestMatchForm::supplyAndDemandWindow()
{
    Fixture f{DbEngine::SQLite};
    Tsupplydemand_form form(*f.dm);
    form.refresh();
    const QStringList subjects{u"数学"_s, u"物理"_s, u"英语"_s, u"语文"_s};
    QCOMPARE(form.gap_grid->rowCount(), int(subjects.size()));
    for (int r = 0; r < subjects.size(); ++r)
        QCOMPARE(form.gap_grid->verticalHeaderItem(r)->text(), subjects.at(r));
    QCOMPARE(form.gap_grid->item(0, 6)->text(), u"2 / 3"_s); // 数学, 星期六
    QCOMPARE(form.gap_grid->item(0, 1)->text(), u"0 / 0"_s);
    QCOMPARE(form.gap_grid->item(2, 6)->text(), u"0 / 2"_s); // 英语
    QCOMPARE(form.note_label->text(),
             u"辅导时间无法识别的学生 1 人，可教学时间无法识别的老师 0 人（未计入）"_s);
    QCOMPARE(form.subject_cb->currentText(), u"数学"_s);

    QTemporaryDir dir;
    const QString csv = dir.filePath(u"gap.csv"_s), png = dir.filePath(u"chart.png"_s);
    QVERIFY(form.exportTable(csv));
    QFile in(csv);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // marked as UTF-8 for spreadsheet programs
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + 4 * 7);
    QCOMPARE(lines.at(0), u"科目,星期,需求（学生）,供给（老师）,缺口"_s);
    QVERIFY(lines.contains(u"数学,星期六,2,3,0"_s));
    QVERIFY(lines.contains(u"数学,星期天,0,0,0"_s));
    form.resize(900, 600);
    QVERIFY(form.exportChart(png));
    QVERIFY(!QImage(png).isNull());
    // A file that cannot be written is said, not passed over.
    QVERIFY(!form.exportTable(dir.filePath(u"missing/gap.csv"_s)));
    QVERIFY(f.messages->lastText().startsWith(u"无法写入文件 "_s));
}

QTEST_MAIN(TestMatchForm)
#include "test_matchform.moc"
