#include "additions/shapedline.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar kVariantSeparator(0x9c);
// About as many titles as a list shows at once.
constexpr qsizetype kRecent = 64;

// drawText's single line: returns, newlines and tabs become spaces.
QString singleLine(QStringView text)
{
    QString line = text.toString();
    for (QChar &c : line)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return line;
}

// The widest variant, which the metrics measure.
QStringView firstVariant(const QString &text)
{
    const qsizetype separator = text.indexOf(kVariantSeparator);
    return QStringView(text).left(separator < 0 ? text.size() : separator);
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
std::shared_ptr<QTextLayout> layOut(QStringView text, const QFont &font,
                                    Qt::LayoutDirection direction)
{
    auto layout = std::make_shared<QTextLayout>(singleLine(text), font);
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
    m_whole.reset();
    m_width = -1;
    m_cutText.clear();
    m_cutTextWidth = -1;
}

void ShapedLine::setFont(const QFont &font)
{
    m_font = font;
    m_whole.reset();
    m_width = -1;
    m_cutText.clear();
    m_cutTextWidth = -1;
    m_cut.reset();
    m_recentCuts.clear();
    m_recentLines.clear();
}

std::shared_ptr<QTextLayout> ShapedLine::laidOut(QStringView text, Qt::LayoutDirection direction)
{
    const std::pair<QString, int> key(text.toString(), int(direction));
    if (const auto kept = m_recentLines.constFind(key); kept != m_recentLines.cend())
        return *kept;
    if (m_recentLines.size() >= kRecent)
        m_recentLines.clear();
    return *m_recentLines.insert(key, layOut(text, m_font, direction));
}

QTextLayout &ShapedLine::whole(Qt::LayoutDirection direction)
{
    if (!m_whole || m_wholeDirection != direction) {
        m_whole = laidOut(firstVariant(m_text), direction);
        m_wholeDirection = direction;
    }
    return *m_whole;
}

const QString &ShapedLine::cutText(qreal width)
{
    if (m_cutTextWidth != width) {
        if (m_recentCutsWidth != width) {
            m_recentCuts.clear();
            m_recentCutsWidth = width;
        }
        if (const auto kept = m_recentCuts.constFind(m_text); kept != m_recentCuts.cend()) {
            m_cutText = *kept;
        } else {
            m_cutText = QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, width);
            if (m_recentCuts.size() >= kRecent)
                m_recentCuts.clear();
            m_recentCuts.insert(m_text, m_cutText);
        }
        m_cutTextWidth = width;
    }
    return m_cutText;
}

QTextLayout &ShapedLine::cut(qreal width, Qt::LayoutDirection direction)
{
    // Faces of one family, told in turn, are often cut to the same words: kept laid out.
    const QString &text = cutText(width);
    if (!m_cut || m_cutDirection != direction || m_cutLaid != text) {
        m_cut = laidOut(text, direction);
        m_cutLaid = text;
        m_cutDirection = direction;
    }
    return *m_cut;
}

qreal ShapedLine::wholeWidth()
{
    if (m_width < 0) {
        if (measuredAlike(firstVariant(m_text))) {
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
    // all there is to draw. Measured first, a text cut after all is shaped again to be cut.
    const bool byEliding = m_width < 0 && (m_lastWasCut || m_cutTextWidth == width)
                           && m_text.size() > 1 && !m_hasVariants;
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
