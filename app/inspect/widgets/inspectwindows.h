#pragma once

#include "library/librarytypes.h"

#include <QObject>

#include <memory>

class CommandWindow;
class InfoWindowManager;
class LibraryController;
class QuickPreviewWindow;
class SlideshowWindow;
class SourcesController;
class CharacterToolbox;
class UserDefaults;

// The inspection windows of the application, opened from the main window's commands: Get
// Info, Slideshow, and the quick preview on Space in the font list.
class InspectWindows : public QObject
{
    Q_OBJECT
public:
    // Without sources the windows can't add to the temporary set.
    InspectWindows(CommandWindow &frame, LibraryController &library, UserDefaults &defaults,
                   SourcesController *sources = nullptr);
    ~InspectWindows() override;

    InfoWindowManager &infoWindows() { return *m_infoWindows; }
    // The faces of the list's selection: selected faces, and the faces of selected rows
    // that stand for a whole file.
    FontList selectedFaces() const;
public slots:
    // Quick Look of the selection's files (the list's Space), or away again.
    void toggleQuickLook();

private:
    QStringList selectedPaths() const;
    // Server faces not here yet: asks whether to download them first; false when the user
    // cancels. Downloaded, they take the empty faces' places.
    bool askToDownloadForToolbox(FontList &faces);

    CommandWindow &m_frame;
    LibraryController &m_library;
    UserDefaults &m_defaults;
    SourcesController *m_sources;
    std::unique_ptr<InfoWindowManager> m_infoWindows;
    std::unique_ptr<SlideshowWindow> m_slideshow;
    std::unique_ptr<QuickPreviewWindow> m_quickPreview;
    std::unique_ptr<CharacterToolbox> m_toolbox;
    bool m_previewUpdateQueued = false;
};
