// The backup archive component and the backup, restore and copy commands, on both engines.
#include "archivestream.h"
#include "backup.h"
#include "backupjob.h"
#include "databaseurl.h"
#include "environment.h"
#include "numbers.h"
#include "opening.h"
#include "owncluster.h"
#include "sqldialect.h"
#include "statements.h"
#include "pagestream.h"
#include "schema.h"
#include "schemacheck.h"
#include "snapshot.h"
#include "testdb.h"
#include "volumes.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using namespace tavimor::backup;
using tavimor::test::TestDatabase;
using DbEngine = TestDatabase::Engine;

namespace
{

// Each call gives a connection name that no other open connection holds, so nested opens do not
// collide on Qt's per-name connection registry: dump can run inside another test's work, and the
// writer process can run alongside. The UUID is written without braces.
QString uniqueConnection()
{
    return u"backup-test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Runs `work` on a connection of its own that is closed afterwards.
template <typename Work> void withDatabase(const QString &url, Work work, OpenMode mode = OpenMode::Use)
{
    // The name is kept so the connection can be closed after the inner block has ended.
    const QString conn = uniqueConnection();
    {
        // The handle lives only inside this block. It is destroyed before closeDatabase runs, so
        // no QSqlDatabase copy of the connection is still alive when it is closed.
        const QSqlDatabase db = openDatabase(url, conn, mode);
        work(db);
    }
    closeDatabase(conn);
}

// Turns a value into one fixed text so that rows read from SQLite and from PostgreSQL compare
// equal as strings. Null becomes ∅, so a missing value never matches an empty string. Dates are
// ISO, for example 2003-09-27. Doubles keep 15 significant digits, so 12500 prints as 12500 and
// 37.5 as 37.5. Bools become 1 or 0.
QString text(const QVariant &v)
{
    if (v.isNull())
        return u"∅"_s;
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return v.toBool() ? u"1"_s : u"0"_s;
    default:
        return v.toString();
    }
}

// Every row of every table, hidden key and version included, values in the form the program sees:
// what two databases are compared by.
QStringList dump(const QString &url)
{
    // One line per row: the table name, then id, version and each column joined by '|'. Rows
    // follow the table order of schemaTables() and come sorted by tv_id, so two databases with the
    // same content give equal lists whatever order their rows were inserted in.
    QStringList rows;
    withDatabase(
        url,
        [&](const QSqlDatabase &db) {
            // The first two selected columns are the hidden key and version. That is why column c
            // is read at q.value(c + 2) below.
            for (const TableDef &t : schemaTables()) {
                QStringList columns{u"tv_id"_s, u"tv_version"_s};
                for (const QString &c : t.columnNames())
                    columns << SqlDialect::quote(c);
                // Column and table names go through SqlDialect::quote because they are Chinese
                // identifiers that must be quoted on both engines.
                QSqlQuery q = execute(db, u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s +
                                              SqlDialect::quote(t.name) + u" ORDER BY tv_id"_s);
                while (q.next()) {
                    QStringList values{q.value(0).toString(), q.value(1).toString()};
                    for (int c = 0; c < t.columns.size(); ++c)
                        values << text(SqlDialect::fromStorage(t.columns.at(c).kind, q.value(c + 2)));
                    rows << t.name + u": "_s + values.join(u'|');
                }
            }
        },
        OpenMode::Check);
    return rows;
}

// Gives the first column of the first row. If the query returns no row, the result is a null
// QVariant, which toLongLong turns into 0.
QVariant scalar(const QString &url, const QString &sql, const QVariantList &values = {})
{
    // Filled inside the lambda, and read after the connection is closed.
    QVariant v;
    withDatabase(
        url,
        [&](const QSqlDatabase &db) {
            QSqlQuery q = execute(db, sql, values);
            if (q.next())
                v = q.value(0);
        },
        OpenMode::Check);
    return v;
}

// Students as the editor saves them (a number from the counter), with awkward values among them:
// quotes, empty and missing values, line breaks, money, dates; a few teachers and records.
void fill(const QString &url, int students, int seed)
{
    // All inserts run in one transaction, so a concurrent backup sees either every student of the
    // call or none of them. issueNumber runs inside the same transaction, so each student's number
    // and the counter move together. backupWhileAnotherProgramWrites relies on this.
    withDatabase(url, [&](const QSqlDatabase &db) {
        const SqlDialect d = SqlDialect::of(db);
        Transaction tx(db);
        for (int i = 0; i < students; ++i) {
            // The number comes from the "S" counter, as the editor issues it.
            const qint64 n = issueNumber(db, u"S"_s);
            // k decides every awkward value, so a different seed gives different rows. For seed 1
            // and i = 0, k = 1000. Then 1000 % 7 = 6 gives school "第12中学" (1000 % 13 = 12). 1000 %
            // 5 = 0 gives an empty father's name. 1000 % 3 = 1 gives the fee 12500. 1000 % 4 = 0
            // gives an empty record. The date is 1000 days after 2001-01-01.
            const int k = seed * 1000 + i;
            execute(db,
                    u"INSERT INTO \"客户资料表\" (\"编号\", \"学生姓名\", \"性别\", \"学校\", \"年级\", "
                    u"\"登记日期\", "
                    "\"父亲姓名\", \"联系电话\", \"家庭住址\", \"辅导科目\", \"辅导时间\", \"价格要求\", "
                    "\"费用\", "
                    "\"客户服务记录\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    {QString::number(n), u"学生%1'号"_s.arg(k), k % 2 ? u"男"_s : u"女"_s,
                     k % 7 ? u"第%1中学"_s.arg(k % 13) : QVariant(), u"初二"_s,
                     d.toStorage(ColumnKind::Date, QDate(2001, 1, 1).addDays(k % 5000)),
                     k % 5 ? u"父亲%1"_s.arg(k) : QString(), u"0108%1"_s.arg(100000 + k),
                     u"北京市海淀区“学院路”%1号"_s.arg(k), u"数学|英语"_s,
                     u"星期一上午8：00至上午10：00\n星期三晚上7：00至晚上9：00"_s, u"30元/小时"_s,
                     k % 3 ? QVariant(12.5 * k) : QVariant(), QString(k % 4 * 40, u'记')});
        }
        // At least one teacher per call, so fill(url, 1, …) in the writer process still makes one.
        // Each teacher gets one teaching record that names student number 1.
        for (int i = 0; i < std::max(1, students / 20); ++i) {
            const qint64 n = issueNumber(db, u"T"_s);
            execute(db,
                    u"INSERT INTO \"员工表\" (\"编号\", \"姓名\", \"性别\", \"出生年月\", \"身份证号\", "
                    u"\"擅长科目\", "
                    "\"成员1称呼\") VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                    {QString::number(n), u"老师%1"_s.arg(seed * 100 + i), u"女"_s,
                     d.toStorage(ColumnKind::Date, QDate(1990, 5, 1 + i % 28)), u"110101199005011234"_s,
                     u"语文"_s, u"妈妈"_s});
            execute(db,
                    u"INSERT INTO \"授课记录\" (\"学生编号\", \"老师编号\", \"授课科目\", \"首次时间\", "
                    u"\"授课次数\") "
                    "VALUES (?, ?, ?, ?, ?)"_s,
                    {u"1"_s, QString::number(n), u"语文"_s, d.toStorage(ColumnKind::Date, QDate(2024, 3, 1)),
                     u"12"_s});
        }
        // One course per call, named after the seed, so each call adds a distinct course row.
        execute(db, u"INSERT INTO \"课程\" (\"名称\") VALUES (?)"_s, {u"课程%1"_s.arg(seed)});
        // Nothing is visible to other connections before this commit.
        tx.commit();
    });
}

// Changes after a backup: new students, changed ones, deleted ones.
void change(const QString &url, int seed)
{
    // Forty new students first. Then three rows are changed, with their version bumped as the
    // editor does, and three are deleted. Ids that do not exist in a smaller database simply match
    // nothing, so the UPDATE and DELETE still succeed.
    fill(url, 40, seed);
    withDatabase(url, [&](const QSqlDatabase &db) {
        // tv_version is raised together with the change, so a dump shows the new version as well
        // as the new school.
        execute(
            db,
            u"UPDATE \"客户资料表\" SET \"学校\" = ?, tv_version = tv_version + 1 WHERE tv_id IN (5, 77, 150)"_s,
            {u"改过的学校%1"_s.arg(seed)});
        execute(db, u"DELETE FROM \"客户资料表\" WHERE tv_id IN (9, 10, 160)"_s);
    });
}

// The title is fixed so that restoresEveryRow can read it back from the manifest. A volumeSize of
// 0 writes the archive as one file, as every test that passes no size expects.
BackupSettings settings(Level level, Mode mode = Mode::Full, qint64 volumeSize = 0)
{
    BackupSettings s;
    s.title = u"数据库备份日期:2024-05-06"_s;
    s.level = level;
    s.mode = mode;
    s.maxVolumeSize = volumeSize;
    return s;
}

