#pragma once

#include "teachingside.h"

#include <QString>
#include <functional>

class QWidget;

namespace tavimor
{

class CommandRegistry;
class TDM;

// Asks for the file to write, offering a name; an empty answer stops the export.
using ExportFileChooser = std::function<QString(QWidget *parent, const QString &suggested)>;

// "导出CSV…" for the showing register as it is filtered now, bound to the main menu's entry
// "exportcsv_menuitem" and the register grids' pop-up entry "exportcsv_popitem". The file holds
// every contact detail of the register, so it needs the permission of the register's contact
// list. Long exports show a progress dialog that can cancel; a cancelled export writes nothing.
// Without a chooser the platform's save dialog asks, offering CSV and .xlsx: the file name's
// extension decides which is written (see exportFileName()).
void registerSpreadsheetCommands(CommandRegistry &commands, TDM &dm, TeachingSideSource side, QWidget *parent,
                                 ExportFileChooser choose = {});

// The name the save dialog's answer is written to: a name ending in .csv or .xlsx as it is,
// another with the extension of the file type chosen in the dialog (.xlsx for a workbook).
QString exportFileName(const QString &typed, bool workbook);

// "导出CSV…" in the pop-up menu of the teaching record list's grid: the records it lists, all ten
// columns, under the same permission as the register of the showing side.
void addRecordListExport(CommandRegistry &commands, TDM &dm, TeachingSideSource side, QWidget &recordsGrid,
                         ExportFileChooser choose = {});

} // namespace tavimor
