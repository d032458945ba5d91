// Renders the program's windows over a copy of a database to PNG files, without a display:
//   tavimor-shots --database URL --password P --out DIR [--show-database-as PATH]
// Used for the screenshots of the help pages and to look at windows during development.
#include "about_form.h"
#include "backup.h"
#include "backup_form.h"
#include "databaseurl.h"
#include "dbcontrols.h"
#include "dm.h"
#include "editstu_form.h"
#include "edittea_form.h"
#include "errors.h"
#include "filterexpression.h"
#include "flash_form.h"
#include "history.h"
#include "history_form.h"
#include "lessons.h"
#include "login_form.h"
#include "look.h"
#include "lookuplist_form.h"
#include "main_form.h"
#include "selectcourse_form.h"
#include "selectduixiang_form.h"
#include "selecttime_form.h"
#include "setcompany_form.h"
#include "startup.h"
#include "statements.h"
#include "tablecursor.h"
#include "teachrecord_form.h"
#include "timetable_form.h"
#include "users_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;

static QString g_out;

// No box is shown while the pictures are taken: what would be shown goes to the terminal, and
// every question is answered No.
class PrintedMessages : public MessageService
{
public:
    void information(const QString &text) override { print(text); }
    int messageBox(const QString &text, Kind, Buttons) override { return print(text); }
    int plainBox(const QString &text, const QString &, Kind, Buttons) override { return print(text); }
    void errorReport(const QString &text) override { print(text); }

private:
    static int print(const QString &text)
    {
        QTextStream(stderr) << text << '\n';
        return No;
    }
};

// Offscreen windows have no frame. The help pages name windows by their titles, so a window that
// has a title bar on screen gets a plain drawn one; frameless windows (splash, about box, the
// pop-ups) are pictured as they are.
constexpr int kBorder = 1;
constexpr int kTitleBar = 24;
const QColor kFrameColour(0x3c, 0x5a, 0x78);

static bool hasTitleBar(const QWidget *w)
{
    return !w->windowFlags().testFlag(Qt::FramelessWindowHint) && !w->windowTitle().isEmpty();
}

static QImage picture(QWidget *w)
{
    QApplication::processEvents();
    const QImage inside = w->grab().toImage();
    if (!hasTitleBar(w))
        return inside;
    QImage framed(inside.width() + 2 * kBorder, inside.height() + kTitleBar + kBorder, QImage::Format_RGB32);
    framed.fill(kFrameColour);
    QPainter p(&framed);
    p.drawImage(kBorder, kTitleBar, inside);
    QFont bold = w->font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 0, framed.width() - 16, kTitleBar), Qt::AlignVCenter | Qt::AlignLeft,
               w->windowTitle());
    return framed;
}

// A pop-up where it shows: centred over the window that opened it, with a shadow.
static QImage over(QWidget *window, QWidget *popup)
{
    QImage img = picture(window);
    const QImage top = picture(popup);
    const QPoint origin = hasTitleBar(window) ? QPoint(kBorder, kTitleBar) : QPoint();
    QRect r(QPoint(), top.size());
    r.moveCenter(origin + window->rect().center());
    QPainter p(&img);
    p.fillRect(r.translated(4, 4), QColor(0, 0, 0, 70));
    p.drawImage(r.topLeft(), top);
    return img;
}

static void save(const QImage &img, const QString &name)
{
    const QString file = g_out + u'/' + name + u".png"_s;
    if (!img.save(file))
        QTextStream(stderr) << "cannot write " << file << '\n';
    else
        QTextStream(stdout) << file << '\n';
}

static void save(QWidget *w, const QString &name)
{
    save(picture(w), name);
}

static void choose(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text));
    if (box->currentIndex() < 0)
        box->setEditText(text);
}

