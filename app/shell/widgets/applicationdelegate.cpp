#include "store/widgets/storecommands.h"
#include "shell/widgets/applicationdelegate.h"

#include "sets/smartgroupcontroller.h"
#include "sets/smartsetrefreshhold.h"

#include "inspect/infowindowmanager.h"
#include "inspect/widgets/inspectwindows.h"
#include "maintenance/conflictcontroller.h"
#include "activation/nimbrelcontroller.h"
#include "browser/widgets/batcheditsheet.h"
#include "browser/widgets/previewtableview.h"
#include "maintenance/otherfontmanagers.h"
#include "maintenance/widgets/activationalertdialog.h"
#include "maintenance/widgets/conflictsview.h"
#include "maintenance/widgets/otherfontmanagersdialog.h"
#include "print/printrun.h"
#include "print/widgets/printwindow.h"
#include "shell/updatecontroller.h"
#include "pluginstall/plugininstallercontroller.h"
#include "shell/widgets/mainwindowframe.h"
#include "browser/minicontroller.h"
#include "shell/widgets/servercommands.h"
#include <QClipboard>
#include <utility>
#include <QGuiApplication>
#include <QTreeView>
#include <QAbstractItemView>
#include <QApplication>
#include "platform/launchwatcher.h"
#include "platform/streamingannouncements.h"
#include "library/fontcontainer.h"
#include "library/fontconversion.h"
#include "library/fontlanguagecontroller.h"

#include "activation/widgets/fontrequestwindow.h"
#include "activation/fontquerycontroller.h"
#include "activation/fontcontroller.h"
#include "activation/hostactivation.h"
#include "activation/importupdatetarget.h"
#include "activation/sharedengine.h"
#include "library/font.h"
#include "server/connection/vlservercontroller.h"
#include "activation/widgets/importpanel.h"
#include "additions/widgets/windowgeometry.h"
#include "additions/characterlisting.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"
#include "sets/widgets/setscommands.h"
#include "platform/fontconfigwarmup.h"
#include "platform/paths.h"
#include "platform/windowactivation.h"
#include "shell/appcontroller.h"
#include "additions/corecontroller.h"
#include "additions/desktopnotificationcontroller.h"
#include "additions/bundleadditions.h"
#include "shell/backupcontroller.h"
#include "shell/copywatch.h"
#include "shell/feedbackcontroller.h"
#include "shell/applicationinstance.h"
#include "shell/documentopener.h"
#include "shell/preferencescontroller.h"
#include "shell/errorreports.h"
#include "shell/quitcontroller.h"
#include "shell/startuppreferences.h"
#include "additions/userdefaults.h"
#include "shell/setupassistant.h"
#include "shell/widgets/applicationwindows.h"
#include "shell/widgets/busystatusicon.h"
#include "shell/widgets/viewcommands.h"
#include "shell/widgets/debugmenu.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/shellcommands.h"
#include "shell/widgets/setupassistantwindow.h"
#include "shell/widgets/splashwindow.h"
#include "shell/widgets/storeview.h"
#include "shell/widgets/tpxapplication.h"
#include "shell/widgets/widgetprompt.h"
#include "platform/threadstart.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QIcon>
#include <QUrl>

#include <cstdio>

ApplicationDelegate::ApplicationDelegate(TPXApplication &app) : m_app(app) {}

ApplicationDelegate::~ApplicationDelegate()
{
    FontController::setShowFontsHandler({});
    FontController::setBuyFontHandler({});
    // A start that ended before the library (another instance, an unwritable folder) never
    // made the engine, which would open the library now.
    if (m_claimed)
        FontController::sharedController().setSourceListRoot(nullptr);
    HostActivation::setFixedItemProvider({});
    HostActivation::setServerRequestTables({});
    if (m_loader)
        m_loader->join();
    m_activationAlert.reset();
    if (m_databaseDelegate)
        DBController::sharedController().setDelegate(nullptr);
    Prompt::setCurrent(nullptr);
}

void ApplicationDelegate::marker(const QString &text) const
{
    if (!m_options.automation)
        return;
    static QElapsedTimer sinceStart;
    if (!sinceStart.isValid())
        sinceStart.start();
    std::fprintf(stderr, "typarium: %s (%lld ms)\n", text.toLocal8Bit().constData(),
                 static_cast<long long>(sinceStart.elapsed()));
    std::fflush(stderr);
}

