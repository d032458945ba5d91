/*
 * Packs an archive as a tar stream from libarchive inside a zstd frame, and unpacks and verifies
 * it again. On writing, libarchive hands tar bytes to writeCallback, which feeds an Encoder; the
 * encoder's output passes through RawSink, which hashes every byte on its way into the volumes
 * and, on close, appends a skippable frame holding that XXH3-128 digest. On reading, libarchive
 * pulls bytes through readCallback from a Decoder, which decompresses volume bytes while hashing
 * all but the last 28 raw bytes, and then compares that hash with the closing frame. Exceptions
 * thrown inside either callback cannot pass through libarchive, so they are kept in m_error and
 * rethrown by check on the next call. Both sides need finish last: the writer to close the tar
 * stream before the frames end, the reader to prove that only zero padding follows the tar end.
 */
#include "archivestream.h"

#include "backuperror.h"
#include "failures.h"
#include "volumes.h"

#include <QDateTime>

#include <archive.h>
#include <archive_entry.h>
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <cstring>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::backup
{

// ---------------------------------------------------------------------------------- Checksum

static QString hexOf(XXH128_hash_t h)
{
    // The canonical form is big-endian, so the text does not depend on the host's byte order; each
    // of the 16 bytes becomes two hex digits, giving "xxh128:" followed by 32 digits.
    XXH128_canonical_t c;
    XXH128_canonicalFromHash(&c, h);
    return u"xxh128:"_s +
           QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(c.digest), 16).toHex());
}

// m_state is held as void * and cast back in each method; the reset must come before the first
// add.
Checksum::Checksum() : m_state(XXH3_createState())
{
    XXH3_128bits_reset(static_cast<XXH3_state_t *>(m_state));
}

Checksum::~Checksum()
{
    XXH3_freeState(static_cast<XXH3_state_t *>(m_state));
}

void Checksum::add(const void *data, qint64 size)
{
    XXH3_128bits_update(static_cast<XXH3_state_t *>(m_state), data, size_t(size));
}

QString Checksum::text() const
{
    return hexOf(XXH3_128bits_digest(static_cast<XXH3_state_t *>(m_state)));
}

QString Checksum::of(const QByteArray &data)
{
    return hexOf(XXH3_128bits(data.constData(), size_t(data.size())));
}

// Unlike text, this returns the 16 canonical bytes unencoded, so stored page hashes can be
// compared byte by byte.
QByteArray Checksum::raw(const void *data, qint64 size)
{
    XXH128_canonical_t c;
    XXH128_canonicalFromHash(&c, XXH3_128bits(data, size_t(size)));
    return QByteArray(reinterpret_cast<const char *>(c.digest), 16);
}

// ------------------------------------------------------------------------- the closing frame

// Every archive ends with a zstd skippable frame (which decoders pass over) holding the checksum of
// every byte before it, so that no changed byte of an archive goes unnoticed, not even one in a
// frame header that would still decode to the same data.
static constexpr char kDigestFrameMagic[4] = {'\x5b', '\x2a', '\x4d', '\x18'}; // 0x184D2A5B
// Little-endian content size of the skippable frame: the 4-byte tag plus the 16-byte digest.
static constexpr char kDigestFrameSize[4] = {20, 0, 0, 0};
static constexpr char kDigestTag[4] = {'T', 'V', 'C', 'K'};
// Magic, size field, tag and digest: 4 + 4 + 4 + 16 = 28 bytes, which is what digestFrame returns
// for a 16-byte digest.
static constexpr size_t kDigestFrameLength = 28;

// Called with an empty digest, its first 12 bytes are the fixed prefix the reader matches.
static QByteArray digestFrame(const QByteArray &digest)
{
    return QByteArray(kDigestFrameMagic, 4) + QByteArray(kDigestFrameSize, 4) + QByteArray(kDigestTag, 4) +
           digest;
}

// ----------------------------------------------------------------------------------- Encoder

