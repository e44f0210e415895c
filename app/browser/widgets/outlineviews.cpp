#include "browser/widgets/outlineviews.h"

#include "additions/coloradditions.h"
#include "additions/drawingadditions.h"
#include "additions/localization.h"
#include "browser/browsertypes.h"
#include "browser/dragexport.h"
#include "browser/librarycontroller.h"
#include "browser/selectionorder.h"
#include "browser/sourcelistdisplay.h"
#include "browser/sourcescontroller.h"
#include "browser/typeselectindex.h"
#include "additions/widgets/cellsupport.h"
#include "additions/widgets/focusframestyle.h"
#include "browser/widgets/fontrowcell.h"
#include "browser/widgets/textcell.h"
#include "browser/widgets/gradient.h"
#include "additions/widgets/ratingcell.h"
#include "browser/widgets/sourcecells.h"
#include "activation/nimbrelcontroller.h"
#include "platform/paths.h"
#include "sets/fontset.h"
#include "additions/userdefaults.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QElapsedTimer>
#include <QDropEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QFile>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Shows the list's column menu at the point and throws it away.
void popUpCustomizationMenu(SpecialOutlineView *list, const QPoint &globalPosition)
{
    QMenu *menu = list->customizationMenu();
    menu->exec(globalPosition);
    delete menu;
}

const QString kIdentifierKey = QStringLiteral("NSOutlineView Identifiers %1");
const QString kWidthKey = QStringLiteral("NSOutlineView Widths %1");

// Columns about the user's own library: no entry in the menu while a server source shows.
bool isLocalOnlyColumn(const QString &identifier)
{
    return LibraryController::localColumnIdentifiers().contains(identifier);
}

SourceItemPtr sourceItemAt(const QModelIndex &index)
{
    return index.data(SourcesController::ItemRole).value<SourceItemPtr>();
}

} // namespace

QString PossibleColumn::title() const
{
    if (identifier == QLatin1String("status"))
        return QString();
    return localizedString(name.toUtf8().constData(), "LocalizableSpecial");
}

// --- CustomizationTableHeaderView ---

CustomizationTableHeaderView::CustomizationTableHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setAccessibleName(tr("Column Titles"));
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    // The narrowest columns (the check boxes) are narrower than the style's default minimum,
    // which would widen them and move the boxes away from their clicks.
    setMinimumSectionSize(16);
}

void CustomizationTableHeaderView::setSelectionModel(QItemSelectionModel *selectionModel)
{
    // The list selects rows, never columns: painting a title asks whether its column and
    // its neighbours are selected, which walks every range of the list's selection (a whole
    // library's thousands of them). The header keeps the empty selection of its own model.
    if (selectionModel && this->selectionModel() && this->selectionModel()->model() == selectionModel->model()
        && this->selectionModel()->parent() == this)
        return;
    QHeaderView::setSelectionModel(selectionModel);
}

void CustomizationTableHeaderView::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (auto *list = qobject_cast<SpecialOutlineView *>(parentWidget()); list && model())
        option->text = list->headerTitle(model()->headerData(logicalIndex, Qt::Horizontal,
                                                             LibraryController::IdentifierRole).toString());
}

void CustomizationTableHeaderView::contextMenuEvent(QContextMenuEvent *event)
{
    auto *list = qobject_cast<SpecialOutlineView *>(parentWidget());
    if (!list)
        return QHeaderView::contextMenuEvent(event);
    popUpCustomizationMenu(list, event->globalPos());
}

// --- ExtendedCornerView ---

ExtendedCornerView::ExtendedCornerView(QWidget *owner, QWidget *parent) : QWidget(parent), m_owner(owner)
{
    setAccessibleName(tr("Columns"));
    setToolTip(tr("Columns"));
}

QSize ExtendedCornerView::sizeHint() const
{
    int height = 16;
    if (auto *list = qobject_cast<QTreeView *>(m_owner.data()))
        height = std::max(height, list->header()->sizeHint().height());
    return {16, height};
}

void ExtendedCornerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionHeader option;
    option.initFrom(this);
    option.rect = rect();
    style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
    if (!m_owner)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::WindowText));
    const qreal y = (height() - 16) / 2.0;
    for (qreal x : {2.0, 6.0, 10.0})
        painter.drawEllipse(QRectF(x, y + 6.5, 2.3, 2.3));
}

void ExtendedCornerView::mousePressEvent(QMouseEvent *)
{
    if (auto *list = qobject_cast<SpecialOutlineView *>(m_owner.data()))
        popUpCustomizationMenu(list, mapToGlobal(QPoint(0, height())));
}

void ExtendedCornerView::contextMenuEvent(QContextMenuEvent *event)
{
    if (auto *list = qobject_cast<SpecialOutlineView *>(m_owner.data()))
        popUpCustomizationMenu(list, event->globalPos());
}

// --- SpecialOutlineView ---

SpecialOutlineView::SpecialOutlineView(QWidget *parent) : QTreeView(parent)
{
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *style = new FocusFrameStyle;
    style->setParent(this);
    setStyle(style);
    connect(this, &QTreeView::expanded, this, [this] { m_prefetched = {}; });
    connect(this, &QTreeView::collapsed, this, [this] { m_prefetched = {}; });
}

QRect SpecialOutlineView::visualRect(const QModelIndex &index) const
{
    if (!m_placesKept)
        return QTreeView::visualRect(index);
    for (const KnownPlace &place : m_currentPlaces)
        if (place.index == index)
            return place.rect;
    // The old current row far off the screen (Ctrl+A kept it at the top) is asked only for
    // its repaint, which misses the viewport: no place, no search for it.
    const QRect rect = rowIsShown(index).value_or(true) ? QTreeView::visualRect(index) : QRect();
    m_currentPlaces.push_back({index, rect});
    return rect;
}