// The administration's windows: the seven lookup lists, the users with the permission editor (a
// user's rights) and the super user's dialog, the company dialog and the about-us window.
static void shootAdministration(const Windows &w, TDM *dm)
{
    for (LookupListDialog *list : {w.setenv_form, w.setteagrade_form, w.setstugrade_form, w.setzhichen_form,
                                   w.setsubject_form, w.tuiguangyuan_form, w.guwen_form}) {
        list->show();
        save(list, list->objectName().chopped(5));
        list->hide();
    }
    w.setusers_form->show();
    save(w.setusers_form, u"setusers"_s);
    // A new user with a clerk's rights (the super user's rights are never edited here).
    dm->user_table->append();
    w.quanxian_form->prepareForAdd();
    w.quanxian_form->panel->DBEdit1->setText(u"王老师"_s);
    for (const QString &box : {u"DBCheckBox1"_s, u"DBCheckBox3"_s, u"DBCheckBox13"_s, u"DBCheckBox6"_s,
                               u"DBCheckBox8"_s, u"DBCheckBox19"_s, u"DBCheckBox21"_s})
        w.quanxian_form->findChild<DBCheckBox *>(box)->setChecked(true);
    w.quanxian_form->show();
    save(w.quanxian_form, u"quanxian"_s);
    w.quanxian_form->hide(); // drops the new row
    w.setsuperuser_form->show();
    save(w.setsuperuser_form, u"setsuperuser"_s);
    w.setsuperuser_form->hide();
    w.setusers_form->hide();
    w.setcompany_form->show();
    save(w.setcompany_form, u"setcompany"_s);
    w.setcompany_form->hide();
    w.aboutus_form->show();
    save(w.aboutus_form, u"aboutus"_s);
    w.aboutus_form->hide();
}

// "课程表" of the whole agency in the busiest week of the last year of teaching records; the
// week's first lesson recorded as held and its last as cancelled by the student.
static void shootTimetable(const Windows &w, TDM *dm)
{
    using namespace tavimor::lessons;
    const QSqlDatabase db = dm->jiajiao_adoc();
    QSqlQuery last = execute(db, u"SELECT MAX(\"首次时间\") FROM \"授课记录\""_s);
    if (!last.next() || !last.value(0).toDate().isValid())
        return;
    const QDate end = weekStart(last.value(0).toDate());
    QDate week = end;
    qsizetype most = -1;
    for (QDate monday = end.addDays(-7 * 52); monday <= end; monday = monday.addDays(7)) {
        const qsizetype n = timetable(db, Scope::all(), monday, monday.addDays(6)).lessons.size();
        if (n > most) {
            most = n;
            week = monday;
        }
    }
    const QList<Lesson> lessons = timetable(db, Scope::all(), week, week.addDays(6)).lessons;
    const QString user = historyUser(TDM::kConnectionName);
    if (lessons.size() >= 2) {
        const Lesson &held = lessons.first(), &off = lessons.last();
        recordLesson(db, user,
                     {LessonChange::Kind::Held, held.record.recordId, held.plannedDate, held.plannedStart});
        recordLesson(db, user,
                     {LessonChange::Kind::Cancel,
                      off.record.recordId,
                      off.plannedDate,
                      off.plannedStart,
                      {},
                      {},
                      {},
                      u"学生"_s});
    }
    w.timetable_form->resize(980, 700);
    w.timetable_form->prepare(Scope::all(), week);
    w.timetable_form->show();
    save(w.timetable_form, u"timetable"_s);
    w.timetable_form->hide();
}

// The backup dialog with an archive chosen, naming the database as the user
// knows it (`shownDatabase`) rather than by the copy the pictures are taken over.
static void shootBackup(const Windows &w, const QString &shownDatabase)
{
    Tbackup_form *form = w.backup_form;
    // The archive in the user's home folder (the one above a default database's hidden folders).
    const QString folder = shownDatabase.contains(u"/.local/"_s) ? shownDatabase.section(u"/.local/"_s, 0, 0)
                                                                 : QFileInfo(shownDatabase).absolutePath();
    form->setFileChooser([folder]() -> QString {
        return folder + u"/jiajiao-"_s + QDate::currentDate().toString(u"yyyyMMdd"_s) + u".bck"_s;
    });
    form->show();
    form->dbsource_listbox->clear();
    form->dbsource_listbox->addItem(shownDatabase);
    form->chooseArchiveFile();
    save(form, u"backup"_s);
    form->hide();
}

