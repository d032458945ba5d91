// "帮助主题": the help library loaded once and kept, its two failures, and the help viewer on the
// real jiajiao.chm built from help/.
#include "chmfile.h"
#include "helploader.h"
#include "helptopics.h"
#include "helpviewer.h"
#include "login_form.h"
#include "schema.h"
#include "scriptedmessages.h"
#include "startup.h"
#include "testdb.h"

#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace tavimor;
using tavimor::test::TestDatabase;

// Qt Test fixture. QtTest runs initTestCase once, init before each test slot and cleanupTestCase
// last. Each _data slot supplies the rows for the slot of the same name without the suffix.
class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadsOnceAcrossCalls();
    void loadFailures_data();
    void loadFailures();
    void retriesAfterFailure();

    void opensProgramHelpAtContents();
    void findsHelpFileOfInstalledProgram_data();
    void findsHelpFileOfInstalledProgram();
    void helpFileProblemsShownByViewer_data();
    void helpFileProblemsShownByViewer();

    void everyTopicOpens();
    void styleSheetAndLinksComeFromTheFile();
    void indexBoxNarrowsAndDisplays();
    void keywordOfSeveralPages_data();
    void keywordOfSeveralPages();
    void contentsTreeShowsPages();

    void parseSitemap_data();
    void parseSitemap();
    void topicPaths_data();
    void topicPaths();
    void decodesChineseText();

    void everyWindowHasItsPage();
    void pageOfTheWindowOpenedOver();
    void f1OpensThePageOfTheFocusedWindow_data();
    void f1OpensThePageOfTheFocusedWindow();

private:
    QString builtChm() const;
    // Owns the scripted message sink shared by every loader the tests build. It is declared before
    // m_messages because members are initialised in declaration order, so the pointer below is
    // taken from an object that already exists.
    std::unique_ptr<ScriptedMessages> m_script = std::make_unique<ScriptedMessages>();
    // Raw alias handed to each HelpLoader through setMessages. Tests read from it which boxes a
    // command would have shown.
    ScriptedMessages *m_messages = m_script.get();
    // Owner window passed to every showHelp call. It is sized and shown once for the whole run.
    QWidget m_owner;
};

// Chinese text reaches a box through the input method, as a committed string.
static void commitText(QWidget *box, const QString &text)
{
    // A QInputMethodEvent carrying only a commit string makes the line edit insert the whole text
    // at the cursor in one event, as an input method finishing a composition would.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

QString TestHelp::builtChm() const
{
    // When TAVIMOR_BIN_DIR is set, it names the folder holding the built help file. Otherwise the
    // bin folder next to the test's own folder is used, e.g. a test in build/tests looks for
    // build/tests/../bin/jiajiao.chm.
    const QString bin = qEnvironmentVariable("TAVIMOR_BIN_DIR");
    return QDir(bin.isEmpty() ? QCoreApplication::applicationDirPath() + u"/../bin"_s : bin).absoluteFilePath(u"jiajiao.chm"_s);
}

void TestHelp::initTestCase()
{
    // Stops the run at once when the help file is absent, since nearly every test opens it. The
    // message names the path that was looked at.
    QVERIFY2(QFileInfo::exists(builtChm()), qPrintable(u"the help file was not built: "_s + builtChm()));
    m_owner.resize(800, 600);
    m_owner.show();
}

void TestHelp::init()
{
    // Clears the recorded boxes before each test, so shown() and texts() count only that test's
    // messages.
    m_messages->clear();
}

void TestHelp::cleanupTestCase()
{
    // Drops the alias before destroying the sink, so the pointer is never left pointing at a freed
    // object.
    m_messages = nullptr;
    m_script.reset();
}

void TestHelp::loadsOnceAcrossCalls()
{
    HelpLoader loader;
    loader.setMessages(m_messages);
    // Nothing is loaded at construction; loading waits for the first showHelp.
    QVERIFY(!loader.isLoaded());
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    HelpViewer *first = loader.viewer();
    QVERIFY(first);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);

    QVERIFY(loader.isLoaded());
    // Two commands, but one load and one initialisation: the library is kept after the first
    // success.
    QCOMPARE(loader.loadCount(), 1);
    QCOMPARE(loader.initCount(), 1);
    QCOMPARE(loader.viewer(), first); // the same window shown again
    QVERIFY(first->isVisible());
    QVERIFY(m_messages->shown().isEmpty());
}