std::optional<bool> SpecialOutlineView::rowIsShown(const QModelIndex &index) const
{
    // Rows as tall as the first are found at a line by arithmetic; the first two changes of
    // row down the viewport give the rows' height, then one line a row is looked at.
    if (!uniformRowHeights() || !index.isValid() || index.model() != model() || header()->logicalIndexAt(0) < 0)
        return std::nullopt;
    const QModelIndex row = index.siblingAtColumn(0);
    const int height = viewport()->height();
    QModelIndex above;
    int secondStart = -1;
    int step = 1;
    for (int y = 0; y < height; y += step) {
        const QModelIndex at = indexAt(QPoint(0, y)).siblingAtColumn(0);
        if (!at.isValid())
            return false; // below the last row
        if (at == row)
            return true;
        if (at == above)
            continue;
        if (above.isValid() && secondStart < 0)
            secondStart = y;
        else if (secondStart >= 0 && step == 1)
            step = y - secondStart;
        above = at;
    }
    return false;
}

void SpecialOutlineView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    m_placesKept = true;
    const auto forget = qScopeGuard([this] {
        m_placesKept = false;
        m_currentPlaces.clear();
    });
    QTreeView::currentChanged(current, previous);
}

void SpecialOutlineView::scrollContentsBy(int dx, int dy)
{
    // The rows moved: their places are found again.
    m_currentPlaces.clear();
    QTreeView::scrollContentsBy(dx, dy);
}

// Qt finds the row under the pointer after every scroll step, a round trip to the display server,
// and draws the row it left and the row it reached again. Where the style draws no hover look
// (it asks for hover events when it does) and no one listens for the row entered, both rows
// look as they did: the step draws only the rows it uncovers.
bool SpecialOutlineView::tracksRowUnderPointer() const
{
    static const QMetaMethod entered = QMetaMethod::fromSignal(&QAbstractItemView::entered);
    return viewport()->testAttribute(Qt::WA_Hover) || isSignalConnected(entered);
}

void SpecialOutlineView::verticalScrollbarValueChanged(int value)
{
    if (tracksRowUnderPointer())
        QTreeView::verticalScrollbarValueChanged(value);
    else
        fetchMoreAtEnd(*verticalScrollBar(), value);
}

void SpecialOutlineView::horizontalScrollbarValueChanged(int value)
{
    if (tracksRowUnderPointer())
        QTreeView::horizontalScrollbarValueChanged(value);
    else
        fetchMoreAtEnd(*horizontalScrollBar(), value);
}

// As the item view does at either bar's end, without looking for the pointer.
void SpecialOutlineView::fetchMoreAtEnd(const QScrollBar &bar, int value)
{
    QAbstractItemModel *rows = model();
    if (rows && bar.maximum() == value && rows->canFetchMore(rootIndex()))
        rows->fetchMore(rootIndex());
}

SpecialOutlineView::~SpecialOutlineView()
{
    saveColumnsToPreferences();
}

QList<PossibleColumn> SpecialOutlineView::readPossibleColumns(const QString &resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<PossibleColumn> columns;
    const QVariantList entries = UserDefaults::propertyListFromData(file.readAll()).toList();
    for (const QVariant &entry : entries) {
        const QVariantMap map = entry.toMap();
        PossibleColumn column;
        column.identifier = map.value(QStringLiteral("identifier")).toString();
        if (column.identifier.isEmpty())
            continue;
        column.name = map.value(QStringLiteral("name")).toString();
        const auto number = [&map](const char *key, int fallback) {
            const QVariant value = map.value(QString::fromLatin1(key));
            return value.isValid() ? int(value.toDouble()) : fallback;
        };
        column.maxWidth = number("maxWidth", 1000);
        column.minWidth = number("minWidth", 50);
        column.width = number("width", 100);
        // The rating column keeps one width.
        if (column.identifier == QLatin1String("rating"))
            column.minWidth = column.maxWidth = column.width;
        columns.append(column);
    }
    return columns;
}

void SpecialOutlineView::setPossibleColumns(const QList<PossibleColumn> &columns, const QStringList &defaults)
{
    m_possibleColumns = columns;
    m_defaultColumnIdentifiers = defaults;
}

void SpecialOutlineView::setupPossibleLibraryTableColumns()
{
    setPossibleColumns(readPossibleColumns(Paths::resourcePath(QStringLiteral("tableColumns.plist"))),
                       LibraryController::defaultColumnIdentifiers());
}

void SpecialOutlineView::setupHeaderViewAndCornerView()
{
    auto *header = new CustomizationTableHeaderView(this);
    setHeader(header);
    // The tree view makes a new header as clickable as its own sorting (off: the list sorts
    // itself); the titles stay clickable to choose the sort.
    header->setSectionsClickable(true);
    m_corner = new ExtendedCornerView(this, this);
    // Above the vertical scroll bar, in its own place: a sibling raised over the bar would
    // trade places with it at each layout of the scroll area, and the list be drawn again.
    m_corner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    addScrollBarWidget(m_corner, Qt::AlignTop);
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (!m_applying)
            saveColumnsToPreferences();
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        applyColumnLimits();
        // Another column widened or narrowed: the name column gives or takes the difference.
        // The user's own width for the name column stays until the list is resized.
        if (model() && model()->headerData(logical, Qt::Horizontal, LibraryController::IdentifierRole).toString()
                           != QLatin1String("main"))
            fitNameColumn();
    });
    // A click on a column's title sorts the library list by it; again, the other way round.
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (LibraryController *controller = libraryController())
            controller->didClickTableColumn(
                controller->headerData(logical, Qt::Horizontal, LibraryController::IdentifierRole).toString());
        syncSortIndicator();
    });
    if (!m_mainCell)
        m_mainCell = new ExtendedCell(false, this);
    if (!m_ratingCell)
        m_ratingCell = new RatingCell(this);
    if (!m_textCell)
        m_textCell = new TextCell(this);
    connect(m_mainCell, &ExtendedCell::rowsPrepared, viewport(), qOverload<>(&QWidget::update));
    // Only the name cells whose state came in are drawn again, not the whole list.
    connect(m_mainCell, &ExtendedCell::cellsPrepared, this, [this](const QList<QModelIndex> &cells) {
        QRegion dirty;
        for (const QModelIndex &cell : cells)
            if (cell.model() == model())
                dirty += visualRect(cell);
        if (!dirty.isEmpty())
            viewport()->update(dirty);
    });
    connect(m_mainCell, &ExtendedCell::didClickOnLink, this, [this](const QModelIndex &index) {
        if (LibraryController *controller = libraryController())
            controller->didClickOnLink(index);
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SpecialOutlineView::saveColumnsToPreferences);
}

