#include "xlsxread.h"

#include "errors.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTime>
#include <QXmlStreamReader>
#include <archive.h>
#include <archive_entry.h>
#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::xlsx
{

namespace
{

constexpr qsizetype kBlock = 64 * 1024; // bytes read from the archive at a time
constexpr int kColumns = 16384;         // of a worksheet, A to XFD

// The members of a zip archive in their order, the current one read as XML a block at a time.
class Zip
{
public:
    explicit Zip(const QString &fileName) : m_fileName(fileName), m_archive(archive_read_new())
    {
        archive_read_support_format_zip(m_archive);
        if (archive_read_open_filename(m_archive, QFile::encodeName(fileName).constData(), size_t(kBlock)) !=
            ARCHIVE_OK)
            fail();
        m_block.resize(kBlock);
    }
    ~Zip() { archive_read_free(m_archive); }
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;

    // Moves to the next member; false after the last. name: its path, without a leading slash,
    // in lower case (the parts of a workbook are named without regard to case).
    bool next(QString &name)
    {
        archive_entry *entry = nullptr;
        const int r = archive_read_next_header(m_archive, &entry);
        if (r == ARCHIVE_EOF)
            return false;
        if (r < ARCHIVE_WARN)
            fail();
        const char *utf8 = archive_entry_pathname_utf8(entry);
        name = (utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry)))
                   .toLower();
        if (name.startsWith(u'/'))
            name.remove(0, 1);
        xml.clear();
        m_ended = false;
        return true;
    }

    // The next token of the current member, reading more of it as the reader needs. Invalid on
    // broken XML (xml.errorString() says what) and at an end the XML did not reach.
    QXmlStreamReader::TokenType token()
    {
        for (;;) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            if (t != QXmlStreamReader::Invalid ||
                xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_ended)
                return t;
            const la_ssize_t got = archive_read_data(m_archive, m_block.data(), size_t(m_block.size()));
            if (got < 0)
                fail();
            if (got == 0)
                m_ended = true;
            else
                xml.addData(QByteArray(m_block.constData(), got));
        }
    }

    [[noreturn]] void fail() const
    {
        const char *why = archive_error_string(m_archive);
        throw DatabaseError(u"文件“%1”不是 .xlsx 文件，或者已经损坏：%2"_s.arg(
            m_fileName, why ? QString::fromLocal8Bit(why) : u"无法读取"_s));
    }

    QXmlStreamReader xml;

private:
    QString m_fileName;
    archive *m_archive;
    QByteArray m_block;
    bool m_ended = false;
};

// What a number format shows a number as.
enum class Shown : char { Number, Date, Time };

// The built-in formats of dates and times (those of the Chinese edition included).
Shown builtinFormat(int id)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return Shown::Date;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
        return Shown::Time;
    return Shown::Number;
}

// A format code's first section without its quoted text, escaped characters, colours and locales:
// years, days or months make a date, hours or seconds a time.
Shown formatCode(const QString &code)
{
    QString bare;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            static const QRegularExpression elapsed(u"^(h+|m+|s+)$"_s);
            if (elapsed.match(inner).hasMatch())
                bare += inner;
            i = end < 0 ? code.size() : end;
        } else if (c == u';') {
            break;
        } else {
            bare += c.toLower();
        }
    }
    if (bare.contains(u'y') || bare.contains(u'd'))
        return Shown::Date;
    if (bare.contains(u'h') || bare.contains(u's'))
        return Shown::Time;
    return bare.contains(u'm') ? Shown::Date : Shown::Number;
}

// A text with the characters XML cannot hold written back: "_x000D_" is a carriage return.
QString unescaped(const QString &text)
{
    if (!text.contains(u"_x"_s))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            bool ok = false;
            const ushort code = QStringView(text).sliced(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// The column of a cell reference ("B3" is 1), -1 when it names none.
int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference.at(i).isLetter(); ++i) {
        const char16_t c = QChar::toUpper(reference.at(i).unicode());
        if (c < u'A' || c > u'Z')
            return -1;
        column = column * 26 + (c - u'A' + 1);
        if (column > kColumns)
            return -1;
    }
    return i == 0 ? -1 : column - 1;
}

