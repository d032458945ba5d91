// tavimor-db demo: fills an initialised database with generated students, teachers and
// teaching records, for trials and benchmarks.
#include "accounts.h"
#include "checks.h"
#include "commands.h"
#include "databaseurl.h"
#include "dbinit.h"
#include "demodata.h"
#include "errors.h"
#include "lessonplan.h"
#include "numbers.h"
#include "opening.h"
#include "schema.h"
#include "sqldialect.h"
#include "statements.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli {

namespace {

// SQLite takes at most 32766 bound values in one statement, and the time it needs to parse
// named placeholders grows with the square of their number; about a thousand values per
// statement run as fast as any larger batch.
constexpr int kBatchParameters = 1000;

// Multi-row INSERTs with bound values, kBatchParameters values per statement.
class BatchInserter
{
public:
    BatchInserter(const QSqlDatabase &db, const QString &table, const QStringList &columns)
        : m_db(db), m_columns(int(columns.size())), m_rowsPerBatch(std::max(1, kBatchParameters / m_columns))
    {
        QStringList quoted;
        for (const QString &c : columns)
            quoted << SqlDialect::quote(c);
        m_head = u"INSERT INTO "_s + SqlDialect::quote(table) + u" ("_s + quoted.join(u", "_s) + u") VALUES "_s;
        m_buffer.resize(qsizetype(m_rowsPerBatch) * m_columns);
        // Named placeholders, bound by name: Qt would format a name for every value bound by position.
        m_names.reserve(m_buffer.size());
        for (qsizetype i = 0; i < m_buffer.size(); ++i)
            m_names << u":p"_s + QString::number(i);
    }

    // The next row to fill, m_columns values in the order of the column list.
    QVariant *row()
    {
        if (m_rows == m_rowsPerBatch)
            flush();
        return m_buffer.data() + qsizetype(m_rows++) * m_columns;
    }

    void flush()
    {
        if (m_rows == 0)
            return;
        if (m_rows == m_rowsPerBatch) {
            if (!m_full)
                m_full = prepare(m_rows);
            run(*m_full, 0, m_rows);
        } else {
            // The last, shorter batch: row by row rather than parsing one more long statement.
            if (!m_single)
                m_single = prepare(1);
            for (int r = 0; r < m_rows; ++r)
                run(*m_single, r, 1);
        }
        m_rows = 0;
    }

private:
    void run(QSqlQuery &q, int firstRow, int rows)
    {
        const qsizetype base = qsizetype(firstRow) * m_columns;
        const qsizetype n = qsizetype(rows) * m_columns;
        for (qsizetype i = 0; i < n; ++i)
            q.bindValue(m_names.at(i), m_buffer.at(base + i));
        if (!q.exec())
            throw DatabaseError(
                databaseErrorText(u"写入"_s, describeDatabase(m_db), engineText(q.lastError())));
    }

    std::unique_ptr<QSqlQuery> prepare(int rows) const
    {
        QString sql = m_head;
        for (int r = 0; r < rows; ++r) {
            sql += r ? u",("_s : u"("_s;
            for (int c = 0; c < m_columns; ++c)
                sql += (c ? u","_s : QString()) + m_names.at(qsizetype(r) * m_columns + c);
            sql += u')';
        }
        auto q = std::make_unique<QSqlQuery>(m_db);
        q->setForwardOnly(true);
        if (!q->prepare(sql))
            throw DatabaseError(
                databaseErrorText(u"写入"_s, describeDatabase(m_db), engineText(q->lastError())));
        return q;
    }

