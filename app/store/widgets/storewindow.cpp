/*
 * Lays out the font store's window and keeps its widgets in step with a StoreController, which
 * holds the state. Clicks, typing and list selections go to the controller's slots; its signals
 * come back to applyLayout, validateButtons, syncSearchForm and rebuildTiles, which read the state
 * afresh and set the widgets to match. The constructor builds the panes first, connects the
 * signals next and runs three of these updates last, since they touch widgets that must exist by
 * then. The two font lists show a tree over a flat model, so their view and name delegate work out
 * indentation, triangles and opening of rows themselves. Preview pictures arrive later through a
 * loader and find their tile by a key.
 */
#include "store/widgets/storewindow.h"

#include "store/storefontinfo.h"

#include "additions/localization.h"
#include "store/storecharactersets.h"
#include "store/widgets/storecharactersetinfowindow.h"
#include "store/widgets/storecharactersetsdelegate.h"
#include "store/widgets/storewebpages.h"
#include "additions/userdefaults.h"
#include "store/storecartcontroller.h"
#include "store/storefavoritescontroller.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QShortcut>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// A colour chooser's face: a framed swatch, drawn for the screen's pixel ratio.
QIcon swatch(const QColor &color, qreal ratio)
{
    const QSize size(22, 14);
    // The pixmap is sized in device pixels while the painter goes on working in 22 by 14 units: at
    // a ratio of 2 it holds 44 by 28 pixels, so the frame stays sharp.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    painter.setBrush(color);
    // The one-unit pen is centred on the outline. An inset of half a unit makes the frame cover 0
    // to 22 across and 0 to 14 down, so no side of it is cut off at the pixmap's edge.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 2, 2);
    return QIcon(pixmap);
}

// The item's address in hexadecimal serves as the name of a picture request. rebuildTiles loads
// and cancels under this key, and the constructor's imageReady handler finds the tile with it, so
// the three must go on using the same function. The address stands for identity here and is not
// followed.
QString tileKey(const StorePreview::Entry &entry)
{
    return QString::number(quintptr(entry.item), 16);
}

} // namespace

// --- Browser ---

void StoreBrowserColumn::keyboardSearch(const QString &search)
{
    if (!model() || search.isEmpty())
        return;
    // Letters typed within a second of one another build up one search text: "g" and then "a"
    // after 300 ms looks for "ga", while "a" after 1200 ms starts again with "a". The timer
    // restarts below even when nothing is found, so a miss does not break off the word being
    // typed.
    if (!m_lastKey.isValid() || m_lastKey.elapsed() > 1000)
        m_typed = search;
    else
        m_typed += search;
    m_lastKey.restart();
    auto *browser = qobject_cast<const StoreBrowserModel *>(model());
    // Without a StoreBrowserModel behind the column the row becomes -1, which ends the search just
    // as a text without a match does.
    const int row = browser ? browser->rowForTypedText(rootIndex(), m_typed) : -1;
    if (row < 0)
        return;
    // The row found counts from the column's own root, so the index must be built under that root
    // and not at the top of the catalogue.
    const QModelIndex found = model()->index(row, 0, rootIndex());
    selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect);
    scrollTo(found);
    // The view's chooseLater receives this and waits for a pause in typing before the entry is
    // reported as chosen.
    emit typedSelection(found);
}

StoreBrowserView::StoreBrowserView(QWidget *parent) : QColumnView(parent)
{
    // One timer serves as the delay for keyboard moves. chooseLater restarts it, so stepping over
    // five rows with less than half a second between them reports the fifth alone, and the four
    // passed on the way cause no request.
    m_delay.setSingleShot(true);
    m_delay.setInterval(500);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        // The current index can become invalid, for instance when it is cleared, and chooseLater
        // takes it as it comes. The check here keeps such an index from being reported.
        if (m_typed.isValid())
            emit entryChosen(m_typed);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        // Pressing the mouse button already moves the current index and so starts the delay.
        // Stopping it here lets the click report its entry at once, without the same entry
        // following half a second later.
        m_delay.stop();
        emit entryChosen(index);
    });
}

// Only the latest entry is remembered. Starting a running timer sets it back to its full interval,
// which is what merges a quick series of moves into one entryChosen.
void StoreBrowserView::chooseLater(const QModelIndex &entry)
{
    m_typed = entry;
    m_delay.start();
}

// QColumnView calls this for a level of the catalogue it is about to show. Supplying a
// StoreBrowserColumn here is what gives the columns their own typed search.
QAbstractItemView *StoreBrowserView::createColumn(const QModelIndex &rootIndex)
{
    auto *column = new StoreBrowserColumn(viewport());
    // This hands the view's model and settings to the column. It has to come before setRootIndex,
    // which accepts a valid index only if it belongs to the model already set.
    initializeColumn(column);
    column->setRootIndex(rootIndex);
    // The first column has an invalid root and thus no text of its own, so it gets a fixed name;
    // deeper columns are read out under the name of the entry they belong to.
    column->setAccessibleName(rootIndex.isValid() ? rootIndex.data().toString() : localizedString("Catalogue"));
    // Family columns take several families at once.
    column->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(column, &StoreBrowserColumn::typedSelection, this, &StoreBrowserView::chooseLater);
    return column;
}

// --- Lists ---

namespace {

// The triangle's box in a name cell: one indentation step per level, the text after it.
QRect disclosureBox(const QRect &cell, int depth, int indentation, Qt::LayoutDirection direction)
{
    // With an indentation of 20 and a cell starting at 0, a row at depth 2 gets its triangle
    // between 40 and 60. The name then starts at 60, which is the (depth + 1) * indentation that
    // paint and sizeHint use; the three must change together.
    const QRect box(cell.left() + depth * indentation, cell.top(), indentation, cell.height());
    // The box is worked out as for left-to-right text and then mirrored within the cell, so
    // painting and hit testing agree in both directions.
    return QStyle::visualRect(direction, cell, box);
}

// The name column of the store's lists: the row's indentation, its triangle when it has rows
// under it, then the name.
class StoreOutlineNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the cell in three passes: the background over the full width, the triangle in its box,
    // and the name in what is left. A single call to the style would indent the selection along
    // with the text or leave no room for the triangle.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = qobject_cast<const StoreResultModel *>(index.model());
        const auto *view = qobject_cast<const QTreeView *>(option.widget);
        // Depth and open state come from a StoreResultModel and the indentation from a QTreeView.
        // With another model or view the cell is painted in the plain way.
        if (!model || !view) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyle *style = view->style();
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The row's background (and selection) under the indentation too.
        QStyleOptionViewItem background(opt);
        // Text, icon and their feature flags go from this copy alone; opt keeps them for the last
        // pass. The selected state stays in the copy, so the highlight is painted in this pass.
        background.text.clear();
        background.icon = QIcon();
        background.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

