#pragma once

#include "additions/widgets/commandwindow.h"
#include "browser/minicontroller.h"
#include "browser/widgets/miniwindow.h"
#include "browser/widgets/progresssheet.h"
#include "shell/widgets/exportsheet.h"
#include "library/librarytypes.h"
#include "shell/exportcontroller.h"
#include "shell/menucommands.h"

#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class ExtendedOutlineView;
class ExtendedSplitView;
class FontImportReportInfo;
class LibraryController;
class LibraryOutlineView;
class MainToolbar;
class MiniController;
class MiniWindow;
class PreviewSettingsController;
class PreviewTableModel;
class PreviewTableView;
class ExportSheet;
class InformationPane;
class QToolButton;
class QLabel;
class QToolBar;
class QTreeView;
class SourcesController;
class StatusLine;
class FrameImportTarget;
class ListOperationsGlue;
class LibrarySearchField;

// What the content area shows; the source list's selection chooses it.
enum class MainContentViewKind {
    Library = 0,
    Store = 1,
    Conflicts = 2,
    ServerOverview = 3,
    ServerAccounts = 4,
    ServerFonts = 5,
    ConnectPlaceholder = 6,
};

// The main window: the full menu bar from the command table, the customisable toolbar, the
// source list beside an exchangeable content area in a split view whose position and the
// window frame are saved, and the status bar. Items are enabled by the one validation;
// commands without a handler here stay present and disabled.
class MainWindowFrame : public QMainWindow, public MainListSelection, public CommandWindow
{
    Q_OBJECT
public:
    MainWindowFrame(SourcesController *sources, LibraryController *library,
                    QWidget *parent = nullptr);
    ~MainWindowFrame() override;
    // The mini window's Font View chose these library rows.
    void selectLibraryRows(const QModelIndexList &rows) override;

    // Handlers of commands by action name ("terminate:"); the frame adds its own.
    void setHandler(const QString &action, std::function<void()> handler) override;
    bool hasHandler(const QString &action) const { return m_handlers.contains(action); }
    PreviewSettingsController *previewSettings() const { return m_previewSettings; }
    QAction *actionWithTag(int tag) const;
    // The widget the selection commands act on: the focused one, or this window's last
    // focused one while no window is active.
    QWidget *commandTarget() const;
    QAction *actionNamed(const QString &action) const;
    QWidget *windowWidget() override { return this; }
    QTreeView *sourceView() const override;
    QTreeView *fontView() const override;
    void addFrontCommandTarget(FontCommandTarget *target, QObject *owner) override;
    // The window in front that the font commands act on, when it is one of those targets.
    FontCommandTarget *frontCommandTarget() const;
    MainToolbar *mainToolbar() const { return m_toolBar; }
    ExtendedSplitView *splitView() const { return m_splitter; }
    QWidget *sourcesContainerView() const { return m_sourcesContainer; }
    QWidget *mainContentContainerView() const { return m_contentContainer; }
    // The library view: the font list above (or beside) the preview area.
    ExtendedSplitView *librarySplitView() const { return m_librarySplit; }
    QWidget *previewArea() const { return m_previewArea; }
    PreviewTableView *previewTable() const { return m_previewTable; }
    PreviewTableModel *previewModel() const { return m_previewModel; }
    LibrarySearchField *searchField() const { return m_searchField; }
    // The strip along the top of the content.
    QWidget *topBorder() const { return m_topBorder; }
    // The handle under the source list that drags the main divider too.
    QWidget *splitViewDragger() const { return m_dragger; }
    // The information pane under the source list, shown by "informationVisible".
    InformationPane *informationPane() const { return m_infoPane; }
    ExtendedSplitView *sourcesSplitView() const { return m_sourcesSplit; }
    void applyInfoVisible();
    // What the pane shows: the faces of the focused list's selection.
    void showInfoForFonts(const FontList &fonts);
    // Drags, drops, removal of files and activation from the two lists.
    ListOperationsGlue *listOperations() const { return m_listGlue; }
    // Whether choosing an entry of that action in the context menu of that name (the lists',
    // the add button's, the preview table's) reaches a handler.
    bool handlesMenuEntry(const QString &menuName, const QString &action) const;

    // The content kind for a source item type.
    static MainContentViewKind contentKindForSourceType(int type);
    // Who gives the view of a kind; the library font list is built in.
    void setContentProvider(MainContentViewKind kind, std::function<QWidget *()> provider);
    void switchToView(MainContentViewKind kind);
    QWidget *contentView() const { return m_contentView; }
    bool showsLibraryView() const;
    // The message of the work the application does beside the window, at the bar's right;
    // an empty one hides it.
    void setBackgroundStatus(const QString &text);
    // What the bar shows (tests read it).
    QString backgroundStatus() const;