void TestHelp::loadFailures_data()
{
    // Each row gives the library name, version and entry-point symbol passed to the HelpLoader
    // constructor, plus the error text the failure must produce.
    QTest::addColumn<QString>("library");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("entryPoint");
    QTest::addColumn<QByteArray>("expected"); // the bytes of the error text

    // A library that cannot be found gives the not-installed text. The \r inside it is part of the
    // expected bytes, which is why the text is compared as UTF-8 bytes.
    QTest::newRow("library missing") << u"tavimor-no-such-help-library"_s << 1 << QByteArray("chm_open")
                                     << QByteArray("HHCtrl.OCX not installed!\r HTMLHELP cannot displayed!");
    // The help library loads but the symbol asked for is absent, so the entry-point text is
    // expected rather than the not-installed text.
    QTest::newRow("entry point missing") << u"chm"_s << 1 << QByteArray("chm_open_missing")
                                         << QByteArray("Function HTMLHELP cannot loaded!");
    // The library named z is expected to give the same entry-point text as a wrong symbol does.
    QTest::newRow("another library without the entry points") << u"z"_s << 1 << QByteArray("chm_open")
                                                              << QByteArray("Function HTMLHELP cannot loaded!");
}

void TestHelp::loadFailures()
{
    QFETCH(QString, library);
    QFETCH(int, version);
    QFETCH(QByteArray, entryPoint);
    QFETCH(QByteArray, expected);

    // The three-argument constructor replaces the library, version and entry point the loader
    // tries, so each failure can be produced on demand.
    HelpLoader loader(library, version, entryPoint);

    loader.setMessages(m_messages);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);

    // Exactly one box is expected, reported through errorReport and carrying the row's text.
    QCOMPARE(m_messages->shown().size(), 1);
    const ScriptedMessages::Shown &box = m_messages->shown().first();
    QCOMPARE(box.method, u"errorReport"_s);
    QCOMPARE(box.text.toUtf8(), expected);
    // The command stopped: nothing kept, nothing shown.
    QVERIFY(!loader.isLoaded());
    QCOMPARE(loader.loadCount(), 0);
    QCOMPARE(loader.initCount(), 0);
    QVERIFY(!loader.viewer());
}

void TestHelp::retriesAfterFailure()
{
    HelpLoader loader(u"chm"_s, 1, "chm_open_missing");
    loader.setMessages(m_messages);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    // Each use tried again from the start and failed again.
    QCOMPARE(m_messages->texts(), QStringList(2, HelpLoader::entryPointMissingText()));

    // Switches to an unfindable library while restoring the default entry point, so the failure
    // now reported is the missing library rather than the missing symbol.
    loader.setLibrary(u"tavimor-no-such-help-library"_s, 1);
    loader.setEntryPoint(HelpLoader::kDefaultEntryPoint);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    QCOMPARE(m_messages->lastText(), HelpLoader::libraryMissingText());

    m_messages->clear();
    // Back to the defaults, the counts read 1, not 4: the three failed attempts before this call
    // are not counted as loads or initialisations.
    loader.setLibrary(HelpLoader::kDefaultLibrary, HelpLoader::kDefaultLibraryVersion);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    QVERIFY(m_messages->shown().isEmpty());
    QVERIFY(loader.isLoaded());
    QCOMPARE(loader.loadCount(), 1);
    QCOMPARE(loader.initCount(), 1);
    QVERIFY(loader.viewer() && loader.viewer()->isFileOpen());
}

// Where the help file is looked for: beside the program first (the build tree), then in the data
// folder of an installed program; with neither, beside the program.
void TestHelp::findsHelpFileOfInstalledProgram_data()
{
    // present lists the files created under a temporary root. expected is the path helpFileFor
    // must return when given root/usr/bin as the program folder.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    const QString beside = u"usr/bin/jiajiao.chm"_s;
    const QString installed = u"usr/share/tavimor/jiajiao.chm"_s;
    QTest::newRow("beside the program") << QStringList{beside} << beside;
    QTest::newRow("installed data folder") << QStringList{installed} << installed;
    QTest::newRow("both: beside wins") << QStringList{beside, installed} << beside;
    // Creating x makes a folder at the installed location named jiajiao.chm. Only a file counts,
    // so the answer falls back to the beside path.
    QTest::newRow("a folder of that name is no file")
        << QStringList{u"usr/share/tavimor/jiajiao.chm/x"_s} << beside;
    // Files in other folders are ignored. The fallback is the beside path even though no file
    // exists there.
    QTest::newRow("nowhere") << QStringList{u"usr/share/jiajiao.chm"_s, u"usr/jiajiao.chm"_s} << beside;
}

