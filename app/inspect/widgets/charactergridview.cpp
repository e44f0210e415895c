/*
 * Draws a character map as a grid of cells and turns keys and clicks into selection changes in the
 * model. The model holds the selection, the cell flags and the glyph numbers, while the view holds
 * only the face to draw with, so what happens on input goes to the model and comes back through
 * its signals. The delegate reads the model's status first and the roles of the cell after it.
 * Glyph numbers from the model are drawn with the view's face, so the two must belong to the same
 * font.
 */
#include "inspect/widgets/charactergridview.h"

#include "inspect/charactermap.h"
#include "inspect/glyphdrawing.h"
#include "inspect/widgets/inspectpainting.h"
#include "platform/keyboardlayout.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// One cell: white, highlighted, selected, then the glyph (red from the system face or a red
// box when the face lacks the character).
class CharCellDelegate : public QStyledItemDelegate
{
public:
    // The view is also the parent and deletes the delegate. Its model and face are read anew at
    // each paint, so neither is stored here and a later change needs no notice.
    explicit CharCellDelegate(CharacterGridView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QRectF frame = option.rect;
        painter->save();
        painter->fillRect(frame, Qt::white);
        const CharacterMapModel *model = m_view->characterMap();
        // Tested before any role is read, because in this state the one cell stands for a message
        // and not for a character.
        if (model->statusType() == CharacterMapModel::NotAvailable) {
            InspectPainting::drawNotAvailable(*painter, frame, option.palette);
            painter->restore();
            return;
        }
        const TextEngine::FacePtr &face = m_view->face();
        // The cell stays plain white. The face test also guards the dereference of the face
        // further down.
        if (index.data(CharacterMapModel::EmptyRole).toBool() || !face
            || model->statusType() == CharacterMapModel::NothingShown) {
            painter->restore();
            return;
        }
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The marks go on in this order so that the glyph, drawn last, stays on top of both.
        if (index.data(CharacterMapModel::HighlightedRole).toBool())
            painter->fillRect(frame, QColor::fromRgbF(0.953f, 0.930f, 0.349f, 0.4f));
        if (index.data(CharacterMapModel::SelectedRole).toBool())
            InspectPainting::drawSelectedCell(*painter, frame, option.palette);
        const char32_t character = index.data(CharacterMapModel::CharacterRole).toUInt();
        const uint32_t glyph = index.data(CharacterMapModel::GlyphRole).toUInt();
        const double w = frame.width();
        // Glyph 0 means that the face has no glyph for the character, so another way to show it is
        // needed.
        if (glyph == 0) {
            const TextEngine::FacePtr system = TextEngine::systemFace();
            const uint32_t systemGlyph = system ? system->glyphForCharacter(character) : 0;
            // An outline without extent would leave the cell blank, so such a glyph, like one
            // numbered below 3, gives way to the box.
            if (system && systemGlyph >= 3
                && !GlyphDrawing::glyphPath(*system, systemGlyph, 100).boundingRect().isEmpty()) {
                InspectPainting::drawGlyphInCell(*painter, *system, systemGlyph, frame, 0.8, Qt::red);
            } else {
                // Without antialiasing the one pixel frame stays sharp. In a cell 40 pixels wide
                // the box starts 12 from the left and 10 from the top and measures 16 by 20.
                painter->setRenderHint(QPainter::Antialiasing, false);
                painter->setPen(QPen(Qt::red, 1));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(QRectF(frame.left() + 0.3 * w, frame.top() + 0.25 * w,
                                         0.4 * w, 0.5 * w));
            }
        } else {
            InspectPainting::drawGlyphInCell(*painter, *face, glyph, frame, 0.65, Qt::black);
        }
        painter->restore();
    }

private:
    CharacterGridView *m_view;
};

} // namespace

CharacterGridView::CharacterGridView(QWidget *parent) : QTableView(parent)
{
    InspectPainting::setUpGlyphGrid(*this, 40);
    // The selection lives in the model and is painted by the delegate, so the view's own selection
    // is switched off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    setItemDelegate(new CharCellDelegate(this));
}

// The view does not own the model. A reset can change the status or the cells per row, hence the
// new cell size; the direct call at the end covers the state the model already has.
void CharacterGridView::setCharacterMap(CharacterMapModel *model)
{
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &CharacterGridView::resetCellSize);
    connect(model, &CharacterMapModel::selectionChanged, this, &CharacterGridView::scrollToCell);
    resetCellSize();
}

