/*
 * Builds the backup dialog and drives one backup job per press of the backup button. Choosing a
 * file is the step that copies the note, mode, compression level and volume size from the controls
 * into m_settings. backUp then hands those settings and the database URL to the BackupJob. The
 * job's progress, nextVolumeNeeded and backupFinished signals move the progress bar, ask for each
 * further disk, and finally re-enable the buttons, report the result and emit backupDone. Escape
 * and reject do nothing, so the close button's accept is the only way out.
 */
#include "backup_form.h"

#include "backupjob.h"
#include "command.h"
#include "databaseurl.h"
#include "dbcontrols.h"
#include "dm.h"
#include "fieldlook.h"
#include "look.h"
#include "volumes.h"

#include <QDate>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

namespace {

// The info colour of the source list and the note (a pale yellow).
const QColor kInfoColor(255, 255, 225);

// Base is set for all three colour groups so the pale yellow stays when the window is inactive or
// the widget disabled.
void setInfoColor(QWidget *w)
{
    QPalette p = w->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, kInfoColor);
    w->setPalette(p);
}

// Index-aligned with press_rg's items: 0 fastest, 1 default, 2 maximum compression, 3 none.
const backup::Level kLevels[] = {backup::Level::Fastest, backup::Level::Default, backup::Level::Maximum,
                                 backup::Level::None};

} // namespace

// The mount table is read once here; setMountTable can replace it. The job has the dialog as its
// parent.
Tbackup_form::Tbackup_form(TDM &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm),
      m_job(new backup::BackupJob(this)), m_mountTable(backup::systemMountTable())
{
    setObjectName(u"backup_form"_s);
    setWindowTitle(u"备份当前数据库"_s);
    setFont(songFont(9));
    setModal(true);
    // The default chooser; setFileChooser replaces it.
    m_chooseFile = [this] { return chooseWithDialog(); };
    buildSettings();
    buildButtons();
    // Must follow buildSettings and buildButtons: layout() is the vertical layout buildSettings
    // installs, and a fixed-size constraint makes the dialog follow whatever that layout needs.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_job, &backup::BackupJob::progress, this, &Tbackup_form::showProgress);
    connect(m_job, &backup::BackupJob::nextVolumeNeeded, this, &Tbackup_form::askForNextVolume);
    connect(m_job, &backup::BackupJob::backupFinished, this, &Tbackup_form::finishBackup);
}

Tbackup_form::~Tbackup_form() = default;

void Tbackup_form::buildSettings()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);

    press_rg = new DBRadioGroup(this);
    press_rg->setObjectName(u"press_rg"_s);
    press_rg->setTitle(u"压缩"_s);
    press_rg->setItems({u"最快速度"_s, u"默认"_s, u"最大压缩比"_s, u"不压缩"_s});
    press_rg->setColumns(1);
    press_rg->setItemIndex(0);
    grid->addWidget(press_rg, 0, 0, 4, 1);

    dbsource_listbox = new QListWidget(this);
    dbsource_listbox->setObjectName(u"dbsource_listbox"_s);
    // One text line tall: the list only ever holds the single source entry.
    dbsource_listbox->setFixedHeight(fontMetrics().height() + 8);
    dbsource_listbox->setMinimumWidth(330);
    setInfoColor(dbsource_listbox);
    backuppath_edit = new QLineEdit(this);
    backuppath_edit->setObjectName(u"backuppath_edit"_s);
    backuppath_edit->setReadOnly(true);
    ReadOnlyLook::install(backuppath_edit);
    ToolButton1 = new QToolButton(this);
    ToolButton1->setObjectName(u"ToolButton1"_s);
    ToolButton1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ToolButton1->setToolTip(u"选择备份文件"_s);
    beizhu_edit = new QLineEdit(this);
    beizhu_edit->setObjectName(u"beizhu_edit"_s);
    beizhu_edit->setReadOnly(true);
    setInfoColor(beizhu_edit);

    auto *path = new QHBoxLayout;
    path->addWidget(backuppath_edit, 1);
    path->addWidget(ToolButton1);
    const QString captions[] = {u"当前数据库"_s, u"备份到:"_s, u"备份文件备注"_s};
    QWidget *fields[] = {dbsource_listbox, backuppath_edit, beizhu_edit};
    // Captions sit right-aligned in column 1 with their field as buddy, so a caption's mnemonic
    // focuses its field; the compression group fills column 0 across rows 0 to 3.
    for (int i = 0; i < 3; ++i) {
        auto *caption = new QLabel(captions[i], this);
        caption->setBuddy(fields[i]);
        grid->addWidget(caption, i, 1, Qt::AlignRight);
    }
    grid->addWidget(dbsource_listbox, 0, 2);
    grid->addLayout(path, 1, 2);
    grid->addWidget(beizhu_edit, 2, 2);

    mode_rg = new DBRadioGroup(this);
    mode_rg->setObjectName(u"mode_rg"_s);
    mode_rg->setTitle(u"备份模式"_s);
    mode_rg->setItems({u"全部备份"_s, u"只备份增加的部分"_s});
    mode_rg->setColumns(2);
    mode_rg->setItemIndex(0);
    grid->addWidget(mode_rg, 3, 1, 1, 2);

    // Becomes the dialog's layout; buildButtons later fetches it through layout() and casts it
    // back, which holds only because it is created here first.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 6);
    outer->addLayout(grid);
    connect(ToolButton1, &QToolButton::clicked, this,
            [this] { runCommand(m_dm.Message1, [this] { chooseArchiveFile(); }); });
}