void SpecialOutlineView::updateGeometries()
{
    QTreeView::updateGeometries();
    if (viewport()->width() != m_fittedWidth)
        fitNameColumn();
    if (!m_corner)
        return;
    // Right of the header, as tall as it; the scroll bar's own area shows or hides it.
    const bool shown = !header()->isHidden();
    if (shown && m_corner->height() != header()->height())
        m_corner->setFixedHeight(header()->height());
    if (m_corner->isHidden() == shown)
        m_corner->setVisible(shown);
}

void SpecialOutlineView::paintEvent(QPaintEvent *event)
{
    // A local disk answers within the wait, and the rows are drawn once, with their states; a
    // slow file server leaves them to a repaint of their cells.
    prepareRowsToPaint(event->rect(), 4'000'000);
    QTreeView::paintEvent(event);
}

void SpecialOutlineView::prepareRowsToPaint(const QRect &area, qint64 waitNanoseconds)
{
    if (!m_mainCell || !model())
        return;
    int column = -1;
    for (int logical = 0; logical < header()->count() && column < 0; ++logical)
        if (itemDelegateForColumn(logical) == m_mainCell && !header()->isSectionHidden(logical))
            column = logical;
    if (column < 0)
        return;
    executeDelayedItemsLayout();
    const int x = header()->sectionViewportPosition(column);
    QList<QModelIndex> rows;
    for (QModelIndex row = indexAt(QPoint(x, area.top())); row.isValid(); row = indexBelow(row)) {
        if (visualRect(row).top() > area.bottom())
            break;
        rows.append(row.siblingAtColumn(column));
    }
    m_mainCell->prepareRows(rows, waitNanoseconds);
    if (rows.isEmpty())
        return;
    // A page above and below the shown rows is checked too, without a wait: scrolling then
    // finds its rows' states known. Paints that show the same rows (a key moving the current
    // row within them) have nothing new to ask.
    const int page = std::max(1, viewport()->height() / std::max(1, visualRect(rows.constFirst()).height()));
    QModelIndex above = indexAt(QPoint(x, 0));
    QModelIndex below = indexAt(QPoint(x, viewport()->height() - 1));
    const PrefetchedPages shown{above, below, page, m_mainCell->generation()};
    if (shown == m_prefetched)
        return;
    m_prefetched = shown;
    QList<QModelIndex> around;
    for (int i = 0; i < page && (above.isValid() || below.isValid()); ++i) {
        if (above.isValid() && (above = indexAbove(above)).isValid())
            around.append(above.siblingAtColumn(column));
        if (below.isValid() && (below = indexBelow(below)).isValid())
            around.append(below.siblingAtColumn(column));
    }
    m_mainCell->prefetchRows(around);
}

void SpecialOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QColor label;
    const QVariant object = index.siblingAtColumn(0).data(LibraryController::ObjectRole);
    int labelID = 0;
    if (const FontBaseContainerPtr row = Browser::rowFromVariant(object))
        labelID = row->labelColorID();
    else if (const FontPtr face = Browser::faceFromVariant(object))
        labelID = face->labelColorID();
    const LabelColor colour = colorForLabelColorID(labelID);
    if (!colour.isNull() && !colour.isMixed())
        label = colour.color();
    const bool selected = selectionModel() && selectionModel()->isSelected(index.siblingAtColumn(0));
    const QRectF rowRect(viewport()->rect().left(), option.rect.top(), viewport()->width(), option.rect.height());
    if (label.isValid() && !selected) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setClipPath(bezierPathWithRoundedRectInRect(rowRect.adjusted(1, 1, -1, -1), 10));
        VLGradient::gradientWithNegativeBlendedColor(label).drawInClippedRect(*painter, rowRect);
        painter->restore();
    } else if (!selected && (index.row() & 1) && !index.parent().isValid()) {
        // Alternate rows are shaded here, so that a label gradient is never covered. The row
        // lies on whole pixels: its fill needs no smoothing.
        painter->fillRect(rowRect.toAlignedRect(), option.palette.color(QPalette::AlternateBase));
    }
    QTreeView::drawRow(painter, option, index);
    if (label.isValid() && selected) {
        const int main = int(shownColumnIdentifiers().indexOf(QStringLiteral("main")));
        if (main < 0)
            return;
        const qreal left = columnViewportPosition(header()->logicalIndex(main)) + 2;
        const QRectF dot = QRectF(left, rowRect.top(), rowRect.height(), rowRect.height()).adjusted(3, 3, -3, -3);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(dot);
        painter->setClipPath(circle);
        VLGradient::gradientWithNegativeBlendedColor(label).drawInClippedRect(*painter, rowRect);
        painter->restore();
    }
}

const PossibleColumn *SpecialOutlineView::_tableColumnWithIdentifier(const QString &identifier) const
{
    for (const PossibleColumn &column : m_possibleColumns)
        if (column.identifier == identifier)
            return &column;
    return nullptr;
}

LibraryController *SpecialOutlineView::libraryController() const
{
    return qobject_cast<LibraryController *>(model());
}

bool SpecialOutlineView::sourceIsServer() const
{
    const LibraryController *controller = libraryController();
    return controller && Browser::isServerSource(controller->sourceType()) && controller->sourceType() != 122;
}

void SpecialOutlineView::setAutosaveName(const QString &name)
{
    m_autosaveName = name;
    loadColumnsFromPreferences();
}

QString SpecialOutlineView::identifiersDefaultsKey() const
{
    return kIdentifierKey.arg(m_autosaveName);
}

QString SpecialOutlineView::widthsDefaultsKey() const
{
    return kWidthKey.arg(m_autosaveName);
}

QString SpecialOutlineView::headerTitle(const QString &identifier) const
{
    if (identifier == QLatin1String("importDateAsString"))
        return sourceIsServer() ? localizedString("Download Date") : localizedString("Import Date");
    if (const PossibleColumn *column = _tableColumnWithIdentifier(identifier))
        return column->title();
    return identifier;
}

