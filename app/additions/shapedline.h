#pragma once

#include <QFont>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QTextLayout;

// A line of text drawn as QPainter::drawText draws it at the top left of a rectangle one line
// high (Qt::TextSingleLine: newlines and tabs as spaces), cut at the right with an ellipsis
// where it is too wide, as QFontMetricsF::elidedText cuts it (the first of several variants
// separated by U+009C that fits). The text is shaped once for its font and direction and the
// cut text once for its width: measuring it and drawing it again and again cost nothing more.
class ShapedLine
{
public:
    ShapedLine();
    ~ShapedLine();
    ShapedLine(const ShapedLine &) = delete;
    ShapedLine &operator=(const ShapedLine &) = delete;

    void setText(const QString &text);
    // Always drops what was shaped: fonts that compare equal may still differ in resolution.
    void setFont(const QFont &font);
    const QString &text() const { return m_text; }
    const QFont &font() const { return m_font; }

    // The width of the whole text (of its first variant), as QFontMetricsF::horizontalAdvance
    // gives it.
    qreal width();
    // Whether the text is drawn whole in this width; a text of variants is always chosen from.
    bool fits(qreal width);
    // In the painter's pen and layout direction, as drawText would (a painter's direction is
    // automatic unless it is told one).
    void draw(QPainter &painter, const QRectF &rect);

private:
    QTextLayout &whole(Qt::LayoutDirection direction);
    QTextLayout &cut(qreal width, Qt::LayoutDirection direction);

    QString m_text;
    QFont m_font;
    // The laid-out lines, dropped with the text or the font; the cut one also with the width.
    std::unique_ptr<QTextLayout> m_whole;
    std::unique_ptr<QTextLayout> m_cut;
    // Measured before it is drawn, as a painter lays it out unless told otherwise: in the
    // direction of its own first letters.
    Qt::LayoutDirection m_wholeDirection = Qt::LayoutDirectionAuto;
    Qt::LayoutDirection m_cutDirection = Qt::LayoutDirectionAuto;
    qreal m_cutWidth = -1;
    qreal m_width = -1; // not measured yet
};
