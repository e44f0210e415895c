#include "additions/widgets/popupmenuaccess.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleObject>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace PopupMenuAccess {

namespace {

// The context menus shown now: open menus that no menu bar or menu leads to (those are
// reached through their parent's entries already).
QList<QMenu *> openContextMenus()
{
    QList<QMenu *> menus;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(window);
        if (!menu || !menu->isVisible())
            continue;
        bool reachable = false;
        for (QObject *owner : menu->menuAction()->associatedObjects())
            reachable = reachable || qobject_cast<QMenu *>(owner) || qobject_cast<QMenuBar *>(owner);
        if (!reachable)
            menus.append(menu);
    }
    return menus;
}

class AccessibleApplication : public QAccessibleApplication
{
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + int(openContextMenus().size());
    }

    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QMenu *> menus = openContextMenus();
        return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index - windows))
                                              : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int window = QAccessibleApplication::indexOfChild(child);
        if (window >= 0 || !child)
            return window;
        const qsizetype menu = openContextMenus().indexOf(qobject_cast<QMenu *>(child->object()));
        return menu < 0 ? -1 : QAccessibleApplication::childCount() + int(menu);
    }
};

QAccessibleInterface *accessibleApplication(const QString &, QObject *object)
{
    if (object && object == QCoreApplication::instance() && qobject_cast<QApplication *>(object))
        return new AccessibleApplication;
    return nullptr;
}

// Where a keyboard menu of the widget opens: a list's at its current row, in its viewport.
QPoint keyboardMenuPoint(QWidget *widget)
{
    const QRect cursor = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return cursor.isValid() && widget->rect().intersects(cursor) ? cursor.center() : widget->rect().center();
}

class KeyboardMenus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            return shiftF10(watched, static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::ContextMenu)
            return toCurrentRow(watched, static_cast<QContextMenuEvent *>(event));
        return false;
    }

private:
    static bool shiftF10(QObject *watched, QKeyEvent *key)
    {
        if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
            return false;
        QWidget *focus = QApplication::focusWidget();
        // In an open menu the key means nothing.
        if (!focus || watched != focus || QApplication::activePopupWidget() || !focus->isEnabled())
            return false;
        const QPoint at = keyboardMenuPoint(focus);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at), Qt::NoModifier);
        QApplication::sendEvent(focus, &menu);
        return true;
    }

    // A list asked from the keyboard (the menu key, Shift+F10) gets the menu of its current
    // row, as a click there would: its viewport receives it at that row.
    static bool toCurrentRow(QObject *watched, QContextMenuEvent *event)
    {
        auto *view = qobject_cast<QAbstractItemView *>(watched);
        if (!view || event->reason() != QContextMenuEvent::Keyboard || !view->currentIndex().isValid())
            return false;
        view->scrollTo(view->currentIndex());
        const QRect row = view->visualRect(view->currentIndex());
        const QPoint at(row.left() + qMin(20, row.width() / 2), row.center().y());
        QContextMenuEvent moved(QContextMenuEvent::Keyboard, at, view->viewport()->mapToGlobal(at),
                                event->modifiers());
        QApplication::sendEvent(view->viewport(), &moved);
        event->setAccepted(moved.isAccepted());
        return true;
    }
};

} // namespace

void install(QApplication &application)
{
    QAccessible::installFactory(accessibleApplication);
    // An interface of the application made before the factory came is made anew.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&application);
    if (made && !dynamic_cast<AccessibleApplication *>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessible::queryAccessibleInterface(&application);
    }
    application.installEventFilter(new KeyboardMenus(&application));
}

} // namespace PopupMenuAccess
