/*
 * Builds the tree of source items and serves it as a one-column Qt item model, while also keeping
 * the selection and the expanded rows itself. Items live in shared pointers under m_root; model
 * indexes, m_parents and m_expanded hold only raw pointers to them, so a change of the tree has to
 * go through a model reset that marks the lazily built parent index stale. Selection changes meet
 * in outlineViewSelectionDidChange, which fills the font list, picks the view and updates the
 * information pane and add button. Code that adds or removes items saves the selection first and
 * reselects it after the reload.
 */
#include "browser/sourcescontroller.h"

#include "browser/sourcelistoperations.h"

#include "activation/fontcontroller.h"
#include "activation/nimbrelcontroller.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "browser/librarycontroller.h"
#include "server/connection/vlservercontroller.h"
#include "library/dbcontroller.h"
#include "sets/setsdatabase.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"

namespace {

UserDefaults &defaults()
{
    return UserDefaults::standardUserDefaults();
}

bool pref(const char *key)
{
    return defaults().boolForKey(QString::fromLatin1(key));
}

// A null title gives an item with an empty title instead of a lookup in the localization; the root
// item is made that way.
SpecialSet::Ptr special(const char *title, int type)
{
    return SpecialSet::specialSetWithTitle(title ? localizedString(title) : QString(), type);
}

// These types only group other rows: shouldSelectItem refuses them, so selectItem cannot make one
// the selection. selectRowOfItem does not ask here.
bool isHeading(int type)
{
    return type == 0 || type == 12 || type == 13 || type == 14 || type == 100;
}

} // namespace

SourcesController::SourcesController(LibraryController *fontList, QObject *parent)
    : QAbstractItemModel(parent), m_fontList(fontList)
{
    buildTree();
    m_infoVisible = pref("informationVisible");
}

SourcesController::~SourcesController()
{
    // The shared SmartGroupController was handed the Sets and Servers items in buildTree and
    // outlives this model, so both are withdrawn here.
    SmartGroupController::sharedController().setSourceItems(nullptr, nullptr);
}

// Makes the optional items whether or not they are shown and keeps them in members, so that
// showing one later only attaches an existing item. Attaching follows the preferences;
// addPossibleItem separately registers what a parent may offer. The expansion state is restored
// last, once the items it refers to exist.
void SourcesController::buildTree()
{
    m_root = special(nullptr, -1);
    m_servers = special("Servers", 100);
    m_sets = special("Sets", 13);
    m_root->addSpecialSet(m_servers);
    m_root->addSpecialSet(m_sets);
    m_root->_loadAllFontsetsFromDatabase();
    SmartGroupController &smart = SmartGroupController::sharedController();
    smart.setSourceItems(m_sets, m_servers);
    smart._refreshSmartGroups();

    m_library = special("Library", 0);
    m_fonts = special("Fonts", 1);
    m_library->addSpecialSet(m_fonts);
    m_root->addSpecialSet(m_library);

    // Collections of the library's own, kept with it (there is no system-wide kind on Linux).
    m_collections = special("Collections", 20);
    m_collections->_loadCollections();
    m_lastImported = special("Last Imported", 40);
    m_conflicts = special("Conflicts", 3);
    m_nimbrel = SpecialSet::specialSetWithTitle(NimbrelController::sourceItemTitle(), 70);
    m_store = special("Store", 12);
    m_storeBrowse = special("Font Store", 2);
    m_storeFavorites = special("Favorites", 11);
    m_storeCart = special("Shopping Cart", 9);
    m_storeOrders = special("Order History", 10);
    m_store->addSpecialSet(m_storeBrowse);
    m_store->addSpecialSet(m_storeCart);
    m_store->addSpecialSet(m_storeOrders);

    m_advanced = special("Activation Control", 14);
    m_system = special("System Fonts", 4);
    // One item per kind of folder, however many folders of that kind there are.
    QStringList systemKinds;
    // Several folders may share one name, so the names are gathered first: the list "User",
    // "System", "User" gives two items, in the order of first appearance.
    for (const QString &name : FontController::sharedController().systemFolderNames())
        if (!systemKinds.contains(name)) {
            systemKinds.append(name);
            m_system->addSpecialSet(SpecialSet::specialSetWithTitle(name, 5));
        }

    m_applicationRoot = special("Application Sets", 30);
    m_applicationRoot->_loadAllApplicationSetsFromDatabase();
    m_fontRequests = special("Font Requests", 50);
    m_globalRequests = special("Global Requests", 51);
    m_pluginRequests = special("Plug-In Requests", 52);
    DBController &db = DBController::sharedController();
    FontController &engine = FontController::sharedController();
    for (const FontSet::Ptr &set : SetsDatabase::fontRequestsFromFromDatabaseWithType(db, engine, 51))
        m_globalRequests->addSubSetWithoutSorting(set);
    for (const FontSet::Ptr &set : SetsDatabase::fontRequestsFromFromDatabaseWithType(db, engine, 52))
        m_pluginRequests->addSubSetWithoutSorting(set);
    m_fontRequests->addSpecialSet(m_globalRequests);
    m_fontRequests->addSpecialSet(m_pluginRequests);

    m_activatedPermanently = special("Activated Permanently", 60);
    m_activatedTillLogout = special("Activated until Log Out", 61);
    m_activatedTillQuit = special("Activated until Quit", 62);
    m_activeFonts = special("Activated Fonts", 66);
    for (const auto &item : {m_activatedPermanently, m_activatedTillLogout, m_activatedTillQuit})
        m_activeFonts->addSpecialSet(item);

    // From here on items are attached only if their preference is on. An item left out stays alive
    // in its member but is not reachable from m_root, so isShown is false for it.
    if (pref("showStore"))
        m_root->addSpecialSet(m_store);
    const std::pair<const char *, SpecialSet::Ptr> libraryChildren[] = {
        {"showSystemFontsInSources", m_system}, {"showCollections", m_collections},
        {"showLastImported", m_lastImported},   {"showNimbrel", m_nimbrel},
        {"showConflicts", m_conflicts}};
    for (const auto &[key, item] : libraryChildren)
        if (pref(key))
            m_library->addSpecialSet(item);
    if (pref("showStoreFavorites"))
        m_store->addSpecialSet(m_storeFavorites);
    if (pref("showApplicationSets"))
        m_advanced->addSpecialSet(m_applicationRoot);
    if (pref("showFontRequests"))
        m_advanced->addSpecialSet(m_fontRequests);
    if (pref("showActiveFonts"))
        m_advanced->addSpecialSet(m_activeFonts);
    m_root->_sortRootItem();

    for (const auto &item : {m_library, m_advanced, m_store})
        m_root->addPossibleItem(item);
    for (const auto &item : {m_system, m_collections, m_lastImported, m_conflicts})
        m_library->addPossibleItem(item);
    // The streaming service's item is offered only where the service is there.
    NimbrelController &nimbrel = NimbrelController::sharedController();
    // The preference counts as well as the installation, so an item that is already being shown
    // remains among the possible ones when the service is not installed.
    if (nimbrel.isInstalled() || pref("showNimbrel"))
        m_library->addPossibleItem(m_nimbrel);
    m_store->addPossibleItem(m_storeFavorites);
    for (const auto &item : {m_applicationRoot, m_fontRequests, m_activeFonts})
        m_advanced->addPossibleItem(item);

    // What the window does once its layout is loaded.
    showActivationControlIfAllowedAndNeeded();
    restoreExpansionStateOfSpecialSets();
    expandSavedFolders(m_sets);
    expandSavedFolders(m_applicationRoot);

    // Offered once: the preference is set whether or not any program was found.
    if (!pref("standardApplicationSetsInstalled")) {
        addStandardApplicationSets();
        defaults().setBool(true, QStringLiteral("standardApplicationSetsInstalled"));
    }
}

