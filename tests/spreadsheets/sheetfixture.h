// What the spreadsheet tests share: a database of each engine with a connection of its own,
// students with the values that trip files up, and reading and writing whole files.
#pragma once

#include "opening.h"
#include "testdb.h"

#include <QDate>
#include <QFile>
#include <QtTest>

namespace tavimor::test
{

// Members initialise in declaration order, so db exists before its url is handed to openDatabase
// under the connection name conn; roundTrip keeps two fixtures alive at once and gives them
// different names.
struct SheetFixture {
    TestDatabase db;
    QString conn;
    QSqlDatabase sql;
    explicit SheetFixture(int engine, const QString &name = QStringLiteral("csv-test"))
        : db(TestDatabase::Engine(engine)), conn(name), sql(openDatabase(db.url(), conn))
    {
    }
    ~SheetFixture()
    {
        // The handle is emptied first, so this object no longer refers to the connection when
        // closeDatabase is called on its name.
        sql = {};
        closeDatabase(conn);
    }
    void addStudent(const QString &number, const QString &name, const QString &address, const QString &phone,
                    const QString &date)
    {
        // Every student is charged 120.5, which exports as 120.50. The date string is parsed as
        // yyyy-MM-dd.
        db.exec(
            QStringLiteral("INSERT INTO \"客户资料表\" (\"编号\", \"学生姓名\", \"家庭住址\", \"联系电话\", "
                           "\"登记日期\", \"费用\") VALUES (?, ?, ?, ?, ?, ?)"),
            {number, name, address, phone, QDate::fromString(date, QStringLiteral("yyyy-MM-dd")), 120.5});
    }
    // The tricky values every test shares.
    void addThree()
    {
        // Student 1 has a comma in the address and a phone with a leading zero. Student 2 has
        // quotes in the name and a CRLF in the address. Student 3 has a null phone and a date that
        // filteredExport's filter leaves out.
        addStudent(QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("北京市, 海淀区"),
                   QStringLiteral("013800"), QStringLiteral("2024-03-05"));
        addStudent(QStringLiteral("2"), QStringLiteral("李\"小\"四"), QStringLiteral("上海\r\n浦东"),
                   QStringLiteral("0"), QStringLiteral("2023-12-31"));
        addStudent(QStringLiteral("3"), QStringLiteral("王五"), QStringLiteral("广州"), QString(),
                   QStringLiteral("2025-01-01"));
    }
};

inline QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    // An unreadable file gives an empty array instead of failing, so callers notice it only by
    // comparing contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline void addEngineRows()
{
    // Each engine from TestDatabase::engines() becomes one data row, named by engineName, so a
    // test fed by this runs once per engine.
    QTest::addColumn<int>("engine");
    for (auto e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

} // namespace tavimor::test
