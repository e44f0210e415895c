#include "browser/widgets/textcell.h"

#include "additions/widgets/cellsupport.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

void TextCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    constexpr auto kStyleDrawn = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
                                 | QStyleOptionViewItem::WrapText;
    if ((cell.features & kStyleDrawn) || cell.state.testFlag(QStyle::State_HasFocus)
        || cell.textElideMode != Qt::ElideRight)
        return QStyledItemDelegate::paint(painter, option, index);
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    if (cell.text.isEmpty())
        return;
    // The style's own margins and colours for a cell's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QPalette::ColorGroup group = cell.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !cell.state.testFlag(QStyle::State_Active))
        group = QPalette::Inactive;
    const QPalette::ColorRole role =
        cell.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(group, role));
    CellSupport::drawElidedLine(*painter, QRectF(cell.rect.adjusted(margin, 0, -margin, 0)),
                                QStyle::visualAlignment(cell.direction, cell.displayAlignment), cell.text);
    painter->restore();
}
