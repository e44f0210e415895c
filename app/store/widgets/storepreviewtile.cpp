/*
 * Shows a rendered font sample under a painted title bar and turns it into store actions, drags
 * and exported files. A tile begins with a loading text; setImage gives it the picture, on which
 * its final height, dragging and export depend. Menu and drag data ask for the shown store item
 * when they are made, whereas the add button's visibility is settled once, in the constructor.
 * Drag and export write through one pair of functions shared by all tiles, so setImageFiles has to
 * run first: until then an export reports an error and a drag yields no file.
 */
#include "store/widgets/storepreviewtile.h"

#include "additions/desktopnotificationcontroller.h"
#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "store/storecartcontroller.h"
#include "store/storecontroller.h"
#include "store/storefavoritescontroller.h"
#include "store/storefontinfo.h"
#include "store/storeitems.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// The painted bar, the layout's top margin and the tile's fixed height all build on this value, so
// they change together.
constexpr int kTitleBarHeight = 18;
// The service renders 1.5 pixels per point of the preview area.
constexpr qreal kServiceScale = 1.5;

// The static lives inside the function, so it is built on first use and does not depend on the
// order in which globals are initialised. Both functions in it are empty until setImageFiles is
// called.
StorePreviewTile::ImageFiles &imageFiles()
{
    static StorePreviewTile::ImageFiles files;
    return files;
}

// The position is the format code: the dialog stores the index as item data and exportInto passes
// it on to the writer. Reordering the names would change what each entry exports, and the dialog's
// loop counts on five of them.
const char *const kFormatNames[] = {"TIFF", "GIF", "PDF", "JPEG", "PNG"};

// The drag's data: the store's marker with the material number for the cart and the
// favourites, and the picture as a file, written only when the file manager asks for it.
class TileDragData : public QMimeData
{
public:
    // Takes everything by value, so the data does not refer back to the tile while the drag runs.
    TileDragData(QString materialNumber, bool toStoreItems, QImage card, QString title)
        : m_number(std::move(materialNumber)), m_toStoreItems(toStoreItems), m_card(std::move(card)),
          m_title(std::move(title))
    {
    }

    // The file type is listed even though no file exists yet; it is made in retrieveData. The
    // marker comes first when it is offered, and an entry without a material number offers the
    // file alone.
    QStringList formats() const override
    {
        QStringList out{QStringLiteral("text/uri-list")};
        if (m_toStoreItems && !m_number.isEmpty())
            out.prepend(QString::fromLatin1(StoreItems::kStoreItemsMimeType));
        return out;
    }
    bool hasFormat(const QString &type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        if (type == QLatin1String(StoreItems::kStoreItemsMimeType))
            return m_toStoreItems ? m_number.toUtf8() : QByteArray();
        if (type != QLatin1String("text/uri-list") || !imageFiles().stage)
            return {};
        // Staging is attempted once per drag. The flag is set before the attempt, so a failure is
        // remembered too and later requests get an empty answer instead of another try; the
        // members are mutable because Qt's method is const.
        if (m_path.isEmpty() && !m_tried) {
            m_tried = true;
            QString error;
            const int format = int(UserDefaults::standardUserDefaults().integerForKey(
                QStringLiteral("previewDragToFinderFormat")));
            m_path = imageFiles().stage(m_card, m_title, format, &error);
        }
        return m_path.isEmpty() ? QVariant() : QVariant(QList<QVariant>{QUrl::fromLocalFile(m_path)});
    }

private:
    QString m_number;
    bool m_toStoreItems;
    QImage m_card;
    QString m_title;
    mutable QString m_path;
    mutable bool m_tried = false;
};

} // namespace

void StorePreviewTile::setImageFiles(ImageFiles files)
{
    imageFiles() = std::move(files);
}

