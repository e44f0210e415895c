#pragma once

#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <optional>
#include <vector>

#include "browser/typeselectindex.h"
#include "sets/sourceitem.h"

class ExtendedCell;
class LibraryController;
class QMenu;
class QMimeData;
class QScrollBar;
class RatingCell;
class TextCell;

// A column a configurable list can show, from the "tableColumns" resource.
struct PossibleColumn {
    QString identifier;
    QString name; // key of the title in the "LocalizableSpecial" table
    int width = 100;
    int minWidth = 50;
    int maxWidth = 1000;
    QString title() const;
};

// The header of a configurable list: titles from the possible columns, and the column menu
// on a right click.
class CustomizationTableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit CustomizationTableHeaderView(QWidget *parent = nullptr);
    void setSelectionModel(QItemSelectionModel *selectionModel) override;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

// The corner above the vertical scroll bar: three dots; a click opens the column menu.
class ExtendedCornerView : public QWidget
{
    Q_OBJECT

public:
    explicit ExtendedCornerView(QWidget *owner, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QPointer<QWidget> m_owner;
};

// The base of the font lists whose columns the user chooses: the possible columns, the
// column menu, and the layout saved under "NSOutlineView Identifiers %@" and
// "NSOutlineView Widths %@" for the autosave name.
class SpecialOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit SpecialOutlineView(QWidget *parent = nullptr);
    ~SpecialOutlineView() override;

    static QList<PossibleColumn> readPossibleColumns(const QString &resourcePath);
    void setupPossibleLibraryTableColumns();
    void setupHeaderViewAndCornerView();
    // Uses the possible columns given (tests and other lists); `defaults` are shown first.
    void setPossibleColumns(const QList<PossibleColumn> &columns, const QStringList &defaults);
    const QList<PossibleColumn> &possibleColumns() const { return m_possibleColumns; }
    const PossibleColumn *_tableColumnWithIdentifier(const QString &identifier) const;

    QString autosaveName() const { return m_autosaveName; }
    // Sets the name, then loads the layout saved under it.
    void setAutosaveName(const QString &name);
    QString identifiersDefaultsKey() const;
    QString widthsDefaultsKey() const;
    void loadColumnsFromPreferences();
    void saveColumnsToPreferences();

    // The identifiers shown, in display order.
    QStringList shownColumnIdentifiers() const;
    int columnWidthFor(const QString &identifier) const;
    bool isColumnVisible(const QString &identifier) const;
    void toggleColumnVisibility(const QString &identifier);
    // A new menu for showing and hiding columns; the caller owns it.
    QMenu *customizationMenu();
    // The title a column shows in the header.
    QString headerTitle(const QString &identifier) const;

    LibraryController *libraryController() const;
    void setModel(QAbstractItemModel *model) override;
    // The header's indicator on the sort column, in the sort's direction.
    void syncSortIndicator();
    ExtendedCell *mainCell() const { return m_mainCell; }

    QRect visualRect(const QModelIndex &index) const override;
    // Whether the viewport shows `index`'s row, found from the rows at its lines without
    // looking up any row's place; none where rows may differ in height.
    std::optional<bool> rowIsShown(const QModelIndex &index) const;

protected:
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void verticalScrollbarValueChanged(int value) override;
    void horizontalScrollbarValueChanged(int value) override;
    // Label colours: a gradient behind an unselected row, a dot left of the name on a
    // selected one.
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void applyColumns(const QStringList &identifiers, const QList<int> &widths);
    void applyColumnLimits();
    // The narrowest a column may be: its resource's minimum, its title, its few values.
    int minimumWidthFor(const PossibleColumn &column) const;
    // The name column fills what the other columns leave of the width.
    void fitNameColumn();
    void reapplyColumnPresentation();
    // Whether the row under the pointer looks different or is told of: only then is it found
    // again after a scroll.
    bool tracksRowUnderPointer() const;
    void fetchMoreAtEnd(const QScrollBar &bar, int value);
    bool sourceIsServer() const;
    // The name cells of the rows about to be drawn in `area` get their states first, waiting at
    // most the time for their files, so that new rows are drawn once and not again when their
    // states come in.
    void prepareRowsToPaint(const QRect &area, qint64 waitNanoseconds);

    // The rows the last pages around the shown ones were asked for.
    struct PrefetchedPages {
        QModelIndex top, bottom;
        int page = 0;
        quint64 cellGeneration = 0;
        bool operator==(const PrefetchedPages &) const = default;
    };