void SourcesController::updateInfoArea()
{
    emit infoForSourceItemRequested(selectedSet());
}

void SourcesController::addStandardApplicationSets()
{
    addStandardApplicationSet(QStringLiteral("Scribus"), QStringLiteral("Scribus"), QStringLiteral("sla"));
    addStandardApplicationSet(QStringLiteral("LibreOffice Writer"), QStringLiteral("Writer"), QStringLiteral("odt"));
    addStandardApplicationSet(QStringLiteral("Adobe InDesign"), QStringLiteral("InDesign"), QStringLiteral("indd"));
    addStandardApplicationSet(QStringLiteral("Adobe Illustrator"), QStringLiteral("Illustrator"), QStringLiteral("ai"));
    m_root->_sortRootItem();
}

// Makes a set for the programs found under this name, leaving out paths that an existing
// application set already has. When no path is left, no set is made, so a program already covered
// does not get a second set.
void SourcesController::addStandardApplicationSet(const QString &title, const QString &applicationName,
                                                  const QString &extension)
{
    QSet<QString> taken;
    for (const SourceItemPtr &child : m_applicationRoot->subSets())
        if (const auto set = std::dynamic_pointer_cast<FontSet>(child))
            for (const QString &path : set->applicationPaths())
                taken.insert(path);
    QStringList paths;
    for (const QString &path : FileManager::applicationsNamed(applicationName, extension))
        if (!taken.contains(path))
            paths.append(path);
    if (paths.isEmpty())
        return;
    // The plain title is tried first and numbering starts at 2: with "Scribus" and "Scribus 2" in
    // use, the new set becomes "Scribus 3".
    QString free = title;
    for (int number = 2; m_applicationRoot->titleIsInUse(free); ++number)
        free = QStringLiteral("%1 %2").arg(title).arg(number);
    const FontSet::Ptr set = FontSet::applicationSetWithTitle(free);
    if (!set)
        return;
    m_applicationRoot->addSubSet(set);
    set->setApplicationPaths(paths);
}

// --- Item model ---

void SourcesController::indexTree() const
{
    // The index is built on first use after a change and then reused by parent(), indexForItem()
    // and isShown(). Whoever changes the tree must clear m_treeIndexed, or these answer with old
    // rows and pointers.
    if (m_treeIndexed)
        return;
    m_parents.clear();
    std::function<void(const SourceItem &)> walk = [&](const SourceItem &item) {
        const int count = item.count();
        for (int row = 0; row < count; ++row) {
            // A null child is skipped but still uses up its row number, so the rows recorded here
            // agree with those index() is asked for.
            const SourceItemPtr child = item.itemAtIndex(row);
            if (!child)
                continue;
            // Each entry maps an item to its parent and its row there. The root gets no entry,
            // which is why indexForItem gives an invalid index for it.
            m_parents.insert(child.get(), {&item, row});
            walk(*child);
        }
    };
    walk(*m_root);
    m_treeIndexed = true;
}

