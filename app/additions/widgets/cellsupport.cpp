#include "additions/widgets/cellsupport.h"

#include "additions/drawingadditions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStaticText>
#include <QStyleOptionViewItem>

#include <optional>

namespace CellSupport {

QFont smallSystemFont(bool bold)
{
    // Asked at every paint of a row: made again only when the application's font changes.
    static std::optional<QFont> base;
    static QFont fonts[2];
    const QFont application = QApplication::font();
    if (!base || !(*base == application) || base->resolveMask() != application.resolveMask()) {
        base = application;
        for (const bool bolded : {false, true}) {
            QFont font = application;
            font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 11.0 / 13.0 : 9.0);
            font.setBold(bolded);
            fonts[bolded] = font;
        }
    }
    return fonts[bold];
}

QFont boldSystemFont(qreal points)
{
    QFont font = QApplication::font();
    font.setPixelSize(qRound(points));
    font.setBold(true);
    return font;
}

bool isSelected(const QStyleOptionViewItem &option)
{
    return option.state.testFlag(QStyle::State_Selected);
}

bool isFocusedSelection(const QStyleOptionViewItem &option)
{
    return isSelected(option) && option.state.testFlag(QStyle::State_Active)
           && option.state.testFlag(QStyle::State_HasFocus);
}

namespace {

// A 16-point page with a letter, for font rows whose image the bundle lacks.
QImage drawnFontIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawFontPage(painter, QRectF(2.5, 1.5, 11, 13), QStringLiteral("a"), 10);
    return image;
}

} // namespace

QImage rowIcon(const QString &name)
{
    static QHash<QString, QImage> icons;
    if (name.isEmpty())
        return {};
    auto it = icons.find(name);
    if (it != icons.end())
        return *it;
    QImage image = namedImage(name);
    if (image.isNull()) {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("font-x-generic"));
        image = themed.isNull() ? drawnFontIcon() : themed.pixmap(QSize(16, 16), 2.0).toImage();
    }
    if (!image.isNull() && image.devicePixelRatio() == 1.0 && image.width() >= 32)
        image.setDevicePixelRatio(image.width() / 16.0);
    icons.insert(name, image);
    return image;
}

QSizeF logicalSize(const QImage &image)
{
    return image.isNull() ? QSizeF() : QSizeF(image.size()) / image.devicePixelRatio();
}

namespace {

// The store-link arrow: an arrow in a disc, white on the focused selection, pressed darker.
void strokeLinkArrow(QPainter &painter, const QRectF &rect, bool white, bool down)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor disc = white ? QColor(255, 255, 255) : QColor(down ? 80 : 140, down ? 80 : 140, down ? 80 : 140);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(rect);
    QPainterPath arrow;
    const QPointF c = rect.center();
    arrow.moveTo(c + QPointF(-2.5, -3));
    arrow.lineTo(c + QPointF(2.5, 0));
    arrow.lineTo(c + QPointF(-2.5, 3));
    painter.setPen(QPen(white ? QColor(down ? 40 : 90, 110, 170) : Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arrow);
    painter.restore();
}

struct ArrowKey
{
    QSize size;
    int ratio;
    bool white;
    bool down;
    bool operator==(const ArrowKey &other) const
    {
        return size == other.size && ratio == other.ratio && white == other.white && down == other.down;
    }
};

size_t qHash(const ArrowKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.ratio, key.white, key.down);
}

} // namespace

