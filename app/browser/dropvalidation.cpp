/*
 * Decides what a drop on the source list or the font list may do and carries it out.
 * handleViewDrop turns the drag's format, the globals of ListDrags and the held keys into a
 * Request; validate answers it with a Decision without changing the sources, and when perform is
 * set the matching accept function acts on that Decision. Sources are told apart by numeric type,
 * and an empty Decision or a null result means that nothing is taken. The accept functions rely on
 * validate having run first, since they repeat only part of its checks. FontListDrops is a smaller
 * path for files alone.
 */
#include "browser/dropvalidation.h"

#include "store/storecartcontroller.h"
#include "store/storefavoritescontroller.h"
#include "store/storeitems.h"

#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "activation/fontcontroller.h"
#include "browser/dragexport.h"
#include "browser/serverseam.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"

#include <QFileInfo>

namespace SourceListDrops {

namespace {

bool isServerTarget(int type)
{
    return type == 101 || type == 111 || type == 112 || type == 120 || type == 121;
}

bool isActivationSet(int type)
{
    return type == 60 || type == 61 || type == 62;
}

// Onto System Collections between its rows: the collection at that row takes the drop.
Decision collectionsDrop(const SourcesController &sources, const Request &request)
{
    // childIndex counts the rows of the open list. With three collections, index 1 makes the
    // second one the target, while index 3, below the last row, keeps the System Collections item
    // itself, for which intoCollection makes a new collection. The same happens with -1 or when
    // the list is closed.
    Decision decision{Operation::Copy, request.target};
    const SpecialSet::Ptr collections = sources.collectionsSet();
    if (request.childIndex >= 0 && sources.isExpanded(collections.get())
        && request.childIndex < collections->count())
        decision.target = collections->itemAtIndex(request.childIndex);
    return decision;
}

Decision validateFonts(const SourcesController &sources, const Request &request)
{
    const int s = request.selected ? request.selected->type() : 0;
    const SourceItemPtr &target = request.target;
    const int t = target ? target->type() : 0;
    // Server sources and targets belong to their server's own controller: only its own fonts
    // go to its sets here.
    if (isServerTarget(t) && (t == 101 || t == 120 || t == 121) && target != request.selected
        && ServerSeam::current().canAddFontsToServer(request.fonts, *target))
        return {Operation::Copy, target};
    // The one allowed server case is answered above and must stay ahead of this test, which
    // refuses all other font drops from or to these types.
    if (isServerTarget(s) || isServerTarget(t))
        return {};
    if (!target)
        return {Operation::Copy, sources.normalSetsSet()};
    const bool intoShown = request.selected && target->isSubsetOf(request.selected.get());
    switch (t) {
    case 60: case 61: case 62:
        if (target == request.selected)
            return {};
        // Fonts going from type 60 to 61 give Move, from type 7 to 61 Link. acceptFonts does not
        // read this difference; it looks at the selected type again.
        return {isActivationSet(s) ? Operation::Move : Operation::Link, target};
    case 20:
        return collectionsDrop(sources, request);
    case 21: case 13: case 32: case 33:
        return {Operation::Copy, target};
    case 7:
        if (intoShown)
            return {};
        // From these two sources Ctrl is ignored, so acceptFonts does not remove the fonts from
        // them. From other sources Ctrl gives Move, and the fonts leave the shown set once the
        // target has them.
        if (s == 1 || s == 21)
            return {Operation::Copy, target};
        return {request.ctrlHeld ? Operation::Move : Operation::Copy, target};
    case 8:
        // -1 is a drop on the row itself; a position between its children is refused.
        return request.childIndex == -1 ? Decision{Operation::Copy, target} : Decision{};
    default:
        return {};
    }
}

Decision validateSourceItem(const SourcesController &sources, const Request &request)
{
    const SourceItemPtr &dragged = request.dragged;
    const int d = dragged ? dragged->type() : -1;
    // Server items are settled here in full, because the test for types 6, 7 and 8 below would
    // refuse them.
    if (d == 120 || d == 121 || d == 122) {
        const SourceItemPtr &target = request.target;
        if (!target || !ServerSeam::current().canMoveServerItem(*dragged, *target))
            return {};
        // Dropped where it is, only a copy changes anything.
        if (!request.altHeld && dragged->parent() == target.get())
            return {};
        return {request.altHeld ? Operation::Copy : Operation::Move, target};
    }
    if (d != 6 && d != 7 && d != 8)
        return {};
    const int t = request.target ? request.target->type() : 0;
    // A local set, smart set or folder is copied to the server with its structure, its fonts
    // uploaded.
    if ((t == 101 || t == 121) && ServerSeam::current().canAddFontsToServer(dragged->containers(), *request.target))
        return {Operation::Copy, request.target};
    if (isServerTarget(t))
        return {};
    if (t == 21)
        return {Operation::Copy, request.target};
    if (t == 20)
        return collectionsDrop(sources, request);
    if (t == 32 || t == 33 || isActivationSet(t))
        return {Operation::Link, request.target};
    // Without a target t is 0 and none of the cases above match, so the item goes to
    // normalSetsSet.
    const SourceItemPtr target = request.target ? request.target : SourceItemPtr(sources.normalSetsSet());
    if (target->type() != 8 && target->type() != 13)
        return {};
    // Moving folder A into its own subfolder B would take A off its parent and hang it below
    // itself, cutting both off from the list. Copies are refused here as well.
    if (target->isSubsetOf(dragged.get()) || (target == dragged))
        return {};
    if (!request.altHeld && dragged->parent() == target.get())
        return {};
    return {request.altHeld ? Operation::Copy : Operation::Move, target};
}

bool someCanBeActivated(const FontContainerList &fonts)
{
    for (const FontContainerPtr &container : fonts)
        if (container && !container->isActive() && container->canActivateOrDeactivateContainedFonts())
            return true;
    return false;
}

void activateAndWait(const FontContainerList &fonts, int activationSetType = 0)
{
    ActivationObjectList objects;
    for (const FontContainerPtr &container : fonts)
        if (container->canActivateOrDeactivateContainedFonts())
            objects.append(ActivationObject(container));
    if (objects.isEmpty())
        return;
    // Type 0 means an ordinary activation, tied to no activation set, and takes the shorter call.
    if (activationSetType)
        FontController::sharedController().activateContainers(objects, true, activationSetType);
    else
        FontController::sharedController().activateContainers(objects, true);
}

// Fonts going into a collection are activated with it: asked first when some are not yet.
// `copying` is a drop of a set, whose question defaults to "Cancel".
SourceItemPtr intoCollection(SourcesController &sources, SourceListOperations &operations, const SourceItemPtr &target,
                             const FontContainerList &fonts, const QString &newTitle, bool copying, Prompt &prompt)
{
    if (someCanBeActivated(fonts)) {
        const QString message = localizedString(
            copying ? "You're about to copy fonts into a collection, which will cause them all to be activated.\n\n"
                      "If you wish to continue anyway, click on \"Proceed\"."
                    : "You're about to move fonts into a collection, which will cause them all to be activated.\n\n"
                      "If you wish to continue anyway, click on \"Proceed\".");
        const QStringList buttons = copying ? QStringList{localizedString("Cancel"), localizedString("Proceed")}
                                            : QStringList{localizedString("Proceed"), localizedString("Cancel")};
        // alert answers the index of the pressed button, so this must follow the order of buttons.
        // For a dropped set 1 is "Proceed", and an answer of 0, "Cancel", ends the drop; for fonts
        // the two are swapped.
        const int proceed = copying ? 1 : 0;
        if (prompt.alert(localizedString("Warning"), message, buttons, Prompt::Style::Critical) != proceed)
            return nullptr;
        activateAndWait(fonts);
    }
    SourceItemPtr collection = target;
    // Made only after the question, so that pressing "Cancel" leaves no empty collection behind.
    // For a target of type 21 newTitle is not used.
    if (target->type() == 20)
        collection = operations.addCollection(newTitle).item;
    const auto set = std::dynamic_pointer_cast<FontSet>(collection);
    if (!set)
        return nullptr;
    set->addContainers(fonts);
    sources.reloadData();
    SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
    return set;
}

// Activation sets take no system fonts; the rest is activated for the set's kind (unless
// already active from another activation set) and moved to it.
SourceItemPtr intoActivationSet(SourcesController &sources, const SourceItemPtr &target, const FontContainerList &fonts,
                                bool fromActivationSet, bool warnAboutSystemFonts, Prompt &prompt)
{
    FontContainerList taken;
    for (const FontContainerPtr &container : fonts)
        if (container && !container->isInSystemFolder())
            taken.append(container);
    // Of five fonts with two from the system folder, three are taken, and the drop goes on with
    // them after the warning. A dropped set passes false here, so its system fonts are left out
    // without a message.
    if (taken.size() != fonts.size() && warnAboutSystemFonts)
        prompt.alert(localizedString("Warning"),
                     localizedString("System Fonts cannot be placed in an Activation Control Set. The System Fonts "
                                     "will be ignored."),
                     {localizedString("OK")}, Prompt::Style::Warning);
    if (taken.isEmpty())
        return nullptr;
    const int type = target->type();
    // Fonts from another activation set skip the activation and only change sets. For the others
    // it comes first, because the call below deals with fonts that are already activated.
    if (!fromActivationSet)
        activateAndWait(taken, type);
    FontController::sharedController().moveActivatedFontsAndContainers({}, taken, type);
    sources.reloadData();
    sources.refreshLibraryOutline();
    return target;
}

} // namespace

Decision validate(const SourcesController &sources, const Request &request)
{
    if (request.sheetShown)
        return {};
    const int t = request.target ? request.target->type() : 0;
    switch (request.kind) {
    case Kind::Store:
        if ((t == 9 || t == 11) && (!request.selected || request.selected->type() != t))
            return {Operation::Copy, request.target};
        return {};
    case Kind::Files:
        if (t == 1 || t == 7 || t == 8 || t == 13 || t == 20 || t == 21)
            return {Operation::Copy, request.target};
        if (isServerTarget(t))
            return ServerSeam::current().canUploadFilesToServer(*request.target) ? Decision{Operation::Copy, request.target}
                                                                                 : Decision{};
        // Files are not refused on other local rows or on empty space: dropped on an activation
        // set, say, they are redirected to normalSetsSet. acceptFiles must therefore use the
        // Decision's target, not the Request's.
        return {Operation::Copy, sources.normalSetsSet()};
    case Kind::Fonts:
        return validateFonts(sources, request);
    case Kind::SourceItem:
        return validateSourceItem(sources, request);
    }
    return {};
}

SourceItemPtr acceptFonts(SourcesController &sources, SourceListOperations &operations, const Request &request,
                          const Decision &decision, const FontContainerList &fonts, Prompt &prompt)
{
    const SourceItemPtr &target = decision.target;
    if (decision.operation == Operation::None || !target || fonts.isEmpty())
        return nullptr;
    const int t = target->type();
    const int s = request.selected ? request.selected->type() : 0;
    if (isServerTarget(t)) {
        const SourceItemPtr set = ServerSeam::current().addFontsToServer(fonts, target);
        if (set) {
            sources.reloadData();
            sources.refreshLibraryOutline();
        }
        return set;
    }
    if (isActivationSet(t))
        return intoActivationSet(sources, target, fonts, isActivationSet(s), true, prompt);
    if (t == 20 || t == 21) {
        const QString title = fonts.size() == 1 && fonts.first() ? fonts.first()->title()
                                                                : localizedString("New Collection");
        return intoCollection(sources, operations, target, fonts, title, false, prompt);
    }
    if (t == 8 || t == 13) {
        // For these types the fonts go into a new set inside the target. One font titled "Text
        // Bold" names the set; several fonts, or an empty title, give "Untitled Set".
        const QString title = fonts.size() == 1 && fonts.first() ? fonts.first()->title() : QString();
        const auto created = operations.addSet(title.isEmpty() ? localizedString("Untitled Set") : title, target);
        created.item->addContainers(fonts);
        sources.reloadData();
        sources.refreshLibraryOutline();
        sources.updateInfoArea();
        SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
        return created.item;
    }
    const auto set = std::dynamic_pointer_cast<FontSet>(target);
    if (!set || (t != 7 && t != 32 && t != 33))
        return nullptr;
    set->addContainers(fonts);
    // The second half of a move: the target has the fonts by now, and they are taken out of the
    // shown source. Type 1 keeps its fonts whatever the operation.
    if (decision.operation == Operation::Move && s != 1)
        if (const auto shown = std::dynamic_pointer_cast<FontSet>(request.selected))
            shown->removeContainers(fonts);
    sources.reloadData();
    if (decision.operation == Operation::Move || s == 6) {
        sources.refreshLibraryOutline();
        sources.updateInfoArea();
    }
    SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
    return set;
}

SourceItemPtr acceptSourceItem(SourcesController &sources, const Request &request,
                               const Decision &decision, Prompt &prompt)
{
    const auto dragged = std::dynamic_pointer_cast<FontSet>(request.dragged);
    const SourceItemPtr &target = decision.target;
    if (decision.operation == Operation::None || !dragged || !target)
        return nullptr;
    const int t = target->type();
    // Tested before the target's type: a server item goes through moveServerItem wherever it
    // lands, and the local steps at the end must not touch it.
    if (SourceItemTypes::isServerType(dragged->type())) {
        const SourceItemPtr placed
            = ServerSeam::current().moveServerItem(dragged, target, decision.operation == Operation::Copy);
        if (placed) {
            sources.reloadData();
            if (target->isItemExpandable() && !sources.isExpanded(target.get()))
                sources.setExpanded(target, true);
            sources.selectItem(placed);
        }
        return placed;
    }
    // The result is the server item dropped on, not a new one, since copyLocalSetToServer only
    // answers whether it worked.
    if (t == 101 || t == 121)
        return ServerSeam::current().copyLocalSetToServer(dragged, target) ? target : nullptr;
    // In this case and the next two the target takes the set's fonts; the set itself stays where
    // it was.
    if (isActivationSet(t))
        return intoActivationSet(sources, target, dragged->containers(), false, false, prompt);
    if (t == 20 || t == 21) {
        SourceListOperations operations(sources);
        return intoCollection(sources, operations, target, dragged->containers(), dragged->title(), true, prompt);
    }
    if (t == 32 || t == 33) {
        if (const auto part = std::dynamic_pointer_cast<FontSet>(target))
            part->addContainers(dragged->containers());
        sources.reloadData();
        return target;
    }
    if (t != 8 && t != 13)
        return nullptr;
    if (decision.operation == Operation::Copy) {
        const FontSet::Ptr copy = dragged->duplicateToParent(target.get(), true);
        if (copy) {
            sources.reloadData();
            sources.selectItem(copy);
        }
        return copy;
    }
    // Renamed before it joins the target: a set "Serif" dropped into a folder that already has a
    // "Serif" takes the title validatedTitle answers. Within the same parent the title in use may
    // be its own, so it is left alone.
    if (dragged->parent() != target.get() && target->titleIsInUse(dragged->title()))
        dragged->setTitle(target->validatedTitle(dragged->title()));
    // Detached first, so that the item does not sit below two parents. Between the two calls the
    // local shared pointer keeps it alive.
    dragged->deleteFromParent();
    target->addSubSet(dragged);
    sources.rootItem()->sort();
    sources.reloadData();
    if (target->isItemExpandable() && !sources.isExpanded(target.get()))
        sources.setExpanded(target, true);
    sources.selectItem(dragged);
    SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
    return dragged;
}

void importThroughEngine(const FileImport &import)
{
    FontController::sharedController().loadFontsForPaths(import.paths, import.set, nullptr, nullptr,
                                                          import.setPerFolder);
}

namespace {

bool importAllowed(Prompt &prompt)
{
    // A refusal shows an alert, so this is asked only for real drops; validate must not call it
    // while a drag hovers.
    if (!ServerSeam::current().importDisabled())
        return true;
    prompt.alert(localizedString("Error"),
                 localizedString("You do not have permission to import fonts into the local library. Contact your "
                                 "system administrator for assistance."),
                 {localizedString("OK")}, Prompt::Style::Critical);
    return false;
}

} // namespace

namespace {

// Files dropped on a server's item, library, set or folder go to that server: only regular
// font files, and the font files inside folders, are taken.
bool uploadFiles(Prompt &prompt, const SourceItemPtr &target, const QStringList &paths)
{
    const int t = target->type();
    if (t == 111)
        return false;
    QStringList taken;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Folders pass unchecked and are handed over whole. For files the suffix is put in lower
        // case, so "Text.OTF" is compared as "otf".
        if (info.isDir() || (info.isFile() && FileManager::fontFileExtensions().contains(info.suffix().toLower())))
            taken.append(path);
    }
    if (taken.isEmpty()) {
        prompt.beep();
        return false;
    }
    ServerSeam &servers = ServerSeam::current();
    if (t == 112)
        return servers.uploadFilesToServer(taken, nullptr, target, nullptr, false, {}, nullptr);
    if (t == 120)
        return servers.uploadFilesToServer(taken, nullptr, target, target, false, {}, nullptr);
    // Types 101 and 121 remain. One taken file lends its display name, two or more give "Untitled
    // Server Set"; a target of type 121 is also passed as the last argument, where 101 passes
    // null.
    const QString title = taken.size() == 1 ? FileManager::specialDisplayNameAtPath(taken.first())
                                            : localizedString("Untitled Server Set");
    return servers.uploadFilesToServer(taken, nullptr, target, nullptr, true, title, t == 121 ? target : nullptr);
}

} // namespace

