/*
 * Prints a text as a block with a set number of lines, wrapped to the frame's width and repeated
 * from its start until the lines are used up. adjustHeightAndSetFrame finds how many lines fit,
 * shortens the frame to them and returns a component for the rest. draw reads the line count, line
 * height and frame stored there, so it has to run afterwards.
 */
#include "print/printlayoutparts.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace PrintConfig;
using namespace TextEngine;
using namespace PrintDrawing;

namespace PrintLayout {

namespace {

class CustomTextModule : public PrintModule
{
public:
    using PrintModule::PrintModule;
    int type() const override { return 4; }

    std::optional<Component> adjustHeightAndSetFrame(QRectF &frame) override
    {
        const double s = double(intValue(m_configuration, QStringLiteral("costomtextSize")));
        const qint64 n = std::max<qint64>(0, intValue(m_configuration, QStringLiteral("costomtextLines")));
        FaceMetrics metrics;
        if (m_face && m_face->face && s > 0)
            metrics = m_face->face->metrics(s);
        const double leading = metrics.lineGap;
        m_lineHeight = (metrics.ascent + metrics.descent + leading) * double(1.1f);
        std::optional<Component> next;
        m_linesToDraw = n;
        if (m_lineHeight <= 0) {
            // A face without metrics at this size: no line fits, and nothing can continue.
            m_linesToDraw = 0;
        } else if (std::ceil(n * m_lineHeight) > frame.height() + leading) {
            // The gap below the last line may hang out of the frame, hence the added leading. With
            // a line height of 13.2, no gap and 100 points of room, 10 lines need 132, so 7 are
            // drawn and the continuation asks for 3.
            m_linesToDraw = std::max<qint64>(0, qint64(std::floor((frame.height() + leading) / m_lineHeight)));
            Component continuation = m_configuration;
            continuation.insert(QStringLiteral("costomtextLines"), n - m_linesToDraw);
            next = continuation;
        }
        // With no line to draw, the product minus the gap could fall below zero; the height then
        // becomes 0.
        frame.setHeight(std::max(0.0, std::ceil(m_linesToDraw * m_lineHeight - leading)));
        m_frame = frame;
        return next;
    }

    void draw(QPainter &painter) const override
    {
        const double s = double(intValue(m_configuration, QStringLiteral("costomtextSize")));
        const QString text = stringValue(m_configuration, QStringLiteral("costomtextText"));
        if (text.isEmpty() || !m_face || !m_face->face || s <= 0 || m_linesToDraw == 0)
            return;
        const qint64 alignment = intValue(m_configuration, QStringLiteral("costomtextAlignment"));
        const TextLayout layout = layoutText(shape(m_face->face, text), s, m_frame.width());
        if (layout.lines.isEmpty())
            return;
        const double a = layout.metrics.ascent;
        double y = 0;
        for (qint64 i = 0; i < m_linesToDraw; ++i) {
            // The wrapped lines are taken in turn: with 3 of them and 7 lines to draw the order is
            // 0, 1, 2, 0, 1, 2, 0.
            const TextLine &line = layout.lines.at(int(i % layout.lines.size()));
            // A word wider than the frame ends at its last whole glyph.
            TextLine kept = line;
            if (line.width > m_frame.width()) {
                kept.endGlyph = lineEndInside(layout.shaped, s, m_frame.width(), line.firstGlyph, line.endGlyph);
                // Right and centred alignment work from this width, so it is measured again for
                // the shortened line.
                kept.width = layout.shaped.width(kept.firstGlyph, kept.endGlyph, s);
            }
            // Alignment 1 is flush right, 2 centred and 3 justified; other values start at the
            // left edge.
            double x = 0;
            if (alignment == 1)
                x = m_frame.width() - kept.width;
            else if (alignment == 2)
                x = (m_frame.width() - kept.width) / 2;
            // The last line of a paragraph is not stretched; x is still 0 for it, so it starts at
            // the left.
            if (alignment == 3 && !endsParagraph(layout, int(i % layout.lines.size())))
                drawJustified(painter, layout.shaped, s, a + y, kept, m_frame.width());
            else
                drawShaped(painter, layout.shaped, s, QPointF(x, a + y), kept.firstGlyph, kept.endGlyph);
            y += m_lineHeight;
        }
    }

private:
    qint64 m_linesToDraw = 0;
    double m_lineHeight = 0;
};

} // namespace

std::unique_ptr<PrintModule> makeCustomTextModule(const Component &component, const PrintFacePtr &face)
{
    return std::make_unique<CustomTextModule>(component, face);
}

} // namespace PrintLayout
