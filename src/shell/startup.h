#pragma once

#include "messages.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tavimor {

class CommandRegistry;
class LookupListDialog;
class TDM;
class Tabout_form;
class Taboutus_form;
class Teditstu_form;
class Tedittea_form;
class Thistory_form;
class Teditteachrecord_form;
class Tbackup_form;
class Tlogin_form;
class Tmatch_form;
class Tsupplydemand_form;
class Tmain_form;
class Tselectcourse_form;
class Tselectduixiang_form;
class Tselecttime_form;
class Tquanxian_form;
class Tsetcompany_form;
class Tsetsuperuser_form;
class Tsetusers_form;
class Tstuquery_form;
class Tteaquery_form;
class Tteachrecord_form;
class Ttimetable_form;
class Taccount_form;
class Tterms_form;
class Tmoneysummary_form;

struct StartupOptions {
    QStringList arguments; // the command line (without the program name is fine)
    // Makes the message service (the Qt boxes by default; tests pass a scripted one).
    std::function<std::unique_ptr<MessageService>()> messages;
    bool showSplash = true;
};

// Every window of the run, created once at start-up in this order and living until the end.
struct Windows {
    Tlogin_form *login_form = nullptr;
    Tmain_form *main_form = nullptr;
    Teditstu_form *editstu_form = nullptr;
    Tteachrecord_form *teachrecord_form = nullptr;
    Teditteachrecord_form *editteachrecord_form = nullptr;
    Tedittea_form *edittea_form = nullptr;
    Tselecttime_form *selecttime_form = nullptr;
    Tselectduixiang_form *selectduixiang_form = nullptr;
    Tselectcourse_form *selectcourse_form = nullptr;
    Tstuquery_form *stuquery_form = nullptr;
    Tteaquery_form *teaquery_form = nullptr;
    Tabout_form *about_form = nullptr;
    LookupListDialog *setenv_form = nullptr;
    LookupListDialog *setteagrade_form = nullptr;
    LookupListDialog *setstugrade_form = nullptr;
    LookupListDialog *setzhichen_form = nullptr;
    LookupListDialog *setsubject_form = nullptr;
    Tsetusers_form *setusers_form = nullptr;
    Tquanxian_form *quanxian_form = nullptr;
    Tsetsuperuser_form *setsuperuser_form = nullptr;
    Tsetcompany_form *setcompany_form = nullptr;
    LookupListDialog *tuiguangyuan_form = nullptr;
    LookupListDialog *guwen_form = nullptr;
    Taboutus_form *aboutus_form = nullptr;
    Tbackup_form *backup_form = nullptr;
    Tmatch_form *match_form = nullptr;
    Tsupplydemand_form *supplydemand_form = nullptr;
    Thistory_form *history_form = nullptr;
    Ttimetable_form *timetable_form = nullptr;
    Taccount_form *account_form = nullptr;
    Tterms_form *terms_form = nullptr;
    Tmoneysummary_form *moneysummary_form = nullptr;
};

// The running program: the data module, every window and the commands. Start-up makes it; its
// end closes the windows first, then the data module (which closes the database).
class Program
{
public:
    // Start-up: splash shown and painted, application title, the data module, every window in its
    // creation order, the subsystems' commands bound to the main window's entries, splash
    // destroyed; then the login dialog is shown. When the database cannot be opened the engine's
    // message is shown in the plain error box, no window but the splash has opened, and nullptr
    // comes back.
    static std::unique_ptr<Program> start(const StartupOptions &options);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    TDM &dm() const { return *m_dm; }
    CommandRegistry &commands() const { return *m_commands; }
    const Windows &windows() const { return m_windows; }
    // The object names of the windows in the order start-up created them.
    QStringList createdWindows() const;

private:
    explicit Program(std::unique_ptr<TDM> dm);
    template <class T, class... Args>
    T *create(T *&slot, Args &&...args);
    void createWindows();
    void registerCommands();

    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<CommandRegistry> m_commands;
    Windows m_windows;
    std::vector<std::unique_ptr<QWidget>> m_created; // in creation order
    std::unique_ptr<QObject> m_helpKey;              // F1 in every window
};

// Ends the run with the exit code (the event loop returns it); observers learn of it first.
void endProgram(int code);

// Application-wide notifications of the shell.
class ShellEvents : public QObject
{
    Q_OBJECT
public:
    static ShellEvents *instance();
    // Whether ending the program leaves the event loop (tests that drive the windows turn it off,
    // since a request to leave would also end every later modal loop of the test run).
    bool quitsEventLoop = true;
signals:
    void programEnded(int code);
};

} // namespace tavimor