StorePreviewTile::StorePreviewTile(const StorePreview::Entry &entry, QWidget *parent)
    : QFrame(parent), m_entry(entry)
{
    // A title "Sample" with the format "OTF" gives "Sample (OTF)". paintEvent draws this same
    // string in the title bar, so the visible and the spoken name agree.
    setAccessibleName(entry.format.isEmpty() ? entry.title : QStringLiteral("%1 (%2)").arg(entry.title, entry.format));
    // Tab reaches every tile; the menu key or Shift+F10 opens its menu there.
    setFocusPolicy(Qt::StrongFocus);
    m_picture = new QLabel(localizedString("Loading..."), this);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFixedHeight(40);
    // 18 for the bar, 40 for the picture and 2 for the lines under the bar and at the bottom edge
    // make 60. The layout's margins of 19 above and 1 below leave exactly those 40.
    setFixedHeight(kTitleBarHeight + 2 + 40);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kTitleBarHeight + 1, 0, 1);
    layout->addWidget(m_picture);
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setText(QStringLiteral("+"));
    m_add->setAutoRaise(true);
    m_add->setAccessibleName(localizedString("Add to Cart or Favorites"));
    m_add->setToolTip(m_add->accessibleName());
    m_add->setFixedSize(kTitleBarHeight, kTitleBarHeight - 2);
    connect(m_add, &QToolButton::clicked, this, [this] {
        // The menu is built on each click, so it fits the store item shown now. popup() returns at
        // once, so the menu has to delete itself when it closes.
        QMenu *menu = makeMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_add->mapToGlobal(QPoint(0, m_add->height())));
    });
    updateAddButton();
}

// Hidden for the cart, for the order history and for an entry without a material number, which
// makeMenu could not add anywhere either.
void StorePreviewTile::updateAddButton()
{
    // The cart's own fonts are there already.
    m_add->setVisible(StoreController::sharedController().shownItem() != StoreController::SourceItem::Cart
                      && StoreController::sharedController().shownItem() != StoreController::SourceItem::OrderHistory
                      && !m_entry.materialNumber.isEmpty());
}