bool isTrue(QStringView value)
{
    return value == u"1" || value == u"true";
}

} // namespace

struct Reader::Private {
    QString fileName;
    std::unique_ptr<Zip> sheet; // at the worksheet's member
    QStringList shared;
    QList<Shown> cellFormats; // by a cell's style index
    bool date1904 = false;
    int lastRow = 0;
    bool done = false;

    [[noreturn]] void broken(const Zip &zip, const QString &part) const
    {
        throw DatabaseError(u"文件“%1”不是 .xlsx 文件，或者已经损坏（%2：%3）。"_s.arg(
            fileName, part, zip.xml.errorString()));
    }

    // The text of the <t> elements of a shared or inline string, without its phonetic guide,
    // up to the end of the element `end`.
    QString stringUntil(Zip &zip, QStringView end, const QString &part)
    {
        QString text;
        int inText = 0, inGuide = 0;
        for (;;) {
            switch (zip.token()) {
            case QXmlStreamReader::StartElement:
                if (zip.xml.name() == u"t")
                    ++inText;
                else if (zip.xml.name() == u"rPh")
                    ++inGuide;
                break;
            case QXmlStreamReader::EndElement:
                if (zip.xml.name() == end)
                    return unescaped(text);
                if (zip.xml.name() == u"t")
                    --inText;
                else if (zip.xml.name() == u"rPh")
                    --inGuide;
                break;
            case QXmlStreamReader::Characters:
                if (inText > 0 && inGuide == 0)
                    text += zip.xml.text();
                break;
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                broken(zip, part);
            default:
                break;
            }
        }
    }

    // Reads the current member to its end, telling `element` each start of an element (the zip's
    // reader stands on it) and `closed` each end.
    void walk(Zip &zip, const QString &part, const std::function<void()> &element,
              const std::function<void()> &closed = {})
    {
        for (;;) {
            const QXmlStreamReader::TokenType t = zip.token();
            if (t == QXmlStreamReader::EndDocument)
                return;
            if (t == QXmlStreamReader::Invalid)
                broken(zip, part);
            if (t == QXmlStreamReader::StartElement)
                element();
            else if (t == QXmlStreamReader::EndElement && closed)
                closed();
        }
    }

    void readStrings(Zip &zip)
    {
        const QString part = u"sharedStrings.xml"_s;
        walk(zip, part, [&] {
            if (zip.xml.name() == u"si")
                shared << stringUntil(zip, u"si", part);
        });
    }

    void readStyles(Zip &zip)
    {
        QHash<int, Shown> codes;
        QList<int> formats; // by style index: its number format
        bool inCellFormats = false;
        walk(
            zip, u"styles.xml"_s,
            [&] {
                const QXmlStreamAttributes a = zip.xml.attributes();
                if (zip.xml.name() == u"numFmt")
                    codes.insert(a.value(u"numFmtId"_s).toInt(),
                                 formatCode(a.value(u"formatCode"_s).toString()));
                else if (zip.xml.name() == u"cellXfs")
                    inCellFormats = true;
                else if (zip.xml.name() == u"xf" && inCellFormats)
                    formats << a.value(u"numFmtId"_s).toInt();
            },
            [&] {
                if (zip.xml.name() == u"cellXfs")
                    inCellFormats = false;
            });
        for (int id : std::as_const(formats))
            cellFormats << codes.value(id, builtinFormat(id));
    }

    // The first sheet's relationship and the date system.
    QString readWorkbook(Zip &zip)
    {
        QString id;
        walk(zip, u"workbook.xml"_s, [&] {
            const QXmlStreamAttributes a = zip.xml.attributes();
            if (zip.xml.name() == u"workbookPr") {
                date1904 = isTrue(a.value(u"date1904"_s));
            } else if (zip.xml.name() == u"sheet" && id.isEmpty()) {
                for (const QXmlStreamAttribute &attribute : a)
                    if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                        id = attribute.value().toString();
            }
        });
        return id;
    }

