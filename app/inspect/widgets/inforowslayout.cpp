/*
 * Places title and value widgets in two columns out of one flat item list, in which row r owns the
 * items 2r and 2r + 1. Size questions and placement both start from columns(), which gathers the
 * widths the items ask for and keeps them until invalidate() drops them. valueWidth() and
 * rowHeights() turn a contents width into cell sizes for heightForWidth() and setGeometry() alike,
 * so the height promised for a width and the places given at it come from the same numbers.
 */
#include "inspect/widgets/inforowslayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

InfoRowsLayout::InfoRowsLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(kMargin, kMargin, kMargin, kMargin);
}

InfoRowsLayout::~InfoRowsLayout()
{
    // This deletes the layout items only; the widgets they wrap belong to their parent widget.
    qDeleteAll(m_items);
}

void InfoRowsLayout::addRow(QWidget *title, QWidget *value)
{
    // addWidget() wraps the widget in an item and passes it to addItem(), so the order of these
    // calls is what keeps titles at even indexes and values at odd ones. setAlignment() finds the
    // item by its widget and has to come after it.
    addWidget(title);
    setAlignment(title, Qt::AlignRight | Qt::AlignTop);
    addWidget(value);
    setAlignment(value, Qt::AlignTop);
}

void InfoRowsLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int InfoRowsLayout::count() const
{
    return int(m_items.size());
}

QWidget *InfoRowsLayout::titleAt(int row) const
{
    // QList::value() gives null for an index outside the list, so a row that does not exist yields
    // null.
    const QLayoutItem *item = m_items.value(2 * row);
    return item ? item->widget() : nullptr;
}

QLayoutItem *InfoRowsLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *InfoRowsLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // The later items move down by one index, so titles and values trade columns until the other
    // half of the row is taken too. The caller owns the returned item.
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

void InfoRowsLayout::invalidate()
{
    m_columns.reset();
    m_heightWidth = -1;
    QLayout::invalidate();
}

const InfoRowsLayout::Columns &InfoRowsLayout::columns() const
{
    if (m_columns)
        return *m_columns;
    Columns columns;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QLayoutItem *item = m_items[i];
        // A hidden widget's item is empty: it widens no column, and a column with nothing but such
        // items also loses the spacing beside it.
        if (item->isEmpty())
            continue;
        const int hint = item->sizeHint().width();
        const int minimum = item->minimumSize().width();
        if (i % 2 == 0) {
            // The minimum counts towards the hint as well: hints of 60 and 80 with minimums of 90
            // and 10 make a title column of 90.
            columns.titleHint = std::max({columns.titleHint, hint, minimum});
            columns.titleMinimum = std::max(columns.titleMinimum, minimum);
            columns.hasTitles = true;
        } else {
            columns.valueHint = std::max({columns.valueHint, hint, minimum});
            columns.valueMinimum = std::max(columns.valueMinimum, minimum);
            columns.hasValues = true;
        }
        columns.heightForWidth = columns.heightForWidth || item->hasHeightForWidth();
    }
    m_columns = columns;
    return *m_columns;
}

int InfoRowsLayout::valueWidth(int contentsWidth) const
{
    // The title column keeps its width; the value column, which stretches, takes the rest but
    // never less than its widest value allows.
    const Columns &c = columns();
    // With a title column of 100, a spacing of 8 and a value minimum of 150, contents 400 wide
    // leave 292 for the values. Contents 200 wide would leave 92, so the values keep 150 and reach
    // past the contents' edge.
    return std::max(c.valueMinimum, contentsWidth - c.titleHint - c.spacing());
}

int InfoRowsLayout::itemHeight(const QLayoutItem *item, int width)
{
    if (item->isEmpty())
        return 0;
    if (item->hasHeightForWidth())
        return item->heightForWidth(width);
    return std::max(item->sizeHint().height(), item->minimumSize().height());
}

QList<int> InfoRowsLayout::rowHeights(int contentsWidth) const
{
    const Columns &c = columns();
    const int values = valueWidth(contentsWidth);
    QList<int> heights;
    heights.reserve((m_items.size() + 1) / 2);
    for (qsizetype i = 0; i < m_items.size(); i += 2) {
        int height = itemHeight(m_items[i], c.titleHint);
        // The last title may have no value yet; it then sets the height of its row alone.
        if (i + 1 < m_items.size())
            height = std::max(height, itemHeight(m_items[i + 1], values));
        heights.append(height);
    }
    return heights;
}

namespace {

// Rows whose items are all hidden take no room and no spacing.
bool rowShown(const QList<QLayoutItem *> &items, qsizetype row)
{
    const qsizetype first = row * 2;
    return !items[first]->isEmpty() || (first + 1 < items.size() && !items[first + 1]->isEmpty());
}

} // namespace

int InfoRowsLayout::stackedHeight(QSize (QLayoutItem::*measure)() const) const
{
    int height = 0;
    int shown = 0;
    for (qsizetype i = 0; i < m_items.size(); i += 2) {
        if (!rowShown(m_items, i / 2))
            continue;
        int row = (m_items[i]->*measure)().height();
        if (i + 1 < m_items.size())
            row = std::max(row, (m_items[i + 1]->*measure)().height());
        height += row;
        ++shown;
    }
    // Spacing lies only between shown rows: heights of 20 and 30 with a hidden row between them
    // make 54. With no row shown, the maximum keeps the count of gaps at 0 instead of -1.
    return height + std::max(0, shown - 1) * kRowSpacing;
}