void StorePreviewTile::setImage(const QImage &image)
{
    // Loading ends with a null image as well, so loading() being false does not mean there is a
    // picture; hasPicture() tells that. A null image leaves the tile's height as it was.
    m_loading = false;
    m_image = image;
    if (image.isNull()) {
        m_picture->setText(localizedString("Preview not available"));
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // With this ratio the label shows an image 150 pixels high in 100 logical pixels.
    pixmap.setDevicePixelRatio(kServiceScale);
    m_picture->setPixmap(pixmap);
    // The tile takes the picture's height under its title bar.
    const int height = qCeil(image.height() / kServiceScale);
    // Rounded up so that the last row is not cut: 151 pixels give 100.67, hence 101, and the tile
    // becomes 18 + 2 + 101 = 121 high.
    m_picture->setFixedHeight(height);
    setFixedHeight(kTitleBarHeight + 2 + height);
    m_picture->setAccessibleName(accessibleName());
}

void StorePreviewTile::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect bar(0, 0, width(), kTitleBarHeight);
    painter.fillRect(bar, QColor::fromRgbF(0.9, 0.9, 0.9));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, kTitleBarHeight, width(), kTitleBarHeight);
    painter.drawLine(0, height() - 1, width(), height() - 1);
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    painter.setFont(font);
    painter.setPen(QColor(60, 60, 60));
    // Room kept free at the right of the title. With the button visible it is 18 + 6 = 24, so a
    // tile 200 wide leaves 200 - 6 - 24 = 170 for the text before it is elided.
    const int right = m_add->isVisible() ? m_add->width() + 6 : 6;
    painter.drawText(bar.adjusted(6, 0, -right, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(accessibleName(), Qt::ElideRight, bar.width() - 6 - right));
    if (m_highlighted || hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // The pen is 2 wide and centred on the rectangle's edge, so the inset of 1 keeps the whole
        // stroke inside the tile.
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    // The button is in no layout; placing it with each paint keeps it at the right edge when the
    // width changes.
    m_add->move(width() - m_add->width() - 2, 1);
}

// Builds the menu and marks the tile as its subject, but neither shows nor deletes the menu: the
// caller does both. The highlight is set here already and goes only when the menu hides.
QMenu *StorePreviewTile::makeMenu(QWidget *parent)
{
    using Item = StoreController::SourceItem;
    auto *menu = new QMenu(parent);
    const StorePreview::Entry entry = m_entry;
    menu->addAction(localizedString("Information..."), this, [this] { showInfo(); });
    menu->addSeparator();
    // Without a material number the list is empty and the add helper below skips every cart and
    // favourites action, which leaves the information and perhaps the export.
    const QStringList numbers = entry.materialNumber.isEmpty() ? QStringList() : QStringList{entry.materialNumber};
    bool added = false;
    const auto add = [&](const char *title, std::function<void()> act) {
        if (numbers.isEmpty())
            return;
        menu->addAction(localizedString(title), this, std::move(act));
        added = true;
    };
    // The numbers are captured by value because the action fires after makeMenu has returned, when
    // its locals are gone.
    const auto toCart = [numbers] { StoreCartController::sharedController().addToCart(numbers); };
    const auto toFavourites = [numbers] { StoreFavoritesController::sharedController().addToFavorites(numbers); };
    switch (StoreController::sharedController().shownItem()) {
    case Item::Store:
        add("Add to Cart", toCart);
        add("Add to Favorites", toFavourites);
        break;
    case Item::Cart:
        add("Remove from Cart", [numbers] { StoreCartController::sharedController().removeFromCart(numbers); });
        add("Add to Favorites", toFavourites);
        break;
    case Item::Favourites:
        add("Remove from Favorites",
            [numbers] { StoreFavoritesController::sharedController().removeFromFavorites(numbers); });
        add("Add to Cart", toCart);
        break;
    case Item::OrderHistory:
    case Item::None:
        break;
    }
    if (hasPicture()) {
        // The separator after the information entry is already there, so a second one is needed
        // only if store actions came between.
        if (added)
            menu->addSeparator();
        menu->addAction(localizedString("Export Image..."), this, [this] {
            StoreImageExportDialog dialog(window());
            if (dialog.exec() != QDialog::Accepted)
                return;
            QString error;
            if (exportInto(dialog.folder(), dialog.format(), &error).isEmpty())
                Prompt::current().alert(localizedString("Error"), error, {localizedString("OK")},
                                        Prompt::Style::Critical);
        });
    }
    // The tile shows which one the menu is about until the menu closes.
    m_highlighted = true;
    // The highlight is only a flag read by paintEvent, so each change of it needs a repaint.
    update();
    connect(menu, &QMenu::aboutToHide, this, [this] {
        m_highlighted = false;
        update();
    });
    return menu;
}

void StorePreviewTile::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void StorePreviewTile::keyPressEvent(QKeyEvent *event)
{
    // Return shows the information, as a double click does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        showInfo();
        return;
    }
    QFrame::keyPressEvent(event);
}

void StorePreviewTile::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    // paintEvent draws the frame from hasFocus(), so gaining or losing the focus has to repaint
    // the tile.
    update();
}

void StorePreviewTile::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    update();
}

void StorePreviewTile::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        showInfo();
}

// The menu, Return and the double click all end here; an entry without infos does nothing.
void StorePreviewTile::showInfo() const
{
    if (!m_entry.infos.isEmpty())
        StoreFontInfoController::sharedController().showInfosForWeights({m_entry.infos}, QStringLiteral("summary"));
}

QImage StorePreviewTile::card() const
{
    // Setting the ratio detaches this copy, so m_image keeps its own ratio.
    QImage picture = m_image;
    picture.setDevicePixelRatio(kServiceScale);
    return StorePreview::exportCard(m_entry.title,
                                    qint64(StorePreview::currentPreviewSize()), picture);
}