    QHash<QString, QString> readRelationships(Zip &zip)
    {
        QHash<QString, QString> targets;
        walk(zip, u"workbook.xml.rels"_s, [&] {
            if (zip.xml.name() != u"Relationship")
                return;
            const QXmlStreamAttributes a = zip.xml.attributes();
            QString target = a.value(u"Target"_s).toString().toLower();
            target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
            targets.insert(a.value(u"Id"_s).toString(), target);
        });
        return targets;
    }

    // A number as the file's text shows it: dates and times by the cell's format.
    QString numberText(const QString &raw, int style) const
    {
        bool ok = false;
        const double value = raw.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return raw;
        const Shown shown = style >= 0 && style < cellFormats.size() ? cellFormats.at(style) : Shown::Number;
        if (shown != Shown::Number) {
            const QString when = dateText(value, shown);
            if (!when.isEmpty())
                return when;
        }
        static const QRegularExpression digits(u"^-?[0-9]+$"_s);
        if (digits.match(raw).hasMatch())
            return raw; // a whole number as written: all its digits
        if (std::abs(value) >= 1e15) {
            // Past fifteen digits a spreadsheet program has kept only the first fifteen.
            QString text = QString::number(value, 'E', 14);
            static const QRegularExpression zeros(u"\\.?0+E"_s);
            return text.replace(zeros, u"E"_s);
        }
        if (value == std::floor(value))
            return QString::number(qint64(value));
        return QString::number(value, 'g', 15);
    }

    // A serial day number (with the time of day as its fraction) as yyyy-mm-dd [hh:mm[:ss]], or
    // hh:mm[:ss] for a time alone; empty when it names no day.
    QString dateText(double serial, Shown shown) const
    {
        if (serial < 0 || serial >= 2958466) // 9999-12-31 is the last day
            return {};
        qint64 days = qint64(std::floor(serial));
        qint64 seconds = qint64(std::llround((serial - double(days)) * 86400));
        if (seconds >= 86400) {
            ++days;
            seconds = 0;
        }
        const QTime time = QTime(0, 0).addSecs(int(seconds));
        const QString clock = time.toString(seconds % 60 ? u"hh:mm:ss"_s : u"hh:mm"_s);
        if (shown == Shown::Time && days == 0)
            return clock;
        QDate date;
        if (date1904)
            date = QDate(1904, 1, 1).addDays(days);
        else if (days == 0 || days == 60) // 1900-01-00 and 1900-02-29 are no days
            return {};
        else
            date = QDate(1899, 12, 31).addDays(days < 60 ? days : days - 1);
        return seconds == 0 ? date.toString(u"yyyy-MM-dd"_s) : date.toString(u"yyyy-MM-dd"_s) + u' ' + clock;
    }

    // One <c>, up to its end, into its column of fields; column: the previous cell's, then this one's.
    void readCell(csv::Record &record, int &column)
    {
        const QXmlStreamAttributes a = sheet->xml.attributes();
        const QString reference = a.value(u"r"_s).toString();
        const int at = reference.isEmpty() ? column + 1 : columnOf(reference);
        if (at < 0 || at >= kColumns)
            throw DatabaseError(u"文件“%1”第%2行：单元格“%3”不是有效的单元格名称。"_s.arg(fileName)
                                    .arg(record.row)
                                    .arg(reference));
        column = at;
        const QString type = a.value(u"t"_s).toString();
        const int style = a.hasAttribute(u"s"_s) ? a.value(u"s"_s).toInt() : 0;
        QString value, inline_;
        bool inValue = false;
        for (;;) {
            const QXmlStreamReader::TokenType t = sheet->token();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
                broken(*sheet, u"第%1行"_s.arg(record.row));
            const QStringView name = sheet->xml.name();
            if (t == QXmlStreamReader::StartElement && name == u"v")
                inValue = true;
            else if (t == QXmlStreamReader::EndElement && name == u"v")
                inValue = false;
            else if (t == QXmlStreamReader::StartElement && name == u"is")
                inline_ = stringUntil(*sheet, u"is", u"第%1行"_s.arg(record.row));
            else if (t == QXmlStreamReader::Characters && inValue)
                value += sheet->xml.text();
            else if (t == QXmlStreamReader::EndElement && name == u"c")
                break;
        }

        QString text;
        if (type == u"s") {
            bool ok = false;
            const qsizetype index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= shared.size())
                throw DatabaseError(
                    u"文件“%1”第%2行：单元格“%3”引用的文字不存在，文件可能已经损坏。"_s.arg(fileName)
                        .arg(record.row)
                        .arg(reference));
            text = shared.at(index);
        } else if (type == u"inlineStr") {
            text = inline_;
        } else if (type == u"str" || type == u"e") {
            text = unescaped(value);
        } else if (type == u"b") {
            text = value.isEmpty() ? QString() : isTrue(value.trimmed()) ? u"True"_s : u"False"_s;
        } else if (type == u"d") {
            const QDateTime when = QDateTime::fromString(value.trimmed(), Qt::ISODate);
            text = !when.isValid()              ? value
                   : when.time() == QTime(0, 0) ? when.date().toString(u"yyyy-MM-dd"_s)
                                                : when.toString(u"yyyy-MM-dd hh:mm"_s);
        } else if (!value.isEmpty()) {
            text = numberText(value.trimmed(), style);
        }
        if (text.isEmpty())
            return;
        if (record.fields.size() <= at)
            record.fields.resize(at + 1);
        record.fields[at] = text;
    }
};