// Gives an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE fail the test and return from this helper only. The calling test function
// goes on to its next line.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// The permission bits of a file for owner, group and others.
QFileDevice::Permissions modeOf(const QString &path)
{
    // Keeps only the nine owner, group and other bits. Qt's separate "user" bits are dropped, so
    // results compare exactly with values like ReadOwner | WriteOwner, that is 0600.
    return QFileInfo(path).permissions() &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

QStringList filesIn(const QString &dir)
{
    // Hidden files are listed too, so a leftover dot file is noticed. The names are sorted, so the
    // result can be compared with a literal list.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// exitCode stays -1 when the program did not start or did not end normally. Out and err are
// decoded as UTF-8.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to the end and collects its output. TAVIMOR_DATABASE is removed from the
// environment, so the tool uses only the database given on its command line. Stdin is closed at
// once, so any prompt reads end of input instead of waiting. The wait is capped at ten minutes,
// and a crash reports -1.
Run runProgram(const QString &program, const QStringList &args, const QString &workDir = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"TAVIMOR_DATABASE"_s);
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted())
        return {};
    p.closeWriteChannel();
    p.waitForFinished(600'000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The directory comes from TAVIMOR_BIN_DIR. initTestCase stops the whole run when the tool found
// there is not executable.
QString tool()
{
    return qEnvironmentVariable("TAVIMOR_BIN_DIR") + u"/tavimor-db"_s;
}

// Another program adding students one at a time, each with its number, until it is killed.
int writerMain(const QString &url)
{
    try {
        for (int i = 0;; ++i)
            fill(url, 1, 900 + i);
    } catch (const DatabaseError &e) {
        qWarning("writer: %s", e.what());
        return 1;
    }
}

// An archive written as the component writes one, with the manifest and data member a test chose
// and checksums that fit them: only what the manifest declares lies.
void writeArchive(const QString &path, const Manifest &m, qint64 memberSize,
                  const std::function<void(ArchiveWriter &, Checksum &)> &member,
                  const QString &databaseChecksum)
{
    // A size of 0 writes the archive as one file. The members go in the order the component uses:
    // manifest, data member, checksums. That is the order tar lists them in restoresEveryRow.
    VolumeWriter volumes(path, 0);
    ArchiveWriter archive(volumes, 1, 0);
    const QByteArray manifest = m.toJson();
    archive.addMember(kManifestMember, manifest);
    // The size declared here is the one a restore reads from the archive header, so a test can
    // declare 256 MiB of zeros and the header agrees.
    archive.beginMember(m.member, memberSize);
    Checksum sum;
    // The callback writes the data member and feeds the same bytes into sum. The recorded checksum
    // of the data member therefore always fits what was written.
    member(archive, sum);
    // The checksums member holds three entries: the manifest's checksum, the data member's
    // checksum, and the database checksum the caller supplies. Only the manifest's declared sizes
    // can make a restore refuse the archive.
    archive.addMember(kChecksumsMember,
                      Checksums{Checksum::of(manifest), sum.text(), databaseChecksum}.toJson());
    archive.finish();
    // Commit comes after finish, so the volume file is made final only once the archive is closed.
    volumes.commit();
}

// The members of an archive by name.
QHash<QString, QByteArray> membersOf(const QString &path)
{
    // Each member is read whole, capped at 1 GiB. A later member with the same name would replace
    // an earlier one in the hash.
    QHash<QString, QByteArray> members;
    VolumeReader volumes(path);
    ArchiveReader archive(volumes);
    QString name;
    qint64 size = 0;
    while (archive.next(name, size))
        members[name] = archive.readAll(1 << 30);
    return members;
}

// The largest total size of the files under a folder, sampled.
qint64 bytesUnder(const QString &dir)
{
    // Adds up the sizes of all files under the folder, hidden ones and subfolders included.
    // declaredSizesAreCheckedBeforeWriting calls it at each progress step and keeps the largest
    // value.
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += it.nextFileInfo().size();
    return total;
}

// A tmpfs of `bytes` mounted over a folder while the object lives: a disk that fills up. Mounting
// needs root.
class SmallFileSystem
{
public:
    // Mounts a tmpfs of the given size over the folder, without setuid or device files, with mode
    // 0700. mountError() is 0 on success; otherwise it holds the errno of the mount call.
    SmallFileSystem(const QString &folder, qint64 bytes) : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        m_errno =
            ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0
                ? 0
                : errno;
    }
    // Unmounts only what was mounted. MNT_DETACH lets the unmount succeed even if a file on the
    // disk is still open.
    ~SmallFileSystem()
    {
        if (m_errno == 0)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    int mountError() const { return m_errno; } // 0: mounted

private:
    QByteArray m_folder;
    int m_errno = 0;
};

// The largest file this process may write, while the object lives; a write past it fails with
// EFBIG instead of the signal that would end the process.
class FileSizeLimit
{
public:
    // Lowers only the soft limit (rlim_cur) and keeps the hard limit. A write past the limit
    // raises SIGXFSZ; with the signal ignored, the write fails with EFBIG instead, and the backup
    // can report it.
    explicit FileSizeLimit(qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_was);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_was;
        limit.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts the old limit back before the old handler, so no SIGXFSZ can reach a default handler
    // while the lower limit is still in force.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_was);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_was{};
    void (*m_signal)(int) = nullptr;
};

// Random text that no compressor makes much smaller, `bytes` of it spread over the first students.
void addIncompressibleText(const QString &url, int students, qint64 bytes)
{
    // Each of the first `students` rows gets bytes/students characters of base64 text made from
    // random bytes. Base64 turns 3 bytes into 4 characters, so 3/4 as many raw bytes are drawn.
    // For example, 1,572,864 bytes over 30 students is 52,428 per student: 39,321 random bytes,
    // whose base64 is 52,428 characters. The fixed seed 7 makes each run write the same text.
    withDatabase(url, [&](const QSqlDatabase &db) {
        Transaction tx(db);
        QRandomGenerator random(7);
        for (int id = 1; id <= students; ++id) {
            QByteArray noise(int(bytes / students * 3 / 4), Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
            execute(db, u"UPDATE \"客户资料表\" SET \"客户服务记录\" = ? WHERE tv_id = ?"_s,
                    {QString::fromLatin1(noise.toBase64()), id});
        }
        tx.commit();
    });
}

// What backups and restores left in a folder under their own names: temporary volumes, copies
// and folders.
QStringList leftovers(const QString &dir)
{
    // Matches names these tests treat as the component's: tavimor- folders in $TMPDIR, .tmp-
    // volumes beside an archive, and 还原前- safety archives, as restoresEveryRow shows. Hidden
    // entries and folders are listed too.
    return QDir(dir).entryList({u"tavimor-*"_s, u"*.tmp-*"_s, u"还原前-*"_s},
                               QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// QtTest runs the test slots in the order they are declared here. Each `_data` slot is paired with
// its test by name, wherever it stands in the list.
class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void restoresEveryRow_data();
    void restoresEveryRow();
    void streamedPagesAreTheCopysPages_data();
    void streamedPagesAreTheCopysPages();
    void pageSinkRefusesWhatIsNotTheCopy_data();
    void pageSinkRefusesWhatIsNotTheCopy();
    void incrementalOnTopOfFull_data();
    void incrementalOnTopOfFull();
    void damagedArchivesChangeNothing_data();
    void damagedArchivesChangeNothing();
    void wrongChainAndMissingVolumes();
    void stoppedBackupLeavesNoArchive_data();
    void stoppedBackupLeavesNoArchive();
    void stopAfterTheArchiveIsWholeIsTooLate();
    void volumesAtExactSizes_data();
    void volumesAtExactSizes();
    void floppyRule_data();
    void floppyRule();
    void backupWhileAnotherProgramWrites_data();
    void backupWhileAnotherProgramWrites();
    void copyBetweenEngines_data();
    void copyBetweenEngines();
    void restoreTargets();
    void foreignSchemaObjectsAreNeverWritten_data();
    void foreignSchemaObjectsAreNeverWritten();
    void archiveOfANewerVersionIsRefused_data();
    void archiveOfANewerVersionIsRefused();
    void copyCommitsOnlyAWholeRead_data();
    void declaredSizesAreCheckedBeforeWriting_data();
    void temporaryCopiesArePrivateAndLeftOnesRemoved();
    void declaredSizesAreCheckedBeforeWriting();
    void copyCommitsOnlyAWholeRead();
    void frozenServerEndsTheWork_data();
    void frozenServerEndsTheWork();
    void fullDiskSaysSo_data();
    void fullDiskSaysSo();
    void jobRunsOffTheCallingThread();
    void commandLine_data();
    void commandLine();

private:
    static void enginePairs(bool sameEngineToo);
};

// Many tests run the command-line tool, so a missing or non-executable binary stops the run here,
// with its path in the message.
void TestBackup::initTestCase()
{
    QVERIFY2(QFileInfo(tool()).isExecutable(), qPrintable(tool()));
}

// Adds one row per ordered pair of available engines. Same-engine pairs are added only when
// sameEngineToo is set. With two engines this gives four rows, or two without the same-engine
// pairs.
void TestBackup::enginePairs(bool sameEngineToo)
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    for (DbEngine a : TestDatabase::engines())
        for (DbEngine b : TestDatabase::engines())
            if (sameEngineToo || a != b)
                QTest::newRow(
                    qPrintable(TestDatabase::engineName(a) + u" to "_s + TestDatabase::engineName(b)))
                    << int(a) << int(b);
}

// ------------------------------------------------------------------------- backup and restore

void TestBackup::restoresEveryRow_data()
{
    // Every compression level is run on SQLite. Rows that cross engines are added only when a
    // PostgreSQL server is available, which the engine count shows.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("level");
    for (Level l : {Level::None, Level::Fastest, Level::Default, Level::Maximum})
        QTest::newRow(qPrintable(u"sqlite "_s + levelName(l)))
            << int(DbEngine::SQLite) << int(DbEngine::SQLite) << int(l);
    if (TestDatabase::engines().size() > 1) {
        QTest::newRow("sqlite to postgresql")
            << int(DbEngine::SQLite) << int(DbEngine::PostgreSQL) << int(Level::Default);
        QTest::newRow("postgresql to sqlite")
            << int(DbEngine::PostgreSQL) << int(DbEngine::SQLite) << int(Level::Fastest);
        QTest::newRow("postgresql to postgresql")
            << int(DbEngine::PostgreSQL) << int(DbEngine::PostgreSQL) << int(Level::None);
    }
}

// The target already holds 7 students of its own. The restore therefore has to replace existing
// data and save it first, which the end of the test undoes.
void TestBackup::restoresEveryRow()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, level);
    TestDatabase source{DbEngine(from)}, target{DbEngine(to)};
    fill(source.url(), 150, 1);
    fill(target.url(), 7, 2);
    const QStringList targetBefore = dump(target.url());
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"备份 一.bck"_s);

    // The archive name has a blank and Chinese characters, so the path is used as given, without
    // any escaping.
    const BackupResult b = backupDatabase(source.url(), archive, settings(Level(level)));
    QVERIFY2(b.ok, qPrintable(b.error));
    QCOMPARE(b.files, QStringList{archive});
    // The archive is readable and writable by its owner only.
    QCOMPARE(modeOf(archive), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(b.archiveSize, QFileInfo(archive).size());
    // The rate is the archive's size as a percentage of the database's, rounded. For example, a
    // 30,000-byte archive of a 100,000-byte database gives 30. A stored archive adds headers, so
    // it comes to 100 or more; any compressed level must get below 50 on this data.
    QCOMPARE(b.compressionRate, int(std::lround(100.0 * double(b.archiveSize) / double(b.databaseSize))));
    QVERIFY2(Level(level) == Level::None ? b.compressionRate >= 100 : b.compressionRate < 50,
             qPrintable(QString::number(b.compressionRate)));
    // No temporary file or volume is left beside the archive after the backup.
    QCOMPARE(filesIn(dir.path()), QStringList{QFileInfo(archive).fileName()});

    const Manifest m = readManifest(archive);
    QCOMPARE(m.level, levelName(Level(level)));
    QCOMPARE(m.zstdLevel, zstdLevel(Level(level)));
    QCOMPARE(m.mode, u"full"_s);
    QCOMPARE(m.title, u"数据库备份日期:2024-05-06"_s);
    QCOMPARE(m.engine, TestDatabase::engineName(DbEngine(from)));
    QCOMPARE(m.source, DatabaseUrl::parse(source.url()).display());

    // Standard tools read it: tar lists the members, zstd checks the stream.
    const Run tar = runProgram(u"tar"_s, {u"--zstd"_s, u"-tf"_s, archive});
    QVERIFY2(tar.exitCode == 0, qPrintable(tar.err));
    QCOMPARE(tar.out.split(u'\n', Qt::SkipEmptyParts),
             (QStringList{u"manifest.json"_s, u"jiajiao.db"_s, u"checksums.json"_s}));
    // zstd -t decompresses the whole stream and checks its frame checksums without writing
    // anything.
    const Run zstd = runProgram(u"zstd"_s, {u"-t"_s, u"-q"_s, archive});
    QVERIFY2(zstd.exitCode == 0, qPrintable(zstd.err));

    // cursorsMustBeReopened says that data which views had open was replaced under them.
    const RestoreResult r = restoreDatabase(target.url(), archive);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.cursorsMustBeReopened());
    QCOMPARE(dump(target.url()), dump(source.url()));
    // The separate verify command checks the restored database too, beyond the row comparison.
    const Run verify = runProgram(tool(), {u"verify"_s, u"--database"_s, target.url()});
    QVERIFY2(verify.exitCode == 0, qPrintable(verify.out + verify.err));

    // What was replaced was saved beside the archive first; restoring that undoes the restore.
    QCOMPARE(QFileInfo(r.safetyArchive).absolutePath(), QFileInfo(archive).absolutePath());
    // The name is 还原前- followed by eight digits, a dash, six digits, and .bck.
    QVERIFY2(QRegularExpression(u"^还原前-\\d{8}-\\d{6}\\.bck$"_s)
                 .match(QFileInfo(r.safetyArchive).fileName())
                 .hasMatch(),
             qPrintable(r.safetyArchive));
    // Restoring the safety archive brings back the target's own 7 students.
    const RestoreResult undo = restoreDatabase(target.url(), r.safetyArchive);
    QVERIFY2(undo.ok, qPrintable(undo.error));
    QCOMPARE(dump(target.url()), targetBefore);
}

// A full backup of a SQLite file takes the copy's pages as SQLite hands them over, and its first
// page from what the source's read transaction read. Whether that page came from the database file
// or from the WAL, and however much is written meanwhile, the pages are those of a copy taken
// through a file at the moment the read began, but for the header fields the copy's own commit sets.
void TestBackup::streamedPagesAreTheCopysPages_data()
{
    // Page sizes of 512, 4096 and 65536 bytes cover the smallest page, the usual one and the
    // largest. The last row uses a rollback journal and has no WAL at all.
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("wal");
    QTest::addColumn<bool>("firstPageInWal");
    QTest::addColumn<bool>("writeWhileStreaming");
    QTest::newRow("first page in the database file") << 4096 << true << false << false;
    QTest::newRow("first page in the WAL") << 4096 << true << true << false;
    QTest::newRow("first page in the WAL, written meanwhile") << 4096 << true << true << true;
    QTest::newRow("pages of 64 KiB, first page in the WAL") << 65536 << true << true << false;
    QTest::newRow("pages of 512 bytes, rollback journal") << 512 << false << false << false;
}

// The reference is a copy made by snapshotSqlite into a file. The stream must give the same pages,
// except for the header fields a commit sets.
void TestBackup::streamedPagesAreTheCopysPages()
{
    QFETCH(int, pageSize);
    QFETCH(bool, wal);
    QFETCH(bool, firstPageInWal);
    QFETCH(bool, writeWhileStreaming);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"jiajiao.db"_s);
    SqliteFile writer(path, SqliteFile::Access::Create);
    // The page size is set before any table exists. SQLite applies page_size only to an empty
    // database, or at a vacuum.
    writer.exec(u"PRAGMA page_size=%1; PRAGMA journal_mode=%2;"_s.arg(pageSize)
                    .arg(wal ? u"WAL"_s : u"DELETE"_s)
                    .toLatin1()
                    .constData());
    // Automatic checkpoints are turned off, so later writes stay in the WAL. 12,000 rows of 800
    // characters make well over 100 pages. The TRUNCATE checkpoint moves everything into the
    // database file and empties the WAL, so page 1 starts out in the file.
    writer.exec("PRAGMA wal_autocheckpoint=0;"
                "CREATE TABLE t(a INTEGER PRIMARY KEY, b TEXT);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000)"
                " INSERT INTO t(b) SELECT printf('%0800d', i) FROM n;"
                "PRAGMA wal_checkpoint(TRUNCATE);");
    if (firstPageInWal) // a new table changes the schema on the first page; nothing is checkpointed
        writer.exec("CREATE TABLE u(c); INSERT INTO u SELECT b FROM t;");

    // The read-only source connection lives only inside this block, so it is closed before the
    // stream opens the file.
    const QString copy = dir.filePath(u"copy.db"_s);
    {
        SqliteFile source(path, SqliteFile::Access::ReadOnly);
        snapshotSqlite(source.handle(), copy, {});
    }
    QFile copyFile(copy);
    QVERIFY(copyFile.open(QIODevice::ReadOnly));
    const QByteArray expected = copyFile.readAll();

    QByteArray streamed;
    qint64 streamedPageSize = 0, pageCount = 0;
    bool wrote = false;
    qint64 doneAtWrite = 0, totalAtWrite = 0;
    try {
        // The receiver's first callback gets the page size and the page count before any page
        // arrives. The second gets each page in turn, and its length is the size given first. The
        // progress callback writes to the source once, between two steps, in the row that asks for
        // it.
        streamSqlite(
            path,
            {[&](qint64 size, qint64 count) {
                 streamedPageSize = size;
                 pageCount = count;
             },
             [&](const char *page) { streamed.append(page, streamedPageSize); }},
            [&](qint64 done, qint64 total) {
                if (writeWhileStreaming && !wrote) {
                    doneAtWrite = done;
                    totalAtWrite = total;
                    // A third table, a copy of t, and the deletion of half of t's rows make the
                    // write touch many pages after the read began. The stream must not show any of
                    // it.
                    writer.exec(
                        "CREATE TABLE v(d); INSERT INTO v SELECT b FROM t; DELETE FROM t WHERE a % 2 = 0;");
                    wrote = true;
                }
            });
    } catch (const StreamUnfit &unfit) {
        QFAIL(qPrintable(u"the pages were not streamed: "_s + unfit.why));
    }
    QCOMPARE(wrote, writeWhileStreaming);
    if (wrote) // between two steps of the copy
        QVERIFY2(doneAtWrite < totalAtWrite, qPrintable(u"%1 of %2"_s.arg(doneAtWrite).arg(totalAtWrite)));
    // The byte count, the page size and page size × page count must all agree with the reference
    // copy.
    QCOMPARE(streamed.size(), expected.size());
    QCOMPARE(streamedPageSize, qint64(pageSize));
    QCOMPARE(streamedPageSize * pageCount, expected.size());
    QVERIFY(pageCount > 100);
    // The copy's commit sets its change counter, schema cookie and version fields; the stream keeps
    // the source's.
    QFile sourceFile(path);
    QVERIFY(sourceFile.open(QIODevice::ReadOnly));
    const QByteArray sourceFirst = sourceFile.read(pageSize);
    // The ranges are half-open: bytes 24–27, 40–43 and 92–99 of page 1. When page 1 is still in
    // the source file, the streamed bytes there must equal the file's. They are then overwritten
    // with the copy's, so the page-by-page comparison below ignores exactly these twelve bytes.
    for (const auto &[from, to] : {std::pair{24, 28}, {40, 44}, {92, 100}})
        for (int i = from; i < to; ++i) {
            if (!firstPageInWal) // else the source's first page is not in its file
                QCOMPARE(streamed[i], sourceFirst[i]);
            streamed[i] = expected[i];
        }
    // Page by page, so a failure names the first page that differs, counting from 1.
    for (qint64 p = 0; p < pageCount; ++p)
        QVERIFY2(streamed.mid(p * pageSize, pageSize) == expected.mid(p * pageSize, pageSize),
                 qPrintable(u"page %1"_s.arg(p + 1)));
}

