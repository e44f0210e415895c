/*
 * Keeps a tree of titled nodes in which a child list exists only while there are children. Adding
 * and inserting, by title or by list, all end in insertItem, which creates the list on demand and
 * sets the parent link. Removing a single node ends in removeItemAtIndex, which drops the list
 * together with its last child. The node pointers handed out are plain ones and die with the node.
 */
#include "sets/observeritem.h"

#include <vector>

std::unique_ptr<ObserverItem> ObserverItem::itemWithTitle(const QString &title, int type)
{
    return std::make_unique<ObserverItem>(title, type);
}

ObserverItem::~ObserverItem() = default;

void ObserverItem::setTitle(const QString &title)
{
    if (!title.isNull())
        m_title = title;
}

int ObserverItem::numberOfItems() const
{
    return m_children ? int(m_children->size()) : -1;
}

ObserverItem *ObserverItem::itemAtIndex(int index) const
{
    if (!m_children || index < 0 || index >= int(m_children->size()))
        return nullptr;
    return (*m_children)[size_t(index)].get();
}

int ObserverItem::indexOfItem(const ObserverItem *item) const
{
    if (!m_children)
        return kNotFound;
    for (size_t i = 0; i < m_children->size(); ++i)
        if ((*m_children)[i].get() == item)
            return int(i);
    return kNotFound;
}

ObserverItem *ObserverItem::addItem(std::unique_ptr<ObserverItem> item)
{
    // Before the first child numberOfItems() is -1, so the position becomes 0; with three children
    // it is 3, the end.
    return insertItem(std::move(item), numberOfItems() < 0 ? 0 : numberOfItems());
}

ObserverItem *ObserverItem::insertItem(std::unique_ptr<ObserverItem> item, int index)
{
    if (!item)
        return nullptr;
    if (!m_children)
        m_children = std::make_unique<std::vector<std::unique_ptr<ObserverItem>>>();
    // An index out of range lands at the nearest end: with two children, 9 becomes 2 and -4
    // becomes 0.
    index = std::clamp(index, 0, int(m_children->size()));
    item->m_parent = this;
    // Taken before the move, which leaves item empty.
    ObserverItem *raw = item.get();
    m_children->insert(m_children->begin() + index, std::move(item));
    return raw;
}

void ObserverItem::insertItems(std::vector<std::unique_ptr<ObserverItem>> items, int index)
{
    if (index == kNotFound)
        index = 0;
    for (auto &item : items)
        insertItem(std::move(item), index++);
}

ObserverItem *ObserverItem::addItemWithTitle(const QString &title)
{
    return addItem(itemWithTitle(title, 2));
}

ObserverItem *ObserverItem::insertItemWithTitle(const QString &title, int index)
{
    return insertItem(itemWithTitle(title, 2), index);
}

void ObserverItem::removeItem(ObserverItem *item)
{
    const int index = indexOfItem(item);
    if (index != kNotFound)
        removeItemAtIndex(index);
}

void ObserverItem::removeItemAtIndex(int index)
{
    if (!m_children || index < 0 || index >= int(m_children->size()))
        return;
    m_children->erase(m_children->begin() + index);
    // Dropping the empty list makes numberOfItems() answer -1 again rather than 0.
    if (m_children->empty())
        m_children.reset();
}

void ObserverItem::removeFromParentItem()
{
    // The parent owns this node: nothing may touch it after the call.
    if (m_parent)
        m_parent->removeItem(this);
}

void ObserverItem::removeAllItems()
{
    m_children.reset();
}
