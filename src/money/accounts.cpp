/*
 * Keeps the agency's money accounts for students and teachers, in whole fen. Payments, refunds,
 * manual charges and teacher payouts are rows of tv_ledger added by addEntry, and in this code
 * they are later changed only by voiding. Lesson charges and earnings are computed when read, from
 * held lessons in tv_lessons priced by tv_terms. Information fees are computed from tv_history
 * changes of 费用. studentLedger and teacherLedger merge these sources into a dated list with a
 * running balance. studentBalances sums the same rules for every student with one pass per table.
 * Writes run inside a Transaction and go through insertRow, updateRow or writeHistory.
 */
#include "accounts.h"

#include "amount.h"
#include "errors.h"
#include "history.h"
#include "numbers.h"
#include "rowreader.h"
#include "schema.h"
#include "sqldialect.h"
#include "statements.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::money
{

namespace
{

const QString kPayment = u"收款"_s;
const QString kRefund = u"退款"_s;
const QString kCharge = u"收费"_s;
const QString kPayout = u"付款给老师"_s;

// Any text other than the three checked here, including 收款, an empty text or an unknown one, reads
// as Payment and therefore raises the balance.
EntryKind kindOf(const QString &text)
{
    if (text == kRefund)
        return EntryKind::Refund;
    if (text == kCharge)
        return EntryKind::Charge;
    if (text == kPayout)
        return EntryKind::Payout;
    return EntryKind::Payment;
}

// Converts through the dialect's storage format. Unreadable text gives an invalid QDate, which the
// callers skip or compare as the earliest date.
QDate dayOf(const QString &stored)
{
    return SqlDialect::fromStorage(ColumnKind::Date, stored).toDate();
}

QString now()
{
    // Local time, as text, for the recorded_at, set_at and voided_at columns.
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// What a held lesson costs or earns at a price per hour, to the nearest fen.
qint64 lessonAmount(qint64 perHour, qint64 minutes)
{
    // Rounds half up to the nearest fen. At 100 fen per hour, one minute gives (100 + 30) / 60 =
    // 2, which is 1.67 rounded up. At 12000 fen per hour, 50 minutes gives 600030 / 60 = 10000.
    return (perHour * minutes + 30) / 60;
}

// The terms set for records, by record, ascending by day.
using TermsByRecord = QHash<qint64, QList<Terms>>;

// `where` is appended right after the table name, so it must start with a space, and `values` bind
// its placeholders. Ordering by valid_from gives each record's list in ascending order, which
// termsIn relies on. Every stored row gets false as its last field.
TermsByRecord readTerms(const QSqlDatabase &db, const QString &where = {}, const QVariantList &values = {})
{
    TermsByRecord out;
    RowReader r(db,
                u"SELECT record_id, valid_from, price_fen, rate_fen, agency_collects FROM tv_terms"_s + where +
                    u" ORDER BY record_id, valid_from"_s,
                values);
    while (r.next())
        out[r.integer(0)] << Terms{dayOf(r.text(1)), r.integer(2), r.integer(3),
                                   SqlDialect::fromStorage(ColumnKind::YesNo, r.text(4)).toBool(), false};
    return out;
}

// Lists ascend by day, so the last entry starting on or before `day` is the one in force. For
// terms from day 10 and day 40, a lesson on day 25 uses day 10's terms. With no such entry, the
// fallback uses defaultPrice as both price and rate, with the agency collecting.
Terms termsIn(const TermsByRecord &all, qint64 recordId, const QDate &day, qint64 defaultPrice)
{
    Terms found{QDate(), defaultPrice, defaultPrice, true, true};
    const auto it = all.constFind(recordId);
    if (it != all.cend())
        for (const Terms &t : *it)
            if (t.validFrom <= day)
                found = t;
    return found;
}

struct Person {
    qint64 id = 0;
    QString number;
    QString name;
    QString priceRequirement;
};

Person student(const QSqlDatabase &db, const QString &number)
{
    // A missing number throws, so ledgers and addEntry refuse an unknown student.
    QSqlQuery q = execute(db, u"SELECT tv_id, \"学生姓名\", \"价格要求\" FROM \"客户资料表\" WHERE \"编号\" = ?"_s, {number});
    if (!q.next())
        throw MoneyError(u"没有编号为 %1 的学生。"_s.arg(number));
    return {q.value(0).toLongLong(), number, q.value(1).toString(), q.value(2).toString()};
}

Person teacher(const QSqlDatabase &db, const QString &number)
{
    QSqlQuery q = execute(db, u"SELECT tv_id, \"姓名\" FROM \"员工表\" WHERE \"编号\" = ?"_s, {number});
    if (!q.next())
        throw MoneyError(u"没有编号为 %1 的老师。"_s.arg(number));
    return {q.value(0).toLongLong(), number, q.value(1).toString(), {}};
}

// The stored entries of an account.
QList<Entry> storedEntries(const QSqlDatabase &db, const QString &idColumn, qint64 id)
{
    QList<Entry> out;
    RowReader r(db,
                u"SELECT tv_id, entry_date, kind, amount_fen, method, note, receipt_number, user_name, voided, "
                "void_reason FROM tv_ledger WHERE "_s +
                    idColumn + u" = ? ORDER BY tv_id"_s,
                {id});
    while (r.next()) {
        Entry e;
        e.id = r.integer(0);
        e.date = dayOf(r.text(1));
        e.kind = kindOf(r.text(2));
        e.amount = r.integer(3);
        e.method = r.text(4);
        e.text = r.text(5);
        e.receipt = r.isNull(6) ? 0 : r.integer(6);
        e.user = r.text(7);
        e.voided = SqlDialect::fromStorage(ColumnKind::YesNo, r.text(8)).toBool();
        e.voidReason = r.text(9);
        // Only a payment raises the balance. Refunds, charges and payouts lower it. A voided entry
        // stays in the list with effect 0, so it no longer moves the balance.
        const bool raises = e.kind == EntryKind::Payment;
        e.effect = e.voided ? 0 : (raises ? e.amount : -e.amount);
        // An entry without a note is described by its kind and method, for example 收款（微信）.
        if (e.text.isEmpty())
            e.text = kindText(e.kind) + (e.method.isEmpty() ? QString() : u"（"_s + e.method + u"）"_s);
        out << e;
    }
    return out;
}

// Held lessons of a person, priced by the terms in force on their day.
QList<Entry> lessonEntries(const QSqlDatabase &db, const QString &numberColumn, const QString &number, bool family)
{
    // `other` is the name of the other party: the teacher for a family's account, the student for
    // a teacher's.
    struct Held {
        qint64 record;
        QDate date;
        qint64 start, minutes;
        QString subject, studentNumber, other;
    };
    QList<Held> held;
    {
        RowReader r(db,
                    u"SELECT record_id, lesson_date, lesson_start, lesson_minutes, subject, student_number, "_s +
                        (family ? u"teacher_name"_s : u"student_name"_s) +
                        u" FROM tv_lessons WHERE state = '上课' AND "_s + numberColumn + u" = ? ORDER BY lesson_date, lesson_start"_s,
                    {number});
        while (r.next())
            held << Held{r.integer(0), dayOf(r.text(1)), r.integer(2), r.integer(3), r.text(4), r.text(5), r.text(6)};
    }
    if (held.isEmpty())
        return {};
    // Terms are read only for records that have lessons of this person, instead of the whole
    // table.
    const TermsByRecord terms = readTerms(db, u" WHERE record_id IN (SELECT record_id FROM tv_lessons WHERE "_s +
                                                  numberColumn + u" = ?)"_s,
                                          {number});
    QHash<QString, qint64> defaultPrice; // by student number: the number in 价格要求
    QList<Entry> out;
    for (const Held &h : std::as_const(held)) {
        // Each student's 价格要求 is queried once and cached. A student missing from the register gets
        // a default price of 0.
        if (!defaultPrice.contains(h.studentNumber)) {
            QSqlQuery q = execute(db, u"SELECT \"价格要求\" FROM \"客户资料表\" WHERE \"编号\" = ?"_s, {h.studentNumber});
            defaultPrice.insert(h.studentNumber, q.next() ? priceOfRequirement(q.value(0).toString()) : 0);
        }
        const Terms t = termsIn(terms, h.record, h.date, defaultPrice.value(h.studentNumber));
        if (!t.agencyCollects)
            continue; // the family pays the tutor: not the agency's account
        // The same lesson charges the family at the price and earns the teacher the rate. The
        // family's side is negative and the teacher's positive.
        const qint64 perHour = family ? t.priceFen : t.rateFen;
        Entry e;
        e.date = h.date;
        e.kind = family ? EntryKind::LessonCharge : EntryKind::LessonEarning;
        e.amount = lessonAmount(perHour, h.minutes);
        e.effect = family ? -e.amount : e.amount;
        // The start is minutes since midnight, so 570 prints as 09:30. Minutes become hundredths
        // of an hour (90 → 150), so amountText prints the hours the way it prints fen.
        e.text = u"%1 %2:%3 %4 %5 %6小时×%7"_s.arg(kindText(e.kind))
                     .arg(h.start / 60, 2, 10, QChar(u'0'))
                     .arg(h.start % 60, 2, 10, QChar(u'0'))
                     .arg(h.subject, h.other, amountText(h.minutes * 100 / 60), amountText(perHour));
        e.start = int(h.start);
        e.minutes = int(h.minutes);
        e.subject = h.subject;
        e.other = h.other;
        e.perHour = perHour;
        out << e;
    }
    return out;
}

// The information fee: each setting or change of 费用 since money was kept, charged or credited.
QList<Entry> feeEntries(const QSqlDatabase &db, qint64 studentId)
{
    QList<Entry> out;
    const QDate since = moneySince(db);
    RowReader r(db,
                u"SELECT changed_at, old_value, new_value FROM tv_history WHERE table_name = '客户资料表' AND "
                "record_id = ? AND field = '费用' ORDER BY tv_id"_s,
                {studentId});
    while (r.next()) {
        const QDate day = dayOf(r.text(0));
        // An invalid moneySince means money has been kept from the start, so every change counts.
        if (!day.isValid() || (since.isValid() && day < since))
            continue;
        // Text that fenOfDecimalText cannot read counts as 0.
        const qint64 was = fenOfDecimalText(r.text(1)).value_or(0), now = fenOfDecimalText(r.text(2)).value_or(0);
        if (was == now)
            continue;
        Entry e;
        e.date = day;
        e.kind = EntryKind::InformationFee;
        e.amount = now > was ? now - was : was - now;
        // Raising 费用 from 0 to 300.00 (30000 fen) has effect −30000, a charge. Lowering it from
        // 300.00 to 200.00 has effect +10000, a credit. The amount is always the absolute
        // difference.
        e.effect = was - now;
        e.text = was == 0 ? kindText(e.kind) : u"%1（由 %2 改为 %3）"_s.arg(kindText(e.kind), amountText(was), amountText(now));
        out << e;
    }
    return out;
}

QList<Entry> ledgerOf(QList<Entry> entries, const QDate &from, const QDate &to)
{
    // A stable sort keeps same-day entries in the order they were merged, which for students is
    // fees, then lessons, then stored entries.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.date < b.date; });
    QList<Entry> out;
    qint64 balance = 0;
    for (Entry &e : entries) {
        if (to.isValid() && e.date > to)
            break;
        // The balance accumulates from the first entry, whatever `from` is. For +100 on day 1, −30
        // on day 5 and +10 on day 9, with from = day 5, the output shows balance 70 on day 5 and
        // 80 on day 9.
        balance += e.effect;
        e.balance = balance;
        if (!from.isValid() || e.date >= from)
            out << e;
    }
    return out;
}

void checkMethod(const QString &method)
{
    // The method must match one of paymentMethods exactly; callers trim it first.
    if (!paymentMethods().contains(method))
        throw MoneyError(u"付款方式“%1”不正确：应为%2之一。"_s.arg(method, paymentMethods().join(u'、')));
}

} // namespace

QDate moneySince(const QSqlDatabase &db)
{
    QSqlQuery q = execute(db, u"SELECT value FROM tv_counters WHERE name = 'money_since'"_s);
    // Stored as a Julian day number. With no row the date is invalid, and every fee change is
    // counted.
    return q.next() ? QDate::fromJulianDay(q.value(0).toLongLong()) : QDate();
}

QString kindText(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Payment:
        return kPayment;
    case EntryKind::Refund:
        return kRefund;
    case EntryKind::Charge:
        return kCharge;
    case EntryKind::Payout:
        return kPayout;
    case EntryKind::LessonCharge:
        return u"课时费"_s;
    case EntryKind::LessonEarning:
        return u"课酬"_s;
    case EntryKind::InformationFee:
        return u"信息费"_s;
    }
    return {};
}

QStringList paymentMethods()
{
    return {u"现金"_s, u"微信"_s, u"支付宝"_s, u"银行转账"_s, u"其他"_s};
}

qint64 priceOfRequirement(const QString &text)
{
    // Takes the first number in the text, with at most two decimals; 每小时80.5元 yields 80.5,
    // converted to fen by fenOfDecimalText. Text without a number, or one that cannot be read,
    // gives 0.
    static const QRegularExpression number(u"(\\d+(?:\\.\\d{1,2})?)"_s);
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? fenOfDecimalText(m.captured(1)).value_or(0) : 0;
}

Terms termsOn(const QSqlDatabase &db, qint64 recordId, const QDate &day)
{
    QSqlQuery q = execute(db,
                          u"SELECT s.\"价格要求\" FROM \"授课记录\" r JOIN \"客户资料表\" s ON s.\"编号\" = r.\"学生编号\" "
                          "WHERE r.tv_id = ?"_s,
                          {recordId});
    // The default price comes from the record's student through the join. A missing record or
    // student gives 0.
    const qint64 defaultPrice = q.next() ? priceOfRequirement(q.value(0).toString()) : 0;
    q.finish();
    return termsIn(readTerms(db, u" WHERE record_id = ?"_s, {recordId}), recordId, day, defaultPrice);
}

// Who set terms and when is the history's own.
const QStringList kSetBy{u"set_by"_s, u"set_at"_s};

void setTerms(const QSqlDatabase &db, const QString &user, qint64 recordId, const Terms &terms)
{
    // Each check runs before the transaction opens, so invalid terms touch nothing.
    if (!terms.validFrom.isValid())
        throw MoneyError(u"没有给出收费设置生效的日期。"_s);
    if (terms.priceFen < 0 || terms.rateFen < 0 || terms.priceFen > kLargestAmount || terms.rateFen > kLargestAmount)
        throw MoneyError(u"每小时的价格不正确。"_s);
    const SqlDialect d = SqlDialect::of(db);
    const TableDef &table = ownTable(QString::fromLatin1(kTermsTable)).table;
    Transaction tx(db);
    QSqlQuery exists = execute(db, u"SELECT COUNT(*) FROM \"授课记录\" WHERE tv_id = ?"_s, {recordId});
    if (!exists.next() || exists.value(0).toLongLong() == 0)
        throw MoneyError(u"没有这条授课记录（%1）。"_s.arg(recordId));
    exists.finish();
    const QVector<QVariant> after{recordId, terms.validFrom, terms.priceFen, terms.rateFen, terms.agencyCollects, user, now()};
    QVector<QVariant> before;
    qint64 key = 0;
    {
        QSqlQuery q = execute(db, u"SELECT tv_id, price_fen, rate_fen, agency_collects FROM tv_terms WHERE record_id = ? AND valid_from = ?"_s,
                              {recordId, d.toStorage(ColumnKind::Date, terms.validFrom)});
        // At most one terms row is kept per record and start day: setting terms again for the same
        // day updates that row instead of adding one.
        if (q.next()) {
            key = q.value(0).toLongLong();
            // The two trailing nulls stand for the set_by and set_at columns, which are not read
            // back from the old row.
            before = {recordId, terms.validFrom, q.value(1), q.value(2), q.value(3), QVariant(), QVariant()};
        }
    }
    if (key == 0)
        insertRow(db, user, table, after, kSetBy);
    else
        updateRow(db, user, table, key, before, after, kSetBy);
    tx.commit();
}

qint64 addEntry(const QSqlDatabase &db, const QString &user, const NewEntry &entry)
{
    if (entry.amount <= 0 || entry.amount > kLargestAmount)
        throw MoneyError(u"金额必须大于 0，且不超过 %1 元。"_s.arg(amountText(kLargestAmount)));
    const bool payout = entry.kind == EntryKind::Payout;
    const bool receipted = entry.kind == EntryKind::Payment || entry.kind == EntryKind::Refund;
    // Lesson charges, lesson earnings and information fees are derived from other tables, so only
    // these four kinds can be stored.
    if (entry.kind != EntryKind::Payment && entry.kind != EntryKind::Refund && entry.kind != EntryKind::Charge && !payout)
        throw MoneyError(u"这类账目由系统按课时和信息费算出，不能手工录入。"_s);
    QString method = entry.method.trimmed();
    // Receipted kinds and payouts take a method, defaulting to the first in paymentMethods. A
    // charge never stores one.
    if (receipted || payout) {
        if (method.isEmpty())
            method = paymentMethods().first();
        checkMethod(method);
    } else {
        method.clear();
    }
    if (entry.kind == EntryKind::Charge && entry.note.trimmed().isEmpty())
        throw MoneyError(u"手工收费请写明收的是什么费用。"_s);
    const QDate date = entry.date.isValid() ? entry.date : QDate::currentDate();
    if (!SqlDialect::isStorableDate(date))
        throw MoneyError(u"日期不正确。"_s);

    const TableDef &table = ownTable(QString::fromLatin1(kLedgerTable)).table;
    Transaction tx(db);
    // A payout belongs to a teacher's account; every other kind belongs to a student's. Either
    // lookup throws when the number is unknown.
    const Person p = payout ? teacher(db, entry.number) : student(db, entry.number);
    qint64 receipt = 0;
    if (receipted) {
        // The counter row is made by the first receipt (a copy brings the source's along).
        execute(db, u"INSERT INTO tv_counters (name, value) VALUES ('receipt', 0) ON CONFLICT (name) DO NOTHING"_s);
        receipt = advanceCounter(db, {QString::fromLatin1(kCountersTable), u"name"_s, u"value"_s, u"receipt"_s,
                                      u"收据号计数器"_s, u"新的收据号"_s});
    }
    // The student columns are null for a payout and the teacher columns are null otherwise. The
    // values follow the ledger table's column order.
    const QVector<QVariant> row{date,
                                kindText(entry.kind),
                                payout ? QVariant() : QVariant(p.id),
                                payout ? QVariant(p.id) : QVariant(),
                                payout ? QVariant() : QVariant(p.number),
                                payout ? QVariant() : QVariant(p.name),
                                payout ? QVariant(p.number) : QVariant(),
                                payout ? QVariant(p.name) : QVariant(),
                                entry.amount,
                                method.isEmpty() ? QVariant() : QVariant(method),
                                entry.note.trimmed().isEmpty() ? QVariant() : QVariant(entry.note.trimmed()),
                                receipt ? QVariant(receipt) : QVariant(),
                                user,
                                now(),
                                false,
                                QVariant(),
                                QVariant(),
                                QVariant()};
    insertRow(db, user, table, row, {u"user_name"_s, u"recorded_at"_s});
    tx.commit();
    // 0 for charges and payouts, which get no receipt number.
    return receipt;
}

namespace
{

// Voids the entry `key`, which the caller has found not voided yet, inside its transaction.
void voidStored(const QSqlDatabase &db, const QString &user, qint64 key, const QString &reason)
{
    const TableDef &table = ownTable(QString::fromLatin1(kLedgerTable)).table;
    const SqlDialect d = SqlDialect::of(db);
    // Bumps tv_version along with setting the void fields.
    execute(db, u"UPDATE tv_ledger SET tv_version = tv_version + 1, voided = ?, void_reason = ?, voided_by = ?, "
                "voided_at = ? WHERE tv_id = ?"_s,
            {d.toStorage(ColumnKind::YesNo, true), reason.trimmed(), user, now(), key});
    // The history row records only the voided flag and the reason; every other column is left null
    // in both vectors.
    QVector<QVariant> before(table.columns.size()), after(table.columns.size());
    const int voided = table.indexOf(u"voided"_s), why = table.indexOf(u"void_reason"_s);
    before[voided] = false;
    after[voided] = true;
    after[why] = reason.trimmed();
    writeHistory(db, user, table, key, ChangeKind::Update, before, after);
}

// The entry found by the statement (its key and voided flag), voided; `what` names it in the
// refusals.
void voidFound(const QSqlDatabase &db, const QString &user, const QString &sql, const QVariant &value,
               const QString &what, const QString &reason)
{
    // The reason is checked before the transaction opens.
    if (reason.trimmed().isEmpty())
        throw MoneyError(u"作废请写明原因。"_s);
    Transaction tx(db);
    QSqlQuery q = execute(db, sql, {value});
    if (!q.next())
        throw MoneyError(u"没有%1。"_s.arg(what));
    const qint64 key = q.value(0).toLongLong();
    // Voiding twice is refused, so a voided entry's reason and author are never overwritten.
    if (SqlDialect::fromStorage(ColumnKind::YesNo, q.value(1)).toBool())
        throw MoneyError(u"%1已经作废了。"_s.arg(what));
    // The lookup query is finished before the update runs on the same connection.
    q.finish();
    voidStored(db, user, key, reason);
    tx.commit();
}

} // namespace

void voidReceipt(const QSqlDatabase &db, const QString &user, qint64 receipt, const QString &reason)
{
    // Only payments and refunds carry receipt numbers, so other kinds can be voided only by
    // entryId.
    voidFound(db, user, u"SELECT tv_id, voided FROM tv_ledger WHERE receipt_number = ?"_s, receipt,
              u"收据号为 %1 的收款或退款"_s.arg(receipt), reason);
}

void voidEntry(const QSqlDatabase &db, const QString &user, qint64 entryId, const QString &reason)
{
    voidFound(db, user, u"SELECT tv_id, voided FROM tv_ledger WHERE tv_id = ?"_s, entryId,
              u"这笔账目（%1）"_s.arg(entryId), reason);
}

QList<Entry> studentLedger(const QSqlDatabase &db, const QString &number, const QDate &from, const QDate &to)
{
    // Throws first for an unknown number, before any entries are read.
    const Person p = student(db, number);
    QList<Entry> all = feeEntries(db, p.id);
    all << lessonEntries(db, u"student_number"_s, number, true);
    all << storedEntries(db, u"student_id"_s, p.id);
    // The merge order sets the order of same-day entries once stably sorted in ledgerOf.
    return ledgerOf(all, from, to);
}

QList<Entry> teacherLedger(const QSqlDatabase &db, const QString &number, const QDate &from, const QDate &to)
{
    const Person p = teacher(db, number);
    QList<Entry> all = lessonEntries(db, u"teacher_number"_s, number, false);
    all << storedEntries(db, u"teacher_id"_s, p.id);
    return ledgerOf(all, from, to);
}

QList<Balance> studentBalances(const QSqlDatabase &db, const QDate &asOf)
{
    // One pass over each table instead of one ledger per family: the same rules as the ledgers
    // (the test compares them), summed by account.
    const SqlDialect d = SqlDialect::of(db);
    const QVariant until = d.toStorage(ColumnKind::Date, asOf);
    struct Account {
        qint64 id;
        Balance balance;
        qint64 defaultPrice;
    };
    QList<Account> accounts;
    QHash<QString, qsizetype> byNumber;
    QHash<qint64, qsizetype> byId;
    {
        RowReader r(db, u"SELECT tv_id, \"编号\", \"学生姓名\", \"价格要求\" FROM \"客户资料表\" WHERE \"编号\" IS NOT NULL "
                        "ORDER BY tv_id"_s);
        while (r.next()) {
            // If two students share a number, the later one takes over the byNumber entry, so
            // lessons by that number go to its account.
            byNumber.insert(r.text(1), accounts.size());
            byId.insert(r.integer(0), accounts.size());
            accounts << Account{r.integer(0), {r.text(1), r.text(2), 0}, priceOfRequirement(r.text(3))};
        }
    }
    // Held lessons at the price in force on their day, where the agency collects.
    const TermsByRecord terms = readTerms(db);
    {
        RowReader r(db, u"SELECT record_id, lesson_date, lesson_minutes, student_number FROM tv_lessons "
                        "WHERE state = '上课' AND lesson_date <= ?"_s,
                    {until});
        while (r.next()) {
            // A lesson whose student number is not in the register is skipped.
            const auto it = byNumber.constFind(QString::fromUtf8(r.utf8(3)));
            if (it == byNumber.cend())
                continue;
            Account &a = accounts[*it];
            const Terms t = termsIn(terms, r.integer(0), dayOf(r.text(1)), a.defaultPrice);
            if (t.agencyCollects)
                a.balance.balance -= lessonAmount(t.priceFen, r.integer(2));
        }
    }
    // Entries typed in, voided ones left out.
    {
        // A voided flag that is null counts as not voided. The date bound is inclusive, like the
        // ledger's `to`.
        RowReader r(db, u"SELECT student_id, kind, amount_fen FROM tv_ledger WHERE student_id IS NOT NULL AND "
                        "entry_date <= ? AND (voided IS NULL OR voided = ?)"_s,
                    {until, d.toStorage(ColumnKind::YesNo, false)});
        while (r.next()) {
            const auto it = byId.constFind(r.integer(0));
            if (it == byId.cend())
                continue;
            const qint64 amount = r.integer(2);
            accounts[*it].balance.balance += kindOf(r.text(1)) == EntryKind::Payment ? amount : -amount;
        }
    }
    // The information fee: each change of 费用 since money was kept.
    const QDate since = moneySince(db);
    {
        RowReader r(db, u"SELECT record_id, changed_at, old_value, new_value FROM tv_history WHERE "
                        "table_name = '客户资料表' AND field = '费用'"_s);
        while (r.next()) {
            const auto it = byId.constFind(r.integer(0));
            const QDate day = dayOf(r.text(1));
            // Same window as feeEntries, also capped at asOf. The effect is old minus new, so a
            // raised fee lowers the balance.
            if (it == byId.cend() || !day.isValid() || (since.isValid() && day < since) || day > asOf)
                continue;
            accounts[*it].balance.balance +=
                fenOfDecimalText(r.text(2)).value_or(0) - fenOfDecimalText(r.text(3)).value_or(0);
        }
    }
    QList<Balance> out;
    out.reserve(accounts.size());
    // The output keeps the register's tv_id order.
    for (const Account &a : std::as_const(accounts))
        out << a.balance;
    return out;
}

} // namespace tavimor::money