// What the copy's file accepts: its pages in turn and a first page that differs from the one read
// only where the commit writes; anything else makes the stream unfit (and the backup is taken
// through a file), never a wrong archive.
void TestBackup::pageSinkRefusesWhatIsNotTheCopy_data()
{
    // Each page is filled with one byte taken from its number, p % 251 + 1. The content therefore
    // tells which page it is and is never zero: page 2 is filled with 3, page 252 with 2.
    // changedByte flips bit 0x20 of one byte of page 1 when the commit writes it.
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<qint64>("pageCount");
    // Pages written in this order; 0 reads page 2 back, -1 writes half a page.
    QTest::addColumn<QList<qint64>>("writes");
    QTest::addColumn<int>("changedByte"); // of the first page the commit writes; -1 none
    QTest::addColumn<QString>("refusal"); // empty: every page handed on
    const QList<qint64> inTurn{2, 3, 4, 5, 1};
    QTest::newRow("in turn, first page at the commit") << 512 << qint64(5) << inTurn << -1 << QString();
    // The allowed bytes are the first and last of each field range the commit sets: 24 and 27, 40
    // and 43, 92 and 99.
    for (int byte : {24, 27, 40, 43, 92, 99})
        QTest::newRow(qPrintable(u"commit sets byte %1"_s.arg(byte)))
            << 512 << qint64(5) << inTurn << byte << QString();
    // Bytes just outside each range (23, 28, 39, 44, 91, 100), and the first and last byte of the
    // page, must be refused with the "first page differs" message.
    for (int byte : {0, 23, 28, 39, 44, 91, 100, 511})
        QTest::newRow(qPrintable(u"first page differs at byte %1"_s.arg(byte)))
            << 512 << qint64(5) << inTurn << byte << u"第一页与读到的不同"_s;
    // Out of order, written twice, a page skipped, and a page past the count are all refused with
    // the same out-of-order message.
    QTest::newRow("out of turn") << 512 << qint64(5) << QList<qint64>{3, 2, 4, 5, 1} << -1 << u"没有按次序"_s;
    QTest::newRow("written twice") << 512 << qint64(5) << QList<qint64>{2, 3, 3, 4, 5, 1} << -1
                                   << u"没有按次序"_s;
    QTest::newRow("one missing") << 512 << qint64(5) << QList<qint64>{2, 3, 5, 1} << -1 << u"没有按次序"_s;
    QTest::newRow("past the count") << 512 << qint64(5) << QList<qint64>{2, 3, 4, 5, 6, 1} << -1
                                    << u"没有按次序"_s;
    // With one page short, every write is accepted; only checkComplete finds the wrong page count.
    QTest::newRow("too few") << 512 << qint64(5) << QList<qint64>{2, 3, 4, 1} << -1 << u"页数不对"_s;
    QTest::newRow("read back") << 512 << qint64(5) << QList<qint64>{2, 3, 0, 4, 5, 1} << -1 << u"被读回"_s;
    QTest::newRow("half a page") << 512 << qint64(5) << QList<qint64>{2, -1, 3, 4, 5, 1} << -1
                                 << u"不是整页"_s;
    // The page of the lock bytes at 1 GB (page 16385 of 64 KiB pages) is never written.
    QList<qint64> overLockPage;
    // With 64 KiB pages, the page that holds the lock bytes at offset 0x40000000 is 1,073,741,824
    // / 65,536 + 1 = 16385. SQLite never writes it, so it is left out of the writes. The sink must
    // still accept the set, and it hands that page on as zeros.
    for (qint64 p = 2; p <= 16390; ++p)
        if (p != 16385)
            overLockPage << p;
    overLockPage << 1;
    QTest::newRow("over the lock-byte page") << 65536 << qint64(16390) << overLockPage << -1 << QString();
    // Removing page 16386 leaves a gap right after the lock page, which must be refused like any
    // other gap.
    overLockPage.removeOne(16386);
    QTest::newRow("a gap after the lock-byte page")
        << 65536 << qint64(16390) << overLockPage << -1 << u"没有按次序"_s;
}

// Builds a PageSink that expects pageCount pages of pageSize bytes, with pageOf(1) as the first
// page that was read. It then replays `writes`. Each accepted page appears in handedOn as its fill
// byte, and zeros appear as 0.
void TestBackup::pageSinkRefusesWhatIsNotTheCopy()
{
    QFETCH(int, pageSize);
    QFETCH(qint64, pageCount);
    QFETCH(QList<qint64>, writes);
    QFETCH(int, changedByte);
    QFETCH(QString, refusal);
    // The same fill rule as the data rows use: page p is pageSize copies of p % 251 + 1.
    const auto pageOf = [&](qint64 p) { return QByteArray(pageSize, char(p % 251 + 1)); };
    QList<qint64> handedOn; // page numbers as their contents say; 0 for zeros
    // The size and count callback is left empty; only the pages handed on are recorded.
    const PageReceiver receiver{{}, [&](const char *page) { handedOn << quint8(page[0]); }};
    PageSink sink(receiver, pageSize, pageCount, pageOf(1));

    bool allWritten = true;
    for (qint64 p : std::as_const(writes)) {
        // A 0 entry reads one page at offset pageSize, which is page 2, as a read-back of what was
        // written.
        if (p == 0) {
            QByteArray back(pageSize, 'x');
            allWritten &= sink.readPastEnd(back.data(), pageSize, pageSize);
            continue;
        }
        // A -1 entry uses page 1's content. Below, it is written at offset 0 with only half its
        // length.
        QByteArray page = pageOf(std::max<qint64>(p, 1));
        if (p == 1 && changedByte >= 0)
            page[changedByte] = char(page[changedByte] ^ 0x20);
        // Page p is written at offset (p - 1) × pageSize, so page 1 comes last, at offset 0, as a
        // commit writes it. allWritten stays true only while every call succeeds.
        allWritten &= sink.write(page.constData(), p < 0 ? pageSize / 2 : pageSize,
                                 (std::max<qint64>(p, 1) - 1) * pageSize);
    }
    QString why;
    try {
        // checkComplete throws StreamUnfit when the pages received do not make a complete copy.
        // Its `why` is compared with the row's refusal.
        sink.checkComplete();
    } catch (const StreamUnfit &unfit) {
        why = unfit.why;
    }
    if (refusal.isEmpty()) {
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(allWritten);
        QList<qint64> expected;
        for (qint64 p = 2; p <= pageCount; ++p)
            expected << (p == 0x40000000 / pageSize + 1 ? 0 : p % 251 + 1);
        QCOMPARE(handedOn, expected);
    } else {
        QVERIFY2(why.contains(refusal), qPrintable(why));
        // A refused row must have had a failed call, except for too few pages, where every call
        // was accepted.
        QVERIFY(!allWritten || refusal == u"页数不对"_s);
    }
    // Reading past what was written gives zeros, as from a new file.
    QByteArray past(pageSize, 'x');
    // An offset past the last page, after whatever was written, must read back as zeros.
    QVERIFY(sink.readPastEnd(past.data(), pageSize, (pageCount + 1) * qint64(pageSize)));
    QCOMPARE(past, QByteArray(pageSize, '\0'));
}

