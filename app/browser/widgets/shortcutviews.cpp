/*
 * Item views that let certain cell delegates handle the mouse, report requests for information
 * and, in the classification tree, ask a rule before a selection changes. In the tracking views, a
 * left press taken by a cell sends the following moves and the release to the same cell, past the
 * base view. ClassificationOutlineView installs its ruled selection model in setModel(), while its
 * delegate paints the selection, so the two together decide what can be selected and how it looks.
 */
#include "browser/widgets/shortcutviews.h"

#include "additions/widgets/cellsupport.h"
#include "browser/widgets/fontrowcell.h"
#include "browser/widgets/hostingcells.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

// --- CellTrackingView ---

template <typename Base>
bool CellTrackingView<Base>::sendToCell(const QModelIndex &index, QMouseEvent *event)
{
    QAbstractItemDelegate *cell = this->itemDelegateForIndex(index);
    // Only these two delegate types get the mouse; for other cells the event stays with the view.
    if (!qobject_cast<ExtendedCell *>(cell) && !qobject_cast<LinkCell *>(cell))
        return false;
    QStyleOptionViewItem option;
    // Outside painting the view does not fill in an option for the cell, so rectangle and state
    // are set here. They are worked out anew for each event, so a cell that scrolled since the
    // press gets its present place.
    this->initViewItemOption(&option);
    option.rect = this->visualRect(index);
    if (this->selectionModel() && this->selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    if (this->hasFocus())
        option.state |= QStyle::State_HasFocus;
    return cell->editorEvent(event, this->model(), option, index);
}

template <typename Base>
void CellTrackingView<Base>::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = this->indexAt(event->position().toPoint());
    // A true result means that the cell took the press, and the view's own selecting and dragging
    // do not start. On false the base class handles it as usual.
    if (index.isValid() && event->button() == Qt::LeftButton && sendToCell(index, event)) {
        m_tracked = index;
        return;
    }
    Base::mousePressEvent(event);
}

template <typename Base>
void CellTrackingView<Base>::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tracked.isValid()) {
        sendToCell(m_tracked, event);
        return;
    }
    Base::mouseMoveEvent(event);
}

template <typename Base>
void CellTrackingView<Base>::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_tracked.isValid()) {
        // Tracking ends before the cell sees the release. What the release sets off may bring
        // further mouse events, and these must not go to the old cell.
        const QModelIndex index = std::exchange(m_tracked, QPersistentModelIndex());
        sendToCell(index, event);
        return;
    }
    Base::mouseReleaseEvent(event);
}

// The member templates are defined in this source file, so a base class used elsewhere needs its
// instantiation here.
template class CellTrackingView<QTreeView>;
template class CellTrackingView<QTableView>;

// --- ShortCutOutlineView ---

ShortCutOutlineView::ShortCutOutlineView(QWidget *parent) : CellTrackingView<QTreeView>(parent) {}

QModelIndex ShortCutOutlineView::firstSelectedRow() const
{
    if (!selectionModel())
        return {};
    QModelIndex first;
    // selectedRows() promises no order, so the topmost row is found by its place on screen.
    // Without a selection the result is an invalid index.
    for (const QModelIndex &index : selectionModel()->selectedRows())
        if (!first.isValid() || visualRect(index).top() < visualRect(first).top())
            first = index;
    return first;
}

void ShortCutOutlineView::info()
{
    const QModelIndex row = firstSelectedRow();
    if (row.isValid())
        emit infoRequested(row);
}

void ShortCutOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // index.row() counts within the parent, so the emitted pair alone does not tell nested rows
    // under different parents apart.
    if (index.isValid())
        emit didDoubleClickOnColumnRow(index.column(), index.row());
    QTreeView::mouseDoubleClickEvent(event);
}

// --- ShortCutTableView ---

ShortCutTableView::ShortCutTableView(QWidget *parent) : CellTrackingView<QTableView>(parent) {}

void ShortCutTableView::info()
{
    if (selectionModel() && selectionModel()->hasSelection())
        emit infoRequested();
}

// --- ClassificationOutlineView ---

namespace {

// Asks the view's rule before a selection changes; a refused change leaves the selection
// empty.
class RuledSelectionModel : public QItemSelectionModel
{
public:
    RuledSelectionModel(QAbstractItemModel *model, ClassificationOutlineView *view)
        : QItemSelectionModel(model, view), m_view(view)
    {
    }

    using QItemSelectionModel::select;
    // The base class's overload for a single index calls this one, so both ways of selecting pass
    // the rule.
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        if (command == NoUpdate)
            return;
        // Until a rule is set, a change made through select() is ignored and the selection stays
        // as it is.
        if (!m_view->selectionRule())
            return;
        // Without Clear the selected rows remain, so they count for the rule too. With row 2
        // selected, adding row 5 asks about rows 2 and 5 with extending true; ClearAndSelect on
        // row 5 asks about row 5 alone with false. Deselecting a row also counts as extending, and
        // that row stays in the list.
        const bool extending = !command.testFlag(Clear);
        QModelIndexList rows;
        const auto addRow = [&rows](const QModelIndex &index) {
            // Cells are reduced to column 0, so a row selected across three columns is listed
            // once.
            const QModelIndex row = index.sibling(index.row(), 0);
            if (!rows.contains(row))
                rows.append(row);
        };
        if (extending)
            for (const QModelIndex &index : selectedRows())
                addRow(index);
        for (const QModelIndex &index : selection.indexes())
            addRow(index);
        if (m_view->selectionRule()(rows, extending)) {
            QItemSelectionModel::select(selection, command);
        } else if (hasSelection()) {
            // Names the base version, because the override would put the empty selection to the
            // rule again.
            QItemSelectionModel::select(QItemSelection(), Clear);
        }
        m_view->viewport()->update();
    }

private:
    ClassificationOutlineView *m_view;
};

} // namespace

