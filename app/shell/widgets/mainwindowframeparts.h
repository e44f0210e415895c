#pragma once

// What the main window's files share: the keys its frames are saved under and the splits it
// makes. Only the window's own files include this.

#include <QString>

class ExtendedSplitView;
class QRect;
class QWidget;

namespace MainWindowFrameParts {

// A subview's frame as the split view saves it: "x, y, width, height, hidden, NO".
QString subviewFrameString(const QRect &rect, bool hidden);

constexpr int kStoreMenuTag = 600;

// A divider position saved under the split view's key (field 2 for side by side, 3 for one
// above the other), else an earlier version's "collapsed position ..." value; 0 when none.
int savedDividerPosition(const QString &key, const QString &oldKey, bool sideBySide);

// A list above a pane that shows and hides by a command: the split draws its own 10-point
// divider, and the list takes what the window gains.
ExtendedSplitView *makePaneSplit(const QString &name, QWidget *list, QWidget *pane);

} // namespace MainWindowFrameParts