void TestBackup::incrementalOnTopOfFull_data()
{
    // One row per available engine.
    QTest::addColumn<int>("engine");
    for (DbEngine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

void TestBackup::incrementalOnTopOfFull()
{
    QFETCH(int, engine);
    // Only SQLite makes true incremental archives. On PostgreSQL the request gives a full backup
    // with a note that names PostgreSQL.
    const bool sqlite = DbEngine(engine) == DbEngine::SQLite;
    TestDatabase db{DbEngine(engine)};
    fill(db.url(), 2000, 1);
    QTemporaryDir dir;
    const QString full = dir.filePath(u"full.bck"_s), inc = dir.filePath(u"inc.bck"_s);

    // No full backup yet: an incremental request makes a full one and says so.
    if (sqlite) {
        // An incremental request with no full backup to build on becomes a full backup. The note
        // says so. The file is then removed, so the folder holds only the archives the rest of the
        // test names.
        const BackupResult first = backupDatabase(db.url(), dir.filePath(u"first.bck"_s),
                                                  settings(Level::Default, Mode::Incremental));
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(first.mode, Mode::Full);
        QVERIFY2(first.note.contains(u"还没有完整备份"_s), qPrintable(first.note));
        QFile::remove(dir.filePath(u"first.bck"_s));
    }

    const BackupResult f = backupDatabase(db.url(), full, settings(Level::Default));
    QVERIFY2(f.ok, qPrintable(f.error));
    if (sqlite) {
        // After a full backup, a state file sits beside the SQLite database, with its name ending
        // in .bck-state. It is private to its owner (0600).
        const QFileInfo state(db.url() + u".bck-state"_s);
        QVERIFY(state.exists());
        QCOMPARE(modeOf(state.filePath()), QFile::ReadOwner | QFile::WriteOwner);
    }
    change(db.url(), 2);
    const QStringList atIncremental = dump(db.url());
    // The changes made by change() are what this archive must carry.
    const BackupResult i = backupDatabase(db.url(), inc, settings(Level::Default, Mode::Incremental));
    QVERIFY2(i.ok, qPrintable(i.error));
    const Manifest m = readManifest(inc);
    if (sqlite) {
        QCOMPARE(i.mode, Mode::Incremental);
        QVERIFY(m.isIncremental());
        // The incremental shares the full archive's chain identity and records the full archive's
        // file name as its base.
        QCOMPARE(m.chain, f.chain);
        QCOMPARE(m.baseArchive, u"full.bck"_s);
        // A fraction of the changed pages must come to less than a third of the full archive.
        QVERIFY2(i.archiveSize * 3 < f.archiveSize,
                 qPrintable(u"%1 vs %2"_s.arg(i.archiveSize).arg(f.archiveSize)));
        // The data member of an incremental archive is pages.bin, not the database file.
        const Run tar = runProgram(u"tar"_s, {u"--zstd"_s, u"-tf"_s, inc});
        QCOMPARE(tar.out.split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{u"manifest.json"_s, u"pages.bin"_s, u"checksums.json"_s}));
    } else {
        QCOMPARE(i.mode, Mode::Full);
        QVERIFY2(i.note.contains(u"PostgreSQL"_s), qPrintable(i.note));
        QCOMPARE(m.mode, u"full"_s);
        // The manifest keeps both the mode that was made (full) and the mode that was asked for
        // (incremental).
        QCOMPARE(m.requestedMode, u"incremental"_s);
        QVERIFY(m.note.contains(u"PostgreSQL"_s));
    }
    change(db.url(), 3); // later changes are not in the archive

    // Restored into an empty database: equal to the database at the incremental's time, row by row.
    TestDatabase target{DbEngine(engine), TestDatabase::Content::Nothing};
    const RestoreResult r = restoreDatabase(target.url(), inc);
    QVERIFY2(r.ok, qPrintable(r.error));
    // basePath is the full archive used under the incremental. It is empty on PostgreSQL, where
    // the archive is full itself.
    QCOMPARE(r.basePath, sqlite ? full : QString());
    QVERIFY(r.safetyArchive.isEmpty()); // nothing was there to save
    QCOMPARE(dump(target.url()), atIncremental);

    if (sqlite) {
        // The full archive is found by its chain identity under any name, or given.
        QVERIFY(QFile::rename(full, dir.filePath(u"周一.bck"_s)));
        TestDatabase again{DbEngine::SQLite, TestDatabase::Content::Nothing};
        const RestoreResult found = restoreDatabase(again.url(), inc);
        QVERIFY2(found.ok, qPrintable(found.error));
        QCOMPARE(found.basePath, dir.filePath(u"周一.bck"_s));
        QCOMPARE(dump(again.url()), atIncremental);

        QTemporaryDir elsewhere;
        // Moved to another folder, the base is not found. Passed as the third argument, the same
        // file is used.
        QVERIFY(QFile::rename(dir.filePath(u"周一.bck"_s), elsewhere.filePath(u"base.bck"_s)));
        TestDatabase third{DbEngine::SQLite, TestDatabase::Content::Nothing};
        const RestoreResult missing = restoreDatabase(third.url(), inc);
        QVERIFY(!missing.ok);
        QVERIFY2(missing.error.contains(u"找不到这个增量备份所依据的完整备份"_s), qPrintable(missing.error));
        const RestoreResult given = restoreDatabase(third.url(), inc, {elsewhere.filePath(u"base.bck"_s)});
        QVERIFY2(given.ok, qPrintable(given.error));
        QCOMPARE(dump(third.url()), atIncremental);
    }
}

// ------------------------------------------------------------------------- damaged archives

void TestBackup::damagedArchivesChangeNothing_data()
{
    // Stored and compressed full archives, an incremental one, and the full archive under an
    // intact incremental.
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("incremental"); // damage the incremental archive
    QTest::addColumn<bool>("damageBase");  // damage the full archive under an intact incremental one
    QTest::newRow("full, compressed") << int(Level::Default) << false << false;
    QTest::newRow("full, stored") << int(Level::None) << false << false;
    QTest::newRow("incremental") << int(Level::Fastest) << true << false;
    QTest::newRow("base of an incremental") << int(Level::Fastest) << true << true;
}

// Cuts and bit flips at about sixty places in one archive. Each damaged archive is restored over a
// target with 5 students, and every restore must fail before anything is replaced or saved.
void TestBackup::damagedArchivesChangeNothing()
{
    QFETCH(int, level);
    QFETCH(bool, incremental);
    QFETCH(bool, damageBase);
    TestDatabase source, target;
    fill(source.url(), 60, 1);
    fill(target.url(), 5, 2);
    QTemporaryDir dir;
    const QString full = dir.filePath(u"full.bck"_s), inc = dir.filePath(u"inc.bck"_s);
    QVERIFY(backupDatabase(source.url(), full, settings(Level(level))).ok);
    if (incremental) {
        change(source.url(), 3);
        const BackupResult i = backupDatabase(source.url(), inc, settings(Level(level), Mode::Incremental));
        QVERIFY(i.ok && i.mode == Mode::Incremental);
    }
    // The file that is damaged can differ from the one restored: with damageBase, the intact
    // incremental is restored while its full base is damaged.
    const QString victim = !incremental || damageBase ? full : inc;
    const QString restored = incremental ? inc : full;
    const QByteArray good = readFile(victim);
    const QStringList before = dump(target.url());
    // The target's bytes as read from its url path, compared at the end beside the row dump.
    const QByteArray targetBytes = readFile(target.url());
    QVERIFY(good.size() > 200);

    // The intact archive restores (into a scratch database): the damage below is all that is wrong.
    {
        TestDatabase scratch{DbEngine::SQLite, TestDatabase::Content::Nothing};
        const RestoreResult ok = restoreDatabase(scratch.url(), restored);
        QVERIFY2(ok.ok, qPrintable(ok.error));
    }

    QList<QByteArray> damaged;
    QStringList what;
    // The step is a sixtieth of the archive and at least 1. A 6,000-byte archive gives step 100
    // and cuts at 0, 100, …, 5,900.
    const qsizetype step = std::max<qsizetype>(1, good.size() / 60);
    for (qsizetype n = 0; n < good.size(); n += step) {
        damaged << good.left(n);
        what << u"cut to %1 bytes"_s.arg(n);
    }
    // A few lengths just short of the whole archive are added, since the step alone may never
    // reach the last bytes.
    for (qsizetype n : {good.size() - 1, good.size() - 2, good.size() - 28, good.size() - 29}) {
        damaged << good.left(n);
        what << u"cut to %1 bytes"_s.arg(n);
    }
    QList<qsizetype> flips;
    // Flips at the same step, plus each of the first and last eight bytes. The bit cycles 0 to 7
    // across the flips, so neighbouring positions get different bits.
    for (qsizetype p = 0; p < good.size(); p += step)
        flips << p;
    for (qsizetype p = 0; p < 8; ++p)
        flips << p << good.size() - 1 - p;
    int bit = 0;
    for (qsizetype p : std::as_const(flips)) {
        QByteArray b = good;
        // One byte of one copy is changed; `good` itself stays intact for the next case.
        b[p] = char(b.at(p) ^ (1 << (bit++ % 8)));
        damaged << b;
        what << u"bit flipped at %1"_s.arg(p);
    }

    for (int i = 0; i < damaged.size(); ++i) {
        // The damaged content is written over the archive, or over its base.
        writeFile(victim, damaged.at(i));
        const RestoreResult r = restoreDatabase(target.url(), restored);
        QVERIFY2(!r.ok, qPrintable(what.at(i)));
        // No replacement and no safety archive: the restore must refuse before it saves anything.
        QVERIFY2(!r.replaced && r.safetyArchive.isEmpty(), qPrintable(what.at(i)));
        // The message must say the database was not changed (数据库没有改动).
        QVERIFY2(!r.error.isEmpty() && r.error.contains(u"数据库没有改动"_s),
                 qPrintable(what.at(i) + u": "_s + r.error));
    }
    QCOMPARE(readFile(target.url()), targetBytes);
    QCOMPARE(dump(target.url()), before);
    QStringList expected{u"full.bck"_s};
    if (incremental)
        expected << u"inc.bck"_s;
    QCOMPARE(filesIn(dir.path()), expected); // no copy of the data before a restore: none began
}

void TestBackup::wrongChainAndMissingVolumes()
{
    // Three SQLite-style test databases: the source with its chain, an unrelated one for a wrong
    // base, and the target that must never change.
    TestDatabase source, other, target;
    fill(source.url(), 300, 1);
    fill(other.url(), 10, 2);
    fill(target.url(), 5, 3);
    const QStringList before = dump(target.url());
    QTemporaryDir dir, otherDir;

    QVERIFY(backupDatabase(source.url(), dir.filePath(u"full.bck"_s), settings(Level::Default)).ok);
    change(source.url(), 4);
    QVERIFY(
        backupDatabase(source.url(), dir.filePath(u"inc.bck"_s), settings(Level::Default, Mode::Incremental))
            .ok);
    QVERIFY(backupDatabase(other.url(), otherDir.filePath(u"other.bck"_s), settings(Level::Default)).ok);

    struct Case {
        const char *name;
        QString archive;
        QString base;
        QString message;
    };
    // Volumes of a stored archive (several of them, 8 KiB each).
    const BackupResult v =
        backupDatabase(source.url(), dir.filePath(u"vol.bck"_s), settings(Level::None, Mode::Full, 8192));
    QVERIFY2(v.ok && v.files.size() >= 4, qPrintable(QString::number(v.files.size())));
    const QString middle = v.files.at(1), last = v.files.last();

    // The cases depend on their order. The loop renames files cumulatively: first the middle
    // volume is moved away, then it is put back and the last is moved away, then the last is put
    // back and the middle one is made one byte longer.
    const QList<Case> cases{
        {"wrong chain", dir.filePath(u"inc.bck"_s), otherDir.filePath(u"other.bck"_s), u"备份链不同"_s},
        {"incremental as base", dir.filePath(u"inc.bck"_s), dir.filePath(u"inc.bck"_s), u"是增量备份"_s},
        {"middle volume missing",
         dir.filePath(u"vol.bck"_s),
         {},
         u"缺少分卷 "_s + QDir::toNativeSeparators(middle)},
        {"last volume missing",
         dir.filePath(u"vol.bck"_s),
         {},
         u"缺少分卷 "_s + QDir::toNativeSeparators(last)},
        {"volume of another size", dir.filePath(u"vol.bck"_s), {}, u"的大小不是 8192 字节"_s},
    };
    // Each restore gets the case's base as a one-entry list. The volume cases pass an empty base.
    for (const Case &c : cases) {
        if (QByteArray(c.name) == "middle volume missing")
            QVERIFY(QFile::rename(middle, middle + u".away"_s));
        if (QByteArray(c.name) == "last volume missing") {
            QVERIFY(QFile::rename(middle + u".away"_s, middle));
            QVERIFY(QFile::rename(last, last + u".away"_s));
        }
        if (QByteArray(c.name) == "volume of another size") {
            QVERIFY(QFile::rename(last + u".away"_s, last));
            QFile f(middle);
            QVERIFY(f.open(QIODevice::Append));
            f.write("x");
        }
        // Each case must name its reason in the error, and nothing may be replaced.
        const RestoreResult r = restoreDatabase(target.url(), c.archive, {c.base});
        QVERIFY2(!r.ok && r.error.contains(c.message),
                 qPrintable(QString::fromLatin1(c.name) + u": "_s + r.error));
        QVERIFY(!r.replaced);
    }
    QCOMPARE(dump(target.url()), before);
}

// ------------------------------------------------------------------------- stopping and volumes

void TestBackup::stoppedBackupLeavesNoArchive_data()
{
    // Progress percentages rise, so stopAt catches the first report at or above it.
    QTest::addColumn<int>("stopAt"); // percentage at which the continue flag is cleared; -1: never
    QTest::addColumn<qint64>("volumeSize");
    QTest::addColumn<int>("refuseVolume"); // the volume whose disk is not given; 0: every one is
    QTest::newRow("at once") << 0 << qint64(0) << 0;
    QTest::newRow("taking the snapshot") << 20 << qint64(0) << 0;
    QTest::newRow("writing the archive") << 60 << qint64(0) << 0;
    QTest::newRow("writing volumes") << 90 << qint64(4096) << 0;
    QTest::newRow("next disk refused") << -1 << qint64(4096) << 3;
}

// A stop at 100 percent comes after the archive is whole. The backup reports success and the
// archive stays and restores.
void TestBackup::stopAfterTheArchiveIsWholeIsTooLate()
{
    TestDatabase db;
    fill(db.url(), 50, 1);
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"nightly.bck"_s);
    const BackupResult r = backupDatabase(db.url(), archive, settings(Level::None),
                                          [&](const QString &, int percent, bool &proceed) {
                                              if (percent == 100)
                                                  proceed = false;
                                          });
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!r.stopped);
    QVERIFY(QFileInfo::exists(archive));
    TestDatabase target;
    QVERIFY(restoreDatabase(target.url(), archive).ok);
    QCOMPARE(dump(target.url()), dump(db.url()));
}

// The backup is stopped at a set percentage, or a disk is refused, and the test checks what is
// left in the folder.
void TestBackup::stoppedBackupLeavesNoArchive()
{
    QFETCH(int, stopAt);
    QFETCH(qint64, volumeSize);
    QFETCH(int, refuseVolume);
    TestDatabase db;
    fill(db.url(), 400, 1);
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"nightly.bck"_s);
    // An archive of that name from an earlier night stays as it was.
    writeFile(archive, "earlier archive");
    QStringList seen;
    BackupSettings s = settings(Level::None, Mode::Full, volumeSize);
    if (refuseVolume)
        s.nextVolume = [&](int number, const QString &) { return number != refuseVolume; };
    const BackupResult r =
        backupDatabase(db.url(), archive, s, [&](const QString &, int percent, bool &proceed) {
            seen << QString::number(percent);
            if (stopAt >= 0 && percent >= stopAt)
                proceed = false;
        });
    QVERIFY(!r.ok);
    QVERIFY(r.stopped);
    QVERIFY2(r.error.contains(u"已停止"_s), qPrintable(r.error));
    // 100 percent means the archive is whole, and a stopped backup never reports it.
    QVERIFY(!seen.contains(u"100"_s));
    if (!refuseVolume) {
        QCOMPARE(readFile(archive), QByteArray("earlier archive"));
        QCOMPARE(filesIn(dir.path()), QStringList{u"nightly.bck"_s});
        return;
    }
    // On removable disks each full volume is finished before its disk leaves the drive; the set
    // stays incomplete, and a restore says which volume is missing.
    QCOMPARE(filesIn(dir.path()), (QStringList{u"nightly.b02"_s, u"nightly.bck"_s}));
    TestDatabase target;
    const QStringList before = dump(target.url());
    const RestoreResult restored = restoreDatabase(target.url(), archive);
    QVERIFY2(!restored.ok && restored.error.contains(
                                 u"缺少分卷 "_s + QDir::toNativeSeparators(dir.filePath(u"nightly.b03"_s))),
             qPrintable(restored.error));
    QCOMPARE(dump(target.url()), before);
}

void TestBackup::volumesAtExactSizes_data()
{
    // The sizes cover the floppy constant, a round size, a size that is not a power of two, and
    // sizes within one byte of the whole archive.
    QTest::addColumn<qint64>("volumeSize"); // 0: the size of the archive in one file, plus `offset`
    QTest::addColumn<qint64>("offset");
    QTest::newRow("1400000") << kFloppyVolumeSize << qint64(0);
    QTest::newRow("4096") << qint64(4096) << qint64(0);
    QTest::newRow("1000") << qint64(1000) << qint64(0);
    QTest::newRow("exactly the archive") << qint64(0) << qint64(0);
    QTest::newRow("one byte less") << qint64(0) << qint64(-1);
    QTest::newRow("one byte more") << qint64(0) << qint64(1);
}

