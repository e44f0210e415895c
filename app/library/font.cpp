/*
 * Builds the in-memory record of one font face from a database row, a parsed file or a server
 * record, and writes the user's edits back to table fonts. A face holds its container weakly: what
 * belongs to the whole file is fetched by locking that pointer, with a fallback when the container
 * is gone. The factories fill the names first, because the full name, own path and system face are
 * derived from them. The setters change the field, then append SQL to the caller's batch or run it
 * at once, then inform the container. The system face sits behind a mutex and the extras behind an
 * atomic pointer, since several threads may reach them.
 */
#include "library/font.h"

#include "library/engineaccess.h"
#include "additions/stringadditions.h"
#include "fontfile/purefont.h"
#include "library/brokenreason.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/rowvalues.h"
#include "library/sharedidsets.h"
#include "server/shared/vlmapobject.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <mutex>

using RowValues::emptyText;
using RowValues::fromStd;

namespace {

std::mutex specialFacesLock;
// Guarded by specialFacesLock. This is a strong reference, so the face it names stays alive even
// after its container is gone.
FontPtr systemFace;

// "3 12 7" -> {3, 7, 12}; each id read as a signed 32-bit number.
QSet<int> idsFromText(const char *value)
{
    QSet<int> ids;
    if (!value)
        return ids;
    const char *p = value;
    while (*p) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        const char *start = p;
        while (*p && *p != ' ')
            ++p;
        // The word is copied because the conversion takes a terminated string, while the word in
        // the row's text ends at a space.
        const std::string word(start, size_t(p - start));
        ids.insert(RowValues::int32(word.c_str()));
    }
    return ids;
}

// idsFromText() once per distinct text of the load, the set shared by every face of that text
// and with equal sets made elsewhere.
QSet<int> sharedIdsFromText(const char *value, RowValues::TextPool &pool)
{
    if (!value || !*value)
        return {};
    // The key borrows the caller's characters without copying them, which is enough for the lookup
    // but must not outlive this call.
    const QByteArray key = QByteArray::fromRawData(value, qsizetype(std::strlen(value)));
    const auto found = pool.idSets.constFind(key);
    if (found != pool.idSets.constEnd())
        return found.value();
    const QSet<int> ids = SharedIdSets::shared(idsFromText(value));
    // Stored under a deep copy of the text, since the pool outlives the row's buffer.
    pool.idSets.insert(QByteArray(value), ids);
    return ids;
}

// The reverse of idsFromText(): {7, 3, 12} gives "3 7 12". A QSet has no fixed order, so without
// the sort equal sets could be written as different texts.
QString joinedSortedIds(const QSet<int> &ids)
{
    QList<int> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList words;
    words.reserve(sorted.size());
    for (int id : sorted)
        words.append(QString::number(id));
    return words.join(QLatin1Char(' '));
}

QString textForKey(const VLMapObject &record, const char *key)
{
    // The string is kept in a local because c_str() points into it until the conversion is done.
    const std::string value = record.stringForKey(key);
    return RowValues::text(value.c_str());
}

} // namespace

// Runs in the constructor, so the factories start from these values. Fields not named here keep
// their in-class initialisers; calling this on a used face would not clear its rating, tags or row
// id.
void Font::initVariables()
{
    // With this value containerID() asks the container instead; only a loaded row replaces it.
    _containerID = kUnknownContainerID;
    _isEnabled = true;
    _isResourceforkOpentypeFont = -1;
    _comment = emptyText();
    _psName = emptyText();
    _fullName = emptyText();
    _familyName = emptyText();
    _fileName = emptyText();
    _style = emptyText();
}

