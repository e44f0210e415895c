#pragma once

class QApplication;

// Context menus for users of the keyboard and of a screen reader. Shift+F10 opens the focused
// control's context menu as the menu key does, and a keyboard menu of a list opens at its
// current row, whichever key asked for it. A context menu that shows is a child of the
// application in the accessibility tree (the toolkit lists only its windows there), so that a
// screen reader walking the tree reaches its entries.
namespace PopupMenuAccess {

// Once, right after the application object is made.
void install(QApplication &application);

} // namespace PopupMenuAccess
