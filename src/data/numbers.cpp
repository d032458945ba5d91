/*
 * Hands out new numbers by bumping a counter row with one guarded UPDATE … RETURNING. Only when
 * that changes no row does it read the row again, to say why in the error. In the common case a
 * number costs one statement.
 */
#include "numbers.h"

#include "errors.h"
#include "sqldialect.h"
#include "statements.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

qint64 advanceCounter(const QSqlDatabase &db, const CounterRow &c)
{
    const QString table = SqlDialect::quote(c.table), key = SqlDialect::quote(c.keyColumn),
                  value = SqlDialect::quote(c.valueColumn);
    const QString unusable = u"%1没有有效的数值，无法分配%2。请联系管理员检查数据库。"_s.arg(c.name, c.gives);
    // A counter without a number stays as it is (null + 1 is null) and is reported; one at the
    // largest number stays there rather than wrapping round.
    QSqlQuery q = execute(db,
                          u"UPDATE "_s + table + u" SET "_s + value + u" = "_s + value + u" + 1 WHERE "_s + key +
                              u" = ? AND "_s + value + u" < ? RETURNING "_s + value,
                          {c.key, kLargestNumber});
    // No returned row means one of three things: the key is absent, the value is null (a null
    // comparison is never true), or the value already equals kLargestNumber. The SELECT below
    // tells these apart, after finish() releases the update's result.
    if (!q.next()) {
        q.finish();
        QSqlQuery row = execute(db, u"SELECT "_s + value + u" FROM "_s + table + u" WHERE "_s + key + u" = ?"_s, {c.key});
        if (!row.next())
            throw DatabaseError(u"%1不存在，无法分配%2。请联系管理员检查数据库。"_s.arg(c.name, c.gives));
        if (row.value(0).isNull())
            throw DatabaseError(unusable);
        throw DatabaseError(u"%1已经用到最大的编号 %2，无法再分配%3。"_s.arg(c.name).arg(kLargestNumber).arg(c.gives));
    }
    const QVariant v = q.value(0);
    q.finish();
    bool ok = false;
    // A returned value that is not a whole number is reported as unusable rather than handed out
    // as 0.
    const qint64 n = v.toLongLong(&ok);
    if (v.isNull() || !ok)
        throw DatabaseError(unusable);
    return n;
}

qint64 issueNumber(const QSqlDatabase &db, const QString &key)
{
    // For key "S" the messages name the counter 编号计数器“S”.
    return advanceCounter(db, {u"计数器"_s, u"编号"_s, u"值"_s, key, u"编号计数器“%1”"_s.arg(key), u"新编号"_s});
}

} // namespace tavimor
