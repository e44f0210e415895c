/*
 * Paints one glyph enlarged on white, with its guide lines behind it. The setters only store state
 * and ask for a repaint. paintEvent() gets its positions from guides(), which works them out
 * afresh from the face, the size and the widget's current size, so a resize needs no extra
 * bookkeeping.
 */
#include "inspect/widgets/enlargedglyphview.h"

#include "inspect/glyphdrawing.h"
#include "inspect/widgets/inspectpainting.h"

#include <QPainter>

EnlargedGlyphView::EnlargedGlyphView(QWidget *parent) : QWidget(parent)
{
    // paintEvent() fills the whole rectangle first, so Qt need not erase the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void EnlargedGlyphView::setCharacter(char32_t character, uint32_t glyph)
{
    m_character = character;
    m_glyph = glyph;
    update();
}

void EnlargedGlyphView::setFontSize(double size)
{
    m_fontSize = GlyphDrawing::clampedSize(size);
    update();
}

void EnlargedGlyphView::setFace(TextEngine::FacePtr face, double size)
{
    m_face = std::move(face);
    // Going through setFontSize() clamps the size and asks for the repaint.
    setFontSize(size);
}

std::optional<EnlargedGlyphView::Guides> EnlargedGlyphView::guides() const
{
    if (!m_glyph || !m_face)
        return std::nullopt;
    const TextEngine::FaceMetrics metrics = m_face->metrics(m_fontSize);
    const double a = metrics.ascent, d = metrics.descent;
    const double x = GlyphDrawing::xHeight(*m_face, m_fontSize);
    const double v = m_face->advanceOfGlyph(m_glyph, m_fontSize);
    const double W = width(), H = height();
    // The line box of height a + d is centred; y grows downwards here.
    const double b = H / 2 - (a + d) / 2 + d;
    // With H = 240, a = 80 and d = 20, b is 90: the baseline lies at 150, the descender at 170 and
    // the ascender at 70, so the box is centred on 120.
    Guides guides;
    guides.baseline = H - b;
    guides.descender = H - (b - d);
    guides.ascender = H - (b + a);
    guides.xHeight = H - (b + x);
    guides.left = W / 2 - v / 2;
    guides.right = guides.left + v;
    return guides;
}

void EnlargedGlyphView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_glyph) {
        InspectPainting::drawNotAvailable(painter, rect(), palette());
        return;
    }
    // An empty result also covers a null face, so it must be tested before m_face is dereferenced.
    const std::optional<Guides> g = guides();
    if (!g || !m_face->rawFont(m_fontSize).isValid())
        return;
    const double W = width(), H = height();
    InspectPainting::GuidePath path;
    path.horizontal(g->descender, W);
    path.horizontal(g->ascender, W);
    path.horizontal(g->xHeight, W);
    path.vertical(g->left, H);
    path.vertical(g->right, H);
    path.stroke(painter, QColor(128, 128, 128));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter.drawLine(QPointF(0, g->baseline), QPointF(W, g->baseline));
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (m_character) {
        // The character as text, centred in the width on the baseline.
        const TextEngine::ShapedText shaped =
            TextEngine::shape(m_face, TextEngine::characterString(m_character));
        const double width = shaped.width(m_fontSize);
        TextEngine::drawGlyphs(painter, shaped, m_fontSize, QPointF(W / 2 - width / 2, g->baseline));
    } else {
        // Without a character there is nothing to shape, so the outline is drawn by glyph number
        // from the left guide.
        painter.fillPath(GlyphDrawing::glyphPath(*m_face, m_glyph, m_fontSize)
                             .translated(g->left, g->baseline),
                         Qt::black);
    }
}
