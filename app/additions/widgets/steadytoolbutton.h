#pragma once

#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolButton>

// A tool button that is not repainted when it takes the focus while its style draws it alike
// with and without it (a focus frame only after a keyboard focus change). A window takes its
// first focus when activated, just after its first frame, and that repaint of unchanged pixels
// would be the whole second frame. The focus is still told to accessibility by the
// application, not here.
class SteadyToolButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        // An exclusive button fixes its group's focus policy on focus.
        if (autoExclusive() || group() || !focusDrawsAlike()) {
            QToolButton::focusInEvent(event);
            return;
        }
        event->accept();
    }

private:
    bool focusDrawsAlike()
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        if (option.rect.isEmpty())
            return false;
        const qreal ratio = devicePixelRatio();
        const auto drawn = [&](bool focused) {
            QImage image((QSizeF(option.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QStyleOptionToolButton state = option;
            state.state.setFlag(QStyle::State_HasFocus, focused);
            QPainter painter(&image);
            style()->drawComplexControl(QStyle::CC_ToolButton, &state, &painter, this);
            return image;
        };
        return drawn(true) == drawn(false);
    }
};
