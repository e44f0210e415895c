#pragma once

#include "additions/widgets/focusframestyle.h"
#include "additions/widgets/keptpixels.h"

#include <QFont>
#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

// The application's style for small item views whose rows show the same texts time and again:
// where a row's check box, icon and text go, and its size, are worked out once per row and
// kept. The base style shapes the row's text for each of them, three times a paint, for places
// that only its text, font, rectangle and features decide.
// Its check boxes are drawn once per state and copied, as a font list's are, and so are its
// rows' cells: a cell is drawn by the base style once for its contents, state and the pixels
// under it, and copied where the same cell lies on the same pixels again.
class ItemLayoutStyle : public FocusFrameStyle
{
public:
    ItemLayoutStyle();

    // One instance for every view that uses it, so that what it keeps outlives the windows.
    static ItemLayoutStyle *shared();

    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;

    struct Key
    {
        int element = 0;
        QRect rect;
        QSize size;
        QString text;
        QFont font;
        int features = 0;
        QSize decorationSize;
        int decorationPosition = 0;
        int decorationAlignment = 0;
        int displayAlignment = 0;
        int direction = 0;
        int elideMode = 0;
        int checkState = 0;
        int state = 0;
        qint64 icon = 0;
        qreal ratio = 1;
        int dpi = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };

    // Rows of a few views, in their few states.
    static constexpr qsizetype kKept = 2048;
    // The drawn cells kept: the shown rows of a few views in their few states.
    static constexpr qsizetype kCellsKept = 512;
    static constexpr qsizetype kCellBytesKept = 8 << 20;

    struct CellKey
    {
        Key item;
        qint64 palette = 0;
        QRgb background = 0;
        int backgroundStyle = 0;
        int position = 0;
        bool decorationSelected = false;
        int hints = 0;
        int format = 0;
        friend bool operator==(const CellKey &, const CellKey &) = default;
    };

private:
    mutable QHash<Key, QRect> m_rects;
    mutable QHash<Key, QSize> m_sizes;
    // The pixels under each cell before and after the base style drew it.
    mutable QHash<CellKey, KeptPixels::Drawing> m_cells;
    mutable qsizetype m_cellBytes = 0;
};

size_t qHash(const ItemLayoutStyle::Key &key, size_t seed = 0) noexcept;
size_t qHash(const ItemLayoutStyle::CellKey &key, size_t seed = 0) noexcept;
