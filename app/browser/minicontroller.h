#pragma once

#include "sets/sourceitem.h"
#include "sets/specialset.h"

#include <QList>
#include <QModelIndexList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

class LibraryController;
class SourcesController;

// One entry of the mini window's source menu: a labelled separator or a source.
struct MiniMenuEntry
{
    bool isLabel = false;
    QString title;
    SourceItemPtr item;  // null for a label
    bool enabled = false;
    quint64 tag = 0;     // the source's serial number
    bool isFolder = false;
    bool isExpandable = false;  // a folder with child items: drawn with an arrow
    QList<MiniMenuEntry> submenu;
};

// The main window's side of Font View: rows chosen in the mini window's list become the
// library list's selection there, as if chosen in the main window.
class MainListSelection
{
public:
    virtual ~MainListSelection() = default;
    // Rows of the library list model (LibraryController indexes), replacing the selection.
    virtual void selectLibraryRows(const QModelIndexList &rows) = 0;
};

// The logic of the mini window: which view it shows, the source menu of Font View, the set
// tree of Set View with its activation checkboxes, the switch to and from the main window
// and whether a progress sheet may go on it. The window reports its state back.
class MiniController : public QObject
{
    Q_OBJECT

public:
    // View menu tags.
    enum ModeTag { FontViewTag = 1, SetViewTag = 2, DetailedFormatTag = 3, WysiwygTag = 4 };

    MiniController(SourcesController *sources, LibraryController *fontList,
                   QObject *parent = nullptr);
    ~MiniController() override;
    // The instance the application made; null before that.
    static MiniController *sharedController();

    // --- Views ---
    bool showsFontsInOutlineView() const { return m_fontView; }
    bool showsSourceItemsInOutlineView() const { return !m_fontView; }
    // A view menu item chosen (1 Font View, 2 Set View), or 0 to enter the recorded view.
    void changeMode(int tag = 0);
    void toggleDetailedFormatView();
    void toggleWYSIWYGMode();
    bool detailedFormat() const;
    bool wysiwyg() const;
    QString wysiwygSizeText() const;
    // "formatName" or "formatNameShort": whether the list shows the column now.
    bool formatColumnShown(const QString &identifier) const;
    bool allowsMultipleSelection() const { return m_fontView; }
    bool formatMenuItemsEnabled() const { return m_fontView; }
    bool sourceBarVisible() const { return m_fontView; }
    bool radioButtonsVisible() const { return !m_fontView; }
    QString modeTitle() const;

    // --- Source menu (Font View) ---
    void updateSourceMenu();
    const QList<MiniMenuEntry> &sourceMenu() const { return m_sourceMenu; }
    SourceItemPtr selectedSourceItem() const { return m_selectedSource; }
    bool sourceButtonEnabled() const { return m_selectedSource != nullptr; }
    // A source chosen from the menu, or null for none.
    void setSelectedSourceItem(const SourceItemPtr &item);

    // --- Set View tree ---
    void updateUserInterfaceForSetsView();
    bool isLocalSetSelected() const { return m_localSetSelected; }
    // The radio buttons: 0 local sets, 1 server sets.
    void setSelectedSetViewType(int tag);
    bool radioCellEnabled(int tag) const { return m_radioEnabled[tag == 0 ? 0 : 1]; }
    // The local "Sets" item; null for the server tree, whose top rows are the servers.
    SourceItemPtr setViewRoot() const;
    int numberOfChildren(const SourceItemPtr &item) const;  // null item: the root
    SourceItemPtr child(const SourceItemPtr &item, int index) const;
    bool isItemExpandable(const SourceItemPtr &item) const;
    // The "status" column: 1 all active, 0 none, -1 mixed; a bool for collections.
    QVariant statusValue(const SourceItemPtr &item) const;
    bool checkboxVisible(const SourceItemPtr &item) const;
    bool checkboxEnabled(const SourceItemPtr &item) const;
    int rowHeight(const SourceItemPtr &item) const;
    QString toolTip(const SourceItemPtr &item) const;
    bool showsBadge(const SourceItemPtr &item) const;
    static bool showsMenuBadge(const SourceItem &item);
    void setSelectedSet(const SourceItemPtr &item) { m_selectedSet = item; }
    // The selected row's item in Set View; null in Font View.
    SourceItemPtr selectedSet() const { return m_fontView ? nullptr : m_selectedSet; }

    // --- Activation from Set View ---
    bool canActivateFonts() const;
    bool canDeactivateFonts() const;
    void activateSelectedFonts();
    void deactivateSelectedFonts();
    // The checkbox of the row of `clicked` was clicked; acts on the selected set.
    void toggleButtonCellState(const SourceItemPtr &clicked, bool optionKeyHeld);

    // --- Windows ---
    static bool canOpenWindow(bool mainWindowHasSheet) { return !mainWindowHasSheet; }
    // The main window's switch: false (and a beep) while the main window has a sheet.
    bool switchFromMainWindow(bool mainWindowHasSheet);
    void changeToNormalWindow();
    // The window tells its state.
    void setWindowState(bool visibleOrMiniaturized, bool hasOtherSheet);
    bool isVisibleOrMiniaturized() const { return m_visible; }
    void updateAllInfoIfWindowIsVisible();
    // The same on the application's instance, when there is one (a set was made elsewhere, a
    // server logged in or out).
    static void updateSharedIfWindowIsVisible();

    // --- Progress sheet ---
    bool startSomeActionAsSheetWithMessage(const QString &text, bool animationInThread = false);
    void stopSomeSheetAction();
    bool sheetIsUp() const { return m_sheetUp; }

signals:
    void modeChanged();
    void sourceMenuChanged();
    void wysiwygChanged();
    void reloadRequested();
    void showMiniWindowRequested();
    void showMainWindowRequested();
    void sheetRequested(const QString &text, bool animationInThread);
    void sheetFinished();
    void beep();
    // The engine works on this many faces (type 0 activates), then has finished.
    void fontActionStarted(qint64 faces, int type);
    void fontActionFinished();

private:
    void addSets(const SourceItemList &items, QList<MiniMenuEntry> &menu) const;
    QList<SpecialSet::Ptr> expandableServers() const;
    FontContainerList selectedContainers() const;
    QSet<const FontContainer *> containersOfOtherSets(const SourceItem *ignoringSet) const;
    bool selectedItemActivates() const;

    SourcesController *m_sources;
    LibraryController *m_fontList;
    bool m_fontView = true;
    bool m_localSetSelected = true;
    bool m_radioEnabled[2] = {true, true};
    QList<MiniMenuEntry> m_sourceMenu;
    SourceItemPtr m_selectedSource;
    SourceItemPtr m_selectedSet;
    QList<SpecialSet::Ptr> m_serverItemList;
    bool m_visible = false;
    bool m_otherSheet = false;
    bool m_sheetUp = false;
};
