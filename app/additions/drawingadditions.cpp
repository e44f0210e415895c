/*
 * Builds the outlines, frames and small pictures that rows and cells show, and paints them with
 * QPainter. The two path functions share insetRect() and arcBox(), which turn a rectangle and a
 * radius into corner circles. Bundle pictures come in through namedImage(), and a null image from
 * there is passed on so that a missing picture draws nothing. Label dots are asked for by id, go
 * through the shared caches controller and are painted by labelDotForColor(). Nothing here keeps
 * state of its own.
 */
#include "additions/drawingadditions.h"

#include "additions/coloradditions.h"
#include "platform/paths.h"
#include "additions/privatecachescontroller.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Gives the rectangle that joins the centres of the four corner circles and writes the radius
// really used to `clipped`. The radius is held between 0 and half the smaller side: a rect of 100
// x 20 with radius 50 gets radius 10 and an inner rect of 80 x 0.
QRectF insetRect(const QRectF &rect, qreal radius, qreal *clipped)
{
    const qreal r = std::max<qreal>(0.0, std::min(radius, std::min(rect.width(), rect.height()) / 2));
    *clipped = r;
    return rect.adjusted(r, r, -r, -r);
}

// arcTo() takes the box around the whole circle, not its centre, so centre and radius are turned
// into a square here.
QRectF arcBox(qreal cx, qreal cy, qreal r)
{
    return QRectF(cx - r, cy - r, 2 * r, 2 * r);
}

// Box blur of the alpha channel, run twice for a softer edge.
QImage blurredAlpha(const QImage &source, int radius)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(size_t(w * h)), work(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha[size_t(y * w + x)] = qAlpha(image.pixel(x, y));
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Each pass averages along the rows into `work`, then along the columns back into
                // `alpha`. With radius 1 a lone pixel of 255 becomes 85 in three places of its
                // row, then 28 in nine places.
                int sum = 0, n = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int xx = x + k;
                    if (xx >= 0 && xx < w) { sum += alpha[size_t(y * w + xx)]; }
                    // Places outside the image count in the divisor but add nothing, so the edge
                    // fades as if transparent pixels lay around it: with radius 1 the first pixel
                    // of an opaque row gets 510 / 3 = 170. The radius must not be negative, or the
                    // divisor stays 0.
                    ++n;
                }
                work[size_t(y * w + x)] = sum / n;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0, n = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int yy = y + k;
                    if (yy >= 0 && yy < h) { sum += work[size_t(yy * w + x)]; }
                    ++n;
                }
                alpha[size_t(y * w + x)] = sum / n;
            }
    }
    QImage out(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.setPixel(x, y, qRgba(0, 0, 0, alpha[size_t(y * w + x)]));
    return out;
}

QImage paintedOver(const QImage &image, const QColor &fill)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // SourceAtop paints only where the image already has alpha and leaves that alpha as it is: a
    // half-transparent pixel filled with opaque red turns red and stays half transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(result.rect(), fill);
    return result;
}

} // namespace

QPainterPath bezierPathWithRoundedRectInRect(const QRectF &rect, qreal radius)
{
    qreal r = 0;
    const QRectF in = insetRect(rect, radius, &r);
    const qreal x = in.x(), y = in.y(), w = in.width(), h = in.height();
    QPainterPath path;
    // Starts at the left end of the top left corner and goes clockwise. Angles count
    // counter-clockwise from three o'clock, hence the sweeps of -90, and arcTo() itself draws the
    // straight side from the end of one arc to the start of the next.
    path.moveTo(x - r, y);
    path.arcTo(arcBox(x, y, r), 180, -90);
    path.arcTo(arcBox(x + w, y, r), 90, -90);
    path.arcTo(arcBox(x + w, y + h, r), 0, -90);
    path.arcTo(arcBox(x, y + h, r), 270, -90);
    path.closeSubpath();
    return path;
}

QPainterPath bezierPathWithLabelRectInRect(const QRectF &rect, qreal radius)
{
    qreal r = 0;
    const QRectF in = insetRect(rect, radius, &r);
    const qreal x = in.x(), y = in.y(), w = in.width(), h = in.height();
    QPainterPath path;
    path.moveTo(rect.topLeft());
    path.arcTo(arcBox(x + w, y, r), 90, -90);
    path.arcTo(arcBox(x + w, y + h, r), 0, -90);
    path.lineTo(rect.left(), rect.top() + rect.height());
    path.closeSubpath();
    return path;
}

