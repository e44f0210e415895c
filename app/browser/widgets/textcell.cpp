#include "browser/widgets/textcell.h"

#include "additions/widgets/cellsupport.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

void TextCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    if (cell.features.testFlag(QStyleOptionViewItem::WrapText) || cell.state.testFlag(QStyle::State_HasFocus)
        || cell.textElideMode != Qt::ElideRight)
        return QStyledItemDelegate::paint(painter, option, index);
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QRect textRect = cell.rect;
    if (cell.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) {
        // The style draws the check box or the picture, without the text: it would lay the
        // text out anew at every paint, even where it has no room beside the box. The text
        // goes where the style puts it.
        QStyleOptionViewItem parts = cell;
        parts.text.clear();
        parts.features &= ~QStyleOptionViewItem::HasDisplay;
        style->drawControl(QStyle::CE_ItemViewItem, &parts, painter, widget);
        textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &parts, widget);
    } else {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    }
    if (cell.text.isEmpty())
        return;
    // The style's own margins and colours for a cell's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    if (textRect.width() <= 2 * margin)
        return;
    QPalette::ColorGroup group = cell.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !cell.state.testFlag(QStyle::State_Active))
        group = QPalette::Inactive;
    const QPalette::ColorRole role =
        cell.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(group, role));
    CellSupport::drawElidedLine(*painter, QRectF(textRect.adjusted(margin, 0, -margin, 0)),
                                QStyle::visualAlignment(cell.direction, cell.displayAlignment), cell.text);
    painter->restore();
}
