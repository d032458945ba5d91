/*
 * Reads a PDF's words with their boxes through pdftotext -bbox, and its document information
 * through pdfinfo; both tools run as child processes and must finish within 120 s. readPdf walks
 * the XML output in one pass: each page element raises the page counter, each word that follows
 * takes that number, and its coordinates are turned from points into millimetres. onPage, find,
 * has and near then search the collected list, with has filtering through find first and near only
 * shaping failure messages. readPdfInfo splits pdfinfo's "Key: value" lines into a hash and adds
 * anything the tool wrote to standard error as "Complaints".
 */
#include "pdfwords.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::test {

QList<PdfWord> PdfText::onPage(int page) const
{
    // Keeps the words in the order pdftotext gave them.
    QList<PdfWord> result;
    for (const PdfWord &w : words)
        if (w.page == page)
            result << w;
    return result;
}

QList<PdfWord> PdfText::find(const QString &text, int page) const
{
    QList<PdfWord> result;
    // A page of 0 or less matches every page.
    for (const PdfWord &w : words)
        if (w.text == text && (page <= 0 || w.page == page))
            result << w;
    return result;
}

bool PdfText::has(const QString &text, double left, double top, int page, double tolerance) const
{
    // Each axis is checked on its own, so a match lies in a square of side 2 × tolerance around
    // (left, top): 0.5 mm either way by default.
    for (const PdfWord &w : find(text, page))
        if (std::abs(w.left - left) <= tolerance && std::abs(w.top - top) <= tolerance)
            return true;
    return false;
}

QString PdfText::near(double left, double top, int page) const
{
    const PdfWord *best = nullptr;
    // Any real distance on a page is smaller than this start value. On equal distances the first
    // word found is kept.
    double distance = 1e9;
    for (const PdfWord &w : words) {
        const double d = std::hypot(w.left - left, w.top - top);
        if (w.page == page && d < distance) {
            distance = d;
            best = &w;
        }
    }
    if (!best)
        return u"(no words)"_s;
    return u"nearest: “%1” at (%2, %3)"_s.arg(best->text)
        .arg(best->left, 0, 'f', 2)
        .arg(best->top, 0, 'f', 2);
}

PdfText readPdf(const QString &fileName)
{
    PdfText result;
    QProcess p;
    // The "-" argument sends the output to standard output, which is read below.
    p.start(u"pdftotext"_s, {u"-bbox"_s, fileName, u"-"_s});
    // A timeout, a crash or a non-zero exit code all end here, with the tool's standard error in
    // the message.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        result.error =
            u"pdftotext failed on %1: %2"_s.arg(fileName, QString::fromUtf8(p.readAllStandardError()));
        return result;
    }
    // 72 points to the inch and 25.4 mm to the inch: 72 pt gives 25.4 mm.
    constexpr double mmPerPoint = 25.4 / 72.0;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page"_s) {
            // The counter becomes 1 at the first page element, so word pages are 1-based.
            ++result.pages;
        } else if (xml.name() == u"word"_s) {
            const QXmlStreamAttributes a = xml.attributes();
            PdfWord w;
            w.page = result.pages;
            w.left = a.value(u"xMin"_s).toDouble() * mmPerPoint;
            w.top = a.value(u"yMin"_s).toDouble() * mmPerPoint;
            w.right = a.value(u"xMax"_s).toDouble() * mmPerPoint;
            w.bottom = a.value(u"yMax"_s).toDouble() * mmPerPoint;
            // readElementText reads up to the end of the word element, leaving the reader after
            // it.
            w.text = xml.readElementText();
            result.words << w;
        }
    }
    // Words read before a parse error are kept, and error is set as well.
    if (xml.hasError())
        result.error = u"pdftotext output of %1: %2"_s.arg(fileName, xml.errorString());
    return result;
}

} // namespace tavimor::test

namespace tavimor::test
{

QHash<QString, QString> readPdfInfo(const QString &fileName)
{
    QProcess p;
    p.start(u"pdfinfo"_s, {u"-enc"_s, u"UTF-8"_s, fileName});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QHash<QString, QString> info;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        // The split happens at the first colon, so a value that contains colons (a date with a
        // time) stays whole; colon > 0 skips lines with no key.
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    // What pdfinfo had to repair (a cross-reference table out of place, say) is a fault of the file.
    const QString complaints = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (!complaints.isEmpty())
        info.insert(u"Complaints"_s, complaints);
    return info;
}

} // namespace tavimor::test
