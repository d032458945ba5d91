#pragma once

#include "dmfixture.h"
#include "print_tea.h"
#include "printstu_form.h"
#include "printstuaddress_form.h"
#include "printteaaddress_form.h"

#include <QStringList>
#include <QVariantMap>

namespace tavimor::test {

enum class Layout { StudentSheet, StudentAddresses, TeacherSheet, TeacherContacts };

// The data module over a seeded database with the given rows, and the four layouts over its
// registers, as the running program holds them.
struct Reports {
    DataModuleFixture f;
    report::Tprintstu_form printstu_form{f.dm->stu_table};
    report::Tprintstuaddress_form printstuaddress_form{f.dm->stu_table};
    report::Tprint_tea print_tea{f.dm->tea_table};
    report::Tprintteaaddress_form printteaaddress_form{f.dm->tea_table};

    explicit Reports(const std::function<void(TestDatabase &)> &prepare = {},
                     TestDatabase::Engine engine = TestDatabase::Engine::SQLite)
        : f(engine, prepare)
    {
    }

    report::ReportLayout &layout(Layout which);
};

// Rows written by "another program", column by column, in one transaction.
// Students numbered from 1 with a name and the address "<name>家住址".
void insertStudents(const TestDatabase &db, const QStringList &names);
// Teachers numbered from 1 with a name and numbered phone, mobile and QQ numbers.
void insertTeachers(const TestDatabase &db, const QStringList &names);
// "老师001", "老师002", ...
QStringList teacherNames(int count);

} // namespace tavimor::test

Q_DECLARE_METATYPE(tavimor::test::Layout)
