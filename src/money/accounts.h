#pragma once

// The families' and the tutors' accounts. A family's account belongs to one student row (siblings
// have their own), a tutor's to one teacher row. What is stored: the terms of each teaching record
// from a day on, and the entries typed in (payments with their receipt numbers, refunds, charges
// by hand, payouts to tutors). What is worked out: the charges of lessons recorded as held (hours
// times the price in force that day, where the agency collects), the tutors' earnings, and the
// information fee (费用) set or changed in the register since money was kept. Nothing is deleted:
// a wrong entry is voided with a reason. All amounts are whole fen.

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <exception>

namespace tavimor::money
{

enum class EntryKind {
    Payment,       // 收款: the family paid
    Refund,        // 退款: the agency paid back
    Charge,        // 收费: a fee added by hand
    Payout,        // 付款给老师: the agency paid the tutor
    LessonCharge,  // 课时费: a held lesson, charged to the family
    LessonEarning, // 课酬: a held lesson, earned by the tutor
    InformationFee // 信息费: the 费用 of the register, set or changed
};
QString kindText(EntryKind kind);
QStringList paymentMethods(); // 现金, 微信, 支付宝, 银行转账, 其他

// A refused entry: the Chinese sentence says why; nothing was written.
class MoneyError : public std::exception
{
public:
    explicit MoneyError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The day from which fees set in the register are charged: the upgrade's day for a database that
// had students before it knew about money; none (every fee counts) for one made since.
QDate moneySince(const QSqlDatabase &db);

// The terms of a teaching record from a day on.
struct Terms {
    QDate validFrom;
    qint64 priceFen = 0; // the family's price per hour
    qint64 rateFen = 0;  // the tutor's rate per hour
    bool agencyCollects = true;
    bool isDefault = false; // none set: the number of the student's 价格要求, the agency collecting
};
// The terms in force for the record on the day.
Terms termsOn(const QSqlDatabase &db, qint64 recordId, const QDate &day);
// Sets terms from their day on; lessons held before keep the terms they were held at.
void setTerms(const QSqlDatabase &db, const QString &user, qint64 recordId, const Terms &terms);
// "20元/小时" → 2000; 0 when the text names no price.
qint64 priceOfRequirement(const QString &text);

// One line of an account.
struct Entry {
    qint64 id = 0; // the stored entry; 0 for one worked out (a lesson, a fee)
    QDate date;
    EntryKind kind = EntryKind::Payment;
    QString text;        // 摘要
    qint64 effect = 0;   // on the balance: + raises it, - lowers it; 0 when voided
    qint64 amount = 0;   // as entered or worked out, positive
    qint64 receipt = 0;  // payments and refunds
    QString method;
    QString user;
    bool voided = false;
    QString voidReason;
    qint64 balance = 0; // running, after this line
    // A held lesson's own details (for the printed statement): its start in minutes from
    // midnight (-1 for other lines), length, subject, the other person (the tutor in a family's
    // account, the student in a tutor's) and the price or rate per hour it was charged at.
    int start = -1;
    int minutes = 0;
    QString subject;
    QString other;
    qint64 perHour = 0;
};

// What is typed in. A student's entries name the student, a payout the teacher.
struct NewEntry {
    EntryKind kind = EntryKind::Payment;
    QString number; // 编号 of the student (payment, refund, charge) or the teacher (payout)
    qint64 amount = 0;
    QString method; // payments, refunds and payouts
    QDate date;     // today when not given
    QString note;
};

// Writes the entry with its history in one transaction; a payment or refund takes the next
// receipt number (an atomic counter: never two receipts of one number, whatever the desks) and
// returns it, other kinds return 0. Throws MoneyError for a person who is not there, an amount
// that is not positive, a method not in the list.
qint64 addEntry(const QSqlDatabase &db, const QString &user, const NewEntry &entry);

// Voids the payment or refund of that receipt number: it stays, marked, and leaves the balance.
void voidReceipt(const QSqlDatabase &db, const QString &user, qint64 receipt, const QString &reason);
// Voids any entry typed in (a payment, refund, charge or payout) by its stored key (Entry::id).
void voidEntry(const QSqlDatabase &db, const QString &user, qint64 entryId, const QString &reason);

// The account of a student (by 编号): every line up to `to` (all when invalid), by date; the
// balance is what was paid less what was charged. Lines before `from` count in the first balance
// but are not listed.
QList<Entry> studentLedger(const QSqlDatabase &db, const QString &number, const QDate &from = {}, const QDate &to = {});
// The account of a teacher: earnings less payouts (what the agency owes the tutor).
QList<Entry> teacherLedger(const QSqlDatabase &db, const QString &number, const QDate &from = {}, const QDate &to = {});

struct Balance {
    QString number;
    QString name;
    qint64 balance = 0;
};
// Every student's balance on the day, by number.
QList<Balance> studentBalances(const QSqlDatabase &db, const QDate &asOf);

} // namespace tavimor::money