        const int depth = model->depthAt(index);
        const QRect box = disclosureBox(opt.rect, depth, view->indentation(), opt.direction);
        if (model->isExpandable(index)) {
            QStyleOption branch;
            branch.rect = box;
            branch.palette = opt.palette;
            branch.direction = opt.direction;
            // State_Children asks the style for a triangle at all and State_Open, added below,
            // turns it. From the cell's own state just enabled, selected and active are passed on,
            // so that the triangle takes colours that suit the row.
            branch.state = QStyle::State_Item | QStyle::State_Children
                           | (opt.state & (QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active));
            if (model->isOpen(index))
                branch.state |= QStyle::State_Open;
            style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, view);
        }
        // The name after the triangle, its background already drawn.
        const int indent = (depth + 1) * view->indentation();
        // In right-to-left layouts the cell begins at its right edge, so the space for indentation
        // and triangle is taken off there.
        if (opt.direction == Qt::RightToLeft)
            opt.rect.setRight(opt.rect.right() - indent);
        else
            opt.rect.setLeft(opt.rect.left() + indent);
        opt.backgroundBrush = Qt::NoBrush;
        // The highlight is made transparent instead of dropping the selected state. The style can
        // therefore still draw the name in the colour for selected text without painting a second
        // highlight behind it.
        opt.palette.setBrush(QPalette::Highlight, Qt::transparent);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
    }

    // The width asked for includes the space that paint takes before the name, so fitting the
    // column to its contents does not cut names short. At depth 1 with an indentation of 20 that
    // adds 40.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const auto *model = qobject_cast<const StoreResultModel *>(index.model());
        const auto *view = qobject_cast<const QTreeView *>(option.widget);
        if (model && view)
            size.rwidth() += (model->depthAt(index) + 1) * view->indentation();
        return size;
    }
};

} // namespace

StoreOutlineView::StoreOutlineView(QWidget *parent) : QTreeView(parent)
{
    // The model's rows are flat; the triangles and the indentation are drawn per row.
    setRootIsDecorated(false);
    // QTreeView's own opening and closing is switched off because the model has no child rows for
    // it to act on. setRowOpen takes its place and asks the model to change its rows.
    setItemsExpandable(false);
    // A view does not take ownership of its delegates, so the delegate is given the view as its
    // parent and is deleted along with it.
    setItemDelegateForColumn(StoreResultModel::Name, new StoreOutlineNameDelegate(this));
}

// The result is null when no model is set or when it is of another type. The methods here that use
// it check for that before relying on the model.
StoreResultModel *StoreOutlineView::outline() const
{
    return qobject_cast<StoreResultModel *>(model());
}

// Accepts an index from any column of the row, since the triangle always sits in the name column.
// The result is in viewport coordinates, like the points that mouse events bring, and is empty
// without a model or a valid index.
QRect StoreOutlineView::disclosureRect(const QModelIndex &index) const
{
    const StoreResultModel *model = outline();
    if (!model || !index.isValid())
        return {};
    const QModelIndex name = index.siblingAtColumn(StoreResultModel::Name);
    return disclosureBox(visualRect(name), model->depthAt(name), indentation(), layoutDirection());
}

// Returns the row's name cell if the point lies on the triangle of a row that can be opened. In
// other cases, such as the name beside the triangle or a row with nothing under it, the result is
// invalid and the click is handled as an ordinary one.
QModelIndex StoreOutlineView::disclosureAt(const QPoint &point) const
{
    const StoreResultModel *model = outline();
    const QModelIndex index = indexAt(point);
    if (!model || !index.isValid() || !model->isExpandable(index))
        return {};
    return disclosureRect(index).contains(point) ? index.siblingAtColumn(StoreResultModel::Name) : QModelIndex();
}

void StoreOutlineView::setRowOpen(const QModelIndex &index, bool open)
{
    StoreResultModel *model = outline();
    if (!model || !index.isValid())
        return;
    const QModelIndex row = index.siblingAtColumn(StoreResultModel::Name);
    // This must happen before the model closes the row, while the rows under it still exist. The
    // walk climbs through the owners of the current row: with row 3 open, row 5 open under it and
    // row 7 current, closing row 3 passes 5, reaches 3 and makes it current. Comparing row numbers
    // is enough because the rows lie flat under one parent.
    if (!open) {
        // A current row about to be hidden hands its place to the row closed, as in a tree.
        for (QModelIndex at = model->ownerRow(currentIndex()); at.isValid(); at = model->ownerRow(at))
            if (at.row() == row.row()) {
                // NoUpdate moves the current row and leaves the selection as it is, so closing a
                // row does not by itself select it.
                selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
                break;
            }
    }
    model->setOpen(row, open);
}

// The event decides what becomes of the selection. Asking selectionCommand makes Shift with an
// arrow extend it here as it does for the moves QTreeView handles itself.
void StoreOutlineView::moveCurrentTo(const QModelIndex &index, const QEvent *event)
{
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, selectionCommand(index, event));
    scrollTo(index);
}