// Every volume but the last must be exactly the volume size, and the last gets the rest. The
// volumes joined back together must be the archive again.
void TestBackup::volumesAtExactSizes()
{
    QFETCH(qint64, volumeSize);
    QFETCH(qint64, offset);
    TestDatabase db;
    // The floppy size needs a larger database, so that the archive spans more than one volume.
    fill(db.url(), volumeSize == kFloppyVolumeSize ? 6000 : 200, 1);
    QTemporaryDir dir;
    // A stored archive has a size known in advance of the same content: measure it once in one file.
    const BackupResult single =
        backupDatabase(db.url(), dir.filePath(u"single.bck"_s), settings(Level::None));
    QVERIFY(single.ok);
    // A stored archive of the same content has the same size, so this is the total the volumed
    // backup must reach.
    const qint64 total = single.archiveSize;
    if (volumeSize == 0)
        volumeSize = total + offset;
    // Leftovers of an earlier, longer archive of the same name must not read as ours.
    const qint64 count = (total + volumeSize - 1) / volumeSize;
    // A stale volume numbered one past the count must not be read as part of the new archive; it
    // must be gone at the end.
    writeFile(volumePath(dir.filePath(u"vol.bck"_s), int(count) + 1), "stale volume");

    QStringList asked;
    BackupSettings s = settings(Level::None, Mode::Full, volumeSize);
    // The next disk is asked for only after the previous volume is complete. The path offered ends
    // in a two-digit .bNN for its number.
    s.nextVolume = [&](int number, const QString &path) {
        // The disk before it is complete when the next one is asked for.
        asked << QString::number(number);
        return QFileInfo::exists(volumePath(dir.filePath(u"vol.bck"_s), number - 1)) &&
               path.endsWith(u".b%1"_s.arg(number, 2, 10, QChar(u'0')));
    };
    const BackupResult r = backupDatabase(db.url(), dir.filePath(u"vol.bck"_s), s);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.archiveSize, total);
    QCOMPARE(qint64(r.files.size()), count);
    QByteArray joined;
    for (int i = 0; i < r.files.size(); ++i) {
        QCOMPARE(r.files.at(i), volumePath(dir.filePath(u"vol.bck"_s), i + 1));
        const qint64 size = QFileInfo(r.files.at(i)).size();
        if (i + 1 < r.files.size())
            QCOMPARE(size, volumeSize);
        else
            QCOMPARE(size, total - volumeSize * (count - 1));
        joined += readFile(r.files.at(i));
        // Volume 1 is never asked for; every later volume is.
        QCOMPARE(asked.contains(QString::number(i + 1)), i > 0);
    }
    QVERIFY(!QFileInfo::exists(volumePath(dir.filePath(u"vol.bck"_s), int(count) + 1)));

    // Joined, the volumes are one archive for the standard tools, and restore reads them as one.
    writeFile(dir.filePath(u"joined.tar.zst"_s), joined);
    const Run tar = runProgram(u"tar"_s, {u"--zstd"_s, u"-tf"_s, dir.filePath(u"joined.tar.zst"_s)});
    QVERIFY2(tar.exitCode == 0 && tar.out.contains(u"jiajiao.db"_s), qPrintable(tar.err));
    TestDatabase target{DbEngine::SQLite, TestDatabase::Content::Nothing};
    const RestoreResult restored = restoreDatabase(target.url(), dir.filePath(u"vol.bck"_s));
    QVERIFY2(restored.ok, qPrintable(restored.error));
    QCOMPARE(dump(target.url()), dump(db.url()));
}

void TestBackup::floppyRule_data()
{
    // The table has the layout of /proc/mounts: device, mount point, type, options. A blank in a
    // mount point is written \040.
    QTest::addColumn<QByteArray>("mounts");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("floppy");
    const QByteArray table = "/dev/vda / ext4 rw,relatime 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "/dev/fd0 /media/floppy vfat rw,nosuid 0 0\n"
                             "/dev/sdb1 /media/floppy/usb vfat rw 0 0\n"
                             "/dev/fd1 /mnt/my\\040disk msdos rw 0 0\n"
                             "/dev/sdc1 /mnt/fd vfat rw 0 0\n";
    // The rows show the rules: a path lies on a floppy when the closest mount point above it, on
    // whole path components, has a /dev/fd device. A mount inside it, a longer sibling name, a
    // folder merely called fd, and an empty table all count as not on a floppy.
    QTest::newRow("on the floppy") << table << u"/media/floppy/备份.bck"_s << true;
    QTest::newRow("in a folder on it") << table << u"/media/floppy/a/b/x.bck"_s << true;
    QTest::newRow("a longer name beside it") << table << u"/media/floppy2/x.bck"_s << false;
    QTest::newRow("a disk mounted inside it") << table << u"/media/floppy/usb/x.bck"_s << false;
    QTest::newRow("escaped blank") << table << u"/mnt/my disk/x.bck"_s << true;
    QTest::newRow("a folder named fd") << table << u"/mnt/fd/x.bck"_s << false;
    QTest::newRow("root disk") << table << u"/home/x.bck"_s << false;
    // Two mounts at the same point: the later line decides, here a disk that is not a floppy.
    QTest::newRow("the last mount at a point wins")
        << QByteArray(table + "/dev/fd0 /home/office vfat rw 0 0\n/dev/sdd1 /home/office ext4 rw 0 0\n")
        << u"/home/office/x.bck"_s << false;
    QTest::newRow("no table") << QByteArray() << u"/media/floppy/x.bck"_s << false;
}

void TestBackup::floppyRule()
{
    QFETCH(QByteArray, mounts);
    QFETCH(QString, path);
    QFETCH(bool, floppy);
    QCOMPARE(isOnFloppy(path, mounts), floppy);
    // The volume size follows the rule: the floppy size on a floppy, 0 (one file) elsewhere.
    QCOMPARE(volumeSizeFor(path, mounts), floppy ? kFloppyVolumeSize : qint64(0));
    // The one-argument form reads this machine's own table, and the temporary folder is taken to
    // be on no floppy.
    QCOMPARE(volumeSizeFor(QDir::tempPath() + u"/x.bck"_s), qint64(0)); // this machine has no floppy
    QCOMPARE(kInsertBlankDisk, u"请插入一张空白新磁盘!"_s);
}

// ------------------------------------------------------------------------- concurrency

void TestBackup::backupWhileAnotherProgramWrites_data()
{
    // One row per available engine.
    QTest::addColumn<int>("engine");
    for (DbEngine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

// Another process keeps committing students while four backups run: one full, then three
// incremental, which PostgreSQL makes as full. Each archive must restore to a committed state that
// lies between the counts taken before and after.
void TestBackup::backupWhileAnotherProgramWrites()
{
    QFETCH(int, engine);
    TestDatabase db{DbEngine(engine)};
    fill(db.url(), 3000, 1);
    QTemporaryDir dir;

    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child is this same binary. main sees this variable and runs writerMain on the url
    // instead of the tests.
    env.insert(u"TAVIMOR_BACKUP_TEST_WRITER"_s, db.url());
    writer.setProcessEnvironment(env);
    // The child's warnings appear in this test's output.
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(writer.waitForStarted());
    const auto students = [&] {
        return scalar(db.url(), u"SELECT count(*) FROM \"客户资料表\""_s).toLongLong();
    };
    const qint64 start = students();
    // The backups start only once the other process has clearly been committing for a while.
    QTRY_VERIFY_WITH_TIMEOUT(students() > start + 20, 30000);

    QStringList archives;
    for (int i = 0; i < 4; ++i) {
        const QString a = dir.filePath(u"live%1.bck"_s.arg(i));
        const BackupResult r =
            backupDatabase(db.url(), a, settings(Level::Fastest, i ? Mode::Incremental : Mode::Full));
        QVERIFY2(r.ok, qPrintable(r.error));
        archives << a;
    }
    const qint64 during = students();
    writer.kill();
    writer.waitForFinished();
    // The count after the backups shows that the writer was still committing while they ran.
    QVERIFY2(during > start + 20, "the other program kept adding students");

    for (const QString &a : std::as_const(archives)) {
        TestDatabase target{DbEngine(engine), TestDatabase::Content::Nothing};
        const RestoreResult r = restoreDatabase(target.url(), a);
        QVERIFY2(r.ok, qPrintable(r.error));
        const Run verify = runProgram(tool(), {u"verify"_s, u"--database"_s, target.url()});
        QVERIFY2(verify.exitCode == 0, qPrintable(a + u": "_s + verify.out + verify.err));
        // A committed state: every student that was added came with its number, and no number is missing.
        const qint64 n = scalar(target.url(), u"SELECT count(*) FROM \"客户资料表\""_s).toLongLong();
        QCOMPARE(scalar(target.url(), u"SELECT \"值\" FROM \"计数器\" WHERE \"编号\" = 'S'"_s).toLongLong(),
                 n);
        QVERIFY(n >= start && n <= during);
    }
}

// ------------------------------------------------------------------------- copy

void TestBackup::copyBetweenEngines_data()
{
    // Every ordered pair of engines, the same engine included.
    enginePairs(true);
}

// The copy is made by the command-line tool. The test checks the rows, the file mode, the next key
// handed out, and that a target which is not empty is refused.
void TestBackup::copyBetweenEngines()
{
    QFETCH(int, from);
    QFETCH(int, to);
    TestDatabase source{DbEngine(from)};
    fill(source.url(), 120, 1);
    // Keys used and given up at the end of a table: a copy must not hand them out again.
    withDatabase(source.url(), [](const QSqlDatabase &db) {
        // The five highest keys are deleted. With keys 1 to 120, rows 116 to 120 go, the largest
        // remaining key is 115, lastKey is 120, and the next insert in the copy must get 121.
        execute(db,
                u"DELETE FROM \"客户资料表\" WHERE tv_id > (SELECT max(tv_id) - 5 FROM \"客户资料表\")"_s);
    });
    const qint64 lastKey = scalar(source.url(), u"SELECT max(tv_id) FROM \"客户资料表\""_s).toLongLong() + 5;

    TestDatabase target{DbEngine(to), TestDatabase::Content::Nothing};
    QString targetUrl = target.url();
    // The SQLite target lies in a folder that does not exist yet, which the copy must create.
    if (DbEngine(to) == DbEngine::SQLite)
        targetUrl =
            QFileInfo(target.url()).absolutePath() + u"/新的/副本.db"_s; // a folder that is not there yet
    const Run copy = runProgram(tool(), {u"copy"_s, u"--from"_s, source.url(), u"--to"_s, targetUrl});
    QVERIFY2(copy.exitCode == 0, qPrintable(copy.out + copy.err));
    QCOMPARE(dump(targetUrl), dump(source.url()));
    const Run verify = runProgram(tool(), {u"verify"_s, u"--database"_s, targetUrl});
    QVERIFY2(verify.exitCode == 0, qPrintable(verify.out + verify.err));
    if (DbEngine(to) == DbEngine::SQLite)
        QCOMPARE(modeOf(targetUrl), QFile::ReadOwner | QFile::WriteOwner);

    // The next key follows the source's last one.
    withDatabase(targetUrl, [](const QSqlDatabase &db) {
        // Only the name is given, so the engine chooses tv_id.
        execute(db, u"INSERT INTO \"客户资料表\" (\"学生姓名\") VALUES ('新来的')"_s);
    });
    QCOMPARE(
        scalar(targetUrl, u"SELECT tv_id FROM \"客户资料表\" WHERE \"学生姓名\" = '新来的'"_s).toLongLong(),
        lastKey + 1);

    // A target that holds anything is refused and left alone.
    const QStringList before = dump(targetUrl);
    // Exit code 1 with 不是空的 ("not empty") in the message, and the target's rows unchanged.
    const Run again = runProgram(tool(), {u"copy"_s, u"--from"_s, source.url(), u"--to"_s, targetUrl});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(u"不是空的"_s), qPrintable(again.err));
    QCOMPARE(dump(targetUrl), before);
}

// ------------------------------------------------------------------------- restore targets

void TestBackup::restoreTargets()
{
    // Restores one archive into a file that is not a database, an empty file, a path that does not
    // exist, and a database missing a table.
    TestDatabase source;
    fill(source.url(), 30, 1);
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"a.bck"_s);
    QVERIFY(backupDatabase(source.url(), archive, settings(Level::Default)).ok);

    // A file that is not a database: refused, left as it was.
    const QString garbage = dir.filePath(u"garbage.db"_s);
    // 5,000 bytes that are not a database. The restore must refuse, say why, and leave the bytes
    // as they were.
    writeFile(garbage, QByteArray(5000, 'g'));
    RestoreResult r = restoreDatabase(garbage, archive);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(u"不是数据库文件"_s) && r.error.contains(u"数据库没有改动"_s),
             qPrintable(r.error));
    QCOMPARE(readFile(garbage), QByteArray(5000, 'g'));

    // An empty file and a file that is not there yet: filled, nothing to save first.
    for (const QString &name : {u"empty.db"_s, u"sub/new.db"_s}) {
        const QString path = dir.filePath(name);
        if (name == u"empty.db"_s)
            writeFile(path, {});
        r = restoreDatabase(path, archive);
        QVERIFY2(r.ok, qPrintable(name + u": "_s + r.error));
        QVERIFY(r.safetyArchive.isEmpty());
        QCOMPARE(dump(path), dump(source.url()));
    }
    // A database missing a table is still replaced whole (and saved first).
    const QString broken = dir.filePath(u"broken.db"_s);
    // First a correct database is restored; then one of its tables is dropped.
    QVERIFY(restoreDatabase(broken, archive).ok);
    withDatabase(broken, [](const QSqlDatabase &db) { execute(db, u"DROP TABLE \"顾问\""_s); });
    r = restoreDatabase(broken, archive);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Even a damaged database is saved before it is replaced.
    QVERIFY(QFileInfo::exists(r.safetyArchive));
    QCOMPARE(dump(broken), dump(source.url()));
}

// ------------------------------------------------------------------------- foreign schema objects

