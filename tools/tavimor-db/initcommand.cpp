// tavimor-db init: a new database with the fifteen tables and the seed rows.
#include "commands.h"
#include "databaseurl.h"
#include "opening.h"
#include "dbinit.h"
#include "errors.h"
#include "schema.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace tavimor::cli {

namespace {

// Terminal settings to put back if the user interrupts while echo is off.
termios g_savedTerminal;
// Set to 1 only while echo is off, so the signal handler restores the terminal only when there is
// something to restore.
volatile std::sig_atomic_t g_echoOff = 0;

// Puts the saved terminal settings back if echo is off, then resets the signal to its default
// action and raises it again. The process then ends the way the signal normally ends it.
extern "C" void restoreTerminalAndExit(int sig)
{
    if (g_echoOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTerminal);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Reads bytes until a newline or EOF and decodes them as UTF-8. It returns false only when EOF
// comes before any byte, so an empty line still returns true with an empty string. A trailing \r
// is dropped, so CRLF input gives the same text.
bool readLine(QString &line)
{
    QByteArray bytes;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        bytes.append(char(c));
    if (c == EOF && bytes.isEmpty())
        return false;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromUtf8(bytes);
    return true;
}

// Reads one line from the terminal without echoing it.
QString askHidden(const QString &prompt)
{
    // The prompt goes to stderr so stdout carries only results.
    err() << prompt << Qt::flush;
    termios t;
    tcgetattr(STDIN_FILENO, &t);
    // A copy is kept before echo is cleared. Both the normal restore below and the signal handler
    // put this copy back.
    g_savedTerminal = t;
    t.c_lflag &= ~tcflag_t(ECHO);
    // The flag and the handlers are in place before echo is switched off. An interrupt at any
    // point while echo is off therefore restores the terminal.
    g_echoOff = 1;
    const auto oldInt = std::signal(SIGINT, restoreTerminalAndExit);
    const auto oldTerm = std::signal(SIGTERM, restoreTerminalAndExit);
    // TCSAFLUSH also discards input typed before the prompt, so earlier keystrokes do not end up
    // in the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &t);
    QString line;
    const bool ok = readLine(line);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    g_echoOff = 0;
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    // Echo was off, so the user's Enter left no newline; this ends the prompt line.
    err() << u'\n' << Qt::flush;
    if (!ok)
        throw DatabaseError(u"没有读到密码，数据库没有建立。"_s);
    return line;
}

// The super user's password: asked twice on a terminal; from a pipe, the first line.
QString askPassword()
{
    // Input that is not a terminal gives a single line with no confirmation. A closed, empty pipe
    // is an error, but an empty line is accepted.
    if (!isatty(STDIN_FILENO)) {
        QString line;
        if (!readLine(line))
            throw DatabaseError(u"没有给出超级管理员的密码：请用 --admin-password-file 指定密码文件，"
                                "或在终端上运行以便输入。"_s);
        return line;
    }
    // Each attempt asks twice. Three mismatched pairs end the command without creating the
    // database.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString first = askHidden(u"请输入超级管理员的密码："_s);
        const QString second = askHidden(u"请再输入一次："_s);
        if (first == second)
            return first;
        err() << u"两次输入的密码不一致，请重新输入。\n"_s << Qt::flush;
    }
    throw DatabaseError(u"三次输入的密码都不一致，数据库没有建立。"_s);
}

// The first line of a file (a password kept out of the command line and the shell's history).
QString passwordFromFile(const QString &path)
{
    // Only the first line is used, with every trailing \n and \r stripped. An empty file gives an
    // empty password, which runInit only warns about.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(u"无法读取密码文件 %1：%2。数据库没有建立。"_s.arg(path, f.errorString()));
    QByteArray line = f.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Refuses an existing database before the password is asked.
void refuseExisting(const QString &url)
{
    // For SQLite, the existing file is enough to refuse. For other engines, the database is opened
    // in Inspect mode and refused only if this system's tables are already there.
    const DatabaseUrl parsed = DatabaseUrl::parse(url);
    if (parsed.engine == Engine::SQLite) {
        if (QFileInfo::exists(parsed.path))
            throw DatabaseError(u"%1 已经存在。init 只建立新的数据库，不会改动已有的文件；"
                                "如要重新建立，请先把它移走。"_s.arg(parsed.display()));
        return;
    }
    const QString conn = u"tavimor-db-check-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool present = false;
    // The check connection is closed both when hasSchema or the open throws and when it succeeds.
    try {
        present = hasSchema(openDatabase(url, conn, OpenMode::Inspect));
    } catch (...) {
        closeDatabase(conn);
        throw;
    }
    closeDatabase(conn);
    if (present)
        throw DatabaseError(u"数据库 %1 中已经有本系统的数据表。init 不会改动已有的数据库。"_s.arg(parsed.display()));
}

int runInit(const Options &options)
{
    const QString url = options.databaseUrl();
    // The database is checked before any password is read, so the user is not asked to type a
    // password for a database that would be refused.
    refuseExisting(url);
    QString password;
    // Priority order: password file first, then --admin-password, then a prompt or stdin.
    if (options.has(u"admin-password-file"_s))
        password = passwordFromFile(options.value(u"admin-password-file"_s));
    else if (options.has(u"admin-password"_s))
        password = options.value(u"admin-password"_s);
    else
        password = askPassword();
    // An empty password is allowed; it only triggers the warning.
    if (password.isEmpty())
        err() << u"警告：超级管理员的密码是空的，任何人都能以超级管理员登录。请登录后尽快设置密码。\n"_s << Qt::flush;

    initDatabase(url, password);
    out() << u"已建立数据库 %1：15 张数据表和初始数据，超级管理员“%2”。\n"_s.arg(DatabaseUrl::parse(url).display(),
                                                                                     kSuperUser);
    return Success;
}

} // namespace

const Command &initCommand()
{
    static const Command command{
        {u"init"_s,
         u"建立新的数据库。\n\n建立 15 张数据表，写入计数器、公司信息、超级管理员和各个选择列表的初始数据。\n"
         "已经存在的数据库不会被改动。没有给出 --admin-password 时在终端上询问密码。"_s,
         {{u"database"_s, u"URL"_s, u"要建立的数据库"_s},
          {u"admin-password"_s, u"密码"_s, u"超级管理员的密码（进程列表里不显示）"_s},
          {u"admin-password-file"_s, u"文件"_s, u"从文件的第一行读取超级管理员的密码"_s}}},
        runInit};
    return command;
}

} // namespace tavimor::cli
