/*
 * Builds a container object, meaning one font file or a set of files with the faces in it, from a
 * database row, a parse record or a server record, and answers questions about it for lists and
 * sorting. The factories fill the container's own fields first; `_finishWithFonts` then attaches
 * the faces, registers them with the engine and derives title, rating and label from them. A
 * container made from a row comes back without faces, so that step is left to its caller. Text
 * fields are filled with a shared empty text instead of null, and container paths and platform
 * fonts each have their own set of striped locks.
 */
#include "library/fontcontainer.h"

#include "library/engineaccess.h"
#include "additions/dateadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "fontfile/purecontainer.h"
#include "library/brokenreason.h"
#include "library/dbcontroller.h"
#include "library/filebookmark.h"
#include "library/font.h"
#include "library/rowvalues.h"
#include "library/storedtexts.h"
#include "platform/paths.h"
#include "server/shared/vlmapobject.h"

#include <QDateTime>
#include <QTimeZone>
#include <QFileInfo>

using RowValues::emptyText;
using RowValues::fromStd;

namespace {

// The text after the last slash: "/a/b.ttf" gives "b.ttf" and "/a/" gives an empty text. A text
// without a slash is returned whole, and a null one becomes the shared empty text.
QString lastPathComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return path.isNull() ? emptyText() : path;
    return path.mid(slash + 1);
}

// The last component of a path column: shared with the other rows' equal names. A path that
// is not ASCII is converted whole first, as its invalid bytes make all of it the empty text.
QString fileNameOfStoredPath(const char *path, RowValues::TextPool &texts)
{
    if (!path)
        return emptyText();
    // One pass finds both the start of the last component and whether every byte is ASCII. `name`
    // points into `path` itself, so the tail is already a zero-terminated string and needs no copy
    // before the pool looks it up.
    const char *name = path;
    bool ascii = true;
    for (const char *p = path; *p; ++p) {
        ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
        if (*p == '/')
            name = p + 1;
    }
    if (!ascii)
        return RowValues::lastPathComponent(RowValues::text(path));
    return texts.text(name);
}

QString textForKey(const VLMapObject &record, const char *key)
{
    // Held in a local so that the pointer from `c_str()` stays valid during the conversion. The
    // conversion sees a C string, so a value with a zero byte inside ends there.
    const std::string value = record.stringForKey(key);
    return RowValues::text(value.c_str());
}

// Seconds since 1 January 2001, fraction dropped.
quint64 nowSinceReferenceDate()
{
    // Computed once, as it never changes. In Unix time it is 978307200, so a clock at 978307260
    // gives 60.
    static const qint64 referenceDate =
        QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 now = QDateTime::currentSecsSinceEpoch() - referenceDate;
    // A clock set before 2001 gives a negative difference, which would wrap to a huge number as
    // unsigned; it counts as 0 instead.
    return now > 0 ? quint64(now) : 0;
}

// The two overloads let the update code below write the same call for plain and compact text
// fields.
bool replaceText(QString &field, const QString &value)
{
    return Font::__updateInstanceVar(field, value);
}

bool replaceText(CompactText &field, const QString &value)
{
    return field.replace(value);
}

} // namespace

FontContainer::~FontContainer() = default;

namespace {

constexpr size_t kLockStripes = 64;

// Picks a mutex by the object's address. Objects are aligned, so the low address bits are equal
// for all; dividing them away spreads the objects over all stripes. With an alignment of 16,
// address 4176 gives 261, and 261 % 64 is stripe 5; without the division only stripes 0, 16, 32
// and 48 would be used.
std::mutex &stripe(std::mutex (&locks)[kLockStripes], const void *owner)
{
    return locks[(reinterpret_cast<uintptr_t>(owner) / alignof(std::max_align_t)) % kLockStripes];
}

} // namespace

// The mutexes are shared by all containers, so none has to carry its own. Two containers can land
// on the same stripe: a thread that holds one container's path lock must not take another's, as a
// std::mutex can't be locked twice by one thread.
std::mutex &FontContainer::pathLock() const
{
    static std::mutex locks[kLockStripes];
    return stripe(locks, this);
}

std::mutex &FontContainer::platformFontsLock() const
{
    // An array of its own, so that a thread can hold this lock and the path lock of the same
    // container without meeting the same mutex twice.
    static std::mutex locks[kLockStripes];
    return stripe(locks, this);
}

// For changing the path of a container that other threads may already see. The factories assign
// `_path` directly, because nobody else has the object yet.
void FontContainer::_setPath(const QString &path)
{
    std::lock_guard guard(pathLock());
    _path = CompactPath(path);
}

// Resets the texts, the path, the faces and the format. Ids, dates, flags and the details read by
// `readLicenseRecord` are not touched.
void FontContainer::initVariables()
{
    _comment = emptyText();
    _path = CompactPath();
    _mainFilename = emptyText();
    _style = emptyText();
    _psName = emptyText();
    _family = emptyText();
    // One text shared by every container; loading replaces it with the vendor's name.
    static const QString unknownVendor = localizedString("Unknown");
    _vendorName = unknownVendor;
    _copyright = emptyText();
    _version = emptyText();
    _trademark = emptyText();
    _description = emptyText();
    _manufacturer = emptyText();
    _vendorURL = emptyText();
    _designer = emptyText();
    _designerURL = emptyText();
    _license = emptyText();
    _licenseURL = emptyText();
    _windowsFamily = emptyText();
    _databaseIdentifier = emptyText();
    _fonts.clear();
    _nonBrokenFonts.clear();
    _format = 0;
}

