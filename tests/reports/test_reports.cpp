// The four report layouts rendered to PDF and read back with pdftotext: positions of captions and
// values, list pages, company label, print dates, empty registers, long values, the register's
// cursor after a list, the PDF file's safety, and tavimor-db report.
#include "pdfoutput.h"
#include "pdfwords.h"
#include "reportfixture.h"
#include "tablecursor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::report;
using namespace tavimor::test;

namespace {

// Every print in these tests uses this date, so the footers read 2024-05-06 whatever day the tests
// run.
const QDate kPrintDate(2024, 5, 6);
const QString kCompanyLabel = u"家教服务中心\n电话:01000000000"_s; // the seeded company row

QVariantMap fullStudent()
{
    // One student row with every printed column filled. The fee 1200.0 and the date print as
    // ￥1200.00 and 2024-03-05 in studentSheetPositions.
    return {{u"编号"_s, u"123"_s},
            {u"学生姓名"_s, u"王小明"_s},
            {u"性别"_s, u"男"_s},
            {u"学校"_s, u"实验小学"_s},
            {u"年级"_s, u"三年级"_s},
            {u"爱好"_s, u"围棋"_s},
            {u"父亲姓名"_s, u"王大力"_s},
            {u"父亲文化程度"_s, u"本科"_s},
            {u"母亲姓名"_s, u"李秀英"_s},
            {u"母亲文化程度"_s, u"大专"_s},
            {u"家庭住址"_s, u"人民路1号"_s},
            {u"联系电话"_s, u"01012345678"_s},
            {u"手机号码"_s, u"13800000001"_s},
            {u"辅导科目"_s, u"数学"_s},
            {u"辅导时间"_s, u"周六上午"_s},
            {u"学生成绩"_s, u"中等"_s},
            {u"客户要求"_s, u"耐心"_s},
            {u"老师要求"_s, u"女老师"_s},
            {u"价格要求"_s, u"50元/小时"_s},
            {u"协议"_s, u"已签"_s},
            {u"费用"_s, 1200.0},
            {u"登记日期"_s, QDate(2024, 3, 5)},
            {u"客户服务记录"_s, u"已回访"_s}};
}

QVariantMap fullTeacher()
{
    // One teacher row with every printed column filled, including three family members, who fill
    // the three rows under the family caption in teacherSheetPositions.
    return {{u"编号"_s, u"88"_s},
            {u"姓名"_s, u"赵老师"_s},
            {u"性别"_s, u"女"_s},
            {u"籍贯"_s, u"湖北省"_s},
            {u"出生年月"_s, QDate(1990, 1, 2)},
            {u"院校"_s, u"武汉大学"_s},
            {u"年级"_s, u"研一"_s},
            {u"专业"_s, u"数学系"_s},
            {u"身份证号"_s, u"420100199001020000"_s},
            {u"爱好"_s, u"跑步"_s},
            {u"曾得奖励"_s, u"三好学生"_s},
            {u"家庭住址"_s, u"解放路2号"_s},
            {u"家庭电话"_s, u"02711112222"_s},
            {u"现居地址"_s, u"光谷3号"_s},
            {u"现居电话"_s, u"02733334444"_s},
            {u"手机"_s, u"13900000002"_s},
            {u"电子邮件"_s, u"t@example.com"_s},
            {u"QQ号码"_s, u"123456"_s},
            {u"成员1称呼"_s, u"父亲"_s},
            {u"成员1单位"_s, u"一中"_s},
            {u"成员1职称"_s, u"教师"_s},
            {u"成员1单位电话"_s, u"02755550001"_s},
            {u"成员2称呼"_s, u"母亲"_s},
            {u"成员2单位"_s, u"二院"_s},
            {u"成员2职称"_s, u"医生"_s},
            {u"成员2单位电话"_s, u"02755550002"_s},
            {u"成员3称呼"_s, u"哥哥"_s},
            {u"成员3单位"_s, u"三所"_s},
            {u"成员3职称"_s, u"工程师"_s},
            {u"成员3单位电话"_s, u"02755550003"_s},
            {u"个人简历"_s, u"简历一行"_s},
            {u"擅长科目"_s, u"物理"_s},
            {u"可教学时间"_s, u"周末"_s},
            {u"可以教授的对象"_s, u"初中"_s},
            {u"备注"_s, u"无"_s},
            {u"面试时间"_s, QDate(2023, 6, 7)},
            {u"面试官"_s, u"钱经理"_s},
            {u"得分"_s, u"A"_s},
            {u"评价"_s, u"很好"_s}};
}

// Where a text starts, in millimetres from the paper's top-left corner; value: it comes from the
// row (an empty register prints none of these).
struct Expect {
    QString text;
    double x, y;
    bool value;
};

// The student sheet: the title band starts at the top margin (10 mm), the detail band 19.8 mm
// below it; a text given only by its cell starts 1 mm inside the cell's left and top rules.
QList<Expect> studentSheetPositions()
{
    // m is the top and left margin, and d is the top of the detail band on the paper.
    const double m = 10.0, d = 10.0 + 19.8;
    // Worked example: the name cell at 20.1 mm gives x = 10 + 20.1 + 1 = 31.1 and y = 29.8 + 0 + 1
    // = 30.8.
    auto cell = [&](const QString &text, double left, double rowTop, bool value) {
        return Expect{text, m + left + 1.0, d + rowTop + 1.0, value};
    };
    // For texts placed by their own left edge: no inset on x, but still 1 mm on y.
    auto at = [&](const QString &text, double x, double lineTop, bool value) {
        return Expect{text, m + x, d + lineTop + 1.0, value};
    };
    // The first two entries sit in the title band and are measured from the margin alone.
    return {
        {u"统一编号:"_s, m, m + 14.8, false},
        {u"123"_s, m + 21.7, m + 14.8, true},
        cell(u"学生"_s, 0, 0, false),
        cell(u"王小明"_s, 20.1, 0, true),
        cell(u"性"_s, 40.0, 0, false),
        cell(u"男"_s, 48.9, 0, true),
        cell(u"学"_s, 59.8, 0, false),
        cell(u"实验小学"_s, 68.3, 0, true),
        cell(u"年"_s, 100.5, 0, false),
        cell(u"三年级"_s, 109.0, 0, true),
        cell(u"爱"_s, 145.3, 0, false),
        cell(u"围棋"_s, 155.0, 0, true),
        cell(u"家长"_s, 0, 14.8, false),
        at(u"王大力"_s, 46.6, 14.8, true),
        at(u"文化程度"_s, 110.1, 14.8, false),
        at(u"本科"_s, 135.5, 14.8, true),
        at(u"李秀英"_s, 46.6, 22.5, true),
        at(u"文化程度"_s, 110.1, 22.5, false),
        at(u"大专"_s, 135.5, 22.5, true),
        cell(u"家庭"_s, 0, 29.6, false),
        cell(u"人民路1号"_s, 20.1, 29.6, true),
        cell(u"联系"_s, 0, 50.0, false),
        cell(u"01012345678"_s, 20.1, 50.0, true),
        cell(u"手机"_s, 110.1, 50.0, false),
        cell(u"13800000001"_s, 129.9, 50.0, true),
        cell(u"辅导"_s, 0, 70.1, false),
        cell(u"数学"_s, 20.1, 70.1, true),
        cell(u"辅导"_s, 110.1, 70.1, false),
        cell(u"周六上午"_s, 129.9, 70.1, true),
        cell(u"学"_s, 0, 90.0, false),
        cell(u"中等"_s, 9.8, 90.0, true),
        cell(u"客"_s, 0, 129.6, false),
        cell(u"耐心"_s, 9.8, 129.6, true),
        cell(u"教师要求"_s, 9.8, 170.1, false),
        cell(u"女老师"_s, 34.9, 170.1, true),
        cell(u"价格要求"_s, 120.4, 170.1, false),
        cell(u"50元/小时"_s, 140.0, 170.1, true),
        cell(u"客"_s, 0, 179.9, false),
        cell(u"已回访"_s, 9.8, 179.9, true),
        cell(u"协议"_s, 0, 229.9, false),
        cell(u"已签"_s, 20.1, 229.9, true),
        cell(u"费用"_s, 55.0, 229.9, false),
        cell(u"￥1200.00"_s, 79.6, 229.9, true),
        cell(u"登记日期"_s, 120.1, 229.9, false),
        cell(u"2024-03-05"_s, 145.0, 229.9, true),
        {u"打印日期：2024-05-06"_s, 143.9, 279.4, false},
    };
}

// The teacher sheet: title band 20.4 mm, then the detail band.
QList<Expect> teacherSheetPositions()
{
    // The same frame as the student sheet, with a 20.4 mm title band, so d = 30.4.
    const double m = 10.0, d = 10.0 + 20.4;
    auto cell = [&](const QString &text, double left, double rowTop, bool value) {
        return Expect{text, m + left + 1.0, d + rowTop + 1.0, value};
    };
    // Unlike the student sheet's at, neither coordinate gets an inset; the 照 entry adds its 1 mm
    // by hand.
    auto at = [&](const QString &text, double x, double y, bool value) {
        return Expect{text, m + x, d + y, value};
    };
    return {
        {u"统一编号："_s, m, m + 14.6, false},
        {u"88"_s, m + 23.3, m + 14.6, true},
        cell(u"姓"_s, 0, 0, false),
        cell(u"赵老师"_s, 20.1, 0, true),
        cell(u"性"_s, 50.0, 0, false),
        cell(u"女"_s, 60.1, 0, true),
        cell(u"籍"_s, 70.1, 0, false),
        cell(u"湖北省"_s, 80.2, 0, true),
        cell(u"出生"_s, 110.1, 0, false),
        cell(u"1990-01-02"_s, 129.9, 0, true),
        cell(u"院"_s, 0, 10.1, false),
        cell(u"武汉大学"_s, 20.1, 10.1, true),
        cell(u"年"_s, 70.1, 10.1, false),
        cell(u"研一"_s, 80.2, 10.1, true),
        cell(u"专"_s, 115.9, 10.1, false),
        cell(u"数学系"_s, 125.1, 10.1, true),
        at(u"照"_s, 169.3, 10.1 + 1.0, false),
        cell(u"身份"_s, 0, 20.1, false),
        cell(u"420100199001020000"_s, 20.1, 20.1, true),
        cell(u"爱"_s, 70.1, 20.1, false),
        cell(u"跑步"_s, 80.2, 20.1, true),
        cell(u"曾得"_s, 0, 29.9, false),
        cell(u"三好学生"_s, 20.1, 29.9, true),
        cell(u"家庭"_s, 0, 39.7, false),
        cell(u"解放路2号"_s, 20.1, 39.7, true),
        cell(u"家庭"_s, 110.1, 39.7, false),
        cell(u"02711112222"_s, 130.2, 39.7, true),
        cell(u"现居"_s, 0, 49.7, false),
        cell(u"光谷3号"_s, 20.1, 49.7, true),
        cell(u"电话"_s, 110.1, 49.7, false),
        cell(u"02733334444"_s, 130.2, 49.7, true),
        cell(u"手机"_s, 110.1, 54.8, false),
        cell(u"13900000002"_s, 130.2, 54.8, true),
        cell(u"电子"_s, 0, 59.8, false),
        cell(u"t@example.com"_s, 20.1, 59.8, true),
        cell(u"QQ"_s, 110.1, 59.8, false),
        cell(u"123456"_s, 130.2, 59.8, true),
        cell(u"家"_s, 0, 70.1, false),
        cell(u"称呼"_s, 20.1, 70.1, false),
        cell(u"工作单位"_s, 34.9, 70.1, false),
        cell(u"职称"_s, 104.8, 70.1, false),
        cell(u"单位电话"_s, 140.0, 70.1, false),
        cell(u"父亲"_s, 20.1, 79.9, true),
        cell(u"一中"_s, 34.9, 79.9, true),
        cell(u"教师"_s, 104.8, 79.9, true),
        cell(u"02755550001"_s, 140.0, 79.9, true),
        cell(u"母亲"_s, 20.1, 90.0, true),
        cell(u"二院"_s, 34.9, 90.0, true),
        cell(u"医生"_s, 104.8, 90.0, true),
        cell(u"02755550002"_s, 140.0, 90.0, true),
        cell(u"哥哥"_s, 20.1, 100.0, true),
        cell(u"三所"_s, 34.9, 100.0, true),
        cell(u"工程师"_s, 104.8, 100.0, true),
        cell(u"02755550003"_s, 140.0, 100.0, true),
        cell(u"个"_s, 0, 110.1, false),
        cell(u"简历一行"_s, 20.1, 110.1, true),
        cell(u"擅长科目"_s, 0, 144.7, false),
        cell(u"可教学时间"_s, 60.3, 144.7, false),
        cell(u"可教授对象"_s, 125.4, 144.7, false),
        cell(u"物理"_s, 0, 150.0, true),
        cell(u"周末"_s, 60.3, 150.0, true),
        cell(u"初中"_s, 125.4, 150.0, true),
        cell(u"备注："_s, 0, 184.9, false),
        at(u"面试时间："_s, 1.0, 217.0, false),
        at(u"2023-06-07"_s, 27.0, 217.0, true),
        at(u"面试官："_s, 127.0, 217.0, false),
        at(u"钱经理"_s, 146.3, 217.0, true),
        at(u"得"_s, 1.0, 225.2, false),
        at(u"A"_s, 27.0, 225.2, true),
        at(u"评"_s, 1.0, 233.6, false),
        at(u"很好"_s, 27.0, 233.6, true),
        {u"打印日期：2024-05-06"_s, 141.8, 274.4, false},
    };
}

QTemporaryDir &outputDir()
{
    // A function-local static, so one temporary folder is made on first use and serves the whole
    // run; initTestCase checks that it could be made.
    static QTemporaryDir dir;
    return dir;
}

// One run of the layout into a PDF, read back.
PdfText print(ReportLayout &layout, const QString &name)
{
    // startRun with the fixed date must come before writePdf. A failed write comes back as a
    // PdfText with only error set, so callers check one field either way.
    layout.startRun(kPrintDate);
    const QString file = outputDir().filePath(name + u".pdf"_s);
    const OutputResult result = writePdf(layout.QuickRep1(), file, layout.title());
    if (!result.ok) {
        PdfText failed;
        failed.error = result.error;
        return failed;
    }
    // Pictures to look at, when asked for.
    const QString pictures = qEnvironmentVariable("TAVIMOR_SCREENSHOT_DIR");
    // When TAVIMOR_SCREENSHOT_DIR is set, pages 1 and 2 are also rendered to PNG at 80 dpi under
    // the report's name; pdftoppm's exit code is not looked at.
    if (!pictures.isEmpty())
        QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"80"_s, u"-f"_s, u"1"_s, u"-l"_s, u"2"_s, file,
                                          QDir(pictures).filePath(u"report-"_s + name)});
    return tavimor::test::readPdf(file);
}