bool acceptFiles(Prompt &prompt, const Request &request, const Decision &decision, const QStringList &paths,
                 const Importer &import)
{
    if (decision.operation == Operation::None || paths.isEmpty())
        return false;
    const int t = decision.target ? decision.target->type() : 0;
    // Uploads branch off before importAllowed, because that permission concerns the local library.
    if (isServerTarget(t))
        return uploadFiles(prompt, decision.target, paths);
    if (!importAllowed(prompt))
        return false;
    // Holding Ctrl has the effect of the preference for this one drop; it cannot turn the
    // preference off.
    const bool perFolder = request.ctrlHeld
                           || UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("importCreateMultipleFolders"));
    // "Fonts" is the library itself: no set takes the fonts.
    import({paths, t == SourceItemTypeLibrary ? SourceItemPtr() : decision.target, perFolder});
    return true;
}

Operation handleViewDrop(SourcesController &sources, SourceListOperations &operations, Prompt &prompt,
                         const ViewDrop &drop, bool perform)
{
    if (!drop.data)
        return Operation::None;
    Request request;
    // The order matters: a dragged item with fonts to export also offers URLs, so testing hasUrls
    // first would take it for files and make droppedPaths run the export.
    if (drop.data->hasFormat(QString::fromLatin1(StoreItems::kStoreItemsMimeType)))
        request.kind = Kind::Store;
    else if (drop.data->hasFormat(QString::fromLatin1(ListDrags::kFontsMimeType)))
        request.kind = Kind::Fonts;
    else if (drop.data->hasFormat(QString::fromLatin1(ListDrags::kSourceItemMimeType)))
        request.kind = Kind::SourceItem;
    else if (drop.data->hasUrls())
        request.kind = Kind::Files;
    else
        return Operation::None;
    request.target = drop.target;
    request.childIndex = drop.childIndex;
    request.selected = sources.selectedSet();
    // May still hold the item of an earlier drag; it is looked at only when the kind is
    // SourceItem.
    request.dragged = ListDrags::draggedItem();
    if (request.kind == Kind::Fonts)
        request.fonts = ListDrags::draggedFonts();
    request.ctrlHeld = drop.ctrlHeld;
    request.altHeld = drop.altHeld;
    request.sheetShown = drop.sheetShown;
    const Decision decision = validate(sources, request);
    // With perform false the call ends here and just tells the view which operation a drop would
    // have; the real drop works out its Decision afresh.
    if (!perform || decision.operation == Operation::None)
        return decision.operation;
    bool done = false;
    switch (request.kind) {
    case Kind::Fonts:
        done = acceptFonts(sources, operations, request, decision, ListDrags::draggedFonts(), prompt) != nullptr;
        break;
    case Kind::SourceItem:
        done = acceptSourceItem(sources, request, decision, prompt) != nullptr;
        break;
    case Kind::Files:
        done = acceptFiles(prompt, request, decision, ListDrags::droppedPaths(drop.data));
        break;
    case Kind::Store: {
        // Store fonts dropped on the cart or the favourites go there, by their material numbers.
        const QStringList numbers = QString::fromUtf8(drop.data->data(QString::fromLatin1(StoreItems::kStoreItemsMimeType)))
                                        .split(u',', Qt::SkipEmptyParts);
        // Empty parts were skipped, so "12,,34" gives two numbers and "," gives none, which counts
        // as nothing taken.
        const int t = decision.target ? decision.target->type() : 0;
        if (!numbers.isEmpty() && t == 9)
            StoreCartController::sharedController().addToCart(numbers);
        else if (!numbers.isEmpty() && t == 11)
            StoreFavoritesController::sharedController().addToFavorites(numbers);
        // Anywhere else nothing was taken, and the drag is told so.
        done = !numbers.isEmpty() && (t == 9 || t == 11);
        break;
    }
    }
    // validate may allow a drop that ends without effect, as when "Cancel" is pressed in
    // intoCollection; the caller is then told None.
    return done ? decision.operation : Operation::None;
}

} // namespace SourceListDrops

namespace FontListDrops {

bool acceptsFiles(const SourceItemPtr &shown, bool sheetShown)
{
    const int type = shown ? shown->type() : 0;
    return !sheetShown && (type == SourceItemTypeLibrary || type == 7);
}

// A shown set of type 7 takes the fonts; for the library no set does. Unlike on the source list,
// neither Ctrl nor the preference is consulted, so no set per folder is asked for.
bool acceptFiles(Prompt &prompt, const SourceItemPtr &shown, const QStringList &paths,
                 const SourceListDrops::Importer &import)
{
    // importAllowed stands last because it may show an alert: a drop that has no files or the
    // wrong source ends without one. Passing false for sheetShown leaves that test to the caller.
    if (!acceptsFiles(shown, false) || paths.isEmpty() || !SourceListDrops::importAllowed(prompt))
        return false;
    import({paths, shown->type() == 7 ? shown : SourceItemPtr(), false});
    return true;
}

} // namespace FontListDrops
