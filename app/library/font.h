#pragma once

#include "library/compacttext.h"

#include "library/libraryobject.h"
#include "library/activationtypes.h"
#include "library/librarytypes.h"

#include <QByteArray>
#include <QRawFont>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <atomic>
#include <mutex>
#include <optional>

namespace RowValues { class TextPool; }
class PureFont;
class VLWrapper;
class StatementBatch;
class CharacterCoverageFontInfo;
class FontFileInfoWrapper;

// One face of a container: what differs between the faces of one file. Everything that
// belongs to the file as a whole is read from the container.
class Font final : public LibraryObject, public std::enable_shared_from_this<Font>
{
public:
    // `_containerID` of a face whose row gave no id.
    static constexpr quint64 kUnknownContainerID = 0x7fffffffffffffffULL;
    // Values of a loaded row: the 20 columns of table fonts and the row id.
    static constexpr int kRowValueCount = 21;

    Font() { initVariables(); }
    ~Font() override;
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;

    // From one row of "SELECT *, ROWID FROM fonts"; null when fewer than 21 values.
    static FontPtr fontFromPlainArray(const char *const *values, int argc,
                                      RowValues::TextPool *pool = nullptr);
    // From a parsed face. Without a databaseIdentifier the face's row is inserted at once.
    static FontPtr fontWithPureFont(const PureFont &pure, const FontContainerPtr &container,
                                    const QString &databaseIdentifier);
    // From a server's face record.
    static FontPtr fontWithFontInfowrapper(const VLWrapper &wrapper,
                                           const FontContainerPtr &container);
    // Refreshes a server face from its downloaded, parsed file; writes no SQL.
    void updateWithPureServerFont(const PureFont &pure);

    void initVariables();

    // Record upkeep.
    static bool __updateInstanceVar(QString &field, const QString &newValue);
    void _refreshPath();
    void _setContainer(const FontContainerPtr &container) { _container = container; }
    void _prepareForRemove() { _container.reset(); }
    // The row condition: by row id when known, else by container id and PostScript name.
    QString SqlWhereQuery() const;

    // The user's values. With a batch the statement is appended, else run at once.
    void setComment(const QString &comment, QString *appendToQuery = nullptr);
    void setRating(qint64 rating, QString *appendToQuery = nullptr);
    void setLabelColorID(int labelColorID, QString *appendToQuery = nullptr);

    // LibraryObject.
    int type() const override { return FontObjectTypeFace; }
    int stateForContainerActivity() const override { return isActive() ? 1 : 0; }
    bool canActivateOrDeactivateContainedFonts(bool checkFiles = true) const override;
    bool isSystemFont() const override;

    // Own values.
    quint64 rowID() const { return _rowID; }
    FontContainerPtr container() const { return _container.lock(); }
    // Whether both faces belong to one container, told without locking it.
    // Scratch mark of the list's selection on the main thread: a face whose mark equals a
    // pass's generation was taken already, so a whole library is gathered without a set.
    quint32 &_selectionMark() const { return m_selectionMark; }
    // A generation no mark holds yet (main thread only; never 0). Faces and containers share
    // it, so one pass may mark both.
    static quint32 nextSelectionGeneration();
    // Asks early for what gathering a selection reads and writes of the face: its use count
    // (made by std::make_shared, the counts lie just before it), its mark and its container.
    void prefetchForSelection() const
    {
        __builtin_prefetch(reinterpret_cast<const char *>(this) - 8, 1);
        __builtin_prefetch(&_container);
    }
    bool sharesContainerWith(const Font &other) const
    {
        return !_container.owner_before(other._container) && !other._container.owner_before(_container);
    }
    QString title() const { return _fullName; }
    const QString &fullName() const { return _fullName; }
    const QString &psName() const { return _psName; }
    QStringList psNames() const { return {_psName}; }
    const QString &fileName() const { return _fileName; }
    const QString &_familyNameValue() const { return _familyName; }
    // A stored face that lost its family: earlier releases kept a family named only in the
    // Windows records for the container alone.
    void _mendFamilyName(const QString &family) { _familyName = family; }
    QString uniqueName() const { return _uniqueName; }
    CompactText _uniqueNameText() const { return _uniqueName; }
    const QString &style() const { return _style; }
    QString comment() const { return _comment; }
    qint64 rating() const { return _rating; }
    int labelColorID() const { return _labelColorID; }
    bool _isBroken() const { return m_isBroken; }
    // Why the reader found the face broken (a BrokenReason); 0 when it is not.
    quint8 brokenReason() const { return m_brokenReason; }
    bool isEnabled() const { return _isEnabled; }
    void ___setEnabled(bool enabled) { _isEnabled = enabled; }
    const QSet<int> &supportedLanguageIds() const { return _supportedLanguageIds; }
    const QSet<int> &taggingUsages() const { return _taggingUsages; }
    const QSet<int> &taggingThemes() const { return _taggingThemes; }
    const QSet<int> &taggingCategories() const { return _taggingCategories; }
    quint32 _opentypeFeatures() const { return m_opentypeFeatures; }
    quint32 _aatFeatures() const { return m_aatFeatures; }
    double _ascender() const { return m_ascender; }
    double _descender() const { return m_descender; }
    // The face's family, else its container's.
    QString family() const;
    QString containerFamily() const;
    quint64 containerID() const;
    // The container id the row named, even when the face belongs elsewhere now.
    quint64 storedContainerID() const { return _containerID; }
    QString path() const;
    // The face's own file path (multi-file containers other than format 9), else empty.
    QString ownPath() const { return _path; }
    QString main() const;

