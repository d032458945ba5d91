#pragma once

#include "reportlayout.h"

namespace tavimor::report {

// The teacher information sheet: one ruled A4 page for the current row of the teacher register,
// with room for a photo and the family table.
class Tprint_tea : public ReportLayout
{
    Q_OBJECT
public:
    explicit Tprint_tea(TableCursor *tea_table, QObject *parent = nullptr);
};

} // namespace tavimor::report
