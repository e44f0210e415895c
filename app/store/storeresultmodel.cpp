#include "store/storeresultmodel.h"

#include "store/storecharactersets.h"

#include <QFont>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const QString kName = QStringLiteral("name");
const QString kFormat = QStringLiteral("format");
const QString kPrice = QStringLiteral("price");
const QString kMaterial = QStringLiteral("materialnr");

QString value(const QVariantMap &infos, const QString &key)
{
    return infos.value(key).toString();
}

} // namespace

QString StoreSelectedFont::format() const
{
    return infos ? infos->value(kFormat).toString() : QString();
}

// A row that has (or may get) rows under it; made when first asked for.
struct StoreResultModel::Node
{
    Kind kind = Kind::Root;
    const void *item = nullptr;
    Node *parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;
};

StoreResultModel::StoreResultModel(QObject *parent) : QAbstractItemModel(parent), m_rootNode(std::make_unique<Node>())
{
}

StoreResultModel::~StoreResultModel() = default;

void StoreResultModel::setRootItem(std::shared_ptr<StoreItem> root)
{
    if (root == m_root)
        return;
    beginResetModel();
    m_root = std::move(root);
    m_rootNode = std::make_unique<Node>();
    m_rootNode->item = m_root.get();
    endResetModel();
}

void StoreResultModel::setCurrency(const QString &currency)
{
    if (currency == m_currency)
        return;
    m_currency = currency;
    if (rowCount() > 0)
        emit dataChanged(index(0, Price), index(rowCount() - 1, PriceWithVat));
}

QString StoreResultModel::columnIdentifier(int column)
{
    static const QStringList ids = {"name", "designer", "format", "price", "priceWithVat", "materialnr", "features"};
    return ids.value(column);
}

int StoreResultModel::childCount(const Node &node) const
{
    if (!m_root)
        return 0;
    switch (node.kind) {
    case Kind::Root: return m_root->count();
    case Kind::Library: return static_cast<const StoreLibraryItem *>(node.item)->count();
    case Kind::Family: return static_cast<const StoreLibraryFamily *>(node.item)->count();
    case Kind::Weight: return static_cast<const StoreLibraryFamilyWeight *>(node.item)->count();
    case Kind::PackMember: return 0;
    }
    return 0;
}

StoreResultModel::Node *StoreResultModel::childNode(Node *node, int row) const
{
    if (!node || row < 0 || row >= childCount(*node))
        return nullptr;
    if (node->children.empty())
        node->children.resize(size_t(childCount(*node)));
    std::unique_ptr<Node> &slot = node->children[size_t(row)];
    if (slot)
        return slot.get();
    auto child = std::make_unique<Node>();
    child->parent = node;
    child->row = row;
    switch (node->kind) {
    case Kind::Root:
        if (m_root->hasFamilies()) {
            child->kind = Kind::Family;
            child->item = m_root->families()[size_t(row)].get();
        } else {
            child->kind = Kind::Library;
            child->item = m_root->libraries()[size_t(row)].get();
        }
        break;
    case Kind::Library:
        child->kind = Kind::Family;
        child->item = static_cast<const StoreLibraryItem *>(node->item)->families()[size_t(row)].get();
        break;
    case Kind::Family:
        child->kind = Kind::Weight;
        child->item = static_cast<const StoreLibraryFamily *>(node->item)->weights()[size_t(row)].get();
        break;
    case Kind::Weight:
        child->kind = Kind::PackMember;
        child->item = static_cast<const StoreLibraryFamilyWeight *>(node->item)->valuePackContent()[size_t(row)].get();
        break;
    case Kind::PackMember:
        return nullptr;
    }
    slot = std::move(child);
    return slot.get();
}

StoreResultModel::Row StoreResultModel::rowFor(const QModelIndex &index) const
{
    if (!index.isValid())
        return {Kind::Root, m_root.get()};
    const Node *node = static_cast<const Node *>(index.internalPointer());
    const int row = index.row();
    if (!node || !m_root || row < 0 || row >= childCount(*node))
        return {Kind::Root, nullptr};
    // Rows that were opened have their node; the others are read straight from their parent.
    if (size_t(row) < node->children.size() && node->children[size_t(row)])
        return {node->children[size_t(row)]->kind, node->children[size_t(row)]->item};
    switch (node->kind) {
    case Kind::Root:
        if (m_root->hasFamilies())
            return {Kind::Family, m_root->families()[size_t(row)].get()};
        return {Kind::Library, m_root->libraries()[size_t(row)].get()};
    case Kind::Library:
        return {Kind::Family, static_cast<const StoreLibraryItem *>(node->item)->families()[size_t(row)].get()};
    case Kind::Family:
        return {Kind::Weight, static_cast<const StoreLibraryFamily *>(node->item)->weights()[size_t(row)].get()};
    case Kind::Weight:
        return {Kind::PackMember,
                static_cast<const StoreLibraryFamilyWeight *>(node->item)->valuePackContent()[size_t(row)].get()};
    case Kind::PackMember:
        break;
    }
    return {Kind::Root, nullptr};
}

