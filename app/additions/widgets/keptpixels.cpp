/*
 * Repeats a drawing by copying pixels instead of running it again. placeOf() comes first: it
 * accepts a painter only if its device is a QImage of a suitable depth and transform, which is
 * what lets imageOf() cast that device. Drawing::keep() stores the pixels before and after a
 * drawing, and putIfSame() later compares the image with the first set and, on a full match,
 * writes the second.
 */
#include "additions/widgets/keptpixels.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace KeptPixels {

std::optional<Place> placeOf(QPainter *painter, const QRect &rect)
{
    if (!painter || rect.isEmpty() || !painter->isActive() || painter->opacity() != 1
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return std::nullopt;
    const auto *image = static_cast<const QImage *>(engine->paintDevice());
    // Pixels are compared and copied a whole byte or more at a time.
    if (image->depth() < 8 || image->depth() % 8 != 0)
        return std::nullopt;
    const QTransform device = painter->deviceTransform();
    const qreal ratio = device.m11();
    // At ratio 2 with an offset of (10, 4), a rect at (3, 5) sized 20 x 10 becomes pixels at (16,
    // 14) sized 40 x 20. A ratio of 1.5 is refused, since edges could fall between pixels.
    if (device.type() > QTransform::TxScale || ratio < 1 || ratio != std::round(ratio) || device.m22() != ratio
        || device.dx() != std::round(device.dx()) || device.dy() != std::round(device.dy()))
        return std::nullopt;
    Place place{device.mapRect(QRectF(rect)).toRect(), {}};
    if (!image->rect().contains(place.pixels))
        return std::nullopt;
    QRegion open(place.pixels);
    if (painter->hasClipping())
        open &= device.map(painter->clipRegion());
    // An empty system clip means that there is none, so intersecting with it would wrongly close
    // the whole place.
    if (const QRegion system = engine->systemClip(); !system.isEmpty())
        open &= system;
    if (open.isEmpty())
        return std::nullopt;
    // Kept relative to the corner, so that equal clips compare equal in putIfSame() wherever the
    // rectangle lies.
    place.open = open.translated(-place.pixels.topLeft());
    return place;
}

QImage &imageOf(QPainter *painter)
{
    return *static_cast<QImage *>(painter->paintEngine()->paintDevice());
}

bool Drawing::putIfSame(QImage &image, const Place &place) const
{
    // Equal formats also mean equal pixel sizes, so one bytesPerPixel serves all three images.
    if (open != place.open || before.format() != image.format() || after.format() != image.format())
        return false;
    // The kept pixels start at the corner of the open part.
    const QPoint corner = open.boundingRect().topLeft();
    const int bytesPerPixel = image.depth() / 8;
    const auto imageRow = [&](const QRect &piece, int y) {
        return qsizetype(place.pixels.left() + piece.left()) * bytesPerPixel
               + qsizetype(place.pixels.top() + y) * image.bytesPerLine();
    };
    const auto keptRow = [&](const QRect &piece, int y) {
        return qsizetype(piece.left() - corner.x()) * bytesPerPixel + qsizetype(y - corner.y()) * before.bytesPerLine();
    };
    for (const QRect &piece : open) {
        const size_t bytes = size_t(piece.width() * bytesPerPixel);
        for (int y = piece.top(); y <= piece.bottom(); ++y)
            if (std::memcmp(image.constBits() + imageRow(piece, y), before.constBits() + keptRow(piece, y), bytes) != 0)
                return false;
    }
    // Writing starts only after every piece has matched, so a false result leaves the image as it
    // was.
    for (const QRect &piece : open) {
        const size_t bytes = size_t(piece.width() * bytesPerPixel);
        for (int y = piece.top(); y <= piece.bottom(); ++y)
            std::memcpy(image.bits() + imageRow(piece, y), after.constBits() + keptRow(piece, y), bytes);
    }
    return true;
}

} // namespace KeptPixels
