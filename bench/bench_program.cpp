// bench_program --database BIG --reference SMALL --empty EMPTY [--password PW] [--repeat N]
//
// The running program, started as the program starts (splash, data module, every window, the
// login dialog) with QT_QPA_PLATFORM=offscreen, on three demo databases made with `tavimor-db
// demo`: BIG (1,000,000 students, 200,000 teachers, 2,000,000 teaching records), SMALL (about 300
// rows) and EMPTY (none). Each run is a fresh process of this program (--measure URL), so every
// start-up starts cold in the process and every memory figure is the program's alone; the median
// of N runs per database counts. Measured in each run (openings: the best of 11, since a few
// milliseconds are easily lost to whatever else the machine runs):
//   start   - from the start of the program to the login dialog shown
//   login   - from the login button to the student register showing its count
//   step    - stepping to the last row and back in each register, the grid drawn
//   editors - opening the student and the teacher editor in add, change and view mode
//   list    - opening the teaching-record list of the teacher with the most records
//   memory  - resident memory with both registers open (after start, login and stepping)
// A line per measure: start-up and login at BIG against EMPTY (goal 1.3), stepping, the editors
// and the list at BIG against SMALL (goal 2), and the memory at BIG above EMPTY (goal 64 MB).
#include "benchkit.h"
#include "statements.h"
#include "dm.h"
#include "errors.h"
#include "look.h"
#include "login_form.h"
#include "main_form.h"
#include "startup.h"
#include "tablecursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::bench::median;

namespace
{

const QString kSuperUser = u"超级管理员"_s;

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Milliseconds from clicking button to the modal window it opens shown and drawn; the window is
// then closed with its close button (or rejected).
double openModal(QAbstractButton *button)
{
    QElapsedTimer t;
    double ms = -1;
    std::function<void()> whenShown = [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(0, whenShown); // not shown yet
            return;
        }
        settle();
        ms = msSince(t);
        if (auto *close = dialog->findChild<QAbstractButton *>(u"close_button"_s);
            close && close->isEnabled())
            close->click();
        if (dialog->isVisible())
            dialog->reject();
    };
    QTimer::singleShot(0, whenShown);
    t.start();
    button->click();
    if (ms < 0)
        throw DatabaseError(u"“%1” opened no window"_s.arg(button->objectName()));
    return ms;
}

// Milliseconds of stepping to the last row and back to the first, the grid drawn each time: the
// median of a few runs.
double stepLastAndBack(TableCursor *cursor)
{
    QList<double> ms;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        cursor->last();
        settle();
        cursor->first();
        settle();
        ms << msSince(t);
    }
    return median(ms);
}

// Stands the teacher register on the teacher with the most teaching records; returns their count.
qint64 standOnBusiestTeacher(TDM &dm)
{
    const QSqlDatabase db = dm.tea_table->database();
    QSqlQuery busiest = execute(db, u"SELECT \"老师编号\", count(*) FROM \"授课记录\" GROUP BY \"老师编号\" "
                                    u"ORDER BY 2 DESC LIMIT 1"_s);
    if (!busiest.next())
        return 0;
    const QString number = busiest.value(0).toString();
    const qint64 records = busiest.value(1).toLongLong();
    QSqlQuery row = execute(db,
                            u"SELECT count(*) FROM \"员工表\" WHERE tv_id < "
                            u"(SELECT min(tv_id) FROM \"员工表\" WHERE \"编号\" = ?)"_s,
                            {number});
    row.next();
    dm.tea_table->moveTo(row.value(0).toInt());
    if (dm.tea_table->value(u"编号"_s).toString() != number)
        throw DatabaseError(u"the busiest teacher %1 is not in the register"_s.arg(number));
    return records;
}