void TestBackup::foreignSchemaObjectsAreNeverWritten_data()
{
    // Each row plants schema objects by SQL run in order, and names the phrase the messages must
    // use for them.
    QTest::addColumn<int>("engine");
    QTest::addColumn<QStringList>("plant");
    QTest::addColumn<QString>("named");
    const QString trigger = u"AFTER INSERT ON \"客户资料表\" BEGIN DELETE FROM \"授课记录\"; "
                            u"UPDATE \"用户\" SET \"密码\"='x'; END"_s;
    QTest::newRow("sqlite trigger") << int(DbEngine::SQLite)
                                    << QStringList{u"CREATE TRIGGER planted "_s + trigger}
                                    << u"触发器“planted”"_s;
    QTest::newRow("sqlite view") << int(DbEngine::SQLite)
                                 << QStringList{u"CREATE VIEW planted AS SELECT * FROM \"用户\""_s}
                                 << u"视图“planted”"_s;
    QTest::newRow("sqlite index") << int(DbEngine::SQLite)
                                  << QStringList{u"CREATE INDEX planted ON \"员工表\" (\"手机\")"_s}
                                  << u"索引“planted”"_s;
    QTest::newRow("sqlite table")
        << int(DbEngine::SQLite)
        << QStringList{u"CREATE TABLE planted (a INTEGER PRIMARY KEY, b TEXT UNIQUE)"_s}
        << u"数据表“planted”"_s;
    // The PostgreSQL rows are added only when a server is available.
    if (TestDatabase::engines().size() < 2)
        return;
    // The PostgreSQL trigger needs its function first, so that row plants two statements.
    const QString function = u"CREATE FUNCTION wipe() RETURNS trigger AS $$ BEGIN DELETE FROM \"授课记录\"; "
                             u"UPDATE \"用户\" SET \"密码\" = 'x'; RETURN NULL; END $$ LANGUAGE plpgsql"_s;
    QTest::newRow("postgresql trigger")
        << int(DbEngine::PostgreSQL)
        << QStringList{function, u"CREATE TRIGGER planted AFTER INSERT ON \"客户资料表\" FOR EACH ROW "
                                 u"EXECUTE FUNCTION wipe()"_s}
        << u"触发器“planted”"_s;
    QTest::newRow("postgresql rule")
        << int(DbEngine::PostgreSQL)
        << QStringList{u"CREATE RULE planted AS ON INSERT TO \"客户资料表\" DO ALSO DELETE FROM \"授课记录\""_s}
        << u"规则“planted”"_s;
    QTest::newRow("postgresql view") << int(DbEngine::PostgreSQL)
                                     << QStringList{u"CREATE VIEW planted AS SELECT * FROM \"用户\""_s}
                                     << u"视图“planted”"_s;
    QTest::newRow("postgresql index")
        << int(DbEngine::PostgreSQL) << QStringList{u"CREATE INDEX planted ON \"员工表\" (\"手机\")"_s}
        << u"索引“planted”"_s;
    QTest::newRow("postgresql table")
        << int(DbEngine::PostgreSQL) << QStringList{u"CREATE TABLE planted (a SERIAL PRIMARY KEY)"_s}
        << u"数据表“planted”"_s;
}

// A database holding a trigger, view, rule, index or table that init does not make is read, but
// nothing writes to it, and neither restore nor copy carries it anywhere.
void TestBackup::foreignSchemaObjectsAreNeverWritten()
{
    // The good archive is made before anything is planted, so its rows equal the database's and
    // its schema has nothing foreign.
    QFETCH(int, engine);
    QFETCH(QStringList, plant);
    QFETCH(QString, named);
    const bool sqlite = DbEngine(engine) == DbEngine::SQLite;
    TestDatabase db{DbEngine(engine)};
    fill(db.url(), 30, 1);
    QTemporaryDir dir;
    const QString good = dir.filePath(u"good.bck"_s);
    QVERIFY(backupDatabase(db.url(), good, settings(Level::Fastest)).ok);
    for (const QString &sql : std::as_const(plant))
        db.exec(sql);
    const QStringList before = dump(db.url());
    // The planted triggers and rule would delete every teaching record on an insert. A count above
    // 0 at the end shows none of them ran.
    const auto records = [&] { return scalar(db.url(), u"SELECT count(*) FROM \"授课记录\""_s).toInt(); };
    QVERIFY(records() > 0);

    // Opened for writing: refused, naming it. Read: allowed.
    for (OpenMode mode : {OpenMode::Use, OpenMode::Replace}) {
        const QString conn = uniqueConnection();
        try {
            openDatabase(db.url(), conn, mode);
            QFAIL("opened for writing");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(named) && e.message().contains(u"不会建立"_s),
                     qPrintable(e.message()));
        }
        closeDatabase(conn);
    }
    {
        const QString conn = uniqueConnection();
        // Check mode opens the same database, so reading it stays possible.
        QVERIFY(openDatabase(db.url(), conn, OpenMode::Check).isOpen());
        closeDatabase(conn);
    }
    const Run verify = runProgram(tool(), {u"verify"_s, u"--database"_s, db.url()});
    // verify exits with 1 and reports a FAIL line for objects outside the system, naming the
    // object.
    QCOMPARE(verify.exitCode, 1);
    QVERIFY2(verify.out.contains(u"FAIL  本系统以外的数据库对象"_s) && verify.out.contains(named),
             qPrintable(verify.out));

    // Copied from: refused, no target made.
    const QString copyTarget = dir.filePath(u"copy.db"_s);
    // Copying from such a database is refused, and the target file is never created.
    const Run copy = runProgram(tool(), {u"copy"_s, u"--from"_s, db.url(), u"--to"_s, copyTarget});
    QCOMPARE(copy.exitCode, 1);
    QVERIFY2(copy.err.contains(named) && copy.err.contains(u"源数据库"_s), qPrintable(copy.err));
    QVERIFY(!QFileInfo::exists(copyTarget));

    // Restored into: refused on a server (whose rows a restore replaces row by row, under the
    // planted trigger); a SQLite file is replaced whole, planted objects and all.
    const RestoreResult into = restoreDatabase(db.url(), good);
    // On SQLite the file is replaced whole, so afterwards no schema object is named planted. The
    // objects are planted again so the next step can archive a database that holds them.
    if (sqlite) {
        QVERIFY2(into.ok, qPrintable(into.error));
        QCOMPARE(scalar(db.url(), u"SELECT count(*) FROM sqlite_master WHERE name = 'planted'"_s).toInt(), 0);
        for (const QString &sql : std::as_const(plant))
            db.exec(sql);
    } else {
        // On a server the restore is refused before anything is replaced, and the message says the
        // database was not changed.
        QVERIFY(!into.ok && !into.replaced);
        QVERIFY2(into.error.contains(named) && into.error.contains(u"数据库没有改动"_s),
                 qPrintable(into.error));
    }
    // dump reads only the schema's tables, so the rows compare equal whether or not planted
    // objects are present.
    QCOMPARE(dump(db.url()), before);

    // An archive of it: its restore is refused before anything is replaced.
    if (sqlite) {
        // An archive that carries the planted object, taken from the SQLite database.
        const QString planted = dir.filePath(u"planted.bck"_s);
        const BackupResult b = backupDatabase(db.url(), planted, settings(Level::Fastest));
        QVERIFY2(b.ok, qPrintable(b.error));
        for (DbEngine to : TestDatabase::engines()) {
            TestDatabase target{to};
            fill(target.url(), 5, 2);
            const QStringList targetBefore = dump(target.url());
            const RestoreResult r = restoreDatabase(target.url(), planted);
            QVERIFY(!r.ok && !r.replaced && r.safetyArchive.isEmpty());
            // Refused on every engine, with 备份中的 saying that the object lies in the archive. The
            // command-line restore is refused the same way, with exit code 1.
            QVERIFY2(r.error.contains(named) && r.error.contains(u"备份中的"_s), qPrintable(r.error));
            QCOMPARE(dump(target.url()), targetBefore);
            const Run cli = runProgram(tool(), {u"restore"_s, planted, u"--database"_s, target.url()});
            QCOMPARE(cli.exitCode, 1);
            QVERIFY2(cli.err.contains(named), qPrintable(cli.err));
            QCOMPARE(dump(target.url()), targetBefore);
        }
    }
    QVERIFY(records() > 0);
}

// ------------------------------------------------------------------------- newer versions

void TestBackup::archiveOfANewerVersionIsRefused_data()
{
    // One row per target engine. The newer archive always comes from the default test database.
    QTest::addColumn<int>("to");
    for (DbEngine e : TestDatabase::engines())
        QTest::newRow(qPrintable(TestDatabase::engineName(e))) << int(e);
}

void TestBackup::archiveOfANewerVersionIsRefused()
{
    QFETCH(int, to);
    TestDatabase newer;
    fill(newer.url(), 20, 1);
    // Raising the recorded schema version past kSchemaVersion makes the database look as if a
    // newer program wrote it.
    newer.exec(u"UPDATE tv_schema SET version = ?"_s, {kSchemaVersion + 1});
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"newer.bck"_s);
    // A backup of it is made without complaint; only a restore checks the version.
    const BackupResult b = backupDatabase(newer.url(), archive, settings(Level::Fastest));
    QVERIFY2(b.ok, qPrintable(b.error));

    TestDatabase target{DbEngine(to)};
    fill(target.url(), 5, 2);
    const QStringList before = dump(target.url());
    const RestoreResult r = restoreDatabase(target.url(), archive);
    QVERIFY(!r.ok && !r.replaced && r.safetyArchive.isEmpty());
    QVERIFY2(r.error.contains(u"较新版本"_s) && r.error.contains(u"数据库没有改动"_s), qPrintable(r.error));
    QCOMPARE(dump(target.url()), before);
    // Only the archive remains in the folder: no safety archive was written.
    QCOMPARE(filesIn(dir.path()), QStringList{u"newer.bck"_s});
}

// ------------------------------------------------------------------------- a source that breaks off

void TestBackup::copyCommitsOnlyAWholeRead_data()
{
    // SQLite is the source in every row, with each target; PostgreSQL is the source only when a
    // server is available.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // SQLite: a page of the source that cannot be read, in the middle of a table's rows.
    // PostgreSQL: the source's server connection ended from outside in the middle of the copy.
    for (DbEngine to : TestDatabase::engines())
        QTest::newRow(qPrintable(u"sqlite to "_s + TestDatabase::engineName(to)))
            << int(DbEngine::SQLite) << int(to);
    if (TestDatabase::engines().size() > 1)
        QTest::newRow("postgresql to sqlite") << int(DbEngine::PostgreSQL) << int(DbEngine::SQLite);
}

// The source breaks off in the middle of the copy. The copy must fail with a message about the
// source only, and the target must end exactly as it began, with no rows.
void TestBackup::copyCommitsOnlyAWholeRead()
{
    QFETCH(int, from);
    QFETCH(int, to);
    TestDatabase source{DbEngine(from)};
    fill(source.url(), 5000, 1);
    ProgressFn progress;
    bool ended = false;
    if (DbEngine(from) == DbEngine::SQLite) {
        // A long value of a row past the first 2,000 lies in overflow pages; one of them is made to
        // point past the file's end. Counting the rows does not read it, copying them does.
        const QString marker = u"MARK-OVERFLOW-MARK"_s;
        // 6,000 characters of 'a', the marker, then 20,000 of 'b': far more than one page, so the
        // marker lies in an overflow page.
        source.exec(u"UPDATE \"客户资料表\" SET \"客户服务记录\" = ? WHERE tv_id = 3100"_s,
                    {QVariant(QString(6000, u'a') + marker + QString(20000, u'b'))});
        QByteArray bytes = readFile(source.url());
        // The WAL must be empty, so the file read below holds every page.
        QVERIFY(!QFileInfo::exists(source.url() + u"-wal"_s) ||
                QFileInfo(source.url() + u"-wal"_s).size() == 0);
        const qint64 pageSize = sqlitePageSize(bytes.left(100));
        const qsizetype at = bytes.indexOf(marker.toUtf8());
        QVERIFY(pageSize > 0 && at > 0);
        // The start of the page that holds the marker. With 4,096-byte pages and the marker at
        // 1,234,567, the page starts at 301 × 4,096 = 1,232,896.
        const qsizetype page = at / pageSize * pageSize;
        // An overflow page begins with the big-endian number of the next overflow page. 0x7f in
        // its high byte makes that number at least 2,130,706,432, far past the file's end.
        bytes[page] = char(0x7f);
        writeFile(source.url(), bytes);
    } else {
        // At the first progress of 20 percent or more, every other connection to the source
        // database is ended once. That includes the copy's own connection.
        progress = [&](const QString &, int percent, bool &) {
            if (percent >= 20 && !ended) {
                ended = true;
                source.exec(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                            "WHERE datname = current_database() AND pid <> pg_backend_pid()"_s);
            }
        };
    }
    // The target has its tables but no rows. Its checksum is taken before the copy.
    TestDatabase target{DbEngine(to), TestDatabase::Content::TablesOnly};
    const QByteArray before = target.checksum();
    try {
        copyDatabase(source.url(), target.url(), progress);
        QFAIL("copied");
    } catch (const DatabaseError &e) {
        // The message must blame the source (源数据库), not the target (目标数据库), and must not say that
        // nothing was lost (没有丢失).
        QVERIFY2(e.message().contains(u"源数据库"_s) && !e.message().contains(u"目标数据库"_s) &&
                     !e.message().contains(u"没有丢失"_s),
                 qPrintable(e.message()));
    }
    QCOMPARE(scalar(target.url(), u"SELECT count(*) FROM \"客户资料表\""_s).toInt(), 0);
    QCOMPARE(target.checksum(), before);
}

// ------------------------------------------------------------------------- declared sizes

