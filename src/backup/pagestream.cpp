#include "pagestream.h"

#include "backuperror.h"

#include <QDir>

#include <sqlite3.h>

#include <cstring>
#include <exception>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// How the copy gets its pages without a file:
//
// The online backup API copies the source's pages, in one read transaction of the source, into a
// destination connection; here that destination is opened on a file system of our own (the sink)
// whose main file writes nothing: each page written to it goes straight to the receiver. After
// each step of the copy its dirty pages are flushed (sqlite3_db_cacheflush), which writes them in
// page order. The one page that is not written in turn is the first: the destination holds it until
// the copy commits, and changes its header then. So the first page is taken from the source
// itself: the source connection is opened on a second file system of our own (the recorder) that
// keeps what its reads returned for the first page (from the database file, or from the WAL frame
// that holds it), and the read transaction is begun; what the recorder kept last is then that
// transaction's first page. The copy's first page is that page with the page count in its header,
// as the backup API writes it. When the copy commits, its first page must equal that one but for
// the header fields the commit sets (change counter, schema cookie, version); anything else found
// on the way (a page out of turn, a page read back) raises StreamUnfit.

namespace tavimor::backup
{

namespace
{

quint32 bigEndian32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void putBigEndian32(char *p, quint32 v)
{
    p[0] = char((v >> 24) & 0xff);
    p[1] = char((v >> 16) & 0xff);
    p[2] = char((v >> 8) & 0xff);
    p[3] = char(v & 0xff);
}

sqlite3_vfs *defaultVfs(sqlite3_vfs *ours)
{
    return static_cast<sqlite3_vfs *>(ours->pAppData);
}

// The parts of a file system that both of ours take from the default one; szOsFile is the size
// of one of its open files.
sqlite3_vfs vfsOver(const char *name, int szOsFile, decltype(sqlite3_vfs::xOpen) open)
{
    sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs v{};
    v.iVersion = 1;
    v.szOsFile = szOsFile;
    v.mxPathname = real->mxPathname;
    v.zName = name;
    v.pAppData = real;
    v.xOpen = open;
    v.xDelete = [](sqlite3_vfs *vfs, const char *file, int syncDir) {
        return defaultVfs(vfs)->xDelete(defaultVfs(vfs), file, syncDir);
    };
    v.xAccess = [](sqlite3_vfs *vfs, const char *file, int flags, int *out) {
        return defaultVfs(vfs)->xAccess(defaultVfs(vfs), file, flags, out);
    };
    v.xFullPathname = [](sqlite3_vfs *vfs, const char *file, int size, char *out) {
        return defaultVfs(vfs)->xFullPathname(defaultVfs(vfs), file, size, out);
    };
    v.xRandomness = [](sqlite3_vfs *vfs, int size, char *out) {
        return defaultVfs(vfs)->xRandomness(defaultVfs(vfs), size, out);
    };
    v.xSleep = [](sqlite3_vfs *vfs, int microseconds) {
        return defaultVfs(vfs)->xSleep(defaultVfs(vfs), microseconds);
    };
    v.xCurrentTime = [](sqlite3_vfs *vfs, double *out) {
        return defaultVfs(vfs)->xCurrentTime(defaultVfs(vfs), out);
    };
    v.xGetLastError = [](sqlite3_vfs *vfs, int size, char *out) {
        return defaultVfs(vfs)->xGetLastError(defaultVfs(vfs), size, out);
    };
    return v;
}

const char *registered(sqlite3_vfs &vfs)
{
    const int rc = sqlite3_vfs_register(&vfs, 0);
    if (rc != SQLITE_OK)
        throw StreamUnfit{u"无法准备备份用的文件系统：%1"_s.arg(QString::fromUtf8(sqlite3_errstr(rc)))};
    return vfs.zName;
}

// ------------------------------------------------------------------------------ the recorder

// What the reads of one connection returned for the database's first page, last, while armed.
struct FirstPage {
    QByteArray data;
    bool armed = true;
};

// The recorder given to the files opened on this thread while it is set.
thread_local FirstPage *g_recording = nullptr;

struct RecordingFile {
    sqlite3_file base;
    FirstPage *record;
    bool wal;
    sqlite3_file *real; // the default file system's file, right after this struct
};

RecordingFile *recording(sqlite3_file *f)
{
    return reinterpret_cast<RecordingFile *>(f);
}
sqlite3_file *realOf(sqlite3_file *f)
{
    return recording(f)->real;
}

// A read of a whole page at the offset a WAL frame keeps its page at (after the 32-byte WAL
// header and the frame's own 24-byte header): the frame's header says which page it is.
bool isFirstPageFrame(sqlite3_file *wal, int amount, sqlite3_int64 offset)
{
    if (amount < 512 || amount > 65536 || (amount & (amount - 1)) != 0 || offset < 56 ||
        (offset - 56) % (amount + 24) != 0)
        return false;
    unsigned char number[4];
    return wal->pMethods->xRead(wal, number, 4, offset - 24) == SQLITE_OK && bigEndian32(number) == 1;
}

int recordingRead(sqlite3_file *f, void *data, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(f);
    const int rc = real->pMethods->xRead(real, data, amount, offset);
    FirstPage *record = recording(f)->record;
    if (rc != SQLITE_OK || !record || !record->armed)
        return rc;
    // The database file's header alone (100 bytes, read when it is opened) is not the page.
    const bool firstPage = recording(f)->wal ? isFirstPageFrame(real, amount, offset) : offset == 0 && amount >= 512;
    if (firstPage) {
        try {
            record->data = QByteArray(static_cast<const char *>(data), amount);
        } catch (...) {
            // Nothing may be thrown through SQLite: without the page the stream is refused.
            record->data.clear();
            record->armed = false;
        }
    }
    return rc;
}

// Every other method is the default file system's. Memory-mapped reads are declined, so that
// every page comes through recordingRead.
const sqlite3_io_methods kRecordingMethods = {
    3,
    [](sqlite3_file *f) { return realOf(f)->pMethods->xClose(realOf(f)); },
    recordingRead,
    [](sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset) {
        return realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
    },
    [](sqlite3_file *f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); },
    [](sqlite3_file *f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); },
    [](sqlite3_file *f, sqlite3_int64 *size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); },
    [](sqlite3_file *f, int level) { return realOf(f)->pMethods->xLock(realOf(f), level); },
    [](sqlite3_file *f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); },
    [](sqlite3_file *f, int *out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); },
    [](sqlite3_file *f, int op, void *arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); },
    [](sqlite3_file *f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); },
    [](sqlite3_file *f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); },
    [](sqlite3_file *f, int page, int size, int extend, void volatile **out) {
        sqlite3_file *r = realOf(f);
        return r->pMethods->iVersion >= 2 && r->pMethods->xShmMap ? r->pMethods->xShmMap(r, page, size, extend, out)
                                                                  : SQLITE_IOERR_SHMMAP;
    },
    [](sqlite3_file *f, int offset, int n, int flags) {
        sqlite3_file *r = realOf(f);
        return r->pMethods->iVersion >= 2 && r->pMethods->xShmLock ? r->pMethods->xShmLock(r, offset, n, flags)
                                                                   : SQLITE_IOERR_SHMLOCK;
    },
    [](sqlite3_file *f) {
        sqlite3_file *r = realOf(f);
        if (r->pMethods->iVersion >= 2 && r->pMethods->xShmBarrier)
            r->pMethods->xShmBarrier(r);
    },
    [](sqlite3_file *f, int deleteFlag) {
        sqlite3_file *r = realOf(f);
        return r->pMethods->iVersion >= 2 && r->pMethods->xShmUnmap ? r->pMethods->xShmUnmap(r, deleteFlag)
                                                                    : SQLITE_OK;
    },
    [](sqlite3_file *, sqlite3_int64, int, void **out) {
        *out = nullptr;
        return SQLITE_OK;
    },
    [](sqlite3_file *, sqlite3_int64, void *) { return SQLITE_OK; },
};

