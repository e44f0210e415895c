#pragma once

#include "activation/enginetables.h"
#include "activation/facenameindex.h"
#include "library/compactpath.h"
#include "library/activationtypes.h"
#include "library/engineaccess.h"
#include "library/librarytypes.h"

#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

class Font;
class FontContainer;
class LibraryObject;
class PureContainer;
class FontImportReportInfo;
class ImportUpdateTarget;
class SourceItem;
class SpecialSet;
class FontFolderWatcher;

struct ActivationRequest;

// One object of an activation request: a container or a single face (exactly one set).
struct ActivationObject
{
    ActivationObject(FontContainerPtr c) : container(std::move(c)) {}
    ActivationObject(FontPtr f) : font(std::move(f)) {}
    FontContainerPtr container;
    FontPtr font;
    bool operator==(const ActivationObject &) const = default;
};
using ActivationObjectList = QList<ActivationObject>;

// Sets of locally activated containers, by activationSetType.
enum ActivationSetType : int {
    ActivationSetPermanent = 60,
    ActivationSetTillLogOut = 61,
    ActivationSetTillQuit = 62,
};

// The library engine: every container and face of the local library in memory, indexed by
// path, id, main file name and PostScript name, with the activation sets, the system font
// folders, the valid volumes and the vendor names.
//
// Every table has its own lock and no operation holds two table locks at once (removal
// holds the faces' lock while it walks faces). The library database lock is always taken
// before any of these, never after: nothing here calls the database while it holds a lock.
class FontController final : public EngineAccess
{
public:
    // A font an activation request left inactive, and why, in the user's words.
    struct NotActivated
    {
        QString name;
        QString reason;
    };
    static FontController &sharedController();
    // Drops the shared one; the next call makes a fresh one (each test case starts anew).
    static void resetShared();

    // An engine of its own (a fresh engine for reloading, benchmarks). The shared one is
    // made by sharedController().
    FontController();
    ~FontController();
    FontController(const FontController &) = delete;
    FontController &operator=(const FontController &) = delete;

    // --- Upkeep ---
    // Both lists in ascending containerID order; faces are joined to their containers in
    // one merging pass.
    void _addInitialFonts(FontList fonts, const FontContainerList &containers) override;
    void _addContainerToGlobalVariables(const FontContainerPtr &container);
    void addFont(const FontPtr &font) override;
    void _changeContainer(const FontContainerPtr &container, const QString &oldPath,
                          const QString &newPath) override;
    void _removeContainersAndFontsFromGlobalVarialbes(const FontContainerList &containers);
    // Moves the containers into the set of that type, out of the other two; 0 takes them out
    // of all three.
    void _moveContainersToActivationSet(const FontContainerList &containers, int setType) override;
    void _addContainersToLastImported(const FontContainerList &containers);
    void _clearLastImported();

    // --- Lookups ---
    FontContainerPtr containerForPath(const QString &path) const override;
    FontContainerPtr containerWithContainerID(quint64 containerID) const override;
    FontContainerList containersWithMainFilename(const QString &fileName) const;
    FontList fontsWithPsName(const QString &psName) const;
    FontPtr fontWithPsName(const QString &psName) const;
    FontList fontsWithFullName(const QString &fullName) const;
    FontContainerPtr containerWithFontDescriptor(const FontDescriptor &descriptor) const override;
    bool fontsContainFont(const FontPtr &font) const override;
    // Whether another registered Mac PostScript face uses the same outline file.
    bool fileIsInUseWithOtherFontThan(const Font &font) const override;
    bool fileIsInUseWithOtherFontThan(const FontContainer &container) const override;
    bool containerContainsActivePsName(const Font &font) const;
    bool containerContainsActivePsName(const FontContainer &container) const;
    QSet<QString> allActivePostScriptNames() const;
    QList<FontDescriptor> fontDescriptorsForContainers(const FontContainerList &containers) const
    {
        return fontDescriptorsForContainersOnlyActiveFonts(containers, false);
    }
    QList<FontDescriptor> fontDescriptorsForContainersOnlyActiveFonts(
        const FontContainerList &containers, bool onlyActiveFonts) const;