void SourcesController::reloadData()
{
    // Inside a server's change the closing reset shows the tree anew.
    if (m_serverItemsChanging > 0) {
        m_treeIndexed = false;
        m_parents.clear();
        return;
    }
    beginResetModel();
    m_treeIndexed = false;
    m_parents.clear();
    endResetModel();
}

void SourcesController::itemChanged(const SourceItem *item)
{
    // An item that is not in the tree has no valid index and is passed over silently, so callers
    // need not check whether it is shown.
    const QModelIndex row = indexForItem(item);
    if (row.isValid())
        emit dataChanged(row.siblingAtColumn(0), row.siblingAtColumn(columnCount(row.parent()) - 1));
}

void SourcesController::beginServerItemsChange()
{
    // Calls may nest: only the step from 0 to 1 opens the reset, and only the matching step back
    // to 0 in endServerItemsChange closes it. Two begins and two ends therefore make one reset.
    if (m_serverItemsChanging++ == 0)
        beginResetModel();
}

void SourcesController::endServerItemsChange()
{
    // The first test stops an end without a begin before the counter is lowered, so it cannot go
    // negative and spoil the next pair.
    if (m_serverItemsChanging <= 0 || --m_serverItemsChanging > 0)
        return;
    m_treeIndexed = false;
    m_parents.clear();
    endResetModel();
}

QModelIndex SourcesController::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column != 0)
        return {};
    // An invalid parent stands for the hidden root. The internal pointer is the raw item and does
    // not keep it alive, so an index must not be used after its item has left the tree.
    const SourceItem *item = parent.isValid() ? static_cast<const SourceItem *>(parent.internalPointer())
                                              : m_root.get();
    if (row >= item->count())
        return {};
    const SourceItemPtr child = item->itemAtIndex(row);
    return child ? createIndex(row, 0, child.get()) : QModelIndex();
}

QModelIndex SourcesController::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    indexTree();
    const auto it = m_parents.constFind(static_cast<const SourceItem *>(child.internalPointer()));
    // Qt expects an invalid index as the parent of a top-level row, so the root itself is never
    // returned as one.
    if (it == m_parents.constEnd() || it->first == m_root.get())
        return {};
    // The parent's index needs the parent's own row, not the child's, hence the second lookup.
    const auto up = m_parents.constFind(it->first);
    return up == m_parents.constEnd()
               ? QModelIndex()
               : createIndex(up->second, 0, const_cast<SourceItem *>(it->first));
}

int SourcesController::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const SourceItem *item = parent.isValid() ? static_cast<const SourceItem *>(parent.internalPointer())
                                              : m_root.get();
    return item->count();
}

int SourcesController::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant SourcesController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return localizedString("Sources");
    return QAbstractItemModel::headerData(section, orientation, role);
}

SourceItemPtr SourcesController::itemAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    // Turns the raw pointer back into a shared one, so the caller's copy keeps the item alive
    // through a later reload.
    return static_cast<SourceItem *>(index.internalPointer())->sharedItem();
}

QModelIndex SourcesController::indexForItem(const SourceItem *item) const
{
    indexTree();
    const auto it = m_parents.constFind(item);
    return it == m_parents.constEnd() ? QModelIndex()
                                      : createIndex(it->second, 0, const_cast<SourceItem *>(item));
}

// Tells whether the item is attached to the tree, not whether its row can be seen: an item below a
// collapsed parent counts as shown. visibleRows is the one that follows the expansion.
bool SourcesController::isShown(const SourceItem *item) const
{
    indexTree();
    return m_parents.contains(item);
}

QVariant SourcesController::data(const QModelIndex &index, int role) const
{
    const auto *item = index.isValid() ? static_cast<const SourceItem *>(index.internalPointer()) : nullptr;
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item->title();
    case ItemRole:
        return QVariant::fromValue(const_cast<SourceItem *>(item)->sharedItem());
    case TypeRole:
        return item->type();
    default:
        return {};
    }
}

Qt::ItemFlags SourcesController::flags(const QModelIndex &index) const
{
    const auto *item = index.isValid() ? static_cast<const SourceItem *>(index.internalPointer()) : nullptr;
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = item->isItemSelectable() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    if (isRenamable(*item))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Decides both the editable flag and whether setData accepts a title. Only FontSets and smart sets
// qualify, and types 32, 33, 51 and 52 are refused even when they are FontSets.
bool SourcesController::isRenamable(const SourceItem &item)
{
    const int type = item.type();
    if (!dynamic_cast<const FontSet *>(&item) && type != SourceItemTypeSmartSet)
        return false;
    if (type == 32 || type == 33 || type == 51 || type == 52)
        return false;
    // A server's items are renamed by the server; without write access not at all.
    if (type >= 120 && type <= 122)
        return item.hasWritePermissions();
    return true;
}

bool SourcesController::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const SourceItemPtr item = itemAt(index);
    // True is returned below before the rename has run, so it means only that the title was
    // accepted for trying. The real outcome, refusals included, arrives with renameFinished.
    if (role != Qt::EditRole || !item || !isRenamable(*item) || value.typeId() != QMetaType::QString)
        return false;
    // After the editor has closed: the rename reloads the whole list.
    QMetaObject::invokeMethod(
        this,
        [this, item, title = value.toString()] {
            const auto outcome = SourceListOperations(*this).rename(item, title);
            emit renameFinished(item, title, int(outcome));
        },
        Qt::QueuedConnection);
    return true;
}

