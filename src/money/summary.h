#pragma once

// The agency's money by month, at a glance: what came in and went out, and who owes.

#include "accounts.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>

namespace tavimor::money
{

struct MonthMoney {
    QDate month;        // its first day
    qint64 income = 0;  // 收款 (voided ones left out)
    qint64 refunds = 0; // 退款
    qint64 payouts = 0; // 付款给老师
    qint64 fees = 0;    // the agency's own fees: 信息费 (a change down credits) and fees added by hand
    qint64 net() const { return income - refunds - payouts; } // what stayed with the agency
};

// The months from `first`'s month on, `count` of them, oldest first; one pass over the entries
// and one over the changes of 费用 whatever the count.
QList<MonthMoney> monthsMoney(const QSqlDatabase &db, const QDate &first, int count);

// The families whose balance on the day is below zero, the largest debt first.
QList<Balance> owingFamilies(const QSqlDatabase &db, const QDate &asOf);

} // namespace tavimor::money