// Gives the flat rows the keys of a tree. Right opens a closed row and then steps into it; Left
// closes an open row and otherwise goes to its owner; plus and minus open and close without
// moving. Keys that match none of these cases, such as Left on a closed top row, go on to
// QTreeView.
void StoreOutlineView::keyPressEvent(QKeyEvent *event)
{
    StoreResultModel *model = outline();
    const QModelIndex current = currentIndex().siblingAtColumn(StoreResultModel::Name);
    if (model && current.isValid()) {
        const bool expandable = model->isExpandable(current);
        const bool open = model->isOpen(current);
        // In right-to-left layouts the triangles point the other way, so the two arrow keys change
        // places and "right" below means "inwards".
        const bool reversed = layoutDirection() == Qt::RightToLeft;
        const int key = event->key();
        const bool right = key == (reversed ? Qt::Key_Left : Qt::Key_Right);
        const bool left = key == (reversed ? Qt::Key_Right : Qt::Key_Left);
        if ((right || key == Qt::Key_Plus) && expandable && !open) {
            setRowOpen(current, true);
            return;
        }
        // The rows under an open row follow it directly in the flat model, so its first one is
        // simply the next row: from row 4 that is row 5.
        if (right && expandable && open) {
            // Into the rows under it.
            moveCurrentTo(model->index(current.row() + 1, 0), event);
            return;
        }
        // This test stands before the one for the owner, so that on an open row nested in another
        // the first Left closes it and a second one goes up.
        if ((left || key == Qt::Key_Minus) && expandable && open) {
            setRowOpen(current, false);
            return;
        }
        if (left && model->ownerRow(current).isValid()) {
            moveCurrentTo(model->ownerRow(current), event);
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void StoreOutlineView::mousePressEvent(QMouseEvent *event)
{
    // A click on a triangle opens or closes its row and leaves the selection alone.
    if (event->button() == Qt::LeftButton) {
        if (const QModelIndex row = disclosureAt(event->position().toPoint()); row.isValid()) {
            // outline() needs no check here, because disclosureAt returns a valid row only if
            // there is a model. Leaving without calling the base class is what keeps the selection
            // unchanged.
            setRowOpen(row, !outline()->isOpen(row));
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void StoreOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a quick pair on a triangle counts as a click, not as opening the fonts.
    if (event->button() == Qt::LeftButton && disclosureAt(event->position().toPoint()).isValid()) {
        // Qt reports the second press of a quick pair as a double click and sends no ordinary
        // press for it. Passing it on lets two quick clicks open the row and close it again.
        mousePressEvent(event);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void StoreOutlineView::keyboardSearch(const QString &search)
{
    StoreResultModel *model = outline();
    if (!model || search.isEmpty())
        return;
    // The pause that ends a word is the system's keyboard setting. After it the text is emptied,
    // so the next letter is taken as the first of a new search.
    if (!m_lastKey.isValid() || m_lastKey.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_lastKey.restart();
    // A repeated first letter steps to the next match, as in other lists.
    const bool repeat = m_typed.size() == 1 && search == m_typed;
    if (!repeat)
        m_typed += search;
    // From the family (or library) of the current row.
    QModelIndex top = currentIndex().siblingAtColumn(0);
    // The search compares top rows, while the current row may lie one or more levels down.
    // Climbing to its topmost owner gives the place in the list from which to go on.
    while (model->ownerRow(top).isValid())
        top = model->ownerRow(top);
    int from = top.isValid() ? top.row() : 0;
    // A first or repeated letter looks past the current family, so that pressing it again moves
    // on. A second, different letter starts at the current family itself: after "g" has reached a
    // name beginning with "ga", typing "a" may stay there instead of skipping it.
    if (repeat || m_typed.size() == 1)
        ++from;
    // Beyond the last row the search begins at the top again: in a list of ten rows with row 9
    // current, a first letter gives 10, which becomes 0.
    if (from >= model->rowCount())
        from = 0;
    const int found = model->topRowStartingWith(from, m_typed);
    if (found < 0)
        return;
    const QModelIndex row = model->index(found, 0);
    setCurrentIndex(row);
    scrollTo(row, QAbstractItemView::PositionAtTop);
}

// --- The window ---

StoreWindow::StoreWindow(StoreController &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    // The window keeps a reference to the controller and uses it in its event handlers and signal
    // connections, so the controller has to outlive the window.
    setObjectName(QStringLiteral("StoreView"));
    setAccessibleName(localizedString("Font Store"));

    // Navigation.
    m_homeButton = new QToolButton(this);
    m_homeButton->setText(localizedString("Home"));
    m_homeButton->setAccessibleName(localizedString("Store Home"));
    m_homeButton->setToolTip(localizedString("The store's start page"));
    m_browseButton = new QToolButton(this);
    m_browseButton->setText(localizedString("Browse"));
    m_browseButton->setAccessibleName(localizedString("Browse"));
    m_browseButton->setToolTip(localizedString("Browse the store's catalogue"));
    m_searchButton = new QToolButton(this);
    m_searchButton->setText(localizedString("Search"));
    m_searchButton->setAccessibleName(localizedString("Search"));
    m_searchButton->setToolTip(localizedString("Search the store"));
    // A button group is exclusive unless told otherwise: checking one of the three unchecks the
    // one checked before. The same holds for the two buttons of bottomSegments.
    auto *segments = new QButtonGroup(this);
    for (QToolButton *button : {m_homeButton, m_browseButton, m_searchButton}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        segments->addButton(button);
    }
    // Under the list: the preview tiles or the chosen font's "more information" page.
    m_previewButton = new QToolButton(this);
    m_previewButton->setText(localizedString("Preview"));
    m_previewButton->setAccessibleName(localizedString("Preview"));
    m_moreInfoButton = new QToolButton(this);
    m_moreInfoButton->setText(localizedString("More Information"));
    m_moreInfoButton->setAccessibleName(localizedString("More Information"));
    auto *bottomSegments = new QButtonGroup(this);
    for (QToolButton *button : {m_previewButton, m_moreInfoButton}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        bottomSegments->addButton(button);
    }
    m_back = new QToolButton(this);
    m_back->setArrowType(Qt::LeftArrow);
    m_back->setAccessibleName(localizedString("Back"));
    m_back->setToolTip(localizedString("Back (Alt+Left)"));
    m_forward = new QToolButton(this);
    m_forward->setArrowType(Qt::RightArrow);
    m_forward->setAccessibleName(localizedString("Forward"));
    m_forward->setToolTip(localizedString("Forward (Alt+Right)"));
    for (QToolButton *button : {m_back, m_forward})
        button->setFocusPolicy(Qt::StrongFocus);
    auto *navigation = new QHBoxLayout;
    navigation->setContentsMargins(6, 4, 6, 4);
    navigation->addWidget(m_back);
    navigation->addWidget(m_forward);
    navigation->addSpacing(8);
    navigation->addWidget(m_homeButton);
    navigation->addWidget(m_browseButton);
    navigation->addWidget(m_searchButton);
    navigation->addStretch(1);
    navigation->addWidget(m_previewButton);
    navigation->addWidget(m_moreInfoButton);

    // Panes.
    m_searchForm = buildSearchForm();
    m_browser = new StoreBrowserView(this);
    m_browser->setObjectName(QStringLiteral("storeBrowser"));
    m_browser->setAccessibleName(localizedString("Catalogue"));
    m_browser->setModel(&controller.browserModel());
    m_browser->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Setting a model gives the view a new selection model, so this connection must be made after
    // setModel. Moves with the arrow keys come this way and are delayed; clicks take the direct
    // way in StoreBrowserView.
    connect(m_browser->selectionModel(), &QItemSelectionModel::currentChanged, m_browser,
            [this](const QModelIndex &current) { m_browser->chooseLater(current); });
    m_idle = new QLabel(localizedString("Choose Browse to look through the catalogue or Search to find fonts."), this);
    static_cast<QLabel *>(m_idle)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel *>(m_idle)->setWordWrap(true);
    m_top = new QStackedWidget(this);
    m_top->addWidget(m_idle);
    m_top->addWidget(m_searchForm);
    m_top->addWidget(m_browser);
    // Search results and the browser's families have a model and a list of their own, so switching
    // between the two keeps the rows of both. applyLayout decides which of them is in front.
    m_results = buildList(controller.resultModel(), localizedString("Search Results"));
    m_results->setObjectName(QStringLiteral("storeResultList"));
    m_families = buildList(controller.browserResultModel(), localizedString("Families"));
    m_families->setObjectName(QStringLiteral("storeFamilyList"));
    m_middle = new QStackedWidget(this);
    m_middle->addWidget(m_results);
    m_middle->addWidget(m_families);
    m_preview = buildPreview();
    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setChildrenCollapsible(false);
    m_split->addWidget(m_top);
    m_split->addWidget(m_middle);
    m_split->addWidget(m_preview);
    // A factor of 0 lets the top pane keep its height when the window grows; the list and the
    // preview share the added space.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setStretchFactor(2, 1);

    // Status line.
    m_status = new QLabel(this);
    m_status->setAccessibleName(localizedString("Status"));
    m_progress = new QProgressBar(this);
    // Equal limits turn the bar into a busy indicator, as the length of a store request is not
    // known beforehand. It appears and goes with busyChanged.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(120);
    m_progress->setAccessibleName(localizedString("Progress"));
    m_progress->hide();
    m_addToFavorites = new QPushButton(localizedString("Add to Favo&rites"), this);
    m_addToFavorites->setAccessibleName(localizedString("Add to Favorites"));
    m_addToFavorites->setToolTip(localizedString("Add the selected fonts to your favourites"));
    m_addToCart = new QPushButton(localizedString("Add to &Cart"), this);
    m_addToCart->setAccessibleName(localizedString("Add to Shopping Cart"));
    m_addToCart->setToolTip(localizedString("Add the selected fonts to the shopping cart"));
    m_showCart = new QPushButton(localizedString("Shopping C&art"), this);
    m_showCart->setAccessibleName(localizedString("Show Shopping Cart"));
    m_showCart->setToolTip(localizedString("Show the shopping cart"));
    for (QPushButton *button : {m_addToFavorites, m_addToCart, m_showCart})
        button->setAutoDefault(false);
    auto *statusLine = new QHBoxLayout;
    statusLine->setContentsMargins(6, 2, 6, 2);
    statusLine->addWidget(m_status, 1);
    statusLine->addWidget(m_progress);
    statusLine->addWidget(m_addToFavorites);
    statusLine->addWidget(m_addToCart);
    statusLine->addWidget(m_showCart);

    // A store that does not answer is said here, with a way to ask again.
    m_failure = new QFrame(this);
    m_failure->setObjectName(QStringLiteral("storeFailure"));
    m_failure->setFrameShape(QFrame::StyledPanel);
    m_failureText = new QLabel(m_failure);
    m_failureText->setObjectName(QStringLiteral("storeFailureText"));
    m_failureText->setWordWrap(true);
    // The message is shown letter by letter. With the label's automatic format, text that looks
    // like markup would be laid out as such.
    m_failureText->setTextFormat(Qt::PlainText);
    m_retry = new QPushButton(localizedString("Try Again"), m_failure);
    m_retry->setObjectName(QStringLiteral("storeRetry"));
    m_retry->setAutoDefault(false);
    auto *failureLine = new QHBoxLayout(m_failure);
    failureLine->setContentsMargins(8, 6, 8, 6);
    failureLine->addWidget(m_failureText, 1);
    failureLine->addWidget(m_retry, 0, Qt::AlignTop);
    // A failure may have occurred before this window was built, and its signal would have been
    // missed. The present message is therefore read once here, and later ones arrive through
    // failureChanged. An empty message means that there is none.
    m_failure->setVisible(!controller.failureMessage().isEmpty());
    m_failureText->setText(controller.failureMessage());
    connect(&controller, &StoreController::failureChanged, this, [this](const QString &message) {
        m_failureText->setText(message);
        m_failure->setVisible(!message.isEmpty());
    });
    connect(m_retry, &QPushButton::clicked, &controller, &StoreController::retryAfterFailure);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(navigation);
    layout->addWidget(m_failure);
    layout->addWidget(m_split, 1);
    layout->addLayout(statusLine);

    connect(m_browseButton, &QToolButton::clicked, &controller, &StoreController::goBrowse);
    connect(m_homeButton, &QToolButton::clicked, &controller, &StoreController::goHome);
    connect(m_previewButton, &QToolButton::clicked, &controller, [&controller] { controller.showMoreInformation(false); });
    connect(m_moreInfoButton, &QToolButton::clicked, &controller, [&controller] { controller.showMoreInformation(true); });
    connect(m_searchButton, &QToolButton::clicked, &controller, &StoreController::goSearch);
    connect(m_back, &QToolButton::clicked, &controller, &StoreController::goBack);
    connect(m_forward, &QToolButton::clicked, &controller, &StoreController::goForward);
    const QList<std::pair<QKeySequence, void (StoreController::*)()>> moves = {
        {QKeySequence::Back, &StoreController::goBack}, {QKeySequence::Forward, &StoreController::goForward}};
    for (const auto &[keys, move] : moves) {
        auto *shortcut = new QShortcut(keys, this);
        // The keys work while the focus is in this window or one of its children, so they do not
        // act on the store when another part of the program has the focus.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, &controller, move);
    }
    connect(m_addToCart, &QPushButton::clicked, &controller, &StoreController::addSelectionToCart);
    connect(m_addToFavorites, &QPushButton::clicked, &controller, &StoreController::addSelectionToFavorites);
    connect(m_showCart, &QPushButton::clicked, this, &StoreWindow::showCartRequested);
    for (auto signal : {&StoreController::layoutChanged, &StoreController::previewChanged,
                        &StoreController::historyChanged, &StoreController::searchFormChanged})
        connect(&controller, signal, this, &StoreWindow::validateButtons);
    // This signal carries a value, unlike the four above, so its pointer has another type and
    // cannot stand in their list.
    connect(&controller, &StoreController::busyChanged, this, &StoreWindow::validateButtons);
    // The cart is shared by the whole program and can change without the controller taking part,
    // so the button for showing it needs this connection of its own.
    connect(&StoreCartController::sharedController(), &StoreCartController::cartChanged, this,
            &StoreWindow::validateButtons);
    connect(&controller, &StoreController::layoutChanged, this, &StoreWindow::applyLayout);
    connect(&controller, &StoreController::searchFormChanged, this, &StoreWindow::syncSearchForm);
    connect(&controller, &StoreController::focusSearchField, this, [this] {
        // The controller may ask for the focus while the form has the field switched off, and a
        // disabled field cannot take it.
        if (m_fields[StoreSearchForm::Text]->isEnabled())
            m_fields[StoreSearchForm::Text]->setFocus(Qt::OtherFocusReason);
    });
    connect(&controller, &StoreController::statusMessage, m_status, &QLabel::setText);
    connect(&controller, &StoreController::busyChanged, m_progress, &QWidget::setVisible);
    // The web pages' views come with their first page, so the web engine loads only then.
    connect(&controller, &StoreController::webPageWanted, this, [this](StoreController::ViewType view, const QUrl &page) {
        const auto isStoreAddress = [this](const QUrl &url) { return m_controller.isStoreAddress(url); };
        // A reference to the member pointer, so that creating the view below also stores it in
        // m_mainPage or m_infoPage. The next page for the same view then finds it and creates
        // nothing.
        StoreWebPageView *&shown = view == StoreController::MainWebView ? m_mainPage : m_infoPage;
        if (!shown) {
            shown = StoreWebPages::create(this, isStoreAddress);
            shown->setAccessibleName(view == StoreController::MainWebView ? localizedString("Store Home")
                                                                          : localizedString("More Information"));
            // The start page takes a place in the top stack, while the information page becomes a
            // fourth pane of the splitter, below the preview that it takes turns with.
            if (view == StoreController::MainWebView) {
                m_top->addWidget(shown);
            } else {
                // A splitter shows a widget added to it unless that widget was hidden explicitly.
                // Hiding it first leaves it to applyLayout whether the page appears.
                shown->hide();
                m_split->addWidget(shown);
            }
        }
        if (view == StoreController::MainWebView)
            shown->preload(page);
        else
            shown->load(page);
        // applyLayout may have run before the view existed, and then it had to show m_idle in
        // place of the start page. Running it again brings the new view to the front where it is
        // due.
        applyLayout();
    });
    connect(&controller, &StoreController::previewChanged, this, &StoreWindow::rebuildTiles);
    connect(&controller, &StoreController::selectRows, this, [this](const QModelIndexList &rows, bool browserList) {
        // The controller names rows by their model and browserList tells which list shows it.
        // Indexes of one model mean nothing to the selection of the other list.
        QTreeView *list = browserList ? m_families : m_results;
        QItemSelection selection;
        for (const QModelIndex &row : rows)
            selection.select(row, row.siblingAtColumn(list->model()->columnCount(row.parent()) - 1));
        // The rows are gathered and selected in one call, so listSelectionChanged runs for the
        // finished selection and not for each row added. An empty list of rows clears the
        // selection.
        list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        if (!rows.isEmpty())
            list->scrollTo(rows.first());
    });
    connect(m_browser, &StoreBrowserView::entryChosen, this, &StoreWindow::browserEntryChosen);
    // Pictures arrive at some later time, so the tiles are looked up when one comes. If its tile
    // has gone in the meantime no key matches and the picture is dropped.
    connect(&m_loader, &StorePreviewImageLoader::imageReady, this, [this](const QString &key, const QImage &image) {
        for (StorePreviewTile *tile : tiles())
            if (tileKey(tile->entry()) == key)
                tile->setImage(image);
    });
    // Later updates are started by signals, so the state the controller already has must be taken
    // over once by hand. The connections and widgets these calls rely on are complete at this
    // point.
    syncSearchForm();
    applyLayout();
    validateButtons();
}

// Runs after many kinds of change and derives its answers from the controller and the cart afresh,
// so it can be called at any time and as often as needed.
void StoreWindow::validateButtons()
{
    const bool enabled = m_controller.buttonsEnabled();
    const StoreHistory &history = m_controller.history();
    // Both conditions must hold: the history needs an entry in that direction, and the controller
    // must allow buttons at the moment, which it does not while a request runs.
    m_back->setEnabled(enabled && history.canGoBack());
    m_forward->setEnabled(enabled && history.canGoForward());
    const bool actions = m_controller.selectionActionsEnabled();
    m_addToCart->setEnabled(actions);
    m_addToFavorites->setEnabled(actions);
    // The buttons belong to the store's lists, not to its web site.
    const bool lists = m_controller.usingSplitView();
    m_addToCart->setVisible(lists);
    m_addToFavorites->setVisible(lists);
    // Once something went into the cart, the way to it stays at hand.
    m_showCart->setVisible(StoreCartController::sharedController().addedSomething());
}

void StoreWindow::chooseColor(bool background)
{
    // The settings are read at each call, so the dialog starts with the colour chosen last and not
    // with the one from when the window was built.
    const StorePreview::Settings settings = StorePreview::Settings::fromDefaults();
    auto *dialog = new QColorDialog(background ? settings.backgroundColor : settings.fontColor, this);
    dialog->setObjectName(background ? QStringLiteral("previewBackgroundColorDialog")
                                     : QStringLiteral("previewFontColorDialog"));
    dialog->setWindowTitle(background ? localizedString("Preview Background Colour") : localizedString("Preview Text Colour"));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // colorSelected comes when the dialog is accepted. Cancelling it therefore leaves both the
    // setting and the button's swatch as they were.
    connect(dialog, &QColorDialog::colorSelected, this, [this, background](const QColor &color) {
        m_controller.setPreviewColor(background, color);
        (background ? m_backColor : m_fontColor)->setIcon(swatch(color, devicePixelRatioF()));
    });
    // open() returns at once and the dialog goes on living, which is why it is created with new,
    // deletes itself on closing and has "background" captured by value.
    dialog->open();
}

// Called once for each of the two result models. What is set up here applies to both lists, and
// the lambdas capture their own list so that an action works on the rows of the list it was
// started from.
QTreeView *StoreWindow::buildList(StoreResultModel &model, const QString &name)
{
    auto *list = new StoreOutlineView(this);
    list->setAccessibleName(name);
    list->setModel(&model);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view measures one row and uses that height for the others, which keeps long lists quick.
    // It requires that rows do not differ in height.
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setFrameShape(QFrame::NoFrame);
    QHeaderView *header = list->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->resizeSection(StoreResultModel::Name, 260);
    header->resizeSection(StoreResultModel::Designer, 140);
    header->resizeSection(StoreResultModel::Format, 110);
    header->resizeSection(StoreResultModel::MaterialNumber, 90);
    // The features column holds whole pictures; an arrow at its end widens it to all of a row's.
    auto *features = new StoreCharacterSetsDelegate(list);
    list->setItemDelegateForColumn(StoreResultModel::Features, features);
    // This lower limit holds for the other columns of the header too, not just for the features.
    header->setMinimumSectionSize(StoreCharacterSets::kPictureSize);
    header->resizeSection(StoreResultModel::Features, StoreCharacterSets::fittedColumnWidth(8));
    // Widths dragged by hand are moved to one that shows whole pictures. Calling resizeSection
    // here raises the same signal again; the comparison ends this as soon as the width is already
    // a snapped one.
    connect(header, &QHeaderView::sectionResized, list, [header](int section, int, int size) {
        if (section != StoreResultModel::Features)
            return;
        const int snapped = StoreCharacterSets::snappedColumnWidth(size);
        if (snapped != size)
            header->resizeSection(section, snapped);
    });
    connect(features, &StoreCharacterSetsDelegate::codeClicked, this, &StoreWindow::showCharacterSetInfo);
    connect(features, &StoreCharacterSetsDelegate::showAllRequested, list, [header](int count) {
        header->resizeSection(StoreResultModel::Features, StoreCharacterSets::fittedColumnWidth(count));
    });
    // From the keyboard: the explanation of the current row's first code.
    auto *explain = new QAction(localizedString("Explain Character Sets and Features"), list);
    explain->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    // Both lists carry this shortcut within one window. Limiting it to the list with the focus
    // keeps the two from competing for the same keys; the copy action below needs the same limit.
    explain->setShortcutContext(Qt::WidgetShortcut);
    connect(explain, &QAction::triggered, this, [this, list] {
        const QStringList codes = list->currentIndex()
                                      .siblingAtColumn(StoreResultModel::Features)
                                      .data(StoreResultModel::FeatureCodesRole)
                                      .toStringList();
        if (!codes.isEmpty())
            showCharacterSetInfo(codes.first());
    });
    list->addAction(explain);
    // The header can mark one column. If names have priority it is the name column with the order
    // of names, otherwise the format column with the order of formats.
    const StoreSearch::SortSettings &sort = m_controller.sortSettings();
    header->setSortIndicator(sort.priorityOnNames ? StoreResultModel::Name : StoreResultModel::Format,
                             (sort.priorityOnNames ? sort.namesDescending : sort.formatsDescending)
                                 ? Qt::DescendingOrder : Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this, list](int section) {
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        // The controller decides whether a column can be sorted by and does the sorting. If it
        // declines, the indicators and the scroll position stay untouched.
        if (!m_controller.sortColumnClicked(StoreResultModel::columnIdentifier(section)))
            return;
        const StoreSearch::SortSettings &sort = m_controller.sortSettings();
        const Qt::SortOrder order = (sort.priorityOnNames ? sort.namesDescending : sort.formatsDescending)
                                        ? Qt::DescendingOrder : Qt::AscendingOrder;
        // The sort settings belong to the controller and count for both lists, so the hidden one
        // gets the new indicator as well.
        for (QTreeView *each : {m_results, m_families})
            each->header()->setSortIndicator(section, order);
        // Sorting can carry the selected rows out of sight. They are asked for again here, since
        // the indexes taken before the sort may point to other rows; value(0) gives an invalid
        // index if none is left.
        if (!selected.isEmpty())
            list->scrollTo(list->selectionModel()->selectedRows().value(0));
    });
    // The header's own click would show its own indicator; the controller decides it.
    header->setSortIndicatorClearable(false);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, list] { listSelectionChanged(list); });
    // Rows opened, closed or sorted move the selected rows without changing the selection.
    const auto moved = [this, list, &model] { m_controller.listRowsMoved(model, list->selectionModel()->selectedRows()); };
    // The selection model reports nothing when its rows merely shift, so the controller would go
    // on with old positions. After each of these three changes it is given the selected rows anew.
    connect(&model, &QAbstractItemModel::rowsInserted, this, moved);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, moved);
    connect(&model, &QAbstractItemModel::layoutChanged, this, moved);
    // A double click opens the information of the fonts chosen.
    list->setExpandsOnDoubleClick(false);
    // A double click on a triangle does not get this far, as StoreOutlineView treats it as a
    // click. The cast holds because buildList itself gave the list its StoreResultModel.
    connect(list, &QTreeView::doubleClicked, this, [list] {
        auto *model = static_cast<StoreResultModel *>(list->model());
        StoreFontInfoController::sharedController().showInfosForWeights(
            StoreFontInfoController::weightsForRows(*model, list->selectionModel()->selectedRows()));
    });
    auto *copy = new QAction(localizedString("Copy"), list);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this, list] { copySelection(list); });
    list->addAction(copy);
    // The context menu: the row clicked becomes the selection unless it is part of it.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
        const QModelIndex row = list->indexAt(at);
        if (!row.isValid())
            return;
        // A right click within a selection of several rows keeps it, so the menu acts on them
        // together. A click outside it selects that row first; listMenu reads the selection and
        // therefore comes after this.
        if (!list->selectionModel()->isRowSelected(row.row(), row.parent())) {
            list->setCurrentIndex(row);
            list->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        list->setFocus(Qt::MouseFocusReason);
        QMenu *menu = listMenu(list);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The position is given relative to the viewport, not to the list with its header, so the
        // viewport has to translate it. popup() returns at once, which is why the menu deletes
        // itself on closing.
        menu->popup(list->viewport()->mapToGlobal(at));
    });
    return list;
}

// Builds the menu for the selection as it is now. Rows and item numbers are captured by value,
// because the actions run after this method has returned.
QMenu *StoreWindow::listMenu(QTreeView *list)
{
    using Item = StoreController::SourceItem;
    auto *menu = new QMenu(list);
    auto *model = static_cast<StoreResultModel *>(list->model());
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    // This entry has to stay first. The loop at the end recognises it by its position and leaves
    // it enabled while a request runs; an entry placed before it would take over that exception.
    menu->addAction(localizedString("Information..."), this, [model, rows] {
        StoreFontInfoController::sharedController().showInfosForWeights(
            StoreFontInfoController::weightsForRows(*model, rows));
    });
    menu->addSeparator();
    const QStringList numbers = StoreFavoritesController::materialNumbers(*model, rows);
    const auto toCart = [numbers] { StoreCartController::sharedController().addToCart(numbers); };
    const auto toFavourites = [numbers] { StoreFavoritesController::sharedController().addToFavorites(numbers); };
    // What can be done depends on where the fonts are listed: in the store they can go to the cart
    // or the favourites, among the favourites they can be removed or go to the cart. For other
    // sources the menu holds the information entry alone.
    switch (m_controller.shownItem()) {
    case Item::Store:
        menu->addAction(localizedString("Add to Cart"), this, toCart);
        menu->addAction(localizedString("Add to Favorites"), this, toFavourites);
        break;
    case Item::Favourites:
        menu->addAction(localizedString("Remove from Favorites"), this,
                        [numbers] { StoreFavoritesController::sharedController().removeFromFavorites(numbers); });
        menu->addAction(localizedString("Add to Cart"), this, toCart);
        break;
    default:
        break;
    }
    // Nothing is sent while a request runs or nothing is chosen.
    for (QAction *action : menu->actions())
        if (!action->isSeparator() && action != menu->actions().first())
            action->setEnabled(!numbers.isEmpty() && m_controller.buttonsEnabled());
    return menu;
}

QWidget *StoreWindow::buildSearchForm()
{
    auto *form = new QWidget(this);
    form->setAccessibleName(localizedString("Search Form"));
    // The labels and the names below are read with the field's number, so both need FieldCount
    // entries in the order of StoreSearchForm::Field. The names are the labels without the colon,
    // for screen readers.
    const char *labels[] = {"Search for:", "Item number:", "PostScript name:"};
    const char *names[] = {"Search for", "Item number", "PostScript name"};
    auto *fields = new QFormLayout;
    for (int f = 0; f < StoreSearchForm::FieldCount; ++f) {
        auto *field = new QLineEdit(form);
        field->setAccessibleName(localizedString(names[f]));
        // Qt creates the clear action in this call, so it must precede the search for it. The
        // action's object name is internal to Qt; should it not be found, the field works on
        // without the better name.
        field->setClearButtonEnabled(true);
        // The clear button is read as what it does.
        if (auto *clear = field->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction")))
            clear->setText(localizedString("Clear"));
        m_fields[f] = field;
        auto *label = new QLabel(localizedString(labels[f]), form);
        label->setBuddy(field);
        fields->addRow(label, field);
        // textEdited comes from the user's typing and not from setText. syncSearchForm can thus
        // fill the fields without its own text being sent back to the controller.
        connect(field, &QLineEdit::textEdited, this, [this, f](const QString &text) {
            m_controller.searchTextChanged(StoreSearchForm::Field(f), text);
        });
        connect(field, &QLineEdit::returnPressed, &m_controller, &StoreController::submitSearch);
    }
    m_fields[StoreSearchForm::Text]->setPlaceholderText(localizedString("Words of three letters or more"));
    // Allows nothing but digits, eight at most. An empty field is valid too, so Return still works
    // in it.
    m_fields[StoreSearchForm::MaterialNumber]->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), form));
    // Read with the option's number, so the order must follow StoreSearchForm::Option and there
    // must be OptionCount entries.
    const char *options[] = {"Font names", "Family names", "Description", "Keywords", "Designers"};
    auto *optionRow = new QHBoxLayout;
    optionRow->addWidget(new QLabel(localizedString("Look in:"), form));
    for (int o = 0; o < StoreSearchForm::OptionCount; ++o) {
        m_options[o] = new QCheckBox(localizedString(options[o]), form);
        optionRow->addWidget(m_options[o]);
        // toggled also fires when a box is set by the program, unlike textEdited above. This is
        // why syncSearchForm blocks the signals of the boxes while it sets them.
        connect(m_options[o], &QCheckBox::toggled, this,
                [this, o](bool on) { m_controller.searchForm().setOption(StoreSearchForm::Option(o), on); });
    }
    optionRow->addStretch(1);
    m_search = new QPushButton(localizedString("Search"), form);
    m_search->setAccessibleName(localizedString("Search"));
    m_search->setAutoDefault(true);
    m_cancel = new QPushButton(localizedString("Cancel"), form);
    optionRow->addWidget(m_cancel);
    optionRow->addWidget(m_search);
    connect(m_search, &QPushButton::clicked, &m_controller, &StoreController::submitSearch);
    connect(m_cancel, &QPushButton::clicked, &m_controller, &StoreController::cancelSearch);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addLayout(fields);
    layout->addLayout(optionRow);
    layout->addStretch(1);
    return form;
}

