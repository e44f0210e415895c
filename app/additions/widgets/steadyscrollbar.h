#pragma once

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <optional>

// A scroll bar that is not repainted when its value changes but it would be drawn alike: over
// a long list one row is a fraction of a pixel of the track, and each arrow key that scrolls
// the list by a row would redraw the whole bar, its gradients and lines, for the same pixels.
// The value's change is still told to accessibility and to the scroll area.
class SteadyScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        // What the screen shows, or is about to show, is the state of the last change drawn;
        // a dragged thumb off tracking moves on its own.
        const State state = drawnState();
        if (change == SliderValueChange && m_drawn && *m_drawn == state && hasTracking() && !isSliderDown()
            && !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
            return;
        QScrollBar::sliderChange(change);
        m_drawn = state;
    }

private:
    // What the style draws from the value: where the thumb is, and whether either end is
    // reached (the arrows of a bar at its end may be drawn disabled).
    struct State
    {
        QRect bar;
        QRect thumb;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const State &other) const
        {
            return bar == other.bar && thumb == other.thumb && atMinimum == other.atMinimum
                   && atMaximum == other.atMaximum;
        }
    };
    State drawnState() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {rect(), style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                option.sliderPosition <= option.minimum, option.sliderPosition >= option.maximum};
    }

    std::optional<State> m_drawn;
};
