#include "additions/shapedline.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kVariantSeparator(0x9c);

// drawText's single line: returns, newlines and tabs become spaces.
QString singleLine(QStringView text)
{
    QString line = text.toString();
    for (QChar &c : line)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return line;
}

// Whether the line's own advance is the text's width as the font's metrics measure it: they
// part on the characters the line turns into spaces or breaks at.
bool measuredAlike(QStringView text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

// Laid out as drawText lays out a line it is not to wrap: no wrapping width, each line on a
// whole point below the one before, left-aligned in the painter's direction.
std::unique_ptr<QTextLayout> layOut(QStringView text, const QFont &font, Qt::LayoutDirection direction)
{
    auto layout = std::make_unique<QTextLayout>(singleLine(text), font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (layout->text().isEmpty())
        return layout;
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(0x01000000);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
    }
    layout->endLayout();
    return layout;
}

} // namespace

ShapedLine::ShapedLine() = default;

ShapedLine::~ShapedLine() = default;

void ShapedLine::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_hasVariants = text.contains(kVariantSeparator);
    drop();
}

void ShapedLine::setFont(const QFont &font)
{
    m_font = font;
    drop();
}

void ShapedLine::drop()
{
    m_whole.reset();
    m_width = -1;
    m_cutText.clear();
    m_cutTextWidth = -1;
    m_cut.reset();
    m_cutWidth = -1;
}

QTextLayout &ShapedLine::whole(Qt::LayoutDirection direction)
{
    if (!m_whole || m_wholeDirection != direction) {
        const qsizetype variant = m_text.indexOf(kVariantSeparator);
        m_whole = layOut(QStringView(m_text).left(variant < 0 ? m_text.size() : variant), m_font, direction);
        m_wholeDirection = direction;
    }
    return *m_whole;
}

const QString &ShapedLine::cutText(qreal width)
{
    if (m_cutTextWidth != width) {
        m_cutText = QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, width);
        m_cutTextWidth = width;
    }
    return m_cutText;
}

QTextLayout &ShapedLine::cut(qreal width, Qt::LayoutDirection direction)
{
    if (!m_cut || m_cutWidth != width || m_cutDirection != direction) {
        m_cut = layOut(cutText(width), m_font, direction);
        m_cutWidth = width;
        m_cutDirection = direction;
    }
    return *m_cut;
}

qreal ShapedLine::wholeWidth()
{
    if (m_width < 0) {
        const qsizetype variant = m_text.indexOf(kVariantSeparator);
        if (measuredAlike(QStringView(m_text).left(variant < 0 ? m_text.size() : variant))) {
            const QTextLayout &layout = m_whole ? *m_whole : whole(m_wholeDirection);
            m_width = layout.lineCount() ? layout.lineAt(0).horizontalAdvance() : 0;
        } else {
            m_width = QFontMetricsF(m_font).horizontalAdvance(m_text);
        }
    }
    return m_width;
}

bool ShapedLine::isCut(qreal width)
{
    // Where the last text was cut, this one is cut at once: eliding measures it as the metrics
    // do (though it keeps a text of one letter and chooses among variants), and the cut is then
    // all that is left to shape for drawing. Measured first, a text cut after all is shaped thrice.
    const bool byEliding = m_width < 0 && (m_lastWasCut || m_cutTextWidth == width) && m_text.size() > 1
                           && !m_hasVariants;
    const bool cut = byEliding ? cutText(width) != m_text : wholeWidth() > width;
    m_lastWasCut = cut;
    return cut;
}

void ShapedLine::draw(QPainter &painter, const QRectF &rect)
{
    if (m_text.isEmpty() || painter.pen().style() == Qt::NoPen)
        return;
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const bool whole = !m_hasVariants && !isCut(rect.width());
    const QTextLayout &layout = whole ? this->whole(direction) : cut(rect.width(), direction);
    if (layout.text().isEmpty())
        return;
    // drawText lays out no line below the first that reaches the rectangle's bottom.
    int lines = 0;
    qreal width = 0;
    qreal height = 0;
    while (lines < layout.lineCount()) {
        const QTextLine line = layout.lineAt(lines++);
        width = std::max(width, line.naturalTextWidth());
        height = line.y() + line.ascent() + line.descent();
        if (height >= rect.height())
            break;
    }
    // Right to left, the left alignment is on the right.
    const bool fromRight = direction == Qt::RightToLeft;
    const QRectF bounds(rect.x() + (fromRight ? rect.width() - width : 0), rect.y(), width, height);
    const bool clip = !rect.contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal x = fromRight ? rect.width() - line.horizontalAdvance() : 0;
        line.draw(&painter, QPointF(rect.x() + x, rect.y()));
    }
    if (clip)
        painter.restore();
}
