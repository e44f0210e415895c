#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <memory>
#include <vector>

// The store's replies as trees of small items for the store's outline views. Every item
// keeps its reply dictionary (a private copy, a few entries rewritten for display) as
// `infos`. Parents own their children; a child's parent link does not own.

class StoreLibraryFamily;
class StoreLibraryFamilyWeight;

// One face inside a value pack.
class StoreLibraryValuePack
{
public:
    StoreLibraryValuePack(QVariantMap dictionary, StoreLibraryFamilyWeight *parent);
    const QVariantMap &infos() const { return m_infos; }
    const QVariantMap &packInfos() const { return m_infos; }
    bool isExpandable() const { return false; }
    bool isValuePack() const { return false; }
    StoreLibraryFamilyWeight *parent() const { return m_parent; }
    // Orders members by their "sortkey".
    int sortValuePackItem(const StoreLibraryValuePack &other) const;

private:
    QVariantMap m_infos;
    StoreLibraryFamilyWeight *m_parent;
};

// One weight in one format, as it can be bought.
class StoreLibraryFamilyWeight
{
public:
    StoreLibraryFamilyWeight(QVariantMap dictionary, StoreLibraryFamily *parent, double vatFactor);
    const QVariantMap &infos() const { return m_infos; }
    const QVariantMap &weightInfos() const { return m_infos; }
    bool isValuePack() const { return m_infos.contains(QStringLiteral("packContent")); }
    const std::vector<std::unique_ptr<StoreLibraryValuePack>> &valuePackContent() const { return m_pack; }
    int count() const { return int(m_pack.size()); }
    bool isExpandable() const { return isValuePack(); }
    StoreLibraryFamily *parent() const { return m_parent; }

    qint64 designatedLicenseCount() const { return m_licenseCount; }
    bool valuePackIsSortedDescending() const { return m_descending; }
    void sortValuePackDescending(bool descending);

private:
    QVariantMap m_infos;
    std::vector<std::unique_ptr<StoreLibraryValuePack>> m_pack;
    StoreLibraryFamily *m_parent;
    qint64 m_licenseCount = 0;
    bool m_descending = false;
};

class StoreLibraryItem;

class StoreLibraryFamily
{
public:
    StoreLibraryFamily(QVariantMap dictionary, StoreLibraryItem *parent, double vatFactor);
    const QVariantMap &infos() const { return m_infos; }
    const QVariantMap &familyInfos() const { return m_infos; }
    const std::vector<std::unique_ptr<StoreLibraryFamilyWeight>> &weights() const { return m_weights; }
    QString description() const { return m_infos.value(QStringLiteral("desc")).toString(); }
    QString designer() const { return m_infos.value(QStringLiteral("designer")).toString(); }
    QString name() const { return m_infos.value(QStringLiteral("name")).toString(); }
    QVariant familyId() const { return m_infos.value(QStringLiteral("id")); }
    QString infoURL() const { return m_infos.value(QStringLiteral("info_short")).toString(); }
    int count() const { return int(m_weights.size()); }
    bool isExpandable() const { return count() != 0; }
    bool isValuePack() const { return false; }
    // Whether any weight has pack members (lists ask for every weight row without
    // reaching into each weight).
    bool hasWeightWithPackMembers() const { return m_weightWithPackMembers; }
    StoreLibraryItem *parent() const { return m_parent; }
    // Weights left out because their price or licence count cannot be right.
    int refusedCount() const { return m_refused; }
    // Parameters: "sortNamesDescendingInValuePacks", "primKey", "primarySortsDesc",
    // "secondaryKey", "secondarySortsDesc".
    void sortFamilyWeightsWithParameters(const QVariantMap &parameters);

private:
    QVariantMap m_infos;
    std::vector<std::unique_ptr<StoreLibraryFamilyWeight>> m_weights;
    StoreLibraryItem *m_parent;
    bool m_weightWithPackMembers = false;
    int m_refused = 0;
};

