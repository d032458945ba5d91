#pragma once

#include "reportlayout.h"

namespace tavimor::report {

// The teacher contact list: a ruled table, one line per row of the teacher register as it
// stands, under a column header repeated on every page.
class Tprintteaaddress_form : public ReportLayout
{
    Q_OBJECT
public:
    explicit Tprintteaaddress_form(TableCursor *tea_table, QObject *parent = nullptr);
};

} // namespace tavimor::report