// The numbers are stored in the format column of the containers table, so they can't be reassigned
// without changing the meaning of existing rows. 2 and 9, the two Type1 kinds, are also the ones
// treated as multi-file below. Numbers outside the list, 0 included, give the localized unknown
// text.
QString FontContainer::nameForFormat(int format)
{
    switch (format) {
    case 1: return QStringLiteral("TrueType (Mac)");
    case 2: return QStringLiteral("Mac PostScript (Type1)");
    case 3: return localizedString("OpenType (PostScript Flavored)");
    case 4: return localizedString("OpenType (TrueType Flavored)");
    case 5: return QStringLiteral("TrueType (PC)");
    case 6: return QStringLiteral("Data-Fork Suitcase (TrueType)");
    case 7: return QStringLiteral("Apple Advanced Typography (TrueType)");
    case 8: return QStringLiteral("TrueType Collection");
    case 9: return QStringLiteral("Windows PostScript (Type1)");
    case 10: return QStringLiteral("WOFF (Web Open Font Format)");
    case 11: return QStringLiteral("EOT (Embedded OpenType)");
    case 12: return QStringLiteral("SVG (Scalable Vector Graphics)");
    default: return localizedString("Unknown");
    }
}

// --- From a database row ---

FontContainerPtr FontContainer::containerFromPlainArray(const char *const *v, int count,
                                                        RowValues::TextPool *pool)
{
    // The only length check: the code below reads up to `v[40]`, the last custom licence column,
    // so the minimum has to cover that index. A shorter row gives null.
    if (count < kMinimumColumnCount)
        return nullptr;
    using namespace RowValues;
    // Without a caller's pool, equal texts are shared inside this one row only. Loading many rows
    // with one pool shares them across the rows and also takes the objects from the pool's arena.
    RowValues::TextPool localPool;
    RowValues::TextPool &texts = pool ? *pool : localPool;
    auto c = ObjectArena::makeShared<FontContainer>(pool ? &pool->arena : nullptr);
    c->_containerID = uint64(v[0]);
    c->_activationCount = int32(v[1]);
    c->_path = CompactPath::fromUtf8(v[2]);
    c->_family = texts.text(v[3]);
    c->_format = int32(v[4]);
    // One column carries both the flag and the reason, as `insertLibraryRow` writes them together;
    // any reason other than 0 means broken.
    c->_brokenReason = brokenReasonFromStored(int64(v[7]));
    c->_isBroken = c->_brokenReason != 0;
    c->_infoIsFromServerAndNotFromImport = flag(v[8]);
    c->_copyright = CompactText::fromUtf8(v[9]);
    c->_version = CompactText::fromUtf8(v[10]);
    c->_trademark = CompactText::fromUtf8(v[11]);
    c->_description = CompactText::fromUtf8(v[12]);
    c->_manufacturer = CompactText::fromUtf8(v[13]);
    c->_vendorURL = CompactText::fromUtf8(v[14]);
    c->_designer = CompactText::fromUtf8(v[15]);
    c->_designerURL = CompactText::fromUtf8(v[16]);
    // With a text source, a licence that isn't empty is left in the database and only the source
    // is noted; `license()` fetches it when asked. An empty or null column never needs that
    // lookup, so it takes the other branch.
    if (pool && pool->textSource && v[17] && *v[17])
        c->_licenseSource = pool->textSource;
    else
        c->_license = CompactText::fromUtf8(v[17]);
    c->_licenseURL = CompactText::fromUtf8(v[18]);
    c->_isInSystemFolder = flag(v[19]);
    c->_isSystemFont = flag(v[20]);
    c->_comment = CompactText::fromUtf8(v[22]);
    c->_vendorID = uint32(v[23]);
    c->_windowsFamily = CompactText::fromUtf8(v[24]);
    c->m_embeddingRights = int32(v[25]);
    c->_lastActivated = uint64(v[27]);
    c->_importDate = uint64(v[28]);
    c->_hasSupportedLanguageInfoAndOpentypeFeatures = int32(v[30]) > 1;
    c->_licenseCount = int32(v[31]);
    c->_licenseName = CompactText::fromUtf8(v[32]);
    c->_licenseLocation = CompactText::fromUtf8(v[33]);
    c->_licenseComment = CompactText::fromUtf8(v[34]);
    // A null column leaves both flags at their defaults. The disk is asked only for rows with the
    // flag set, so loading a long list costs no file access for the rest.
    if (v[35]) {
        c->_isNimbrel = flag(v[35]);
        if (c->_isNimbrel)
            c->_isNimbrelAvailable = QFileInfo::exists(c->_path.toString());
    }
    for (int i = 0; i < 5; ++i)
        c->_licenseCustom[i] = CompactText::fromUtf8(v[36 + i]);
    // A Type1 font is spread over several files, so the main path alone doesn't tell whether it is
    // complete; `canActivateOrDeactivateContainedFonts` looks at the faces' files as well.
    c->_isMultifile = c->_format == 2 || c->_format == 9;
    c->_mainFilename = fileNameOfStoredPath(v[2], texts);
    // The row holds only the vendor's id; the name is looked up through the current engine, which
    // must therefore be in place before rows are read.
    c->_vendorName = EngineAccess::current()._vendorNameForID(c->_vendorID);
    return c;
}

