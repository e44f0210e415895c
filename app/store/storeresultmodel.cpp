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

StoreResultModel::StoreResultModel(QObject *parent) : QAbstractItemModel(parent)
{
}

StoreResultModel::~StoreResultModel() = default;

StoreResultModel::Outline StoreResultModel::outlineFor(const std::shared_ptr<StoreItem> &root)
{
    Outline outline;
    outline.m_root = root.get();
    buildRows(outline.m_rows, root.get(), {});
    return outline;
}

void StoreResultModel::setRootItem(std::shared_ptr<StoreItem> root, Outline outline)
{
    if (root == m_root)
        return;
    beginResetModel();
    m_root = std::move(root);
    m_toggled.clear();
    if (m_root && outline.m_root == m_root.get())
        m_rows = std::move(outline.m_rows);
    else
        buildRows(m_rows, m_root.get(), m_toggled);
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

// --- Rows ---

bool StoreResultModel::itemIsExpandable(Kind kind, const void *item)
{
    switch (kind) {
    case Kind::Library: return static_cast<const StoreLibraryItem *>(item)->count() > 0;
    case Kind::Family: return static_cast<const StoreLibraryFamily *>(item)->count() > 0;
    case Kind::Weight: return static_cast<const StoreLibraryFamilyWeight *>(item)->count() > 0;
    default: return false;
    }
}

bool StoreResultModel::itemIsOpen(const Toggled &toggled, Kind kind, const void *item)
{
    // A new list shows its families open and their packs closed; a closed weight is not even
    // looked at, so laying out a list reads no weight.
    const bool isToggled = !toggled.isEmpty() && toggled.contains(item);
    if (isToggled == (kind == Kind::Family))
        return false;
    return itemIsExpandable(kind, item);
}

void StoreResultModel::appendRows(std::vector<Row> &rows, const Toggled &toggled, Kind kind, const void *item,
                                  int place, int depth)
{
    rows.push_back({item, place, kind, quint8(depth)});
    if (itemIsOpen(toggled, kind, item))
        appendChildRows(rows, toggled, rows.back());
}

void StoreResultModel::appendChildRows(std::vector<Row> &rows, const Toggled &toggled, const Row &owner)
{
    // `owner` may live in `rows`: copy what is needed before appending.
    const Kind kind = owner.kind;
    const void *item = owner.item;
    const int depth = owner.depth + 1;
    switch (kind) {
    case Kind::Library: {
        const auto &families = static_cast<const StoreLibraryItem *>(item)->families();
        for (size_t f = 0; f < families.size(); ++f)
            appendRows(rows, toggled, Kind::Family, families[f].get(), int(f), depth);
        break;
    }
    case Kind::Family: {
        const auto &weights = static_cast<const StoreLibraryFamily *>(item)->weights();
        for (size_t w = 0; w < weights.size(); ++w)
            appendRows(rows, toggled, Kind::Weight, weights[w].get(), int(w), depth);
        break;
    }
    case Kind::Weight: {
        const auto &members = static_cast<const StoreLibraryFamilyWeight *>(item)->valuePackContent();
        for (size_t m = 0; m < members.size(); ++m)
            rows.push_back({members[m].get(), int(m), Kind::PackMember, quint8(depth)});
        break;
    }
    default:
        break;
    }
}

void StoreResultModel::buildRows(std::vector<Row> &rows, const StoreItem *root, const Toggled &toggled)
{
    // The vector's room is kept: a list shown again and again is not allocated again.
    rows.clear();
    if (!root)
        return;
    if (root->hasFamilies()) {
        const auto &families = root->families();
        // Most families hold a few weights, all shown.
        rows.reserve(families.size() * 3);
        for (size_t f = 0; f < families.size(); ++f)
            appendRows(rows, toggled, Kind::Family, families[f].get(), int(f), 0);
    } else {
        const auto &libraries = root->libraries();
        for (size_t l = 0; l < libraries.size(); ++l)
            appendRows(rows, toggled, Kind::Library, libraries[l].get(), int(l), 0);
    }
}

const StoreResultModel::Row *StoreResultModel::rowAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.row() < 0 || size_t(index.row()) >= m_rows.size())
        return nullptr;
    return &m_rows[size_t(index.row())];
}

