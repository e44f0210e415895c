/*
 * Connects the application's menu commands to the windows, sheets and controllers that carry them
 * out. The constructor registers a handler for each command and prepares the feedback and update
 * windows; other windows are made at their first use and kept until the destructor. Long
 * maintenance work goes through runBehindSheet(): the question is asked first, the work runs on
 * the one worker thread under a sheet, and the outcome is reported back on the main thread.
 * Restoring a full backup starts in loadBackup() and ends in the backupRestored handler, which
 * either lets the analysis go on or asks for a restart.
 */
#include "shell/widgets/shellcommands.h"

#include "activation/fontcontroller.h"
#include "browser/previewsettings.h"
#include "additions/localization.h"
#include "library/dbcontroller.h"
#include "library/prompt.h"
#include "platform/paths.h"
#include "platform/threadstart.h"
#include "documents/documentfontscontroller.h"
#include "documents/widgets/documentfontswindow.h"
#include "maintenance/maintenancecontroller.h"
#include "maintenance/widgets/maintenancesheets.h"
#include "shell/backupcontroller.h"
#include "shell/feedbackcontroller.h"
#include "shell/preferencescontroller.h"
#include "shell/updatecontroller.h"
#include "shell/widgets/aboutwindow.h"
#include "shell/widgets/backupsheet.h"
#include "shell/widgets/feedbackwindow.h"
#include "shell/widgets/keyboardviewerwindow.h"
#include "platform/keyboardlayout.h"
#include "shell/widgets/mainwindowframe.h"
#include "pluginstall/plugininstallercontroller.h"
#include "pluginstall/widgets/plugininstallerwindow.h"
#include "additions/userdefaults.h"
#include "shell/widgets/preferenceswindow.h"
#include "shell/widgets/updatewindow.h"
#include "store/widgets/storecommands.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeView>

namespace {

// The Load Backup panel. A configuration backup is a folder: Open and Return on it (chosen
// in the list or typed) open the backup instead of going into the folder, as opening it
// with a double click does.
class BackupPanel : public QFileDialog
{
public:
    BackupPanel(QWidget *parent, const QString &title) : QFileDialog(parent, title)
    {
        // accept() looks for the dialog's name field and takes over its closing, which works with
        // Qt's own dialog but not with a native one.
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFile);
        setNameFilter(localizedString("Typarium Backups (*.tpxbackup *.tpxconfig)"));
        // A double click enters a folder without calling accept(). When the folder entered is a
        // configuration backup, the panel closes with it.
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString &folder) {
            if (BackupController::kindOfBackup(folder) == BackupController::ConfigurationBackup)
                take(folder);
        });
    }

    // The backup chosen; empty after Cancel.
    QString chosen() const { return m_chosen; }

    // Tries the typed name, then the selection, and leaves the rest to the base class. With the
    // panel in /data, a typed "old.tpxconfig" becomes /data/old.tpxconfig, while an absolute path
    // stays as it is. Typed text that names no backup goes straight to the base class, without a
    // look at the selection.
    void accept() override
    {
        // A typed path counts first: typing one selects every folder on its way in the list.
        QString typed;
        // This is the object name Qt gives the name field inside its dialog. If no such field is
        // found, the typed text stays empty and the selection decides.
        if (const auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            typed = name->text().trimmed();
        if (!typed.isEmpty()) {
            const QString path = QDir(directory()).absoluteFilePath(Paths::expandTilde(typed));
            if (BackupController::kindOfBackup(path) != BackupController::NoBackup) {
                take(path);
                return;
            }
        } else if (const QStringList files = selectedFiles(); files.size() == 1
                   && BackupController::kindOfBackup(files.constFirst()) == BackupController::ConfigurationBackup) {
            take(files.constFirst());
            return;
        }
        QFileDialog::accept();
        // The base class may go into a folder or complain about the name and leave the panel open,
        // so the file is taken only once the dialog has really been accepted.
        if (result() == QDialog::Accepted && !selectedFiles().isEmpty())
            m_chosen = selectedFiles().constFirst();
    }

private:
    void take(const QString &backup)
    {
        m_chosen = QDir::cleanPath(backup);
        // Calls QDialog's accept() and passes over QFileDialog's, which would go into the folder
        // instead of closing the panel.
        QDialog::accept();
    }

    QString m_chosen;
};

} // namespace