int ApplicationDelegate::run(const Options &options)
{
    // The library's objects find the engine through what the library owns; nothing of the
    // library may ask before it is there.
    SharedEngine::install();
    m_options = options;
    const QStringList arguments =
        ApplicationInstance::normalizedArguments(options.arguments, QDir::currentPath());

    // What goes wrong from here on is told in windows: nothing may reach the user only on
    // stderr, where nobody reads it.
    if (!options.automation) {
        m_prompt = std::make_unique<WidgetPrompt>();
        Prompt::setCurrent(m_prompt.get());
    }

    // Another instance answers for this user: hand it the arguments before anything here
    // opens the library.
    m_instance = std::make_unique<ApplicationInstance>();
    // A backup handed over while another is being restored would restore over it.
    m_instance->refusal = [this](const QStringList &paths) {
        if (!m_shellCommands || !m_shellCommands->restoreInProgress())
            return QString();
        for (const QString &path : paths)
            if (BackupController::kindOfBackup(path) != BackupController::NoBackup)
                return localizedString("A backup is being restored. Open \u201C%1\u201D again once that "
                                       "has ended.")
                    .arg(QFileInfo(path).fileName());
        return QString();
    };
    QString unwritable;
    ApplicationInstance::Role role = m_instance->claim(&unwritable);
    while (role == ApplicationInstance::Unwritable) {
        if (!chooseAnotherLibraryFolder(unwritable)) {
            marker(QStringLiteral("library folder not writable"));
            return 1;
        }
        role = m_instance->claim(&unwritable);
    }
    switch (role) {
    case ApplicationInstance::Unwritable:
        return 1;
    case ApplicationInstance::Secondary: {
        QString error;
        bool refused = false;
        const bool forwarded = options.webPreview
                                   ? ApplicationInstance::forwardWebPreview(*options.webPreview, &error, &refused)
                                   : ApplicationInstance::forward(arguments, &error, &refused);
        if (!forwarded) {
            std::fprintf(stderr, refused ? "typarium: the running Typarium cannot open this now: %s\n"
                                         : "typarium: the running Typarium did not answer: %s\n",
                         error.toLocal8Bit().constData());
            return 1;
        }
        marker(QStringLiteral("forwarded"));
        return 0;
    }
    case ApplicationInstance::Refused:
        std::fprintf(stderr, "typarium: Typarium is already running for this user.\n");
        return 1;
    case ApplicationInstance::Primary:
        m_claimed = true;
        break;
    }
    // Only the instance that keeps running reads it: the library's first-start check and the
    // feature analysis after the load wait for it.
    // Without a thread it is read here, before the library opens.
    Threads::startOrRunHere(m_languages, [] { FontLanguageController::sharedController(); });

    ErrorReports::install();
    // Every window opens whole on its screen, whatever its saved or default size.
    WindowGeometry::installScreenFitting();
    // Preferences a restore left for this start take the place of the old ones first.
    BackupController::applyPendingPreferences();
    if (!options.automation) {
        // The already-active question gets its own window; the rest goes to the prompt.
        m_activationAlert = std::make_unique<ActivationAlertPrompt>();
    }
    m_app.setQuitOnLastWindowClosed(false);
    normalizePreferences();
    offerPendingReports();

    m_quit = std::make_unique<QuitController>();
    connect(m_quit.get(), &QuitController::quitRequested, this, &ApplicationDelegate::requestQuit);
    connect(m_quit.get(), &QuitController::quitConfirmed, this, &ApplicationDelegate::finishQuit);
    connect(&m_app.exceptionHandler(), &ExceptionHandler::restartRequested, this, [this] {
        m_quit->prepareUpdate();
        requestQuit();
    });
    m_quit->watchSystemShutdown();
    QuitController::installSignalHandlers([self = QPointer<ApplicationDelegate>(this)] {
        if (!self)
            return;
        self->m_quit->preparePowerOff();
        self->requestQuit();
    });

    // The copy in the user's folders that runs must stay where it is until it quits.
    m_copyWatch = std::make_unique<CopyWatch>(
        UpdateController::selfManagedCopy(Bundle::mainBundle().executableDirectory()));
    connect(m_copyWatch.get(), &CopyWatch::moved, this, [this] {
        marker(QStringLiteral("copy moved"));
        Prompt::current().alert(
            localizedString("Error"),
            localizedString("Typarium or its parent directory cannot be renamed or moved while the "
                            "application is running."),
            {localizedString("Quit Typarium")}, Prompt::Style::Critical);
        requestQuit();
    });

    m_opener = std::make_unique<DocumentOpener>();
    connect(m_instance.get(), &ApplicationInstance::openRequested, this,
            &ApplicationDelegate::openRequested);
    connect(m_instance.get(), &ApplicationInstance::webPreviewRequested, this,
            &ApplicationDelegate::openWebPreview);
    m_pendingWebPreview = options.webPreview;
    {
        QStringList paths;
        QStringList addresses;
        ApplicationInstance::splitArguments(arguments, &paths, &addresses);
        if (!paths.isEmpty())
            m_opener->openFiles(paths);
        for (const QString &address : addresses)
            AppController::sharedController().handleURLEvent(address);
    }

    AppController::sharedController()._setIsStartingUp(true);
    // A failed write of the library reaches the user (a full disk) and stops the import that
    // caused it.
    m_databaseDelegate = std::make_unique<ShellDatabaseDelegate>();
    DBController::sharedController().setDelegate(m_databaseDelegate.get());
    // A new library's character names wait until the window is up.
    DBController::sharedController().setDefersCharacterNames(true);
    const DBController::FirstStartResult opened = DBController::sharedController().checkIfIsFirstStart();
    if (opened.road == DBController::FirstStartResult::Refused) {
        prepareFirstWindow();
        Prompt::current().alert(opened.alertTitle, opened.alertMessage, {localizedString("Quit")},
                                Prompt::Style::Critical);
        return opened.exitCode ? opened.exitCode : 1;
    }
    marker(QStringLiteral("library open"));

    // A new library is set up by the assistant first; the normal start-up follows it.
    if (opened.road == DBController::FirstStartResult::Created && !options.automation) {
        prepareFirstWindow();
        m_assistant = std::make_unique<SetupAssistantWindow>();
        connect(&m_assistant->assistant(), &SetupAssistant::finished, this,
                [this] { startNormalStartup(); });
        // Leaving it goes through the quit, which asks first.
        m_assistant->assistant().terminate = [this] { requestQuit(); };
        m_quit->canQuitAssistant = [this] { return m_assistant->assistant().canQuitAssistant(); };
        m_quit->discardAssistantLibrary = [this] { m_assistant->assistant().discardLibraryAndQuit(); };
        connect(&m_assistant->assistant(), &SetupAssistant::quitRequested, this,
                [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        m_assistant->startAssistant();
    } else {
        startNormalStartup();
    }
    const int status = m_app.exec();
    // However the loop ended, no conversion keeps the program from ending.
    FontConversion::shared().cancelRunning();
    if (m_loader)
        m_loader->join();
    return status;
}

bool ApplicationDelegate::chooseAnotherLibraryFolder(const QString &why)
{
    prepareFirstWindow();
    const QString folder = Paths::applicationSupportDirectory();
    const QString title = localizedString("Typarium cannot write its library folder");
    const QString message =
        fillPlaceholders(localizedString("Typarium keeps your library in \u201C%@\u201D, and that folder "
                                         "cannot be written (%@). Nothing in it was changed.\n\n"
                                         "Quit, make the folder writable and start Typarium again, "
                                         "or open a library in another folder for this session."),
                         {folder, why});
    for (;;) {
        if (Prompt::current().alert(title, message,
                                    {localizedString("Quit"), localizedString("Open Another Library...")},
                                    Prompt::Style::Critical)
            != 1)
            return false;
        const QString chosen = Prompt::current().chooseFolder(
            localizedString("Open Another Library"),
            localizedString("Choose the folder of the library to use in this session. A folder "
                            "without a library gets a new one."),
            localizedString("Open"), Paths::homeDirectory());
        if (chosen.isEmpty())
            continue;
        Paths::setApplicationSupportDirectory(chosen);
        marker(QStringLiteral("library folder %1").arg(chosen));
        return true;
    }
}

void ApplicationDelegate::startNormalStartup()
{
    // The loader starts first: the splash's first text makes Qt read the font list, and the
    // library need not wait for that. Its status texts arrive once the event loop runs.
    m_loader = std::make_unique<StartupLoader>();
    connect(m_loader.get(), &StartupLoader::statusChanged, this,
            [this](const QString &status) { marker(QStringLiteral("status ") + status); });
    connect(m_loader.get(), &StartupLoader::finished, this, &ApplicationDelegate::finishStartup);
    connect(m_loader.get(), &StartupLoader::analysisStarted, this, &ApplicationDelegate::showAnalysisStatus);
    connect(m_loader.get(), &StartupLoader::analysisFinished, this, &ApplicationDelegate::finishAnalysis);
    StartupLoader::Options loaderOptions;
    loaderOptions.optimizeDatabase = m_options.optimizeDatabase;
    if (!m_loader->start(loaderOptions, [this] { loadControllers(); })) {
        // Nothing was loaded: the user hears why, and the application ends as it began.
        marker(QStringLiteral("loading did not start"));
        prepareFirstWindow();
        Prompt::current().alert(localizedString("Typarium cannot load your font library."),
                                Prompt::cannotStartWorkMessage(), {localizedString("Quit")},
                                Prompt::Style::Critical);
        QMetaObject::invokeMethod(&m_app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return;
    }

    prepareFirstWindow();
    m_splash = std::make_unique<SplashWindow>();
    connect(m_loader.get(), &StartupLoader::statusChanged, m_splash.get(),
            &SplashWindow::setStatus);
    m_splash->centerOnScreen();
    m_splash->show();
    emit splashShown();
}

void ApplicationDelegate::prepareFirstWindow()
{
    if (!m_windowIconSet) {
        m_windowIconSet = true;
        // Its images are decoded here, not at the start: the library opens first. They need
        // no font, and are decoded while fontconfig may still be reading the system's fonts.
        QIcon fallback;
        const QString folder = Paths::resourcePath(QStringLiteral("desktop/icons"));
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
            fallback.addFile(QStringLiteral("%1/com.velmora.Typarium-%2.png").arg(folder).arg(size));
        m_app.setWindowIcon(QIcon::fromTheme(QStringLiteral("com.velmora.Typarium"), fallback));
    }
    FontconfigWarmup::wait();
}

void ApplicationDelegate::normalizePreferences()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    prepareStartupPreferences(defaults);
    // The organized fonts folder exists while fonts are managed.
    if (defaults.boolForKey(QStringLiteral("manageFonts"))) {
        const QString folder =
            Paths::expandTilde(defaults.stringForKey(QStringLiteral("fontFolderLocation")));
        if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !Paths::ensureDirectory(folder)) {
            prepareFirstWindow();
            Prompt::current().alert(
                localizedString("Error"),
                localizedString("The Organized Fonts Folder could not be created or you do not "
                                "have access permission. You can change the location in the "
                                "Advanced panel of your Typarium Preferences.\nThe current "
                                "location is:\n\n%1")
                    .arg(folder),
                {localizedString("OK")}, Prompt::Style::Critical);
        }
    }
}

void ApplicationDelegate::offerPendingReports()
{
    const QStringList reports = ErrorReports::pendingReports();
    if (reports.isEmpty())
        return;
    const QString newest = reports.first();
    marker(QStringLiteral("report offered %1").arg(newest));
    prepareFirstWindow();
    const int answer = Prompt::current().alert(
        localizedString("Bug Discovered"),
        localizedString("Typarium quit unexpectedly the last time it ran.\n\n%1\n\nWould you "
                        "like to submit a bug report?")
            .arg(ErrorReports::summaryOfReport(newest)),
        {localizedString("Submit Report..."), localizedString("Continue")},
        Prompt::Style::Critical);
    // Each report is offered once.
    for (const QString &report : reports)
        ErrorReports::markOffered(report);
    if (answer == 0 && !m_options.automation) {
        QFile file(newest);
        if (file.open(QIODevice::ReadOnly))
            FeedbackController::sharedController().showReport(QString::fromUtf8(file.read(4 * 1024 * 1024)));
    }
}


// A program that asked for a font is brought back once the request window has gone.
static constexpr int kActivationDelayMs = 100;

void ApplicationDelegate::loadControllers()
{
    // Smart sets are evaluated once the window shows (the selected one before).
    SmartSetRefreshHold::hold();
    m_library = std::make_unique<LibraryController>();
    m_sources = std::make_unique<SourcesController>(m_library.get());
    // Smart sets on languages and features see what an import's or the start's analysis read.
    FontLanguageController::setSmartGroupRefreshHandler([self = QPointer<ApplicationDelegate>(this)] {
        if (self && !self->m_quitting)
            SmartGroupController::sharedController().refreshSmartGroups();
    });
    // The engine files host requests, store downloads and reloaded containers into the source
    // list, and takes removed fonts out of its collections.
    FontController::sharedController().setSourceListRoot(m_sources->rootItem());
    HostActivation::setFixedItemProvider([sources = m_sources.get()](int type) -> SpecialSet::Ptr {
        switch (type) {
        case 30: return sources->applicationRootSet();
        case 51: return sources->globalFontRequestsSet();
        case 52: return sources->pluginFontRequestsSet();
        default: return nullptr;
        }
    });
    // With server containers only, the request is kept in the tables and the tree is left alone.
    HostActivation::setServerRequestTables(
        {[sources = m_sources.get()](const QString &path, const FontContainerList &containers, bool fromPlugin) {
             sources->addFontRequestForPath(path, containers, fromPlugin);
         },
         [sources = m_sources.get()](const QString &path, bool fromPlugin) {
             return sources->takeServerContainersForApplication(path, fromPlugin);
         }});
    m_mainWindow = std::make_unique<MainWindowFrame>(m_sources.get(), m_library.get());
    m_busyIcon = std::make_unique<BusyStatusIcon>(AppController::sharedController());
    m_mainWindow->restoreSourceSelection();
    ShellCommands::Context shell;
    shell.mainWindow = m_mainWindow.get();
    shell.setHandler = [this](const QString &action, std::function<void()> handler) {
        m_mainWindow->setHandler(action, std::move(handler));
    };
    shell.restart = [this] {
        if (Relauncher::relaunchAfterQuit()) {
            m_quit->prepareUpdate();
            requestQuit();
        }
    };
    shell.stopAnalysis = [this] {
        m_analysisStoppedForRestore = m_loader && m_loader->isAnalysing();
        if (m_loader)
            m_loader->stopAnalysis();
    };
    shell.resumeAnalysis = [this] {
        if (std::exchange(m_analysisStoppedForRestore, false) && !m_quitting && m_loader)
            m_loader->startAnalysis();
    };
    // A set made of a document's fonts goes where a new set of the selection would go.
    shell.setsParent = [this]() -> SourceItemPtr {
        const SourceItemPtr sets = m_sources->normalSetsSet();
        const SourceItemPtr destination =
            SetsCommands::smartSetDestination(m_sources->selectedSet(), sets);
        return destination ? destination : sets;
    };
    shell.showNewSet = [this](const SourceItemPtr &set) {
        m_sources->reloadData();
        if (SourceItem *parent = set->parent())
            m_sources->setExpanded(parent->sharedItem(), true);
        m_sources->selectItem(set);
        m_sources->refreshLibraryOutline();
        // The mini window, when it is open, lists the new set too.
        MiniController::updateSharedIfWindowIsVisible();
    };
    shell.importConfiguration = [this](const QString &path) {
        if (m_opener->importConfiguration)
            m_opener->importConfiguration(path);
    };
    m_shellCommands = std::make_unique<ShellCommands>(shell);
    m_opener->loadBackup = [this](const QString &path) {
        m_shellCommands->loadBackup(path);
    };
    m_opener->scanDocuments = [this](const QStringList &paths) {
        m_shellCommands->scanDocuments(paths);
    };
    m_mainWindow->setHandler(QStringLiteral("terminate:"), [this] { requestQuit(); });
    connect(&UpdateController::sharedController(), &UpdateController::quitForUpdateRequested, this,
            &ApplicationDelegate::requestQuit, Qt::UniqueConnection);
    // Queued: the package's check runs its own event loop while it downloads.
    disconnect(&UpdateController::sharedController(), &UpdateController::pluginsCheckWanted, this, nullptr);
    connect(&UpdateController::sharedController(), &UpdateController::pluginsCheckWanted, this,
            [] { PluginInstaller::sharedInstaller().checkForUpdatesAndNotify(false); }, Qt::QueuedConnection);
    installViewCommands(*m_mainWindow, *m_sources, *m_library);
    installServerCommands(*m_mainWindow, *m_sources);
    StoreCommands::install(*m_mainWindow);
    installStoreView(*m_mainWindow, *m_sources);
    FontRequestController *requests = FontRequestWindow::sharedWindow().controller();
    requests->storeAvailable = [] { return true; };
    requests->searchStore = &StoreCommands::searchForPostScriptName;
    // The program that asked gets the focus back once it has its answer: once the request
    // window has gone, whose closing hands the focus to another window of ours.
    requests->bringApplicationToFront = [this](const QString &path, qint64 pid) {
        QTimer::singleShot(kActivationDelayMs, this, [this, path, pid] {
            const quint64 window = WindowActivation::windowOfProgram(pid, path);
            if (WindowActivation::activateWindow(window))
                marker(QStringLiteral("brought to the front: %1 (window 0x%2)")
                           .arg(QFileInfo(path).fileName(), QString::number(window, 16)));
        });
    };
    installDebugMenu(m_mainWindow->menuBar(), CoreController::sharedController(), m_mainWindow.get());
    // Owned by the main window.
    auto *inspect = new InspectWindows(*m_mainWindow, *m_library, UserDefaults::standardUserDefaults(),
                                       m_sources.get());
    // A double click on a preview row asks for the detailed preview of that face alone (its
    // summary with Alt held): information windows open on the tab last chosen, so the row
    // chooses it as a click on that tab would.
    connect(m_mainWindow->previewTable(), &PreviewTableView::detailedPreviewRequested, inspect,
            [inspect](const FontPtr &font, bool summary) {
                const QString tab = summary ? QStringLiteral("summary") : QStringLiteral("detailedPreview");
                UserDefaults::standardUserDefaults().setString(tab, InfoWindowManager::selectedTabKey());
                inspect->infoWindows().getInfosForFonts({font}, tab, true, 0);
            });
    connect(&FontRequestWindow::sharedWindow(), &FontRequestWindow::infoWindowRequested, inspect,
            [inspect](const FontList &fonts, const QString &tab, bool inNewWindow, int startingAt) {
                inspect->infoWindows().getInfosForFonts(fonts, tab, inNewWindow, startingAt);
            });
    // A host plug-in's show request: the faces, each once, in an information window of their
    // own; its buy request: the store's search, unless a server hides the store.
    FontController::setShowFontsHandler([this, inspect](const FontList &faces) {
        EngineBridge::onMainThread([&] {
            FontList shown;
            QSet<const Font *> seen;
            for (const FontPtr &face : faces)
                if (face && !seen.contains(face.get())) {
                    seen.insert(face.get());
                    shown.append(face);
                }
            std::sort(shown.begin(), shown.end(),
                      [](const FontPtr &a, const FontPtr &b) { return a->compare(*b) < 0; });
            m_mainWindow->showWindowIfClosed();
            inspect->infoWindows().getInfosForFonts(shown, QStringLiteral("summary"), true, 0);
        });
        return true;
    });
    FontController::setBuyFontHandler([this](const QString &psName) {
        bool handled = false;
        EngineBridge::onMainThread([&] {
            const ServerListener &servers = ServerListener::sharedController();
            if (servers._showFontStore() && servers.showLibrary()) {
                UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("showStore"));
                StoreCommands::searchForPostScriptName(psName);
                handled = true;
                return;
            }
            m_mainWindow->showWindowIfClosed();
            m_mainWindow->raise();
            Prompt::current().alert(
                localizedString("Warning"),
                localizedString("You do not have permission to search for or buy fonts in the Font Store."),
                {localizedString("OK")}, Prompt::Style::Critical);
        });
        return handled;
    });
    wireConflicts();
    wirePrinting();
    wireStreaming();
    m_mainWindow->setHandler(QStringLiteral("importFonts:"), [this] {
        const auto chosen = ImportPanel::run(m_sources->lastSelectedType(), m_mainWindow.get());
        if (chosen)
            m_mainWindow->setShowReportAfterImport(chosen->showReport);
        if (chosen)
            m_opener->importFontsToNewSet(chosen->paths, chosen->importType,
                                          &chosen->formatFilter, false);
    });
    connect(m_mainWindow.get(), &MainWindowFrame::closeRequested, this,
            &ApplicationDelegate::mainWindowCloseRequested);
    m_opener->setLists(m_sources.get(), m_library.get());
    m_opener->setSheetAttached([this] { return m_mainWindow->attachedSheet() != nullptr; });
    const auto bringForward = [this] {
        m_mainWindow->show();
        m_mainWindow->raise();
        m_mainWindow->activateWindow();
    };
    connect(m_opener.get(), &DocumentOpener::raiseMainWindow, m_mainWindow.get(), bringForward);
    // The global hot key brings the window last used forward from anywhere in the session,
    // unless another of ours is in front.
    PreferencesController &preferences = PreferencesController::sharedController();
    connect(&preferences, &PreferencesController::hotKeyPressed, m_mainWindow.get(), [this] {
        m_mainWindow->showWindowIfClosed();
        if (m_mainWindow->isVisible()) {
            m_mainWindow->raise();
            m_mainWindow->activateWindow();
        }
    });
    preferences.initHotKey();
    // A preference changed in the preferences window shows at once in the windows that read it.
    connect(&preferences, &PreferencesController::libraryDisplayChanged, m_mainWindow.get(),
            [this](const QString &key) {
                const UserDefaults &defaults = UserDefaults::standardUserDefaults();
                if (key == QLatin1String("showConflicts"))
                    m_sources->setShowConflictItem(defaults.boolForKey(key));
                else if (key == QLatin1String("showSystemFontsInLibrary"))
                    m_sources->refreshLibraryOutline();
                m_sources->reloadData();
                m_mainWindow->validateAll();
                // Store links, feature badges and counters are drawn from the preference.
                for (QWidget *window : QApplication::topLevelWidgets())
                    if (window->isVisible())
                        window->update();
                for (QAbstractItemView *view : m_mainWindow->findChildren<QAbstractItemView *>())
                    view->viewport()->update();
            });
    m_quit->saveSourceListState = [this] { m_mainWindow->saveSourceListState(); };
    m_quit->mayLeaveUnsavedEdits = [] { return serverEditsMayBeLeft(); };
    m_quit->startProgressSheet = [this](const QString &message) {
        m_mainWindow->showProgress(message);
        m_mainWindow->setEnabled(false);
    };
    m_quit->stopProgressSheet = [this] {
        m_mainWindow->stopProgress();
        m_mainWindow->setEnabled(true);
    };
    auto *sets = new SetsCommands(*m_mainWindow, *m_sources, *m_library); // owned by the main window
    sets->restart = shell.restart;
    sets->setOpenAtLogin = [](bool on) { PreferencesController::sharedController().setOpenAtLogin(on); };
    m_opener->importConfiguration = [sets](const QString &folder) {
        sets->openConfigurationImport(folder);
    };
    m_opener->loadBackup = [this](const QString &file) { m_shellCommands->loadBackup(file); };
    // Other programs' requests for missing fonts are answered from now on, asking the user
    // in the font request window where needed.
    FontRequestWindow::install();
    FontQueryController::sharedController().startHandlingQueries();
}

