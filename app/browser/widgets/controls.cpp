/*
 * A left press runs the provider's menu to its end, one pixel below the button, which stays drawn
 * down meanwhile; the menu is deleted afterwards.
 */
#include "browser/widgets/controls.h"

#include <QMenu>
#include <QMouseEvent>

VLPopUpButton::VLPopUpButton(QWidget *parent) : QPushButton(parent) {}

void VLPopUpButton::mousePressEvent(QMouseEvent *event)
{
    if (!m_provider || event->button() != Qt::LeftButton)
        return QPushButton::mousePressEvent(event);
    setDown(true);
    if (QMenu *menu = m_provider(this)) {
        menu->exec(mapToGlobal(QPoint(0, height() + 1)));
        menu->deleteLater();
    }
    setDown(false);
}