// Builds the pane with the preview's controls and an empty tile list, and sets the members that
// rebuildTiles and chooseColor work on. The text, size and colours start from the stored settings.
QWidget *StoreWindow::buildPreview()
{
    auto *pane = new QWidget(this);
    pane->setAccessibleName(localizedString("Preview"));
    m_previewText = new QLineEdit(pane);
    m_previewText->setAccessibleName(localizedString("Preview text"));
    m_previewText->setText(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("previewString")));
    m_previewSize = new QLineEdit(pane);
    m_previewSize->setAccessibleName(localizedString("Preview size"));
    m_previewSize->setMaximumWidth(60);
    // The field accepts one to four digits. A line edit holds back returnPressed while its text is
    // not acceptable, so Return in an empty size field does not reach previewEdit.
    m_previewSize->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,4}")), pane));
    m_previewSize->setText(QString::number(StorePreview::Settings::fromDefaults().size));
    auto *sizeLabel = new QLabel(localizedString("Si&ze:"), pane);
    sizeLabel->setBuddy(m_previewSize);
    auto *textLabel = new QLabel(localizedString("Pre&view:"), pane);
    textLabel->setBuddy(m_previewText);
    // Typing stores the setting; Return applies it to the tiles shown.
    connect(m_previewText, &QLineEdit::textEdited, this, [](const QString &text) {
        UserDefaults::standardUserDefaults().setString(text, QStringLiteral("previewString"));
    });
    connect(m_previewSize, &QLineEdit::textEdited, this, [](const QString &text) {
        UserDefaults::standardUserDefaults().setString(text, QStringLiteral("storePreviewSize"));
    });
    for (QLineEdit *field : {m_previewText, m_previewSize})
        connect(field, &QLineEdit::returnPressed, &m_controller, &StoreController::previewEdit);

    m_pagerBack = new QToolButton(pane);
    m_pagerBack->setArrowType(Qt::LeftArrow);
    m_pagerBack->setAccessibleName(localizedString("Previous Page"));
    m_pagerForward = new QToolButton(pane);
    m_pagerForward->setArrowType(Qt::RightArrow);
    m_pagerForward->setAccessibleName(localizedString("Next Page"));
    m_pagerInfo = new QLabel(pane);
    // The arrows and the page text sit in a widget of their own, so that rebuildTiles can show or
    // hide the three with one call.
    m_pagerBar = new QWidget(pane);
    auto *pager = new QHBoxLayout(m_pagerBar);
    pager->setContentsMargins(0, 0, 0, 0);
    pager->addWidget(m_pagerBack);
    pager->addWidget(m_pagerInfo);
    pager->addWidget(m_pagerForward);
    connect(m_pagerBack, &QToolButton::clicked, &m_controller, &StoreController::pagerBack);
    connect(m_pagerForward, &QToolButton::clicked, &m_controller, &StoreController::pagerForward);

    const StorePreview::Settings settings = StorePreview::Settings::fromDefaults();
    m_fontColor = new QToolButton(pane);
    m_fontColor->setAccessibleName(localizedString("Text colour"));
    m_fontColor->setToolTip(localizedString("The colour of the preview's text"));
    m_fontColor->setIcon(swatch(settings.fontColor, devicePixelRatioF()));
    m_backColor = new QToolButton(pane);
    m_backColor->setAccessibleName(localizedString("Background colour"));
    m_backColor->setToolTip(localizedString("The colour of the preview's background"));
    m_backColor->setIcon(swatch(settings.backgroundColor, devicePixelRatioF()));
    for (QToolButton *button : {m_fontColor, m_backColor}) {
        button->setFocusPolicy(Qt::StrongFocus);
        // The same size as the picture made by swatch, so the icon is drawn without scaling.
        button->setIconSize(QSize(22, 14));
    }
    connect(m_fontColor, &QToolButton::clicked, this, [this] { chooseColor(false); });
    connect(m_backColor, &QToolButton::clicked, this, [this] { chooseColor(true); });

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(6, 4, 6, 4);
    controls->addWidget(textLabel);
    controls->addWidget(m_previewText, 1);
    controls->addWidget(sizeLabel);
    controls->addWidget(m_previewSize);
    controls->addWidget(m_fontColor);
    controls->addWidget(m_backColor);
    controls->addWidget(m_pagerBar);

    // Created without a parent, because the scroll area takes ownership when setWidget is called
    // below.
    m_tileList = new QWidget;
    m_tileList->setAutoFillBackground(true);
    QPalette white = m_tileList->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_tileList->setPalette(white);
    m_tileLayout = new QVBoxLayout(m_tileList);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileLayout->setSpacing(0);
    m_tileMessage = new QLabel(localizedString("No Selection"), m_tileList);
    m_tileMessage->setAlignment(Qt::AlignCenter);
    QFont bold = m_tileMessage->font();
    bold.setBold(true);
    m_tileMessage->setFont(bold);
    m_tileMessage->setMinimumHeight(120);
    // The message and the stretch stay in the layout for good, after the tiles: rebuildTiles
    // inserts tile i at position i and so in front of both. The stretch takes up spare height,
    // which keeps a few tiles at the top.
    m_tileLayout->addWidget(m_tileMessage);
    m_tileLayout->addStretch(1);
    m_tileArea = new QScrollArea(pane);
    // The tile list follows the width of the area instead of keeping its own, so tiles fill the
    // pane from side to side.
    m_tileArea->setWidgetResizable(true);
    m_tileArea->setWidget(m_tileList);
    m_tileArea->setAccessibleName(localizedString("Preview tiles"));
    m_tileArea->setFrameShape(QFrame::NoFrame);
    // The pictures are rendered for the area's width, known once the area is laid out.
    m_tileArea->installEventFilter(this);

    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(controls);
    layout->addWidget(m_tileArea, 1);
    return pane;
}