void ApplicationDelegate::finishStartup()
{
    m_loader->join();
    m_splash->hide();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(false, QStringLiteral("wasTerminatedByLogoutOrShutdown"));
    if (defaults.boolForKey(QStringLiteral("startedFromInternalLauncher")))
        defaults.setBool(false, QStringLiteral("startedFromInternalLauncher"));
    else if (!defaults.boolForKey(QStringLiteral("hideMainWindow")) && !m_options.hidden)
        applyLastWindowMode();
    startServers();
    AppController::sharedController()._setIsStartingUp(false);
    m_mainWindow->validateAll();
    marker(QStringLiteral("ready"));
    marker(QStringLiteral("list %1 faces").arg(m_mainWindow->libraryController()->numberOfFonts()));
    if (m_attachWebPreview) {
        const std::function<void(const QString &)> showPage =
            m_attachWebPreview(*m_mainWindow, m_sources.get());
        if (showPage) {
            m_showWebPreview = showPage;
            connect(&AppController::sharedController(), &AppController::webPreviewRequested, this,
                    [this](const QString &url) {
                        marker(QStringLiteral("web preview ") + url);
                        m_showWebPreview(url);
                    });
        }
    }
    if (m_pendingWebPreview) {
        const QString pending = *std::exchange(m_pendingWebPreview, std::nullopt);
        openWebPreview(pending);
    }
    emit startupDone();
    if (m_quitAfterStartup) {
        // A quit asked for during start-up asks nothing.
        m_quit->preparePowerOff();
        requestQuit();
        return;
    }
    m_opener->startupDone();
    m_shellCommands->startupDone();
    // A click on one of our desktop notices brings the windows back.
    DesktopNotificationController &notices = DesktopNotificationController::sharedController();
    notices.registerTpx();
    connect(&notices, &DesktopNotificationController::applicationShouldActivate, this, [this] {
        if (m_mainWindow && !m_quitting)
            m_mainWindow->bringForward();
    });
    // Other font managers are looked for, a new library's character names written and the
    // smart sets other than the one shown evaluated, once the window is on the screen: a zero
    // timer would run before its first frame.
    new FirstFrameWatch(m_mainWindow.get(), [self = QPointer<ApplicationDelegate>(this)] {
        SmartSetRefreshHold::release();
        if (!self)
            return;
        self->watchOtherFontManagers();
        DBController::sharedController().fillDeferredCharacterNames();
        // The first information window, ready before it is asked for.
        if (InfoWindowManager *info = InfoWindowManager::shared())
            info->prepareSpareWindow();
        // Faces without their languages and features are read now, beside the window; a
        // start without a thread for it leaves them to the next one.
        if (!self->m_quitting && !self->m_loader->startAnalysis())
            self->marker(QStringLiteral("analysis did not start"));
    }, this);
    AppController &app = AppController::sharedController();
    const QString address = app._urlToProcessAfterStartUp();
    if (!address.isEmpty() && m_opener->queuedFiles().isEmpty()) {
        m_mainWindow->show();
        app._setURLToHandleAfterStartup(QString());
        emit app.storeURLRequested(address);
    }
}

