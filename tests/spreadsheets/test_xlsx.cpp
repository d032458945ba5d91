// .xlsx workbooks out of the registers and into them: the cells as another program reads them
// (Python's openpyxl), workbooks another program wrote, broken files, the round trip, and the
// round trip through LibreOffice when it is installed; on every engine where a database is used.
#include "csv.h"
#include "csvexport.h"
#include "csvimport.h"
#include "errors.h"
#include "python.h"
#include "sheetfixture.h"
#include "tablecursor.h"
#include "xlsxread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::SheetFixture;
using tavimor::test::TestDatabase;

namespace
{

const QString kStudents = u"客户资料表"_s;
const QString kTeachers = u"员工表"_s;

// Every cell of the first sheet as openpyxl reads it: type, value (dates yyyy-mm-dd, other
// non-texts as Python writes them) and number format; and the sheet's layout. Characters XML
// cannot hold are written "_x000D_" in a workbook, which this openpyxl leaves as it is.
const char kDump[] = R"(
import json, re, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        v = c.value.strftime('%Y-%m-%d') if c.is_date else c.value
        if isinstance(v, str):
            v = re.sub('_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), v)
        cells[c.coordinate] = [c.data_type, v if isinstance(v, str) else repr(v), c.number_format]
print(json.dumps({'title': ws.title, 'freeze': ws.freeze_panes, 'filter': ws.auto_filter.ref,
                  'widths': {k: d.width for k, d in ws.column_dimensions.items()},
                  'bold': [bool(c.font.b) for c in ws[1]], 'cells': cells}, ensure_ascii=False))
)";

// A workbook of the cells given as [reference, kind, value]: kind "s" a text, "n" a number,
// "date" a date cell (yyyy-mm-dd); {"epoch1904": true} for the 1904 date system.
const char kWrite[] = R"(
import datetime, json, sys, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wanted = json.loads(sys.argv[2])
wb = openpyxl.Workbook()
if wanted.get('epoch1904'):
    wb.epoch = CALENDAR_MAC_1904
ws = wb.active
for ref, kind, value in wanted['cells']:
    if kind == 'date':
        ws[ref] = datetime.datetime.strptime(value, '%Y-%m-%d')
        ws[ref].number_format = 'yyyy-mm-dd'
    elif kind == 'n':
        ws[ref] = float(value) if '.' in value else int(value)
    else:
        ws[ref] = value
wb.save(sys.argv[1])
)";

// A zip archive of the members given as {name: text}.
const char kZip[] = R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name, text in json.loads(sys.argv[2]).items():
        z.writestr(name, text)
)";

QString columnLetters(int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

// Skips the test function when python3 or openpyxl is missing; else the interpreter.
#define REQUIRE_OPENPYXL(python)                                                                             \
    const QString python = tavimor::test::debianPython();                                                    \
    if (python.isEmpty())                                                                                    \
        QSKIP("python3 is missing (tools/bootstrap installs it)");                                           \
    if (tavimor::test::runPython(python, u"import openpyxl"_s).exitCode != 0)                                \
        QSKIP("python3-openpyxl is missing (tools/bootstrap installs it)");

QJsonObject dump(const QString &python, const QString &file)
{
    const tavimor::test::PythonRun r = tavimor::test::runPython(python, QString::fromUtf8(kDump), {file});
    if (r.exitCode != 0)
        qWarning("%s", qPrintable(r.err));
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

bool writeWorkbook(const QString &python, const QString &file, const QStringList &cells, bool epoch1904)
{
    QJsonArray list;
    for (const QString &cell : cells)
        list << QJsonArray::fromStringList(cell.split(u'|'));
    const QJsonObject wanted{{u"epoch1904"_s, epoch1904}, {u"cells"_s, list}};
    const tavimor::test::PythonRun r = tavimor::test::runPython(
        python, QString::fromUtf8(kWrite),
        {file, QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact))});
    if (r.exitCode != 0)
        qWarning("%s", qPrintable(r.err));
    return r.exitCode == 0;
}

void exportTable(const SheetFixture &f, const QString &table, const QString &file)
{
    TableCursor cursor(f.conn, table);
    cursor.open();
    csv::exportCursor(cursor, file);
}

QList<csv::Record> readCsv(const QString &file)
{
    return csv::parse(csv::decode(tavimor::test::readAll(file), file));
}