void Tbackup_form::buildButtons()
{
    BitBtn1 = new QPushButton(u"&B备份"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    // Enter starts the backup; auto-default is off on the close button, so focusing it does not
    // take Enter over.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(u"&C关闭"_s, this);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    BitBtn2->setAutoDefault(false);
    Label1 = new QLabel(this);
    Label1->setObjectName(u"Label1"_s);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);

    auto *row = new QHBoxLayout;
    row->addWidget(Label1, 1);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    auto *outer = static_cast<QVBoxLayout *>(layout());
    outer->addLayout(row);
    outer->addWidget(ProgressBar1);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { runCommand(m_dm.Message1, [this] { backUp(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
}

void Tbackup_form::showEvent(QShowEvent *event)
{
    // Only a show the program asks for (such as exec) refills the source and recentres; a
    // spontaneous show, such as a restore by the window manager, keeps the dialog as it was. The
    // centre comes from the parent's top-level window, else the window set with setCentredOver,
    // else the screen.
    if (!event->spontaneous()) {
        runCommand(m_dm.Message1, [this] { fillSource(); });
        if (QWidget *over = parentWidget() ? parentWidget()->window() : m_over; over && over->isVisible())
            move(over->frameGeometry().center() - rect().center());
        else if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void Tbackup_form::fillSource()
{
    // The database's file as it is named (on Linux a lower-cased path would name another file);
    // a server address is shown without its password.
    const DatabaseUrl url = DatabaseUrl::parse(m_dm.url());
    dbsource_listbox->clear();
    dbsource_listbox->addItem(url.engine == Engine::SQLite ? url.path : DatabaseUrl::redact(m_dm.url()));
    // Reset at every showing; the note a backup carries is the one present when its file is
    // chosen.
    beizhu_edit->setText(u"数据库备份日期:"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s));
}

QString Tbackup_form::chooseWithDialog()
{
    // Starts at the last chosen archive; with none yet, the dialog opens at its default place.
    QFileDialog dialog(this, u"备份到"_s, m_archive, u"Backup archives (*.bck)"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"bck"_s);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

void Tbackup_form::chooseArchiveFile()
{
    const QString file = m_chooseFile();
    if (file.isEmpty())
        return; // cancelled: nothing changes
    // A positive size means the archive is split into volumes of that size, and the user is told
    // to insert a blank disk; zero means one file.
    m_settings.maxVolumeSize = backup::volumeSizeFor(file, m_mountTable);
    if (m_settings.maxVolumeSize > 0)
        m_dm.Message1->information(u"请插入一张空白新磁盘!"_s);
    // The settings are copied now, so changing the radio groups after choosing a file has no
    // effect until a file is chosen again.
    m_settings.title = beizhu_edit->text();
    m_settings.mode = mode_rg->itemIndex() == 1 ? backup::Mode::Incremental : backup::Mode::Full;
    // Clamping keeps the index inside kLevels; an index of -1 (no item selected) gives 0, the
    // fastest level.
    m_settings.level = kLevels[qBound(0, press_rg->itemIndex(), 3)];
    backuppath_edit->setText(file);
    m_archive = file;
}

void Tbackup_form::backUp()
{
    // The edit and m_archive are set together in chooseArchiveFile, so an empty edit means no file
    // has been chosen yet.
    if (backuppath_edit->text().isEmpty()) {
        m_dm.Message1->information(u"请选择备份路径与文件名!"_s);
        return;
    }
    // Both buttons stay disabled until finishBackup; with reject doing nothing, the dialog cannot
    // be closed while the job runs.
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    // The last argument asks for volumes exactly when chooseArchiveFile found a positive volume
    // size.
    m_job->startBackup(m_dm.url(), m_archive, m_settings, m_settings.maxVolumeSize > 0);
}

// Below 100 shows the bar, the percent and the archive path; 100 or more hides the bar and clears
// the label. The file argument is not used.
void Tbackup_form::showProgress(const QString &, int percent)
{
    if (percent < 100) {
        ProgressBar1->setVisible(true);
        ProgressBar1->setValue(percent);
        Label1->setText(m_archive);
    } else {
        ProgressBar1->setVisible(false);
        Label1->clear();
    }
}

void Tbackup_form::askForNextVolume(int number, const QString &path)
{
    // Only Yes continues; any other answer, including a closed box, stops the backup through
    // continueWithNextVolume(false).
    const bool ready =
        m_dm.Message1->question(u"请插入第%1张空白新磁盘（%2），然后选择“是”继续；选择“否”停止备份。"_s.arg(number).arg(path)) ==
        MessageService::Yes;
    m_job->continueWithNextVolume(ready);
}

void Tbackup_form::finishBackup(const backup::BackupResult &result)
{
    // The controls are restored whatever the outcome, before the message box blocks.
    ProgressBar1->setVisible(false);
    Label1->clear();
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true);
    if (result.ok) {
        QString text = u"数据备份成功!数据压缩率 = "_s + QString::number(result.compressionRate) + u" %"_s;
        if (!result.note.isEmpty())
            text += u"\n"_s + result.note;
        m_dm.Message1->information(text);
    } else {
        // The reason follows on its own line, so that the user knows what to change.
        m_dm.Message1->information(result.error.isEmpty() ? u"数据备份失败!"_s : u"数据备份失败!\n"_s + result.error);
    }
    // Emitted only after the user has dismissed the result message.
    emit backupDone(result);
}

void Tbackup_form::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // only "&C关闭" closes
        return;
    }
    QDialog::keyPressEvent(event);
}

// Empty on purpose: every path that would reject the dialog is ignored.
void Tbackup_form::reject()
{
    // The title bar has no close button and Esc is ignored: "&C关闭" is the way out.
}

} // namespace tavimor