    static constexpr double kSourceListMinimum = 170.0;
    static constexpr double kSourceListMaximum = 350.0;
    static constexpr double kMainContentMinimumWidth = 720.0;
    static constexpr int kFirstStartWidth = 1071;
    static constexpr int kFirstStartHeight = 646;
    static constexpr double kLibraryDividerThickness = 10.0;
    double minWindowWidth() const;
    void adjustMinimumWindowWidth();
    // Applies "hideSourceList" to the split view.
    void showOrHideSourceList();
    bool sourceListCollapsed() const;
    // Divider 0 to this x (in the split view), held within the source list's limits.
    void moveSourceListDivider(int x);
    // Applies "previewVisible" to the library view (hidden, below or beside the list); with
    // `fromCommand` the window's minimum width follows.
    void changePreviewType(bool fromCommand);
    // "previewVisible" between 0 and the last other position.
    void togglePreview();
    // Full screen, remembered in "MainWindowIsInFullScreenMode".
    void setFullScreen(bool on);
    // The mini window in place of this one; false (and a beep) while a sheet is attached.
    bool changeToMiniWindow();
    MiniController *miniController();
    MiniWindow *miniWindow() const { return m_miniWindow; }
    // The badge over the content while fonts are activated (type 0) or deactivated, when
    // "showStatusInFontList" is on; it goes when the last running job has ended.
    void showFontActionStatus(qint64 count, int type);
    void removeFontActionStatus();
    QWidget *fontActionStatusView() const;
    // The Store menu in the menu bar or taken out of it.
    void setShowFontStoreMenu(bool show);
    // Shows this window again (the hot key) unless another of ours is in front.
    void showWindowIfClosed();
    // Shows this window (or the mini window where it is the one preferred) and brings it to
    // the front, whatever else is open: a second start, the desktop entry.
    void bringForward();
    // The export sheet for the focused list's selection.
    void fontExport();
    // What the focused list has selected: the set's faces in container order from the source
    // list, else the font list's, the preview table's or a registered view's selection.
    ExportController::ExportSelection focusedSelection() const;
    ExportSheet *exportSheet() const { return m_exportSheet; }
    // A content view's list tells its own selection to the export (the conflicts list).
    void setExportSelectionProvider(QWidget *focus,
                                    std::function<ExportController::ExportSelection()> provider);
    // The export progress sheet; refused (false) while another sheet is attached. Its Cancel
    // and the end of the export both stop it.
    bool startExportPanel(const QString &message);
    void stopExportAction();
    ProgressSheet *exportPanel() const { return m_exportPanel; }
    void validateToolbarItems();
    // Opens the dialog as the window's sheet; with one already open it beeps, deletes the
    // dialog and answers false.
    LibraryController *libraryController() const { return m_library; }
    bool beginSheet(QDialog *sheet) override;
    QDialog *attachedSheet() const override;
    // The batch sheet for the selected faces that are not on a server.
    void openBatchSheet(int section);
    void openBatchSheetForFonts(const FontList &fonts, int section);
    // The frame and the split position go to the user defaults.
    void saveWindowState();

    // The snapshot the validation reads.
    MenuState currentState(bool toolbarItem = false) const;
    // Validates every item (state changes, before a menu opens).
    void validateAll() override;
    // After the list's selection changed: nothing when the state the items read is the one
    // they were last validated with.
    void validateForNewSelection();

    // The saved source-list row is selected again, or the first selectable item.
    void restoreSourceSelection();
    void saveSourceListState();
    void showProgress(const QString &message);
    void stopProgress();
    // The general progress sheet: refused (false) while another sheet is attached; callers
    // start their work only on true.
    bool startSomeActionAsSheet(const QString &message);
    void stopSomeSheetAction();
    // The import sheet: counting, then counting up; Cancel stops the loading thread.
    void startImportSheet();
    ProgressSheet *importSheet() const { return m_importSheet; }
    void endImportSheet();
    // The report of the running import, and whether the user wants it shown at the end.
    void setFontImportReportInfo(std::shared_ptr<FontImportReportInfo> info);
    void setShowReportAfterImport(bool show) { m_showReportAfterImport = show; }
    // Shows the report once when wanted and held; the wish lasts one import.
    bool showImportReport();

signals:
    // The window's close button: the application decides whether to quit.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildViews();
    void restoreWindowFrame();
    void restoreSplitPosition();
    void splitViewDidResize();
    void buildLibraryView();
    void restoreLibrarySplit();
    void saveSplit(ExtendedSplitView *split, const QString &key);
    void librarySplitDidResize();
    void refreshPreviewFonts();
    // What follows the selection brought up to date after the list's rows were reset.
    void followListReset();
    void runHandler(const QString &action);
    // The command of a context-menu entry, which its menu enabled.
    void runEntryCommand(const QString &action);
    void installOwnHandlers();
    void syncSourceSelection();
    void applyExpansion(const QModelIndex &parent);
    void flipPreference(const char *key);
    MiniWindow *makeMiniWindow();
    // A command of the preview table's menu, on the table's selected faces.
    void previewMenuCommand(const QString &action, int tag);
    QList<QModelIndex> visibleSourceRows() const;

