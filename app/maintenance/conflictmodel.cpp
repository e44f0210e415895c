/*
 * Shows conflicts as a tree of nodes that is built level by level: groups or containers at the
 * top, containers or faces below. Every index carries a raw pointer to a node owned by the tree
 * under m_root, so data(), parent() and flags() read the node straight from the index. index() and
 * rowCount() fill a level through ensureChildren() on first use, and reload() drops the whole tree
 * inside a model reset. A click on a status cell must pass flags() before setData() hands it to
 * the controller (duplicates) or to FontController (other kinds). Built from a fixed list, the
 * model has no controller and its cells can't be checked.
 */
#include "maintenance/conflictmodel.h"

#include "activation/fontcontroller.h"
#include "additions/localization.h"
#include "library/font.h"
#include "library/fontconflictcollection.h"
#include "library/fontcontainer.h"
#include "maintenance/conflictcontroller.h"

// One row. ensureChildren() gives each node below the root just one of group, container or font,
// and the other methods pick their case by testing which one is set.
struct ConflictModel::Node
{
    std::shared_ptr<FontConflictCollection> group;
    FontContainerPtr container;
    FontPtr font;
    Node *parent = nullptr;
    // Position in the parent's children, kept so that parent() needs no search. It stays right
    // because children are only appended, never moved or removed one by one.
    int row = 0;
    // Tells a node that has no children from one whose children have not been asked for yet.
    bool built = false;
    std::vector<std::unique_ptr<Node>> children;

    // Takes ownership of the raw pointer. The row is read from the size before the append, so the
    // first child gets 0.
    Node *add(Node *child)
    {
        child->parent = this;
        child->row = int(children.size());
        children.emplace_back(child);
        return child;
    }
    // Counts the rows below without building them. A container with a single face gives 0, since
    // that face would only repeat its container; ensureChildren() applies the same test.
    qsizetype expectedChildren() const
    {
        if (group)
            return group->count();
        if (container && container->fonts().size() > 1)
            return container->fonts().size();
        return 0;
    }
};

ConflictModel::ConflictModel(ConflictController *controller, QObject *parent)
    : QAbstractItemModel(parent), m_controller(controller), m_root(new Node)
{
    connect(controller, &ConflictController::listChanged, this, &ConflictModel::reload);
}

ConflictModel::ConflictModel(const FontContainerList &containers, QObject *parent)
    : QAbstractItemModel(parent), m_fixed(containers), m_root(new Node)
{
}

// Defined here because destroying m_root needs the complete Node, which the header only declares.
ConflictModel::~ConflictModel() = default;

int ConflictModel::kind() const { return m_controller ? m_controller->viewType() : -1; }

// All node pointers held by older indexes die here, so the swap has to stay between the two reset
// calls. The new root is unbuilt, which makes the next rowCount() read the controller's list
// again.
void ConflictModel::reload()
{
    beginResetModel();
    m_root.reset(new Node);
    endResetModel();
}

// Can be const because it changes the nodes, not the model's own members. No row insertion is
// signalled: a view learns of the rows from rowCount(), which builds them before it answers.
void ConflictModel::ensureChildren(Node *node) const
{
    if (node->built)
        return;
    node->built = true;
    if (node == m_root.get()) {
        if (!m_controller) {
            for (const FontContainerPtr &container : m_fixed)
                node->add(new Node)->container = container;
        } else if (m_controller->isGroupKind()) {
            for (const auto &group : m_controller->groups())
                node->add(new Node)->group = group;
        } else {
            for (const FontContainerPtr &container : m_controller->containers())
                node->add(new Node)->container = container;
        }
        return;
    }
    if (node->group) {
        for (qsizetype i = 0; i < node->group->count(); ++i) {
            Node *child = node->add(new Node);
            // A group of multiple activated fonts lists faces, other groups list containers.
            if (node->group->conflictType() == FontConflictCollection::MultipleActivatedFonts)
                child->font = node->group->fontAtIndex(i);
            else
                child->container = node->group->containerAtIndex(i);
        }
    } else if (node->container && node->container->fonts().size() > 1) {
        for (const FontPtr &font : node->container->fonts())
            node->add(new Node)->font = font;
    }
}

ConflictModel::Node *ConflictModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index stands for the root, as is usual in Qt models.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex ConflictModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only cells of the first column have children, which rowCount() and hasChildren() respect
    // too.
    if (column < 0 || column >= ColumnCount || parent.column() > 0)
        return {};
    Node *node = nodeOf(parent);
    ensureChildren(node);
    if (row < 0 || row >= int(node->children.size()))
        return {};
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex ConflictModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    Node *parentNode = nodeOf(child)->parent;
    // Top-level rows hang off m_root, which has no index of its own, so their parent is the
    // invalid index.
    if (!parentNode || parentNode == m_root.get())
        return {};
    return createIndex(parentNode->row, 0, parentNode);
}

int ConflictModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    Node *node = nodeOf(parent);
    ensureChildren(node);
    return int(node->children.size());
}

int ConflictModel::columnCount(const QModelIndex &) const { return ColumnCount; }

bool ConflictModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return false;
    Node *node = nodeOf(parent);
    // Below the root the count alone decides, so drawing an expander does not build the level: a
    // container of 3 faces answers true, one with a single face false.
    return node == m_root.get() ? rowCount(parent) > 0 : node->expectedChildren() > 1;
}

QVariant ConflictModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    switch (section) {
    // The check boxes' column has no title to see, but one a screen reader says.
    case StatusColumn: return role == Qt::AccessibleTextRole ? localizedString("Status") : QString();
    case MainColumn: return localizedString("Name");
    case PsNameColumn: return localizedString("PostScript Name");
    case FormatColumn: return localizedString("Format");
    case VersionColumn: return localizedString("Version");
    case PathColumn: return localizedString("Path");
    }
    return {};
}

