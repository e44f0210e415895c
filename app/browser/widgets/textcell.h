#pragma once

#include <QStyledItemDelegate>

// The cells of the library list that show a line of text: the line's layout is kept from
// one paint to the next (the style lays out every cell's text at every paint). The style draws
// check boxes and pictures; wrapped text and the focused cell are drawn by the style whole.
class TextCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