int StoreResultModel::ownerRowOf(int row) const
{
    const int depth = m_rows[size_t(row)].depth;
    if (depth == 0)
        return -1;
    for (int r = row - 1; r >= 0; --r)
        if (m_rows[size_t(r)].depth < depth)
            return r;
    return -1;
}

int StoreResultModel::endOfBlock(int row) const
{
    // The first row after the rows shown under `row`.
    const int depth = m_rows[size_t(row)].depth;
    int end = row + 1;
    while (size_t(end) < m_rows.size() && m_rows[size_t(end)].depth > depth)
        ++end;
    return end;
}

StoreResultModel::Kind StoreResultModel::kindAt(const QModelIndex &index) const
{
    const Row *row = rowAt(index);
    return row ? row->kind : Kind::Root;
}

const void *StoreResultModel::itemAt(const QModelIndex &index) const
{
    const Row *row = rowAt(index);
    return row ? row->item : (index.isValid() ? nullptr : m_root.get());
}

const QVariantMap *StoreResultModel::infosAt(const QModelIndex &index) const
{
    const Row *row = rowAt(index);
    if (!row)
        return nullptr;
    switch (row->kind) {
    case Kind::Root: return nullptr;
    case Kind::Library: return &static_cast<const StoreLibraryItem *>(row->item)->infos();
    case Kind::Family: return &static_cast<const StoreLibraryFamily *>(row->item)->infos();
    case Kind::Weight: return &static_cast<const StoreLibraryFamilyWeight *>(row->item)->infos();
    case Kind::PackMember: return &static_cast<const StoreLibraryValuePack *>(row->item)->infos();
    }
    return nullptr;
}

int StoreResultModel::depthAt(const QModelIndex &index) const
{
    const Row *row = rowAt(index);
    return row ? row->depth : 0;
}

bool StoreResultModel::isExpandable(const QModelIndex &index) const
{
    const Row *row = rowAt(index);
    return row && itemIsExpandable(row->kind, row->item);
}

bool StoreResultModel::isOpen(const QModelIndex &index) const
{
    const Row *row = rowAt(index);
    return row && itemIsOpen(row->kind, row->item);
}

bool StoreResultModel::setOpen(const QModelIndex &index, bool open)
{
    const Row *found = rowAt(index);
    if (!found || !itemIsExpandable(found->kind, found->item) || itemIsOpen(found->kind, found->item) == open)
        return false;
    const int row = index.row();
    const Row owner = *found;
    if (open) {
        if (!m_toggled.remove(owner.item))
            m_toggled.insert(owner.item);
        std::vector<Row> shown;
        appendChildRows(shown, m_toggled, owner);
        if (shown.empty())
            return true;
        beginInsertRows({}, row + 1, row + int(shown.size()));
        m_rows.insert(m_rows.begin() + row + 1, shown.begin(), shown.end());
        endInsertRows();
    } else {
        const int end = endOfBlock(row);
        if (end > row + 1)
            beginRemoveRows({}, row + 1, end - 1);
        // The flag changes with the rows, so a view asked while they go sees the row closed.
        if (!m_toggled.remove(owner.item))
            m_toggled.insert(owner.item);
        if (end > row + 1) {
            m_rows.erase(m_rows.begin() + row + 1, m_rows.begin() + end);
            endRemoveRows();
        }
    }
    const QModelIndex name = this->index(row, Name);
    emit dataChanged(name, name, {Qt::AccessibleDescriptionRole});
    return true;
}

QModelIndex StoreResultModel::ownerRow(const QModelIndex &index) const
{
    if (!rowAt(index))
        return {};
    const int owner = ownerRowOf(index.row());
    return owner < 0 ? QModelIndex() : this->index(owner, index.column());
}

QModelIndexList StoreResultModel::rowsUnder(const QModelIndex &index) const
{
    QModelIndexList out;
    const Row *row = rowAt(index);
    if (!row)
        return out;
    const int end = endOfBlock(index.row());
    for (int r = index.row() + 1; r < end; ++r)
        if (m_rows[size_t(r)].depth == row->depth + 1)
            out.append(this->index(r, 0));
    return out;
}

QList<int> StoreResultModel::treePath(const QModelIndex &index) const
{
    QList<int> path;
    if (!rowAt(index))
        return path;
    for (int row = index.row(); row >= 0; row = ownerRowOf(row))
        path.prepend(m_rows[size_t(row)].place);
    return path;
}

