#pragma once

#include <QAbstractItemView>
#include <QEvent>
#include <QPalette>

// An item view that does not repaint its rows when its window is activated or deactivated
// while the palette draws both states alike. Item views repaint on every activation so that
// the selection takes the inactive colours; a window opening is activated just after its
// first frame, and that repaint of unchanged pixels is the whole second frame.
template <class View>
class SteadyItemView : public View
{
public:
    using View::View;

protected:
    bool viewportEvent(QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::WindowActivate || type == QEvent::WindowDeactivate)
            && this->palette().isEqual(QPalette::Active, QPalette::Inactive))
            return QAbstractScrollArea::viewportEvent(event);
        return View::viewportEvent(event);
    }
};
