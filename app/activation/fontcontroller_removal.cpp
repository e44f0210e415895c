// Taking containers out of the library; their files stay.
#include "activation/fontcontroller.h"

#include "activation/importactivation.h"
#include "activation/importupdatetarget.h"
#include "additions/localization.h"
#include "additions/characterlisting.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"


namespace {

// The fixed items of the source list that hold containers without rows of their own.
QList<SourceItemPtr> itemsHoldingContainers(const std::shared_ptr<SpecialSet> &root)
{
    // The root comes first, then the matching children in source list order. Types 51 and 52 are
    // accepted directly below the root as well as one level down, under a type 30 or 50 item.
    QList<SourceItemPtr> items;
    // Without a root the list is empty, so the caller's loop does nothing.
    if (!root)
        return items;
    items.append(root);
    for (const SpecialSet::Ptr &child : root->specialSubSets()) {
        const int type = child->type();
        if (type == 30 || type == 50) {
            // Application sets, and the request sets below "Font Requests".
            items.append(child);
            for (const SpecialSet::Ptr &grandChild : child->specialSubSets())
                if (grandChild->type() == 51 || grandChild->type() == 52)
                    items.append(grandChild);
        } else if (type == 51 || type == 52) {
            items.append(child);
        }
    }
    return items;
}

} // namespace

// True means that the worker was started, not that the fonts are gone. False covers an empty list,
// a sheet that could not be shown and a worker that did not start.
bool FontController::removeContainers(const FontContainerList &containers, bool removeSystemFonts,
                                      ImportUpdateTarget *sender)
{
    if (containers.isEmpty())
        return false;
    // Fonts are counted, not containers: one container with three fonts announces "Removing 3
    // Fonts...".
    quint64 total = 0;
    for (const FontContainerPtr &container : containers)
        total += container->count();
    const QString message = total < 2
                                ? localizedString("Removing One Font...")
                                : fillPlaceholders(localizedString("Removing %d Fonts..."),
                                                   {QString::number(total)});
    ImportUpdateTarget *mainWindow = mainWindowController();
    bool shown = false;
    // The lambda writes to a local that is read right afterwards, so this depends on the call
    // waiting for the main thread.
    EngineBridge::onMainThread([&] { shown = mainWindow->startSomeActionAsSheetWithMessage(message); });
    if (!shown)
        return false;
    // The list is captured by value because the worker can still be running after this method has
    // returned.
    if (startWorker(
            [this, containers, removeSystemFonts, sender] {
                _removeContainersThread(containers, removeSystemFonts, sender);
            },
            localizedString("The fonts could not be removed.")))
        return true;
    // The sheet is already up and no worker will run to close it, so it has to be closed here.
    EngineBridge::onMainThread([mainWindow] { mainWindow->stopSomeSheetAction(); });
    return false;
}

// Runs on the worker started by removeContainers and takes over its sheet, so both ways out close
// it. Fonts are deactivated before their containers are dropped from the source list, the shared
// state and the database.
void FontController::_removeContainersThread(const FontContainerList &containers,
                                             bool removeSystemFonts, ImportUpdateTarget *)
{
    const std::shared_ptr<SpecialSet> root = sourceListRoot();
    SourceItemPtr collectionsItem;
    if (root)
        for (const SpecialSet::Ptr &child : root->specialSubSets())
            if (child->type() == 20)
                collectionsItem = child;
    const FontContainerList collectionContainers = collectionsItem ? collectionsItem->containers()
                                                                   : FontContainerList();
    ImportUpdateTarget *mainWindow = mainWindowController();

    FontContainerList removal, inCollections, toDeactivate;
    // Counted anew because skipped system fonts drop out: with five fonts requested and two of
    // them healthy system fonts, the sheet says five but the final notice says three.
    quint64 total = 0;
    for (const FontContainerPtr &container : containers) {
        // Healthy system fonts stay unless asked for; broken entries always go.
        if (!removeSystemFonts && container->isInSystemFolder() && !container->isBroken())
            continue;
        if (collectionContainers.contains(container))
            inCollections.append(container);
        // A font that leaves the library leaves every program: nothing of it stays active
        // to be found again at the next start.
        toDeactivate.append(container);
        {
            // Each lock has its own block, so the two are not held together and neither is held
            // during the slower steps below.
            std::lock_guard guard(_lastImportedLock);
            _lastImported.erase(container);
        }
        if (container->isNimbrel()) {
            std::lock_guard guard(_nimbrelContainersLock);
            _nimbrelContainers.erase(container);
        }
        removal.append(container);
        total += container->count();
    }
    if (removal.isEmpty()) {
        EngineBridge::onMainThread([mainWindow] { mainWindow->stopSomeSheetAction(); }, false);
        return;
    }
    // A non-empty list implies that collectionsItem is set, since without it no container could
    // have been found in a collection.
    if (!inCollections.isEmpty())
        EngineBridge::onMainThread([&] { collectionsItem->removeContainersFromCollection(inCollections); });
    if (!toDeactivate.isEmpty())
        deactivateRemovedContainers(toDeactivate);
    // These items only drop the containers from memory; the database is changed once, further
    // down, for the whole list.
    for (const SourceItemPtr &item : itemsHoldingContainers(root))
        item->removeContainersWithoutModifyingDB(removal);
    _removeContainersAndFontsFromGlobalVarialbes(removal);
    DBController::sharedController().removeContainersFromDatabaseAndMetadata(removal);

    EngineBridge::onMainThread([&removal] {
        SmartGroupController::sharedController().refreshSmartGroupsForContainers(removal);
    });
    EngineBridge::onMainThread([mainWindow] {
        // The reload is skipped while an item of type 6 is selected; with no selection it takes
        // place.
        const SourceItemPtr selected = mainWindow->selectedSourceItem();
        if (!selected || selected->type() != 6)
            mainWindow->reloadSourceList();
    });
    EngineBridge::onMainThread([mainWindow] { mainWindow->stopSomeSheetAction(); });
    EngineBridge::onMainThread([] { EngineBridge::numberOfFontsChanged(); });
    // The count fills %d and the translated noun fills %@, so a total of 1 gives "Removed 1 Font".
    EngineBridge::postDesktopNotice(
        localizedString("Fonts Removed"),
        fillPlaceholders(localizedString("Removed %d %@"),
                         {QString::number(total), localizedString(total == 1 ? "Font" : "Fonts")}));
}
