#pragma once

#include "sets/puresourceitem.h"
#include "sets/sourceitem.h"

#include <QSet>
#include <QStringList>

#include <mutex>
#include <unordered_set>

class SqlBatch;
struct FontDescriptor;

// The source record of a server set or folder, as the server library hands it over.
struct ServerSourceRecord
{
    qint64 sourceId = 0;
    QString title;
    QString comment;
    int readOrWriteType = 0; // 2 read and write, 1 read only, other values no access
    bool forceDownloadFonts = false;
};

// Every user-made or stored item of the source list: sets, folders, smart sets,
// collections, application and request sets, and the sets of font servers. Every change is
// written to its database at once; the statements of one change run in one transaction.
class FontSet final : public SourceItem
{
public:
    using Ptr = std::shared_ptr<FontSet>;

    // --- Factories (the parent is not told; the caller adds the item with addSubSet) ---
    static Ptr setWithTitle(const QString &title, const FontContainerList &containers,
                            SourceItem *parent);
    static Ptr folderWithTitle(const QString &title, const SourceItemList &subSets,
                               SourceItem *parent);
    static Ptr smartSetWithTitle(const QString &title, SourceItem *parent);
    static Ptr collectionWithTitle(const QString &title, const FontContainerList &containers);
    static Ptr applicationSetWithTitle(const QString &title);
    static Ptr globalRequestSetWithPath(const QString &path);
    static Ptr pluginRequestSetWithPath(const QString &path);
    static Ptr serverSetWithTitle(const QString &title, const FontContainerList &containers,
                                  SourceItem *parent);
    static Ptr serverFolderWithTitle(const QString &title, const SourceItemList &subSets,
                                     SourceItem *parent);
    static Ptr serverSmartSetWithTitle(const QString &title, const FontContainerList &containers,
                                       SourceItem *parent);
    static Ptr setWithPureSourceItem(const PureSourceItem &pure);
    static Ptr initWithTitle(const QString &title, const FontContainerList &containers,
                             const SourceItemList &subSets, SourceItem *parent, int type,
                             const QString &path);

    FontSet() = default;
    ~FontSet() override;
    FontSet(const FontSet &) = delete;
    FontSet &operator=(const FontSet &) = delete;

    // --- SourceItem ---
    QString title() const override;
    int type() const override { return m_type; }
    QString image() const override;
    int count() const override;
    SourceItemPtr itemAtIndex(int index) const override;
    bool isItemSelectable() const override { return true; }
    bool isItemExpandable() const override;
    SourceItemList subSets() const override;
    SourceItem *parent() const override { return m_parent; }
    quint64 serialID() const override { return m_serialID; }
    int numberOfParents() const override;
    FontContainerList containers() const override;
    qint64 numberOfFonts() const override;
    qint64 numberOfContainers() const override;
    int stateForContainerActivity() const override;
    bool canActivateOrDeactivateContainedFonts() const override;
    int labelColorID() const override { return m_labelColorID; }
    void setLabelColorID(int labelColorID) override;
    QString comment() const override;
    bool sortDescending() const override { return m_sortDescending; }
    void setSortDescending(bool descending) override;
    QString selectedColumnIdentifier() const override;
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
    int _orderValue() const override;
    bool hasWritePermissions() const override;
    SpecialSet *_serverItem() const override { return m_serverItem; }
    void removeNonDownloadedContainersForOfflineUsage() override;

    // --- Title and place ---
    void setTitle(const QString &title);
    // The title of a copy placed under the parent.
    static QString validatedCopiedTitle(const QString &title, const SourceItem *parent);
    void setParent(SourceItem *parent);
    quint64 parentSerialID() const { return m_parentSerialID; }
    bool isAdHocSet() const { return m_isAdHocSet; }
    bool expandThisFolder() const { return m_expandThisFolder; }
    // Stored by the source list when a folder or application set is expanded or collapsed;
    // false (and the flag unchanged) when the row could not be written.
    bool setExpandThisFolder(bool expanded);
    void setComment(const QString &comment);
    QString path() const { return m_path; }

    // --- Removal and copies ---
    void deleteFromParent();
    void deleteFromParentAndDB(bool postTitleChanged);
    Ptr duplicateToParent(SourceItem *parent, bool validateTitle) const;

    // --- Membership ---
    FontContainerList directContainers() const;
    // Whether the item's own list holds the container (hash lookup).
    bool containsContainer(const FontContainer *container) const;
    void addContainer(const FontContainerPtr &container);
    void addContainers(const FontContainerList &containers);
    qint64 numberOfActiveContainers() const;

