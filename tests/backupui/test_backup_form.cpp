// The backup dialog and the restore into the running program, driven through their widgets.
#include "backup_form.h"
#include "backupcommands.h"
#include "dbcontrols.h"
#include "dmfixture.h"

#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::DataModuleFixture;
using tavimor::test::TestDatabase;

// Each test gets a fresh fixture and dialog from init, and cleanup destroys them. The temporary
// folder belongs to the test object, so every test writes into one shared folder, and each test
// uses its own file names there.
class TestBackupForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsSourceAndNote();
    void backUpAsksForAFileFirst();
    void floppyDestination_data();
    void floppyDestination();
    void settingsTakenWithTheFile();
    void successfulBackup();
    void restoreReplacesAndRereads();

private:
    std::unique_ptr<DataModuleFixture> f;
    std::unique_ptr<Tbackup_form> form;
    QTemporaryDir dir;
    // Swaps the dialog's file chooser for one that always returns path, then clicks the choose
    // button as a user would. The dialog takes the path and the current settings from this choice.
    void chooseFile(const QString &path)
    {
        form->setFileChooser([path] { return path; });
        form->ToolButton1->click();
    }
    // The spy is created before the click, so a signal emitted during the click itself is still
    // caught. If the signal has not come yet, it waits up to 60 s. With no signal at all, it
    // returns a default BackupResult.
    backup::BackupResult runBackup()
    {
        QSignalSpy done(form.get(), &Tbackup_form::backupDone);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        if (done.isEmpty())
            done.wait(60000);
        // The result is the first argument of the first emission of backupDone.
        return done.isEmpty() ? backup::BackupResult{} : done.first().first().value<backup::BackupResult>();
    }
};

void TestBackupForm::init()
{
    f = std::make_unique<DataModuleFixture>();
    // The dialog is built on the fixture's data module, so the fixture must exist first and must
    // outlive the dialog.
    form = std::make_unique<Tbackup_form>(*f->dm);
    // This mount table lists only the root file system. The temporary folder therefore counts as
    // an ordinary disk unless a test adds a mount entry for it.
    form->setMountTable("/dev/sda1 / ext4 rw 0 0\n");
}

void TestBackupForm::cleanup()
{
    // The dialog goes before the fixture because it still refers to the fixture's data module.
    form.reset();
    f.reset();
}

