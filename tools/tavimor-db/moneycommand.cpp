// tavimor-db pay, refund, payout, void, ledger, balances: the accounts from the command line.
#include "accounts.h"
#include "amount.h"
#include "commands.h"
#include "csv.h"
#include "history.h"
#include "opening.h"


using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli
{

namespace
{

// Runs work on the database on a connection of its own (closed whatever happens).
template <class Work> auto onDatabase(const Options &options, OpenMode mode, Work work)
{
    // The type is whatever work returns for a database; decltype only names that type and never
    // calls work. The value starts empty (zero or an empty list) until the callback below fills
    // it.
    decltype(work(QSqlDatabase())) result{};
    // The inner lambda returns Success only to satisfy onConnection, and the real result leaves
    // through the captured variable. This lets work return any type, such as a receipt number or a
    // list of entries.
    onConnection(u"money"_s, [&](const QString &connection) {
        result = work(openExisting(options.databaseUrl(), connection, mode));
        return int(Success);
    });
    return result;
}

// A --user that is blank or only spaces falls back to the system user name, so it is recorded the
// same as leaving the option out.
QString userOf(const Options &options)
{
    const QString user = options.value(u"user"_s).trimmed();
    return user.isEmpty() ? systemUserName() : user;
}

// An absent option gives a null QDate rather than an error, and the entry carries that on as is. A
// present value must be an ISO date after trimming: a day 30 in February is invalid and raises a
// usage error that quotes the untrimmed text.
QDate dateOption(const Options &options, const QString &name)
{
    if (!options.has(name))
        return {};
    const QDate d = QDate::fromString(options.value(name).trimmed(), Qt::ISODate);
    if (!d.isValid())
        throw UsageError(u"--%1 的日期“%2”不正确，应写作 YYYY-MM-DD。"_s.arg(name, options.value(name)));
    return d;
}

// A text that money::parseAmount refuses raises a usage error carrying money::amountRefusal's
// explanation. Because runEntry calls this while building the entry, a bad amount stops the
// command before any connection opens.
qint64 amountOption(const Options &options)
{
    const auto fen = money::parseAmount(options.value(u"amount"_s));
    if (!fen)
        throw UsageError(money::amountRefusal(options.value(u"amount"_s)));
    return *fen;
}

// The whole entry, with its amount and date checks, is built before the database is touched. who
// names the option that holds the student or teacher number. Only MoneyError is caught here and
// reported as nothing written; UsageError and DatabaseError go on up to main.
int runEntry(const Options &options, money::EntryKind kind, const QString &who)
{
    const money::NewEntry entry{kind,
                                options.value(who).trimmed(),
                                amountOption(options),
                                options.value(u"method"_s).trimmed(),
                                dateOption(options, u"date"_s),
                                options.value(u"note"_s)};
    try {
        const qint64 receipt = onDatabase(options, OpenMode::Use, [&](const QSqlDatabase &db) {
            return money::addEntry(db, userOf(options), entry);
        });
        out() << u"已记入%1 %2 元。\n"_s.arg(money::kindText(kind), money::amountText(entry.amount));
        // The receipt number comes from addEntry and is printed only when it is positive, alone on
        // the last line as the pay and refund summaries describe.
        if (receipt > 0)
            out() << receipt << u'\n';
        out() << Qt::flush;
        return Success;
    } catch (const money::MoneyError &e) {
        err() << e.message() << u"（没有写入任何内容。）\n"_s << Qt::flush;
        return Failure;
    }
}

// Option descriptions shared by pay, refund and payout; kUser and kDatabase also appear in void.
const OptionSyntax kDatabase{u"database"_s, u"URL"_s, u"要写入的数据库"_s};
const OptionSyntax kUser{u"user"_s, u"用户名"_s, u"记在修改历史里的用户，默认是操作系统的用户名"_s};
const OptionSyntax kAmount{u"amount"_s, u"金额"_s, u"大于 0 的金额，最多两位小数（300、300.5、￥300.50）"_s, true};
const OptionSyntax kMethod{u"method"_s, u"方式"_s, u"现金、微信、支付宝、银行转账或其他，默认现金"_s};
const OptionSyntax kDate{u"date"_s, u"YYYY-MM-DD"_s, u"日期，默认今天"_s};
const OptionSyntax kNote{u"note"_s, u"文字"_s, u"备注"_s};

int runLedger(const Options &options)
{
    // Exactly one of --student and --teacher is required: giving both or neither makes the two
    // has() results equal, which raises the usage error.
    const bool student = options.has(u"student"_s);
    if (student == options.has(u"teacher"_s))
        throw UsageError(u"请给出 --student 编号 或 --teacher 编号（只给一个）。"_s);
    const QString number = options.value(student ? u"student"_s : u"teacher"_s).trimmed();
    QDate from, to;
    if (options.has(u"month"_s)) {
        // A YYYY-MM month becomes its first day by appending -01, and to is the month's last day.
        // For example, the first of February plus one month minus one day is the 28th or 29th.
        // Without --month both dates stay null and are passed to the ledger functions unchanged.
        from = QDate::fromString(options.value(u"month"_s).trimmed() + u"-01"_s, Qt::ISODate);
        if (!from.isValid())
            throw UsageError(u"--month 的月份“%1”不正确，应写作 YYYY-MM。"_s.arg(options.value(u"month"_s)));
        to = from.addMonths(1).addDays(-1);
    }
    try {
        // OpenMode::Check is used because a ledger only reads.
        const QList<money::Entry> ledger = onDatabase(options, OpenMode::Check, [&](const QSqlDatabase &db) {
            return student ? money::studentLedger(db, number, from, to) : money::teacherLedger(db, number, from, to);
        });
        const bool asCsv = options.has(u"csv"_s);
        const QStringList header{u"日期"_s, u"类别"_s, u"摘要"_s, u"金额"_s, u"余额"_s};
        out() << (asCsv ? csv::formatRecord(header) : header.join(u'\t') + u'\n');
        for (const money::Entry &e : ledger) {
            // A voided entry is still listed and marked in the kind column. Its amount column
            // shows 0, while its balance is printed as the ledger function gave it. The receipt
            // number is appended to the summary only when it is nonzero.
            const QStringList fields{e.date.toString(Qt::ISODate),
                                     money::kindText(e.kind) + (e.voided ? u"（作废）"_s : QString()),
                                     e.text + (e.receipt ? u" 收据 %1"_s.arg(e.receipt) : QString()),
                                     money::amountText(e.voided ? 0 : e.effect), money::amountText(e.balance)};
            out() << (asCsv ? csv::formatRecord(fields) : fields.join(u'\t') + u'\n');
        }
        out() << Qt::flush;
        return Success;
    } catch (const money::MoneyError &e) {
        err() << e.message() << u'\n' << Qt::flush;
        return Failure;
    }
}

int runVoid(const Options &options)
{
    bool ok = false;
    // toLongLong fails on empty or non-numeric text, and zero or negative numbers are refused as
    // well, all before the database opens.
    const qint64 receipt = options.value(u"receipt"_s).trimmed().toLongLong(&ok);
    if (!ok || receipt <= 0)
        throw UsageError(u"--receipt 应是收据号。"_s);
    try {
        // Returning 0 only gives onDatabase a result type; the work done is voidReceipt's change
        // to the database.
        onDatabase(options, OpenMode::Use, [&](const QSqlDatabase &db) {
            money::voidReceipt(db, userOf(options), receipt, options.value(u"reason"_s));
            return 0;
        });
        out() << u"收据 %1 已作废。\n"_s.arg(receipt) << Qt::flush;
        return Success;
    } catch (const money::MoneyError &e) {
        err() << e.message() << u"（没有写入任何内容。）\n"_s << Qt::flush;
        return Failure;
    }
}

int runBalances(const Options &options)
{
    // Balances are computed up to today's date. With --owing, only negative balances (families in
    // debt) are printed, and a balance of exactly zero counts as not owing. No MoneyError is
    // caught in this function.
    const QList<money::Balance> balances = onDatabase(options, OpenMode::Check, [](const QSqlDatabase &db) {
        return money::studentBalances(db, QDate::currentDate());
    });
    const bool asCsv = options.has(u"csv"_s), owing = options.has(u"owing"_s);
    const QStringList header{u"学生编号"_s, u"学生姓名"_s, u"余额"_s};
    out() << (asCsv ? csv::formatRecord(header) : header.join(u'\t') + u'\n');
    for (const money::Balance &b : balances) {
        if (owing && b.balance >= 0)
            continue;
        const QStringList fields{b.number, b.name, money::amountText(b.balance)};
        out() << (asCsv ? csv::formatRecord(fields) : fields.join(u'\t') + u'\n');
    }
    out() << Qt::flush;
    return Success;
}

} // namespace

const Command &payCommand()
{
    static const Command command{{u"pay"_s,
                                  u"记一笔学生家庭的收款，最后一行单独打印收据号。"_s,
                                  {{u"student"_s, u"编号"_s, u"学生的编号"_s, true}, kAmount, kMethod, kDate, kNote, kUser, kDatabase}},
                                 [](const Options &o) { return runEntry(o, money::EntryKind::Payment, u"student"_s); }};
    return command;
}

const Command &refundCommand()
{
    static const Command command{{u"refund"_s,
                                  u"记一笔退给学生家庭的款项，最后一行单独打印收据号。"_s,
                                  {{u"student"_s, u"编号"_s, u"学生的编号"_s, true}, kAmount, kMethod, kDate, kNote, kUser, kDatabase}},
                                 [](const Options &o) { return runEntry(o, money::EntryKind::Refund, u"student"_s); }};
    return command;
}

const Command &payoutCommand()
{
    static const Command command{{u"payout"_s,
                                  u"记一笔付给老师的课酬。"_s,
                                  {{u"teacher"_s, u"编号"_s, u"老师的编号"_s, true}, kAmount, kMethod, kDate, kNote, kUser, kDatabase}},
                                 [](const Options &o) { return runEntry(o, money::EntryKind::Payout, u"teacher"_s); }};
    return command;
}

const Command &voidCommand()
{
    static const Command command{{u"void"_s,
                                  u"把一张收据（收款或退款）作废：它留在账上，标明作废，不再计入余额。"_s,
                                  {{u"receipt"_s, u"收据号"_s, u"要作废的收据号"_s, true},
                                   {u"reason"_s, u"文字"_s, u"作废的原因"_s, true},
                                   kUser,
                                   kDatabase}},
                                 runVoid};
    return command;
}

const Command &ledgerCommand()
{
    static const Command command{
        {u"ledger"_s,
         u"列出一个学生家庭或一位老师的账目，按日期排列：日期、类别、摘要、金额、余额。学生的余额是已付减应付，\n"
         "老师的余额是应得的课酬减已付的（中心欠老师的）。作废的账目照样列出，在类别里注明。"_s,
         {{u"student"_s, u"编号"_s, u"学生的编号"_s},
          {u"teacher"_s, u"编号"_s, u"老师的编号"_s},
          {u"month"_s, u"YYYY-MM"_s, u"只列这个月的账目（余额从之前的账目算起）"_s},
          {u"csv"_s, QString(), u"写成 CSV（RFC 4180，UTF-8）"_s},
          {u"database"_s, u"URL"_s, u"要查看的数据库"_s}}},
        runLedger};
    return command;
}

const Command &balancesCommand()
{
    static const Command command{{u"balances"_s,
                                  u"列出每个学生家庭到今天的余额（负数是欠款）。"_s,
                                  {{u"owing"_s, QString(), u"只列欠款的家庭"_s},
                                   {u"csv"_s, QString(), u"写成 CSV（RFC 4180，UTF-8）"_s},
                                   {u"database"_s, u"URL"_s, u"要查看的数据库"_s}}},
                                 runBalances};
    return command;
}

} // namespace tavimor::cli