// What the encoders write into: the volumes, with every byte counted into the archive's checksum.
class RawSink
{
public:
    explicit RawSink(VolumeWriter &out) : m_out(out), m_state(XXH3_createState())
    {
        XXH3_128bits_reset(m_state);
    }
    ~RawSink() { XXH3_freeState(m_state); }
    RawSink(const RawSink &) = delete;
    RawSink &operator=(const RawSink &) = delete;

    // Each byte is hashed as it goes out, so the digest covers exactly the bytes that precede the
    // closing frame.
    void write(const char *data, qint64 size)
    {
        XXH3_128bits_update(m_state, data, size_t(size));
        m_out.write(data, size);
    }
    // The digest is taken before the frame is written, so the frame is not part of the hash it
    // carries; close must follow the encoder's last output.
    void close()
    {
        XXH128_canonical_t c;
        XXH128_canonicalFromHash(&c, XXH3_128bits_digest(m_state));
        const QByteArray frame = digestFrame(QByteArray(reinterpret_cast<const char *>(c.digest), 16));
        m_out.write(frame.constData(), frame.size());
    }

private:
    VolumeWriter &m_out;
    XXH3_state_t *m_state;
};

// Base of the two encoders; each owns a RawSink, and its finish must end the zstd frame before
// closing the sink.
class ArchiveWriter::Encoder
{
public:
    explicit Encoder(VolumeWriter &out) : m_sink(out) {}
    virtual ~Encoder() = default;
    virtual void write(const char *data, size_t size) = 0;
    virtual void finish() = 0;

protected:
    RawSink m_sink;
};

namespace
{

// Compression through libzstd, with a content checksum.
class ZstdEncoder : public ArchiveWriter::Encoder
{
public:
    // m_buffer is sized to libzstd's recommended output chunk and is reused by every call of run.
    ZstdEncoder(VolumeWriter &out, int level, int workers) : Encoder(out), m_buffer(ZSTD_CStreamOutSize())
    {
        m_ctx = ZSTD_createCCtx();
        if (!m_ctx)
            throw BackupError(u"内存不足，无法压缩。"_s);
        ZSTD_CCtx_setParameter(m_ctx, ZSTD_c_compressionLevel, level);
        ZSTD_CCtx_setParameter(m_ctx, ZSTD_c_checksumFlag, 1);
        if (workers > 0)
            ZSTD_CCtx_setParameter(m_ctx, ZSTD_c_nbWorkers, workers); // ignored by a single-threaded libzstd
    }
    ~ZstdEncoder() override { ZSTD_freeCCtx(m_ctx); }

    void write(const char *data, size_t size) override { run(data, size, ZSTD_e_continue); }
    void finish() override
    {
        run(nullptr, 0, ZSTD_e_end);
        m_sink.close();
    }

private:
    // Compresses what fits into m_buffer and passes it on, repeating: with ZSTD_e_continue until
    // all input is consumed, and with ZSTD_e_end until libzstd reports nothing left to flush (left
    // == 0), so finish leaves a complete frame.
    void run(const char *data, size_t size, ZSTD_EndDirective mode)
    {
        ZSTD_inBuffer in{data, size, 0};
        while (true) {
            ZSTD_outBuffer out{m_buffer.data(), m_buffer.size(), 0};
            const size_t left = ZSTD_compressStream2(m_ctx, &out, &in, mode);
            if (ZSTD_isError(left))
                throw BackupError(u"压缩失败：%1"_s.arg(QString::fromLatin1(ZSTD_getErrorName(left))));
            if (out.pos > 0)
                m_sink.write(m_buffer.data(), qint64(out.pos));
            const bool done = mode == ZSTD_e_end ? left == 0 : in.pos == in.size;
            if (done)
                return;
        }
    }

    ZSTD_CCtx *m_ctx = nullptr;
    std::vector<char> m_buffer;
};

// "Store": one zstd frame of raw (uncompressed) blocks with the content checksum, so that an
// uncompressed archive is read, listed and checked exactly like a compressed one.
class StoreEncoder : public ArchiveWriter::Encoder
{
public:
    static constexpr size_t kBlock = 128 * 1024; // the largest block the frame's window allows

