/*
 * Carries a decided change of activation state through to the font system, the activation sets and
 * the databases. Activation registers the files with FontManager in a scope that fits the set they
 * will join, takes the active flag back from containers that failed, and only then moves the rest
 * into sets and writes their rows. The full deactivation unregisters, moves and writes in the same
 * order. Both add what they touched to a locked collection, which takeActivationChanges hands out
 * and empties. Moving active fonts between sets runs on the activation worker and brings flags,
 * scope, set and rows into line.
 */
#include "activation/fontcontroller.h"

#include "additions/easylock.h"
#include "additions/fileadditions.h"
#include "fontfile/purefontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"
#include "additions/sqlitedb.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace {

// Seconds since 1 January 2001.
quint64 nowSinceReferenceDate()
{
    return quint64(QDateTime::currentSecsSinceEpoch() - 978307200LL);
}

// Every value other than ActivationSetTillLogOut ends as SessionUntilQuit, the permanent set
// included, so callers must sort out ActivationSetPermanent first and register those files in the
// persistent scope.
FontManagerScope scopeForSessionSet(int setType)
{
    return setType == ActivationSetTillLogOut ? FontManagerScope::Session
                                              : FontManagerScope::SessionUntilQuit;
}

// Files fontconfig cannot load (EOT, compact TrueType, suitcases) are activated as converted
// sfnt copies, face by face.
void installConverterOnce()
{
    // Both methods that register files come through here first, so the converter is in place
    // before FontManager meets a file that needs it. The flag lets later calls, from whichever
    // thread, pass without setting it again.
    static std::once_flag once;
    std::call_once(once, [] {
        FontManager::sharedManager().setFontFileConverter(
            [](const QString &path, const QString &psName) {
                const std::optional<fontfile::Bytes> data =
                    PureFontController::sharedController().sfntFontData(path.toStdString(),
                                                                        psName.toStdString());
                if (!data || data->empty())
                    return QByteArray();
                // This constructor copies the bytes, which matters because data belongs to this
                // call and is gone once the lambda returns.
                return QByteArray(reinterpret_cast<const char *>(data->data()),
                                  qsizetype(data->size()));
            },
            [](const QString &path) {
                QStringList names;
                const auto container =
                    PureFontController::sharedController().pureContainerForPath(path.toStdString());
                if (container)
                    for (const auto &face : container->fontsInReadOrder())
                        names << QString::fromStdString(face->psName());
                return names;
            });
    });
}

QStringList pathsOf(const FontContainerList &containers)
{
    QStringList paths;
    for (const FontContainerPtr &container : containers)
        paths.append(container->path());
    return paths;
}

} // namespace

// Registers one batch in one scope and adds the failures to failedPaths. That set is not cleared
// here, so a caller can gather the results of several batches in it. The reason for each failed
// path is kept in _registrationFailures.
void FontController::_activateURLs(const QStringList &paths, FontManagerScope scope,
                                   QSet<QString> &failedPaths)
{
    if (paths.isEmpty())
        return;
    installConverterOnce();
    QList<FontManagerError> errors;
    if (FontManager::sharedManager().registerFontsForFiles(paths, scope, &errors))
        return;
    for (const FontManagerError &error : std::as_const(errors)) {
        // An error that names no path cannot be tied to a container. It is only logged, and no
        // container counts as failed because of it.
        if (!error.path.isEmpty()) {
            failedPaths.insert(error.path);
            _registrationFailures.insert(error.path, error.reason);
        } else
            qWarning().noquote() << "error:" << error.reason;
    }
}