StoreResultModel::Node *StoreResultModel::nodeFor(const QModelIndex &index) const
{
    if (!index.isValid())
        return m_rootNode.get();
    return childNode(static_cast<Node *>(index.internalPointer()), index.row());
}

StoreResultModel::Kind StoreResultModel::kindAt(const QModelIndex &index) const
{
    return rowFor(index).kind;
}

const void *StoreResultModel::itemAt(const QModelIndex &index) const
{
    return rowFor(index).item;
}

const QVariantMap *StoreResultModel::infosAt(const QModelIndex &index) const
{
    const Row node = rowFor(index);
    if (!node.item)
        return nullptr;
    switch (node.kind) {
    case Kind::Root: return nullptr;
    case Kind::Library: return &static_cast<const StoreLibraryItem *>(node.item)->infos();
    case Kind::Family: return &static_cast<const StoreLibraryFamily *>(node.item)->infos();
    case Kind::Weight: return &static_cast<const StoreLibraryFamilyWeight *>(node.item)->infos();
    case Kind::PackMember: return &static_cast<const StoreLibraryValuePack *>(node.item)->infos();
    }
    return nullptr;
}

QModelIndex StoreResultModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount || parent.column() > 0 || row < 0 || row >= rowCount(parent))
        return {};
    Node *node = nodeFor(parent);
    if (!node || row < 0 || row >= childCount(*node))
        return {};
    return createIndex(row, column, node);
}

QModelIndex StoreResultModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const Node *owner = static_cast<Node *>(child.internalPointer());
    if (!owner || owner == m_rootNode.get())
        return {};
    return createIndex(owner->row, 0, owner->parent);
}

int StoreResultModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const Row row = rowFor(parent);
    if (!row.item)
        return 0;
    switch (row.kind) {
    case Kind::Root: return m_root->count();
    case Kind::Library: return static_cast<const StoreLibraryItem *>(row.item)->count();
    case Kind::Family: return static_cast<const StoreLibraryFamily *>(row.item)->count();
    case Kind::Weight: return static_cast<const StoreLibraryFamilyWeight *>(row.item)->count();
    case Kind::PackMember: return 0;
    }
    return 0;
}

int StoreResultModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool StoreResultModel::hasChildren(const QModelIndex &parent) const
{
    // A weight row is asked for every row the view lays out: its family answers for all of
    // its weights without a look into each.
    if (parent.isValid() && parent.column() == 0) {
        const Node *node = static_cast<const Node *>(parent.internalPointer());
        if (node && m_root && node->kind == Kind::Family
            && !static_cast<const StoreLibraryFamily *>(node->item)->hasWeightWithPackMembers())
            return false;
    }
    return rowCount(parent) > 0;
}

QString StoreResultModel::text(const QModelIndex &index, int column) const
{
    const Row row = rowFor(index);
    const Row *node = &row;
    if (!node->item)
        return {};
    switch (node->kind) {
    case Kind::Root:
        return {};
    case Kind::Library:
        return column == Name ? static_cast<const StoreLibraryItem *>(node->item)->name() : QString();
    case Kind::Family: {
        const QVariantMap &infos = static_cast<const StoreLibraryFamily *>(node->item)->infos();
        switch (column) {
        case Name: {
            static const QString library = QStringLiteral("library");
            return value(infos, kName) + QLatin1String(" (") + value(infos, library) + QLatin1Char(')');
        }
        case Designer: return value(infos, QStringLiteral("designer"));
        case MaterialNumber: return value(infos, QStringLiteral("id"));
        default: return {};
        }
    }
    case Kind::Weight: {
        const auto *weight = static_cast<const StoreLibraryFamilyWeight *>(node->item);
        const QVariantMap &infos = weight->infos();
        switch (column) {
        case Name: return value(infos, kName);
        case Designer: return value(infos, QStringLiteral("designer"));
        case Format: return weight->isValuePack() ? QString() : value(infos, kFormat);
        case Price:
        case PriceWithVat: {
            const double amount = value(infos, column == Price ? kPrice : QStringLiteral("priceWithVat")).toDouble();
            return QStringLiteral("%1 %2").arg(QString::number(amount, 'f', 2), m_currency);
        }
        case MaterialNumber: return value(infos, QStringLiteral("id"));
        case Features: return infos.value(QStringLiteral("cf")).toStringList().join(QStringLiteral(", "));
        default: return {};
        }
    }
    case Kind::PackMember: {
        const QVariantMap &infos = static_cast<const StoreLibraryValuePack *>(node->item)->infos();
        if (column == Name)
            return value(infos, kName);
        if (column == Format)
            return value(infos, kFormat);
        return {};
    }
    }
    return {};
}

