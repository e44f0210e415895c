#pragma once

#include <QFont>
#include <QEvent>
#include <QImage>
#include <QPersistentModelIndex>
#include <QSizeF>
#include <QString>

class QPainter;
class QRectF;
class QScrollArea;
class QStyleOptionViewItem;
class QWidget;

// What the cells of the lists share: the small system font and the focused-selection test.
namespace CellSupport {

// The system font at the small system size (11 of the regular 13).
QFont smallSystemFont(bool bold = false);
// The bold system font at a size in points (one point is one logical pixel here).
QFont boldSystemFont(qreal points);
// The row is selected in a focused list of the active window.
bool isFocusedSelection(const QStyleOptionViewItem &option);
bool isSelected(const QStyleOptionViewItem &option);
// A row icon by name: the bundled image, else the theme's, else a drawn fallback for fonts;
// kept once made.
QImage rowIcon(const QString &name);
// An image's size in points (device pixels over its ratio); empty for a null image.
QSizeF logicalSize(const QImage &image);

// The store-link arrow: white on the focused selection, darker while pressed.
void drawLinkArrow(QPainter &painter, const QRectF &rect, bool white, bool down);

// One line of text in the painter's font and pen, elided at the right to the rect's width
// and aligned in it. The elided line's layout is kept for the next paint of the same text in
// the same font and width: rows drawn again lay nothing out again.
void drawElidedLine(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &text);

// A page with letters on it: the font picture of rows and drags.
void drawFontPage(QPainter &painter, const QRectF &page, const QString &letters, int pixelSize);

// The press, drag and release of a store-link arrow: pressed while the mouse is inside it.
struct LinkTracking {
    QPersistentModelIndex tracked;
    bool pressed = false;
    bool isPressed(const QModelIndex &index) const { return pressed && tracked == index; }
    // Follows a mouse event on the tracked row: whether it was the link's, and whether it
    // ended a click on the arrow. The row is redrawn.
    struct Result {
        bool handled = false;
        bool clicked = false;
    };
    Result follow(QEvent::Type type, const QModelIndex &index, bool inside, const QStyleOptionViewItem &option);
};

} // namespace CellSupport