QStringList SpecialOutlineView::shownColumnIdentifiers() const
{
    QStringList identifiers;
    if (!model())
        return identifiers;
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int logical = header()->logicalIndex(visual);
        if (!header()->isSectionHidden(logical))
            identifiers.append(
                model()->headerData(logical, Qt::Horizontal, LibraryController::IdentifierRole).toString());
    }
    return identifiers;
}

int SpecialOutlineView::columnWidthFor(const QString &identifier) const
{
    if (!model())
        return -1;
    for (int logical = 0; logical < header()->count(); ++logical)
        if (model()->headerData(logical, Qt::Horizontal, LibraryController::IdentifierRole).toString() == identifier)
            return header()->sectionSize(logical);
    return -1;
}

bool SpecialOutlineView::isColumnVisible(const QString &identifier) const
{
    return shownColumnIdentifiers().contains(identifier);
}

int SpecialOutlineView::minimumWidthFor(const PossibleColumn &column) const
{
    // A column is never narrower than its title or, where its values are a few short words
    // (the kinds), than the widest of them: measured on those words, never on the rows.
    int minimum = column.minWidth;
    if (column.minWidth == column.maxWidth)
        return minimum;
    const QString title = headerTitle(column.identifier);
    // Each model reset applies the limits again: the words are shaped once per font.
    if (m_minimumWidths.headerFont != header()->font() || m_minimumWidths.cellFont != font()
        || m_minimumWidths.style != style()) {
        m_minimumWidths = {header()->font(), font(), style(), {}};
    }
    const QString key = column.identifier + QChar(0) + title;
    if (const auto known = m_minimumWidths.widths.constFind(key); known != m_minimumWidths.widths.cend())
        return std::max(minimum, known.value());
    if (!title.isEmpty()) {
        const QFontMetrics metrics(header()->font());
        const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header())
                            + style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header()) + 8;
        minimum = std::max(minimum, metrics.horizontalAdvance(title) + margins);
    }
    const QFontMetrics cellMetrics(font());
    const int cellMargins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
    for (const QString &value : LibraryController::fixedColumnValues(column.identifier))
        minimum = std::max(minimum, cellMetrics.horizontalAdvance(value) + cellMargins);
    m_minimumWidths.widths.insert(key, minimum);
    return minimum;
}

void SpecialOutlineView::fitNameColumn()
{
    if (m_applying || !model() || header()->isHidden())
        return;
    int name = -1;
    int others = 0;
    for (int logical = 0; logical < header()->count(); ++logical) {
        if (header()->isSectionHidden(logical))
            continue;
        if (model()->headerData(logical, Qt::Horizontal, LibraryController::IdentifierRole).toString()
            == QLatin1String("main"))
            name = logical;
        else
            others += header()->sectionSize(logical);
    }
    if (name < 0)
        return;
    const PossibleColumn *column = _tableColumnWithIdentifier(QStringLiteral("main"));
    const int minimum = column ? minimumWidthFor(*column) : 100;
    // The name column takes what the others leave of the list's width.
    const int width = std::max(minimum, viewport()->width() - others);
    m_fittedWidth = viewport()->width();
    m_fittedNameWidth = width;
    if (header()->sectionSize(name) == width)
        return;
    m_applying = true;
    header()->resizeSection(name, width);
    m_widths.insert(QStringLiteral("main"), width);
    m_applying = false;
    // Saved as shown, so that the next start lays the columns out the same.
    saveColumnsToPreferences();
}

