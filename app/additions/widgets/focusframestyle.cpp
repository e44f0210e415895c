#include "additions/widgets/focusframestyle.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <optional>

#include <algorithm>
#include <climits>
#include <cmath>


namespace {

// A view shows a handful at once (its row's frame, a cell's, check boxes in three states).
constexpr qsizetype kFramesKept = 16;

QStyle *freshApplicationStyle()
{
    // A proxy carries no name of its own: the style it draws through does.
    const QStyle *named = QApplication::style();
    while (const auto *proxy = qobject_cast<const QProxyStyle *>(named)) {
        if (!proxy->baseStyle() || proxy->baseStyle() == named)
            break;
        named = proxy->baseStyle();
    }
    QStyle *style = QStyleFactory::create(named->name());
    return style ? style : QStyleFactory::create(QStringLiteral("Fusion"));
}

// The most rectangles of region side by side on one row (1 for none).
int piecesPerRow(const QRegion &region)
{
    int most = 1;
    int run = 0;
    int top = INT_MIN;
    for (const QRect &piece : region) {
        if (piece.top() != top) {
            top = piece.top();
            run = 0;
        }
        most = std::max(most, ++run);
    }
    return most;
}

// Draws in bands of whole device rows, each through a painter of its own on an image sharing
// those rows of the painter's image, with the painter's system clip cut to the band: a clip
// the style replaces midway (Fusion's scroll bar groove does) stays inside the band. The first
// and the last band reach the image's edges, for whatever the style draws outside rect. False
// where that painter would not draw exactly as this one (another engine or device, a clip of
// the caller's, a transform beyond whole-pixel moves, another opacity or mode), or the
// drawing is short.
template<typename Draw>
bool drawInBands(const QRect &rect, QPainter *painter, Draw draw)
{
    if (!painter || rect.isEmpty() || !painter->isActive() || painter->hasClipping()
        || painter->opacity() != 1 || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(engine->paintDevice());
    const qreal ratio = image->devicePixelRatio();
    const QTransform world = painter->worldTransform();
    const QTransform device = painter->deviceTransform();
    // Whole ratios that are powers of two keep the band's transform exact.
    if (world.type() > QTransform::TxTranslate || world.dx() != qRound(world.dx()) || world.dy() != qRound(world.dy())
        || ratio < 1 || ratio != qRound(ratio) || (qRound(ratio) & (qRound(ratio) - 1)) != 0
        || device.type() > QTransform::TxScale || device.m22() != ratio || device.m11() != ratio
        || device.dy() != qRound(device.dy()))
        return false;
    const QRegion clip = engine->systemClip();
    // A line of one device pixel is drawn alone, a span a row; thicker ones are filled as a
    // path, an outline's two sides two spans a row. The clip's pieces cut each again.
    const int spansPerRow = ratio > 1 ? 2 : 1;
    const int deviceRows = BandedStyle::kBandSpans / (spansPerRow * piecesPerRow(clip));
    const int top = std::max(0, qRound(device.map(QPointF(0, rect.top())).y()));
    const int bottom = std::min(image->height(), qRound(device.map(QPointF(0, rect.bottom() + 1)).y()));
    if (bottom - top <= deviceRows || deviceRows < 1)
        return false;
    const QTransform toLogical = QTransform::fromScale(1 / ratio, 1 / ratio);
    for (int y = top; y < bottom; y += deviceRows) {
        const int bandTop = y == top ? 0 : y;
        const int bandBottom = y + deviceRows >= bottom ? image->height() : y + deviceRows;
        const QRect rows(0, bandTop, image->width(), bandBottom - bandTop);
        const QRegion visible = clip.isEmpty() ? QRegion(rows) : clip & rows;
        if (visible.isEmpty())
            continue;
        QImage band(image->bits() + qsizetype(bandTop) * image->bytesPerLine(), image->width(), rows.height(),
                    image->bytesPerLine(), image->format());
        band.setDevicePixelRatio(ratio);
        band.paintEngine()->setSystemClip(visible.translated(0, -bandTop));
        QPainter bandPainter(&band);
        bandPainter.setWorldTransform(device * QTransform::fromTranslate(0, -bandTop) * toLogical);
        bandPainter.setRenderHints(painter->renderHints());
        bandPainter.setFont(painter->font());
        bandPainter.setLayoutDirection(painter->layoutDirection());
        bandPainter.setBrushOrigin(painter->brushOrigin());
        bandPainter.setBackground(painter->background());
        bandPainter.setBackgroundMode(painter->backgroundMode());
        bandPainter.setPen(painter->pen());
        bandPainter.setBrush(painter->brush());
        draw(&bandPainter);
    }
    return true;
}

} // namespace

BandedStyle::BandedStyle(QStyle *base) : QProxyStyle(base ? base : freshApplicationStyle()) {}

size_t qHash(const BandedStyle::FrameKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.ratio, key.state, key.direction, key.palette,
                      key.shape, key.tabBar.x(), key.tabBar.y(), key.tabBar.width(), key.tabBar.height(),
                      key.selectedTab.x(), key.selectedTab.y(), key.selectedTab.width(), key.selectedTab.height(),
                      key.corners[0].width(), key.corners[0].height(), key.corners[1].width(),
                      key.corners[1].height(), key.lineWidth, key.hints, key.format);
}

void BandedStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    const auto *frame = element == PE_FrameTabWidget ? qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(option)
                                                     : nullptr;
    const std::optional<KeptPixels::Place> place = frame ? KeptPixels::placeOf(painter, frame->rect) : std::nullopt;
    if (!place || qint64(place->pixels.width()) * place->pixels.height() > kLargestKeptFrame) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    QImage &image = KeptPixels::imageOf(painter);
    const FrameKey key{frame->rect.size(),
                       painter->deviceTransform().m11(),
                       int(frame->state),
                       int(frame->direction),
                       frame->palette.cacheKey(),
                       int(frame->shape),
                       frame->tabBarRect.translated(-frame->rect.topLeft()),
                       frame->selectedTabRect.translated(-frame->rect.topLeft()),
                       {frame->leftCornerWidgetSize, frame->rightCornerWidgetSize},
                       frame->lineWidth * 1000 + frame->midLineWidth,
                       int(painter->renderHints()),
                       int(image.format())};
    if (const auto found = m_tabFrames.constFind(key); found != m_tabFrames.constEnd() && found->putIfSame(image, *place))
        return;
    KeptPixels::Drawing drawn = KeptPixels::Drawing::keep(
        image, *place, [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
    if (m_tabFrames.size() >= kTabFramesKept && !m_tabFrames.contains(key))
        m_tabFrames.clear();
    m_tabFrames.insert(key, std::move(drawn));
}

void BandedStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                     const QWidget *widget) const
{
    if (control == CC_ScrollBar && option) {
        if (drawKeptScrollBar(option, painter, widget))
            return;
        if (drawInBands(option->rect, painter,
                        [&](QPainter *band) { QProxyStyle::drawComplexControl(control, option, band, widget); }))
            return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

bool BandedStyle::drawKeptScrollBar(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    // The base style draws a little outside the bar's rectangle and sets clips of its own: only
    // a widget's paint, whose system clip keeps it inside the bar, draws nothing the kept pixels
    // would miss.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!bar || !painter || !painter->isActive() || painter->hasClipping() || !painter->paintEngine())
        return false;
    const QRegion system = painter->paintEngine()->systemClip();
    const std::optional<KeptPixels::Place> place = KeptPixels::placeOf(painter, bar->rect);
    if (!place || system.isEmpty() || !system.subtracted(QRegion(place->pixels)).isEmpty())
        return false;
    QImage &image = KeptPixels::imageOf(painter);
    const qsizetype bytes = 2 * qsizetype(place->pixels.width()) * place->pixels.height() * (image.depth() / 8);
    if (bytes > kScrollBarBytesKept / 4)
        return false;
    const ScrollBarKey key{bar->rect.size(),
                           painter->deviceTransform().m11(),
                           int(bar->state),
                           int(bar->direction),
                           bar->palette.cacheKey(),
                           int(bar->orientation),
                           bar->minimum,
                           bar->maximum,
                           bar->sliderPosition,
                           bar->sliderValue,
                           bar->pageStep,
                           bar->upsideDown,
                           int(bar->subControls),
                           int(bar->activeSubControls),
                           int(painter->renderHints()),
                           int(image.format())};
    const auto found = m_scrollBars.constFind(key);
    if (found != m_scrollBars.constEnd() && found->putIfSame(image, *place))
        return true;
    // A bar being scrolled is drawn in a new state each time: only a state seen before is kept.
    if (found == m_scrollBars.constEnd() && !m_scrollBarsSeen.contains(key)) {
        if (m_scrollBarsSeen.size() >= kScrollBarStatesSeen)
            m_scrollBarsSeen.clear();
        m_scrollBarsSeen.insert(key);
        return false;
    }
    KeptPixels::Drawing drawn = KeptPixels::Drawing::keep(image, *place, [&] {
        if (!drawInBands(bar->rect, painter,
                         [&](QPainter *band) { QProxyStyle::drawComplexControl(CC_ScrollBar, bar, band, widget); }))
            QProxyStyle::drawComplexControl(CC_ScrollBar, bar, painter, widget);
    });
    if (found != m_scrollBars.constEnd()) {
        m_scrollBarBytes -= found->bytes();
        m_scrollBars.erase(found);
    }
    if (m_scrollBarBytes + drawn.bytes() > kScrollBarBytesKept) {
        m_scrollBars.clear();
        m_scrollBarBytes = 0;
    }
    m_scrollBarBytes += drawn.bytes();
    m_scrollBars.insert(key, std::move(drawn));
    return true;
}

size_t qHash(const BandedStyle::ScrollBarKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.ratio, key.state, key.direction, key.palette,
                      key.orientation, key.minimum, key.maximum, key.position, key.value, key.pageStep,
                      key.upsideDown, key.subControls, key.activeSubControls, key.hints, key.format);
}

size_t qHash(const FocusFrameStyle::Key &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.element, key.size.width(), key.size.height(), key.ratio, key.state, key.direction, key.group,
                      key.palette, key.background);
}

