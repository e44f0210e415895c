#pragma once

#include "shell/startuploader.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class ActivationAlertPrompt;
class ApplicationInstance;
class BusyStatusIcon;
class CommandWindow;
class ConflictController;
class CopyWatch;
class ConflictsView;
class LastWindowWatch;
class LaunchWatcher;
class OtherFontManagers;
class PrintWindow;
class ServerFontSeam;
class DocumentOpener;
class LibraryController;
class MainWindowFrame;
class QuitController;
class ShellCommands;
class SetupAssistantWindow;
class ShellDatabaseDelegate;
class SourcesController;
class SplashWindow;
class StreamingAnnouncements;
class TPXApplication;
class WidgetPrompt;

// The life of the application from its start to its quit: the one-instance claim, the
// library database, the splash window while the library loads, the main window, files and
// addresses handed to it, and the quit path.
class ApplicationDelegate : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QStringList arguments;       // files, folders and "tpx:" addresses
        bool optimizeDatabase = false;
        // Started at log-in with its windows hidden.
        bool hidden = false;
        // Questions are answered headless and the steps are written to stderr
        // ("typarium: ready"), for tests and tools that drive the program.
        bool automation = false;
        // An address for the web preview; an empty text asks for the copied text.
        std::optional<QString> webPreview;
    };

    explicit ApplicationDelegate(TPXApplication &app);
    ~ApplicationDelegate() override;

    // Runs the application; answers the exit status.
    int run(const Options &options);

    // The web preview lives in a library of its own, handed in before `run`: once the main
    // window stands it takes up its commands and answers what opens it on a page.
    using WebPreviewAttach =
        std::function<std::function<void(const QString &)>(CommandWindow &, SourcesController *)>;
    void setWebPreview(WebPreviewAttach attach) { m_attachWebPreview = std::move(attach); }

    MainWindowFrame *mainWindow() const { return m_mainWindow.get(); }
    SourcesController *sources() const { return m_sources.get(); }
    SplashWindow *splashWindow() const { return m_splash.get(); }
    BusyStatusIcon *busyStatusIcon() const { return m_busyIcon.get(); }
    DocumentOpener *documentOpener() const { return m_opener.get(); }
    // The object a second start of Typarium hands its arguments to.
    ApplicationInstance *applicationInstance() const { return m_instance.get(); }

    // Every way of quitting comes here: the menu, the window's close button, signals, logind.
    void requestQuit();
    // A quit was granted and the event loop is ending (or waits for the quit's last work).
    bool isQuitting() const { return m_quitting; }
    // The languages and features of the faces that lacked them, read after the main window
    // showed, are stored.
    bool analysisEnded() const { return m_analysisEnded; }

signals:
    // Unconnected: for the tools and tests that drive the program (screenshots, benchmarks), which act once the splash shows.
    void splashShown();
    // Unconnected: for the tools and tests that drive the program, which act once it is ready.
    void startupDone();

private:
    void offerPendingReports();
    // Before the first window of the start: fontconfig's list read and the window icon set.
    void prepareFirstWindow();
    void normalizePreferences();
    // The library folder cannot be written (`why`): the user quits (false) or opens a
    // library in another folder for this session (true).
    bool chooseAnotherLibraryFolder(const QString &why);
    void startNormalStartup();
    void loadControllers();
    void wireConflicts();
    void wirePrinting();
    void wireStreaming();
    void ensurePrintWindow();
    void watchOtherFontManagers();
    void applyLastWindowMode();
    void finishStartup();
    void showAnalysisStatus(const QString &status);
    void finishAnalysis(bool stored);
    void finishQuit();
    void mainWindowCloseRequested();
    void openRequested(const QStringList &paths, const QStringList &addresses);
    // The text service's road: an address, or the copied text when empty.
    void openWebPreview(const QString &text);
    void marker(const QString &text) const;

    TPXApplication &m_app;
    Options m_options;
    std::unique_ptr<WidgetPrompt> m_prompt;
    std::unique_ptr<ShellDatabaseDelegate> m_databaseDelegate;
    std::unique_ptr<ApplicationInstance> m_instance;
    bool m_claimed = false; // this instance keeps the library
    // Reads the language list (writes its database at a first start) beside the start.
    std::jthread m_languages;
    std::unique_ptr<QuitController> m_quit;
    std::unique_ptr<CopyWatch> m_copyWatch;
    std::unique_ptr<DocumentOpener> m_opener;
    std::unique_ptr<StartupLoader> m_loader;
    bool m_analysisEnded = false;
    std::unique_ptr<SplashWindow> m_splash;
    std::unique_ptr<SetupAssistantWindow> m_assistant;
    std::unique_ptr<LibraryController> m_library;
    std::unique_ptr<SourcesController> m_sources;
    // Outlives the main window, which holds its view.
    std::unique_ptr<ConflictController> m_conflicts;
    std::unique_ptr<MainWindowFrame> m_mainWindow;
    // Ends before the main window it redraws.
    std::unique_ptr<StreamingAnnouncements> m_streaming;
    WebPreviewAttach m_attachWebPreview;
    std::unique_ptr<ServerFontSeam> m_printServers;
    std::unique_ptr<PrintWindow> m_printWindow; // made on first use, closed before the main window
    std::unique_ptr<ShellCommands> m_shellCommands;
    std::unique_ptr<ActivationAlertPrompt> m_activationAlert;
    std::unique_ptr<BusyStatusIcon> m_busyIcon;
    QPointer<ConflictsView> m_conflictsView;
    std::unique_ptr<OtherFontManagers> m_otherManagers;
    LaunchWatcher *m_launchWatcher = nullptr;
    bool m_windowIconSet = false;
    bool m_quitAfterStartup = false;
    // Asked for before the web preview could show it (empty: the copied text).
    std::optional<QString> m_pendingWebPreview;
    std::function<void(const QString &)> m_showWebPreview;
    bool m_quitting = false;
    // The analysis was under way when a restore ended it: a failed restore starts it again.
    bool m_analysisStoppedForRestore = false;
    // Watches the other windows after the user closed the main window.
    QPointer<LastWindowWatch> m_lastWindowWatch;
};