    // --- Lists and counts (snapshots) ---
    FontList allFonts() const override;
    FontContainerList allContainers() const;
    // The containers the predicate holds for, without a copy of the others (called under
    // the engine's lock: it must not call back into the engine).
    FontContainerList allContainersWhere(const std::function<bool(const FontContainer &)> &predicate) const override;
    FontContainerList containers() const override;
    qsizetype numberOfFonts() const;
    qsizetype numberOfContainers() const override;
    FontList serverFonts() const;
    FontContainerList systemFonts() const override;
    FontContainerList lastImportedFonts() const override;
    FontContainerList nimbrelContainers() const override;
    FontContainerList containersActivatedPermanently() const override;
    FontContainerList containersActivatedTillLogOut() const override;
    FontContainerList containersActivatedTillQuit() const override;
    // While an activation, deactivation or move is queued or runs.
    bool isActivatingOrDeactivatingFonts() const { return m_runningWorkers.load() > 0; }
    // Every activation job counts from when it is queued until it has ended.
    void workerStarted();
    void workerEnded();
    // The main window's badge over its list, from any thread.
    void announceActionStatus(qint64 count, int type);
    void endActionStatus();
    const QString &metadataCacheFolder() const override { return _metadataCacheFolder; }

    // --- Folders, volumes and vendors ---
    const QStringList &systemFolders() const override { return _systemFolders; }
    const QStringList &systemFolderNames() const override { return _systemFolderNames; }
    bool _pathIsInSystemFolder(const QString &path) const override;
    // Whether a file at the path belongs to the operating system (package-managed fonts).
    void refreshMountedVolumes();
    bool pathIsOnValidVolume(const QString &path) const override;
    bool pathsAreOnValidVolume(const QStringList &paths) const;
    QString _vendorNameForID(quint32 vendorID) const override;

    // --- Registration and activation sets (fontcontroller_activation.cpp) ---
    // Registers files in one scope; the paths of files that failed join failedPaths.
    QString samePsNameReason(const ActivationObject &object) const;
    QString refusalReason(const ActivationObject &object) const;
    void reportNotActivated(const QList<NotActivated> &notActivated);
    void _activateURLs(const QStringList &paths, FontManagerScope scope,
                       QSet<QString> &failedPaths);
    // Finishes an activation after the model steps: registers the semi-activated containers,
    // records the outcome on each, files them in an activation set (60, 61, 62; 0 chooses by
    // the preferences), enables and disables the descriptors and writes the new state.
    void _activateSemiactivatedContainers(const FontContainerSet &containers,
                                          const FontPtrSet &changedFonts,
                                          FontDescriptorList descriptorsToEnable,
                                          const FontDescriptorList &descriptorsToDisable,
                                          bool fromPlugin = false, bool fromSystemRequest = false,
                                          bool fromApplicationSet = false,
                                          int activationSetType = 0);
    void _deactivateSemideactivatedContainers(const FontContainerSet &containers,
                                              const FontPtrSet &changedFonts,
                                              const FontDescriptorList &descriptorsToDisable);
    // Unregisters files from every scope they may be in.
    static void _deactivateFontURLs(const QStringList &paths);
    // Deactivates in memory and for every program, leaving the sets and the database alone
    // (quit, removal).
    static void _deactivateContainersWithoutModifyingDatabase(const FontContainerList &containers,
                                                              bool makeServerfontsInvisible);
    void moveActivatedFontsAndContainers(const FontList &fonts,
                                         const FontContainerList &containers, int setType);
    void _generateAndExecuteUpdateQueriesForChangedContainersAndFonts(
        const FontContainerSet &containers, const FontPtrSet &fonts);
    // The containers whose activation changed since the last call, for the smart sets.
    FontContainerList takeActivationChanges();
    // --- Import, removal, reconciliation, store downloads and search metadata ---
    // What an import thread is handed.
    struct ImportArguments
    {
        QStringList folders;
        std::shared_ptr<SourceItem> fontSet;
        ImportUpdateTarget *updateTarget = nullptr;
        std::optional<FontFormatFilter> formatFilter;
        // Only for the library file of another font manager.
        int numberOfFilesToImport = 0;
        QVariantMap folderStructureWithFontPaths;
    };