    // --- Smart sets ---
    SmartGroupRuleDicts smartGroupRules() const;
    bool smartGroupMustMatchAllCriterias() const { return m_smartGroupMustMatchAllCriterias; }
    bool isGlobalServerSmartSet() const { return m_isGlobalServerSmartSet; }
    void setSmartGroupRules(const SmartGroupRuleDicts &rules, const QString &title,
                            bool mustMatchAllCriterias, bool isGlobalServerSmartSet);
    void setSmartGroupContainers(const FontContainerList &containers);
    // A smart set's members made elsewhere (a worker): swapped in at once; the old ones are
    // handed back to be freed where it does not hold anyone up.
    void swapSmartGroupMembers(FontContainerList &containers,
                               std::unordered_set<const FontContainer *> &index);
    void changeSmartGroupMembers(const FontContainerList &added,
                                 const std::unordered_set<const FontContainer *> &removed);
    void setSmartGroupFontCount(quint64 count) { m_smartGroupFontCount = count; }
    quint64 smartGroupFontCount() const { return m_smartGroupFontCount; }
    void setSmartGroupReachesTTL(bool reaches) { m_smartGroupReachesTTL = reaches; }
    bool smartGroupReachesTTL() const { return m_smartGroupReachesTTL; }
    bool isSmartGroupWithRule(int baseCriteria) const;
    QString smartGroupProperties() const;
    bool isSmartSet() const { return m_type == 6 || m_type == 122; }
    // The stored text of a rule value: a number in decimal, a text as it is, else empty.
    static QString storedRuleValue(const QVariant &value);

    // --- Application and request sets ---
    QStringList applicationPaths() const;
    void setApplicationPaths(const QStringList &paths);
    void addApplicationPath(const QString &path);
    QString applicationPath() const;
    void updateApplicationPathIcon();
    std::optional<FontContainerList> autoactivateContainers() const;
    std::optional<FontContainerList> autodeactivateContainers() const;
    QString applicationSetProperties() const;
    // The name an application shows: the last path component without ".app" or the
    // extension of a desktop entry.
    static QString appDisplayNameAtPath(const QString &path);

    // --- Collections ---
    bool collectionIsHidden() const { return m_collectionIsHidden; }
    void setCollectionIsHidden(bool hidden) { m_collectionIsHidden = hidden; }
    void setContainersFromFontDescriptors(const QList<FontDescriptor> &descriptors);
    void addContainersFromFontDescriptors(const QList<FontDescriptor> &descriptors);

    // --- Servers ---
    void _setServerItem(SpecialSet *serverItem, const ServerSourceRecord &record, int rights);
    const ServerSourceRecord &_serverSourceWrapper() const { return m_serverSource; }
    int serverPermissions() const { return m_serverPermissions; }
    void _setServerSmartGroupSerialID(quint64 serialID);
    qint64 _serverSmartSetParent() const;
    SourceItemPtr _validateFontSourceItem(const SourceItem *item) const;

private:
    void recomputeAdHocFlag();
    bool isServerItem() const { return m_type >= 120 && m_type <= 122; }
    bool isLeaf() const;
    void storeSetContainerRows(const FontContainerList &containers, SqlBatch &batch) const;
    void collectRemoval(const QSet<quint64> &ids, const QSet<const FontContainer *> &which,
                        SqlBatch &batch);
    void collectDeletion(SqlBatch &batch, QList<quint64> &rows, QList<quint64> &memberRows);
    void runOnOwnDatabase(const SqlBatch &batch) const;
    void appendMember(const FontContainerPtr &container);
    void setStoredTitle(const QString &title) { m_title = title; }
    FontSet::Ptr subSetOfType(int type) const;

    SourceItem *m_parent = nullptr;
    QString m_title;
    QString m_selectedColumnIdentifier = QStringLiteral("main");
    QString m_comment;
    QString m_path;
    mutable std::recursive_mutex m_containersLock;
    FontContainerList m_containers;
    std::unordered_set<const FontContainer *> m_containerIndex;
    mutable std::recursive_mutex m_subSetsLock;
    SourceItemList m_subSets;
    QVariantList m_selectedObjects;
    mutable std::recursive_mutex m_applicationPathsLock;
    QStringList m_applicationPaths;
    double m_scrollerPosition = 0;
    bool m_expandThisFolder = false;
    bool m_sortDescending = false;
    bool m_isAdHocSet = false;
    int m_type = 7;
    QString m_image;
    bool m_collectionIsHidden = false;
    int m_serverPermissions = 0;
    int m_labelColorID = 0;
    quint64 m_serialID = 0;
    quint64 m_parentSerialID = 0;
    ServerSourceRecord m_serverSource;
    SpecialSet *m_serverItem = nullptr;
    quint64 m_smartGroupFontCount = 0;
    SmartGroupRuleDicts m_smartGroupRules;
    bool m_smartGroupMustMatchAllCriterias = false;
    bool m_isGlobalServerSmartSet = false;
    bool m_smartGroupReachesTTL = false;
};