int recordingOpen(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    RecordingFile *file = recording(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    file->record = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) ? g_recording : nullptr;
    file->wal = (flags & SQLITE_OPEN_WAL) != 0;
    file->base.pMethods = nullptr;
    const int rc = defaultVfs(vfs)->xOpen(defaultVfs(vfs), name, file->real, flags, outFlags);
    // A file the default file system left with methods must be closed through ours, even when its
    // opening failed.
    if (file->real->pMethods)
        file->base.pMethods = &kRecordingMethods;
    return rc;
}

const char *recordingVfs()
{
    // Our part of a file, then the default file system's own.
    static sqlite3_vfs vfs = vfsOver("tavimor-recording",
                                     int(sizeof(RecordingFile)) + sqlite3_vfs_find(nullptr)->szOsFile, recordingOpen);
    static const char *name = registered(vfs);
    return name;
}

// ---------------------------------------------------------------------------------- the sink

} // namespace

PageSink::PageSink(const PageReceiver &receiver, qint64 pageSize, qint64 pageCount, QByteArray firstPage)
    : m_receiver(receiver), m_pageSize(pageSize), m_pageCount(pageCount), m_first(std::move(firstPage)),
      m_pendingBytePage(0x40000000 / pageSize + 1), m_zeros(size_t(pageSize), 0)
{
}

