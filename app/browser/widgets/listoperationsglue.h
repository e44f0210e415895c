#pragma once

#include "browser/contextmenus.h"
#include "browser/fontlistoperations.h"
#include "browser/sourcelistoperations.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/outlineviews.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class LibraryController;
class QMimeData;
class SourcesController;

// Wires the main window's two lists to the list operations: drags out (exported as real files
// when the file manager asks), drops of files, fonts and items, the context menus of both
// lists with their commands, the sets marked for the selected font, and the activity badge
// over the font list while activation runs from it.
class ListOperationsGlue : public QObject, public ExtendedOutlineViewDelegate
{
    Q_OBJECT

public:
    // `sheetShown` answers whether a sheet is attached to the window (no drops then).
    ListOperationsGlue(SourcesController &sources, LibraryController &library, ExtendedOutlineView *sourceView,
                       LibraryOutlineView *fontView, std::function<bool()> sheetShown, QObject *parent = nullptr);

    FontListOperations &fontOperations() { return m_fontOps; }
    SourceListOperations &sourceOperations() { return m_sourceOps; }

    // The data of a drag of the font list's selection, or of a source-list row; null when
    // nothing may be dragged.
    QMimeData *fontDragData();
    QMimeData *sourceDragData(const QModelIndex &row);
    // The activity badge over the font list ("Activating 12 Fonts..."); type 0 activates.
    void showBadge(qint64 count, int type);
    // That badge over any list (the mini window's too); keys wait while it shows.
    static FontActionStatusView *showBadgeOver(QWidget *list, qint64 count, int type);
    void removeBadge();
    FontActionStatusView *statusView() const { return m_statusView; }

    // Commands of the window by action name ("fontExport:"), for the menu entries that the
    // window's own commands carry out.
    void setCommandRunner(std::function<void(const QString &)> run) { m_runCommand = std::move(run); }
    // Whether the window has a handler for a command name ("fontExport:").
    void setCommandQuery(std::function<bool(const QString &)> has) { m_hasCommand = std::move(has); }
    // The window's command that carries out a menu entry's action.
    static QString windowCommandFor(const QString &entryAction);
    // Whether choosing an entry of that action in the lists' menus reaches a handler.
    bool handlesSourceMenuCommand(const QString &action) const;
    bool handlesFontMenuCommand(const QString &action) const;
    // The menus as decided for the selected item (`row` invalid: a click below the rows) and
    // for the font list's selection.
    MenuEntries sourceMenuEntries(const QModelIndex &row) const;
    MenuEntries fontMenuEntries() const;
    void performSourceMenuCommand(const QString &action, int tag);
    void performFontMenuCommand(const QString &action, int tag);
    QMenu *menuForRow(const QModelIndex &row) override;
    void tryToDeleteSelection() override;
    bool doubleClickedRow(const QModelIndex &row, bool wasSelected) override;
    // The menu of the add button under the source list, for the selected item.
    QMenu *addMenu(QWidget *parent);
    // The lists' commands of the menu bar ("addNewSet:", "remove:"...) given to `setHandler`.
    void installCommands(const std::function<void(const QString &, std::function<void()>)> &setHandler);
    // Adds the containers to the user's plain set that an "Add to Set" entry's tag names (not
    // the shown one).
    bool addToSet(int tag, const FontContainerList &containers);
    // The selected containers' paths to the clipboard, the containers put aside for a paste.
    static void copyContainers(const FontContainerList &containers);

    // Alt held marks the sets holding the one selected font; released, the marks go.
    void highlightSetsFlagChanged(Qt::KeyboardModifiers modifiers);
    void highlightMatchingSets();
    void resetHighlightedSets();
    bool isHighlighted(const SourceItem *item) const;

private:
    void showFontMenu(const QPoint &viewportPoint);
    // Hands a menu entry to the window's command that carries it out.
    void runWindowCommand(const QString &action) const;
    void startEditing(const SourceItemPtr &item);
    void renameFinished(const SourceItemPtr &item, const QString &title, int outcome);

    SourcesController &m_sources;
    LibraryController &m_library;
    QPointer<ExtendedOutlineView> m_sourceView;
    QPointer<LibraryOutlineView> m_fontView;
    std::function<bool()> m_sheetShown;
    SourceListOperations m_sourceOps;
    FontListOperations m_fontOps;
    QPointer<FontActionStatusView> m_statusView;
    std::function<void(const QString &)> m_runCommand;
    std::function<bool(const QString &)> m_hasCommand;
    std::optional<SourceItemList> m_highlighted;
};
