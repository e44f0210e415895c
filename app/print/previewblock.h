#pragma once

#include "print/textengine.h"

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QStringList>

class QPainter;

namespace TextEngine {

// What one face's preview block shows: the title, then the sample lines or a waterfall, or
// the picture a font server rendered. Plain values, so the block can be drawn on a worker
// thread into a QImage or a QPdfWriter.
struct PreviewBlock
{
    // Null: the face cannot be used; the lines are drawn dimmed in the system face and no
    // waterfall is drawn.
    FacePtr face;
    QString title;
    QStringList lines;
    bool waterfall = false;
    QList<int> waterfallSizes; // ascending
    int fontSize = 24;
    QColor color = Qt::black;
    bool kerning = true;
    bool trackingEnabled = false;
    int tracking = 0;
    QList<FeatureSetting> features;
    // A server's picture of a face that is not downloaded; drawn instead of the lines.
    QImage serverPicture;
    double labelWidth = 0;
    double labelAscender = 8;
    double labelDescender = 2;
};

// The title's metrics: the system face at the small size, in the disabled text colour.
constexpr double kTitlePixelSize = 11;
double titleWidth(const QString &title);
void drawTitle(QPainter &painter, const QString &title, QPointF topLeft, const QColor &color);

// Draws the block into a frame of `frame` size whose top is at `originY` (y grows downwards),
// the title in the 18-point band above it; with a null painter only measures. Answers the
// width the block needs.
double drawPreviewBlock(QPainter *painter, const PreviewBlock &block, QSizeF frame, double originY);

} // namespace TextEngine