// The card is drawn now, while the file is written only when a drop target asks for it. In the
// order history the store marker is withheld and only the picture can be dropped. The caller owns
// the result.
QMimeData *StorePreviewTile::dragData() const
{
    if (!hasPicture())
        return nullptr;
    // The order history's fonts are bought already: they go nowhere in the store.
    const bool toStoreItems = StoreController::sharedController().shownItem() != StoreController::SourceItem::OrderHistory;
    return new TileDragData(m_entry.materialNumber, toStoreItems, card(), m_entry.title);
}

// Every failure returns an empty path and leaves the reason in error, which must not be null. The
// notice is posted only after the writer has returned a path.
QString StorePreviewTile::exportInto(const QString &folder, int format, QString *error) const
{
    if (!hasPicture() || !imageFiles().write) {
        *error = localizedString("The preview has no picture to export.");
        return {};
    }
    // Nothing is written into the trash.
    if (QDir::cleanPath(folder).endsWith(QLatin1String("/.Trash")) || folder.contains(QLatin1String("/Trash/"))) {
        *error = localizedString("Nothing is exported into the trash.");
        return {};
    }
    const QString path = imageFiles().write(card(), folder, m_entry.title, format, error);
    if (!path.isEmpty())
        DesktopNotificationController::sharedController().postNotificationWithTitle(
            localizedString("Export Finished"), localizedString("Created 1 Image at %1").arg(path));
    return path;
}

void StorePreviewTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->position().toPoint();
    QFrame::mousePressEvent(event);
}

// A drag starts once the horizontal and vertical distances from the press add up to the platform's
// threshold: from (10, 10) to (14, 17) is 4 + 7 = 11, enough for a threshold of 10.
void StorePreviewTile::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !hasPicture()
        || (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    // The drag takes ownership of its data, and Qt deletes the drag object after it has run.
    auto *drag = new QDrag(this);
    drag->setMimeData(dragData());
    // At most 48 pixels high and never enlarged: a height of 120 becomes 48, one of 30 stays 30.
    QPixmap thumbnail = QPixmap::fromImage(m_image.scaledToHeight(qMin(m_image.height(), 48), Qt::SmoothTransformation));
    drag->setPixmap(thumbnail);
    m_highlighted = true;
    update();
    // Blocks until the drop or its cancelling, so the highlight lasts exactly as long as the drag.
    drag->exec(Qt::CopyAction);
    m_highlighted = false;
    update();
}

StoreImageExportDialog::StoreImageExportDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StoreImageExport"));
    setWindowTitle(localizedString("Image Export"));
    m_format = new QComboBox(this);
    m_format->setAccessibleName(localizedString("Format"));
    for (int format = 0; format < 5; ++format)
        m_format->addItem(QString::fromLatin1(kFormatNames[format]), format);
    m_folder = new QLineEdit(QDir::homePath(), this);
    m_folder->setAccessibleName(localizedString("Export to folder"));
    auto *choose = new QPushButton(localizedString("Choose..."), this);
    connect(choose, &QPushButton::clicked, this, [this] {
        // A cancelled chooser returns an empty string, and the field then keeps its folder.
        const QString folder = QFileDialog::getExistingDirectory(this, localizedString("Image Export"), m_folder->text());
        if (!folder.isEmpty())
            m_folder->setText(folder);
    });
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);
    auto *form = new QFormLayout;
    form->addRow(localizedString("Export As:"), m_format);
    form->addRow(localizedString("Folder:"), folderRow);
    auto *buttons = new QDialogButtonBox(this);
    m_export = buttons->addButton(localizedString("Export"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // The buttons only end the dialog; the caller reads folder and format afterwards and does the
    // export.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int StoreImageExportDialog::format() const
{
    // Reads the code stored with the entry, not its text. The first entry is current from the
    // start, so there is a valid code without any choice.
    return m_format->currentData().toInt();
}

QString StoreImageExportDialog::folder() const
{
    return m_folder->text();
}
