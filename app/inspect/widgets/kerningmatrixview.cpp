/*
 * Shows a KerningGlyphModel as a grid of square cells and reports the current cell to its owner.
 * The delegate paints from the model's roles with the face held by the view, so a new face needs
 * only a repaint. A click, an arrow key and a model reset all end in currentChanged, which selects
 * the cell and emits cellSelected. A separate connection can copy another scroll area's vertical
 * position.
 */
#include "inspect/widgets/kerningmatrixview.h"

#include "inspect/kerningpairs.h"
#include "inspect/widgets/inspectpainting.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int kCellSide = 30;

class GlyphCellDelegate : public QStyledItemDelegate
{
public:
    explicit GlyphCellDelegate(KerningMatrixView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QRectF frame = option.rect;
        painter->save();
        painter->fillRect(frame, Qt::white);
        const TextEngine::FacePtr &face = m_view->face();
        // Without a face, and for filler cells, the white background is all that gets painted.
        if (face && !index.data(KerningGlyphModel::EmptyRole).toBool()) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            if (option.state & QStyle::State_Selected)
                InspectPainting::drawSelectedCell(*painter, frame, option.palette);
            // In a cell 30 high the factor gives the line box 30 × 0.65 = 19.5. Drawn after the
            // selection, so the glyph stays on top of it.
            InspectPainting::drawGlyphInCell(*painter, *face,
                                             index.data(KerningGlyphModel::GlyphRole).toUInt(),
                                             frame, 0.65, Qt::black);
        }
        painter->restore();
    }

private:
    KerningMatrixView *m_view;
};

} // namespace

KerningMatrixView::KerningMatrixView(QWidget *parent) : QTableView(parent)
{
    InspectPainting::setUpGlyphGrid(*this, kCellSide);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new GlyphCellDelegate(this));
}

void KerningMatrixView::setGlyphModel(KerningGlyphModel *model)
{
    m_model = model;
    setModel(model);
    // The headers take their sizes again with a model.
    InspectPainting::setUpGlyphGrid(*this, kCellSide);
    // Connected after setModel, so the view's own reset, which drops the current cell, runs first;
    // the other way round the cell chosen here would be lost again.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() && m_model->columnCount())
            setCurrentIndex(m_model->index(0, 0));
    });
}

void KerningMatrixView::setFace(TextEngine::FacePtr face)
{
    m_face = std::move(face);
    viewport()->update();
}

void KerningMatrixView::setSynchronizedScrollView(QAbstractScrollArea *other)
{
    // Dropping the former connection first keeps at most one scroll area followed.
    stopSynchronizing();
    if (!other)
        return;
    m_following = connect(other->verticalScrollBar(), &QScrollBar::valueChanged, this,
                          [this](int value) {
                              if (verticalScrollBar()->value() != value)
                                  verticalScrollBar()->setValue(value);
                          });
}

void KerningMatrixView::stopSynchronizing()
{
    disconnect(m_following);
}

void KerningMatrixView::keyPressEvent(QKeyEvent *event)
{
    using KerningMatrixNavigation::Key;
    std::optional<Key> key;
    switch (event->key()) {
    case Qt::Key_Up: key = Key::Up; break;
    case Qt::Key_Down: key = Key::Down; break;
    case Qt::Key_Left: key = Key::Left; break;
    case Qt::Key_Right: key = Key::Right; break;
    default: break;
    }
    const QModelIndex current = currentIndex();
    // Other keys, a missing model and a grid without a current cell are left to the base class.
    if (!key || !m_model || !current.isValid()) {
        QTableView::keyPressEvent(event);
        return;
    }
    const auto target = KerningMatrixNavigation::move(
        m_model->rowCount(), m_model->columnCount(),
        [this](int row, int column) { return m_model->isEmptyCell(row, column); },
        current.row(), current.column(), *key);
    if (target)
        setCurrentIndex(m_model->index(target->first, target->second));
    else
        QTableView::keyPressEvent(event);
}


void KerningMatrixView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid()) {
        // The delegate highlights by the selected state, so the selection has to follow the
        // current cell however that was changed.
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
        emit cellSelected(current.row(), current.column());
    }
}
