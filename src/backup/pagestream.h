#pragma once

// The consistent copy of a live SQLite database handed over page by page, in order, without the
// copy ever being written to a file: a full backup compresses the pages as they come instead of
// writing a copy and reading it again.

#include "snapshot.h"

#include <QString>
#include <functional>

namespace tavimor::backup
{

// The receiver of a streamed copy: begin(pageSize, pageCount) once, inside the read that fixes the
// copy's state, then page(data) for pages 1 to pageCount in order (pageSize bytes each). Both may
// throw; the exception leaves streamSqlite as it came.
struct PageReceiver {
    std::function<void(qint64 pageSize, qint64 pageCount)> begin;
    std::function<void(const char *page)> page;
};

// Thrown by streamSqlite when SQLite did not hand the copy over as this expects: its pages out of
// order, or a first page that is not the one the copy ends with. What the receiver got is then not
// the database; the caller drops it and takes the copy through a file.
struct StreamUnfit {
    QString why;
};

// Streams the committed state of the SQLite database at path, read in one read transaction like
// snapshotSqlite(). step reports (pages done, pages in all) and may throw Stopped.
void streamSqlite(const QString &path, const PageReceiver &receiver, const StepFn &step);

} // namespace tavimor::backup