void FontController::_activateSemiactivatedContainers(const FontContainerSet &containers,
                                                      const FontPtrSet &changedFonts,
                                                      FontDescriptorList descriptorsToEnable,
                                                      const FontDescriptorList &descriptorsToDisable,
                                                      bool fromPlugin, bool fromSystemRequest,
                                                      bool, int activationSetType)
{
    const ActivationChangeNote note;
    // A face that one request both enables and disables ends disabled.
    descriptorsToEnable.removeIf([&descriptorsToDisable](const FontFileDescriptor &descriptor) {
        return descriptorsToDisable.contains(descriptor);
    });
    FontContainerSet changedContainers;
    if (!containers.empty()) {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        // The session set is chosen before registering: it decides the session scope.
        int sessionSet = activationSetType;
        // Only the two session sets are accepted from the caller. For another value the preference
        // decides: 1 means until log-out, anything else until quit.
        if (sessionSet != ActivationSetTillLogOut && sessionSet != ActivationSetTillQuit)
            sessionSet = defaults.integerForKey(QStringLiteral("activationStyle")) == 1
                             ? ActivationSetTillLogOut
                             : ActivationSetTillQuit;
        // The plug-in preference is looked at first. With it on, a plug-in request stays out of
        // the sets whatever fromSystemRequest says. With it off, a request that is also a system
        // request is still judged by the preference for font requests. All other activations go
        // into sets.
        bool intoSets = true;
        if (fromPlugin && defaults.boolForKey(QStringLiteral("plugInsDeactivateOnAppQuit")))
            intoSets = false;
        else if (fromSystemRequest)
            intoSets = !defaults.boolForKey(QStringLiteral("fontRequestsDeactivateOnAppQuit"));
        // Fonts in no set go away at quit; so does their registration.
        const FontManagerScope sessionScope =
            intoSets ? scopeForSessionSet(sessionSet) : FontManagerScope::SessionUntilQuit;

        QStringList persistentPaths, sessionPaths;
        for (const FontContainerPtr &container : containers)
            (container->isActivePermanently() ? persistentPaths : sessionPaths)
                .append(container->path());
        QSet<QString> failedPaths;
        _activateURLs(persistentPaths, FontManagerScope::Persistent, failedPaths);
        _activateURLs(sessionPaths, sessionScope, failedPaths);
        const quint64 date = nowSinceReferenceDate();

        FontContainerList permanentList, sessionList;
        for (const FontContainerPtr &container : containers) {
            // The flag is taken back before count, date and set are touched, and the container
            // stays out of changedContainers. A file that did not register therefore leaves no
            // trace of an activation in them.
            if (failedPaths.contains(container->path())) {
                container->___setIsActive(false, false);
                continue;
            }
            container->___increaseActivationCountAndSetLastActivationDate(date);
            changedContainers.insert(container);
            if (intoSets && !container->isOnServer() && !container->isInSystemFolder())
                (container->isActivePermanently() ? permanentList : sessionList).append(container);
        }
        if (!permanentList.isEmpty())
            _moveContainersToActivationSet(permanentList, ActivationSetPermanent);
        if (!sessionList.isEmpty())
            _moveContainersToActivationSet(sessionList, sessionSet);
    }
    FontManager &manager = FontManager::sharedManager();
    if (!descriptorsToDisable.isEmpty())
        manager.enableFontDescriptors(descriptorsToDisable, false);
    if (!descriptorsToEnable.isEmpty())
        manager.enableFontDescriptors(descriptorsToEnable, true);
    FontPtrSet fonts;
    // Faces whose container was part of this request are left out, also when that container
    // failed. Only faces changed on their own, or faces without a container, get a row of their
    // own.
    for (const FontPtr &font : changedFonts) {
        const FontContainerPtr owner = font->container();
        if (!owner || !containers.count(owner))
            fonts.insert(font);
    }
    _generateAndExecuteUpdateQueriesForChangedContainersAndFonts(changedContainers, fonts);
    SmartGroupController::sharedController().sortFontsByActivationDateBecauseActivationStateChanged();
    noteActivationChanges(containers, changedFonts);
}