void ApplicationDelegate::showAnalysisStatus(const QString &status)
{
    marker(QStringLiteral("status ") + status);
    if (!m_mainWindow || m_quitting)
        return;
    m_mainWindow->setBackgroundStatus(status);
}

void ApplicationDelegate::finishAnalysis(bool stored)
{
    if (m_mainWindow)
        m_mainWindow->setBackgroundStatus(QString());
    m_analysisEnded = true;
    marker(stored ? QStringLiteral("analysis done") : QStringLiteral("analysis done, nothing to store"));
}

void ApplicationDelegate::openRequested(const QStringList &paths, const QStringList &addresses)
{
    for (const QString &address : addresses)
        AppController::sharedController().handleURLEvent(address);
    if (!paths.isEmpty()) {
        m_opener->openFiles(paths);
    } else if (addresses.isEmpty() && m_mainWindow
               && !AppController::sharedController().isStartingUp()) {
        // A start without arguments brings the main window (or the mini window) back, also
        // from behind another window of ours.
        m_mainWindow->bringForward();
    }
}

void ApplicationDelegate::openWebPreview(const QString &text)
{
    if (!m_showWebPreview) {
        // Before the web preview stands (or without it): kept for the end of the start.
        if (AppController::sharedController().isStartingUp() || !m_mainWindow)
            m_pendingWebPreview = text;
        return;
    }
    const QClipboard *clipboard = QGuiApplication::clipboard();
    AppController::sharedController().openFile(text.isEmpty() && clipboard ? clipboard->text() : text);
}

