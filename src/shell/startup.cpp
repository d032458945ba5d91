/*
 * Starts the program in a fixed order: resources, an optional splash, the application name, then
 * the data module with the registers opened later. If the data module throws, the error is
 * reported and nothing is returned. Otherwise every window is created and wired, the commands are
 * registered against those windows, an application-wide F1 filter is installed and the login
 * dialog is shown. Program owns the data module, the command registry and every window, and tears
 * them down in the reverse order. ShellEvents is one shared object whose signal announces the
 * program's end before endProgram optionally leaves the event loop.
 */
#include "startup.h"

#include "about_form.h"
#include "account_form.h"
#include "admincommands.h"
#include "backup_form.h"
#include "backupcommands.h"
#include "command.h"
#include "commandregistry.h"
#include "databaseurl.h"
#include "dbgrid.h"
#include "dm.h"
#include "editstu_form.h"
#include "edittea_form.h"
#include "editteachrecord_form.h"
#include "errors.h"
#include "exportcommands.h"
#include "flash_form.h"
#include "helptopics.h"
#include "history_form.h"
#include "historycommands.h"
#include "lessoncommands.h"
#include "login_form.h"
#include "lookuplist_form.h"
#include "main_form.h"
#include "match_form.h"
#include "matchingcommands.h"
#include "moneycommands.h"
#include "moneysummary_form.h"
#include "qtmessages.h"
#include "reportcommands.h"
#include "searchcommands.h"
#include "selectcourse_form.h"
#include "selectduixiang_form.h"
#include "selecttime_form.h"
#include "setcompany_form.h"
#include "studentcommands.h"
#include "stuquery_form.h"
#include "supplydemand_form.h"
#include "teachercommands.h"
#include "teachingcommands.h"
#include "teachrecord_form.h"
#include "teaquery_form.h"
#include "terms_form.h"
#include "timetable_form.h"
#include "users_forms.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

// The shell's pictures live in the static UI library; register them before the splash needs them.
static void initShellResources()
{
    // Kept in a global function outside the namespace, because Q_INIT_RESOURCE declares a function
    // that must be reachable at global scope.
    Q_INIT_RESOURCE(shell);
}

