// tavimor-db export and import, run as the office runs them.
#include "csv.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using tavimor::test::TestDatabase;

namespace
{

struct Result {
    // -1 unless the process ended by a normal exit.
    int exitCode = -1;
    QString out;
    QString err;
};

// A file that cannot be opened gives an empty list, so a missing output shows up as a size
// mismatch.
QList<tavimor::csv::Record> readCsv(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return tavimor::csv::parse(tavimor::csv::decode(f.readAll(), fileName));
}

} // namespace

class TestCsvCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exportFiltered_data() { engines(); }
    void exportFiltered();
    void importThroughTool_data() { engines(); }
    void importThroughTool();
    void workbooksThroughTool_data() { engines(); }
    void workbooksThroughTool();
    void spoiledNumbersRefused_data() { engines(); }
    void spoiledNumbersRefused();
    void usageErrors_data();
    void usageErrors();

private:
    // One data row per engine, as addEngineRows does in test_csv.
    void engines()
    {
        QTest::addColumn<int>("engine");
        for (auto e : TestDatabase::engines())
            QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
    }
    Result run(const QStringList &args) const;
    // Fills the database with generated people and records; false when the tool failed.
    bool demo(const TestDatabase &db, int students, int teachers, int records) const
    {
        // true only when the tool exits with 0; its output is not looked at.
        return run({u"demo"_s, u"--database"_s, db.url(), u"--students"_s, QString::number(students),
                    u"--teachers"_s, QString::number(teachers), u"--records"_s, QString::number(records)})
                   .exitCode == 0;
    }
    // Used as HOME and XDG_DATA_HOME in every run, so files the tool keeps per user land here and
    // are removed with the test.
    QTemporaryDir m_home;
    QString m_tool;
};

void TestCsvCommands::initTestCase()
{
    // TAVIMOR_BIN_DIR when set, otherwise ../bin beside the test executable.
    m_tool = qEnvironmentVariable("TAVIMOR_BIN_DIR", QCoreApplication::applicationDirPath() + u"/../bin"_s) +
             u"/tavimor-db"_s;
    QVERIFY2(QFile::exists(m_tool), qPrintable(m_tool));
}

Result TestCsvCommands::run(const QStringList &args) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"TAVIMOR_DATABASE"_s); // never the user's real database
    env.insert(u"XDG_DATA_HOME"_s, m_home.path());
    env.insert(u"HOME"_s, m_home.path());
    p.setProcessEnvironment(env);
    p.start(m_tool, args);
    // Waits up to ten minutes; the exit code is kept only when the process exited normally.
    p.waitForFinished(600'000);
    Result r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The filter of the searches picks the rows; every register, records too, keeps its columns.
void TestCsvCommands::exportFiltered()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    QVERIFY(demo(db, 40, 10, 15));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"out.csv"_s);
    Result r = run({u"export"_s, u"students"_s, u"--out"_s, file, u"--filter"_s, u"性别='女'"_s,
                    u"--database"_s, db.url()});
    QCOMPARE(r.exitCode, 0);
    QList<tavimor::csv::Record> rows = readCsv(file);
    const int women = db.scalar(u"SELECT COUNT(*) FROM \"客户资料表\" WHERE \"性别\"='女'"_s).toInt();
    // The demo data must hold both sexes, or the filter would prove nothing.
    QVERIFY(women > 0 && women < 40);
    // The header plus one record per woman.
    QCOMPARE(rows.size(), 1 + women);
    const qsizetype sex = rows.first().fields.indexOf(u"性别"_s);
    for (qsizetype i = 1; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).fields.at(sex), u"女"_s);

    r = run({u"export"_s, u"records"_s, u"--out"_s, file, u"--database"_s, db.url()});
    QCOMPARE(r.exitCode, 0);
    rows = readCsv(file);
    // 15 records plus the header, each with 10 columns.
    QCOMPARE(rows.size(), 16);
    QCOMPARE(rows.first().fields.size(), 10);

    // A filter that names no column is refused and leaves the last file alone.
    r = run({u"export"_s, u"teachers"_s, u"--out"_s, file, u"--filter"_s, u"没有='1'"_s, u"--database"_s,
             db.url()});
    // A refused filter exits with 1 and the error names the column; the file still holds the 16
    // records of the last export.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(u"没有"_s), qPrintable(r.err));
    QCOMPARE(readCsv(file).size(), 16);
}

// A file with a bad line is reported by line and nothing goes in; the good file goes in whole
// and comes out again the same.
void TestCsvCommands::importThroughTool()
{
    QFETCH(int, engine);
    TestDatabase from{TestDatabase::Engine(engine)};
    TestDatabase to{TestDatabase::Engine(engine)};
    // 5 students, 30 teachers and no records.
    QVERIFY(demo(from, 5, 30, 0));
    QTemporaryDir dir;
    const QString first = dir.filePath(u"1.csv"_s), second = dir.filePath(u"2.csv"_s),
                  bad = dir.filePath(u"bad.csv"_s);
    QCOMPARE(run({u"export"_s, u"teachers"_s, u"--out"_s, first, u"--database"_s, from.url()}).exitCode, 0);

    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Row 2 is fine, row 3 has a letter in 身份证号, and row 4 has February 30.
    f.write("姓名,身份证号,面试时间\r\n甲,123,2024-01-01\r\n乙,12x,2024-01-01\r\n丙,1,2024-02-30\r\n");
    f.close();
    Result r = run({u"import"_s, u"teachers"_s, bad, u"--database"_s, to.url()});
    QCOMPARE(r.exitCode, 1);
    // Only the bad rows 3 and 4 are named.
    QVERIFY2(r.err.contains(u"第3行"_s) && r.err.contains(u"第4行"_s) && !r.err.contains(u"第2行"_s),
             qPrintable(r.err));
    QCOMPARE(to.scalar(u"SELECT COUNT(*) FROM \"员工表\""_s).toInt(), 0);

    r = run({u"import"_s, u"teachers"_s, first, u"--database"_s, to.url()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(run({u"export"_s, u"teachers"_s, u"--out"_s, second, u"--database"_s, to.url()}).exitCode, 0);
    QFile a(first), b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), a.readAll());
    // After the import, the teachers' counter 'T' matches the one in the source database.
    QCOMPARE(to.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\"='T'"_s).toInt(),
             from.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\"='T'"_s).toInt());
}