    // One file: the container that now stands for it, or null.
    FontContainerPtr containerForFontAtPath(const QString &path, ImportUpdateTarget *updateTarget,
                                            const QString &destination, bool allowDoubleImport,
                                            const FontFormatFilter *formatFilter,
                                            FontImportReportInfo *importReportInfo);
    // After a failed copy or move: true to go on with the next file.
    bool shouldProceedMoveOrCopyProcessAfterError(const QString &error, bool noSuchFile) override;
    void _loadLastImportedPaths();
    FontContainerPtr reloadContainer(const FontContainerPtr &container);

    // Starts an import thread; an empty list does nothing. False when nothing was started
    // (no paths, or no thread: the user was told).
    bool loadFontsForPaths(const QStringList &paths, const std::shared_ptr<SourceItem> &fontSet,
                           ImportUpdateTarget *updateTarget, const FontFormatFilter *formatFilter,
                           bool createSetForEachFolder = false);
    void stopLoadingThread() { _loadingThreadShouldStop = true; }
    // Whether an import or removal thread still runs.
    bool isWorking() const { return _runningWorkers.load() > 0; }
    // Thread bodies; they run on the calling thread when called directly.
    void _importFontsInThreadWithArgs(const ImportArguments &args);
    void _importSubFolderStructuredFonts(const ImportArguments &args);
    // Questions of an import (asked from the import thread).
    void cheackIfUserWantsToImportFontsIntoCollection();
    bool breakBecauseFileOnRemovableMediaAndUserCanceled(QString *destination);
    bool breakBecauseFileInSuitcaseFileVaultAndUserCanceled(QString *destination);
    bool breakBecauseFileInFontAgentDirectoryAndUserCanceled(QString *destination);

    // Removal from the library (the files stay). False when nothing was started.
    bool removeContainers(const FontContainerList &containers, bool removeSystemFonts = false,
                          ImportUpdateTarget *sender = nullptr);
    void _removeContainersThread(const FontContainerList &containers, bool removeSystemFonts,
                                 ImportUpdateTarget *sender);

    // Reconciliation with the fonts fontconfig offers every program.
    void __refreshAndImportActiveFontsAndDeactivateServerFontsIfNeeded();
    void _coreTextFontsChanged(const QStringList &added, const QStringList &removed);
    // A change scan's result, on the main thread. It is dropped (false) when an activation
    // change began or ended after the scan's count was taken, or one is under way: the
    // scan may have seen a file that is no longer registered, or not yet.
    bool _applyFontFolderScan(const QStringList &added, const QStringList &removed,
                              quint64 activationChangeCountAtScan);
    // Counts the starts and ends of registration changes.
    static quint64 activationChangeCount();
    // Held over a registration change.
    struct ActivationChangeNote
    {
        ActivationChangeNote();
        ~ActivationChangeNote();
        ActivationChangeNote(const ActivationChangeNote &) = delete;
        ActivationChangeNote &operator=(const ActivationChangeNote &) = delete;
    };
    QSet<QString> _validFontPathsFromArrayReceivedByNotification(const QStringList &paths) const;
    bool hasFontsThatAreActivatedButNotImported() const;
    // Tests read what a change notice left to import with this.
    QStringList pathsOfNonImportedActiveFonts() const;
    void _importFontsThatAreActivatedButNotImported();
    // Every library file outside the system folders that is gone from its path gets the path
    // it was moved to, where one is found. Answers how many were found and how many not.
    struct Relocation
    {
        int relocated = 0;
        int missing = 0;
    };
    Relocation checkContainersForInvalidPaths(const std::function<void()> &done = {});