void addEngines()
{
    // One data row for each engine TestDatabase::engines lists, named after it.
    QTest::addColumn<TestDatabase::Engine>("engine");
    for (TestDatabase::Engine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << e;
}

// The words of the list entries on a page, top to bottom.
QStringList wordsAt(const PdfText &pdf, int page, double left)
{
    // Keeps the words whose left edge lies within 0.5 mm of left, sorted by top so they read in
    // print order; contactListPages counts its name column with it.
    QList<PdfWord> words;
    for (const PdfWord &w : pdf.onPage(page))
        if (std::abs(w.left - left) <= 0.5)
            words << w;
    std::sort(words.begin(), words.end(), [](const PdfWord &a, const PdfWord &b) { return a.top < b.top; });
    QStringList texts;
    for (const PdfWord &w : words)
        texts << w.text;
    return texts;
}

struct ToolResult {
    // -1 stays when the tool did not finish within 120 s or did not exit normally.
    int exitCode = -1;
    QString out, err;
};

ToolResult runTool(const QStringList &args)
{
    QProcess p;
    // The tool is run from the folder TAVIMOR_BIN_DIR names.
    p.setProgram(QDir(qEnvironmentVariable("TAVIMOR_BIN_DIR")).filePath(u"tavimor-db"_s));
    p.setArguments(args);
    p.start();
    ToolResult r;
    if (!p.waitForFinished(120000))
        return r;
    // A crash leaves -1, which matches no exit code in the data rows.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// Lets addColumn and QFETCH carry the engine enum.
Q_DECLARE_METATYPE(tavimor::test::TestDatabase::Engine)

class TestReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sheetPositions_data();
    void sheetPositions();
    void emptySheets_data();
    void emptySheets();
    void captionsStackDownward_data();
    void captionsStackDownward();
    void sheetTitlesCentred();

    void addressListEntries_data();
    void addressListEntries();
    void contactListPages();
    void emptyLists_data();
    void emptyLists();

    void companyLabel_data();
    void companyLabel();
    void printDates_data();
    void printDates();

    void longValuesWrapAndCut();
    void listLeavesCursorOnLastRow_data();
    void listLeavesCursorOnLastRow();

    void pdfNamesTheCompany_data();
    void pdfNamesTheCompany();
    void cancelledPdfLeavesNoFile();
    void unwritablePdf();
    void unreadableRows();

    void commandLineRefuses_data();
    void commandLineRefuses();
    void commandLinePrints_data();
    void commandLinePrints();

private:
    // Built once in initTestCase and kept for the whole run. The two PdfText members are the
    // sheets printed from it, read by every row of sheetPositions, captionsStackDownward and
    // sheetTitlesCentred instead of printing again.
    std::unique_ptr<Reports> m_full;
    PdfText m_studentSheet, m_teacherSheet;
};

void TestReports::initTestCase()
{
    QVERIFY(outputDir().isValid());
    // One full student and one full teacher, so each sheet prints the only row of its register.
    m_full = std::make_unique<Reports>([](TestDatabase &db) {
        db.insert(u"客户资料表"_s, {fullStudent()});
        db.insert(u"员工表"_s, {fullTeacher()});
    });
    m_studentSheet = print(m_full->printstu_form, u"student-sheet"_s);
    QVERIFY2(m_studentSheet.error.isEmpty(), qPrintable(m_studentSheet.error));
    m_teacherSheet = print(m_full->print_tea, u"teacher-sheet"_s);
    QVERIFY2(m_teacherSheet.error.isEmpty(), qPrintable(m_teacherSheet.error));
}

// --------------------------------------------------------------------------- sheets

void TestReports::sheetPositions_data()
{
    // Rows are numbered because captions such as 文化程度, 辅导 and 学 occur twice on a sheet, and row
    // names must differ.
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    int n = 0;
    for (const Expect &e : studentSheetPositions())
        QTest::addRow("student %d %s", ++n, qPrintable(e.text)) << true << e.text << e.x << e.y;
    n = 0;
    for (const Expect &e : teacherSheetPositions())
        QTest::addRow("teacher %d %s", ++n, qPrintable(e.text)) << false << e.text << e.x << e.y;
}

void TestReports::sheetPositions()
{
    QFETCH(bool, student);
    QFETCH(QString, text);
    QFETCH(double, x);
    QFETCH(double, y);
    const PdfText &pdf = student ? m_studentSheet : m_teacherSheet;
    QCOMPARE(pdf.pages, 1);
    // On failure the message names the word nearest the expected place.
    QVERIFY2(pdf.has(text, x, y),
             qPrintable(u"“%1” expected at (%2, %3); %4"_s.arg(text).arg(x).arg(y).arg(pdf.near(x, y))));
}

void TestReports::emptySheets_data()
{
    QTest::addColumn<bool>("student");
    QTest::newRow("student sheet") << true;
    QTest::newRow("teacher sheet") << false;
}

void TestReports::emptySheets()
{
    QFETCH(bool, student);
    // A fixture with no prepare callback, so both registers are empty.
    Reports empty;
    // The cast gives both branches of the conditional the base type.
    const PdfText pdf = print(student ? static_cast<ReportLayout &>(empty.printstu_form) : empty.print_tea,
                              student ? u"student-sheet-empty"_s : u"teacher-sheet-empty"_s);
    QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
    QCOMPARE(pdf.pages, 1);
    int captions = 0;
    for (const Expect &e : student ? studentSheetPositions() : teacherSheetPositions()) {
        // Values must be absent from their places, and captions present at theirs.
        if (e.value) {
            QVERIFY2(!pdf.has(e.text, e.x, e.y), qPrintable(e.text));
        } else {
            QVERIFY2(pdf.has(e.text, e.x, e.y), qPrintable(e.text));
            ++captions;
        }
    }
    // Guards against the position lists shrinking until the loop proves nothing.
    QVERIFY(captions > 20);
}

void TestReports::captionsStackDownward_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // s and t are the first text line of each sheet's detail band: margin, title band and 1 mm
    // inset, giving 30.8 and 31.4 mm.
    const double s = 10.0 + 19.8 + 1.0, t = 10.0 + 20.4 + 1.0;
    QTest::newRow("学生 姓名") << true << QStringList{u"学生"_s, u"姓名"_s} << 11.0 << s;
    QTest::newRow("性 别") << true << QStringList{u"性"_s, u"别"_s} << 51.0 << s;
    QTest::newRow("手机 号码") << true << QStringList{u"手机"_s, u"号码"_s} << 121.1 << s + 50.0;
    QTest::newRow("学生成绩 vertical")
        << true << QStringList{u"学"_s, u"生"_s, u"成"_s, u"绩"_s} << 11.0 << s + 90.0;
    QTest::newRow("客户服务记录 vertical")
        << true << QStringList{u"客"_s, u"户"_s, u"服"_s, u"务"_s, u"记"_s, u"录"_s} << 11.0 << s + 179.9;
    QTest::newRow("姓 名") << false << QStringList{u"姓"_s, u"名"_s} << 11.0 << t;
    QTest::newRow("出生 年月") << false << QStringList{u"出生"_s, u"年月"_s} << 121.1 << t;
    QTest::newRow("身份 证号 in a 9.8 mm row")
        << false << QStringList{u"身份"_s, u"证号"_s} << 11.0 << t + 20.1;
    QTest::newRow(" QQ 号码") << false << QStringList{u"QQ"_s, u"号码"_s} << 121.1 << t + 59.8;
    QTest::newRow("家庭成员 vertical")
        << false << QStringList{u"家"_s, u"庭"_s, u"成"_s, u"员"_s} << 11.0 << t + 70.1;
}

