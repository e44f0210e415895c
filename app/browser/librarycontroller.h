#pragma once

#include "browser/browsertypes.h"
#include "browser/hugepageallocator.h"
#include "browser/pointermap.h"
#include "browser/selectiontally.h"
#include "sets/sourceitem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QItemSelection>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The rows of the library list for the selected source: containers, or family / OpenType
// grouping rows, with their faces as children. Searching, sorting, the selection and the
// counts of the status bar live here so that the list widget only draws and forwards.
class LibraryController : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles { ObjectRole = Qt::UserRole + 1, IdentifierRole };

    enum SortMode {
        SortText,
        SortStatus,
        SortRating,
        SortFormat,
        SortShortFormat,
        SortImportDate,
        SortLastActivation,
        SortActivationCount,
    };

    explicit LibraryController(QObject *parent = nullptr);
    ~LibraryController() override;

    // --- Item model ---
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    // Selections ask for the siblings of every row they span: no parent is made for them.
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Whether the row's check box can switch its fonts (checkFiles: and their files are there).
    bool rowCanSwitch(const QModelIndex &index, bool checkFiles) const;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // --- Columns ---
    static const QStringList &defaultColumnIdentifiers();
    // Every value a column of a few short values can show (the kinds), so that it is made
    // wide enough for each; empty for the other columns.
    static QStringList fixedColumnValues(const QString &identifier);
    // Columns about the user's own library, out of the list while a server source shows.
    static const QStringList &localColumnIdentifiers();
    void setColumnIdentifiers(const QStringList &identifiers);
    const QStringList &columnIdentifiers() const { return m_columns; }
    bool localColumnsAreHidden() const { return m_localColumnsAreHidden; }
    QString importDateHeader() const;
    // The titles of the columns as people read them (the list's header knows them).
    void setColumnTitles(std::function<QString(const QString &identifier)> titles) { m_columnTitles = std::move(titles); }
    // The value the list shows in a cell of the column.
    QVariant valueForColumn(const QModelIndex &index, const QString &identifier) const;

    // --- Rows ---
    // Shows the containers of the source (the source's sort, direction and remembered
    // selection are taken over).
    void setRootItem(const FontContainerList &containers, const SourceItemPtr &source);
    // Takes containers out of the rows without rebuilding the list (after deletions).
    void removeContainersFromRootItem(const FontContainerList &containers);
    const QList<FontBaseContainerPtr> &rows() const { return m_rows; }
    const FontContainerList &unfilteredRows() const { return m_backup; }
    // The containers the source gave for the rows, none left out.
    const FontContainerList &givenContainers() const { return m_given; }
    SourceItemPtr sourceItem() const { return m_source; }
    // Changes with every change of the rows but a new search text, and with activations:
    // what the source's files and their states are, as far as the list knows.
    quint64 contentsGeneration() const { return m_contentsGeneration; }
    // A new source's reset, whose rows come with the search's reset that follows at once.
    bool rowsFollowInNextReset() const { return m_rowsFollow; }
    int sourceType() const { return m_sourceType; }
    FontBaseContainerPtr rowAt(const QModelIndex &index) const;
    FontPtr faceAt(const QModelIndex &index) const;
    // The index of a top-level row or of a face shown as a child; invalid when it has none.
    QModelIndex indexForRow(const FontBaseContainer *row) const;
    QModelIndex indexForFace(const Font *face) const;
    static QString makeListingForStrings(const QStringList &strings);

    // --- Counts ---
    void refreshNumberOfContainersAndFonts();
    quint64 numberOfFonts() const { return settledCounts().m_numberOfFonts; }
    quint64 numberOfFamilies() const { return settledCounts().m_numberOfFamilies; }
    quint64 numberOfContainers() const { return settledCounts().m_numberOfContainers; }
    quint64 numberOfActiveFonts() const { return settledActiveCounts().m_numberOfActiveFonts; }
    quint64 numberOfActiveContainers() const { return settledActiveCounts().m_numberOfActiveContainers; }
    quint64 numberOfSuitcases() const { return settledCounts().m_numberOfSuitcases; }

    // The counts of the source's own files as the information pane gives them (every file
    // the source gave, damaged ones too); none when the list left some out.
    struct SourceCounts {
        qint64 fonts = 0;
        qint64 activeFonts = 0;
        qint64 containers = 0;
        qint64 activeContainers = 0;
        qint64 families = 0;
        bool allSuitcases = true;
    };
    std::optional<SourceCounts> sourceCounts();

    // --- Sorting ---
    static SortMode sortModeForSelector(const QString &selector);
    // Sorts the rows by the list's own sort; the model's column sort stays beside it.
    void sort();
    using QAbstractItemModel::sort;
    // With a selector it and the direction become the sort; then sort, reload and restore
    // the selection.
    void sortEntriesWithSelector(const QString &selector, bool descending);
    void didClickTableColumn(const QString &identifier);
    // One more with every reset of the rows but a column title's sort, which shows the same
    // rows with the same values in another order.
    quint64 rowsGeneration() const { return m_rowsGeneration; }
    bool sortDescending() const { return m_sortDescending; }
    const QString &sortSelector() const { return m_sortSelector; }

    // --- Searching and grouping ---
    static QString searchSelectorForTag(int tag);
    void changeSearchMode(int tag);
    const QString &searchSelector() const { return m_searchSelector; }
    void setSearchText(const QString &text);
    const QString &searchText() const { return m_searchText; }
    // Empties the text without searching (another source is being selected).
    void cleanSearchField() { m_searchText.clear(); }
    // Rebuilds the shown rows from the unfiltered ones with the text and the grouping.
    void search();
    // After the grouping preferences were toggled.
    void setFamiliesViewType();
    void setGroupOpenTypeFonts();

    // --- Selection ---
    // The list's selected rows (what the list view's selection model holds).
    QModelIndexList selectedRows() const { return selectionRows(); }
    // Replaces the list's selection and runs the selection change.
    void setSelectedRows(const QModelIndexList &rows);
    // The same, keeping the list given (a whole library's rows need no second copy).
    void setSelectedRows(QModelIndexList &&rows);
    // The same from the list view's selection model's ranges, kept as runs of rows: the list
    // of rows is made from them only for a command that needs it, never for the menus' and
    // the pane's questions after each change.
    void setSelectedRanges(const QItemSelectionModel &selection);
    void outlineViewSelectionDidChange();
    // The selection for the list view's selection model, in as few ranges as it takes: rows
    // that follow each other make one range, and a row whose faces are all selected while the
    // view keeps them folded (`shownExpanded` false) stands for them.
    QItemSelection selectionForView(const std::function<bool(const QModelIndex &)> &shownExpanded) const;
    void refreshSelectedFontsAndContainers();
    // The same unless neither the selection nor the rows changed since they were collected.
    void settleSelectedFontsAndContainers();
    void setIgnoreNextSelectionDidChangeNotification(bool ignore) { m_ignoreNextSelectionChange = ignore; }
    // Copies: callers may keep them across later changes of the selection. Gathered from the
    // selected rows when first asked for after a change.
    FontList selectedFonts() const { return settledSelection().m_selectedFonts; }
    FontContainerList selectedContainers() const { return settledSelection().m_selectedContainers; }
    // The selected files and faces read from the selected rows themselves, no list of them
    // made (menus ask after every change of the selection): `visit` answers whether to go
    // on, and the walk answers false when it was stopped. A file may come more than once.
    bool forEachSelectedContainer(const std::function<bool(const FontContainer &)> &visit) const;
    bool forEachSelectedFace(const std::function<bool(const Font &)> &visit) const;
    // What the menus ask of the selected files, read in parts side by side for a large
    // selection: some file at all, an active one outside the system's folders, an inactive
    // one, one not on a server, and the paths of the first `revealable` files (in row order)
    // that are neither on a server nor a Nimbrel, whose existence the caller asks of the disk.
    struct SelectedFilesState {
        bool any = false;
        bool canDeactivate = false;
        bool canActivate = false;
        bool someNotOnServer = false;
        QStringList revealable;
    };
    SelectedFilesState selectedFilesState(int revealable) const;
    // What "Show in File Manager" shows: the files of the working faces of the selected
    // containers (a Windows Type 1 font's metrics file too), none of a server or a Nimbrel,
    // each once, in row order.
    QStringList filesToReveal() const;
    // The selected faces in row order a part at a time, for a view that shows the first ones
    // and asks for more as it comes to them: each call gives up to `most` faces after those
    // given before, and none once the selection has changed.
    std::function<FontList(qsizetype most)> selectedFacesInParts() const;
    // Whether the selection holds more than `most` faces, as forEachSelectedFace counts them;
    // a selection in runs over the rows' tally, when counted already, without visiting a face.
    bool moreFacesSelectedThan(qsizetype most) const;
    // Every row is selected and no damaged face is left out of the rows: the selection's
    // faces, files and families are the list's own counts.
    bool selectionIsTheWholeList() const;
    // The selection's faces, files and families as the information pane counts them
    // (`withoutBroken`: damaged faces left out), without visiting the faces: the list's own
    // counts for the whole list, else a tally of the rows made once for them.
    SelectionTally::Counts selectionCounts(bool withoutBroken) const;
    // The same where they come without a walk of the faces, or from a tally worth making:
    // none for a selection of a few faces (a click on a family) while no tally is current,
    // which the pane counts as it walks them.
    std::optional<SelectionTally::Counts> largeSelectionCounts(bool withoutBroken) const;
    QList<std::shared_ptr<LibraryObject>> selectedFontsOrContainers() const;
    FontList allFonts() const;
    QStringList familiesInSelection() const;
    qsizetype numberOfFamiliesInSelection() const { return familiesInSelection().size(); }
    bool someFontsAreSelected() const { return m_selectionInRuns ? !m_topRuns.empty() || !m_faceRuns.empty()
                                                                 : !m_selection.isEmpty(); }
    bool someNonServerFontsAreSelected() const;
    bool somePrintableFontsAreSelected() const;

    // --- Information area, classification panel, double-clicks ---
    // What the information area shows: with one selected row, a grouping row's faces when it
    // has one, else that container or face alone; otherwise the selected faces.
    QList<std::shared_ptr<LibraryObject>> itemsForInfoArea() const;
    void updateInfoArea();
    // A double-click in the column at `column`: nothing in "status" (its check box takes the
    // clicks), a beep with no selected face, else the information window for the selected
    // faces, on "summary" with the Option key held and on "detailedPreview" without.
    void didDoubleClickOnColumn(int column, bool optionKeyHeld);
    // The store link of the row was clicked: the store is searched for its font, by the
    // PostScript name of a single face, else by the family name.
    void didClickOnLink(const QModelIndex &index);
    // What that search asks for: the name, and whether it is a PostScript name.
    static std::pair<QString, bool> storeSearchForRow(const FontBaseContainerPtr &row, const FontPtr &face);

    // --- Remembered selection ---
    void loadSelectionState();
    QVariantList selectedLibraryObjects() const { return settledSelection().m_selectedLibraryObjects; }
    bool containsContainer(const FontContainer *container) const;
    // Selects the container's row, or in a grouped view its first face; false (and a beep)
    // when it has none.
    bool selectAndScrollToContainer(const FontContainerPtr &container);
    bool isExpanded(const QModelIndex &index) const;
    void setExpanded(const QModelIndex &index, bool expanded);

    // --- Row details ---
    // Height of a row: a single face drawn in its own font takes the preference's size.
    double rowHeight(const QModelIndex &index, bool miniWindow = false) const;
    // The list's scroll position, kept by sources whose rows the user scrolls often.
    void setScrollerPosition(double position);
    // What the font-store link of a row searches for: a PostScript name (`byPostScriptName`)
    // or a family name.
    struct StoreSearch {
        bool byPostScriptName = false;
        QString name;
    };
    StoreSearch storeSearchForRow(const QModelIndex &index) const;

    // --- Status bar ---
    void refreshStatusbar();
    const QString &statusText() const { return m_statusText; }

