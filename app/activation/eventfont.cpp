/*
 * Finds the faces that can answer a host's request for a font and puts the best first.
 * matchingFonts gathers candidates by PostScript name or family, drops those without a valid
 * container, broken ones and web fonts, splits the rest with fontMatchesType and sorts both parts
 * with compareBestFont. For Mac TrueType faces the type check reads the font data to tell plain
 * TrueType from OpenType.
 */
#include "activation/eventfont.h"

#include "activation/fontcontroller.h"
#include "additions/stringadditions.h"
#include "fontfile/purefontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"

#include <algorithm>

void EventFont::setPsName(const QString &psName)
{
    m_psName = cleanedPsName(psName);
}

bool EventFont::fontHasValidContainer(const Font &font)
{
    const FontContainerPtr container = font.container();
    if (!container)
        return false;
    if (container->isOnServer())
        return true;
    // fontsContainFont needs a shared pointer to a non-const face, hence the cast. The face must
    // already be owned by one, or shared_from_this throws.
    const FontPtr self = const_cast<Font &>(font).shared_from_this();
    return FontController::sharedController().fontsContainFont(self);
}

bool EventFont::isResourceforkOpentypeFont(const Font &font)
{
    if (font.formatType() != kFormatTrueTypeMac)
        return false;
    const std::optional<fontfile::Bytes> bytes =
        PureFontController::sharedController().sfntFontData(font.path().toStdString(),
                                                             font.psName().toStdString());
    if (!bytes || bytes->size() < 12)
        return false;
    const fontfile::Bytes &data = *bytes;
    // The count is big-endian, and 16-byte table records follow the 12-byte header: bytes 0x00
    // 0x0A mean 10 tables and need 12 + 160 = 172 bytes. Shorter data is refused, so the tag reads
    // in the loop stay inside it.
    const size_t tableCount = (size_t(data[4]) << 8) | data[5];
    if (tableCount == 0 || 12 + 16 * tableCount > data.size())
        return false;
    static const char *const layoutTags[] = {"BASE", "DSIG", "GDEF", "GPOS", "GSUB"};
    for (size_t i = 0; i < tableCount; ++i) {
        const char *tag = reinterpret_cast<const char *>(&data[12 + 16 * i]);
        for (const char *layoutTag : layoutTags)
            if (std::equal(tag, tag + 4, layoutTag))
                return true;
    }
    return false;
}

// Lower ranks win. Formats without a case, such as the two PostScript ones, share the last rank,
// 7.
static int formatRank(int format)
{
    switch (format) {
    case kFormatOpenTypeTT: return 0;
    case kFormatOpenTypeCFF: return 1;
    case kFormatTrueTypeCollection: return 2;
    case kFormatDataForkSuitcase: return 3;
    case kFormatTrueTypeAAT: return 4;
    case kFormatTrueTypeMac: return 5;
    case kFormatTrueTypePC: return 6;
    default: return 7;
    }
}

int EventFont::compareBestFont(const Font &a, const Font &b)
{
    // Activity outweighs format: an active kFormatTrueTypePC face (rank 6) comes before an
    // inactive kFormatOpenTypeTT one (rank 0).
    if (a.isActive() != b.isActive())
        return a.isActive() ? -1 : 1;
    const int rankA = formatRank(a.formatType());
    const int rankB = formatRank(b.formatType());
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    const FontContainerPtr ca = a.container();
    const FontContainerPtr cb = b.container();
    const quint64 countA = ca ? ca->count() : 1;
    const quint64 countB = cb ? cb->count() : 1;
    if (countA != countB)
        return countA < countB ? -1 : 1;
    return 0;
}

bool EventFont::fontMatchesType(const Font &font) const
{
    const int format = font.formatType();
    // Type 1 programs (format 9) are served through fontconfig like the others: a request
    // finds them.
    if (font.isWebFont())
        return false;
    if (m_typeName.isEmpty())
        return true;
    if (m_typeName == QLatin1String("TT")) {
        switch (format) {
        // A Mac TrueType face fits either TT or OT_TT, never both: its table list decides.
        case kFormatTrueTypeMac: return !isResourceforkOpentypeFont(font);
        case kFormatTrueTypePC:
        case kFormatDataForkSuitcase:
        case kFormatTrueTypeAAT:
        case kFormatTrueTypeCollection: return true;
        default: return false;
        }
    }
    if (m_typeName == QLatin1String("OT_TT"))
        return format == kFormatOpenTypeTT
               || (format == kFormatTrueTypeMac && isResourceforkOpentypeFont(font));
    if (m_typeName == QLatin1String("T1"))
        return format == kFormatPostScriptMac || format == kFormatPostScriptWin;
    if (m_typeName == QLatin1String("OT_T1"))
        return format == kFormatOpenTypeCFF;
    // An unknown type name matches no face.
    return false;
}

FontList EventFont::typematchingFontsFromMatchingFonts(const FontList &fonts) const
{
    FontList result;
    for (const FontPtr &font : fonts)
        if (fontMatchesType(*font))
            result.append(font);
    return result;
}

FontList EventFont::matchingFonts() const
{
    FontList candidates;
    const ServerListener &servers = ServerListener::sharedController();
    const bool showLibrary = servers.showLibrary();
    // The PostScript name decides when it is set: the family is not tried even if the name finds
    // nothing.
    if (!m_psName.isEmpty()) {
        if (showLibrary)
            candidates = FontController::sharedController().fontsWithPsName(m_psName);
        // Then the faces of that name on the font servers, also those a logged-in server
        // would send on demand.
        candidates += servers.fontsWithPsName(m_psName, true);
    } else if (!m_familyName.isEmpty() && showLibrary)
        candidates = DBController::sharedController().fontsWithFamilyName(m_familyName);

    FontList typeMatching;
    FontList others;
    for (const FontPtr &font : std::as_const(candidates)) {
        if (!font || !fontHasValidContainer(*font))
            continue;
        // A broken face stays a candidate if it merely has not been downloaded from its server
        // yet.
        if (font->_isBroken() && !font->isNotDownloadedFromServer())
            continue;
        // fontMatchesType refuses web fonts too, but without this check they would land among the
        // others.
        if (font->isWebFont())
            continue;
        (fontMatchesType(*font) ? typeMatching : others).append(font);
    }
    const auto best = [](const FontPtr &a, const FontPtr &b) {
        return compareBestFont(*a, *b) < 0;
    };
    // Stable, so faces that compare equal keep the order they were gathered in, library faces
    // before server faces.
    std::stable_sort(typeMatching.begin(), typeMatching.end(), best);
    std::stable_sort(others.begin(), others.end(), best);
    return typeMatching + others;
}

int EventFont::caseInsensitiveCompare(const EventFont &other) const
{
    return compareNumerically(m_psName.toLower(), other.m_psName.toLower());
}

QString EventFont::description() const
{
    return QStringLiteral("%1: %2").arg(m_psName, m_familyName);
}