void TestReports::captionsStackDownward()
{
    QFETCH(bool, student);
    QFETCH(QStringList, words);
    QFETCH(double, x);
    QFETCH(double, y);
    const PdfText &pdf = student ? m_studentSheet : m_teacherSheet;
    // One word (or character) per line, each line under the one before at the same left edge.
    double top = y;
    // Worked example: 学 of 学生成绩 must be at x 11.0, y 120.8. 生 must then lie at the same left edge,
    // between 124.6 and 126.3 mm, and so on down.
    for (qsizetype i = 0; i < words.size(); ++i) {
        bool found = false;
        // Several words can share a text, as 学 begins more than one caption, so the first one that
        // fits both the place and the step is taken.
        for (const PdfWord &w : pdf.find(words.at(i), 1)) {
            const double step = w.top - top;
            if (std::abs(w.left - x) <= 0.5 && (i == 0 ? std::abs(step) <= 0.5 : step > 3.8 && step < 5.5)) {
                top = w.top;
                found = true;
                break;
            }
        }
        // On failure, near looks 4.5 mm below the last word found, where the next line was
        // expected.
        QVERIFY2(found, qPrintable(u"“%1” not on the line below (x %2, after y %3); %4"_s.arg(words.at(i))
                                       .arg(x)
                                       .arg(top)
                                       .arg(pdf.near(x, top + 4.5))));
    }
}