// The values are read by position, so they must follow the column order of table fonts. The
// container is not attached here: until _setContainer() is called, everything read from the
// container gives its fallback.
FontPtr Font::fontFromPlainArray(const char *const *values, int argc, RowValues::TextPool *pool)
{
    // Without a caller's pool the texts and id sets are pooled for this one row only.
    RowValues::TextPool localPool;
    RowValues::TextPool &texts = pool ? *pool : localPool;
    // Checked before any value is read, as the code below indexes up to values[19] and the last
    // entry.
    if (argc < kRowValueCount)
        return nullptr;
    auto font = ObjectArena::makeShared<Font>(pool ? &pool->arena : nullptr);
    font->_containerID = RowValues::uint64(values[0]);
    font->_fileName = texts.text(values[1]);
    RowValues::texts({values[2], values[3]}, {&font->_psName, &font->_fullName});
    font->_uniqueName = CompactText::fromUtf8(values[5]);
    font->_familyName = texts.text(values[4]);
    font->_style = texts.text(values[6]);
    // The broken flag is derived from the reason, so a loaded face cannot be broken with reason 0
    // or working with another one.
    font->m_brokenReason = brokenReasonFromStored(RowValues::int64(values[7]));
    font->m_isBroken = font->m_brokenReason != 0;
    font->_rating = RowValues::int64(values[8]);
    font->_comment = CompactText::fromUtf8(values[9]);
    font->_labelColorID = RowValues::int32(values[10]);
    font->m_ascender = RowValues::real(values[11]);
    font->m_descender = RowValues::real(values[12]);
    // values[13], "disable", is applied by the engine to the faces of active containers.
    font->_taggingUsages = sharedIdsFromText(values[14], texts);
    font->_taggingThemes = sharedIdsFromText(values[15], texts);
    font->_taggingCategories = sharedIdsFromText(values[16], texts);
    font->_supportedLanguageIds = sharedIdsFromText(values[17], texts);
    font->m_opentypeFeatures = RowValues::uint32(values[18]);
    font->m_aatFeatures = RowValues::uint32(values[19]);
    // The row id is selected after all columns, so it is taken from the end: values[20] for 21
    // values, and still the last one if the table has more columns.
    font->_rowID = RowValues::uint64(values[argc - 1]);
    if (font->_fullName.isEmpty())
        font->_fullName = font->_psName;
    // Needs _psName and a face already owned by a shared_ptr, because it may call
    // shared_from_this(); the constructor could not do this.
    font->noteSpecialFace();
    return font;
}

FontPtr Font::fontWithPureFont(const PureFont &pure, const FontContainerPtr &container,
                               const QString &databaseIdentifier)
{
    auto font = std::make_shared<Font>();
    // Set before _refreshPath(), which reads the container. _containerID stays unknown, so the id
    // comes from the container.
    font->_container = container;
    font->m_isBroken = pure.isBroken();
    font->m_brokenReason = quint8(pure.brokenReason());
    font->m_ascender = pure.ascender();
    font->m_descender = pure.descender();
    font->_style = fromStd(pure.style());
    font->_psName = fromStd(pure.psName());
    font->_fileName = fromStd(pure.fileName());
    font->_fullName = fromStd(pure.fullName());
    font->_familyName = fromStd(pure.familyName());
    font->_uniqueName = fromStd(pure.uniqueName());
    font->m_opentypeFeatures = pure.opentypeFeatures();
    font->m_aatFeatures = pure.aatFeatures();
    if (font->_fullName.isEmpty())
        font->_fullName = font->_psName;
    font->_refreshPath();

    // A library face gets its row at once; a server face's row comes with the bulk insert.
    // A container whose own row could not be written (id 0) gets no face rows either, so
    // that no face row names a container that does not exist.
    if (databaseIdentifier.isEmpty() && container && container->containerID() != 0) {
        DBController &db = DBController::sharedController();
        // Thirteen values for thirteen placeholders, in the order of the column list; rating and
        // labelColorID are the literal zeros after the eighth. A change to the columns must be
        // made in both places.
        const QVariantList values{
            qint64(container->containerID()), font->_fileName, font->_psName, font->_fullName,
            font->_familyName, font->uniqueName(), font->_style, storedBrokenFlag(font->m_isBroken, font->m_brokenReason),
            font->m_ascender, font->m_descender, joinedSortedIds(font->_supportedLanguageIds),
            qint64(font->m_opentypeFeatures), qint64(font->m_aatFeatures)};
        // Keeping the row id lets later updates address exactly this row rather than go by
        // container and PostScript name.
        font->_rowID = quint64(db.executeSqlQueryAndReturnLastRowID(
            QStringLiteral("INSERT INTO fonts (containerID, fileName, psName, fullName, "
                           "familyName, uniqueName, style, isBroken, rating, labelColorID, "
                           "ascender, descender, supportedLanguages, opentypeFeatures, "
                           "aatFeatures) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?);"),
            values));
    }
    font->noteSpecialFace();
    return font;
}

