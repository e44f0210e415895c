#include "additions/widgets/focusframestyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>


namespace {

// A view shows a handful at once (its row's frame, a cell's, check boxes in three states).
constexpr qsizetype kFramesKept = 16;

QStyle *freshApplicationStyle()
{
    QStyle *style = QStyleFactory::create(QApplication::style()->name());
    return style ? style : QStyleFactory::create(QStringLiteral("Fusion"));
}

} // namespace

size_t qHash(const FocusFrameStyle::Key &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.element, key.size.width(), key.size.height(), key.ratio, key.state, key.direction, key.group,
                      key.palette, key.background);
}

FocusFrameStyle::FocusFrameStyle() : QProxyStyle(freshApplicationStyle()) {}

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
