#pragma once

#include <QString>
#include <functional>

namespace tavimor
{
class TableCursor;
}

namespace tavimor::csv
{

// Told after every page of rows: rows written so far and rows in all. Returning false cancels.
using Progress = std::function<bool(int done, int total)>;

struct ExportResult {
    int rows = 0;
    bool cancelled = false; // then no file was written (an existing file stays as it was)
};

// Writes the cursor's rows as they are filtered now, every column in the cursor's order with the
// column names as the header: a file named *.xlsx as a workbook (see xlsx::Writer), any other as
// CSV, UTF-8 with a byte-order mark. Reads through the cursor's snapshot without moving it. The
// file is written through a temporary file and replaces the old one only when complete. Throws
// DatabaseError when the file cannot be written, or holds more rows than a workbook's sheet.
ExportResult exportCursor(const TableCursor &cursor, const QString &fileName, const Progress &progress = {});

} // namespace tavimor::csv