// Writes no row and sets no own path or metrics; those metrics and the path come with
// updateWithPureServerFont(). A wrapper without a record gives a face with its initial values.
FontPtr Font::fontWithFontInfowrapper(const VLWrapper &wrapper, const FontContainerPtr &container)
{
    auto font = std::make_shared<Font>();
    font->_container = container;
    if (const std::shared_ptr<VLFontInfo> &record = wrapper.fontInfo()) {
        font->_fileName = textForKey(*record, "fileName");
        font->_style = textForKey(*record, "style");
        font->_psName = textForKey(*record, "psName");
        font->_familyName = textForKey(*record, "familyName");
        font->_fullName = textForKey(*record, "fullName");
        font->_uniqueName = textForKey(*record, "uniqueName");
    }
    if (font->_fullName.isEmpty())
        font->_fullName = font->_psName;
    return font;
}

void Font::updateWithPureServerFont(const PureFont &pure)
{
    m_isBroken = pure.isBroken();
    m_brokenReason = quint8(pure.brokenReason());
    m_ascender = pure.ascender();
    m_descender = pure.descender();
    __updateInstanceVar(_style, fromStd(pure.style()));
    __updateInstanceVar(_psName, fromStd(pure.psName()));
    __updateInstanceVar(_fileName, fromStd(pure.fileName()));
    __updateInstanceVar(_fullName, fromStd(pure.fullName()));
    __updateInstanceVar(_familyName, fromStd(pure.familyName()));
    _uniqueName.replace(fromStd(pure.uniqueName()));
    // Comes after both names are updated: a parsed file with an empty full name clears the old
    // one, and the new PostScript name then takes its place.
    if (_fullName.isEmpty())
        __updateInstanceVar(_fullName, _psName);
    m_opentypeFeatures = pure.opentypeFeatures();
    m_aatFeatures = pure.aatFeatures();
    // Must follow the update of _fileName, from which the path is built.
    _refreshPath();
}

bool Font::__updateInstanceVar(QString &field, const QString &newValue)
{
    // A null QString compares equal to an empty one, so without the null test a null field would
    // stay null when given an empty value.
    if (!field.isNull() && field == newValue)
        return false;
    field = newValue;
    return true;
}

// Only faces of multi-file containers other than kFormatPostScriptWin get a path of their own.
// Each early return leaves _path as it was rather than clearing it.
void Font::_refreshPath()
{
    const FontContainerPtr owner = container();
    if (!owner || !owner->isMultifile() || owner->formatType() == kFormatPostScriptWin)
        return;
    // The outline file lies beside the suitcase; its name is one path component.
    const QString name = FontContainer::safeFileNameComponent(_fileName);
    // An empty name would give a path ending in a slash, which names the folder and not a file.
    if (name.isEmpty())
        return;
    // For a container at "/fonts/Demo/Demo" and the name "DemoBold" this gives
    // "/fonts/Demo/DemoBold".
    const QString newPath = QFileInfo(owner->path()).path() + QLatin1Char('/') + name;
    _path = newPath;
}