QList<StorePreviewTile *> StoreWindow::tiles() const
{
    // In the order they stand, top to bottom.
    QList<StorePreviewTile *> out;
    // The layout also holds the message label and the stretch. The cast leaves out both: the label
    // is of another type and the stretch has no widget. The layout is thus the one record of which
    // tiles exist and in what order.
    for (int i = 0; i < m_tileLayout->count(); ++i)
        if (auto *tile = qobject_cast<StorePreviewTile *>(m_tileLayout->itemAt(i)->widget()))
            out.append(tile);
    return out;
}

// Translates the controller's views into visible panes and checked buttons. There are two cases:
// the start page fills the space under the buttons by itself, or the split view shows its panes.
// The second case ends by refreshing the tiles.
void StoreWindow::applyLayout()
{
    using V = StoreController::ViewType;
    // The page is created when first wanted, so until then there may be nothing to show or hide.
    // It is handled before the early return below, because it must disappear outside the split
    // view as well.
    if (m_infoPage)
        m_infoPage->setVisible(m_controller.usingSplitView() && m_controller.bottomView() == V::AboutWebView);
    m_homeButton->setChecked(!m_controller.usingSplitView() && m_controller.currentView() == V::MainWebView);
    m_previewButton->setVisible(m_controller.usingSplitView());
    m_moreInfoButton->setVisible(m_controller.usingSplitView());
    m_previewButton->setChecked(m_controller.bottomView() == V::Preview);
    m_moreInfoButton->setChecked(m_controller.bottomView() == V::AboutWebView);
    if (!m_controller.usingSplitView()) {
        // If the start page's view does not exist yet, the hint in m_idle stands in for it. The
        // webPageWanted handler calls this method again once the view is there.
        m_top->setCurrentWidget(m_controller.currentView() == V::MainWebView && m_mainPage
                                    ? static_cast<QWidget *>(m_mainPage) : m_idle);
        m_middle->hide();
        m_preview->hide();
        m_browseButton->setChecked(false);
        m_searchButton->setChecked(false);
        return;
    }
    m_top->setCurrentWidget(m_controller.topView() == V::Browser ? static_cast<QWidget *>(m_browser)
                                                                 : m_searchForm);
    // A list on top (the favourites) has no form above it.
    m_top->setVisible(m_controller.topView() != V::ResultList);
    // Must agree with the test in listSelectionChanged, which listens to the families while the
    // browser is on top and to the results otherwise.
    m_middle->setCurrentWidget(m_controller.middleView() == V::BrowserResultList ? m_families : m_results);
    m_middle->show();
    m_preview->setVisible(m_controller.bottomView() == V::Preview);
    m_browseButton->setChecked(m_controller.topView() == V::Browser);
    m_searchButton->setChecked(m_controller.topView() == V::SearchForm);
    // The search form needs less room than the browser's columns.
    const int topHeight = m_controller.topView() == V::SearchForm ? 140 : 160;
    QList<int> sizes = m_split->sizes();
    // The search form is set to its height each time, the browser just when it has less than it
    // needs. Heights of 200, 300 and 300 become 140, 330 and 330 for the form but stay for the
    // browser. The condition on three panes holds until the information page joins the splitter.
    if (sizes.size() == 3 && (m_controller.topView() == V::SearchForm || sizes[0] < topHeight)) {
        // The lower limit of 0 matters while the panes together are not yet as high as topHeight.
        const int rest = qMax(0, sizes[0] + sizes[1] + sizes[2] - topHeight);
        // Taking the third height as a difference keeps the sum exact: a rest of 661 is split into
        // 330 and 331.
        m_split->setSizes({topHeight, rest / 2, rest - rest / 2});
    }
    rebuildTiles();
}

