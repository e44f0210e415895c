/*
 * Moves the stored scroll position by one step and wraps it at the end.
 */
#include "shell/aboutscroller.h"

bool AboutScroller::step(double distance, Qt::KeyboardModifiers modifiers)
{
    const double amount = modifiers.testFlag(Qt::ShiftModifier) ? 0.75 : 0.25;
    if (modifiers.testFlag(Qt::ControlModifier))
        return false;
    if (modifiers.testFlag(Qt::AltModifier)) {
        if (position - amount > 0)
            position -= amount;
        return false;
    }
    // Checked before moving and one point early: with distance 100, position 99 ends the roll.
    if (position + 1.0 >= distance) {
        position = 0;
        justEnded = true;
        return true;
    }
    position += amount;
    return false;
}
