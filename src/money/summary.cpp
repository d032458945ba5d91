/*
 * Gathers the agency's money per month and lists the families who owe. monthsMoney creates one
 * zeroed MonthMoney per month and fills it from two queries: non-voided ledger entries, counted by
 * kind, and the history of changes to 费用, counted as fees. A local look-up maps a date to its
 * month's slot and rejects dates outside the range. owingFamilies filters the student balances to
 * the negative ones and sorts them.
 */
#include "summary.h"

#include "amount.h"
#include "rowreader.h"
#include "schema.h"
#include "sqldialect.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::money
{

namespace
{

QDate monthOf(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

QList<MonthMoney> monthsMoney(const QSqlDatabase &db, const QDate &first, int count)
{
    QList<MonthMoney> out;
    // An invalid start or a non-positive count gives an empty list.
    if (!first.isValid() || count <= 0)
        return out;
    const QDate start = monthOf(first);
    for (int i = 0; i < count; ++i)
        out << MonthMoney{start.addMonths(i)};
    // The last day of the last month; together with start, it bounds both queries and the look-up.
    const QDate end = start.addMonths(count).addDays(-1);
    const auto at = [&](const QDate &day) -> MonthMoney * {
        if (!day.isValid() || day < start || day > end)
            return nullptr;
        // Index by whole months from the start. With start 2025-11 and a day in 2026-02,
        // (2026-2025)*12 + 2 - 11 = 3, the fourth slot.
        return &out[(day.year() - start.year()) * 12 + day.month() - start.month()];
    };
    const SqlDialect d = SqlDialect::of(db);
    {
        RowReader r(
            db,
            u"SELECT entry_date, kind, amount_fen FROM tv_ledger WHERE entry_date BETWEEN ? AND ? AND "
            "(voided IS NULL OR voided = ?)"_s,
            {d.toStorage(ColumnKind::Date, start), d.toStorage(ColumnKind::Date, end),
             d.toStorage(ColumnKind::YesNo, false)});
        while (r.next()) {
            MonthMoney *m = at(SqlDialect::fromStorage(ColumnKind::Date, r.text(0)).toDate());
            if (!m)
                continue;
            const QString kind = r.text(1);
            const qint64 amount = r.integer(2);
            // Kinds are matched by their stored text. Any other kind, lesson charges among them,
            // is not counted here.
            if (kind == kindText(EntryKind::Payment))
                m->income += amount;
            else if (kind == kindText(EntryKind::Refund))
                m->refunds += amount;
            else if (kind == kindText(EntryKind::Payout))
                m->payouts += amount;
            else if (kind == kindText(EntryKind::Charge))
                m->fees += amount;
        }
    }
    // The information fee: each change of 费用 since money was kept, as the accounts charge it.
    const QDate since = moneySince(db);
    // Reads every change of 费用 without a date filter; the look-up drops those outside the range.
    RowReader r(
        db, u"SELECT changed_at, old_value, new_value FROM tv_history WHERE table_name = '客户资料表' AND "
            "field = '费用'"_s);
    while (r.next()) {
        const QDate day = SqlDialect::fromStorage(ColumnKind::Date, r.text(0)).toDate();
        MonthMoney *m = at(day);
        // Changes made before money was kept are skipped only when that day is known.
        if (!m || (since.isValid() && day < since))
            continue;
        // Each change adds the difference new minus old, so a lowered fee subtracts. An unparsable
        // value counts as 0.
        m->fees += fenOfDecimalText(r.text(2)).value_or(0) - fenOfDecimalText(r.text(1)).value_or(0);
    }
    return out;
}

QList<Balance> owingFamilies(const QSqlDatabase &db, const QDate &asOf)
{
    QList<Balance> out;
    for (const Balance &b : studentBalances(db, asOf))
        if (b.balance < 0)
            out << b;
    // Ascending balance puts the most negative, the largest debt, first. stable_sort keeps
    // studentBalances' order among equal debts.
    std::stable_sort(out.begin(), out.end(),
                     [](const Balance &a, const Balance &b) { return a.balance < b.balance; });
    return out;
}

} // namespace tavimor::money
