/*
 * Answers layout questions about item view cells, and paints the cells, from results kept in
 * hashes. Each of the three overrides turns the style option into a key, looks it up, and on a
 * miss asks the base style and stores the result. The hashes are mutable members filled from const
 * methods, and one that reaches its limit is emptied whole before the next entry goes in.
 */
#include "additions/widgets/itemlayoutstyle.h"

#include "additions/widgets/keptpixels.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace {

bool isItemPlace(QStyle::SubElement element)
{
    return element == QStyle::SE_ItemViewItemCheckIndicator || element == QStyle::SE_ItemViewItemDecoration
           || element == QStyle::SE_ItemViewItemText || element == QStyle::SE_ItemViewItemFocusRect;
}

// The key has to hold whatever the result depends on: an input left out would hand one cell
// another's place. Ratio and dpi come from the option's widget because text measures differ
// between screens; without a widget they are 1 and 0.
ItemLayoutStyle::Key keyOf(int element, const QStyleOptionViewItem &item, const QSize &size = {})
{
    return {element,
            item.rect,
            size,
            item.text,
            item.font,
            int(item.features),
            item.decorationSize,
            int(item.decorationPosition),
            int(item.decorationAlignment),
            int(item.displayAlignment),
            int(item.direction),
            int(item.textElideMode),
            int(item.checkState),
            int(item.state),
            item.icon.cacheKey(),
            item.widget ? item.widget->devicePixelRatioF() : 1,
            item.widget ? item.widget->logicalDpiY() : 0};
}

} // namespace

// Equality compares each field by default, so a field added to the struct but not here costs extra
// collisions, not wrong hits.
size_t qHash(const ItemLayoutStyle::CellKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.item, key.palette, key.background, key.backgroundStyle, key.position,
                      key.decorationSelected, key.hints, key.format);
}

size_t qHash(const ItemLayoutStyle::Key &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.element, key.rect.x(), key.rect.y(), key.rect.width(), key.rect.height(),
                      key.size.width(), key.size.height(), key.text, key.font, key.features,
                      key.decorationSize.width(), key.decorationSize.height(), key.decorationPosition,
                      key.decorationAlignment, key.displayAlignment, key.direction, key.elideMode,
                      key.checkState, key.state, key.icon, key.ratio, key.dpi);
}

ItemLayoutStyle::ItemLayoutStyle() = default;

ItemLayoutStyle *ItemLayoutStyle::shared()
{
    // The pointer turns null when the application deletes the style, so a later call makes a new
    // one instead of returning a dangling address.
    static QPointer<ItemLayoutStyle> style;
    if (!style) {
        style = new ItemLayoutStyle;
        // Gone with the application, after the last window that used it.
        style->setParent(qApp);
    }
    return style;
}

QRect ItemLayoutStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    const auto *item = isItemPlace(element) ? qstyleoption_cast<const QStyleOptionViewItem *>(option) : nullptr;
    if (!item)
        return FocusFrameStyle::subElementRect(element, option, widget);
    // The rectangle's position stays in this key, as the answer is in the same coordinates: equal
    // rows at y 0 and y 20 are two entries.
    const Key key = keyOf(int(element), *item);
    if (const auto found = m_rects.constFind(key); found != m_rects.constEnd())
        return *found;
    if (m_rects.size() >= kKept)
        m_rects.clear();
    return *m_rects.insert(key, FocusFrameStyle::subElementRect(element, option, widget));
}

QSize ItemLayoutStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                        const QWidget *widget) const
{
    const auto *item = type == CT_ItemViewItem ? qstyleoption_cast<const QStyleOptionViewItem *>(option) : nullptr;
    if (!item)
        return FocusFrameStyle::sizeFromContents(type, option, size, widget);
    // The proposed size is part of the key here, since the same item asked with another size may
    // get another answer.
    const Key key = keyOf(-1 - int(type), *item, size);
    if (const auto found = m_sizes.constFind(key); found != m_sizes.constEnd())
        return *found;
    if (m_sizes.size() >= kKept)
        m_sizes.clear();
    return *m_sizes.insert(key, FocusFrameStyle::sizeFromContents(type, option, size, widget));
}

void ItemLayoutStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *item = element == CE_ItemViewItem ? qstyleoption_cast<const QStyleOptionViewItem *>(option) : nullptr;
    // A cell being edited shows its editor's frame; a wide one is not worth its copies. A
    // patterned brush draws after its place, and a gradient is more than its colour.
    const auto solid = [](const QBrush &brush) {
        return brush.style() == Qt::NoBrush || brush.style() == Qt::SolidPattern;
    };
    // The area limit is 16384 logical pixels: a 400 by 40 cell (16000) may be kept, a 500 by 40
    // one (20000) is drawn directly. The highlight brush is tested in the three colour groups,
    // whichever the cell's state would pick.
    const std::optional<KeptPixels::Place> place =
        item && !(item->state & State_Editing) && qint64(item->rect.width()) * item->rect.height() <= 256 * 64
                && solid(item->backgroundBrush) && solid(item->palette.brush(QPalette::Active, QPalette::Highlight))
                && solid(item->palette.brush(QPalette::Inactive, QPalette::Highlight))
                && solid(item->palette.brush(QPalette::Disabled, QPalette::Highlight))
            ? KeptPixels::placeOf(painter, item->rect)
            : std::nullopt;
    if (!place) {
        FocusFrameStyle::drawControl(element, option, painter, widget);
        return;
    }
    QImage &image = KeptPixels::imageOf(painter);
    // Painting depends on more than layout does, so palette, background, render hints and image
    // format join the item's key.
    CellKey key{keyOf(-100 - int(element), *item),
                item->palette.cacheKey(),
                item->backgroundBrush.color().rgba(),
                int(item->backgroundBrush.style()),
                int(item->viewItemPosition),
                item->showDecorationSelected,
                int(painter->renderHints()),
                int(image.format())};
    // The same cell anywhere: the pixels under it decide the rest.
    key.item.rect.moveTo(0, 0);
    // The painter's scale replaces the widget's, because a widget can be rendered into an image of
    // another ratio.
    key.item.ratio = painter->deviceTransform().m11();
    const auto found = m_cells.constFind(key);
    if (found != m_cells.constEnd() && found->putIfSame(image, *place))
        return;
    // A kept drawing that could not be reused is dropped and made anew below. Its bytes are
    // subtracted while the iterator is still valid; otherwise they would be counted twice and the
    // hash emptied too early.
    if (found != m_cells.constEnd()) {
        m_cellBytes -= found->bytes();
        m_cells.erase(found);
    }
    KeptPixels::Drawing drawn = KeptPixels::Drawing::keep(
        image, *place, [&] { FocusFrameStyle::drawControl(element, option, painter, widget); });
    // Tested before the new drawing is added, so the total may pass the byte limit by one cell
    // until the next miss.
    if (m_cells.size() >= kCellsKept || m_cellBytes >= kCellBytesKept) {
        m_cells.clear();
        m_cellBytes = 0;
    }
    // Counted before the move on the next line, which leaves nothing dependable in drawn to
    // measure.
    m_cellBytes += drawn.bytes();
    m_cells.insert(key, std::move(drawn));
}
