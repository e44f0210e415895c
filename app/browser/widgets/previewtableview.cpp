/*
 * Shows fonts as a list of preview rows and handles what a user does with the selection: copying,
 * dragging, opening details and the context menu. The delegate paints a row from an image the
 * model renders, with a placeholder until rowRendered asks for that row again. Before a paint the
 * view tells the model which rows are on screen. Clipboard, drag and menu all start from
 * selectedFonts(), so they share its order. Menu actions the view does not handle itself leave it
 * as a signal.
 */
#include "browser/widgets/previewtableview.h"

#include "additions/drawingadditions.h"
#include "browser/fileoperations.h"
#include "browser/previewimages.h"
#include "browser/previewtablemodel.h"
#include "browser/widgets/contextmenuwidgets.h"
#include "browser/widgets/scrollviews.h"
#include "inspect/featurebadges.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "print/previewblock.h"
#include "additions/userdefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>

PreviewCellDelegate::PreviewCellDelegate(PreviewTableModel *model, PreviewCellConfig &config,
                                         QObject *parent)
    : QStyledItemDelegate(parent), m_model(model), m_config(config)
{
}

QSize PreviewCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Rounded up, so a row of 40.2 gets 41 pixels and its last line is not cut.
    return QSize(option.rect.width(), int(std::ceil(m_model->rowHeight(index.row()))));
}

void PreviewCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const QRect frame = option.rect;
    QColor background = m_config.backgroundColor();
    // Taken before the opacity setting is applied: with an opaque background and a setting of 0.5
    // the row's fill is half transparent, but the title band keeps its full 255.
    const int bandAlpha = background.alpha();
    background.setAlphaF(background.alphaF() * m_config.alpha());
    QColor text = m_config.foregroundColor();
    // The colours are swapped while the table has the focus; a selection without it is painted
    // like an ordinary row. Either the state flag or the widget itself can report the focus.
    const bool focusedSelection = (option.state & QStyle::State_Selected)
                                  && (option.state & QStyle::State_HasFocus
                                      || (option.widget && option.widget->hasFocus()));
    if (focusedSelection)
        std::swap(background, text);
    painter->save();
    painter->fillRect(frame, background);
    // The title band takes the top 18 pixels, a grid line the next one, and a second grid line the
    // last pixel row of the frame.
    painter->fillRect(QRect(frame.x(), frame.y(), frame.width(), 18), QColor(230, 230, 230, bandAlpha));
    const QColor grid = option.palette.color(QPalette::Mid);
    painter->fillRect(QRect(frame.x(), frame.y() + 18, frame.width(), 1), grid);
    painter->fillRect(QRect(frame.x(), frame.bottom(), frame.width(), 1), grid);
    // The image is requested at the device's pixel density; a painter without a device counts as
    // 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage row = m_model->renderedRow(index.row(), frame.width(), ratio);
    if (row.isNull()) {
        // Still rendering: the name alone, so the row is not blank.
        painter->translate(frame.topLeft());
        TextEngine::drawTitle(*painter, index.data().toString(), QPointF(4, 2), QColor(128, 128, 128));
    } else {
        if (focusedSelection) {
            // SourceIn keeps the alpha of the drawn row and replaces its colour, so the glyph
            // shapes stay as they are. Painting detaches this QImage from any copy that shares its
            // data, so a picture held elsewhere keeps its colours. The fill is in device
            // independent units: at a ratio of 2, an image of 800 by 80 pixels is filled as 400 by
            // 40.
            QPainter recolour(&row);
            recolour.setCompositionMode(QPainter::CompositionMode_SourceIn);
            recolour.fillRect(QRectF(QPointF(0, 0), row.deviceIndependentSize()), text);
        }
        painter->setClipRect(frame);
        painter->drawImage(frame.topLeft(), row);
    }
    // Undoes the translation of the placeholder branch as well; the badges below are placed with
    // the absolute frame position and would otherwise be shifted twice.
    painter->restore();
    const QList<FeatureBadges::Badge> badges = FeatureBadges::badgesForFeatures(m_config.opentypeFeatures());
    if (!badges.isEmpty()) {
        painter->save();
        painter->setClipRect(frame);
        // The badges start from the width of the title. featureBadgeAt() has to use the same
        // badges and the same width, or the tool tips no longer match what is drawn.
        FeatureBadges::drawBadges(*painter, badges, TextEngine::titleWidth(index.data().toString()), frame.topLeft());
        painter->restore();
    }
}