QString Font::SqlWhereQuery() const
{
    // Row id 0 means that no row is known. The fallback below matches all rows of the container
    // with this PostScript name, so it can name more than one.
    if (_rowID != 0)
        return QStringLiteral("(ROWID = %1)").arg(_rowID);
    return QStringLiteral("(containerID = %1 AND psName = '%2')")
        .arg(containerID())
        .arg(sqlString(_psName));
}

// Takes the statement twice because batched statements are separated by a line break. A batched
// change is in memory at once but reaches the database only when the caller runs the batch.
void Font::writeUserValue(const QString &batchStatement, const QString &immediateStatement,
                          QString *appendToQuery)
{
    if (appendToQuery)
        appendToQuery->append(batchStatement);
    else
        DBController::sharedController().executeSqlQuery(immediateStatement);
}

void Font::setComment(const QString &comment, QString *appendToQuery)
{
    // An unchanged comment ends here, so neither the row nor the container is written.
    if (isOnServer() || comment == _comment.toString())
        return;
    _comment = comment.isNull() ? emptyText() : comment;
    const QString stored = _comment;
    if (appendToQuery) {
        // A batch is plain SQL text and cannot carry bound values, so the comment goes through
        // sqlString(). The two-argument arg() replaces both markers in one pass; with chained
        // calls a comment containing "%2" would itself be filled in.
        appendToQuery->append(QStringLiteral("UPDATE fonts SET comment = '%1' WHERE %2;\n")
                                  .arg(sqlString(stored), SqlWhereQuery()));
    } else {
        // User text goes in as a bound value.
        DBController::sharedController().executeSqlQuery(
            QStringLiteral("UPDATE fonts SET comment = ? WHERE %1;").arg(SqlWhereQuery()),
            QVariantList{stored});
    }
    // In a container with a single face the comment counts for the file as well, and goes into the
    // same batch if there is one.
    const FontContainerPtr owner = container();
    if (owner && owner->count() == 1)
        owner->setComment(stored, appendToQuery);
}

void Font::setRating(qint64 rating, QString *appendToQuery)
{
    if (isOnServer() || rating == _rating)
        return;
    _rating = rating;
    const QString statement =
        QStringLiteral("UPDATE fonts SET rating = %1 WHERE %2;").arg(rating).arg(SqlWhereQuery());
    writeUserValue(statement + QLatin1Char('\n'), statement, appendToQuery);
    // Called after _rating has changed, so that the container can take the new value into account.
    if (const FontContainerPtr owner = container())
        owner->_refreshRating();
}

void Font::setLabelColorID(int labelColorID, QString *appendToQuery)
{
    if (isOnServer() || labelColorID == _labelColorID)
        return;
    _labelColorID = labelColorID;
    const QString statement = QStringLiteral("UPDATE fonts SET labelColorID = %1 WHERE %2;")
                                  .arg(labelColorID)
                                  .arg(SqlWhereQuery());
    writeUserValue(statement + QLatin1Char('\n'), statement, appendToQuery);
    // As with the rating, the container is refreshed once the face holds its new colour.
    if (const FontContainerPtr owner = container())
        owner->_refreshLabelColorID();
}

void Font::noteSpecialFace()
{
    static const QString lucida = QStringLiteral("LucidaGrande");
    // Compared before locking, so loading a large library does not take the mutex for each
    // ordinary face.
    if (_psName != lucida)
        return;
    std::lock_guard guard(specialFacesLock);
    // The first face noted is kept; later ones with the same name do not replace it.
    if (!systemFace)
        systemFace = shared_from_this();
}

// Null until a matching face has been noted. Faces made from a server record alone are not noted
// by their factory.
FontPtr Font::systemFont()
{
    std::lock_guard guard(specialFacesLock);
    return systemFace;
}

