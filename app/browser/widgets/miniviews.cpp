/*
 * Builds the source menu of the mini window and paints that menu's entries, the window's list rows
 * and its background. fillSourceMenu turns each entry into a QWidgetAction that hosts a
 * MenuItemView. A mouse release on the view emits its triggered signal, which triggers the action,
 * and the action's signal then hands the item to the caller's callback. A view takes title, image
 * and folder state from its item once, at construction, while the badge's count is read again at
 * each paint. MiniOutlineView wraps the standard row painting, adding the label colour before or
 * after it depending on the selection.
 */
#include "browser/widgets/miniviews.h"

#include "additions/coloradditions.h"
#include "additions/drawingadditions.h"
#include "browser/browsertypes.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "library/font.h"
#include "library/fontbasecontainer.h"
#include "sets/widgets/applicationseteditorwindow.h"
#include "browser/widgets/gradient.h"

#include <QApplication>
#include <QEnterEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QWidgetAction>

namespace {

const QColor kMenuBackground(214, 221, 229);
const QColor kLabelText(98, 110, 126);
const QColor kBadge(110, 129, 169);
const QColor kHighlightLine(76, 129, 194);
const VLGradient kHighlight(QColor(21, 83, 170), QColor(92, 147, 213));

QFont smallFont(bool bold)
{
    QFont font;
    font.setPointSizeF(9);
    font.setBold(bold);
    return font;
}

// A folder's arrow, pointing right.
void drawArrow(QPainter &painter, const QPointF &origin, const QColor &color)
{
    // The origin is the top left corner of a box 7 wide and 9 high, with the tip halfway down its
    // right edge.
    QPainterPath path;
    path.moveTo(origin);
    path.lineTo(origin + QPointF(7, 4.5));
    path.lineTo(origin + QPointF(0, 9));
    path.closeSubpath();
    painter.fillPath(path, color);
}

} // namespace

// --- Menu entries ---

