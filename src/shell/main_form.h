#pragma once

#include <QMainWindow>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace tavimor {

class CommandRegistry;
class DataLink;
class DBGrid;
class HelpLoader;
class TableCursor;
class Tabout_form;
class Tlogin_form;
class TDM;
struct RegisterSide;

// The main window: the two registers, the commands in front of every dialog, the status bar.
class Tmain_form : public QMainWindow
{
    Q_OBJECT
public:
    enum class Register { None, Students, Teachers };

    // The entries served by other subsystems run the commands registered under their names.
    Tmain_form(TDM &dm, CommandRegistry &commands, const Tlogin_form &login, QWidget *parent = nullptr);
    void setAboutBox(Tabout_form *about) { m_about = about; }

    // The entries bound to registered commands by their object names, and the commands the main
    // window runs by name.
    static QStringList commandEntries();
    static QStringList namedCommands();
    ~Tmain_form() override;

    // Which page shows: the student register, the teacher register or the start page.
    Register showingRegister() const { return m_showing; }

    // The permission check of the current user; shows the refusal itself when it does not hold.
    bool haspermission(const QString &column, const QString &refusal = QString());
    // The flag alone, read from the stored row now (no message).
    bool permissionFlag(const QString &user, const QString &column) const;
    // The flag of the row with that key (the logged-in user's row, whatever its name is now).
    bool permissionFlagOfRow(qint64 key, const QString &column) const;
    // The current user (chosen at login).
    QString currentUser() const;


    // --- toolbar
    QToolBar *ToolBar1;
    QToolButton *ToolButton6, *ToolButton8, *add_button, *del_button, *modify_button, *view_button, *quanbu_button,
        *print_button, *query_button, *teachrecord_button, *close_button;
    // --- menus
    QMenuBar *MainMenu1;
    QMenu *N1, *N2, *N8, *N11, *N23, *N35;
    QAction *stu_menuitem, *tea_menuitem, *N21, *N22, *N25, *N26, *N24, *N28, *N6, *N7, *N36, *N37, *N38, *N39, *N9,
        *restoreAction, *N15, *N30, *N31, *N32, *N12, *N13, *N18, *N19;
    QMenu *print_popmenu;
    QAction *N4, *N5, *N10, *N40;
    QMenu *PopupMenu1;
    QAction *N3, *N43, *N44, *N47, *N46;
    // --- pages
    QStackedWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;
    DBGrid *DBGrid1, *DBGrid2;
    QLabel *startTitle, *startProduct;
    // --- status bar
    QStatusBar *StatusBar1;
    QLabel *panel0, *panel1;
    // --- own data links, for the record count
    DataLink *stu_ds, *tea_ds;

    // --- the main window's own commands
    void toggleStudentRegister(); // "&S学生信息", Ctrl+S
    void toggleTeacherRegister(); // "&T老师信息", Ctrl+T
    void addRecord();             // "&A增加": the showing register's editor in add mode
    void deleteRecord();          // "&D删除"
    void changeRecord();          // "&M修改"
    void viewRecord();            // "&V查看", double-click on a grid
    void showAllRecords();        // "&Q全部": the search filter off
    void search();                // "&F查询": the showing register's search
    void openTeachingRecords();   // "&T授课记录": the records of the current student / teacher
    void showHelpTopics();        // "帮助主题"
    // F1: the help at a window's page (see HelpTopics), over that window.
    void showHelpPage(QWidget *window, const QString &page);
    void openOnlineHelp();        // "在线帮助"
    void showAbout();             // "关于"
    void closeProgram();          // "&C退出", Ctrl+E: asks first
    void showStudentCount();
    void showTeacherCount();

    // The maker's web address (online help).
    static const QString kMakerUrl;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void FormShow();
    void buildMenus();
    void buildToolBar();
    void buildPages();
    void buildStatusBar();
    void buildInformationMenu();
    void buildSearchMenu();
    void buildSettingsMenus();
    void buildPopupMenus();
    void buildRegisterPage(QWidget *&page, DBGrid *&grid, const QString &pageName, const QString &gridName,
                           DataLink *link);
    void buildStartPage();
    // An entry with its own handler, or (handler null) bound to the command of its name.
    QAction *menuItem(QMenu *menu, const QString &name, const QString &caption, void (Tmain_form::*handler)(),
                      const QKeySequence &shortcut = {});
    QToolButton *toolButton(const QString &name, const QString &caption, const QString &icon,
                            void (Tmain_form::*handler)());
    void connectCommand(QObject *sender, void (Tmain_form::*handler)());
    void showRegister(Register r);
    void toggleRegister(Register r);
    // The showing register's side of the record commands; nullptr on the start page.
    const RegisterSide *showingSide() const;
    void setRegisterCommandsEnabled(bool on);

    TDM &m_dm;
    CommandRegistry &m_commands;
    const Tlogin_form &m_login;
    Tabout_form *m_about = nullptr;
    Register m_showing = Register::None;
    bool m_firstShow = true;
    std::unique_ptr<HelpLoader> m_help;
};

} // namespace tavimor
