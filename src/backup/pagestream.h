#pragma once

// The consistent copy of a live SQLite database handed over page by page, in order, without the
// copy ever being written to a file: a full backup compresses the pages as they come instead of
// writing a copy and reading it again.

#include "snapshot.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <vector>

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

// What the copy's file does with the pages SQLite writes to it: hands them to the receiver in
// order. The first page went to the receiver before the copy began; SQLite writes it when the copy
// commits, and it must then equal the one given here but for the fields the commit sets. The page
// holding SQLite's lock bytes (at 1 GB), which SQLite never writes, is handed on as zeros. A write
// out of turn, of part of a page or of a page past the count, or a read of a page already handed
// on, makes the stream unfit; a write fails from then on (and when the receiver throws).
class PageSink
{
public:
    PageSink(const PageReceiver &receiver, qint64 pageSize, qint64 pageCount, QByteArray firstPage);

    bool write(const void *data, int amount, qint64 offset); // false: failed, see rethrowFailure()
    // Reads past what was written give zeros (true); any other read fails (false).
    bool readPastEnd(void *data, int amount, qint64 offset);
    void truncate(qint64 size) { m_size = size; }
    qint64 size() const { return m_size; }

    // Raises what made a write fail: the receiver's exception, or StreamUnfit.
    void rethrowFailure() const;
    // After the copy: every page handed on, or StreamUnfit.
    void checkComplete() const;

private:
    bool take(const void *data, int amount, qint64 offset);
    void deliver(const char *page);
    bool unfit(const QString &why);
    bool sameFirstPage(const char *data) const;

    const PageReceiver &m_receiver;
    qint64 m_pageSize;
    qint64 m_pageCount;
    QByteArray m_first;
    qint64 m_pendingBytePage;
    std::vector<char> m_zeros;
    qint64 m_next = 2;
    qint64 m_size = 0;
    bool m_readBack = false;
    QString m_unfit;
    std::exception_ptr m_error;
};

// Streams the committed state of the SQLite database at path, read in one read transaction like
// snapshotSqlite(). step reports (pages done, pages in all) and may throw Stopped.
void streamSqlite(const QString &path, const PageReceiver &receiver, const StepFn &step);

} // namespace tavimor::backup