void TestHelp::findsHelpFileOfInstalledProgram()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // usr/bin is always made, so the program folder exists even in rows that put no file in it.
    QVERIFY(QDir(root.path()).mkpath(u"usr/bin"_s));
    for (const QString &file : present) {
        // Each file's parent folders are made, then an empty file is created by opening it for
        // writing. Its contents do not matter to the lookup.
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(file).path()));
        QFile f(root.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The installed row shows that, from usr/bin, the lookup reaches usr/share/tavimor.
    QCOMPARE(HelpLoader::helpFileFor(root.filePath(u"usr/bin"_s)), root.filePath(expected));
}

void TestHelp::opensProgramHelpAtContents()
{
    // jiajiao.chm beside the program, the current directory elsewhere.
    const QString besideProgram = HelpLoader::programHelpFile();
    // The program's help file must sit in the test executable's own folder and be named
    // jiajiao.chm.
    QCOMPARE(QFileInfo(besideProgram).absolutePath(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    QCOMPARE(QFileInfo(besideProgram).fileName(), u"jiajiao.chm"_s);
    // Any old copy is removed first, because QFile::copy refuses to overwrite an existing file.
    QFile::remove(besideProgram);
    QVERIFY(QFile::copy(builtChm(), besideProgram));
    const QString savedDir = QDir::currentPath();
    QTemporaryDir elsewhere;
    // The working directory is moved to an empty temporary folder, so a lookup relative to it
    // would find nothing. Only a path anchored to the program folder succeeds.
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    HelpLoader loader;

    loader.setMessages(m_messages);
    loader.showHelp(&m_owner, HelpLoader::programHelpFile(), HelpLoader::kStartKeyword);
    // Restored right after the command and before any check. A failing check returns early, and
    // this way it cannot leave the process in the temporary folder or the copy beside the program.
    QDir::setCurrent(savedDir);
    QFile::remove(besideProgram);

    QVERIFY(m_messages->shown().isEmpty());
    HelpViewer *viewer = loader.viewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->objectName(), u"help_viewer"_s);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->isFileOpen());
    QCOMPARE(viewer->windowTitle(), u"Tavimor 客户管理系统帮助"_s);
    // The start keyword opens the viewer on the index tab. The filter holds 目录, its entry is
    // current and selected, and /index.html is shown.
    QCOMPARE(viewer->navigationTabs()->currentWidget(), viewer->indexTab());
    QCOMPARE(viewer->indexFilter()->text(), u"目录"_s);
    QVERIFY(viewer->indexList()->currentItem());
    QCOMPARE(viewer->indexList()->currentItem()->text(), u"目录"_s);
    QVERIFY(viewer->indexList()->currentItem()->isSelected());
    QCOMPARE(viewer->currentTopic(), u"/index.html"_s);
    const QString text = viewer->pageView()->toPlainText();
    QVERIFY2(text.contains(u"Tavimor 客户管理系统 使用帮助"_s), qPrintable(text.left(200)));
    QVERIFY(text.contains(u"授课记录"_s));
}

void TestHelp::helpFileProblemsShownByViewer_data()
{
    // An empty content means no file is written at all.
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("detail");
    QTest::newRow("missing") << QByteArray() << u"找不到帮助文件"_s;
    // 40 copies of a 38-byte line give a 1520-byte text file that exists but is not compiled help,
    // so the detail expected is possible damage rather than absence.
    QTest::newRow("not a help file") << QByteArray("<html>this is no compiled help</html>\n").repeated(40)
                                     << u"可能已经损坏"_s;
}

void TestHelp::helpFileProblemsShownByViewer()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"jiajiao.chm"_s);
    // In the missing row only the temporary folder exists, not the file.
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    HelpLoader loader;

    loader.setMessages(m_messages);
    loader.showHelp(&m_owner, path, HelpLoader::kStartKeyword);

    // No error box: the viewer says it in its own window.
    QVERIFY(m_messages->shown().isEmpty());
    HelpViewer *viewer = loader.viewer();
    QVERIFY(viewer && viewer->isVisible());
    // The viewer opens anyway and shows the problem as its page: the detail text and the path in
    // native separators, with an empty index and contents and no current topic.
    QVERIFY(!viewer->isFileOpen());
    QVERIFY(!viewer->errorString().isEmpty());
    const QString text = viewer->pageView()->toPlainText();
    QVERIFY2(text.contains(u"无法打开帮助文件"_s) && text.contains(detail), qPrintable(text));
    QVERIFY(text.contains(QDir::toNativeSeparators(path)));
    QCOMPARE(viewer->indexList()->count(), 0);
    QCOMPARE(viewer->contentsTree()->topLevelItemCount(), 0);
    QCOMPARE(viewer->currentTopic(), QString());

    // Once the file is there, the next command opens it in the same window.
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    // initCount stays 1: the second command reuses the viewer and opens the real file in the same
    // window.
    QCOMPARE(loader.initCount(), 1);
    QVERIFY(viewer->isFileOpen());
    QCOMPARE(viewer->currentTopic(), u"/index.html"_s);
}

