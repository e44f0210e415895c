#include "browser/widgets/tablevariants.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

template <typename Base>
void DeleteKeyView<Base>::keyPressEvent(QKeyEvent *event)
{
    // Forward delete and delete; backspace goes to the base.
    if (event->key() == Qt::Key_Delete) {
        if (m_delete)
            m_delete();
        return;
    }
    Base::keyPressEvent(event);
}

template <typename Base>
void DeleteKeyView<Base>::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_menu)
        return;
    if (QMenu *menu = m_menu(event))
        menu->exec(event->globalPos());
}

template class DeleteKeyView<QTableView>;
template class DeleteKeyView<QTreeView>;

void EndEditingTable::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Return commits without opening the next row's editor.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::SubmitModelCache)
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
    setFocus();
}

QAbstractItemDelegate *MultipleCellsTableColumn::dataCellForRow(const QModelIndex &index) const
{
    QAbstractItemDelegate *cell = m_provider ? m_provider(index) : nullptr;
    return cell == this ? nullptr : cell;
}

void MultipleCellsTableColumn::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (QAbstractItemDelegate *cell = dataCellForRow(index))
        return cell->paint(painter, option, index);
    QStyledItemDelegate::paint(painter, option, index);
}

QSize MultipleCellsTableColumn::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (QAbstractItemDelegate *cell = dataCellForRow(index))
        return cell->sizeHint(option, index);
    return QStyledItemDelegate::sizeHint(option, index);
}

bool MultipleCellsTableColumn::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                           const QModelIndex &index)
{
    if (QAbstractItemDelegate *cell = dataCellForRow(index))
        return cell->editorEvent(event, model, option, index);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

ViewContainingTableView::ViewContainingTableView(QWidget *parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
}

void ViewContainingTableView::reset()
{
    // The views stay their owners': hidden, not deleted.
    for (QWidget *view : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        view->hide();
    QTableView::reset();
}

void QuickLookTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        emit quickLookToggled();
        return;
    }
    QTableView::keyPressEvent(event);
}

void VerticalCenterCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem centred = option;
    const int natural = sizeHint(option, index).height();
    if (natural < option.rect.height())
        centred.rect = QRect(option.rect.left(), option.rect.top() + (option.rect.height() - natural) / 2,
                             option.rect.width(), natural);
    QStyledItemDelegate::paint(painter, centred, index);
}

void ImageCheckboxCell::setImageForOnState(const QImage &on, const QImage &mixed, const QImage &off)
{
    m_on = on;
    m_mixed = mixed;
    m_off = off;
}

void ImageCheckboxCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant state = index.data(Qt::CheckStateRole);
    const QImage *image = nullptr;
    if (state.isValid()) {
        switch (state.value<Qt::CheckState>()) {
        case Qt::Checked: image = &m_on; break;
        case Qt::PartiallyChecked: image = &m_mixed; break;
        case Qt::Unchecked: image = &m_off; break;
        }
    }
    if (!image || image->isNull())
        return QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setOpacity(option.state.testFlag(QStyle::State_Sunken) ? 0.5 : 1.0);
    painter->drawImage(option.rect.topLeft(), *image);
    painter->restore();
}
