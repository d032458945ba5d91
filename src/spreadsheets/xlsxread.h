#pragma once

#include "csv.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavimor::xlsx
{

// Reads the rows of the first worksheet of an .xlsx workbook one at a time, as text a CSV file
// would hold: shared and inline strings as they are, numbers in full ("13800138000", "120.5"; a
// number of more than fifteen digits, which a spreadsheet program has already rounded, in its
// scientific notation), cells of a date format as yyyy-mm-dd (with hh:mm when the cell holds a
// time of day too), true/false as True/False, a formula's last result. Both date systems are read
// (1900, with its 29 February 1900 that never was, and 1904). Missing cells are empty: each cell
// is put in its column by its reference ("B3"), each row keeps its own row number, and rows
// without a value are left out. Only the worksheet's rows stay in the archive until they are read;
// the shared strings are held in memory. Throws DatabaseError, naming the file (and the row, for
// a broken cell), for a file that is no workbook or cannot be read.
class Reader : public csv::RowSource
{
public:
    explicit Reader(const QString &fileName);
    ~Reader() override;
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool next(csv::Record &record) override;
    csv::FileFormat format() const override { return csv::FileFormat::Xlsx; }

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tavimor::xlsx
