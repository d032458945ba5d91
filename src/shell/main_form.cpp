/*
 * The program's main window, shown after a successful login. It builds the menus, a toolbar, a
 * stack of three pages (the student register, the teacher register and a start page) and a
 * two-panel status bar. Entries with a handler here run it through runCommand with the data
 * module's message service; entries without one are handed to the command registry. m_showing
 * records which register is on screen: the record commands act on the registry's RegisterSide for
 * that register, and the editing ones first check a permission flag of the logged-in user's row.
 * The registers are opened on the first showing only.
 */
#include "main_form.h"
#include "userrights.h"

#include "about_form.h"
#include "command.h"
#include "commandids.h"
#include "commandregistry.h"
#include "datalink.h"
#include "dbgrid.h"
#include "dm.h"
#include "filterexpression.h"
#include "helploader.h"
#include "login_form.h"
#include "look.h"
#include "schema.h"
#include "startup.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

// Opened by openOnlineHelp in the system's browser.
const QString Tmain_form::kMakerUrl = u"https://vantrel.example/"_s;

namespace {
const QString kNoPermission = u"对不起,您没有此权限!"_s;
} // namespace

// Each name here is the object name of one menu entry that is built with no handler and so goes to
// m_commands.bind; there are 31, one for each such entry.
QStringList Tmain_form::commandEntries()
{
    using namespace command;
    return {courseList,
            titleList,
            studentGradeList,
            teacherGradeList,
            majorList,
            studentSheetMenu,
            teacherSheetMenu,
            teacherContactsMenu,
            studentAddressesMenu,
            backup,
            companyDetails,
            users,
            promoterList,
            adviserList,
            aboutUs,
            studentSheet,
            teacherSheet,
            teacherContacts,
            studentAddresses,
            restore,
            matchingMenu,
            matchingPopup,
            supplyDemand,
            exportMenu,
            exportPopup,
            historyPopup,
            timetableMenu,
            timetablePopup,
            lessonClashes,
            accountPopup,
            moneySummary};
}

// Commands this window runs by name rather than through an entry: search runs the first two,
// openTeachingRecords the third. The constructor has the registry expect each of them.
QStringList Tmain_form::namedCommands()
{
    return {command::searchStudents, command::searchTeachers, command::openTeachingRecords};
}

Tmain_form::Tmain_form(TDM &dm, CommandRegistry &commands, const Tlogin_form &login, QWidget *parent)
    : QMainWindow(parent), m_dm(dm), m_commands(commands), m_login(login), m_help(std::make_unique<HelpLoader>())
{
    setObjectName(u"main_form"_s);
    setFont(songFont(9));
    setWindowIcon(QIcon(u":/shell/app.svg"_s));
    resize(1024, 700);

    // Help messages go through the same message service as the window's commands.
    m_help->setMessages(dm.Message1);
    // The menus must be built before the toolbar: print_button takes print_popmenu, which
    // buildPopupMenus creates, as its drop-down.
    buildMenus();
    buildToolBar();
    buildPages();
    buildStatusBar();
    for (const QString &name : namedCommands())
        m_commands.expect(name);

    // This window's own links on the two tables, apart from the data module's links the grids use;
    // each data change rewrites the record count in panel1.
    stu_ds = new DataLink(dm.stu_table, this);
    stu_ds->setObjectName(u"stu_ds"_s);
    tea_ds = new DataLink(dm.tea_table, this);
    tea_ds->setObjectName(u"tea_ds"_s);
    connect(stu_ds, &DataLink::dataChange, this, &Tmain_form::showStudentCount);
    connect(tea_ds, &DataLink::dataChange, this, &Tmain_form::showTeacherCount);
}

Tmain_form::~Tmain_form() = default;

// ----------------------------------------------------------------------------------- building

void Tmain_form::connectCommand(QObject *sender, void (Tmain_form::*handler)())
{
    // Only actions and tool buttons are wired; any other sender is left unconnected. The handler
    // runs inside runCommand, so what it raises is reported through Message1.
    if (auto *a = qobject_cast<QAction *>(sender))
        connect(a, &QAction::triggered, this, [this, handler] { runCommand(m_dm.Message1, [&] { (this->*handler)(); }); });
    else if (auto *b = qobject_cast<QToolButton *>(sender))
        connect(b, &QToolButton::clicked, this, [this, handler] { runCommand(m_dm.Message1, [&] { (this->*handler)(); }); });
}