class StoreLibraryItem
{
public:
    StoreLibraryItem(const QVariantMap &dictionary, double vatFactor);
    const QVariantMap &infos() const { return m_infos; }
    const QVariantMap &libraryInfos() const { return m_infos; }
    QString name() const { return m_infos.value(QStringLiteral("name")).toString(); }
    qint32 libraryId() const { return qint32(m_infos.value(QStringLiteral("id")).toLongLong()); }
    QString infoURL() const { return m_infos.value(QStringLiteral("info_short")).toString(); }
    const std::vector<std::unique_ptr<StoreLibraryFamily>> &families() const { return m_families; }
    int count() const { return int(m_families.size()); }
    bool isExpandable() const { return count() != 0; }
    void sortFamilyWeightsWithParameters(const QVariantMap &parameters);

private:
    QVariantMap m_infos;
    std::vector<std::unique_ptr<StoreLibraryFamily>> m_families;
};

// The root of a catalogue tree: either families or libraries.
class StoreItem
{
public:
    // The "families" array of a search, browser, favourites or cart reply. `vatFactor` is
    // the factor of the last status reply (1.0 without one).
    static std::unique_ptr<StoreItem> storeItemWithArray(const QVariantList &families, double vatFactor = 1.0);
    // A root of libraries, each with its families, as the result model shows them (the
    // store's replies name families only so far; tests and the reply fuzzer build them).
    static std::unique_ptr<StoreItem> libraryStoreItemWithArray(const QVariantList &libraries,
                                                                double vatFactor = 1.0);
    StoreItem() = default;
    // A catalogue-sized root let go while the window's event loop runs leaves its families to
    // be freed a part at a time between events: freeing them at once stalls the window.
    ~StoreItem();
    StoreItem(const StoreItem &) = delete;
    StoreItem &operator=(const StoreItem &) = delete;

    bool hasFamilies() const { return m_hasFamilies; }
    const std::vector<std::unique_ptr<StoreLibraryFamily>> &families() const { return m_families; }
    const std::vector<std::unique_ptr<StoreLibraryItem>> &libraries() const { return m_libraries; }
    int count() const { return int(m_hasFamilies ? m_families.size() : m_libraries.size()); }
    bool isExpandable() const { return true; }
    void sortFamilyWeightsWithParameters(const QVariantMap &parameters);
    // Weights of the reply left out because their price or licence count cannot be right.
    int refusedCount() const;

private:
    bool m_hasFamilies = true;
    std::vector<std::unique_ptr<StoreLibraryFamily>> m_families;
    std::vector<std::unique_ptr<StoreLibraryItem>> m_libraries;
};

class OrderItem;

class OrderItemFont
{
public:
    OrderItemFont(const QVariantMap &dictionary, OrderItem *parent);
    const QVariantMap &infos() const { return m_infos; }
    bool isExpandable() const { return false; }
    OrderItem *parent() const { return m_parent; }

private:
    QVariantMap m_infos;
    OrderItem *m_parent;
};

class OrderItem
{
public:
    explicit OrderItem(const QVariantMap &dictionary);
    const QVariantMap &infos() const { return m_infos; }
    const std::vector<std::unique_ptr<OrderItemFont>> &fonts() const { return m_fonts; }
    int count() const { return int(m_fonts.size()); }
    bool isExpandable() const { return count() != 0; }

private:
    QVariantMap m_infos;
    std::vector<std::unique_ptr<OrderItemFont>> m_fonts;
};

class OrderRootItem
{
public:
    // The "order" array of the order-history reply.
    static std::unique_ptr<OrderRootItem> orderItemWithArray(const QVariantList &orders);
    const std::vector<std::unique_ptr<OrderItem>> &orders() const { return m_orders; }
    int count() const { return int(m_orders.size()); }
    OrderItem *itemAtIndex(int index) const;
    bool isExpandable() const { return true; }

private:
    std::vector<std::unique_ptr<OrderItem>> m_orders;
};

// A titled tree node: the licence texts of the cart (`LicenseItem`: 0 root, 1 licence,
// 2 font) and the character-map index of the information window
// (`StoreInfoCharacterMapItem`: 0 root, 1 platform, 2 encoding, 3 map, 4 glyph map).
template <int DefaultChildType>
class TitledTreeItem
{
public:
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();
    using Ptr = std::shared_ptr<TitledTreeItem>;

    TitledTreeItem() = default;
    TitledTreeItem(const QString &title, const QVariant &value, int type)
        : m_title(title), m_value(value), m_type(type) {}