    // Store downloads.
    QString importZipedFontFromStore(const QString &archivePath, QString *error = nullptr);
    // The number of fonts that arrived in the library.
    int importFontsFromStoreStep2(const QString &folder);
    // Both steps on a worker of the engine, counted by isWorking() so that quitting waits for
    // it: the archive is unpacked, then imported when `import` holds (`importing` tells the
    // main thread first). `done` runs on the main thread with the folder (empty when the
    // archive was refused), the number imported, whether the import ran, and the refusal.
    struct StoreImportResult
    {
        QString folder;
        int imported = 0;
        bool importRan = false;
        QString error;
    };
    void importFromStoreInBackground(const QString &archivePath, bool import, std::function<void()> importing,
                                     std::function<void(const StoreImportResult &)> done);

    // Search metadata files.
    void reindexForSpotlight(const std::function<void()> &done = {});

    // What the engine works on that the main window owns.
    void setSourceListRoot(const std::shared_ptr<SpecialSet> &root);
    std::shared_ptr<SpecialSet> sourceListRoot() const;
    void setMainWindowController(ImportUpdateTarget *target) { _mainWindowController = target; }
    bool serverItemIsLoggedIn(const SpecialSet *item) const override;
    QString serverItemTitle(const SpecialSet *item) const override;
    ImportUpdateTarget *mainWindowController() const;

    // --- Activation and deactivation requests (fontcontroller_requests.cpp) ---
    // Each activation entry answers true when a worker was started, false when nothing was
    // to be done or the user cancelled. pluginInfo ("targetApp", "targetClass") is empty
    // unless a host waits for the request. A waiting caller keeps its event loop turning.
    bool activateContainers(const ActivationObjectList &objects, bool waitUntilDone,
                            const QVariantMap &pluginInfo, bool countWarning, bool doubleWarning,
                            bool busyState, bool fromSystemRequest, bool fromApplicationSet,
                            int activationSetType);
    // What the last finished activation request left inactive of what it asked for: fonts
    // whose PostScript name an active font has, files other programs cannot use. The notice
    // is posted from the same list; tests and the benchmark read it here.
    QList<NotActivated> lastActivationNotActivated() const;
    bool activateContainers(const ActivationObjectList &objects);
    bool activateContainers(const ActivationObjectList &objects, bool waitUntilDone);
    bool activateContainers(const ActivationObjectList &objects, bool waitUntilDone,
                            int activationSetType);
    bool activateContainers(const ActivationObjectList &objects, const QVariantMap &pluginInfo);
    bool activateContainersFromSystemRequest(const ActivationObjectList &objects,
                                             bool waitUntilDone, bool countWarning,
                                             bool doubleWarning, bool busyState,
                                             bool fromSystemRequest);
    bool activateContainersFromApplicationSet(const ActivationObjectList &objects,
                                              bool waitUntilDone, bool countWarning,
                                              bool doubleWarning, bool busyState,
                                              bool fromApplicationSet);
    void deactivateContainers(const ActivationObjectList &objects, bool waitUntilDone,
                              bool countWarning);
    void deactivateContainers(const ActivationObjectList &objects);
    void deactivateContainers(const ActivationObjectList &objects, bool waitUntilDone);
    void deactivateContainersCountWarning(const ActivationObjectList &objects, bool countWarning);

