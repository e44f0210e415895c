#pragma once

#include "additions/widgets/keptpixels.h"

#include <QHash>
#include <QImage>
#include <QProxyStyle>
#include <QSet>

// The application's style: tall scroll bars are drawn in bands of a few device rows. The
// raster engine hands every fill of more than about 96 spans to the thread pool in pieces and
// waits for them, which costs a scroll bar's small fills more than drawing them here. Each band
// is drawn by the base style whole, limited to its rows, so the pixels are the base style's own.
// A tab frame, a window's tallest fill and outline, is drawn by the base style once for its
// size, state and the pixels under it, and copied where it lands on the same pixels again; so
// is a scroll bar, whose gradients a view redraws with the same range and place whenever its
// rows are reset.
class BandedStyle : public QProxyStyle
{
public:
    // Owns base; without one, a fresh instance of the application's style.
    explicit BandedStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // Spans of one band (rows, each cut by what is drawn and by the clip): fewer than the
    // engine splits.
    static constexpr int kBandSpans = 64;
    // The tab frames kept: a few windows' at their sizes, none larger than this in device
    // pixels (a window's at a ratio of 1 and 2 takes two copies of its pixels).
    static constexpr qsizetype kTabFramesKept = 2;
    static constexpr qint64 kLargestKeptFrame = 1 << 20;

    struct FrameKey
    {
        QSize size;
        qreal ratio = 1;
        int state = 0;
        int direction = 0;
        qint64 palette = 0;
        int shape = 0;
        QRect tabBar;
        QRect selectedTab;
        QSize corners[2];
        int lineWidth = 0;
        int hints = 0;
        int format = 0;
        friend bool operator==(const FrameKey &, const FrameKey &) = default;
    };

    // The scroll bars kept: those of a few views in the states they were last drawn in, all of
    // them together no more than this in bytes.
    static constexpr qsizetype kScrollBarBytesKept = 2 << 20;
    static constexpr qsizetype kScrollBarStatesSeen = 256;

    struct ScrollBarKey
    {
        QSize size;
        qreal ratio = 1;
        int state = 0;
        int direction = 0;
        qint64 palette = 0;
        int orientation = 0;
        int minimum = 0;
        int maximum = 0;
        int position = 0;
        int value = 0;
        int pageStep = 0;
        bool upsideDown = false;
        int subControls = 0;
        int activeSubControls = 0;
        int hints = 0;
        int format = 0;
        friend bool operator==(const ScrollBarKey &, const ScrollBarKey &) = default;
    };

private:
    bool drawKeptScrollBar(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const;

    mutable QHash<FrameKey, KeptPixels::Drawing> m_tabFrames;
    mutable QHash<ScrollBarKey, KeptPixels::Drawing> m_scrollBars;
    mutable QSet<ScrollBarKey> m_scrollBarsSeen;
    mutable qsizetype m_scrollBarBytes = 0;
};

size_t qHash(const BandedStyle::FrameKey &key, size_t seed = 0) noexcept;
size_t qHash(const BandedStyle::ScrollBarKey &key, size_t seed = 0) noexcept;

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