QModelIndex StoreResultModel::rowForTreePath(const QList<int> &path) const
{
    if (path.isEmpty())
        return {};
    // Rows stand in tree order: a search by path. Rows under an owner start right after it.
    int first = 0;
    int last = int(m_rows.size());
    int row = -1;
    for (int level = 0; level < path.size(); ++level) {
        // Within [first, last) the rows of this level are in place order; deeper rows between.
        int lo = first, hi = last;
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            // Step back to the row of this level that `mid` is under (or is).
            int at = mid;
            while (at > first && m_rows[size_t(at)].depth > level)
                --at;
            if (m_rows[size_t(at)].depth != level)
                return {};
            if (m_rows[size_t(at)].place < path[level])
                lo = endOfBlock(at);
            else
                hi = at;
        }
        if (lo >= last || m_rows[size_t(lo)].depth != level || m_rows[size_t(lo)].place != path[level])
            return {};
        row = lo;
        first = row + 1;
        last = endOfBlock(row);
        if (level + 1 < path.size() && first >= last)
            return {}; // closed
    }
    return row < 0 ? QModelIndex() : index(row, 0);
}

int StoreResultModel::topRowStartingWith(int from, const QString &wanted, Qt::CaseSensitivity cs) const
{
    const int rows = int(m_rows.size());
    if (wanted.isEmpty() || rows == 0)
        return -1;
    from = std::clamp(from, 0, rows);
    for (int pass = 0; pass < 2; ++pass) {
        const int begin = pass == 0 ? from : 0;
        const int end = pass == 0 ? rows : from;
        for (int r = begin; r < end; ++r) {
            const Row &row = m_rows[size_t(r)];
            if (row.depth != 0)
                continue;
            // A family's text begins with its name: most rows are decided by the name alone.
            if (row.kind == Kind::Family) {
                const QString name = static_cast<const StoreLibraryFamily *>(row.item)->infos().value(kName).toString();
                if (wanted.size() <= name.size()) {
                    if (QStringView(name).left(wanted.size()).compare(wanted, cs) == 0)
                        return r;
                    continue;
                }
            }
            if (text(row, Name).startsWith(wanted, cs))
                return r;
        }
    }
    return -1;
}

// --- The item model ---

QModelIndex StoreResultModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column < 0 || column >= ColumnCount || row < 0 || size_t(row) >= m_rows.size())
        return {};
    return createIndex(row, column);
}

QModelIndex StoreResultModel::parent(const QModelIndex &) const
{
    return {};
}

QModelIndex StoreResultModel::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

int StoreResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int StoreResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool StoreResultModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_rows.empty();
}

