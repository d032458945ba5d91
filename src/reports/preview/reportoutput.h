#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace tavimor {
class MessageService;
}

namespace tavimor::report {

class PrintJob;
class ReportLayout;

// The print commands of the main window, after their permission check: previews the layout
// modally over parent with the register as it stands now and returns when the user closes the
// preview (from which the user prints, sets up the page and exports a PDF). A list then leaves
// its register's cursor on the last row, in one move with one notification; a sheet leaves it
// where it was. Errors (a file that cannot be written, a printer that fails) go to messages.
void previewReport(ReportLayout &layout, MessageService &messages, QWidget *parent);
// Previews any pages with a title modally (a week's timetable, say), with the same printing and export.
void previewPages(const PrintJob &job, MessageService &messages, QWidget *parent);

bool exportReport(ReportLayout &layout, const QString &fileName, MessageService &messages, QWidget *parent);

// The printer dialog on printer (all pages, a range or the current page, 0-based), then the
// pages chosen. A layout whose run has started. True when printed.
bool printWithDialog(const PrintJob &layout, QPrinter &printer, int currentPage, MessageService &messages,
                     QWidget *parent);

// Prints pages [first, last] (0-based; last -1: to the end) of a layout whose run has started on
// a printer, with a progress dialog that can cancel (the printer's job is then aborted). True
// when every page was printed; rows that could not be read abort the job and say so in error.
bool printPages(const PrintJob &layout, QPrinter &printer, int first, int last, QWidget *parent,
                QString *error = nullptr);

// Writes every page into a PDF file with a progress dialog that can cancel: a cancelled or
// failed export leaves no file behind. Failures are reported through messages. True when written.
bool exportPdf(const PrintJob &layout, const QString &fileName, MessageService &messages,
               QWidget *parent);

// The file name the export suggests: the report's title in the user's documents folder.
QString suggestedPdfName(const PrintJob &layout);

} // namespace tavimor::report