// A nonzero `_licenseSource` wins over `_license`, and the text is then looked up by container id
// on each call. Code that assigns a new `_license` has to set the source to 0, or the stored text
// keeps being returned.
QString FontContainer::license() const
{
    if (_licenseSource)
        return StoredTexts::containerLicence(_licenseSource, _containerID);
    return _license;
}

// --- From a parse record ---

FontContainerPtr FontContainer::containerWithPureContainer(PureContainer &pure, bool isActive,
                                                           bool temporary)
{
    return initWithPureContainer(pure, isActive, nullptr, 0, nullptr, nullptr, temporary);
}

// A server container that is only temporary: it takes the caller's id, gets no library row, and
// its faces are not added to the engine.
FontContainerPtr FontContainer::containerWithPureContainer(PureContainer &pure,
                                                           quint64 fakedContainerID,
                                                           const QString &serverDatabaseIdentifier)
{
    return initWithPureContainer(pure, false, &serverDatabaseIdentifier, fakedContainerID,
                                 nullptr, nullptr, true);
}

// Unlike the temporary variant above, this one reads the licence record, joins the batch if there
// is one, and adds its faces to the engine.
FontContainerPtr FontContainer::containerWithPureServerContainer(
    PureContainer &pure, const QString &databaseIdentifier, quint64 containerID,
    const VLWrapper *licenseInfo, ServerContainerBatch *serverContainersForSQL)
{
    return initWithPureContainer(pure, false, &databaseIdentifier, containerID, licenseInfo,
                                 serverContainersForSQL, false);
}

// Whether `databaseIdentifier` is null decides between a server container and one of this
// computer; the text it points to plays no part in that. The id is settled before the faces are
// made, from the caller for a server container and from the inserted row otherwise, so each face
// receives a container that already has it.
FontContainerPtr FontContainer::initWithPureContainer(PureContainer &pure, bool isActive,
                                                      const QString *databaseIdentifier,
                                                      quint64 containerID,
                                                      const VLWrapper *licenseInfo,
                                                      ServerContainerBatch *serverContainersForSQL,
                                                      bool temporary)
{
    EngineAccess &engine = EngineAccess::current();
    auto c = std::make_shared<FontContainer>();
    c->_isActive = isActive;
    c->_isOnServer = databaseIdentifier != nullptr;
    if (databaseIdentifier)
        c->_databaseIdentifier = *databaseIdentifier;
    c->_importDate = nowSinceReferenceDate();
    c->_lastActivated = isActive ? c->_importDate : 0;
    c->_isBroken = pure.isBroken();
    c->_brokenReason = quint8(pure.brokenReason());
    const QString path = fromStd(pure.path());
    c->_path = CompactPath(path);
    c->_mainFilename = lastPathComponent(path);
    // The system checks apply to files of this computer only. A server container's path is a place
    // in the cache, so both flags stay false for it.
    c->_isSystemFont = !c->_isOnServer && EngineAccess::pathIsSystemFont(path);
    c->_isInSystemFolder = !c->_isOnServer && engine._pathIsInSystemFolder(path);
    // fontconfig loads every file of a system folder: it is active from the start, and an
    // activation would only do it twice.
    if (c->_isInSystemFolder && !c->_isActive) {
        // This has to come before `insertLibraryRow`, which writes `_lastActivated` into the row:
        // the container then counts as activated at the moment of its import.
        c->_isActive = true;
        c->_isActivePermanently = true;
        c->_lastActivated = c->_importDate;
    }
    if (!c->_isOnServer && !c->_isSystemFont) {
        c->_isNimbrel = StreamingAccess::current().isNimbrelPath(path);
        if (c->_isNimbrel)
            c->_isNimbrelAvailable = true;
    }
    c->_format = pure.format();
    c->_vendorID = pure.vendorID();
    c->m_embeddingRights = pure.embeddingRights();
    c->_isMultifile = c->_format == 2 || c->_format == 9;
    c->_vendorName = engine._vendorNameForID(c->_vendorID);
    c->_psName = fromStd(pure.psName());
    c->_style = fromStd(pure.style());
    c->_family = fromStd(pure.familyName());
    c->_uniqueName = fromStd(pure.uniqueName());
    c->_copyright = fromStd(pure.copyright());
    c->_version = fromStd(pure.version());
    c->_trademark = fromStd(pure.trademark());
    c->_description = fromStd(pure._description());
    c->_manufacturer = fromStd(pure.manufacturer());
    c->_vendorURL = fromStd(pure.vendorURL());
    c->_designer = fromStd(pure.designer());
    c->_designerURL = fromStd(pure.designerURL());
    c->_license = fromStd(pure.license());
    c->_licenseURL = fromStd(pure.licenseURL());
    c->_windowsFamily = fromStd(pure.windowsFamilyName());
    const PureContainer::FontList &pureFonts = pure.pureFonts();
    c->_count = quint64(pureFonts.size());

    // A server container writes nothing to the database here; it is only added to the batch, if
    // there is one. It goes in before its faces are attached, so the batch should be worked
    // through only after this function has returned.
    if (c->_isOnServer) {
        c->_containerID = containerID;
        c->readLicenseRecord(licenseInfo, true);
        if (serverContainersForSQL)
            serverContainersForSQL->append(c);
    } else {
        c->insertLibraryRow();
    }

    FontList fonts;
    fonts.reserve(qsizetype(pureFonts.size()));
    const QString identifier = databaseIdentifier ? *databaseIdentifier : QString();
    for (const std::unique_ptr<PureFont> &pureFont : pureFonts)
        fonts.append(Font::fontWithPureFont(*pureFont, c, identifier));
    c->_finishWithFonts(fonts, c->_isOnServer, temporary);
    // The search metadata file of a library container is written by the import.
    return c;
}