    QSqlDatabase m_db;
    int m_columns;
    int m_rowsPerBatch;
    int m_rows = 0;
    QString m_head;
    QList<QVariant> m_buffer;
    QStringList m_names;
    std::unique_ptr<QSqlQuery> m_full, m_single;
};

QStringList readColumn(const QSqlDatabase &db, const QString &table, const QString &column)
{
    QSqlQuery q = execute(db, u"SELECT "_s + SqlDialect::quote(column) + u" FROM "_s + SqlDialect::quote(table) +
                                  u" WHERE "_s + SqlDialect::quote(column) + u" IS NOT NULL ORDER BY tv_id"_s);
    QStringList values;
    while (q.next())
        if (!q.value(0).toString().trimmed().isEmpty() && !values.contains(q.value(0).toString()))
            values << q.value(0).toString();
    return values;
}

// A lookup list as the database holds it; the starter rows when someone emptied it.
QStringList lookupList(const QSqlDatabase &db, const QString &table)
{
    const QStringList values = readColumn(db, table, tableDef(table).columns.first().name);
    return values.isEmpty() ? starterRows(table) : values;
}

// Promoters and consultants come with no starter rows: a demo database gets a few of each. The
// caller holds the lists locked (see lockPeopleLists), so that demos run at once fill each once.
QStringList ensurePeople(const QSqlDatabase &db, const QString &table, int count, demo::Generator &g)
{
    const QString column = tableDef(table).columns.first().name;
    QStringList names = readColumn(db, table, column);
    if (!names.isEmpty())
        return names;
    while (names.size() < count) {
        const QString name = g.personName();
        if (!names.contains(name))
            names << name;
    }
    for (const QString &n : std::as_const(names))
        execute(db, u"INSERT INTO "_s + SqlDialect::quote(table) + u" ("_s + SqlDialect::quote(column) + u") VALUES (?)"_s,
                {n});
    return names;
}

// Several demos started at once must not each find the promoter and consultant lists empty and
// each fill them. SQLite's write transaction already keeps them apart; on PostgreSQL the lists
// stay locked against other writers until the demo's transaction ends, and are read only then.
void lockPeopleLists(const QSqlDatabase &db)
{
    if (SqlDialect::of(db).engine() == Engine::PostgreSQL)
        execute(db, u"LOCK TABLE \"推广员\", \"顾问\" IN SHARE ROW EXCLUSIVE MODE"_s);
}

// Moves counter `key` on by `count` in one statement and returns the first number it covers. The
// counter never passes the largest number (kLargestNumber): then nothing moves and the demo stops.
qint64 takeNumbers(const QSqlDatabase &db, const QString &key, qint64 count)
{
    QSqlQuery q = execute(db,
                          u"UPDATE \"计数器\" SET \"值\" = COALESCE(\"值\", 0) + ? WHERE \"编号\" = ? "
                          u"AND COALESCE(\"值\", 0) <= ? RETURNING \"值\""_s,
                          {count, key, kLargestNumber - count});
    if (!q.next()) {
        q.finish();
        QSqlQuery row = execute(db, u"SELECT 1 FROM \"计数器\" WHERE \"编号\" = ?"_s, {key});
        if (!row.next())
            throw DatabaseError(
                u"数据库中没有编号为“%1”的计数器行，无法分配编号。请用 tavimor-db verify 检查数据库。"_s.arg(
                    key));
        throw DatabaseError(
            u"计数器“%1”剩下的编号不够 %2 个（编号最大为 %3），没有生成数据。"_s.arg(key).arg(count).arg(
                kLargestNumber));
    }
    const qint64 last = q.value(0).toLongLong();
    if (q.next())
        throw DatabaseError(
            u"编号为“%1”的计数器行不止一行，无法分配编号。请用 tavimor-db verify 检查数据库。"_s.arg(key));
    return last - count + 1;
}

QString seconds(const QElapsedTimer &t)
{
    return QString::number(double(t.elapsed()) / 1000.0, 'f', 1);
}

// Drops a table's ordinary indexes for a bulk load and builds them again afterwards: sorting
// once is far cheaper than a million scattered index inserts. Runs inside the caller's
// transaction, so a failure brings the indexes back with everything else.
class SuspendedIndexes
{
public:
    static constexpr qint64 kWorthFrom = 50'000; // rows to add

