#pragma once

#include "reportlayout.h"

namespace tavimor::report {

// The student information sheet: one ruled A4 page for the current row of the student register.
class Tprintstu_form : public ReportLayout
{
    Q_OBJECT
public:
    explicit Tprintstu_form(TableCursor *stu_table, QObject *parent = nullptr);
};

} // namespace tavimor::report