// Copies the form's state into the widgets. The form is the authority: texts, checks and enabled
// states are taken from it, and nothing is written back.
void StoreWindow::syncSearchForm()
{
    const StoreSearchForm &form = m_controller.searchForm();
    for (int f = 0; f < StoreSearchForm::FieldCount; ++f) {
        const auto field = StoreSearchForm::Field(f);
        // setText puts the cursor at the end and drops the undo history. Skipping equal texts lets
        // someone edit in the middle of a word even if an update arrives after each letter.
        if (m_fields[f]->text() != form.text(field))
            m_fields[f]->setText(form.text(field));
        m_fields[f]->setEnabled(form.fieldEnabled(field));
    }
    for (int o = 0; o < StoreSearchForm::OptionCount; ++o) {
        // Without this, setChecked would emit toggled and write into the form while it is being
        // read. The blocker ends with each turn of the loop, so clicks by the user are heard again
        // right after.
        const QSignalBlocker blocker(m_options[o]);
        m_options[o]->setChecked(form.option(StoreSearchForm::Option(o)));
        m_options[o]->setEnabled(form.optionsEnabled());
    }
    m_search->setEnabled(form.searchEnabled());
    m_cancel->setEnabled(form.cancelEnabled());
}

// The result is null for views that are not web pages, and also for the two that are until their
// first page has been wanted. Callers have to check it.
StoreWebPageView *StoreWindow::webPageView(int view) const
{
    return view == StoreController::MainWebView ? m_mainPage : view == StoreController::AboutWebView ? m_infoPage : nullptr;
}

