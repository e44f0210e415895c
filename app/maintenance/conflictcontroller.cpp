/*
 * Finds conflicts in the font library (names active more than once, missing files, duplicates) and
 * settles them by repair, removal or deletion. Scans and duplicate removals run on one worker
 * thread, which posts its result to the controller's thread; there the lists, marks and buttons
 * change and listChanged is emitted. The flags _scanning and _removing keep the two jobs apart.
 * Repairs and deletions of the selection run on the calling thread and take the settled containers
 * out of the list.
 */
#include "maintenance/conflictcontroller.h"
#include "maintenance/trash.h"

#include "activation/fontcontroller.h"
#include "sets/batchedit.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "fontfile/purecontainer.h"
#include "fontfile/purefont.h"
#include "fontfile/purefontcontroller.h"
#include "library/activationtypes.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontconflictcollection.h"
#include "library/fontcontainer.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

UserDefaults &defaults() { return UserDefaults::standardUserDefaults(); }

// Each number takes the first "%d" still left, so the order of the numbers is the order of the
// places: {2, 4} in "%d conflicts, %d fonts" gives "2 conflicts, 4 fonts". Numbers without a place
// are dropped.
QString filled(QString text, std::initializer_list<qint64> numbers)
{
    for (qint64 number : numbers) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(number));
    }
    return text;
}

QString withText(QString text, const QString &value)
{
    return text.replace(QLatin1String("%@"), value);
}

// At most ten lines, then "...and %d more.".
QStringList cappedLines(const QStringList &lines)
{
    if (lines.size() <= 10)
        return lines;
    // Twelve lines become the first ten and "...and 2 more.".
    QStringList shown = lines.mid(0, 10);
    shown.append(filled(localizedString("...and %d more."), {lines.size() - 10}));
    return shown;
}

// The PostScript names of all faces in the file; empty when the file cannot be read as a font
// container.
QSet<QString> psNamesInFile(const QString &path)
{
    QSet<QString> names;
    std::unique_ptr<PureContainer> pure =
        PureFontController::sharedController().pureContainerForPath(path.toStdString());
    if (!pure)
        return names;
    for (const auto &font : pure->pureFonts())
        names.insert(QString::fromStdString(font->psName()));
    return names;
}

// The names are compared as sets, so neither their order nor repeats matter. A container without
// names matches nothing; without that test it would match every unreadable file, whose set is
// empty too.
bool holdsSameFonts(const FontContainer &container, const QString &path)
{
    const QStringList own = container.psNames();
    return !own.isEmpty() && psNamesInFile(path) == QSet<QString>(own.cbegin(), own.cend());
}

// QFileInfo follows symbolic links: a link to a file counts as a file, a link whose target is gone
// does not.
bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

ConflictController::ConflictController(FontController *engine, QObject *parent)
    : QObject(parent), _engine(engine ? *engine : FontController::sharedController())
{
}

// The worker's code uses this object, so the thread must have ended before the members go. The
// flag is handed to the scans as their cancel mark; a duplicate removal does not look at it and is
// waited for to its end. Calls still queued for this object are dropped by Qt.
ConflictController::~ConflictController()
{
    _threadShoulExit = true;
    joinWorker();
}

// Does nothing when there is no thread to wait for, so callers need not check first.
void ConflictController::joinWorker()
{
    if (_worker.joinable())
        _worker.join();
}

bool ConflictController::strictDuplicateSearch()
{
    // Strict is kept as 0; any other number reads as not strict.
    return defaults().integerForKey(QStringLiteral("duplicateSearchMethod")) == 0;
}

void ConflictController::setStrictDuplicateSearch(bool strict)
{
    defaults().setInteger(strict ? 0 : 1, QStringLiteral("duplicateSearchMethod"));
}

// Empties the list, since its rows belong to the former kind. A scan begins here only when a
// container is waiting to be selected, because that request is answered at the end of a scan, in
// finishScan.
void ConflictController::changeConflictType(int kind)
{
    _viewType = kind;
    cleanForImport();
    if (_containerToSelect)
        startScan();
}

void ConflictController::cleanForImport()
{
    _rootContainers.clear();
    _rootGroups.clear();
    _selectedContainers.clear();
    _buttons = {};
    emit listChanged();
}

