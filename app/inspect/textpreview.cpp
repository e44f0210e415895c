/*
 * Setters only record values; the work happens when a height, a line count or a drawing is asked
 * for. In block mode the text is shaped once, wrapped to the width in `blockLayout`, and that
 * cached result serves both measuring and painting. In waterfall mode nothing is cached: the first
 * line of the text is shaped on each draw and painted in every size. The margins and line advances
 * used for the height are repeated in `draw`, so the two have to change together or the content
 * gets cut off.
 */
#include "inspect/textpreview.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

TextPreviewLayout::TextPreviewLayout()
{
    // Labels are drawn at size 10, so their metrics are taken at that size; the 3 added to the
    // descent is the gap between rows. Without a system face the member defaults stay in force.
    if (const TextEngine::FacePtr system = TextEngine::systemFace()) {
        const TextEngine::FaceMetrics metrics = system->metrics(10);
        m_labelAscender = metrics.ascent;
        m_labelDescender = metrics.descent + 3;
    }
}

// Leaves the sizes ascending and free of duplicates, so {24, 2, 12, 24} becomes {12, 24}. `draw`
// relies on that order: it walks from the back and takes the last entry as the largest.
void TextPreviewLayout::setWaterfallSizes(const QList<int> &sizes)
{
    m_sizes.clear();
    for (const int size : sizes)
        if (size >= 3 && size <= 500 && !m_sizes.contains(size))
            m_sizes.append(size);
    std::sort(m_sizes.begin(), m_sizes.end());
}

void TextPreviewLayout::setFontSize(double size)
{
    // NaN would pass through the clamp unchanged, so anything that isn't finite becomes 12;
    // infinity therefore gives 12 too, not 1000. Shaping stays valid, since `blockLayout` compares
    // the size itself.
    m_fontSize = std::isfinite(size) ? std::clamp(size, 1.0, 1000.0) : 12.0;
}

void TextPreviewLayout::setJustification(int tag)
{
    // `setAlignment` clears the justified flag, so it has to run before the flag is set.
    setAlignment(tag);
    m_justified = true;
}

void TextPreviewLayout::setAlignment(int tag)
{
    // The flush is the share of a line's free space put before it: with 100 points free, 0.5
    // shifts the line by 50.
    m_justified = false;
    if (tag == 0)
        m_flush = 0;
    else if (tag == 1)
        m_flush = 0.5;
    else if (tag == 2)
        m_flush = 1.0;
}

bool TextPreviewLayout::setFeatures(const QList<TextEngine::FeatureSetting> &features)
{
    if (features == m_features)
        return false;
    m_features = features;
    m_dirty = true;
    return true;
}

TextEngine::ShapeOptions TextPreviewLayout::options(bool withFeatures) const
{
    TextEngine::ShapeOptions options;
    if (withFeatures)
        options.features = m_features;
    options.tracking = m_tracking;
    // Any tracking other than 0 turns kerning on, whatever the kerning setting says.
    options.kerning = m_tracking != 0 || m_kerning;
    return options;
}

double TextPreviewLayout::linePitch() const
{
    // A positive fixed pitch wins over the factor. With a natural pitch of 30, a factor of 1.5
    // gives 45; a factor of 0 or less leaves 30.
    if (m_lineHeight > 0)
        return m_lineHeight;
    if (!m_face)
        return 0;
    const double natural = m_face->metrics(m_fontSize).lineHeightWithGap();
    return m_lineHeightFactor > 0 ? natural * m_lineHeightFactor : natural;
}

// Shaping depends on text, face and options, wrapping also on width and size, so a resize only
// wraps again. The returned reference is to the cached member, which a later call with another
// width overwrites.
const TextEngine::TextLayout &TextPreviewLayout::blockLayout(double width)
{
    if (m_dirty) {
        m_shaped = TextEngine::shape(m_face, m_text, options(true));
        m_dirty = false;
        // Forces a new wrap even when the width is the same as before, because the old lines index
        // the old glyphs.
        m_layoutWidth = -1;
    }
    if (width != m_layoutWidth || m_fontSize != m_layoutSize) {
        // The 10 is the left and right margin of 5 each that `draw` applies; the lower bound keeps
        // very narrow views from asking for a zero or negative width.
        m_layout = TextEngine::layoutText(m_shaped, m_fontSize, std::max(1.0, width - 10));
        m_layoutWidth = width;
        m_layoutSize = m_fontSize;
    }
    return m_layout;
}

