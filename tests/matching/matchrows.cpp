/*
 * Builds one row per register for the matching tests, keyed by that register's column names, with
 * the name and phone derived from the number.
 */
#include "matchrows.h"


using namespace Qt::Literals::StringLiterals;

namespace tavimor::test
{

Row teacher(const QString &number, const QString &subjects, const QString &times, const QString &targets)
{
    // The phone is 139 plus the number zero-padded to eight digits, so "3" gives "13900000003"; a
    // number longer than eight is kept whole.
    return {{u"编号"_s, number},
            {u"姓名"_s, QString(u"老师"_s + number)},
            {u"现居电话"_s, QString(u"139"_s + number.rightJustified(8, u'0'))},
            {u"擅长科目"_s, subjects},
            {u"可教学时间"_s, times},
            {u"可以教授的对象"_s, targets}};
}

Row student(const QString &number, const QString &subjects, const QString &times, const QString &grade)
{
    // The same scheme with 555 and five digits: "1" gives "55500001".
    return {{u"编号"_s, number},
            {u"学生姓名"_s, QString(u"学生"_s + number)},
            {u"联系电话"_s, QString(u"555"_s + number.rightJustified(5, u'0'))},
            {u"辅导科目"_s, subjects},
            {u"辅导时间"_s, times},
            {u"年级"_s, grade}};
}

Row record(const QString &stu, const QString &tea, const QString &subject)
{
    return {{u"学生编号"_s, stu}, {u"老师编号"_s, tea}, {u"授课科目"_s, subject}};
}

} // namespace tavimor::test
