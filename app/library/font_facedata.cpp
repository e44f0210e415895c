// Features, languages, comparison and presentation of a face.

#include "library/font.h"

#include "additions/localization.h"
#include "library/brokenreason.h"
#include "additions/stringadditions.h"
#include "library/charactercoveragefontinfo.h"
#include "library/facecharacters.h"
#include "additions/characterlisting.h"
#include "additions/fileadditions.h"
#include "library/featuretable.h"
#include "library/fontcontainer.h"
#include "library/fontconversion.h"
#include "library/fontlanguagecontroller.h"
#include "library/sharedidsets.h"
#include "library/statementbatch.h"

#include "library/fontfileaccess.h"
#include "fontfile/fontfilefunctions.h"
#include "fontfile/resourcefork.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

bool Font::hasFeature(quint16 featureType, quint16 selector) const
{
    // The two PostScript formats answer no before the feature masks are consulted.
    const int format = formatType();
    if (format == kFormatPostScriptMac || format == kFormatPostScriptWin)
        return false;
    return FeatureTable::masksHaveFeature(m_opentypeFeatures, m_aatFeatures, featureType,
                                          selector);
}

// The members are always replaced; the database statement is added only when a batch is passed.
void Font::_setSupportedLanguageIds(const QSet<int> &languageIds, quint32 opentypeFeatures,
                                    quint32 aatFeatures, StatementBatch *updateQuery)
{
    _supportedLanguageIds = SharedIdSets::shared(languageIds);
    m_opentypeFeatures = opentypeFeatures;
    m_aatFeatures = aatFeatures;
    if (!updateQuery)
        return;
    // QSet has no fixed order, so sorting makes equal sets give equal text: 12, 3 and 7 are
    // written as "3 7 12".
    QList<int> sorted(languageIds.cbegin(), languageIds.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList ids;
    ids.reserve(sorted.size());
    for (int id : sorted)
        ids.append(QString::number(id));
    // The WHERE condition is filled in last because arg() also replaces place markers inside text
    // that earlier calls inserted.
    updateQuery->append(QStringLiteral("UPDATE fonts SET supportedLanguages = '%1', "
                                       "opentypeFeatures = %2, aatFeatures = %3 WHERE %4;\n")
                            .arg(ids.join(QLatin1Char(' ')))
                            .arg(opentypeFeatures)
                            .arg(aatFeatures)
                            .arg(SqlWhereQuery()));
}

QString Font::supportedLanguagesAsString() const
{
    return FontLanguageController::sharedController().supportedLanguagesAsStringForLanguageIds(
        _supportedLanguageIds);
}

bool Font::supportsLanguageIds(const QSet<int> &languageIds) const
{
    // Every requested language must be present; an empty request is therefore true for any face.
    for (int id : languageIds)
        if (!_supportedLanguageIds.contains(id))
            return false;
    return true;
}

namespace {

// Reduces a difference to -1, 0 or 1, since QString::compare() promises only the sign of its
// result.
int order(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

} // namespace

// Case is ignored, so two different faces styled "Bold" and "bold" compare as 0.
int Font::compareByStyle(const Font &other) const
{
    if (this == &other)
        return 0;
    return order(style().compare(other.style(), Qt::CaseInsensitive));
}

// Rank of a format when choosing between faces, lower being preferred. Formats not listed share
// the last rank, 7.
int Font::valueForFormat(int format)
{
    switch (format) {
    case 4: return 0;
    case 3: return 1;
    case 8: return 2;
    case 6: return 3;
    case 7: return 4;
    case 1: return 5;
    case 5: return 6;
    default: return 7;
    }
}

// Negative means this face is the better choice. Being active outweighs everything, then the
// format rank counts, then the smaller container: an active face of format 5 beats an inactive one
// of format 4, although 4 ranks higher. Two different faces can tie at 0.
int Font::compareBestFont(const Font &other) const
{
    const bool active = isActive();
    if (active != other.isActive())
        return active ? -1 : 1;
    const int mine = valueForFormat(formatType());
    const int theirs = valueForFormat(other.formatType());
    if (mine != theirs)
        return mine < theirs ? -1 : 1;
    const FontContainerPtr a = container();
    const FontContainerPtr b = other.container();
    // A face without a container counts as 0 and so wins this last step against one whose
    // container holds any faces.
    const quint64 countA = a ? a->count() : 0;
    const quint64 countB = b ? b->count() : 0;
    if (countA != countB)
        return countA < countB ? -1 : 1;
    return 0;
}

QString Font::image() const
{
    const int format = formatType();
    // These formats keep their own image wherever the file lies: a WOFF font in the system folder
    // still gets "woffFont". The later tests run in order of precedence, so a system font never
    // reaches the system folder test.
    switch (format) {
    case kFormatWOFF: return QStringLiteral("woffFont");
    case kFormatEOT: return QStringLiteral("eotFont");
    case kFormatSVG: return QStringLiteral("svgFont");
    case kFormatPostScriptWin: return QStringLiteral("winFont");
    default: break;
    }
    const bool openType = format == kFormatOpenTypeCFF || format == kFormatOpenTypeTT;
    if (isNimbrel())
        return openType ? QStringLiteral("otfNimbrel") : QStringLiteral("nimbrel");
    if (isSystemFont())
        return openType ? QStringLiteral("systemOtfFont") : QStringLiteral("systemFont");
    if (isInSystemFolder())
        return openType ? QStringLiteral("userOtfFont") : QStringLiteral("userFont");
    return openType ? QStringLiteral("otfFont") : QStringLiteral("font");
}

QString Font::brokenDescription() const
{
    // Why, in the reader's words: a face the reader marked broken on Linux is a damaged
    // file as often as a missing printer font.
    const QStringList lines = problemOfFace(*this, fileExistsOnDisk).lines;
    return lines.isEmpty() ? QString() : makeListingForStrings(lines);
}

QString Font::infoPath() const
{
    const FontContainerPtr owner = container();
    if (owner)
        return owner->infoPath();
    return path();
}

QString Font::ratingAsString() const { return QString::number(quint64(_rating)); }

// Answers the columns whose text is worked out here and passes other identifiers to
// textValueForIdentifier(). The "path" column sorts by infoPath(), which asks the container first.
QString Font::sortableValueForColumnIdentifier(const QString &identifier) const
{
    if (identifier == QLatin1String("path"))
        return infoPath();
    if (identifier == QLatin1String("supportedLanguagesAsString"))
        return supportedLanguagesAsString();
    if (identifier == QLatin1String("ratingAsString"))
        return ratingAsString();
    return textValueForIdentifier(identifier);
}

QString Font::description() const
{
    // The names go in through one arg() call, which replaces all markers in a single pass, so a
    // "%5" inside a font name stays plain text.
    return QStringLiteral("<Font: %1> psName: %2 *** fullName: %3 *** Family: %4 *** Style: %5")
        .arg(quintptr(this), 0, 16)
        .arg(_psName, _fullName, _familyName, style());
}

// Made on first use under the lock, so callers on several threads get the same object. It receives
// a weak pointer because the face itself holds it: a strong one kept there would form a cycle and
// the face would never be freed.
std::shared_ptr<CharacterCoverageFontInfo> Font::coverageInfo()
{
    Extras &more = extras();
    std::lock_guard guard(more.analysisLock);
    if (!more.coverageInfo)
        more.coverageInfo = std::make_shared<CharacterCoverageFontInfo>(weak_from_this());
    return more.coverageInfo;
}

std::shared_ptr<const FontFileInfoWrapper> Font::charactersWrapperForPrint()
{
    // The outer optional records that the file was looked at, the inner pointer what came of it. A
    // null result is thus remembered too and the read is not repeated. The read runs under
    // analysisLock, so coverageInfo() waits for it.
    Extras &more = extras();
    std::lock_guard guard(more.analysisLock);
    if (!more.charactersWrapperForPrint)
        more.charactersWrapperForPrint = std::shared_ptr<const FontFileInfoWrapper>(
            FontFileFunctions::sharedFunctions().infoWrapperForFont(
                FaceCharacters::analysisFace(*this), false));
    return *more.charactersWrapperForPrint;
}

bool Font::isResourceforkOpentypeFont()
{
    // A negative value means not examined yet; 0 and 1 are the kept answer, so later calls do not
    // read the file again.
    if (_isResourceforkOpentypeFont < 0)
        _isResourceforkOpentypeFont = _isResourceforkOpentypeFontFromFile() ? 1 : 0;
    return _isResourceforkOpentypeFont == 1;
}

// Searches the fonts in the file's resource fork for one of the tables in layoutTags; a single hit
// in any of them is enough.
bool Font::_isResourceforkOpentypeFontFromFile() const
{
    const FontContainerPtr owner = container();
    if (!owner || owner->formatType() != kFormatTrueTypeMac)
        return false;
    const auto wrapper = ResourceForkFileWrapper::resourceForkWrapperWithPath(
        owner->path().toStdString(), true);
    if (!wrapper)
        return false;
    // Reads four bytes in big-endian order without a bounds check, so the caller must have made
    // sure they exist.
    auto tagAt = [](const std::vector<uint8_t> &data, size_t offset) {
        return quint32(data[offset]) << 24 | quint32(data[offset + 1]) << 16
               | quint32(data[offset + 2]) << 8 | data[offset + 3];
    };
    static const quint32 layoutTags[] = {0x42415345 /*BASE*/, 0x44534947 /*DSIG*/,
                                         0x47444546 /*GDEF*/, 0x47504F53 /*GPOS*/,
                                         0x47535542 /*GSUB*/};
    for (const std::vector<uint8_t> &sfnt : wrapper->sfntDataSet()) {
        // The table count occupies bytes 4 and 5, so shorter data cannot be read.
        if (sfnt.size() < 6)
            continue;
        const size_t tables = size_t(sfnt[4]) << 8 | sfnt[5];
        // The directory is a 12-byte header plus 16 bytes per table: 10 tables need 172 bytes.
        // Skipping shorter data here keeps each tagAt() call below in range.
        if (tables == 0 || 12 + 16 * tables > sfnt.size())
            continue;
        for (size_t i = 0; i < tables; ++i) {
            // A directory record begins with its tag; the record for i = 2 starts at byte 44.
            const quint32 tag = tagAt(sfnt, 12 + 16 * i);
            if (std::find(std::begin(layoutTags), std::end(layoutTags), tag)
                != std::end(layoutTags))
                return true;
        }
    }
    return false;
}

namespace {

// Copies the bytes, so the result does not depend on the reader's buffer. A missing value and an
// empty one both become an empty array.
QByteArray bytesOf(const std::optional<FontFileAccess::Bytes> &data)
{
    if (!data || data->empty())
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(data->data()), qsizetype(data->size()));
}

} // namespace

// Picks the way to the bytes by the container's format. An empty array is the answer for a face
// without a container, a file that cannot be opened or a format not handled.
QByteArray Font::fontDataForWebPreview() const
{
    const FontContainerPtr owner = container();
    if (!owner)
        return QByteArray();
    const QString facePath = path();
    const std::string file = facePath.toStdString();
    const std::string psName = _psName.toStdString();
    namespace reader = FontFileAccess;
    switch (owner->formatType()) {
    case kFormatTrueTypeMac:
    case kFormatDataForkSuitcase:
        // Such a file can hold several fonts, so the PostScript name selects the face.
        return bytesOf(reader::fontDataFromMacTrueTypeOrDfont(file, psName));
    case kFormatOpenTypeCFF:
    case kFormatOpenTypeTT:
    case kFormatTrueTypePC:
    case kFormatTrueTypeAAT:
    case kFormatWOFF: {
        QFile whole;
        if (!FileManager::openRegularFile(whole, facePath))
            return QByteArray();
        // A collection of PostScript-outline faces is OpenType PostScript too: its own face.
        if (whole.peek(4) == "ttcf")
            return bytesOf(reader::fontDataFromTrueTypeCollection(file, psName));
        // peek() does not move the read position, so this returns the file from its first byte.
        return whole.readAll();
    }
    case kFormatTrueTypeCollection:
        return bytesOf(reader::fontDataFromTrueTypeCollection(file, psName));
    case kFormatEOT:
        return bytesOf(reader::fontDataFromEOT(file));
    case kFormatPostScriptMac:
    case kFormatPostScriptWin:
    case kFormatSVG:
        return FontConversion::shared().convert(facePath).data;
    default:
        return QByteArray();
    }
}

// Gives the path of the original file for just the three formats that fontDataForWebPreview()
// sends through FontConversion; an empty string means no conversion applies.
QString Font::pathConvertedForDisplay() const
{
    const FontContainerPtr owner = container();
    if (!owner)
        return QString();
    switch (owner->formatType()) {
    case kFormatPostScriptMac:
    case kFormatPostScriptWin:
    case kFormatSVG:
        return path();
    default:
        return QString();
    }
}
