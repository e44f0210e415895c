/*
 * Builds menus whose items carry their tag and slot text as dynamic properties of the QAction. The
 * title helpers store the tag and pass the slot to setAction(), which records it and connects the
 * item to its target; the label and rating menus call them with the id or rating as the tag. Items
 * for the source list carry a pointer as their data instead and can nest.
 */
#include "additions/widgets/menuadditions.h"

#include "additions/drawingadditions.h"
#include "additions/stringadditions.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

namespace {

constexpr const char *kTagProperty = "tag";
constexpr const char *kActionProperty = "typariumAction";

// Without an action the item gets no property, and actionOfItem() returns an empty array. With an
// action but no target the text is recorded and nothing is connected. The string form of connect
// looks the slot up at run time, so a misspelt name compiles and only gives a warning then.
void setAction(QAction *item, const char *action, QObject *target)
{
    if (!action || !*action)
        return;
    item->setProperty(kActionProperty, QByteArray(action));
    if (target)
        QObject::connect(item, SIGNAL(triggered()), target, action);
}

} // namespace

int tagOfItem(const QAction *item)
{
    // A null item or one without a tag also gives 0, the same as an item tagged 0.
    return item ? item->property(kTagProperty).toInt() : 0;
}

QByteArray actionOfItem(const QAction *item)
{
    return item ? item->property(kActionProperty).toByteArray() : QByteArray();
}

QAction *addItemWithTitle(QMenu *menu, const QString &title, const char *action, bool enabled,
                          QObject *target, int tag)
{
    QAction *item = menu->addAction(title);
    item->setProperty(kTagProperty, tag);
    if (enabled)
        setAction(item, action, target);
    item->setEnabled(enabled);
    return item;
}

QAction *addItemWithTitle(QMenu *menu, const QString &title, const char *action, QObject *target,
                          int tag)
{
    return addItemWithTitle(menu, title, action, true, target, tag);
}

QMenu *addSubmenuWithTitle(QMenu *menu, const QString &title)
{
    // The submenu is a child of menu and is deleted with it. Its entry is the submenu's own
    // menuAction(), so the title is set there.
    QMenu *submenu = new QMenu(QString(), menu);
    QAction *item = menu->addMenu(submenu);
    item->setText(title);
    item->setEnabled(true);
    return submenu;
}

QAction *addItemFromSourceItem(QMenu *menu, SourceMenuItem *sourceItem, const char *action,
                               QObject *target)
{
    QAction *item = menu->addAction(sourceItem->title());
    // Only the pointer is kept, so the source item must live as long as the data is used. Readers
    // have to take it out as void * and cast it to SourceMenuItem *, the type it was stored from.
    item->setData(QVariant::fromValue(static_cast<void *>(sourceItem)));
    const QImage image = sourceItem->image();
    if (!image.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(image)));
    setAction(item, action, target);
    item->setEnabled(true);
    const int type = sourceItem->type();
    if (type == 8 || type == 121) {
        // Each level calls this function again with the same action and target, so the tree of
        // sub-items must not contain a cycle.
        const QList<SourceMenuItem *> children = sourceItem->subSets();
        if (!children.isEmpty()) {
            QMenu *submenu = new QMenu(QString(), menu);
            for (SourceMenuItem *child : children)
                addItemFromSourceItem(submenu, child, action, target);
            item->setMenu(submenu);
        }
    }
    return item;
}

QMenu *labelColorMenuForTarget(QObject *target, QWidget *parent)
{
    QMenu *menu = new QMenu(QStringLiteral("labelColorMenu"), parent);
    menu->setObjectName(QStringLiteral("labelColorMenu"));
    for (int id = 0; id <= 7; ++id) {
        QAction *item = addItemWithTitle(menu, colorNameForLabelColorID(id),
                                         target ? SLOT(changeLabelColorForSelection()) : nullptr,
                                         target, id);
        const QImage dot = imageForLabelColorID(id);
        if (!dot.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(dot)));
        // The separator shifts positions: the item with id 3 is the fifth entry of the menu, at
        // index 4. Find items by tag, not by index.
        if (id == 0)
            menu->addSeparator();
    }
    return menu;
}

QMenu *ratingStarsMenuForTarget(QObject *target, QWidget *parent)
{
    QMenu *menu = new QMenu(QStringLiteral("ratingStars"), parent);
    menu->setObjectName(QStringLiteral("ratingStars"));
    for (int rating = 0; rating <= 5; ++rating) {
        // The slot text is passed even without a target, unlike in the label menu, so
        // actionOfItem() then returns it although nothing is connected.
        addItemWithTitle(menu, stringWithNumberOfStars(rating), SLOT(setRatingForSelection()),
                         target, rating);
        if (rating == 0)
            menu->addSeparator();
    }
    return menu;
}

QAction *itemWithTitle(const QString &title, int tag, QObject *parent)
{
    QAction *item = new QAction(title, parent);
    item->setProperty(kTagProperty, tag);
    return item;
}

// Neither item may be null here, unlike in tagOfItem().
int compareTitle(const QAction *item, const QAction *other)
{
    return compareNumerically(item->text(), other->text());
}
