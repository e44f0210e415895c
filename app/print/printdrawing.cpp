#include "print/printlayoutparts.h"

#include <QPaintEngine>
#include <QRawFont>
#include <QPainter>

#include <algorithm>

using namespace TextEngine;

namespace PrintDrawing {

double lineHeightWithLeading(const PrintFace &face, double size)
{
    return face.face ? face.face->metrics(size).lineHeightWithGap() : 0;
}

void drawShaped(QPainter &painter, const ShapedText &shaped, double size, QPointF baseline, int from, int to)
{
    if (!shaped.face() || shaped.isEmpty())
        return;
    bool drawn = false;
    if (painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf) {
        QGlyphRun run = glyphRun(shaped, size, baseline, from, to);
        const QRawFont raw = registeredRawFont(shaped.face(), size);
        if (raw.isValid() && !run.glyphIndexes().isEmpty()) {
            run.setRawFont(raw);
            painter.save();
            painter.setPen(Qt::black);
            painter.drawGlyphRun(QPointF(0, 0), run);
            painter.restore();
            drawn = true;
        }
    }
    if (!drawn) {
        DrawOptions options;
        options.boxMissing = false;
        drawGlyphs(painter, shaped, size, baseline, options, from, to);
    }
    if (shaped.missingCount() > 0)
        drawFallback(painter, shaped, size, baseline, from, to);
}

void drawFallback(QPainter &painter, const ShapedText &shaped, double size, QPointF baseline, int from, int to)
{
    const FacePtr fallback = systemFace();
    if (!fallback || fallback == shaped.face())
        return;
    const QList<ShapedGlyph> &glyphs = shaped.glyphs();
    if (to < 0 || to > glyphs.size())
        to = int(glyphs.size());
    const double scale = shaped.scale(size);
    double x = baseline.x();
    for (int i = std::max(0, from); i < to;) {
        if (!glyphs.at(i).missing) {
            x += glyphs.at(i).xAdvance * scale;
            ++i;
            continue;
        }
        int j = i;
        uint32_t first = glyphs.at(i).cluster;
        uint32_t last = first;
        double width = 0;
        while (j < to && glyphs.at(j).missing) {
            first = std::min(first, glyphs.at(j).cluster);
            last = std::max(last, glyphs.at(j).cluster);
            width += glyphs.at(j).xAdvance * scale;
            ++j;
        }
        // The run's characters run up to the next cluster after it.
        uint32_t end = uint32_t(shaped.text().size());
        for (const ShapedGlyph &glyph : glyphs)
            if (glyph.cluster > last)
                end = std::min(end, glyph.cluster);
        const ShapedText substitute = shape(fallback, shaped.text().mid(first, end - first));
        if (substitute.missingCount() < substitute.glyphs().size()) {
            painter.save();
            painter.setOpacity(painter.opacity() * 0.5);
            drawShaped(painter, substitute, size, QPointF(x, baseline.y()));
            painter.restore();
        }
        x += width;
        i = j;
    }
}

bool isHardBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}

bool endsParagraph(const TextLayout &layout, int lineIndex)
{
    if (lineIndex + 1 >= layout.lines.size())
        return true;
    const QString &text = layout.shaped.text();
    const TextLine &line = layout.lines.at(lineIndex);
    const int end = line.textStart + line.textLength;
    return (end > 0 && end <= text.size() && isHardBreak(text.at(end - 1)))
           || (end < text.size() && isHardBreak(text.at(end)));
}

void drawJustified(QPainter &painter, const ShapedText &shaped, double size, double baseline,
                   const TextLine &line, double width)
{
    const QString &text = shaped.text();
    const QList<ShapedGlyph> &glyphs = shaped.glyphs();
    auto isSpace = [&](int glyph) {
        const uint32_t cluster = glyphs.at(glyph).cluster;
        return cluster < uint32_t(text.size()) && text.at(cluster).isSpace();
    };
    int end = line.endGlyph;
    while (end > line.firstGlyph && isSpace(end - 1))
        --end;
    QList<int> spaces;
    for (int g = line.firstGlyph; g < end; ++g)
        if (isSpace(g))
            spaces.append(g);
    const double extra = spaces.isEmpty() ? 0 : std::max(0.0, (width - shaped.width(line.firstGlyph, end, size)) / spaces.size());
    double x = 0;
    int start = line.firstGlyph;
    for (int space : std::as_const(spaces)) {
        drawShaped(painter, shaped, size, QPointF(x, baseline), start, space + 1);
        x += shaped.width(start, space + 1, size) + extra;
        start = space + 1;
    }
    drawShaped(painter, shaped, size, QPointF(x, baseline), start, end);
}

int glyphsFitting(const ShapedText &shaped, double size, double width)
{
    double x = 0;
    const double scale = shaped.scale(size);
    int count = 0;
    for (const ShapedGlyph &glyph : shaped.glyphs()) {
        x += glyph.xAdvance * scale;
        if (x > width + 0.01)
            break;
        ++count;
    }
    return count;
}

ShapeOptions noKerning()
{
    ShapeOptions options;
    options.kerning = false;
    return options;
}

} // namespace PrintDrawing
