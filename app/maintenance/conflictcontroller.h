#pragma once

#include "library/librarytypes.h"
#include "maintenance/conflictscan.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

class FontController;
class SourceItem;

// The conflicts view without its widgets: the chosen kind, the scan on a worker thread, the
// listed containers or groups, and the repairs (duplicate removal, missing-file repair,
// deleting files). Questions go through Prompt; every signal arrives on the main thread.
class ConflictController : public QObject
{
    Q_OBJECT
public:
    explicit ConflictController(FontController *engine = nullptr, QObject *parent = nullptr);
    ~ConflictController() override;

    // --- Kind, options and the scan ---
    int viewType() const { return _viewType; }
    // Empties the list (changeConflictType:); scans at once when a container waits.
    void changeConflictType(int kind);
    bool isGroupKind() const { return ConflictScan::isGroupKind(_viewType); }

    bool sameFormat = false;
    bool sameVendor = false;
    bool sameVersion = false;
    bool onlyWarningsMultipleForActivated = false;
    // "duplicateSearchMethod" 0: every criterion and equal bytes.
    static bool strictDuplicateSearch();
    static void setStrictDuplicateSearch(bool strict);

    // False when a scan already runs.
    bool startScan();
    void cancelCalculating() { _threadShoulExit = true; }
    bool isScanning() const { return _scanning; }
    // Waits for a running scan, keeping the event loop turning; tests wait on this.
    void waitForScan();
    void shouldSelectContainer(const FontContainerPtr &container) { _containerToSelect = container; }

    // --- The list ---
    const FontContainerList &containers() const { return _rootContainers; }
    const ConflictScan::GroupList &groups() const { return _rootGroups; }
    qsizetype count() const { return isGroupKind() ? _rootGroups.size() : _rootContainers.size(); }
    bool sortDescending() const { return _sortDescending; }
    void toggleSortDirection();
    void cleanForImport();

    // The containers behind the selected rows, set by the view.
    void setSelectedContainers(const FontContainerList &containers);
    const FontContainerList &selectedContainers() const { return _selectedContainers; }
    // The faces behind the selection, in order, each once.
    FontList selectedFonts() const;
    // The head of the context menu while every selected container is a system font (also with
    // none selected): "Warning: System Font" for one, else "Warning: System Fonts"; else empty.
    QString systemFontWarning() const;

    // Label colour and rating of the selection, written in one transaction before the faces
    // in memory change; false with nothing selected or when the write failed (reported).
    bool changeLabelColorForSelection(int label);
    bool setRatingForSelection(int rating);
    // Type select: the first row whose title, compared over the typed length without regard
    // to case, equals the typed text or sorts after it (before it when descending); rows
    // without a title are skipped. -1 when none.
    static int typeSelectRow(const QStringList &titles, const QString &typed, bool descending);

    // --- Duplicate removal ---
    void selectAllDuplicates(bool select);
    // Swaps the kept version in groups of two, after asking.
    bool invertDuplicateVersions();
    void setKeptContainer(const std::shared_ptr<FontConflictCollection> &group,
                          const FontContainerPtr &container);
    void toggleGroupMark(const std::shared_ptr<FontConflictCollection> &group);
    // Asks (with the exact files that would go when trashing) and starts the worker; false
    // when nothing was started.
    bool removeDuplicates(bool replaceInSets, bool moveToTrash);
    bool isRemoving() const { return _removing; }
    // Waits for a running removal, keeping the event loop turning; tests wait on this.
    void waitForRemoval();
    // The files that go with each container, as the confirmation lists them.
    static QStringList filesToRemove(const FontContainer &container);
    struct ButtonStates
    {
        bool selectAll = false, deselectAll = false, invert = false, remove = false;
    };
    const ButtonStates &duplicateButtons() const { return _buttons; }

    // --- Missing-file repair ---
    enum class RepairResult { Repaired, NoFile, DifferentFont };
    // One container moved to `newPath`: accepted only when the file holds the same
    // PostScript names; otherwise the user is warned and nothing changes.
    RepairResult repairWithFile(const FontContainerPtr &container, const QString &newPath);
    // Several containers: the first occurrence of `replace` in each path becomes `with`;
    // answers how many were repaired. Files holding other fonts are refused with one warning.
    int repairByReplacingPathComponent(const QString &replace, const QString &with);
    // The folder all the containers' folders share ("/" first for absolute paths).
    static QString sharedFolderOfContainers(const FontContainerList &containers);
    // Missing printer files put back: re-imports the one container; true when repaired.
    bool repairPrinterFiles(const FontContainerPtr &container);

    // --- Removing and deleting the selection ---
    void removeSelectedFonts();
    // Trash (or delete) the selection's files after asking; containers whose files stay
    // remain in the library and the list.
    void deleteSelectedFiles(bool immediately);
    static QString makeListingForStrings(const QStringList &strings);

signals:
    void listChanged();
    void scanStarted(int maximum);
    void scanProgress(int value);
    void scanFinished();
    void selectContainerRequested(const FontContainerPtr &container);
    void removalProgress(int value, int maximum);
    void removalFinished();

private:
    struct TrashOutcome
    {
        FontContainerList gone;   // every file moved or deleted
        FontContainerList stayed; // some file could not be; the container stays
        QStringList failures;     // "path: reason"
    };
    // Files whose identity is in `inUse` (ConflictScan::fileIdentity) stay where they are.
    TrashOutcome trashFilesOfContainers(const FontContainerList &containers, bool immediately,
                                        const QSet<QString> &inUse = {});
    void reportFailures(const QStringList &failures, bool immediately);
    void _changeConflictType();
    void finishScan();
    void sort();
    void removeContainersFromRootItem(const FontContainerList &containers);
    void updateButtonsAfterRemoval();
    // A beep while duplicates are being removed: marks and kept versions stay as they are.
    bool refuseWhileRemoving();
    void joinWorker();

    FontController &_engine;
    int _viewType = ConflictScan::Duplicates;
    FontContainerList _rootContainers;
    ConflictScan::GroupList _rootGroups;
    FontContainerList _selectedContainers;
    FontContainerPtr _containerToSelect;
    bool _sortDescending = false;
    std::atomic_bool _threadShoulExit{false};
    std::atomic_bool _scanning{false};
    std::atomic_bool _removing{false};
    std::atomic_int _progress{0};
    ButtonStates _buttons;
    std::thread _worker;
    // What the worker found, handed over on the main thread.
    FontContainerList _foundContainers;
    ConflictScan::GroupList _foundGroups;
};