// Adds an entry to menu under name. With a handler, the entry runs it; without one, it is handed
// to the registry, after its object name is already set.
QAction *Tmain_form::menuItem(QMenu *menu, const QString &name, const QString &caption,
                              void (Tmain_form::*handler)(), const QKeySequence &shortcut)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    // A window shortcut works wherever the focus lies inside this window; an empty sequence leaves
    // the entry without one.
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    if (handler)
        connectCommand(a, handler);
    else
        m_commands.bind(a);
    return a;
}

void Tmain_form::buildMenus()
{
    // The four menus appear in the bar in the order of these calls; the popup menus are not in the
    // bar.
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(u"MainMenu1"_s);
    buildInformationMenu();
    buildSearchMenu();
    buildSettingsMenus();
    buildPopupMenus();
}

void Tmain_form::buildInformationMenu()
{
    N1 = MainMenu1->addMenu(u"『&I信息管理』"_s);
    N1->setObjectName(u"N1"_s);
    // Checkable so the entry mirrors the register on screen; showRegister and toggleRegister keep
    // it in step with ToolButton6 and ToolButton8.
    stu_menuitem = menuItem(N1, u"stu_menuitem"_s, u"学生信息"_s, &Tmain_form::toggleStudentRegister, QKeySequence(u"Ctrl+S"_s));
    tea_menuitem = menuItem(N1, u"tea_menuitem"_s, u"老师信息"_s, &Tmain_form::toggleTeacherRegister, QKeySequence(u"Ctrl+T"_s));
    stu_menuitem->setCheckable(true);
    tea_menuitem->setCheckable(true);
    N1->addSeparator();
    N21 = menuItem(N1, command::courseList, u"课程设置"_s, nullptr);
    N22 = menuItem(N1, command::titleList, u"职称设置"_s, nullptr);
    // The submenu and its menu action are both named N23, so either can be found by that name.
    N23 = N1->addMenu(u"年级设置"_s);
    N23->setObjectName(u"N23"_s);
    N23->menuAction()->setObjectName(u"N23"_s);
    N25 = menuItem(N23, command::studentGradeList, u"学生年级"_s, nullptr);
    N26 = menuItem(N23, command::teacherGradeList, u"老师年级"_s, nullptr);
    N24 = menuItem(N1, command::majorList, u"专业设置"_s, nullptr);
    N1->addSeparator();
    // Goes through close(), so closeEvent's question is asked.
    N28 = menuItem(N1, u"N28"_s, u"退出"_s, &Tmain_form::closeProgram, QKeySequence(u"Ctrl+E"_s));
}

void Tmain_form::buildSearchMenu()
{
    N2 = MainMenu1->addMenu(u"『&Q查询打印』"_s);
    N2->setObjectName(u"N2"_s);
    // Both entries run search, which chooses by the register showing; showRegister enables only
    // the one for that register.
    N6 = menuItem(N2, u"N6"_s, u"学生查询"_s, &Tmain_form::search, QKeySequence(u"Ctrl+Alt+S"_s));
    N7 = menuItem(N2, u"N7"_s, u"老师查询"_s, &Tmain_form::search, QKeySequence(u"Ctrl+Alt+T"_s));
    N6->setEnabled(false);
    N7->setEnabled(false);
    N2->addSeparator();
    N35 = N2->addMenu(u"打印信息表"_s);
    N35->setObjectName(u"N35"_s);
    N35->menuAction()->setObjectName(u"N35"_s);
    N36 = menuItem(N35, command::studentSheetMenu, u"学生信息"_s, nullptr);
    N37 = menuItem(N35, command::teacherSheetMenu, u"老师信息"_s, nullptr);
    N38 = menuItem(N2, command::teacherContactsMenu, u"老师联系方式"_s, nullptr);
    N39 = menuItem(N2, command::studentAddressesMenu, u"学生地址"_s, nullptr);
    N2->addSeparator();
    menuItem(N2, command::matchingMenu, u"匹配老师/学生"_s, nullptr, QKeySequence(u"Ctrl+M"_s));
    menuItem(N2, command::supplyDemand, u"供需分析"_s, nullptr);
    N2->addSeparator();
    menuItem(N2, command::timetableMenu, u"课程表"_s, nullptr);
    menuItem(N2, command::lessonClashes, u"排课冲突"_s, nullptr);
    menuItem(N2, command::moneySummary, u"收支汇总"_s, nullptr);
    N2->addSeparator();
    menuItem(N2, command::exportMenu, u"导出CSV…"_s, nullptr);
}