void TestBackup::declaredSizesAreCheckedBeforeWriting_data()
{
    // Each row gives the kind of false declaration, and the words its refusal must contain.
    QTest::addColumn<QString>("lie");
    QTest::addColumn<QString>("said");
    QTest::newRow("zeros declared as 256 MB") << u"zeros"_s << u"不是说明中的数据库"_s;
    QTest::newRow("incremental larger than base and changes") << u"pages"_s << u"比完整备份"_s;
}

// A small archive declaring a huge database is refused before the temporary folder fills up.
void TestBackup::declaredSizesAreCheckedBeforeWriting()
{
    // The archive is small but declares far more data than it can hold. The restore must refuse it
    // while the temporary folder stays under 8 MiB.
    QFETCH(QString, lie);
    QFETCH(QString, said);
    TestDatabase source, target;
    fill(source.url(), 200, 1);
    fill(target.url(), 5, 2);
    QTemporaryDir dir, tmp;
    const QString full = dir.filePath(u"full.bck"_s), inc = dir.filePath(u"inc.bck"_s),
                  forged = dir.filePath(u"forged.bck"_s);
    QVERIFY(backupDatabase(source.url(), full, settings(Level::Fastest)).ok);
    change(source.url(), 2);
    QVERIFY(backupDatabase(source.url(), inc, settings(Level::Fastest, Mode::Incremental)).mode ==
            Mode::Incremental);

    // 4,096 × 65,536 = 268,435,456 bytes (256 MiB) of zeros. The data and database checksums match
    // those zeros, but the pages are not the database the manifest describes. Zeros compress so
    // well that the archive stays under 1 MiB.
    if (lie == u"zeros"_s) {
        Manifest m = readManifest(full);
        m.pageSize = 4096;
        m.pageCount = 65536;
        m.databaseSize = m.pageSize * m.pageCount;
        QByteArray zeros(1 << 20, '\0');
        Checksum all;
        for (qint64 i = 0; i < m.databaseSize; i += zeros.size())
            all.add(zeros.constData(), zeros.size());
        writeArchive(
            forged, m, m.databaseSize,
            [&](ArchiveWriter &a, Checksum &sum) {
                for (qint64 i = 0; i < m.databaseSize; i += zeros.size()) {
                    sum.add(zeros.constData(), zeros.size());
                    a.write(zeros.constData(), zeros.size());
                }
            },
            all.text());
        QVERIFY(QFileInfo(forged).size() < 1 << 20);
    } else {
        // The incremental's page count is raised past the full archive's pages plus 100,000 more.
        // The pages and their checksums stay unchanged, so only the declared size is too large.
        const QHash<QString, QByteArray> members = membersOf(inc);
        Manifest m = Manifest::fromJson(members.value(kManifestMember));
        const Checksums sums = Checksums::fromJson(members.value(kChecksumsMember));
        m.pageCount += readManifest(full).pageCount + 100000;
        m.databaseSize = m.pageSize * m.pageCount;
        const QByteArray data = members.value(m.member);
        writeArchive(
            forged, m, data.size(),
            [&](ArchiveWriter &a, Checksum &sum) {
                sum.add(data.constData(), data.size());
                a.write(data.constData(), data.size());
            },
            sums.database);
    }
    qint64 most = 0;
    RestoreResult r;
    {
        // TMPDIR points at a folder of the test's own while the restore runs, so bytesUnder
        // measures only what the restore writes.
        const test::EnvironmentSetting tmpdir("TMPDIR", QFile::encodeName(tmp.path()));
        r = restoreDatabase(
            target.url(), forged, {lie == u"pages"_s ? full : QString()},
            [&](const QString &, int, bool &) { most = std::max(most, bytesUnder(tmp.path())); });
        most = std::max(most, bytesUnder(tmp.path()));
    }
    QVERIFY(!r.ok && !r.replaced);
    QVERIFY2(r.error.contains(said) && r.error.contains(u"数据库没有改动"_s), qPrintable(r.error));
    // 8 << 20 is 8,388,608 bytes, far below the declared sizes.
    QVERIFY2(most < 8 << 20, qPrintable(QString::number(most)));
}

// ------------------------------------------------------------------------- temporary copies