static const char kUsage[] =
    "Usage: tavimor-shots --database URL [--password P] [--out DIR] [--show-database-as PATH]\n"
    "Renders the program's windows to PNG files in DIR (default: the current folder), logged in as\n"
    "the super user with password P (default: admin). The windows work on a copy of the database\n"
    "made first in a temporary folder (some pictures save changes): the database given is only read.\n"
    "The backup dialog names the database PATH (default: URL as given). Needs no display.\n";

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            QTextStream(stdout) << kUsage;
            return 0;
        }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    applyLook(app);
    QStringList args = app.arguments().mid(1);
    QString password = u"admin"_s;
    QString shownDatabase;
    g_out = u"."_s;
    for (qsizetype i = 0; i < args.size();) {
        const QString option = args.at(i);
        if (option != u"--out"_s && option != u"--password"_s && option != u"--show-database-as"_s) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) {
            QTextStream(stderr) << option << " needs a value\n" << kUsage;
            return 2;
        }
        const QString value = args.takeAt(i + 1);
        args.removeAt(i);
        (option == u"--out"_s ? g_out : option == u"--password"_s ? password : shownDatabase) = value;
    }
    QString source;
    try {
        source = resolveDatabaseUrl(args);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << e.message() << '\n';
        return 2;
    }
    if (!args.isEmpty()) {
        QTextStream(stderr) << "unknown arguments: " << args.join(u' ') << '\n' << kUsage;
        return 2;
    }
    if (shownDatabase.isEmpty())
        shownDatabase = DatabaseUrl::redact(source);
    QDir().mkpath(g_out);

    // The pictures change what they show (a student saved, lessons recorded): never in the
    // database given.
    QTemporaryDir work;
    const QString copy = work.filePath(u"jiajiao.db"_s);
    try {
        if (!work.isValid())
            throw DatabaseError(u"cannot make a temporary folder"_s);
        backup::copyDatabase(source, copy);
    } catch (const DatabaseError &e) {
        QTextStream(stderr) << "cannot copy the database: " << e.message() << '\n';
        return 1;
    }

    Tflash_form splash;
    splash.show();
    save(&splash, u"splash"_s);
    splash.hide();

    StartupOptions o;
    o.arguments = {u"--database"_s, copy};
    o.showSplash = false;
    o.messages = [] { return std::make_unique<PrintedMessages>(); };
    std::unique_ptr<Program> program = Program::start(o);
    if (!program)
        return 1;
    const Windows &w = program->windows();
    Tlogin_form *login_form = w.login_form;
    Tmain_form *main_form = w.main_form;
    Teditstu_form *editstu_form = w.editstu_form;
    Tedittea_form *edittea_form = w.edittea_form;
    Tselectcourse_form *selectcourse_form = w.selectcourse_form;
    Tselecttime_form *selecttime_form = w.selecttime_form;
    Tselectduixiang_form *selectduixiang_form = w.selectduixiang_form;
    Tabout_form *about_form = w.about_form;
    TDM *dm = &program->dm();
    save(login_form, u"login"_s);

    choose(login_form->username_cb, kSuperUser);
    login_form->password_edit->setText(password);
    save(login_form, u"login_filled"_s);
    login_form->logIn();
    if (!main_form->isVisible()) {
        QTextStream(stderr) << "login failed\n";
        return 1;
    }
    // Not maximized: a window of a size that fits a help page without scaling.
    main_form->showNormal();
    main_form->resize(796, 540);
    save(main_form, u"main_start"_s);
    main_form->toggleStudentRegister();
    dm->stu_table->moveTo(2);
    save(main_form, u"main_students"_s);
    main_form->toggleTeacherRegister();
    save(main_form, u"main_teachers"_s);

    about_form->show();
    save(about_form, u"about"_s);
    about_form->hide();

    // Both editors in their three modes, over the register they edit.
    auto modes = [](QDialog *editor, TableCursor *cursor, const QString &name, auto prepareAdd,
                    auto prepareChange, auto prepareView) {
        cursor->insert();
        prepareAdd();
        editor->show();
        save(editor, name + u"_add"_s);
        editor->hide();
        cursor->cancel();
        cursor->edit();
        prepareChange();
        editor->show();
        save(editor, name + u"_change"_s);
        editor->hide();
        cursor->cancel();
        prepareView();
        editor->show();
        save(editor, name + u"_view"_s);
        editor->hide();
    };
    main_form->toggleStudentRegister();
    modes(
        editstu_form, dm->stu_table, u"editstu"_s, [=] { editstu_form->prepareForAdd(); },
        [=] { editstu_form->prepareForChange(); }, [=] { editstu_form->prepareForView(); });
    main_form->toggleTeacherRegister();
    modes(
        edittea_form, dm->tea_table, u"edittea"_s, [=] { edittea_form->prepareForAdd(); },
        [=] { edittea_form->prepareForChange(); }, [=] { edittea_form->prepareForView(); });

    // The teacher editor with its family panel open, on a teacher with three family members;
    // the panel is closed again afterwards (its state carries over to the next showing).
    dm->tea_table->moveTo(4);
    dm->tea_table->edit();
    edittea_form->prepareForChange();
    edittea_form->show();
    edittea_form->chengyuan_button->click();
    save(edittea_form, u"edittea_family"_s);
    edittea_form->chengyuan_button->click();
    edittea_form->hide();
    dm->tea_table->cancel();

    // The pop-ups with a choice made, alone and over the editor that opens them.
    selectcourse_form->prepareFor(0, nullptr);
    selectcourse_form->show();
    choose(selectcourse_form->course_cb, u"数学"_s);
    save(selectcourse_form, u"selectcourse"_s);
    selectcourse_form->hide();
    selecttime_form->show();
    choose(selecttime_form->day_cb, u"星期六"_s);
    choose(selecttime_form->begin_cb, u"上午8：00"_s);
    choose(selecttime_form->end_cb, u"上午10：00"_s);
    save(selecttime_form, u"selecttime"_s);
    main_form->toggleStudentRegister();
    dm->stu_table->edit();
    editstu_form->prepareForChange();
    editstu_form->show();
    save(over(editstu_form, selecttime_form), u"editstu_selecttime"_s);
    editstu_form->hide();
    dm->stu_table->cancel();
    selecttime_form->hide();
    selectduixiang_form->prepareFor(0, nullptr);
    selectduixiang_form->show();
    choose(selectduixiang_form->duixiang_dbcb, u"高中生"_s);
    save(selectduixiang_form, u"selectduixiang"_s);
    selectduixiang_form->hide();

    // The change history of a student saved three times by the logged-in user.
    dm->stu_table->moveTo(5);
    const QList<QStringList> saves{{u"手机号码"_s, u"13912345678"_s, u"家庭住址"_s, u"天河区体育西路12号"_s},
                                   {u"辅导科目"_s, u"语文 英语"_s},
                                   {u"辅导科目"_s, u"语文 英语 美术"_s}};
    for (const QStringList &save : saves) {
        dm->stu_table->edit();
        for (qsizetype i = 0; i + 1 < save.size(); i += 2)
            dm->stu_table->setValue(save.at(i), save.at(i + 1));
        dm->stu_table->post();
    }
    w.history_form->prepareFor(*dm->stu_table);
    w.history_form->show();
    save(w.history_form, u"history"_s);
    w.history_form->hide();

    // The teaching records of a student who has two or more, with the buttons the subsystems add
    // after the list's own (the list filtered as the main window's command filters it).
    {
        QSqlQuery q =
            execute(dm->jiajiao_adoc(), u"SELECT \"学生编号\" FROM \"授课记录\" GROUP BY \"学生编号\" "
                                        "HAVING count(*) >= 2 ORDER BY count(*) DESC, \"学生编号\""_s);
        TableCursor *records = dm->teachrecord_table;
        records->setFilter(u"学生编号="_s +
                           FilterExpression::quoted(q.next() ? q.value(0).toString() : QString()));
        records->setFiltered(true);
        if (!records->isOpen())
            records->open();
    }
    w.teachrecord_form->show();
    save(w.teachrecord_form, u"teachrecord"_s);
    w.teachrecord_form->hide();

    shootAdministration(w, dm);
    shootTimetable(w, dm);
    shootBackup(w, shownDatabase);

    program.reset();
    return 0;
}
