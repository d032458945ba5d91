#include "login_form.h"

#include "command.h"
#include "passwords.h"
#include "sqldialect.h"
#include "dm.h"
#include "errors.h"
#include "filterexpression.h"
#include "look.h"
#include "lookuplist.h"
#include "query.h"
#include "schema.h"
#include "startup.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <future>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

Tlogin_form::Tlogin_form(TDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dm(dm)
{
    setObjectName(u"login_form"_s);
    setWindowTitle(u"欢迎使用Tavimor"_s);
    setFont(songFont(9));
    buildUserFrame();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 10);
    outer->addWidget(GroupBox1);
    outer->addLayout(buildButtonRow());
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Inside the frame: password box, then user box; then cancel, then log in.
    setTabOrder(password_edit, username_cb);
    setTabOrder(username_cb, TeThemeButton1);
    setTabOrder(TeThemeButton1, TeThemeButton2);

    connect(TeThemeButton2, &QPushButton::clicked, this, [this] { runCommand(m_dm.Message1, [this] { logIn(); }); });
    connect(TeThemeButton1, &QPushButton::clicked, this, [this] { runCommand(m_dm.Message1, [this] { cancel(); }); });
}

void Tlogin_form::buildUserFrame()
{
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(u"GroupBox1"_s);

    Image2 = new QLabel(GroupBox1);
    Image2->setObjectName(u"Image2"_s);
    Image2->setPixmap(QPixmap(u":/shell/login.png"_s).scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setFixedSize(64, 64);

    TeThemeLabel3 = new QLabel(u"用户名："_s, GroupBox1);
    TeThemeLabel3->setObjectName(u"TeThemeLabel3"_s);
    username_cb = new QComboBox(GroupBox1);
    username_cb->setObjectName(u"username_cb"_s);
    username_cb->setEditable(false);
    username_cb->setMaxVisibleItems(4);
    username_cb->setMinimumWidth(170);
    TeThemeLabel3->setBuddy(username_cb);

    TeThemeLabel4 = new QLabel(u"密  码："_s, GroupBox1);
    TeThemeLabel4->setObjectName(u"TeThemeLabel4"_s);
    password_edit = new QLineEdit(GroupBox1);
    password_edit->setObjectName(u"password_edit"_s);
    password_edit->setEchoMode(QLineEdit::Password);
    TeThemeLabel4->setBuddy(password_edit);

    auto *grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(14, 16, 18, 16);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    grid->addWidget(Image2, 0, 0, 2, 1, Qt::AlignCenter);
    grid->addWidget(TeThemeLabel3, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(username_cb, 0, 2);
    grid->addWidget(TeThemeLabel4, 1, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(password_edit, 1, 2);
    grid->setColumnStretch(2, 1);
}

QHBoxLayout *Tlogin_form::buildButtonRow()
{
    TeThemeButton2 = new QPushButton(u"&L登陆"_s, this);
    TeThemeButton2->setObjectName(u"TeThemeButton2"_s);
    TeThemeButton2->setDefault(true);
    TeThemeButton2->setAutoDefault(true);
    TeThemeButton1 = new QPushButton(u"&C取消"_s, this);
    TeThemeButton1->setObjectName(u"TeThemeButton1"_s);
    TeThemeButton1->setAutoDefault(false);
    for (QPushButton *b : {TeThemeButton2, TeThemeButton1})
        b->setMinimumWidth(80);

    TeThemeLabel2 = new QLabel(u"Vantrel"_s, this);
    TeThemeLabel2->setObjectName(u"TeThemeLabel2"_s);
    QFont deco(u"URW Chancery L"_s);
    deco.setStyleHint(QFont::Cursive);
    deco.setItalic(true);
    deco.setBold(true);
    deco.setPointSize(14);
    TeThemeLabel2->setFont(deco);
    TeThemeLabel2->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(TeThemeLabel2);
    buttons->addStretch(1);
    buttons->addWidget(TeThemeButton2);
    buttons->addWidget(TeThemeButton1);
    return buttons;
}

QString Tlogin_form::currentUser() const
{
    return username_cb->currentIndex() < 0 ? QString() : username_cb->currentText();
}

void Tlogin_form::showEvent(QShowEvent *e)
{
    runCommand(m_dm.Message1, [this] { listUsers(); });
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
    password_edit->setFocus();
}

void Tlogin_form::listUsers()
{
    TableCursor *users = m_dm.user_table;
    users->setFiltered(false);
    if (!users->isOpen())
        users->open();
    users->first();
    username_cb->clear();
    username_cb->addItems(lookupValues(users, u"用户名"_s));
    username_cb->setCurrentIndex(-1);
}

void Tlogin_form::logIn()
{
    const QString name = currentUser();
    TableCursor *users = m_dm.user_table;
    // The name is one value of the filter, whatever it holds (a quote stays part of the name).
    users->setFilter(u"用户名="_s + FilterExpression::quoted(name));
    users->setFiltered(true);
    if (!users->isEmpty())
        users->first();

    if (passwordMatches(name)) {
        m_dm.setUserName(name);
        hide();
        if (m_mainWindow)
            m_mainWindow->showMaximized();
        return;
    }

    m_dm.Message1->information(u"对不起,您的密码有误请重新输入!"_s);
    password_edit->setFocus();
    ++m_failed;
    if (m_failed == 3) {
        m_dm.Message1->information(u"对不起,你的密码严重有误,请退出!"_s);
        endProgram(1);
    }
}

bool Tlogin_form::passwordMatches(const QString &name)
{
    // Every row of that name is tried: the password decides which user logs in, so one person's
    // password never opens another row's rights.
    SqlQuery *q = m_dm.user_query;
    q->close();
    const QString key = SqlDialect::quote(QString::fromLatin1(kKeyColumn));
    q->open(u"select "_s + key + u", 密码 from 用户 where 用户名=? order by "_s + key, {name});
    QList<std::pair<qint64, QString>> rows;
    for (int row = 0; row < q->recordCount(); ++row) {
        const QVariant stored = q->valueAt(row, 1);
        if (!stored.isNull())
            rows.append({q->valueAt(row, 0).toLongLong(), stored.toString()});
    }
    // A password hash takes a moment on purpose. It is checked on another thread while this one
    // makes the registers ready that the main window opens with, so that a user let in does not
    // wait for the two one after the other.
    std::future<qint64> match = std::async(std::launch::async, [rows, password = password_edit->text()] {
        for (const auto &[key, hash] : rows)
            if (verifyPassword(hash, password))
                return key;
        return qint64(0);
    });
    const bool wereOpen = m_dm.stu_table->isOpen();
    try {
        m_dm.openRegisters();
    } catch (const DatabaseError &) {
        // Said when the main window opens them.
    }
    m_userKey = match.get();
    if (m_userKey == 0 && !wereOpen) {
        // A login refused leaves nothing of the registers read.
        m_dm.stu_table->close();
        m_dm.tea_table->close();
    }
    return m_userKey != 0;
}

void Tlogin_form::cancel()
{
    if (m_dm.Message1->question(u"您确实要退出吗?"_s) == MessageService::Yes)
        endProgram(0);
}

void Tlogin_form::closeEvent(QCloseEvent *e)
{
    // The login dialog is the program's first window: closing it ends the program, no question.
    e->accept();
    endProgram(0);
}

void Tlogin_form::reject()
{
    // Esc is the cancel button's key: it asks before the program ends.
    runCommand(m_dm.Message1, [this] { cancel(); });
}

} // namespace tavimor