bool Font::canActivateOrDeactivateContainedFonts(bool checkFiles) const
{
    const FontContainerPtr owner = container();
    if (m_isBroken || !owner || owner->isWebFont() || owner->isSystemFont()
        || owner->canOnlyPreviewButNotDownload())
        return false;
    // A server file that is not downloaded is fetched first, which needs its server logged in.
    if (owner->isNotDownloadedFromServer())
        return EngineAccess::current().serverItemIsLoggedIn(owner->serverItem());
    // Lets callers that ask about many faces avoid touching the disk.
    if (!checkFiles)
        return true;
    if (!owner->isMultifile())
        return QFileInfo::exists(owner->path());
    // A multi-file face needs both the container's file and its own outline file. Without a path
    // of its own path() returns the container's, and the second test repeats the first.
    return QFileInfo::exists(owner->path()) && QFileInfo::exists(path());
}

bool Font::isSystemFont() const
{
    const FontContainerPtr owner = container();
    return owner && owner->isSystemFont();
}

QString Font::family() const
{
    if (!_familyName.isEmpty())
        return _familyName;
    return containerFamily();
}

QString Font::containerFamily() const
{
    const FontContainerPtr owner = container();
    return owner ? owner->family() : emptyText();
}

quint64 Font::containerID() const
{
    // The id from the row wins over the attached container's id. Without either the result is 0.
    if (_containerID != kUnknownContainerID)
        return _containerID;
    const FontContainerPtr owner = container();
    return owner ? owner->containerID() : 0;
}

Font::~Font()
{
    // The pointer is null for a face whose extras were never needed, and deleting null does
    // nothing.
    delete m_extras.load(std::memory_order_acquire);
}