// Writes the library row and takes the container's id from it. The fields must be complete by now,
// as nothing here updates the row afterwards.
void FontContainer::insertLibraryRow()
{
    DBController &db = DBController::sharedController();
    // The order must match the column list in the statement. That list has 24 columns for these 22
    // values: `labelColorID` and `hasLanguageSupportInfo` are written as a literal 0, so a new
    // value has to be placed with those two gaps in mind.
    const QVariantList values{
        _path.toString(), _family, _format, storedBrokenFlag(_isBroken, _brokenReason), _copyright.toString(), _version.toString(),
        _trademark.toString(), _description.toString(), _manufacturer.toString(),
        _vendorURL.toString(), _designer.toString(), _designerURL.toString(),
        _license.toString(), _licenseURL.toString(), _isInSystemFolder ? 1 : 0,
        _isSystemFont ? 1 : 0, qint64(_vendorID), _windowsFamily.toString(), m_embeddingRights, qint64(_lastActivated), qint64(_importDate),
        _isNimbrel ? 1 : 0};
    // Values are bound; the id of a failed insert stays 0, never another row's.
    _containerID = quint64(db.executeSqlQueryAndReturnLastRowID(
        QStringLiteral("INSERT INTO containers (path, familyName, format, isBroken, copyrigth, "
                       "version, trademark, description, manufacturer, vendorURL, designer, "
                       "designerURL, license, licenseURL, isInSystemFolder, isSystemFont, "
                       "vendorID, windowsFamily, embeddingRights, labelColorID, lastActivated, "
                       "addedDate, hasLanguageSupportInfo, isNimbrel) VALUES (?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0, ?);"),
        values));
    // The alias belongs to a stored row, so it is saved only once the insert has given an id.
    if (_containerID != 0)
        db.saveAliasForContainer(*this);
}

// Copies the licence details of a server record. Without a wrapper, or with one that holds no
// container record, the fields keep what they had. `withComment` is false when a known container
// is refreshed, so its licence comment survives.
void FontContainer::readLicenseRecord(const VLWrapper *licenseInfo, bool withComment)
{
    if (!licenseInfo || !licenseInfo->container())
        return;
    const VLContainer &record = *licenseInfo->container();
    _licenseCount = record.intForKey("numOfLicenses");
    replaceText(_licenseName, textForKey(record, "licenseName"));
    replaceText(_licenseLocation, textForKey(record, "licenseFileUrl"));
    if (withComment)
        replaceText(_licenseComment, textForKey(record, "licenseComment"));
    static const char *const customKeys[5] = {"licenseCustom1", "licenseCustom2",
                                              "licenseCustom3", "licenseCustom4",
                                              "licenseCustom5"};
    for (int i = 0; i < 5; ++i)
        replaceText(_licenseCustom[i], textForKey(record, customKeys[i]));
}

// --- Completion ---