ShellCommands::ShellCommands(Context context, QObject *parent)
    : QObject(parent), m_context(std::move(context))
{
    // Windows that open themselves when their controller asks: made now, hidden.
    m_feedback = new FeedbackWindow(m_context.mainWindow);
    // A widget with a parent is normally drawn inside it. The flag makes it a window of its own
    // that still belongs to the main window.
    m_feedback->setWindowFlag(Qt::Window);
    m_update = new UpdateWindow(m_context.mainWindow);
    m_update->setWindowFlag(Qt::Window);
    FeedbackController::sharedController().setRestartHandler(m_context.restart);

    BackupController &backups = BackupController::sharedController();
    connect(&backups, &BackupController::backupRestored, this,
            [this](const BackupController::Result &result) {
                // The status sheet goes before any message is shown, so that it does not stand in
                // the way. Clearing the pointer is what lets restoreInProgress() become false
                // again.
                if (m_restoreStatus) {
                    m_restoreStatus->hide();
                    m_restoreStatus->deleteLater();
                    m_restoreStatus = nullptr;
                }
                if (!result.ok) {
                    // loadBackup() stopped the analysis before the restore. It is taken up again
                    // only after a failure, because a success leads to the restart below.
                    if (m_context.resumeAnalysis)
                        m_context.resumeAnalysis();
                    Prompt::current().alert(localizedString("Error"), result.error,
                                            {localizedString("OK")}, Prompt::Style::Critical);
                    return;
                }
                Prompt::current().alert(localizedString("Warning"),
                                        localizedString("A restart of Typarium is required for all "
                                                        "changes to apply."),
                                        {localizedString("Restart")});
                if (m_context.restart)
                    m_context.restart();
            });

    // Each command is registered under its exact name, the colon at the end included. Most
    // handlers capture this object, so they must not be called once it is gone.
    const auto &set = m_context.setHandler;
    set(QStringLiteral("showAboutPanel:"), [this] { showAbout(); });
    set(QStringLiteral("showPreferences:"), [this] { showPreferences(); });
    set(QStringLiteral("showPreviewConfigForSelectedDisplayType:"), [this] { showPreviewConfiguration(); });
    set(QStringLiteral("managePlugins:"), [this] { managePlugins(true); });
    set(QStringLiteral("checkForUpdates:"), [] { UpdateController::sharedController().check(); });
    set(QStringLiteral("submitBugOrFeedback:"), [this] { showFeedback(); });
    set(QStringLiteral("saveBackup:"), [this] { saveBackup(); });
    set(QStringLiteral("loadBackup:"), [this] { loadBackup(); });
    set(QStringLiteral("examineDocuments:"), [this] { examineDocuments(); });
    set(QStringLiteral("showKeyboardViewer:"), [this] { showKeyboardViewer(); });
    set(QStringLiteral("optimizeDatabase:"), [this] { optimizeDatabase(); });
    set(QStringLiteral("cleanManageFolder:"), [this] { cleanManageFolder(); });
    set(QStringLiteral("relocateMovedFonts:"), [this] { relocateMovedFonts(); });
    set(QStringLiteral("removeApplicationFontCaches:"), [this] { removeApplicationFontCaches(); });
    set(QStringLiteral("reindexForSpotlight:"), [this] { reindexForSpotlight(); });
    set(QStringLiteral("removeFontCaches:"),
        [this] { MaintenanceSheets::removeFontCaches(m_context.mainWindow); });
    set(QStringLiteral("retoreFontsAfterCleanInstall:"),
        [this] { MaintenanceSheets::retoreFontsAfterCleanInstall(m_context.mainWindow); });
}

ShellCommands::~ShellCommands()
{
    // The worker uses this object to post its result, so it has to end first; destroying a thread
    // that is still joinable would also end the program. A result still queued by then is dropped
    // together with this object.
    if (m_worker.joinable())
        m_worker.join();
    delete m_preferences;
    delete m_feedback;
    delete m_update;
    // The window holds a plain pointer to m_documentsController. Deleting it here, in the
    // destructor's body, puts it ahead of the controller, which as a member is destroyed after the
    // body.
    delete m_documents;
    delete m_keyboardViewer;
}