void Tmain_form::buildSettingsMenus()
{
    N8 = MainMenu1->addMenu(u"『&S系统设置』"_s);
    N8->setObjectName(u"N8"_s);
    N9 = menuItem(N8, command::backup, u"数据备份"_s, nullptr);
    restoreAction = menuItem(N8, command::restore, u"数据还原"_s, nullptr);
    N8->addSeparator();
    N15 = menuItem(N8, command::companyDetails, u"公司信息修改"_s, nullptr);
    N30 = menuItem(N8, command::users, u"管理员设置"_s, nullptr);
    N8->addSeparator();
    N31 = menuItem(N8, command::promoterList, u"推广员设置"_s, nullptr);
    N32 = menuItem(N8, command::adviserList, u"顾问设置"_s, nullptr);

    N11 = MainMenu1->addMenu(u"『&H帮助』"_s);
    N11->setObjectName(u"N11"_s);
    N12 = menuItem(N11, u"N12"_s, u"帮助主题"_s, &Tmain_form::showHelpTopics);
    N13 = menuItem(N11, u"N13"_s, u"在线帮助"_s, &Tmain_form::openOnlineHelp);
    N11->addSeparator();
    N18 = menuItem(N11, command::aboutUs, u"关于我们"_s, nullptr);
    N19 = menuItem(N11, u"N19"_s, u"关于"_s, &Tmain_form::showAbout);
}

void Tmain_form::buildPopupMenus()
{
    // The drop-down of print_button.
    print_popmenu = new QMenu(this);
    print_popmenu->setObjectName(u"print_popmenu"_s);
    N4 = menuItem(print_popmenu, command::studentSheet, u"打印学生表"_s, nullptr);
    N5 = menuItem(print_popmenu, command::teacherSheet, u"打印老师表"_s, nullptr);
    N10 = menuItem(print_popmenu, command::teacherContacts, u"老师联系方式"_s, nullptr);
    N40 = menuItem(print_popmenu, command::studentAddresses, u"学生地址"_s, nullptr);

    // The context menu of both grids; its record entries run the same handlers as the toolbar
    // buttons.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    N3 = menuItem(PopupMenu1, u"N3"_s, u"增加"_s, &Tmain_form::addRecord);
    N43 = menuItem(PopupMenu1, u"N43"_s, u"删除"_s, &Tmain_form::deleteRecord);
    N44 = menuItem(PopupMenu1, u"N44"_s, u"修改"_s, &Tmain_form::changeRecord);
    PopupMenu1->addSeparator();
    N47 = menuItem(PopupMenu1, u"N47"_s, u"查询"_s, &Tmain_form::search);
    N46 = menuItem(PopupMenu1, u"N46"_s, u"授课记录"_s, &Tmain_form::openTeachingRecords);
    // Our own entries, every subsystem's, in this one order.
    PopupMenu1->addSeparator();
    menuItem(PopupMenu1, command::timetablePopup, u"课程表"_s, nullptr);
    menuItem(PopupMenu1, command::accountPopup, u"账户"_s, nullptr);
    menuItem(PopupMenu1, command::matchingPopup, u"匹配老师/学生"_s, nullptr);
    menuItem(PopupMenu1, command::exportPopup, u"导出CSV…"_s, nullptr);
    menuItem(PopupMenu1, command::historyPopup, u"修改历史"_s, nullptr);
}

// Adds a button to ToolBar1 with its icon from resources: icon "students" gives
// ":/shell/icons/students.svg". With no focus of its own, a click leaves the keyboard focus where
// it was, in the grid.
QToolButton *Tmain_form::toolButton(const QString &name, const QString &caption, const QString &icon,
                                    void (Tmain_form::*handler)())
{
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(QIcon(u":/shell/icons/"_s + icon + u".svg"_s));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(64);
    b->setFocusPolicy(Qt::NoFocus);
    ToolBar1->addWidget(b);
    if (handler)
        connectCommand(b, handler);
    return b;
}

