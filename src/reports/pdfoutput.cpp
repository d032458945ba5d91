/*
 * Writes a page source into a PDF file through Qt's PDF writer, behind a save file that replaces
 * the target only on commit. Every byte the writer produces goes through a TailKeeper that counts
 * it and keeps the last kilobyte. Once the writer has finished, appendDocumentInfo can then parse
 * Qt's trailer and append an incremental update naming the author. Drawing errors, cancelling
 * through progress, file errors and a failed update each cancel the save file.
 */
#include "pdfoutput.h"

#include "bandreport.h"
#include "errors.h"
#include "pagesource.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::report {

QString unreadable(const DatabaseError &error)
{
    return u"无法读取报表的数据：%1"_s.arg(error.message());
}

namespace
{

// Passes what the PDF writer writes on to the file, counting the bytes and keeping the last ones
// (the trailer), so that an update can be added after the writer's end.
class TailKeeper : public QIODevice
{
public:
    // Opens itself for writing at once so the PDF writer can use it. It starts empty and only
    // writes forward, so size() is also the file offset of the next byte.
    explicit TailKeeper(QIODevice *file) : m_file(file) { open(QIODevice::WriteOnly); }
    qint64 size() const override { return m_size; }
    const QByteArray &tail() const { return m_tail; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        // Only what the file accepted is counted and kept, so a failed write (-1) leaves the count
        // at the file's real length.
        const qint64 n = m_file->write(data, length);
        if (n > 0) {
            m_size += n;
            m_tail.append(data, n);
            // Trims from the front: after 1500 bytes the tail holds the last 1024, bytes 476 to
            // 1499.
            if (m_tail.size() > kKept)
                m_tail.remove(0, m_tail.size() - kKept);
        }
        return n;
    }

private:
    static constexpr qsizetype kKept = 1024;
    QIODevice *m_file;
    qint64 m_size = 0;
    QByteArray m_tail;
};

// A PDF text string: UTF-16 (big-endian, with its byte order mark) in hexadecimal.
QByteArray pdfText(const QString &text)
{
    // The byte order mark FE FF comes first, then each UTF-16 code unit high byte first; in hex no
    // byte needs PDF string escaping. "A" gives <FEFF0041>.
    QByteArray bytes("\xfe\xff", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xff));
    }
    return QByteArray("<") + bytes.toHex().toUpper() + QByteArray(">");
}

// The document information written by Qt names no author (its writer has no such setting): an
// incremental update (a new information dictionary, its cross-reference section and a trailer
// pointing back at Qt's) names the author with the title, creator, producer and date. False when
// Qt's trailer is not found where it should be.
bool appendDocumentInfo(QIODevice &file, const TailKeeper &written, const QString &title,
                        const QString &author)
{
    // The trailer must lie within the kept kilobyte and end the file; xref captures the offset of
    // Qt's cross-reference section.
    static const QRegularExpression trailer(
        uR"(trailer\s*<<(?<dict>.*?)>>\s*startxref\s+(?<xref>\d+)\s*%%EOF\s*$)"_s,
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression size(uR"(/Size\s+(\d+))"_s);
    static const QRegularExpression root(uR"(/Root\s+(\d+\s+\d+\s+R))"_s);
    const QRegularExpressionMatch t = trailer.match(QString::fromLatin1(written.tail()));
    if (!t.hasMatch())
        return false;
    const QString dict = t.captured(u"dict"_s);
    const QRegularExpressionMatch s = size.match(dict), r = root.match(dict);
    if (!s.hasMatch() || !r.hasMatch())
        return false;
    // Qt's /Size is one past its highest object number, so the new dictionary takes that number:
    // with /Size 12 it is object 12, and the new trailer says /Size 13.
    const qint64 info = s.captured(1).toLongLong();
    // The new object starts at the byte count so far. Its xref entry writes that as ten
    // zero-padded digits: 4321 becomes 0000004321.
    const qint64 infoAt = written.size();
    QByteArray update =
        QByteArray::number(info) + " 0 obj\n<<\n/Title " + pdfText(title) + "\n/Author " + pdfText(author) +
        "\n/Creator (Tavimor)\n/Producer (Qt " + qVersion() +
        ")\n/CreationDate (D:" + QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmss"_s).toLatin1() +
        "Z)\n>>\nendobj\n";
    const qint64 xrefAt = infoAt + update.size();
    // /Prev links back to Qt's section so earlier objects are still found; /Root is copied because
    // readers start from the newest trailer.
    update += "xref\n" + QByteArray::number(info) + " 1\n" +
              QByteArray::number(infoAt).rightJustified(10, '0') + " 00000 n \ntrailer\n<<\n/Size " +
              QByteArray::number(info + 1) + "\n/Info " + QByteArray::number(info) + " 0 R\n/Root " +
              r.captured(1).toLatin1() + "\n/Prev " + t.captured(u"xref"_s).toLatin1() + "\n>>\nstartxref\n" +
              QByteArray::number(xrefAt) + "\n%%EOF\n";
    return file.write(update) == update.size();
}

OutputResult write(const PageSource &report, const QString &fileName, const QString &title,
                   const QString &author, const Progress &progress)
{
    OutputResult result;
    const QString shown = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = u"无法写入文件 %1：%2"_s.arg(shown, file.errorString());
        return result;
    }
    const int pages = report.pageCount();
    TailKeeper written(&file);
    {
        // The writer lives in this block so it has finished before anything is appended after its
        // output.
        QPdfWriter writer(&written);
        writer.setTitle(title);
        writer.setCreator(u"Tavimor"_s);
        // Zero margins put the painter's origin at the paper's top-left corner, as drawPage
        // expects.
        writer.setPageLayout(QPageLayout(
            report.pageSize(), report.isLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            result.error = u"无法写入文件 %1：无法开始生成 PDF"_s.arg(shown);
            return result;
        }
        for (int page = 0; page < pages; ++page) {
            if (page > 0 && !writer.newPage())
                break;
            try {
                report.drawPage(painter, page);
            } catch (const DatabaseError &e) {
                result.error = unreadable(e);
                break;
            }
            // Told after each drawn page, e.g. (3, 10) after the third of ten.
            if (progress && !progress(page + 1, pages)) {
                result.cancelled = true;
                break;
            }
            if (file.error() != QFileDevice::NoError)
                break;
        }
        painter.end();
    }
    // Discarding the temporary file keeps any earlier file at fileName.
    if (result.cancelled || !result.error.isEmpty()) {
        file.cancelWriting();
        return result;
    }
    // Appended only when an author is named; otherwise Qt's own information stands.
    if (!author.isEmpty() && file.error() == QFileDevice::NoError &&
        !appendDocumentInfo(file, written, title, author)) {
        file.cancelWriting();
        result.error = u"无法写入文件 %1：PDF 的文档信息无法写入"_s.arg(shown);
        return result;
    }
    if (file.error() != QFileDevice::NoError || !file.commit()) {
        result.error = u"无法写入文件 %1：%2"_s.arg(shown, file.errorString());
        file.cancelWriting();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

OutputResult writePdf(const PageSource &report, const QString &fileName, const QString &title,
                      const Progress &progress)
{
    return write(report, fileName, title, {}, progress);
}

OutputResult writePdf(const PrintJob &job, const QString &fileName, const Progress &progress)
{
    QString author;
    try {
        author = job.author();
    } catch (const DatabaseError &e) {
        return {false, false, unreadable(e)};
    }
    return write(job.pages(), fileName, job.title(), author, progress);
}

} // namespace tavimor::report