MenuItemView::MenuItemView(bool isLabel, const QString &labelTitle, const SourceItemPtr &sourceItem,
                           QWidget *parent)
    : QWidget(parent), m_isLabel(isLabel)
{
    // With neither a label nor an item, title and image stay empty and the view still takes a full
    // row.
    if (isLabel) {
        m_title = labelTitle;
    } else if (sourceItem) {
        m_sourceItem = sourceItem;
        m_title = sourceItem->title();
        m_image = imageForSourceItem(*sourceItem);
        m_isFolder = sourceItem->type() == SourceItemTypeFolder
                     || sourceItem->type() == SourceItemTypeServerFolder;
        // A folder without children gets no arrow, though it still counts as a folder.
        m_isExpandable = m_isFolder && sourceItem->count() != 0;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    // The painted title may be elided, so the tooltip carries it in full.
    setToolTip(m_isLabel ? QString() : m_title);
}

QSize MenuItemView::sizeHint() const
{
    return {kWidth, m_isLabel && m_title.isEmpty() ? 1 : kSourceHeight};
}

QImage MenuItemView::imageForSourceItem(const SourceItem &item)
{
    // For an application set, image() holds a program's path rather than an image name, so this
    // case has to come before the lookup by name below.
    if (item.type() == SourceItemTypeApplicationSet && !item.image().isEmpty())
        return applicationSetImage(item.image());
    // The type's own image wins; the item's image name is used only when the type has none.
    const QImage image = sourceItemImageForType(item.type());
    return image.isNull() && !item.image().isEmpty() ? namedImage(item.image()) : image;
}

QImage MenuItemView::downsizedSourceItemImage(const QImage &image)
{
    if (image.isNull())
        return {};
    const qreal ratio = image.devicePixelRatio();
    // The size is in pixels: at ratio 2 this is a 24 by 24 image that still measures 12 by 12
    // points.
    QImage small(QSize(12, 12) * ratio, QImage::Format_ARGB32_Premultiplied);
    small.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, so it must be cleared before anything is blended onto
    // it.
    small.fill(Qt::transparent);
    QPainter painter(&small);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target is in points but the source rectangle is in the image's pixels, hence the factor:
    // at ratio 2 it reads 32 by 32 pixels. An image larger than 16 points would be cropped to its
    // top left part.
    painter.drawImage(QRectF(0, 0, 12, 12), image, QRectF(QPointF(0, 0), QSizeF(16, 16) * ratio));
    return small;
}

QImage MenuItemView::infoImageWithNumber(qint64 number, bool highlighted, qreal devicePixelRatio)
{
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    const QString text = QString::number(number);
    // The 12 extra points are a margin of 6 on either side, matching the text's start at 6 below.
    // Text 11.6 wide rounds to 12 and gives a badge 24 wide.
    const int width = int(std::round(QFontMetricsF(font).horizontalAdvance(text))) + 12;
    QImage image(QSize(width, 14) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(bezierPathWithRoundedRectInRect(QRectF(0, 0, width, 14), 10),
                     highlighted ? QColor(Qt::white) : kBadge);
    painter.setFont(font);
    painter.setPen(highlighted ? kBadge : QColor(Qt::white));
    painter.drawText(QRectF(6, 0, width - 6, 14), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

void MenuItemView::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void MenuItemView::enterEvent(QEnterEvent *)
{
    setHighlighted(!m_isLabel);
}

void MenuItemView::leaveEvent(QEvent *)
{
    setHighlighted(false);
}

void MenuItemView::mouseReleaseEvent(QMouseEvent *)
{
    // The view keeps receiving the mouse while the button is held, so the release can arrive from
    // outside; letting go there chooses nothing.
    if (!m_isLabel && rect().contains(mapFromGlobal(QCursor::pos())))
        emit triggered();
}

void MenuItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillRect(bounds, kMenuBackground);
    if (m_isLabel) {
        painter.setFont(smallFont(true));
        painter.setPen(kLabelText);
        painter.drawText(bounds.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        return;
    }
    // The title starts at 40, right of arrow and image, and ends 5 before the edge. In a view 220
    // wide that leaves 175, and a badge 24 wide cuts it to 146.
    QRectF titleRect(40, 0, width() - 45, height());
    // Stays null when the item shows no count, which is what the drawing step further down tests.
    // It is made before the title is drawn because its width shortens the title.
    QImage badge;
    if (m_sourceItem && MiniController::showsMenuBadge(*m_sourceItem)) {
        badge = infoImageWithNumber(m_sourceItem->numberOfFonts(), m_highlighted, devicePixelRatioF());
        titleRect.setWidth(titleRect.width() - badge.deviceIndependentSize().width() - 5);
    }
    QColor textColor = palette().color(QPalette::WindowText);
    if (m_highlighted) {
        painter.fillRect(QRectF(bounds.left(), bounds.top(), bounds.width(), 1), kHighlightLine);
        kHighlight.drawInClippedRect(painter, bounds.adjusted(0, 1, 0, 0));
        textColor = Qt::white;
    }
    if (m_isExpandable)
        drawArrow(painter, QPointF(6, (height() - 9) / 2.0), m_highlighted ? QColor(Qt::white) : kLabelText);
    painter.setFont(smallFont(m_highlighted));
    painter.setPen(textColor);
    // The metrics come from the painter after its font is set, since a highlighted title is bold
    // and therefore elides earlier.
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, int(titleRect.width())));
    if (!badge.isNull()) {
        const QSizeF size = badge.deviceIndependentSize();
        painter.drawImage(QPointF(bounds.right() - size.width() - 5, (height() - size.height()) / 2), badge);
    }
    if (!m_image.isNull())
        painter.drawImage(QRectF(20, 1, 16, 16), m_image);
}

QWidgetAction *addSourceItemAction(QMenu *menu, const MiniMenuEntry &entry)
{
    // The menu owns the action, and the action takes ownership of the view through
    // setDefaultWidget, so neither needs deleting by the caller.
    auto *action = new QWidgetAction(menu);
    auto *view = new MenuItemView(false, QString(), entry.item);
    action->setDefaultWidget(view);
    action->setText(entry.title);
    action->setToolTip(entry.title);
    action->setData(QVariant::fromValue(entry.item));
    action->setEnabled(entry.enabled);
    QObject::connect(view, &MenuItemView::triggered, action, &QAction::trigger);
    menu->addAction(action);
    return action;
}

QWidgetAction *addLabelledSeparator(QMenu *menu, const QString &title)
{
    auto *action = new QWidgetAction(menu);
    auto *view = new MenuItemView(true, title, nullptr);
    action->setDefaultWidget(view);
    action->setText(title);
    action->setEnabled(false);
    // A heading, its action off: a click on it goes nowhere, as on any disabled entry.
    QObject::connect(view, &MenuItemView::triggered, action, &QAction::trigger);
    menu->addAction(action);
    return action;
}

void fillSourceMenu(QMenu *menu, const QList<MiniMenuEntry> &entries,
                    const std::function<void(const SourceItemPtr &)> &chosen)
{
    for (const MiniMenuEntry &entry : entries) {
        if (entry.isLabel) {
            addLabelledSeparator(menu, entry.title);
            continue;
        }
        // A folder whose submenu is empty falls through to the last case and becomes an ordinary
        // entry that can be chosen itself.
        if (!entry.submenu.isEmpty()) {
            // A folder opens its sets; choosing the folder itself stays possible from its menu.
            auto *submenu = new QMenu(entry.title, menu);
            // The item is dereferenced, so an entry with a submenu must carry one. The submenu's
            // title row is drawn by the menu, not by a MenuItemView, and needs its image as an
            // icon.
            submenu->setIcon(QIcon(QPixmap::fromImage(MenuItemView::imageForSourceItem(*entry.item))));
            MiniMenuEntry self = entry;
            self.submenu.clear();
            QObject::connect(addSourceItemAction(submenu, self), &QAction::triggered, menu,
                             [chosen, item = entry.item] { chosen(item); });
            submenu->addSeparator();
            // Nested folders are handled by recursion, with the submenu as the new parent. The
            // callback is copied into each connection, so it may be called long after this
            // function has returned.
            fillSourceMenu(submenu, entry.submenu, chosen);
            menu->addMenu(submenu);
            continue;
        }
        QObject::connect(addSourceItemAction(menu, entry), &QAction::triggered, menu,
                         [chosen, item = entry.item] { chosen(item); });
    }
}

// --- List ---

MiniOutlineView::MiniOutlineView(QWidget *parent) : QTreeView(parent)
{
    setAlternatingRowColors(false);
    setUniformRowHeights(false);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setFrameShape(QFrame::NoFrame);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
}

// Returns an invalid colour when there is no single label to show, and drawRow then leaves the row
// plain.
QColor MiniOutlineView::labelColorAt(const QModelIndex &index) const
{
    int labelID = 0;
    // A source item is asked for at column 0, so every column of a row gives the same answer. Only
    // when there is none is the index treated as part of the library list.
    if (const SourceItemPtr item = index.siblingAtColumn(0).data(SourcesController::ItemRole).value<SourceItemPtr>()) {
        labelID = item->labelColorID();
    } else {
        // Font View: the library list's row or face.
        const QVariant object = index.data(LibraryController::ObjectRole);
        if (const FontBaseContainerPtr row = Browser::rowFromVariant(object))
            labelID = row->labelColorID();
        else if (const FontPtr face = Browser::faceFromVariant(object))
            labelID = face->labelColorID();
        else
            return {};
    }
    const LabelColor label = colorForLabelColorID(labelID);
    return label.isNull() || label.isMixed() ? QColor() : label.color();
}

void MiniOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const QColor label = labelColorAt(index);
    // A view has no selection model until a model is set.
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    // The colour goes beneath the row's contents, so it must be painted before the base class
    // draws them. On a selected row the selection's background would cover it, so there the dot is
    // painted afterwards.
    if (label.isValid() && !selected) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setClipPath(bezierPathWithRoundedRectInRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 10));
        VLGradient::gradientWithNegativeBlendedColor(label).drawInRect(*painter, option.rect);
        painter->restore();
    }
    QTreeView::drawRow(painter, option, index);
    if (label.isValid() && selected) {
        const int x = columnViewportPosition(m_mainColumn) + 2;
        // A square as high as the row, inset by 3. For a row 18 high in a column starting at 0 it
        // runs from 2 to 20, leaving a dot 12 wide between 5 and 17.
        const QRectF square = QRectF(x, option.rect.top(), option.rect.height(), option.rect.height())
                                  .adjusted(3, 3, -3, -3);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(square);
        painter->setClipPath(circle);
        // The gradient spans the whole row and is only clipped to the dot, so the dot shows the
        // middle part of the row's shading.
        VLGradient::gradientWithNegativeBlendedColor(label).drawInRect(*painter, option.rect);
        painter->restore();
    }
}

QImage applicationSetImage(const QString &applicationPath)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QImage image = applicationIcon(applicationPath).pixmap(QSize(16, 16), ratio).toImage();
    // Marks the pixels as high resolution, so that a 32 pixel icon at ratio 2 still measures 16
    // points.
    if (!image.isNull())
        image.setDevicePixelRatio(ratio);
    // Without a usable icon the general image for application sets stands in.
    return image.isNull() ? sourceItemImageForType(SourceItemTypeApplicationSet) : image;
}

void paintMiniWindowBackground(QPainter &painter, const QRectF &bounds, bool keyWindow)
{
    // The key window's gradient is also the stronger one: 0.933 down to 0.77 spans 0.163, against
    // 0.114 otherwise.
    const qreal dark = keyWindow ? 0.77 : 0.843;
    const qreal light = keyWindow ? 0.933 : 0.957;
    // Saving and restoring keeps the rounded clip from affecting what the caller paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(bezierPathWithRoundedRectInRect(bounds, 5));
    VLGradient(QColor::fromRgbF(light, light, light), QColor::fromRgbF(dark, dark, dark))
        .drawInRect(painter, bounds);
    painter.restore();
}
