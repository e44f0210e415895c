#pragma once

#include "library/activationtypes.h"
#include "library/compactpath.h"
#include "library/compacttext.h"
#include "library/fontbasecontainer.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <mutex>
#include <optional>

namespace RowValues { class TextPool; }
class PureContainer;
class VLWrapper;
class EngineAccess;
class SpecialSet;
class FontConflictCollection;
class StatementBatch;
class LabelColor;

// One font file or one multi-file unit (a Mac PostScript suitcase with its outline files, a
// PFB with its PFM) with its faces. Library containers have a row in table containers of the
// library database, server containers one in their server's cache database; temporary ones
// (uploads) have none.
class FontContainer final : public FontBaseContainer
{
public:
    // Rows of the containers query with fewer columns are skipped.
    static constexpr int kMinimumColumnCount = 41;
    // Formats this release reads; rows of newer ones stay in the database untouched.
    static constexpr int kHighestKnownFormat = 12;

    FontContainer() { initVariables(); }
    ~FontContainer() override;

    // --- Construction ---
    // From one row of "SELECT * FROM containers" (column texts in table order, UTF-8 or null).
    // Texts repeated across rows are shared through the pool when one is given; a pool that
    // names its database leaves the licence there.
    static FontContainerPtr containerFromPlainArray(const char *const *values, int count,
                                                    RowValues::TextPool *pool = nullptr);
    // From a parse record: a library import (row inserted, faces registered).
    static FontContainerPtr containerWithPureContainer(PureContainer &pure, bool isActive,
                                                       bool temporary);
    // A temporary server container for an upload: no row, nothing registered.
    static FontContainerPtr containerWithPureContainer(PureContainer &pure,
                                                       quint64 fakedContainerID,
                                                       const QString &serverDatabaseIdentifier);
    // A downloaded server file whose container was not known yet.
    static FontContainerPtr containerWithPureServerContainer(
        PureContainer &pure, const QString &databaseIdentifier, quint64 containerID,
        const VLWrapper *licenseInfo, ServerContainerBatch *serverContainersForSQL);
    // A server container known only from the server's container record.
    static FontContainerPtr emptyServerContainerWithContainerWrapper(
        const VLWrapper &wrapper, int format, SpecialSet *serverItem,
        const QString &databaseIdentifier, ServerContainerBatch *serverContainersForSQL);
    // Refreshes a server container from its downloaded, parsed file; writes no SQL.
    void updateWithPureServerContainer(PureContainer &pure, const VLWrapper *licenseInfo,
                                       ServerContainerBatch *serverContainersForSQL);

    void initVariables();
    // Completes a container once its faces exist; registers them with the engine (the shared
    // one when none is given) unless temporary.
    void _finishWithFonts(FontList fonts, bool isOnServer, bool temporary,
                          EngineAccess *engine = nullptr);
    static QString nameForFormat(int format);
    // The file a server container's file lies at (the file name enters as one component).
    static QString serverFilePath(const QString &databaseIdentifier, quint64 containerID,
                                  const QString &fileName);
    static QString safeFileNameComponent(const QString &fileName);

    // --- Derived from the faces ---
    void _refreshRating();
    void _refreshLabelColorID();

    // --- LibraryObject and the row operations a container answers itself ---
    int type() const override { return FontObjectTypeContainer; }
    int stateForContainerActivity() const override;
    bool canActivateOrDeactivateContainedFonts(bool checkFiles = true) const override;
    bool isSystemFont() const override { return _isSystemFont; }
    qint64 rating() const override { return _rating; }
    void setRating(qint64 rating, QString *appendToQuery = nullptr) override;
    int labelColorID() const override { return _labelColorID; }
    QString labelColorAsString() const override;
    qint64 activationCount() const override;
    qint64 lastActivated() const override;
    qint64 importDate() const override { return qint64(_importDate); }
    bool isOnServer() const override { return _isOnServer; }
    bool isNimbrel() const override { return _isNimbrel; }
    bool isItemExpandable() const override { return _count > 1; }
    QString main() const override { return _title; }
    quint64 containerID() const override { return _containerID; }
    QString image() const override;
    QString sortableValueForColumnIdentifier(const QString &identifier) const override;
    // Titles by compareNumerically, equal titles: the higher id first; only the same
    // container compares equal.
    int compare(const FontBaseContainer &other) const override;
    bool isEqual(const FontBaseContainer &other) const override { return &other == this; }
    void setComment(const QString &comment, QString *appendToQuery = nullptr);