void TestHelp::everyTopicOpens()
{
    HelpLoader loader;
    loader.setMessages(m_messages);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    HelpViewer *viewer = loader.viewer();
    QVERIFY(viewer->isFileOpen());
    // These are lower bounds only, so the file may gain contents entries and keywords without
    // failing here. The page count below is exact.
    QVERIFY(viewer->contentsCount() >= 18);
    QVERIFY(viewer->indexKeywords().size() >= 60);
    QVERIFY(viewer->indexKeywords().contains(u"目录"_s));

    // Every page the contents tree leads to exists, has a heading and is not the "not found" page.
    QStringList pages;
    for (QTreeWidgetItemIterator it(viewer->contentsTree()); *it; ++it) {
        // Each contents item keeps its page path in role Qt::UserRole + 1. Items with no path are
        // skipped.
        const QString path = (*it)->data(0, Qt::UserRole + 1).toString();
        if (!path.isEmpty())
            pages << path;
    }
    // Exactly 21 paths, counted with any repeats, since the list is not deduplicated.
    QCOMPARE(pages.size(), 21);
    for (const QString &page : std::as_const(pages)) {
        QVERIFY2(viewer->showTopic(page), qPrintable(page));
        QCOMPARE(viewer->currentTopic(), page);
        const QString text = viewer->pageView()->toPlainText();
        // A text of 200 characters or fewer, or one containing the not-found wording, counts as a
        // page that did not really open.
        QVERIFY2(text.size() > 200, qPrintable(page));
        QVERIFY2(!text.contains(u"找不到该页面"_s), qPrintable(page));
    }
    // showTopic returns false for a path the file does not hold.
    QVERIFY(!viewer->showTopic(u"/no-such-page.html"_s));
}

void TestHelp::styleSheetAndLinksComeFromTheFile()
{
    HelpLoader loader;
    loader.setMessages(m_messages);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    HelpViewer *viewer = loader.viewer();
    QTextBrowser *page = viewer->pageView();

    // The heading takes its colour from help.css inside the file.
    const QTextBlock heading = page->document()->firstBlock();
    QCOMPARE(heading.text(), u"Tavimor 客户管理系统 使用帮助"_s);
    // The first fragment of the first block must carry the foreground colour (0x1f, 0x4e, 0x79)
    // set by the style sheet inside the file.
    QCOMPARE(heading.begin().fragment().charFormat().foreground().color(), QColor(0x1f, 0x4e, 0x79));

    // A link inside a page leads to the page in the file; back returns.
    emit page->anchorClicked(QUrl(u"teaching.html"_s));
    QCOMPARE(viewer->currentTopic(), u"/teaching.html"_s);
    QVERIFY(page->toPlainText().startsWith(u"授课记录"_s));
    emit page->anchorClicked(QUrl(u"mainwindow.html#exit"_s));
    // The fragment is dropped from currentTopic but kept in the browser's source URL.
    QCOMPARE(viewer->currentTopic(), u"/mainwindow.html"_s);
    QCOMPARE(page->source().fragment(), u"exit"_s);
    // QTextBrowser history: two backward steps undo the two links and end at the start page.
    page->backward();
    QCOMPARE(viewer->currentTopic(), u"/teaching.html"_s);
    page->backward();
    QCOMPARE(viewer->currentTopic(), u"/index.html"_s);
}

