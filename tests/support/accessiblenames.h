#pragma once

// The names a screen reader reads for the controls of a window, as the accessibility tree
// gives them.
#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace AccessibleNames {

// The controls below `node` a screen reader meets whose name a person cannot read: empty, a
// number alone, or with spaces before or after; `met` counts the controls met.
inline void collectUnnamed(QAccessibleInterface *node, QStringList *unnamed, int *met, int depth = 0)
{
    if (!node || depth > 40)
        return;
    static const QList<QAccessible::Role> controls{
        QAccessible::PushButton, QAccessible::CheckBox,  QAccessible::RadioButton, QAccessible::ColumnHeader,
        QAccessible::ComboBox,   QAccessible::SpinBox,   QAccessible::MenuItem,    QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::Slider, QAccessible::PageTab};
    const QAccessible::State state = node->state();
    if (controls.contains(node->role()) && !state.invisible && !state.offscreen) {
        ++*met;
        const QString name = node->text(QAccessible::Name).trimmed();
        bool number = false;
        name.toInt(&number);
        const bool separator = node->role() == QAccessible::MenuItem && node->text(QAccessible::Name).isEmpty()
                               && node->childCount() == 0 && !state.focusable;
        if ((name.isEmpty() && !separator) || number || node->text(QAccessible::Name) != node->text(QAccessible::Name).trimmed()) {
            // A part without an object of its own (a column title) is told by its view.
            QObject *object = node->object();
            for (QAccessibleInterface *up = node->parent(); !object && up; up = up->parent())
                object = up->object();
            QWidget *widget = qobject_cast<QWidget *>(object);
            unnamed->append(QStringLiteral("%1 \"%2\" (%3 %4 in %5)")
                                .arg(int(node->role()))
                                .arg(node->text(QAccessible::Name),
                                     object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
                                     object ? object->objectName() : QString(),
                                     widget ? QString::fromLatin1(widget->window()->metaObject()->className())
                                                  + u' ' + widget->window()->objectName()
                                            : QString()));
        }
    }
    for (int child = 0; child < node->childCount(); ++child)
        collectUnnamed(node->child(child), unnamed, met, depth + 1);
}

// The same for a whole window.
inline void collectUnnamed(QWidget *window, QStringList *unnamed, int *met)
{
    collectUnnamed(QAccessible::queryAccessibleInterface(window), unnamed, met);
}

} // namespace AccessibleNames