    // --- Fields ---
    QString comment() const { return _comment; }
    // A copy under the lock: the import worker may move the container meanwhile.
    QString path() const
    {
        std::lock_guard guard(pathLock());
        return _path.toString();
    }
    // The path's handles, which key the engine's index of containers by path.
    CompactPath _compactPath() const
    {
        std::lock_guard guard(pathLock());
        return _path;
    }
    const QString &mainFilename() const { return _mainFilename; }
    const QString &style() const { return _style; }
    const QString &psName() const { return _psName; }
    const QString &family() const { return _family; }
    QString uniqueName() const { return _uniqueName; }
    bool isActive() const { return _isActive; }
    // One more whenever a file's activity changed: what a list kept of files' states is
    // stale when made before.
    static quint64 stateStamp();

    // Scratch marks of the lists' counts on the main thread: a container whose mark equals a
    // count's generation was counted already, so distinct containers are counted without a set.
    struct CountMarks
    {
        quint32 seen = 0;
        quint32 active = 0;
        // The same for the list's selected containers.
        quint32 selected = 0;
    };
    CountMarks &_countMarks() const { return _marks; }
    void _setIsActive(bool active) { setActiveFlag(active); }
    bool isActivePermanently() const { return _isActive && _isActivePermanently; }
    void _setIsActivePermanently(bool value) { _isActivePermanently = value; }
    bool _isBrokenValue() const { return _isBroken; }
    // Why the reader found the file broken (a BrokenReason); 0 when it is not.
    quint8 brokenReason() const { return _brokenReason; }
    bool isInSystemFolder() const { return _isInSystemFolder; }
    // Asks early for the flags a menu's check of the selection reads: whether the file is
    // active, in a system folder or on a server.
    void prefetchActivityFlags() const
    {
        __builtin_prefetch(&_isActive);
        __builtin_prefetch(&_isOnServer);
    }
    bool isSerializedByVL() const { return false; }
    bool infoIsFromServerAndNotFromImport() const { return _infoIsFromServerAndNotFromImport; }
    bool hasSupportedLanguageInfoAndOpentypeFeatures() const
    {
        return _hasSupportedLanguageInfoAndOpentypeFeatures;
    }
    // A stored row that claims languages its faces never got (imports of earlier releases):
    // analysed again in this run.
    void _forgetSupportedLanguageInfo() { _hasSupportedLanguageInfoAndOpentypeFeatures = false; }
    bool isMultifile() const { return _isMultifile; }
    bool isActivatedLocal() const { return _isActivatedLocal; }
    qint64 _embeddingRights() const { return m_embeddingRights; }
    quint64 availableLicenses() const { return _availableLicenses; }
    quint32 vendorID() const { return _vendorID; }
    const QString &vendorName() const { return _vendorName; }
    QString copyright() const { return _copyright; }
    QString version() const { return _version; }
    QString trademark() const { return _trademark; }
    QString description_() const { return _description; }
    QString manufacturer() const { return _manufacturer; }
    QString vendorURL() const { return _vendorURL; }
    QString designer() const { return _designer; }
    QString designerURL() const { return _designerURL; }
    // Read from the library database for rows loaded from it (see StoredTexts).
    QString license() const;
    QString licenseURL() const { return _licenseURL; }
    QString windowsFamily() const { return _windowsFamily; }
    QString databaseIdentifier() const { return _databaseIdentifier; }
    void _setDatabaseIdentifier(const QString &identifier) { _databaseIdentifier = identifier; }
    SpecialSet *serverItem() const { return _serverItem; }
    void _setServerItem(SpecialSet *item) { _serverItem = item; }
    FontConflictCollection *duplicateGroup() const { return _duplicateGroup; }
    void _setDuplicateGroup(FontConflictCollection *group) { _duplicateGroup = group; }
    // The short date text of the import date ("Never" for 0), made when asked.
    QString importDateAsString() const;
    int licenseCount() const { return _licenseCount; }
    QString licenseName() const { return _licenseName; }
    QString licenseLocation() const { return _licenseLocation; }
    QString licenseComment() const { return _licenseComment; }
    QString licenseCustom(int index) const { return _licenseCustom[index]; }
    bool isNimbrelAvailable() const { return _isNimbrelAvailable; }
    bool isAutoDownloading() const { return _isAutoDownloading; }
    bool canOnlyPreviewButNotDownload() const { return _canOnlyPreviewButNotDownload; }
    void _setCanOnlyPreviewButNotDownload(bool value)
    {
        _canOnlyPreviewButNotDownload = value;
        _switchable = Switchable::AskTheFaces;
    }
    bool isWebFont() const { return _format >= kFormatWOFF && _format <= kFormatSVG; }
    QString formatName() const { return nameForFormat(_format); }
    // A server container whose file has not been read yet.
    bool isNotDownloadedFromServer() const;
    // The first face with that PostScript name.
    FontPtr fontWithPsName(const QString &psName) const;
    QStringList psNames() const;

