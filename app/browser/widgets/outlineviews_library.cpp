// The library's list of fonts: type-to-select, the selection's shortcuts and the
// scroller's place.
#include "browser/widgets/outlineviews.h"

#include "additions/userdefaults.h"
#include "additions/widgets/steadyscrollbar.h"
#include "browser/librarycontroller.h"
#include "browser/selectionorder.h"
#include "browser/typeselectindex.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

LibraryOutlineView::LibraryOutlineView(QWidget *parent) : SpecialOutlineView(parent)
{
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(kPreviewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, [this] {
        m_canPreview = true;
        emit previewDelayElapsed();
    });
    setAccessibleName(tr("Fonts"));
    // Each arrow key past the last shown row scrolls by one row, a fraction of a pixel of the
    // bar over a long list.
    QScrollBar *const former = verticalScrollBar();
    auto *bar = new SteadyScrollBar(Qt::Vertical);
    if (former->style() != bar->style())
        bar->setStyle(former->style());
    setVerticalScrollBar(bar);
    // The item view connects only the bar it was made with; its own handling follows this one.
    connect(bar, &QScrollBar::actionTriggered, this, &LibraryOutlineView::verticalScrollbarAction);
    connect(bar, &QScrollBar::valueChanged, this, &LibraryOutlineView::verticalScrollbarValueChanged);
    setupPossibleLibraryTableColumns();
    setupHeaderViewAndCornerView();
}

void LibraryOutlineView::schedulePreviewTimer()
{
    m_previewTimer.start();
}

bool LibraryOutlineView::typeToSelect()
{
    LibraryController *controller = libraryController();
    if (!controller)
        return false;
    const QString identifier = controller->sortSelector();
    if (identifier.isEmpty() || identifier == QLatin1String("status") || identifier == QLatin1String("store")
        || identifier == QLatin1String("lastActivated"))
        return false;
    int expected = controller->sortDescending() ? -1 : 1;
    // Ratings sort highest first when ascending.
    if (identifier == QLatin1String("rating"))
        expected = -expected;
    const QList<FontBaseContainerPtr> &rows = controller->rows();
    const auto select = [this, controller](qsizetype row) {
        const QModelIndex index = controller->index(int(row), 0);
        scrollTo(index);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    };
    // The names a row shows are its titles: their first letters are kept side by side until
    // the rows change, so that letters typed into a long list don't visit every row.
    if (identifier == QLatin1String("main")) {
        const auto title = [&rows](qsizetype row) { return QStringView(rows.at(row)->title()); };
        if (!m_typeIndex.isBuilt() || m_typeIndex.rowCount() != rows.size())
            m_typeIndex.build(rows.size(), title);
        const qsizetype row = m_typeIndex.firstMatch(m_typedLetters, expected, title);
        return row >= 0 && select(row);
    }
    for (int row = 0; row < rows.size(); ++row) {
        const QVariant value = controller->valueForColumn(controller->index(row, 0), identifier);
        if (!value.isValid() || value.isNull())
            return false;
        const int sign = TypeSelectIndex::order(value.toString(), m_typedLetters);
        if (sign == 0 || sign == expected)
            return select(row);
    }
    return false;
}

void LibraryOutlineView::setModel(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &connection : std::exchange(m_typeIndexFollows, {}))
        disconnect(connection);
    m_typeIndex.clear();
    SpecialOutlineView::setModel(model);
    if (!model)
        return;
    // Any change of the rows or of what they show: the kept names are read again when next typed.
    const auto forget = [this] { m_typeIndex.clear(); };
    m_typeIndexFollows = {
        connect(model, &QAbstractItemModel::modelReset, this, forget),
        connect(model, &QAbstractItemModel::layoutChanged, this, forget),
        connect(model, &QAbstractItemModel::rowsInserted, this, forget),
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget),
        connect(model, &QAbstractItemModel::rowsMoved, this, forget),
        connect(model, &QAbstractItemModel::dataChanged, this, forget),
    };
}