void Tmain_form::buildToolBar()
{
    // The toolbar cannot be moved, floated or hidden: its toggle action is disabled and the window
    // offers no context menu for toolbars.
    ToolBar1 = addToolBar(u"ToolBar1"_s);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    ToolButton6 = toolButton(u"ToolButton6"_s, u"&S学生信息"_s, u"students"_s, &Tmain_form::toggleStudentRegister);
    ToolButton8 = toolButton(u"ToolButton8"_s, u"&T老师信息"_s, u"teachers"_s, &Tmain_form::toggleTeacherRegister);
    ToolButton6->setCheckable(true);
    ToolButton8->setCheckable(true);
    ToolBar1->addSeparator();
    add_button = toolButton(u"add_button"_s, u"&A增加"_s, u"add"_s, &Tmain_form::addRecord);
    del_button = toolButton(u"del_button"_s, u"&D删除"_s, u"delete"_s, &Tmain_form::deleteRecord);
    modify_button = toolButton(u"modify_button"_s, u"&M修改"_s, u"modify"_s, &Tmain_form::changeRecord);
    ToolBar1->addSeparator();
    view_button = toolButton(u"view_button"_s, u"&V查看"_s, u"view"_s, &Tmain_form::viewRecord);
    quanbu_button = toolButton(u"quanbu_button"_s, u"&Q全部"_s, u"all"_s, &Tmain_form::showAllRecords);
    ToolBar1->addSeparator();
    // No handler of its own: its commands are the entries of print_popmenu.
    print_button = toolButton(u"print_button"_s, u"&P打印"_s, u"print"_s, nullptr);
    print_button->setMenu(print_popmenu);
    print_button->setPopupMode(QToolButton::MenuButtonPopup);
    print_button->setMinimumWidth(76);
    query_button = toolButton(u"query_button"_s, u"&F查询"_s, u"search"_s, &Tmain_form::search);
    ToolBar1->addSeparator();
    teachrecord_button =
        toolButton(u"teachrecord_button"_s, u"&T授课记录"_s, u"teachrecord"_s, &Tmain_form::openTeachingRecords);
    close_button = toolButton(u"close_button"_s, u"&C退出"_s, u"exit"_s, &Tmain_form::closeProgram);
    // No register shows at start, so the record commands start disabled.
    setRegisterCommandsEnabled(false);
}

void Tmain_form::buildPages()
{
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    setCentralWidget(PageControl1);

    // The grids show the data module's links, not this window's stu_ds and tea_ds.
    buildRegisterPage(TabSheet1, DBGrid1, u"TabSheet1"_s, u"DBGrid1"_s, m_dm.stu_ds);
    buildRegisterPage(TabSheet2, DBGrid2, u"TabSheet2"_s, u"DBGrid2"_s, m_dm.tea_ds);
    buildStartPage();
    PageControl1->setCurrentWidget(TabSheet3);
}

// page and grid are references to the member pointers, so both members are set here.
void Tmain_form::buildRegisterPage(QWidget *&page, DBGrid *&grid, const QString &pageName, const QString &gridName,
                                   DataLink *link)
{
    page = new QWidget(PageControl1);
    page->setObjectName(pageName);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    grid = new DBGrid(page);
    grid->setObjectName(gridName);
    grid->bind(link);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda captures a copy of the pointer. The position comes in viewport coordinates, hence
    // the viewport's mapToGlobal.
    DBGrid *g = grid;
    connect(g, &QWidget::customContextMenuRequested, this,
            [this, g](const QPoint &p) { PopupMenu1->popup(g->viewport()->mapToGlobal(p)); });
    // A double-click views the row, as the view button does.
    connect(g, &DBGrid::doubleClicked, this, [this] { runCommand(m_dm.Message1, [this] { viewRecord(); }); });
    l->addWidget(grid);
    PageControl1->addWidget(page);
}

