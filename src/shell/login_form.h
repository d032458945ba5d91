#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavimor {

class TDM;

// The login dialog: the first window shown; closing it ends the program.
class Tlogin_form : public QDialog
{
    Q_OBJECT
public:
    explicit Tlogin_form(TDM &dm, QWidget *parent = nullptr);
    // The window a successful login shows (created after this one at start-up).
    void setMainWindow(QWidget *mainWindow) { m_mainWindow = mainWindow; }

    QGroupBox *GroupBox1;
    QLabel *Image2;
    QLabel *TeThemeLabel3;
    QComboBox *username_cb;
    QLabel *TeThemeLabel4;
    QLineEdit *password_edit;
    QPushButton *TeThemeButton2; // "&L登陆"
    QPushButton *TeThemeButton1; // "&C取消"
    QLabel *TeThemeLabel2;       // the maker word

    // The current user: the name last chosen in the user box (fixed after a successful login).
    QString currentUser() const;
    // The key of the row whose password matched at login (0 before): names may repeat, the row is
    // the user.
    qint64 currentUserKey() const { return m_userKey; }
    int failedAttempts() const { return m_failed; }

    void logIn();  // "&L登陆"
    void cancel(); // "&C取消": asks, then ends the program

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

public:
    void reject() override; // Esc: as "&C取消", with its question

private:
    void buildUserFrame();
    QHBoxLayout *buildButtonRow();
    void listUsers(); // at every showing: every user, none chosen
    bool passwordMatches(const QString &name); // finds the row the typed password opens
    TDM &m_dm;
    QWidget *m_mainWindow = nullptr;
    int m_failed = 0;
    qint64 m_userKey = 0;
};

} // namespace tavimor
