#include "inspect/widgets/inspectwindows.h"

#include "browser/librarycontroller.h"
#include "browser/serverfontaccess.h"
#include "browser/sourcelistoperations.h"
#include "inspect/infowindowmanager.h"
#include "inspect/inforowcustomisation.h"
#include "inspect/quickpreview.h"
#include "inspect/selectedfaces.h"
#include "inspect/waterfallsizes.h"
#include "inspect/widgets/charactertoolbox.h"
#include "inspect/widgets/infowindow.h"
#include "inspect/widgets/quickpreviewwindow.h"
#include "inspect/widgets/slideshowwindow.h"
#include "library/font.h"
#include "library/prompt.h"
#include "library/fontcontainer.h"
#include "additions/userdefaults.h"
#include "additions/widgets/commandwindow.h"
#include "additions/workspaceadditions.h"
#include "inspect/slideshow.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include "additions/widgets/windowgeometry.h"

#include <QScreen>
#include <QApplication>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

InspectWindows::InspectWindows(CommandWindow &frame, LibraryController &library,
                               UserDefaults &defaults, SourcesController *sources)
    : QObject(frame.windowWidget()), m_frame(frame), m_library(library), m_defaults(defaults), m_sources(sources)
{
    InfoRowCustomisation::registerDefaults(defaults);
    WaterfallSizes::registerDefaults(defaults);
    InfoWindow::Services services;
    if (sources)
        services.addToTemporarySet = [sources](const FontContainerList &containers) {
            SourceListOperations(*sources).addContainersToTemporarySet(containers);
        };
    // Server fonts not here yet come through their servers.
    services.activateNotDownloaded = [](const FontList &fonts) {
        return ServerFontAccess::activateFaces(fonts).isEmpty();
    };
    services.autodownload = [](const FontContainerPtr &container) {
        ServerFontAccess::shared().autodownloadContainer(container);
    };
    // A first window opens beside the main window, on its screen.
    InfoWindowManager::WindowFactory make = InfoWindow::factory(defaults, services);
    m_infoWindows = std::make_unique<InfoWindowManager>(
        defaults, [this, make](const QRect &frame, InfoWindowManager &manager) {
            // A frame left on another screen or at another scale comes back on this one,
            // title bar and all (the window fits it as it is made).
            if (!frame.isNull())
                return make(frame, manager);
            QWidget *main = m_frame.windowWidget();
            return make(InfoWindowManager::frameBeside(main->geometry(), InfoWindow::defaultSize(),
                                                       WindowGeometry::usableArea(main, QRect(), main)),
                        manager);
        });
    m_infoWindows->makeShared();
    frame.setHandler(QStringLiteral("fontGetInfo:"), [this] {
        m_infoWindows->getInfosForFonts(selectedFaces(), QStringLiteral("summary"),
                                        true, 0);
    });
    // A double click in the library list.
    connect(&library, &LibraryController::infoWindowRequested, this,
            [this](const FontList &fonts, const QString &tab, bool inNewWindow, int startingAt) {
                m_infoWindows->getInfosForFonts(fonts, tab, inNewWindow, startingAt);
            });
    frame.setHandler(QStringLiteral("showSlideShow:"), [this] {
        if (!m_slideshow)
            m_slideshow = std::make_unique<SlideshowWindow>(m_defaults);
        m_slideshow->startWithFonts(selectedFaces());
    });
    // While the slideshow is in front, the font commands act on the face on show.
    SlideshowFontCommands::Services slideshowServices;
    slideshowServices.hasKeyWindow = [this] {
        return m_slideshow && m_slideshow->isVisible() && QApplication::activeWindow() == m_slideshow.get();
    };
    slideshowServices.currentFont = [this] { return m_slideshow ? m_slideshow->slideshow().currentFont() : nullptr; };
    slideshowServices.activateNotDownloaded = [](const FontList &fonts) { ServerFontAccess::activateFaces(fonts); };
    slideshowServices.showInfo = [this](const FontList &fonts) {
        m_infoWindows->getInfosForFonts(fonts, QStringLiteral("summary"), true, 0);
    };
    if (sources)
        slideshowServices.addToTemporarySet = [sources](const FontContainerList &containers) {
            SourceListOperations(*sources).addContainersToTemporarySet(containers);
        };
    slideshowServices.reveal = [](const QStringList &paths) { revealFilesInFinder(paths); };
    auto *slideshowCommands = new SlideshowFontCommands(std::move(slideshowServices), this);
    frame.addFrontCommandTarget(slideshowCommands, slideshowCommands);
    frame.setHandler(QStringLiteral("checkCharacterCoverageAndInkUsage:"), [this] {
        FontList faces = selectedFaces();
        if (!askToDownloadForToolbox(faces))
            return;
        if (!m_toolbox)
            m_toolbox = std::make_unique<CharacterToolbox>(nullptr, &m_defaults);
        m_toolbox->setFonts(faces);
        m_toolbox->show();
        m_toolbox->raise();
        m_toolbox->activateWindow();
    });
    QuickPreviewController &preview = QuickPreviewController::shared();
    m_quickPreview = std::make_unique<QuickPreviewWindow>(preview);
    if (QTreeView *list = frame.fontView()) {
        // The list's Space key asks for Quick Look. Its class is a window of the browser,
        // which stands above: the signal is found by its name.
        if (list->metaObject()->indexOfSignal("quickLookRequested()") >= 0)
            connect(list, SIGNAL(quickLookRequested()), this, SLOT(toggleQuickLook()));
        if (QItemSelectionModel *selection = list->selectionModel()) {
            // Queued: the library list takes the new selection first. Only a shown preview
            // follows; one update for a burst of changes.
            connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
                if (!QuickPreviewController::shared().isVisible() || m_previewUpdateQueued)
                    return;
                m_previewUpdateQueued = true;
                QTimer::singleShot(0, this, [this] {
                    m_previewUpdateQueued = false;
                    if (QuickPreviewController::shared().isVisible())
                        QuickPreviewController::shared().selectionChanged(selectedPaths());
                });
            });
        }
    }
}