Reader::Reader(const QString &fileName) : d(std::make_unique<Private>())
{
    d->fileName = fileName;
    if (!QFile::exists(fileName))
        throw DatabaseError(u"无法读取文件“%1”：文件不存在。"_s.arg(fileName));
    // First the parts that say how to read the worksheet, wherever the archive holds them.
    QString sheetId;
    QHash<QString, QString> targets;
    bool any = false;
    {
        Zip zip(fileName);
        for (QString name; zip.next(name);) {
            any = true;
            if (name == u"xl/workbook.xml")
                sheetId = d->readWorkbook(zip);
            else if (name == u"xl/_rels/workbook.xml.rels")
                targets = d->readRelationships(zip);
            else if (name == u"xl/styles.xml")
                d->readStyles(zip);
            else if (name == u"xl/sharedstrings.xml")
                d->readStrings(zip);
        }
    }
    if (!any)
        throw DatabaseError(u"文件“%1”不是 .xlsx 文件：里面什么也没有。"_s.arg(fileName));
    const QString sheetPath = targets.value(sheetId, u"xl/worksheets/sheet1.xml"_s);
    // Then the worksheet, whose rows are read as they are asked for.
    d->sheet = std::make_unique<Zip>(fileName);
    for (QString name;;) {
        if (!d->sheet->next(name))
            throw DatabaseError(u"文件“%1”里没有工作表，不是电子表格程序保存的 .xlsx 文件。"_s.arg(fileName));
        if (name == sheetPath)
            break;
    }
}

Reader::~Reader() = default;

bool Reader::next(csv::Record &record)
{
    Zip &zip = *d->sheet;
    while (!d->done) {
        const QXmlStreamReader::TokenType t = zip.token();
        if (t == QXmlStreamReader::Invalid)
            d->broken(zip, u"第%1行之后"_s.arg(d->lastRow));
        if (t == QXmlStreamReader::EndDocument ||
            (t == QXmlStreamReader::EndElement && zip.xml.name() == u"sheetData")) {
            d->done = true;
            break;
        }
        if (t != QXmlStreamReader::StartElement || zip.xml.name() != u"row")
            continue;
        bool ok = false;
        const int row = zip.xml.attributes().value(u"r"_s).toInt(&ok);
        record.row = ok && row > 0 ? row : d->lastRow + 1;
        d->lastRow = record.row;
        record.fields.clear();
        int column = -1;
        for (;;) {
            const QXmlStreamReader::TokenType c = zip.token();
            if (c == QXmlStreamReader::Invalid || c == QXmlStreamReader::EndDocument)
                d->broken(zip, u"第%1行"_s.arg(record.row));
            if (c == QXmlStreamReader::StartElement && zip.xml.name() == u"c")
                d->readCell(record, column);
            else if (c == QXmlStreamReader::EndElement && zip.xml.name() == u"row")
                break;
        }
        if (!record.fields.isEmpty())
            return true; // a row of empty cells holds nothing: left out
    }
    return false;
}

} // namespace tavimor::xlsx