void SpecialOutlineView::applyColumnLimits()
{
    if (m_applying || !model())
        return;
    m_applying = true;
    for (int logical = 0; logical < header()->count(); ++logical) {
        const QString identifier =
            model()->headerData(logical, Qt::Horizontal, LibraryController::IdentifierRole).toString();
        const PossibleColumn *column = _tableColumnWithIdentifier(identifier);
        if (!column)
            continue;
        const int size = header()->sectionSize(logical);
        const int minimum = minimumWidthFor(*column);
        // The name column fitted to the list's width keeps it: cut to its limit, it would be
        // fitted again at once, and the list drawn twice.
        const bool fitted = identifier == QLatin1String("main") && size == m_fittedNameWidth
                            && m_fittedWidth == viewport()->width();
        const int bounded = fitted ? std::max(size, minimum)
                                   : std::clamp(size, minimum, std::max(minimum, column->maxWidth));
        if (bounded != size)
            header()->resizeSection(logical, bounded);
        m_widths.insert(identifier, bounded);
        const bool fixed = column->minWidth == column->maxWidth;
        header()->setSectionResizeMode(logical, fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    m_applying = false;
}

void SpecialOutlineView::applyColumns(const QStringList &requested, const QList<int> &widths)
{
    QStringList identifiers;
    QList<int> sizes;
    for (qsizetype i = 0; i < requested.size(); ++i) {
        const PossibleColumn *column = _tableColumnWithIdentifier(requested.at(i));
        // Saved identifiers the resource does not hold are skipped.
        if (!column || identifiers.contains(column->identifier))
            continue;
        identifiers.append(column->identifier);
        sizes.append(i < widths.size() ? widths.at(i) : column->width);
    }
    for (qsizetype i = 0; i < identifiers.size(); ++i)
        m_widths.insert(identifiers.at(i), sizes.at(i));
    m_applying = true;
    if (LibraryController *controller = libraryController())
        controller->setColumnIdentifiers(identifiers);
    m_applying = false;
    reapplyColumnPresentation();
}

void SpecialOutlineView::reapplyColumnPresentation()
{
    if (!model() || m_applying)
        return;
    m_applying = true;
    for (int logical = 0; logical < header()->count(); ++logical) {
        const QString identifier =
            model()->headerData(logical, Qt::Horizontal, LibraryController::IdentifierRole).toString();
        // Sections back in model order.
        header()->moveSection(header()->visualIndex(logical), logical);
        const PossibleColumn *column = _tableColumnWithIdentifier(identifier);
        header()->resizeSection(logical, m_widths.value(identifier, column ? column->width : 100));
        QAbstractItemDelegate *cell = nullptr;
        if (identifier == QLatin1String("main"))
            cell = m_mainCell;
        else if (identifier == QLatin1String("rating"))
            cell = m_ratingCell;
        else
            cell = m_textCell;
        // Setting a column's cell again lays the whole list out again.
        if (itemDelegateForColumn(logical) != cell)
            setItemDelegateForColumn(logical, cell);
        // The faces' indentation and the disclosure triangles go with the name, so that the
        // check boxes stay in one column.
        if (identifier == QLatin1String("main") && libraryController())
            setTreePosition(logical);
    }
    m_applying = false;
    syncSortIndicator();
    applyColumnLimits();
    fitNameColumn();
}

void SpecialOutlineView::syncSortIndicator()
{
    if (!model())
        return;
    // The library list shows its controller's sort; other lists are sorted by name.
    const LibraryController *controller = libraryController();
    const QString sorted = controller ? controller->sortSelector() : QStringLiteral("main");
    const Qt::SortOrder order =
        controller && controller->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder;
    int column = -1;
    for (int logical = 0; logical < header()->count(); ++logical)
        if (model()->headerData(logical, Qt::Horizontal, LibraryController::IdentifierRole).toString() == sorted)
            column = logical;
    header()->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header()->setSortIndicator(column, order);
}

void SpecialOutlineView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTreeView::setModel(model);
    m_cellContents = 0;
    if (LibraryController *controller = libraryController())
        controller->setColumnTitles([view = QPointer<SpecialOutlineView>(this)](const QString &identifier) {
            if (identifier == QLatin1String("status"))
                return localizedString("Status");
            return view ? view->headerTitle(identifier) : QString();
        });
    m_prefetched = {};
    if (model) {
        // Rows moved, added, removed or folded: the pages around the shown rows are others.
        const auto forget = [this] { m_prefetched = {}; };
        connect(model, &QAbstractItemModel::layoutChanged, this, forget);
        connect(model, &QAbstractItemModel::rowsInserted, this, forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::rowsMoved, this, forget);
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        // The controller changes its columns itself (server sources): widths and cells follow.
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            // A new source's rows come with the next reset, and its columns with them.
            const LibraryController *controller = libraryController();
            if (!(controller && controller->rowsFollowInNextReset()))
                reapplyColumnPresentation();
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            // A new search text shows rows of the same contents: their states stay, and the
            // list is not painted a second time once they are prepared again.
            const LibraryController *controller = libraryController();
            const quint64 contents = controller ? controller->contentsGeneration() : 0;
            if (m_mainCell && (contents == 0 || contents != m_cellContents))
                m_mainCell->invalidateRows();
            m_cellContents = contents;
            // The new rows are laid out before the paint that shows them: laid out inside it,
            // the tree view asks for a second paint of the whole list at once. A new source's
            // rows come with the next reset: no rows laid out before it, which would hide the
            // scroll bar and widen the name column for a moment, and paint the list again
            // after its frame.
            if (isVisible() && !(controller && controller->rowsFollowInNextReset())) {
                executeDelayedItemsLayout();
                // The files of the rows to be shown are checked while the rest of the change
                // runs; the paint waits for them only for what is left. They are the rows of
                // the place the list is left at: a selection brought back scrolls it first.
                if (!m_shownRowsQueued) {
                    m_shownRowsQueued = true;
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            m_shownRowsQueued = false;
                            if (isVisible())
                                prepareRowsToPaint(viewport()->rect(), 0);
                        },
                        Qt::QueuedConnection);
                }
            }
        });
    }
}

void SpecialOutlineView::loadColumnsFromPreferences()
{
    if (m_autosaveName.isEmpty() || !model())
        return;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    QStringList identifiers;
    for (const QVariant &value : defaults.arrayForKey(identifiersDefaultsKey()))
        identifiers.append(value.toString());
    QList<int> widths;
    for (const QVariant &value : defaults.arrayForKey(widthsDefaultsKey()))
        widths.append(int(value.toDouble()));
    // A damaged or foreign layout: the defaults at their resource widths.
    if (identifiers.size() < 2 || identifiers.size() != widths.size()) {
        identifiers = m_defaultColumnIdentifiers;
        widths.clear();
    }
    applyColumns(identifiers, widths);
}

void SpecialOutlineView::saveColumnsToPreferences()
{
    if (m_autosaveName.isEmpty() || !model())
        return;
    QVariantList identifiers, widths;
    for (const QString &identifier : shownColumnIdentifiers()) {
        identifiers.append(identifier);
        widths.append(double(columnWidthFor(identifier)));
    }
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(identifiers, identifiersDefaultsKey());
    defaults.setObject(widths, widthsDefaultsKey());
}

void SpecialOutlineView::toggleColumnVisibility(const QString &identifier)
{
    const PossibleColumn *column = _tableColumnWithIdentifier(identifier);
    if (!column || identifier == QLatin1String("status") || identifier == QLatin1String("main"))
        return;
    QStringList identifiers = shownColumnIdentifiers();
    QList<int> widths;
    for (const QString &shown : std::as_const(identifiers))
        widths.append(columnWidthFor(shown));
    const qsizetype at = identifiers.indexOf(identifier);
    if (at < 0) {
        identifiers.append(identifier);
        widths.append(column->width);
    } else {
        // The list sorts by name before its sort column goes.
        LibraryController *controller = libraryController();
        if (controller && controller->sortSelector() == identifier)
            controller->didClickTableColumn(QStringLiteral("main"));
        identifiers.removeAt(at);
        widths.removeAt(at);
    }
    applyColumns(identifiers, widths);
    saveColumnsToPreferences();
    if (at < 0 && model())
        scrollTo(model()->index(0, int(identifiers.size()) - 1), QAbstractItemView::EnsureVisible);
}