// Imports a workbook into `to` and compares the table there with the table in `from`, both
// exported as CSV; lineFeeds: a cell's lines may end with a line feed alone in `to`.
void importsAsItWas(const SheetFixture &from, const SheetFixture &to, const QString &table,
                    const QString &book, bool lineFeeds = false)
{
    const csv::ImportResult r = csv::importFile(to.sql, table, book, false);
    QVERIFY2(!r.refusedAny(),
             qPrintable(r.refused.isEmpty() ? r.damagedColumns.join(u'\n') : r.refused.first().reason));
    QTemporaryDir dir;
    const QString before = dir.filePath(u"1.csv"_s), after = dir.filePath(u"2.csv"_s);
    exportTable(from, table, before);
    exportTable(to, table, after);
    QCOMPARE(readCsv(after).size(), readCsv(before).size());
    const auto text = [lineFeeds](const QString &file) {
        const QString all = QString::fromUtf8(tavimor::test::readAll(file));
        return lineFeeds ? QString(all).replace(u"\r\n"_s, u"\n"_s) : all;
    };
    QCOMPARE(text(after), text(before));
}

// A teacher with every kind of number a spreadsheet program spoils.
void addTeacher(SheetFixture &f)
{
    f.db.exec(
        u"INSERT INTO \"员工表\" (\"编号\", \"姓名\", \"身份证号\", \"QQ号码\", \"手机\", \"家庭电话\", "
        u"\"出生年月\", \"面试时间\", \"备注\") VALUES ('8', '赵老师', '430104198704153012', '012345678', "
        u"'13800138000', '07311234567', ?, ?, ?)"_s,
        {QDate(1987, 4, 15), QDate(1899, 12, 31), u"=1+1\r\n'引号"_s});
}

} // namespace

class TestXlsx : public QObject
{
    Q_OBJECT
private slots:
    void writtenCells_data();
    void writtenCells();
    void sheetLayout_data() { tavimor::test::addEngineRows(); }
    void sheetLayout();
    void roundTrip_data() { tavimor::test::addEngineRows(); }
    void roundTrip();
    void otherWriters_data();
    void otherWriters();
    void refusalsNameSheetRows_data() { tavimor::test::addEngineRows(); }
    void refusalsNameSheetRows();
    void brokenWorkbooks_data();
    void brokenWorkbooks();
    void libreOfficeRoundTrip_data() { tavimor::test::addEngineRows(); }
    void libreOfficeRoundTrip();
};

void TestXlsx::writtenCells_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("type"); // openpyxl's: s text, n number, d date
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("format");
    const QList<std::tuple<const char *, QString, QString, int, QString, QString, QString>> cases{
        {"number as text", kStudents, u"编号"_s, 2, u"s"_s, u"1"_s, u"@"_s},
        {"phone keeps its zero", kStudents, u"联系电话"_s, 2, u"s"_s, u"013800"_s, u"@"_s},
        {"lone zero", kStudents, u"联系电话"_s, 3, u"s"_s, u"0"_s, u"@"_s},
        {"date cell", kStudents, u"登记日期"_s, 2, u"d"_s, u"2024-03-05"_s, u"yyyy-mm-dd"_s},
        {"amount", kStudents, u"费用"_s, 2, u"n"_s, u"120.5"_s, u"0.00"_s},
        {"text with a comma", kStudents, u"家庭住址"_s, 2, u"s"_s, u"北京市, 海淀区"_s, u"General"_s},
        {"text of two lines", kStudents, u"家庭住址"_s, 3, u"s"_s, u"上海\r\n浦东"_s, u"General"_s},
        {"identity number", kTeachers, u"身份证号"_s, 2, u"s"_s, u"430104198704153012"_s, u"@"_s},
        {"QQ number", kTeachers, u"QQ号码"_s, 2, u"s"_s, u"012345678"_s, u"@"_s},
        {"mobile", kTeachers, u"手机"_s, 2, u"s"_s, u"13800138000"_s, u"@"_s},
        {"landline", kTeachers, u"家庭电话"_s, 2, u"s"_s, u"07311234567"_s, u"@"_s},
        {"birth date", kTeachers, u"出生年月"_s, 2, u"d"_s, u"1987-04-15"_s, u"yyyy-mm-dd"_s},
        {"date before 1900 as text", kTeachers, u"面试时间"_s, 2, u"s"_s, u"1899-12-31"_s, u"@"_s},
        {"formula as text", kTeachers, u"备注"_s, 2, u"s"_s, u"=1+1\r\n'引号"_s, u"General"_s},
    };
    for (auto e : TestDatabase::engines())
        for (const auto &[name, table, column, row, type, value, format] : cases)
            QTest::newRow(qPrintable(TestDatabase::engineName(e) + u' ' + QLatin1StringView(name)))
                << int(e) << table << column << row << type << value << format;
}