// Returns true once the worker runs; the result comes later through finishScan. False means that a
// scan or a removal is already under way, or that no thread could be had.
bool ConflictController::startScan()
{
    if (_scanning || _removing)
        return false;
    // An earlier thread must be finished and joined before _worker takes a new one. Clearing the
    // cancel flag below also has to wait for this, or an earlier run would miss it.
    joinWorker();
    _rootContainers.clear();
    _rootGroups.clear();
    _selectedContainers.clear();
    emit listChanged();
    _threadShoulExit = false;
    _scanning = true;
    _progress = 0;
    emit scanStarted(100);

    // The criteria, the place option and the kind are copied here and captured by value, so
    // changing them during the scan does not touch the run in progress.
    ConflictScan::DuplicateCriteria criteria;
    criteria.strict = strictDuplicateSearch();
    criteria.sameFormat = sameFormat;
    criteria.sameVendor = sameVendor;
    criteria.sameVersion = sameVersion;
    const bool onlyOnePlace = onlyWarningsMultipleForActivated;
    const int kind = _viewType;
    const bool started = Threads::start(_worker, [this, criteria, onlyOnePlace, kind] {
        ConflictScan::Control control;
        control.cancel = &_threadShoulExit;
        control.step = [this] {
            // Called on the worker. The count is taken here and travels by value, while the signal
            // itself is emitted on the controller's thread.
            const int value = ++_progress;
            QMetaObject::invokeMethod(this, [this, value] { emit scanProgress(value); },
                                      Qt::QueuedConnection);
        };
        const FontContainerList all = _engine.allContainers();
        FontContainerList found;
        ConflictScan::GroupList groups;
        // Only one of the two results is filled: groups for the names active more than once and
        // for duplicates, single containers for the other three kinds. An unknown kind leaves both
        // empty and still ends the scan normally.
        switch (kind) {
        case ConflictScan::MultipleActivatedPsNames:
            groups = ConflictScan::multipleActivatedPsNames(all, onlyOnePlace);
            break;
        case ConflictScan::MissingMainFile:
            found = ConflictScan::missingMainFile(all, control);
            break;
        case ConflictScan::MissingPrinterFile:
            found = ConflictScan::missingPrinterFile(all, control);
            break;
        case ConflictScan::ExpiredNimbrel:
            found = ConflictScan::expiredNimbrel(all, control);
            break;
        case ConflictScan::Duplicates:
            groups = ConflictScan::duplicates(all, criteria, control);
            break;
        default:
            break;
        }
        ConflictScan::sortContainers(found, _sortDescending);
        ConflictScan::sortGroups(groups, _sortDescending);
        // Queued behind the progress calls of this scan, so it arrives after them. The lambda is
        // mutable so that the captured lists can be moved into the members instead of being
        // copied.
        QMetaObject::invokeMethod(
            this,
            [this, found = std::move(found), groups = std::move(groups)]() mutable {
                _foundContainers = std::move(found);
                _foundGroups = std::move(groups);
                finishScan();
            },
            Qt::QueuedConnection);
    });
    if (!started) {
        // The scan ends at once with nothing found; it can be started again.
        _foundContainers.clear();
        _foundGroups.clear();
        finishScan();
        Prompt::alertCannotStartWork(localizedString("The library could not be searched for conflicts."));
        return false;
    }
    return true;
}

// Runs on the controller's thread, after a scan or when its thread could not start. The join is
// short: posting this call was the worker's last step.
void ConflictController::finishScan()
{
    joinWorker();
    _rootContainers = std::move(_foundContainers);
    _rootGroups = std::move(_foundGroups);
    _scanning = false;
    // Only duplicates have marks and kept versions to act on, so the other kinds get no buttons
    // here.
    if (_viewType == ConflictScan::Duplicates && !_rootGroups.isEmpty()) {
        _buttons.selectAll = true;
        _buttons.invert = true;
    }
    emit listChanged();
    // Comes after listChanged, so that the view has the new rows before one of them is to be
    // selected. Only single containers are looked up, not the members of groups. The wish is
    // forgotten even when the container was not found, so it does not carry over to a later scan.
    if (_containerToSelect) {
        if (_rootContainers.contains(_containerToSelect))
            emit selectContainerRequested(_containerToSelect);
        _containerToSelect.reset();
    }
    emit scanFinished();
}