void TestHelp::indexBoxNarrowsAndDisplays()
{
    HelpLoader loader;
    loader.setMessages(m_messages);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    HelpViewer *viewer = loader.viewer();
    QListWidget *list = viewer->indexList();
    QLineEdit *box = viewer->indexFilter();
    // The full count is taken before filtering, to prove the filter hides some rows.
    const int all = list->count();

    // Cleared first, because the box still holds the start keyword.
    box->clear();
    commitText(box, u"授课"_s);
    // Shown: the keywords with the text, and a keyword whose sub-keyword (indented) has it.
    int shown = 0;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isHidden())
            continue;
        ++shown;
        const QString text = list->item(row)->text();
        // A row without the typed text may stay visible only if it is top-level (no leading space)
        // and directly followed by an indented row, that is, the parent of a matching sub-keyword.
        const bool parentOfMatch = !text.startsWith(u' ') && row + 1 < list->count() &&
                                   list->item(row + 1)->text().startsWith(u' ');
        QVERIFY2(text.contains(u"授课"_s) || parentOfMatch, qPrintable(text));
    }
    QVERIFY(shown >= 3 && shown < all);
    // After filtering, the current item is a keyword beginning with the typed text.
    QVERIFY(list->currentItem()->text().startsWith(u"授课"_s));

    box->clear();
    commitText(box, u"授课记录"_s);
    QCOMPARE(list->currentItem()->text(), u"授课记录"_s);
    // Return in the box opens the page of the current keyword.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(viewer->currentTopic(), u"/teaching.html"_s);
    // Down and Up in the box move through the shown keywords.
    QListWidgetItem *before = list->currentItem();
    QTest::keyClick(box, Qt::Key_Down);
    QVERIFY(list->currentItem() != before && !list->currentItem()->isHidden());
    // Down moves to a later visible row, and Up comes back to the same item.
    QVERIFY(list->row(list->currentItem()) > list->row(before));
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(list->currentItem(), before);

    // A sub-keyword is found with its keyword shown above it.
    box->clear();
    commitText(box, u"忘记密码"_s);
    // Sub-keywords are listed with leading spaces, hence the trim.
    QVERIFY(list->currentItem()->text().trimmed() == u"忘记密码"_s);
    // Walks upward past hidden rows to the nearest visible one, which must be the parent keyword
    // 密码.
    int above = list->row(list->currentItem()) - 1;
    while (above >= 0 && list->item(above)->isHidden())
        --above;
    QVERIFY(above >= 0);
    QCOMPARE(list->item(above)->text(), u"密码"_s);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(viewer->currentTopic(), u"/login.html"_s);

    // Nothing typed: the whole list again.
    box->clear();
    // Typing and erasing one character with key events leaves the box empty, after which every row
    // is shown again.
    QTest::keyClicks(box, u"x"_s);
    QTest::keyClick(box, Qt::Key_Backspace);
    for (int r = 0; r < list->count(); ++r)
        QVERIFY(!list->item(r)->isHidden());
}

void TestHelp::keywordOfSeveralPages_data()
{
    // offered is the ordered list of menu entries expected for a keyword with several pages.
    // choice is the entry picked, and page is the topic that must then be shown.
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("page");
    // The keyword has topics of its own, so the menu offers each topic's title.
    QTest::newRow("pages of its own") << u"必填项"_s << QStringList{u"学生信息的录入"_s, u"老师信息的录入"_s, u"公司信息"_s}
                                      << u"公司信息"_s << u"/company.html"_s;
    // The keyword has no page of its own, so the menu is built from the names of its sub-keywords.
    QTest::newRow("pages of its sub-keywords")
        << u"删除"_s << QStringList{u"学生或老师"_s, u"授课记录"_s, u"用户"_s, u"基础数据"_s} << u"授课记录"_s
        << u"/teaching.html"_s;
}

void TestHelp::keywordOfSeveralPages()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, offered);
    QFETCH(QString, choice);
    QFETCH(QString, page);
    HelpLoader loader;
    loader.setMessages(m_messages);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    HelpViewer *viewer = loader.viewer();
    QLineEdit *box = viewer->indexFilter();
    box->clear();
    commitText(box, keyword);
    QCOMPARE(viewer->indexList()->currentItem()->text(), keyword);

    // The list of pages pops up under the keyword; the user picks one.
    QStringList shown;
    // Queued before Return is pressed, this records every entry of the active popup, activates the
    // chosen one and presses Return. If no popup is active when it runs, it does nothing, shown
    // stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            shown << action->text();
            if (action->text() == choice)
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
        // Closed explicitly in case choosing the entry left the menu open.
        menu->close();
    });
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(shown, offered);
    QCOMPARE(viewer->currentTopic(), page);
}

