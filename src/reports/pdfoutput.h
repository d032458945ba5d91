#pragma once

#include <QString>
#include <functional>

namespace tavimor {
class DatabaseError;
}

namespace tavimor::report {

class PageSource;
class PrintJob;

// Told after each page: pages done and pages in all. Returning false cancels the output.
using Progress = std::function<bool(int done, int total)>;

struct OutputResult {
    bool ok = false;
    bool cancelled = false;
    QString error; // in Chinese, fit to show (a file not written, rows not read); empty when ok or cancelled
};

// The message for a page whose rows could not be read.
QString unreadable(const DatabaseError &error);

// Writes every page of the report into a PDF file. The pages go to a temporary file beside
// fileName that takes its place only when the last page is written: a cancelled or failed
// export leaves no half-written file and keeps a file that was there before.
OutputResult writePdf(const PageSource &report, const QString &fileName, const QString &title,
                      const Progress &progress = {});
// The same for a print job: its pages, with its title and its author (the company) in the file's
// document information.
OutputResult writePdf(const PrintJob &job, const QString &fileName, const Progress &progress = {});

} // namespace tavimor::report
