#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace tavimor::csv
{

struct RefusedLine {
    int line = 0; // line of the file, from 1 (the header is line 1)
    QString reason;
};

struct ImportResult {
    int rows = 0;               // rows read from the file (without the header)
    int imported = 0;           // rows written (0 on a dry run or when a line was refused)
    QList<RefusedLine> refused; // when any line is refused, nothing is written
};

// Reads a CSV file (UTF-8, first record the column names) into the student or teacher register,
// all in one transaction or nothing. A 编号 in the file is kept when no row has it yet and the
// counter ("S" / "T") then moves past the largest; an empty one is issued from the counter; one
// already in use refuses its line. Dates (yyyy-mm-dd), digits-only fields and amounts are checked;
// required fields are not, and lookup lists are left as they are. A dry run checks everything and
// writes nothing. Throws DatabaseError when the file cannot be read, its header names a column the
// table does not have, or the database refuses the write.
ImportResult importFile(const QSqlDatabase &db, const QString &table, const QString &fileName, bool dryRun);

} // namespace tavimor::csv
