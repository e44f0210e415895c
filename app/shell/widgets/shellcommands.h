#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

class AboutWindow;
class BackupStatusSheet;
class DocumentFontsController;
class DocumentFontsWindow;
class FeedbackWindow;
class KeyboardViewerWindow;
class PreferencesWindow;
class QWidget;
class SourceItem;
class UpdateWindow;

// The menu commands that open the shell's own windows and run the maintenance tools: about,
// preferences, update check, feedback, backup and restore, document fonts, and the Tools menu.
// The windows are made on first use and kept.
class ShellCommands : public QObject
{
    Q_OBJECT
public:
    struct Context
    {
        QWidget *mainWindow = nullptr;
        // Wires a menu command by its action name.
        std::function<void(const QString &action, std::function<void()> handler)> setHandler;
        // Quits and starts the application again.
        std::function<void()> restart;
        // Where a new set goes (the source list's selected item).
        std::function<std::shared_ptr<SourceItem>()> setsParent;
        // A set made outside the source list (of a document's fonts) is shown and selected.
        std::function<void(const std::shared_ptr<SourceItem> &)> showNewSet;
        // Configuration backups and library databases go to the configuration import.
        std::function<void(const QString &)> importConfiguration;
        // The analysis of the library's faces for languages and features: ended before a
        // restore replaces the library (what it found for the faces of the library in use
        // would be written into the restored one), and started again when the restore fails.
        std::function<void()> stopAnalysis;
        std::function<void()> resumeAnalysis;
    };

    explicit ShellCommands(Context context, QObject *parent = nullptr);
    ~ShellCommands() override;

    // After the library has loaded: the update check of the preferences.
    void startupDone();

    void showAbout();
    // The plug-in manager as a sheet on the main window; after start-up (not asked) only when
    // a plug-in is to be installed or updated.
    void managePlugins(bool asked);
    void showPreferences();
    // The preferences on the settings of the preview's display type.
    void showPreviewConfiguration();
    void showFeedback();
    void saveBackup();
    // A full backup (a ".tpxbackup" archive) is restored; a configuration backup (a
    // ".tpxconfig" folder) goes to the configuration import. Without a path the user picks
    // either.
    void loadBackup(const QString &path = QString());
    // A backup is being restored, or its fonts' folder chosen: another waits for its end.
    bool restoreInProgress() const;
    // The document fonts window with its open panel.
    void examineDocuments();
    // The document fonts window scanning these files and folders.
    void scanDocuments(const QStringList &paths);
    DocumentFontsWindow *documentFontsWindow();
    // The keyboard viewer of the desktop's layout, made on first use.
    void showKeyboardViewer();
    KeyboardViewerWindow *keyboardViewer() const;

private:
    // After start-up, once per revision of the plug-ins package.
    void offerPlugins();
    // Long maintenance work on a worker behind the main window's progress sheet; `done`
    // follows on the main thread once the sheet is gone. A beep when a sheet is up already.
    // A worker the system refuses takes the sheet down and alerts under `failureTitle`.
    void runBehindSheet(const QString &message, const QString &failureTitle, std::function<void()> work,
                        std::function<void()> done);
    void optimizeDatabase();
    void relocateMovedFonts();
    void cleanManageFolder();
    void reindexForSpotlight();
    void removeApplicationFontCaches();

    Context m_context;
    QPointer<PreferencesWindow> m_preferences;
    QPointer<FeedbackWindow> m_feedback;
    QPointer<UpdateWindow> m_update;
    QPointer<DocumentFontsWindow> m_documents;
    QPointer<KeyboardViewerWindow> m_keyboardViewer;
    // The progress of a running restore; this object alone ends it.
    QPointer<BackupStatusSheet> m_restoreStatus;
    bool m_choosingRestoreDestination = false;
    std::unique_ptr<DocumentFontsController> m_documentsController;
    std::thread m_worker;
};
