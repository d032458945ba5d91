#pragma once

#include "schema.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace tavimor::xlsx
{

// Writes one worksheet of an .xlsx workbook, a row at a time, keeping only the row being written
// in memory: the header row (bold, frozen, with a filter over every column), then each row's
// values in their columns' kinds. Digits-only fields (numbers, telephones, identity and QQ
// numbers) are text cells, and their columns are formatted as text, so that a spreadsheet
// program keeps their leading zeros and all their digits, also of what is typed there later;
// dates are date cells shown yyyy-mm-dd (a date before 1900, which no workbook date reaches, is
// written as that text); amounts are numbers with two decimals, yes/no true/false. Each column
// is made as wide as its widest value. The workbook is written beside the file under a hidden
// temporary name and replaces the file only in commit(); a writer destroyed before that leaves
// no file and an older file of that name as it was. Throws DatabaseError when the file cannot be
// written, and for a value no workbook holds (a text of more than kLongestText characters), naming
// its row and column.
class Writer
{
public:
    static constexpr int kMostRows = 1'048'576; // of a worksheet, the header's included
    static constexpr int kLongestText = 32'767; // characters of a cell

    Writer(const QString &fileName, const QString &sheetName, const QList<ColumnDef> &columns);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // The next row: values by the columns, as the database gives them.
    void addRow(const QVariantList &values);
    // Finishes the workbook and puts it in the file's place.
    void commit();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tavimor::xlsx