    SuspendedIndexes(const QSqlDatabase &db, const QString &table, qint64 rows) : m_db(db)
    {
        if (rows < kWorthFrom)
            return;
        const bool pg = SqlDialect::of(db).engine() == Engine::PostgreSQL;
        QSqlQuery q = execute(
            db,
            pg ? u"SELECT c.relname, pg_get_indexdef(i.indexrelid) FROM pg_index i "
                 "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_class t ON t.oid = i.indrelid "
                 "JOIN pg_namespace n ON n.oid = t.relnamespace "
                 "WHERE t.relname = ? AND n.nspname = current_schema() AND NOT i.indisprimary AND NOT i.indisunique"_s
               : u"SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"_s,
            {table});
        while (q.next())
            m_indexes.append({q.value(0).toString(), q.value(1).toString()});
        q.finish();
        for (const auto &index : std::as_const(m_indexes))
            execute(db, u"DROP INDEX "_s + SqlDialect::quote(index.first));
    }
    void restore()
    {
        for (const auto &index : std::as_const(m_indexes))
            execute(m_db, index.second);
        m_indexes.clear();
    }

private:
    QSqlDatabase m_db;
    QList<QPair<QString, QString>> m_indexes; // name, definition
};

// Adds `count` generated rows to a register, numbered on from its counter; returns the first number.
qint64 fillRegister(const QSqlDatabase &db, const QString &table, const QString &counter, qint64 count,
                    const std::function<void(qint64, QVariant *)> &generate)
{
    const qint64 first = takeNumbers(db, counter, count);
    SuspendedIndexes indexes(db, table, count);
    BatchInserter insert(db, table, tableDef(table).columnNames());
    for (qint64 i = 0; i < count; ++i)
        generate(first + i, insert.row());
    insert.flush();
    indexes.restore();
    return first;
}

// A compact numbered copy (1..n in stored order) of the columns a teaching record copies from a
// register, so that records can pick people by position. Returns n.
qint64 numberedCopy(const QSqlDatabase &db, const QString &copy, const QString &table, const QString &name,
                    const QString &phone)
{
    execute(db, u"CREATE TEMPORARY TABLE "_s + copy + u" (pos INTEGER PRIMARY KEY, number TEXT, name TEXT, phone TEXT)"_s);
    QSqlQuery q = execute(db, u"INSERT INTO "_s + copy + u" (pos, number, name, phone) "
                              "SELECT row_number() OVER (ORDER BY tv_id), \"编号\", "_s +
                                  SqlDialect::quote(name) + u", "_s + SqlDialect::quote(phone) + u" FROM "_s +
                                  SqlDialect::quote(table));
    return q.numRowsAffected();
}

// Teaching records tie random existing students and teachers. The pairs and each record's own
// fields go into a temporary table; one INSERT … SELECT then copies numbers, names and phones
// from compact copies of the two registers.
void fillRecords(const QSqlDatabase &db, demo::Generator &g, qint64 count)
{
    const qint64 students = numberedCopy(db, u"tv_demo_student"_s, u"客户资料表"_s, u"学生姓名"_s, u"联系电话"_s);
    const qint64 teachers = numberedCopy(db, u"tv_demo_teacher"_s, u"员工表"_s, u"姓名"_s, u"现居电话"_s);
    if (students <= 0 || teachers <= 0)
        throw DatabaseError(u"数据库中还没有学生或老师，无法生成授课记录：请同时给出 --students 和 --teachers。"_s);
    const SqlDialect d = SqlDialect::of(db);
    execute(db, u"CREATE TEMPORARY TABLE tv_demo_lesson ("_s + d.keyColumnDecl() +
                    u", student BIGINT, teacher BIGINT, subject TEXT, times TEXT, first_day "_s +
                    d.columnType(ColumnKind::Date) + u", lessons TEXT)"_s);
    {
        BatchInserter insert(db, u"tv_demo_lesson"_s,
                             {u"student"_s, u"teacher"_s, u"subject"_s, u"times"_s, u"first_day"_s, u"lessons"_s});
        demo::Random &r = g.random();
        for (qint64 i = 0; i < count; ++i) {
            QVariant *row = insert.row();
            row[0] = qint64(r.next() % quint64(students)) + 1;
            row[1] = qint64(r.next() % quint64(teachers)) + 1;
            g.lesson(row + 2);
        }
        insert.flush();
    }
    SuspendedIndexes indexes(db, u"授课记录"_s, count);
    execute(db, u"INSERT INTO \"授课记录\" (\"学生编号\", \"老师编号\", \"学生姓名\", \"学生联系电话\", \"老师姓名\", "
                "\"老师联系电话\", \"授课科目\", \"授课时间\", \"首次时间\", \"授课次数\") "
                "SELECT s.number, t.number, s.name, s.phone, t.name, t.phone, "
                "p.subject, p.times, p.first_day, p.lessons "
                "FROM tv_demo_lesson p JOIN tv_demo_student s ON s.pos = p.student "
                "JOIN tv_demo_teacher t ON t.pos = p.teacher ORDER BY p.tv_id"_s);
    indexes.restore();
    for (const QString &temp : {u"tv_demo_lesson"_s, u"tv_demo_student"_s, u"tv_demo_teacher"_s})
        execute(db, u"DROP TABLE "_s + temp);
}

// What happened to the lessons of the four weeks before today of the records from `firstKey` on
// that run around it: most were held, a few cancelled or moved, some are not recorded yet. Rows
// as recording a lesson writes them; like every generated row, without history. Returns how many.
qint64 fillLessons(const QSqlDatabase &db, qint64 firstKey, const QDate &today, quint64 seed)
{
    const SqlDialect d = SqlDialect::of(db);
    demo::Random r(seed ^ 0x9e3779b97f4a7c15ULL ^ quint64(today.toJulianDay()));
    const QStringList cancelledBy{u"学生"_s, u"老师"_s, u"中心"_s};
    const QStringList reasons{u"生病"_s, u"考试"_s, u"出差"_s, u"家里有事"_s, QString()};
    const QDate from = today.addDays(-28), until = today.addDays(-1);
    QSqlQuery q =
        execute(db,
                u"SELECT tv_id, \"授课时间\", \"首次时间\", \"授课次数\", \"授课科目\", \"学生编号\", "
                "\"学生姓名\", \"老师编号\", \"老师姓名\" FROM \"授课记录\" WHERE tv_id >= ? "
                "AND \"首次时间\" >= ? ORDER BY tv_id"_s,
                {firstKey, d.toStorage(ColumnKind::Date, today.addDays(-27 * 7))});
    // Read first: the PostgreSQL driver loses a result it is reading when another statement runs.
    QList<QVariantList> running;
    while (q.next()) {
        QVariantList values;
        for (int c = 0; c < 9; ++c)
            values << q.value(c);
        running << values;
    }
    q.finish();
    BatchInserter insert(db, QString::fromLatin1(kLessonsTable), lessonsTable().columnNames());
    qint64 written = 0;
    for (const QVariantList &rec : std::as_const(running)) {
        const QDate first = SqlDialect::fromStorage(ColumnKind::Date, rec.at(2)).toDate();
        const lessons::RecordPlan plan{
            first,
            rec.at(3).toLongLong(),
            {lessons::PlanSegment{first, lessons::readSlots(rec.at(1).toString()).weekSlots}}};
        lessons::LessonKey previous;
        for (const lessons::Occurrence &o : lessons::planBetween(plan, {}, from, until)) {
            // Two slots of one day starting together (the times name it twice) are one lesson to
            // record: a lesson is known by its day and planned start.
            if (previous == lessons::LessonKey{o.date, o.slot.start})
                continue;
            previous = {o.date, o.slot.start};
            const int roll = r.below(100);
            if (roll >= 89)
                continue; // not recorded (yet)
            const bool cancelled = roll >= 80 && roll < 86;
            const QDate day =
                roll >= 86 ? o.date.addDays(r.between(1, 3)) : o.date; // moved: a day or three later
            QVariant *row = insert.row();
            // record_id, planned_date, planned_start, state, lesson_date, lesson_start, lesson_minutes,
            // cancelled_by, reason, subject, student_number, student_name, teacher_number, teacher_name,
            // recorded_by, recorded_at
            row[0] = rec.at(0);
            row[1] = d.toStorage(ColumnKind::Date, o.date);
            row[2] = qint64(o.slot.start);
            row[3] = roll < 80 ? u"上课"_s : cancelled ? u"取消"_s : u"调课"_s;
            row[4] = cancelled ? QVariant() : d.toStorage(ColumnKind::Date, day);
            row[5] = cancelled ? QVariant() : QVariant(qint64(o.slot.start));
            row[6] = qint64(o.slot.end - o.slot.start);
            row[7] = cancelled ? QVariant(r.pick(cancelledBy)) : QVariant();
            const QString reason = cancelled ? r.pick(reasons) : QString();
            row[8] = reason.isEmpty() ? QVariant() : QVariant(reason);
            for (int c = 4; c <= 8; ++c)
                row[5 + c] = rec.at(c);
            row[14] = u"demo"_s;
            row[15] = QString(o.date.toString(u"yyyy-MM-dd"_s) + u" 20:00:00"_s);
            ++written;
        }
    }
    insert.flush();
    return written;
}

// Payments of the families whose lessons of the records from `firstKey` on were recorded as held:
// each pays once or twice in the weeks of those lessons, about what the lessons cost at the price
// of its 价格要求 (a hundred yuan where that names none), rounded to ten yuan, by a method of the
// list. The receipt numbers are one block taken from the receipt counter in one statement. Rows
// as a payment writes them, without history, recorded by "demo". Returns how many and the first
// receipt number.
std::pair<qint64, qint64> fillPayments(const QSqlDatabase &db, qint64 firstKey, const QDate &today,
                                       quint64 seed)
{
    const SqlDialect d = SqlDialect::of(db);
    demo::Random r(seed ^ 0xd1b54a32d192ed03ULL ^ quint64(today.toJulianDay()));
    struct Family {
        QVariant id, number, name;
        qint64 minutes;
        QDate first, last;
        qint64 price;
    };
    QList<Family> families;
    {
        QSqlQuery q =
            execute(db,
                    u"SELECT s.tv_id, s.\"编号\", s.\"学生姓名\", s.\"价格要求\", sum(l.lesson_minutes), "
                    "min(l.lesson_date), max(l.lesson_date) FROM tv_lessons l JOIN \"客户资料表\" s ON "
                    "s.\"编号\" = l.student_number WHERE l.state = '上课' AND l.record_id >= ? "
                    "GROUP BY s.tv_id, s.\"编号\", s.\"学生姓名\", s.\"价格要求\" ORDER BY s.tv_id"_s,
                    {firstKey});
        while (q.next())
            families << Family{q.value(0),
                               q.value(1),
                               q.value(2),
                               q.value(4).toLongLong(),
                               SqlDialect::fromStorage(ColumnKind::Date, q.value(5)).toDate(),
                               SqlDialect::fromStorage(ColumnKind::Date, q.value(6)).toDate(),
                               money::priceOfRequirement(q.value(3).toString())};
    }
    // How much each pays, and whether in two parts, decided before the numbers are taken: between
    // four fifths and one and a half of the cost, in whole ten yuan, at least ten.
    QList<qint64> totals;
    QList<int> times;
    qint64 payments = 0;
    for (const Family &f : std::as_const(families)) {
        const qint64 cost = f.price > 0 ? (f.price * f.minutes + 30) / 60 : 10000;
        totals << std::max<qint64>(1000, cost * r.between(80, 150) / 100 / 1000 * 1000);
        times << (totals.last() >= 2000 && r.percent(30) ? 2 : 1);
        payments += times.last();
    }
    if (payments == 0)
        return {0, 0};
    execute(db,
            u"INSERT INTO tv_counters (name, value) VALUES ('receipt', 0) ON CONFLICT (name) DO NOTHING"_s);
    QSqlQuery block = execute(
        db, u"UPDATE tv_counters SET value = value + ? WHERE name = 'receipt' RETURNING value"_s, {payments});
    if (!block.next())
        throw DatabaseError(u"无法分配收据号。"_s);
    const qint64 firstReceipt = block.value(0).toLongLong() - payments + 1;
    block.finish();

    const QStringList methods = money::paymentMethods();
    const QString kind = money::kindText(money::EntryKind::Payment);
    const QVariant notVoided = d.toStorage(ColumnKind::YesNo, false);
    BatchInserter insert(db, QString::fromLatin1(kLedgerTable),
                         ownTable(QString::fromLatin1(kLedgerTable)).table.columnNames());
    qint64 receipt = firstReceipt;
    for (qsizetype i = 0; i < families.size(); ++i) {
        const Family &f = families.at(i);
        // Twice: about half first, the rest after the last lesson.
        const int n = times.at(i);
        const qint64 total = totals.at(i);
        const qint64 firstPart = n == 1 ? total : total / 2 / 1000 * 1000;
        for (int k = 0; k < n; ++k) {
            const qint64 amount = k == 0 ? firstPart : total - firstPart;
            const QDate on =
                std::min(today.addDays(-1), (k == 0 ? f.first : f.last).addDays(r.between(0, 3)));
            QVariant *row = insert.row();
            // entry_date, kind, student_id, teacher_id, student_number, student_name, teacher_number,
            // teacher_name, amount_fen, method, note, receipt_number, user_name, recorded_at, voided,
            // void_reason, voided_by, voided_at
            row[0] = d.toStorage(ColumnKind::Date, on);
            row[1] = kind;
            row[2] = f.id;
            row[3] = QVariant();
            row[4] = f.number;
            row[5] = f.name;
            row[6] = row[7] = QVariant();
            row[8] = amount;
            row[9] = r.pick(methods);
            row[10] = QVariant();
            row[11] = receipt++;
            row[12] = u"demo"_s;
            row[13] = QString(on.toString(u"yyyy-MM-dd"_s) + u" 18:00:00"_s);
            row[14] = notVoided;
            row[15] = row[16] = row[17] = QVariant();
        }
    }
    insert.flush();
    return {payments, firstReceipt};
}

// Refuses a database that `verify` would refuse, before anything is written.
void requirePassingChecks(const QSqlDatabase &db, const QString &where)
{
    QStringList failed;
    for (const DatabaseCheck &check : databaseChecks()) {
        const CheckResult r = runCheck(check, db);
        if (!r.ok)
            failed << check.name + u"："_s + r.detail;
    }
    if (!failed.isEmpty())
        throw DatabaseError(
            u"数据库 %1 没有通过检查，demo 没有写入任何数据：%2。请用 tavimor-db verify 查看。"_s.arg(
                where, failed.join(u"；"_s)));
}

int runDemo(const Options &options)
{
    constexpr qint64 kMost = 100'000'000;
    const qint64 students = options.integer(u"students"_s, 0, kMost, 0);
    const qint64 teachers = options.integer(u"teachers"_s, 0, kMost, 0);
    const qint64 records = options.integer(u"records"_s, 0, kMost, 0);
    const quint64 seed = options.unsignedInteger(u"seed"_s, 1);
    const bool payments = options.has(u"payments"_s);
    if (payments && records == 0)
        throw UsageError(u"--payments 为这次生成的授课记录里上过课的家庭记收款：请同时给出 --records。"_s);
    QDate today = QDate::currentDate();
    if (options.has(u"today"_s)) {
        today = QDate::fromString(options.value(u"today"_s).trimmed(), u"yyyy-MM-dd"_s);
        if (!today.isValid())
            throw UsageError(
                u"选项 --today 的值“%1”不是日期：应写成 yyyy-mm-dd。"_s.arg(options.value(u"today"_s)));
    }
    const QString url = options.databaseUrl();

    const QString conn = u"tavimor-db-demo-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QElapsedTimer total;
    total.start();
    // What was written, shown once it is committed; until then only progress, on stderr.
    QStringList written;
    auto progress = [](const QString &text) { err() << text << Qt::flush; };
    try {
        const QSqlDatabase db = openDatabase(url, conn); // refuses missing tables, read-only databases
        const QString where = DatabaseUrl::parse(url).display();
        progress(u"正在检查数据库 %1……\n"_s.arg(where));
        requirePassingChecks(db, where);
        const Engine engine = SqlDialect::of(db).engine();
        if (engine == Engine::SQLite) {
            // A bulk load of generated data: durability of each page write does not matter here,
            // the file is consistent again at the commit.
            execute(db, u"PRAGMA synchronous = OFF"_s);
            execute(db, u"PRAGMA temp_store = MEMORY"_s);
            execute(db, u"PRAGMA cache_size = -262144"_s);
        }
        Transaction tx(db);
        if (engine == Engine::PostgreSQL)
            execute(db, u"SET LOCAL synchronous_commit TO OFF"_s);

        demo::Lists lists;
        lists.studentGrades = lookupList(db, u"学生年级"_s);
        lists.teacherGrades = lookupList(db, u"员工年级"_s);
        lists.majors = lookupList(db, u"员工专业"_s);
        lists.titles = lookupList(db, u"职称"_s);
        lists.provinces = lookupList(db, u"籍贯"_s);
        lists.subjects = lookupList(db, u"课程"_s);
        lists.targets = lookupList(db, u"授课对象"_s);
        if (lists.studentGrades.isEmpty() || lists.teacherGrades.isEmpty() || lists.majors.isEmpty() ||
            lists.provinces.isEmpty() || lists.subjects.isEmpty())
            throw DatabaseError(u"选择列表是空的，无法生成数据。"_s);
        demo::Generator g(seed, lists, engine);
        g.setToday(today);
        lockPeopleLists(db);
        lists.promoters = ensurePeople(db, u"推广员"_s, 6, g);
        lists.consultants = ensurePeople(db, u"顾问"_s, 4, g);
        g.setLists(lists);

        QElapsedTimer step;
        step.start();
        if (students > 0) {
            progress(u"正在生成学生 %1 名……"_s.arg(students));
            const qint64 first = fillRegister(db, u"客户资料表"_s, u"S"_s, students,
                                              [&](qint64 n, QVariant *row) { g.student(n, row); });
            progress(u"用时 %1 秒\n"_s.arg(seconds(step)));
            written << u"学生 %1 名，编号 %2 至 %3"_s.arg(students).arg(first).arg(first + students - 1);
        }
        step.restart();
        if (teachers > 0) {
            progress(u"正在生成老师 %1 名……"_s.arg(teachers));
            const qint64 first = fillRegister(db, u"员工表"_s, u"T"_s, teachers,
                                              [&](qint64 n, QVariant *row) { g.teacher(n, row); });
            progress(u"用时 %1 秒\n"_s.arg(seconds(step)));
            written << u"老师 %1 名，编号 %2 至 %3"_s.arg(teachers).arg(first).arg(first + teachers - 1);
        }
        step.restart();
        if (records > 0) {
            progress(u"正在生成授课记录 %1 条……"_s.arg(records));
            QSqlQuery last = execute(db, u"SELECT COALESCE(MAX(tv_id), 0) FROM \"授课记录\""_s);
            const qint64 firstKey = last.next() ? last.value(0).toLongLong() + 1 : 1;
            last.finish();
            fillRecords(db, g, records);
            const qint64 lessons = fillLessons(db, firstKey, today, seed);
            progress(u"用时 %1 秒\n"_s.arg(seconds(step)));
            written << u"授课记录 %1 条（%2 之前四周记下的课 %3 节）"_s.arg(records)
                           .arg(today.toString(u"yyyy-MM-dd"_s))
                           .arg(lessons);
            if (payments) {
                const auto [count, first] = fillPayments(db, firstKey, today, seed);
                written << (count == 0 ? u"收款 0 笔"_s
                                       : u"收款 %1 笔，收据号 %2 至 %3"_s.arg(count).arg(first).arg(
                                             first + count - 1));
            }
        }
        step.restart();
        progress(u"正在提交……"_s);
        tx.commit();
        progress(u"用时 %1 秒\n"_s.arg(seconds(step)));
        for (const QString &line : std::as_const(written))
            out() << line << u'\n';
        out() << u"已写入数据库 %1（共用时 %2 秒）。\n"_s.arg(where, seconds(total)) << Qt::flush;
    } catch (...) {
        closeDatabase(conn);
        throw;
    }
    closeDatabase(conn);
    return Success;
}

} // namespace

