#include "additions/widgets/focusframestyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>


namespace {

// A view shows a handful of frame sizes at once (its row, a cell); more means resizing.
constexpr qsizetype kFramesKept = 16;

QStyle *freshApplicationStyle()
{
    QStyle *style = QStyleFactory::create(QApplication::style()->name());
    return style ? style : QStyleFactory::create(QStringLiteral("Fusion"));
}

} // namespace

size_t qHash(const FocusFrameStyle::Key &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.size.width(), key.size.height(), key.ratio, key.state, key.direction, key.group,
                      key.palette, key.background);
}

FocusFrameStyle::FocusFrameStyle() : QProxyStyle(freshApplicationStyle()) {}

void FocusFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    const auto *focus = qstyleoption_cast<const QStyleOptionFocusRect *>(option);
    if (element != PE_FrameFocusRect || !focus || !painter || option->rect.isEmpty()
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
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
    const Key key{option->rect.size(),
                  ratio,
                  int(option->state),
                  int(option->direction),
                  int(option->palette.currentColorGroup()),
                  option->palette.cacheKey(),
                  focus->backgroundColor.rgba()};
    auto found = m_frames.constFind(key);
    if (found == m_frames.constEnd()) {
        if (m_frames.size() >= kFramesKept)
            m_frames.clear();
        const QSize pixels = (QSizeF(option->rect.size()) * ratio).toSize();
        QImage frame(pixels, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QStyleOptionFocusRect atOrigin = *focus;
        atOrigin.rect.moveTo(0, 0);
        QPainter framePainter(&frame);
        QProxyStyle::drawPrimitive(element, &atOrigin, &framePainter, widget);
        framePainter.end();
        found = m_frames.insert(key, frame);
    }
    painter->drawImage(option->rect.topLeft(), *found);
}
