#pragma once

class FontSet;

// While Typarium starts, full smart-set refreshes wait until the main window shows: the user
// sees the selected set's fonts first, and the other smart sets' counts fill in afterwards.
// Main thread only.
namespace SmartSetRefreshHold {
void hold();
// Runs the one full refresh, with the views, that was asked for while held.
void release();
bool isHeld();
// Evaluates one smart set now, held or not (the set shown first).
void refreshNow(FontSet &set);
}