void ApplicationDelegate::requestQuit()
{
    if (m_quitting)
        return;
    // During the setup the library is only half made: it is thrown away once the user agrees;
    // the session's end stops the import and asks nothing.
    if (m_assistant && AppController::sharedController().setupIsRunning()) {
        if (m_quit->willShutDown()) {
            m_quitting = true;
            m_assistant->assistant().quitNow();
            return;
        }
        if (m_quit->applicationShouldTerminate() != QuitController::Cancel)
            m_quitting = true;
        return;
    }
    if (AppController::sharedController().isStartingUp() || (m_loader && m_loader->isRunning())) {
        // Start-up ends first (the event loop may not even run yet); then the quit asks
        // nothing.
        m_quitAfterStartup = true;
        return;
    }
    switch (m_quit->applicationShouldTerminate()) {
    case QuitController::Cancel:
        return;
    case QuitController::QuitNow:
        finishQuit();
        return;
    case QuitController::QuitLater:
        m_quitting = true;
        return;
    }
}

void ApplicationDelegate::mainWindowCloseRequested()
{
    // Another window of ours (the mini window, an information window...) keeps Typarium
    // running; the main window only goes away.
    if (ApplicationWindows::othersAreOpen(m_mainWindow.get())) {
        m_mainWindow->hide();
        // The last of them closing ends Typarium the normal way, unless the main window
        // came back meanwhile.
        if (!m_lastWindowWatch) {
            m_lastWindowWatch = new LastWindowWatch(m_mainWindow.get(), this);
            connect(m_lastWindowWatch, &LastWindowWatch::noneLeft, this, [this] {
                m_lastWindowWatch->deleteLater();
                requestQuit();
            });
        }
        return;
    }
    requestQuit();
}