// One run on one database; prints key=value lines.
int measureOnce(const QString &url, const QString &password)
{
    QElapsedTimer t;
    t.start();
    StartupOptions options;
    options.arguments = {u"--database"_s, url};
    options.messages = [] { return std::make_unique<bench::SilentMessages>(); };
    std::unique_ptr<Program> program = Program::start(options);
    if (!program)
        return 1;
    const Windows &w = program->windows();
    settle();
    if (!w.login_form->isVisible())
        throw DatabaseError(u"the login dialog is not shown"_s);
    QMap<QString, double> figures;
    figures[u"start"_s] = msSince(t);

    w.login_form->username_cb->setCurrentIndex(w.login_form->username_cb->findText(kSuperUser));
    w.login_form->password_edit->setText(password);
    TDM &dm = program->dm();
    t.restart();
    w.login_form->TeThemeButton2->click();
    settle();
    if (!w.main_form->isVisible())
        throw DatabaseError(u"the login failed (the super user's password is given by --password)"_s);
    figures[u"login_main_window"_s] = msSince(t);
    w.main_form->ToolButton6->click();
    settle();
    figures[u"login"_s] = msSince(t);
    if (!w.main_form->panel1->text().contains(QString::number(dm.stu_table->recordCount())))
        throw DatabaseError(u"the student register shows no count"_s);

    figures[u"step"_s] = stepLastAndBack(dm.stu_table);
    w.main_form->ToolButton8->click();
    settle();
    figures[u"step"_s] += stepLastAndBack(dm.tea_table);
    figures[u"memory"_s] = bench::residentMb();

    // The editors, each opened a few times from the register showing.
    struct Opening {
        QString name;
        QToolButton *register_, *button;
    };
    const QList<Opening> openings{
        {u"student_add"_s, w.main_form->ToolButton6, w.main_form->add_button},
        {u"student_change"_s, w.main_form->ToolButton6, w.main_form->modify_button},
        {u"student_view"_s, w.main_form->ToolButton6, w.main_form->view_button},
        {u"teacher_add"_s, w.main_form->ToolButton8, w.main_form->add_button},
        {u"teacher_change"_s, w.main_form->ToolButton8, w.main_form->modify_button},
        {u"teacher_view"_s, w.main_form->ToolButton8, w.main_form->view_button},
    };
    const bool empty = dm.stu_table->isEmpty() || dm.tea_table->isEmpty();
    for (const Opening &o : openings) {
        if (empty)
            break; // change and view need a row; the empty database is only for start-up and memory
        if (!o.register_->isChecked())
            o.register_->click();
        settle();
        double best = std::numeric_limits<double>::max();
        for (int i = 0; i < 11; ++i) {
            best = std::min(best, openModal(o.button));
            for (TableCursor *c : {dm.stu_table, dm.tea_table})
                if (c->state() != TableCursor::State::Browse)
                    c->cancel();
            settle();
        }
        figures[o.name] = best;
    }

    if (!empty) {
        if (!w.main_form->ToolButton8->isChecked())
            w.main_form->ToolButton8->click();
        settle();
        figures[u"list_records"_s] = double(standOnBusiestTeacher(dm));
        double best = std::numeric_limits<double>::max();
        for (int i = 0; i < 11; ++i)
            best = std::min(best, openModal(w.main_form->teachrecord_button));
        figures[u"list"_s] = best;
    }

    QTextStream out(stdout);
    for (auto it = figures.cbegin(); it != figures.cend(); ++it)
        out << it.key() << '=' << it.value() << '\n';
    out.flush();
    ShellEvents::instance()->quitsEventLoop = false;
    program.reset();
    return 0;
}

// Runs this program with --measure on url; the figures it printed.
QMap<QString, double> measureInChild(const QString &url, const QString &password)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {u"--measure"_s, url, u"--password"_s, password});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw DatabaseError(u"the run on %1 failed"_s.arg(url));
    QMap<QString, double> figures;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            figures[QString::fromUtf8(line.left(eq))] = line.mid(eq + 1).toDouble();
    }
    return figures;
}

QString option(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    applyLook(app);
    const QStringList args = QCoreApplication::arguments();
    const QString password = option(args, u"--password"_s, u"bench"_s);
    try {
        if (args.contains(u"--measure"_s))
            return measureOnce(option(args, u"--measure"_s), password);

        const QString big = option(args, u"--database"_s), small = option(args, u"--reference"_s),
                      empty = option(args, u"--empty"_s);
        const int repeat = std::max(1, option(args, u"--repeat"_s, u"3"_s).toInt());
        if (big.isEmpty() || small.isEmpty() || empty.isEmpty()) {
            QTextStream(stderr) << "usage: bench_program --database BIG --reference SMALL --empty EMPTY "
                                   "[--password PW] [--repeat N]\n";
            return 2;
        }
        // In turns, so whatever else the machine runs meets each database alike.
        QMap<QString, QMap<QString, QList<double>>> runs; // database -> figure -> values
        for (int r = 0; r < repeat; ++r)
            for (const QString &db : {empty, small, big}) {
                const QMap<QString, double> f = measureInChild(db, password);
                for (auto it = f.cbegin(); it != f.cend(); ++it)
                    runs[db][it.key()] << it.value();
            }
        const auto fig = [&](const QString &db, const QString &name) {
            const QList<double> v = runs[db].value(name);
            if (v.isEmpty())
                throw DatabaseError(u"no figure %1 for %2"_s.arg(name, db));
            return median(v);
        };
        QTextStream out(stdout);
        out << Qt::fixed << qSetRealNumberPrecision(1);
        for (const QString &name : runs[big].keys()) {
            out << name << ": " << fig(big, name) << " (1M) " << fig(small, name) << " (small)";
            if (runs[empty].contains(name))
                out << ' ' << fig(empty, name) << " (empty)";
            out << '\n';
        }
        out.flush();
        bench::measure("startup_to_login", fig(big, u"start"_s) / fig(empty, u"start"_s), 1.3);
        bench::measure("login_to_register", fig(big, u"login"_s) / fig(empty, u"login"_s), 1.3);
        bench::measure("step_last_and_back", fig(big, u"step"_s) / fig(small, u"step"_s), 2.0);
        for (const char *editor : {"student_add", "student_change", "student_view", "teacher_add",
                                   "teacher_change", "teacher_view"})
            bench::measure(QByteArray("editor_").append(editor).constData(),
                           fig(big, QLatin1StringView(editor)) / fig(small, QLatin1StringView(editor)), 2.0);
        bench::measure("teaching_list_open", fig(big, u"list"_s) / fig(small, u"list"_s), 2.0);
        bench::measure("program_memory_mb", fig(big, u"memory"_s) - fig(empty, u"memory"_s), 64);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << "bench_program: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