void Tmain_form::buildStartPage()
{
    TabSheet3 = new QWidget(PageControl1);
    TabSheet3->setObjectName(u"TabSheet3"_s);
    TabSheet3->setAutoFillBackground(true);
    QPalette p = TabSheet3->palette();
    // The start page's own background colour.
    p.setColor(QPalette::Window, QColor(58, 110, 165)); // the desktop background
    TabSheet3->setPalette(p);
    startTitle = new QLabel(u"Vantrel"_s, TabSheet3);
    startTitle->setObjectName(u"Label1"_s);
    QFont big(u"楷体_GB2312"_s);
    big.setPixelSize(35);
    big.setBold(true);
    startTitle->setFont(big);
    startProduct = new QLabel(u"Tavimor"_s, TabSheet3);
    startProduct->setObjectName(u"Label2"_s);
    startProduct->setFont(songFont(9));
    for (QLabel *l : {startTitle, startProduct}) {
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(lp);
    }
    auto *g = new QGridLayout(TabSheet3);
    g->setContentsMargins(24, 16, 16, 10);
    g->addWidget(startTitle, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    g->addWidget(startProduct, 1, 1, Qt::AlignRight | Qt::AlignBottom);
    g->setRowStretch(0, 1);
    g->setColumnStretch(0, 1);
    PageControl1->addWidget(TabSheet3);
}

void Tmain_form::buildStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(true);
    // Each panel is 200 pixels wide; panel0 (with the picture) holds the user's name, panel1 the
    // record count of the register showing.
    auto panel = [this](const QString &name, bool withPicture) {
        auto *frame = new QWidget(StatusBar1);
        auto *l = new QHBoxLayout(frame);
        l->setContentsMargins(4, 0, 4, 0);
        l->setSpacing(4);
        if (withPicture) {
            auto *icon = new QLabel(frame);
            icon->setPixmap(QPixmap(u":/shell/user16.png"_s));
            l->addWidget(icon);
        }
        auto *text = new QLabel(frame);
        text->setObjectName(name);
        l->addWidget(text, 1);
        frame->setFixedWidth(200);
        StatusBar1->addWidget(frame);
        return text;
    };
    panel0 = panel(u"panel0"_s, true);
    panel1 = panel(u"panel1"_s, false);
}

// ----------------------------------------------------------------------------------- show / close

void Tmain_form::showEvent(QShowEvent *e)
{
    // Only the first showing opens the registers and sets the title; later show events just pass
    // on.
    if (m_firstShow) {
        m_firstShow = false;
        runCommand(m_dm.Message1, [this] {
            // Inside runCommand, so a database error here is reported by the message service, and
            // FormShow is then skipped.
            m_dm.openRegisters(); // made ready during the login; opened here when that failed
            FormShow();
        });
    }
    QMainWindow::showEvent(e);
}

void Tmain_form::FormShow()
{
    // The title takes the company name from the current row of company_table.
    setWindowTitle(m_dm.company_table->value(u"公司名称"_s).toString() + u"客户管理系统"_s);
    m_showing = Register::None;
    // Starts from the start page with no register showing and no count.
    PageControl1->setCurrentWidget(TabSheet3);
    panel1->clear();
    panel0->setText(u"当前管理员:"_s + currentUser());
}

QString Tmain_form::currentUser() const
{
    return m_login.currentUser();
}

// Every close (the exit entry, the exit button, the title bar) comes here.
void Tmain_form::closeEvent(QCloseEvent *e)
{
    // Every way of closing asks first.
    if (m_dm.Message1->question(u"确实要退出本系统!"_s) != MessageService::Yes) {
        // An ignored close keeps the window open and the program running.
        e->ignore();
        return;
    }
    e->accept();
    endProgram(0); // the program ends with the main window
}

void Tmain_form::closeProgram()
{
    close();
}

// ----------------------------------------------------------------------------------- permission

bool Tmain_form::permissionFlag(const QString &user, const QString &column) const
{
    // Reads the flag by user name. Names may repeat, so haspermission uses this only when the
    // login gave no row key.
    SqlQuery *q = m_dm.user_query;
    q->close();
    q->open(u"select * from 用户 where 用户名=?"_s, {user});
    const QVariant v = q->value(column);
    return SqlDialect::fromStorage(ColumnKind::YesNo, v).toBool();
}

bool Tmain_form::permissionFlagOfRow(qint64 key, const QString &column) const
{
    SqlQuery *q = m_dm.user_query;
    q->close();
    // The key column's name is quoted by the dialect before it goes into the text; the key itself
    // is a bound value.
    q->open(u"select * from 用户 where "_s + SqlDialect::quote(QString::fromLatin1(kKeyColumn)) + u"=?"_s, {key});
    return SqlDialect::fromStorage(ColumnKind::YesNo, q->value(column)).toBool();
}