QSize InfoRowsLayout::sizeHint() const
{
    const Columns &c = columns();
    return QSize(c.titleHint + c.spacing() + c.valueHint, stackedHeight(&QLayoutItem::sizeHint))
        .grownBy(contentsMargins());
}

QSize InfoRowsLayout::minimumSize() const
{
    const Columns &c = columns();
    return QSize(c.titleMinimum + c.spacing() + c.valueMinimum, stackedHeight(&QLayoutItem::minimumSize))
        .grownBy(contentsMargins());
}

Qt::Orientations InfoRowsLayout::expandingDirections() const
{
    // The value column and the room below the rows take what is left in both directions.
    return Qt::Horizontal | Qt::Vertical;
}

bool InfoRowsLayout::hasHeightForWidth() const
{
    return columns().heightForWidth;
}

int InfoRowsLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int contentsWidth = width - margins.left() - margins.right();
    // The height of one contents width is kept; asking for another width measures the rows again
    // and replaces it.
    if (contentsWidth != m_heightWidth) {
        const QList<int> heights = rowHeights(contentsWidth);
        int height = 0;
        int shown = 0;
        for (qsizetype row = 0; row < heights.size(); ++row) {
            if (!rowShown(m_items, row))
                continue;
            height += heights[row];
            ++shown;
        }
        m_height = height + std::max(0, shown - 1) * kRowSpacing;
        m_heightWidth = contentsWidth;
    }
    return m_height + margins.top() + margins.bottom();
}

namespace {

// Where a widget goes in its cell, as its layout item would put it there.
QRect placeInCell(const QLayoutItem *item, QWidget *widget, const QRect &cell)
{
    // Without an alignment a widget fills its cell up to its maximum size. With one it shrinks to
    // its preferred size, but only in the aligned direction: a value aligned to the top keeps the
    // full column width and takes just the height it needs.
    QSize size = cell.size().boundedTo(item->maximumSize());
    const Qt::Alignment alignment = item->alignment();
    if (alignment & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) {
        QSize preferred = item->sizeHint();
        const QSizePolicy policy = widget->sizePolicy();
        if (policy.horizontalPolicy() == QSizePolicy::Ignored)
            preferred.setWidth(widget->sizeHint().expandedTo(widget->minimumSize()).width());
        if (policy.verticalPolicy() == QSizePolicy::Ignored)
            preferred.setHeight(widget->sizeHint().expandedTo(widget->minimumSize()).height());
        if (alignment & Qt::AlignHorizontal_Mask)
            size.setWidth(std::min(size.width(), preferred.width()));
        if (alignment & Qt::AlignVertical_Mask)
            size.setHeight(std::min(size.height(), item->hasHeightForWidth() ? item->heightForWidth(size.width())
                                                                              : preferred.height()));
    }
    int x = cell.x();
    int y = cell.y();
    // visualAlignment() swaps left and right for a right-to-left widget and reads a missing
    // horizontal alignment as the leading side.
    const Qt::Alignment horizontal = QStyle::visualAlignment(widget->layoutDirection(), alignment);
    if (horizontal & Qt::AlignRight)
        x += cell.width() - size.width();
    else if (!(horizontal & Qt::AlignLeft))
        x += (cell.width() - size.width()) / 2;
    if (alignment & Qt::AlignBottom)
        y += cell.height() - size.height();
    else if (!(alignment & Qt::AlignTop))
        y += (cell.height() - size.height()) / 2;
    return {x, y, size.width(), size.height()};
}

} // namespace

void InfoRowsLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect contents = rect.marginsRemoved(contentsMargins());
    const Columns &c = columns();
    const int values = valueWidth(contents.width());
    const QList<int> heights = rowHeights(contents.width());
    const bool mirrored = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    const auto mirror = [&](QRect cell) {
        // Reflects the cell within the contents: for contents from x 8 to 107, a cell at 8 that is
        // 30 wide moves to 8 + 107 - 8 - 30 + 1 = 78 and ends at 107.
        if (mirrored)
            cell.moveLeft(contents.left() + contents.right() - cell.x() - cell.width() + 1);
        return cell;
    };
    int y = contents.top();
    for (qsizetype row = 0; row < heights.size(); ++row) {
        if (!rowShown(m_items, row))
            continue;
        const QRect cells[2] = {
            mirror(QRect(contents.left(), y, c.titleHint, heights[row])),
            mirror(QRect(contents.left() + c.titleHint + c.spacing(), y, values, heights[row]))};
        for (int column = 0; column < 2; ++column) {
            const qsizetype index = row * 2 + column;
            if (index >= m_items.size())
                break;
            QLayoutItem *item = m_items[index];
            QWidget *widget = item->widget();
            if (item->isEmpty() || !widget)
                continue;
            // A widget left in its place is not told again: telling it marks what is drawn
            // above it as changed.
            const QRect place = placeInCell(item, widget, cells[column]);
            if (widget->geometry() != place)
                widget->setGeometry(place);
        }
        y += heights[row] + kRowSpacing;
    }
}