void ApplicationDelegate::finishQuit()
{
    m_quitting = true;
    // fontforge runs for an information window end now: the workers are waited for at exit.
    FontConversion::shared().cancelRunning();
    endServerSessions();
    // A quit before the deferred names were written writes them now: the library is new.
    DBController::sharedController().fillDeferredCharacterNames();
    // The faces analysed by now are stored; the next start reads the others.
    if (m_loader)
        m_loader->stopAnalysis();
    m_quit->applicationWillTerminate();
    marker(QStringLiteral("quit"));
    // exit(), not quit(): quit() asks the windows, and the main window leaves that to us.
    QCoreApplication::exit(0);
}

void ApplicationDelegate::applyLastWindowMode()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (defaults.boolForKey(QStringLiteral("minitpxIsPreferedWindow"))
        && m_mainWindow->changeToMiniWindow())
        return;
    if (defaults.boolForKey(QStringLiteral("MainWindowIsInFullScreenMode"))) {
        // The frame to come back to when full screen ends.
        const QRect frame = m_mainWindow->geometry();
        defaults.setString(QStringLiteral("%1 %2 %3 %4")
                               .arg(frame.x())
                               .arg(frame.y())
                               .arg(frame.width())
                               .arg(frame.height()),
                           QStringLiteral("MainWindowFrameWhenExitFromFullscreenMode"));
        m_mainWindow->setFullScreen(true);
        return;
    }
    m_mainWindow->show();
}