bool PageSink::write(const void *data, int amount, qint64 offset)
{
    try {
        return take(data, amount, offset);
    } catch (...) {
        m_error = std::current_exception(); // nothing may be thrown through SQLite
        return false;
    }
}

bool PageSink::readPastEnd(void *data, int amount, qint64 offset)
{
    if (offset >= m_size) {
        std::memset(data, 0, size_t(amount));
        return true;
    }
    // A page handed on is gone: SQLite reading one back would see nothing of it.
    m_readBack = true;
    return false;
}

void PageSink::rethrowFailure() const
{
    if (m_error)
        std::rethrow_exception(m_error);
    if (m_readBack)
        throw StreamUnfit{u"副本的页被读回"_s};
    if (!m_unfit.isEmpty())
        throw StreamUnfit{m_unfit};
}

void PageSink::checkComplete() const
{
    rethrowFailure();
    if (m_next != m_pageCount + 1)
        throw StreamUnfit{u"副本的页数不对"_s};
}

bool PageSink::take(const void *data, int amount, qint64 offset)
{
    m_size = std::max<qint64>(m_size, offset + amount);
    if (amount != m_pageSize || offset % m_pageSize != 0)
        return unfit(u"副本写入的不是整页"_s);
    const qint64 page = offset / m_pageSize + 1;
    if (page == 1)
        return sameFirstPage(static_cast<const char *>(data)) || unfit(u"副本的第一页与读到的不同"_s);
    // SQLite never writes the page holding its lock bytes: the copy has zeros there.
    if (page == m_next + 1 && m_next == m_pendingBytePage)
        deliver(m_zeros.data());
    if (page != m_next || page > m_pageCount)
        return unfit(u"副本的页没有按次序写入"_s);
    deliver(static_cast<const char *>(data));
    return true;
}

void PageSink::deliver(const char *page)
{
    m_receiver.page(page);
    ++m_next;
}

bool PageSink::unfit(const QString &why)
{
    if (m_unfit.isEmpty())
        m_unfit = why;
    return false;
}

bool PageSink::sameFirstPage(const char *data) const
{
    // Set by the copy's commit: the change counter (24), the schema cookie (40), the
    // version-valid-for number and the SQLite version (92 to 99).
    static constexpr std::pair<int, int> kSetByCommit[] = {{24, 28}, {40, 44}, {92, 100}};
    int from = 0;
    for (const auto &[begin, end] : kSetByCommit) {
        if (std::memcmp(data + from, m_first.constData() + from, size_t(begin - from)) != 0)
            return false;
        from = end;
    }
    return std::memcmp(data + from, m_first.constData() + from, size_t(m_pageSize - from)) == 0;
}