void CharacterGridView::setFace(TextEngine::FacePtr face)
{
    m_face = std::move(face);
    viewport()->update();
}

void CharacterGridView::resetCellSize()
{
    if (!m_model)
        return;
    // The viewport is measured, not the widget, because a vertical scroll bar takes part of the
    // width.
    const int width = viewport()->width();
    if (m_model->statusType() == CharacterMapModel::NotAvailable) {
        horizontalHeader()->setDefaultSectionSize(std::max(1, width));
        verticalHeader()->setDefaultSectionSize(std::max(1, viewport()->height()));
        return;
    }
    // Whole division, so a width of 405 with 10 cells per row gives a side of 40 and leaves 5
    // pixels free. The inner limit avoids a division by zero, the outer one a section size of 0 in
    // a very narrow view.
    const int side = std::max(1, width / std::max(1, m_model->cellsPerRow()));
    horizontalHeader()->setDefaultSectionSize(side);
    verticalHeader()->setDefaultSectionSize(side);
}

void CharacterGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    resetCellSize();
}

void CharacterGridView::scrollToCell(int cell)
{
    if (m_model)
        scrollTo(m_model->modelIndexFor(cell));
}

void CharacterGridView::copy()
{
    if (!m_model)
        return;
    // The clipboard takes ownership of the data. A null result leaves its content as it was.
    if (QMimeData *mime = m_model->copySelection(m_face ? m_face->postScriptName() : QString()))
        QApplication::clipboard()->setMimeData(mime);
}

void CharacterGridView::keyPressEvent(QKeyEvent *event)
{
    if (!m_model || m_model->statusType() != CharacterMapModel::CharactersShown) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Tested before the text of the key, since Ctrl+C can bring a control character that would go
    // to the base class below.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    using Move = CharacterMapModel::Move;
    // Arrows move the model's selection instead of the view's current index. Enter and Return go
    // to the base class, so they are not taken for typed characters.
    switch (event->key()) {
    case Qt::Key_Up: m_model->moveSelection(Move::Up); return;
    case Qt::Key_Down: m_model->moveSelection(Move::Down); return;
    case Qt::Key_Left: m_model->moveSelection(Move::Left); return;
    case Qt::Key_Right: m_model->moveSelection(Move::Right); return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
        QTableView::keyPressEvent(event);
        return;
    default: break;
    }
    // Only the first code point counts; a key without text gives 0.
    char32_t character = event->text().toUcs4().value(0);
    if (!character && event->nativeScanCode()) {
        // A dead key brings no text: ask the layout what the key shows.
        uint8_t modifiers = 0;
        const Qt::KeyboardModifiers held = event->modifiers();
        if (held & Qt::MetaModifier) modifiers |= KeyboardLayoutController::Super;
        if (held & Qt::ShiftModifier) modifiers |= KeyboardLayoutController::Shift;
        if (held & Qt::GroupSwitchModifier) modifiers |= KeyboardLayoutController::AltGr;
        if (held & Qt::ControlModifier) modifiers |= KeyboardLayoutController::Control;
        character = KeyboardLayoutController::sharedController().characterForKeyCode(
            uint16_t(event->nativeScanCode()), modifiers);
    }
    // Codes below 32 are control characters, such as 27 for Escape. They go to the base class, as
    // does a character that the model cannot select.
    if (!character || character < 32 || !m_model->selectByTyping(character))
        QTableView::keyPressEvent(event);
}

void CharacterGridView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (m_model)
        m_model->selectCell(m_model->indexFor(indexAt(event->position().toPoint())));
    QTableView::mousePressEvent(event);
}

void CharacterGridView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_model || m_model->statusType() != CharacterMapModel::CharactersShown)
        return;
    // Beside the cells or on an empty cell there is nothing to copy, so no menu opens.
    const int cell = m_model->indexFor(indexAt(event->pos()));
    if (cell < 0 || m_model->cellAt(cell).isEmpty)
        return;
    // The clicked cell must be selected before the menu opens, because the action copies the
    // model's selection and not the cell under the pointer.
    if (cell != m_model->selectedIndex())
        m_model->selectCell(cell);
    QMenu menu(this);
    menu.addAction(tr("Copy"), this, &CharacterGridView::copy);
    menu.exec(event->globalPos());
}
