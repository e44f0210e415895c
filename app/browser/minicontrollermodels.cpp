/*
 * Feeds two views: a proxy lays four fixed columns over the rows of a source list, and a
 * two-column tree shows the items a controller reports. The proxy keeps a source row's number and
 * internal pointer and finds values by column identifier, not by column position. The tree records
 * the controller's items in m_nodes, and the raw item address inside an index is a key into that
 * hash. After the items change, reload() has to run before new ones can get an index.
 */
#include "browser/minicontrollermodels.h"

#include "browser/librarycontroller.h"
#include "browser/minicontroller.h"
#include "browser/sourcescontroller.h"

#include <QGuiApplication>

// --- Font View ---

MiniFontListModel::MiniFontListModel(QObject *parent) : QIdentityProxyModel(parent) {}

// The position in this list is the proxy's column number: "status" is 0, "formatName" is 3.
// flags() relies on "status" staying first.
const QStringList &MiniFontListModel::columnIdentifiers()
{
    static const QStringList identifiers{QStringLiteral("status"), QStringLiteral("main"),
                                         QStringLiteral("formatNameShort"),
                                         QStringLiteral("formatName")};
    return identifiers;
}

void MiniFontListModel::setSourceModel(QAbstractItemModel *model)
{
    QIdentityProxyModel::setSourceModel(model);
    // The main window's column choice changes the source's columns, never ours.
    if (model)
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this] {
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        });
}

// The source decides whether the row exists, asked for its column 0. The proxy index then copies
// that index's internal pointer, from which mapToSource() rebuilds it.
QModelIndex MiniFontListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!sourceModel() || column < 0 || column >= columnCount() || row < 0)
        return {};
    const QModelIndex source = sourceModel()->index(row, 0, mapToSource(parent));
    return source.isValid() ? createIndex(row, column, source.internalPointer()) : QModelIndex();
}

// Drops the column: cell (5, 3) here leads to (5, 0) in the source, as do the other cells of the
// row. Use sourceCell() where the matching source column matters.
QModelIndex MiniFontListModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return {};
    return createSourceIndex(proxyIndex.row(), 0, proxyIndex.internalPointer());
}

QModelIndex MiniFontListModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const QString identifier =
        sourceModel()->headerData(sourceIndex.column(), Qt::Horizontal, LibraryController::IdentifierRole)
            .toString();
    // indexOf() gives -1 for a source column that has no counterpart here; raising it to 0 keeps
    // the row mapped instead of creating an invalid index.
    const int column = std::max<qsizetype>(0, columnIdentifiers().indexOf(identifier));
    return createIndex(sourceIndex.row(), int(column), sourceIndex.internalPointer());
}

int MiniFontListModel::columnCount(const QModelIndex &) const
{
    return int(columnIdentifiers().size());
}

// Searches the source's headers for the identifier and returns that cell of the same row. The
// result is invalid while the source has no such column, and setData() then refuses the edit.
QModelIndex MiniFontListModel::sourceCell(const QModelIndex &proxyIndex, const QString &identifier) const
{
    const QModelIndex first = mapToSource(proxyIndex);
    for (int column = 0; first.isValid() && column < sourceModel()->columnCount(first.parent()); ++column)
        if (sourceModel()->headerData(column, Qt::Horizontal, LibraryController::IdentifierRole)
            == identifier)
            return first.siblingAtColumn(column);
    return {};
}

QVariant MiniFontListModel::data(const QModelIndex &index, int role) const
{
    // Display and check values are asked by identifier through valueForColumn(), so the source has
    // to be a LibraryController; over another model the cells stay empty.
    auto *list = qobject_cast<LibraryController *>(sourceModel());
    if (!index.isValid() || !list)
        return {};
    const QString &identifier = columnIdentifiers().at(index.column());
    const QModelIndex source = mapToSource(index);
    switch (role) {
    case Qt::DisplayRole:
        if (identifier == QLatin1String("status"))
            return {};
        return list->valueForColumn(source, identifier);
    case Qt::CheckStateRole:
        if (identifier != QLatin1String("status"))
            return {};
        switch (list->valueForColumn(source, identifier).toInt()) {
        case 1:
            return Qt::Checked;
        case -1:
            return Qt::PartiallyChecked;
        default:
            return Qt::Unchecked;
        }
    case LibraryController::IdentifierRole:
        return identifier;
    default:
        return list->data(source, role);
    }
}

bool MiniFontListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !sourceModel())
        return false;
    const QModelIndex cell = sourceCell(index, columnIdentifiers().at(index.column()));
    if (!cell.isValid() || !sourceModel()->setData(cell, value, role))
        return false;
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}

QVariant MiniFontListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == LibraryController::IdentifierRole)
        return columnIdentifiers().at(section);
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}

Qt::ItemFlags MiniFontListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !sourceModel())
        return Qt::NoItemFlags;
    // The source's flags for column 0 count for the whole row. Editing is switched off, and column
    // 0, "status", gets a check box whatever the source says.
    Qt::ItemFlags flags = sourceModel()->flags(mapToSource(index)) & ~Qt::ItemIsEditable;
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// --- Set View ---