void ShellCommands::startupDone()
{
    offerPlugins();
    UpdateController::sharedController().startupCheck();
}

void ShellCommands::offerPlugins()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const int revision = PluginPackage::currentPluginRevision();
    auto *frame = qobject_cast<MainWindowFrame *>(m_context.mainWindow);
    // With 3 stored and a current revision of 4 the offer is made and 4 is stored; the next start
    // finds 4 >= 4 and returns. An open sheet also returns, but without storing anything, so the
    // offer comes again at a later start.
    if (defaults.integerForKey(QStringLiteral("pluginRevision")) >= revision
        || (frame && frame->attachedSheet()))
        return;
    if (m_context.mainWindow)
        m_context.mainWindow->show();
    managePlugins(false);
    // Stored as soon as managePlugins() returns, which does not wait for the user: the offer
    // counts as made even when the window is closed without installing or nothing needed an
    // update.
    defaults.setInteger(revision, QStringLiteral("pluginRevision"));
}

// Shows the installer, as a sheet if the main window can carry one. The flag tells a menu choice
// from the offer after start-up: a menu choice opens the window even when everything is up to
// date.
void ShellCommands::managePlugins(bool asked)
{
    auto *frame = qobject_cast<MainWindowFrame *>(m_context.mainWindow);
    if (frame && frame->attachedSheet()) {
        QApplication::beep();
        return;
    }
    PluginInstaller &installer = PluginInstaller::sharedInstaller();
    installer.reload();
    // Offered after start-up only when something is to be installed or updated.
    if (!asked && !installer.needToUpdateOrInstallPlugins())
        return;
    auto *window = new PluginInstallerWindow(installer, m_context.mainWindow);
    if (frame) {
        frame->beginSheet(window);
        return;
    }
    // Without a frame to carry it as a sheet, the window has to delete itself. open() returns at
    // once, so nothing here could do it later.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
}

// Runs work on the worker thread and done on this object's thread afterwards, so work must not
// touch widgets, while done may. The sheet also serves as the lock: if it cannot be shown, there
// is a beep and neither function is called.
void ShellCommands::runBehindSheet(const QString &message, const QString &failureTitle, std::function<void()> work,
                                   std::function<void()> done)
{
    auto *frame = qobject_cast<MainWindowFrame *>(m_context.mainWindow);
    if (!frame || !frame->startSomeActionAsSheet(message)) {
        QApplication::beep();
        return;
    }
    // The sheet was down: the worker before it has ended.
    if (m_worker.joinable())
        m_worker.join();
    // The frame is held in a QPointer because it may be deleted while the work runs; the queued
    // call then skips the sheet.
    if (Threads::start(m_worker, [this, frame = QPointer<MainWindowFrame>(frame), work = std::move(work),
                                  done = std::move(done)] {
            work();
            QMetaObject::invokeMethod(this, [frame, done] {
                if (frame)
                    frame->stopSomeSheetAction();
                done();
            }, Qt::QueuedConnection);
        }))
        return;
    // Nothing ran: the sheet goes and the user is told why.
    frame->stopSomeSheetAction();
    Prompt::alertCannotStartWork(failureTitle);
}

void ShellCommands::optimizeDatabase()
{
    // The worker fills the report and the main thread reads it after the queued call, so the two
    // do not use it at the same time and it needs no lock. Both functions share ownership, which
    // keeps it alive after this method has returned.
    auto report = std::make_shared<CleanController::DatabaseReport>();
    runBehindSheet(
        localizedString("Optimizing Database..."), localizedString("The library database could not be optimized."),
        [report] { *report = CleanController::runDatabaseOptimization(DBController::sharedController()); },
        [report] { CleanController::reportDatabaseOptimization(*report, true); });
}

void ShellCommands::relocateMovedFonts()
{
    if (!CleanController::confirmRelocation())
        return;
    auto found = std::make_shared<FontController::Relocation>();
    runBehindSheet(
        localizedString("Relocate moved fonts..."), localizedString("The moved fonts could not be looked for."),
        [found] { *found = FontController::sharedController().checkContainersForInvalidPaths(); },
        [this, found] {
            // Runs on the main thread once the sheet is down, so it may show messages and repaint
            // the list.
            CleanController::reportRelocation(found->relocated, found->missing);
            // The list shows the new paths.
            if (auto *frame = qobject_cast<MainWindowFrame *>(m_context.mainWindow))
                frame->fontView()->viewport()->update();
        });
}