    // Releases the host that waits for a request (nothing without pluginInfo): sends 'TSBP'
    // to the host named by "targetApp" and "targetClass" and posts "StopBlockingPlugin".
    static void _stopBlockingPlugin(const QVariantMap &pluginInfo);
    // Broadcasts an activation change ("ActivationStateOfLoadedFontsChanged"), on the main
    // thread; a worker waits for it.
    static void postActivationStateChanged();
    // The duplicate-name question; true activates the object.
    bool _activateContainerAfterQueryUser(const ActivationObject &object,
                                          bool *handleNextWarningsSameWay);
    // --- Host requests and application launches (fontcontroller_hostrequests.cpp,
    // fontcontroller_applaunch.cpp) ---
    // The reply text of a host request; null when the request has none. The host's process
    // is the caller's as the bus gives it (0: unknown) when there is one, otherwise the
    // request's own.
    QString handleRequestFromPlugin(const QString &request,
                                    std::optional<qint64> callerPid = std::nullopt);
    // The main window brings itself forward and selects the faces a show request names;
    // true when it did. Until the main window installs it, show requests are not handled.
    static void setShowFontsHandler(std::function<bool(const FontList &)> handler);
    // The application shows the store's search for a host's buy request, or tells the user the
    // store is not theirs to use; true when the search started. Unset, buy requests are not
    // handled.
    static void setBuyFontHandler(std::function<bool(const QString &psName)> handler);
    static QString _containerIdForFont(const Font &font);
    // Fetches the files of these containers of the connected server with that database
    // identifier now, without a progress bar, and answers the containers whose files are here
    // afterwards. Installed by the server client at start; unset, nothing is fetched.
    using ServerDownloadHandler =
        std::function<FontContainerList(const QString &databaseIdentifier, const FontContainerList &containers)>;
    static void setServerDownloadHandler(ServerDownloadHandler handler);
    // A program started or ended: its program file and its desktop-entry id (may be empty).
    void applicationWillLaunch(const QString &path, const QString &desktopId);
    void applicationDidTerminate(const QString &path, const QString &desktopId);
    // --- The streaming application's announcements (fontcontroller_nimbrel.cpp) ---
    // True when every announced font was found among the streaming containers.
    bool nimbrelContainersWithNimbrelContetnIdsDidActivate(const QSet<QString> &contentIds,
                                                           const QSet<QString> &fontNames);
    void nimbrelContainersWithNimbrelContetnIdsDidDeactivate(const QSet<QString> &contentIds,
                                                             const QSet<QString> &fontNames);

private:
    static FontController *s_shared;
    void _activateContainersThread(const ActivationRequest &request);
    void _deactivateContainersThread(const ActivationObjectList &objects,
                                     bool switchedBusyStateOn);
    void _finishDeactivatingWithDeactivatedObjects(const ActivationObjectList &objects,
                                                   bool switchedBusyStateOn,
                                                   const FontContainerList &changed);
    std::atomic_int m_runningWorkers{0};
    class ActivationQueue;
    mutable std::mutex _activationQueueLock;
    std::shared_ptr<ActivationQueue> _activationQueue;
    void runActivationJob(std::function<void()> job);
    bool isOnActivationThread() const;

    using ContainerSet = std::unordered_set<FontContainerPtr>;
    struct ImportRun;
    class SameFontCandidates;
    FontContainerPtr containerForFontAtPath(const QString &path, ImportUpdateTarget *updateTarget,
                                            const QString &destination, bool allowDoubleImport,
                                            const FontFormatFilter *formatFilter,
                                            FontImportReportInfo *importReportInfo,
                                            SameFontCandidates &candidates,
                                            FontContainerList *pendingMetadata);
    void writePendingMetadata(ImportRun &run);
    // Size of a regular file, or -1.
    static qint64 fileSize(const QString &path);
    FontContainerPtr importOneFileIntoBatch(const QString &path, ImportRun &run);
    std::shared_ptr<SourceItem> _importFinderStructureForFiles(
        const QVariantMap &node, const std::shared_ptr<SourceItem> &parent, ImportRun &run);
    void finishImportRun(ImportRun &run);
    bool askCopyOrProceed(const QString &message, QString *destination);
    // Runs `work` on a worker of its own; false when the system gave no thread for it, which
    // the user is told under `failureTitle` (not at all when it is empty: the caller says it).
    bool startWorker(std::function<void()> work, const QString &failureTitle);
    // `read` is the file already parsed, or null to parse it here.
    FontContainerPtr addFileInPlaceAsActive(const QString &path, PureContainer *read = nullptr);

