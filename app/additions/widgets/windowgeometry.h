#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Every window that opens at a saved or a default frame goes through here, so that it opens
// whole on the screen it opens on: title bar and borders included, at any scale, also when
// the frame was saved at another scale or on a screen that is gone.
namespace WindowGeometry {

// The screen a frame opens on: the one under its centre, else that of `near` (the window it
// belongs to), else the primary screen.
QScreen *screenFor(const QRect &frame, const QWidget *near = nullptr);
// The title bar and borders the window manager puts around the window: as they are once the
// window is shown, else as the style draws them.
QMargins frameMargins(const QWidget *window);
// The inside area a window may fill on that screen.
QRect usableArea(const QWidget *window, const QRect &frame, const QWidget *near = nullptr);
// A minimum size larger than the usable area comes down to it.
void boundMinimumSize(QWidget *window, const QRect &area);
// Puts the window at `frame` (its inside, as geometry() gives it), fitted to its screen; an
// empty frame puts it at `size` (its own size when empty), centred on the screen of `near`.
void place(QWidget *window, const QRect &frame, const QSize &size = {}, const QWidget *near = nullptr);
// A window about to show that would not fit its screen is made to fit; one the window
// manager places keeps being placed by it.
void fitToScreen(QWidget *window);
// A dialog that lies partly off the screen of the window it belongs to is moved onto it (once
// it is placed, and again when it grows); the window manager goes on placing it.
void keepOnScreen(QWidget *dialog);
// From now on every window of the application is fitted as it shows, and dialogs kept on the
// screen of their window.
void installScreenFitting();
// The scale Qt draws the whole application at on top of the screens' own (QT_SCALE_FACTOR);
// 1 without one. Saved frames leave it out, so that a run at another scale reads them the same.
double applicationScale();
// A frame in the units it is saved in, and back.
QRect savedFromShown(const QRect &frame);
QRect shownFromSaved(const QRect &frame);

} // namespace WindowGeometry