QString StoreResultModel::text(const Row &row, int column) const
{
    switch (row.kind) {
    case Kind::Root:
        return {};
    case Kind::Library:
        return column == Name ? static_cast<const StoreLibraryItem *>(row.item)->name() : QString();
    case Kind::Family: {
        const QVariantMap &infos = static_cast<const StoreLibraryFamily *>(row.item)->infos();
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
        const auto *weight = static_cast<const StoreLibraryFamilyWeight *>(row.item);
        const QVariantMap &infos = weight->infos();
        switch (column) {
        case Name: return value(infos, kName);
        case Designer: return value(infos, QStringLiteral("designer"));
        case Format: return weight->isValuePack() ? QString() : value(infos, kFormat);
        case Price:
        case PriceWithVat: {
            // A weight the store gave no price has none shown, not a price of nothing.
            if (value(infos, kPrice).isEmpty())
                return {};
            const double amount = value(infos, column == Price ? kPrice : QStringLiteral("priceWithVat")).toDouble();
            return QStringLiteral("%1 %2").arg(QString::number(amount, 'f', 2), m_currency);
        }
        case MaterialNumber: return value(infos, QStringLiteral("id"));
        case Features: return infos.value(QStringLiteral("cf")).toStringList().join(QStringLiteral(", "));
        default: return {};
        }
    }
    case Kind::PackMember: {
        const QVariantMap &infos = static_cast<const StoreLibraryValuePack *>(row.item)->infos();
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
    const Row *row = rowAt(index);
    if (!row)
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
        return text(*row, index.column());
    case Qt::DisplayRole:
        return text(*row, index.column());
    case Qt::AccessibleDescriptionRole:
        // The open state a tree would report, for a reader.
        if (index.column() == Name && itemIsExpandable(row->kind, row->item))
            return itemIsOpen(row->kind, row->item) ? tr("expanded") : tr("collapsed");
        return {};
    case Qt::FontRole:
        if (row->kind == Kind::Family) {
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
        if (index.column() != Features || (row->kind != Kind::Weight && row->kind != Kind::PackMember))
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// --- Sorting ---

void StoreResultModel::sortWithParameters(const QVariantMap &parameters)
{
    if (!m_root)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_root->sortFamilyWeightsWithParameters(parameters);
    // Only rows under a family move, and only within its rows: the rows of libraries and
    // families keep their places, and every moved row is found again in its family's rows.
    std::vector<Row> rows;
    buildRows(rows, m_root.get(), m_toggled);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &old : before) {
        const int oldRow = old.row();
        const Row &was = m_rows[size_t(oldRow)];
        int found = -1;
        if (was.kind == Kind::Library || was.kind == Kind::Family) {
            found = oldRow;
        } else {
            int family = oldRow;
            while (family > 0 && m_rows[size_t(family)].kind != Kind::Family)
                --family;
            for (int r = family + 1; size_t(r) < rows.size() && rows[size_t(r)].depth > rows[size_t(family)].depth; ++r)
                if (rows[size_t(r)].item == was.item) {
                    found = r;
                    break;
                }
        }
        after.append(found < 0 ? QModelIndex() : createIndex(found, old.column()));
    }
    m_rows = std::move(rows);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- Selections ---

QList<int> StoreResultModel::sortedRows(const QModelIndexList &rows) const
{
    QList<int> out;
    out.reserve(rows.size());
    for (const QModelIndex &row : rows)
        if (rowAt(row))
            out.append(row.row());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<StoreSelectedFont> StoreResultModel::fontsForRows(QModelIndexList rows) const
{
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
    for (int r : sortedRows(rows)) {
        const Row &row = m_rows[size_t(r)];
        switch (row.kind) {
        case Kind::Family:
            for (const auto &weight : static_cast<const StoreLibraryFamily *>(row.item)->weights())
                addWeight(weight.get());
            break;
        case Kind::Weight:
            addWeight(static_cast<const StoreLibraryFamilyWeight *>(row.item));
            break;
        case Kind::PackMember:
            if (!seen.contains(row.item)) {
                seen.insert(row.item);
                const auto *member = static_cast<const StoreLibraryValuePack *>(row.item);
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
    const QList<int> sorted = sortedRows(rows);
    QStringList lines;
    for (int r : sorted) {
        const Row &row = m_rows[size_t(r)];
        if (row.kind != Kind::Weight)
            continue;
        const QVariantMap &infos = static_cast<const StoreLibraryFamilyWeight *>(row.item)->infos();
        lines.append(QStringLiteral("%1\t%2\t%3 %4")
                         .arg(value(infos, kName), value(infos, kFormat), value(infos, kPrice), m_currency));
    }
    // A line break after every line but the one of the last selected row.
    QString text = lines.join(QLatin1Char('\n'));
    if (!lines.isEmpty() && m_rows[size_t(sorted.last())].kind != Kind::Weight)
        text += QLatin1Char('\n');
    return text;
}

QModelIndexList StoreResultModel::familyIndexes() const
{
    QModelIndexList out;
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].kind == Kind::Family)
            out.append(createIndex(int(r), 0));
    return out;
}

QModelIndexList StoreResultModel::weightsWithMaterialNumbers(const QStringList &numbers)
{
    const QSet<QString> wanted(numbers.cbegin(), numbers.cend());
    QModelIndexList out;
    if (wanted.isEmpty())
        return out;
    const auto matches = [&wanted](const StoreLibraryFamilyWeight *weight) {
        return wanted.contains(value(weight->infos(), kMaterial));
    };
    // Rows opened here follow their family, so the walk meets them next.
    for (size_t r = 0; r < m_rows.size(); ++r) {
        const Row row = m_rows[r];
        if (row.kind == Kind::Weight && matches(static_cast<const StoreLibraryFamilyWeight *>(row.item))) {
            out.append(createIndex(int(r), 0));
        } else if (row.kind == Kind::Family && !itemIsOpen(row.kind, row.item)) {
            const auto &weights = static_cast<const StoreLibraryFamily *>(row.item)->weights();
            if (std::any_of(weights.begin(), weights.end(), [&](const auto &w) { return matches(w.get()); }))
                setOpen(createIndex(int(r), 0), true);
        }
    }
    return out;
}
