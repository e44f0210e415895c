/*
 * Declares a tree node linked both ways: unique pointers lead down to the children and a plain
 * pointer leads up to the parent. Insertion sets the upward link, and deleting a node deletes its
 * whole subtree. Lookups by index or by item answer null or kNotFound when nothing fits.
 */
#pragma once

#include <QList>
#include <QString>

#include <memory>

// A generic titled tree node. It owns its children; the parent link is not owned.
class ObserverItem
{
public:
    static constexpr int kNotFound = -1;

    static std::unique_ptr<ObserverItem> itemWithTitle(const QString &title, int type);
    ObserverItem() = default;
    ObserverItem(const QString &title, int type) : m_title(title), m_type(type) {}
    ~ObserverItem();
    ObserverItem(const ObserverItem &) = delete;
    ObserverItem &operator=(const ObserverItem &) = delete;

    const QString &title() const { return m_title; }
    // A null title is ignored.
    void setTitle(const QString &title);
    int type() const { return m_type; }
    ObserverItem *parentItem() const { return m_parent; }
    // Sets the upward link alone. No child list changes, so insertItem is what places a node in
    // the tree.
    void setParentItem(ObserverItem *parent) { m_parent = parent; }

    // -1 while there is no child list.
    int numberOfItems() const;
    ObserverItem *itemAtIndex(int index) const;
    int indexOfItem(const ObserverItem *item) const;

    ObserverItem *addItem(std::unique_ptr<ObserverItem> item);
    ObserverItem *insertItem(std::unique_ptr<ObserverItem> item, int index);
    void insertItems(std::vector<std::unique_ptr<ObserverItem>> items, int index);
    ObserverItem *addItemWithTitle(const QString &title);
    ObserverItem *insertItemWithTitle(const QString &title, int index);

    void removeItem(ObserverItem *item);
    void removeItemAtIndex(int index);
    void removeFromParentItem();
    void removeAllItems();

private:
    QString m_title = QStringLiteral("");
    int m_type = 0;
    ObserverItem *m_parent = nullptr;
    // Null while there are no children, which numberOfItems() reports as -1.
    std::unique_ptr<std::vector<std::unique_ptr<ObserverItem>>> m_children;
};
