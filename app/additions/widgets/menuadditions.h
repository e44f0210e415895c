#pragma once

#include <QImage>
#include <QList>
#include <QString>

class QAction;
class QMenu;
class QObject;

// Menus the windows share. An item's action is a slot of its target, given as SLOT(...); the
// slot reads the item's tag from sender(). Tags live in the action's "tag" property.

int tagOfItem(const QAction *item);
// The SLOT(...) text of the item, empty when it has none.
QByteArray actionOfItem(const QAction *item);

// Appends an item with the title, action, target and tag. A disabled item gets no action, so
// that nothing enables it again.
QAction *addItemWithTitle(QMenu *menu, const QString &title, const char *action, bool enabled,
                          QObject *target, int tag);
QAction *addItemWithTitle(QMenu *menu, const QString &title, const char *action, QObject *target,
                          int tag = 0);
// Appends an enabled item with the title and a new submenu (Qt names a submenu by its item)
// and returns the submenu.
QMenu *addSubmenuWithTitle(QMenu *menu, const QString &title);

// What addItemFromSourceItem needs of a set, folder or smart set of the source list.
class SourceMenuItem
{
public:
    virtual ~SourceMenuItem() = default;
    virtual QString title() const = 0;
    virtual QImage image() const = 0;
    virtual int type() const = 0;
    virtual QList<SourceMenuItem *> subSets() const = 0;
};
// Appends an item for the source item (its pointer as the item's data); folders (8) and server
// folders (121) get a submenu of their sub-items, nested to any depth, unless they are empty.
QAction *addItemFromSourceItem(QMenu *menu, SourceMenuItem *sourceItem, const char *action,
                               QObject *target);

// "labelColorMenu": no label, a separator, then the seven colours with tags 1 to 7; the action
// changeLabelColorForSelection() only when there is a target.
QMenu *labelColorMenuForTarget(QObject *target, QWidget *parent = nullptr);
// "ratingStars": no rating, a separator, then one to five stars; action setRatingForSelection().
QMenu *ratingStarsMenuForTarget(QObject *target, QWidget *parent = nullptr);

// A new item with the title and tag and no action.
QAction *itemWithTitle(const QString &title, int tag, QObject *parent = nullptr);
// Orders two items by title as the sorted lists of the application do.
int compareTitle(const QAction *item, const QAction *other);
