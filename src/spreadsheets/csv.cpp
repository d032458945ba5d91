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
    const bool needsQuotes = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                             field.contains(u'\r') ||
                             (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!needsQuotes)
        return field;
    QString inner = field;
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
    return line + u"\r\n"_s;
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
        return QString::number(value.toDouble(), 'f', 2);
    default:
        return value.toString();
    }
}

QList<Record> parse(const QString &text)
{
    QList<Record> records;
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const qsizetype n = text.size();
    int line = 1;
    while (i < n) {
        Record record;
        record.line = line;
        QString field;
        bool recordDone = false;
        bool any = false; // the record has a character (a blank line has none)
        while (!recordDone) {
            if (i < n && text.at(i) == u'"') {
                any = true;
                const int startLine = line;
                ++i;
                for (;;) {
                    if (i >= n)
                        throw DatabaseError(u"第%1行：引号开始的字段没有结束的引号。"_s.arg(startLine));
                    const QChar c = text.at(i++);
                    if (c == u'"') {
                        if (i < n && text.at(i) == u'"') {
                            field += u'"';
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (c == u'\n')
                        ++line;
                    field += c;
                }
                if (i < n && text.at(i) != u',' && text.at(i) != u'\r' && text.at(i) != u'\n')
                    throw DatabaseError(u"第%1行：结束的引号后面还有文字。"_s.arg(line));
            } else {
                while (i < n && text.at(i) != u',' && text.at(i) != u'\r' && text.at(i) != u'\n') {
                    if (text.at(i) == u'"')
                        throw DatabaseError(u"第%1行：没有引号的字段里有引号。"_s.arg(line));
                    field += text.at(i++);
                    any = true;
                }
            }
            record.fields << field;
            field.clear();
            if (i < n && text.at(i) == u',') {
                any = true;
                ++i;
                continue;
            }
            // End of the record: CR LF, LF, a lone CR or the end of the text.
            if (i < n && text.at(i) == u'\r')
                ++i;
            if (i < n && text.at(i) == u'\n')
                ++i;
            ++line;
            recordDone = true;
        }
        if (any)
            records << record;
    }
    return records;
}

QString decode(const QByteArray &bytes, const QString &fileName)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw DatabaseError(
            u"文件“%1”不是UTF-8编码的文本。请在电子表格程序中另存为“CSV UTF-8”后再导入。"_s.arg(fileName));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace tavimor::csv