    // What makes a face look like a one-face row.
    qint64 count() const { return 1; }
    bool isItemExpandable() const { return false; }

    // From the container.
    bool isActive() const;
    bool isOnServer() const;
    bool isInSystemFolder() const;
    bool isMultifile() const;
    bool isWebFont() const;
    bool isNimbrel() const;
    int formatType() const;
    QString formatName() const;
    QString formatNameShort() const;
    QString windowsFamily() const;
    QString vendorName() const;
    QString version() const;
    QString copyright() const;
    QString trademark() const;
    QString description_() const;
    QString designer() const;
    QString manufacturer() const;
    QString importDateAsString() const;
    qint64 activationCount() const;
    qint64 lastActivated() const;
    qint64 importDate() const;
    bool canOnlyPreviewButNotDownload() const;
    bool isNotDownloadedFromServer() const;
    QString labelColorAsString() const;

    // The text a list column shows for this face (the identifiers of the grouping rows).
    QString textValueForIdentifier(const QString &identifier) const;

    // The default order of faces: working before broken, then full names (an empty one
    // last), then PostScript names; -1, 0 or 1.
    int compare(const Font &other) const;

    // The first face made with the PostScript name "LucidaGrande".
    static FontPtr systemFont();

    // --- Features, languages, comparison and presentation (font_facedata.cpp) ---
    bool hasFeature(quint16 featureType, quint16 selector) const;
    void _setSupportedLanguageIds(const QSet<int> &languageIds, quint32 opentypeFeatures,
                                  quint32 aatFeatures, StatementBatch *updateQuery);
    QString supportedLanguagesAsString() const;
    bool supportsLanguageId(int languageId) const { return _supportedLanguageIds.contains(languageId); }
    bool supportsLanguageIds(const QSet<int> &languageIds) const;
    int compareByStyle(const Font &other) const;
    int compareBestFont(const Font &other) const;
    static int valueForFormat(int format);
    QString image() const;
    QString brokenDescription() const;
    QString infoPath() const;
    QString ratingAsString() const;
    QString sortableValueForColumnIdentifier(const QString &identifier) const;
    QString description() const;
    std::shared_ptr<CharacterCoverageFontInfo> coverageInfo();
    // The glyph analysis of the face's file without map and kerning, made on first use and
    // kept; null when the face cannot be read.
    std::shared_ptr<const FontFileInfoWrapper> charactersWrapperForPrint();
    bool isResourceforkOpentypeFont();
    bool _isResourceforkOpentypeFontFromFile() const;
    // The face as one sfnt font (web previews, formats 9 and 12); empty when it cannot be had.
    // Type 1, SVG and the like go through fontforge: this may wait for it (workers only).
    QByteArray fontDataForWebPreview() const;
    // The file fontforge converts for the face's sfnt data; empty when none is needed.
    QString pathConvertedForDisplay() const;
    // Tags (font_tags.cpp): kind 0 usages, 1 themes, 2 categories.
    enum TagKind { TagUsages = 0, TagThemes = 1, TagCategories = 2 };
    QString taggingUsagesAsString() const { return tagNamesAsString(TagUsages); }
    QString taggingThemesAsString() const { return tagNamesAsString(TagThemes); }
    QString taggingCategoriesAsString() const { return tagNamesAsString(TagCategories); }
    QStringList tagNames(int kind) const;
    QString tagNamesAsString(int kind) const;
    bool isClassifiedWithNumber(int kind, int number) const;
    void setIsTagged(int kind, bool tagged, int number, QString *updateQuery);
    void setIsTagged(int kind, bool tagged, const QSet<int> &numbers, QString *updateQuery);
    void setIsTaggedWithVelmoraNumbers(int kind, const QList<int> &numbers,
                                       bool resetVelmoraTagsFirst, QString *updateQuery);
    void resetVelmoraTags(int kind, QString *updateQuery);
    void resetCustomTags(int kind, QString *updateQuery);
    void _appendTagsUpdateQuery(int kind, QString *updateQuery) const;
    QString _allClassificationDescription() const;
    bool isClassifiedWithBaseCriteria(int baseCriteria, int subCriteria,
                                      const QSet<int> &numbers) const;
    QSet<int> &tagSet(int kind);
    const QSet<int> &tagSet(int kind) const;
    // --- Activation and platform fonts (font_activation.cpp) ---
    bool isDisabled() const { return !_isEnabled; }
    int numberOfActiveFonts() const { return isActive() ? 1 : 0; }
    // The model steps: refuse (false) or change the flags and fill the engine's collections.
    bool activatePermanently(bool permanently, FontContainerSet &containers,
                             FontPtrSet &changedFonts, FontDescriptorList &descriptorsToEnable,
                             FontDescriptorList &descriptorsToDisable,
                             const FontPtrSet &fontsAlsoGettingActivated);
    bool deactivateByAddingToSet(FontContainerSet &containers, FontPtrSet &changedFonts,
                                 FontDescriptorList &descriptorsToDisable);
    bool _enableByAddingToDescriptors(FontDescriptorList &descriptorsToEnable);
    bool _disableByAddingToDescriptors(FontDescriptorList &descriptorsToDisable);
    void _appendStateUpdateToRows(ActivationStateRows &rows) const;
    // The face's platform font, made once from its file (or data) and kept until reset.
    bool _hasCTFont() const;
    void _setCTFont(const QRawFont &font);
    void _setCGFont(const QByteArray &fontData);
    bool _hasCGFont() const;
    void _resetCTFontBecauseDisabled();
    // Size 0 gives the face's own font; other sizes a copy at that pixel size.
    QRawFont generateCTFontWithSize(double size);
    bool isEqualToCTFontRef(const QRawFont &font) const;
    // Metrics per unit of point size.
    double ascenderForPointSize(double size) const { return size * m_ascender; }
    double descenderForPointSize(double size) const { return size * m_descender; }
    double lineHeightForPointSize(double size) const { return (m_ascender + m_descender) * size; }
    double fontSizeForHeight(double height, double scalingFactor);
    bool needsAscenderAndDescenderUpdate() const;
    void updateAscenderAndDescender();
    void _updateAscender(double ascender, double descender);
    // Whether the face cannot be used now.
    bool isBroken();
    // True when the face has left the library (its container is gone).
    bool checkForValidContainer();

private:
    // First: on the cache line of the use count, which the list's selection writes anyway.
    mutable quint32 m_selectionMark = 0;
    CompactText _comment; // mostly empty; in the mark's padding
    // What only faces that are analysed or given a platform font need, made on the first use
    // (from any thread): a library of 150,000 faces carries no locks and empty slots for them.
    struct Extras
    {
        std::mutex analysisLock; // first use may come from printing and coverage workers at once
        std::shared_ptr<CharacterCoverageFontInfo> coverageInfo;
        std::optional<std::shared_ptr<const FontFileInfoWrapper>> charactersWrapperForPrint;
        std::mutex platformFontLock;
        QRawFont ctFontRef;
        QByteArray cgFontData; // data of faces made from memory
    };
    Extras &extras() const;
    Extras *extrasIfMade() const { return m_extras.load(std::memory_order_acquire); }
    mutable std::atomic<Extras *> m_extras{nullptr};
    friend class FontContainer;
    void noteSpecialFace();
    void writeUserValue(const QString &batchStatement, const QString &immediateStatement,
                        QString *appendToQuery);