void ShellCommands::cleanManageFolder()
{
    // The folder is walked and emptied on a worker: a large library keeps the window painting.
    // Between the two, the question lists what would go.
    auto scan = std::make_shared<CleanController::ManagedFolderScan>();
    // Collected here, on the calling thread, and handed to the worker as a copy, so the scan does
    // not have to ask for the loaded fonts itself.
    const QStringList loaded = CleanController::loadedContainerPaths();
    runBehindSheet(
        localizedString("Looking through the Organized Fonts Folder..."),
        localizedString("The organized fonts folder could not be cleaned."),
        [scan, loaded] { *scan = CleanController::scanManageFolder(loaded); },
        [this, scan] {
            // Up to this point the folder has only been looked through. A refusal ends the command
            // with nothing moved to the trash.
            if (!CleanController::confirmManagedFolderCleaning(*scan))
                return;
            auto failures = std::make_shared<QStringList>();
            // A second run from within the first one's done: the first sheet has been taken down
            // by then, so a new one can be shown.
            runBehindSheet(
                localizedString("Cleaning Organized Fonts Folder..."),
                localizedString("The organized fonts folder could not be cleaned."),
                [scan, failures] { *failures = CleanController::trashManagedFolderEntries(scan->entries); },
                [failures] { CleanController::reportManagedFolderCleaning(*failures); });
        });
}

void ShellCommands::reindexForSpotlight()
{
    if (!CleanController::confirmReindexForSpotlight())
        return;
    // There is nothing to report, but an empty function body is still passed: runBehindSheet()
    // calls done without testing it, and calling an unset std::function throws.
    runBehindSheet(localizedString("Writing Search Metadata..."),
                   localizedString("The search metadata could not be written."),
                   [] { FontController::sharedController().reindexForSpotlight(); }, [] {});
}

void ShellCommands::removeApplicationFontCaches()
{
    // An empty answer means there is nothing to go ahead with, so no sheet is shown.
    if (CleanController::confirmApplicationFontCacheRemoval().isEmpty())
        return;
    auto failure = std::make_shared<QString>();
    runBehindSheet(
        localizedString("Removing Application Font Caches..."),
        localizedString("The font caches of your programs could not be removed."),
        [failure] { *failure = CleanController::cleanApplicationFontCaches(); },
        [failure] { CleanController::reportApplicationFontCaches(*failure); });
}

// Null until showKeyboardViewer() has been called for the first time.
KeyboardViewerWindow *ShellCommands::keyboardViewer() const
{
    return m_keyboardViewer;
}

void ShellCommands::showKeyboardViewer()
{
    if (!m_keyboardViewer)
        m_keyboardViewer = new KeyboardViewerWindow(KeyboardLayoutController::sharedController(), m_context.mainWindow);
    // show() alone does nothing for a window that is already open behind others; raise() brings it
    // to the front and activateWindow() asks for the keyboard focus. The other windows kept here
    // are shown in the same way.
    m_keyboardViewer->show();
    m_keyboardViewer->raise();
    m_keyboardViewer->activateWindow();
}

void ShellCommands::showAbout()
{
    AboutWindow about(m_context.mainWindow);
    about.exec();
}

void ShellCommands::showPreferences()
{
    if (!m_preferences) {
        m_preferences = new PreferencesWindow(PreferencesController::sharedController(), m_context.mainWindow);
        m_preferences->setWindowFlag(Qt::Window);
    }
    m_preferences->show();
    m_preferences->raise();
    m_preferences->activateWindow();
}

void ShellCommands::showPreviewConfiguration()
{
    const auto *frame = qobject_cast<MainWindowFrame *>(m_context.mainWindow);
    // Has to come first: it makes the preferences window if there is none yet, and the line below
    // uses m_preferences without a test.
    showPreferences();
    if (frame && frame->previewSettings())
        m_preferences->showPreviewConfigForDisplayType(frame->previewSettings()->displayType());
}

void ShellCommands::showFeedback()
{
    FeedbackController &feedback = FeedbackController::sharedController();
    // The form is cleared only when it is opened anew. Choosing the command again while it is open
    // keeps what the user has already written.
    if (!m_feedback->isVisible())
        feedback.clean();
    m_feedback->show();
    m_feedback->raise();
    m_feedback->activateWindow();
}

