/*
 * Runs the setup as a chain of linked pages, moving forward only when the current page's
 * validateInfos answers true. On the import page the first Continue starts a worker and answers
 * false; it answers true once the import has finished. The worker creates the sets, imports file
 * by file in batched transactions and changes what the pages show through calls on the main
 * thread, so the main thread has to keep serving events while it waits for the worker. A stop is
 * only a flag the worker checks between files. Giving up the setup ends in discardLibraryAndQuit,
 * which deletes the database.
 */
#include "shell/setupassistant.h"

#include "maintenance/privilegedcommands.h"

#include "activation/fontcontroller.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "additions/rtftext.h"
#include "library/prompt.h"
#include "library/dbcontroller.h"
#include "platform/paths.h"
#include "platform/threadstart.h"
#include "pluginstall/pluginpackage.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "shell/appcontroller.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

namespace {

// Containers imported before the running transaction is committed and a new one begun.
constexpr int kContainersPerTransaction = 100;
// Added to the folder count after the import, to lift it above the row numbers so that they read
// as imported.
constexpr int kFoldersProcessedAfterImport = 9999;

// Brings paths into one form so that they can be compared as text: "/a//b/" becomes "/a/b", while
// "/" stays as it is.
QString withoutFinalSlash(QString path)
{
    path = QDir::cleanPath(path);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

UserDefaults &defaults() { return UserDefaults::standardUserDefaults(); }

} // namespace

// --- Base page ---

SetupAssistantPage::SetupAssistantPage(Kind kind, QObject *parent) : QObject(parent), m_kind(kind)
{
}

QString SetupAssistantPage::title() const
{
    switch (m_kind) {
    case Intro: return localizedString("Introduction");
    case LicenseAgreement: return localizedString("License Agreement");
    case Manage: return localizedString("Organize Font Files");
    case Clean: return localizedString("Clean System Fonts Folders");
    case AddFonts: return localizedString("Import Fonts");
    case PlugIns: return localizedString("Plug-Ins");
    case Update: return localizedString("Updates");
    case Conclusion: return localizedString("Conclusion");
    }
    return QString();
}

QString SetupAssistantPage::continueButtonLabel() const { return localizedString("Continue"); }
QString SetupAssistantPage::goBackButtonLabel() const { return localizedString("Go Back"); }
QString SetupAssistantPage::cancelButtonLabel() const { return localizedString("Cancel"); }

bool SetupAssistantPage::validateInfos()
{
    // The introduction and the updates page have nothing to check.
    return m_kind == Intro || m_kind == Update;
}

// --- Licence agreement ---

SetupAssistantLicensePage::SetupAssistantLicensePage(QObject *parent)
    : SetupAssistantPage(LicenseAgreement, parent)
{
    QStringList preferred;
    for (const QVariant &value : defaults().arrayForKey(QStringLiteral("AppleLanguages")))
        preferred.append(value.toString());
    if (preferred.isEmpty())
        preferred = QLocale().uiLanguages();
    m_language = languageForPreferredLanguages(preferred);
}

// The first language with a known text wins, not the first in the list: for "pt-BR", "de_AT" the
// code "pt" is passed over and "de_AT" is cut to "de", giving 1. With no match the answer is 0,
// English.
int SetupAssistantLicensePage::languageForPreferredLanguages(const QStringList &languages)
{
    for (const QString &language : languages) {
        const QString code = language.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (code == QLatin1String("en") || code == QLatin1String("english"))
            return 0;
        if (code == QLatin1String("de") || code == QLatin1String("german"))
            return 1;
        if (code == QLatin1String("fr") || code == QLatin1String("french"))
            return 2;
    }
    return 0;
}

QString SetupAssistantLicensePage::agreementText(int language)
{
    const QString name = language == 1 ? QStringLiteral("de") : language == 2 ? QStringLiteral("fr")
                                                                               : QStringLiteral("en");
    QFile file(Paths::resourcePath(QStringLiteral("Licenses/") + name + QStringLiteral(".rtf")));
    QString text;
    if (file.open(QIODevice::ReadOnly))
        text = plainTextFromRtf(file.readAll());
    // A file that cannot be opened leaves the text empty, so it ends here just like one without
    // readable text.
    if (text.trimmed().isEmpty())
        return localizedString("Not Available");
    return text;
}

void SetupAssistantLicensePage::setAgreed(bool agreed)
{
    m_agreed = agreed;
    emit buttonsChanged();
}

bool SetupAssistantLicensePage::validateInfos()
{
    if (!m_agreed)
        Prompt::current().beep();
    return m_agreed;
}

// --- Organisation ---

SetupAssistantPlugInsPage::SetupAssistantPlugInsPage(QObject *parent)
    : SetupAssistantPage(PlugIns, parent)
{
}

bool SetupAssistantPlugInsPage::validateInfos()
{
    UserDefaults::standardUserDefaults().setInteger(PluginPackage::currentPluginRevision(),
                                                    QStringLiteral("pluginRevision"));
    return true;
}

SetupAssistantManagePage::SetupAssistantManagePage(QObject *parent)
    : SetupAssistantPage(Manage, parent)
{
    // Building the page already writes to the user defaults: organizing starts switched off,
    // whatever was stored before.
    resetFolder();
    setManageFonts(false);
}

QString SetupAssistantManagePage::defaultFolder()
{
    return Paths::expandTilde(QStringLiteral("~/Typarium/Font Library"));
}

QString SetupAssistantManagePage::folder() const
{
    return defaults().stringForKey(QStringLiteral("fontFolderLocation"));
}

void SetupAssistantManagePage::setFolder(const QString &folder)
{
    defaults().setString(FileManager::advancedNetworkPath(folder), QStringLiteral("fontFolderLocation"));
}

bool SetupAssistantManagePage::manageFonts() const
{
    return defaults().boolForKey(QStringLiteral("manageFonts"));
}

void SetupAssistantManagePage::setManageFonts(bool manage)
{
    defaults().setBool(manage, QStringLiteral("manageFonts"));
}

bool SetupAssistantManagePage::validateInfos()
{
    if (manageFonts()) {
        const QString location = Paths::expandTilde(folder());
        // mkpath also answers true when the folder already exists. A failure is reported, but the
        // page still lets the user go on.
        if (!QDir().mkpath(location))
            Prompt::current().alert(localizedString("Error"),
                                    localizedString("The Organized Fonts Folder could not be created "
                                                    "or you do not have access permission.\n\n%1")
                                        .arg(location),
                                    {localizedString("OK")}, Prompt::Style::Critical);
    }
    return true;
}

// --- Cleaning the system font folders ---

SetupAssistantCleanPage::SetupAssistantCleanPage(QObject *parent) : SetupAssistantPage(Clean, parent) {}

bool SetupAssistantCleanPage::validateInfos()
{
    if (m_cleanEnabled && m_shouldClean) {
        const HelperRun run = AuthController::runAuthenticatedWithCommand(privhelper::CleanSystemFontFolders);
        if (!run.succeeded()) {
            QString message = localizedString(
                "The System Font Folders couldn't be restored due to unsufficient privileges. You "
                "can try to restore them again by choosing the action from the \"Tools\" menu.");
            // What kept the helper from running, or what it reported, so the user can mend it.
            const QString reason = AuthController::messageForRun(run);
            // The reason is added only when there is one, so the message does not end in blank
            // lines.
            if (!reason.isEmpty())
                message += QStringLiteral("\n\n") + reason;
            Prompt::current().alert(localizedString("Warning"), message, {localizedString("OK")},
                                    Prompt::Style::Critical);
        }
    }
    // Coming back to the page never runs it a second time.
    if (m_cleanEnabled) {
        // Done as well when the user chose not to clean or the helper failed; the page offers the
        // cleaning once.
        m_cleanEnabled = false;
        emit cleanEnabledChanged(false);
    }
    return true;
}

// --- Conclusion ---

SetupAssistantConclusionPage::SetupAssistantConclusionPage(QObject *parent)
    : SetupAssistantPage(Conclusion, parent)
{
}

QString SetupAssistantConclusionPage::summary(qsizetype fontCount)
{
    if (fontCount == 0)
        return localizedString("No fonts were imported.");
    if (fontCount == 1)
        return localizedString("1 font was imported.");
    return localizedString("%1 fonts were imported.").arg(fontCount);
}

QString SetupAssistantConclusionPage::summary(qsizetype fontCount, const FontImportReportInfo &report)
{
    QString text = summary(fontCount);
    // Each file by its path and what is wrong with it, a few of them; the rest are counted.
    constexpr qsizetype kMostNamed = 10;
    // Adds one section to the text, or nothing for an empty list. With 13 files, ten are named and
    // "and 3 more" follows. The reason is looked up by index, so it has to match the order of the
    // files.
    const auto listed = [&text](const QString &heading, const QStringList &files,
                                const std::function<QString(qsizetype)> &why) {
        if (files.isEmpty())
            return;
        text += QStringLiteral("\n\n") + heading;
        for (qsizetype i = 0; i < files.size() && i < kMostNamed; ++i) {
            const QString reason = why(i);
            text += QStringLiteral("\n\u2022 ") + files.at(i) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        }
        if (files.size() > kMostNamed)
            text += QStringLiteral("\n") + localizedString("and %1 more").arg(files.size() - kMostNamed);
    };
    const QStringList &unreadable = report.unreadableFiles();
    listed(unreadable.size() == 1 ? localizedString("This file could not be imported:")
                                  : localizedString("These files could not be imported:"),
           unreadable, [&](qsizetype i) { return report.reasonForUnreadable(unreadable.at(i)); });
    // value(i) gives an empty text when there is no entry for the file, which then stands without
    // a colon and reason.
    listed(report.damagedFiles().size() == 1 ? localizedString("This file was imported without its damaged parts:")
                                             : localizedString("These files were imported without their damaged parts:"),
           report.damagedFiles(), [&](qsizetype i) { return report.damagedParts().value(i); });
    return text;
}

QString SetupAssistantConclusionPage::summary() const
{
    const qsizetype fonts = FontController::sharedController().allFonts().size();
    // Without an assistant or an import page there is no report, and the summary is the count
    // alone.
    if (assistant)
        if (const auto *import = assistant->page<SetupAssistantImportPage>())
            return summary(fonts, import->report());
    return summary(fonts);
}

void SetupAssistantConclusionPage::setCleanCaches(bool clean)
{
    m_cleanCaches = clean;
    emit buttonsChanged();
}

QString SetupAssistantConclusionPage::continueButtonLabel() const
{
    return m_cleanCaches ? localizedString("Clean...") : localizedString("Finish");
}

bool SetupAssistantConclusionPage::validateInfos()
{
    // Always answers false, as no page follows: the work goes on through the signal or through
    // finish() instead of a switch of page.
    if (m_cleanCaches)
        emit cleanCachesRequested();
    else if (assistant)
        assistant->finish();
    return false;
}

// --- Import page ---

SetupAssistantImportPage::SetupAssistantImportPage(QObject *parent, QStringList systemFolders)
    : SetupAssistantPage(AddFonts, parent)
{
    // A list handed in replaces the engine's own system folders.
    if (systemFolders.isEmpty())
        systemFolders = FontController::sharedController().systemFolders();
    for (const QString &folder : std::as_const(systemFolders))
        m_sysfontDirs.append(withoutFinalSlash(folder));
    if (QFileInfo(adobeFontsFolder()).isDir())
        m_paths.append(adobeFontsFolder());
    const QString managed = Paths::expandTilde(defaults().stringForKey(QStringLiteral("fontFolderLocation")));
    if (!managed.isEmpty() && QFileInfo(managed).isDir() && !FileManager::folderIsEmpty(managed))
        m_paths.append(managed);
    // The system folders must stay in front: canRemoveRow compares the row with their number, so
    // with three of them rows 0 to 2 cannot be removed.
    m_paths = m_sysfontDirs + m_paths;
}

SetupAssistantImportPage::~SetupAssistantImportPage()
{
    // Set before waiting, so the worker leaves its loops at the next file instead of importing the
    // rest.
    m_loadingThreadShouldStop = true;
    waitForWorker();
}

QString SetupAssistantImportPage::adobeFontsFolder()
{
    return QStringLiteral("/Library/Application Support/Adobe/Fonts");
}

void SetupAssistantImportPage::waitForWorker()
{
    // The worker's last steps run on the main thread; keep serving them while waiting.
    while (m_workerActive && QCoreApplication::instance()
           && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Off the main thread the wait consists of this join alone. A finished thread also has to be
    // joined before m_worker can be used again.
    if (m_worker.joinable())
        m_worker.join();
}

SetupAssistantImportPage::RowState SetupAssistantImportPage::rowState(int row) const
{
    // A negative count means no folder has been reached. With a count of 2, rows 0 and 1 are
    // imported, row 2 is importing and row 3 is not reached.
    if (m_numberOfFoldersProcessed < 0 || row > m_numberOfFoldersProcessed)
        return NotReached;
    return row == m_numberOfFoldersProcessed ? Importing : Imported;
}

bool SetupAssistantImportPage::canRemoveRow(int row) const
{
    return rowsSelectable() && row >= m_sysfontDirs.size() && row < m_paths.size();
}

bool SetupAssistantImportPage::addFolders(const QStringList &folders)
{
    m_paths.append(folders);
    // False tells that a folder was refused, yet the others handed in with it are kept.
    return updateFilesToImport();
}

void SetupAssistantImportPage::removeFolder(int row)
{
    if (!canRemoveRow(row))
        return;
    m_paths.removeAt(row);
    updateFilesToImport();
}

bool SetupAssistantImportPage::acceptsDrop(const QStringList &paths) const
{
    if (!rowsSelectable())
        return false;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // One plain folder is enough to accept the drop, even when files or bundles come with it.
        if (info.isDir() && !info.isBundle())
            return true;
    }
    return false;
}

bool SetupAssistantImportPage::updateFilesToImport()
{
    const FontController &engine = FontController::sharedController();
    QStringList kept;
    bool refusedVolume = false;
    for (const QString &raw : std::as_const(m_paths)) {
        const QString path = withoutFinalSlash(raw);
        bool insideSystem = false;
        // The added slash keeps the comparison to whole folder names: "/usr/share/fonts/x" lies
        // inside "/usr/share/fonts", but "/usr/share/fonts2" does not. Folders inside a system
        // folder are left out of the list.
        for (const QString &system : std::as_const(m_sysfontDirs))
            if (path != system && path.startsWith(system + QLatin1Char('/')))
                insideSystem = true;
        if (insideSystem)
            continue;
        // System folders are exempt from the volume check; they are put back in front of the
        // sorted rest below.
        if (!m_sysfontDirs.contains(path) && !engine.pathIsOnValidVolume(path)) {
            refusedVolume = true;
            continue;
        }
        if (!m_sysfontDirs.contains(path))
            kept.append(path);
    }
    std::sort(kept.begin(), kept.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    m_paths = m_sysfontDirs + kept;
    // Sent before the alert, so the table already shows the reduced list while the message is
    // open.
    emit rowsChanged();
    if (refusedVolume)
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("You can not import fonts from CDs, DVDs or Servers "
                                                "with the Setup Assistant."),
                                {localizedString("OK")}, Prompt::Style::Critical);
    return !refusedVolume;
}

QString SetupAssistantImportPage::title() const { return localizedString("Import Fonts"); }

QString SetupAssistantImportPage::continueButtonLabel() const
{
    return m_done ? SetupAssistantPage::continueButtonLabel() : localizedString("Import");
}

void SetupAssistantImportPage::willBeAddedToAssistant()
{
    // The cleaning of the system folders leaves its fonts in such folders on the desktop.
    const QString desktop = Paths::homeDirectory() + QStringLiteral("/Desktop");
    // Searched when the page is shown and not when it is built, because the cleaning page comes
    // earlier in the chain and may only just have made these folders.
    const QStringList found = QDir(desktop).entryList(
        {QStringLiteral("FontsRemovedFromSystem*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : found)
        m_paths.append(desktop + QLatin1Char('/') + name);
    updateFilesToImport();
}

bool SetupAssistantImportPage::validateInfos()
{
    // The first Continue starts the import and stays on the page, further ones during the import
    // do nothing, and one after finishImport moves on.
    if (m_done)
        return true;
    if (!m_inProgress)
        analyzeFolders();
    return false;
}

QString SetupAssistantImportPage::stopImportingFonts()
{
    // The empty answer tells cancelButtonClicked that nothing is running and it may go ahead.
    if (!m_importingThreadIsRunning && !m_inProgress)
        return QString();
    const int answer = Prompt::current().alert(
        localizedString("Warning"),
        localizedString("Do you really want to cancel the import and quit the assistant?"),
        {localizedString("Continue"), localizedString("Cancel")}, Prompt::Style::Critical);
    // Answer 1 is the "Cancel" button, which here means cancelling the import. With either button
    // "return" is answered, so cancelButtonClicked does nothing more; after a stop the quit
    // follows from importStopped, once the worker has wound up.
    if (answer == 1)
        m_loadingThreadShouldStop = true;
    return QStringLiteral("return");
}

void SetupAssistantImportPage::startImportingCountedFonts(int count)
{
    m_progressMaximum = count;
    m_progressValue = 0;
    emit progressChanged();
}

void SetupAssistantImportPage::setLoadingFontNamed(const QString &fileName)
{
    ++m_progressValue;
    m_loadingFontName = fileName;
    m_progressText = fileName;
    emit progressChanged();
}

void SetupAssistantImportPage::analyzeFolders()
{
    // Leaving the assistant stays blocked until finishImport, or until the thread proves
    // impossible to start.
    if (assistant)
        assistant->setCanQuitAssistant(false);
    m_inProgress = true;
    m_progressMaximum = 0; // indeterminate
    m_progressValue = 0;
    m_progressText.clear();
    emit progressChanged();
    emit rowsChanged();
    emit buttonsChanged();
    // Joins the thread of an earlier attempt; starting over a joinable std::thread would end the
    // process.
    waitForWorker();
    // Set before the thread exists. Otherwise waitForWorker could see false and go straight to the
    // join, blocking the main thread while the worker still needs it.
    m_workerActive = true;
    if (Threads::start(m_worker, [this] {
            importFontsInThread();
            // The worker's last act: from here on it needs nothing from the main thread, and
            // waitForWorker may join.
            m_workerActive = false;
        }))
        return;
    // Nothing was imported: the page is as before, and the import can be asked for again.
    m_workerActive = false;
    m_inProgress = false;
    if (assistant)
        assistant->setCanQuitAssistant(true);
    emit progressChanged();
    emit rowsChanged();
    emit buttonsChanged();
    Prompt::alertCannotStartWork(localizedString("The fonts could not be imported."));
}

// Makes one job for each row, in row order, because the import counts finished jobs to tell the
// state of the rows. The number of files found is added to total.
QList<SetupAssistantImportPage::Job> SetupAssistantImportPage::analyze(int *total)
{
    DBController &db = DBController::sharedController();
    QList<Job> jobs;
    for (const QString &path : std::as_const(m_paths)) {
        Job job;
        job.paths = FileManager::fullFontPathsInFolders({path});
        *total += int(job.paths.size());
        bool system = false;
        // With the slash added on both sides a system folder matches itself as well as anything
        // below it, but not a longer name beside it.
        for (const QString &folder : std::as_const(m_sysfontDirs))
            if ((path + QLatin1Char('/')).startsWith(folder + QLatin1Char('/')))
                system = true;
        if (system) {
            // Imported into the library only.
        } else if (path.startsWith(adobeFontsFolder())) {
            // These fonts are gathered by a smart group with the folder's path in its rule, so the
            // job gets no font set and its containers are added to none.
            db.executeSqlQuery(QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (2, 6, ?);"),
                               {localizedString("Adobe Fonts")});
            db.executeSqlQuery(QStringLiteral("INSERT INTO smartGroupRules VALUES (2, 3, 4, ?);"),
                               {adobeFontsFolder() + QLatin1Char('/')});
            // The rows above were inserted directly into the database, past m_userSets, so the
            // sets are loaded again.
            EngineBridge::onMainThread([this] { m_userSets->_loadAllFontsetsFromDatabase(); });
        } else {
            EngineBridge::onMainThread([&] {
                // The set is named after the folder's last part: "/home/me/Serif" passes "Serif"
                // to validatedTitle. The call works on job by reference and must be over before
                // job is added to the list.
                job.fontSet = FontSet::setWithTitle(m_userSets->validatedTitle(QFileInfo(path).fileName()),
                                                    {}, m_userSets.get());
                m_userSets->addSubSet(job.fontSet);
            });
        }
        jobs.append(job);
    }
    return jobs;
}

void SetupAssistantImportPage::importFontsInThread()
{
    FontController &engine = FontController::sharedController();
    DBController &db = DBController::sharedController();
    // The metadata cache is emptied and made anew before any font is read.
    QDir(engine.metadataCacheFolder()).removeRecursively();
    QDir().mkpath(engine.metadataCacheFolder());
    EngineBridge::onMainThread([this] {
        m_progressText = localizedString("Analyzing files in selected directories...");
        emit progressChanged();
    });
    // The library's creation is still open; the sets below belong to it.
    if (db.transactionIsRunning())
        db.commitTransaction();
    EngineBridge::onMainThread([this] {
        // Has to come before analyze, which adds the new sets to m_userSets.
        m_userSets = SpecialSet::specialSetWithTitle(localizedString("Sets"), 13);
        m_userSets->_loadAllFontsetsFromDatabase();
    });
    int total = 0;
    const QList<Job> jobs = analyze(&total);
    // The number of files is known only now, so the progress bar turns from indeterminate to
    // counted. Folder count 0 marks the first row as importing.
    EngineBridge::onMainThread([this, total] {
        m_numberOfFoldersProcessed = 0;
        emit rowsChanged();
        startImportingCountedFonts(total);
    });

    m_importingThreadIsRunning = true;
    db.beginTransaction();
    defaults().setBool(true, QStringLiteral("samePath_useImportAdjustmentsForThisImportingProcess"));
    defaults().setBool(true, QStringLiteral("sameFont_useImportAdjustmentsForThisImportingProcess"));
    int sinceCommit = 0;
    for (const Job &job : jobs) {
        // The count raised at the end of the previous job sends no signal of its own; this one
        // makes the table show it.
        EngineBridge::onMainThread([this] { emit rowsChanged(); });
        for (const QString &file : job.paths) {
            if (m_loadingThreadShouldStop)
                break;
            const FontContainerPtr container =
                engine.containerForFontAtPath(file, this, QString(), false, nullptr, &m_report);
            // A file that gives no container is passed over and does not count towards the batch;
            // m_report went along with the call and is read by the conclusion page.
            if (!container)
                continue;
            if (job.fontSet)
                job.fontSet->addContainer(container);
            // With 250 containers there are commits after 100 and 200, and the last 50 wait for
            // the commit after the loops.
            if (++sinceCommit >= kContainersPerTransaction) {
                db.commitTransaction();
                db.beginTransaction();
                sinceCommit = 0;
            }
        }
        // The break above leaves only the loop over files. This one ends the import before the
        // interrupted folder is counted as done.
        if (m_loadingThreadShouldStop)
            break;
        EngineBridge::onMainThread([this] { ++m_numberOfFoldersProcessed; });
    }

    // With five folders the count goes from 5 to 10004, above all five row numbers. This also
    // happens after a stop, when some folders were never reached.
    EngineBridge::onMainThread([this] { m_numberOfFoldersProcessed += kFoldersProcessedAfterImport; });
    engine.__refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    EngineBridge::onMainThread([this] { finishImport(); });
    // Closes the last batch, which is usually only partly filled.
    db.commitTransaction();
    EngineBridge::onMainThread([] { SmartGroupController::sharedController().refreshSmartGroups(); });

    // Comes after the last commit, because buildStandardPages connects the signal to
    // discardLibraryAndQuit, which closes the database and deletes its files.
    if (m_loadingThreadShouldStop)
        EngineBridge::onMainThread([this] { emit importStopped(); }, false);
    m_importingThreadIsRunning = false;
}

void SetupAssistantImportPage::finishImport()
{
    // Set to the maximum outright, since a stopped import leaves the count short of it.
    m_progressValue = m_progressMaximum;
    m_progressText = localizedString("Import finished.");
    m_done = true;
    m_inProgress = false;
    if (assistant)
        assistant->setCanQuitAssistant(true);
    emit rowsChanged();
    emit progressChanged();
    emit buttonsChanged();
}

// --- Folder table ---

SetupAssistantFolderModel::SetupAssistantFolderModel(SetupAssistantImportPage *page, QObject *parent)
    : QAbstractListModel(parent), m_page(page)
{
    // The signal does not say which rows changed, or whether their number did, so the whole model
    // is reset; views lose their selection with it.
    connect(page, &SetupAssistantImportPage::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int SetupAssistantFolderModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_page->paths().size());
}

QVariant SetupAssistantFolderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_page->paths().size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_page->paths().at(index.row());
    case StateRole:
        return int(m_page->rowState(index.row()));
    case SystemRole:
        return m_page->isSystemRow(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags SetupAssistantFolderModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // While rows cannot be selected they stay enabled, so they are not drawn greyed out.
    return m_page->rowsSelectable() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

// --- The assistant ---

SetupAssistant::SetupAssistant(QObject *parent) : QObject(parent) {}

SetupAssistant::~SetupAssistant()
{
    // The pages are child objects and are destroyed only after this destructor's body. Waiting
    // here lets the worker's calls to the assistant, such as those in finishImport, still find it
    // whole.
    if (auto *import = page<SetupAssistantImportPage>())
        import->waitForWorker();
}

void SetupAssistant::buildStandardPages(const QStringList &systemFolders)
{
    auto *conclusion = new SetupAssistantConclusionPage(this);
    // Made before the manage page, so its constructor reads the stored font folder before the
    // manage page's constructor calls resetFolder.
    auto *import = new SetupAssistantImportPage(this, systemFolders);
    connect(import, &SetupAssistantImportPage::importStopped, this,
            &SetupAssistant::discardLibraryAndQuit);
    // This is the order shown to the user. Cleaning must precede the import, which looks on the
    // desktop for the folders of removed fonts.
    setPages({new SetupAssistantPage(SetupAssistantPage::Intro, this),
              new SetupAssistantLicensePage(this), new SetupAssistantManagePage(this),
              new SetupAssistantCleanPage(this), import,
              new SetupAssistantPlugInsPage(this),
              new SetupAssistantPage(SetupAssistantPage::Update, this), conclusion});
}

void SetupAssistant::setPages(const QList<SetupAssistantPage *> &pages)
{
    m_pages = pages;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        SetupAssistantPage *page = pages[i];
        page->assistant = this;
        page->previousView = i > 0 ? pages[i - 1] : nullptr;
        page->nextView = i + 1 < pages.size() ? pages[i + 1] : nullptr;
        // The unique connection keeps a page handed in twice from calling validateButtons twice
        // for one signal.
        connect(page, &SetupAssistantPage::buttonsChanged, this, &SetupAssistant::validateButtons,
                Qt::UniqueConnection);
    }
}

void SetupAssistant::startAssistant()
{
    // While this is set, QuitController takes its assistant branch, and Cancel means giving up the
    // setup.
    AppController::sharedController().setSetupIsRunning(true);
    switchToSubView(initialSubView());
}

void SetupAssistant::continueButtonClicked()
{
    if (m_current && m_current->validateInfos())
        goToNextSubView();
}

void SetupAssistant::goBackButtonClicked() { goToPreviousSubView(); }

void SetupAssistant::goToNextSubView()
{
    // The last page has no next one; switchToSubView ignores null, so the assistant stays where it
    // is.
    if (m_current)
        switchToSubView(m_current->nextView);
}

void SetupAssistant::goToPreviousSubView()
{
    if (m_current)
        switchToSubView(m_current->previousView);
}

void SetupAssistant::switchToSubView(SetupAssistantPage *page)
{
    if (!page)
        return;
    // The old page is told first, then the new one becomes current and prepares itself. Only then
    // do the signals go out, so listeners find the page ready, with its folder list filled for
    // instance.
    if (m_current)
        m_current->willBeRemovedFromAssistant();
    m_current = page;
    page->willBeAddedToAssistant();
    emit subViewSwitched(page);
    emit buttonsChanged();
}

void SetupAssistant::cancelButtonClicked()
{
    if (m_current && m_current->stopImportingFonts() == QLatin1String("return"))
        return;
    if (AppController::sharedController().setupIsRunning()) {
        // An installed terminate takes over the quit; without one the library is discarded
        // directly.
        if (terminate)
            terminate();
        else
            discardLibraryAndQuit();
        return;
    }
    finish();
}

void SetupAssistant::finish()
{
    // Cleared before the signal, so a quit requested by a listener no longer takes the assistant
    // branch.
    AppController::sharedController().setSetupIsRunning(false);
    m_canQuit = true;
    emit finished();
}

void SetupAssistant::quitNow()
{
    auto *import = page<SetupAssistantImportPage>();
    if (import && import->isImporting()) {
        import->requestStop();
        // Looks again every 100 ms instead of waiting in place, which leaves the main thread free
        // for the calls the worker makes while stopping. The timer is dropped if the assistant is
        // destroyed first.
        QTimer::singleShot(100, this, [this] { quitNow(); });
        return;
    }
    discardLibraryAndQuit();
}

void SetupAssistant::discardLibraryAndQuit()
{
    // The next start begins the setup again.
    DBController &db = DBController::sharedController();
    // The path is fetched while the database is still open, and the files are removed only after
    // it is closed.
    const QString path = db.databasePath();
    db._closeDatabase();
    if (!path.isEmpty()) {
        QFile::remove(path);
        // SQLite keeps these beside the database. One left behind could be taken for part of a new
        // database of the same name.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        QFile::remove(path + QStringLiteral("-journal"));
    }
    AppController::sharedController().setSetupIsRunning(false);
    m_canQuit = true;
    emit quitRequested();
}
