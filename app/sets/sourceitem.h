/*
 * Declares the one interface through which the source list is walked, counted, questioned and
 * changed. A view pairs count() with itemAtIndex() to build its rows, while membership changes
 * enter at an upper item and each implementation decides which children receive them. Items are
 * shared through SourceItemPtr, whereas parent() and _serverItem() hand out plain pointers that
 * keep nothing alive.
 */
#pragma once

#include "library/librarytypes.h"
#include "sets/sourceitemtype.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class SourceItem;
// A declaration is enough for the pointer that _serverItem() returns. SpecialSet implements this
// interface, so its own header needs this one first.
class SpecialSet;
using SourceItemPtr = std::shared_ptr<SourceItem>;
using SourceItemList = QList<SourceItemPtr>;

// What every item of the source list answers, user-made (FontSet) or fixed (SpecialSet).
// Callers hold items through this interface and tell kinds apart by type().
class SourceItem : public std::enable_shared_from_this<SourceItem>
{
public:
    virtual ~SourceItem() = default;

    virtual QString title() const = 0;
    virtual int type() const = 0;
    // Name of the 16-point image; empty when the item has none.
    virtual QString image() const = 0;

    // Outline.
    virtual int count() const = 0;
    // Valid indexes run from 0 to count() - 1; SpecialSet answers null outside that range, so
    // callers test the result.
    virtual SourceItemPtr itemAtIndex(int index) const = 0;
    virtual bool isItemSelectable() const = 0;
    virtual bool isItemExpandable() const = 0;
    // The list is returned by value, so a caller can go through it while the item's own children
    // change.
    virtual SourceItemList subSets() const = 0;
    virtual SourceItem *parent() const = 0;
    virtual quint64 serialID() const = 0;
    virtual int numberOfParents() const = 0;

    // Contents and counts.
    virtual FontContainerList containers() const = 0;
    // Counts faces, while numberOfContainers() counts containers; a container can hold several
    // faces, so the two numbers differ.
    virtual qint64 numberOfFonts() const = 0;
    virtual qint64 numberOfContainers() const = 0;
    virtual int stateForContainerActivity() const = 0;
    virtual bool canActivateOrDeactivateContainedFonts() const = 0;

    // Attributes.
    virtual int labelColorID() const = 0;
    virtual void setLabelColorID(int labelColorID) = 0;
    virtual QString comment() const = 0;
    virtual bool sortDescending() const = 0;
    virtual void setSortDescending(bool descending) = 0;
    virtual QString selectedColumnIdentifier() const = 0;
    virtual void setSelectedColumnIdentifier(const QString &identifier) = 0;
    virtual double scrollerPosition() const = 0;
    virtual void setScrollerPosition(double position) = 0;
    virtual QVariantList selectedObjects() const = 0;
    virtual void setSelectedObjects(const QVariantList &objects) = 0;

    // Children and titles.
    virtual bool titleIsInUse(const QString &title) const = 0;
    virtual QString validatedTitle(const QString &title) const = 0;
    virtual void addSubSet(const SourceItemPtr &item) = 0;
    virtual void addSubSets(const SourceItemList &items) = 0;
    // Leaves the order alone, so a caller that adds many items sorts once afterwards with sort().
    virtual void addSubSetWithoutSorting(const SourceItemPtr &item) = 0;
    // The item is given as a plain pointer and SpecialSet matches it by address, not by title.
    virtual void removeFontSet(const SourceItem *item) = 0;

    // Membership changes, passed down the tree.
    virtual void removeContainer(const FontContainerPtr &container) = 0;
    virtual void removeContainers(const FontContainerList &containers) = 0;
    virtual void removeContainersWithoutModifyingDB(const FontContainerList &containers) = 0;
    virtual void removeContainersFromCollection(const FontContainerList &containers) = 0;
    virtual void replaceContainer(const FontContainerPtr &oldContainer,
                                  const FontContainerPtr &newContainer) = 0;

    // Membership questions.
    virtual bool setsContainContainer(const FontContainer *container,
                                      const SourceItem *ignoringSet) const = 0;
    virtual QStringList namesOfSetsContainigContainer(const FontContainer *container) const = 0;
    virtual QStringList namseOfSubSets() const = 0;

    // Tree tests and order.
    virtual bool isSubsetOf(const SourceItem *item) const = 0;
    virtual void sort() = 0;
    // Negative when this item goes before the other, positive when it goes after; the sorts in
    // SpecialSet test for a result below 0.
    virtual int compareSet(const SourceItem &other) const = 0;
    virtual int _orderValue() const = 0;

    // Servers.
    virtual bool hasWritePermissions() const = 0;
    virtual SpecialSet *_serverItem() const = 0;
    virtual void removeNonDownloadedContainersForOfflineUsage() = 0;

    // Works just for an item already owned by a shared_ptr. In a constructor, or on an item
    // created on the stack, shared_from_this() throws std::bad_weak_ptr.
    SourceItemPtr sharedItem() { return shared_from_this(); }
};