void TestReports::sheetTitlesCentred()
{
    // The titles stand centred in their boxes (60.1-128.1 and 60.9-128.9 mm from the band's left).
    const struct {
        const PdfText *pdf;
        QString first, last;
        double centre;
    } titles[] = {{&m_studentSheet, u"学"_s, u"表"_s, 10.0 + (60.1 + 128.1) / 2},
                  {&m_teacherSheet, u"老"_s, u"表"_s, 10.0 + (60.9 + 128.9) / 2}};
    // Student title centre: 10 + (60.1 + 128.1) / 2 = 104.1 mm. Teacher title centre: 10 + (60.9 +
    // 128.9) / 2 = 104.9 mm.
    for (const auto &t : titles) {
        const QList<PdfWord> first = t.pdf->find(t.first, 1);
        const QList<PdfWord> last = t.pdf->find(t.last, 1);
        QVERIFY(!first.isEmpty() && !last.isEmpty());
        // The topmost of each: the title is the first line of the page.
        const PdfWord f =
            *std::min_element(first.begin(), first.end(), [](auto &a, auto &b) { return a.top < b.top; });
        const PdfWord l =
            *std::min_element(last.begin(), last.end(), [](auto &a, auto &b) { return a.top < b.top; });
        // The title's middle is taken between the first character's left edge and the last
        // character's right edge.
        QVERIFY2(std::abs((f.left + l.right) / 2 - t.centre) <= 0.5,
                 qPrintable(u"title spans %1-%2"_s.arg(f.left).arg(l.right)));
        // The title's top sits at the 10 mm top margin.
        QVERIFY(std::abs(f.top - 10.0) <= 0.5);
        QVERIFY2(l.right - f.left > 50, "the title's letters stand apart");
    }
}

// --------------------------------------------------------------------------- lists

void TestReports::addressListEntries_data()
{
    addEngines();
}

void TestReports::addressListEntries()
{
    // Runs once per database engine.
    QFETCH(TestDatabase::Engine, engine);
    const QStringList names{u"甲一"_s, u"乙二"_s, u"丙三"_s};
    Reports r([&](TestDatabase &db) { insertStudents(db, names); }, engine);

    const PdfText all = print(r.printstuaddress_form, u"student-addresses-3"_s);
    QVERIFY2(all.error.isEmpty(), qPrintable(all.error));
    QCOMPARE(all.pages, 1);
    // Framed boxes of 9.5 mm under the 10.6 mm title: the address line 0.8 mm, the name line
    // 5.0 mm below each box's top.
    for (int i = 0; i < names.size(); ++i) {
        // Worked example: the third box (i = 2) starts at 10 + 10.6 + 19 = 39.6 mm, with its
        // address line at 40.4 and its name line at 44.6.
        const double top = 10.0 + 10.6 + i * 9.5;
        QVERIFY2(all.has(u"地址："_s, 18.2, top + 0.8), qPrintable(all.near(18.2, top + 0.8)));
        QVERIFY2(all.has(names.at(i) + u"家住址"_s, 35.1, top + 0.8), qPrintable(all.near(35.1, top + 0.8)));
        QVERIFY2(all.has(u"姓名："_s, 18.2, top + 5.0), qPrintable(all.near(18.2, top + 5.0)));
        QVERIFY2(all.has(names.at(i), 34.9, top + 5.0), qPrintable(all.near(34.9, top + 5.0)));
    }
    // Three labels in all, one box per row, with no extra entry.
    QCOMPARE(all.find(u"地址："_s).size(), 3);

    // After a search that leaves one student the list prints one entry.
    r.f.dm->stu_table->setFilter(u"学生姓名='乙二'"_s);
    r.f.dm->stu_table->setFiltered(true);
    const PdfText one = print(r.printstuaddress_form, u"student-addresses-1"_s);
    QCOMPARE(one.find(u"地址："_s).size(), 1);
    QVERIFY(one.has(u"乙二"_s, 34.9, 10.0 + 10.6 + 5.0));
    QVERIFY(one.find(u"甲一"_s).isEmpty());
}

