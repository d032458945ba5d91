#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace tavimor::test {

// A word of a PDF as pdftotext -bbox reads it, in millimetres from the paper's top-left corner.
// The top of a word is the top of its line of text, where the report starts the text.
struct PdfWord {
    int page = 0; // 1-based
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct PdfText {
    QList<PdfWord> words;
    int pages = 0;
    QString error; // when pdftotext could not read the file

    QList<PdfWord> onPage(int page) const;
    // The words with that text; on a page when page > 0.
    QList<PdfWord> find(const QString &text, int page = 0) const;
    // A word with that text whose top-left lies within tolerance (mm) of (left, top).
    bool has(const QString &text, double left, double top, int page = 1, double tolerance = 0.5) const;
    // What lies nearest to (left, top), for failure messages.
    QString near(double left, double top, int page = 1) const;
};

// Reads a PDF with pdftotext -bbox (poppler-utils).
PdfText readPdf(const QString &fileName);

// The document information of a PDF as pdfinfo (poppler-utils) reads it: "Title", "Author",
// "Creator", "Pages", …; empty when pdfinfo could not read the file.
QHash<QString, QString> readPdfInfo(const QString &fileName);

} // namespace tavimor::test
