#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tavimor::csv
{

struct RefusedRow {
    int row = 0; // the spreadsheet's row, from 1 (the header is row 1)
    QString reason;
};

struct ImportResult {
    static constexpr int kMostListed = 100; // refused rows listed one by one; the rest are counted

    int rows = 0;              // rows read from the file (without the header)
    int imported = 0;          // rows written (0 on a dry run or when a row was refused)
    QList<RefusedRow> refused; // the first kMostListed refused rows, in file order
    int refusedCount = 0;      // all refused rows; when there is any, nothing is written
    // One sentence for each column whose numbers a spreadsheet program changed when it saved the
    // file (telephone numbers that lost their leading 0, numbers turned into scientific notation),
    // naming the column, its first such rows and what happened; when there is any, nothing is
    // written. Their cells are not refused row by row as well.
    QStringList damagedColumns;

    bool refusedAny() const { return refusedCount > 0 || !damagedColumns.isEmpty(); }
};

// What to do about damaged columns, said once after them.
QString damagedColumnsAdvice();

// Reads a spreadsheet file into the student or teacher register, all in one transaction or
// nothing: a file named *.xlsx as a workbook (its first worksheet, see xlsx::Reader), any other
// as CSV (UTF-8); either way the first row holds the column names. The file is read and written
// row by row inside that transaction, so a file of any size takes little memory; a refused row or
// a dry run rolls it back. A 编号 in the file is kept when no row has it yet; it may be at most
// kLargestNumber. Empty ones are issued from the counter ("S" / "T") after the largest 编号 of the
// register, the file's included, and the counter ends on the last one issued. Dates (2012-05-31,
// also written 2012-5-31 or 2012/05/31, years 1 to 9999), digits-only fields and amounts (less
// than 10^15 in size, as both engines hold them) are checked; required fields are not, and lookup
// lists are left as they are. A text cell of a CSV file that starts with an apostrophe written in
// front of a formula character (see readText()) loses that apostrophe; a workbook's text cells are
// taken as they are. A row of a workbook may end before the last column (its last cells empty).
// Columns a spreadsheet program damaged refuse the file (see ImportResult::damagedColumns).
// Throws DatabaseError when the file cannot be read, its header names a column the table does not
// have, the counter has not numbers enough left, or the database refuses the write.
ImportResult importFile(const QSqlDatabase &db, const QString &table, const QString &fileName, bool dryRun);

} // namespace tavimor::csv
