#include "helploader.h"

#include "helpviewer.h"

#include "messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace tavimor {

HelpLoader::HelpLoader(const QString &library, int libraryVersion, const QByteArray &entryPoint)
    : m_libraryName(library)
    , m_libraryVersion(libraryVersion)
    , m_entryPoint(entryPoint)
{
}

// The viewer goes first: it closes its file through the library. The library itself stays
// mapped until the process ends.
HelpLoader::~HelpLoader() = default;

void HelpLoader::setLibrary(const QString &name, int version)
{
    m_libraryName = name;
    m_libraryVersion = version;
}

void HelpLoader::setEntryPoint(const QByteArray &name)
{
    m_entryPoint = name;
}

QString HelpLoader::programHelpFile()
{
    return helpFileFor(QCoreApplication::applicationDirPath());
}

QString HelpLoader::helpFileFor(const QString &programFolder)
{
    const QDir folder(programFolder);
    const QString beside = folder.filePath(u"jiajiao.chm"_s);
    if (QFileInfo(beside).isFile())
        return beside;
    // The build system gives the data folder's path from the program's folder, e.g. ../share/tavimor.
    const QString installed =
        QDir::cleanPath(folder.filePath(QStringLiteral(TAVIMOR_INSTALLED_DATA_DIR)) + u"/jiajiao.chm"_s);
    return QFileInfo(installed).isFile() ? installed : beside;
}

QString HelpLoader::libraryMissingText()
{
    return u"HHCtrl.OCX not installed!"_s + QChar(13) + u" HTMLHELP cannot displayed!"_s;
}

QString HelpLoader::entryPointMissingText()
{
    return u"Function HTMLHELP cannot loaded!"_s;
}

void HelpLoader::reportError(const QString &text) const
{
    if (m_messages)
        m_messages->errorReport(text);
    else
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), text);
}

bool HelpLoader::load()
{
    auto library = std::make_unique<QLibrary>(m_libraryName, m_libraryVersion);
    if (!library->load()) {
        reportError(libraryMissingText());
        return false;
    }
    chm::Api api;
    api.open = reinterpret_cast<chm::OpenFunction>(library->resolve(m_entryPoint.constData()));
    api.close = reinterpret_cast<chm::CloseFunction>(library->resolve("chm_close"));
    api.resolve = reinterpret_cast<chm::ResolveFunction>(library->resolve("chm_resolve_object"));
    api.retrieve = reinterpret_cast<chm::RetrieveFunction>(library->resolve("chm_retrieve_object"));
    api.enumerate = reinterpret_cast<chm::EnumerateFunction>(library->resolve("chm_enumerate"));
    if (!api.isComplete()) {
        library->unload();
        reportError(entryPointMissingText());
        return false;
    }
    m_library = std::move(library);
    m_api = api;
    ++m_loadCount;
    return true;
}

void HelpLoader::showHelp(QWidget *owner, const QString &chmPath, const QString &keyword)
{
    if (open(owner, chmPath))
        m_viewer->displayIndex(keyword);
    present();
}

void HelpLoader::showPage(QWidget *owner, const QString &chmPath, const QString &page)
{
    if (!open(owner, chmPath)) {
        present();
        return;
    }
    // The contents tab, on the page; a page the file does not hold opens the index at its start.
    if (page.isEmpty() || !m_viewer->showTopic(page))
        m_viewer->displayIndex(kStartKeyword);
    else
        m_viewer->navigationTabs()->setCurrentWidget(m_viewer->contentsTab());
    present();
}

bool HelpLoader::open(QWidget *owner, const QString &chmPath)
{
    if (!m_library && !load())
        return false;

    bool firstShow = false;
    if (!m_viewer) {
        m_viewer = std::make_unique<HelpViewer>(m_api);
        ++m_initCount;
        firstShow = true;
    }

    const QString path = QFileInfo(chmPath).absoluteFilePath();
    if (!m_viewer->isFileOpen() || m_viewer->fileName() != path)
        m_viewer->openFile(path);

    if (firstShow) {
        // Centred over the owner's window, or on its screen.
        const QWidget *window = owner ? owner->window() : nullptr;
        QRect area = window && window->isVisible() ? window->frameGeometry() : QRect();
        if (area.isEmpty()) {
            const QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
            area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        }
        QRect frame(QPoint(), m_viewer->size());
        frame.moveCenter(area.center());
        m_viewer->move(frame.topLeft());
    }
    return m_viewer->isFileOpen();
}

void HelpLoader::present()
{
    if (!m_viewer)
        return;
    // Over a modal dialog (an editor, F1 pressed in it) a window of its own would take no input
    // until the dialog closes: the viewer is then modal itself, and plain again over the rest.
    QWidget *modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal && modal != m_viewer.get() ? Qt::ApplicationModal : Qt::NonModal;
    if (m_viewer->windowModality() != wanted) {
        m_viewer->hide();
        m_viewer->setWindowModality(wanted);
    }
    m_viewer->show();
    m_viewer->raise();
    m_viewer->activateWindow();
}

} // namespace tavimor
