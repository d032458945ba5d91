/*
 * Maps a Layout value to the matching layout member of Reports, and writes generated students and
 * teachers into a test database, each row numbered from 1 in the order given so that checks can
 * rebuild its values from the number.
 */
#include "reportfixture.h"


using namespace Qt::Literals::StringLiterals;

namespace tavimor::test {

report::ReportLayout &Reports::layout(Layout which)
{
    // TeacherContacts breaks out of the switch to the final return, which also answers any value
    // outside the enum.
    switch (which) {
    case Layout::StudentSheet:
        return printstu_form;
    case Layout::StudentAddresses:
        return printstuaddress_form;
    case Layout::TeacherSheet:
        return print_tea;
    case Layout::TeacherContacts:
        break;
    }
    return printteaaddress_form;
}

void insertStudents(const TestDatabase &db, const QStringList &names)
{
    QList<QVariantMap> rows;
    // rows.size() + 1 is taken before the row is appended, so the numbers run 1, 2, 3.
    for (const QString &name : names)
        rows << QVariantMap{{u"编号"_s, QString::number(rows.size() + 1)},
                            {u"学生姓名"_s, name},
                            {u"家庭住址"_s, QString(name + u"家住址"_s)}};
    db.insert(u"客户资料表"_s, rows);
}

QStringList teacherNames(int count)
{
    QStringList names;
    // Three digits padded with zeros: 7 gives 老师007.
    for (int i = 1; i <= count; ++i)
        names << u"老师%1"_s.arg(i, 3, 10, QChar(u'0'));
    return names;
}

void insertTeachers(const TestDatabase &db, const QStringList &names)
{
    QList<QVariantMap> rows;
    for (const QString &name : names) {
        const int n = int(rows.size()) + 1;
        // The row number is padded to four digits after a fixed prefix: row 12 gives the phone
        // 02710000012.
        rows << QVariantMap{{u"编号"_s, QString::number(n)},
                            {u"姓名"_s, name},
                            {u"现居电话"_s, u"0271000%1"_s.arg(n, 4, 10, QChar(u'0'))},
                            {u"手机"_s, u"1390000%1"_s.arg(n, 4, 10, QChar(u'0'))},
                            {u"QQ号码"_s, u"8800%1"_s.arg(n, 4, 10, QChar(u'0'))}};
    }
    db.insert(u"员工表"_s, rows);
}

} // namespace tavimor::test