    std::atomic<int> _runningWorkers{0};
    ImportUpdateTarget *_mainWindowController = nullptr;
    mutable std::mutex _sourceListRootLock;
    std::shared_ptr<SpecialSet> _sourceListRoot;
    mutable std::mutex _pathsOfNonImportedActiveFontsLock;
    FontFolderWatcher *_fontFolderWatcher = nullptr;
    void _stopWatchingFontFolders();
    static FontContainerList listOf(const ContainerSet &set);
    // True when the face was not registered (or was registered) before.
    bool registerFontLocked(const FontPtr &font);
    bool unregisterFontLocked(const FontPtr &font);
    // Called under _fontsLock after every change of _fonts; the list given back is freed by
    // the caller once the lock is left.
    [[nodiscard]] FontList _fontsChangedLocked();
    bool isActiveWorkingFace(const Font &font) const;

    mutable std::mutex _containersLock;
    // By path: the containers' own handles key it, so the index keeps no copy of a path.
    QHash<CompactPath, FontContainerPtr> _containers;
    // The library's list as containers() last made it, kept while _containers (its members,
    // their order, their paths) and the system fonts' preference stay as they were. Guarded
    // by _containersLock.
    mutable FontContainerList _listedContainers;
    mutable bool _listedWithSystem = false;
    mutable bool _listedValid = false;
    // Called under _containersLock after every change of _containers; the list given back is
    // freed by the caller once the lock is left.
    [[nodiscard]] FontContainerList _containersChangedLocked();
    mutable std::mutex _containersForIDsLock;
    QHash<quint64, FontContainerPtr> _containersForIDs;
    mutable std::mutex _containersForFilenamesLock;
    QHash<QString, CompactList<FontContainerPtr>> _containersForFilenames;

    // Guards _fonts, _listedFonts, _fontsForPsName and _macPostScriptFacesForPath.
    mutable std::mutex _fontsLock;
    QSet<FontPtr> _fonts;
    // _fonts as allFonts() last listed it, kept while _fonts stays as it was: each new list
    // touches the count of every face.
    mutable FontList _listedFonts;
    mutable bool _listedFontsValid = false;
    FaceNameIndex _fontsForPsName;
    // Registered format-2 faces per outline file path, so that the file-sharing question
    // does not scan every face.
    QHash<QString, int> _macPostScriptFacesForPath;

    mutable std::mutex _serverFontsLock;
    std::unordered_set<FontPtr> _serverFonts;
    mutable std::mutex _systemFontsLock;
    ContainerSet _systemFonts;
    mutable std::mutex _nimbrelContainersLock;
    ContainerSet _nimbrelContainers;
    mutable std::mutex _lastImportedLock;
    ContainerSet _lastImported;
    mutable std::mutex _permanentLock;
    ContainerSet _containersActivatedPermanently;
    mutable std::mutex _tillLogOutLock;
    ContainerSet _containersActivatedTillLogOut;
    mutable std::mutex _tillQuitLock;
    ContainerSet _containersActivatedTillQuit;
    std::mutex _activationChangesLock;
    ContainerSet _activationChanges;
    void noteActivationChanges(const FontContainerSet &containers, const FontPtrSet &changedFonts);

    mutable std::mutex _vendorInfosLock;
    QHash<quint32, QString> _vendorInfos;
    mutable std::mutex _validVolumesLock;
    QSet<QString> _validVolumes;
    QStringList _systemFolders;
    QStringList _systemFolderNames;
    QString _activationFolder;
    QString _metadataCacheFolder;

public:
    // Serialises every change of activation state, from the model steps through the
    // database write. Never taken on the main thread: the activation worker holds it while
    // the main thread answers its questions.
    std::recursive_mutex _activationLock;
    // State of the import and reconciliation; created here, owned by those operations.
    std::mutex _activationAlertLock;
    mutable std::mutex _notActivatedLock;
    QList<NotActivated> _lastNotActivated;
    // Why fontconfig refused files of the running request, by path (activation worker only).
    QHash<QString, QString> _registrationFailures;
    std::mutex _importAlertLock;
    std::atomic<bool> _loadingThreadShouldStop{false};
    bool _setActivationFlagState = true;
    bool _ignoreActivationAlertDuringImport = false;
    QSet<QString> _pathsOfNonImportedActiveFonts;
};