// The result arrives as a queued call, so events have to be processed here: joining the thread
// alone would never let finishScan run, and _scanning would stay true.
void ConflictController::waitForScan()
{
    while (_scanning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Sorts in place and emits nothing; the caller announces the new order.
void ConflictController::sort()
{
    ConflictScan::sortContainers(_rootContainers, _sortDescending);
    ConflictScan::sortGroups(_rootGroups, _sortDescending);
}

void ConflictController::toggleSortDirection()
{
    _sortDescending = !_sortDescending;
    sort();
    emit listChanged();
}

void ConflictController::setSelectedContainers(const FontContainerList &containers)
{
    _selectedContainers = containers;
}

// Takes the containers out of the list and out of the selection, and leaves it to the caller to
// emit listChanged. `containers` should not be a reference to one of the lists changed here.
void ConflictController::removeContainersFromRootItem(const FontContainerList &containers)
{
    if (containers.isEmpty())
        return;
    if (!isGroupKind()) {
        _rootContainers.removeIf([&](const FontContainerPtr &c) { return containers.contains(c); });
    } else {
        for (const auto &group : std::as_const(_rootGroups))
            group->removeContaines(containers);
        // A conflict needs two members: a pair that loses one disappears, a group of three that
        // loses one stays with two.
        _rootGroups.removeIf([](const auto &group) { return group->count() < 2; });
    }
    _selectedContainers.removeIf([&](const FontContainerPtr &c) { return containers.contains(c); });
}

// The warning appears only when the whole selection consists of system fonts; one other font or a
// null entry gives an empty text.
QString ConflictController::systemFontWarning() const
{
    for (const FontContainerPtr &container : _selectedContainers)
        if (!container || !container->isSystemFont())
            return {};
    return _selectedContainers.size() == 1 ? localizedString("Warning: System Font")
                                           : localizedString("Warning: System Fonts");
}

// --- Duplicate removal ---

bool ConflictController::refuseWhileRemoving()
{
    // Guards the methods that change marks or kept versions, because a running removal works from
    // a copy made when it began. The beep is sounded here, so the callers just return.
    if (!_removing)
        return false;
    Prompt::current().beep();
    return true;
}

// Marks or unmarks every group. The buttons offer what is left to do: after marking all,
// deselecting and removing; after unmarking all, only selecting.
void ConflictController::selectAllDuplicates(bool select)
{
    if (refuseWhileRemoving())
        return;
    for (const auto &group : std::as_const(_rootGroups))
        group->setSelectionState(select ? 1 : 0);
    _buttons.selectAll = !select;
    _buttons.deselectAll = select;
    _buttons.remove = select;
    emit listChanged();
}

void ConflictController::toggleGroupMark(const std::shared_ptr<FontConflictCollection> &group)
{
    if (refuseWhileRemoving())
        return;
    group->invertSelectionState();
    bool someUnmarked = false, someMarked = false;
    // One pass notes whether there are marked and unmarked groups; the conditional picks which of
    // the two variables is set. With one of three groups marked both become true, and all three
    // buttons are on.
    for (const auto &g : std::as_const(_rootGroups))
        (g->selectionState() == 1 ? someMarked : someUnmarked) = true;
    _buttons.selectAll = someUnmarked;
    _buttons.deselectAll = someMarked;
    _buttons.remove = someMarked;
    emit listChanged();
}

void ConflictController::setKeptContainer(const std::shared_ptr<FontConflictCollection> &group,
                                          const FontContainerPtr &container)
{
    // The worker removes the other versions of the kept one it was given.
    if (refuseWhileRemoving())
        return;
    // Keeping a version whose file is missing or unreadable would leave no usable copy.
    if (!container || !ConflictScan::isReadableFile(container->path())) {
        Prompt::current().beep();
        // Emitted although nothing changed, so that a view which has already moved its mark can
        // show the stored choice again.
        emit listChanged();
        return;
    }
    group->setSelectedContainer(container);
    emit listChanged();
}

bool ConflictController::invertDuplicateVersions()
{
    if (refuseWhileRemoving())
        return false;
    const int answer = Prompt::current().alert(
        localizedString("Invert preselected Fonts"),
        localizedString("Do you really want to invert the preselected font versions in all "
                        "conflict cases containing two fonts?"),
        {localizedString("Invert Fonts"), localizedString("Cancel")}, Prompt::Style::Question);
    if (answer != 0)
        return false;
    for (const auto &group : std::as_const(_rootGroups)) {
        // Only in a pair is it clear which version is "the other one"; larger groups keep their
        // choice.
        if (group->count() != 2)
            continue;
        // If the first of the two was kept, the second is now, and otherwise the first.
        const FontContainerPtr kept = group->selectedContainer();
        group->setSelectedContainer(group->containerAtIndex(0) == kept ? group->containerAtIndex(1)
                                                                       : group->containerAtIndex(0));
    }
    emit listChanged();
    return true;
}

// The container's own file names, each joined to the folder of its main file: for "/Fonts/A/x.ttf"
// the name "x.ttf" gives "/Fonts/A/x.ttf". The paths are cleaned so that they can be compared with
// the cleaned main path. Whether the files exist is not checked here.
QStringList ConflictController::filesToRemove(const FontContainer &container)
{
    const QString folder = QFileInfo(container.path()).path();
    QStringList files;
    for (const QString &name : container.fileNamesToRemove())
        files.append(QDir::cleanPath(folder + QLatin1Char('/') + name));
    return files;
}

QString ConflictController::makeListingForStrings(const QStringList &strings)
{
    QStringList lines;
    for (const QString &string : strings)
        lines.append(QStringLiteral("\u2022 ") + string);
    return lines.join(QLatin1Char('\n'));
}

// Gathers the marked groups and the files to move, asks the user, copies a plan for the worker and
// starts it. The worker moves the files and updates the sets; a last queued step then corrects the
// list and has the engine remove the containers. True means that the work has begun, not that it
// is done. Being busy, having nothing marked, a cancelled question and a missing thread all give
// false.
bool ConflictController::removeDuplicates(bool replaceInSets, bool moveToTrash)
{
    if (_removing || _scanning)
        return false;
    ConflictScan::GroupList marked;
    qint64 removed = 0;
    FontContainerSet leaving;
    QStringList going; // the fonts that leave the library, as the question names them
    for (const auto &group : std::as_const(_rootGroups)) {
        if (group->selectionState() != 1)
            continue;
        marked.append(group);
        removed += group->count() - 1;
        // The worker repeats this test before it acts, since the file may disappear while the
        // question is open.
        const FontContainerPtr kept = group->selectedContainer();
        if (!kept || !ConflictScan::isReadableFile(kept->path()))
            continue; // passed over: all of it stays
        for (qsizetype i = 0; i < group->count(); ++i)
            if (const FontContainerPtr member = group->containerAtIndex(i); member != kept) {
                leaving.insert(member);
                going.append(QStringLiteral("%1 (%2)").arg(member->fullName(), member->path()));
            }
    }
    // The files of the entries that stay are never touched, whatever path leads to them.
    QSet<QString> inUse;
    QStringList files;
    if (moveToTrash) {
        // Kept versions and the members of passed-over groups are not in `leaving`, so their files
        // are collected here as well. Empty identities are left out, as one in the set would match
        // every other file without an identity.
        for (const FontContainerPtr &container : _engine.allContainers()) {
            if (!container || leaving.count(container))
                continue;
            for (const QString &file : filesToRemove(*container))
                if (const QString identity = ConflictScan::fileIdentity(file); !identity.isEmpty())
                    inUse.insert(identity);
        }
        for (const auto &group : std::as_const(marked)) {
            const FontContainerPtr kept = group->selectedContainer();
            if (!kept || !ConflictScan::isReadableFile(kept->path()))
                continue;
            for (qsizetype i = 0; i < group->count(); ++i) {
                const FontContainerPtr member = group->containerAtIndex(i);
                if (member == kept)
                    continue;
                for (const QString &file : filesToRemove(*member)) {
                    const QFileInfo info(file);
                    // exists() is false for a symbolic link whose target is gone, yet the link
                    // itself can still be moved, hence the second test.
                    if ((info.exists() || info.isSymLink())
                        && !inUse.contains(ConflictScan::fileIdentity(file)))
                        files.append(file);
                }
            }
        }
    }
    if (marked.isEmpty()) {
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("Please select at least one conflict case to "
                                                "resolve."),
                                {localizedString("OK")}, Prompt::Style::Critical);
        return false;
    }
    // Moving files away is always asked first, with the files named.
    if (defaults().boolForKey(QStringLiteral("confirmDelete")) || !files.isEmpty()) {
        QString message;
        // `filled` puts the conflicts first and the fonts second: two marked groups of three
        // versions each give 2 conflicts and 4 fonts. One marked pair takes the wording without
        // numbers.
        if (marked.size() > 1)
            message = filled(moveToTrash ? localizedString("Do you really want to resolve %d duplicate conflicts and therefore remove %d fonts from Typarium and move the font files to the trash?")
                                         : localizedString("Do you really want to resolve %d duplicate conflicts and therefore remove %d fonts from Typarium?"),
                             {marked.size(), removed});
        else if (removed == 1)
            message = moveToTrash ? localizedString("Do you really want to resolve one duplicate conflict and therefore remove one font from Typarium and move the font files to the trash?")
                                  : localizedString("Do you really want to resolve one duplicate conflict and therefore remove one font from Typarium?");
        else
            message = filled(moveToTrash ? localizedString("Do you really want to resolve one duplicate conflict and therefore remove %d fonts from Typarium and move the font files to the trash?")
                                         : localizedString("Do you really want to resolve one duplicate conflict and therefore remove %d fonts from Typarium?"),
                             {removed});
        // What goes: the exact files when they go too (not a pattern), else the fonts.
        if (!files.isEmpty())
            message += QStringLiteral("\n\n") + makeListingForStrings(cappedLines(files));
        else if (!going.isEmpty())
            message += QStringLiteral("\n\n") + makeListingForStrings(cappedLines(going));
        // Only answer 0, the Remove button, goes on; up to this point nothing has been changed.
        if (Prompt::current().alert(localizedString("Proceed?"), message,
                                    {localizedString("Remove"), localizedString("Cancel")},
                                    Prompt::Style::Question)
            != 0)
            return false;
    }

    // What the worker needs is copied here: the groups' kept versions are the user's to
    // change on this thread, never read on the worker's.
    struct GroupPlan
    {
        FontContainerPtr kept;
        QString keptPath;
        FontContainerList others;
    };
    std::vector<GroupPlan> plans;
    plans.reserve(size_t(marked.size()));
    for (const auto &group : std::as_const(marked)) {
        GroupPlan plan;
        plan.kept = group->selectedContainer();
        if (plan.kept) {
            plan.keptPath = plan.kept->path();
            // A group without a kept version gets a plan with no others, which the worker passes
            // over.
            for (qsizetype i = 0; i < group->count(); ++i)
                if (const FontContainerPtr member = group->containerAtIndex(i); member != plan.kept)
                    plan.others.append(member);
        }
        plans.push_back(std::move(plan));
    }

    joinWorker();
    // Set before the thread starts: from here on new scans are refused, and so are changes to the
    // marks and the kept versions.
    _removing = true;
    emit removalProgress(0, int(marked.size()));
    // The captured shared pointer keeps the root of the sets alive for as long as the worker needs
    // it.
    const std::shared_ptr<SpecialSet> root = _engine.sourceListRoot();
    const bool started = Threads::start(_worker, [this, marked, plans = std::move(plans), replaceInSets,
                                                  moveToTrash, root, inUse] {
        FontContainerList removal;
        QStringList failures;
        int done = 0;
        for (const GroupPlan &plan : plans) {
            const FontContainerPtr &kept = plan.kept;
            // A kept version whose file went away since the scan: nothing of the group goes.
            if (!kept || !ConflictScan::isReadableFile(plan.keptPath))
                continue;
            const FontContainerList &others = plan.others;
            // Without the trash every other version leaves. With it only those in outcome.gone do,
            // so a font whose main file could not be moved keeps its place in the library and in
            // the sets.
            FontContainerList leaving = others;
            if (moveToTrash) {
                TrashOutcome outcome = trashFilesOfContainers(others, false, inUse);
                leaving = outcome.gone;
                failures += outcome.failures;
            }
            for (const FontContainerPtr &member : std::as_const(leaving)) {
                // The sets change over to the kept version now, before the engine removes the
                // member in the final step; afterwards the member would no longer be there to be
                // replaced.
                removal.append(member);
                if (replaceInSets && root)
                    root->replaceContainer(member, kept);
            }
            const int value = ++done;
            const int maximum = int(marked.size());
            QMetaObject::invokeMethod(
                this, [this, value, maximum] { emit removalProgress(value, maximum); },
                Qt::QueuedConnection);
        }
        // Everything that touches the groups, the buttons and the flag happens in this call on the
        // controller's thread, queued behind the progress calls.
        QMetaObject::invokeMethod(
            this,
            [this, marked, removal, failures] {
                joinWorker();
                // Groups whose other versions are gone leave the list; a version whose files
                // could not be moved stays listed beside the kept one.
                for (const auto &group : marked) {
                    group->removeContaines(removal);
                    group->setSelectionState(0);
                }
                _rootGroups.removeIf([](const auto &group) { return group->count() < 2; });
                _selectedContainers.clear();
                updateButtonsAfterRemoval();
                // Cleared before the signals, so that whoever receives them finds the controller
                // ready for the next scan or removal. It also ends waitForRemoval.
                _removing = false;
                emit listChanged();
                // The sheet goes first: the library's removal shows its own on the window.
                emit removalFinished();
                reportFailures(failures, false);
                if (!removal.isEmpty())
                    _engine.removeContainers(removal, true, nullptr);
            },
            Qt::QueuedConnection);
    });
    if (!started) {
        // Nothing was moved or removed.
        _removing = false;
        emit removalFinished();
        Prompt::alertCannotStartWork(localizedString("The conflicts could not be resolved."));
        return false;
    }
    return true;
}

// No group is marked any more, so there is nothing to deselect or remove. Selecting all and
// inverting stay on only while groups are left.
void ConflictController::updateButtonsAfterRemoval()
{
    const bool left = !_rootGroups.isEmpty();
    _buttons.deselectAll = false;
    _buttons.remove = false;
    _buttons.selectAll = left;
    _buttons.invert = left;
}

// As in waitForScan, the flag is cleared by a queued call, so events must keep running.
void ConflictController::waitForRemoval()
{
    while (_removing)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Deletes the files or moves them to the trash, and sorts the containers by what the disk shows
// afterwards: gone when the main file no longer exists or belongs to an entry that stays,
// otherwise stayed. A failure with a secondary file is reported but does not hold its container
// back. It can run on the worker, so it shows nothing itself and returns the failures as text.
ConflictController::TrashOutcome
ConflictController::trashFilesOfContainers(const FontContainerList &containers, bool immediately,
                                           const QSet<QString> &inUse)
{
    TrashOutcome outcome;
    for (const FontContainerPtr &container : containers) {
        const QString mainPath = container->path();
        const QString folder = QFileInfo(mainPath).path();
        QStringList names;
        bool sharesItsFile = false;
        for (const QString &file : filesToRemove(*container)) {
            const QFileInfo info(file);
            // A file that is already missing is no failure; a container whose main file had
            // vanished earlier counts as gone.
            if (!info.exists() && !info.isSymLink())
                continue;
            if (!inUse.isEmpty() && inUse.contains(ConflictScan::fileIdentity(file))) {
                // Another entry that stays uses this file: only this entry leaves.
                sharesItsFile = sharesItsFile || file == QDir::cleanPath(mainPath);
                continue;
            }
            QString reason;
            QFile item(file);
            const bool ok = immediately ? item.remove() : Trash::moveToTrash(file, &reason);
            if (!ok)
                outcome.failures.append(
                    QStringLiteral("%1: %2").arg(file, immediately ? item.errorString() : reason));
            names.append(info.fileName());
        }
        // The disk is asked again here instead of relying on the results above, since the main
        // file alone decides.
        if (QFileInfo::exists(mainPath) && !sharesItsFile) {
            outcome.stayed.append(container);
            continue;
        }
        outcome.gone.append(container);
        FileManager::deleteFolderIfEmpty(folder);
    }
    return outcome;
}

void ConflictController::reportFailures(const QStringList &failures, bool immediately)
{
    if (failures.isEmpty())
        return;
    const QString message =
        withText(immediately ? localizedString("These files could not be deleted, so their "
                                               "fonts stay in Typarium:\n\n%@")
                             : localizedString("These files could not be moved to the trash, so "
                                               "their fonts stay in Typarium:\n\n%@"),
                 makeListingForStrings(cappedLines(failures)));
    Prompt::current().alert(localizedString("Warning"), message, {localizedString("OK")},
                            Prompt::Style::Warning);
}

// --- Missing-file repair ---

ConflictController::RepairResult ConflictController::repairWithFile(
    const FontContainerPtr &container, const QString &newPath)
{
    // Points the container to a file the user found. The new file must carry exactly the
    // container's PostScript names, otherwise the entry would silently become another font.
    if (!container || !isRegularFile(newPath))
        return RepairResult::NoFile;
    if (!holdsSameFonts(*container, newPath)) {
        Prompt::current().alert(
            localizedString("Different Font"),
            localizedString("The file \u201c%1\u201d does not hold the same fonts as "
                            "\u201c%2\u201d. Its PostScript names differ, so the font was not "
                            "moved there.")
                .arg(newPath, container->title()),
            {localizedString("OK")}, Prompt::Style::Warning);
        return RepairResult::DifferentFont;
    }
    // The path is set first, so that the container handed to the database already has the new one.
    container->updatePathTo(newPath);
    DBController::sharedController().saveAliasForContainer(*container);
    removeContainersFromRootItem({container});
    emit listChanged();
    return RepairResult::Repaired;
}

// Repairs the whole selection after a folder was moved or renamed, and returns how many containers
// were repaired. With "Old" replaced by "New", "/Data/Old/x.ttf" is looked for at
// "/Data/New/x.ttf". Paths without the text, or with no file at the new place, are passed over
// silently; files with other names are collected for one message.
int ConflictController::repairByReplacingPathComponent(const QString &replace, const QString &with)
{
    if (_selectedContainers.isEmpty() || replace.isEmpty())
        return 0;
    FontContainerList repaired;
    QStringList refused;
    DBController &db = DBController::sharedController();
    // One transaction for all the saves instead of one each. The refusals are only collected
    // meanwhile, so that no transaction stays open while a message waits for the user.
    db.beginTransaction();
    for (const FontContainerPtr &container : std::as_const(_selectedContainers)) {
        QString path = container->path();
        // Matches the text anywhere in the path and replaces its first occurrence only.
        const qsizetype at = path.indexOf(replace);
        if (at < 0)
            continue;
        path.replace(at, replace.size(), with);
        if (!isRegularFile(path))
            continue;
        if (!holdsSameFonts(*container, path)) {
            refused.append(QStringLiteral("%1 (%2)").arg(container->title(), path));
            continue;
        }
        container->updatePathTo(path);
        db.saveAliasForContainer(*container);
        repaired.append(container);
    }
    db.commitTransaction();
    // Has to wait until the loop is over, because it also removes entries from
    // _selectedContainers, the list being iterated.
    removeContainersFromRootItem(repaired);
    emit listChanged();
    if (!refused.isEmpty()) {
        Prompt::current().alert(
            localizedString("Different Font"),
            withText(localizedString("These files do not hold the same fonts (their PostScript "
                                     "names differ), so the fonts were not moved there:\n\n%@"),
                     makeListingForStrings(cappedLines(refused))),
            {localizedString("OK")}, Prompt::Style::Warning);
    }
    return int(repaired.size());
}

// The deepest folder that holds all the containers' files: "/Lib/Fonts/A/x.ttf" and
// "/Lib/Fonts/B/y.ttf" give "/Lib/Fonts". No containers give an empty text.
QString ConflictController::sharedFolderOfContainers(const FontContainerList &containers)
{
    QList<QStringList> lists;
    qsizetype m = 999;
    bool absolute = false;
    for (const FontContainerPtr &container : containers) {
        const QString folder = QFileInfo(container->path()).path();
        absolute = folder.startsWith(QLatin1Char('/'));
        const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        lists.append(parts);
        // Ends as the depth of the shallowest folder, which keeps list.at(k) below within every
        // list.
        m = std::min(m, parts.size());
    }
    if (lists.isEmpty() || m == 0)
        return {};
    QStringList common;
    for (qsizetype k = 0; k < m; ++k) {
        const QString &part = lists.first().at(k);
        // Whole folder names are compared, so "Fonts" and "Fonts2" do not count as a shared
        // beginning. The first difference ends the search.
        if (!std::all_of(lists.cbegin(), lists.cend(),
                         [&](const QStringList &list) { return list.at(k) == part; }))
            break;
        common.append(part);
    }
    if (common.isEmpty())
        return absolute ? QStringLiteral("/") : QString();
    return (absolute ? QStringLiteral("/") : QString()) + common.join(QLatin1Char('/'));
}

// The engine reloads the container, and a null or broken result counts as failure. In that case
// the list and the selection stay as they are, so the user can try again.
bool ConflictController::repairPrinterFiles(const FontContainerPtr &container)
{
    const FontContainerPtr fresh = container ? _engine.reloadContainer(container) : nullptr;
    if (!fresh || fresh->isBroken()) {
        Prompt::current().beep();
        Prompt::current().alert(localizedString("Error"),
                                localizedString("The selected font could not be repaired."),
                                {localizedString("OK")}, Prompt::Style::Critical);
        return false;
    }
    Prompt::current().alert(localizedString("Success"),
                            localizedString("The selected font was repaired successfully."),
                            {localizedString("OK")}, Prompt::Style::Informational);
    removeContainersFromRootItem({container});
    _selectedContainers.clear();
    emit listChanged();
    return true;
}

// --- Removing and deleting the selection ---

void ConflictController::removeSelectedFonts()
{
    // A copy of its own, since the selection shrinks when the list is updated below. Containers
    // that are both active and in a system folder are left out without a message.
    FontContainerList containers;
    for (const FontContainerPtr &container : std::as_const(_selectedContainers))
        if (!container->isActive() || !container->isInSystemFolder())
            containers.append(container);
    if (containers.isEmpty())
        return;
    if (defaults().boolForKey(QStringLiteral("confirmDelete"))
        && Prompt::current().alert(localizedString("Proceed?"),
                                   localizedString("Do you really want to remove the selected "
                                                   "fonts from all sets and from Typarium?"),
                                   {localizedString("Remove"), localizedString("Cancel")},
                                   Prompt::Style::Question)
               != 0)
        return;
    removeContainersFromRootItem(containers);
    emit listChanged();
    _engine.removeContainers(containers, true, nullptr);
}

// Removes the selected fonts together with their files, either for good or by way of the trash.
// Refused files are named first and the rest goes on to the question. Only containers whose files
// are really gone leave the library; the others stay listed.
void ConflictController::deleteSelectedFiles(bool immediately)
{
    FontContainerList toDelete;
    QStringList refused;
    for (const FontContainerPtr &container : std::as_const(_selectedContainers)) {
        const QString path = container->path();
        // A missing file is not refused, so that its entry can still be removed. System fonts are
        // refused whatever the rights on their files are.
        if (container->isSystemFont()
            || (QFileInfo::exists(path) && !FileManager::isDeletableItemAtPath(path)))
            refused.append(container->title());
        else
            toDelete.append(container);
    }
    if (!refused.isEmpty()) {
        Prompt::current().alert(
            localizedString("Warning"),
            withText(immediately ? localizedString("You can't delete the following font files "
                                                   "because of insufficient privileges:\n\n%@")
                                 : localizedString("You can't move the following font files to "
                                                   "the trash because of insufficient "
                                                   "privileges:\n\n%@"),
                     makeListingForStrings(cappedLines(refused))),
            {localizedString("OK")}, Prompt::Style::Critical);
    }
    if (toDelete.isEmpty()) {
        Prompt::current().beep();
        return;
    }
    QStringList files;
    for (const FontContainerPtr &container : std::as_const(toDelete))
        files += filesToRemove(*container);
    const QString listing = makeListingForStrings(cappedLines(files));
    const QString message =
        immediately ? withText(localizedString("Do you really want to remove these fonts from "
                                               "Typarium and delete the font files from the "
                                               "hard disk?\n\n%@\n\nPlease note that you can't "
                                               "undo this operation."),
                               listing)
                    : withText(localizedString("Do you really want to remove these fonts from "
                                               "Typarium and move the font files to the "
                                               "trash?\n\n%@"),
                               listing);
    const QStringList buttons{immediately ? localizedString("Delete")
                                          : localizedString("Move to Trash"),
                              localizedString("Cancel")};
    if (Prompt::current().alert(localizedString("Proceed?"), message, buttons,
                                immediately ? Prompt::Style::Destructive : Prompt::Style::Question)
        != 0)
        return;
    const TrashOutcome outcome = trashFilesOfContainers(toDelete, immediately);
    // From here on only outcome.gone counts. These containers are deactivated first, then taken
    // from the list, and the engine removes them last, after any failures have been reported.
    FontController::_deactivateContainersWithoutModifyingDatabase(outcome.gone, false);
    removeContainersFromRootItem(outcome.gone);
    emit listChanged();
    reportFailures(outcome.failures, immediately);
    if (!outcome.gone.isEmpty())
        _engine.removeContainers(outcome.gone, true, nullptr);
}

// The fonts of all selected containers in the order of the selection. A font is recognised by its
// address, so one object reached twice is listed once.
FontList ConflictController::selectedFonts() const
{
    FontList fonts;
    QSet<const Font *> seen;
    for (const FontContainerPtr &container : _selectedContainers)
        for (const FontPtr &font : container->fonts())
            if (!seen.contains(font.get())) {
                seen.insert(font.get());
                fonts.append(font);
            }
    return fonts;
}

namespace {
// Shared by the label and the rating change. An empty selection gives false without a message,
// while a failed save shows its error.
bool applyToSelection(const FontList &fonts, const BatchEdit::Changes &changes)
{
    if (fonts.isEmpty())
        return false;
    const BatchEdit::Result result = BatchEdit::apply(fonts, changes, DBController::sharedController());
    if (!result.ok)
        Prompt::current().alert(localizedString("Error"),
                                localizedString("The change could not be saved:\n\n%1").arg(result.error),
                                {localizedString("OK")}, Prompt::Style::Critical);
    return result.ok;
}
} // namespace

bool ConflictController::changeLabelColorForSelection(int label)
{
    BatchEdit::Changes changes;
    changes.label = label;
    return applyToSelection(selectedFonts(), changes);
}

bool ConflictController::setRatingForSelection(int rating)
{
    BatchEdit::Changes changes;
    changes.rating = rating;
    return applyToSelection(selectedFonts(), changes);
}

// The row to select while the user types; `titles` must be sorted in the direction given by
// `descending`. If no title begins with the text, the first one past its place is taken: in Alpha,
// Bravo, Foxtrot ascending, "br" gives row 1, "c" gives row 2 and "z" gives -1.
int ConflictController::typeSelectRow(const QStringList &titles, const QString &typed, bool descending)
{
    if (typed.isEmpty())
        return -1;
    for (int row = 0; row < titles.size(); ++row) {
        const QString &title = titles.at(row);
        if (title.isEmpty())
            continue;
        // Only as many characters as were typed are compared, so 0 means that the title begins
        // with them, in either case of letters.
        const int order = QString::compare(title.left(typed.size()), typed, Qt::CaseInsensitive);
        if (order == 0 || (descending ? order < 0 : order > 0))
            return row;
    }
    return -1;
}