    // XXH64 with seed 0 over the uncompressed bytes gives the frame's content checksum. The header
    // goes out at once, so even an archive with no data gets a frame.
    explicit StoreEncoder(VolumeWriter &out) : Encoder(out), m_hash(XXH64_createState())
    {
        XXH64_reset(m_hash, 0);
        m_block.reserve(kBlock);
        // Magic number, frame header descriptor (content checksum, no size, no dictionary),
        // window descriptor for a 128 KiB window.
        const char header[] = {'\x28', '\xb5', '\x2f', '\xfd', '\x04', '\x38'};
        m_sink.write(header, sizeof header);
    }
    ~StoreEncoder() override { XXH64_freeState(m_hash); }

    // Bytes are hashed as they arrive and collected into blocks of kBlock. A full block is emitted
    // only when more data comes, so the last block is held back for finish: writing 300 KiB emits
    // two 128 KiB blocks and keeps 44 KiB.
    void write(const char *data, size_t size) override
    {
        XXH64_update(m_hash, data, size);
        while (size > 0) {
            if (m_block.size() == kBlock)
                emitBlock(false);
            const size_t n = std::min(size, kBlock - m_block.size());
            m_block.insert(m_block.end(), data, data + n);
            data += n;
            size -= n;
        }
    }

    // The held block goes out marked last, even when it is empty. The low 32 bits of the XXH64
    // digest follow it, least significant byte first, as the frame's checksum trailer.
    void finish() override
    {
        emitBlock(true);
        const quint32 sum = quint32(XXH64_digest(m_hash));
        const char trailer[] = {char(sum & 0xff), char((sum >> 8) & 0xff), char((sum >> 16) & 0xff),
                                char((sum >> 24) & 0xff)};
        m_sink.write(trailer, sizeof trailer);
        m_sink.close();
    }

private:
    // Example: a full block of 131072 bytes that is not the last gives h = 131072 << 3 = 0x100000,
    // written as bytes 00 00 10; an empty last block gives 01 00 00.
    void emitBlock(bool last)
    {
        // Block header: last-block bit, block type 0 (raw), block size; three bytes little-endian.
        const quint32 h = (last ? 1u : 0u) | (quint32(m_block.size()) << 3);
        const char header[] = {char(h & 0xff), char((h >> 8) & 0xff), char((h >> 16) & 0xff)};
        m_sink.write(header, sizeof header);
        if (!m_block.empty())
            m_sink.write(m_block.data(), qint64(m_block.size()));
        m_block.clear();
    }

    XXH64_state_t *m_hash;
    std::vector<char> m_block;
};

QString archiveMessage(struct archive *a)
{
    const char *m = archive_error_string(a);
    return m ? QString::fromLocal8Bit(m) : u"未知错误"_s;
}

} // namespace

// ------------------------------------------------------------------------------ ArchiveWriter

ArchiveWriter::ArchiveWriter(VolumeWriter &out, int zstdLevel, int workers)
{
    // Any level of 0 or below selects the store encoder.
    if (zstdLevel > 0)
        m_encoder = std::make_unique<ZstdEncoder>(out, zstdLevel, workers);
    else
        m_encoder = std::make_unique<StoreEncoder>(out);
    m_archive = archive_write_new();
    if (!m_archive)
        throw BackupError(u"内存不足，无法建立备份文件。"_s);
    // No libarchive filter is added, so the encoder receives the plain tar bytes and does all the
    // compression.
    check(archive_write_set_format_pax_restricted(m_archive));
    check(archive_write_add_filter_none(m_archive));
    // No blocking and no padding: the tar stream ends right after its two end blocks.
    check(archive_write_set_bytes_per_block(m_archive, 0));
    check(archive_write_set_bytes_in_last_block(m_archive, 1));
    // this becomes the client pointer writeCallback receives, so the writer must stay at its
    // address while the archive is open.
    check(archive_write_open2(m_archive, this, nullptr, &ArchiveWriter::writeCallback, nullptr, nullptr));
}