const Command &demoCommand()
{
    static const Command command{
        {u"demo"_s,
         u"往数据库里添加演示数据。\n\n往已经建立的数据库里添加生成的数据：学生、老师（含家庭成员）和授课记录"
         u"，\n"
         "编号接着计数器往下排，计数器随之前进。同一个 --seed 和 --today 生成同样的数据（种子默认 1）。\n"
         "约百分之二的授课记录正在上课：首次时间在 --today 之前半年内，课排到它之后几周；\n"
         "这些记录在 --today 之前四周的课大多记为上课，少数记为取消或调课。\n"
         "没有通过 verify 检查的数据库不会被改动；写入的编号范围在提交之后才显示。"_s,
         {{u"database"_s, u"URL"_s, u"要填充的数据库"_s},
          {u"students"_s, u"N"_s, u"生成的学生人数"_s, true},
          {u"teachers"_s, u"M"_s, u"生成的老师人数"_s, true},
          {u"records"_s, u"K"_s, u"生成的授课记录条数"_s, true},
          {u"seed"_s, u"S"_s, u"随机数种子"_s},
          {u"today"_s, u"YYYY-MM-DD"_s, u"演示数据的“今天”（默认是运行的这一天）"_s},
          {u"payments"_s, QString(), u"为记为上课的课的家庭各记一两笔收款（带收据号）"_s}}},
        runDemo};
    return command;
}

} // namespace tavimor::cli
