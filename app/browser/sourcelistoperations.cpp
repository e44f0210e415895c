/*
 * Carries out the commands of the source list: marking the sets that hold a font, and creating,
 * duplicating, renaming and deleting items. New items are added to their owner first and then
 * shown by reloading, expanding and selecting through the shared sources controller. Deletion asks
 * the user, then runs through removeAndMoveSelection(), which chooses the row to select before the
 * item disappears. Duplicating and deleting server items is left to the current ServerSeam, whose
 * refusal leaves the list as it was.
 */
#include "browser/sourcelistoperations.h"

#include "browser/minicontroller.h"
#include "browser/serverseam.h"
#include "platform/fontcollections.h"

#include "activation/fontcontroller.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "additions/stringadditions.h"
#include "browser/fileoperations.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"

#include <functional>

namespace {

bool defaultsBool(const char *key)
{
    return UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

FontSet::Ptr asFontSet(const SourceItemPtr &item)
{
    return std::dynamic_pointer_cast<FontSet>(item);
}

// Turns the plain pointer that parent() returns into a shared one, so the caller can pass it on;
// null stays null.
SourceItemPtr shared(SourceItem *item)
{
    return item ? item->sharedItem() : nullptr;
}

bool isDescendant(const SourceItem *item, const SourceItem *ancestor)
{
    // The walk starts at the parent, so an item is not its own descendant.
    for (const SourceItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

QString filled(const char *format, const QString &title)
{
    // The title is inserted once and never read as a format.
    return localizedString(format).replace(QLatin1String("%@"), title);
}

} // namespace

SourceListOperations::SourceListOperations(SourcesController &sources) : m_sources(sources) {}

QList<SourceItemPtr> SourceListOperations::visibleRows() const
{
    return m_sources.visibleRows();
}

// --- Highlighting ---

namespace {

// Whether the item or anything under it holds the container, by each set's own index.
bool holds(const SourceItem &item, const FontContainer *container)
{
    if (const auto *set = dynamic_cast<const FontSet *>(&item); set && set->containsContainer(container))
        return true;
    if (SourceItemTypes::isLeafType(item.type()))
        return false;
    for (const SourceItemPtr &child : item.subSets())
        if (child && holds(*child, container))
            return true;
    return false;
}

} // namespace

// Walks the tree as far as it is expanded. An expanded item is entered and never marked itself, a
// collapsed one is marked for anything it holds at any depth: with a font in set B inside folder
// A, a collapsed A is marked, an expanded A passes the mark to B. Several selected fonts give
// nullopt, which differs from the empty list that means no set is marked.
std::optional<SourceItemList> SourceListOperations::setsToHighlight(const FontContainerList &selected) const
{
    static const QList<int> storeTypes{2, 9, 10, 11, 12};
    // Comes before the size test, so a store selection gives the empty list even with several
    // fonts selected.
    if (storeTypes.contains(m_sources.selectedSet()->type()))
        return SourceItemList{};
    if (selected.size() > 1)
        return std::nullopt;
    SourceItemList marked;
    if (selected.isEmpty() || !selected.first())
        return marked;
    const FontContainer *container = selected.first().get();
    std::function<void(const SourceItemPtr &)> visit = [&](const SourceItemPtr &item) {
        if (m_sources.isExpanded(item.get())) {
            for (int row = 0; row < item->count(); ++row)
                if (const SourceItemPtr child = item->itemAtIndex(row))
                    visit(child);
        } else if (holds(*item, container)) {
            marked.append(item);
        }
    };
    // A font on a server is looked for only below its server's item, any other font below the
    // root. The starting item itself is not tested.
    const SourceItem *start = container->isOnServer() && container->serverItem()
                                  ? static_cast<const SourceItem *>(container->serverItem())
                                  : m_sources.rootItem().get();
    for (int row = 0; row < start->count(); ++row)
        if (const SourceItemPtr child = start->itemAtIndex(row))
            visit(child);
    return marked;
}

// --- Creation ---

SourceItemPtr SourceListOperations::parentForNewItem(const SourceItemPtr &proposed) const
{
    // The proposed item, or else the selected one, sets the place. A local folder takes the new
    // item in, and another local set hands over to its parent, so the new item becomes its
    // neighbour. Server items, the types listed as foreign, items that are not a FontSet and sets
    // without a parent all end at normalSetsSet().
    const SourceItemPtr item = proposed ? proposed : m_sources.selectedSet();
    const FontSet::Ptr set = asFontSet(item);
    static const QList<int> foreign{21, 30, 31, 32, 33, 51, 52};
    if (set && !set->_serverItem() && !foreign.contains(set->type())) {
        if (set->type() == SourceItemTypeFolder)
            return set;
        if (SourceItemPtr parent = shared(set->parent()))
            return parent;
    }
    return m_sources.normalSetsSet();
}

void SourceListOperations::showNewItem(const SourceItemPtr &item, const SourceItemPtr &parent)
{
    // The order matters: the item was only just added, so the list must be reloaded before it can
    // be selected, and a collapsed parent would keep its row hidden.
    m_sources.reloadData();
    if (parent && parent->isItemExpandable() && !m_sources.isExpanded(parent.get()))
        m_sources.setExpanded(parent, true);
    m_sources.selectItem(item);
}

SourceListOperations::Created SourceListOperations::addSet(const QString &title, const SourceItemPtr &parent,
                                                           bool select, const FontContainerList &containers)
{
    const SourceItemPtr owner = parentForNewItem(parent);
    const QString wanted = title.isEmpty() ? localizedString("Untitled Set") : title;
    const FontSet::Ptr set = FontSet::setWithTitle(owner->validatedTitle(wanted), containers, owner.get());
    owner->addSubSet(set);
    // Sets made from a document scan or a web page show in the mini window too.
    MiniController::updateSharedIfWindowIsVisible();
    // The list is not reloaded on this path; the caller has to do it, as
    // addContainersToTemporarySet() does.
    if (!select)
        return {set};
    showNewItem(set, owner);
    m_sources.updateInfoArea();
    // The second value is true only when no title was given and the set carries the default one.
    return {set, title.isEmpty()};
}

SourceListOperations::Created SourceListOperations::addFolder(const QString &title, const SourceItemPtr &parent,
                                                              bool select)
{
    const SourceItemPtr owner = parentForNewItem(parent);
    const QString wanted = title.isEmpty() ? localizedString("Untitled Folder") : title;
    const FontSet::Ptr folder = FontSet::folderWithTitle(owner->validatedTitle(wanted), {}, owner.get());
    owner->addSubSet(folder);
    if (!select)
        return {folder};
    showNewItem(folder, owner);
    m_sources.refreshLibraryOutline();
    return {folder, title.isEmpty()};
}

SourceListOperations::Created SourceListOperations::addSetWithContainers(const QString &title,
                                                                         const FontContainerList &containers)
{
    Created created = addSet(title, {}, true, containers);
    m_sources.refreshLibraryOutline();
    // Set even when a title was given, whatever addSet() answered.
    created.startEditing = true;
    return created;
}

FontSet::Ptr SourceListOperations::addContainersToTemporarySet(const FontContainerList &containers)
{
    // Repeated calls collect their fonts in one set: the first direct child that reports
    // isAdHocSet() is reused. One lying inside a folder is not found, and a new set is made.
    const SpecialSet::Ptr sets = m_sources.normalSetsSet();
    FontSet::Ptr temporary;
    for (const SourceItemPtr &child : sets->subSets())
        if (const FontSet::Ptr set = asFontSet(child); set && set->isAdHocSet()) {
            temporary = set;
            break;
        }
    // Created without selecting, so gathering fonts does not take the user away from the current
    // set.
    if (!temporary)
        temporary = addSet(localizedString("Ad hoc Set"), sets, false).item;
    temporary->addContainers(containers);
    m_sources.reloadData();
    // The outline and the info area follow the selected set, so they need a refresh only when that
    // set has just grown.
    if (m_sources.selectedSet() == temporary) {
        m_sources.refreshLibraryOutline();
        m_sources.updateInfoArea();
    }
    SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
    return temporary;
}

SourceListOperations::Created SourceListOperations::addCollection(const QString &title)
{
    const SpecialSet::Ptr collections = m_sources.collectionsSet();
    const QString wanted = title.isEmpty() ? localizedString("New Collection") : title;
    // Checked against the collections' own parent, because collections do not go through
    // parentForNewItem() and land here whatever is selected.
    const QString unique = collections->validatedTitle(wanted);
    const FontSet::Ptr collection = FontSet::collectionWithTitle(unique, {});
    collections->addSubSet(collection);
    m_sources.rootItem()->sort();
    showNewItem(collection, collections);
    return {collection, title.isEmpty()};
}

SourceListOperations::Created SourceListOperations::duplicate(const SourceItemPtr &item)
{
    const FontSet::Ptr set = asFontSet(item);
    if (set && SourceItemTypes::isServerType(set->type())) {
        // The server makes the copy; a smart set's copy is edited at once.
        const auto copy = std::dynamic_pointer_cast<FontSet>(ServerSeam::current().duplicateServerItem(item));
        if (!copy)
            return {};
        return {copy, false, copy->type() == SourceItemTypeServerSmartSet};
    }
    // Local copies exist for types 6, 7 and 8 only; for anything else the result holds no item,
    // which callers must check.
    if (!set || (set->type() != 6 && set->type() != 7 && set->type() != 8))
        return {};
    const SourceItemPtr parent = shared(set->parent());
    const FontSet::Ptr copy = set->duplicateToParent(parent.get(), true);
    if (!copy)
        return {};
    showNewItem(copy, parent);
    m_sources.refreshLibraryOutline();
    SmartGroupController::sharedController().refreshSmartGroups();
    const bool smart = set->type() == SourceItemTypeSmartSet;
    // The two flags exclude each other: a smart set's copy sets the last one, a plain set's or
    // folder's copy the middle one. The server branch above never sets the middle one.
    return {copy, !smart, smart};
}

// --- Renaming ---

QString SourceListOperations::titleInUseMessage(const QString &title)
{
    return filled("The title \"%@\" is already in use. Please select another one.", title);
}

// Runs through all refusals first and touches the set only when none applies, so any outcome but
// Renamed leaves it unchanged. The new title can move the row, hence the sorting of both the root
// and the parent before the reload, and the selection is set again after it.
SourceListOperations::RenameOutcome SourceListOperations::rename(const SourceItemPtr &item, const QString &title)
{
    const FontSet::Ptr set = asFontSet(item);
    if (!set)
        return RenameOutcome::Ignored;
    if (title.isEmpty())
        return RenameOutcome::Beep;
    if (title == set->title())
        return RenameOutcome::Unchanged;
    // A change of case alone, such as "fonts" to "Fonts", skips the in-use test, which could
    // otherwise find the set's own old title.
    const bool caseOnly = isEqualCaseInsensitive(title, set->title());
    switch (set->type()) {
    case SourceItemTypeCollection:
    case SourceItemTypeSmartSet:
    case SourceItemTypeSet:
    case SourceItemTypeFolder:
    case SourceItemTypeApplicationSet: {
        // Collections are compared with the children of collectionsSet(), the other types with
        // those of their own parent. A set without a parent is not tested.
        const SourceItem *parent = set->type() == SourceItemTypeCollection ? m_sources.collectionsSet().get()
                                                                          : set->parent();
        if (!caseOnly && parent && parent->titleIsInUse(title))
            return RenameOutcome::TitleInUse;
        break;
    }
    case SourceItemTypeServerSet:
    case SourceItemTypeServerFolder:
    case SourceItemTypeServerSmartSet:
        // The server's own source controller renames these.
        return RenameOutcome::Ignored;
    // Types not named above are renamed without a test for a title in use.
    default:
        break;
    }
    set->setTitle(title);
    m_sources.rootItem()->sort();
    if (SourceItem *parent = set->parent())
        parent->sort();
    m_sources.reloadData();
    m_sources.selectItem(set);
    return RenameOutcome::Renamed;
}

// --- Deletion ---

bool SourceListOperations::confirm(Prompt &prompt, const QString &message, const QString &button) const
{
    // An empty message means there is nothing to ask about and counts as consent, just as a
    // switched-off confirmDelete does. The question builders rely on this.
    if (message.isEmpty() || !defaultsBool("confirmDelete"))
        return true;
    // Only the answer 0 continues, so the action has to stay first in the button list and Cancel
    // second.
    return prompt.alert(localizedString("Proceed?"), message, {button, localizedString("Cancel")},
                        Prompt::Style::Question) == 0;
}

QString SourceListOperations::deleteQuestion(const SourceItemPtr &item) const
{
    if (!item)
        return {};
    // Decides whether the user is asked at all, since confirm() lets an empty question pass.
    // Collections, smart sets and sets without fonts go silently, while application and font
    // request sets are asked about even when empty.
    const bool holdsFonts = item->numberOfContainers() > 0;
    switch (item->type()) {
    case SourceItemTypeCollection:
        return holdsFonts ? filled("Do you really want to remove the Collection \"%@\"?", item->title()) : QString();
    case SourceItemTypeApplicationSet:
        return filled("Do you really want to remove the Application Set \"%@\"?", item->title());
    case SourceItemTypeGlobalRequests:
    case SourceItemTypePluginRequests:
        return filled("Do you really want to remove the Font Request Set \"%@\"?", item->title());
    case SourceItemTypeSmartSet:
        return holdsFonts ? filled("Do you really want to remove the Smart Set \"%@\"?", item->title()) : QString();
    case SourceItemTypeSet:
        return holdsFonts ? filled("Do you really want to remove the Set \"%@\"?", item->title()) : QString();
    case SourceItemTypeFolder:
        // A folder goes with everything in it, fonts or not.
        return holdsFonts || item->count() > 0 ? filled("Do you really want to remove the Folder \"%@\" and "
                                                        "everything in it?",
                                                        item->title())
                                               : QString();
    default:
        return {};
    }
}

// Picks the next selection while the item still has a row, then calls remove and refreshes the
// views only if it succeeded. With the rows A, B inside A, and C, removing A passes over B and
// selects C; removing C finds nothing below and selects B.
bool SourceListOperations::removeAndMoveSelection(const SourceItemPtr &item, const std::function<bool()> &remove)
{
    const QList<SourceItemPtr> rows = visibleRows();
    const qsizetype r = rows.indexOf(item);
    SourceItemPtr next;
    // An item without a visible row gets no successor, and the first selectable item is chosen
    // after the removal.
    if (r >= 0) {
        // The first row after the item's own sub-rows is the one that takes its place.
        for (qsizetype i = r + 1; i < rows.size(); ++i)
            if (!isDescendant(rows.at(i).get(), item.get())) {
                // A server's item gives its place only to another item of that server.
                const bool sameKind = !SourceItemTypes::isServerType(item->type())
                                      || SourceItemTypes::isServerType(rows.at(i)->type());
                if (rows.at(i)->isItemSelectable() && sameKind)
                    next = rows.at(i);
                // Only the first row outside the item is considered. If it does not qualify, the
                // search goes no further down and the row above gets its turn.
                break;
            }
        if (!next && r > 0 && rows.at(r - 1)->isItemSelectable())
            next = rows.at(r - 1);
    }
    // A refused removal leaves the list and its selection as they were.
    if (!remove())
        return false;
    // The reload comes before the selection, so that the choice is made in a list that no longer
    // shows the item.
    m_sources.reloadData();
    if (next)
        m_sources.selectItem(next);
    else
        m_sources.selectFirstSelectableItem();
    m_sources.refreshLibraryOutline();
    SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
    m_sources.updateInfoArea();
    return true;
}

FontSet::Ptr SourceListOperations::deletableSelection() const
{
    // The two parts of an application set live and die with it.
    const FontSet::Ptr set = asFontSet(m_sources.selectedSet());
    if (!set || set->type() == SourceItemTypeAutoactivate || set->type() == SourceItemTypeAutodeactivate)
        return nullptr;
    return set;
}

// False when nothing deletable is selected, write permission is missing, the user cancels or the
// server refuses. Once a local deletion is confirmed the answer is true, even if a collection
// could not be removed from the file system.
bool SourceListOperations::deleteSelection(Prompt &prompt)
{
    const FontSet::Ptr set = deletableSelection();
    if (!set)
        return false;
    // Shares ownership with set, so the object stays alive while the code below takes it out of
    // the tree.
    const SourceItemPtr item = set;
    const int type = set->type();
    if (SourceItemTypes::isServerType(type)) {
        // Server items belong to their server, which removes them itself once it agrees.
        if (type != SourceItemTypeServerSmartSet && !(set->parent() && set->parent()->hasWritePermissions())) {
            prompt.beep();
            return false;
        }
        const SourceItem *server = set->_serverItem();
        const QString serverTitle = server ? server->title() : QString();
        const char *question = type == SourceItemTypeServerSet
                                   ? "Do you really want to remove the Server Set \"%1\" from the Server \"%2\"?"
                               : type == SourceItemTypeServerFolder
                                   ? "Do you really want to remove the Server Folder \"%1\" from the Server \"%2\"?"
                                   : "Do you really want to remove the Server Smart Set \"%1\" from the Server \"%2\"?";
        // Both titles go into a single arg() call, which fills the places in one pass. With two
        // chained calls a set titled "%2 Pack" would have the server's title put into its own.
        if (!confirm(prompt, localizedString(question).arg(set->title(), serverTitle), localizedString("Remove")))
            return false;
        return removeAndMoveSelection(item, [&] { return ServerSeam::current().removeServerItem(item); });
    }
    if (!confirm(prompt, deleteQuestion(item), localizedString("Remove")))
        return false;
    if (type == SourceItemTypeCollection) {
        // Copied before the removal, because the database row and the stored collection are both
        // found by title afterwards.
        const QString title = set->title();
        removeAndMoveSelection(item, [&] {
            m_sources.collectionsSet()->removeFontSet(set.get());
            // The title is bound as a parameter, so quotes in it cannot break the statement. The
            // row is matched by type and title, which relies on titles being unique among
            // collections.
            DBController::sharedController().executeSqlQuery(
                QStringLiteral("DELETE FROM sourceItems WHERE type = 21 AND title = ?;"), {title});
            // A failure here is only logged: the collection has already left the list and the
            // database, and the removal still counts as done.
            if (!FontCollections::shared().removeCollection(title))
                qWarning("The collection \"%s\" could not be removed from \"%s\"", qPrintable(title),
                         qPrintable(FontCollections::shared().path()));
            return true;
        });
        return true;
    }
    removeAndMoveSelection(item, [&] {
        set->deleteFromParentAndDB(true);
        return true;
    });
    return true;
}

FontContainerList SourceListOperations::containersDeletableFromLibrary(const SourceItemPtr &set,
                                                                       const FontContainerList &containers) const
{
    // With this preference on, all the given fonts may go, however many other sets hold them.
    // deleteFromLibraryQuestion() then sees equal numbers and does not ask about a partial
    // removal.
    if (defaultsBool("deleteInAllSets"))
        return containers;
    // One walk of the tree for all containers, not one per container.
    QHash<const FontContainer *, int> counts = m_sources.holdingSetCounts(set.get());
    // Collections add to the counts as well, so a font kept in one of them has at least 1 and
    // stays in the library. The item being removed is left out, or it would protect its own fonts.
    for (const SourceItemPtr &collection : m_sources.collectionsSet()->subSets())
        if (collection != set)
            for (const FontContainerPtr &container : collection->containers())
                ++counts[container.get()];
    FontContainerList deletable;
    // value() gives 0 for a font with no entry, so one that no other set or collection holds
    // qualifies for deletion.
    for (const FontContainerPtr &container : containers)
        if (container && counts.value(container.get()) == 0)
            deletable.append(container);
    return deletable;
}

QString SourceListOperations::deleteFromLibraryQuestion(const SourceItemPtr &item, const FontContainerList &deletable,
                                                        QString *button) const
{
    *button = localizedString("Remove");
    const qsizetype held = item->containers().size();
    // The fonts that leave the library, named.
    QStringList titles;
    for (const FontContainerPtr &container : deletable)
        titles.append(container->fullName());
    const QString going = titles.isEmpty() ? QString() : QStringLiteral("\n\n") + FontFileOperations::listingOfTitles(titles);
    // Tested before the type, so a partial removal gets the same question for application and font
    // request sets. If the set holds 5 fonts and 3 are deletable, the button reads Continue, the
    // text says some fonts stay and the 3 are named. This needs deletable to be taken from the
    // item's own fonts.
    if (deletable.size() < held) {
        *button = localizedString("Continue");
        return filled("Do you really want to remove the Set \"%@\"? Some of the contained fonts were found in "
                      "other Sets, Folders or Collections: these stay in Typarium, the others are removed from "
                      "Typarium.",
                      item->title())
               + going;
    }
    switch (item->type()) {
    case SourceItemTypeApplicationSet:
        return filled("Do you really want to remove the Application Set \"%@\" and the contained fonts from all sets "
                      "and from Typarium?",
                      item->title());
    case SourceItemTypeGlobalRequests:
    case SourceItemTypePluginRequests:
        return filled("Do you really want to remove the Font Request Set \"%@\" and the contained fonts from all "
                      "sets and from Typarium?",
                      item->title());
    default:
        // A set without fonts gets an empty question, so confirm() lets it go without asking.
        return held > 0 ? filled("Do you really want to remove the Set \"%@\" and the contained fonts from all "
                                 "sets and from Typarium?",
                                 item->title())
                              + going
                        : QString();
    }
}

// Removes the selected set and then, from the library, those of its fonts that nothing else holds.
// A single question covers both steps, so cancelling leaves the set and its fonts untouched.
bool SourceListOperations::deleteSelectionFromLibrary(Prompt &prompt,
                                                      const std::function<void(const FontContainerList &)> &removeFromLibrary)
{
    const FontSet::Ptr set = deletableSelection();
    if (!set)
        return false;
    const SourceItemPtr item = set;
    const int type = set->type();
    // Smart sets and collections only leave the list; server items are their server's.
    if (type == SourceItemTypeSmartSet || type == SourceItemTypeCollection || SourceItemTypes::isServerType(type))
        return deleteSelection(prompt);
    // Worked out before anything is removed: the question needs the list for its wording, and
    // after the removal the set is no longer in the tree to be compared with the others.
    const FontContainerList deletable = containersDeletableFromLibrary(item, set->containers());
    QString button;
    const QString question = deleteFromLibraryQuestion(item, deletable, &button);
    if (!confirm(prompt, question, button))
        return false;
    removeAndMoveSelection(item, [&] {
        set->deleteFromParentAndDB(true);
        return true;
    });
    // Every font is still held elsewhere, or the set was empty: removing the set was all there was
    // to do.
    if (deletable.isEmpty())
        return true;
    // A given callback takes over the library removal entirely; FontController is used only
    // without one. Either way the set has left the list by then.
    if (removeFromLibrary)
        removeFromLibrary(deletable);
    else
        FontController::sharedController().removeContainers(deletable);
    return true;
}
