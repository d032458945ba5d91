#pragma once

// The money tests' office: one family, one tutor, one teaching record, on either engine.

#include "accounts.h"
#include "history.h"
#include "lessons.h"
#include "opening.h"
#include "tablecursor.h"
#include "testdb.h"

#include <QTest>

#include <optional>

namespace tavimor::test
{

using namespace Qt::Literals::StringLiterals;
using money::EntryKind;

// The rows of a test that runs once on each engine: SQLite, and PostgreSQL when it is there.
inline void engineRows()
{
    QTest::addColumn<int>("engine");
    for (TestDatabase::Engine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

inline QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The office's rows: one family (student 1 张三, 价格要求 20元/小时, and what `family` adds to the
// row), one tutor (7 王老师) and their teaching record, Mondays 16:00-18:00 from `firstDay`.
inline void insertOffice(TestDatabase &db, const QVariantMap &family = {},
                         const QString &firstDay = u"2026-11-02"_s)
{
    QVariantMap student{{u"编号"_s, u"1"_s}, {u"学生姓名"_s, u"张三"_s}, {u"价格要求"_s, u"20元/小时"_s}};
    student.insert(family);
    db.insert(u"客户资料表"_s, {student});
    db.insert(u"员工表"_s, {QVariantMap{{u"编号"_s, u"7"_s}, {u"姓名"_s, u"王老师"_s}}});
    db.insert(u"授课记录"_s, {QVariantMap{{u"学生编号"_s, u"1"_s},
                                          {u"学生姓名"_s, u"张三"_s},
                                          {u"老师编号"_s, u"7"_s},
                                          {u"老师姓名"_s, u"王老师"_s},
                                          {u"授课科目"_s, u"数学"_s},
                                          {u"授课时间"_s, u"星期一下午4：00至下午6：00"_s},
                                          {u"首次时间"_s, firstDay},
                                          {u"授课次数"_s, u"10"_s}}});
}

// The office on a connection of its own.
struct Office {
    TestDatabase db;
    QString conn;
    qint64 record = 0;
    explicit Office(TestDatabase::Engine engine, const QVariantMap &family = {},
                    const QString &firstDay = u"2026-11-02"_s)
        : db(engine), conn(u"money-"_s + QString::number(quintptr(this)))
    {
        insertOffice(db, family, firstDay);
        record = db.scalar(u"SELECT max(tv_id) FROM \"授课记录\""_s).toLongLong();
        openDatabase(db.url(), conn);
        setHistoryUser(conn, u"office"_s);
    }
    ~Office() { closeDatabase(conn); }
    QSqlDatabase c() const { return QSqlDatabase::database(conn, false); }
    void held(const char *date, std::optional<int> minutes = {})
    {
        lessons::recordLesson(c(), u"office"_s,
                              {lessons::LessonChange::Kind::Held, record, day(date), {}, {}, minutes});
    }
    void cancelled(const char *date)
    {
        lessons::recordLesson(
            c(), u"office"_s,
            {lessons::LessonChange::Kind::Cancel, record, day(date), {}, {}, {}, {}, u"学生"_s});
    }
    qint64 pay(EntryKind kind, qint64 fen, const char *date, const QString &number = u"1"_s,
               const QString &note = {})
    {
        return money::addEntry(c(), u"office"_s, {kind, number, fen, {}, day(date), note});
    }
    // The register's own save of 费用, which the history keeps.
    void setFee(const QString &fee)
    {
        TableCursor cursor(conn, u"客户资料表"_s);
        cursor.open();
        cursor.edit();
        cursor.setValue(u"费用"_s, fee);
        cursor.post();
    }
};

} // namespace tavimor::test