// Returns whether the logged-in user holds the right in column; on false it shows refusal, or the
// common message when refusal is empty. The user is the row whose password matched at login (key
// nonzero); with key 0 the user is looked up by name.
bool Tmain_form::haspermission(const QString &column, const QString &refusal)
{
    // The commands compare the flag with true or with the text "True"; for a yes/no column both
    // come to the same: a set flag holds, a cleared, null or missing one does not.
    const qint64 key = m_login.currentUserKey();
    // Rights of this program's own are kept apart from the user table's columns.
    if (isExtraRight(column)) {
        // A permission of our own, kept by the user row's key.
        if (hasExtraRight(m_dm.jiajiao_adoc(), key != 0 ? key : userKeyOf(m_dm.jiajiao_adoc(), currentUser()),
                          column))
            return true;
    } else if (key != 0 ? permissionFlagOfRow(key, column) : permissionFlag(currentUser(), column)) {
        return true;
    }
    m_dm.Message1->information(refusal.isEmpty() ? kNoPermission : refusal);
    return false;
}

// ----------------------------------------------------------------------------------- registers

void Tmain_form::setRegisterCommandsEnabled(bool on)
{
    // The eight record commands are enabled and disabled together.
    for (QToolButton *b : {add_button, del_button, modify_button, view_button, quanbu_button, print_button,
                           query_button, teachrecord_button})
        b->setEnabled(on);
}

// Register::None only switches to the start page; the check marks, buttons and title are left for
// the caller to set.
void Tmain_form::showRegister(Register r)
{
    const bool students = r == Register::Students;
    m_showing = r;
    if (r == Register::None) {
        PageControl1->setCurrentWidget(TabSheet3);
        return;
    }
    // For a register: its page, its check marks, the record commands, its own search entry, its
    // count, its title and the grid's focus, in this order.
    PageControl1->setCurrentWidget(students ? TabSheet1 : TabSheet2);
    ToolButton6->setChecked(students);
    ToolButton8->setChecked(!students);
    stu_menuitem->setChecked(students);
    tea_menuitem->setChecked(!students);
    setRegisterCommandsEnabled(true);
    N6->setEnabled(students);
    N7->setEnabled(!students);
    if (students)
        showStudentCount();
    else
        showTeacherCount();
    setWindowTitle(students ? u"Tavimor-[学生信息中心]"_s : u"Tavimor-[老师信息中心]"_s);
    (students ? DBGrid1 : DBGrid2)->setFocus();
}

// Choosing another register (or one from the start page) shows it; choosing the register already
// showing closes it.
void Tmain_form::toggleRegister(Register r)
{
    // A checkable button or entry flips its own mark when clicked; showRegister then sets both
    // marks outright, so they stay in step.
    if (m_showing != r) {
        showRegister(r);
        return;
    }
    // Closing the showing register: back to the start page, its search entry disabled.
    const bool students = r == Register::Students;
    (students ? ToolButton6 : ToolButton8)->setChecked(false);
    (students ? stu_menuitem : tea_menuitem)->setChecked(false);
    // Only the closing register's mark is cleared here; the other one was already clear.
    setRegisterCommandsEnabled(false);
    panel1->clear();
    showRegister(Register::None);
    (students ? N6 : N7)->setEnabled(false);
    setWindowTitle(u"Tavimor"_s);
}

void Tmain_form::toggleStudentRegister()
{
    toggleRegister(Register::Students);
}

void Tmain_form::toggleTeacherRegister()
{
    toggleRegister(Register::Teachers);
}

void Tmain_form::showStudentCount()
{
    // Reads the table's count at the time of the call, e.g. 12 rows gives "当前共有学生记录12条".
    panel1->setText(u"当前共有学生记录"_s + QString::number(m_dm.stu_table->recordCount()) + u"条"_s);
}

void Tmain_form::showTeacherCount()
{
    panel1->setText(u"当前共有老师记录"_s + QString::number(m_dm.tea_table->recordCount()) + u"条"_s);
}

// ----------------------------------------------------------------------------------- record commands