// Both lists share one explanation window. It is made at the first request, belongs to this window
// and is reused for later codes.
void StoreWindow::showCharacterSetInfo(const QString &code)
{
    if (!m_characterSetInfo)
        m_characterSetInfo = new StoreCharacterSetInfoWindow(this);
    m_characterSetInfo->showInfoFor(code);
}

void StoreWindow::listSelectionChanged(QTreeView *list)
{
    // The hidden list can change its selection too, for example when its rows are replaced. Its
    // changes are dropped so that the controller hears of the visible list alone: the families
    // with the browser on top, the results with the search form or the favourites.
    if ((list == m_families) != (m_controller.topView() == StoreController::Browser))
        return;
    m_controller.listSelectionChanged(list->selectionModel()->selectedRows());
}

void StoreWindow::copySelection(QTreeView *list)
{
    auto *model = static_cast<StoreResultModel *>(list->model());
    const QString text = model->copyText(list->selectionModel()->selectedRows());
    // If the rows yield no text, the clipboard keeps what it held.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// Reports a catalogue entry together with the selected entries beside it. Clicks arrive here at
// once and keyboard moves after the view's delay, so the same choice may come twice.
void StoreWindow::browserEntryChosen(const QModelIndex &entry)
{
    if (!entry.isValid())
        return;
    QModelIndexList families;
    // The selection may also hold entries of other levels, such as the path that led here. The
    // comparison of parents keeps those in the same column as the entry.
    for (const QModelIndex &selected : m_browser->selectionModel()->selectedIndexes())
        if (selected.parent() == entry.parent())
            families.append(selected);
    // Selected indexes come in the order of selecting. Sorted by row, a choice of rows 5 and then
    // 2 equals one of 2 and then 5, so the comparison below sees them as the same and the families
    // are passed on in the order shown.
    std::sort(families.begin(), families.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    // A typed selection that a click already loaded asks nothing more.
    if (QPersistentModelIndex(entry) == m_lastBrowserEntry && families == m_lastBrowserFamilies)
        return;
    // Entry and families are remembered together: adding a family with Ctrl can leave one of the
    // two alike, and it is still a new choice. Storing them before the call means that a repeat
    // arriving during it is recognised.
    m_lastBrowserEntry = entry;
    m_lastBrowserFamilies = families;
    m_controller.browserClicked(entry, families);
}

// Brings the tiles in line with the pager's current page while reusing what it can, so turning up
// here again for an unchanged page loads no picture twice.
void StoreWindow::rebuildTiles()
{
    const std::vector<StorePreview::Entry> page = m_controller.pager().page();
    QList<StorePreviewTile *> existing = tiles();
    // Tiles still on the page stay as they are; the others go.
    QSet<const void *> wanted;
    for (const StorePreview::Entry &entry : page)
        wanted.insert(entry.item);
    // Runs over a list taken beforehand, because deleting a tile also removes it from the layout
    // that tiles() reads.
    for (StorePreviewTile *tile : std::as_const(existing))
        if (!wanted.contains(tile->entry().item)) {
            // The key is made from the tile's entry, so the request must be cancelled before the
            // tile is deleted.
            m_loader.cancel(tileKey(tile->entry()));
            delete tile;
        }
    existing = tiles();
    for (size_t i = 0; i < page.size(); ++i) {
        const StorePreview::Entry &entry = page[i];
        StorePreviewTile *tile = nullptr;
        for (StorePreviewTile *each : std::as_const(existing))
            if (each->entry().item == entry.item)
                tile = each;
        // The same item with the same address means that the picture is still right, so the tile
        // is moved and keeps it. A new address, as for another picture of the same font, calls for
        // a new tile.
        if (tile && tile->entry().url == entry.url) {
            // After turn i the first i + 1 places of the layout match the page. With tiles A, B
            // and C and a page of C and A, B is gone already, C moves to place 0 and A ends up at
            // 1.
            m_tileLayout->removeWidget(tile);
            m_tileLayout->insertWidget(int(i), tile);
            continue;
        }
        delete tile;
        tile = new StorePreviewTile(entry, m_tileList);
        m_tileLayout->insertWidget(int(i), tile);
        // Asked for after the tile is in the layout, so the imageReady handler finds it however
        // soon the picture comes.
        m_loader.load(tileKey(entry), entry.url);
    }
    const bool none = page.empty();
    m_tileMessage->setVisible(none);
    const StorePreview::Pager &pager = m_controller.pager();
    // The arrows and the page text follow the pager even when no tile changed, since a selection
    // with the same first page can still have a different number of pages.
    m_pagerBar->setVisible(pager.pagerWanted());
    m_pagerBack->setEnabled(pager.backVisible());
    m_pagerForward->setEnabled(pager.forwardVisible());
    m_pagerInfo->setText(pager.infoText());
}

void StoreWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // While the preview is hidden its width is not kept up to date, so it is not passed on. The
    // event filter below reports it when the area appears.
    if (m_tileArea->isVisible())
        m_controller.setPreviewAreaWidth(m_tileArea->width());
}

bool StoreWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The area can change its size without the window doing so, as when it is first laid out, and
    // it can appear with a size it already had. Listening for both events covers the two cases.
    if (watched == m_tileArea && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        m_controller.setPreviewAreaWidth(m_tileArea->width());
    // The area still has to handle these events itself, so they are observed here and passed on,
    // not consumed.
    return QWidget::eventFilter(watched, event);
}