    SourcesController *m_sources;
    LibraryController *m_library;
    std::unique_ptr<FrameImportTarget> m_importTarget;
    ExtendedOutlineView *m_sourceView = nullptr;
    LibraryOutlineView *m_fontView = nullptr;
    ListOperationsGlue *m_listGlue = nullptr;
    QWidget *m_libraryView = nullptr;
    ExtendedSplitView *m_librarySplit = nullptr;
    QWidget *m_previewArea = nullptr;
    PreviewTableView *m_previewTable = nullptr;
    PreviewTableModel *m_previewModel = nullptr;
    PreviewSettingsController *m_previewSettings = nullptr;
    LibrarySearchField *m_searchField = nullptr;
    QWidget *m_topBorder = nullptr;
    QWidget *m_dragger = nullptr;
    ExtendedSplitView *m_sourcesSplit = nullptr;
    InformationPane *m_infoPane = nullptr;
    QToolButton *m_infoButton = nullptr;
    int m_infoPaneHeight = 200;
    QPointer<QWidget> m_statusView;
    int m_statusJobs = 0;
    MiniController *m_mini = nullptr;
    QPointer<MiniWindow> m_miniWindow;
    QPointer<ExportSheet> m_exportSheet;
    QPointer<ProgressSheet> m_exportPanel;
    bool m_previewFontsStale = true;
    bool m_resetFollowUpQueued = false; // followListReset is queued
    // What the information pane was last given: the source item and the list's rows then,
    // or the faces and whether damaged ones were left out.
    SourceItemPtr m_infoSourceShown;
    quint64 m_infoSourceRows = 0;
    FontList m_infoFontsShown;
    bool m_infoFontsHideBroken = false;
    // Whether the pane shows what it would for `fonts`, after the list's rows changed.
    bool infoShowsFontsAlready(const FontList &fonts) const;
    // The same for the list's selection, whose faces are gathered only when the pane holds
    // a list of faces to compare them with.
    bool infoShowsSelectionAlready() const;
    // The pane on the list's selected rows: walked where they are when there are many.
    void showInfoForSelectedRows();
    int m_pendingLibraryDivider = 0;
    QHash<QWidget *, std::function<ExportController::ExportSelection()>> m_exportSelectionProviders;
    struct FrontTarget
    {
        FontCommandTarget *target;
        QPointer<QObject> owner;
    };
    QList<FrontTarget> m_frontTargets;
    // Carries out a font command on the window in front that stands for its own faces.
    bool runOnFrontTarget(const QString &action);
    ExtendedSplitView *m_splitter = nullptr;
    QWidget *m_sourcesContainer = nullptr;
    QWidget *m_contentContainer = nullptr;
    QWidget *m_contentView = nullptr;
    QWidget *m_parkedViews = nullptr; // views taken out of the content area stay alive here
    QHash<int, std::function<QWidget *()>> m_contentProviders;
    MainToolbar *m_toolBar = nullptr;
    StatusLine *m_status = nullptr;
    // The frame read at start (as saved) and where the window stood for it when it first
    // showed (after its minimum size and the screen had their say).
    struct RestoredFrame {
        QString saved;
        QRect placed;
        bool shown = false;
    };
    std::optional<RestoredFrame> m_restoredFrame;
    // No saved height of the information pane: it is sized when the window first shows.
    bool m_paneSizePending = false;
    StatusLine *m_backgroundStatus = nullptr;
    int m_lastSourceWidth = 0;
    QPointer<QDialog> m_sheet;
    QPointer<ProgressSheet> m_progressSheet;
    QPointer<ProgressSheet> m_importSheet;
    std::shared_ptr<FontImportReportInfo> m_importReport;
    bool m_showReportAfterImport = false;
    std::optional<MenuState> m_toolbarState; // one snapshot for all toolbar items
    QHash<int, QAction *> m_actionsByTag;
    QHash<QString, QAction *> m_actionsByName;
    // What validating a menu item reads of it, kept: every change of selection validates them
    // all, and asking an action for its tag costs more than validating it.
    struct ValidatedItem
    {
        QAction *action = nullptr;
        int tag = 0;
        QString name;
        QString title; // the last title validation gave, and its localized text
        QString localizedTitle;
    };
    QList<ValidatedItem> m_validatedItems;
    QHash<QString, std::function<void()>> m_handlers;
    quint64 m_handlersGeneration = 0;
    // What the items were last validated with.
    struct Validated
    {
        MenuState state;
        quint64 handlersGeneration = 0;
        const QWidget *target = nullptr;
    };
    std::optional<Validated> m_validated;
    void validateWith(const MenuState &menuState);
    bool m_syncing = false;
    bool m_restoringScroll = false; // the list goes back to a source's place
    bool m_otGroupingActive = false;
    // A validation after preference changes is on its way.
    bool m_validationQueued = false;
};