// Numbers of every kind are text cells in text-formatted columns, dates date cells shown
// yyyy-mm-dd, amounts numbers with two decimals, texts exactly as stored.
void TestXlsx::writtenCells()
{
    QFETCH(int, engine);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, row);
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, format);
    REQUIRE_OPENPYXL(python);
    // Every row reads the same workbook: it is written and read once for each engine and table.
    static QHash<QString, QJsonObject> sheets;
    const QString key = QString::number(engine) + table;
    if (!sheets.contains(key)) {
        SheetFixture f(engine);
        f.addThree();
        addTeacher(f);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"out.xlsx"_s);
        exportTable(f, table, file);
        sheets.insert(key, dump(python, file));
    }
    const QJsonObject sheet = sheets.value(key);
    const QString reference = columnLetters(tableDef(table).indexOf(column)) + QString::number(row);
    const QJsonArray cell = sheet.value(u"cells"_s).toObject().value(reference).toArray();
    QCOMPARE(cell.size(), 3);
    QCOMPARE(cell.at(0).toString(), type);
    QCOMPARE(cell.at(1).toString(), value);
    QCOMPARE(cell.at(2).toString(), format);
    QCOMPARE(sheet.value(u"cells"_s)
                 .toObject()
                 .value(columnLetters(tableDef(table).indexOf(column)) + u'1')
                 .toArray()
                 .at(1)
                 .toString(),
             column);
}

// The header row is bold, frozen and filtered over every column and row; each column is as wide
// as its widest value or its name, with room for the filter's button.
void TestXlsx::sheetLayout()
{
    QFETCH(int, engine);
    REQUIRE_OPENPYXL(python);
    SheetFixture f(engine);
    f.addThree();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"学生.xlsx"_s);
    exportTable(f, kStudents, file);
    const QJsonObject sheet = dump(python, file);
    QCOMPARE(sheet.value(u"title"_s).toString(), kStudents);
    QCOMPARE(sheet.value(u"freeze"_s).toString(), u"A2"_s);
    const int columns = int(tableDef(kStudents).columns.size());
    QCOMPARE(sheet.value(u"filter"_s).toString(), u"A1:"_s + columnLetters(columns - 1) + u'4');
    const QJsonArray bold = sheet.value(u"bold"_s).toArray();
    QCOMPARE(bold.size(), columns);
    for (const QJsonValue &b : bold)
        QVERIFY(b.toBool());
    const QJsonObject widths = sheet.value(u"widths"_s).toObject();
    const auto width = [&](const QString &column) {
        return widths.value(columnLetters(tableDef(kStudents).indexOf(column))).toDouble();
    };
    QVERIFY2(width(u"家庭住址"_s) >= 14, "北京市, 海淀区 takes 14 characters' width");
    QVERIFY2(width(u"客户服务记录"_s) >= 12 + 2, "an empty column is as wide as its name and its button");
    QVERIFY(width(u"登记日期"_s) >= 10);
    QVERIFY(width(u"编号"_s) < width(u"家庭住址"_s));
}

// Export as .xlsx, import into an empty database, export both as CSV: the same files. Texts that
// look like formulas, lines, numbers with leading zeros, dates before 1900 and empty cells all
// come back; the counters end past the largest numbers.
void TestXlsx::roundTrip()
{
    QFETCH(int, engine);
    SheetFixture from(engine, u"xlsx-from"_s);
    from.addThree();
    from.db.exec(u"UPDATE \"客户资料表\" SET \"客户服务记录\" = ?, \"学生姓名\" = ? WHERE \"编号\" = '3'"_s,
                 {u"\tx\r\n-y"_s, u"'=x"_s});
    addTeacher(from);
    SheetFixture to(engine, u"xlsx-to"_s);
    QTemporaryDir dir;
    for (const QString &table : {kStudents, kTeachers}) {
        const QString book = dir.filePath(table + u".xlsx"_s);
        exportTable(from, table, book);
        importsAsItWas(from, to, table, book);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(to.db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\"='S'"_s).toInt(), 3);
    QCOMPARE(to.db.scalar(u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\"='T'"_s).toInt(), 8);
}

