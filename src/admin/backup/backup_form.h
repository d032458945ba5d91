#pragma once

#include "backup.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tavimor {

class DBRadioGroup;
class TDM;

namespace backup {
class BackupJob;
}

// The backup dialog: the live database into a compressed archive (.bck) at a level and in a mode
// chosen with the file; the work runs off the window's thread while the progress bar moves. The
// chosen file, the two radio groups and the settings taken with the file stay from one opening
// to the next.
class Tbackup_form : public QDialog
{
    Q_OBJECT
public:
    explicit Tbackup_form(TDM &dm, QWidget *parent = nullptr);
    // The window the dialog is centred over (the main window): not its parent, since start-up owns
    // every window.
    void setCentredOver(QWidget *window) { m_over = window; }
    ~Tbackup_form() override;

    DBRadioGroup *press_rg;
    QListWidget *dbsource_listbox;
    QLineEdit *backuppath_edit;
    QToolButton *ToolButton1;
    QLineEdit *beizhu_edit;
    DBRadioGroup *mode_rg;
    QPushButton *BitBtn1; // "&B备份"
    QPushButton *BitBtn2; // "&C关闭"
    QLabel *Label1;
    QProgressBar *ProgressBar1;

    // Where the save dialog's answer comes from (the file dialog; tests put in their own).
    void setFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }
    // The mount table the floppy rule reads (the system's; tests put in their own).
    void setMountTable(const QByteArray &table) { m_mountTable = table; }

    // The settings taken over when the file was chosen.
    const backup::BackupSettings &settings() const { return m_settings; }

    void fillSource();         // at every showing: the source and the dated note
    void chooseArchiveFile();  // the button beside "备份到:"
    void backUp();             // "&B备份"

signals:
    void backupDone(const tavimor::backup::BackupResult &result);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override; // only "&C关闭" closes

private:
    void buildSettings();
    void buildButtons();
    void showProgress(const QString &file, int percent);
    void askForNextVolume(int number, const QString &path);
    void finishBackup(const backup::BackupResult &result);
    QString chooseWithDialog();

    TDM &m_dm;
    QWidget *m_over = nullptr;
    backup::BackupJob *m_job;
    backup::BackupSettings m_settings;
    QString m_archive;
    QByteArray m_mountTable;
    std::function<QString()> m_chooseFile;
};

} // namespace tavimor