void ShellCommands::saveBackup()
{
    BackupSheet sheet(m_context.mainWindow);
    sheet.exec();
}

// Covers the stages of a restore in turn: the choice of a destination, the status sheet, and the
// controller at work.
bool ShellCommands::restoreInProgress() const
{
    return m_choosingRestoreDestination || m_restoreStatus || BackupController::sharedController().isRunning();
}

// Loads the backup at the path given, or asks for one if the path is empty. A configuration backup
// is handed on and the method ends; only a full backup goes on to the destination panel and the
// restore.
void ShellCommands::loadBackup(const QString &path)
{
    QString file = path;
    if (file.isEmpty()) {
        BackupPanel panel(m_context.mainWindow, localizedString("Load Backup"));
        if (panel.exec() != QDialog::Accepted || panel.chosen().isEmpty())
            return;
        file = panel.chosen();
    }
    switch (BackupController::kindOfBackup(file)) {
    case BackupController::ConfigurationBackup:
        if (m_context.importConfiguration)
            m_context.importConfiguration(file);
        else
            QApplication::beep();
        return;
    case BackupController::FullBackup:
        break;
    case BackupController::NoBackup:
        Prompt::current().alert(localizedString("Error"),
                                localizedString("\"%1\" is no backup of Typarium.")
                                    .arg(QFileInfo(file).fileName()),
                                {localizedString("OK")}, Prompt::Style::Critical);
        return;
    }
    if (m_restoreStatus || BackupController::sharedController().isRunning()) {
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("A backup or restore is under way. Load the backup "
                                                "again once it has ended."),
                                {localizedString("OK")}, Prompt::Style::Warning);
        return;
    }
    // Another backup handed over meanwhile (a second start) is refused, not asked about.
    m_choosingRestoreDestination = true;
    // The panel runs its own event loop, so other requests can arrive while it is open. At that
    // time neither the status sheet nor the controller shows a restore, so the flag is what makes
    // restoreInProgress() true.
    const QString destination = QFileDialog::getExistingDirectory(
        m_context.mainWindow, localizedString("Font File Destination"), QString(),
        QFileDialog::ShowDirsOnly);
    m_choosingRestoreDestination = false;
    // Cancelling here leaves everything as it was, since the analysis is stopped only further
    // down.
    if (destination.isEmpty())
        return;
    // The sheet has to exist before the restore starts, so that the backupRestored handler finds
    // it even if the restore fails at once. Stopping the analysis comes before the restore for its
    // part, and a failure starts it again.
    m_restoreStatus = new BackupStatusSheet(m_context.mainWindow);
    if (m_context.stopAnalysis)
        m_context.stopAnalysis();
    BackupController::sharedController().restoreBackup(file, destination);
}

// Makes the window and its controller at the first call and returns the same window afterwards.
// The controller comes first, because the window is given a pointer to it.
DocumentFontsWindow *ShellCommands::documentFontsWindow()
{
    if (!m_documents) {
        m_documentsController = std::make_unique<DocumentFontsController>();
        m_documents = new DocumentFontsWindow(m_documentsController.get(), m_context.setsParent,
                                              m_context.mainWindow);
        m_documents->setObjectName(QStringLiteral("documentFontsWindow"));
        m_documents->setWindowFlag(Qt::Window);
        m_documents->setStoreSearch(&StoreCommands::searchForPostScriptName);
        // Connected where the window is made, so this happens once; a connection made on each call
        // would show a new set several times. Testing the callback here spares a test in the
        // handler.
        if (m_context.showNewSet)
            connect(m_documents, &DocumentFontsWindow::setCreated, this,
                    [this](const std::shared_ptr<SourceItem> &set) { m_context.showNewSet(set); });
    }
    return m_documents;
}

void ShellCommands::examineDocuments()
{
    DocumentFontsWindow *window = documentFontsWindow();
    window->show();
    window->raise();
    window->activateWindow();
    window->addDocuments();
}

// Hands the paths to the same window that examineDocuments() uses, but does not show or raise it
// here.
void ShellCommands::scanDocuments(const QStringList &paths)
{
    documentFontsWindow()->infoForFilesInArray(paths);
}