// Once stored, the object is kept until the destructor, so the returned reference is valid as long
// as the face lives.
Font::Extras &Font::extras() const
{
    // The acquire load pairs with the exchange below, so a thread that sees the pointer also sees
    // the finished object.
    if (Extras *made = m_extras.load(std::memory_order_acquire))
        return *made;
    // Two threads may make them at once: the first one stored is everyone's.
    auto *made = new Extras;
    Extras *expected = nullptr;
    if (m_extras.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return *made;
    // The exchange failed, so it has put the other thread's pointer into expected; our own object
    // was never visible to anyone.
    delete made;
    return *expected;
}

QString Font::path() const
{
    if (!_path.isEmpty())
        return _path;
    const FontContainerPtr owner = container();
    return owner ? owner->path() : emptyText();
}

QString Font::main() const
{
    const FontContainerPtr owner = container();
    return owner ? owner->title() : emptyText();
}

bool Font::isActive() const
{
    const FontContainerPtr owner = container();
    // An active container is not enough: a disabled or broken face in it still counts as inactive.
    return !m_isBroken && _isEnabled && owner && owner->isActive();
}

// Defines a getter that forwards to the container's method of the same name. The local shared_ptr
// keeps the container alive during the call, even if another thread lets go of it.
#define FROM_CONTAINER(type, name, fallback)                                                      \
    type Font::name() const                                                                       \
    {                                                                                             \
        const FontContainerPtr owner = container();                                               \
        return owner ? type(owner->name()) : type(fallback);                                      \
    }

// The fallbacks agree with each other: a face without a container reports format 0 and the name of
// format 0. It also counts as not on a server, so the setters of user values still write.
FROM_CONTAINER(bool, isOnServer, false)
FROM_CONTAINER(bool, isInSystemFolder, false)
FROM_CONTAINER(bool, isMultifile, false)
FROM_CONTAINER(bool, isWebFont, false)
FROM_CONTAINER(bool, isNimbrel, false)
FROM_CONTAINER(int, formatType, 0)
FROM_CONTAINER(QString, formatName, FontContainer::nameForFormat(0))
FROM_CONTAINER(QString, formatNameShort, FontContainer::nameForFormat(0))
FROM_CONTAINER(QString, windowsFamily, emptyText())
FROM_CONTAINER(QString, vendorName, emptyText())
FROM_CONTAINER(QString, version, emptyText())
FROM_CONTAINER(QString, copyright, emptyText())
FROM_CONTAINER(QString, trademark, emptyText())
FROM_CONTAINER(QString, description_, emptyText())
FROM_CONTAINER(QString, designer, emptyText())
FROM_CONTAINER(QString, manufacturer, emptyText())
FROM_CONTAINER(QString, importDateAsString, emptyText())
FROM_CONTAINER(qint64, activationCount, 0)
FROM_CONTAINER(qint64, lastActivated, 0)
FROM_CONTAINER(qint64, importDate, 0)
FROM_CONTAINER(bool, canOnlyPreviewButNotDownload, false)
FROM_CONTAINER(bool, isNotDownloadedFromServer, false)

#undef FROM_CONTAINER

QString Font::labelColorAsString() const
{
    return _labelColorID == 0 ? emptyText() : colorNameForLabelColorID(_labelColorID);
}

QString Font::textValueForIdentifier(const QString &identifier) const
{
    using Getter = QString (*)(const Font &);
    // Built once, on the first call. The lambdas capture nothing, so they convert to plain
    // function pointers.
    static const QHash<QString, Getter> getters{
        {QStringLiteral("fullName"), [](const Font &f) { return f.fullName(); }},
        {QStringLiteral("psName"), [](const Font &f) { return f.psName(); }},
        {QStringLiteral("family"), [](const Font &f) { return f.family(); }},
        {QStringLiteral("uniqueName"), [](const Font &f) { return f.uniqueName(); }},
        {QStringLiteral("style"), [](const Font &f) { return f.style(); }},
        {QStringLiteral("vendorName"), [](const Font &f) { return f.vendorName(); }},
        {QStringLiteral("formatName"), [](const Font &f) { return f.formatName(); }},
        {QStringLiteral("formatNameShort"), [](const Font &f) { return f.formatNameShort(); }},
        {QStringLiteral("path"), [](const Font &f) { return f.path(); }},
        {QStringLiteral("version"), [](const Font &f) { return f.version(); }},
        {QStringLiteral("description_"), [](const Font &f) { return f.description_(); }},
        {QStringLiteral("designer"), [](const Font &f) { return f.designer(); }},
        {QStringLiteral("manufacturer"), [](const Font &f) { return f.manufacturer(); }},
        {QStringLiteral("trademark"), [](const Font &f) { return f.trademark(); }},
        {QStringLiteral("copyright"), [](const Font &f) { return f.copyright(); }},
        {QStringLiteral("importDateAsString"),
         [](const Font &f) { return f.importDateAsString(); }},
        {QStringLiteral("labelColorAsString"),
         [](const Font &f) { return f.labelColorAsString(); }},
        {QStringLiteral("comment"), [](const Font &f) { return f.comment(); }},
        {QStringLiteral("main"), [](const Font &f) { return f.main(); }},
    };
    // An unknown identifier yields a null pointer from value(), and so a null string.
    const Getter getter = getters.value(identifier);
    return getter ? getter(*this) : QString();
}

int Font::compare(const Font &other) const
{
    // The broken state decides before any name: a broken "Alpha" comes after a working "Zeta".
    if (m_isBroken != other.m_isBroken)
        return m_isBroken ? 1 : -1;
    const bool emptyHere = _fullName.isEmpty();
    const bool emptyThere = other._fullName.isEmpty();
    // The factories copy the PostScript name into an empty full name, so this case mostly concerns
    // faces with neither name.
    if (emptyHere && emptyThere)
        return compareNumerically(_psName, other._psName);
    if (emptyHere)
        return 1;
    if (emptyThere)
        return -1;
    return compareNumerically(_fullName, other._fullName);
}

quint32 Font::nextSelectionGeneration()
{
    // The counter has no lock, which is why calls must stay on the main thread. Q_ASSERT checks
    // this only in builds with assertions enabled.
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    static quint32 s_generation = 0;
    // After 4294967295 the counter wraps to 0 and is moved on to 1. A new face's mark is 0, so a
    // generation of 0 would make untouched faces look already taken.
    if (++s_generation == 0)
        ++s_generation;
    return s_generation;
}