void drawLinkArrow(QPainter &painter, const QRectF &rect, bool white, bool down)
{
    // The selected row shows one at every paint: a copy of the arrow drawn once. The disc is
    // the arrow's first layer and covers the rest, so its copy blends into the row exactly as
    // the strokes do, where it lands on whole device pixels at a whole ratio and nothing else
    // (opacity, another blend, a clip) acts on the strokes.
    const QTransform transform = painter.deviceTransform();
    const qreal ratio = transform.m11();
    const QPointF at = transform.map(rect.topLeft());
    const QSize size = rect.size().toSize();
    if (transform.type() > QTransform::TxScale || ratio != transform.m22() || ratio < 1 || ratio != qRound(ratio)
        || at.x() != qRound(at.x()) || at.y() != qRound(at.y()) || QSizeF(size) != rect.size() || size.isEmpty()
        || painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.hasClipping()) {
        strokeLinkArrow(painter, rect, white, down);
        return;
    }
    static QHash<ArrowKey, QImage> arrows;
    const ArrowKey key{size, qRound(ratio), white, down};
    auto found = arrows.constFind(key);
    if (found == arrows.constEnd()) {
        QImage image(size * key.ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(key.ratio);
        image.fill(Qt::transparent);
        QPainter imagePainter(&image);
        strokeLinkArrow(imagePainter, QRectF(QPointF(0, 0), rect.size()), white, down);
        imagePainter.end();
        // A few sizes and ratios at most: the four looks of each.
        if (arrows.size() >= 32)
            arrows.clear();
        found = arrows.insert(key, image);
    }
    painter.drawImage(rect.topLeft(), *found);
}

namespace {

struct LaidOutLine
{
    QStaticText line;
    QSizeF size;
};

// A line by the font that lays it out (its family, size and style, compared as the font
// compares itself: no key text is built for a lookup), the width and the text.
struct LineKey
{
    QFont font;
    int width;
    QString text;
    bool operator==(const LineKey &other) const
    {
        return width == other.width && text == other.text && font == other.font;
    }
};

size_t qHash(const LineKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.width, key.text);
}

// Enough for every cell of a few screens of rows.
constexpr int kLinesKept = 8192;

} // namespace

void drawElidedLine(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &text)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    static QCache<LineKey, LaidOutLine> lines(kLinesKept);
    const QFont &font = painter.font();
    const int width = int(rect.width());
    LineKey key{font, width, text};
    LaidOutLine *laidOut = lines.object(key);
    if (!laidOut) {
        const QFontMetricsF metrics(font);
        // A line break would start a second line in the layout: the cell has one line.
        QString single = text;
        single.replace(QLatin1Char('\n'), QLatin1Char(' '));
        laidOut = new LaidOutLine;
        laidOut->line.setTextFormat(Qt::PlainText);
        laidOut->line.setPerformanceHint(QStaticText::AggressiveCaching);
        const auto layOut = [&](const QString &shown) {
            laidOut->line.setText(shown);
            laidOut->line.prepare(QTransform(), font);
            laidOut->size = QSizeF(laidOut->line.size().width(), metrics.height());
        };
        // Rows scrolled into view are laid out here for the first time: the whole text is
        // shaped once, and again only when it is too wide and must end in an ellipsis.
        layOut(single);
        if (laidOut->size.width() >= width)
            layOut(metrics.elidedText(single, Qt::ElideRight, width));
        lines.insert(std::move(key), laidOut);
    }
    qreal x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - laidOut->size.width();
    else if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - laidOut->size.width()) / 2;
    qreal y = rect.top() + (rect.height() - laidOut->size.height()) / 2;
    if (alignment & Qt::AlignTop)
        y = rect.top();
    else if (alignment & Qt::AlignBottom)
        y = rect.bottom() - laidOut->size.height();
    if (laidOut->size.height() <= rect.height()) {
        painter.drawStaticText(QPointF(x, y), laidOut->line);
        return;
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawStaticText(QPointF(x, y), laidOut->line);
    painter.restore();
}

void drawFontPage(QPainter &painter, const QRectF &page, const QString &letters, int pixelSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(page, 1.5, 1.5);
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(60, 60, 60));
    painter.drawText(page, Qt::AlignCenter, letters);
    painter.restore();
}

LinkTracking::Result LinkTracking::follow(QEvent::Type type, const QModelIndex &index, bool inside,
                                          const QStyleOptionViewItem &option)
{
    if (!tracked.isValid() || tracked != index)
        return {};
    pressed = type != QEvent::MouseButtonRelease && inside;
    if (auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget)))
        view->viewport()->update(option.rect);
    if (type != QEvent::MouseButtonRelease)
        return {true, false};
    tracked = QPersistentModelIndex();
    return {true, inside};
}

} // namespace CellSupport