    QString title() const { return m_title; }
    void setTitle(const QString &title) { if (!title.isNull()) m_title = title; }
    QVariant value() const { return m_value; }
    void setValue(const QVariant &value) { if (value.isValid()) m_value = value; }
    int type() const { return m_type; }
    TitledTreeItem *parentItem() const { return m_parent; }

    // -1 when the node has no child list (a leaf); the views expand exactly the others.
    qint64 numberOfItems() const { return m_children ? qint64(m_children->size()) : -1; }
    Ptr itemAtIndex(qint64 index) const
    {
        if (!m_children || index < 0 || index >= qint64(m_children->size()))
            return nullptr;
        return (*m_children)[size_t(index)];
    }
    qint64 indexOfItem(const TitledTreeItem *item) const
    {
        if (!m_children)
            return kNotFound;
        for (size_t i = 0; i < m_children->size(); ++i)
            if ((*m_children)[i].get() == item)
                return qint64(i);
        return kNotFound;
    }
    void addItem(const Ptr &item) { insertItem(item, m_children ? qint64(m_children->size()) : 0); }
    void insertItem(const Ptr &item, qint64 index)
    {
        if (!item)
            return;
        initItemsIfNeeded();
        index = qBound<qint64>(0, index, qint64(m_children->size()));
        m_children->insert(m_children->begin() + index, item);
        item->m_parent = this;
    }
    void insertItems(const QList<Ptr> &items, qint64 index)
    {
        if (index == -1)
            index = 0;
        for (const Ptr &item : items)
            insertItem(item, index++);
    }
    Ptr addItemWithTitle(const QString &title)
    {
        auto item = std::make_shared<TitledTreeItem>(title, QVariant(), DefaultChildType);
        addItem(item);
        return item;
    }
    Ptr insertItemWithTitle(const QString &title, qint64 index)
    {
        auto item = std::make_shared<TitledTreeItem>(title, QVariant(), DefaultChildType);
        insertItem(item, index);
        return item;
    }
    void removeItem(const TitledTreeItem *item)
    {
        const qint64 index = indexOfItem(item);
        if (index != kNotFound)
            removeItemAtIndex(index);
    }
    void removeItemAtIndex(qint64 index)
    {
        if (!m_children || index < 0 || index >= qint64(m_children->size()))
            return;
        m_children->erase(m_children->begin() + index);
        // An emptied node is a leaf again.
        if (m_children->empty())
            m_children.reset();
    }
    void removeFromParentItem()
    {
        if (m_parent)
            m_parent->removeItem(this);
    }
    void removeAllItems() { m_children.reset(); }
    void initItems() { m_children = std::make_unique<std::vector<Ptr>>(); }
    void resetItems() { m_children.reset(); }

private:
    void initItemsIfNeeded()
    {
        if (!m_children)
            initItems();
    }

    QString m_title;
    QVariant m_value;
    int m_type = 0;
    TitledTreeItem *m_parent = nullptr;
    std::unique_ptr<std::vector<Ptr>> m_children;
};

// The licence tree's value is the licence text; the character-map index's is the address
// of the picture.
using LicenseItem = TitledTreeItem<2>;
using StoreInfoCharacterMapItem = TitledTreeItem<3>;

namespace StoreItems {
// What a drag of store fonts carries inside the application: their material numbers,
// separated by ",". The source list's cart and favourites take it.
inline constexpr const char *kStoreItemsMimeType = "application/x-typarium-store-items";
// "PS", "TT", "OT" as names; other codes unchanged.
QString formatName(const QString &code);
// The extended format name, or a null text for codes without one.
QString extendedFormatName(const QString &code, const QString &flavour);
// "dd.MM.yyyy" in the user's time zone.
QString orderDateText(qint64 secondsSince1970);
// A price as the store may give one: a decimal amount, not negative, of at most nine whole
// digits and two decimals. Anything else (a negative or absurd amount, "nan", "inf", text)
// cannot be right, and the item that carries it is not offered.
bool isValidPrice(const QString &text);
// A licence count: a whole number from 1 to 99999.
bool isValidLicenseCount(const QString &text);
// The user is told that `count` fonts of a reply were left out for their price or count.
void reportRefusedItems(int count);
} // namespace StoreItems
