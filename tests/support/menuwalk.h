#pragma once

// Context menus of the running application as a user opens them: a right click on a view,
// the menu that pops up, and the entries it holds.
#include "waituntil.h"

#include "browser/widgets/contextmenuwidgets.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace MenuWalk {

// The entries that run something: the menu's own and its submenus', in order.
inline QList<QAction *> leaves(QMenu *menu)
{
    QList<QAction *> found;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu *submenu = action->menu())
            found << leaves(submenu);
        else
            found << action;
    }
    return found;
}

// The entry's place in the menu, as "Label > Red".
inline QString pathOf(QAction *entry)
{
    QString path = entry->text().remove(QLatin1Char('&'));
    for (QObject *parent = entry->parent(); parent; parent = parent->parent())
        if (auto *menu = qobject_cast<QMenu *>(parent); menu && !menu->title().isEmpty()
                                                        && qobject_cast<QMenu *>(menu->parent()))
            path = menu->title().remove(QLatin1Char('&')) + QStringLiteral(" > ") + path;
    return path;
}

inline QAction *entryAt(QMenu *menu, const QString &path)
{
    for (QAction *entry : leaves(menu))
        if (pathOf(entry) == path)
            return entry;
    return nullptr;
}

// The menu a right click at the viewport's point pops up, handed to `use` while it shows and
// closed after; false when no menu came.
inline bool withContextMenu(QWidget *viewport, const QPoint &at, const std::function<void(QMenu *)> &use,
                            int timeout = 1500)
{
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (shown || !menu || !menu->isVisible())
            return;
        shown = true;
        poll.stop();
        use(menu);
        if (menu && menu->isVisible())
            menu->close();
    });
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    waitUntil([&] { return shown; }, timeout);
    poll.stop();
    // A menu that came after the wait is not left open.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    return shown;
}

struct SignalPeek : QObject
{
    using QObject::isSignalConnected;
};

// Whether choosing the entry reaches a handler: the main window's answer for the entries of
// its menus, a receiver of the entry's signal for the rest.
inline bool reachesHandler(MainWindowFrame *frame, QMenu *menu, QAction *entry)
{
    QMenu *root = menu;
    while (auto *parent = qobject_cast<QMenu *>(root->parent()))
        root = parent;
    const QString command = entry->property(kMenuEntryCommand).toString();
    if (!command.isEmpty())
        return frame->handlesMenuEntry(root->objectName(), command);
    const auto connected = &SignalPeek::isSignalConnected;
    return (entry->*connected)(QMetaMethod::fromSignal(&QAction::triggered))
           || (static_cast<QObject *>(menu)->*connected)(QMetaMethod::fromSignal(&QMenu::triggered));
}

// The entries of the menu that reach no handler, as "menu: Label > Red (command)".
inline QStringList unhandled(MainWindowFrame *frame, QMenu *menu, const QString &where)
{
    QStringList loose;
    for (QAction *entry : leaves(menu)) {
        QMenu *owner = qobject_cast<QMenu *>(entry->parent());
        if (!reachesHandler(frame, owner ? owner : menu, entry))
            loose << QStringLiteral("%1: %2 (%3)").arg(where, pathOf(entry),
                                                       entry->property(kMenuEntryCommand).toString());
    }
    return loose;
}

} // namespace MenuWalk