    QList<PossibleColumn> m_possibleColumns;
    QStringList m_defaultColumnIdentifiers;
    QString m_autosaveName;
    ExtendedCell *m_mainCell = nullptr;
    quint64 m_cellContents = 0; // the list's contents the cell's row states were made for
    RatingCell *m_ratingCell = nullptr;
    TextCell *m_textCell = nullptr; // every other column's
    ExtendedCornerView *m_corner = nullptr;
    bool m_applying = false;
    int m_fittedWidth = -1;
    int m_fittedNameWidth = -1; // the name column's width fitted to m_fittedWidth
    QHash<QString, int> m_widths; // the last width of every column shown
    // Each column's narrowest width by its title, for the fonts and style they were measured in.
    struct MinimumWidths {
        QFont headerFont, cellFont;
        const QStyle *style = nullptr;
        QHash<QString, int> widths;
    };
    mutable MinimumWidths m_minimumWidths;
    PrefetchedPages m_prefetched;
    // While the current row changes, the places of the old and the new current index: a
    // tree view looks each up again for the row-wide focus, a search of the rows from the
    // last one found, which between two rows far apart is a walk of every row between. A
    // row the viewport does not show has no place to repaint and is not looked up.
    struct KnownPlace {
        QModelIndex index;
        QRect rect;
    };
    mutable std::vector<KnownPlace> m_currentPlaces;
    bool m_placesKept = false;
    // The shown rows' files are to be asked for once the current change is done.
    bool m_shownRowsQueued = false;
};

// What the source list asks of its owner; every answer has a harmless default.
class ExtendedOutlineViewDelegate
{
public:
    virtual ~ExtendedOutlineViewDelegate() = default;
    // True when the double click on the row (invalid: below the rows) was handled;
    // `wasSelected`: the row was selected before.
    virtual bool doubleClickedRow(const QModelIndex &, bool /*wasSelected*/) { return false; }
    virtual void tryToDeleteSelection() {}
    virtual void updateInfoArea() {}
    // A new menu for the row, the caller's to delete.
    virtual QMenu *menuForRow(const QModelIndex &) { return nullptr; }
    // The preference "showInfoBadges" and the badge width of a row's container count.
    virtual bool showInfoBadges() const { return false; }
    virtual qreal badgeWidthForRow(const QModelIndex &) const { return 0; }
};

// The source list's outline view: its own keys (no type-to-select), click-to-rename on the
// title of an already selected set, and a context menu from the delegate.
class ExtendedOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit ExtendedOutlineView(QWidget *parent = nullptr);
    void setOutlineDelegate(ExtendedOutlineViewDelegate *delegate) { m_delegate = delegate; }

    // The rectangle of a row's title text, where a click renames.
    QRect titleRectForIndex(const QModelIndex &index) const;
    // Whether Return may start renaming the item of the row.
    static bool canRenameWithReturn(const QModelIndex &index);
    static bool canRenameWithClick(const QModelIndex &index);
    // Opens the title editor on the row when its item may be renamed.
    void startRenaming(const QModelIndex &index);
    void keyboardSearch(const QString &) override {}
    void setModel(QAbstractItemModel *model) override;

    // Drags and drops, decided by the owner. `drag` gives the data of a drag of the row (null:
    // the row cannot be dragged); `drop` answers the action for a drop onto `target` (invalid:
    // below the rows) or between its children before `childIndex` (-1: onto it), and carries
    // it out when `perform` is set.
    using DragData = std::function<QMimeData *(const QModelIndex &row)>;
    using DropHandler = std::function<Qt::DropAction(const QMimeData *data, const QModelIndex &target, int childIndex,
                                                     Qt::KeyboardModifiers modifiers, bool perform)>;
    void setDragAndDrop(DragData drag, DropHandler drop);
    // Where a drop at the point lands: the row, or its parent and the child index when the
    // point is near the row's top or bottom edge.
    std::pair<QModelIndex, int> dropTargetAt(const QPoint &point) const;
    // The drag picture: the font image with the badge of the item's number of fonts.
    static QPixmap dragImageForCount(qint64 count, qreal ratio);
    // What a drag of the row's item carries; null when the item cannot be dragged.
    static QMimeData *mimeDataForIndex(const QModelIndex &index);