void TestHelp::contentsTreeShowsPages()
{
    HelpLoader loader;
    loader.setMessages(m_messages);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    HelpViewer *viewer = loader.viewer();
    QTreeWidget *tree = viewer->contentsTree();
    viewer->navigationTabs()->setCurrentWidget(viewer->contentsTab());
    // Five top-level entries are expected in the contents.
    QCOMPARE(tree->topLevelItemCount(), 5);
    // MatchRecursive also searches children. Exactly one 数据备份 is expected, under 系统设置.
    const QList<QTreeWidgetItem *> found = tree->findItems(u"数据备份"_s, Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->parent()->text(0), u"系统设置"_s);
    // Scrolled into view first, so the click point lies inside the viewport.
    tree->scrollToItem(found.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
    QCOMPARE(viewer->currentTopic(), u"/backup.html"_s);
    QVERIFY(viewer->pageView()->toPlainText().startsWith(u"数据备份"_s));

    // Following a link moves the tree's selection to the page shown.
    emit viewer->pageView()->anchorClicked(QUrl(u"users.html"_s));
    // The tree's current item follows the page shown, even when that page was reached through a
    // link.
    QCOMPARE(tree->currentItem()->text(0), u"管理员与权限"_s);
}

void TestHelp::parseSitemap_data()
{
    QTest::addColumn<QString>("html");
    // Each expected line is level|name|topics, with the topics written as title=path and separated
    // by ;.
    QTest::addColumn<QStringList>("expected"); // level|name|title=path;title=path

    // %1 is the entry name and %2 holds any further params, so one template builds every row.
    const QString item = u"<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"%1\">%2</OBJECT>"_s;
    const QString local = u"<param name=\"Local\" value=\"%1\">"_s;
    QTest::newRow("flat") << u"<UL>"_s + item.arg(u"目录"_s, local.arg(u"index.html"_s)) +
                                 item.arg(u"登录"_s, local.arg(u"login.html"_s)) + u"</UL>"_s
                          << QStringList{u"0|目录|目录=/index.html"_s, u"0|登录|登录=/login.html"_s};
    // Nested lists give levels 0, 1 and 2, and the two closing tags return to level 0. An entry
    // with no Local gets an empty topic list.
    QTest::newRow("nested levels") << u"<ul>"_s + item.arg(u"删除"_s, QString()) + u"<ul>"_s +
                                          item.arg(u"授课记录"_s, local.arg(u"teaching.html"_s)) + u"<ul>"_s +
                                          item.arg(u"深"_s, local.arg(u"a.html"_s)) + u"</ul></ul>"_s +
                                          item.arg(u"查询"_s, local.arg(u"search.html"_s)) + u"</ul>"_s
                                   << QStringList{u"0|删除|"_s, u"1|授课记录|授课记录=/teaching.html"_s,
                                                  u"2|深|深=/a.html"_s, u"0|查询|查询=/search.html"_s};
    // Several Name/Local pairs in one object become several topics, each titled by its own Name.
    // The first Name is the entry's name.
    QTest::newRow("several topics") << u"<UL>"_s +
                                           item.arg(u"必填项"_s, u"<param name=\"Name\" value=\"学生\">"_s + local.arg(u"s.html"_s) +
                                                                  u"<param name=\"Name\" value=\"老师\">"_s + local.arg(u"t.html"_s)) +
                                           u"</UL>"_s
                                    << QStringList{u"0|必填项|学生=/s.html;老师=/t.html"_s};
    // Single quotes, unquoted attributes and entities are accepted, with entities decoded as the
    // expected line shows. The compiled-file prefix and the #x fragment are stripped, leaving
    // /dir/p.html.
    QTest::newRow("entities, quotes and compiled-file paths")
        << u"<UL><LI><object type='text/sitemap'><param name=Name value='A &amp; B &#30446;'>"
           "<param name=\"Local\" value=\"mk:@MSITStore:jiajiao.chm::/dir/p.html#x\"></object></UL>"_s
        << QStringList{u"0|A & B 目|A & B 目=/dir/p.html"_s};
    // The site-properties object outside the list is ignored, and an entry with an empty name is
    // dropped.
    QTest::newRow("properties object and nameless entries skipped")
        << u"<OBJECT type=\"text/site properties\"><param name=\"Name\" value=\"x\"></OBJECT><UL>"_s +
               item.arg(QString(), local.arg(u"a.html"_s)) + item.arg(u"页"_s, local.arg(u"b.html"_s)) + u"</UL>"_s
        << QStringList{u"0|页|页=/b.html"_s};
}

void TestHelp::parseSitemap()
{
    QFETCH(QString, html);
    QFETCH(QStringList, expected);
    QStringList actual;
    for (const SitemapEntry &e : tavimor::parseSitemap(html)) {
        QStringList topics;
        for (const auto &t : e.topics)
            topics << t.title + u'=' + t.path;
        // Flattens each parsed entry into the same string form as the expected rows, so one
        // QCOMPARE checks level, name, titles and paths together.
        actual << QString::number(e.level) + u'|' + e.name + u'|' + topics.join(u';');
    }
    QCOMPARE(actual, expected);
}

void TestHelp::topicPaths_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("path");
    // Each row pins one rule of topicPath: add a leading slash, drop the fragment, remove ./, turn
    // backslashes forward, strip the ms-its compiled-file prefix.
    QTest::newRow("relative") << u"index.html"_s << u"/index.html"_s;
    QTest::newRow("absolute") << u"/a/b.html"_s << u"/a/b.html"_s;
    QTest::newRow("fragment") << u"mainwindow.html#exit"_s << u"/mainwindow.html"_s;
    QTest::newRow("dot") << u"./x.htm"_s << u"/x.htm"_s;
    QTest::newRow("backslashes") << u"img\\p.png"_s << u"/img/p.png"_s;
    QTest::newRow("inside a compiled file") << u"ms-its:jiajiao.chm::/login.html"_s << u"/login.html"_s;
}