void TestReports::contactListPages()
{
    // 100 teachers: 39 lines under the title and the header on page 1, 41 on the next, 20 on
    // the last (277 mm less the 10.6 mm footer, the 10.6 mm title and the 6.6 mm header, by
    // 6.3 mm lines).
    const QStringList names = teacherNames(100);
    Reports r([&](TestDatabase &db) { insertTeachers(db, names); });
    const PdfText pdf = print(r.printteaaddress_form, u"teacher-contacts-100"_s);
    QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
    QCOMPARE(pdf.pages, 3);
    // The report's own page count agrees with what pdftotext found.
    QCOMPARE(r.printteaaddress_form.QuickRep1().pageCount(), 3);

    const int perPage[] = {39, 41, 20};
    int row = 0;
    for (int page = 1; page <= 3; ++page) {
        // On page 1 the column header sits under the 10.6 mm title; later pages start it at the
        // top margin.
        const double header = page == 1 ? 10.0 + 10.6 : 10.0;
        // The column header on every page.
        const struct {
            QString text;
            double x;
        } captions[] = {{u"姓名"_s, 13.0}, {u"现居电话"_s, 50.8}, {u"手机"_s, 106.9}, {u"OICQ号码"_s, 158.8}};
        for (const auto &c : captions)
            QVERIFY2(pdf.has(c.text, 10.0 + c.x, header + 1.0, page),
                     qPrintable(u"page %1 %2: %3"_s.arg(page).arg(c.text,
                                                                  pdf.near(10.0 + c.x, header + 1.0, page))));
        // The lines of this page, in the register's order, each with its four values.
        for (int i = 0; i < perPage[page - 1]; ++i, ++row) {
            const double top = header + 6.6 + i * 6.3 + 1.0;
            // n repeats insertTeachers' numbering, so the values can be rebuilt: n = 7 gives the
            // phone 02710000007.
            const int n = row + 1;
            QVERIFY2(pdf.has(names.at(row), 11.9, top, page),
                     qPrintable(u"page %1 line %2: %3"_s.arg(page).arg(i).arg(pdf.near(11.9, top, page))));
            QVERIFY(pdf.has(u"0271000%1"_s.arg(n, 4, 10, QChar(u'0')), 47.8, top, page));
            QVERIFY(pdf.has(u"1390000%1"_s.arg(n, 4, 10, QChar(u'0')), 97.6, top, page));
            QVERIFY(pdf.has(u"8800%1"_s.arg(n, 4, 10, QChar(u'0')), 152.1, top, page));
        }
        // Counting every word in the name column proves there is no line beyond the expected ones.
        QCOMPARE(wordsAt(pdf, page, 11.9).size(), perPage[page - 1]);
        // The footer on every page: label, page number, date, 4.2 mm into the 10.6 mm band
        // at the bottom of the printable area.
        const double footer = 297.0 - 10.0 - 10.6 + 4.2;
        QVERIFY2(pdf.has(u"第%1页"_s.arg(page), 95.2, footer, page),
                 qPrintable(pdf.near(95.2, footer, page)));
        QVERIFY(pdf.has(u"打印日期:2024-05-06"_s, 162.4, footer, page));
        QVERIFY(pdf.has(u"Tavimor"_s, 14.2, footer, page));
    }
    // All 100 teachers were found, in order, across the three pages.
    QCOMPARE(row, 100);
    // Only the first page carries the title.
    QCOMPARE(pdf.find(u"老师联系表"_s).size(), 1);
    QCOMPARE(pdf.find(u"老师联系表"_s).first().page, 1);
}

void TestReports::emptyLists_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("date");
    QTest::newRow("address list") << Layout::StudentAddresses
                                  << QStringList{u"学生通讯信息表"_s, u"地址："_s, u"姓名："_s, u"Tavimor"_s,
                                                 u"第1页"_s};
    QTest::newRow("contact list") << Layout::TeacherContacts
                                  << QStringList{u"老师联系表"_s, u"姓名"_s,    u"现居电话"_s, u"手机"_s,
                                                 u"OICQ号码"_s,   u"Tavimor"_s, u"第1页"_s};
}

void TestReports::emptyLists()
{
    QFETCH(Layout, layout);
    QFETCH(QStringList, words);
    Reports empty;
    // The layout's number keeps each row's file apart.
    const PdfText pdf = print(empty.layout(layout), u"empty-list-%1"_s.arg(int(layout)));
    QVERIFY2(pdf.error.isEmpty(), qPrintable(pdf.error));
    // One page: the title, the header where there is one, one empty entry and the footer.
    QCOMPARE(pdf.pages, 1);
    QStringList printed;
    for (const PdfWord &w : pdf.words)
        printed << w.text;
    // The lists print the date with an ASCII colon.
    words << u"打印日期:2024-05-06"_s;
    // An equal count, with each word found exactly once, means nothing else was printed.
    QCOMPARE(printed.size(), words.size());
    for (const QString &w : std::as_const(words))
        QVERIFY2(printed.count(w) == 1, qPrintable(w));
    // The empty entry of the address list keeps its two labels at the first box's places.
    if (layout == Layout::StudentAddresses) {
        QVERIFY(pdf.has(u"地址："_s, 18.2, 10.0 + 10.6 + 0.8));
        QVERIFY(pdf.has(u"姓名："_s, 18.2, 10.0 + 10.6 + 5.0));
    }
}

// --------------------------------------------------------------------------- label and dates

void TestReports::companyLabel_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // The lists print the label on the footer line at 280.6 mm; the sheets give their own places.
    const double listFooter = 297.0 - 10.0 - 10.6 + 4.2;
    QTest::newRow("student sheet") << Layout::StudentSheet << 10.8 << 279.4;
    QTest::newRow("address list") << Layout::StudentAddresses << 14.2 << listFooter;
    QTest::newRow("teacher sheet") << Layout::TeacherSheet << 10.8 << 274.4;
    QTest::newRow("contact list") << Layout::TeacherContacts << 14.2 << listFooter;
}

void TestReports::companyLabel()
{
    QFETCH(Layout, layout);
    QFETCH(double, x);
    QFETCH(double, y);
    Reports r([](TestDatabase &db) { insertStudents(db, {u"甲一"_s}); });
    ReportLayout &report = r.layout(layout);

    // Printed from the toolbar before any main-menu print: the designed label.
    QCOMPARE(report.comlabel(), u"Tavimor"_s);
    PdfText pdf = print(report, u"label-before-%1"_s.arg(int(layout)));
    QVERIFY2(pdf.has(u"Tavimor"_s, x, y), qPrintable(pdf.near(x, y)));

    // A main-menu print puts the company text in: name, one line feed, "电话:" and the phone.
    const QString company = companyText(*r.f.dm->company_table);
    QCOMPARE(company, kCompanyLabel);
    QCOMPARE(company.count(u'\n'), 1);
    // setComlabel changes the label the layout keeps, and later runs print that label.
    report.setComlabel(company);
    pdf = print(report, u"label-menu-%1"_s.arg(int(layout)));
    QVERIFY2(pdf.has(u"家教服务中心"_s, x, y), qPrintable(pdf.near(x, y)));
    const QList<PdfWord> phone = pdf.find(u"电话:01000000000"_s);
    QCOMPARE(phone.size(), 1);
    QVERIFY(std::abs(phone.first().left - x) <= 0.5);
    // The phone lies one line below the name, 3.5 to 5.5 mm lower.
    QVERIFY(phone.first().top > y + 3.5 && phone.first().top < y + 5.5);
    QVERIFY(pdf.find(u"Tavimor"_s).isEmpty());

    // The toolbar's next print keeps the text the label last received.
    pdf = print(report, u"label-after-%1"_s.arg(int(layout)));
    QVERIFY(pdf.has(u"家教服务中心"_s, x, y));
    QVERIFY(pdf.find(u"Tavimor"_s).isEmpty());
}

