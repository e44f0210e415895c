#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <optional>

class QPainter;

// A drawing kept as the pixels it found and the pixels it left: where the same drawing lands
// on the same pixels again, the pixels it left are copied in its place.
namespace KeptPixels {

// Where a drawing clipped to a rectangle lands in the image its painter draws into: the
// rectangle in device pixels, and the part of it the painter's clips let through, from the
// rectangle's corner.
struct Place
{
    QRect pixels;
    QRegion open;
};

// Only where the painter draws straight into the image's pixels at whole-pixel places, so that
// what a drawing clipped to rect leaves inside its clips is all it draws and does not depend on
// its place.
std::optional<Place> placeOf(QPainter *painter, const QRect &rect);

// The image the painter of placeOf() draws into.
QImage &imageOf(QPainter *painter);

struct Drawing
{
    QImage before;
    QImage after;
    QRegion open;

    qsizetype bytes() const { return before.sizeInBytes() + after.sizeInBytes(); }
    // Copies the pixels the drawing left where it finds, under the same clips, the pixels it
    // found, and says so.
    bool putIfSame(QImage &image, const Place &place) const;
    // Runs draw, keeping the pixels it may change (those of place the clips let through)
    // before and after it: a repaint of a small part copies that part.
    template<typename Draw>
    static Drawing keep(QImage &image, const Place &place, Draw draw)
    {
        Drawing drawing;
        drawing.open = place.open;
        const QRect kept = place.open.boundingRect().translated(place.pixels.topLeft());
        drawing.before = image.copy(kept);
        draw();
        drawing.after = image.copy(kept);
        return drawing;
    }
};

} // namespace KeptPixels