// Lists the rows from top to bottom, a parent before its children, and goes down only into items
// in m_expanded. The root is not among them. An item marked as expanded below a collapsed one adds
// no rows until that parent opens.
QList<SourceItemPtr> SourcesController::visibleRows() const
{
    QList<SourceItemPtr> rows;
    std::function<void(const SourceItem &)> walk = [&](const SourceItem &item) {
        for (int row = 0; row < item.count(); ++row) {
            const SourceItemPtr child = item.itemAtIndex(row);
            if (!child)
                continue;
            rows.append(child);
            if (m_expanded.contains(child.get()))
                walk(*child);
        }
    };
    walk(*m_root);
    return rows;
}

// --- Showing optional items ---

void SourcesController::setShowItem(const OptionalItem &entry, bool show)
{
    // The store passes no key, so for it nothing is written here.
    if (entry.key)
        defaults().setBool(show, QString::fromLatin1(entry.key));
    // The selection must leave an item that is about to disappear, or selectedSet would fall back
    // to Sets. Moving it to m_library goes through outlineViewSelectionDidChange, which picks the
    // first selectable row if the heading cannot be selected. Hiding Collections with an item of
    // type 21 selected takes this path, as 21 is among its types.
    if (!show && entry.movedAwayTypes.contains(selectedSet()->type())) {
        m_selected = m_library;
        outlineViewSelectionDidChange();
    }
    // Saved after the move above and before the tree changes, so that the reselect at the end
    // finds an item that is still meant to be selected.
    saveSelectedSet();
    if (show)
        entry.parent->addSpecialSet(entry.item);
    else
        entry.parent->removeSpecialSet(entry.item.get());
    const bool inAdvanced = entry.parent == m_advanced;
    // The heading of these items may itself have to come or go with them. The called method also
    // sorts and reloads, so this branch does neither.
    if (inAdvanced) {
        showActivationControlIfAllowedAndNeeded();
    } else {
        m_root->_sortRootItem();
        reloadData();
    }
    if (show && entry.expansionKey && pref(entry.expansionKey))
        m_expanded.insert(entry.item.get());
    reselectSavedSelectedSet();
}

void SourcesController::setShowSystemFontsItem(bool show)
{
    setShowItem({"showSystemFontsInSources", m_system, m_library, {4, 5}, "systemSetExpanded"}, show);
}

void SourcesController::setShowCollectionsItem(bool show)
{
    setShowItem({"showCollections", m_collections, m_library, {20, 21}, "collectionsExpanded"}, show);
}

void SourcesController::setShowLastImportedItem(bool show)
{
    setShowItem({"showLastImported", m_lastImported, m_library, {40}, nullptr}, show);
}

void SourcesController::setShowNimbrelItem(bool show)
{
    setShowItem({"showNimbrel", m_nimbrel, m_library, {70}, nullptr}, show);
}

void SourcesController::setShowConflictItem(bool show)
{
    setShowItem({"showConflicts", m_conflicts, m_library, {3}, nullptr}, show);
}

void SourcesController::setShowStoreItem(bool show)
{
    // The store has no preference written by setShowItem to compare with, so the tree itself is
    // asked. Without this test a repeated call would add or remove the item again.
    if (m_root->containsSpecialItem(m_store.get()) == show)
        return;
    setShowItem({nullptr, m_store, m_root, {2, 9, 10, 11, 12}, "isStoreExpanded"}, show);
}

void SourcesController::setShowStoreFavoritesItem(bool show)
{
    setShowItem({"showStoreFavorites", m_storeFavorites, m_store, {11}, nullptr}, show);
}

void SourcesController::setShowApplicationSetsItem(bool show)
{
    setShowItem({"showApplicationSets", m_applicationRoot, m_advanced, {30, 31, 32, 33},
                 "applicationSetExpanded"},
                show);
}

void SourcesController::setShowFontRequestsItem(bool show)
{
    setShowItem({"showFontRequests", m_fontRequests, m_advanced, {50, 51, 52}, "fontRequestsExpanded"}, show);
}

void SourcesController::setShowActiveFontsItem(bool show)
{
    setShowItem({"showActiveFonts", m_activeFonts, m_advanced, {60, 61, 62, 66}, "activeFontsExpanded"}, show);
}

// Keeps the heading in the root exactly as long as at least one of its three optional children is
// switched on. It reads the preferences, so setShowItem must write them before calling.
void SourcesController::showActivationControlIfAllowedAndNeeded()
{
    const bool contained = m_root->containsSpecialItem(m_advanced.get());
    if (pref("showApplicationSets") || pref("showFontRequests") || pref("showActiveFonts")) {
        if (!contained)
            m_root->addSpecialSet(m_advanced);
    } else if (contained) {
        // The state is stored before the heading goes because its entry in m_expanded is dropped
        // along with it. The last lines of this method read it back when the heading returns.
        defaults().setBool(m_expanded.contains(m_advanced.get()), QStringLiteral("activationControlExpanded"));
        m_root->removeSpecialSet(m_advanced.get());
        m_expanded.remove(m_advanced.get());
    }
    m_root->_sortRootItem();
    reloadData();
    if (m_root->containsSpecialItem(m_advanced.get()) && pref("activationControlExpanded"))
        m_expanded.insert(m_advanced.get());
}

// Folders of type 8 and 31 carry their expanded flag themselves. The walk goes on below collapsed
// folders and other items too, so an inner folder is already marked when its parent is opened.
void SourcesController::expandSavedFolders(const SourceItemPtr &item)
{
    for (const SourceItemPtr &child : item->subSets()) {
        const auto set = std::dynamic_pointer_cast<FontSet>(child);
        if (set && (set->type() == 8 || set->type() == 31) && set->expandThisFolder())
            m_expanded.insert(set.get());
        expandSavedFolders(child);
    }
}

