#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// Draws a list's character-set and feature codes as a row of small pictures and reports a
// click on one (or on the arrow that stands for the codes without room).
class StoreCharacterSetsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // One code's picture, sharp at any pixel ratio; pressed draws its highlighted form.
    static void paintPicture(QPainter *painter, const QRect &rect, const QString &code, bool pressed);
    static void paintArrow(QPainter *painter, const QRect &rect, bool pressed);

signals:
    void codeClicked(const QString &code);
    // The arrow: the column should widen to show all of count codes.
    void showAllRequested(int count);

private:
    QPersistentModelIndex m_tracked;
    int m_trackedPicture = -1;
};