bool LibraryOutlineView::selectRowsBetween(const QModelIndex &from, const QModelIndex &to,
                                           QItemSelectionModel::SelectionFlags command)
{
    QAbstractItemModel *list = model();
    if (!list || !selectionModel() || !(command & QItemSelectionModel::Rows) || !from.isValid())
        return false;
    // The shown items from one end to the other as the tree view lays them out (hidden rows
    // and the faces of folded rows are not among them); rows that follow each other under one
    // parent make one run. No row's own data is read on the way.
    QItemSelection selection;
    QModelIndex runParent;
    int runFirst = -1, runLast = -1;
    const auto closeRun = [&] {
        if (runFirst >= 0)
            selection.append(QItemSelectionRange(list->index(runFirst, 0, runParent),
                                                 list->index(runLast, list->columnCount(runParent) - 1, runParent)));
        runFirst = -1;
    };
    const QModelIndex last = to.isValid() ? to.siblingAtColumn(0) : QModelIndex();
    for (QModelIndex index = from.siblingAtColumn(0); index.isValid(); index = indexBelow(index)) {
        const QModelIndex parent = index.parent();
        if (runFirst >= 0 && index.row() == runLast + 1 && parent == runParent) {
            runLast = index.row();
        } else {
            closeRun();
            runParent = parent;
            runFirst = runLast = index.row();
        }
        if (last.isValid() && index == last)
            break;
    }
    closeRun();
    // The other end was not below the first: the tree view decides.
    if (last.isValid() && !selection.isEmpty() && !selection.contains(last))
        return false;
    selectionModel()->select(selection, command);
    return true;
}

void LibraryOutlineView::selectAll()
{
    QAbstractItemModel *list = model();
    if (!list || !selectionModel() || list->rowCount() == 0 || selectionMode() == SingleSelection
        || selectionMode() == NoSelection || isRowHidden(0, {})) {
        SpecialOutlineView::selectAll();
        return;
    }
    executeDelayedItemsLayout();
    // From the first row to the last shown item.
    if (!selectRowsBetween(list->index(0, 0), {}, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows))
        SpecialOutlineView::selectAll();
}

void LibraryOutlineView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // The ends found as the tree view finds them: the items at the rectangle's corners.
    if (selectionModel() && !rect.isNull() && !isRightToLeft()) {
        executeDelayedItemsLayout();
        const QModelIndex from = indexAt(QPoint(std::min(rect.left(), rect.right()), std::min(rect.top(), rect.bottom())));
        const QModelIndex to = indexAt(QPoint(std::max(rect.left(), rect.right()), std::max(rect.top(), rect.bottom())));
        const auto enabled = [](const QModelIndex &index) { return index.flags().testFlag(Qt::ItemIsEnabled); };
        if (from.isValid() && to.isValid() && enabled(from) && enabled(to) && selectRowsBetween(from, to, command))
            return;
    }
    SpecialOutlineView::setSelection(rect, command);
}

