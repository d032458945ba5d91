// The built programs as a user meets them on a terminal: usage and version, the program without a
// desktop, the database tool's overview and its runs without Qt's warnings, the screenshot tool
// leaving the database it is given alone.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace
{

struct Result {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestPrograms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void usageAndVersion_data();
    void usageAndVersion();
    void noDesktop_data();
    void noDesktop();
    void overviewLinesWhole();
    void noQtWarnings_data();
    void noQtWarnings();
    void screenshotsOnACopy();

private:
    // Runs a built program; `environment` sets (a value) or removes (a null value) variables.
    Result run(const QString &program, const QStringList &args,
               const QHash<QString, QString> &environment = {}) const;
    QString tool(const QString &name) const { return m_bin + u'/' + name; }
    void makeDatabase(const QString &path, bool withPeople) const;

    QString m_bin;
    QTemporaryDir m_home;
};

void TestPrograms::initTestCase()
{
    m_bin = qEnvironmentVariable("TAVIMOR_BIN_DIR");
    QVERIFY2(!m_bin.isEmpty(), "TAVIMOR_BIN_DIR is not set");
    for (const QString &name : {u"tavimor"_s, u"tavimor-db"_s, u"tavimor-shots"_s})
        QVERIFY2(QFileInfo(tool(name)).isExecutable(), qPrintable(tool(name)));
    QVERIFY(m_home.isValid());
}

Result TestPrograms::run(const QString &program, const QStringList &args,
                         const QHash<QString, QString> &environment) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nothing may ever fall back on the user's real database.
    env.remove(u"TAVIMOR_DATABASE"_s);
    env.insert(u"XDG_DATA_HOME"_s, m_home.path());
    env.insert(u"HOME"_s, m_home.path());
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(300'000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    Result r;
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = r.crashed ? -1 : p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TestPrograms::makeDatabase(const QString &path, bool withPeople) const
{
    Result r = run(tool(u"tavimor-db"_s), {u"init"_s, u"--database"_s, path, u"--admin-password"_s, u"pw"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    if (!withPeople)
        return;
    r = run(tool(u"tavimor-db"_s),
            {u"demo"_s, u"--database"_s, path, u"--students"_s, u"12"_s, u"--teachers"_s, u"8"_s,
             u"--records"_s, u"12"_s, u"--seed"_s, u"5"_s, u"--today"_s, u"2026-03-09"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
}

// ------------------------------------------------------------------------------ usage and version

void TestPrograms::usageAndVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("pattern"); // the whole of standard output
    const QString version = QRegularExpression::escape(QStringLiteral(TAVIMOR_VERSION));
    QTest::newRow("tavimor --version")
        << u"tavimor"_s << QStringList{u"--version"_s} << u"tavimor "_s + version + u"\n"_s;
    QTest::newRow("tavimor-db --version")
        << u"tavimor-db"_s << QStringList{u"--version"_s} << u"tavimor-db "_s + version + u"\n"_s;
    QTest::newRow("tavimor --help") << u"tavimor"_s << QStringList{u"--help"_s}
                                    << u"用法：tavimor .*--database .*--help-file .*--version .*--help .*"_s;
    QTest::newRow("tavimor-db --help") << u"tavimor-db"_s << QStringList{u"--help"_s}
                                       << u"用法：tavimor-db <命令> .*tavimor-db --version\n.*verify .*"_s;
}

// Both answer on a terminal without a display, with exit status 0 and nothing on standard error.
void TestPrograms::usageAndVersion()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, pattern);
    const Result r = run(tool(program), args,
                         {{u"DISPLAY"_s, {}}, {u"WAYLAND_DISPLAY"_s, {}}, {u"QT_QPA_PLATFORM"_s, {}}});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    const QRegularExpression whole(u"\\A"_s + pattern + u"\\z"_s,
                                   QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(whole.match(r.out).hasMatch(), qPrintable(r.out));
}

// ------------------------------------------------------------------------------ without a desktop

void TestPrograms::noDesktop_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("exitCode");
    const QString none;
    // A wrong option shows how far the program went: refused (2) once the window system is up.
    QTest::newRow("no display at all") << none << none << none << 1;
    QTest::newRow("X11 asked for, none there") << none << none << u"xcb"_s << 1;
    QTest::newRow("Wayland asked for, none there") << none << none << u"wayland"_s << 1;
    QTest::newRow("Wayland or X11, neither there") << none << none << u"wayland;xcb"_s << 1;
    QTest::newRow("X11 display that does not answer") << u":87"_s << none << u"xcb"_s << 1;
    QTest::newRow("drawing offscreen") << none << none << u"offscreen"_s << 2;
}

void TestPrograms::noDesktop()
{
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    QFETCH(int, exitCode);
    const Result r = run(tool(u"tavimor"_s), {u"--no-such-option"_s},
                         {{u"DISPLAY"_s, display},
                          {u"WAYLAND_DISPLAY"_s, wayland},
                          {u"WAYLAND_SOCKET"_s, {}},
                          {u"QT_QPA_PLATFORM"_s, platform}});
    QVERIFY2(!r.crashed, qPrintable(r.err));
    QCOMPARE(r.exitCode, exitCode);
    const bool toldNoDesktop = r.err.contains(u"需要在图形桌面里运行"_s);
    QVERIFY2(toldNoDesktop == (exitCode == 1), qPrintable(r.err));
    if (exitCode == 2)
        QVERIFY2(r.err.contains(u"无法识别的参数：--no-such-option"_s), qPrintable(r.err));
}

// ------------------------------------------------------------------------------ the tool's overview

// Every command has one line in the overview, its name apart from its summary's first sentence,
// which is whole (the same as the command's own usage begins with).
void TestPrograms::overviewLinesWhole()
{
    const Result r = run(tool(u"tavimor-db"_s), {u"--help"_s});
    QCOMPARE(r.exitCode, 0);
    const QString commands = r.out.section(u"命令：\n"_s, 1).section(u"\n\n"_s, 0, 0);
    const QStringList lines = commands.split(u'\n');
    QVERIFY2(lines.size() >= 19, qPrintable(r.out));
    static const QRegularExpression line(uR"(^  ([a-z]+) +([^ ].*。)$)"_s);
    for (const QString &text : lines) {
        const QRegularExpressionMatch m = line.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(u"not a whole line: "_s + text));
        const Result own = run(tool(u"tavimor-db"_s), {m.captured(1), u"--help"_s});
        QCOMPARE(own.exitCode, 0);
        const QString summary = own.out.section(u"\n\n"_s, 1, 1).remove(u'\n');
        QVERIFY2(summary.startsWith(m.captured(2)), qPrintable(m.captured(2) + u" | "_s + summary));
    }
}

// ------------------------------------------------------------------------------ Qt's warnings

void TestPrograms::noQtWarnings_data()
{
    QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR: @unset, @open (0755), @missing, @own (0700)
    QTest::addColumn<bool>("squatted");   // someone else's folder under the tool's own name
    for (const QString &runtime : {u"@unset"_s, u"@open"_s, u"@missing"_s, u"@own"_s})
        QTest::addRow("%s", qPrintable(runtime.mid(1))) << runtime << false;
    QTest::newRow("unset, the tool's own name taken") << u"@unset"_s << true;
}

// The commands that draw text (a report, the printed week) and those that do not: nothing on
// standard error, whatever the session's runtime folder is.
void TestPrograms::noQtWarnings()
{
    QFETCH(QString, runtime);
    QFETCH(bool, squatted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tmp = dir.filePath(u"tmp"_s);
    QVERIFY(QDir().mkpath(tmp));
    if (squatted) {
        const QString taken = tmp + u"/tavimor-runtime-"_s + QString::number(geteuid());
        QVERIFY(QDir().mkpath(taken));
        QVERIFY(::chmod(QFile::encodeName(taken).constData(), 0755) == 0);
    }
    QString runtimeDir;
    if (runtime == u"@open"_s || runtime == u"@own"_s) {
        runtimeDir = dir.filePath(u"run"_s);
        QVERIFY(QDir().mkpath(runtimeDir));
        QVERIFY(::chmod(QFile::encodeName(runtimeDir).constData(), runtime == u"@open"_s ? 0755 : 0700) == 0);
    } else if (runtime == u"@missing"_s) {
        runtimeDir = dir.filePath(u"no/such/folder"_s);
    }
    const QString db = dir.filePath(u"j.db"_s);
    makeDatabase(db, true);
    const QHash<QString, QString> env{{u"XDG_RUNTIME_DIR"_s, runtimeDir},
                                      {u"TMPDIR"_s, tmp},
                                      {u"QT_QPA_PLATFORM"_s, {}},
                                      {u"DISPLAY"_s, {}}};
    const QList<QStringList> commands{
        {u"verify"_s},
        {u"report"_s, u"student-sheet"_s, u"--out"_s, dir.filePath(u"sheet.pdf"_s)},
        {u"report"_s, u"teacher-contacts"_s, u"--out"_s, dir.filePath(u"contacts.pdf"_s)},
        {u"timetable"_s, u"--all"_s, u"--week"_s, u"2026-03-09"_s, u"--out"_s, dir.filePath(u"week.pdf"_s)},
        {u"history"_s, u"--student"_s, u"1"_s},
        {u"balances"_s},
        {u"backup"_s, dir.filePath(u"j.bck"_s)},
    };
    for (const QStringList &command : commands) {
        const Result r = run(tool(u"tavimor-db"_s), command + QStringList{u"--database"_s, db}, env);
        QVERIFY2(r.exitCode == 0, qPrintable(command.join(u' ') + u": "_s + r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(command.join(u' ') + u": "_s + r.err));
    }
}

// ------------------------------------------------------------------------------ the screenshot tool

// The tool saves changes while it pictures the windows; the database it is given stays as it was,
// and the pictures (the backup dialog naming the database as asked) are written.
void TestPrograms::screenshotsOnACopy()
{
    const Result help = run(tool(u"tavimor-shots"_s), {u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.contains(u"--database"_s) && help.out.contains(u"copy"_s), qPrintable(help.out));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString db = dir.filePath(u"j.db"_s);
    makeDatabase(db, true);
    // The file as a closed database: everything written back into it.
    const QByteArray before = fileHash(db);
    const QStringList besideBefore = QDir(dir.path()).entryList(QDir::Files);
    const QString shots = dir.filePath(u"shots"_s);
    const Result r = run(tool(u"tavimor-shots"_s),
                         {u"--database"_s, db, u"--password"_s, u"pw"_s, u"--out"_s, shots,
                          u"--show-database-as"_s, u"/home/user/jiajiao.db"_s},
                         {{u"QT_QPA_PLATFORM"_s, u"offscreen"_s}});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(fileHash(db), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), besideBefore); // no journal, no WAL left
    for (const QString &picture :
         {u"main_students"_s, u"editstu_view"_s, u"edittea_view"_s, u"history"_s, u"backup"_s})
        QVERIFY2(QImage(shots + u'/' + picture + u".png"_s).width() > 100, qPrintable(picture));
    const QString history =
        run(tool(u"tavimor-db"_s), {u"history"_s, u"--student"_s, u"5"_s, u"--database"_s, db}).out;
    QVERIFY2(!history.contains(u"天河区体育西路12号"_s), qPrintable(history));
}

QTEST_GUILESS_MAIN(TestPrograms)
#include "test_programs.moc"
