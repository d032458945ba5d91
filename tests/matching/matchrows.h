#pragma once

#include "testdb.h"

#include <QMap>
#include <QString>
#include <QVariant>

namespace tavimor::test
{

// Rows of the registers for the matching tests: what the matching reads, a name and a phone
// made from the number ("老师3", "13900000003"; "学生1", "55500001").
using Row = QMap<QString, QVariant>;

Row teacher(const QString &number, const QString &subjects, const QString &times, const QString &targets);
Row student(const QString &number, const QString &subjects, const QString &times, const QString &grade);
Row record(const QString &stu, const QString &tea, const QString &subject);

} // namespace tavimor::test