MiniSetModel::MiniSetModel(MiniController *controller, QObject *parent)
    : QAbstractItemModel(parent), m_controller(controller)
{
    connect(controller, &MiniController::reloadRequested, this, &MiniSetModel::reload);
    reload();
}

// Records the items below `item` depth first; null stands for the top level. `parent` is the raw
// address of the same item, kept so that parent() can climb without asking the controller.
void MiniSetModel::walk(const SourceItemPtr &item, const SourceItem *parent)
{
    const int count = m_controller->numberOfChildren(item);
    for (int row = 0; row < count; ++row) {
        const SourceItemPtr child = m_controller->child(item, row);
        // An item met a second time keeps its first place, and a cycle among the items can't make
        // the recursion endless.
        if (!child || m_nodes.contains(child.get()))
            continue;
        m_nodes.insert(child.get(), {child, parent, row});
        walk(child, child.get());
    }
}

void MiniSetModel::reload()
{
    // Indexes handed out earlier carry addresses from the old hash, so the refill has to lie
    // between the begin and the end of a reset.
    beginResetModel();
    m_nodes.clear();
    if (m_controller->showsSourceItemsInOutlineView())
        walk(nullptr, nullptr);
    endResetModel();
}

// The address in the index is looked up, not dereferenced: an index from before a reload gives
// null if its item is gone.
SourceItemPtr MiniSetModel::itemAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return m_nodes.value(static_cast<const SourceItem *>(index.internalPointer())).item;
}

QModelIndex MiniSetModel::indexForItem(const SourceItem *item, int column) const
{
    const auto it = m_nodes.constFind(item);
    if (it == m_nodes.cend())
        return {};
    return createIndex(it->row, column, const_cast<SourceItem *>(item));
}

QModelIndex MiniSetModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= 2)
        return {};
    const SourceItemPtr parentItem = itemAt(parent);
    // The root and an unknown parent both give a null parentItem; this test tells them apart.
    if (parent.isValid() && !parentItem)
        return {};
    if (row < 0 || row >= rowCount(parent))
        return {};
    // The child is asked from the controller again but has to be in m_nodes as well: an item added
    // since the last reload() gets an invalid index.
    const SourceItemPtr child = m_controller->child(parentItem, row);
    return child ? indexForItem(child.get(), column) : QModelIndex();
}

QModelIndex MiniSetModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const auto it = m_nodes.constFind(static_cast<const SourceItem *>(child.internalPointer()));
    if (it == m_nodes.cend() || !it->parent)
        return {};
    return indexForItem(it->parent, 0);
}

int MiniSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    if (parent.isValid()) {
        const SourceItemPtr item = itemAt(parent);
        return item ? m_controller->numberOfChildren(item) : 0;
    }
    return m_controller->showsSourceItemsInOutlineView() ? m_controller->numberOfChildren(nullptr) : 0;
}

int MiniSetModel::columnCount(const QModelIndex &) const { return 2; }

bool MiniSetModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return rowCount() > 0;
    return m_controller->isItemExpandable(itemAt(parent)) && rowCount(parent) > 0;
}

QVariant MiniSetModel::data(const QModelIndex &index, int role) const
{
    const SourceItemPtr item = itemAt(index);
    if (!item)
        return {};
    if (index.column() == StatusColumn) {
        if (role != Qt::CheckStateRole || !m_controller->checkboxVisible(item))
            return {};
        const QVariant status = m_controller->statusValue(item);
        if (status.typeId() == QMetaType::Bool)
            return status.toBool() ? Qt::Checked : Qt::Unchecked;
        const int state = status.toInt();
        return state == 1 ? Qt::Checked : state == -1 ? Qt::PartiallyChecked : Qt::Unchecked;
    }
    switch (role) {
    case Qt::DisplayRole:
        return item->title();
    case Qt::ToolTipRole: {
        const QString tip = m_controller->toolTip(item);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::SizeHintRole:
        return QSize(-1, m_controller->rowHeight(item));
    case SourcesController::ItemRole:
        return QVariant::fromValue(item);
    case SourcesController::TypeRole:
        return item->type();
    case BadgeRole:
        return m_controller->showsBadge(item) ? QVariant(item->numberOfFonts()) : QVariant();
    default:
        return {};
    }
}

// The value passed in is ignored. The click is handed to the controller together with the state of
// the Alt key, read from the keyboard at this moment because no event reaches the model.
bool MiniSetModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    const SourceItemPtr item = itemAt(index);
    if (!item || index.column() != StatusColumn || role != Qt::CheckStateRole
        || !m_controller->checkboxEnabled(item))
        return false;
    const bool option = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    emit checkboxClicked(index.siblingAtColumn(MainColumn));
    m_controller->toggleButtonCellState(item, option);
    return true;
}

Qt::ItemFlags MiniSetModel::flags(const QModelIndex &index) const
{
    const SourceItemPtr item = itemAt(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Checkable follows checkboxEnabled(), while data() shows the box by checkboxVisible(), so a
    // row can show a box that takes no click.
    if (index.column() == StatusColumn && m_controller->checkboxEnabled(item))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}
