/*
 * Draws shaped text for the print modules and finds where a line must be cut. drawShaped paints
 * the face's own glyphs and leaves the missing ones to drawFallback, which shapes their characters
 * in the system face and calls drawShaped again. drawJustified builds a spread line from several
 * drawShaped calls. Ranges are glyph indexes with the end excluded; in drawFallback and
 * lineEndInside a negative end means up to the last glyph.
 */
#include "print/printlayoutparts.h"

#include <QPaintEngine>
#include <QRawFont>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>

using namespace TextEngine;

namespace PrintDrawing {

// A face without a loaded font counts as height 0, so callers that add up these heights give it no
// room.
double lineHeightWithLeading(const PrintFace &face, double size)
{
    return face.face ? face.face->metrics(size).lineHeightWithGap() : 0;
}

void drawShaped(QPainter &painter, const ShapedText &shaped, double size, QPointF baseline, int from, int to)
{
    if (!shaped.face() || shaped.isEmpty())
        return;
    bool drawn = false;
    // A PDF gets a glyph run with the registered raw font. If that font is invalid or the run is
    // empty, drawn stays false and drawGlyphs does the work.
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
        // Missing glyphs get no box, because drawFallback is there to fill their places.
        options.boxMissing = false;
        drawGlyphs(painter, shaped, size, baseline, options, from, to);
    }
    if (shaped.missingCount() > 0)
        drawFallback(painter, shaped, size, baseline, from, to);
}

void drawFallback(QPainter &painter, const ShapedText &shaped, double size, QPointF baseline, int from, int to)
{
    const FacePtr fallback = systemFace();
    // This also ends the recursion: the substitute is shaped in the system face, so characters
    // missing there too lead back here once and no further.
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
            // The smallest and largest cluster are tracked because clusters need not rise with the
            // glyphs, as in right-to-left text.
            first = std::min(first, glyphs.at(j).cluster);
            last = std::max(last, glyphs.at(j).cluster);
            width += glyphs.at(j).xAdvance * scale;
            ++j;
        }
        // The run's characters run up to the next cluster after it.
        uint32_t end = uint32_t(shaped.text().size());
        // If the run covers clusters 3 and 4 and the next one is 5, end becomes 5 and two
        // characters are shaped; with no later cluster the run reaches the end of the text.
        for (const ShapedGlyph &glyph : glyphs)
            if (glyph.cluster > last)
                end = std::min(end, glyph.cluster);
        const ShapedText substitute = shape(fallback, shaped.text().mid(first, end - first));
        if (substitute.missingCount() < substitute.glyphs().size()) {
            // The substitute's glyphs are wider or narrower than the face's; at the end of the
            // line they stay inside the room the line was fitted with.
            const int keep = j == to ? lineEndInside(substitute, size, width) : -1;
            painter.save();
            painter.setOpacity(painter.opacity() * 0.5);
            drawShaped(painter, substitute, size, QPointF(x, baseline.y()), 0, keep);
            painter.restore();
        }
        // The position advances by the face's own widths, not the substitute's, to stay in step
        // with the glyphs drawShaped has placed after the run.
        x += width;
        i = j;
    }
}

bool isHardBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}

// The break character may be counted in the line's length or stand just behind it, so both places
// are looked at. The last line of the layout counts as a paragraph end in any case.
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
    // Trailing spaces are left out; they would take a share of the extra room and the last word
    // would stop short of the right edge.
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

int lineEndInside(const ShapedText &shaped, double size, double width, int from, int to)
{
    const QList<ShapedGlyph> &glyphs = shaped.glyphs();
    if (to < 0 || to > glyphs.size())
        to = int(glyphs.size());
    from = std::clamp(from, 0, to);
    if (!shaped.face() || from == to)
        return from;
    const QString &text = shaped.text();
    const double scale = shaped.scale(size);
    const auto isSpace = [&](int glyph) {
        const uint32_t cluster = glyphs.at(glyph).cluster;
        return cluster < uint32_t(text.size()) && text.at(cluster).isSpace();
    };
    // Glyphs are kept while both their advances and their outlines end inside the width; a
    // glyph whose ink overhangs its advance (an italic f) counts with its ink.
    int fitting = from;
    double x = 0;
    double right = 0;
    for (int g = from; g < to; ++g) {
        const ShapedGlyph &glyph = glyphs.at(g);
        double end = x + glyph.xAdvance * scale;
        if (!glyph.missing && !isSpace(g)) {
            const QRectF ink = shaped.face()->glyphPath(glyph.glyph).boundingRect();
            if (!ink.isEmpty())
                end = std::max(end, x + (glyph.xOffset + ink.right()) * scale);
        }
        // Spaces move x but not right, so spaces at the end of a line may stand outside the width
        // without shortening it.
        if (!isSpace(g))
            right = std::max(right, end);
        if (right > width + 0.01)
            break;
        x += glyph.xAdvance * scale;
        fitting = g + 1;
    }
    if (fitting == to)
        return to;
    // The last break opportunity at or before the first glyph that does not fit.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    // Take "Hello big world" with one glyph per character and room up to "Hello big wo", so
    // fitting is 12. Ends 12 and 11 offer no break; at 10 a space comes before, and dropping that
    // space returns 9.
    for (int end = fitting; end > from; --end) {
        const int position = int(glyphs.at(end).cluster);
        if (position <= 0 || position > text.size() || !isSpace(end - 1)) {
            finder.setPosition(position);
            if (!finder.isAtBoundary() || !(finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity))
                continue;
        }
        int kept = end;
        while (kept > from && isSpace(kept - 1))
            --kept;
        if (kept > from)
            return kept;
    }
    // Without a usable break the word is cut after its last whole glyph. If even the first glyph
    // is too wide, this equals from and the range is empty.
    return fitting;
}

ShapeOptions noKerning()
{
    ShapeOptions options;
    options.kerning = false;
    return options;
}

} // namespace PrintDrawing