int TextPreviewLayout::lineCount(double width)
{
    return m_face ? int(blockLayout(width).lines.size()) : 0;
}

double TextPreviewLayout::heightForVisibleSize(double width, double height)
{
    if (!m_face || m_text.isEmpty())
        return height;
    if (m_waterfall) {
        // 10 above the first row and 10 below the last. Each row then adds the taller of label and
        // sample, above and below the baseline, just as `draw` advances. The visible height plays
        // no part here.
        double total = 20;
        for (const int size : std::as_const(m_sizes)) {
            const TextEngine::FaceMetrics metrics = m_face->metrics(size);
            total += std::max(m_labelAscender, metrics.ascent) + std::max(m_labelDescender, metrics.descent);
        }
        return std::ceil(total);
    }
    // Three lines at a pitch of 28.4 make 85.2, rounded up to 86, plus the top margin of 10: 96.
    // In a view 200 high the result is 200.
    const double content = std::ceil(lineCount(width) * linePitch()) + 10;
    return std::max(content, height);
}

// Spreads the space left on the line evenly over its inner spaces by drawing it word by word. With
// 300 available, a natural width of 270 and three spaces, each space grows by 10.
void TextPreviewLayout::drawJustifiedLine(QPainter &painter, const TextEngine::TextLayout &layout,
                                          const TextEngine::TextLine &line, QPointF origin, double available,
                                          const TextEngine::DrawOptions &drawing) const
{
    const TextEngine::ShapedText &shaped = layout.shaped;
    const QList<TextEngine::ShapedGlyph> &glyphs = shaped.glyphs();
    const QString &text = shaped.text();
    const auto isSpace = [&](int glyph) {
        // The cluster is the glyph's index into the text, which is how a glyph is traced back to
        // its character.
        const uint32_t cluster = glyphs.at(glyph).cluster;
        return cluster < uint32_t(text.size()) && text.at(cluster).isSpace();
    };
    // Trailing spaces neither count nor widen.
    int last = line.endGlyph;
    while (last > line.firstGlyph && isSpace(last - 1))
        --last;
    QList<int> spaces;
    for (int g = line.firstGlyph; g < last; ++g)
        if (isSpace(g))
            spaces.append(g);
    // A single word has nothing to widen, and a line already too wide can't be squeezed; both are
    // drawn as they are from the left.
    const double extra = available - shaped.width(line.firstGlyph, last, m_fontSize);
    if (spaces.isEmpty() || extra <= 0) {
        TextEngine::drawGlyphs(painter, shaped, m_fontSize, origin, drawing, line.firstGlyph, line.endGlyph);
        return;
    }
    const double perSpace = extra / double(spaces.size());
    double x = origin.x();
    int from = line.firstGlyph;
    // A sentinel that makes the loop draw the final word too. For "ab cd" the stops are 2 and 5,
    // giving the glyph runs 0–3 and 3–5.
    spaces.append(last);
    for (const int space : std::as_const(spaces)) {
        // Each word with the space after it, the space widened.
        const int to = std::min(space + 1, last);
        TextEngine::drawGlyphs(painter, shaped, m_fontSize, QPointF(x, origin.y()), drawing, from, to);
        x += shaped.width(from, to, m_fontSize) + perSpace;
        from = to;
    }
}