PreviewTableView::PreviewTableView(PreviewTableModel *model, QWidget *parent)
    : QListView(parent), m_model(model)
{
    setModel(model);
    // The delegate reads the shared configuration, the same one that copying, dragging and the
    // badge test use.
    setItemDelegate(new PreviewCellDelegate(model, PreviewCellConfig::sharedConfig(), this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Row heights come from the model row by row, so the view may not assume the first one for
    // all.
    setUniformItemSizes(false);
    setLayoutMode(QListView::Batched);
    // A selection's faces come at most a thousand at once, more in parts as the table comes
    // to them: laid out in one batch, new rows are drawn in one frame, not again as each
    // further batch grows the scroll bar.
    setBatchSize(1000);
    setAccessibleName(tr("Preview"));
    // The background's opacity setting lets what lies behind show through.
    PreviewScrollView::makeNonOpaque(this);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // A row drawn on its thread shows in its own place: the rest of a see-through table would
    // take the window's background again with it.
    connect(model, &PreviewTableModel::rowRendered, this,
            [this](int row) { viewport()->update(visualRect(m_model->index(row, 0))); });
    // A face put in the place of another leaves what was selected and scrolled with it.
    connect(model, &PreviewTableModel::rowsReplaced, this, [this] {
        selectionModel()->clear();
        verticalScrollBar()->setValue(0);
    });
    // New faces are laid out at once: drawn in the frame of the selection that chose them,
    // not in one of their own after it.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (isVisible())
            layOutPendingRows();
    });
}

// Gives the fonts in table order, whatever order they were selected in, because the selection
// model promises none. Rows without a font are left out, so the list can be shorter than the
// selection.
QList<std::shared_ptr<Font>> PreviewTableView::selectedFonts() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QList<std::shared_ptr<Font>> fonts;
    for (const int row : rows)
        if (const FontPtr font = m_model->fontAtRow(row))
            fonts.append(font);
    return fonts;
}

// Lists the container's path before the font's own and drops empty and repeated ones: two selected
// faces of one collection file give a single quoted line.
QString PreviewTableView::copiedPathsText() const
{
    QStringList paths;
    for (const FontPtr &font : selectedFonts()) {
        QStringList candidates;
        if (const FontContainerPtr owner = font->container())
            candidates.append(owner->path());
        candidates.append(font->path());
        for (const QString &path : candidates)
            if (!path.isEmpty() && !paths.contains(path))
                paths.append(path);
    }
    QStringList quoted;
    for (const QString &path : std::as_const(paths))
        quoted.append(QLatin1Char('"') + path + QLatin1Char('"'));
    return quoted.join(QLatin1Char('\n'));
}

// The text is set in any case; pictures are added for one font up to the stacking limit, so a
// large selection does not have to be rendered for a copy. The caller owns the result.
QMimeData *PreviewTableView::copiedData() const
{
    auto *data = new QMimeData;
    data->setText(copiedPathsText());
    const QList<FontPtr> fonts = selectedFonts();
    if (fonts.isEmpty() || fonts.size() > PreviewImages::kMaximumStackedPictures)
        return data;
    const PreviewCellConfig::Snapshot settings = PreviewCellConfig::sharedConfig().snapshot();
    QList<PreviewImages::Picture> pictures;
    for (const FontPtr &font : fonts) {
        // Looked up by font, since selectedFonts() returns no row numbers and the height belongs
        // to the row.
        const int row = int(m_model->previewFonts().indexOf(font));
        pictures.append(PreviewImages::pictureForFont(font, settings, m_model->rowHeight(row), false,
                                                      m_model->serverPicture(font)));
    }
    const QByteArray png = PreviewImages::encodePictures(pictures, settings, PreviewImages::FormatPNG);
    // An encoding that fails leaves out its own format and keeps the others.
    if (!png.isEmpty())
        data->setImageData(QImage::fromData(png));
    const QByteArray pdf = PreviewImages::encodePictures(pictures, settings, PreviewImages::FormatPDF);
    if (!pdf.isEmpty())
        data->setData(QStringLiteral("application/pdf"), pdf);
    return data;
}

void PreviewTableView::selectAll()
{
    // The model hands out its rows in parts, and the base class can select just those it already
    // has.
    m_model->fetchAll();
    QListView::selectAll();
}

void PreviewTableView::keyPressEvent(QKeyEvent *event)
{
    // Both Enter keys stop here and do not reach the list view's own handling. With nothing
    // selected, the signal carries an empty list.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit infoRequested(selectedFonts());
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    QListView::keyPressEvent(event);
}

void PreviewTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Beside the rows the index is invalid and its row is -1, so fontAtRow() has to answer that
    // with null for the click to reach the base class.
    if (const FontPtr font = m_model->fontAtRow(index.row())) {
        emit detailedPreviewRequested(font, event->modifiers() & Qt::AltModifier);
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

// Badges are tested in the row's own coordinates and the hit is moved back to those of the
// viewport. With a row starting at y 100, a point at y 105 is tested as 5, and a badge found at y
// 2 is returned at 102.
std::optional<FeatureBadges::Hit> PreviewTableView::featureBadgeAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return std::nullopt;
    const QRect row = visualRect(index);
    const QList<FeatureBadges::Badge> badges
        = FeatureBadges::badgesForFeatures(PreviewCellConfig::sharedConfig().opentypeFeatures());
    std::optional<FeatureBadges::Hit> hit = FeatureBadges::badgeAt(
        badges, TextEngine::titleWidth(index.data().toString()), QPointF(point - row.topLeft()));
    if (hit)
        hit->rect.translate(row.topLeft());
    return hit;
}

void PreviewTableView::layOutPendingRows()
{
    // The scroll bars follow the rows' new ranges by queued calls, a scroll bar shown narrows
    // the rows, which are laid out again, and all of it asks to be drawn by posted events that
    // would come after the frame: taken here in rounds, the rows are drawn once, in it.
    for (int round = 0; round < 3; ++round) {
        // One round can cause work for the next: a new layout changes the scroll bar ranges, and a
        // bar that appears changes the width. Three rounds put a limit on this.
        executeDelayedItemsLayout();
        for (QWidget *level : {viewport(), static_cast<QWidget *>(this)})
            QCoreApplication::sendPostedEvents(level, QEvent::LayoutRequest);
        // Delivers any queued call waiting for this view, not just those of the scroll bars, so
        // its slots can run inside this method.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    // A bar sits in a container widget of the scroll area, which has updates of its own waiting.
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()}) {
        QCoreApplication::sendPostedEvents(bar->parentWidget(), QEvent::UpdateLater);
        QCoreApplication::sendPostedEvents(bar, QEvent::UpdateLater);
    }
}

bool PreviewTableView::viewportEvent(QEvent *event)
{
    // Answered here in full, so the base class does not ask the delegate for a tip. The badge's
    // rect goes along with the text, and the tip disappears once the pointer leaves it.
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<FeatureBadges::Hit> hit = featureBadgeAt(help->pos()))
            QToolTip::showText(help->globalPos(), hit->toolTip, viewport(), hit->rect.toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QListView::viewportEvent(event);
}

void PreviewTableView::paintEvent(QPaintEvent *event)
{
    // Once per paint: the rows on screen are fetched from a server first.
    const QModelIndex top = indexAt(QPoint(1, 1));
    // No row lies at the bottom when the rows end above it; the last row then counts as the lowest
    // visible one. Five rows in a tall window give 0 to 4.
    const QModelIndex bottom = indexAt(QPoint(1, viewport()->height() - 2));
    if (top.isValid())
        m_model->setVisibleRows(top.row(), bottom.isValid() ? bottom.row() : m_model->rowCount() - 1);
    QListView::paintEvent(event);
}

void PreviewTableView::copy()
{
    // Several faces of one container add it once.
    FontContainerList containers;
    for (const FontPtr &font : selectedFonts())
        if (const FontContainerPtr owner = font->container(); owner && !containers.contains(owner))
            containers.append(owner);
    FontFileOperations::setContainersInPasteboard(containers);
    // Replaces the whole content of the clipboard, which also takes ownership of the data.
    QApplication::clipboard()->setMimeData(copiedData());
}

PreviewTableMenus::Input PreviewTableView::menuInput() const
{
    PreviewTableMenus::Input input;
    // A context callback, when set, supplies the whole input; without one, the samples come from
    // the user defaults. The fonts are the current selection in both cases.
    if (m_menuContext)
        input = m_menuContext();
    else
        for (const QVariant &sample : UserDefaults::standardUserDefaults().arrayForKey(QStringLiteral("previewSamples")))
            input.samples.append(sample.toString());
    input.fonts = selectedFonts();
    return input;
}