// Replaces the items below Sets, and on request the application sets, with newly loaded ones. The
// headings stay the same objects; what pointed at an old child must be cleared or looked up anew
// before the reset ends.
void SourcesController::reloadSetsFromDatabase(bool applicationSets)
{
    // The reset opens before the load because the indexes of attached views still hold raw
    // pointers to the items about to be replaced.
    beginResetModel();
    // The old items go: nothing may keep pointing at them.
    QSet<const SourceItem *> old;
    std::function<void(const SourceItemPtr &)> collect = [&](const SourceItemPtr &item) {
        for (const SourceItemPtr &child : item->subSets()) {
            old.insert(child.get());
            collect(child);
        }
    };
    collect(m_sets);
    if (applicationSets)
        collect(m_applicationRoot);
    // m_expanded compares addresses only. An entry left behind could match a new item that happens
    // to be allocated at the same place and show it expanded.
    for (const SourceItem *item : std::as_const(old))
        m_expanded.remove(item);
    // The selected set is selected again in its new item, so that the next click compares
    // with it (with nothing selected, a click would select the whole library instead).
    const quint64 selectedSerial = old.contains(m_selected.get()) ? m_selected->serialID() : 0;
    const bool selectionGoes = old.contains(m_selected.get());
    if (selectionGoes)
        m_selected.reset();
    if (old.contains(m_savedSelectedSet.get()))
        m_savedSelectedSet.reset();
    m_sets->_loadAllFontsetsFromDatabase();
    if (applicationSets)
        m_applicationRoot->_loadAllApplicationSetsFromDatabase();
    SmartGroupController::sharedController()._refreshSmartGroups();
    restoreExpansionStateOfSpecialSets();
    expandSavedFolders(m_sets);
    expandSavedFolders(m_applicationRoot);
    m_treeIndexed = false;
    m_parents.clear();
    if (selectionGoes) {
        // Searches depth first and returns the first child with the wanted serial, or null when
        // there is none. Application sets are searched only if they were reloaded and Sets gave no
        // match.
        std::function<SourceItemPtr(const SourceItemPtr &)> find = [&](const SourceItemPtr &parent) {
            for (const SourceItemPtr &child : parent->subSets()) {
                if (selectedSerial != 0 && child->serialID() == selectedSerial)
                    return child;
                if (SourceItemPtr below = find(child))
                    return below;
            }
            return SourceItemPtr();
        };
        // The successor is put in place before the reset ends, so views that ask during
        // endResetModel already get the new item.
        m_selected = find(m_sets);
        if (!m_selected && applicationSets)
            m_selected = find(m_applicationRoot);
    }
    endResetModel();
    // Selecting a row emits signals and walks the tree, so this fallback waits until the model is
    // consistent again.
    if (selectionGoes && !m_selected)
        selectFirstSelectableItem();
}

// --- Expanded state ---

void SourcesController::restoreExpansionStateOfSpecialSets()
{
    // Returns whether the item was expanded, so that children are restored only under an open
    // parent: with "isLibraryExpanded" off, "systemSetExpanded" is not even read. It only adds
    // marks and never removes one.
    const auto expand = [this](const char *key, const SpecialSet::Ptr &item) {
        if (!pref(key))
            return false;
        m_expanded.insert(item.get());
        return true;
    };
    if (expand("isLibraryExpanded", m_library)) {
        expand("systemSetExpanded", m_system);
        expand("collectionsExpanded", m_collections);
    }
    expand("normalSetsExpanded", m_sets);
    if (expand("activationControlExpanded", m_advanced)) {
        expand("applicationSetExpanded", m_applicationRoot);
        if (expand("fontRequestsExpanded", m_fontRequests)) {
            expand("globalFontRequestsExpanded", m_globalRequests);
            expand("pluginFontRequestsExpanded", m_pluginRequests);
        }
        expand("activeFontsExpanded", m_activeFonts);
    }
    expand("isStoreExpanded", m_store);
    expand("serversSetExpanded", m_servers);
}

// Folders keep the state in the set, the special items listed below in a preference. Other items
// are accepted as well, but their state lives only in m_expanded. False means that nothing
// changed.
bool SourcesController::setExpanded(const SourceItemPtr &item, bool expanded)
{
    if (!item)
        return false;
    const int type = item->type();
    if (type == 8 || type == 31) {
        const auto set = std::dynamic_pointer_cast<FontSet>(item);
        // The stored flag first: the outline follows only what was written.
        if (!set || !set->setExpandThisFolder(expanded))
            return false;
    } else {
        const std::pair<const SpecialSet::Ptr &, const char *> keys[] = {
            {m_library, "isLibraryExpanded"},        {m_applicationRoot, "applicationSetExpanded"},
            {m_store, "isStoreExpanded"},            {m_collections, "collectionsExpanded"},
            {m_system, "systemSetExpanded"},         {m_fontRequests, "fontRequestsExpanded"},
            {m_globalRequests, "globalFontRequestsExpanded"},
            {m_pluginRequests, "pluginFontRequestsExpanded"},
            {m_activeFonts, "activeFontsExpanded"},  {m_sets, "normalSetsExpanded"},
            {m_advanced, "activationControlExpanded"}, {m_servers, "serversSetExpanded"}};
        // Items are compared by identity, not by type, so only this model's own special items
        // write a preference.
        for (const auto &[special, key] : keys)
            if (special.get() == item.get())
                defaults().setBool(expanded, QString::fromLatin1(key));
    }
    if (expanded)
        m_expanded.insert(item.get());
    else
        m_expanded.remove(item.get());
    return true;
}