signals:
    void statusTextChanged(const QString &text);
    // The controller changed the list's selection (restore, select container, expand).
    void listSelectionChanged();
    void scrollToIndex(const QModelIndex &index);
    void beep();
    void errorOccurred(const QString &message);
    // The check box of `row`, in the state given, was clicked: the row joins the selection
    // unless it is in it, and the selection is activated or deactivated.
    void activationToggleRequested(const QModelIndex &row, int rowState);
    // For the information area, after every selection change; made only when someone listens.
    // Unconnected: the information area reads the selection itself; tests read what it is offered.
    void infoForItemsRequested(const QList<std::shared_ptr<LibraryObject>> &items);
    // The classification panel follows the selection (selectedFonts()) of a local source,
    // shown only when it is already visible, and without taking the focus.
    void classificationPanelRequested(bool onlyIfAlreadyVisible, bool makeKey);
    // The information window for the faces, starting at `startingAt`.
    void infoWindowRequested(const FontList &fonts, const QString &tab, bool inNewWindow, int startingAt);

private:
    struct RowPosition {
        int top = -1;
        int child = -1; // -1: the top-level row itself
    };

    // The "hide broken" preference as the current rows were built with it: read once per
    // rebuild, not per row the list asks for.
    bool hideBroken() const { return m_hideBroken; }
    bool readHideBroken();
    void reload();
    void invalidateIndex();
    void ensureIndex() const;
    // Grouping rows by title: only a remembered grouping row needs them.
    void ensureGroupingTitles() const;
    QModelIndex indexForPosition(const RowPosition &position) const;
    const FontList &childFaces(const FontBaseContainer &row) const;
    // The pointers the rows hold behind an index, without a copy; null when it has none.
    const FontBaseContainerPtr *rowSlot(const QModelIndex &index) const;
    const FontPtr *faceSlot(const QModelIndex &index) const;
    bool rowShowsChildren(const FontBaseContainer &row) const;
    // True when the rows came out in order already (no sort needed).
    bool rebuildRows(const std::optional<QSet<QString>> &words);
    // countInFamilyTitle: the "familyViewCount" default, read once for many rows.
    static FontBaseContainerPtr groupingRow(FontList &faces, int kind, bool countInFamilyTitle);
    void hideLocalColumns();
    void restoreHiddenColumns();
    // The selected faces and containers; with `remembered`, also the entries a source keeps
    // for the selection, or those alone without `selectionToo`.
    void collectSelection(QVariantList *remembered, bool selectionToo = true);
    // The lists of the selection (and the remembered selection a change left pending) made
    // now; settledSelection() is the same for readers. Without `selectionToo`, only what the
    // source remembers: for a selection about to be let go.
    void gatherSelection(bool selectionToo = true);
    const LibraryController &settledSelection() const
    {
        if (!m_selectionCollected || m_rememberPending)
            const_cast<LibraryController *>(this)->gatherSelection();
        return *this;
    }
    // Before the rows or the selection change where the source keeps the selection before.
    void settleRememberedSelection();
    // The controller's own change of the list's selection (restore, select a container).
    void applySelection(QModelIndexList rows);
    // Every top-level row, which stands for all of its faces.
    void selectEveryRow();
    static bool rowOrderLess(const QModelIndex &a, const QModelIndex &b);
    void sortRowsUnique(QModelIndexList &rows) const;
    // A run of selected rows: the top-level rows `first` to `last`, or the faces `first` to
    // `last` of the top-level row `parent`.
    struct SelectedRun {
        int parent = -1;
        int first = 0;
        int last = -1;
    };
    // The selected rows as a list, made from the runs when the selection came as ranges.
    const QModelIndexList &selectionRows() const;
    // The selection is emptied or replaced by a list: runs kept before no longer stand for it.
    void clearSelectionRows();
    // selectedFacesInParts for a selection kept as runs.
    std::function<FontList(qsizetype most)> selectedFacesInRuns() const;
    // Visits the files of the selection kept as runs under the top-level rows `topBegin` to
    // `topEnd` (excluded) in row order, as forEachSelectedContainerIn visits those of the
    // list; false when `visit` stopped it.
    bool forEachSelectedContainerInRuns(int topBegin, int topEnd,
                                        const std::function<bool(const FontContainer &)> &visit) const;

    FontContainerList m_backup;
    QList<FontBaseContainerPtr> m_rows;
    SourceItemPtr m_source;
    int m_sourceType = 0;

    QStringList m_columns;
    // Where the columns the flags depend on are, -1 when not shown.
    int m_statusColumn = -1;
    int m_ratingColumn = -1;
    void noteColumns();
    std::function<QString(const QString &)> m_columnTitles;
    struct HiddenColumn {
        QString identifier;
        int position;
    };
    QList<HiddenColumn> m_tempHiddenColumns;
    bool m_localColumnsAreHidden = false;

    QString m_sortSelector = QStringLiteral("main");
    bool m_sortDescending = false;
    QString m_searchSelector = QStringLiteral("fullName");
    QString m_searchText;
    // The containers the last search kept (positions in m_backup). A keystroke that only
    // narrows the words searches among them instead of the whole source.
    std::vector<qsizetype> m_lastMatches;
    std::optional<QSet<QString>> m_lastWords;
    QString m_lastSelector;
    bool m_lastMatchesValid = false;
    bool m_narrowSearch = false;
    // A new search text's reset leaves the source's contents as they were.
    bool m_searchingText = false;
    bool m_rowsFollow = false;
    quint64 m_contentsGeneration = 1;
    // What the files of the whole unfiltered list allow, as the walk of them just before a
    // regrouping found: the same files in the new rows allow the same, told to the checks of
    // the new rows for as long as they and the files' states stay.
    struct WholeListFiles {
        quint64 contentsGeneration = 0;
        quint64 resetStamp = 0;
        qsizetype files = -1;
        bool canDeactivate = false;
        bool canActivate = false;
        bool carried = false;
    };
    mutable std::optional<WholeListFiles> m_wholeListFiles;
    bool wholeListIsTheSource() const;
    // The rows are the last matches in the fonts view, sorted.
    bool m_rowsAreLastMatches = false;
    // The rows are every container of m_backup in the fonts view, sorted.
    bool m_rowsAreAll = false;
    // The rows were picked by a search text.
    bool m_rowsFiltered = false;
    // Every container of m_backup as sorted before a search narrowed them, for the keystroke
    // that clears the search; empty when the rows or their order changed since.
    QList<FontBaseContainerPtr> m_allRowsSorted;
    QString m_allRowsSelector;
    bool m_allRowsDescending = false;
    // What the family rows of every face of the source were made for: another sort, another
    // title or hidden damaged faces make other rows.
    struct FamilyRowsKey {
        const void *source = nullptr;
        const void *containers = nullptr;
        qsizetype size = 0;
        QString selector;
        bool descending = false;
        bool withoutBroken = false;
        bool countInTitle = false;
        bool operator==(const FamilyRowsKey &) const = default;
    };
    // The rows are the family rows of every face of m_backup, made for m_familyRowsKey.
    bool m_rowsAreAllFamilies = false;
    FamilyRowsKey m_familyRowsKey;
    // Those rows kept while the families are not grouped, for the toggle back.
    QList<FontBaseContainerPtr> m_familyRowsKept;
    FamilyRowsKey m_familyRowsKeptKey;
    // The contents generation the rows were made or taken again under.
    quint64 m_familyRowsBuiltGeneration = 0;
    void dropKeptFamilyRows();
    // The case-folded texts the search looks at, for every container of m_backup and every
    // face of it, made on the first search after the rows were given and reused by every
    // keystroke after it.
    using FoldedUnits = HugePageBuffer<char16_t>;
    struct SearchTexts {
        bool valid = false;
        QString selector;
        // All texts back to back: container i's own text is number first[i], its faces
        // (in fonts() order) follow up to first[i + 1]; text t is units[offsets[t] ..
        // offsets[t + 1]). A container's own text that repeats one of its faces' is empty:
        // only whether any of a container's texts matches is asked of it.
        FoldedUnits units;
        std::vector<quint32> offsets;
        std::vector<qsizetype> first;

        QStringView text(qsizetype number) const
        {
            const quint32 begin = offsets[size_t(number)];
            return QStringView(units.data() + begin, qsizetype(offsets[size_t(number) + 1] - begin));
        }
    };
    SearchTexts m_searchTexts;
    const SearchTexts &searchTexts();
    static void foldSearchTexts(SearchTexts &texts, const FontContainerList &containers, const QString &selector);
    // The texts of every row folded on a worker once the rows are given, so that the first
    // keystroke finds them made; null when none are being made.
    struct PendingSearchTexts;
    std::shared_ptr<PendingSearchTexts> m_pendingTexts;
    void prepareSearchTextsBeside();
    // The texts being folded beside are those of the rows given now.
    bool pendingTextsAreCurrent() const;
    void removeFromSearchTexts(const std::vector<bool> &removed);
    // The family of every face of m_backup as a number (0: none), in the order of the search
    // texts, numbered on a count of every row so that the counts of search results only mark
    // numbers.
    struct FaceFamilies {
        bool valid = false;
        std::vector<quint32> numbers;
        std::vector<quint32> first; // container i's faces: numbers[first[i] .. first[i + 1])
        quint32 count = 0;
        std::vector<quint32> marks;
        quint32 generation = 0;
    };
    FaceFamilies m_faceFamilies;
    // A top-level row's byte of m_rowFlags.
    static constexpr quint8 kRowFlagsKnown = 1;
    static constexpr quint8 kRowSwitchable = 2;
    static constexpr quint8 kRowWithoutChildren = 4;
    // What flags() reads of each top-level row, a byte a row beside m_rows: a long list's
    // layout asks every row, whose objects lie all over the heap. Made after a reset when
    // first asked, and kept with m_allRowsSorted for the key that clears a search and with the
    // rows of a source left.
    struct RowFlagBytes {
        std::vector<quint8> bytes;
        quint64 resetStamp = 0; // the reset of the rows they were made for
        quint64 epoch = 0;      // m_rowFlagEpoch when made
        bool hideBroken = false;
    };
    // A tally of rows, with the reset its rows came from.
    struct RowsTally {
        SelectionTally tally;
        quint64 resetStamp = 0;
        bool hideBroken = false;
    };
    // A selection as the rows held it: their runs, or the list of indexes.
    struct KeptSelection {
        bool inRuns = false;
        std::vector<SelectedRun> topRuns, faceRuns;
        QModelIndexList rows;
    };
    // The selection of the kept rows brought back, for the same rows in the same order.
    std::optional<KeptSelection> m_keptSelectionBack;
    // Selects the rows again, and opens the rows of its faces, as finding it again would.
    void bringSelectionBack(KeptSelection kept);
    // The whole of a large source, sorted, kept while another source is shown, so that going
    // back shows it without sorting its rows or numbering its families again. Used only while
    // the source gives the same containers in the same order and nothing its order depends on
    // changed.
    struct ParkedRows {
        std::weak_ptr<SourceItem> source;
        FontContainerList given;
        QList<FontBaseContainerPtr> rows;
        QString selector;
        bool descending = false;
        bool withoutBroken = false;
        FaceFamilies families;
        std::optional<SourceCounts> counts;
        std::shared_ptr<RowsTally> tally;
        RowFlagBytes flags;
        // The folded texts of its first keystroke, made or being made.
        SearchTexts texts;
        std::shared_ptr<PendingSearchTexts> pendingTexts;
        // Each row was selected, and no face beside: the source's remembered objects then,
        // which are that selection's unless it was left to write (rememberDeferred), and
        // what its files allowed, when known, with the activation epoch of that answer.
        bool wholeSelected = false;
        bool rememberDeferred = false;
        QVariantList remembered;
        std::optional<WholeListFiles> files;
        quint64 filesEpoch = 0;
        // Any other selection, as the rows held it; good while the source remembers what it
        // did then.
        std::optional<KeptSelection> selection;
    };
    // Rows brought back to a source that remembers what it did when they were kept: every row
    // is selected again at once, not found object by object.
    struct WholeSelectionBack {
        // The source remembers that whole selection already.
        bool written = false;
        // What its files allow, still so.
        std::optional<WholeListFiles> files;
    };
    std::optional<WholeSelectionBack> m_wholeSelectionBack;
    // What a selection of each of these file rows leaves its source to remember.
    static QVariantList rememberedForEveryRow(const QList<FontBaseContainerPtr> &rows);
    // Each row selected and no face beside, the rows being the source's files.
    bool everyRowAloneIsSelected() const;
    std::optional<ParkedRows> m_parked;
    // The containers as the source gave them, before the broken ones were left out.
    FontContainerList m_given;
    std::optional<SourceCounts> m_sourceCounts;
    void dropParkedRows();
    static bool sortsByActivation(const QString &selector);
    // The library's list is made anew each time it is asked for: the same containers in the
    // same order are the same list.
    static bool sameContainers(const FontContainerList &a, const FontContainerList &b);
    // Numbers the families of the containers' faces (0 for a face without a family name).
    static void numberFaceFamilies(const FontContainerList &containers, FaceFamilies &families);
    // Counts the families of the rows by number where the fonts view allows it.
    std::optional<quint64> familiesByNumber();

    bool m_hideBroken = false;
    // Made from m_topRuns and m_faceRuns when first read while m_selectionInRuns.
    mutable QModelIndexList m_selection;
    // The selection as merged runs in row order: top-level rows, and faces by their row.
    std::vector<SelectedRun> m_topRuns;
    std::vector<SelectedRun> m_faceRuns;
    // The runs stand for the selection (and stay while m_selection is made from them).
    bool m_selectionInRuns = false;
    mutable bool m_selectionListed = false;
    // One more for every selection kept as runs: a walk of its faces knows it from the next.
    quint64 m_runsStamp = 0;
    // The rows' tally for the counts of a selection, made when first asked after a reset;
    // kept with the rows that are kept to be shown again (every row sorted, the family rows, a
    // source left), as their flags are.
    mutable std::shared_ptr<RowsTally> m_tally;
    std::shared_ptr<RowsTally> m_allRowsTally;
    std::shared_ptr<RowsTally> m_familyRowsTally;
    bool tallyIsCurrent() const;
    // The tally of the rows shown, made when first asked after a reset.
    const SelectionTally &rowsTally() const;
    // The rows' selection holds no row and no face (the gathered lists aside).
    bool selectionIsEmpty() const;
    // The selection as the tally reads it: each selected top-level row, and each selected face
    // whose row is not selected, in the selection's order; false when a visit stopped it.
    bool walkSelectionInTally(const std::function<bool(int)> &row, const std::function<bool(int, int)> &face) const;
    // The selection kept as runs, as the faces of the tally it stands for.
    SelectionTally::Spans selectionSpans(const SelectionTally &tally) const;
    // The tally of the rows before this reset, when it was made for them.
    std::shared_ptr<RowsTally> takeTallyOfPreviousRows();
    // A kept tally for the kept rows this reset ends with.
    void restoreTally(std::shared_ptr<RowsTally> kept);
    QSet<const FontBaseContainer *> m_expanded;
    FontList m_selectedFonts;
    FontContainerList m_selectedContainers;
    QVariantList m_selectedLibraryObjects;
    bool m_ignoreNextSelectionChange = false;
    // The selected fonts and containers were collected from the current selection and rows.
    bool m_selectionCollected = false;
    // The source remembers the current selection, whose entries are not gathered yet.
    bool m_rememberPending = false;

    // Object to row, built once per rebuild when first asked.
    mutable bool m_indexValid = false;
    mutable PointerMap<RowPosition> m_positions;
    // Grouping rows by kind and title, to match remembered rows after a rebuild.
    mutable QHash<QPair<int, QString>, int> m_groupingRowsByTitle;

    bool m_familyCountValid = false;
    // The counts of the rows the family grouping just built, taken while it had the faces at
    // hand; the next count uses them instead of walking the rows.
    struct BuiltCounts {
        quint64 fonts = 0;
        quint64 activeFonts = 0;
        quint64 containers = 0;
        quint64 suitcases = 0;
        quint64 activeContainers = 0;
        quint64 families = 0;
    };
    // Mac suitcases (resource-fork and data-fork ones): the only files the status bar calls so.
    static bool isSuitcaseFormat(int format);
    // Adds a container that is a row of its own to the counts (all but the families).
    static void countContainer(const FontContainer &container, bool withoutBroken, BuiltCounts &counts);
    std::optional<BuiltCounts> m_builtCounts;
    // The counts of every row of the source, for the key that clears a search: they hold
    // while the source's contents (activations among them) and the broken fonts' hiding stay.
    struct AllRowsCounts {
        BuiltCounts counts;
        quint64 contentsGeneration = 0;
        bool hideBroken = false;
        bool valid = false;
    };
    AllRowsCounts m_allRowsCounts;
    // The list's counts of the kept rows of a source left (m_parked), while no activation
    // changed them; handed to the search that follows their return, and to no later one.
    std::optional<BuiltCounts> m_parkedRowsCounts;
    std::optional<BuiltCounts> m_returnedRowsCounts;
    mutable RowFlagBytes m_rowFlags;
    RowFlagBytes m_allRowsFlags;
    // One more with every reset of the model, and with every activation change.
    quint64 m_resetStamp = 1;
    quint64 m_rowFlagEpoch = 0;
    bool rowFlagsHold(const RowFlagBytes &flags, quint64 resetStamp) const
    {
        return flags.resetStamp == resetStamp && flags.epoch == m_rowFlagEpoch && flags.hideBroken == m_hideBroken
               && flags.bytes.size() == size_t(m_rows.size());
    }
    // The kept flag bits of a top-level row, made when first asked. The layout of a long list
    // asks every row three times: the kept answer is read inline.
    quint8 rowFlagBits(int top) const
    {
        if (Q_LIKELY(rowFlagsHold(m_rowFlags, m_resetStamp))) {
            const quint8 known = m_rowFlags.bytes[size_t(top)];
            if (Q_LIKELY(known & kRowFlagsKnown))
                return known;
        }
        return workOutRowFlagBits(top);
    }
    quint8 workOutRowFlagBits(int top) const;
    // Inline: the layout of a long list asks it for every row, twice.
    Qt::ItemFlags flagsOf(int column, quint8 bits) const
    {
        // No cell is edited as text; the rating column takes values from its own cell.
        Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        if (column == m_ratingColumn)
            result |= Qt::ItemIsEditable;
        if (column == m_statusColumn && (bits & kRowSwitchable))
            result |= Qt::ItemIsUserCheckable;
        if (bits & kRowWithoutChildren)
            result |= Qt::ItemNeverHasChildren;
        return result;
    }
    Qt::ItemFlags workOutFlags(const QModelIndex &index) const;
    quint8 workOutRowFlags(const FontBaseContainer &row) const;
    void makeRowFlags() const;
    BuiltCounts m_familyRowsCounts; // of the family rows of every face
    // The flag bytes of m_familyRowsKept, when made for them.
    RowFlagBytes m_familyRowsFlags;
    // The counts of m_allRowsSorted when a grouping put them aside, with the contents
    // generation of that reset: the toggle back finds them unchanged.
    std::optional<BuiltCounts> m_allRowsSortedCounts;
    quint64 m_allRowsSortedGeneration = 0;
    // One more with every recount.
    quint64 m_countGeneration = 0;
    quint64 m_rowsGeneration = 0;
    // The stamp under which this list's rows keep their places in the order of titles.
    quint64 m_titleRankStamp = 0;
    bool m_reorderingRows = false;
    // New rows ask for a recount of every figure; a selection change for one of the active
    // figures only (activations may have changed them), so that selecting a whole library does
    // not count its rows again for the figures that only the rows change. Both are made when a
    // count is read, not on every click in a list of thousands of rows.
    bool m_countsStale = false;
    bool m_activeCountsStale = false;
    const LibraryController &settledCounts() const;
    bool forEachSelectedContainerIn(qsizetype begin, qsizetype end,
                                    const std::function<bool(const FontContainer &)> &visit) const;
    const LibraryController &settledActiveCounts() const;
    quint64 m_numberOfFonts = 0;
    quint64 m_numberOfFamilies = 0;
    quint64 m_numberOfContainers = 0;
    quint64 m_numberOfSuitcases = 0;
    quint64 m_numberOfActiveFonts = 0;
    quint64 m_numberOfActiveContainers = 0;
    QString m_statusText;
};
