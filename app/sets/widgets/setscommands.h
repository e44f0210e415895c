#pragma once

#include "library/librarytypes.h"
#include "sets/fontset.h"

#include <QObject>
#include <QPointer>

#include <functional>

class ApplicationSetEditor;
class ApplicationSetEditorWindow;
class ClassificationPanel;
class CommandWindow;
class QDialog;
class LibraryController;
class SmartSetEditor;
class SourcesController;

// The windows of the sets that the application opens: the smart-set editor (the "New Smart
// Set" command and a double click on a smart set) and the classification panel ("Classify").
class SetsCommands : public QObject
{
    Q_OBJECT
public:
    SetsCommands(CommandWindow &frame, SourcesController &sources, LibraryController &library);
    ~SetsCommands() override;

    // Where a new smart set goes for the selected item: a folder, the parent of a set or smart
    // set, else the "Sets" item. Null for a server's items: server smart sets need the
    // server client.
    static SourceItemPtr smartSetDestination(const SourceItemPtr &selected, const SourceItemPtr &sets);

    // Opens the editor as the main window's sheet (null when another sheet is open or the
    // selection is a server's); `editing` null creates a new smart set.
    SmartSetEditor *openSmartSetEditor(const FontSet::Ptr &editing);
    // Opens the application-set editor on the set, or on a new one when null; a beep while
    // it or a sheet is open.
    void openApplicationSetEditor(const FontSet::Ptr &editing);
    ApplicationSetEditorWindow *applicationSetWindow() const { return m_applicationSetWindow; }
    // Shows the classification panel for the faces; with `onlyIfVisible` only a shown panel
    // follows them.
    void showClassificationPanel(const FontList &fonts, bool onlyIfVisible = false);
    ClassificationPanel *classificationPanel() const;
    // Opens the configuration-import sheet for a ".tpxconfig" folder on the main window.
    // After the import the source list and font list follow the library; imported
    // preferences take the application through `restart`, after `setOpenAtLogin` with the
    // imported start at log-in.
    QDialog *openConfigurationImport(const QString &folder);
    std::function<void()> restart;
    std::function<void(bool)> setOpenAtLogin;

private:
    CommandWindow &m_frame;
    SourcesController &m_sources;
    LibraryController &m_library;
    QPointer<ClassificationPanel> m_panel;
    ApplicationSetEditor *m_applicationSets = nullptr;
    ApplicationSetEditorWindow *m_applicationSetWindow = nullptr;
};
