/*
 * Builds, measures and paints the rows of a source list and places the editor of their titles.
 * Painting, size hints and editor placement each start with a fresh Row, filled from the list's
 * item and then handed to the owner's provider, which has the last word. Painting goes from left
 * to right over a frame that shrinks as the icon and the badge take their slices, and the title
 * gets the rest. Item images sit in static hashes without a lock, shared by the delegates, so this
 * code has to stay on one thread.
 */
#include "browser/widgets/sourcecells.h"

#include "additions/coloradditions.h"
#include "additions/drawingadditions.h"
#include "browser/sourcescontroller.h"
#include "additions/widgets/cellsupport.h"
#include "browser/widgets/sourceicons.h"
#include "browser/widgets/gradient.h"
#include "browser/widgets/miniviews.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <cmath>

using CellSupport::isFocusedSelection;
using CellSupport::isSelected;
using CellSupport::logicalSize;

namespace {

const QColor kEngraved = QColor::fromRgbF(0.3843, 0.4314, 0.4941);
// Fills the badge of an unselected row, and colours the digits on a selected one, where the fill
// turns white.
const QColor kBadgeBlue = QColor::fromRgbF(110 / 255.0, 129 / 255.0, 169 / 255.0);
const QColor kSpecialBlue = QColor::fromRgbF(0.216, 0.624, 0.953);

// Draws the text in one line at the rect's top-left, clipped to its width.
void drawLine(QPainter &painter, const QRectF &rect, const QString &text, const QColor &color)
{
    // The text is measured with the painter's current font, so callers must set the font before
    // calling; a title that is too wide ends in an ellipsis.
    painter.setPen(color);
    const QFontMetricsF metrics(painter.font());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

} // namespace

// --- ExtendedSpecialCell ---

ExtendedSpecialCell::ExtendedSpecialCell(QObject *parent) : QStyledItemDelegate(parent) {}

// Rows of these types get the capitals and engraved look in paint. The default type -1 is not
// among them, so a row without an item is drawn as a plain title.
bool ExtendedSpecialCell::isGroupHeaderType(int type)
{
    return type == 0 || type == 12 || type == 13 || type == 14 || type == 18 || type == 100;
}

namespace {

// An item's image by name: the bundle's, else a drawn one; looked up once, not on every paint.
QImage itemImage(const QString &name)
{
    static QHash<QString, QImage> images;
    if (name.isEmpty())
        return {};
    // A name that neither source knows is stored as a null image, so the search for it is not
    // repeated either. The result is returned by value, since a later insert may move the hash's
    // entries; QImage shares its pixels, so the copy is cheap.
    auto it = images.find(name);
    if (it == images.end()) {
        QImage image = namedImage(name);
        it = images.insert(name, image.isNull() ? SourceIcons::drawnIcon(name) : image);
    }
    return *it;
}

// The image of a kind of item (sets, folders, collections...): loaded once.
QImage typeImage(int type)
{
    static QHash<int, QImage> images;
    auto it = images.find(type);
    if (it == images.end())
        it = images.insert(type, sourceItemImageForType(type));
    return *it;
}

} // namespace

ExtendedSpecialCell::Row ExtendedSpecialCell::rowForIndex(const QModelIndex &index) const
{
    Row row;
    row.title = index.data(Qt::DisplayRole).toString();
    // An index that carries no item leaves the row with its title and the defaults: type -1, no
    // images and no label colour.
    const SourceItemPtr item = index.data(SourcesController::ItemRole).value<SourceItemPtr>();
    if (item) {
        row.type = item->type();
        // The image for the type wins over the one the item names, which is looked up only when
        // the type has none. An application set that names an image is the exception: it replaces
        // whatever was found before.
        row.image = typeImage(row.type);
        if (row.image.isNull())
            row.image = itemImage(item->image());
        if (row.type == SourceItemTypeApplicationSet && !item->image().isEmpty())
            row.image = applicationSetImage(item->image());
        // Both images start out equal, so focus changes the icon only if the provider sets another
        // one. A provider that replaces the image must replace this one too, or a focused selected
        // row keeps showing the earlier icon.
        row.alternateImage = row.image;
        // A null or mixed label leaves the colour invalid, which paint takes as no label
        // background.
        const LabelColor label = colorForLabelColorID(item->labelColorID());
        if (!label.isNull() && !label.isMixed())
            row.labelColor = label.color();
    }
    // Runs last, so the provider sees the filled row and can override any field, or add the badge
    // images that are not set here.
    if (m_provider)
        m_provider(index, row);
    return row;
}

qreal ExtendedSpecialCell::badgeWidthForString(const QString &text)
{
    return QFontMetricsF(CellSupport::boldSystemFont(10)).horizontalAdvance(text) + 12;
}

std::pair<QImage, QImage> ExtendedSpecialCell::generateInfoImageWithString(const QString &text,
                                                                           bool specialColors,
                                                                           qreal devicePixelRatio)
{
    const QFont font = CellSupport::boldSystemFont(10);
    const QFontMetricsF metrics(font);
    const int width = int(std::lround(metrics.horizontalAdvance(text))) + 12;
    const auto draw = [&](const QColor &textColor, const QColor &fill) {
        QImage image(QSize(std::ceil(width * devicePixelRatio), std::ceil(14 * devicePixelRatio)),
                     QImage::Format_ARGB32_Premultiplied);
        // Must be set before the painter opens, so that the drawing below can use points instead
        // of pixels.
        image.setDevicePixelRatio(devicePixelRatio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(bezierPathWithRoundedRectInRect(QRectF(0, 0, width, 14), 10), fill);
        painter.setFont(font);
        painter.setPen(textColor);
        painter.drawText(QRectF(6, 0, width - 6, 14), Qt::AlignLeft | Qt::AlignVCenter, text);
        return image;
    };
    const QImage normal = specialColors ? draw(kSpecialBlue, Qt::white) : draw(Qt::white, kBadgeBlue);
    bool isNumber = false;
    // Only whether the whole text parses matters, not its value: "12" is a number, while "12 new",
    // an empty text or digits too large for 64 bits count as words and get the same image twice.
    text.toLongLong(&isNumber);
    if (!isNumber)
        return {normal, normal};
    return {normal, specialColors ? draw(kSpecialBlue, Qt::white) : draw(kBadgeBlue, Qt::white)};
}

// With a frame from 0 to 200, a 16-point icon and a 25-point badge, the left edge moves to 19 and
// the width drops from 181 to 151, so the editor ends at 170. It also sits 1 point lower than the
// row.
QRect ExtendedSpecialCell::titleFrameForEditing(const QRect &frame, const Row &row)
{
    QRectF f = frame;
    const qreal slice = logicalSize(row.image).width() + 3;
    f.setLeft(f.left() + slice);
    if (!row.infoImage.isNull())
        f.setWidth(f.width() - logicalSize(row.infoImage).width() - 5);
    f.translate(0, 1);
    return f.toAlignedRect();
}

void ExtendedSpecialCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    Row row = rowForIndex(index);
    const bool highlighted = isSelected(option);
    const bool keyWindow = option.state.testFlag(QStyle::State_Active);
    QRectF frame = option.rect;
    const qreal rowHeight = frame.height();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // 1. Background.
    if (row.labelColor.isValid() && !highlighted) {
        // A label takes precedence over the yellow mark, so a row that has both shows the mark by
        // darkening its label colour.
        QColor label = row.labelColor;
        if (row.highlightCell)
            label = blendedColor(label, 0.25, Qt::black);
        // The inner save and restore confine the rounded clip to the gradient; otherwise it would
        // also cut the icon, badge and title drawn later.
        painter->save();
        painter->setClipPath(bezierPathWithRoundedRectInRect(frame, 10));
        VLGradient::gradientWithNegativeBlendedColor(label).drawInClippedRect(*painter, frame);
        painter->restore();
    } else if (row.highlightCell && !highlighted && keyWindow) {
        // Unlike the darkened label, the yellow mark appears only while the window is active.
        // Selected rows get neither background.
        painter->fillPath(bezierPathWithRoundedRectInRect(frame, 8), QColor::fromRgbF(1.0, 0.949, 0.498));
    }

    // 2. Icon and badge: no badge without an icon.
    if (!row.image.isNull()) {
        const QSizeF icon = logicalSize(row.image);
        const QRectF iconSlice(frame.left(), frame.top(), icon.width() + 4, frame.height());
        frame.setLeft(frame.left() + icon.width() + 4);
        if (!row.infoImage.isNull()) {
            const qreal badgeWidth = logicalSize(row.infoImage).width();
            // For a frame from 20 to 200 and a 25-point badge the slice starts at 171. The image
            // is drawn 4 points further in, from 175 to 200, flush with the right edge, and the
            // title's frame then ends at 170.
            const QRectF badgeSlice(frame.right() - badgeWidth - 5 + 1, frame.top(), badgeWidth + 5, frame.height());
            frame.setWidth(frame.width() - badgeWidth - 5);
            // The badge changes with selection alone, whereas the icon below changes only when the
            // selection also has focus.
            const QImage &badge = highlighted ? row.alternateInfoImage : row.infoImage;
            // Rounding up keeps the offset on a whole point: a 14-point badge in a 19-point row
            // goes 3 points down, not 2.5.
            const qreal badgeY = badgeSlice.top() + std::ceil((rowHeight - logicalSize(badge).height()) / 2);
            painter->drawImage(QPointF(badgeSlice.left() + 4, badgeY), badge);
        }
        const QImage &shown = isFocusedSelection(option) && !row.alternateImage.isNull() ? row.alternateImage
                                                                                         : row.image;
        painter->drawImage(QPointF(iconSlice.left() + 3,
                                   iconSlice.top() + std::ceil((rowHeight - icon.height()) / 2)),
                           shown);
    }

    // 3. Title.
    QString title = row.title;
    if (isGroupHeaderType(row.type)) {
        painter->setFont(CellSupport::smallSystemFont(true));
        title = title.toUpper();
        const qreal h = QFontMetricsF(painter->font()).height();
        // The extra point is for the white copy, the lower of the two. In a 20-point row with a
        // 14-point font it lies at 4 and the main text at 3.
        const QRectF text(frame.left() + 3, frame.top() + (rowHeight - h) / 2 + 1, frame.width() - 3, h);
        if (highlighted) {
            drawLine(*painter, text.translated(0, -1), title, Qt::white);
        } else {
            // The white copy has to come first: the coloured text then covers it except for a
            // light edge below, which makes the letters look engraved.
            drawLine(*painter, text, title, Qt::white);
            drawLine(*painter, text.translated(0, -1), title, kEngraved);
        }
    } else {
        // Line breaks become commas so that the title fits on one line: "Serif", a newline and
        // "Bold" read "Serif, Bold". Only the local copy changes, not the model's text.
        title.replace(QLatin1Char('\n'), QLatin1String(", ")).replace(QLatin1Char('\r'), QLatin1String(", "));
        painter->setFont(CellSupport::smallSystemFont(highlighted));
        const qreal h = QFontMetricsF(painter->font()).height();
        const QRectF text(frame.left() + 3, frame.top() + (rowHeight - h) / 2, frame.width() - 3, h);
        if (highlighted) {
            // The grey shadow goes 1 point below and is drawn first, so that the white title stays
            // on top.
            drawLine(*painter, text.translated(0, 1), title, Qt::darkGray);
            drawLine(*painter, text, title, Qt::white);
        } else {
            drawLine(*painter, text, title, option.palette.color(QPalette::Text));
        }
    }
    painter->restore();
}

QSize ExtendedSpecialCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Row row = rowForIndex(index);
    // The base hint measures the model's own data, so a title changed by the provider does not
    // affect the width; its images do.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += int(logicalSize(row.image).width()) + 3;
    if (!row.infoImage.isNull())
        size.rwidth() += int(logicalSize(row.infoImage).width());
    return size;
}

QWidget *ExtendedSpecialCell::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) {
        QPalette colours = editor->palette();
        // The editor would otherwise inherit the list's palette, with its transparent selection.
        // The four roles are taken from the application's palette for active and inactive windows;
        // the disabled group stays as inherited.
        const QPalette desktop = QApplication::palette(editor);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText, QPalette::Base,
                                                   QPalette::Text})
                colours.setColor(group, role, desktop.color(group, role));
        editor->setPalette(colours);
    }
    return editor;
}

void ExtendedSpecialCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    // The row is built anew here, provider included, so the editor follows the icon and badge as
    // they are now.
    editor->setGeometry(titleFrameForEditing(option.rect, rowForIndex(index)));
}