// Changes m_expanded only and stores nothing, unlike setExpanded. Collapsing touches just the
// given item; marks below it stay, so its children reappear as they were when it opens again.
void SourcesController::expandWithDescendants(const SourceItemPtr &item, bool expand)
{
    if (expand)
        m_expanded.insert(item.get());
    else
        m_expanded.remove(item.get());
    if (expand)
        for (const SourceItemPtr &child : item->subSets())
            expandWithDescendants(child, true);
}

// Called before a row closes; false means it must stay open. A selection inside the closing item
// moves up to that item if it can be selected, so the selection does not end up in a hidden row.
bool SourcesController::shouldCollapseItem(const SourceItemPtr &item)
{
    const SourceItemPtr selected = selectedSet();
    if (selected->isSubsetOf(item.get()) && item->isItemSelectable()) {
        selectItem(item);
        return true;
    }
    const QList<SourceItemPtr> rows = visibleRows();
    // Only the first row can be refused; others always close. selectFirstSelectableItem and
    // selectLibrary take the row directly below it.
    if (rows.isEmpty() || rows.first() != item)
        return true;
    bool allowed = true;
    const int type = selected->type();
    // A first row of type 100 never closes. Types 12 and 0 stay open only while one of their own
    // kinds is selected: with Library on top and Conflicts (type 3) selected the answer is a beep,
    // with a plain set selected it closes.
    if (item->type() == 100)
        allowed = false;
    else if (item->type() == 12)
        allowed = !QList<int>{2, 9, 10, 11}.contains(type);
    else if (item->type() == 0)
        allowed = !QList<int>{1, 3, 4, 5, 20, 21, 40, 70}.contains(type);
    if (!allowed)
        emit beep();
    return allowed;
}

// --- Selection ---

SourceItemPtr SourcesController::selectedSet()
{
    // Never gives null: with no selection, or one that has left the tree, Sets stands in.
    // m_selected itself is not changed, so it may differ from the result. Each call also records
    // the type in m_lastSelectedType.
    const SourceItemPtr item = m_selected && isShown(m_selected.get()) ? m_selected : SourceItemPtr(m_sets);
    m_lastSelectedType = item->type();
    return item;
}

bool SourcesController::shouldSelectItem(const SourceItemPtr &item)
{
    // With nothing selected the requested item is refused and the first selectable row is taken
    // instead, so a caller cannot use selectItem to make the first selection.
    if (!m_selected) {
        selectFirstSelectableItem();
        return false;
    }
    // Recorded before the item is judged, so it happens for a null item too. selectStoreChild
    // relies on this and ignores the result.
    m_lastSelectedType = m_selected->type();
    if (item && !isHeading(item->type()))
        return true;
    return false;
}

bool SourcesController::selectItem(const SourceItemPtr &item)
{
    if (!item || !shouldSelectItem(item))
        return false;
    m_selected = item;
    outlineViewSelectionDidChange();
    return true;
}

// Sets the selection without asking shouldSelectItem. It works when nothing is selected yet, but
// the caller must have made sure that the item is non-null and shown.
void SourcesController::selectRowOfItem(const SourceItemPtr &item)
{
    m_selected = item;
    outlineViewSelectionDidChange();
}

void SourcesController::selectFirstSelectableItem()
{
    const QList<SourceItemPtr> top = visibleRows();
    if (top.isEmpty())
        return;
    // The first row has to be open for its children to be listed, so the rows are gathered a
    // second time. With Library closed above Sets, row 1 changes from Sets to Fonts.
    m_expanded.insert(top.first().get());
    const QList<SourceItemPtr> rows = visibleRows();
    // The check also prevents endless recursion, as outlineViewSelectionDidChange calls back here
    // for an item that is not selectable. If row 1 fails it, the selection stays as it was.
    if (rows.size() > 1 && rows.at(1)->isItemSelectable())
        selectRowOfItem(rows.at(1));
}

void SourcesController::selectLibrary()
{
    const QList<SourceItemPtr> rows = visibleRows();
    if (rows.size() > 1)
        selectRowOfItem(rows.at(1));
}

void SourcesController::gotoConflicts()
{
    if (isShown(m_conflicts.get()))
        selectRowOfItem(m_conflicts);
}

void SourcesController::saveSelectedSet()
{
    // Stores the result of selectedSet, so Sets is what gets saved when there was no usable
    // selection.
    m_savedSelectedSet = selectedSet();
}

void SourcesController::reselectSavedSelectedSet()
{
    // Taking the value out makes each save good for one reselect, and an old item is not kept
    // alive or selected by a later call.
    const SourceItemPtr saved = std::exchange(m_savedSelectedSet, nullptr);
    // An unchanged selection is left alone, which spares the font list a reload and leaves the
    // search field as it is. An item that was removed meanwhile is not selected again.
    if (saved && saved != m_selected && isShown(saved.get()))
        selectRowOfItem(saved);
}

// Reloads the fonts of the current item without switching the view, clearing the search field or
// emitting selectionChanged. For use when the contents changed but not the selection.
void SourcesController::refreshLibraryOutline()
{
    const SourceItemPtr item = selectedSet();
    if (m_fontList) {
        m_fontList->setRootItem(item->containers(), item);
        m_fontList->refreshStatusbar();
    }
}