FocusFrameStyle::FocusFrameStyle() = default;

void FocusFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    // The focus frame, and the check box a status cell shows on every row.
    const auto *focus = element == PE_FrameFocusRect ? qstyleoption_cast<const QStyleOptionFocusRect *>(option)
                                                     : nullptr;
    const auto *check = element == PE_IndicatorItemViewItemCheck
                            ? qstyleoption_cast<const QStyleOptionViewItem *>(option)
                            : nullptr;
    if ((!focus && !check) || !painter || option->rect.isEmpty()
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        BandedStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The device transform holds the pixel ratio the frame lands at (not the device's own: a
    // widget rendered into an image of another ratio keeps its screen's). Copied pixels match
    // drawn ones only on whole device pixels at a whole ratio.
    const QTransform transform = painter->deviceTransform();
    const qreal ratio = transform.m11();
    const QPointF at = transform.map(QPointF(option->rect.topLeft()));
    if (transform.type() > QTransform::TxScale || ratio != transform.m22() || ratio < 1 || ratio != qRound(ratio)
        || at.x() != qRound(at.x()) || at.y() != qRound(at.y())) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Key key{int(element),
                  option->rect.size(),
                  ratio,
                  int(option->state),
                  int(option->direction),
                  int(option->palette.currentColorGroup()),
                  option->palette.cacheKey(),
                  focus ? focus->backgroundColor.rgba() : 0};
    auto found = m_frames.constFind(key);
    if (found == m_frames.constEnd()) {
        if (m_frames.size() >= kFramesKept)
            m_frames.clear();
        const QSize pixels = (QSizeF(option->rect.size()) * ratio).toSize();
        QImage frame(pixels, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter framePainter(&frame);
        if (focus) {
            QStyleOptionFocusRect atOrigin = *focus;
            atOrigin.rect.moveTo(0, 0);
            QProxyStyle::drawPrimitive(element, &atOrigin, &framePainter, widget);
        } else {
            QStyleOptionViewItem atOrigin = *check;
            atOrigin.rect.moveTo(0, 0);
            QProxyStyle::drawPrimitive(element, &atOrigin, &framePainter, widget);
        }
        framePainter.end();
        found = m_frames.insert(key, frame);
    }
    painter->drawImage(option->rect.topLeft(), *found);
}
