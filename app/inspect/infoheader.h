#pragma once

#include "additions/coloradditions.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

class Font;
class FontBaseContainer;
class SourceItem;

// What the information pane's header shows and where it draws it. Rectangles are in the
// header's own coordinates, y growing downwards.
namespace InfoHeader {

enum class Label { None, One, Several };

struct Content
{
    QString imageName;       // the item's image by name; empty for none
    int sourceItemType = -1; // a source-list item's type, whose own image comes first
    LabelColor label;
    QString text;
    bool hasImage() const { return !imageName.isEmpty() || sourceItemType >= 0; }
};

Content forFont(const Font &font);
// A file shown as a group: several different labels of its faces make the mixed marker.
Content forFile(const FontBaseContainer &file);
Content forSourceItem(const SourceItem &item);
Content forMultipleSelection();

Label labelKind(const LabelColor &label);
// The band: a gradient of the colour for one label, else plain white (invalid colours).
QColor bandTopColor(const LabelColor &label);
QColor bandBottomColor(const LabelColor &label);
// The one-point line along the bottom edge.
QColor baseLineColor(const LabelColor &label);

// Room the eight-dot mark of several labels takes from the title.
constexpr qreal kSeveralMarkWidth = 32;
// The title's rectangle for a header of this size, an image of this size (empty for none)
// and a line of this height.
QRectF textRect(QSizeF bounds, QSizeF image, qreal textHeight, bool severalMark);
// Where the image goes.
QPointF imageOrigin(QSizeF bounds, QSizeF image);
// The dot of a label (1 to 8) of the several-labels mark: labels 1 to 4 above, 5 to 8 below.
QRectF dotRect(int label, QSizeF bounds);

} // namespace InfoHeader