void TestReports::printDates_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    const double listFooter = 297.0 - 10.0 - 10.6 + 4.2;
    // A full-width colon on the sheets, an ASCII colon on the lists; yyyy-mm-dd.
    QTest::newRow("student sheet") << Layout::StudentSheet << u"打印日期：2024-05-06"_s << 143.9 << 279.4;
    QTest::newRow("address list") << Layout::StudentAddresses << u"打印日期:2024-05-06"_s << 162.4
                                  << listFooter;
    QTest::newRow("teacher sheet") << Layout::TeacherSheet << u"打印日期：2024-05-06"_s << 141.8 << 274.4;
    QTest::newRow("contact list") << Layout::TeacherContacts << u"打印日期:2024-05-06"_s << 162.4
                                  << listFooter;
}

void TestReports::printDates()
{
    QFETCH(Layout, layout);
    QFETCH(QString, text);
    QFETCH(double, x);
    QFETCH(double, y);
    // A fixture with empty registers; the date is printed even with no rows.
    Reports r;
    const PdfText pdf = print(r.layout(layout), u"date-%1"_s.arg(int(layout)));
    QVERIFY2(pdf.has(text, x, y), qPrintable(pdf.near(x, y)));
    // Exactly one date appears in the whole file.
    QCOMPARE(pdf.find(text).size(), 1);
    // A run without a date prints today's.
    r.layout(layout).startRun();
    // The run's print date is read back from the report rather than printed, so no second render
    // is needed.
    QCOMPARE(r.layout(layout).QuickRep1().printDate(), QDate::currentDate());
}

// --------------------------------------------------------------------------- long values

void TestReports::longValuesWrapAndCut()
{
    QStringList memo;
    // Twenty memo lines, 成绩1 to 成绩20, joined with line feeds into one value.
    for (int i = 1; i <= 20; ++i)
        memo << u"成绩%1"_s.arg(i);
    // The phrase has five characters, so the address has 60.
    const QString longAddress = QString(u"很长的地址"_s).repeated(12);
    Reports r([&](TestDatabase &db) {
        QVariantMap s = fullStudent();
        s[u"学生成绩"_s] = memo.join(u'\n');
        s[u"家庭住址"_s] = longAddress;
        db.insert(u"客户资料表"_s, {s});
    });

    // The sheet: a memo of twenty lines is cut at the bottom of its row (90.0-129.6 mm of the
    // detail band), lines from the first on.
    const PdfText sheet = print(r.printstu_form, u"long-values-sheet"_s);
    const double detail = 10.0 + 19.8;
    // Lines are counted until the first one missing. Each line found must end above the row's
    // bottom: 129.6 mm into the detail band, plus 0.2 mm tolerance.
    int lines = 0;
    for (int i = 1; i <= 20; ++i) {
        const QList<PdfWord> w = sheet.find(u"成绩%1"_s.arg(i));
        if (w.isEmpty())
            break;
        ++lines;
        QVERIFY(w.first().bottom <= detail + 129.6 + 0.2);
    }
    // At least 7 of the 20 lines fit the 39.6 mm row, but not all of them; every line after the
    // cut must be absent.
    QVERIFY2(lines >= 7 && lines < 20, qPrintable(QString::number(lines)));
    for (int i = lines + 1; i <= 20; ++i)
        QVERIFY(sheet.find(u"成绩%1"_s.arg(i)).isEmpty());
    // The memo starts with its first line, 1 mm inside a cell whose left rule is 9.8 mm in.
    QVERIFY(sheet.has(u"成绩1"_s, 10.0 + 9.8 + 1.0, detail + 90.0 + 1.0));

    // A long address wraps inside its cell (20.1 mm to the right border, row 29.6-50.0).
    QString printed;
    double lowest = 0;
    for (const PdfWord &w : sheet.words) {
        // pdftotext can split the repeated phrase where a line breaks, so both whole phrases and
        // the pieces around a break are matched. Joined in reading order, they must give back the
        // whole address.
        if (w.text.contains(u"很长的地址"_s) || w.text.contains(u"地址很"_s) ||
            w.text.startsWith(u"长的"_s)) {
            QVERIFY2(w.left >= 10.0 + 20.1 && w.right <= 200.0, qPrintable(w.text));
            QVERIFY(w.top >= detail + 29.6 && w.bottom <= detail + 50.0 + 0.2);
            lowest = std::max(lowest, w.top);
            printed += w.text;
        }
    }
    // A lowest top more than 5 mm under the row's top shows that a second line was used.
    QVERIFY2(lowest > detail + 29.6 + 5, "the address takes more than one line");
    QCOMPARE(printed, longAddress);

    // The address list: the address keeps to its one line, above the name line.
    const PdfText list = print(r.printstuaddress_form, u"long-values-list"_s);
    // The address list's first box starts under the 10.6 mm title.
    const double top = 10.0 + 10.6;
    for (const PdfWord &w : list.words)
        if (w.text.contains(u"地址"_s) && w.text != u"地址："_s)
            QVERIFY2(std::abs(w.top - (top + 0.8)) <= 0.5, qPrintable(w.text));
    QVERIFY(list.has(u"王小明"_s, 34.9, top + 5.0));
}

// --------------------------------------------------------------------------- the register's cursor

void TestReports::listLeavesCursorOnLastRow_data()
{
    QTest::addColumn<TestDatabase::Engine>("engine");
    QTest::addColumn<bool>("students");
    for (TestDatabase::Engine e : TestDatabase::engines()) {
        QTest::addRow("%s students", qPrintable(TestDatabase::engineName(e))) << e << true;
        QTest::addRow("%s teachers", qPrintable(TestDatabase::engineName(e))) << e << false;
    }
}

