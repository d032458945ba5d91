/*
 * Writes and reads CSV text. On the writing side, quoteField and formatRecord build RFC 4180
 * records, and cellText turns typed values into field text. A text that could pass for a formula
 * gets an apostrophe in front, which readText removes again. On the reading side, a Reader pulls
 * 256 KiB blocks from a device and decodes them as UTF-8. A sequence cut at a block's end is held
 * in m_carry until the next block. next() parses one record at a time through more() and take(),
 * and take() counts each character against kLongestRecord. parse and decode work on a whole text
 * at once.
 */
#include "csv.h"

#include "errors.h"
#include "valueformat.h"

#include <QDate>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::csv
{

QString quoteField(const QString &field)
{
    // An empty field is never quoted, so it is written as nothing between its commas.
    const bool needsQuotes = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                             field.contains(u'\r') ||
                             (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!needsQuotes)
        return field;
    QString inner = field;
    // Each quote inside is doubled: the text say "hi" becomes "say ""hi""" with its outer quotes.
    inner.replace(u"\""_s, u"\"\""_s);
    return u'"' + inner + u'"';
}

QString formatRecord(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        line += quoteField(fields.at(i));
    }
    // The last record also ends with CR LF; an empty list gives just CR LF, a blank line the
    // reader skips.
    return line + u"\r\n"_s;
}

namespace
{

bool isTextKind(ColumnKind kind)
{
    return kind == ColumnKind::Text || kind == ColumnKind::Digits || kind == ColumnKind::ListText ||
           kind == ColumnKind::Memo;
}

// The first characters with which spreadsheet programs start a formula, and the apostrophe
// that marks a text.
bool startsFormula(QChar c)
{
    // The apostrophe is in the set so that a text starting with one gets a second: 'abc is written
    // ''abc and read back as 'abc, while a cell 'abc is left whole because its second character
    // starts nothing.
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r' || c == u'\'';
}

QString notUtf8Text(const QString &fileName)
{
    return u"文件“%1”不是UTF-8编码的文本。请在电子表格程序中另存为“CSV UTF-8”后再导入。"_s.arg(fileName);
}

// How many bytes at the start of a block are whole UTF-8 sequences: a sequence the block's end
// cuts in two is left for the next block.
qsizetype wholeSequences(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    // A UTF-8 sequence is at most four bytes, so no lead byte further back can still be
    // unfinished.
    for (qsizetype back = 1; back <= std::min<qsizetype>(4, n); ++back) {
        const auto b = static_cast<unsigned char>(bytes.at(n - back));
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        // Example: a block ending in E4 B8 has B8 as a continuation at back 1 and E4 as a
        // three-byte lead at back 2. Since 3 > 2, n - 2 bytes are whole and E4 B8 carries over.
        const qsizetype length = b < 0x80             ? 1
                                 : (b & 0xE0) == 0xC0 ? 2
                                 : (b & 0xF0) == 0xE0 ? 3
                                 : (b & 0xF8) == 0xF0 ? 4
                                                      : 1;
        // When the lead's sequence fits in the bytes after it, the block ends on a whole sequence.
        return length > back ? n - back : n;
    }
    return n; // no lead byte: not UTF-8, which the decoder reports
}

constexpr qint64 kBlock = 256 * 1024; // bytes read at a time

} // namespace

FileFormat formatOf(const QString &fileName)
{
    return fileName.endsWith(u".xlsx"_s, Qt::CaseInsensitive) ? FileFormat::Xlsx : FileFormat::Csv;
}

QString cellText(ColumnKind kind, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (kind) {
    case ColumnKind::Date:
        return formatDate(value);
    case ColumnKind::YesNo:
        return value.toBool() ? u"True"_s : u"False"_s;
    case ColumnKind::Currency:
        // Always two decimals: 12.5 becomes 12.50.
        return QString::number(value.toDouble(), 'f', 2);
    case ColumnKind::Integer:
        return value.toString();
    default: {
        const QString text = value.toString();
        // Example: =1+1 is written '=1+1, and a text of -80 in a text column is written '-80.
        return !text.isEmpty() && startsFormula(text.front()) ? u'\'' + text : text;
    }
    }
}

QString readText(ColumnKind kind, const QString &cell)
{
    // The second character must also start a formula, so a lone apostrophe, or 'abc, is kept as it
    // is.
    if (isTextKind(kind) && cell.size() >= 2 && cell.front() == u'\'' && startsFormula(cell.at(1)))
        return cell.mid(1);
    return cell;
}

Reader::Reader(QIODevice *device, const QString &fileName) : m_device(device), m_fileName(fileName) {}