void TestXlsx::otherWriters_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<bool>("epoch1904");
    QTest::addColumn<QStringList>("cells"); // of row 2, "reference|kind|value"
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored"); // as the CSV export shows it
    const QList<std::tuple<const char *, bool, QStringList, QString, QString>> cases{
        {"shared string", false, {u"B2|s|张三"_s}, u"学生姓名"_s, u"张三"_s},
        {"formula text taken as it is", false, {u"B2|s|'=x"_s}, u"学生姓名"_s, u"''=x"_s},
        {"mobile as a number", false, {u"F2|n|13800138000"_s}, u"手机号码"_s, u"13800138000"_s},
        {"number in a text column", false, {u"B2|n|101"_s}, u"学生姓名"_s, u"101"_s},
        {"number as 编号", false, {u"A2|n|42"_s, u"B2|s|甲"_s}, u"编号"_s, u"42"_s},
        {"amount", false, {u"E2|n|120.5"_s}, u"费用"_s, u"120.50"_s},
        {"date cell", false, {u"D2|date|2012-05-31"_s}, u"登记日期"_s, u"2012-05-31"_s},
        {"date of the 1904 system", true, {u"D2|date|2012-05-31"_s}, u"登记日期"_s, u"2012-05-31"_s},
        {"day before the 29 February 1900 that never was",
         false,
         {u"D2|date|1900-02-28"_s},
         u"登记日期"_s,
         u"1900-02-28"_s},
        {"day after it", false, {u"D2|date|1900-03-01"_s}, u"登记日期"_s, u"1900-03-01"_s},
        {"date typed as text", false, {u"D2|s|2012/5/31"_s}, u"登记日期"_s, u"2012-05-31"_s},
        {"missing cells", false, {u"B2|s|甲"_s, u"E2|n|3"_s}, u"联系电话"_s, QString()},
        {"after missing cells", false, {u"B2|s|甲"_s, u"E2|n|3"_s}, u"费用"_s, u"3.00"_s},
    };
    for (auto e : TestDatabase::engines())
        for (const auto &[name, epoch, cells, column, stored] : cases)
            QTest::newRow(qPrintable(TestDatabase::engineName(e) + u' ' + QLatin1StringView(name)))
                << int(e) << epoch << cells << column << stored;
}

// A workbook another program wrote (shared strings, numbers, date cells of either date system,
// rows with cells missing) goes in as typed.
void TestXlsx::otherWriters()
{
    QFETCH(int, engine);
    QFETCH(bool, epoch1904);
    QFETCH(QStringList, cells);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    REQUIRE_OPENPYXL(python);
    SheetFixture f(engine);
    QTemporaryDir dir;
    const QString book = dir.filePath(u"in.xlsx"_s);
    const QStringList header{u"A1|s|编号"_s,     u"B1|s|学生姓名"_s, u"C1|s|联系电话"_s,
                             u"D1|s|登记日期"_s, u"E1|s|费用"_s,     u"F1|s|手机号码"_s};
    QVERIFY(writeWorkbook(python, book, header + cells, epoch1904));
    const csv::ImportResult r = csv::importFile(f.sql, kStudents, book, false);
    QVERIFY2(!r.refusedAny(),
             qPrintable(r.refused.isEmpty() ? r.damagedColumns.join(u'\n') : r.refused.first().reason));
    QCOMPARE(r.imported, 1);
    const QString out = dir.filePath(u"out.csv"_s);
    exportTable(f, kStudents, out);
    const QList<csv::Record> rows = readCsv(out);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).fields.at(tableDef(kStudents).indexOf(column)), stored);
}

// Refused rows are named by the sheet's own row numbers (empty rows counted), a column of
// telephone numbers without their leading 0 is named as the CSV import names it, and nothing goes in.
void TestXlsx::refusalsNameSheetRows()
{
    QFETCH(int, engine);
    REQUIRE_OPENPYXL(python);
    SheetFixture f(engine);
    QTemporaryDir dir;
    const QString book = dir.filePath(u"in.xlsx"_s);
    QVERIFY(writeWorkbook(python, book,
                          {u"A1|s|学生姓名"_s, u"B1|s|登记日期"_s, u"C1|s|联系电话"_s, // row 1
                           u"A2|s|好"_s, u"B2|date|2024-01-02"_s,                      // 2
                           u"A5|s|坏日期"_s, u"B5|s|2024-13-01"_s, // 5, after two empty rows
                           u"A6|s|丢了0"_s, u"C6|n|7311234567"_s}, // 6
                          false));
    const csv::ImportResult r = csv::importFile(f.sql, kStudents, book, false);
    QCOMPARE(r.rows, 3);
    QCOMPARE(r.imported, 0);
    QCOMPARE(r.refused.size(), 1);
    QCOMPARE(r.refused.first().row, 5);
    QVERIFY2(r.refused.first().reason.contains(u"登记日期"_s), qPrintable(r.refused.first().reason));
    QCOMPARE(r.damagedColumns.size(), 1);
    const QString damaged = r.damagedColumns.first();
    QVERIFY2(damaged.contains(u"联系电话"_s) && damaged.contains(u"第6行"_s) &&
                 damaged.contains(u"看起来被电子表格软件去掉了开头的0"_s),
             qPrintable(damaged));
    QCOMPARE(f.db.scalar(u"SELECT COUNT(*) FROM \"客户资料表\""_s).toInt(), 0);
}

