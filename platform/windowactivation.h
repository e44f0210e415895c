#pragma once

#include <QString>

// Brings another program's window to the front, as after the user answered for it in one of
// ours. On X11 (and for X11 programs under XWayland) the window manager is asked to activate
// the program's top-most window (_NET_ACTIVE_WINDOW), found by its process (_NET_WM_PID).
// Wayland lets no program raise another's window: a program that draws only there stays where
// it is.
namespace WindowActivation {

// The top-most window of the process, else of a running process of the same program; 0 when
// none is on the display.
quint64 windowOfProgram(qint64 pid, const QString &programPath = QString());
// Asks the window manager to make the window the active one; false without one that takes
// such requests.
bool activateWindow(quint64 window);

} // namespace WindowActivation
