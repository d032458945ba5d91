/*
 * Wires the spreadsheet export into the window: two register commands share one handler, and the
 * record list grid gets its own pop-up action. Every path ends in exportOne. It checks the
 * register's contact-list permission and suggests a file name. It then asks for the file through
 * the injected chooser or the platform save dialog, writes the cursor under a cancellable progress
 * dialog, and reports the row count or the cancellation through dm.Message1.
 */
#include "exportcommands.h"

#include "command.h"
#include "commandids.h"
#include "commandregistry.h"
#include "csvexport.h"
#include "dm.h"
#include "tablecursor.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

// These exact strings are passed to the save dialog and compared against the filter it reports
// back, so both uses must stay identical.
const QString kCsvFilter = u"CSV 文件 (*.csv)"_s;
const QString kWorkbookFilter = u"Excel 工作簿，电子表格软件保存后号码不变 (*.xlsx)"_s;

QString askForFile(QWidget *parent, const QString &suggested)
{
    QString chosen;
    const QString fileName =
        QFileDialog::getSaveFileName(parent, u"导出CSV"_s, QDir::home().filePath(suggested),
                                     kCsvFilter + u";;"_s + kWorkbookFilter, &chosen);
    // The chosen filter only decides the extension when the typed name has neither .csv nor .xlsx.
    return exportFileName(fileName, chosen == kWorkbookFilter);
}

// Writes the cursor with a progress dialog over the parent that can cancel.
csv::ExportResult exportWithProgress(const TableCursor &cursor, const QString &fileName, QWidget *parent)
{
    QProgressDialog progress(u"正在导出…"_s, u"取消"_s, 0, cursor.recordCount(), parent);
    progress.setObjectName(u"exportcsv_progress"_s);
    progress.setWindowTitle(u"导出CSV"_s);
    progress.setWindowModality(Qt::WindowModal);
    // Short exports finish before 500 ms and never show the dialog.
    progress.setMinimumDuration(500);
    // Processing events lets the cancel button be clicked during the export, and returning false
    // stops csv::exportCursor. The maximum is reset on each call because the total reported by
    // exportCursor may differ from recordCount().
    return csv::exportCursor(cursor, fileName, [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
}

// The export of one cursor: permission, file, progress, result.
void exportOne(CommandRegistry &commands, TDM &dm, const TableCursor &cursor, bool students, QWidget *parent,
               const ExportFileChooser &choose)
{
    if (!commands.haspermission(students ? u"学生联系方式"_s : u"老师联系方式"_s))
        return;
    // The record list is recognised by the cursor's address. For it, the students flag only
    // selects the permission, not the name.
    const QString suggested = &cursor == dm.teachrecord_table ? u"授课记录.csv"_s
                              : students                      ? u"学生信息.csv"_s
                                                              : u"老师信息.csv"_s;
    // An empty std::function falls back to the platform save dialog.
    const QString fileName = (choose ? choose : askForFile)(parent, suggested);
    if (fileName.isEmpty())
        return;
    const csv::ExportResult r = exportWithProgress(cursor, fileName, parent);
    if (r.cancelled)
        dm.Message1->information(u"导出已取消，没有写入文件。"_s);
    else
        dm.Message1->information(
            u"已导出 %1 行到 %2。"_s.arg(r.rows).arg(QDir::toNativeSeparators(fileName)));
}

} // namespace

QString exportFileName(const QString &typed, bool workbook)
{
    // "a.CSV" is returned unchanged. "a" becomes "a.xlsx" with the workbook filter, and "a.txt"
    // becomes "a.txt.csv" with the CSV filter.
    if (typed.isEmpty() || typed.endsWith(u".csv"_s, Qt::CaseInsensitive) ||
        typed.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        return typed;
    return typed + (workbook ? u".xlsx"_s : u".csv"_s);
}

void registerSpreadsheetCommands(CommandRegistry &commands, TDM &dm, TeachingSideSource side, QWidget *parent,
                                 ExportFileChooser choose)
{
    auto exportShowing = [&commands, &dm, side, parent, choose] {
        // Without a side source nothing counts as showing, so the export stops with a message.
        const TeachingSide showing = side ? side() : TeachingSide::None;
        if (showing == TeachingSide::None) {
            dm.Message1->information(u"请先打开学生信息或老师信息!"_s);
            return;
        }
        const bool students = showing == TeachingSide::Students;
        exportOne(commands, dm, *(students ? dm.stu_table : dm.tea_table), students, parent, choose);
    };
    commands.add(command::exportMenu, exportShowing);
    commands.add(command::exportPopup, exportShowing);
}

void addRecordListExport(CommandRegistry &commands, TDM &dm, TeachingSideSource side, QWidget &recordsGrid,
                         ExportFileChooser choose)
{
    auto *action = new QAction(u"导出CSV…"_s, &recordsGrid);
    action->setObjectName(u"exportcsv_recorditem"_s);
    recordsGrid.setContextMenuPolicy(Qt::ActionsContextMenu);
    recordsGrid.addAction(action);
    QWidget *parent = recordsGrid.window();
    // commands and dm are captured by reference, so they must outlive recordsGrid.
    QObject::connect(action, &QAction::triggered, &recordsGrid, [&commands, &dm, side, parent, choose] {
        runCommand(dm.Message1, [&] {
            // Without a side source, or when none or the student side is showing, the student
            // contact permission is required.
            const bool students = !side || side() != TeachingSide::Teachers;
            exportOne(commands, dm, *dm.teachrecord_table, students, parent, choose);
        });
    });
}

} // namespace tavimor