void SourcesController::showItemsContainers(const SourceItemPtr &item, bool scroll, double position)
{
    if (m_fontList)
        m_fontList->setRootItem(item->containers(), item);
    if (scroll)
        emit scrollFontListTo(position);
}

void SourcesController::outlineViewSelectionDidChange()
{
    // The flag swallows a single notification and clears itself in the same step, so the next
    // change is handled normally.
    if (std::exchange(m_ignoreNextSelectionChange, false))
        return;
    const SourceItemPtr item = selectedSet();
    // Returns at once because the fallback, if it finds a row, comes through this method again and
    // does the whole update for that row.
    if (!item->isItemSelectable()) {
        selectFirstSelectableItem();
        return;
    }
    if (m_fontList)
        m_fontList->cleanSearchField();
    const int type = item->type();
    // The type decides the view and whether the font list is filled. Types 1, 7 and 8, like the
    // server ones further down, return to their stored scroll position; type 6 starts at the top.
    // Conflict, store, account and connection items leave the font list's contents alone.
    switch (type) {
    case 1: case 7: case 8:
        showItemsContainers(item, true, item->scrollerPosition());
        emit switchToView(LibraryView);
        break;
    case 6:
        showItemsContainers(item, true, 0.0);
        emit switchToView(LibraryView);
        break;
    case 3:
        emit switchToView(ConflictsView);
        break;
    case 2: case 9: case 10: case 11:
        emit switchToView(StoreView);
        break;
    case 101:
        emit switchToView(ServerView);
        break;
    case 110:
        emit switchToView(AccountView);
        break;
    case 112: case 120: case 121:
        showItemsContainers(item, true, item->scrollerPosition());
        emit switchToView(LicenseView);
        break;
    case 199:
        emit switchToView(ConnectView);
        break;
    default:
        showItemsContainers(item, false, 0.0);
        emit switchToView(LibraryView);
        break;
    }
    updateInfoArea();
    selectedStore(type == 2 || type == 9 || type == 10 || type == 11);
    updateAddButton(item);
    if (m_fontList)
        m_fontList->refreshStatusbar();
    emit selectionChanged();
}

void SourcesController::updateAddButton(const SourceItemPtr &item)
{
    // Starts out disabled, so a branch enables the button only by saying so: type 110 just breaks
    // and keeps it off, while types not named here switch it on.
    m_addButtonEnabled = false;
    m_addButtonToolTip = localizedString("New Set");
    switch (item->type()) {
    case 101: case 120: case 121:
        m_addButtonToolTip = localizedString("New Server Set");
        m_addButtonEnabled = item->hasWritePermissions();
        break;
    case 112: {
        m_addButtonToolTip = localizedString("New Server Set");
        // The item may have no server item or no controller; both cases leave the button disabled.
        // Otherwise a login and write permission are both needed.
        const SpecialSet *server = item->_serverItem();
        const auto controller = server ? server->serverController() : nullptr;
        m_addButtonEnabled = controller && controller->isLoggedIn() && item->hasWritePermissions();
        break;
    }
    case 110:
        break;
    default:
        m_addButtonEnabled = true;
    }
}

// --- Store items and the information pane ---

void SourcesController::selectStoreItem()
{
    if (!isShown(m_store.get()))
        return;
    m_expanded.insert(m_store.get());
    selectRowOfItem(m_storeBrowse);
}

bool SourcesController::storeSelected() const
{
    return m_selected == m_storeBrowse;
}

// Sub-items are found by their kind, so a hidden Favorites item shifts nothing.
void SourcesController::selectStoreChild(int type)
{
    if (!isShown(m_store.get()))
        return;
    shouldSelectItem(nullptr); // leaving the current item
    m_expanded.insert(m_store.get());
    for (const SpecialSet::Ptr &child : m_store->specialSubSets())
        if (child->type() == type)
            selectRowOfItem(child);
}

bool SourcesController::storeChildSelected(int type) const
{
    // The store must be expanded as well: a child that is still selected under a closed store does
    // not count.
    return m_expanded.contains(m_store.get()) && m_selected && m_selected->type() == type
           && isShown(m_selected.get());
}

bool SourcesController::validStoreSelection() const
{
    // No selection counts as type 13, the type of Sets, in line with the fallback in selectedSet,
    // and so is not a store selection.
    const int type = m_selected ? m_selected->type() : 13;
    return type == 2 || type == 9 || type == 10 || type == 11 || type == 12;
}

bool SourcesController::validStoreSubSelection() const
{
    return storeChildSelected(9) || storeChildSelected(10) || storeChildSelected(11);
}

void SourcesController::setInfoVisible(bool visible)
{
    defaults().setBool(visible, QStringLiteral("informationVisible"));
    m_infoVisible = pref("informationVisible");
}

void SourcesController::toggleInformation()
{
    // Flips the stored preference, not m_infoVisible. The two can differ while a store item has
    // the pane opened.
    setInfoVisible(!pref("informationVisible"));
}

void SourcesController::selectedStore(bool selected)
{
    // Acts only on entering or leaving the store. With the pane hidden, entering remembers false
    // and shows it, moving from one store item to another changes nothing, and leaving hides it
    // again. A pane that was visible stays so. The preference is not written.
    if (selected && !m_storeIsSelected) {
        m_infoWasVisible = m_infoVisible;
        if (!m_infoVisible)
            m_infoVisible = true;
    } else if (!selected && m_storeIsSelected) {
        if (!m_infoWasVisible)
            m_infoVisible = false;
    }
    m_storeIsSelected = selected;
}