void TestBackupForm::showsSourceAndNote()
{
    form->show();
    QCOMPARE(form->windowTitle(), u"备份当前数据库"_s);
    // Exactly one source is listed, and it is the database the fixture opened.
    QCOMPARE(form->dbsource_listbox->count(), 1);
    // The file as the connection names it: no lower-casing on a case-sensitive file system.
    QCOMPARE(form->dbsource_listbox->item(0)->text(), f->db->url());
    // The read-only note is a fixed prefix followed by today's date as yyyy-MM-dd.
    // settings().title later copies this text.
    QCOMPARE(form->beizhu_edit->text(), u"数据库备份日期:"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    QVERIFY(form->beizhu_edit->isReadOnly());
    QVERIFY(form->backuppath_edit->isReadOnly());
    // The progress bar stays hidden until a backup runs.
    QVERIFY(!form->ProgressBar1->isVisible());
    QCOMPARE(form->press_rg->itemText(), u"最快速度"_s);
    QCOMPARE(form->mode_rg->itemText(), u"全部备份"_s);
}

void TestBackupForm::backUpAsksForAFileFirst()
{
    form->show();
    QTest::keyClick(form.get(), Qt::Key_Return); // the default button
    QCOMPARE(f->messages->texts(), QStringList{u"请选择备份路径与文件名!"_s});
    QTest::keyClick(form.get(), Qt::Key_Escape); // only "&C关闭" closes
    QVERIFY(form->isVisible());
}

void TestBackupForm::floppyDestination_data()
{
    QTest::addColumn<bool>("floppy");
    QTest::newRow("a floppy disk") << true;
    QTest::newRow("any other disk") << false;
}

void TestBackupForm::floppyDestination()
{
    QFETCH(bool, floppy);
    // In the floppy case /dev/fd0 is mounted on the temporary folder, so the chosen file lies on
    // that device.
    if (floppy)
        form->setMountTable("/dev/sda1 / ext4 rw 0 0\n/dev/fd0 " + dir.path().toUtf8() + " vfat rw 0 0\n");
    form->show();
    chooseFile(dir.filePath(u"a.bck"_s));
    // The volume limit follows the file's device: 1'400'000 on the floppy and 0 elsewhere. Only
    // the floppy case shows a message.
    QCOMPARE(form->settings().maxVolumeSize, floppy ? 1'400'000 : 0);
    QCOMPARE(f->messages->texts(), floppy ? QStringList{u"请插入一张空白新磁盘!"_s} : QStringList());
    QCOMPARE(form->backuppath_edit->text(), dir.filePath(u"a.bck"_s));
}

void TestBackupForm::settingsTakenWithTheFile()
{
    form->show();
    form->press_rg->setItemIndex(2); // 最大压缩比
    form->mode_rg->setItemIndex(1);
    chooseFile(dir.filePath(u"b.bck"_s));
    form->press_rg->setItemIndex(3); // 不压缩, after the choice: counts only at the next choice
    form->mode_rg->setItemIndex(0);
    // The settings were captured when b.bck was chosen, so they come from indexes 2 and 1, not
    // from the later 3 and 0.
    QCOMPARE(form->settings().level, backup::Level::Maximum);
    QCOMPARE(form->settings().mode, backup::Mode::Incremental);
    QCOMPARE(form->settings().title, form->beizhu_edit->text());
    // A cancelled choice changes nothing.
    form->setFileChooser([] { return QString(); });
    // The chooser returns an empty path, which the dialog treats as a cancelled choice.
    form->ToolButton1->click();
    QCOMPARE(form->backuppath_edit->text(), dir.filePath(u"b.bck"_s));
    QCOMPARE(form->settings().level, backup::Level::Maximum);
}

void TestBackupForm::successfulBackup()
{
    form->show();
    chooseFile(dir.filePath(u"ok.bck"_s));
    const backup::BackupResult result = runBackup();
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(QFileInfo::exists(dir.filePath(u"ok.bck"_s)));
    // Exactly one box is shown, the success message, and its rate must equal
    // result.compressionRate.
    QCOMPARE(f->messages->shown().size(), 1);
    const QString text = f->messages->lastText();
    QVERIFY2(text.startsWith(u"数据备份成功!数据压缩率 = "_s + QString::number(result.compressionRate) + u" %"_s),
             qPrintable(text));
    // After the backup the dialog is idle again: the bar is hidden, the label is cleared and both
    // buttons can be used.
    QVERIFY(!form->ProgressBar1->isVisible());
    QVERIFY(form->Label1->text().isEmpty());
    QVERIFY(form->BitBtn1->isEnabled() && form->BitBtn2->isEnabled());
    // A picture of the dialog after the backup, on request.
    if (const QString shots = qEnvironmentVariable("TAVIMOR_SHOTS"); !shots.isEmpty())
        QVERIFY(form->grab().save(shots + u"/backup_form.png"_s));
}

void TestBackupForm::restoreReplacesAndRereads()
{
    // One row is written through the program's own cursor before the backup and another after it.
    // A correct restore therefore drops exactly the second row.
    TableCursor *stu = f->dm->stu_table;
    stu->append();
    stu->setValue(u"学生姓名"_s, u"备份前"_s);
    stu->post();
    form->show();
    chooseFile(dir.filePath(u"before.bck"_s));
    QVERIFY(runBackup().ok);
    stu->append();
    stu->setValue(u"学生姓名"_s, u"备份后"_s);
    stu->post();
    QCOMPARE(stu->recordCount(), 2);
    // The messages are cleared so that lastText below can only come from the restore.
    f->messages->clear();

    QVERIFY(restoreIntoRunningDatabase(*f->dm, dir.filePath(u"before.bck"_s), nullptr));
    // The running program reads the restored rows at once.
    QCOMPARE(stu->recordCount(), 1);
    QCOMPARE(stu->value(u"学生姓名"_s).toString(), u"备份前"_s);
    QVERIFY2(f->messages->lastText().startsWith(u"数据还原成功!"_s), qPrintable(f->messages->lastText()));
    QVERIFY(f->messages->lastText().contains(u"还原前-"_s));

    // A damaged archive changes nothing.
    QFile bad(dir.filePath(u"bad.bck"_s));
    // These bytes are no archive at all.
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not an archive");
    bad.close();
    f->messages->clear();
    QVERIFY(!restoreIntoRunningDatabase(*f->dm, dir.filePath(u"bad.bck"_s), nullptr));
    // The failed restore leaves the one restored row in place and reports that nothing changed.
    QCOMPARE(stu->recordCount(), 1);
    QVERIFY(f->messages->lastText().startsWith(u"数据还原失败，数据库没有改动。"_s));
}

QTEST_MAIN(TestBackupForm)
#include "test_backup_form.moc"