QVariant ConflictModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = nodeOf(index);
    const int column = index.column();
    if (role == IsGroupRole)
        return bool(node->group);
    // Containers directly below a duplicate group act as radio buttons, since the group keeps one
    // of them.
    if (role == IsRadioRole)
        return kind() == ConflictScan::Duplicates && node->container && node->parent
               && node->parent->group;
    if (role == PathRole)
        return node->container ? node->container->path() : node->font ? node->font->path() : QString();
    if (role == Qt::CheckStateRole && column == StatusColumn) {
        int state = 0;
        // The duplicate cases come first: there a check means marked or kept, while further down
        // it means active. A face in a duplicates list still shows its activity.
        if (kind() == ConflictScan::Duplicates && node->group)
            state = int(node->group->selectionState());
        else if (kind() == ConflictScan::Duplicates && node->container && node->parent->group)
            state = node->parent->group->selectedContainer() == node->container ? 1 : 0;
        else if (node->group)
            state = node->group->stateForContainerActivity();
        else if (node->container)
            state = node->container->stateForContainerActivity();
        else if (node->font)
            state = node->font->stateForContainerActivity();
        // 1 is checked, 0 unchecked, and any other value shows as partial.
        return state == 1 ? Qt::Checked : state == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
    }
    if (role == Qt::ToolTipRole && column == PathColumn)
        return data(index, PathRole);
    if (role != Qt::DisplayRole)
        return {};
    if (node->group) {
        return column == MainColumn
                   ? QStringLiteral("%1 (%2)").arg(node->group->title()).arg(node->group->count())
                   : QVariant(QString());
    }
    // Group rows have returned by now, so a node without a container is a face and its font is
    // read without a test.
    switch (column) {
    case MainColumn:
        return node->container ? node->container->main() : node->font->fullName();
    case PsNameColumn:
        if (node->font)
            return node->font->psName();
        // A container of several faces whose own value is empty shows "-".
        return node->container->psName().isEmpty() && node->container->fonts().size() > 1
                   ? QStringLiteral("-")
                   : node->container->psName();
    case FormatColumn:
        return node->container ? node->container->formatName() : node->font->formatName();
    case VersionColumn:
        return node->container ? node->container->version() : node->font->version();
    case PathColumn:
        return node->container ? node->container->infoPath() : node->font->path();
    }
    return {};
}

Qt::ItemFlags ConflictModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() != StatusColumn || !m_controller)
        return flags;
    const Node *node = nodeOf(index);
    switch (kind()) {
    case ConflictScan::MissingMainFile:
    case ConflictScan::ExpiredNimbrel:
        return flags;
    case ConflictScan::Duplicates:
        // The container to keep can be chosen only once its group is marked (state 1), and not if
        // the group holds nothing but system fonts. The group row itself stays checkable.
        if (node->container && node->parent->group
            && (node->parent->group->selectionState() != 1
                || node->parent->group->containsOnlySystemFonts()))
            return flags;
        return flags | Qt::ItemIsUserCheckable;
    default: {
        // The casts give both branches one pointer type, so the same question can be put to a
        // container or a face.
        const LibraryObject *object = node->container ? static_cast<const LibraryObject *>(node->container.get())
                                      : node->font    ? static_cast<const LibraryObject *>(node->font.get())
                                                      : nullptr;
        if (node->group || (object && object->canActivateOrDeactivateContainedFonts()))
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }
    }
}

bool ConflictModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Asking flags() again keeps a row that isn't checkable from being changed by a direct call.
    if (!m_controller || role != Qt::CheckStateRole || index.column() != StatusColumn
        || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    const Node *node = nodeOf(index);
    if (kind() == ConflictScan::Duplicates) {
        // The incoming value is not used for duplicates: a group toggles its mark and a container
        // becomes the kept one.
        if (node->group)
            m_controller->toggleGroupMark(node->group);
        else if (node->container && node->parent->group)
            m_controller->setKeptContainer(node->parent->group, node->container);
        return true;
    }
    ActivationObjectList objects;
    // A group is switched as a whole, face by face.
    if (node->group)
        for (const FontPtr &font : node->group->fonts())
            objects.append(ActivationObject(font));
    else if (node->container)
        objects.append(ActivationObject(node->container));
    else if (node->font)
        objects.append(ActivationObject(node->font));
    FontController &engine = FontController::sharedController();
    if (value.toInt() == Qt::Checked)
        engine.activateContainers(objects);
    else
        engine.deactivateContainers(objects);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// Gives null for a group row and for an invalid index, which leads to the root.
FontContainerPtr ConflictModel::containerAt(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    if (node->container)
        return node->container;
    return node->font ? node->font->container() : nullptr;
}

FontContainerList ConflictModel::containersForIndexes(const QModelIndexList &indexes) const
{
    FontContainerList result;
    for (const QModelIndex &index : indexes) {
        // A selected row brings one index per column; taking only the first counts it once.
        if (!index.isValid() || index.column() != 0)
            continue;
        const Node *node = nodeOf(index);
        const FontContainerList containers =
            node->group ? node->group->containers() : FontContainerList{containerAt(index)};
        for (const FontContainerPtr &container : containers)
            if (container && !result.contains(container))
                result.append(container);
    }
    return result;
}

// Looks at top-level rows only and builds them if no view has asked yet. Pass a real container:
// group rows hold a null one and would match null.
QModelIndex ConflictModel::indexOfContainer(const FontContainerPtr &container) const
{
    ensureChildren(m_root.get());
    for (const auto &child : m_root->children)
        if (child->container == container)
            return createIndex(child->row, 0, child.get());
    return {};
}