void TestReports::listLeavesCursorOnLastRow()
{
    QFETCH(TestDatabase::Engine, engine);
    QFETCH(bool, students);
    // teacherNames gives 70 distinct names; for students they serve only as names.
    const QStringList names = teacherNames(70);
    Reports r(
        [&](TestDatabase &db) {
            if (students)
                insertStudents(db, names);
            else
                insertTeachers(db, names);
        },
        engine);
    TableCursor *cursor = students ? r.f.dm->stu_table : r.f.dm->tea_table;
    ReportLayout &sheet = students ? static_cast<ReportLayout &>(r.printstu_form) : r.print_tea;
    ReportLayout &list =
        students ? static_cast<ReportLayout &>(r.printstuaddress_form) : r.printteaaddress_form;
    // A row in the middle, so a move to the last row can be told apart.
    cursor->moveTo(4);

    // A sheet leaves the cursor where it was.
    QSignalSpy moves(cursor, &TableCursor::currentChanged);
    print(sheet, u"cursor-sheet"_s);
    // finishRun ends the run; after a sheet it leaves the cursor alone.
    sheet.finishRun();
    QCOMPARE(cursor->currentRow(), 4);
    QCOMPARE(moves.count(), 0);

    // A list reads every row without moving the cursor while its pages are drawn, and leaves
    // it on the last row with one move.
    const PdfText pdf = print(list, u"cursor-list"_s);
    QCOMPARE(cursor->currentRow(), 4);
    QCOMPARE(moves.count(), 0);
    QCOMPARE(pdf.find(names.last()).size(), 1);
    list.finishRun();
    // Row 69 is the last of 70, counting from 0.
    QCOMPARE(cursor->currentRow(), 69);
    QCOMPARE(moves.count(), 1);

    // The next sheet prints that last row.
    const PdfText last = print(sheet, u"cursor-sheet-last"_s);
    // The name is the first detail value, 31.1 mm across; the band's top depends on which sheet is
    // printed.
    QVERIFY(last.has(names.last(), 10.0 + 20.1 + 1.0, 10.0 + (students ? 19.8 : 20.4) + 1.0));

    // On an empty register nothing moves.
    cursor->setFilter(students ? u"学生姓名='无此人'"_s : u"姓名='无此人'"_s);
    cursor->setFiltered(true);
    moves.clear();
    list.finishRun();
    QCOMPARE(moves.count(), 0);
    // With no row there is no current row, which is reported as -1.
    QCOMPARE(cursor->currentRow(), -1);
}

// --------------------------------------------------------------------------- the PDF file

void TestReports::cancelledPdfLeavesNoFile()
{
    // 100 teachers make three pages, so the write can be cancelled in the middle.
    Reports r([](TestDatabase &db) { insertTeachers(db, teacherNames(100)); });
    QTemporaryDir dir;
    const QString file = dir.filePath(u"list.pdf"_s);
    r.printteaaddress_form.startRun(kPrintDate);

    // A new file: nothing is left behind.
    int told = 0;
    OutputResult result =
        writePdf(r.printteaaddress_form.QuickRep1(), file, u"t"_s, [&](int done, int total) {
            told = done;
            // Returning false cancels the write, here after page 2 of 3; told keeps the last count
            // reported.
            return !(done == 2 && total == 3);
        });
    QVERIFY(result.cancelled);
    QVERIFY(!result.ok);
    QCOMPARE(told, 2);
    QVERIFY(!QFile::exists(file));
    // QDir::Hidden is included so that a hidden temporary file left behind would also show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A file that was there before keeps its content.
    {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    // This callback refuses once done reaches 3. The old file must still hold its bytes and be the
    // only file in the folder.
    result =
        writePdf(r.printteaaddress_form.QuickRep1(), file, u"t"_s, [](int done, int) { return done < 3; });
    QVERIFY(result.cancelled);
    QFile old(file);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old content"));
    old.close();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"list.pdf"_s});

    // Written to the end, it replaces the old file.
    result = writePdf(r.printteaaddress_form.QuickRep1(), file, u"t"_s);
    QVERIFY(result.ok);
    // The finished file holds all three pages.
    QCOMPARE(tavimor::test::readPdf(file).pages, 3);
}

void TestReports::unwritablePdf()
{
    Reports r;
    r.printstu_form.startRun(kPrintDate);
    // A folder that does not exist makes the file impossible to create.
    const QString file = u"/nonexistent-folder/sheet.pdf"_s;
    const OutputResult result = writePdf(r.printstu_form.QuickRep1(), file, u"t"_s);
    QVERIFY(!result.ok);
    QVERIFY(!result.cancelled);
    // The message is the fixed text followed by the path.
    QVERIFY2(result.error.startsWith(u"无法写入文件 /nonexistent-folder/sheet.pdf："_s),
             qPrintable(result.error));
}

void TestReports::unreadableRows()
{
    // The register's rows go away under the open cursor (another program drops the table): the
    // export stops with the engine's reason and leaves no file.
    Reports r([](TestDatabase &db) { insertTeachers(db, teacherNames(100)); });
    // The table is dropped after the data module has opened its registers, so the rows are missing
    // only when the export reads them.
    r.f.db->exec(u"DROP TABLE \"员工表\""_s);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"list.pdf"_s);
    r.printteaaddress_form.startRun(kPrintDate);
    const OutputResult result = writePdf(r.printteaaddress_form.QuickRep1(), file, u"t"_s);
    QVERIFY(!result.ok);
    QVERIFY(!result.cancelled);
    // startsWith is used because the engine's own reason follows the fixed text.
    QVERIFY2(result.error.startsWith(u"无法读取报表的数据："_s), qPrintable(result.error));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// --------------------------------------------------------------------------- tavimor-db report

// The company's name is the PDF's author, whatever characters it holds (a PDF string's
// brackets and backslash, a character outside the basic plane); no name, no author.
void TestReports::pdfNamesTheCompany_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<QString>("company");
    QTest::newRow("seeded name") << Layout::StudentSheet << u"家教服务中心"_s;
    QTest::newRow("brackets and backslash") << Layout::TeacherContacts << u"阳光(家教)\\中心 (朝阳)"_s;
    QTest::newRow("beyond the basic plane") << Layout::StudentAddresses << u"𠀾家教"_s;
    // An empty company: QHash::value gives an empty string for a missing Author key, which equals
    // the expected value.
    QTest::newRow("no name") << Layout::TeacherSheet << QString();
}

void TestReports::pdfNamesTheCompany()
{
    QFETCH(Layout, layout);
    QFETCH(QString, company);
    Reports r([&](TestDatabase &db) {
        insertStudents(db, {u"甲一"_s, u"乙二"_s});
        insertTeachers(db, teacherNames(2));
        // The name is bound as a parameter, so brackets, backslash and the character outside the
        // basic plane reach the table exactly as written.
        db.exec(u"UPDATE \"公司信息\" SET \"公司名称\" = ?"_s, {company});
    });
    ReportLayout &report = r.layout(layout);
    report.startRun(kPrintDate);
    // Every row writes the same file, each run replacing the last one.
    const QString file = outputDir().filePath(u"author.pdf"_s);
    // This overload takes no title argument; the check below still expects report.title() as the
    // PDF's title.
    const OutputResult result = writePdf(static_cast<const PrintJob &>(report), file);
    QVERIFY2(result.ok, qPrintable(result.error));
    const QHash<QString, QString> info = readPdfInfo(file);
    QVERIFY2(!info.isEmpty(), "pdfinfo cannot read the file");
    // Any text pdfinfo wrote to standard error fails the row and is shown.
    QVERIFY2(!info.contains(u"Complaints"_s), qPrintable(info.value(u"Complaints"_s)));
    QCOMPARE(info.value(u"Author"_s), company);
    QCOMPARE(info.value(u"Title"_s), report.title());
    QCOMPARE(info.value(u"Creator"_s), u"Tavimor"_s);
    // The pages are all there (the update's cross-reference section leads back to Qt's).
    QCOMPARE(info.value(u"Pages"_s).toInt(), report.pages().pageCount());
}

