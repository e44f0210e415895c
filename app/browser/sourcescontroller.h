#pragma once

#include "browser/browsertypes.h"
#include "sets/fontset.h"
#include "sets/specialset.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>

#include <mutex>

class LibraryController;

// The source list: the fixed items, the user's sets and the servers as one tree, which
// items the preferences show, their expanded state, and what selecting each kind does.
class SourcesController : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles { ItemRole = Qt::UserRole + 1, TypeRole };
    // Views of the main window a selection switches to.
    enum MainView { LibraryView = 0, StoreView, ConflictsView, ServerView, AccountView,
                    LicenseView, ConnectView };

    // Builds the tree from the library database and the preferences. The font list is told
    // what to show when the selection changes.
    explicit SourcesController(LibraryController *fontList, QObject *parent = nullptr);
    ~SourcesController() override;

    // --- Item model ---
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The list's header is hidden, but a screen reader still meets its column.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A title typed in the list's editor renames the item (see `renameFinished`).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Sets, folders, smart sets, collections and application sets take a new title in place.
    static bool isRenamable(const SourceItem &item);
    QModelIndex indexForItem(const SourceItem *item) const;
    SourceItemPtr itemAt(const QModelIndex &index) const;
    void reloadData();
    // The item's row shows something new (its label): the views draw it again.
    void itemChanged(const SourceItem *item);
    // Around a change of a server's items made by its client: the views are told before the
    // tree changes and after (calls may nest; the outermost pair counts).
    void beginServerItemsChange();
    void endServerItemsChange();

    // --- Fixed items ---
    SpecialSet::Ptr rootItem() const { return m_root; }
    SpecialSet::Ptr serversItem() const { return m_servers; }
    SpecialSet::Ptr normalSetsSet() const { return m_sets; }
    SpecialSet::Ptr librarySet() const { return m_library; }
    SpecialSet::Ptr fontsSet() const { return m_fonts; }
    SpecialSet::Ptr systemSet() const { return m_system; }
    SpecialSet::Ptr conflictSet() const { return m_conflicts; }
    SpecialSet::Ptr lastImportedSet() const { return m_lastImported; }
    SpecialSet::Ptr storeItem() const { return m_store; }
    SpecialSet::Ptr storeSet() const { return m_storeBrowse; }
    SpecialSet::Ptr advancedSet() const { return m_advanced; }
    SpecialSet::Ptr applicationRootSet() const { return m_applicationRoot; }
    SpecialSet::Ptr collectionsSet() const { return m_collections; }
    SpecialSet::Ptr fontRequestsSet() const { return m_fontRequests; }
    SpecialSet::Ptr globalFontRequestsSet() const { return m_globalRequests; }
    SpecialSet::Ptr pluginFontRequestsSet() const { return m_pluginRequests; }
    SpecialSet::Ptr activeFontsSet() const { return m_activeFonts; }
    // The rows as shown: every item whose ancestors are all expanded, headings included.
    QList<SourceItemPtr> visibleRows() const;
    // Whether the item is part of the tree now.
    bool isShown(const SourceItem *item) const;

    // --- Showing optional items ---
    void setShowSystemFontsItem(bool show);
    void setShowCollectionsItem(bool show);
    void setShowLastImportedItem(bool show);
    void setShowNimbrelItem(bool show);
    void setShowConflictItem(bool show);
    void setShowStoreItem(bool show);
    void setShowStoreFavoritesItem(bool show);
    void setShowApplicationSetsItem(bool show);
    void setShowFontRequestsItem(bool show);
    void setShowActiveFontsItem(bool show);
    void showActivationControlIfAllowedAndNeeded();

    // --- Expanded state ---
    bool isExpanded(const SourceItem *item) const { return m_expanded.contains(item); }
    // The user expanded or collapsed the item: the state is stored (database row for folders
    // and application sets, a preference for the headings). False when it could not be
    // stored; the item then keeps its former state.
    bool setExpanded(const SourceItemPtr &item, bool expanded);
    void restoreExpansionStateOfSpecialSets();
    // Whether the item may collapse; may select the item instead (a set inside it selected).
    bool shouldCollapseItem(const SourceItemPtr &item);

    // --- Selection ---
    // The selected item; the Sets item when none is.
    SourceItemPtr selectedSet();
    int lastSelectedType() const { return m_lastSelectedType; }
    bool shouldSelectItem(const SourceItemPtr &item);
    // Selects the item as a click would (headings are refused) and carries the selection out.
    bool selectItem(const SourceItemPtr &item);
    // Selects exactly that row, as a restored selection does, and carries the selection out
    // once (an unselectable item selects the first selectable one instead).
    void selectRowOfItem(const SourceItemPtr &item);
    void outlineViewSelectionDidChange();
    void selectFirstSelectableItem();
    void selectLibrary();
    void gotoConflicts();
    void saveSelectedSet();
    void reselectSavedSelectedSet();
    void refreshLibraryOutline();
    // Asks the information area to show the selected item.
    void updateInfoArea();
    bool addButtonEnabled() const { return m_addButtonEnabled; }
    const QString &addButtonToolTip() const { return m_addButtonToolTip; }

    // --- Store items and the information pane ---
    void selectStoreItem();
    bool storeSelected() const;
    void selectFavorites() { selectStoreChild(SourceItemTypeStoreFavorites); }
    void selectCart() { selectStoreChild(SourceItemTypeStoreCart); }
    void selectOrderHistory() { selectStoreChild(SourceItemTypeStoreOrders); }
    bool favoritesSelected() const { return storeChildSelected(SourceItemTypeStoreFavorites); }
    bool cartSelected() const { return storeChildSelected(SourceItemTypeStoreCart); }
    bool orderHistorySelected() const { return storeChildSelected(SourceItemTypeStoreOrders); }
    bool validStoreSelection() const;
    bool validStoreSubSelection() const;
    void setInfoVisible(bool visible);
    bool isInfoVisible() const { return m_infoVisible; }
    void toggleInformation();
    bool toggleInformationEnabled() const { return !m_storeIsSelected; }
    void selectedStore(bool selected);

    // --- Reloading ---
    // The sets (and the application sets when asked) are read again from the library
    // database after it changed under the tree; folders expand as saved.
    void reloadSetsFromDatabase(bool applicationSets);

    // --- Application sets ---
    // One application set for each of the well-known layout programs found on the machine
    // that are in no application set yet; none found adds nothing.
    void addStandardApplicationSets();

    // --- Servers ---
    // Adds a server's item under Servers; false when it is there already. The server whose
    // item was selected at the last quit is selected again.
    bool addServer(const SpecialSet::Ptr &server);
    void removeServer(const SpecialSet *server);

    // --- Request sets ---
    // Records the containers activated for the application's request: local ones in its
    // request set (made when missing), server ones in the table of that kind of request.
    void addFontRequestForPath(const QString &path, const FontContainerList &containers,
                               bool fromPlugin);
    // The server containers recorded for the application, taken out of its table: the engine
    // deactivates them when the application quits. Safe from any thread.
    FontContainerList takeServerContainersForApplication(const QString &path, bool fromPlugin);

    // --- Membership ---
    // How many of the user's sets hold each container; counted once per operation so that
    // questions about many containers cost one walk of the tree.
    QHash<const FontContainer *, int> holdingSetCounts(const SourceItem *ignoringSet = nullptr) const;