namespace tavimor {

ShellEvents *ShellEvents::instance()
{
    // A function-local static: built on the first call and shared by every later caller for the
    // rest of the run.
    static ShellEvents events;
    return &events;
}

void endProgram(int code)
{
    // The signal is always emitted, so listeners see the code; the event loop is left only when
    // quitsEventLoop is set.
    emit ShellEvents::instance()->programEnded(code);
    if (ShellEvents::instance()->quitsEventLoop)
        QCoreApplication::exit(code);
}

std::unique_ptr<Program> Program::start(const StartupOptions &options)
{
    // A factory, not one object: each call yields a new service, from options.messages when set,
    // else a QtMessages.
    auto makeMessages = [&]() -> std::unique_ptr<MessageService> {
        if (options.messages)
            return options.messages();
        return std::make_unique<QtMessages>();
    };

    initShellResources();

    // 1. The splash, painted at once.
    std::unique_ptr<Tflash_form> splash;
    if (options.showSplash) {
        splash = std::make_unique<Tflash_form>();
        splash->showAndPaint();
    }

    // 2. The application title.
    QCoreApplication::setApplicationName(u"Tavimor"_s);

    // 3. The data module.
    std::unique_ptr<TDM> dm;
    try {
        QStringList args = options.arguments;
        // The registers are read at login: the login dialog comes as fast on a million rows as on none.
        dm = std::make_unique<TDM>(resolveDatabaseUrl(args), makeMessages(), nullptr, TDM::Registers::OpenLater);
    } catch (const DatabaseError &e) {
        // The splash is destroyed before the error box appears; the caller must handle the nullptr
        // that follows.
        splash.reset();
        // A new message service, because the one made for the data module went into the
        // constructor that failed.
        makeMessages()->errorReport(e.message());
        return nullptr;
    }

    // 4. Every window, in its creation order, and the commands behind the main window's entries.
    std::unique_ptr<Program> program(new Program(std::move(dm)));
    // Windows come before commands: registerCommands dereferences the window pointers that
    // createWindows fills.
    program->createWindows();
    program->registerCommands();
    Tmain_form *main = program->m_windows.main_form;
    MessageService *messages = program->m_dm->Message1;
    // F1 requests run through runCommand with the data module's message service, so a failure in
    // opening help is handled like one in any other command.
    program->m_helpKey = std::make_unique<HelpKey>(
        [main, messages](QWidget *window, const QString &page) {
            runCommand(messages, [&] { main->showHelpPage(window, page); });
        },
        nullptr);
    // Installed on the whole application, so F1 is seen in every window; the destructor resets it
    // before any window goes.
    qApp->installEventFilter(program->m_helpKey.get());

    // 5. The splash goes; the event loop shows the login dialog first.
    splash.reset();
    // Only the login dialog is shown here; it was given the main window in createWindows.
    program->m_windows.login_form->show();
    return program;
}

// m_commands is built from m_dm->Message1, so m_dm must be declared before m_commands or it is
// still empty here.
Program::Program(std::unique_ptr<TDM> dm)
    : m_dm(std::move(dm)), m_commands(std::make_unique<CommandRegistry>(m_dm->Message1))
{
}

Program::~Program()
{
    // F1 first (it opens the help through the main window), then the windows, the last created
    // first; then the data module.
    m_helpKey.reset();
    // Popping one at a time destroys the windows newest first: moneysummary_form goes first and
    // login_form last.
    while (!m_created.empty())
        m_created.pop_back();
    // Clears the raw pointers into the windows just destroyed.
    m_windows = {};
    // The registry goes before the data module, since it was given the data module's message
    // service.
    m_commands.reset();
    m_dm.reset();
}

// Builds the window, keeps the owning pointer in m_created and stores the raw pointer in the named
// slot; both refer to the same window.
template <class T, class... Args>
T *Program::create(T *&slot, Args &&...args)
{
    auto window = std::make_unique<T>(std::forward<Args>(args)...);
    slot = window.get();
    m_created.push_back(std::move(window));
    return slot;
}

void Program::createWindows()
{
    TDM &dm = *m_dm;
    Windows &w = m_windows;
    // The login dialog comes first because the main window's constructor takes a reference to it.
    create(w.login_form, dm);
    create(w.main_form, dm, *m_commands, *w.login_form);
    create(w.editstu_form, dm);
    create(w.teachrecord_form, dm);
    create(w.editteachrecord_form, dm);
    create(w.edittea_form, dm);
    create(w.selecttime_form, dm);
    create(w.selectduixiang_form, dm);
    create(w.selectcourse_form, dm);
    create(w.stuquery_form, dm);
    create(w.teaquery_form, dm);
    create(w.about_form);
    create(w.setenv_form, dm, lookupMember(u"setenv_form"_s));
    create(w.backup_form, dm);
    create(w.setteagrade_form, dm, lookupMember(u"setteagrade_form"_s));
    create(w.setstugrade_form, dm, lookupMember(u"setstugrade_form"_s));
    create(w.setzhichen_form, dm, lookupMember(u"setzhichen_form"_s));
    create(w.setsubject_form, dm, lookupMember(u"setsubject_form"_s));
    create(w.setusers_form, dm);
    create(w.quanxian_form, dm);
    create(w.setsuperuser_form, dm);
    create(w.setcompany_form, dm);
    create(w.tuiguangyuan_form, dm, lookupMember(u"tuiguangyuan_form"_s));
    create(w.guwen_form, dm, lookupMember(u"guwen_form"_s));
    create(w.aboutus_form, dm);
    create(w.match_form, dm);
    create(w.supplydemand_form, dm);
    create(w.history_form, dm);
    create(w.timetable_form, dm);
    create(w.account_form, dm);
    create(w.terms_form, dm);
    create(w.moneysummary_form, dm);

    // What each window opens or shows.
    w.login_form->setMainWindow(w.main_form);
    w.main_form->setAboutBox(w.about_form);
    w.about_form->setCentredOver(w.main_form);
    w.backup_form->setCentredOver(w.main_form);
    w.editstu_form->setChoices(w.selectcourse_form, w.selecttime_form);
    w.edittea_form->setChoices(w.selectcourse_form, w.selectduixiang_form, w.selecttime_form);
    w.stuquery_form->setChoices(w.selectcourse_form, w.selecttime_form);
    w.teaquery_form->setChoices(w.selectcourse_form, w.selectduixiang_form, w.selecttime_form);
    w.setusers_form->setEditors(w.quanxian_form, w.setsuperuser_form);
    w.teachrecord_form->setEditor(w.editteachrecord_form);
    w.editteachrecord_form->setChoices(w.selecttime_form);
}

void Program::registerCommands()
{
    CommandRegistry &commands = *m_commands;
    Tmain_form *main = m_windows.main_form;
    // Permission checks made through the registry go to the main window, which shows the refusal
    // itself.
    commands.setPermissionCheck(
        [main](const QString &column, const QString &refusal) { return main->haspermission(column, refusal); });
    registerStudentCommands(commands, *m_dm, *m_windows.editstu_form);
    registerTeacherCommands(commands, *m_dm, *m_windows.edittea_form);
    registerSearchCommands(commands, *m_windows.stuquery_form, *m_windows.teaquery_form);
    // Read on each call, so commands follow whichever register is showing at that moment; the
    // start page maps to None.
    const TeachingSideSource teachingSide = [main] {
        switch (main->showingRegister()) {
        case Tmain_form::Register::Students:
            return TeachingSide::Students;
        case Tmain_form::Register::Teachers:
            return TeachingSide::Teachers;
        case Tmain_form::Register::None:
            // With no default branch, every enumerator must be listed for the switch to cover them
            // all; None falls through to the return after it.
            break;
        }
        return TeachingSide::None;
    };
    registerTeachingCommands(commands, *m_dm, *m_windows.teachrecord_form, *m_windows.editteachrecord_form,
                             teachingSide);
    const Windows &w = m_windows;
    registerAdminCommands(commands, *m_dm,
                          {{w.setenv_form, w.setteagrade_form, w.setstugrade_form, w.setzhichen_form, w.setsubject_form,
                            w.tuiguangyuan_form, w.guwen_form},
                           w.setusers_form,
                           w.setcompany_form,
                           w.aboutus_form});
    registerMatchingCommands(commands, *m_dm, *m_windows.match_form, *m_windows.teachrecord_form,
                             teachingSide);
    registerSupplyDemandCommand(commands, *m_windows.supplydemand_form);
    registerSpreadsheetCommands(commands, *m_dm, teachingSide, m_windows.main_form);
    addRecordListExport(commands, *m_dm, teachingSide, *m_windows.teachrecord_form->DBGrid1);
    registerHistoryCommands(commands, *m_dm, *m_windows.history_form, teachingSide);
    addRecordListHistory(commands, *m_dm, *m_windows.history_form, teachingSide, *m_windows.teachrecord_form->DBGrid1);
    registerLessonCommands(commands, *m_dm, *m_windows.timetable_form, teachingSide,
                           *m_windows.teachrecord_form);
    registerMoneyCommands(commands, *m_dm,
                          {m_windows.account_form, m_windows.terms_form, m_windows.moneysummary_form},
                          teachingSide, *m_windows.teachrecord_form);
    registerReportCommands(commands, *m_dm, m_windows.main_form);
    registerBackupCommands(commands, *m_dm, *m_windows.backup_form, m_windows.main_form);
    commands.check();
}

// Each created window's object name, in creation order.
QStringList Program::createdWindows() const
{
    QStringList names;
    for (const std::unique_ptr<QWidget> &w : m_created)
        names << w->objectName();
    return names;
}

} // namespace tavimor