signals:
    void beeped();
    // Renaming starts on the row (the editor opens where the model allows editing).
    // Unconnected: for tests, which watch where renaming starts.
    void renamingStarted(const QModelIndex &index);
    // A drag's export failed; the reason is shown after the drag.
    void dragExportFailed(const QString &reason);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // Selected rows: a gradient plate with a line on top, and the label colour as a dot.
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void moveToSelectable(int step);
    void beep();
    void startItemDrag(const QModelIndex &index);
    bool clickedStreamingBadge(const QModelIndex &index, const QPoint &point);
    qreal badgeWidthForClick(const QModelIndex &index) const;

    // A rename in progress while the model is rebuilt: the item, the typed text and cursor.
    struct PendingRename {
        SourceItemPtr item;
        QString title;
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };
    void rememberRename();
    void restoreRename();
    std::optional<PendingRename> m_pendingRename;

    ExtendedOutlineViewDelegate *m_delegate = nullptr;
    DragData m_dragData;
    DropHandler m_dropHandler;
    QPersistentModelIndex m_pressIndex;
    QPoint m_pressPoint;
    bool m_pressWasOnSelectedRow = false;
    bool m_dragged = false;
};

// The library font list: its keys (type-to-select on the sort column, Return for
// information, Space for the quick look), the delay that keeps the previews from following
// arrow keys, the rating column's click rule and the remembered scroll position.
class LibraryOutlineView : public SpecialOutlineView
{
    Q_OBJECT

public:
    explicit LibraryOutlineView(QWidget *parent = nullptr);

    bool canPreviewSelection() const { return m_canPreview; }
    void setCanPreviewSelection(bool can) { m_canPreview = can; }
    // While the activity badge shows, keys are ignored.
    void setStatusViewVisible(bool visible) { m_statusViewVisible = visible; }
    const QString &typedLetters() const { return m_typedLetters; }
    bool previewTimerIsPending() const { return m_previewTimer.isActive(); }
    static constexpr int kPreviewDelayMs = 500;
    static constexpr qint64 kTypeResetMs = 1000;
    // Milliseconds since some start; tests replace it.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    double scrollerPosition() const;
    void setScrollerPosition(double position);
    // The rows laid out now if a change left them to be laid out later (the view hidden when
    // the model was reset); rows laid out already are not laid out again.
    void layOutPendingRows() { executeDelayedItemsLayout(); }
    bool allowDragAndDropForLastClick() const { return m_allowDrag; }
    void keyboardSearch(const QString &) override {}

    // Drags of the selected rows (`drag` gives their data, null: nothing to drag) and drops
    // of files, decided by the owner; a drop handler carries the drop out when `perform` is set.
    using DragData = std::function<QMimeData *()>;
    using DropHandler = std::function<Qt::DropAction(const QMimeData *data, bool perform)>;
    void setDragAndDrop(DragData drag, DropHandler drop);
    void setModel(QAbstractItemModel *model) override;
    // Every shown row, selected in runs of rows: the tree view's own walk makes two persistent
    // indexes for every row of a large list.
    void selectAll() override;

signals:
    // The delay ran out: the previews follow the selection now.
    void previewDelayElapsed();
    void infoRequested();
    // A double click on a row, in the column (of the model) given.
    void doubleClickedColumn(int column, Qt::KeyboardModifiers modifiers);
    void quickLookRequested();
    void deleteRequested();
    void beeped();
    // A click on the box of a row whose fonts cannot be switched (a damaged or missing font).
    void unswitchableBoxClicked(const QModelIndex &index);
    // A drag's export failed; the reason is shown after the drag.
    void dragExportFailed(const QString &reason);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // The rows from the rectangle's first to its last (a shift-click), in runs as selectAll.
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    // The shown rows the selection holds: the tree view's own looks both ends of every run up
    // among all rows, one by one, to repaint what may not be on the screen at all.
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;

private:
    // Selects the shown items from `from` to `to` (invalid: to the last shown item) as runs
    // of whole rows; false, with nothing done, when `to` is not shown below `from`.
    bool selectRowsBetween(const QModelIndex &from, const QModelIndex &to,
                           QItemSelectionModel::SelectionFlags command);
    void schedulePreviewTimer();
    bool typeToSelect();

    QString m_typedLetters;
    qint64 m_timeTypedFirstLetter = -1000000;
    QTimer m_previewTimer;
    bool m_canPreview = true;
    bool m_statusViewVisible = false;
    bool m_allowDrag = true;
    DragData m_dragData;
    DropHandler m_dropHandler;
    std::function<qint64()> m_clock;
    QElapsedTimer m_elapsed;
    TypeSelectIndex m_typeIndex;
    QList<QMetaObject::Connection> m_typeIndexFollows;
};
