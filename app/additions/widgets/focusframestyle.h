#pragma once

#include <QHash>
#include <QImage>
#include <QProxyStyle>

// The application's style: tall scroll bars are drawn in bands of a few device rows. The
// raster engine hands every fill of more than about 96 spans to the thread pool in pieces and
// waits for them, which costs a scroll bar's small fills more than drawing them here. Each band
// is drawn by the base style whole, limited to its rows, so the pixels are the base style's own.
class BandedStyle : public QProxyStyle
{
public:
    // Owns base; without one, a fresh instance of the application's style.
    explicit BandedStyle(QStyle *base = nullptr);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // Spans of one band (rows, each cut by what is drawn and by the clip): fewer than the
    // engine splits.
    static constexpr int kBandSpans = 64;
};

// The application's style for one view, with its focus frame and its cells' check boxes drawn
// once per size, colours, state and pixel ratio and then copied: the antialiased frame across a
// whole row costs more than the rest of the row, and a list redraws it on every arrow key.
class FocusFrameStyle : public BandedStyle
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