void TestHelp::topicPaths()
{
    QFETCH(QString, link);
    QFETCH(QString, path);
    QCOMPARE(topicPath(link), path);
}

void TestHelp::decodesChineseText()
{
    const QString text = u"<html><body>登录系统：用户名和密码</body></html>"_s;
    // Valid UTF-8 is decoded as UTF-8.
    QCOMPARE(decodeHelpText(text.toUtf8()), text);

    QStringEncoder gb("GB18030");
    // Skipped rather than failed where QStringEncoder cannot produce GB18030.
    if (!gb.isValid())
        QSKIP("this Qt has no GB18030 converter");
    const QByteArray national = gb(text);
    // The GB18030 bytes differ from the UTF-8 bytes, so the next check really exercises the
    // fallback.
    QVERIFY(national != text.toUtf8());
    // Undeclared: not valid UTF-8, so the national encoding.
    QCOMPARE(decodeHelpText(national), text);
    // Declared in the page.
    const QString declared = u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head><body>帮助</body></html>"_s;
    // A charset declared in a meta tag is honoured, and the page decodes back to the same text.
    QCOMPARE(decodeHelpText(gb(declared)), declared);
}

// ------------------------------------------------------------------------------ F1

// Every window start-up makes has a page in the table, and the help file holds that page.
void TestHelp::everyWindowHasItsPage()
{
    TestDatabase db;
    StartupOptions o;
    // Starts the whole program on a test database without the splash. Each message sink it asks
    // for is a fresh scripted one, so no real box appears.
    o.arguments = {u"--database"_s, db.url()};
    o.showSplash = false;
    o.messages = [] { return std::make_unique<ScriptedMessages>(); };
    const std::unique_ptr<Program> program = Program::start(o);
    QVERIFY(program);
    const QStringList windows = program->createdWindows();
    // The count is a lower bound on the names of windows made during start-up.
    QVERIFY(windows.size() >= 25);

    HelpLoader loader;
    loader.setMessages(m_messages);
    loader.showHelp(&m_owner, builtChm(), HelpLoader::kStartKeyword);
    HelpViewer *viewer = loader.viewer();
    QVERIFY(viewer && viewer->isFileOpen());
    // Both the windows created at start-up and the names in the table itself must map to a
    // non-empty page that the file can show.
    for (const QString &name : windows + HelpTopics::windowNames()) {
        const QString page = HelpTopics::pageOfWindow(name);
        QVERIFY2(!page.isEmpty(), qPrintable(name + u" has no help page"_s));
        QVERIFY2(viewer->showTopic(page), qPrintable(name + u": "_s + page));
    }
    // Closed so the viewer does not stay open into later tests.
    viewer->close();
}

// A window the table does not name (a message box, a dialog of Qt's) is taken as the window it
// was opened over; a window of nobody's has no page.
void TestHelp::pageOfTheWindowOpenedOver()
{
    QWidget editor;
    editor.setObjectName(u"edittea_form"_s);
    QWidget field(&editor);
    QMessageBox box(&editor);
    QWidget inBox(&box);
    QWidget stray;
    stray.setObjectName(u"no_such_form"_s);
    // edittea_form is named in the table. A child widget, a message box parented to the form and a
    // widget inside that box all resolve through their parents to the same page.
    QCOMPARE(HelpTopics::pageFor(&editor), u"/teacher.html"_s);
    QCOMPARE(HelpTopics::pageFor(&field), u"/teacher.html"_s);
    QCOMPARE(HelpTopics::pageFor(&box), u"/teacher.html"_s);
    QCOMPARE(HelpTopics::pageFor(&inBox), u"/teacher.html"_s);
    // A parentless window missing from the table, or no widget at all, gives an empty page.
    QCOMPARE(HelpTopics::pageFor(&stray), QString());
    QCOMPARE(HelpTopics::pageFor(nullptr), QString());
}