    // The fields below are laid out without holes: a library holds one of these per face.
    quint64 _rowID = 0;
    std::weak_ptr<FontContainer> _container;
    double m_ascender = 0;
    double m_descender = 0;
    quint64 _containerID = kUnknownContainerID;
    qint64 _rating = 0;
    QString _psName;
    QString _fullName;
    QString _familyName;
    QString _fileName;
    QString _style;
    QSet<int> _taggingUsages;
    QSet<int> _taggingThemes;
    QSet<int> _taggingCategories;
    QSet<int> _supportedLanguageIds;
    quint32 m_opentypeFeatures = 0;
    quint32 m_aatFeatures = 0;
    int _labelColorID = 0;
    CompactText _path; // the face's own file: only the outline files of a suitcase have one
    CompactText _uniqueName; // shown only in the inspector, reports, print and uploads
    bool m_isBroken = false;
    quint8 m_brokenReason = 0;
    std::atomic<bool> _isEnabled{true}; // read from every thread
    bool _disabledFontSinceStartOfTPX = false;
    bool _didUpdateAscenderAndDescender = false;
    qint8 _isResourceforkOpentypeFont = -1;
    // The path under which the engine indexed this face (format 2 file sharing); null when
    // it is not indexed.
    CompactText _indexedPath = CompactText(QString());
    friend class FontController;
};
