#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AboutWindow;
class BackupStatusSheet;
class DocumentFontsController;
class DocumentFontsWindow;
class FeedbackWindow;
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
    };

    explicit ShellCommands(Context context, QObject *parent = nullptr);
    ~ShellCommands() override;

    // After the library has loaded: the update check of the preferences.
    void startupDone();

    void showAbout();
    void showPreferences();
    void showFeedback();
    void saveBackup();
    // A full backup (a ".tpxbackup" archive) is restored; a configuration backup (a
    // ".tpxconfig" folder) goes to the configuration import. Without a path the user picks
    // either.
    void loadBackup(const QString &path = QString());
    // Opens the configuration import for a folder (set once the sets are made).
    std::function<void(const QString &folder)> importConfiguration;
    void examineDocuments();

private:
    Context m_context;
    QPointer<PreferencesWindow> m_preferences;
    QPointer<FeedbackWindow> m_feedback;
    QPointer<UpdateWindow> m_update;
    QPointer<DocumentFontsWindow> m_documents;
    // The progress of a running restore; this object alone ends it.
    QPointer<BackupStatusSheet> m_restoreStatus;
    std::unique_ptr<DocumentFontsController> m_documentsController;
};
