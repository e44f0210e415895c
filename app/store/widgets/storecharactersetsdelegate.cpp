/*
 * Paints the codes of a cell as a strip of pictures and follows the mouse over them. paint and
 * editorEvent both take the codes from the index and the strip from picturesArea, so drawing and
 * hit testing use the same geometry. A press stores the cell and picture in m_tracked and
 * m_trackedPicture, moves update the picture, paint highlights it, and the release clears both and
 * emits a signal. Cells without codes are left to QStyledItemDelegate.
 */
#include "store/widgets/storecharactersetsdelegate.h"

#include "store/storecharactersets.h"
#include "store/storeresultmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QStringList codesOf(const QModelIndex &index)
{
    return index.data(StoreResultModel::FeatureCodesRole).toStringList();
}

// The pictures sit at the cell's left, centred in its height.
QRect picturesArea(const QRect &cell)
{
    const int top = cell.top() + (cell.height() - StoreCharacterSets::kPictureSize) / 2;
    return QRect(cell.left(), top, cell.width(), StoreCharacterSets::kPictureSize);
}

} // namespace

void StoreCharacterSetsDelegate::paintPicture(QPainter *painter, const QRect &rect, const QString &code, bool pressed)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The outline is centred on the path, so half a unit of inset keeps the one-unit line inside
    // rect.
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter->fillPath(path, pressed ? QColor(0x3a, 0x5f, 0x9e) : QColor(0xe4, 0xea, 0xf3));
    painter->setPen(QPen(QColor(0x5a, 0x75, 0xa0), 1));
    painter->drawPath(path);
    QFont font = painter->font();
    font.setPixelSize(8);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(pressed ? Qt::white : QColor(0x1f, 0x33, 0x55));
    painter->drawText(rect, Qt::AlignCenter, StoreCharacterSets::pictureText(code));
    painter->restore();
}

void StoreCharacterSetsDelegate::paintArrow(QPainter *painter, const QRect &rect, bool pressed)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(3, 3, -3, -3);
    QPainterPath arrow;
    arrow.moveTo(r.left(), r.top());
    arrow.lineTo(r.right(), r.center().y());
    arrow.lineTo(r.left(), r.bottom());
    arrow.closeSubpath();
    painter->fillPath(arrow, pressed ? QColor(0x1f, 0x33, 0x55) : QColor(0x5a, 0x75, 0xa0));
    painter->restore();
}

void StoreCharacterSetsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QStringList codes = codesOf(index);
    if (codes.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background and focus as any cell, the pictures in place of the text.
    QStyleOptionViewItem background = option;
    // initStyleOption fills in the text, so clearing it must come afterwards; the style then draws
    // the cell with no words under the pictures.
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QRect area = picturesArea(option.rect);
    const StoreCharacterSets::CellLayout layout = StoreCharacterSets::cellLayout(codes, area.width());
    const int tracked = index == m_tracked ? m_trackedPicture : -1;
    painter->save();
    painter->setClipRect(option.rect);
    // Slots count from 0 and the arrow takes the one after the last visible picture: with
    // lastVisible at 2, pictures fill slots 0 to 2 and the arrow goes in slot 3.
    for (int i = 0; i <= layout.lastVisible; ++i)
        paintPicture(painter, QRect(area.left() + StoreCharacterSets::kPitch * i, area.top(),
                                    StoreCharacterSets::kPictureSize, StoreCharacterSets::kPictureSize),
                     codes.at(i), i == tracked);
    if (layout.arrow) {
        const int i = layout.lastVisible + 1;
        paintArrow(painter, QRect(area.left() + StoreCharacterSets::kPitch * i, area.top(),
                                  StoreCharacterSets::kPictureSize, StoreCharacterSets::kPictureSize),
                   i == tracked);
    }
    painter->restore();
}

bool StoreCharacterSetsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                             const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QStringList codes = codesOf(index);
    // On a release buttons() no longer holds the released button, so the left button is required
    // only for presses and moves.
    if (codes.isEmpty() || (type != QEvent::MouseButtonRelease && !(mouse->buttons() & Qt::LeftButton)))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const QRect area = picturesArea(option.rect);
    const int picture = StoreCharacterSets::pictureAt(codes, area.width(), mouse->position().toPoint() - area.topLeft());
    auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget));
    const auto redisplay = [&] {
        if (view)
            view->viewport()->update(option.rect);
    };
    if (type != QEvent::MouseButtonRelease) {
        // Only a press picks the cell. Dragging into another cell leaves the tracking as it is;
        // within the cell the highlight follows the mouse and goes out when picture is negative.
        if (type == QEvent::MouseButtonPress)
            m_tracked = index;
        if (index != m_tracked)
            return false;
        m_trackedPicture = picture;
        redisplay();
        // A press on a picture is the picture's, not the row's selection.
        return picture >= 0;
    }
    // The click is the picture last tracked in the cell where the press began; a release over a
    // different cell counts as none. The values are read before the reset, and the reset comes
    // before the signals, so a slot finds no press pending.
    const bool wasTracked = index == m_tracked && m_trackedPicture >= 0;
    const int clicked = wasTracked ? m_trackedPicture : -1;
    m_tracked = QPersistentModelIndex();
    m_trackedPicture = -1;
    redisplay();
    if (clicked < 0)
        return false;
    const StoreCharacterSets::CellLayout layout = StoreCharacterSets::cellLayout(codes, area.width());
    // A slot beyond the last visible picture is the arrow. It passes the count of all codes, not
    // of the hidden ones: with 8 codes and 5 pictures shown it sends 8.
    if (clicked <= layout.lastVisible)
        emit codeClicked(codes.at(clicked));
    else
        emit showAllRequested(int(codes.size()));
    return true;
}