void ApplicationDelegate::ensurePrintWindow()
{
    if (m_printWindow)
        return;
    // No font server client yet: server faces that are not downloaded stay out.
    m_printServers = std::make_unique<ServerFontSeam>();
    m_printWindow = std::make_unique<PrintWindow>(QList<PrintFacePtr>{}, std::make_shared<QtPrinterProvider>(),
                                                  UserDefaults::standardUserDefaults());
}

void ApplicationDelegate::wirePrinting()
{
    m_opener->importPrintTemplate = [this](const QString &path) {
        ensurePrintWindow();
        m_printWindow->importTemplateFile(path);
    };
    // The same window serves every run: templates and page setup stay as the user left them.
    m_mainWindow->setHandler(QStringLiteral("print:"), [this] {
        const FontList fonts = m_mainWindow->focusedSelection().fontsForImages;
        if (fonts.isEmpty())
            return;
        ensurePrintWindow();
        m_printWindow->printFonts(fonts, *m_printServers);
    });
}

void ApplicationDelegate::wireStreaming()
{
    m_streaming = std::make_unique<StreamingAnnouncements>();
    connect(m_streaming.get(), &StreamingAnnouncements::announced, this, [this](const QVariantMap &userInfo) {
        if (!NimbrelController::sharedController().nimbrelExtensionNotification(userInfo) || !m_mainWindow)
            return;
        // Its item's badge, the activation of its fonts in the library list and their previews.
        for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(m_mainWindow->sourceView()),
                                        static_cast<QAbstractItemView *>(m_mainWindow->fontView()),
                                        static_cast<QAbstractItemView *>(m_mainWindow->previewTable())})
            if (view)
                view->viewport()->update();
    });
    m_streaming->start();
}