void TestHelp::f1OpensThePageOfTheFocusedWindow_data()
{
    // Each row gives the object name of the top-level window to find, whether to log in first,
    // whether to run it with exec, and the topic F1 must open.
    QTest::addColumn<QString>("window"); // shown, or run modally when `modal`
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<QString>("page");
    QTest::newRow("login") << u"login_form"_s << false << false << u"/login.html"_s;
    QTest::newRow("main window") << u"main_form"_s << true << false << u"/mainwindow.html"_s;
    QTest::newRow("student editor, modal") << u"editstu_form"_s << true << true << u"/student.html"_s;
    QTest::newRow("teaching record editor, modal")
        << u"editteachrecord_form"_s << true << true << u"/teaching.html"_s;
    QTest::newRow("lookup list, modal") << u"setsubject_form"_s << true << true << u"/lists.html"_s;
    QTest::newRow("timetable") << u"timetable_form"_s << true << false << u"/timetable.html"_s;
}

// F1 in a window of the running program opens the help at that window's page, in the contents;
// over a modal editor the help takes input (it is modal itself), elsewhere it is a window of its own.
void TestHelp::f1OpensThePageOfTheFocusedWindow()
{
    QFETCH(QString, window);
    QFETCH(bool, loggedIn);
    QFETCH(bool, modal);
    QFETCH(QString, page);
    // The program's help file is the one beside the program.
    const QString besideProgram = HelpLoader::programHelpFile();
    // The help file is copied beside the program. The scope guard removes the copy on every exit
    // from the test, including a failed check.
    QFile::remove(besideProgram);
    QVERIFY(QFile::copy(builtChm(), besideProgram));
    const auto removeCopy = qScopeGuard([&] { QFile::remove(besideProgram); });

    TestDatabase db;
    StartupOptions o;
    o.arguments = {u"--database"_s, db.url()};
    o.showSplash = false;
    // Captures the message sink the program creates, so the test can check afterwards that no box
    // was shown.
    ScriptedMessages *messages = nullptr;
    o.messages = [&] {
        auto m = std::make_unique<ScriptedMessages>();
        messages = m.get();
        return m;
    };
    std::unique_ptr<Program> program = Program::start(o);
    QVERIFY(program);
    if (loggedIn) {
        // Logs in as the super user, so the windows behind the login exist and can be reached.
        Tlogin_form *login = program->windows().login_form;
        login->username_cb->setCurrentIndex(login->username_cb->findText(kSuperUser));
        login->password_edit->setText(u"admin-pw"_s);
        login->logIn();
    }
    QWidget *target = nullptr;
    // Finds the window by object name among the top-level widgets. If several match, the last one
    // wins.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == window)
            target = w;
    QVERIFY2(target, qPrintable(window));

    // Records the viewer's state before it is closed, so the checks can run after the window and
    // any modal loop are gone.
    struct Seen {
        bool shown = false;
        QString topic;
        bool contents = false;
        Qt::WindowModality modality = Qt::NonModal;
    } seen;
    auto pressF1 = [&] {
        target->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(target));
        // The key goes to the focused child, or to the window itself when nothing inside has
        // focus, as a real F1 press would.
        QWidget *focus = target->focusWidget() ? target->focusWidget() : target;
        QTest::keyClick(focus, Qt::Key_F1);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *viewer = qobject_cast<HelpViewer *>(w)) {
                // Visible state, topic, whether the contents tab is current, and modality are
                // copied out, then the viewer is closed.
                seen = {viewer->isVisible(), viewer->currentTopic(),
                        viewer->navigationTabs()->currentWidget() == viewer->contentsTab(),
                        viewer->windowModality()};
                viewer->close();
            }
    };
    // exec blocks until the dialog ends, so the F1 press is queued on a zero timer to run inside
    // the dialog's own loop. done then ends exec.
    if (modal) {
        auto *dialog = qobject_cast<QDialog *>(target);
        QVERIFY(dialog);
        QTimer::singleShot(0, dialog, [&] {
            pressF1();
            dialog->done(QDialog::Rejected);
        });
        dialog->exec();
    } else {
        target->show();
        pressF1();
        target->hide();
    }
    QVERIFY(messages);
    QVERIFY2(messages->shown().isEmpty(), qPrintable(messages->shown().value(0).text));
    QVERIFY(seen.shown);
    QCOMPARE(seen.topic, page);
    QVERIFY(seen.contents);
    // Over a modal editor the viewer must be application-modal, and otherwise a window of its own.
    QCOMPARE(seen.modality, modal ? Qt::ApplicationModal : Qt::NonModal);
}

QTEST_MAIN(TestHelp)
#include "test_help.moc"
