/*
 * Turns a list of menu entries into a QMenu, recursing for submenus, and routes each choice to one
 * callback. fill() handles three kinds of entry besides separators: the label and rating entries,
 * which get a ready-made menu, entries with a submenu, and plain commands. The callback is copied
 * into every connection, and the menu being filled is the connection's context, so the caller's
 * function object need not outlive the call and the connections end with the menu.
 */
#include "browser/widgets/contextmenuwidgets.h"

#include "additions/widgets/menuadditions.h"

#include <QMenu>

namespace {

void fill(QMenu *menu, const MenuEntries &entries, const std::function<void(const QString &, int)> &chosen)
{
    for (const MenuEntry &entry : entries) {
        if (entry.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        const bool labels = entry.action == QLatin1String("labelColorMenu");
        if (labels || entry.action == QLatin1String("ratingStars")) {
            // Made without a target, since the choice is reported through `chosen` below; both
            // kinds differ only in the menu and the command name.
            QMenu *colors = labels ? labelColorMenuForTarget(nullptr, menu) : ratingStarsMenuForTarget(nullptr, menu);
            colors->setTitle(entry.title);
            for (QAction *color : colors->actions()) {
                if (color->isSeparator())
                    continue;
                const int tag = tagOfItem(color);
                color->setCheckable(true);
                // The entry's tag is the current colour or rating, so the item with the same tag
                // is the one checked.
                color->setChecked(tag == entry.tag);
                color->setProperty(kMenuEntryCommand, labels ? "changeLabelColorForSelection" : "setRatingForSelection");
                QObject::connect(color, &QAction::triggered, menu, [chosen, tag, labels] { chosen(labels ? QStringLiteral("changeLabelColorForSelection")
                                                                                      : QStringLiteral("setRatingForSelection"),
                                                                               tag); });
            }
            menu->addMenu(colors);
            continue;
        }
        QAction *action = nullptr;
        if (!entry.submenu.isEmpty()) {
            QMenu *sub = menu->addMenu(entry.title);
            fill(sub, entry.submenu, chosen);
            action = sub->menuAction();
        } else {
            action = addItemWithTitle(menu, entry.title, nullptr, nullptr, entry.tag);
            const QString name = entry.action;
            const int tag = entry.tag;
            QObject::connect(action, &QAction::triggered, menu, [chosen, name, tag] { chosen(name, tag); });
        }
        action->setObjectName(entry.action);
        // Only entries that run a command carry the property; one that opens a submenu does not.
        if (entry.submenu.isEmpty())
            action->setProperty(kMenuEntryCommand, entry.action);
        // An entry with neither an action name nor a submenu is disabled even if it is marked
        // enabled, as choosing it would do nothing.
        action->setEnabled(entry.enabled && (!entry.action.isEmpty() || !entry.submenu.isEmpty()));
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

} // namespace

QMenu *menuFromEntries(const MenuEntries &entries, const std::function<void(const QString &, int)> &chosen,
                       QWidget *parent)
{
    auto *menu = new QMenu(parent);
    fill(menu, entries, chosen);
    return menu;
}