QVariant StoreResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // The pictures' labels, as a reader hears them.
        if (index.column() == Features) {
            QStringList labels = data(index, FeatureCodesRole).toStringList();
            for (QString &label : labels)
                label = StoreCharacterSets::shortText(label);
            return labels.join(QStringLiteral(", "));
        }
        return text(index, index.column());
    case Qt::DisplayRole:
        return text(index, index.column());
    case Qt::FontRole:
        if (kindAt(index) == Kind::Family) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Price || index.column() == PriceWithVat)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case FeatureCodesRole: {
        const Kind kind = kindAt(index);
        if (index.column() != Features || (kind != Kind::Weight && kind != Kind::PackMember))
            return {};
        const QVariantMap *infos = infosAt(index);
        return infos ? StoreCharacterSets::codes(infos->value(QStringLiteral("cf"))) : QStringList();
    }
    default:
        return {};
    }
}

QVariant StoreResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    switch (section) {
    case Name: return tr("Name");
    case Designer: return tr("Designer");
    case Format: return tr("Format");
    case Price: return tr("Price");
    case PriceWithVat: return tr("Price incl. VAT");
    case MaterialNumber: return tr("Item No.");
    case Features: return tr("Features");
    default: return {};
    }
}

Qt::ItemFlags StoreResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!hasChildren(index))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QModelIndexList StoreResultModel::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                        Qt::MatchFlags flags) const
{
    const Qt::MatchFlags plain = flags & ~(Qt::MatchWrap | Qt::MatchCaseSensitive);
    if (role != Qt::DisplayRole || start.column() != Name || plain != Qt::MatchStartsWith
        || (flags & Qt::MatchRecursive) || hits != 1)
        return QAbstractItemModel::match(start, role, value, hits, flags);
    const QString wanted = value.toString();
    const Qt::CaseSensitivity cs = flags & Qt::MatchCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QModelIndex parent = start.parent();
    const int rows = rowCount(parent);
    const int first = start.row();
    const int passes = flags & Qt::MatchWrap ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int from = pass == 0 ? first : 0;
        const int to = pass == 0 ? rows : first;
        for (int row = from; row < to; ++row) {
            const QModelIndex candidate = index(row, Name, parent);
            const Row found = rowFor(candidate);
            // A family's text begins with its name: most rows are decided by the name alone.
            if (found.kind == Kind::Family) {
                const QString &name = static_cast<const StoreLibraryFamily *>(found.item)->infos().value(kName).toString();
                if (wanted.size() <= name.size()) {
                    if (QStringView(name).left(wanted.size()).compare(wanted, cs) == 0)
                        return {candidate};
                    continue;
                }
            }
            if (text(candidate, Name).startsWith(wanted, cs))
                return {candidate};
        }
    }
    return {};
}

