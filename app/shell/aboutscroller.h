#pragma once

#include <Qt>

// The credits roll of the about window, one step at a time (every 10 ms): forward a quarter
// point, three times as fast with Shift; Option (Alt) rolls back, never above the top;
// Control pauses. At the end the roll rests, then starts again from the top.
struct AboutScroller
{
    double position = 0;
    bool justEnded = false;

    // One step over a text that can scroll `distance` points. True when the end was reached:
    // the position is back at 0 and the caller pauses before the next roll.
    bool step(double distance, Qt::KeyboardModifiers modifiers);
};
