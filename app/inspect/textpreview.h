#pragma once

#include "print/textengine.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// The layout of a text preview in one face without the widget: a block of wrapped text
// with size, line pitch, kerning, tracking, alignment and features, or a waterfall of the
// text in a set of sizes, largest first, each line after its size label. Its height follows
// from the content and the visible width.
class TextPreviewLayout
{
public:
    TextPreviewLayout();

    void setFace(const TextEngine::FacePtr &face) { m_face = face; m_dirty = true; }
    const TextEngine::FacePtr &face() const { return m_face; }
    void setText(const QString &text) { m_text = text; m_dirty = true; }
    const QString &text() const { return m_text; }
    void setWaterfall(bool waterfall) { m_waterfall = waterfall; }
    bool isWaterfall() const { return m_waterfall; }
    // Sizes outside 3–500 points are dropped.
    void setWaterfallSizes(const QList<int> &sizes);
    const QList<int> &waterfallSizes() const { return m_sizes; }
    // Clamped to 1–1000 points.
    void setFontSize(double size);
    double fontSize() const { return m_fontSize; }
    // A fixed pitch in points, or a factor on the natural pitch; each clears the other (-1).
    void setLineHeight(double points) { m_lineHeight = points; m_lineHeightFactor = -1; }
    void setLineHeightFactor(double factor) { m_lineHeightFactor = factor; m_lineHeight = -1; }
    void setKerning(bool kerning) { m_kerning = kerning; m_dirty = true; }
    bool kerning() const { return m_kerning; }
    // Thousandths of the size.
    void setTracking(int tracking) { m_tracking = tracking; m_dirty = true; }
    // Tags 0, 1, 2: left, centre, right; others keep the flush in force. Ends justification.
    void setAlignment(int tag);
    // Justifies the block's lines to the width; the tag's flush places the last line of each
    // paragraph (tags as above).
    void setJustification(int tag);
    bool isJustified() const { return m_justified; }
    double flush() const { return m_flush; }
    // False when equal to the features in force (no relayout).
    bool setFeatures(const QList<TextEngine::FeatureSetting> &features);

    // The pitch of the block's lines.
    double linePitch() const;
    // The view's height for the visible size (width W, height H).
    double heightForVisibleSize(double width, double height);
    // Lines of the block at the width (after `heightForVisibleSize` or `draw`).
    int lineCount(double width);
    // Draws into bounds (y grows downwards): background, then the block or the waterfall;
    // without a face "Not Available".
    void draw(QPainter &painter, const QRectF &bounds, const QColor &textColor,
              const QColor &background);

    double labelAscender() const { return m_labelAscender; }
    double labelDescender() const { return m_labelDescender; }

private:
    TextEngine::ShapeOptions options(bool withFeatures) const;
    const TextEngine::TextLayout &blockLayout(double width);
    void drawJustifiedLine(QPainter &painter, const TextEngine::TextLayout &layout, const TextEngine::TextLine &line,
                           QPointF origin, double available, const TextEngine::DrawOptions &drawing) const;

    TextEngine::FacePtr m_face;
    QString m_text;
    bool m_waterfall = false;
    QList<int> m_sizes;
    double m_fontSize = 24;
    double m_lineHeight = -1;
    double m_lineHeightFactor = 1.0;
    bool m_kerning = false;
    int m_tracking = 0;
    double m_flush = 0;
    bool m_justified = false;
    QList<TextEngine::FeatureSetting> m_features;
    double m_labelAscender = 8;
    double m_labelDescender = 5;
    // The block's shaping and layout, kept until the text, face or settings change.
    bool m_dirty = true;
    TextEngine::ShapedText m_shaped;
    TextEngine::TextLayout m_layout;
    double m_layoutWidth = -1;
    double m_layoutSize = -1;
};