void StoreResultModel::sortWithParameters(const QVariantMap &parameters)
{
    if (!m_root)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent rows are found again by the item they show.
    const QModelIndexList before = persistentIndexList();
    QList<QPair<const void *, Kind>> items;
    items.reserve(before.size());
    for (const QModelIndex &index : before) {
        const Node *node = nodeFor(index);
        items.append({node ? node->item : nullptr, node ? node->kind : Kind::Root});
    }
    m_root->sortFamilyWeightsWithParameters(parameters);
    // Families and libraries keep their rows; the rows under families are made again.
    std::vector<Node *> families;
    const auto collect = [&families](Node *node) {
        for (auto &child : node->children)
            if (child && child->kind == Kind::Family)
                families.push_back(child.get());
    };
    collect(m_rootNode.get());
    for (auto &child : m_rootNode->children)
        if (child && child->kind == Kind::Library)
            collect(child.get());
    for (Node *family : families)
        family->children.clear();

    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i) {
        const QModelIndex &old = before.at(i);
        const auto [item, kind] = items.at(i);
        QModelIndex found;
        if (kind == Kind::Weight || kind == Kind::PackMember) {
            const StoreLibraryFamilyWeight *weight =
                kind == Kind::Weight ? static_cast<const StoreLibraryFamilyWeight *>(item)
                                     : static_cast<const StoreLibraryValuePack *>(item)->parent();
            const QModelIndex family = old.parent().siblingAtColumn(0);
            const QModelIndex familyRow = kind == Kind::Weight ? family : family.parent();
            const auto *owner = static_cast<const StoreLibraryFamily *>(itemAt(familyRow));
            int weightRow = -1;
            for (size_t w = 0; owner && w < owner->weights().size(); ++w)
                if (owner->weights()[w].get() == weight)
                    weightRow = int(w);
            const QModelIndex weightIndex = index(weightRow, 0, familyRow);
            if (kind == Kind::Weight) {
                found = weightIndex.siblingAtColumn(old.column());
            } else {
                const auto &pack = weight->valuePackContent();
                for (size_t p = 0; p < pack.size(); ++p)
                    if (pack[p].get() == item)
                        found = index(int(p), old.column(), weightIndex);
            }
        } else {
            found = index(old.row(), old.column(), old.parent());
        }
        after.append(found);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void StoreResultModel::sortedByRow(QModelIndexList &rows) const
{
    // Tree order: compare the chains of rows from the top.
    const auto path = [](QModelIndex index) {
        QList<int> out;
        for (; index.isValid(); index = index.parent())
            out.prepend(index.row());
        return out;
    };
    QList<QPair<QList<int>, QModelIndex>> keyed;
    QSet<QPair<const void *, int>> seen;
    for (const QModelIndex &row : rows) {
        const QModelIndex first = row.siblingAtColumn(0);
        if (!first.isValid() || seen.contains({first.internalPointer(), first.row()}))
            continue;
        seen.insert({first.internalPointer(), first.row()});
        keyed.append({path(first), first});
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    rows.clear();
    for (const auto &entry : keyed)
        rows.append(entry.second);
}

std::vector<StoreSelectedFont> StoreResultModel::fontsForRows(QModelIndexList rows) const
{
    sortedByRow(rows);
    std::vector<StoreSelectedFont> fonts;
    QSet<const void *> seen;
    const auto addWeight = [&](const StoreLibraryFamilyWeight *weight) {
        if (weight->isValuePack()) {
            for (const auto &member : weight->valuePackContent())
                if (!seen.contains(member.get())) {
                    seen.insert(member.get());
                    fonts.push_back({member.get(), true, &member->infos()});
                }
        } else if (!seen.contains(weight)) {
            seen.insert(weight);
            fonts.push_back({weight, false, &weight->infos()});
        }
    };
    for (const QModelIndex &row : std::as_const(rows)) {
        const Row found = rowFor(row);
        const Row *node = &found;
        if (!node->item)
            continue;
        switch (node->kind) {
        case Kind::Family:
            for (const auto &weight : static_cast<const StoreLibraryFamily *>(node->item)->weights())
                addWeight(weight.get());
            break;
        case Kind::Weight:
            addWeight(static_cast<const StoreLibraryFamilyWeight *>(node->item));
            break;
        case Kind::PackMember:
            if (!seen.contains(node->item)) {
                seen.insert(node->item);
                const auto *member = static_cast<const StoreLibraryValuePack *>(node->item);
                fonts.push_back({member, true, &member->infos()});
            }
            break;
        default:
            break;
        }
    }
    return fonts;
}

QString StoreResultModel::copyText(QModelIndexList rows) const
{
    sortedByRow(rows);
    QStringList lines;
    for (const QModelIndex &row : std::as_const(rows)) {
        if (kindAt(row) != Kind::Weight)
            continue;
        const QVariantMap &infos = *infosAt(row);
        lines.append(QStringLiteral("%1\t%2\t%3 %4")
                         .arg(value(infos, kName), value(infos, kFormat), value(infos, kPrice), m_currency));
    }
    // A line break after every line but the one of the last selected row.
    QString text = lines.join(QLatin1Char('\n'));
    if (!lines.isEmpty() && !rows.isEmpty() && kindAt(rows.last()) != Kind::Weight)
        text += QLatin1Char('\n');
    return text;
}

QModelIndexList StoreResultModel::familyIndexes() const
{
    QModelIndexList out;
    const int top = rowCount();
    out.reserve(top);
    for (int row = 0; row < top; ++row) {
        const QModelIndex index = this->index(row, 0);
        if (kindAt(index) == Kind::Family) {
            out.append(index);
        } else {
            for (int f = 0, n = rowCount(index); f < n; ++f)
                out.append(this->index(f, 0, index));
        }
    }
    return out;
}

QModelIndexList StoreResultModel::weightsWithMaterialNumbers(const QStringList &numbers) const
{
    const QSet<QString> wanted(numbers.cbegin(), numbers.cend());
    QModelIndexList out;
    if (wanted.isEmpty())
        return out;
    for (const QModelIndex &family : familyIndexes())
        for (int w = 0, n = rowCount(family); w < n; ++w) {
            const QModelIndex weight = index(w, 0, family);
            if (wanted.contains(value(*infosAt(weight), kMaterial)))
                out.append(weight);
        }
    return out;
}
