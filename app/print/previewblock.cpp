/*
 * Measures and paints one preview block with a single routine for both: without a painter,
 * drawPreviewBlock makes the same choices and only answers the width. Texts are shaped with
 * options taken from the block and placed by baselines counted upwards from the frame's bottom
 * edge. A block with no face falls back to the server's picture, or else to the system face drawn
 * dimmed. titleWidth and drawTitle both use the system face at kTitlePixelSize, so the measured
 * and the painted title agree.
 */
#include "print/previewblock.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace TextEngine {

namespace {

// Tracking wins over the kerning switch: with tracking on and not 0, kerning stays at its default
// even if the block turns it off. Features are passed on only when the block's own face is used,
// not the system face in its place.
ShapeOptions optionsFor(const PreviewBlock &block, bool withFeatures)
{
    ShapeOptions options;
    if (withFeatures)
        options.features = block.features;
    if (block.trackingEnabled && block.tracking != 0)
        options.tracking = block.tracking;
    else if (!block.kerning)
        options.kerning = false;
    return options;
}

} // namespace

double titleWidth(const QString &title)
{
    const FacePtr face = systemFace();
    return face ? shape(face, title).width(kTitlePixelSize) : 0;
}

void drawTitle(QPainter &painter, const QString &title, QPointF topLeft, const QColor &color)
{
    const FacePtr face = systemFace();
    if (!face)
        return;
    const ShapedText shaped = shape(face, title);
    DrawOptions options;
    options.color = color;
    drawGlyphs(painter, shaped, kTitlePixelSize,
               QPointF(topLeft.x(), topLeft.y() + face->metrics(kTitlePixelSize).ascent), options);
}

double drawPreviewBlock(QPainter *painter, const PreviewBlock &block, QSizeF frame, double originY)
{
    const double frameHeight = frame.height();
    const double title = titleWidth(block.title);
    if (painter)
        drawTitle(*painter, block.title, QPointF(4, originY - 16), QColor(128, 128, 128));
    if (!block.serverPicture.isNull() && !block.face) {
        const QSizeF size = block.serverPicture.deviceIndependentSize();
        if (painter) {
            painter->save();
            // The clip reaches 18 above the frame, over the title band, so a picture taller than
            // the frame can run into that band but not below the frame.
            painter->setClipRect(QRectF(0, originY - 18, frame.width(), frameHeight + 18));
            painter->drawImage(QPointF(0, originY + (frameHeight - size.height()) / 2),
                               block.serverPicture);
            painter->restore();
        }
        return std::max(title, size.width()) + 5;
    }
    const bool usable = block.face != nullptr;
    const FacePtr face = usable ? block.face : systemFace();
    if (!face)
        return title + 10;
    DrawOptions draw;
    draw.color = block.color;
    draw.dimmed = !usable;
    const ShapeOptions options = optionsFor(block, usable);
    const double bottom = originY + frameHeight;
    double textWidth = 0;
    if (block.waterfall && usable && !block.lines.isEmpty()) {
        const QString sample = block.lines.constFirst();
        const FacePtr labelFace = systemFace();
        // Smallest size at the bottom, each line above the last.
        double y = 5;
        // Measuring needs just the last size: the sizes ascend, so the largest line is the widest.
        const QList<int> sizes = painter ? block.waterfallSizes
                                         : (block.waterfallSizes.isEmpty()
                                                ? QList<int>{}
                                                : QList<int>{block.waterfallSizes.constLast()});
        const ShapedText shaped = shape(face, sample, options);
        for (const int size : sizes) {
            const FaceMetrics metrics = face->metrics(size);
            const double descent = std::max(block.labelDescender, metrics.descent);
            const double baseline = bottom - (y + descent);
            textWidth = std::max(textWidth, shaped.width(size));
            if (painter) {
                if (labelFace) {
                    const ShapedText label = shape(labelFace, QString::number(size));
                    DrawOptions labelDraw;
                    labelDraw.color = block.color;
                    drawGlyphs(*painter, label, 10,
                               QPointF(5 + block.labelWidth - label.width(10), baseline), labelDraw);
                }
                drawGlyphs(*painter, shaped, size, QPointF(block.labelWidth + 10, baseline), draw);
            }
            y += std::max(block.labelAscender + block.labelDescender - 2, metrics.lineHeight()) + 5;
        }
        // The sample starts at labelWidth + 10; with the 10 added on return, 5 remain free on its
        // right.
        textWidth += block.labelWidth + 5;
    } else {
        const FaceMetrics metrics = face->metrics(block.fontSize);
        const double lineHeight = metrics.lineHeight();
        const qsizetype count = block.lines.size();
        // The lines sit centred in the frame, the last one lowest.
        double y = (frameHeight - count * lineHeight) / 2 + metrics.descent;
        // With a frame height of 100, two lines of 30 and a descent of 6, y starts at 26: the last
        // line's baseline lies 26 above the bottom and the first one's 56.
        for (qsizetype i = count - 1; i >= 0; --i) {
            const ShapedText shaped = shape(face, block.lines.at(i), options);
            textWidth = std::max(textWidth, shaped.width(block.fontSize));
            if (painter)
                drawGlyphs(*painter, shaped, block.fontSize, QPointF(5, bottom - y), draw);
            y += lineHeight;
        }
    }
    return std::max(title, textWidth) + 10;
}

} // namespace TextEngine