const RegisterSide *Tmain_form::showingSide() const
{
    // The record commands do nothing when this gives null, that is on the start page.
    switch (m_showing) {
    case Register::Students:
        return m_commands.registerSide(CommandRegistry::Register::Students);
    case Register::Teachers:
        return m_commands.registerSide(CommandRegistry::Register::Teachers);
    case Register::None:
        break;
    }
    return nullptr;
}

void Tmain_form::addRecord()
{
    const RegisterSide *r = showingSide();
    // haspermission shows the refusal itself; a refused or missing register returns quietly.
    if (!r || !haspermission(r->addPermission))
        return;
    r->cursor->insert(); // add needs no row in the register
    // The cursor is put in insert state before the form opens.
    r->openForAdd();
}

void Tmain_form::deleteRecord()
{
    const RegisterSide *r = showingSide();
    if (!r || !haspermission(r->deletePermission))
        return;
    // With no row there is nothing to name or delete.
    if (r->cursor->isEmpty()) {
        m_dm.Message1->information(u"没有数据可删除!"_s);
        return;
    }
    // The name from the register's name column goes into the question, so the user sees which row
    // goes.
    const QString name = r->cursor->value(r->nameColumn).toString();
    if (m_dm.Message1->question(u"您确实要删除"_s + name + u"的记录吗?"_s) == MessageService::Yes)
        r->cursor->remove();
}

void Tmain_form::changeRecord()
{
    const RegisterSide *r = showingSide();
    if (!r || !haspermission(r->changePermission))
        return;
    if (r->cursor->isEmpty()) {
        m_dm.Message1->information(r->emptyText);
        return;
    }
    // Edit state is set before the change form opens.
    r->cursor->edit();
    r->openForChange();
}

// Viewing needs no permission and changes no state of the cursor.
void Tmain_form::viewRecord()
{
    const RegisterSide *r = showingSide();
    if (!r)
        return;
    if (r->cursor->isEmpty()) {
        m_dm.Message1->information(r->emptyText);
        return;
    }
    r->openForView(); // the register stays in browse state
}

void Tmain_form::showAllRecords()
{
    // Clears the register's filter, as a search may have set one.
    if (const RegisterSide *r = showingSide())
        r->cursor->setFiltered(false);
}

void Tmain_form::search()
{
    // On the start page neither search runs.
    if (m_showing == Register::Students)
        m_commands.run(command::searchStudents);
    else if (m_showing == Register::Teachers)
        m_commands.run(command::searchTeachers);
}

void Tmain_form::openTeachingRecords()
{
    if (m_showing == Register::None)
        return;
    const bool students = m_showing == Register::Students;
    TableCursor *c = students ? m_dm.stu_table : m_dm.tea_table;
    // A register without rows has no 编号 to narrow the records by.
    if (c->recordCount() == 0) {
        m_dm.Message1->information(students ? u"请先增加学生的基本信息!"_s : u"请先增加老师的基本信息!"_s);
        return;
    }
    TableCursor *records = m_dm.teachrecord_table;
    // Narrows the teaching records to the current row's 编号, as one quoted value: 编号 S01 of the
    // students gives 学生编号= followed by S01 quoted. The filter is set before the table is opened,
    // so opening it reads the narrowed set.
    records->setFilter((students ? u"学生编号="_s : u"老师编号="_s) +
                       FilterExpression::quoted(c->value(u"编号"_s).toString()));
    records->setFiltered(true);
    if (!records->isOpen())
        records->open();
    m_commands.run(command::openTeachingRecords);
}

// ----------------------------------------------------------------------------------- help

void Tmain_form::showHelpTopics()
{
    // Opens the program's help file at its start keyword.
    m_help->showHelp(this, HelpLoader::programHelpFile(), HelpLoader::kStartKeyword);
}

// Opens a given page of the program's help file for window.
void Tmain_form::showHelpPage(QWidget *window, const QString &page)
{
    m_help->showPage(window, HelpLoader::programHelpFile(), page);
}

void Tmain_form::openOnlineHelp()
{
    QDesktopServices::openUrl(QUrl(kMakerUrl)); // a failure is not reported
}

void Tmain_form::showAbout()
{
    // Without an about dialog the entry does nothing.
    if (m_about)
        m_about->exec();
}

} // namespace tavimor
