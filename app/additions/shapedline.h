#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <memory>
#include <utility>

class QPainter;
class QRectF;
class QTextLayout;

// A line of text drawn as QPainter::drawText draws it at the top left of a rectangle one line
// high (Qt::TextSingleLine: newlines and tabs as spaces), cut at the right with an ellipsis
// where it is too wide, as QFontMetricsF::elidedText cuts it (the first of several variants
// separated by U+009C that fits). Measuring and drawing share one shaping of the text and one
// of its cut; the recent texts' cuts and lines are kept for the font, as moving back and forth
// through a list tells the same texts again.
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

    // Whether the text (its first variant) is wider than this, as
    // QFontMetricsF::horizontalAdvance measures it.
    bool isCut(qreal width);
    // In the painter's pen and layout direction, as drawText would (a painter's direction is
    // automatic unless it is told one).
    void draw(QPainter &painter, const QRectF &rect);

private:
    qreal wholeWidth();
    const QString &cutText(qreal width);
    QTextLayout &whole(Qt::LayoutDirection direction);
    QTextLayout &cut(qreal width, Qt::LayoutDirection direction);
    std::shared_ptr<QTextLayout> laidOut(QStringView text, Qt::LayoutDirection direction);

    QString m_text;
    QFont m_font;
    bool m_hasVariants = false;
    // The whole text laid out (its first variant), and its width once measured.
    std::shared_ptr<QTextLayout> m_whole;
    Qt::LayoutDirection m_wholeDirection = Qt::LayoutDirectionAuto;
    qreal m_width = -1;
    // The text cut for a width; the last cut laid out, kept over texts cut alike.
    QString m_cutText;
    qreal m_cutTextWidth = -1;
    std::shared_ptr<QTextLayout> m_cut;
    QString m_cutLaid;
    Qt::LayoutDirection m_cutDirection = Qt::LayoutDirectionAuto;
    // Texts told one after another mostly share a room: where the last one was cut the next
    // is cut first, which measures it in the same shaping.
    bool m_lastWasCut = false;
    // Recent texts' cuts for the room they were cut to, and recent lines laid out, by their
    // text and direction.
    QHash<QString, QString> m_recentCuts;
    qreal m_recentCutsWidth = -1;
    QHash<std::pair<QString, int>, std::shared_ptr<QTextLayout>> m_recentLines;
};