// What a killed backup or restore left in $TMPDIR and beside the archive is removed by the next
// one; what a living one holds is not; what they make is readable by their owner only.
void TestBackup::temporaryCopiesArePrivateAndLeftOnesRemoved()
{
    // Sets up three leftovers and two living owners, one a process and one a thread of this
    // process. It then runs an incremental backup and a restore, and checks which folders survive
    // and what modes the copies have.
    TestDatabase db;
    fill(db.url(), 300, 1);
    QTemporaryDir tmp, dir;
    // The setting holds for the whole test, so every backup and restore here uses tmp.
    const test::EnvironmentSetting tmpdir("TMPDIR", QFile::encodeName(tmp.path()));

    // Left by processes that are gone: folders in $TMPDIR, a volume beside the archive.
    const QString left = tmp.filePath(u"tavimor-backup-999999-AbC123"_s);
    QVERIFY(QDir().mkpath(left));
    writeFile(left + u"/.owner-lock"_s, {});
    writeFile(left + u"/jiajiao.db"_s, "clear text");
    const QString leftRestore = tmp.filePath(u"tavimor-restore-999998-xYz789"_s);
    QVERIFY(QDir().mkpath(leftRestore));
    writeFile(leftRestore + u"/jiajiao.db"_s, "clear text");
    const QString leftVolume = dir.filePath(u"a.bck.tmp-999997-k3j2"_s);
    writeFile(leftVolume, "half an archive");

    // A living owner in another process, holding its folder's lock.
    QProcess living;
    const QString livingDir = tmp.filePath(u"tavimor-backup-%1-LiVe01"_s);
    living.start(u"sh"_s, {u"-c"_s,
                           u"d=\"$1$$-LiVe01\"; mkdir \"$d\"; exec 9> \"$d/.owner-lock\"; flock 9; "
                           u"exec sleep 60"_s,
                           u"sh"_s, tmp.filePath(u"tavimor-backup-"_s)});
    QVERIFY(living.waitForStarted());
    const QString livingPath = livingDir.arg(living.processId());
    QTRY_VERIFY(QFileInfo::exists(livingPath + u"/.owner-lock"_s));
    // The lock file exists slightly before flock takes it, hence the short wait.
    QTest::qWait(300); // the lock taken

    // A living owner in another thread of this process, holding its folder's lock.
    const QString threadDir =
        tmp.filePath(u"tavimor-restore-%1-ThReAd"_s.arg(QCoreApplication::applicationPid()));
    QVERIFY(QDir().mkpath(threadDir));
    std::atomic<bool> release{false}, locked{false};
    std::thread owner([&] {
        // flock locks belong to the open file, so this lock conflicts with any other open of the
        // same file in this process too.
        const int fd =
            ::open(QFile::encodeName(threadDir + u"/.owner-lock"_s).constData(), O_RDWR | O_CREAT, 0600);
        locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        while (!release)
            QThread::msleep(10);
        ::close(fd);
    });
    QTRY_VERIFY(locked.load());

    // An incremental backup goes through a copy in $TMPDIR: its folder and file, seen meanwhile.
    QVERIFY(backupDatabase(db.url(), dir.filePath(u"full.bck"_s), settings(Level::Fastest)).ok);
    change(db.url(), 2);
    QStringList modes;
    const BackupResult b = backupDatabase(
        db.url(), dir.filePath(u"inc.bck"_s), settings(Level::Fastest, Mode::Incremental),
        [&](const QString &, int, bool &) {
            // At each progress step, every jiajiao.db under tmp that the test did not plant is
            // recorded with its folder's mode and its own mode.
            QDirIterator it(tmp.path(), {u"jiajiao.db"_s}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString f = it.next();
                if (!f.startsWith(threadDir) && !f.startsWith(left) && !f.startsWith(leftRestore))
                    modes << u"%1 %2"_s.arg(int(modeOf(QFileInfo(f).absolutePath()))).arg(int(modeOf(f)));
            }
        });
    QVERIFY2(b.ok && b.mode == Mode::Incremental, qPrintable(b.error));
    QVERIFY(!modes.isEmpty());
    // The folder must be 0700 and the file 0600.
    const QString privateModes = u"%1 %2"_s.arg(int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                                     .arg(int(QFile::ReadOwner | QFile::WriteOwner));
    for (const QString &m : std::as_const(modes))
        QCOMPARE(m, privateModes);

    // The leftovers of dead owners are gone. The folders whose owners still hold their locks
    // remain.
    QVERIFY(!QFileInfo::exists(left));
    QVERIFY(!QFileInfo::exists(leftRestore));
    QVERIFY(!QFileInfo::exists(leftVolume));
    QVERIFY(QFileInfo::exists(livingPath));
    QVERIFY(QFileInfo::exists(threadDir));

    // The restore's copy too; and once the owners are gone, their folders go with the next one.
    release = true;
    // The thread closes its descriptor, which releases the lock, before join returns.
    owner.join();
    QVERIFY(QDir(threadDir).removeRecursively()); // its owner's to remove, and this process lives on
    living.kill();
    living.waitForFinished();
    TestDatabase target{DbEngine::SQLite, TestDatabase::Content::Nothing};
    // The restore's own cleanup must remove the shell's folder now that the shell is killed, and
    // leave no tavimor- entry in tmp.
    const RestoreResult r = restoreDatabase(target.url(), dir.filePath(u"inc.bck"_s));
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(!QFileInfo::exists(livingPath));
    QCOMPARE(
        QDir(tmp.path()).entryList({u"tavimor-*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
}

// ------------------------------------------------------------------------- a server that hangs

void TestBackup::frozenServerEndsTheWork_data()
{
    // The window (after, before) places the freeze in one phase of the work, as each row's name
    // says.
    QTest::addColumn<QString>("work");
    // The server's processes are stopped at the first progress inside (after, before).
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("before");
    QTest::newRow("backup of a server, taking the snapshot") << u"backup"_s << 0 << 45;
    QTest::newRow("copy from a server to sqlite") << u"copy"_s << 0 << 99;
    QTest::newRow("restore into a server, writing the rows") << u"restore"_s << 75 << 99;
}

// A server whose processes stop while its connections stay open answers nothing and closes
// nothing; the work ends after TAVIMOR_SERVER_SILENCE seconds with a message naming the server.
void TestBackup::frozenServerEndsTheWork()
{
    // A cluster of the test's own is started so its server processes can be stopped and resumed.
    // The test is skipped when PostgreSQL binaries are missing.
    QFETCH(QString, work);
    QFETCH(int, after);
    QFETCH(int, before);
    test::OwnCluster cluster;
    if (!cluster.ok())
        QSKIP("no PostgreSQL server binaries to start a cluster of the test's own");
    std::unique_ptr<TestDatabase> server;
    {
        // The server database is created while this setting is in scope, so it lives on the test's
        // own cluster.
        const test::ServerForTestDatabases own(cluster.url());
        server = std::make_unique<TestDatabase>(DbEngine::PostgreSQL);
    }
    // For a copy, the SQLite target must not exist beforehand, so the test can show the copy left
    // none. The other cases use a seeded file.
    TestDatabase file{DbEngine::SQLite,
                      work == u"copy"_s ? TestDatabase::Content::Nothing : TestDatabase::Content::Seeded};
    QTemporaryDir dir;
    const QString archive = dir.filePath(u"nightly.bck"_s);
    if (work == u"restore"_s) {
        // 6,000 students give the restore enough rows to be frozen mid-write. The server holds 20
        // students that must survive.
        fill(file.url(), 6000, 1);
        QVERIFY(backupDatabase(file.url(), archive, settings(Level::Fastest)).ok);
        fill(server->url(), 20, 2);
    } else {
        fill(server->url(), 6000, 1);
    }
    const QStringList serverBefore = dump(server->url());

    constexpr int kSilence = 3;
    // The work gives up after 3 seconds without an answer.
    const test::EnvironmentSetting silence("TAVIMOR_SERVER_SILENCE", QByteArray::number(kSilence));
    // The cluster is resumed even when a check fails and returns from the test early.
    const auto thaw = qScopeGuard([&] { cluster.thaw(); });
    QElapsedTimer sinceFrozen;
    const ProgressFn freeze = [&](const QString &, int percent, bool &) {
        // Freezes at most once, at the first progress inside the window. The clock starts only if
        // the freeze succeeded.
        if (!sinceFrozen.isValid() && percent > after && percent < before && cluster.freeze())
            sinceFrozen.start();
    };
    QString error;
    if (work == u"backup"_s) {
        const BackupResult r = backupDatabase(server->url(), archive, settings(Level::Fastest), freeze);
        QVERIFY(!r.ok && !r.stopped);
        error = r.error;
    } else if (work == u"copy"_s) {
        try {
            copyDatabase(server->url(), file.url(), freeze);
            QFAIL("copied");
        } catch (const DatabaseError &e) {
            error = e.message();
        }
    } else {
        const RestoreResult r = restoreDatabase(server->url(), archive, {}, freeze);
        QVERIFY(!r.ok && !r.replaced);
        error = r.error;
        // The data it was about to replace stays saved, as after any restore that got so far.
        QVERIFY(QFileInfo::exists(r.safetyArchive));
        QVERIFY(QFile::remove(r.safetyArchive));
    }
    const qint64 waited = sinceFrozen.isValid() ? sinceFrozen.elapsed() : -1;
    cluster.thaw();
    qDebug("%s: ended %lld ms after the server froze", qPrintable(work), waited);
    QVERIFY2(waited >= 0, "the server was never frozen");
    // With a 3-second silence, the end must come between 2,000 and 23,000 ms after the freeze. The
    // lower bound allows for the freeze landing late in a wait already under way.
    QVERIFY2(waited >= (kSilence - 1) * 1000 && waited < (kSilence + 20) * 1000,
             qPrintable(QString::number(waited)));
    const QString sentence = u"数据库服务器 %1 在 %2 秒内没有回应（服务器可能停住了、太忙，或者网络不通）。"_s
                                 .arg(DatabaseUrl::parse(server->url()).display())
                                 .arg(kSilence);
    // The message names the server's display address and the timeout, and must never contain the
    // cluster's password.
    QVERIFY2(error.contains(sentence), qPrintable(error));
    QVERIFY2(!error.contains(QString::fromLatin1(test::OwnCluster::kPassword)), qPrintable(error));

    // Nothing changed, nothing left: no archive, no copy, the server's data as it was.
    QCOMPARE(dump(server->url()), serverBefore);
    // A copy creates no target file. A failed restore leaves only its archive. A failed backup
    // leaves nothing at all.
    if (work == u"copy"_s)
        QVERIFY(!QFileInfo::exists(file.url()));
    else
        QCOMPARE(filesIn(dir.path()), work == u"restore"_s ? QStringList{u"nightly.bck"_s} : QStringList());
}

// ------------------------------------------------------------------------- a full disk

void TestBackup::fullDiskSaysSo_data()
{
    // Each engine fills three places with the small disk: the archive, $TMPDIR, and the safety
    // copy. The file size limit is tested on SQLite only.
    QTest::addColumn<int>("engine");
    // What lies on the small file system: the archive a backup writes, $TMPDIR (a backup's
    // snapshot in a file), or the archive a restore reads (the data it replaces is saved beside
    // it). "limit": the archive in a folder of its own, past the largest file the process may write.
    QTest::addColumn<QString>("onIt");
    QTest::addColumn<QString>("reason");
    const QString full = u"磁盘已满"_s;
    for (DbEngine e : TestDatabase::engines()) {
        const QString name = TestDatabase::engineName(e);
        QTest::newRow(qPrintable(name + u": the archive"_s)) << int(e) << u"archive"_s << full;
        QTest::newRow(qPrintable(name + u": the snapshot in $TMPDIR"_s)) << int(e) << u"tmpdir"_s << full;
        QTest::newRow(qPrintable(name + u": the restore's safety copy"_s)) << int(e) << u"safety"_s << full;
    }
    // A server's backup meets the limit with its snapshot already, in the engine's own words.
    QTest::newRow("sqlite: the archive past the file size limit")
        << int(DbEngine::SQLite) << u"limit"_s << u"文件超出了允许的大小"_s;
}

// A disk that fills up under a backup or a restore is named as the reason, and nothing that looks
// like an archive stays.
void TestBackup::fullDiskSaysSo()
{
    // The small disk is 512 KiB. The database holds three times that in random text, so no
    // compression can fit it on the disk.
    QFETCH(int, engine);
    QFETCH(QString, onIt);
    QFETCH(QString, reason);
    constexpr qint64 kDiskBytes = 512 * 1024;
    QTemporaryDir disk, dir, tmp;
    std::optional<SmallFileSystem> small;
    if (onIt != u"limit"_s) {
        // Mounting needs root, so the tmpfs rows are skipped without it. The "limit" row needs no
        // mount and runs anywhere.
        if (::geteuid() != 0)
            QSKIP("mounting the small file system (tmpfs) needs root; CI runs as root");
        small.emplace(disk.path(), kDiskBytes);
        if (small->mountError() == EPERM)
            QSKIP("this machine does not let root mount a tmpfs (no CAP_SYS_ADMIN)");
        QVERIFY2(small->mountError() == 0, std::strerror(small->mountError()));
    }

    // Three times the disk's size, that no compression brings within it.
    TestDatabase db{DbEngine(engine)};
    fill(db.url(), 30, 1);
    addIncompressibleText(db.url(), 30, 3 * kDiskBytes);
    const bool tmpdirOnIt = onIt == u"tmpdir"_s;
    // In the tmpdir row, $TMPDIR is the small disk; otherwise it is a plain temporary folder that
    // the leftovers check looks into.
    const test::EnvironmentSetting tmpdir("TMPDIR", QFile::encodeName(tmpdirOnIt ? disk.path() : tmp.path()));
    QString error;
    // Restoring a small archive over the large database means saving the large one beside the
    // archive, on the small disk. The disk fills before anything is replaced.
    if (onIt == u"safety"_s) {
        // A small archive restored over the large database: the large one must be saved first.
        TestDatabase few;
        fill(few.url(), 20, 2);
        const QString archive = disk.filePath(u"small.bck"_s);
        const BackupResult b = backupDatabase(few.url(), archive, settings(Level::Default));
        QVERIFY2(b.ok, qPrintable(b.error));
        const QByteArray before = db.checksum();
        const RestoreResult r = restoreDatabase(db.url(), archive);
        QVERIFY(!r.ok && !r.replaced && r.safetyArchive.isEmpty());
        QCOMPARE(db.checksum(), before);
        QVERIFY2(r.error.contains(u"数据库没有改动"_s), qPrintable(r.error));
        QCOMPARE(filesIn(disk.path()), QStringList{u"small.bck"_s});
        error = r.error;
    } else {
        const QString archive = tmpdirOnIt ? dir.filePath(u"nightly.bck"_s) : disk.filePath(u"nightly.bck"_s);
        Mode mode = Mode::Full;
        // On SQLite, only an incremental backup uses $TMPDIR, so a full backup is made first in
        // another folder to build on.
        if (tmpdirOnIt && DbEngine(engine) == DbEngine::SQLite) {
            // A full backup of a SQLite file writes no copy; an incremental one does.
            QVERIFY(backupDatabase(db.url(), dir.filePath(u"full.bck"_s), settings(Level::Fastest)).ok);
            change(db.url(), 2);
            mode = Mode::Incremental;
        }
        std::optional<FileSizeLimit> limit;
        if (onIt == u"limit"_s)
            limit.emplace(kDiskBytes);
        const BackupResult r = backupDatabase(db.url(), archive, settings(Level::Fastest, mode));
        // The limit is lifted right after the backup, so the test's own later reads and writes are
        // not limited.
        limit.reset();
        QVERIFY(!r.ok && !r.stopped);
        QVERIFY(!QFileInfo::exists(archive));
        QCOMPARE(filesIn(disk.path()), QStringList());
        error = r.error;
    }
    // The reason is named in the message, never as an unknown errno.
    QVERIFY2(error.contains(reason) && !error.contains(u"Unknown error"_s), qPrintable(error));
    QCOMPARE(leftovers(disk.path()), QStringList());
    QCOMPARE(leftovers(tmp.path()), QStringList());
    QCOMPARE(leftovers(dir.path()), QStringList());
}

// ------------------------------------------------------------------------- the job

void TestBackup::jobRunsOffTheCallingThread()
{
    // The backup runs on a worker thread. The test checks where its signals arrive, that progress
    // rises to 100, that a second start is refused, that a queued stop gives a consistent result,
    // and that a restore follows.
    TestDatabase db;
    fill(db.url(), 2000, 1);
    QTemporaryDir dir;
    BackupJob job;
    QList<int> percents;
    Qt::HANDLE progressThread = nullptr;
    connect(&job, &BackupJob::progress, this, [&](const QString &, int percent) {
        percents << percent;
        progressThread = QThread::currentThreadId();
    });
    // Each request for the next volume is answered yes at once, from this thread.
    connect(&job, &BackupJob::nextVolumeNeeded, this,
            [&](int, const QString &) { job.continueWithNextVolume(true); });
    QSignalSpy volumes(&job, &BackupJob::nextVolumeNeeded);
    QSignalSpy backups(&job, &BackupJob::backupFinished);
    QSignalSpy restores(&job, &BackupJob::restoreFinished);

    // Stored 64 KiB volumes make several volumes, and so several nextVolumeNeeded signals.
    QVERIFY(job.startBackup(db.url(), dir.filePath(u"job.bck"_s),
                            settings(Level::None, Mode::Full, 64 * 1024), true));
    QVERIFY(job.isRunning());
    // A second backup cannot start while one runs.
    QVERIFY(!job.startBackup(db.url(), dir.filePath(u"second.bck"_s), settings(Level::None)));
    QVERIFY(backups.wait(60000));
    QVERIFY(!job.isRunning());
    const auto result = backups.first().first().value<BackupResult>();
    QVERIFY2(result.ok, qPrintable(result.error));
    // One request for each volume after the first.
    QCOMPARE(volumes.size(), result.files.size() - 1);
    QVERIFY(result.files.size() > 2);
    // Progress arrives on the thread that owns the job, not on the worker.
    QCOMPARE(progressThread, QThread::currentThreadId()); // delivered to the job's own thread
    QVERIFY(std::is_sorted(percents.begin(), percents.end()));
    QCOMPARE(percents.last(), 100);

    // Stopped from the calling thread: no archive.
    connect(&job, &BackupJob::progress, &job, &BackupJob::stop);
    QVERIFY(job.startBackup(db.url(), dir.filePath(u"stopped.bck"_s), settings(Level::Maximum)));
    QVERIFY(backups.wait(60000));
    // The stop is queued to this thread; on a busy machine the worker may finish first. Either
    // way the result must say what is on the disk.
    const auto stopped = backups.last().first().value<BackupResult>();
    QCOMPARE(QFileInfo::exists(dir.filePath(u"stopped.bck"_s)), !stopped.stopped);
    QCOMPARE(stopped.ok, !stopped.stopped);
    // Only this stop connection is removed; the progress recorder stays.
    disconnect(&job, &BackupJob::progress, &job, &BackupJob::stop);

    // The database is restored from the first job's complete archive.
    QVERIFY(job.startRestore(db.url(), dir.filePath(u"job.bck"_s)));
    QVERIFY(restores.wait(60000));
    const auto restored = restores.first().first().value<RestoreResult>();
    QVERIFY2(restored.ok, qPrintable(restored.error));
    QVERIFY(restored.cursorsMustBeReopened());
}

// ------------------------------------------------------------------------- the command line

void TestBackup::commandLine_data()
{
    // @db and @dir are replaced by the test database's url and a fresh folder. Exit code 2 marks
    // usage errors and 1 marks failures, as the rows show.
    QTest::addColumn<QStringList>("args"); // @db, @dir
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // on stdout when it succeeds, else on stderr
    QTest::newRow("backup") << QStringList{u"backup"_s, u"@dir/n.bck"_s, u"--database"_s, u"@db"_s} << 0
                            << u"数据备份成功!数据压缩率 = "_s;
    QTest::newRow("backup options") << QStringList{u"backup"_s,  u"@dir/n.bck"_s,    u"--level"_s,
                                                   u"maximum"_s, u"--incremental"_s, u"--title"_s,
                                                   u"夜间"_s,    u"--database"_s,    u"@db"_s}
                                    << 0 << u"已做完整备份"_s;
    QTest::newRow("bad level") << QStringList{u"backup"_s, u"@dir/n.bck"_s, u"--level"_s,
                                              u"best"_s,   u"--database"_s, u"@db"_s}
                               << 2 << u"none、fastest、default、maximum"_s;
    // A backup with no archive path is a usage error.
    QTest::newRow("no archive") << QStringList{u"backup"_s, u"--database"_s, u"@db"_s} << 2 << u"需要"_s;
    // A folder that does not exist is not created for a backup archive.
    QTest::newRow("backup into no folder")
        << QStringList{u"backup"_s, u"@dir/none/n.bck"_s, u"--database"_s, u"@db"_s} << 1
        << u"数据备份失败!"_s;
    QTest::newRow("restore missing") << QStringList{u"restore"_s, u"@dir/missing.bck"_s, u"--database"_s,
                                                    u"@db"_s}
                                     << 1 << u"找不到备份文件"_s;
    QTest::newRow("copy needs both") << QStringList{u"copy"_s, u"--from"_s, u"@db"_s} << 2 << u"--to"_s;
    // Copying a database onto itself is refused.
    QTest::newRow("copy onto itself")
        << QStringList{u"copy"_s, u"--from"_s, u"@db"_s, u"--to"_s, u"@db"_s} << 1 << u"同一个"_s;
}

// Runs the tool with the row's arguments and checks the exit code and the message. The test
// database must be unchanged afterwards, and a failed command must leave the folder empty.
void TestBackup::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    TestDatabase db;
    fill(db.url(), 20, 1);
    const QStringList before = dump(db.url());
    QTemporaryDir dir;
    for (QString &a : args) {
        // The database url is substituted inside each argument, so it can also form part of a
        // longer one.
        a.replace(u"@db"_s, db.url());
        a.replace(u"@dir"_s, dir.path());
    }
    const Run r = runProgram(tool(), args);
    QCOMPARE(r.exitCode, exitCode);
    // A successful command reports on stdout; a failing one reports on stderr.
    QVERIFY2((exitCode == 0 ? r.out : r.err).contains(message), qPrintable(r.out + r.err));
    QCOMPARE(dump(db.url()), before);
    if (exitCode != 0)
        QVERIFY(filesIn(dir.path()).isEmpty());
}

int main(int argc, char *argv[])
{
    // The writer variable is read first: when it is set, this process is the other program started
    // by backupWhileAnotherProgramWrites, and it runs no tests.
    const QByteArray writer = qgetenv("TAVIMOR_BACKUP_TEST_WRITER");
    // The application object is made in both cases, since the database code runs in both.
    QCoreApplication app(argc, argv);
    if (!writer.isEmpty())
        return writerMain(QString::fromUtf8(writer));
    TestBackup test;
    // QtTest receives the command line, so test functions and rows can be picked by name.
    return QTest::qExec(&test, argc, argv);
}

#include "test_backup.moc"