void TestXlsx::brokenWorkbooks_data()
{
    QTest::addColumn<QString>("members"); // JSON {name: text} of a zip; empty: not a zip at all
    QTest::addColumn<QString>("said");    // part of the message, beside the file's name
    const QString workbook =
        uR"("xl/workbook.xml": "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
"xl/_rels/workbook.xml.rels": "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>")"_s;
    QTest::newRow("not a zip") << QString() << u"不是 .xlsx 文件"_s;
    QTest::newRow("no sheet") << uR"({"hello.txt": "hi"})"_s << u"没有工作表"_s;
    QTest::newRow("unknown shared string")
        << u"{"_s + workbook +
               uR"(, "xl/worksheets/sheet1.xml": "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编号</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>5</v></c></row></sheetData></worksheet>"})"_s
        << u"第2行"_s;
    QTest::newRow("broken XML")
        << u"{"_s + workbook +
               uR"(, "xl/worksheets/sheet1.xml": "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</c></row></sheetData></worksheet>"})"_s
        << u"第2行"_s;
    QTest::newRow("bad cell name")
        << u"{"_s + workbook +
               uR"(, "xl/worksheets/sheet1.xml": "<worksheet><sheetData><row r=\"3\"><c r=\"3A\"><v>1</v></c></row></sheetData></worksheet>"})"_s
        << u"第3行"_s;
}

// A file that is no workbook, or a workbook broken inside, is refused with a sentence naming the
// file and, where the fault is in a row, the row.
void TestXlsx::brokenWorkbooks()
{
    QFETCH(QString, members);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString book = dir.filePath(u"坏.xlsx"_s);
    if (members.isEmpty()) {
        tavimor::test::writeFile(book, "编号,姓名\r\n1,甲\r\n");
    } else {
        REQUIRE_OPENPYXL(python);
        QCOMPARE(tavimor::test::runPython(python, QString::fromUtf8(kZip), {book, members}).exitCode, 0);
    }
    try {
        xlsx::Reader reader(book);
        csv::Record record;
        while (reader.next(record)) {
        }
        QFAIL("a broken workbook was read");
    } catch (const DatabaseError &e) {
        QVERIFY2(e.message().contains(said), qPrintable(e.message()));
        QVERIFY2(e.message().contains(book) || said.startsWith(u'第'), qPrintable(e.message()));
    }
}

// Export as .xlsx, let LibreOffice turn it into its own format and back into .xlsx, import that:
// every cell is what it was (numbers with their leading zeros and all their digits, dates, amounts,
// texts that look like formulas).
void TestXlsx::libreOfficeRoundTrip()
{
    QFETCH(int, engine);
    const QString office = QStandardPaths::findExecutable(u"soffice"_s);
    if (office.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed; the round trip through it is not tested");
    SheetFixture from(engine, u"xlsx-from"_s);
    from.addThree();
    addTeacher(from);
    SheetFixture to(engine, u"xlsx-to"_s);
    QTemporaryDir dir;
    const QString profile = u"-env:UserInstallation=file://"_s + dir.filePath(u"profile"_s);
    const auto convert = [&](const QString &file, const QString &format, const QString &into) {
        QProcess p;
        p.start(office, {profile, u"--headless"_s, u"--convert-to"_s, format, u"--outdir"_s, into, file});
        QVERIFY2(p.waitForFinished(300'000), "LibreOffice did not finish");
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    };
    for (const QString &table : {kStudents, kTeachers}) {
        const QString name = table == kStudents ? u"students"_s : u"teachers"_s;
        const QString book = dir.filePath(name + u".xlsx"_s);
        exportTable(from, table, book);
        convert(book, u"ods"_s, dir.filePath(u"ods"_s));
        convert(dir.filePath(u"ods/"_s + name + u".ods"_s), u"xlsx"_s, dir.filePath(u"back"_s));
        // LibreOffice breaks a cell's lines with a line feed alone (as the program's editors do):
        // of "上海\r\n浦东" it keeps the two lines, not the carriage return.
        importsAsItWas(from, to, table, dir.filePath(u"back/"_s + name + u".xlsx"_s), true);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_GUILESS_MAIN(TestXlsx)
#include "test_xlsx.moc"
