/*
 * Holds a lazily filled tree of catalogue entries and shows it through Qt's item model interface.
 * setChildren() adds one level at a time under an entry, and the entry's loaded flag lets that
 * happen only once. An index carries the pointer of its parent entry, a convention that index(),
 * entryFor() and parent() share. Entries keep their address for the model's lifetime, so those
 * pointers stay valid.
 */
#include "store/storebrowsermodel.h"

struct StoreBrowserModel::Entry
{
    QVariantMap infos;
    Entry *parent = nullptr;
    int row = 0;
    bool loaded = false;
    std::vector<std::unique_ptr<Entry>> children;
};

StoreBrowserModel::StoreBrowserModel(QObject *parent) : QAbstractItemModel(parent), m_root(std::make_unique<Entry>())
{
}

// Defaulted here because unique_ptr needs the complete Entry to delete it, and the header only
// declares that type.
StoreBrowserModel::~StoreBrowserModel() = default;

StoreBrowserModel::Entry *StoreBrowserModel::entryFor(const QModelIndex &index) const
{
    if (!index.isValid())
        return m_root.get();
    // The pointer names the parent, so the row picks the entry itself; a row beyond the children
    // gives null, which callers must check.
    auto *parent = static_cast<Entry *>(index.internalPointer());
    if (!parent || index.row() < 0 || size_t(index.row()) >= parent->children.size())
        return nullptr;
    return parent->children[size_t(index.row())].get();
}

QVariantMap StoreBrowserModel::entryAt(const QModelIndex &index) const
{
    const Entry *entry = entryFor(index);
    return entry ? entry->infos : QVariantMap();
}

bool StoreBrowserModel::isFamily(const QModelIndex &index) const
{
    const Entry *entry = entryFor(index);
    // Groups of the first column are never families.
    return entry && index.isValid() && index.parent().isValid()
           && entry->infos.value(QStringLiteral("code")).toString().isEmpty();
}

bool StoreBrowserModel::childrenLoaded(const QModelIndex &index) const
{
    const Entry *entry = entryFor(index);
    return entry && entry->loaded;
}

void StoreBrowserModel::setChildren(const QModelIndex &index, const QVariantList &subgroups)
{
    Entry *entry = entryFor(index);
    if (!entry || entry->loaded)
        return;
    std::vector<std::unique_ptr<Entry>> children;
    for (const QVariant &group : subgroups) {
        if (group.typeId() != QMetaType::QVariantMap)
            continue;
        auto child = std::make_unique<Entry>();
        child->infos = group.toMap();
        child->infos.remove(QStringLiteral("subgroups"));
        child->parent = entry;
        // Counted from the children kept, not from the position in the reply, so skipped records
        // leave no gap in the rows.
        child->row = int(children.size());
        children.push_back(std::move(child));
    }
    // Set before the empty check, so an empty reply also blocks later calls for this entry.
    entry->loaded = true;
    if (children.empty()) {
        // Nothing to show; the entry still counts as loaded.
        return;
    }
    // The entry had no children until now, so the new rows start at 0; views must hear of them
    // before the tree changes.
    beginInsertRows(index, 0, int(children.size()) - 1);
    entry->children = std::move(children);
    endInsertRows();
}

int StoreBrowserModel::rowForTypedText(const QModelIndex &parent, const QString &typed) const
{
    const Entry *entry = entryFor(parent);
    if (!entry || entry->children.empty())
        return -1;
    // Relies on the children arriving sorted by name. With Alpha, Beta, Gamma, typing "be" gives
    // row 1, "bz" gives row 2 since "Ga" is the first to sort after it, and empty text gives row
    // 0.
    for (const auto &child : entry->children) {
        const QString name = child->infos.value(QStringLiteral("name")).toString().left(typed.size());
        if (name.compare(typed, Qt::CaseInsensitive) >= 0)
            return child->row;
    }
    return int(entry->children.size()) - 1;
}

QModelIndex StoreBrowserModel::index(int row, int column, const QModelIndex &parent) const
{
    const Entry *entry = entryFor(parent);
    if (!entry || column != 0 || row < 0 || size_t(row) >= entry->children.size())
        return {};
    return createIndex(row, column, const_cast<Entry *>(entry));
}

QModelIndex StoreBrowserModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Entry *owner = static_cast<Entry *>(child.internalPointer());
    if (!owner || owner == m_root.get())
        return {};
    // The owner's own index must in turn carry the owner's parent; top-level entries returned
    // above, as the root has no index.
    return createIndex(owner->row, 0, owner->parent);
}

int StoreBrowserModel::rowCount(const QModelIndex &parent) const
{
    const Entry *entry = entryFor(parent);
    return entry ? int(entry->children.size()) : 0;
}

int StoreBrowserModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool StoreBrowserModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return !m_root->children.empty();
    // A group shows its column even before its children arrived.
    return !isFamily(parent);
}

QVariant StoreBrowserModel::data(const QModelIndex &index, int role) const
{
    const Entry *entry = entryFor(index);
    if (!entry || !index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return entry->infos.value(QStringLiteral("name")).toString();
    return {};
}

Qt::ItemFlags StoreBrowserModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isFamily(index))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}
