#include "fonttreeviews.h"

#include "fonttree.h"

#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

#include <algorithm>

namespace TPX {

namespace {

constexpr int kTextLeft = 5;
constexpr int kFirstBase = 13;

} // namespace

int FontTreeRows::lineHeight(const QFontMetrics &metrics)
{
    return std::max(kRowLineHeight, metrics.height() + 2);
}

int FontTreeRows::firstBase(const QFontMetrics &metrics)
{
    return std::max(kFirstBase, (lineHeight(metrics) - metrics.height()) / 2 + metrics.ascent());
}

QSize FontTreeRows::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QFontMetrics metrics(option.font);
    // A candidate row is as high as its wrapped description; a font row holds one line.
    const QVariant lines = index.sibling(index.row(), 0).data(LinesRole);
    size.setHeight(lineHeight(metrics) * std::max(1, lines.isValid() ? lines.toInt() : 1));
    return size;
}

void FontTreeRows::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const bool highlighted = item.state & QStyle::State_Selected;
    const QPalette &palette = item.palette;
    painter->save();
    // The row's background: the highlight while selected, else the list's own colour.
    const QRect frame = item.rect;
    painter->fillRect(QRect(QPoint(frame.left() + 1, frame.top()), frame.bottomRight()),
                      palette.color(highlighted ? QPalette::Highlight : QPalette::Base));
    // The text view: its lines in its colour (a status's own), else the list's text colour.
    const QVariant colour = index.data(Qt::ForegroundRole);
    QColor pen = palette.color(highlighted ? QPalette::HighlightedText : QPalette::Text);
    if (colour.canConvert<QBrush>() && colour.value<QBrush>().style() != Qt::NoBrush)
        pen = colour.value<QBrush>().color();
    painter->setPen(pen);
    painter->setFont(item.font);
    painter->setClipRect(frame);
    const QFontMetrics metrics(item.font);
    const int height = lineHeight(metrics);
    // The item's lines (the style option carries its line ends as line separators).
    QString text = item.text;
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter->drawText(QPoint(frame.left() + kTextLeft, frame.top() + firstBase(metrics) + int(i) * height),
                          metrics.elidedText(lines[i], Qt::ElideRight, frame.width() - kTextLeft));
    painter->restore();
}

LabelledProgressBar::LabelledProgressBar(QWidget *parent) : QProgressBar(parent)
{
    setTextVisible(false);
}

void LabelledProgressBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.textVisible = false;
    painter.drawControl(QStyle::CE_ProgressBar, option);
    // The label over the bar, centred; the font's own size is kept for its metrics.
    const QString label = option.minimum == option.maximum ? QString() : text();
    if (label.isEmpty())
        return;
    QFont face(QStringLiteral("LucidaGrande"));
    face.setPixelSize(12);
    painter.setFont(face);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(face);
    const int width = metrics.horizontalAdvance(label);
    const int size = metrics.ascent() - metrics.descent();
    painter.drawText(QPoint(this->width() / 2 - width / 2, this->height() / 2 + size / 2), label);
}

} // namespace TPX