void LibraryOutlineView::keyPressEvent(QKeyEvent *event)
{
    if (m_statusViewVisible)
        return;
    // Ctrl+A carries a letter: it selects every row, it is no typed name.
    if (event->matches(QKeySequence::SelectAll)) {
        if (selectionMode() == ExtendedSelection || selectionMode() == MultiSelection)
            selectAll();
        return;
    }
    m_canPreview = true;
    const QString text = event->text();
    const int key = event->key();
    switch (key) {
    case Qt::Key_Space:
        emit quickLookRequested();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return SpecialOutlineView::keyPressEvent(event);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit infoRequested();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        emit deleteRequested();
        return;
    case Qt::Key_Home:
        if (model() && model()->rowCount())
            scrollTo(model()->index(0, 0));
        return;
    case Qt::Key_End:
        if (model() && model()->rowCount())
            scrollTo(model()->index(model()->rowCount() - 1, 0));
        return;
    default:
        break;
    }
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down;
    if (!arrow && text.isEmpty())
        return SpecialOutlineView::keyPressEvent(event);
    // Type-to-select state.
    const qint64 now = m_clock();
    if (now - m_timeTypedFirstLetter > kTypeResetMs)
        m_typedLetters = text;
    else
        m_typedLetters += text;
    m_timeTypedFirstLetter = now;
    m_previewTimer.stop();
    m_canPreview = false;
    if (arrow) {
        if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("doNotUsePreviewDelayOnArrowUpOrDown")))
            m_canPreview = true;
        else
            schedulePreviewTimer();
        return SpecialOutlineView::keyPressEvent(event);
    }
    const bool matched = typeToSelect();
    schedulePreviewTimer();
    if (!matched) {
        QApplication::beep();
        emit beeped();
    }
}

QRegion LibraryOutlineView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    if (selection.isEmpty())
        return region;
    const QRect area = viewport()->rect();
    QModelIndex row = indexAt(area.topLeft()).siblingAtColumn(0);
    if (!row.isValid())
        return SpecialOutlineView::visualRegionForSelection(selection);
    for (; row.isValid(); row = indexBelow(row)) {
        const QRect rect = visualRect(row);
        if (!rect.isValid() || rect.top() > area.bottom())
            break;
        if (selection.contains(row))
            region += QRect(area.left(), rect.top(), area.width(), rect.height());
    }
    return region;
}

void LibraryOutlineView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const QString identifier = index.isValid() && model()
                                   ? model()->headerData(index.column(), Qt::Horizontal, LibraryController::IdentifierRole).toString()
                                   : QString();
    m_allowDrag = identifier != QLatin1String("rating");
    const bool modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const bool onFirstSelected = selectionModel()
        && SelectionOrder::isTopmostSelectedRow(*selectionModel(), index, [this](const QModelIndex &row) {
               const QRect rect = visualRect(row);
               return rect.isValid() ? std::optional<int>(rect.top()) : std::nullopt;
           });
    if (index.isValid() && !modifiers && !onFirstSelected
        && (QApplication::applicationState() != Qt::ApplicationActive || identifier == QLatin1String("rating"))) {
        // A click that activates the application, or lands on another row's rating, only selects.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    SpecialOutlineView::mousePressEvent(event);
}

void LibraryOutlineView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    SpecialOutlineView::mouseReleaseEvent(event);
    // The box of a row that cannot switch takes no click of its own: it says why instead.
    if (event->button() == Qt::LeftButton && index.isValid() && model()
        && model()->headerData(index.column(), Qt::Horizontal, LibraryController::IdentifierRole).toString()
               == QLatin1String("status")
        && !(model()->flags(index) & Qt::ItemIsUserCheckable) && index.data(Qt::CheckStateRole).isValid())
        emit unswitchableBoxClicked(index);
}

void LibraryOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return SpecialOutlineView::mouseDoubleClickEvent(event);
    // The check box takes its clicks as they come, a double click as two.
    if (model()->headerData(index.column(), Qt::Horizontal, LibraryController::IdentifierRole).toString()
        == QLatin1String("status"))
        return SpecialOutlineView::mouseDoubleClickEvent(event);
    emit doubleClickedColumn(index.column(), event->modifiers());
}

double LibraryOutlineView::scrollerPosition() const
{
    const QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() <= bar->minimum())
        return 0.0;
    return std::clamp(double(bar->value() - bar->minimum()) / double(bar->maximum() - bar->minimum()), 0.0, 1.0);
}

void LibraryOutlineView::setScrollerPosition(double position)
{
    QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() <= bar->minimum())
        return;
    position = std::clamp(position, 0.0, 1.0);
    bar->setValue(bar->minimum() + int(std::lround(position * (bar->maximum() - bar->minimum()))));
}
