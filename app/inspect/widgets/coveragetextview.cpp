/*
 * Lays out one text in one face, wraps it to the width of the surrounding scroll area and paints
 * it. Setting the text stores the metrics and runs the layout, which also fixes the widget's size;
 * painting only reads the finished layout. A resize of the area's viewport runs the layout again.
 * Characters that the face lacks can be drawn in red from a substitute face at the places the
 * layout left for them.
 */
#include "inspect/widgets/coveragetextview.h"

#include "inspect/glyphdrawing.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>

namespace {
constexpr double kMargin = 5;
}

CoverageTextView::CoverageTextView(QWidget *parent) : QWidget(parent) {}

void CoverageTextView::setText(const QString &text, TextEngine::FacePtr face, double size,
                               bool previewMissingCharacters)
{
    m_text = text;
    m_face = std::move(face);
    m_fontSize = GlyphDrawing::clampedSize(size);
    m_previewMissingCharacters = previewMissingCharacters;
    m_lineHeight = 0;
    // A null face or an invalid font turns this off, and the layout then stops before it needs any
    // metrics.
    m_hasPlatformFont = m_face && m_face->rawFont(m_fontSize).isValid();
    if (m_hasPlatformFont) {
        const TextEngine::FaceMetrics metrics = m_face->metrics(m_fontSize);
        m_ascender = metrics.ascent;
        m_lineHeight = metrics.lineHeightWithGap();
    }
    relayout();
    update();
}

// The layout is the same with or without substitutes, so a repaint is enough.
void CoverageTextView::setPreviewMissingCharacters(bool preview)
{
    if (preview == m_previewMissingCharacters)
        return;
    m_previewMissingCharacters = preview;
    update();
}

int CoverageTextView::availableWidth() const
{
    // The widget's own width is set by the layout, so it cannot serve as the limit; the viewport's
    // width is the one that follows the window.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up))
            return area->viewport()->width();
    }
    return width();
}

void CoverageTextView::relayout()
{
    // The search happens at layout time, when the widget may have been placed in a scroll area.
    // Once a viewport is found, the filter is not installed again.
    if (!m_watchedViewport) {
        for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                m_watchedViewport = area->viewport();
                m_watchedViewport->installEventFilter(this);
                break;
            }
        }
    }
    // Cleared first, so that each early return leaves no old lines to paint.
    m_layout = {};
    if (!m_face || m_text.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    const int W = availableWidth();
    if (!m_hasPlatformFont) {
        setFixedSize(W, 1);
        return;
    }
    // Both margins are taken off: a width of 400 leaves 390 for the text. The lower limit keeps
    // the line width positive in a very narrow area.
    m_layout = TextEngine::layoutText(TextEngine::shape(m_face, m_text), m_fontSize,
                                      std::max(1.0, W - 2 * kMargin));
    // The extra pixel matches the one added to the first baseline. Three lines of 20.5 give 62.5,
    // rounded up to 63 so that the last line is not cut.
    const double height = m_layout.lines.size() * m_lineHeight + 1;
    setFixedSize(W, int(std::ceil(height)));
}

bool CoverageTextView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedViewport && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void CoverageTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_layout.lines.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    const TextEngine::ShapedText &shaped = m_layout.shaped;
    TextEngine::DrawOptions options;
    options.boxMissing = false; // the face's own glyphs only; missing ones come below
    double baseline = m_ascender + 1;
    for (const TextEngine::TextLine &line : m_layout.lines) {
        TextEngine::drawGlyphs(painter, shaped, m_fontSize, QPointF(kMargin, baseline), options,
                               line.firstGlyph, line.endGlyph);
        if (m_previewMissingCharacters) {
            for (int i = line.firstGlyph; i < line.endGlyph; ++i) {
                const TextEngine::ShapedGlyph &glyph = shaped.glyphs().at(i);
                if (!glyph.missing)
                    continue;
                // The cluster is used as an offset into the UTF-16 text. Two units are taken so
                // that a surrogate pair decodes as one character; for others the second unit is a
                // separate character and is ignored.
                const char32_t c = m_text.mid(int(glyph.cluster), 2).toUcs4().value(0);
                const TextEngine::FacePtr substitute = GlyphDrawing::substituteFaceFor(c);
                if (!substitute)
                    continue;
                // The place is the summed width of the glyphs before it on this line. The
                // substitute's own advance is not used, so the glyphs after it do not move.
                const double x = kMargin + shaped.width(line.firstGlyph, i, m_fontSize);
                painter.fillPath(GlyphDrawing::glyphPath(*substitute,
                                                         substitute->glyphForCharacter(c),
                                                         m_fontSize)
                                     .translated(x, baseline),
                                 QColor(255, 0, 0));
            }
        }
        baseline += m_lineHeight;
    }
}
