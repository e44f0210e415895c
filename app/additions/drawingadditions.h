#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// Shapes that list rows and cells draw, and the small images of the application.

// A closed rounded rectangle inside the rect; the radius is at most half the smaller side,
// so a large one gives a pill.
QPainterPath bezierPathWithRoundedRectInRect(const QRectF &rect, qreal radius);
// A tab: square left corners, rounded right corners.
QPainterPath bezierPathWithLabelRectInRect(const QRectF &rect, qreal radius);
// A one-pixel frame of the rect's size without anti-aliasing, always at the coordinate origin
// (callers translate the painter to the cell first).
void frameRect(QPainter &painter, const QRectF &rect);

QImage emptyImage();
// Width or height below 0.99.
bool isEmpty(const QImage &image);
QRectF fullRect(const QImage &image);
// A bundle image from resources/images/<name>.png; null when missing.
QImage namedImage(const QString &name);

// "DragBadge1-2", "DragBadge3", "DragBadge4" or "DragBadge5" by the length of the decimal text
// (a minus sign counts).
QString dragBadgeNameForValue(qint64 value);
// A copy of the badge with the number drawn on it in white bold; null when the image is
// missing.
QImage dragBadgeForValue(qint64 value);
// The cached 12 x 12 label dot of the id's colour for 1 to 7; null for other ids.
QImage imageForLabelColorID(int labelColorID);
// A 12 x 12 dot: a shaded disc of the colour with a soft dark shadow.
QImage labelDotForColor(const QColor &color);
// The 16 x 16 image of a source-list item type; null for other types.
QImage sourceItemImageForType(int sourceItemType);
// The image with its opaque pixels painted in the colour, keeping their alpha; the same image
// when it is empty.
QImage changePngColor(const QImage &image, const QColor &color);
// Draws the whole image at its own size with its top-left corner at the point (its bottom-left
// corner when the flag asks to honour a flipped, y-up context).
void drawAtPoint(QPainter &painter, const QImage &image, const QPointF &point, qreal fraction,
                 bool respectFlipped);