void FontContainer::_finishWithFonts(FontList fonts, bool isOnServer, bool temporary,
                                     EngineAccess *engine)
{
    // A single face gives the container its full name; with several faces, or none, the file name
    // without its extension is used.
    QString title;
    if (fonts.size() == 1) {
        title = fonts.constFirst()->fullName();
    } else {
        title = _mainFilename;
        // Only the last extension goes: "Foo.Bold.ttc" becomes "Foo.Bold". A name whose only dot
        // comes first, such as ".ttc", is kept, as cutting it would leave nothing.
        const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            title.truncate(dot);
    }
    // `fonts` is moved away here, so everything after this line has to read `_fonts`.
    FontBaseContainer::_finishWithFonts(std::move(fonts), title);
    _isOnServer = isOnServer;
    _switchable = Switchable::AskTheFaces; // of the faces before

    // Needs a container that is already owned by a shared_ptr, so this function can't be called
    // from a constructor or on a stack object.
    const FontContainerPtr self = std::static_pointer_cast<FontContainer>(shared_from_this());
    // Comparing the data pointers first skips faces that already share the container's text. For
    // an equal text in a buffer of its own, the assignment makes both strings share one buffer,
    // and the face's copy can be freed.
    for (const FontPtr &font : std::as_const(_fonts)) {
        font->_setContainer(self);
        // Most faces are in the file the container is named after: its name, kept once.
        if (font->_fileName.constData() != _mainFilename.constData() && font->_fileName == _mainFilename)
            font->_fileName = _mainFilename;
    }
    // Faces know their own files before the engine indexes them by file.
    if (!temporary && !isOnServer)
        for (const FontPtr &font : std::as_const(_fonts))
            font->_refreshPath();
    // The faces of a temporary container stay unknown to the engine. The `engine` parameter lets a
    // caller fill an engine other than the current one; null means the current one.
    if (!temporary) {
        EngineAccess &target = engine ? *engine : EngineAccess::current();
        for (const FontPtr &font : std::as_const(_fonts))
            target.addFont(font);
    }

    // A container with one face shows that face's names, which replace the ones read from the row
    // or the record. With several faces the names stay as they were, and
    // `sortableValueForColumnIdentifier` fills the empty ones when asked.
    if (_count == 1) {
        const FontPtr &font = _fonts.constFirst();
        _style = font->style();
        _psName = font->psName();
        _family = font->family();
        _uniqueName = font->_uniqueNameText();
    }

    if (!temporary && !isOnServer) {
        _refreshRating();
        _refreshLabelColorID();
    }
}

// The container's rating is the highest among its faces: 2, 4 and 3 give 4. Without faces it is 0,
// and a negative rating can't pull it lower. A face with 5 or more ends the loop, so later faces
// are not looked at.
void FontContainer::_refreshRating()
{
    qint64 highest = 0;
    for (const FontPtr &font : std::as_const(_fonts)) {
        highest = std::max(highest, font->rating());
        if (highest >= 5)
            break;
    }
    _rating = highest;
}

// The faces' common label, or -1 when they differ: 3, 3 and 5 give -1, which `labelColorAsString`
// shows as several labels. 0 stands for a container without faces.
void FontContainer::_refreshLabelColorID()
{
    if (_fonts.isEmpty()) {
        _labelColorID = 0;
        return;
    }
    _labelColorID = _fonts.constFirst()->labelColorID();
    for (const FontPtr &font : std::as_const(_fonts)) {
        if (font->labelColorID() != _labelColorID) {
            _labelColorID = -1;
            return;
        }
    }
}

// --- Server containers ---

QString FontContainer::safeFileNameComponent(const QString &fileName)
{
    // The name comes from a server record and becomes part of a local path, so only its last
    // component is used: "../../a.ttf" gives "a.ttf". "." and ".." have no slash to cut at, yet
    // would name a directory, so they become the empty text.
    const QString name = lastPathComponent(fileName);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return emptyText();
    return name;
}

QString FontContainer::serverFilePath(const QString &databaseIdentifier, quint64 containerID,
                                      const QString &fileName)
{
    // The container id is a directory level of its own, which keeps equal file names of different
    // containers apart: id 42 and "Foo.ttf" end in "/42/Foo.ttf". One `arg` call with all four
    // texts replaces in a single pass; chained calls would also replace a "%2" that is part of a
    // file name.
    return QStringLiteral("%1/%2/%3/%4")
        .arg(Paths::serverCacheDirectory(), databaseIdentifier, QString::number(containerID),
             safeFileNameComponent(fileName));
}

// Makes a container from the server's description alone. `_infoIsFromServerAndNotFromImport` marks
// it as not downloaded until `updateWithPureServerContainer` has read the real file and clears the
// flag.
FontContainerPtr FontContainer::emptyServerContainerWithContainerWrapper(
    const VLWrapper &wrapper, int format, SpecialSet *serverItem,
    const QString &databaseIdentifier, ServerContainerBatch *serverContainersForSQL)
{
    const std::shared_ptr<VLContainer> &record = wrapper.container();
    if (!record)
        return nullptr; // the server library always passes a container record
    auto c = std::make_shared<FontContainer>();
    c->_isOnServer = true;
    c->_infoIsFromServerAndNotFromImport = true;
    // Named by its server as the downloaded ones are: a host is told "<id> <databaseIdentifier>".
    c->_databaseIdentifier = databaseIdentifier;
    c->_format = format;
    c->_isMultifile = format == 2 || format == 9;
    c->_serverItem = serverItem;
    c->_containerID = quint64(qint64(record->intForKey("containerId")));
    c->_vendorID = quint32(record->intForKey("vendorID"));
    c->m_embeddingRights = record->intForKey("embeddingRights");
    c->_windowsFamily = textForKey(*record, "windowsFamily");
    c->_manufacturer = textForKey(*record, "manufacturer");
    c->_description = textForKey(*record, "description");
    c->_designerURL = textForKey(*record, "designerURL");
    c->_licenseURL = textForKey(*record, "licenseURL");
    c->_vendorURL = textForKey(*record, "vendorURL");
    c->_trademark = textForKey(*record, "trademark");
    c->_copyright = textForKey(*record, "copyright");
    c->_designer = textForKey(*record, "designer");
    c->_version = textForKey(*record, "version");
    c->_license = textForKey(*record, "license");
    c->_family = textForKey(*record, "family");
    // Reduced to a bare file name before it is stored, so the main file name and the end of the
    // path built from it agree.
    c->_mainFilename = safeFileNameComponent(textForKey(*record, "fileName"));
    const int licenses = record->intForKey("numOfLicenses");
    c->_availableLicenses = quint64(qint64(licenses));
    c->_licenseCount = licenses;
    c->_licenseName = textForKey(*record, "licenseName");
    c->_licenseLocation = textForKey(*record, "licenseFileUrl");
    c->_licenseComment = textForKey(*record, "licenseComment");
    static const char *const customKeys[5] = {"licenseCustom1", "licenseCustom2",
                                              "licenseCustom3", "licenseCustom4",
                                              "licenseCustom5"};
    for (int i = 0; i < 5; ++i)
        c->_licenseCustom[i] = textForKey(*record, customKeys[i]);
    c->_vendorName = EngineAccess::current()._vendorNameForID(c->_vendorID);
    c->_path = CompactPath(serverFilePath(databaseIdentifier, c->_containerID, c->_mainFilename));

    FontList fonts;
    // The container already has its id, identifier and path when it is handed to the faces. Empty
    // entries in the record are skipped.
    for (const std::shared_ptr<VLFontInfo> &info : record->fontInfos())
        if (info)
            fonts.append(Font::fontWithFontInfowrapper(VLWrapper::wrapperWithFontInfo(info), c));
    c->_finishWithFonts(fonts, true, false);
    if (serverContainersForSQL)
        serverContainersForSQL->append(c);
    return c;
}