// The counterpart of _activateSemiactivatedContainers. There is no branch for single files that
// fail, since _deactivateFontURLs reports nothing back: every container given is moved and stored.
// With no containers, only the faces change.
void FontController::_deactivateSemideactivatedContainers(
    const FontContainerSet &containers, const FontPtrSet &changedFonts,
    const FontDescriptorList &descriptorsToDisable)
{
    const ActivationChangeNote note;
    if (!descriptorsToDisable.isEmpty()) {
        FontManager::sharedManager().enableFontDescriptors(descriptorsToDisable, false);
        for (const FontPtr &font : changedFonts)
            font->_resetCTFontBecauseDisabled();
    }
    if (!containers.empty()) {
        FontContainerList list(containers.begin(), containers.end());
        _deactivateFontURLs(pathsOf(list));
        _moveContainersToActivationSet(list, 0);
    }
    FontPtrSet fonts;
    for (const FontPtr &font : changedFonts) {
        const FontContainerPtr owner = font->container();
        if (!owner || !containers.count(owner))
            fonts.insert(font);
    }
    _generateAndExecuteUpdateQueriesForChangedContainersAndFonts(containers, fonts);
    SmartGroupController::sharedController().sortFontsByActivationDateBecauseActivationStateChanged();
    noteActivationChanges(containers, changedFonts);
}

void FontController::noteActivationChanges(const FontContainerSet &containers,
                                           const FontPtrSet &changedFonts)
{
    std::lock_guard guard(_activationChangesLock);
    for (const FontContainerPtr &container : containers)
        _activationChanges.insert(container);
    for (const FontPtr &font : changedFonts)
        if (FontContainerPtr owner = font->container())
            _activationChanges.insert(std::move(owner));
}

FontContainerList FontController::takeActivationChanges()
{
    // Copying and clearing happen under one hold of the lock. Released in between, a change noted
    // at that moment would be cleared without having been handed out.
    std::lock_guard guard(_activationChangesLock);
    FontContainerList list = listOf(_activationChanges);
    _activationChanges.clear();
    return list;
}

// Works through the scopes in turn: process registrations first, then the persistent scope for
// every path, then the session scopes. The second loop asks for the scope again because
// scopeForFile gives one answer per path, and the steps before may have changed it.
void FontController::_deactivateFontURLs(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    FontManager &manager = FontManager::sharedManager();
    QStringList processPaths, otherPaths;
    for (const QString &path : paths) {
        const FontManagerScope scope = manager.scopeForFile(path);
        if (scope == FontManagerScope::Process)
            processPaths.append(path);
    }
    // Errors are of no interest: the files are meant to be gone from every scope.
    if (!processPaths.isEmpty())
        manager.unregisterFontsForFiles(processPaths, FontManagerScope::Process);
    manager.unregisterFontsForFiles(paths, FontManagerScope::Persistent);
    for (const QString &path : paths) {
        const FontManagerScope scope = manager.scopeForFile(path);
        if (scope == FontManagerScope::Session || scope == FontManagerScope::SessionUntilQuit)
            otherPaths.append(path);
    }
    if (!otherPaths.isEmpty())
        manager.unregisterFontsForFiles(otherPaths, FontManagerScope::Session);
}

// Changes flags and registration only: no container moves between sets, no rows are written and
// noteActivationChanges is not called. Containers that may not be deactivated are skipped entirely
// and keep their registration.
void FontController::_deactivateContainersWithoutModifyingDatabase(
    const FontContainerList &containers, bool makeServerfontsInvisible)
{
    const ActivationChangeNote note;
    QStringList paths;
    for (const FontContainerPtr &container : containers) {
        if (!container->canDeactivateNonSystemFont())
            continue;
        paths.append(container->path());
        container->___setIsActive(false, false);
        if (makeServerfontsInvisible && container->formatType() == kFormatPostScriptMac
            && container->isOnServer())
            FileManager::makeFileInvisible(container->path());
    }
    _deactivateFontURLs(paths);
}