// The selection is changed before menuInput() reads it, so the menu applies to the row under the
// pointer. A click beside the rows keeps the selection and is marked by onRow being false.
MenuEntries PreviewTableView::menuEntriesAt(const QPoint &point)
{
    const QModelIndex index = indexAt(point);
    if (index.isValid()) {
        setFocus(Qt::MouseFocusReason);
        // A click inside a multiple selection keeps it.
        if (!selectionModel()->isSelected(index))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    PreviewTableMenus::Input input = menuInput();
    input.onRow = index.isValid();
    return PreviewTableMenus::contextMenu(input);
}

void PreviewTableView::chooseMenuEntry(const QString &action, int tag)
{
    if (action == QLatin1String("copy")) {
        copy();
    } else if (action == QLatin1String("changeString")) {
        // The tag is an index into the samples, which are fetched anew here, so their order must
        // still be that of the open menu. An index out of range gives an empty string and ends the
        // action.
        const QString sample = menuInput().samples.value(tag);
        if (sample.isEmpty())
            return;
        // Stored before the signal, so a receiver that reads the setting finds the new sample.
        UserDefaults::standardUserDefaults().setString(sample, QStringLiteral("previewString"));
        // perform() both tries the action and tells whether it took it; a false answer passes the
        // action on through menuCommand.
        emit sampleChosen(sample);
    } else if (PreviewTableMenus::perform(action, tag, selectedFonts())) {
        viewport()->update();
    } else {
        emit menuCommand(action, tag);
    }
}

bool PreviewTableView::handlesMenuEntry(const QString &action)
{
    // Has to name the same actions as chooseMenuEntry(): one added there must be added here too.
    return action == QLatin1String("copy") || action == QLatin1String("changeString")
           || PreviewTableMenus::performs(action);
}

void PreviewTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QPoint point = event->pos();
    QPoint global = event->globalPos();
    // From the keyboard: the menu of the current row, shown at it.
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
        const QRect row = visualRect(currentIndex());
        // The point lies half way down the 18 pixel title band, inside the row, so menuEntriesAt()
        // finds that same row.
        point = QPoint(row.left() + 20, row.top() + 9);
        global = viewport()->mapToGlobal(point);
    }
    const MenuEntries entries = menuEntriesAt(point);
    QMenu *menu = menuFromEntries(entries, [this](const QString &action, int tag) { chooseMenuEntry(action, tag); },
                                  this);
    menu->setObjectName(QStringLiteral("previewTableMenu"));
    // popup() returns while the menu is still open, so the menu has to live on the heap and delete
    // itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

// Returns null when nothing is selected or the export yields no files; otherwise the caller owns
// the data.
QMimeData *PreviewTableView::dragData(bool alternate) const
{
    const QList<FontPtr> fonts = selectedFonts();
    if (fonts.isEmpty())
        return nullptr;
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    int format = int(defaults.integerForKey(QStringLiteral("previewDragToFinderFormat")));
    // A stored number without a file extension is no usable format, and PNG takes its place.
    if (PreviewImages::extensionForFormat(format).isEmpty())
        format = PreviewImages::FormatPNG;
    // The alternate key reverses the stored option: 0 means separate files and stacked with the
    // key, any other value the opposite.
    const bool stacked = (defaults.integerForKey(QStringLiteral("previewDragToFinderOption")) != 0) != alternate;
    // Runs parallel to fonts: the height at i belongs to the font at i, in the export and in the
    // pictures below.
    QList<double> heights;
    for (const FontPtr &font : fonts)
        heights.append(m_model->rowHeight(int(m_model->previewFonts().indexOf(font))));
    const PreviewCellConfig::Snapshot settings = PreviewCellConfig::sharedConfig().snapshot();
    const PreviewImages::DragExport exported = PreviewImages::exportForDrag(fonts, heights, format, stacked, settings);
    if (exported.files.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &file : exported.files)
        urls.append(QUrl::fromLocalFile(file));
    data->setUrls(urls);
    // An image goes along for targets that take pictures rather than files, up to the same limit
    // as for copying.
    if (fonts.size() <= PreviewImages::kMaximumStackedPictures) {
        QList<PreviewImages::Picture> pictures;
        for (qsizetype i = 0; i < fonts.size(); ++i)
            pictures.append(PreviewImages::pictureForFont(fonts.at(i), settings, heights.at(i), false,
                                                          m_model->serverPicture(fonts.at(i))));
        const QImage image = QImage::fromData(PreviewImages::encodePictures(pictures, settings, PreviewImages::FormatPNG));
        if (!image.isNull())
            data->setImageData(image);
    }
    return data;
}

void PreviewTableView::startDrag(Qt::DropActions)
{
    const qsizetype count = selectedFonts().size();
    // The modifier is read as the drag begins; pressing it later does not change the files, which
    // are made here.
    QMimeData *data = dragData(QGuiApplication::keyboardModifiers() & Qt::AltModifier);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(dragBadgeForValue(count)));
    // Copying is the one action offered, whatever the view passes in, so a drop cannot ask for the
    // rows to be moved out of the table.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