QMenu *SpecialOutlineView::customizationMenu()
{
    auto *menu = new QMenu(this);
    const bool server = sourceIsServer();
    for (const PossibleColumn &column : std::as_const(m_possibleColumns)) {
        if (server && isLocalOnlyColumn(column.identifier))
            continue;
        QString title = column.identifier == QLatin1String("status") ? localizedString("Status")
                                                                      : headerTitle(column.identifier);
        QAction *action = menu->addAction(title);
        action->setCheckable(true);
        const QString identifier = column.identifier;
        if (identifier == QLatin1String("status") || identifier == QLatin1String("main")) {
            // Always shown.
            action->setChecked(true);
            action->setEnabled(false);
            continue;
        }
        action->setChecked(isColumnVisible(identifier));
        connect(action, &QAction::triggered, this, [this, identifier] { toggleColumnVisibility(identifier); });
    }
    return menu;
}

// --- ExtendedOutlineView ---

namespace {

// Runs the drag; an export that failed while the receiver asked for the files is reported
// once the drag is over, never inside it.
void runDrag(QAbstractItemView *view, QMimeData *data, Qt::DropActions actions,
             const std::function<void(const QString &)> &failed, const QPixmap &picture = QPixmap(),
             const QPoint &hotSpot = QPoint())
{
    auto *drag = new QDrag(view);
    drag->setMimeData(data);
    if (picture.isNull()) {
        const QIcon icon = view->style()->standardIcon(QStyle::SP_FileIcon);
        drag->setPixmap(icon.pixmap(32, view->devicePixelRatioF()));
    } else {
        drag->setPixmap(picture);
        drag->setHotSpot(hotSpot);
    }
    drag->exec(actions, Qt::CopyAction);
    if (const auto *staged = dynamic_cast<const ListDrags::StagedDragData *>(drag->mimeData()))
        if (staged->staged() && staged->stagedPath().isEmpty())
            QMetaObject::invokeMethod(view, [failed, reason = staged->error()] { failed(reason); },
                                      Qt::QueuedConnection);
    drag->deleteLater();
}

template<typename Event, typename Handler>
void answerDrop(Event *event, Handler &&handler)
{
    const Qt::DropAction action = handler();
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

} // namespace

ExtendedOutlineView::ExtendedOutlineView(QWidget *parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAccessibleName(tr("Sources"));
    // The view's own background colour.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(214, 221, 229));
    // Selected rows get their own plate (drawRow).
    colours.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(colours);
}

void ExtendedOutlineView::beep()
{
    QApplication::beep();
    emit beeped();
}

void ExtendedOutlineView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTreeView::setModel(model);
    if (model) {
        // A rebuild of the list keeps a rename in progress: its text and cursor.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &ExtendedOutlineView::rememberRename);
        connect(model, &QAbstractItemModel::modelReset, this, &ExtendedOutlineView::restoreRename,
                Qt::QueuedConnection);
    }
}

void ExtendedOutlineView::rememberRename()
{
    m_pendingRename.reset();
    if (state() != QAbstractItemView::EditingState)
        return;
    const QModelIndex index = currentIndex();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!index.isValid() || !editor || !viewport()->isAncestorOf(editor))
        return;
    PendingRename pending;
    pending.item = sourceItemAt(index);
    pending.title = index.data().toString();
    pending.text = editor->text();
    pending.cursor = editor->cursorPosition();
    pending.selectionStart = editor->selectionStart();
    pending.selectionLength = int(editor->selectedText().size());
    m_pendingRename = pending;
}

void ExtendedOutlineView::restoreRename()
{
    if (!m_pendingRename || !model())
        return;
    const PendingRename pending = *std::exchange(m_pendingRename, std::nullopt);
    QModelIndex index;
    if (auto *sources = qobject_cast<SourcesController *>(model()); sources && pending.item)
        index = sources->indexForItem(pending.item.get());
    else
        index = model()->match(model()->index(0, 0), Qt::DisplayRole, pending.title, 1,
                               Qt::MatchExactly | Qt::MatchRecursive).value(0);
    if (!index.isValid())
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    edit(index);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!editor || !viewport()->isAncestorOf(editor))
        return;
    editor->setText(pending.text);
    if (pending.selectionStart >= 0)
        editor->setSelection(pending.selectionStart, pending.selectionLength);
    else
        editor->setCursorPosition(pending.cursor);
}

bool ExtendedOutlineView::canRenameWithReturn(const QModelIndex &index)
{
    const SourceItemPtr item = sourceItemAt(index);
    if (!item)
        return false;
    const int type = item->type();
    if (!dynamic_cast<FontSet *>(item.get()) && type != 6)
        return false;
    if (type == 32 || type == 33 || type == 51 || type == 52)
        return false;
    if (type >= 120 && type <= 122)
        return item->hasWritePermissions();
    return true;
}

bool ExtendedOutlineView::canRenameWithClick(const QModelIndex &index)
{
    const SourceItemPtr item = sourceItemAt(index);
    if (!item || !dynamic_cast<FontSet *>(item.get()))
        return false;
    static const QList<int> excluded{6, 31, 32, 33, 51, 52, 120, 121, 122};
    return !excluded.contains(item->type());
}

QRect ExtendedOutlineView::titleRectForIndex(const QModelIndex &index) const
{
    const QRect cell = visualRect(index);
    ExtendedSpecialCell::Row row;
    if (auto *cellDelegate = qobject_cast<ExtendedSpecialCell *>(itemDelegateForIndex(index)))
        row = cellDelegate->rowForIndex(index);
    else
        row.title = index.data().toString();
    const QRect frame = ExtendedSpecialCell::titleFrameForEditing(cell, row);
    const qreal width = QFontMetricsF(CellSupport::smallSystemFont()).horizontalAdvance(row.title);
    return {frame.left() + 3, cell.top(), int(width), cell.height()};
}