    // --- Files and paths (fontcontainer_files.cpp) ---
    FontContainerPtr container();
    QString fileName() const { return _mainFilename; }
    QString winPostscript_pfmPath() const;
    QStringList paths() const;
    // The main file and the files of the faces that are not broken: what "Show in File
    // Manager" shows of the container.
    QStringList pathsForWorkingFonts() const;
    QStringList fileNames() const;
    QStringList fileNamesForWorkingFonts() const;
    // Every existing file that travels with the container: its files and their companion
    // and sidecar files (metrics, outline files, AppleDouble forks), main file first.
    QStringList allFilePaths() const;
    QStringList fileNamesToRemove() const;
    static QString fileNameForPSName(const QString &psName);
    FontPtr fontWithFullName(const QString &fullName) const;
    bool isBytewiseEqualToFontAtPath(const QString &otherPath) const;
    void updatePathTo(const QString &newPath);
    bool fixPathUsingAliasIfNeeded();
    bool isBroken();
    // --- User data (fontcontainer_files.cpp) ---
    quint64 truncatedImportDate() const { return (_importDate / 86400) * 86400; }
    void _refreshImportDate();
    QString ratingAsString() const { return QString::number(_rating); }
    QString licenseCustomN(int index) const
    {
        return index >= 1 && index <= 5 ? _licenseCustom[index - 1].toString() : QString();
    }
    QString nimbrelContetnId();
    // The tag texts of the only face; empty for several faces.
    QString taggingUsagesAsString() const;
    QString taggingThemesAsString() const;
    QString taggingCategoriesAsString() const;
    // --- Licence and language data, presentation, search metadata (fontcontainer_facedata.cpp)
    void _updateLicenseInfo(const VLWrapper *wrapper, bool onlyContainedValues, QString *toQuery);
    void _updateSupportedLanguageIdsAndOpentypeFeaturesToQuery(StatementBatch *query);
    QString formatNameShort() const;
    static QString formatNameShortFor(int format);
    // Every short format name there is, for a column wide enough to show any of them.
    static QStringList formatNamesShort();
    QString formatNameExtremeShort() const;
    QString imageWithoutBrokenFonts(bool withoutBrokenFonts) const;
    QString brokenDescription() const;
    QString embeddingRights() const;
    QString infoPath() const;
    QString fullInfo() const;
    int compareUsingPath(const FontContainer &other) const;
    int conflictsCompareUsingPath(const FontContainer &other) const;
    QString description() const;
    // The container's search metadata file ("<id>.tpxfont" in the engine's metadata folder).
    void _createSpotlightFile(const QString &metadataFolder = QString()) const;
    QVariantMap spotlightDictionary() const;

    // --- Activation (fontcontainer_activation.cpp) ---
    int numberOfActiveFonts() const;
    bool canDeactivateNonSystemFont() const;
    // The model steps: refuse (false) or set the flags and fill the engine's collections.
    // The last two collections of the activation belong to the face's step.
    bool activatePermanently(bool permanently, FontContainerSet &containers,
                             FontPtrSet &changedFonts, FontDescriptorList &descriptorsToEnable,
                             FontDescriptorList &descriptorsToDisable,
                             const FontPtrSet &fontsAlsoGettingActivated);
    bool deactivateByAddingToSet(FontContainerSet &containers, FontPtrSet &changedFonts,
                                 FontDescriptorList &descriptorsToDisable);
    void ___setIsActive(bool active, bool permanently);
    void ___increaseActivationCountAndSetLastActivationDate(quint64 date);
    // The container's row and its faces' (their enabled state) as it is now.
    void _appendStateUpdateToRows(ActivationStateRows &rows) const;
    bool needsAscenderAndDescenderUpdate() const;
    // Font data of the formats that cannot be registered as files (sfnt data), else empty.
    QByteArray _fontDataToCreateCGFont() const;
    // Registers the file for this process only (previews); once.
    void _activateLocalWithURL(const QString &path = QString());
    void _resetTriedToGenerateCTFontsForFonts();
    // Gives every face its platform font, once.
    void _generateCTFontsForFonts();