ClassificationOutlineView::ClassificationOutlineView(QWidget *parent) : QTreeView(parent)
{
    // setItemDelegate() does not take ownership; the view as parent does.
    setItemDelegate(new ClassificationTableViewCell(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
}

bool ClassificationOutlineView::singleRowWithoutImage(const QModelIndexList &rows, bool extending)
{
    // The size is tested before first(), which must not be called on an empty list. A row with an
    // image, a second row or an extending change is refused.
    return !extending && rows.size() == 1 && rows.first().isValid()
           && rows.first().data(Qt::DecorationRole).isNull();
}

QRect ClassificationOutlineView::frameOfCell(int column, const QRect &frame, int columnLeft)
{
    if (column != 0 || frame.left() - columnLeft <= 16)
        return frame;
    // Only the left edge moves, so the cell grows: with the column at 0, a frame at 40 and 100
    // wide becomes one at 24 and 116 wide. A frame that starts at 16 or less stays as it is.
    return frame.adjusted(-16, 0, 0, 0);
}

void ClassificationOutlineView::setModel(QAbstractItemModel *model)
{
    QItemSelectionModel *old = selectionModel();
    QTreeView::setModel(model);
    // QTreeView::setModel() has just installed a plain selection model, so the ruled one has to
    // follow it. Connections to the earlier selection model do not carry over.
    if (model)
        setSelectionModel(new RuledSelectionModel(model, this));
    // A view does not delete the selection model it gives up, so the one from before this call is
    // released here.
    if (old && old != selectionModel())
        old->deleteLater();
}

void ClassificationOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    // The cells show the selection; the row draws none over the indentation.
    QStyleOptionViewItem cells = option;
    cells.showDecorationSelected = false;
    QTreeView::drawRow(painter, cells, index);
}

// --- ClassificationTableViewCell ---

QColor ClassificationTableViewCell::textColor(const QStyleOptionViewItem &option, bool hasImage)
{
    const bool light = hasImage && CellSupport::isFocusedSelection(option);
    return option.palette.color(light ? QPalette::HighlightedText : QPalette::Text);
}

namespace {

QImage cellImage(const QModelIndex &index, qreal ratio)
{
    const QVariant value = index.data(Qt::DecorationRole);
    if (value.canConvert<QImage>() && value.typeId() == QMetaType::QImage)
        return value.value<QImage>();
    if (value.typeId() == QMetaType::QPixmap)
        return value.value<QPixmap>().toImage();
    if (value.typeId() == QMetaType::QIcon) {
        const QIcon icon = value.value<QIcon>();
        // The size is in logical units: at a ratio of 2 the icon is asked for at up to 32 by 32
        // pixels.
        return icon.isNull() ? QImage() : icon.pixmap(QSize(16, 16), ratio).toImage();
    }
    return {};
}

} // namespace

void ClassificationTableViewCell::paint(QPainter *painter, const QStyleOptionViewItem &given,
                                        const QModelIndex &index) const
{
    QStyleOptionViewItem option = given;
    // Widened before anything is drawn, so that selection, image and text use the same frame.
    if (auto *outline = qobject_cast<const ClassificationOutlineView *>(option.widget))
        option.rect = ClassificationOutlineView::frameOfCell(
            index.column(), option.rect, outline->header()->sectionViewportPosition(index.column()));
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage image = cellImage(index, ratio);
    const QRect frame = option.rect;
    if (CellSupport::isSelected(option)) {
        CellSupport::drawSelectionBackground(painter, option);
    }
    if (image.isNull()) {
        // The text alone moves; the selection covers the whole frame.
        QStyleOptionViewItem text = option;
        if (CellSupport::isSelected(option)) {
            // The selection is already drawn. With the state left on, the base class would paint a
            // second one in the shifted rectangle; without it, the base class uses the Text color,
            // which therefore becomes the highlighted one.
            text.state &= ~QStyle::State_Selected;
            text.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
        }
        text.rect.translate(1, 3);
        // The height gives back what the shift took: a frame at 0 and 20 high becomes one at 3 and
        // 17 high, with the same bottom.
        text.rect.setHeight(text.rect.height() - 3);
        text.font = CellSupport::smallSystemFont();
        return QStyledItemDelegate::paint(painter, text, index);
    }
    const QSizeF imageSize = CellSupport::logicalSize(image);
    painter->drawImage(QRectF(QPointF(frame.x() + 3, frame.y()), imageSize), image);
    // A 16 by 16 image in a frame at 0, 0 puts the text at x 23 and y 2, which sets the line near
    // the middle of the image.
    const QRectF textRect(frame.x() + 3 + imageSize.width() + 4, frame.y() + imageSize.height() / 2 - 6,
                          frame.width() - (imageSize.width() + 4), frame.height());
    const QFont font = CellSupport::smallSystemFont();
    // The view goes on to other cells with the same painter, so font and pen are put back
    // afterwards.
    painter->save();
    painter->setFont(font);
    painter->setPen(textColor(option, true));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      QFontMetricsF(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                     textRect.width()));
    painter->restore();
}

QSize ClassificationTableViewCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QImage image = cellImage(index, 1.0);
    if (!image.isNull())
        size.setHeight(std::max(size.height(), int(CellSupport::logicalSize(image).height())));
    // The image counts before the margin is added: a text height of 14 beside an image of 16 gives
    // 19. For text alone, the extra 3 makes up for the downward shift in paint().
    return size + QSize(4, 3);
}