namespace
{

thread_local PageSink *g_sink = nullptr;

struct SinkFile {
    sqlite3_file base;
    PageSink *sink;
};

PageSink *sinkOf(sqlite3_file *f)
{
    return reinterpret_cast<SinkFile *>(f)->sink;
}

// The copy is written with no journal and never shared: version 1 methods, locks that always hold.
const sqlite3_io_methods kSinkMethods = {
    1,
    [](sqlite3_file *) { return SQLITE_OK; },
    [](sqlite3_file *f, void *data, int amount, sqlite3_int64 offset) {
        return sinkOf(f)->readPastEnd(data, amount, offset) ? SQLITE_IOERR_SHORT_READ : SQLITE_IOERR_READ;
    },
    [](sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset) {
        return sinkOf(f)->write(data, amount, offset) ? SQLITE_OK : SQLITE_IOERR_WRITE;
    },
    [](sqlite3_file *f, sqlite3_int64 size) {
        sinkOf(f)->truncate(size);
        return SQLITE_OK;
    },
    [](sqlite3_file *, int) { return SQLITE_OK; },
    [](sqlite3_file *f, sqlite3_int64 *size) {
        *size = sinkOf(f)->size();
        return SQLITE_OK;
    },
    [](sqlite3_file *, int) { return SQLITE_OK; },
    [](sqlite3_file *, int) { return SQLITE_OK; },
    [](sqlite3_file *, int *out) {
        *out = 0;
        return SQLITE_OK;
    },
    [](sqlite3_file *, int, void *) { return SQLITE_NOTFOUND; },
    [](sqlite3_file *) { return 512; },
    // Writing a page never disturbs its neighbours: SQLite writes each page alone.
    [](sqlite3_file *) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int sinkOpen(sqlite3_vfs *, sqlite3_filename, sqlite3_file *f, int flags, int *outFlags)
{
    f->pMethods = nullptr;
    // Only the main file: with journal_mode=OFF the copy needs no other.
    if (!(flags & SQLITE_OPEN_MAIN_DB) || !g_sink)
        return SQLITE_CANTOPEN;
    reinterpret_cast<SinkFile *>(f)->sink = g_sink;
    f->pMethods = &kSinkMethods;
    if (outFlags)
        *outFlags = flags;
    return SQLITE_OK;
}

const char *sinkVfs()
{
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs v = vfsOver("tavimor-sink", int(sizeof(SinkFile)), sinkOpen);
        // Nothing of the copy exists on a disk: no journal, no WAL.
        v.xAccess = [](sqlite3_vfs *, const char *, int, int *out) {
            *out = 0;
            return SQLITE_OK;
        };
        v.xDelete = [](sqlite3_vfs *, const char *, int) { return SQLITE_OK; };
        v.xFullPathname = [](sqlite3_vfs *, const char *name, int size, char *out) {
            sqlite3_snprintf(size, out, "%s", name);
            return SQLITE_OK;
        };
        return v;
    }();
    static const char *name = registered(vfs);
    return name;
}

// Sets a thread-local pointer for the lifetime of the object.
template<typename T>
class Setting
{
public:
    Setting(T *&slot, T *value) : m_slot(slot) { m_slot = value; }
    ~Setting() { m_slot = nullptr; }
    Setting(const Setting &) = delete;
    Setting &operator=(const Setting &) = delete;

private:
    T *&m_slot;
};

qint64 pragmaValue(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (value < 0)
        throw BackupError(u"无法读取数据库：%1"_s.arg(sqliteMessage(db, SQLITE_ERROR)));
    return value;
}

} // namespace

void streamSqlite(const QString &path, const PageReceiver &receiver, const StepFn &step)
{
    FirstPage firstPage;
    std::optional<SqliteFile> source;
    std::optional<SqliteRead> read;
    {
        const Setting recordingNow(g_recording, &firstPage);
        source.emplace(path, SqliteFile::Access::ReadWrite, recordingVfs());
        source->exec("PRAGMA mmap_size=0");
        // One read transaction around all steps, as for snapshotSqlite().
        read.emplace(source->handle());
    }
    // The read transaction has begun: its first page is the one read last (it is read again
    // whenever the database changed since the connection read it before).
    firstPage.armed = false;
    const qint64 pageSize = pragmaValue(source->handle(), "PRAGMA main.page_size");
    const qint64 pageCount = pragmaValue(source->handle(), "PRAGMA main.page_count");
    if (pageCount < 1 || firstPage.data.size() != pageSize)
        throw StreamUnfit{u"没有读到数据库的第一页"_s};
    // The copy's first page, as the backup API writes it: the page count in its header.
    QByteArray first = firstPage.data;
    putBigEndian32(first.data() + 28, quint32(pageCount));

    // Steps of about 8 MB: a step's pages stay in the copy's cache until they are flushed, in page
    // order, after it (or until the cache writes its oldest pages early, still in order).
    const int pagesPerStep = int(std::max<qint64>(16, (8 << 20) / pageSize));
    PageSink sink(receiver, pageSize, pageCount, first);
    std::optional<SqliteFile> dest;
    try {
        const Setting sinkNow(g_sink, &sink);
        dest.emplace(u"tavimor-copy"_s, SqliteFile::Access::Create, sinkVfs());
        dest->exec(u"PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=%1;"_s
                       .arg(pagesPerStep + pagesPerStep / 8 + 16)
                       .toLatin1()
                       .constData());
    } catch (const BackupError &e) {
        throw StreamUnfit{e.message()};
    }

    receiver.begin(pageSize, pageCount);
    receiver.page(first.constData());
    copyAllPages(
        dest->handle(), source->handle(), pagesPerStep,
        [&](int rc) {
            sink.rethrowFailure();
            if (rc == SQLITE_OK && sqlite3_db_cacheflush(dest->handle()) != SQLITE_OK) {
                sink.rethrowFailure();
                throw StreamUnfit{u"副本的缓存无法写出：%1"_s.arg(sqliteMessage(dest->handle(), SQLITE_ERROR))};
            }
        },
        step);
    sink.checkComplete();
}

} // namespace tavimor::backup
