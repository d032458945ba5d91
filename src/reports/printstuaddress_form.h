#pragma once

#include "reportlayout.h"

namespace tavimor::report {

// The student address list: one framed entry (address above name) per row of the student
// register as it stands, in its order.
class Tprintstuaddress_form : public ReportLayout
{
    Q_OBJECT
public:
    explicit Tprintstuaddress_form(TableCursor *stu_table, QObject *parent = nullptr);
};

} // namespace tavimor::report
