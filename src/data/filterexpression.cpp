/*
 * Parses a filter text into typed conditions and turns them into a parameterised WHERE clause.
 * Parser walks the text with one index: run() reads conditions joined by "and"; each condition
 * reads a column checked against the TableDef, an operator and a literal, then converts the
 * literal to what the column holds. Any mistake throws FilterError, giving a one-based position
 * and an excerpt of the text. parse() keeps a pointer to the TableDef, and toSql() uses it again
 * to look up each column's kind while it emits one "?" per condition and the bound values in the
 * same order. The TableDef must therefore outlive the FilterExpression.
 */
#include "filterexpression.h"

#include "errors.h"

#include <QDate>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

namespace {

// At most the first 200 characters of a filter or value, for messages.
QString excerpt(const QString &text)
{
    // For example, a text of 201 characters shows its first 200 followed by the ellipsis mark; a
    // text of 200 or fewer is shown whole.
    constexpr qsizetype kMost = 200;
    return text.size() <= kMost ? text : text.left(kMost) + u"……"_s;
}

class Parser
{
public:
    // Parser holds references only, which is enough because parse() runs it to the end within one
    // call.
    Parser(const QString &text, const TableDef &table) : s(text), t(table) {}

    // A blank text yields no conditions. After each condition the text must either end or continue
    // with "and". A trailing "and" with nothing after it fails in columnName() with the "column
    // name expected" message.
    QList<FilterExpression::Condition> run()
    {
        QList<FilterExpression::Condition> out;
        skipSpace();
        if (atEnd())
            return out;
        for (;;) {
            out << condition();
            skipSpace();
            if (atEnd())
                break;
            if (!keyword(u"and"_s))
                fail(u"此处应为 and"_s);
        }
        return out;
    }

private:
    const QString &s;
    const TableDef &t;
    // The only parse position; every reading step advances it, and fail() reports it.
    qsizetype i = 0;

    bool atEnd() const { return i >= s.size(); }
    void skipSpace()
    {
        while (!atEnd() && s.at(i).isSpace())
            ++i;
    }
    [[noreturn]] void fail(const QString &why) const { failAt(i, why); }
    // at + 1 makes the first character number 1. condition() passes the start of the value, so a
    // wrong value is reported where it begins rather than where the scan stopped.
    [[noreturn]] void failAt(qsizetype at, const QString &why) const
    {
        throw FilterError(u"筛选条件无法识别（第 %1 个字符附近）：%2\n%3"_s.arg(at + 1).arg(why, excerpt(s)));
    }