void ExtendedOutlineView::moveToSelectable(int step)
{
    // Rows in display order, expanded children included.
    QModelIndex index = currentIndex();
    while (true) {
        index = step < 0 ? indexAbove(index) : indexBelow(index);
        if (!index.isValid())
            return; // the end is reached: nothing changes
        if (index.flags() & Qt::ItemIsSelectable) {
            scrollTo(index);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    }
}

void ExtendedOutlineView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (m_delegate)
            m_delegate->tryToDeleteSelection();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2: // the desktop's rename key
        if (current.isValid() && canRenameWithReturn(current))
            startRenaming(current.siblingAtColumn(0));
        return;
    case Qt::Key_Home:
    case Qt::Key_End: {
        QModelIndex target = model() ? model()->index(0, 0) : QModelIndex();
        if (event->key() == Qt::Key_End)
            while (indexBelow(target).isValid())
                target = indexBelow(target);
        if (target.isValid()) {
            scrollTo(target);
            if (currentIndex() != target)
                selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        return;
    }
    case Qt::Key_Up:
        moveToSelectable(-1);
        return;
    case Qt::Key_Down:
        moveToSelectable(1);
        return;
    case Qt::Key_Left:
        if (current.isValid() && isExpanded(current))
            collapse(current);
        return;
    case Qt::Key_Right:
        if (current.isValid() && model()->hasChildren(current) && !isExpanded(current))
            expand(current);
        return;
    default:
        if (event->text().isEmpty() && event->key() >= Qt::Key_Shift && event->key() <= Qt::Key_ScrollLock)
            return QTreeView::keyPressEvent(event);
        // No type-to-select in the source list.
        beep();
        return;
    }
}

void ExtendedOutlineView::mousePressEvent(QMouseEvent *event)
{
    m_pressIndex = indexAt(event->position().toPoint());
    m_pressPoint = event->position().toPoint();
    m_pressWasOnSelectedRow = m_pressIndex.isValid() && selectionModel()
                              && selectionModel()->isSelected(m_pressIndex.sibling(m_pressIndex.row(), 0));
    m_dragged = false;
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && m_pressIndex.isValid())
        clickedStreamingBadge(m_pressIndex, m_pressPoint);
}

bool ExtendedOutlineView::clickedStreamingBadge(const QModelIndex &index, const QPoint &point)
{
    const SourceItemPtr item = sourceItemAt(index);
    if (!item || item->type() != 70)
        return false;
    using namespace SourceListDisplay;
    const BadgeContext context = BadgeContext::current();
    NimbrelController &nimbrel = NimbrelController::sharedController();
    switch (nimbrelBadgeAction(viewport()->width() - point.x(), context,
                               ExtendedSpecialCell::badgeWidthForString(localizedString("Start")),
                               ExtendedSpecialCell::badgeWidthForString(localizedString("Info")))) {
    case NimbrelBadgeAction::Refresh:
        nimbrel.refreshNimbrel();
        return true;
    case NimbrelBadgeAction::Launch:
        nimbrel.launchNimbrelApplication();
        return true;
    case NimbrelBadgeAction::ShowInformation:
        nimbrel.showInformation();
        return true;
    case NimbrelBadgeAction::None:
        break;
    }
    return false;
}

void ExtendedOutlineView::mouseMoveEvent(QMouseEvent *event)
{
    const bool far = (event->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance();
    if (event->buttons().testFlag(Qt::LeftButton) && m_pressIndex.isValid() && !m_dragged && far
        && state() != QAbstractItemView::EditingState) {
        m_dragged = true;
        startItemDrag(m_pressIndex);
        return;
    }
    if (m_dragged && event->buttons().testFlag(Qt::LeftButton))
        return;
    QTreeView::mouseMoveEvent(event);
}

QMimeData *ExtendedOutlineView::mimeDataForIndex(const QModelIndex &index)
{
    return ListDrags::sourceItemDragData(sourceItemAt(index));
}

QPixmap ExtendedOutlineView::dragImageForCount(qint64 count, qreal ratio)
{
    // The font picture: a page with a letter pair.
    const QSizeF page(40, 40);
    QImage badge = dragBadgeForValue(count);
    const QSizeF badgeSize = CellSupport::logicalSize(badge);
    QPixmap image((QSizeF(page.width() + badgeSize.width(), page.height()) * ratio).toSize());
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.8);
    CellSupport::drawFontPage(painter, QRectF(6.5, 2.5, 27, 35), QStringLiteral("Aa"), 15);
    painter.setOpacity(1.0);
    if (!badge.isNull())
        painter.drawImage(QRectF(QPointF(page.width() - 5, page.height() - 4 - badgeSize.height()), badgeSize), badge);
    return image;
}

void ExtendedOutlineView::startItemDrag(const QModelIndex &index)
{
    // The owner's data when it decides drags (drops inside the application read it), else
    // the item's own.
    QMimeData *data = m_dragData ? m_dragData(index) : mimeDataForIndex(index);
    if (!data)
        return;
    const SourceItemPtr item = sourceItemAt(index);
    runDrag(this, data, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
            [this](const QString &reason) { emit dragExportFailed(reason); },
            dragImageForCount(item ? item->numberOfFonts() : 0, devicePixelRatioF()), QPoint(21, 16));
}

void ExtendedOutlineView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    const bool dragged = (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance();
    if (event->button() != Qt::LeftButton || !index.isValid() || index != m_pressIndex || dragged
        || !m_pressWasOnSelectedRow || state() == QAbstractItemView::EditingState || !canRenameWithClick(index))
        return;
    const QRect title = titleRectForIndex(index);
    if (point.x() < title.left() || point.x() > title.right())
        return;
    if (point.x() > viewport()->width() - badgeWidthForClick(index))
        return;
    startRenaming(index);
}

qreal ExtendedOutlineView::badgeWidthForClick(const QModelIndex &index) const
{
    if (m_delegate)
        return m_delegate->showInfoBadges() ? m_delegate->badgeWidthForRow(index) : 0;
    // Without an owner the badge drawn on the row counts.
    if (auto *cell = qobject_cast<ExtendedSpecialCell *>(itemDelegateForIndex(index)))
        return CellSupport::logicalSize(cell->rowForIndex(index).infoImage).width();
    return 0;
}

void ExtendedOutlineView::startRenaming(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    emit renamingStarted(index);
    scrollTo(index);
    edit(index.siblingAtColumn(0));
}

void ExtendedOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool selected = index.isValid() && index == currentIndex();
    if (m_delegate && m_delegate->doubleClickedRow(index, selected))
        return;
    QTreeView::mouseDoubleClickEvent(event);
}

void ExtendedOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key opens the menu of the selected row.
    const QModelIndex index = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    const SourceItemPtr item = sourceItemAt(index);
    if (!m_delegate || (item && ExtendedSpecialCell::isGroupHeaderType(item->type())))
        return;
    setFocus(Qt::MouseFocusReason);
    // Below the rows the menu is the selected item's without its row sections.
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard && index.isValid())
        at = viewport()->mapToGlobal(visualRect(index).bottomLeft());
    // Thrown away once its command has run: a command that asks first turns the event loop
    // while the menu is still handling the click.
    if (QMenu *menu = m_delegate->menuForRow(index)) {
        menu->exec(at);
        menu->deleteLater();
    }
}

void ExtendedOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    if (!selected)
        return QTreeView::drawRow(painter, option, index);
    // The colours of the window's state: focused blue, or grey when the window is not key.
    struct Plate {
        QColor line, beginning, ending;
    };
    static const Plate key{QColor(76, 129, 194), QColor(92, 147, 213), QColor(21, 83, 170)};
    static const Plate notKey{QColor(151, 151, 151), QColor(181, 181, 181), QColor(138, 138, 138)};
    const Plate &plate = option.state.testFlag(QStyle::State_Active) ? key : notKey;
    const QRect rowRect(viewport()->rect().left(), option.rect.top(), viewport()->width(), option.rect.height());
    // A run of selected rows shares one plate with one top line.
    const bool runStarts = !selectionModel()->isSelected(indexAbove(index));
    painter->save();
    QRect gradient = rowRect;
    if (runStarts) {
        painter->fillRect(QRect(rowRect.left(), rowRect.top(), rowRect.width(), 1), plate.line);
        gradient.setTop(rowRect.top() + 1);
    }
    VLGradient(plate.beginning, plate.ending).drawInClippedRect(*painter, gradient);
    const SourceItemPtr item = sourceItemAt(index);
    const LabelColor label = item ? colorForLabelColorID(item->labelColorID()) : LabelColor();
    if (runStarts && !label.isNull() && !label.isMixed()) {
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF dot = QRectF(visualRect(index).left() + 2, rowRect.top(), rowRect.height(), rowRect.height())
                               .adjusted(3, 3, -3, -3);
        QPainterPath circle;
        circle.addEllipse(dot);
        painter->setClipPath(circle);
        VLGradient::gradientWithNegativeBlendedColor(label.color()).drawInClippedRect(*painter, rowRect);
    }
    painter->restore();
    // The cells draw on the plate (the style's own highlight is transparent here).
    QTreeView::drawRow(painter, option, index);
}

void ExtendedOutlineView::focusInEvent(QFocusEvent *event)
{
    if (m_delegate && event->reason() != Qt::MouseFocusReason)
        m_delegate->updateInfoArea();
    QTreeView::focusInEvent(event);
}

void ExtendedOutlineView::setDragAndDrop(DragData drag, DropHandler drop)
{
    m_dragData = std::move(drag);
    m_dropHandler = std::move(drop);
    setDragEnabled(bool(m_dragData));
    setAcceptDrops(bool(m_dropHandler));
    setDropIndicatorShown(true);
}

std::pair<QModelIndex, int> ExtendedOutlineView::dropTargetAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {QModelIndex(), -1};
    const QRect rect = visualRect(index);
    const int edge = qMax(2, rect.height() / 4);
    if (point.y() < rect.top() + edge)
        return {index.parent(), index.row()};
    // Below an expanded item its children follow: the bottom edge stays on the item.
    if (point.y() >= rect.bottom() - edge && !isExpanded(index))
        return {index.parent(), index.row() + 1};
    return {index.siblingAtColumn(0), -1};
}

void ExtendedOutlineView::startDrag(Qt::DropActions)
{
    if (!m_dragData || !currentIndex().isValid())
        return;
    if (QMimeData *data = m_dragData(currentIndex()))
        runDrag(this, data, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                [this](const QString &reason) { emit dragExportFailed(reason); });
}

void ExtendedOutlineView::dragEnterEvent(QDragEnterEvent *event)
{
    // The answer depends on the row under the pointer; the moves decide.
    if (m_dropHandler)
        event->accept();
    else
        event->ignore();
}

void ExtendedOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    const auto [target, child] = dropTargetAt(event->position().toPoint());
    answerDrop(event, [&, target = target, child = child] {
        return m_dropHandler ? m_dropHandler(event->mimeData(), target, child, event->modifiers(), false)
                             : Qt::IgnoreAction;
    });
    viewport()->update();
}

void ExtendedOutlineView::dropEvent(QDropEvent *event)
{
    const auto [target, child] = dropTargetAt(event->position().toPoint());
    answerDrop(event, [&, target = target, child = child] {
        return m_dropHandler ? m_dropHandler(event->mimeData(), target, child, event->modifiers(), true)
                             : Qt::IgnoreAction;
    });
}

// --- LibraryOutlineView: drags, beside the other lists' ---

void LibraryOutlineView::setDragAndDrop(DragData drag, DropHandler drop)
{
    m_dragData = std::move(drag);
    m_dropHandler = std::move(drop);
    setDragEnabled(bool(m_dragData));
    setAcceptDrops(bool(m_dropHandler));
    setDropIndicatorShown(false);
}

void LibraryOutlineView::startDrag(Qt::DropActions)
{
    // A press in the rating column sets the rating instead.
    if (!m_allowDrag || !m_dragData)
        return;
    if (QMimeData *data = m_dragData())
        runDrag(this, data, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                [this](const QString &reason) { emit dragExportFailed(reason); });
}

void LibraryOutlineView::dragEnterEvent(QDragEnterEvent *event)
{
    answerDrop(event, [&] { return m_dropHandler ? m_dropHandler(event->mimeData(), false) : Qt::IgnoreAction; });
}

void LibraryOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    answerDrop(event, [&] { return m_dropHandler ? m_dropHandler(event->mimeData(), false) : Qt::IgnoreAction; });
}

void LibraryOutlineView::dropEvent(QDropEvent *event)
{
    answerDrop(event, [&] { return m_dropHandler ? m_dropHandler(event->mimeData(), true) : Qt::IgnoreAction; });
}