// Refreshes a server container in place from its parsed file, so pointers held elsewhere stay
// valid. A container of this computer is left alone.
void FontContainer::updateWithPureServerContainer(PureContainer &pure, const VLWrapper *licenseInfo,
                                                  ServerContainerBatch *serverContainersForSQL)
{
    if (!_isOnServer)
        return;
    EngineAccess &engine = EngineAccess::current();
    _switchable = Switchable::AskTheFaces;
    _importDate = nowSinceReferenceDate();
    _isBroken = pure.isBroken();
    _brokenReason = quint8(pure.brokenReason());
    // An unchanged path is not written again, which spares the lock. The file name below is
    // derived from the new path, so it has to follow this step.
    if (_path.toString() != fromStd(pure.path()))
        _setPath(fromStd(pure.path()));
    replaceText(_mainFilename, lastPathComponent(_path.toString()));
    _format = pure.format();
    _vendorID = pure.vendorID();
    m_embeddingRights = pure.embeddingRights();
    _isMultifile = _format == 2 || _format == 9;
    replaceText(_vendorName, engine._vendorNameForID(_vendorID));
    replaceText(_psName, fromStd(pure.psName()));
    replaceText(_style, fromStd(pure.style()));
    replaceText(_family, fromStd(pure.familyName()));
    replaceText(_uniqueName, fromStd(pure.uniqueName()));
    replaceText(_copyright, fromStd(pure.copyright()));
    replaceText(_version, fromStd(pure.version()));
    replaceText(_trademark, fromStd(pure.trademark()));
    replaceText(_description, fromStd(pure._description()));
    replaceText(_manufacturer, fromStd(pure.manufacturer()));
    replaceText(_vendorURL, fromStd(pure.vendorURL()));
    replaceText(_designer, fromStd(pure.designer()));
    replaceText(_designerURL, fromStd(pure.designerURL()));
    // Without this, `license()` would go on fetching the stored text and the new one would never
    // be seen.
    _licenseSource = 0;
    replaceText(_license, fromStd(pure.license()));
    replaceText(_licenseURL, fromStd(pure.licenseURL()));
    replaceText(_windowsFamily, fromStd(pure.windowsFamilyName()));
    // The refresh keeps the licence comment.
    readLicenseRecord(licenseInfo, false);
    // Parsed faces are matched to the existing ones by PostScript name. One without a match is
    // skipped: the refresh neither adds nor removes faces.
    for (const std::unique_ptr<PureFont> &pureFont : pure.pureFonts()) {
        const FontPtr font = fontWithPsName(fromStd(pureFont->psName()));
        if (font)
            font->updateWithPureServerFont(*pureFont);
    }
    // From here on the container counts as downloaded for as long as its file exists.
    _infoIsFromServerAndNotFromImport = false;
    if (serverContainersForSQL)
        serverContainersForSQL->append(std::static_pointer_cast<FontContainer>(shared_from_this()));
}

// --- Questions ---

int FontContainer::stateForContainerActivity() const
{
    // The state the faces share, or -1 when they differ: 1, 1 and 0 give -1. A container without
    // faces answers 0.
    if (_fonts.isEmpty())
        return 0;
    const int first = _fonts.constFirst()->stateForContainerActivity();
    for (const FontPtr &font : _fonts)
        if (font->stateForContainerActivity() != first)
            return -1;
    return first;
}