signals:
    // Unconnected: the main window switches its view from the selection itself; tests read which view a source asks for.
    void switchToView(int view);
    void scrollFontListTo(double position);
    void beep();
    void selectionChanged();
    // A rename ended; `outcome` is a SourceListOperations::RenameOutcome.
    void renameFinished(const SourceItemPtr &item, const QString &title, int outcome);
    // For the information area.
    void infoForSourceItemRequested(const SourceItemPtr &item);

private:
    struct OptionalItem {
        const char *key; // preference, or nullptr (Store)
        SpecialSet::Ptr item;
        SpecialSet::Ptr parent;
        QList<int> movedAwayTypes;
        const char *expansionKey;
    };
    void setShowItem(const OptionalItem &entry, bool show);
    void buildTree();
    void addStandardApplicationSet(const QString &title, const QString &applicationName,
                                   const QString &extension);
    void addStoreChildren();
    void selectStoreChild(int type);
    bool storeChildSelected(int type) const;
    void showItemsContainers(const SourceItemPtr &item, bool scroll, double position);
    void updateAddButton(const SourceItemPtr &item);
    void indexTree() const;
    void expandWithDescendants(const SourceItemPtr &item, bool expand);
    void expandSavedFolders(const SourceItemPtr &item);

    LibraryController *m_fontList;
    SpecialSet::Ptr m_root, m_servers, m_sets, m_library, m_fonts, m_system, m_collections,
        m_lastImported, m_nimbrel, m_conflicts, m_store, m_storeBrowse, m_storeFavorites,
        m_storeCart, m_storeOrders, m_advanced, m_applicationRoot, m_fontRequests,
        m_globalRequests, m_pluginRequests, m_activeFonts, m_activatedPermanently,
        m_activatedTillLogout, m_activatedTillQuit;

    SourceItemPtr m_selected;
    SourceItemPtr m_savedSelectedSet;
    int m_lastSelectedType = -1;
    bool m_ignoreNextSelectionChange = false;
    QSet<const SourceItem *> m_expanded;
    bool m_addButtonEnabled = false;
    QString m_addButtonToolTip;
    bool m_infoVisible = true;
    bool m_infoWasVisible = true;
    bool m_storeIsSelected = false;

    // Item to its parent and row, rebuilt with every reload.
    mutable bool m_treeIndexed = false;
    int m_serverItemsChanging = 0;
    mutable QHash<const SourceItem *, QPair<const SourceItem *, int>> m_parents;

    // Server containers activated for applications, by path; the engine empties them from
    // its own threads, hence one lock over each table.
    struct ServerTable {
        mutable std::mutex lock;
        QHash<QString, FontContainerList> containers;
    };
    ServerTable m_pluginServerContainers;
    ServerTable m_requestServerContainers;
};
