#pragma once

#include <QHash>
#include <QImage>
#include <QProxyStyle>

// The application's style for one view, with its focus frame and its cells' check boxes drawn
// once per size, colours, state and pixel ratio and then copied: the antialiased frame across a
// whole row costs more than the rest of the row, and a list redraws it on every arrow key.
class FocusFrameStyle : public QProxyStyle
{
public:
    // A fresh instance of the application's style is proxied, so that the application's own
    // style never draws through this one.
    FocusFrameStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    struct Key
    {
        int element = 0;
        QSize size;
        qreal ratio = 1;
        int state = 0;
        int direction = 0;
        int group = 0;
        qint64 palette = 0;
        QRgb background = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };

private:
    mutable QHash<Key, QImage> m_frames;
};

size_t qHash(const FocusFrameStyle::Key &key, size_t seed = 0) noexcept;
