/*
 * Draws a kerning pair centred in the widget, with its offset made visible. setFace supplies the
 * face and clears the pair, showPair supplies the glyphs and asks for a repaint, and paintEvent
 * draws at the positions that layout computes afresh from the widget's size.
 */
#include "inspect/widgets/kerningpairview.h"

#include "inspect/glyphdrawing.h"
#include "inspect/widgets/inspectpainting.h"

#include <QPainter>

KerningPairView::KerningPairView(QWidget *parent) : QWidget(parent)
{
    // Qt no longer erases the background, so paintEvent must fill the whole widget before it can
    // return early.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void KerningPairView::setFace(TextEngine::FacePtr face, uint16_t unitsPerEm)
{
    m_face = std::move(face);
    m_unitsPerEm = unitsPerEm;
    // Glyph numbers belong to one face: the old pair means nothing in the new one until showPair
    // is called again.
    m_isEmpty = true;
}

void KerningPairView::showPair(uint16_t leftGlyph, uint16_t rightGlyph, int16_t kerningValue,
                               double fontSize)
{
    m_leftGlyph = leftGlyph;
    m_rightGlyph = rightGlyph;
    m_kerningValue = kerningValue;
    m_fontSize = GlyphDrawing::clampedSize(fontSize);
    m_isEmpty = !leftGlyph || !rightGlyph;
    update();
}

std::optional<KerningPairView::Layout> KerningPairView::layout() const
{
    if (m_isEmpty || !m_face || m_unitsPerEm == 0)
        return std::nullopt;
    const TextEngine::FaceMetrics metrics = m_face->metrics(m_fontSize);
    const double W = width(), H = height();
    // Distance of the baseline from the bottom. With height 160, ascent 40 and descent 10 it is 55
    // + 10 = 65, so the baseline lies at y = 95.
    const double b = (H - metrics.ascent - metrics.descent) / 2 + metrics.descent;
    const double k = double(m_kerningValue) * m_fontSize / m_unitsPerEm;
    const double l = m_face->advanceOfGlyph(m_leftGlyph, m_fontSize);
    const double r = m_face->advanceOfGlyph(m_rightGlyph, m_fontSize);
    Layout layout;
    layout.baseline = H - b;
    // Centres the space that both places of the right glyph take up together. With width 320 and
    // advances of 30, k = -5 gives 130, 160 and 155; k = 5 moves the start to 127.5, leaving 127.5
    // free on either side.
    layout.leftOrigin = (W - l - r) / 2 - (k > 0 ? k / 2 : 0);
    layout.unkerned = layout.leftOrigin + l;
    layout.kerned = layout.unkerned + k;
    return layout;
}

void KerningPairView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const std::optional<Layout> pair = layout();
    if (!pair || !m_face->rawFont(m_fontSize).isValid())
        return;
    const QColor grey(128, 128, 128);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath right = GlyphDrawing::glyphPath(*m_face, m_rightGlyph, m_fontSize);
    painter.fillPath(GlyphDrawing::glyphPath(*m_face, m_leftGlyph, m_fontSize)
                         .translated(pair->leftOrigin, pair->baseline),
                     Qt::black);
    painter.fillPath(right.translated(pair->kerned, pair->baseline), Qt::black);
    painter.strokePath(right.translated(pair->unkerned, pair->baseline), QPen(grey, 1));
    InspectPainting::GuidePath guides;
    guides.horizontal(pair->baseline, width());
    guides.vertical(pair->unkerned, height());
    guides.vertical(pair->kerned, height());
    guides.stroke(painter, grey);
}
