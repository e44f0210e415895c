// Store downloads: unpacking the zip archive safely and importing what it holds.
#include "activation/fontcontroller.h"

#include "activation/importactivation.h"
#include "activation/importupdatetarget.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "additions/ziparchive.h"
#include "additions/characterlisting.h"
#include "library/dbcontroller.h"
#include "library/filebookmark.h"
#include "library/fontcontainer.h"
#include "library/prompt.h"
#include "platform/paths.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Limits of one download, nested archives included.
UnpackLimits storeLimits()
{
    UnpackLimits limits;
    // 120 * 1000 is 120,000 milliseconds, two minutes. Limits not set here keep the defaults of
    // UnpackLimits.
    limits.maxMilliseconds = 120 * 1000;
    limits.tooLargeReason = localizedString("it unpacks to far more data than a font download holds");
    return limits;
}

QString storeFolder()
{
    // Read on each call, so a changed setting applies from the next download on. An empty value
    // falls back to the folder below, and a tilde is expanded in either one.
    QString folder = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("storeFontFolder"));
    if (folder.isEmpty())
        folder = QStringLiteral("~/Typarium/Font Downloads");
    return Paths::expandTilde(folder);
}

} // namespace

// Unpacks into a staging folder inside the store folder, then the archives found in there, and
// renames the result to its final place. Returns that folder, or an empty string on failure, after
// showing an alert and filling error if given. An empty archivePath returns at once with neither
// alert nor error text.
QString FontController::importZipedFontFromStore(const QString &archivePath, QString *error)
{
    if (archivePath.isEmpty())
        return {};
    QString failure;
    const QString store = storeFolder();
    // Must come before the staging folder, which QTemporaryDir can only create in an existing
    // parent. If this fails, staging.isValid() turns false and the failure is reported there.
    QDir().mkpath(store);
    QString name = QFileInfo(archivePath).fileName();
    if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        name.chop(4);
    // Keeps the folder from being nameless or hidden: ".zip" is chopped to nothing and becomes
    // "Download", ".sans.zip" becomes "Download.sans".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("Download") + name;

    // Unpacked privately beside the store folder's contents, and moved in only when whole.
    QTemporaryDir staging(store + QStringLiteral("/.unpacking-XXXXXX"));
    bool ok = staging.isValid();
    if (!ok)
        failure = fillPlaceholders(localizedString("The archive \"%@\" was not unpacked: %@"),
                                   {QFileInfo(archivePath).fileName(),
                                    localizedString("the folder could not be created")});
    // A subfolder, so that the rename below can take the content away while the staging folder
    // itself stays for QTemporaryDir to remove. After a failure its destructor removes whatever
    // was unpacked so far.
    const QString unpacked = staging.path() + QStringLiteral("/content");
    UnpackBudget budget;
    if (ok)
        ok = unpackZipArchive(archivePath, unpacked, budget, storeLimits(), &failure);
    if (ok) {
        // Archives inside the download, one level deep: listed once before any is unpacked.
        QStringList inner;
        QDirIterator it(unpacked, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Case does not matter, so "Bold.ZIP" counts too. A symbolic link is passed over
            // because its target may lie outside the staging folder.
            if (QFileInfo(path).suffix().toLower() == QLatin1String("zip") && !QFileInfo(path).isSymLink())
                inner.append(path);
        }
        for (const QString &path : std::as_const(inner)) {
            // An inner "Single.zip" is to become a folder "Single" beside it;
            // importFontsFromStoreStep2 later looks for such folder names in the paths.
            QString target = path;
            target.chop(4);
            // The budget already used for the outer archive is passed on instead of a new one for
            // each. One inner archive that fails makes the whole download fail.
            if (!unpackZipArchive(path, FileManager::validPathFromPath(target), budget, storeLimits(), &failure)) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        qWarning().noquote() << failure;
        EngineBridge::criticalAlertPanelFromThread(localizedString("Error"), failure,
                                                   {localizedString("OK")});
        if (error)
            *error = failure;
        return {};
    }
    const QString target = FileManager::validPathFromPath(store + QLatin1Char('/') + name);
    // Both paths lie under the store folder, so the rename moves the whole tree in one step
    // without copying, and nobody sees a half-filled download folder.
    if (::rename(QFile::encodeName(unpacked).constData(), QFile::encodeName(target).constData()) != 0) {
        failure = fillPlaceholders(localizedString("The archive \"%@\" was not unpacked: %@"),
                                   {QFileInfo(archivePath).fileName(),
                                    localizedString("the folder could not be created")});
        EngineBridge::criticalAlertPanelFromThread(localizedString("Error"), failure,
                                                   {localizedString("OK")});
        if (error)
            *error = failure;
        return {};
    }
    return target;
}

// Unpacks, and imports if asked, on a worker; both callbacks are sent to the main thread. The
// importing callback may be empty, but done is called without a check and must be set. It also
// reports the case where no worker could be started.
void FontController::importFromStoreInBackground(const QString &archivePath, bool import,
                                                 std::function<void()> importing,
                                                 std::function<void(const StoreImportResult &)> done)
{
    const bool started = startWorker([this, archivePath, import, importing, done] {
        StoreImportResult result;
        result.folder = importZipedFontFromStore(archivePath, &result.error);
        if (!result.folder.isEmpty() && import) {
            if (importing)
                EngineBridge::onMainThread(importing);
            // Tells an import that brought in 0 fonts from one that was not asked for or not
            // reached because unpacking failed.
            result.importRan = true;
            result.imported = importFontsFromStoreStep2(result.folder);
        }
        // The result is captured by value, so the callback does not depend on the worker's local
        // variables.
        EngineBridge::onMainThread([done, result] { done(result); }, false);
    }, QString());
    if (!started) {
        // The archive stays where it is; the download can be tried again.
        StoreImportResult result;
        result.error = Prompt::cannotStartWorkMessage();
        EngineBridge::onMainThread([done, result] { done(result); }, false);
    }
}

// Imports the font files of an unpacked download in one transaction, then activates and groups
// them as the user defaults say. Returns the number of files that yielded a container, 0 included.
int FontController::importFontsFromStoreStep2(const QString &folder)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool group = defaults.boolForKey(QStringLiteral("storeCreateSetForFonts"));
    const bool activate = defaults.boolForKey(QStringLiteral("storeActivateDownloadedFonts"));
    const bool permanently = defaults.integerForKey(QStringLiteral("activationStyle")) == 0;
    DBController &db = DBController::sharedController();
    db.beginTransaction();

    const FileBookmark::MountTableSnapshot mountTable;
    FontContainerList styleLinked, notLinked, others;
    int imported = 0;
    ImportActivation activation(permanently);
    for (const QString &path : FileManager::fullFontPathsInFolders({folder})) {
        const FontContainerPtr container = containerForFontAtPath(path, nullptr, QString(), false,
                                                                  nullptr, nullptr);
        if (!container)
            continue;
        // Counts files, not distinct containers: two files yielding the same container add 2 here
        // but, when grouping is on, one entry to a list.
        ++imported;
        if (group) {
            // "Single/" is tested first, so a path such as "Family/Single/A.otf" goes to
            // notLinked. Paths with neither word go to others.
            FontContainerList &list = path.contains(QLatin1String("Single/"), Qt::CaseInsensitive)
                                          ? notLinked
                                      : path.contains(QLatin1String("Family/"), Qt::CaseInsensitive)
                                          ? styleLinked
                                          : others;
            if (!list.contains(container))
                list.append(container);
        }
        if (activate)
            activation.prepare(*this, container);
    }
    db.commitTransaction();
    // Runs after the commit, once the loop has prepared all containers. With activation switched
    // off nothing was prepared.
    activation.registerPrepared(*this);
    // No early return: the lists are empty, so no set is made, but the refreshes below still run.
    if (imported == 0) {
        // Bought and downloaded, yet nothing arrived in the library: the user must know.
        const QString text = fillPlaceholders(
            localizedString("No fonts could be imported from the download \"%@\". Its files "
                            "are in the folder of store downloads."),
            {QFileInfo(folder).fileName()});
        qWarning().noquote() << text;
        EngineBridge::informationalAlertPanelFromThread(localizedString("No Fonts Imported"), text,
                                                        {localizedString("OK")});
    }

    const std::shared_ptr<SpecialSet> root = sourceListRoot();
    const SpecialSet::Ptr sets = root ? root->setContainerItem() : SpecialSet::Ptr();
    std::shared_ptr<FontSet> created;
    // Counts the lists in use. With grouping off all three are empty, which gives 0 and no set.
    const int groups = int(!styleLinked.isEmpty()) + int(!notLinked.isEmpty()) + int(!others.isEmpty());
    const QString title = QFileInfo(folder).fileName();
    if (sets && groups == 1) {
        // Just one list has entries here, so joining the three yields that one.
        created = FontSet::setWithTitle(sets->validatedTitle(title), styleLinked + notLinked + others,
                                        sets.get());
    } else if (sets && groups > 1) {
        created = FontSet::folderWithTitle(sets->validatedTitle(title), {}, sets.get());
        const std::pair<const char *, FontContainerList *> named[] = {
            {"Style Linked", &styleLinked}, {"Not Linked", &notLinked}, {"Others", &others}};
        // Four style-linked and two other fonts, for example, give a folder with the two sets
        // "Style Linked" and "Others"; the empty list gets none.
        for (const auto &[setTitle, list] : named)
            if (!list->isEmpty())
                created->addSubSetWithoutSorting(
                    FontSet::setWithTitle(localizedString(setTitle), *list, created.get()));
    }
    // A created set implies that sets is not null. It is attached only now, with its subsets
    // already in it.
    if (created) {
        sets->addSubSet(created);
        sets->sort();
    }
    ImportUpdateTarget *mainWindow = mainWindowController();
    EngineBridge::onMainThread([] { SmartGroupController::sharedController().refreshSmartGroups(); });
    EngineBridge::onMainThread([mainWindow] {
        const SourceItemPtr selected = mainWindow->selectedSourceItem();
        // With nothing selected the list is refreshed as well.
        if (!selected || selected->type() != 6)
            mainWindow->refreshFontList();
    });
    // The lambda borrows local variables, so this call has to finish before the function returns.
    if (created && created->type() == 8)
        EngineBridge::onMainThread([&] { mainWindow->expandSourceItem(created); });
    EngineBridge::onMainThread([] { EngineBridge::numberOfFontsChanged(); });
    return imported;
}