ArchiveWriter::~ArchiveWriter()
{
    // Unfinished (a failure or a stop): libarchive's closing must not write on into the volumes.
    m_abandoned = true;
    if (m_archive)
        archive_write_free(m_archive);
}

// When the writer is abandoned, reporting the whole length as written lets libarchive close
// without error while nothing reaches the volumes. Otherwise an encoder exception is kept in
// m_error and -1 is returned, for check to rethrow.
long ArchiveWriter::writeCallback(struct archive *, void *client, const void *buffer, size_t length)
{
    auto *self = static_cast<ArchiveWriter *>(client);
    if (self->m_abandoned)
        return long(length);
    try {
        self->m_encoder->write(static_cast<const char *>(buffer), length);
        return long(length);
    } catch (...) {
        self->m_error = std::current_exception();
        return -1;
    }
}

// The stored exception comes first, so a failed volume or zstd write is reported as itself rather
// than as libarchive's follow-on failure. Only statuses below ARCHIVE_WARN throw; warnings pass.
void ArchiveWriter::check(int status)
{
    if (m_error)
        std::rethrow_exception(m_error);
    if (status < ARCHIVE_WARN)
        throw BackupError(u"无法写入备份文件：%1"_s.arg(
            fileWriteReason(archive_errno(m_archive), archiveMessage(m_archive))));
}

void ArchiveWriter::beginMember(const QString &name, qint64 size)
{
    struct archive_entry *e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0600);
    archive_entry_set_size(e, size);
    archive_entry_set_mtime(e, QDateTime::currentSecsSinceEpoch(), 0);
    const int status = archive_write_header(m_archive, e);
    // The entry is freed before check so that a throw does not leak it.
    archive_entry_free(e);
    check(status);
}

// archive_write_data may take fewer bytes than offered, so the loop advances by what it took. A
// count of zero or less goes to check as fatal, which rethrows a callback error or else throws
// libarchive's message.
void ArchiveWriter::write(const char *data, qint64 size)
{
    while (size > 0) {
        const la_ssize_t n = archive_write_data(m_archive, data, size_t(size));
        if (n <= 0)
            check(ARCHIVE_FATAL);
        data += n;
        size -= n;
    }
}

void ArchiveWriter::addMember(const QString &name, const QByteArray &data)
{
    beginMember(name, data.size());
    write(data.constData(), data.size());
}

// Order matters: closing the tar writes its end blocks through writeCallback into the encoder, and
// only then may the encoder end the zstd frame and append the digest frame.
void ArchiveWriter::finish()
{
    check(archive_write_close(m_archive));
    m_encoder->finish();
}

// ----------------------------------------------------------------------------------- Decoder