void frameRect(QPainter &painter, const QRectF &rect)
{
    const int w = int(std::lround(rect.width()));
    const int h = int(std::lround(rect.height()));
    if (w <= 0 || h <= 0)
        return;
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.save();
    QPen pen = painter.pen();
    pen.setWidth(0);
    // A pen of width 0 is cosmetic: it stays one device pixel wide however the painter is scaled.
    painter.setPen(pen);
    painter.drawLine(QPoint(0, 0), QPoint(w - 1, 0));
    painter.drawLine(QPoint(0, h - 1), QPoint(w - 1, h - 1));
    // The side lines leave out the first and last row, which the lines above have painted already;
    // a translucent pen would otherwise darken the corners. A frame one or two pixels high has no
    // rows left for them.
    if (h > 2) {
        painter.drawLine(QPoint(0, 1), QPoint(0, h - 2));
        painter.drawLine(QPoint(w - 1, 1), QPoint(w - 1, h - 2));
    }
    painter.restore();
    // The hint was switched off before save(), so restore() brings back the switched-off state and
    // the caller's setting has to be put back separately.
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

QImage emptyImage()
{
    return QImage();
}

bool isEmpty(const QImage &image)
{
    return image.width() < 0.99 || image.height() < 0.99;
}

QRectF fullRect(const QImage &image)
{
    return QRectF(0, 0, image.width(), image.height());
}

QImage namedImage(const QString &name)
{
    QImage image(Paths::resourcePath(QStringLiteral("images/") + name + QStringLiteral(".png")));
    return image;
}

QString dragBadgeNameForValue(qint64 value)
{
    // The text is measured, not the number: 42 and -5 both have length 2, while -100 has length 4
    // and gets "DragBadge4". Longer texts all share the last name.
    const qsizetype length = QString::number(value).size();
    if (length <= 2)
        return QStringLiteral("DragBadge1-2");
    if (length == 3)
        return QStringLiteral("DragBadge3");
    if (length == 4)
        return QStringLiteral("DragBadge4");
    return QStringLiteral("DragBadge5");
}

QImage dragBadgeForValue(qint64 value)
{
    QImage badge = namedImage(dragBadgeNameForValue(value));
    if (badge.isNull())
        return badge;
    // Gives the painter a format with full colour and alpha, whatever the PNG was stored as; a
    // painter cannot draw on an indexed image.
    badge = badge.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString text = QString::number(value);
    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setPixelSize(11);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const qreal textHeight = QFontMetricsF(font).height();
    // Centred across the badge, its baseline band starting 6 points above the bottom.
    const QRectF band(0, badge.height() - 6 - textHeight, badge.width(), textHeight);
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, text);
    return badge;
}

QImage imageForLabelColorID(int labelColorID)
{
    if (labelColorID < 1 || labelColorID > 7)
        return QImage();
    const LabelColor color = colorForLabelColorID(labelColorID);
    if (!color.color().isValid())
        return QImage();
    return PrivateCachesController::sharedController()._labelImageForColor(color.color());
}

QImage labelDotForColor(const QColor &color)
{
    QImage disc(11, 11, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    {
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath oval;
        // The oval covers pixels 1 to 9 and so leaves a clear margin of one pixel in the 11 x 11
        // image for its smooth edge.
        oval.addEllipse(QRectF(1, 1, 9, 9));
        painter.setClipPath(oval);
        // Darker at the bottom, lighter at the top, as the gradient of the source list.
        QLinearGradient gradient(0, 11, 0, 0);
        gradient.setColorAt(0, blendedColor(color, 0.1, Qt::black));
        gradient.setColorAt(1, blendedColor(color, 0.5, Qt::white));
        painter.fillRect(QRectF(0, 0, 11, 11), gradient);
    }
    QImage dot(12, 12, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    QImage padded(12, 12, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter painter(&padded);
        painter.drawImage(0, 0, disc);
    }
    // Two passes of radius 1 spread the disc by two pixels, from column 9 to column 11, the last
    // one of the padded image. In the disc's own 11 x 11 image the shadow would be cut off at the
    // right and at the bottom.
    const QImage shadow = blurredAlpha(padded, 1);
    QPainter painter(&dot);
    painter.setOpacity(0.75);
    painter.drawImage(0, 0, shadow);
    painter.setOpacity(1.0);
    painter.drawImage(0, 0, disc);
    return dot;
}

QImage sourceItemImageForType(int sourceItemType)
{
    QString name;
    switch (sourceItemType) {
    case 6:
    case 122: name = QStringLiteral("smartGroup"); break;
    case 7: name = QStringLiteral("set"); break;
    case 8: name = QStringLiteral("folder"); break;
    case 21: name = QStringLiteral("collection"); break;
    case 31:
    case 32:
    case 33: name = QStringLiteral("Application Set"); break;
    case 120: name = QStringLiteral("serverSet"); break;
    case 121: name = QStringLiteral("serverFolder"); break;
    default: return QImage();
    }
    const QImage image = namedImage(name);
    if (image.isNull())
        return image;
    // An image that has the size already is returned untouched, so it is not softened by scaling.
    // Others are forced into the square even when that changes their proportions.
    return image.size() == QSize(16, 16)
               ? image
               : image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage changePngColor(const QImage &image, const QColor &color)
{
    if (isEmpty(image))
        return image;
    return paintedOver(image, color);
}

void drawAtPoint(QPainter &painter, const QImage &image, const QPointF &point, qreal fraction,
                 bool respectFlipped)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The fraction multiplies the opacity the painter already has: 0.5 on a painter at 0.5 draws
    // at 0.25. save() and restore() keep this from the caller.
    painter.setOpacity(painter.opacity() * fraction);
    QPointF topLeft = point;
    // With the flag the point is the bottom left corner: for an image 16 high, y = 40 becomes a
    // top edge at 24.
    if (respectFlipped)
        topLeft.ry() -= image.height();
    painter.drawImage(topLeft, image);
    painter.restore();
}