void TestReports::commandLineRefuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown report")
        << QStringList{u"report"_s, u"student-list"_s, u"--out"_s, u"OUT"_s} << 2
        << u"没有“student-list”这种报表；报表有 student-sheet、student-addresses、"
           "teacher-sheet、teacher-contacts。"_s;
    QTest::newRow("no report named") << QStringList{u"report"_s, u"--out"_s, u"OUT"_s} << 2
                                     << u"命令 report 需要 <报表>。"_s;
    QTest::newRow("no output") << QStringList{u"report"_s, u"student-sheet"_s} << 2
                               << u"命令 report 需要选项 --out 文件.pdf。"_s;
    QTest::newRow("student number no row has")
        << QStringList{u"report"_s, u"student-sheet"_s, u"--number"_s, u"999"_s, u"--out"_s, u"OUT"_s} << 1
        << u"没有编号为“999”的学生。"_s;
    // The quoted number is passed on exactly as given, comes back in the message, and no row is
    // found.
    QTest::newRow("teacher number with a quote")
        << QStringList{u"report"_s,       u"teacher-sheet"_s, u"--number"_s,
                       u"1' or '1'='1"_s, u"--out"_s,         u"OUT"_s}
        << 1 << u"没有编号为“1' or '1'='1”的老师。"_s;
    QTest::newRow("number for a list")
        << QStringList{u"report"_s, u"teacher-contacts"_s, u"--number"_s, u"1"_s, u"--out"_s, u"OUT"_s} << 2
        << u"--number 只用于信息表"_s;
    QTest::newRow("not a database") << QStringList{u"report"_s, u"student-sheet"_s, u"--out"_s,
                                                   u"OUT"_s,    u"--database"_s,    u"JUNK"_s}
                                    << 1 << u"这个文件不是数据库文件"_s;
    QTest::newRow("unwritable file") << QStringList{u"report"_s, u"student-addresses"_s, u"--out"_s,
                                                    u"/nonexistent-folder/a.pdf"_s}
                                     << 1 << u"无法写入文件 /nonexistent-folder/a.pdf："_s;
}

void TestReports::commandLineRefuses()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // A default test database with one student and one teacher.
    TestDatabase db;
    insertStudents(db, {u"甲一"_s});
    insertTeachers(db, {u"老师一"_s});
    QTemporaryDir dir;
    const QString out = dir.filePath(u"out.pdf"_s);
    // replaceInStrings swaps OUT, and JUNK below, for paths in the temporary folder inside each
    // argument.
    args.replaceInStrings(u"OUT"_s, out);
    const QString junk = dir.filePath(u"junk.db"_s);
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' make a file that is not a database.
    file.write(QByteArray(4096, 'x'));
    file.close();
    args.replaceInStrings(u"JUNK"_s, junk);
    // Every row runs against the seeded database unless it names its own.
    if (!args.contains(u"--database"_s))
        args << u"--database"_s << db.url();
    const ToolResult r = runTool(args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // No refused command may leave an output file.
    QVERIFY(!QFile::exists(out));
}

void TestReports::commandLinePrints_data()
{
    addEngines();
}

void TestReports::commandLinePrints()
{
    QFETCH(TestDatabase::Engine, engine);
    // A database for this engine, which the tool reaches through db.url().
    TestDatabase db(engine);
    insertStudents(db, {u"甲一"_s, u"乙二"_s, u"丙三"_s});
    insertTeachers(db, teacherNames(45));
    QTemporaryDir dir;
    // The tool is run without a fixed print date, so the expected date is today's.
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);

    // A sheet prints the person with that number, the company text in its label.
    QString file = dir.filePath(u"sheet.pdf"_s);
    // Number 2 is the second student inserted.
    ToolResult r = runTool({u"report"_s, u"student-sheet"_s, u"--number"_s, u"2"_s, u"--out"_s, file,
                            u"--database"_s, db.url()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Standard output reports the report's title and its page count.
    QVERIFY2(r.out.contains(u"学生信息表，1 页"_s), qPrintable(r.out));
    PdfText pdf = tavimor::test::readPdf(file);
    QCOMPARE(pdf.pages, 1);
    QVERIFY(pdf.has(u"乙二"_s, 10.0 + 20.1 + 1.0, 10.0 + 19.8 + 1.0));
    QVERIFY(pdf.find(u"甲一"_s).isEmpty());
    QVERIFY(pdf.has(u"家教服务中心"_s, 10.8, 279.4));
    QCOMPARE(pdf.find(u"电话:01000000000"_s).size(), 1);
    QVERIFY(pdf.has(u"打印日期："_s + today, 143.9, 279.4));
    // The PDF's author is the seeded company name.
    QCOMPARE(readPdfInfo(file).value(u"Author"_s), u"家教服务中心"_s);

    // Without a number: the first row.
    file = dir.filePath(u"teacher.pdf"_s);
    r = runTool({u"report"_s, u"teacher-sheet"_s, u"--out"_s, file, u"--database"_s, db.url()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(tavimor::test::readPdf(file).has(u"老师001"_s, 10.0 + 20.1 + 1.0, 10.0 + 20.4 + 1.0));

    // A list prints the whole register.
    file = dir.filePath(u"contacts.pdf"_s);
    r = runTool({u"report"_s, u"teacher-contacts"_s, u"--out"_s, file, u"--database"_s, db.url()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    pdf = tavimor::test::readPdf(file);
    // 45 teachers take two pages: 39 lines on the first and 6 on the second.
    QCOMPARE(pdf.pages, 2);
    for (const QString &name : teacherNames(45))
        QCOMPARE(pdf.find(name).size(), 1);
    QVERIFY(pdf.has(u"第2页"_s, 95.2, 297.0 - 10.0 - 10.6 + 4.2, 2));
    QVERIFY(pdf.has(u"打印日期:"_s + today, 162.4, 297.0 - 10.0 - 10.6 + 4.2, 2));
    // The company name appears once per page, in each footer's label.
    QCOMPARE(pdf.find(u"家教服务中心"_s).size(), 2);

    file = dir.filePath(u"addresses.pdf"_s);
    r = runTool({u"report"_s, u"student-addresses"_s, u"--out"_s, file, u"--database"_s, db.url()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Three students give three address labels.
    QCOMPARE(tavimor::test::readPdf(file).find(u"地址："_s).size(), 3);
}

QTEST_MAIN(TestReports)
#include "test_reports.moc"
