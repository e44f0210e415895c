#pragma once

#include "library/librarytypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <unordered_set>

class Font;
class FontContainer;
class LibraryObject;

// What a font descriptor says of the font it names.
struct FontDescriptor
{
    QString name;   // PostScript name
    QString family;
    QString face;   // style
    bool operator==(const FontDescriptor &) const = default;
};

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
class FontController
{
public:
    static FontController &sharedController();

    // An engine of its own (a fresh engine for reloading, benchmarks). The shared one is
    // made by sharedController().
    FontController();
    ~FontController();
    FontController(const FontController &) = delete;
    FontController &operator=(const FontController &) = delete;

    // --- Upkeep ---
    // Both lists in ascending containerID order; faces are joined to their containers in
    // one merging pass.
    void _addInitialFonts(FontList fonts, const FontContainerList &containers);
    void _addContainerToGlobalVariables(const FontContainerPtr &container);
    void addFont(const FontPtr &font);
    void _changeContainer(const FontContainerPtr &container, const QString &oldPath,
                          const QString &newPath);
    void _removeContainersAndFontsFromGlobalVarialbes(const FontContainerList &containers);
    // Moves the containers into the set of that type, out of the other two; 0 takes them out
    // of all three.
    void _moveContainersToActivationSet(const FontContainerList &containers, int setType);
    void _addContainersToLastImported(const FontContainerList &containers);
    void _clearLastImported();

    // --- Lookups ---
    FontContainerPtr containerForPath(const QString &path) const;
    FontContainerList containersWithPaths(const QStringList &paths) const;
    FontContainerPtr containerWithContainerID(quint64 containerID) const;
    FontContainerList containersWithMainFilename(const QString &fileName) const;
    FontList fontsWithPsName(const QString &psName) const;
    FontPtr fontWithPsName(const QString &psName) const;
    FontList fontsWithFullName(const QString &fullName) const;
    FontList fontsWithFamily(const QString &family) const;
    FontContainerPtr containerWithFontDescriptor(const FontDescriptor &descriptor) const;
    bool fontsContainFont(const FontPtr &font) const;
    // Whether another registered Mac PostScript face uses the same outline file.
    bool fileIsInUseWithOtherFontThan(const Font &font) const;
    bool fileIsInUseWithOtherFontThan(const FontContainer &container) const;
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
    FontList allFonts() const;
    FontContainerList allContainers() const;
    FontContainerList containers() const;
    qsizetype numberOfFonts() const;
    qsizetype numberOfContainers() const;
    FontList serverFonts() const;
    FontContainerList systemFonts() const;
    FontContainerList lastImportedFonts() const;
    FontContainerList nimbrelContainers() const;
    FontContainerList containersActivatedPermanently() const;
    FontContainerList containersActivatedTillLogOut() const;
    FontContainerList containersActivatedTillQuit() const;
    bool isActivatingOrDeactivatingFonts() const { return _isActivatingOrDeactivatingFonts; }
    void _setIsActivatingOrDeactivatingFonts(bool value) { _isActivatingOrDeactivatingFonts = value; }
    const QString &metadataCacheFolder() const { return _metadataCacheFolder; }

    // --- Folders, volumes and vendors ---
    const QStringList &systemFolders() const { return _systemFolders; }
    const QStringList &systemFolderNames() const { return _systemFolderNames; }
    bool _pathIsInSystemFolder(const QString &path) const;
    // Whether a file at the path belongs to the operating system (package-managed fonts).
    static bool pathIsSystemFont(const QString &path);
    void refreshMountedVolumes();
    bool pathIsOnValidVolume(const QString &path) const;
    bool pathsAreOnValidVolume(const QStringList &paths) const;
    QSet<QString> validVolumes() const;
    QString _vendorNameForID(quint32 vendorID) const;
    void _setVendorInfos(const QHash<quint32, QString> &vendorInfos);

    // --- Host requests and application launches (fontcontroller_hostrequests.cpp,
    // fontcontroller_applaunch.cpp) ---
    // The reply text of a host request; null when the request has none.
    QString handleRequestFromPlugin(const QString &request);
    static QString _containerIdForFont(const Font &font);
    // Tells the host named by "targetApp" and "targetClass" that its activation ended.
    void _stopBlockingPlugin(const QVariantMap &pluginInfo);
    // A program started or ended: its program file and its desktop-entry id (may be empty).
    void applicationWillLaunch(const QString &path, const QString &desktopId);
    void applicationDidTerminate(const QString &path, const QString &desktopId);

private:
    using ContainerSet = std::unordered_set<FontContainerPtr>;
    static FontContainerList listOf(const ContainerSet &set);
    void registerFontLocked(const FontPtr &font);
    void unregisterFontLocked(const FontPtr &font);
    bool isActiveWorkingFace(const Font &font) const;

    mutable std::mutex _containersLock;
    QHash<QString, FontContainerPtr> _containers;
    mutable std::mutex _containersForIDsLock;
    QHash<quint64, FontContainerPtr> _containersForIDs;
    mutable std::mutex _containersForFilenamesLock;
    QHash<QString, FontContainerList> _containersForFilenames;

    // Guards _fonts, _fontsForPsName and _macPostScriptFacesForPath.
    mutable std::mutex _fontsLock;
    std::unordered_set<FontPtr> _fonts;
    QHash<QString, FontList> _fontsForPsName;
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

    mutable std::mutex _vendorInfosLock;
    QHash<quint32, QString> _vendorInfos;
    mutable std::mutex _validVolumesLock;
    QSet<QString> _validVolumes;
    QStringList _systemFolders;
    QStringList _systemFolderNames;
    QString _activationFolder;
    QString _metadataCacheFolder;
    bool _isActivatingOrDeactivatingFonts = false;

public:
    // State of the import and reconciliation; created here, owned by those operations.
    std::mutex _activationAlertLock;
    std::mutex _importAlertLock;
    bool _loadingThreadShouldStop = false;
    bool _setActivationFlagState = true;
    bool _ignoreActivationAlertDuringImport = false;
    QSet<QString> _pathsOfNonImportedActiveFonts;
};