    // The word matches case-insensitively and must be followed by the end, a space, a quote or
    // '#'. So "andrew" is not taken as "and", while "like'%x%'" needs no space before its pattern.
    bool keyword(const QString &word)
    {
        skipSpace();
        if (s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = i + word.size();
        if (end < s.size() && !s.at(end).isSpace() && s.at(end) != u'\'' && s.at(end) != u'#')
            return false;
        i = end;
        return true;
    }

    // Every non-ASCII character counts as part of a name, so names in Chinese characters need no
    // brackets.
    static bool isNameChar(QChar c)
    {
        return c.isLetterOrNumber() || c == u'_' || c.unicode() > 0x7f;
    }

    QString columnName()
    {
        skipSpace();
        QString name;
        // A bracketed name runs to the first ']' and may hold spaces or operator characters; it
        // cannot itself contain ']'. "[]" gives an empty name, which fails below.
        if (!atEnd() && s.at(i) == u'[') {
            const qsizetype close = s.indexOf(u']', i);
            if (close < 0)
                fail(u"缺少 ]"_s);
            name = s.mid(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const qsizetype start = i;
            // The isSpace test stops a name at a non-ASCII space such as U+3000, which isNameChar
            // alone would accept.
            while (!atEnd() && isNameChar(s.at(i)) && !s.at(i).isSpace())
                ++i;
            name = s.mid(start, i - start);
        }
        if (name.isEmpty())
            fail(u"此处应为列名"_s);
        if (t.indexOf(name) < 0)
            fail(u"表“%1”中没有列“%2”"_s.arg(t.name, excerpt(name)));
        return name;
    }

    // "like" is tried first as a whole word. Two-character operators come before "<", ">" and "=",
    // so that "<=" is not read as "<" followed by a value starting with "=". "!=" is not accepted.
    FilterExpression::Op op()
    {
        using Op = FilterExpression::Op;
        skipSpace();
        if (keyword(u"like"_s))
            return Op::Like;
        auto take = [&](const QString &tok) {
            if (s.mid(i, tok.size()) == tok) {
                i += tok.size();
                return true;
            }
            return false;
        };
        if (take(u"<>"_s))
            return Op::NotEqual;
        if (take(u">="_s))
            return Op::GreaterEqual;
        if (take(u"<="_s))
            return Op::LessEqual;
        if (take(u"="_s))
            return Op::Equal;
        if (take(u">"_s))
            return Op::Greater;
        if (take(u"<"_s))
            return Op::Less;
        fail(u"此处应为比较符（=、>、<、like）"_s);
    }

    // The first character picks the form: a quote starts text, '#' a date, and anything else a
    // number. A bare word such as abc, or "+5", consumes no characters and fails with the message
    // asking for quotes.
    void literal(FilterExpression::Condition &c)
    {
        skipSpace();
        if (atEnd())
            fail(u"缺少比较的值"_s);
        const QChar q = s.at(i);
        if (q == u'\'') {
            QString v;
            ++i;
            for (;;) {
                if (atEnd())
                    fail(u"引号没有闭合"_s);
                if (s.at(i) == u'\'') {
                    // A doubled quote inside a quoted value is one quote: 'O''Brien' becomes
                    // O'Brien.
                    if (i + 1 < s.size() && s.at(i + 1) == u'\'') {
                        v += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s.at(i++);
            }
            c.literal = v;
            return;
        }
        if (q == u'#') {
            // The date runs to the next '#' in the text, with its inside trimmed; both '-' and '/'
            // separators are accepted.
            const qsizetype close = s.indexOf(u'#', i + 1);
            if (close < 0)
                fail(u"日期缺少结束的 #"_s);
            const QString text = s.mid(i + 1, close - i - 1).trimmed();
            QDate d = QDate::fromString(text, u"yyyy-M-d"_s);
            if (!d.isValid())
                d = QDate::fromString(text, u"yyyy/M/d"_s);
            if (!SqlDialect::isStorableDate(d))
                fail(u"日期“%1”无效，应为 1 至 9999 年之间的日期，写作 yyyy-mm-dd"_s.arg(excerpt(text)));
            i = close + 1;
            c.literal = d;
            c.dateLiteral = true;
            return;
        }
        const qsizetype start = i;
        while (!atEnd() && (s.at(i).isDigit() || s.at(i) == u'.' || s.at(i) == u'-'))
            ++i;
        bool ok = false;
        const double n = s.mid(start, i - start).toDouble(&ok);
        if (!ok || i == start)
            fail(u"值应放在单引号中"_s);
        c.literal = n;
    }

    FilterExpression::Condition condition()
    {
        using Op = FilterExpression::Op;
        FilterExpression::Condition c;
        c.column = columnName();
        c.op = op();
        skipSpace();
        // The position is taken after the spaces, so errors about the value point at its first
        // character.
        const qsizetype at = i;
        literal(c);
        const bool text = c.literal.metaType().id() == QMetaType::QString;
        const ColumnKind kind = t.columns.at(t.indexOf(c.column)).kind;
        // A like pattern is kept exactly as written, with no conversion. Only quoted text is
        // accepted, and never on a yes/no column.
        if (c.op == Op::Like) {
            if (!text)
                failAt(at, u"like 后应为单引号中的文字"_s);
            if (kind == ColumnKind::YesNo)
                failAt(at, u"列“%1”是“是/否”列，不能用 like，只能用 ='True' 或 ='False'"_s.arg(c.column));
            return c;
        }
        // The value becomes what the column holds, so that a mistake shows now and not when the
        // table is next read; both engines then compare the same value.
        switch (kind) {
        case ColumnKind::Date:
            // A #…# literal is already a QDate. Quoted text goes through dayOf(), and a bare
            // number fails.
            if (c.dateLiteral)
                break;
            if (!text)
                failAt(at, u"列“%1”是日期，应与 #yyyy-mm-dd# 或 'yyyy-mm-dd' 比较"_s.arg(c.column));
            c.literal = dayOf(c.literal.toString(), at, c.column);
            break;
        case ColumnKind::Currency:
        case ColumnKind::Integer: {
            if (c.dateLiteral)
                failAt(at, u"列“%1”是数字，不能与日期比较"_s.arg(c.column));
            // An unquoted number is kept as parsed. Quoted text must be a whole number for Integer
            // columns, or may have a decimal part for Currency columns. For example, '300' becomes
            // 300.0, while '3.5' fails on an Integer column. Surrounding spaces are trimmed first.
            if (!text)
                break;
            static const QRegularExpression number(u"^[+-]?[0-9]+(\\.[0-9]+)?$"_s);
            static const QRegularExpression whole(u"^[+-]?[0-9]+$"_s);
            const QString v = c.literal.toString().trimmed();
            const bool integer = kind == ColumnKind::Integer;
            if (!(integer ? whole : number).match(v).hasMatch())
                failAt(at, u"列“%1”是%2，“%3”不是%4"_s.arg(c.column, integer ? u"整数"_s : u"金额"_s,
                                                           excerpt(c.literal.toString()),
                                                           integer ? u"整数"_s : u"数字"_s));
            c.literal = v.toDouble();
            break;
        }
        case ColumnKind::YesNo: {
            // A non-text literal leaves v empty, so it fails as neither true nor false. 'TRUE' or
            // ' false ' are accepted, and the condition ends up holding a bool.
            const QString v = text ? c.literal.toString().trimmed() : QString();
            const bool isTrue = v.compare(u"true"_s, Qt::CaseInsensitive) == 0;
            const bool isFalse = v.compare(u"false"_s, Qt::CaseInsensitive) == 0;
            if (!isTrue && !isFalse)
                failAt(at, u"列“%1”是“是/否”列，只能与 'True' 或 'False' 比较"_s.arg(c.column));
            if (c.op != Op::Equal && c.op != Op::NotEqual)
                failAt(at, u"列“%1”是“是/否”列，只能用 = 或 <> 比较"_s.arg(c.column));
            c.literal = isTrue;
            break;
        }
        case ColumnKind::Text:
        case ColumnKind::Digits:
        case ColumnKind::ListText:
        case ColumnKind::Memo:
            // A number becomes its text, for example 12 becomes "12". A date literal stays a
            // QDate, and toSql() later binds it as ISO text.
            if (!c.dateLiteral)
                c.literal = c.literal.toString();
            break;
        }
        return c;
    }

    // A day written as text: "yyyy-mm-dd", optionally with a time of day, which plays no part.
    QDate dayOf(const QString &value, qsizetype at, const QString &column) const
    {
        static const QRegularExpression form(
            u"^\\s*([0-9]{4}-[0-9]{1,2}-[0-9]{1,2})([ T][0-9]{1,2}:[0-9]{2}(:[0-9]{2}(\\.[0-9]+)?)?)?\\s*$"_s);
        const QRegularExpressionMatch m = form.match(value);
        const QDate d = m.hasMatch() ? QDate::fromString(m.captured(1), u"yyyy-M-d"_s) : QDate();
        if (!SqlDialect::isStorableDate(d))
            failAt(at, u"“%1”不是有效的日期（列“%2”），应写作 yyyy-mm-dd"_s.arg(excerpt(value), column));
        return d;
    }
};

} // namespace

// O'Brien becomes 'O''Brien', which the quoted-literal rule in literal() reads back as the same
// single value.
QString FilterExpression::quoted(const QString &value)
{
    QString q = value;
    q.replace(u'\'', u"''"_s);
    return u'\'' + q + u'\'';
}

FilterExpression FilterExpression::parse(const QString &text, const TableDef &table)
{
    FilterExpression e;
    // Only the address of the table is stored; toSql() dereferences it later.
    e.m_table = &table;
    e.m_conditions = Parser(text, table).run();
    return e;
}

FilterExpression::Sql FilterExpression::toSql(const SqlDialect &dialect) const
{
    Sql out;
    QStringList parts;
    const bool pg = dialect.engine() == Engine::PostgreSQL;
    for (const Condition &c : m_conditions) {
        const ColumnKind kind = m_table->columns.at(m_table->indexOf(c.column)).kind;
        const QString col = SqlDialect::quote(c.column);
        if (c.op == Op::Like) {
            // On PostgreSQL, like becomes the case-insensitive ILIKE, and a column of any non-text
            // kind is cast to TEXT first because a LIKE operand must be text there.
            const QString lhs = (pg && kind != ColumnKind::Text && kind != ColumnKind::Digits &&
                                 kind != ColumnKind::ListText && kind != ColumnKind::Memo)
                                    ? u"CAST("_s + col + u" AS TEXT)"_s
                                    : col;
            // ANSI wildcards only; a backslash in the value is an ordinary character.
            parts << lhs + (pg ? u" ILIKE ? ESCAPE ''"_s : u" LIKE ?"_s);
            out.values << c.literal.toString();
            continue;
        }
        QString opText;
        switch (c.op) {
        case Op::Equal: opText = u" = "_s; break;
        case Op::NotEqual: opText = u" <> "_s; break;
        case Op::Greater: opText = u" > "_s; break;
        case Op::Less: opText = u" < "_s; break;
        case Op::GreaterEqual: opText = u" >= "_s; break;
        case Op::LessEqual: opText = u" <= "_s; break;
        // Like never gets here, since it was handled above; the case only makes the switch cover
        // every operator.
        case Op::Like: break;
        }
        // parse() has already made each value what its column holds.
        switch (kind) {
        case ColumnKind::Date:
            // Both sides take the dialect's form of a day: the column goes through dialect.dayOf()
            // and the QDate through toStorage().
            parts << dialect.dayOf(col) + opText + u"?"_s;
            out.values << dialect.toStorage(ColumnKind::Date, c.literal);
            break;
        case ColumnKind::Currency:
        case ColumnKind::Integer:
        case ColumnKind::YesNo:
            parts << col + opText + u"?"_s;
            out.values << dialect.toStorage(kind, c.literal);
            break;
        default:
            parts << col + opText + u"?"_s;
            // A date compared with a text column is bound as ISO text in the yyyy-MM-dd form.
            out.values << (c.dateLiteral ? c.literal.toDate().toString(Qt::ISODate) : c.literal.toString());
            break;
        }
    }
    out.where = parts.join(u" AND "_s);
    return out;
}

} // namespace tavimor
