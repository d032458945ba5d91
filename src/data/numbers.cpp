#include "numbers.h"

#include "errors.h"
#include "statements.h"

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

qint64 issueNumber(const QSqlDatabase &db, const QString &key)
{
    // A counter without a number stays as it is (null + 1 is null) and is reported; one at the
    // largest number stays there rather than wrapping round.
    QSqlQuery q = execute(
        db, u"UPDATE \"计数器\" SET \"值\" = \"值\" + 1 WHERE \"编号\" = ? AND \"值\" < ? RETURNING \"值\""_s,
        {key, kLargestNumber});
    if (!q.next()) {
        q.finish();
        QSqlQuery row = execute(db, u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = ?"_s, {key});
        if (!row.next())
            throw DatabaseError(u"编号计数器“%1”不存在，无法分配新编号。请联系管理员检查数据库。"_s.arg(key));
        if (row.value(0).isNull())
            throw DatabaseError(
                u"编号计数器“%1”没有有效的数值，无法分配新编号。请联系管理员检查数据库。"_s.arg(key));
        throw DatabaseError(
            u"编号计数器“%1”已经用到最大的编号 %2，无法再分配新编号。"_s.arg(key).arg(kLargestNumber));
    }
    const QVariant v = q.value(0);
    q.finish();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (v.isNull() || !ok)
        throw DatabaseError(u"编号计数器“%1”没有有效的数值，无法分配新编号。请联系管理员检查数据库。"_s.arg(key));
    return n;
}

} // namespace tavimor
