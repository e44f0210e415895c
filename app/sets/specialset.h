/*
 * Declares the fixed nodes of the source tree, which hold two separate child lists: other fixed
 * nodes, and the user's own sets. Both lists own their children through shared pointers, while the
 * links to particular nodes are weak or plain pointers and own nothing. An integer type given at
 * construction tells one kind of node from another, so a single class serves the root, the groups
 * and the servers. View state such as sort direction, scroller position and selection sits in
 * plain fields beside the lists.
 */
#pragma once

#include "sets/sourceitem.h"

#include <mutex>
#include <optional>

// A forward declaration is enough, because the header only holds and passes the controller through
// std::shared_ptr. Code that calls into it needs the full type.
class VLServerController;

// A fixed item of the source list: the root, the groups, the items whose contents the
// library engine computes, and the items of each font server. Nothing of it is stored.
class SpecialSet final : public SourceItem
{
public:
    using Ptr = std::shared_ptr<SpecialSet>;

    static Ptr specialSetWithTitle(const QString &title, int type);
    // A server root with its "Account Management" and "Fonts" children.
    static Ptr serverSetWithTitle(const QString &title, const QString &databaseIdentifier);
    // Child lists take shared pointers and the weak links need a shared owner, so an item meant
    // for the tree must be owned by a Ptr and not live on the stack.
    SpecialSet(const QString &title, int type);
    ~SpecialSet() override;

    // --- SourceItem ---
    QString title() const override { return m_title; }
    int type() const override { return m_type; }
    QString image() const override;
    int count() const override;
    SourceItemPtr itemAtIndex(int index) const override;
    bool isItemSelectable() const override;
    bool isItemExpandable() const override;
    SourceItemList subSets() const override;
    // Null even for an item nested in a group, although numberOfParents() answers 1. Code that
    // climbs the tree through parent() stops here.
    SourceItem *parent() const override { return nullptr; }
    // The same 0 for each special set, so it cannot serve as a key to tell two of them apart.
    quint64 serialID() const override { return 0; }
    int numberOfParents() const override { return 1; }
    FontContainerList containers() const override;
    qint64 numberOfFonts() const override;
    qint64 numberOfContainers() const override;
    int stateForContainerActivity() const override;
    bool canActivateOrDeactivateContainedFonts() const override;
    int labelColorID() const override { return m_labelColorID; }
    void setLabelColorID(int labelColorID) override { m_labelColorID = labelColorID; }
    QString comment() const override { return QStringLiteral(""); }
    bool sortDescending() const override { return m_sortDescending; }
    void setSortDescending(bool descending) override { m_sortDescending = descending; }
    QString selectedColumnIdentifier() const override { return m_selectedColumnIdentifier; }
    void setSelectedColumnIdentifier(const QString &identifier) override;
    double scrollerPosition() const override { return m_scrollerPosition; }
    void setScrollerPosition(double position) override { m_scrollerPosition = position; }
    QVariantList selectedObjects() const override { return m_selectedObjects; }
    void setSelectedObjects(const QVariantList &objects) override { m_selectedObjects = objects; }
    bool titleIsInUse(const QString &title) const override;
    QString validatedTitle(const QString &title) const override;
    void addSubSet(const SourceItemPtr &item) override;
    void addSubSets(const SourceItemList &items) override;
    void addSubSetWithoutSorting(const SourceItemPtr &item) override;
    void removeFontSet(const SourceItem *item) override;
    void removeContainer(const FontContainerPtr &container) override;
    void removeContainers(const FontContainerList &containers) override;
    void removeContainersWithoutModifyingDB(const FontContainerList &containers) override;
    void removeContainersFromCollection(const FontContainerList &containers) override;
    void replaceContainer(const FontContainerPtr &oldContainer,
                          const FontContainerPtr &newContainer) override;
    bool setsContainContainer(const FontContainer *container,
                              const SourceItem *ignoringSet) const override;
    QStringList namesOfSetsContainigContainer(const FontContainer *container) const override;
    QStringList namseOfSubSets() const override;
    bool isSubsetOf(const SourceItem *item) const override;
    void sort() override;
    int compareSet(const SourceItem &other) const override;
    // One constant for all kinds, so it cannot rank special items among themselves. Their order
    // comes from _sortRootItem().
    int _orderValue() const override { return -1; }
    bool hasWritePermissions() const override;
    SpecialSet *_serverItem() const override { return m_serverItem; }
    void removeNonDownloadedContainersForOfflineUsage() override;