// --- Servers ---

bool SourcesController::addServer(const SpecialSet::Ptr &server)
{
    // A server already in the list is refused, so it cannot appear twice; false tells the caller
    // that nothing was added.
    if (!server || m_servers->containsSpecialItem(server.get()))
        return false;
    saveSelectedSet();
    m_servers->addSpecialSet(server);
    m_servers->_sortRootItem();
    reloadData();
    m_expanded.insert(m_servers.get());
    reselectSavedSelectedSet();
    const auto controller = server->serverController();
    const QString stored = defaults().stringForKey(QStringLiteral("databaseIdentifierOfSelectedItem"));
    // Reselects the server that was remembered by its database identifier. An empty stored value
    // is ruled out first, so it cannot match a server whose identifier is empty.
    if (controller && !stored.isEmpty() && controller->databaseIdentifier() == stored)
        selectItem(server);
    return true;
}

void SourcesController::removeServer(const SpecialSet *server)
{
    m_servers->removeSpecialSet(server);
    // The address serves only as a key here; the item behind it is not accessed after its removal.
    m_expanded.remove(server);
    reloadData();
}

// --- Request sets ---

void SourcesController::addFontRequestForPath(const QString &path, const FontContainerList &containers,
                                              bool fromPlugin)
{
    // Splits the request in two: local fonts go into a request set in the tree, fonts on a server
    // wait in a table. System fonts, null entries and repeats within the request are dropped.
    FontContainerList local, server;
    QSet<const FontContainer *> seen;
    for (const FontContainerPtr &container : containers) {
        if (!container || container->isSystemFont() || container->isInSystemFolder()
            || seen.contains(container.get()))
            continue;
        seen.insert(container.get());
        (container->isOnServer() ? server : local).append(container);
    }
    if (!server.isEmpty()) {
        ServerTable &table = fromPlugin ? m_pluginServerContainers : m_requestServerContainers;
        // Held to the end of the block, because the reference into the table below is valid only
        // while no other thread changes it.
        std::lock_guard guard(table.lock);
        FontContainerList &held = table.containers[path];
        for (const FontContainerPtr &container : std::as_const(server))
            if (!held.contains(container))
                held.append(container);
    }
    // A request with server fonts alone makes no set and does not touch the tree.
    if (local.isEmpty())
        return;

    const SpecialSet::Ptr &heading = fromPlugin ? m_pluginRequests : m_globalRequests;
    for (const SourceItemPtr &child : heading->subSets()) {
        const auto set = std::dynamic_pointer_cast<FontSet>(child);
        // There is one set per path under each heading, so a repeated request from the same
        // program adds to its set instead of making another.
        if (!set || set->applicationPath() != path)
            continue;
        set->addContainers(local);
        const int selectedType = m_selected ? m_selected->type() : -1;
        // The font list is refreshed only if it may be showing this set: type 50 covers both
        // kinds, 51 and 52 only their own. A plug-in request with type 51 selected leaves the list
        // alone.
        if (selectedType == 50 || (selectedType == 52 && fromPlugin) || (selectedType == 51 && !fromPlugin))
            refreshLibraryOutline();
        return;
    }
    const FontSet::Ptr set = fromPlugin ? FontSet::pluginRequestSetWithPath(path)
                                        : FontSet::globalRequestSetWithPath(path);
    // Filled before it joins the tree, so the reload below already shows the set with its fonts.
    set->addContainers(local);
    saveSelectedSet();
    heading->addSubSet(set);
    reloadData();
    reselectSavedSelectedSet();
    if (m_selected)
        refreshLibraryOutline();
}

// Hands over the waiting fonts and removes them in one step under the lock, so they are delivered
// once: a second call for the same path gives an empty list unless new ones have come in.
FontContainerList SourcesController::takeServerContainersForApplication(const QString &path, bool fromPlugin)
{
    ServerTable &table = fromPlugin ? m_pluginServerContainers : m_requestServerContainers;
    std::lock_guard guard(table.lock);
    return table.containers.take(path);
}

// --- Membership ---

QHash<const FontContainer *, int> SourcesController::holdingSetCounts(const SourceItem *ignoringSet) const
{
    // Counts sets, not occurrences. A font listed twice in set A and once in set B gets 2; with A
    // ignored it gets 1. Fonts in no counted set have no entry at all, so a missing key means
    // zero.
    QHash<const FontContainer *, int> counts;
    std::function<void(const SourceItem &)> walk = [&](const SourceItem &item) {
        for (const SourceItemPtr &child : item.subSets()) {
            // Skips the item together with what lies below it, so ignoring a folder also leaves
            // out the sets inside it.
            if (child.get() == ignoringSet)
                continue;
            // Only leaf FontSets count as holders. Folders are walked but not counted, or a font
            // in a set inside a folder could be counted for both.
            if (SourceItemTypes::isLeafType(child->type()) && std::dynamic_pointer_cast<FontSet>(child)) {
                QSet<const FontContainer *> once;
                for (const FontContainerPtr &container : child->containers())
                    if (!once.contains(container.get())) {
                        once.insert(container.get());
                        ++counts[container.get()];
                    }
            }
            walk(*child);
        }
    };
    walk(*m_sets);
    // Application sets count even while their heading is hidden, as the walk starts at the member
    // and not at the root.
    walk(*m_applicationRoot);
    return counts;
}