class ArchiveReader::Decoder
{
public:
    // Input is read from the volumes in 1 MiB chunks; output uses libzstd's recommended size,
    // which bounds each piece next returns.
    explicit Decoder(VolumeReader &volumes)
        : m_volumes(volumes), m_input(1 << 20), m_output(ZSTD_DStreamOutSize()), m_raw(XXH3_createState())
    {
        m_ctx = ZSTD_createDCtx();
        if (!m_ctx)
            throw BackupError(u"内存不足，无法解压。"_s);
        XXH3_128bits_reset(m_raw);
    }
    ~Decoder()
    {
        ZSTD_freeDCtx(m_ctx);
        XXH3_freeState(m_raw);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // The next piece of the decompressed stream; empty at its end. Throws on damage, and when the
    // input ends inside a frame.
    std::pair<const char *, size_t> next()
    {
        while (true) {
            // Volume bytes are hashed as read, before decompression, so the digest covers frame
            // headers too.
            if (m_in.pos == m_in.size && !m_eof) {
                const qint64 n = m_volumes.read(m_input.data(), qint64(m_input.size()));
                m_eof = n == 0;
                m_in = ZSTD_inBuffer{m_input.data(), size_t(n), 0};
                countRaw(m_input.data(), size_t(n));
            }
            // Once the end is reached, every later call comes here again and returns empty.
            if (m_eof && m_in.pos == m_in.size) {
                if (!m_started)
                    throw BackupError(u"备份文件是空的。"_s);
                if (!m_frameComplete)
                    throw BackupError(u"备份文件不完整：数据在结尾之前中断。"_s);
                checkDigest();
                return {nullptr, 0};
            }
            ZSTD_outBuffer out{m_output.data(), m_output.size(), 0};
            const size_t r = ZSTD_decompressStream(m_ctx, &out, &m_in);
            if (ZSTD_isError(r)) {
                const ZSTD_ErrorCode code = ZSTD_getErrorCode(r);
                // This error before any successful decode means the first bytes are no zstd frame
                // at all, so the file is reported as foreign rather than damaged.
                if (!m_started && code == ZSTD_error_prefix_unknown)
                    throw BackupError(u"这不是本系统的备份文件（不是 tar.zst 格式）。"_s);
                if (code == ZSTD_error_checksum_wrong)
                    throw BackupError(u"备份文件已损坏：校验和不符。"_s);
                throw BackupError(u"备份文件已损坏（%1）。"_s.arg(QString::fromLatin1(ZSTD_getErrorName(r))));
            }
            m_started = true;
            // r == 0 means libzstd finished a frame and flushed all of it; if the input stops
            // while this is false, it was cut inside a frame.
            m_frameComplete = r == 0;
            // A call can consume input without producing output, so the loop goes on rather than
            // return an empty piece, which would signal the end.
            if (out.pos > 0)
                return {m_output.data(), out.pos};
        }
    }

private:
    // Every raw byte but the last kDigestFrameLength goes into the checksum; those are kept apart.
    void countRaw(const char *data, size_t size)
    {
        // Example: with an empty tail, a 40-byte read hashes its first 12 bytes and keeps 28. A
        // following 5-byte read makes the tail 33 bytes, hashes the oldest 5 and keeps the last
        // 28.
        if (size >= kDigestFrameLength) {
            XXH3_128bits_update(m_raw, m_tail.constData(), size_t(m_tail.size()));
            XXH3_128bits_update(m_raw, data, size - kDigestFrameLength);
            m_tail = QByteArray(data + size - kDigestFrameLength, kDigestFrameLength);
            return;
        }
        m_tail.append(data, qsizetype(size));
        const qsizetype extra = m_tail.size() - qsizetype(kDigestFrameLength);
        if (extra > 0) {
            XXH3_128bits_update(m_raw, m_tail.constData(), size_t(extra));
            m_tail.remove(0, extra);
        }
    }

    void checkDigest()
    {
        // The end can be reached more than once, from libarchive's reads and from finish, but the
        // digest is compared only once.
        if (m_digestChecked)
            return;
        // The tail must be exactly one closing frame whose first 12 bytes (magic, size and tag)
        // match; the remaining 16 bytes are the digest.
        if (m_tail.size() != qsizetype(kDigestFrameLength) || !m_tail.startsWith(digestFrame({}).left(12)))
            throw BackupError(u"备份文件不完整：缺少结尾的校验和。"_s);
        XXH128_canonical_t c;
        XXH128_canonicalFromHash(&c, XXH3_128bits_digest(m_raw));
        if (m_tail.mid(12) != QByteArray(reinterpret_cast<const char *>(c.digest), 16))
            throw BackupError(u"备份文件已损坏：校验和不符。"_s);
        m_digestChecked = true;
    }

    VolumeReader &m_volumes;
    ZSTD_DCtx *m_ctx = nullptr;
    std::vector<char> m_input;
    std::vector<char> m_output;
    // Starts empty, so the first call of next reads from the volumes.
    ZSTD_inBuffer m_in{nullptr, 0, 0};
    bool m_eof = false;
    bool m_started = false;
    bool m_frameComplete = false;
    XXH3_state_t *m_raw;
    QByteArray m_tail;
    bool m_digestChecked = false;
};

// ------------------------------------------------------------------------------ ArchiveReader

ArchiveReader::ArchiveReader(VolumeReader &in) : m_decoder(std::make_unique<Decoder>(in))
{
    m_archive = archive_read_new();
    if (!m_archive)
        throw BackupError(u"内存不足，无法读取备份文件。"_s);
    // libarchive only reads plain tar, because the Decoder has already removed the zstd layer.
    check(archive_read_support_filter_none(m_archive));
    check(archive_read_support_format_tar(m_archive));
    check(archive_read_open2(m_archive, this, nullptr, &ArchiveReader::readCallback, nullptr, nullptr));
}

ArchiveReader::~ArchiveReader()
{
    if (m_archive)
        archive_read_free(m_archive);
}

// The buffer handed over is the decoder's m_output, valid until the next call; a size of 0 tells
// libarchive the stream has ended. Errors are kept for check, as in writeCallback.
long ArchiveReader::readCallback(struct archive *, void *client, const void **buffer)
{
    auto *self = static_cast<ArchiveReader *>(client);
    try {
        const auto [data, size] = self->m_decoder->next();
        *buffer = data;
        return long(size);
    } catch (...) {
        self->m_error = std::current_exception();
        return -1;
    }
}

void ArchiveReader::check(int status)
{
    if (m_error)
        std::rethrow_exception(m_error);
    if (status < ARCHIVE_WARN)
        throw BackupError(u"备份文件已损坏：%1。"_s.arg(archiveMessage(m_archive)));
}

bool ArchiveReader::next(QString &name, qint64 &size)
{
    struct archive_entry *e = nullptr;
    const int status = archive_read_next_header(m_archive, &e);
    // An end reached while m_error is set is not a clean end, so the decoder's exception is
    // rethrown.
    if (status == ARCHIVE_EOF) {
        if (m_error)
            std::rethrow_exception(m_error);
        return false;
    }
    // A warning from the tar reader (a bad header checksum it skipped, say) is damage too.
    if (status != ARCHIVE_OK)
        check(m_error ? ARCHIVE_FATAL : std::min(status, int(ARCHIVE_FATAL)));
    const char *path = archive_entry_pathname_utf8(e);
    name = path ? QString::fromUtf8(path) : QString();
    size = archive_entry_size_is_set(e) ? archive_entry_size(e) : -1;
    // Anything other than a regular file with a known size throws, naming the entry; the name is
    // empty when libarchive gave no UTF-8 path.
    if (archive_entry_filetype(e) != AE_IFREG || size < 0)
        throw BackupError(u"备份文件中有不认识的内容“%1”。"_s.arg(name));
    return true;
}

qint64 ArchiveReader::read(char *data, qint64 maxSize)
{
    const la_ssize_t n = archive_read_data(m_archive, data, size_t(maxSize));
    if (n < 0)
        check(ARCHIVE_FATAL);
    return n;
}

QByteArray ArchiveReader::readAll(qint64 limit)
{
    QByteArray all;
    char buffer[65536];
    while (true) {
        const qint64 n = read(buffer, sizeof buffer);
        if (n == 0)
            return all;
        // The limit is checked before appending: with limit 100, 64 bytes held and a read of 50,
        // 114 > 100 throws, so no more than limit bytes are ever held.
        if (all.size() + n > limit)
            throw BackupError(u"备份文件已损坏：说明部分过大。"_s);
        all.append(buffer, n);
    }
}

void ArchiveReader::finish()
{
    // The tar stream ended with its end blocks; what is left of the zstd stream may only be the rest
    // of those zero blocks, and the frame must close there with a good checksum.
    while (true) {
        // The loop stops only when next returns empty, and that final call also checks the digest
        // and throws on an unfinished frame.
        const auto [data, size] = m_decoder->next();
        if (size == 0)
            return;
        for (size_t i = 0; i < size; ++i)
            if (data[i] != 0)
                throw BackupError(u"备份文件已损坏：结尾之后还有数据。"_s);
    }
}

} // namespace tavimor::backup