void ApplicationDelegate::wireConflicts()
{
    m_conflicts = std::make_unique<ConflictController>();
    auto *inspect = m_mainWindow->findChild<InspectWindows *>();
    m_mainWindow->setContentProvider(MainContentViewKind::Conflicts, [this, inspect]() -> QWidget * {
        if (m_conflictsView)
            return m_conflictsView;
        m_conflictsView = new ConflictsView(m_conflicts.get());
        ConflictsView::Hooks hooks;
        if (inspect)
            hooks.showInfo = [inspect](const FontList &fonts) {
                inspect->infoWindows().getInfosForFonts(fonts, QStringLiteral("summary"), true, 0);
            };
        hooks.exportFonts = [this] { m_mainWindow->fontExport(); };
        hooks.updateInfoArea = [this](const FontList &fonts) { m_mainWindow->showInfoForFonts(fonts); };
        hooks.changeComment = [this](const FontList &fonts) {
            m_mainWindow->openBatchSheetForFonts(fonts, BatchEditSheet::Comment);
        };
        hooks.streamingApplicationRunning = [] { return NimbrelController::sharedController().isRunning(); };
        hooks.launchStreamingApplication = [] {
            if (!NimbrelController::sharedController().launchNimbrelApplication())
                NimbrelController::sharedController().showInformation();
        };
        hooks.searchInStore = [](const FontPtr &font) { StoreCommands::searchForPostScriptName(font->psName()); };
        m_conflictsView->setHooks(std::move(hooks));
        ConflictsView *view = m_conflictsView;
        m_mainWindow->setExportSelectionProvider(view->outline(), [this, view] {
            ExportController::ExportSelection selection;
            selection.fontsForImages = view->selectedFonts();
            selection.containers = m_conflicts->selectedContainers();
            return selection;
        });
        return m_conflictsView;
    });
}

void ApplicationDelegate::watchOtherFontManagers()
{
    if (m_otherManagers || m_quitting)
        return;
    m_otherManagers = std::make_unique<OtherFontManagers>();
    connect(m_otherManagers.get(), &OtherFontManagers::found, this,
            [this](const OtherFontManagers::Findings &findings) {
                // Tools that drive the program get no window they cannot answer.
                if (m_options.automation) {
                    marker(QStringLiteral("other font managers found"));
                    return;
                }
                auto *dialog = new OtherFontManagersDialog(findings, m_mainWindow.get());
                dialog->setAttribute(Qt::WA_DeleteOnClose);
                dialog->open();
            });
    // One watch of the programs serves the application sets' fonts, the fonts requested for
    // a program that quits, and other font managers starting.
    m_launchWatcher = HostActivation::startWatchingApplicationLaunches();
    m_otherManagers->watchLaunches(m_launchWatcher);
    m_otherManagers->checkForIncompatibleApps();
}