void TextPreviewLayout::draw(QPainter &painter, const QRectF &bounds, const QColor &textColor,
                             const QColor &background)
{
    // This notice has its own white ground and grey text; the colours passed in are not used.
    if (!m_face) {
        painter.fillRect(bounds, Qt::white);
        const TextEngine::FacePtr bold = TextEngine::boldSystemFace();
        if (!bold)
            return;
        const TextEngine::ShapedText shaped
            = TextEngine::shape(bold, QCoreApplication::translate("TextPreview", "Not Available"));
        const double size = 13;
        const TextEngine::FaceMetrics metrics = bold->metrics(size);
        TextEngine::DrawOptions options;
        options.color = QColor(204, 204, 204);
        // The baseline lies one ascent below the top of a line box centred in the bounds.
        const QPointF origin(bounds.center().x() - shaped.width(size) / 2,
                             bounds.center().y() - metrics.lineHeight() / 2 + metrics.ascent);
        TextEngine::drawGlyphs(painter, shaped, size, origin, options);
        return;
    }
    painter.fillRect(bounds, background);
    TextEngine::DrawOptions drawing;
    drawing.color = textColor;
    if (!m_waterfall) {
        if (m_text.isEmpty())
            return;
        const TextEngine::TextLayout &layout = blockLayout(bounds.width());
        const double pitch = linePitch();
        double baseline = bounds.top() + layout.metrics.ascent + 10;
        // The same width the lines were wrapped to, so justified lines end at the right margin.
        const double available = bounds.width() - 10;
        const QString &text = layout.shaped.text();
        for (qsizetype i = 0; i < layout.lines.size(); ++i) {
            const TextEngine::TextLine &line = layout.lines.at(i);
            // One past the line's last character. The break may be counted in the line or follow
            // it, so both positions are tested, and the range check covers the end of the text.
            const qsizetype end = line.textStart + line.textLength;
            const auto isBreak = [&text](qsizetype at) {
                return at >= 0 && at < text.size() && (text.at(at) == u'\n' || text.at(at) == u'\r');
            };
            // The last line of a paragraph keeps its natural width.
            const bool paragraphEnd = i == layout.lines.size() - 1 || isBreak(end - 1) || isBreak(end);
            if (m_justified && !paragraphEnd) {
                drawJustifiedLine(painter, layout, line, QPointF(bounds.left() + 5, baseline), available, drawing);
            } else {
                double x = bounds.left() + 5;
                // The free space never counts as negative, so an overlong line starts at the left
                // margin instead of moving out of view.
                if (m_flush > 0.1)
                    x += std::max(0.0, (available - line.width) * m_flush);
                TextEngine::drawGlyphs(painter, layout.shaped, m_fontSize, QPointF(x, baseline), drawing,
                                       line.firstGlyph, line.endGlyph);
            }
            baseline += pitch;
        }
        return;
    }
    const TextEngine::FacePtr labelFace = TextEngine::systemFace();
    double labelWidth = 0;
    // The label column is as wide as the number of the largest size, which is last in the
    // ascending list.
    if (labelFace && !m_sizes.isEmpty())
        labelWidth = TextEngine::shape(labelFace, QString::number(m_sizes.constLast())).width(10);
    // Shaped without a size, so one result serves every row. The chosen features are left out in
    // this mode.
    const TextEngine::ShapedText sample = TextEngine::shape(m_face, m_text.section(QLatin1Char('\n'), 0, 0),
                                                            options(false));
    double y = bounds.top() + 10;
    for (auto it = m_sizes.crbegin(); it != m_sizes.crend(); ++it) {
        const int size = *it;
        const TextEngine::FaceMetrics metrics = m_face->metrics(size);
        // Down to the baseline here, and past the descent after drawing.
        y += std::max(m_labelAscender, metrics.ascent);
        if (labelFace) {
            const TextEngine::ShapedText label = TextEngine::shape(labelFace, QString::number(size));
            // Right-aligns the number: with a column of 17 and a label of 11 it starts at 16 and
            // ends at 27, 10 before the sample at 37.
            TextEngine::drawGlyphs(painter, label, 10,
                                   QPointF(bounds.left() + labelWidth + 10 - label.width(10), y), drawing);
        }
        TextEngine::drawGlyphs(painter, sample, size, QPointF(bounds.left() + labelWidth + 20, y), drawing);
        y += std::max(m_labelDescender, metrics.descent);
    }
}