bool FontContainer::canActivateOrDeactivateContainedFonts(bool checkFiles) const
{
    // Without the files, a file on this computer always answers the same: its kind and its
    // faces' damage are fixed when it is read. Kept after the first answer, in the row's
    // first line, for the layout of a long list, which asks every row (only the main thread
    // asks without the files).
    if (!checkFiles) {
        if (_switchable != Switchable::AskTheFaces)
            return _switchable == Switchable::Yes;
        // Only the answer for a file on this computer is kept. A server container's answer changes
        // with the login and the download, so it is worked out on each call.
        const bool answer = switchableWithoutFiles();
        if (!_isOnServer)
            _switchable = answer ? Switchable::Yes : Switchable::No;
        return answer;
    }
    if (_isSystemFont || isWebFont() || _canOnlyPreviewButNotDownload)
        return false;
    // The face's own answer without the files is its container's: no need to reach it again.
    if (_fonts.size() == 1 && (checkFiles || _fonts.constFirst()->_isBroken()))
        return _fonts.constFirst()->canActivateOrDeactivateContainedFonts(checkFiles);
    // Not downloaded yet: a logged-in server connection fetches it first.
    if (isNotDownloadedFromServer())
        return EngineAccess::current().serverItemIsLoggedIn(_serverItem);
    if (!checkFiles)
        return true;
    if (!_isMultifile)
        return QFileInfo::exists(_path.toString());
    // A multi-file font needs its main file and at least one undamaged face whose own file is
    // there. With three faces and two of their files gone, the answer is still yes.
    if (!QFileInfo::exists(_path.toString()))
        return false;
    for (const FontPtr &font : _fonts)
        if (!font->_isBroken() && QFileInfo::exists(font->path()))
            return true;
    return false;
}

// Damage rules a container out only if its single face is broken; one with several faces stays
// switchable here even if some of them are damaged.
bool FontContainer::switchableWithoutFiles() const
{
    if (_isSystemFont || isWebFont() || _canOnlyPreviewButNotDownload)
        return false;
    if (_fonts.size() == 1 && _fonts.constFirst()->_isBroken())
        return false;
    // Not downloaded yet: a logged-in server connection fetches it first.
    if (isNotDownloadedFromServer())
        return EngineAccess::current().serverItemIsLoggedIn(_serverItem);
    return true;
}

bool FontContainer::isNotDownloadedFromServer() const
{
    // The order of the tests matters: a container of this computer stops at the first one, so
    // `switchableWithoutFiles` never touches the disk for it. On a server container the flag is
    // tested first, and the file only once the flag is cleared.
    return _isOnServer && (_infoIsFromServerAndNotFromImport || !QFileInfo::exists(_path.toString()));
}

// Ratings belong to the faces, so this only passes the value on; the container's own `_rating` is
// derived by `_refreshRating`.
void FontContainer::setRating(qint64 rating, QString *appendToQuery)
{
    for (const FontPtr &font : std::as_const(_fonts))
        font->setRating(rating, appendToQuery);
}

void FontContainer::setComment(const QString &comment, QString *appendToQuery)
{
    // The comparison also ends a null comment on an empty one, since Qt treats the two as equal.
    // `_comment` is set before the face is told, so a call coming back with the same text would
    // stop here.
    if (_isOnServer || comment == _comment.toString())
        return;
    const QString text = comment.isNull() ? emptyText() : comment;
    _comment = text;
    // This form is for the caller's collected script, which has no bound values, so the text goes
    // through `sqlString`. Both parts are filled in by one `arg` call, so a "%2" typed into the
    // comment stays as it is. The direct call below binds the text instead.
    const QString statement = QStringLiteral("UPDATE containers SET comment = '%1' WHERE containerID = %2")
                                  .arg(sqlString(text), QString::number(_containerID));
    if (appendToQuery)
        appendToQuery->append(statement + QStringLiteral(";\n"));
    else
        DBController::sharedController().executeSqlQuery(
            QStringLiteral("UPDATE containers SET comment = ? WHERE containerID = %1")
                .arg(_containerID),
            QVariantList{text});
    // The only face shows the same comment; its own setter stops at the unchanged text.
    if (_fonts.size() == 1)
        _fonts.constFirst()->setComment(text, appendToQuery);
}

QString FontContainer::labelColorAsString() const
{
    // Negative means the faces differ. Otherwise they share one label, so the first face can
    // answer for all.
    if (_labelColorID < 0)
        return localizedString("Multiple Labels");
    return _fonts.isEmpty() ? emptyText() : _fonts.constFirst()->labelColorAsString();
}

QString FontContainer::importDateAsString() const
{
    // A container known only from its server record has had no import date set, so this text
    // stands in for it.
    if (_isOnServer && isNotDownloadedFromServer())
        return localizedString("Not Downloaded");
    return descriptionWithShortDateNoTimeForTimeIntervalSinceReferenceDate(_importDate);
}

QString FontContainer::image() const
{
    return imageWithoutBrokenFonts(false);
}

