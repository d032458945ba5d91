/*
 * Reads and writes the extra permissions stored as rows of kUserRightsTable, each holding a user's
 * tv_id and a right name. The super user, found by name in 用户, has all four without any rows;
 * anyone else has only the stored names that are in extraRights(). setExtraRights rewrites one
 * user's rows inside a single Transaction and writes a history entry for each row it deletes.
 */
#include "userrights.h"

#include "history.h"
#include "schema.h"
#include "statements.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace tavimor
{

namespace
{

const TableDef &rightsTable()
{
    // Bound once, on the first call; later calls return the same definition.
    static const TableDef &t = ownTable(QString::fromLatin1(kUserRightsTable)).table;
    return t;
}

bool isSuperUser(const QSqlDatabase &db, qint64 userKey)
{
    QSqlQuery q = execute(db, u"SELECT \"用户名\" FROM \"用户\" WHERE tv_id = ?"_s, {userKey});
    // Also false for an unknown key, since then no row comes back.
    return q.next() && q.value(0).toString() == kSuperUser;
}

} // namespace

const QStringList &extraRights()
{
    static const QStringList rights{kRightRecordLessons, kRightTakePayments, kRightViewAccounts,
                                    kRightMoneySummary};
    return rights;
}

bool isExtraRight(const QString &name)
{
    return extraRights().contains(name);
}

qint64 userKeyOf(const QSqlDatabase &db, const QString &userName)
{
    QSqlQuery q = execute(db, u"SELECT tv_id FROM \"用户\" WHERE \"用户名\" = ?"_s, {userName});
    return q.next() ? q.value(0).toLongLong() : 0;
}

QSet<QString> extraRightsOf(const QSqlDatabase &db, qint64 userKey)
{
    if (isSuperUser(db, userKey))
        return QSet<QString>(extraRights().cbegin(), extraRights().cend());
    QSet<QString> out;
    QSqlQuery q = execute(
        db, u"SELECT right_name FROM "_s + QString::fromLatin1(kUserRightsTable) + u" WHERE user_id = ?"_s,
        {userKey});
    // Stored names outside extraRights() are dropped, and the set merges duplicate rows into one
    // name.
    while (q.next())
        if (isExtraRight(q.value(0).toString()))
            out.insert(q.value(0).toString());
    return out;
}

bool hasExtraRight(const QSqlDatabase &db, qint64 userKey, const QString &right)
{
    // Key 0 (no user) and unknown names answer false without querying the database.
    if (userKey == 0 || !isExtraRight(right))
        return false;
    if (isSuperUser(db, userKey))
        return true;
    QSqlQuery q = execute(db,
                          u"SELECT 1 FROM "_s + QString::fromLatin1(kUserRightsTable) +
                              u" WHERE user_id = ? AND right_name = ?"_s,
                          {userKey, right});
    return q.next();
}

void setExtraRights(const QSqlDatabase &db, const QString &by, qint64 userKey, const QSet<QString> &rights)
{
    Transaction tx(db);
    const TableDef &table = rightsTable();
    QSet<QString> granted;
    QSqlQuery q = execute(db,
                          u"SELECT tv_id, right_name FROM "_s + QString::fromLatin1(kUserRightsTable) +
                              u" WHERE user_id = ?"_s,
                          {userKey});
    QList<std::pair<qint64, QString>> withdrawn;
    // Keeps the first row of each wanted name; repeated rows and rows of names not in rights are
    // withdrawn. Example: rows 1 and 2 of kRightRecordLessons and row 3 of kRightMoneySummary,
    // with rights {kRightRecordLessons, kRightViewAccounts}, keep row 1, delete rows 2 and 3, then
    // insert kRightViewAccounts.
    while (q.next()) {
        const QString right = q.value(1).toString();
        if (rights.contains(right) && !granted.contains(right))
            granted.insert(right);
        else
            withdrawn << std::pair{q.value(0).toLongLong(), right};
    }
    for (const auto &[key, right] : withdrawn) {
        writeHistory(db, by, table, key, ChangeKind::Delete, {userKey, right}, {});
        execute(db, u"DELETE FROM "_s + QString::fromLatin1(kUserRightsTable) + u" WHERE tv_id = ?"_s, {key});
    }
    // Only the four known names are ever inserted, so unknown names in rights add nothing.
    for (const QString &right : extraRights())
        if (rights.contains(right) && !granted.contains(right))
            insertRow(db, by, table, {userKey, right});
    tx.commit();
}

} // namespace tavimor