    // --- Fixed children ---
    QList<Ptr> specialSubSets() const;
    bool addSpecialSet(const Ptr &item);
    void removeSpecialSet(const SpecialSet *item);
    bool containsSpecialItem(const SpecialSet *item) const;
    // Returned by value: adding to or removing from the result leaves this item unchanged. Use
    // addPossibleItem() and removePossibleItem() for that.
    SourceItemList possibleItems() const { return m_possibleItems; }
    void addPossibleItem(const SourceItemPtr &item);
    void removePossibleItem(const SourceItem *item);
    SourceItemPtr lastItem() const;
    // On the root: the "Sets" group.
    Ptr setContainerItem() const { return m_setContainer.lock(); }
    SourceItemPtr subsetWithTitle(const QString &title) const;
    // True for an empty list too. It tells whether a list exists, not whether it has entries: a
    // group with a list of 0 sets answers true, one that never got a list answers false.
    bool hasUserChildList() const { return m_subSets.has_value(); }

    // --- Loading and order ---
    void _loadAllFontsetsFromDatabase();
    // The user's collections into this group (type 20), their labels and comments from the
    // library's rows. A damaged collection file is told of and loads nothing.
    void _loadCollections();
    void _loadAllApplicationSetsFromDatabase();
    // Orders the fixed children by the user's order of kinds ("sourceItemOrderValues").
    void _sortRootItem();
    static QList<int> sourceItemOrder();

    // --- Texts ---
    QString containigContainerDescriptor(const FontContainer *container) const;
    QString fontRequestApplications() const;

    // --- Servers ---
    std::shared_ptr<VLServerController> serverController() const { return m_serverController; }
    // A server item whose connection is logged in (and so could fetch its fonts now).
    bool serverIsLoggedIn() const;
    void setServerController(const std::shared_ptr<VLServerController> &controller);
    // Keeps a plain pointer without sharing ownership. The item passed must outlive its use here,
    // or be replaced by null first.
    void _setServerItem(SpecialSet *item) { m_serverItem = item; }
    // Null when the link was never set or the library item has since been destroyed, so test the
    // result before use. The returned Ptr keeps the item alive while the caller holds it.
    Ptr _fontLibrary() const { return m_fontLibrary.lock(); }
    Ptr _serverFontLibraryItem() const;
    void _setTitle(const QString &title, bool refresh);
    void removeAllServerSets();
    SourceItemPtr validateFontSourceItem(const SourceItem *item) const;

    // The folder of a system-font item (type 5), from its title; empty when none.
    QString systemFolderPath() const;

private:
    QList<Ptr> visibleSpecialSubSets() const;
    SourceItemList userChildren() const;
    FontContainerList unionOfContainers(const SourceItemList &items) const;

    QString m_title;
    QString m_selectedColumnIdentifier = QStringLiteral("main");
    bool m_sortDescending = false;
    // Fixed by the constructor; this class offers no setter.
    int m_type;
    double m_scrollerPosition = 0;
    SourceItemList m_possibleItems;
    // Mutable so that const methods can lock it, and recursive so that a method holding it may
    // call another one that locks it again on the same thread.
    mutable std::recursive_mutex m_subSetsLock;
    // No value means this item has no user child list, which differs from an empty one. Check it
    // before dereferencing.
    std::optional<SourceItemList> m_subSets;
    mutable std::recursive_mutex m_specialSubSetsLock;
    // Owns the fixed children. As with the user's sets, an absent list and an empty list are two
    // different states.
    std::optional<QList<Ptr>> m_specialSubSets;
    QVariantList m_selectedObjects;
    std::shared_ptr<VLServerController> m_serverController;
    // Weak, so this link does not keep the group alive: once its last owner lets go, lock() gives
    // null.
    std::weak_ptr<SpecialSet> m_setContainer;
    // Not owned and not cleared when the target dies, unlike the weak links around it.
    SpecialSet *m_serverItem = nullptr;
    std::weak_ptr<SpecialSet> m_fontLibrary;
    std::weak_ptr<SpecialSet> m_serverConnectPlaceholder;
    int m_labelColorID = 0;
};