    // --- User data and server state (fontcontainer_activation.cpp) ---
    void setLabelColorID(int labelColorID, QString *appendToQuery = nullptr);
    LabelColor labelColor() const;
    qint64 truncatedLastActivated() const;
    QString lastActivatedAsString() const;
    QString activationCountAsString() const;
    bool isNotDownloadedFromServerAndCanNotDownload() const;
    bool isDownloadedFromServer() const;
    bool isNonRemovableNimbrel() const { return _isNimbrel && _isNimbrelAvailable; }
    void _setIsAutoDownloading(bool value) { _isAutoDownloading = value; }
    QString licenseCountString() const { return QString::number(_licenseCount); }
    QString _allClassificationDescription() const { return QString(); }
    QString serialization() const { return QString(); }

private:
    static FontContainerPtr initWithPureContainer(PureContainer &pure, bool isActive,
                                                  const QString *databaseIdentifier,
                                                  quint64 containerID,
                                                  const VLWrapper *licenseInfo,
                                                  ServerContainerBatch *serverContainersForSQL,
                                                  bool temporary);
    void readLicenseRecord(const VLWrapper *licenseInfo, bool withComment);
    void insertLibraryRow();
    void _setPath(const QString &path);
    // Locks shared by many containers (chosen by address), instead of two mutexes in every
    // one of a library's containers: both are held only briefly and never two at once.
    std::mutex &pathLock() const;
    std::mutex &platformFontsLock() const;

    // canActivateOrDeactivateContainedFonts(false) worked out.
    bool switchableWithoutFiles() const;

    quint64 _containerID = 0;
    mutable CountMarks _marks;
    CompactPath _path; // written only through _setPath (and while the container is made)
    QString _mainFilename;
    QString _style;
    QString _psName;
    QString _family;
    bool _triedToGenerateCTFontsForFonts = false;
    qint64 _rating = 0;
    // Written by the activation worker, read from every thread.
    std::atomic<bool> _isActive{false};
    void setActiveFlag(bool active);
    std::atomic<bool> _isActivePermanently{false};
    bool _isBroken = false;
    quint8 _brokenReason = 0;
    bool _isSystemFont = false;
    bool _isInSystemFolder = false;
    bool _infoIsFromServerAndNotFromImport = false;
    bool _hasSupportedLanguageInfoAndOpentypeFeatures = false;
    bool _isOnServer = false;
    bool _isMultifile = false;
    bool _isActivatedLocal = false;
    // Where the licence is read from when it was left in the database (0: _license).
    quint8 _licenseSource = 0;
    int _labelColorID = 0;
    qint64 m_embeddingRights = 0;
    mutable std::atomic<qint64> _activationCount{0}; // a zero count of an active container reads as 1
    std::atomic<quint64> _lastActivated{0};
    quint64 _importDate = 0;
    quint64 _availableLicenses = 0;
    quint32 _vendorID = 0;
    QString _vendorName;
    CompactText _copyright;
    CompactText _version;
    CompactText _trademark;
    CompactText _description;
    CompactText _manufacturer;
    CompactText _vendorURL;
    CompactText _designer;
    CompactText _designerURL;
    CompactText _license;
    CompactText _licenseURL;
    CompactText _windowsFamily;
    CompactText _uniqueName;
    // Mostly empty, and read only where shown or written: a handle each, not a QString.
    CompactText _comment;
    CompactText _databaseIdentifier; // of a server's container
    CompactText _nimbrelContetnId;
    FontConflictCollection *_duplicateGroup = nullptr;
    SpecialSet *_serverItem = nullptr;
    int _licenseCount = 0;
    CompactText _licenseName;
    CompactText _licenseLocation;
    CompactText _licenseComment;
    CompactText _licenseCustom[5];
    bool _isNimbrelAvailable = false;
    bool _isAutoDownloading = false;
    bool _canOnlyPreviewButNotDownload = false;

    friend class Font;
    friend class FontController;
};