void FontController::moveActivatedFontsAndContainers(const FontList &fonts,
                                                     const FontContainerList &containers,
                                                     int setType)
{
    if (setType != ActivationSetPermanent && setType != ActivationSetTillLogOut
        && setType != ActivationSetTillQuit)
        return;
    // Runs on the activation worker like every other change of activation state.
    if (!isOnActivationThread()) {
        // The job holds its own copies of both lists and shares the lock with the caller, which
        // sleeps until the worker has run this method again and unlocked it. The thread test above
        // is essential: a worker that queued the job and waited would be waiting for itself.
        const auto done = EasyLock::lockedLock();
        runActivationJob([this, fonts, containers, setType, done] {
            moveActivatedFontsAndContainers(fonts, containers, setType);
            done->unlock();
        });
        done->waitWhileLocked();
        return;
    }
    std::lock_guard activationGuard(_activationLock);
    FontContainerList collected;
    FontContainerSet seen;
    // Lets only active containers through and drops nulls and repeats. A container named by
    // several faces and again by itself is moved once, at the place of its first mention.
    const auto collect = [&collected, &seen](const FontContainerPtr &container) {
        if (container && container->isActive() && seen.insert(container).second)
            collected.append(container);
    };
    for (const FontPtr &font : fonts)
        collect(font->container());
    for (const FontContainerPtr &container : containers)
        collect(container);
    if (collected.isEmpty())
        return;
    FontContainerSet changed;
    QStringList paths;
    for (const FontContainerPtr &container : std::as_const(collected)) {
        // Flags change only when the move crosses between permanent and session. Moving a
        // permanent A and an until-quit B to the log-out set rewrites A and skips B here. B is
        // looked at again below, where only its scope matters.
        if (setType == ActivationSetPermanent && !container->isActivePermanently()) {
            container->___setIsActive(true, true);
        } else if (setType != ActivationSetPermanent && container->isActivePermanently()) {
            container->___setIsActive(true, false);
        } else {
            continue;
        }
        paths.append(container->path());
        changed.insert(container);
    }
    // Between the two session sets only the scope of the file changes (until log-out or
    // until quit); registering in the target scope moves a registered file there.
    FontManager &manager = FontManager::sharedManager();
    QStringList toRegister = paths;
    if (setType != ActivationSetPermanent) {
        const FontManagerScope target = scopeForSessionSet(setType);
        const QSet<QString> moved(paths.cbegin(), paths.cend());
        for (const FontContainerPtr &container : std::as_const(collected))
            if (!moved.contains(container->path())
                && manager.scopeForFile(container->path()) != target)
                toRegister.append(container->path());
    }
    if (!toRegister.isEmpty()) {
        installConverterOnce();
        manager.registerFontsForFiles(toRegister, setType == ActivationSetPermanent
                                                      ? FontManagerScope::Persistent
                                                      : scopeForSessionSet(setType));
    }
    // All collected containers go to the target set, also those whose flags stayed as they were.
    // Only the ones in changed need new rows.
    _moveContainersToActivationSet(collected, setType);
    _generateAndExecuteUpdateQueriesForChangedContainersAndFonts(changed, {});
}

// Sorts the state rows by the database that keeps them: the library for local containers and for
// faces without a container, one server database per identifier for the rest. A server container
// without an identifier gets no row.
void FontController::_generateAndExecuteUpdateQueriesForChangedContainersAndFonts(
    const FontContainerSet &containers, const FontPtrSet &fonts)
{
    ActivationStateRows library;
    QHash<QString, ActivationStateRows> servers;
    const auto rowsFor = [&library, &servers](const FontContainerPtr &container)
        -> ActivationStateRows * {
        if (!container || !container->isOnServer())
            return &library;
        const QString identifier = container->databaseIdentifier();
        if (identifier.isEmpty())
            return nullptr;
        // The entry is made on first use. The pointer holds only until the next insertion into
        // servers, so the loops below append to it at once and do not keep it.
        return &servers[identifier];
    };
    for (const FontContainerPtr &container : containers)
        if (ActivationStateRows *rows = rowsFor(container))
            container->_appendStateUpdateToRows(*rows);
    for (const FontPtr &font : fonts)
        if (ActivationStateRows *rows = rowsFor(font->container()))
            font->_appendStateUpdateToRows(*rows);
    DBController &db = DBController::sharedController();
    if (!library.isEmpty())
        db.executeRowBatchesByAddingTransaction(library.batches());
    for (auto it = servers.cbegin(); it != servers.cend(); ++it) {
        // Rows for a server whose database does not open are passed over; the other servers are
        // still written.
        if (const std::shared_ptr<SQLiteDB> server = db.openServerDatabaseWithIdentifier(it.key()))
            server->executeRowBatchesByAddingTransaction(it.value().batches());
    }
}

