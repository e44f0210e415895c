#include "inspect/widgets/inspectwindows.h"

#include "browser/librarycontroller.h"
#include "browser/sourcelistoperations.h"
#include "inspect/infowindowmanager.h"
#include "inspect/inforowcustomisation.h"
#include "inspect/quickpreview.h"
#include "inspect/waterfallsizes.h"
#include "inspect/widgets/charactertoolbox.h"
#include "inspect/widgets/infowindow.h"
#include "inspect/widgets/quickpreviewwindow.h"
#include "inspect/widgets/slideshowwindow.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "additions/userdefaults.h"
#include "shell/widgets/mainwindowframe.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeView>

InspectWindows::InspectWindows(MainWindowFrame &frame, LibraryController &library,
                               UserDefaults &defaults, SourcesController *sources)
    : QObject(&frame), m_frame(frame), m_library(library), m_defaults(defaults), m_sources(sources)
{
    InfoRowCustomisation::registerDefaults(defaults);
    WaterfallSizes::registerDefaults(defaults);
    InfoWindow::Services services;
    if (sources)
        services.addToTemporarySet = [sources](const FontContainerList &containers) {
            SourceListOperations(*sources).addContainersToTemporarySet(containers);
        };
    m_infoWindows = std::make_unique<InfoWindowManager>(defaults, InfoWindow::factory(defaults, services));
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
    frame.setHandler(QStringLiteral("checkCharacterCoverageAndInkUsage:"), [this] {
        if (!m_toolbox)
            m_toolbox = std::make_unique<CharacterToolbox>(nullptr, &m_defaults);
        m_toolbox->setFonts(selectedFaces());
        m_toolbox->show();
        m_toolbox->raise();
        m_toolbox->activateWindow();
    });
    QuickPreviewController &preview = QuickPreviewController::shared();
    m_quickPreview = std::make_unique<QuickPreviewWindow>(preview);
    if (QTreeView *list = frame.fontView()) {
        list->installEventFilter(this);
        if (QItemSelectionModel *selection = list->selectionModel()) {
            // Queued: the library list takes the new selection first.
            connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    QuickPreviewController::shared().selectionChanged(selectedPaths());
                });
            });
        }
    }
}

InspectWindows::~InspectWindows() = default;

FontList InspectWindows::selectedFaces() const
{
    FontList faces = m_library.selectedFonts();
    for (const FontContainerPtr &container : m_library.selectedContainers())
        for (const FontPtr &face : container->fonts())
            if (!faces.contains(face))
                faces.append(face);
    return faces;
}

QStringList InspectWindows::selectedPaths() const
{
    QStringList paths;
    for (const FontPtr &font : selectedFaces()) {
        const QString path = font->path();
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

bool InspectWindows::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        QuickPreviewController::shared().toggleForPaths(selectedPaths());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