// The whole text is already in memory: m_started blocks a second check for a byte-order mark, and
// with no device refill() reports the end.
Reader::Reader(const QString &text) : m_text(text), m_started(true)
{
    if (m_text.startsWith(QChar(0xFEFF)))
        m_pos = 1;
}

bool Reader::refill()
{
    // This is a loop because a block can decode to no text at all, when every byte read belongs to
    // a sequence that is carried over.
    while (m_pos >= m_text.size()) {
        if (!m_device)
            return false;
        // The carried start of a cut sequence goes in front of the new bytes.
        QByteArray bytes = m_carry;
        const qsizetype kept = bytes.size();
        bytes.resize(kept + kBlock);
        const qint64 got = m_device->read(bytes.data() + kept, kBlock);
        if (got < 0)
            throw DatabaseError(u"无法读取文件“%1”：%2"_s.arg(m_fileName, m_device->errorString()));
        bytes.truncate(kept + got);
        // Only at the end of the file with nothing carried is the block empty.
        if (bytes.isEmpty())
            return false;
        // At the end of the file a sequence cut short stays in the block, for the decoder to report.
        const qsizetype whole = got == 0 ? bytes.size() : wholeSequences(bytes);
        m_carry = bytes.sliced(whole);
        // Each block is decoded on its own. A cut sequence is already carried over, so any error
        // here comes from bytes that really are not UTF-8.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        m_text = decoder.decode(QByteArrayView(bytes).first(whole));
        if (decoder.hasError())
            throw DatabaseError(notUtf8Text(m_fileName));
        m_pos = 0;
        // A byte-order mark is skipped only at the start of the first decoded block.
        if (!m_started) {
            m_started = true;
            if (m_text.startsWith(QChar(0xFEFF)))
                m_pos = 1;
        }
    }
    return true;
}

QChar Reader::take()
{
    // The count covers every character of the record, quotes and commas included; next() resets it
    // for each record.
    if (++m_recordLength > kLongestRecord)
        fail(u"这一行超过 %1 个字符，不像是电子表格的一行（是不是少了结束的引号？）"_s.arg(kLongestRecord));
    return m_text.at(m_pos++);
}

void Reader::fail(const QString &what) const
{
    // m_row is the row on which the current record began, even while a quoted field runs over
    // several lines.
    throw DatabaseError(u"第%1行：%2"_s.arg(m_row).arg(what));
}

bool Reader::next(Record &record)
{
    const auto endsField = [](QChar c) { return c == u',' || c == u'\r' || c == u'\n'; };
    while (more()) {
        record.row = m_row;
        record.fields.clear();
        m_recordLength = 0;
        bool any = false; // the record has a character (a blank line has none)
        QString field;
        for (;;) {
            // A field is quoted only when its very first character is a quote.
            if (more() && m_text.at(m_pos) == u'"') {
                any = true;
                take();
                for (;;) {
                    if (!more())
                        fail(u"引号开始的字段没有结束的引号。"_s);
                    const QChar c = take();
                    if (c == u'"') {
                        // A doubled quote inside the field stands for one quote and does not end
                        // the field.
                        if (more() && m_text.at(m_pos) == u'"') {
                            field += take();
                            continue;
                        }
                        break;
                    }
                    field += c;
                }
                // After the closing quote, only a comma, a line break or the end of the file may
                // follow.
                if (more() && !endsField(m_text.at(m_pos)))
                    fail(u"结束的引号后面还有文字。"_s);
            } else {
                while (more() && !endsField(m_text.at(m_pos))) {
                    if (m_text.at(m_pos) == u'"')
                        fail(u"没有引号的字段里有引号。"_s);
                    field += take();
                    any = true;
                }
            }
            record.fields << field;
            field.clear();
            // A comma always opens another field. a, reads as two fields, a and an empty one, and
            // a line holding only , is not blank.
            if (more() && m_text.at(m_pos) == u',') {
                any = true;
                take();
                continue;
            }
            // End of the record: CR LF, LF, a lone CR or the end of the file.
            if (more() && m_text.at(m_pos) == u'\r')
                take();
            if (more() && m_text.at(m_pos) == u'\n')
                take();
            break;
        }
        // Rows advance once per record, blank ones included, so a later record keeps its
        // spreadsheet row number.
        ++m_row;
        // A blank line leaves one empty field with any false, and it is skipped.
        if (any)
            return true;
    }
    return false;
}

QList<Record> parse(const QString &text)
{
    QList<Record> records;
    Reader reader(text);
    Record record;
    // The same Record is reused, and each one is appended to the list as it is read.
    while (reader.next(record))
        records << record;
    return records;
}

QString decode(const QByteArray &bytes, const QString &fileName)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw DatabaseError(notUtf8Text(fileName));
    // The byte-order mark is dropped only after the whole text has been checked as UTF-8.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace tavimor::csv