QString FontContainer::sortableValueForColumnIdentifier(const QString &identifier) const
{
    using Getter = QString (*)(const FontContainer &);
    // Built on the first call and shared by all containers. The lambdas capture nothing, so each
    // is a plain function pointer and takes the container as its argument.
    static const QHash<QString, Getter> getters{
        {QStringLiteral("main"), [](const FontContainer &c) { return c.main(); }},
        {QStringLiteral("fullName"), [](const FontContainer &c) { return c.title(); }},
        {QStringLiteral("psName"), [](const FontContainer &c) { return c._psName; }},
        {QStringLiteral("family"), [](const FontContainer &c) { return c._family; }},
        {QStringLiteral("uniqueName"), [](const FontContainer &c) { return c.uniqueName(); }},
        {QStringLiteral("style"), [](const FontContainer &c) { return c._style; }},
        {QStringLiteral("vendorName"), [](const FontContainer &c) { return c._vendorName; }},
        {QStringLiteral("formatName"), [](const FontContainer &c) { return c.formatName(); }},
        {QStringLiteral("formatNameShort"),
         [](const FontContainer &c) { return c.formatNameShort(); }},
        {QStringLiteral("formatNameExtremeShort"),
         [](const FontContainer &c) { return c.formatNameExtremeShort(); }},
        {QStringLiteral("path"), [](const FontContainer &c) { return c.infoPath(); }},
        {QStringLiteral("version"), [](const FontContainer &c) { return c._version.toString(); }},
        {QStringLiteral("description_"), [](const FontContainer &c) { return c._description.toString(); }},
        {QStringLiteral("designer"), [](const FontContainer &c) { return c._designer.toString(); }},
        {QStringLiteral("manufacturer"),
         [](const FontContainer &c) { return c._manufacturer.toString(); }},
        {QStringLiteral("trademark"), [](const FontContainer &c) { return c._trademark.toString(); }},
        {QStringLiteral("copyright"), [](const FontContainer &c) { return c._copyright.toString(); }},
        {QStringLiteral("embeddingRights"),
         [](const FontContainer &c) { return c.embeddingRights(); }},
        {QStringLiteral("importDateAsString"),
         [](const FontContainer &c) { return c.importDateAsString(); }},
        {QStringLiteral("labelColorAsString"),
         [](const FontContainer &c) { return c.labelColorAsString(); }},
        {QStringLiteral("comment"), [](const FontContainer &c) { return c._comment.toString(); }},
    };
    // An empty identifier means the main column. An unknown one gives a null getter, and the base
    // class is asked with the identifier as it came.
    const Getter getter = getters.value(identifier.isEmpty() ? QStringLiteral("main") : identifier);
    const QString answer =
        getter ? getter(*this) : FontBaseContainer::sortableValueForColumnIdentifier(identifier);
    if (_fonts.size() < 2 || !answer.isEmpty())
        return answer;
    // A container of several faces has no name of its own: the faces' common text, "-" when
    // they differ (made when asked: a sort asks once per row).
    static const QString mixed = QStringLiteral("-");
    // Called with at least two faces, as the check above has returned for fewer. "Bold" and "Bold"
    // give "Bold"; "Bold" and "Italic" give "-".
    const auto common = [this](QString (*value)(const Font &)) {
        const QString first = value(*_fonts.constFirst());
        for (const FontPtr &font : _fonts)
            if (value(*font) != first)
                return mixed;
        return first;
    };
    if (identifier == QLatin1String("uniqueName"))
        return common([](const Font &f) { return f.uniqueName(); });
    if (identifier == QLatin1String("family"))
        return common([](const Font &f) { return f.family(); });
    if (identifier == QLatin1String("style"))
        return common([](const Font &f) { return f.style(); });
    // The faces' PostScript names are not compared: a container of several faces without one of
    // its own answers "-". Columns other than these four keep their empty answer.
    if (identifier == QLatin1String("psName"))
        return mixed;
    return answer;
}

int FontContainer::compare(const FontBaseContainer &other) const
{
    if (&other == this)
        return 0;
    if (const int order = compareNumerically(title(), other.title()))
        return order;
    const quint64 otherID = other.containerID();
    // With equal titles the higher id comes first: 7 sorts before 5. Comparing instead of
    // subtracting matters, as a difference of unsigned ids can't be negative.
    if (_containerID != otherID)
        return _containerID > otherID ? -1 : 1;
    // Same title and id (containers of different servers): paths, then a fixed order for the
    // run, so only the same container compares equal.
    if (const auto *container = dynamic_cast<const FontContainer *>(&other))
        if (const int order = compareNumerically(_path.toString(), container->_path.toString()))
            return order;
    // `std::less` orders pointers to unrelated objects, which a plain `<` doesn't guarantee. A
    // container that is not a `FontContainer` has no path to compare here and is also decided by
    // address.
    return std::less<const void *>()(this, &other) ? -1 : 1;
}

// The first face with exactly this name, upper and lower case included, or null if there is none,
// so callers have to test the result.
FontPtr FontContainer::fontWithPsName(const QString &psName) const
{
    for (const FontPtr &font : _fonts)
        if (font->psName() == psName)
            return font;
    return nullptr;
}

// In the order of the faces, with equal or empty names kept, so an index here is also the index of
// the face.
QStringList FontContainer::psNames() const
{
    QStringList names;
    names.reserve(_fonts.size());
    for (const FontPtr &font : _fonts)
        names.append(font->psName());
    return names;
}
