/*
 * Translates between the program's column kinds and what each engine declares, binds and returns.
 * of() picks PostgreSQL only for the QPSQL driver and treats every other driver as SQLite. Column
 * types, the key column and day expressions are chosen per engine. toStorage() turns a value into
 * what the engine binds and throws for one a column cannot hold. fromStorage() turns what either
 * engine returns into one normalised form, so values read from both engines compare alike.
 */
#include "sqldialect.h"

#include "errors.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

SqlDialect SqlDialect::of(const QSqlDatabase &db)
{
    return SqlDialect(db.driverName() == u"QPSQL"_s ? Engine::PostgreSQL : Engine::SQLite);
}

QString SqlDialect::quote(const QString &identifier)
{
    QString q = identifier;
    // Doubling embedded quotes keeps the identifier one name, so a"b becomes "a""b".
    q.replace(u'"', u"\"\""_s);
    return u'"' + q + u'"';
}

QString SqlDialect::columnType(ColumnKind kind) const
{
    const bool pg = m_engine == Engine::PostgreSQL;
    switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::Digits:
    case ColumnKind::ListText:
    case ColumnKind::Memo:
        return u"TEXT"_s;
    case ColumnKind::Date:
        // SQLite has no date type. Dates are kept there as yyyy-mm-dd text, which sorts and
        // compares like the dates themselves.
        return pg ? u"DATE"_s : u"TEXT"_s;
    case ColumnKind::Currency:
        // On PostgreSQL, money keeps exactly four decimal places.
        return pg ? u"NUMERIC(19,4)"_s : u"NUMERIC"_s;
    case ColumnKind::Integer:
        return pg ? u"BIGINT"_s : u"INTEGER"_s;
    case ColumnKind::YesNo:
        // SQLite keeps yes/no as the integers 0 and 1.
        return pg ? u"BOOLEAN"_s : u"INTEGER"_s;
    }
    // Reached only when `kind` holds a value outside the listed kinds.
    return u"TEXT"_s;
}

QString SqlDialect::keyColumnDecl() const
{
    // AUTOINCREMENT stops SQLite from reusing the key of a deleted row, so keys keep rising as
    // they do with a PostgreSQL sequence.
    return m_engine == Engine::PostgreSQL ? u"tv_id BIGSERIAL PRIMARY KEY"_s
                                          : u"tv_id INTEGER PRIMARY KEY AUTOINCREMENT"_s;
}

QString SqlDialect::dayOf(const QString &quotedColumn) const
{
    // On SQLite, date() drops any time part of the stored text so it compares with a yyyy-mm-dd
    // parameter; a PostgreSQL DATE column is used as it is.
    return m_engine == Engine::PostgreSQL ? quotedColumn : u"date("_s + quotedColumn + u')';
}

// Accepts a QDate or the date part of a QDateTime. Otherwise it reads text as ISO in its first ten
// characters, then as year/month/day with slashes. Blank or unreadable text gives an invalid date.
static QDate asDate(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // Taking the first ten characters lets text that carries a trailing time part still parse.
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, u"yyyy/M/d"_s);
    return d;
}

QVariant SqlDialect::toStorage(ColumnKind kind, const QVariant &value) const
{
    // Null and invalid values become a null for every kind, which binds as SQL NULL.
    if (value.isNull() || !value.isValid())
        return QVariant();
    const bool pg = m_engine == Engine::PostgreSQL;
    switch (kind) {
    case ColumnKind::Date: {
        const QDate d = asDate(value);
        if (!isStorableDate(d)) {
            // Blank text counts as no date; any other unreadable or out-of-range value throws.
            if (!d.isValid() && value.toString().trimmed().isEmpty())
                return QVariant();
            // The year is printed with QString::number, so a year outside the range, such as 12000
            // or -5, appears as its plain number in the message.
            throw DatabaseError(u"日期“%1”不正确：应为 1 至 9999 年之间的日期，写作 yyyy-mm-dd。"_s.arg(
                d.isValid() ? QString::number(d.year()) + d.toString(u"-MM-dd"_s)
                            : value.toString().left(200)));
        }
        // PostgreSQL binds the QDate; SQLite binds its ISO text.
        return pg ? QVariant(d) : QVariant(d.toString(Qt::ISODate));
    }
    case ColumnKind::YesNo: {
        bool b = value.toBool();
        // Text counts as yes only for "true" in any letter case or "1". So "yes" or "2", which
        // QVariant::toBool would take as true, is stored as false.
        if (value.metaType().id() == QMetaType::QString)
            b = value.toString().compare(u"true"_s, Qt::CaseInsensitive) == 0 || value.toString() == u"1"_s;
        return pg ? QVariant(b) : QVariant(b ? 1 : 0);
    }
    case ColumnKind::Currency: {
        // Blank money text becomes null rather than zero.
        if (value.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            throw DatabaseError(u"金额格式不正确: "_s + value.toString());
        return d;
    }
    case ColumnKind::Integer: {
        bool ok = false;
        // Blank text fails the conversion here and throws, because integers have no blank case.
        const qlonglong n = value.toLongLong(&ok);
        if (!ok)
            throw DatabaseError(u"整数格式不正确: "_s + value.toString());
        return n;
    }
    default:
        // Text, digits, list text and memo are all bound as strings.
        return value.toString();
    }
}

bool SqlDialect::isStorableDate(const QDate &date)
{
    // Excludes dates QDate can hold but the two engines do not treat alike, such as negative
    // years.
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

QVariant SqlDialect::fromStorage(ColumnKind kind, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (kind) {
    case ColumnKind::Date: {
        const QDate d = asDate(value);
        // An unreadable stored date is handed back as its raw text rather than dropped.
        return d.isValid() ? QVariant(d) : QVariant(value.toString());
    }
    case ColumnKind::YesNo:
        if (value.metaType().id() == QMetaType::QString)
            return value.toString().compare(u"true"_s, Qt::CaseInsensitive) == 0 || value.toString() == u"1"_s;
        return value.toBool();
    case ColumnKind::Currency:
        return value.toDouble();
    case ColumnKind::Integer:
        return value.toLongLong();
    default:
        return value.toString();
    }
}

} // namespace tavimor