// The file name's extension decides: --out NAME.xlsx writes a workbook, import reads one, and the
// register comes back as it was.
void TestCsvCommands::workbooksThroughTool()
{
    QFETCH(int, engine);
    TestDatabase from{TestDatabase::Engine(engine)};
    TestDatabase to{TestDatabase::Engine(engine)};
    QVERIFY(demo(from, 30, 30, 10));
    QTemporaryDir dir;
    for (const QString &word : {u"students"_s, u"teachers"_s}) {
        // The extension is written in capitals, and a workbook is still written.
        const QString book = dir.filePath(word + u".XLSX"_s), before = dir.filePath(word + u"-1.csv"_s),
                      after = dir.filePath(word + u"-2.csv"_s);
        Result r = run({u"export"_s, word, u"--out"_s, book, u"--database"_s, from.url()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QFile f(book);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A workbook is a zip archive, which starts with the bytes PK.
        QCOMPARE(f.read(2), QByteArray("PK")); // a zip archive, not CSV text
        r = run({u"import"_s, word, book, u"--database"_s, to.url()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Both databases are exported as CSV and parsed, so the check compares records, not
        // workbook bytes.
        QCOMPARE(run({u"export"_s, word, u"--out"_s, before, u"--database"_s, from.url()}).exitCode, 0);
        QCOMPARE(run({u"export"_s, word, u"--out"_s, after, u"--database"_s, to.url()}).exitCode, 0);
        const QList<tavimor::csv::Record> was = readCsv(before);
        QVERIFY(was.size() > 1);
        QCOMPARE(readCsv(after), was);
    }
    // Records are exported as a workbook too, and stdout reports 10 rows.
    const Result r = run({u"export"_s, u"records"_s, u"--out"_s, dir.filePath(u"records.xlsx"_s),
                          u"--database"_s, from.url()});
    QVERIFY2(r.exitCode == 0 && r.out.contains(u"已导出 10 行"_s), qPrintable(r.out + r.err));
}

// A CSV file whose telephone numbers a spreadsheet program stripped of their leading 0 is refused
// as a whole, the column and its rows named, the .xlsx way suggested, and nothing written.
void TestCsvCommands::spoiledNumbersRefused()
{
    QFETCH(int, engine);
    TestDatabase db{TestDatabase::Engine(engine)};
    QTemporaryDir dir;
    const QString file = dir.filePath(u"老师.csv"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Rows 2 and 4 lack their leading 0 while row 3 keeps it; all three rows spell the same birth
    // date differently.
    f.write("姓名,家庭电话,出生年月\r\n甲,2166177678,1990/1/"
            "2\r\n乙,07311234567,1990-1-2\r\n丙,7311234567,1990/01/02\r\n");
    f.close();
    Result r = run({u"import"_s, u"teachers"_s, file, u"--database"_s, db.url()});
    QCOMPARE(r.exitCode, 1);
    // The error must name the column, rows 2 and 4, the cause, the .xlsx suggestion and that the
    // whole file stayed out.
    QVERIFY2(r.err.contains(u"“家庭电话”"_s) && r.err.contains(u"第2、4行"_s) &&
                 r.err.contains(u"看起来被电子表格软件去掉了开头的0"_s) && r.err.contains(u".xlsx"_s) &&
                 r.err.contains(u"整个文件都没有导入"_s),
             qPrintable(r.err));
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM \"员工表\""_s).toInt(), 0);

    // With the zeros back, the same file goes in, its dates read as written.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("姓名,家庭电话,出生年月\r\n甲,02166177678,1990/1/"
            "2\r\n乙,07311234567,1990-1-2\r\n丙,07311234567,1990/01/02\r\n");
    f.close();
    r = run({u"import"_s, u"teachers"_s, file, u"--database"_s, db.url()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The three spellings of the date are stored as one date.
    QCOMPARE(db.scalar(u"SELECT COUNT(DISTINCT \"出生年月\") FROM \"员工表\""_s).toInt(), 1);
}

void TestCsvCommands::usageErrors_data()
{
    // Each argument list is misuse; --database is appended by the test.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("import without file") << QStringList{u"import"_s, u"students"_s};
    QTest::newRow("import records") << QStringList{u"import"_s, u"records"_s, u"x.csv"_s};
    QTest::newRow("export unknown register") << QStringList{u"export"_s, u"users"_s, u"--out"_s, u"x.csv"_s};
    QTest::newRow("export without out") << QStringList{u"export"_s, u"students"_s};
}

void TestCsvCommands::usageErrors()
{
    QFETCH(QStringList, args);
    // The default-constructed database, whichever engine that is.
    TestDatabase db;
    const Result r = run(args + QStringList{u"--database"_s, db.url()});
    // Usage errors exit with 2, unlike refusals, which exit with 1.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(u"用法"_s), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestCsvCommands)
#include "test_csvcommands.moc"