InspectWindows::~InspectWindows() = default;

FontList InspectWindows::selectedFaces() const
{
    return SelectedFaces::facesOf(m_library.selectedFonts(), m_library.selectedContainers());
}

QStringList InspectWindows::selectedPaths() const
{
    return SelectedFaces::pathsOf(selectedFaces());
}

bool InspectWindows::askToDownloadForToolbox(FontList &faces)
{
    // Only faces on this computer can be measured.
    bool someNotDownloaded = false;
    bool allNotDownloaded = true;
    for (const FontPtr &face : std::as_const(faces)) {
        const bool notHere = face && face->isNotDownloadedFromServer();
        someNotDownloaded = someNotDownloaded || notHere;
        allNotDownloaded = allNotDownloaded && notHere;
    }
    if (!someNotDownloaded)
        return true;
    QStringList buttons{tr("Download and Continue"), tr("Cancel")};
    if (!allNotDownloaded)
        buttons << tr("Continue");
    const int answer = Prompt::current().alert(
        tr("Warning"),
        tr("Server fonts must be downloaded in order to analyze them in the Character Toolbox. Do you want "
           "to download the font(s) now?"),
        buttons, Prompt::Style::Question);
    if (answer == 0)
        faces = ServerFontAccess::downloadFaces(faces);
    return answer == 0 || answer == 2;
}

void InspectWindows::toggleQuickLook()
{
    // The selection's files are gathered only for showing.
    QuickPreviewController &preview = QuickPreviewController::shared();
    if (preview.isVisible()) {
        preview.hide();
        return;
    }
    // A row that has the focus but is not selected is nothing to show: no empty window.
    const QStringList paths = selectedPaths();
    if (paths.isEmpty()) {
        QApplication::beep();
        return;
    }
    preview.showForPaths(paths);
}
