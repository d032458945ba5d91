#pragma once

// Permissions of our own, beyond the flag columns of 用户 (which stay as they are): the group
// "收费" of the permission editor. Each granted permission is a row of tv_user_rights keyed by the
// user row's hidden key, so a renamed user keeps them. The super user has every one; everybody
// else starts without them.

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tavimor
{

inline const QString kRightsGroup = QStringLiteral("收费");
inline const QString kRightRecordLessons = QStringLiteral("记课"); // what happened to a lesson
inline const QString kRightTakePayments =
    QStringLiteral("收款录入"); // 收款, 收费, 退款, 作废, 付款给老师, 收费设置
inline const QString kRightViewAccounts = QStringLiteral("账户查看");
inline const QString kRightMoneySummary = QStringLiteral("收支汇总");

// The four, in the permission editor's order.
const QStringList &extraRights();
bool isExtraRight(const QString &name);

// The key of the user row of that name; 0 when there is none.
qint64 userKeyOf(const QSqlDatabase &db, const QString &userName);

// The permissions granted to the user row (the super user: all of them).
QSet<QString> extraRightsOf(const QSqlDatabase &db, qint64 userKey);
bool hasExtraRight(const QSqlDatabase &db, qint64 userKey, const QString &right);

// Grants exactly these to the user row, with the change history written by `by`, in one
// transaction. Unknown names are ignored.
void setExtraRights(const QSqlDatabase &db, const QString &by, qint64 userKey, const QSet<QString> &rights);

} // namespace tavimor
