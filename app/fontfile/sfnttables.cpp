/*
 * Decides how much of each sfnt table is read and turns the bytes into values on the font and its
 * container. policyForTable gives the reading rule for a tag, and ExtractInfosFromTable hands a
 * read table to the small reader for its tag. SfntReadSession keeps what the faces of one file
 * share: the byte budget, the kept tables, the feature masks and a scratch buffer. Its beginFace
 * has to come before a face's first firstInFace, because repeats are recognised by face number.
 */
#include "fontfile/sfnttables.h"

#include "fontfile/fontfeatures.h"
#include "fontfile/glyphreaders.h"
#include "fontfile/nametable.h"
#include "fontfile/purecontainer.h"

namespace fontfile {

namespace {

constexpr uint16_t kRestrictedLicenseEmbedding = 0x0002;
constexpr int64_t kEmbeddingAllowed = 1;
constexpr int64_t kEmbeddingRestricted = 2;

void readOS2(ByteReader table, PureContainer &container, PureFont &font)
{
    const uint16_t fsType = table.u16(8);
    container.setEmbeddingRights(fsType & kRestrictedLicenseEmbedding ? kEmbeddingRestricted
                                                                      : kEmbeddingAllowed);
    container.setVendorID(table.u32(58));
    // Typographic values first; the Windows ones only fill in when those are 0.
    font.setAscender(table.i16(68), false);
    font.setAscender(table.i16(74), false);
    font.setDescender(table.i16(70), false);
    // These two bytes end at offset 78, which is why kOS2MinimumSize is 78; reading further on
    // needs a larger minimum.
    font.setDescender(table.i16(76), false);
}

void readHead(ByteReader table, PureFont &font)
{
    font.setUnitsPerEm(table.u16(18));
    font.setLocaTableOffsetFormat(table.i16(50));
}

void readHhea(ByteReader table, PureFont &font)
{
    font.setAscender(table.i16(4), true);
    font.setDescender(table.i16(6), true);
    font.setLineGap(table.i16(8));
}

void readBloc(ByteReader table, PureFont &font)
{
    if (table.u32(4) == 0)
        return;
    const uint8_t ppemX = table.u8(52);
    // A strike of 0 pixels per em has no size to divide by.
    if (ppemX == 0)
        return;
    // Offsets 24, 25 and 52 lie in the first strike record, which begins after the 8-byte header,
    // so later strikes have no say. An ascender of 12 pixels at 16 ppem gives 0.75 em.
    font.setBitmapAscender(double(table.i8(24)) / ppemX, double(table.i8(25)) / ppemX);
}

} // namespace

// The braces fill kind, minimumSize, keptByFace, maximumSize, excess and readWhenNeeded in that
// order; what is left out keeps its default.
SfntTablePolicy policyForTable(uint32_t tag)
{
    using K = SfntTablePolicy::Kind;
    using E = SfntTablePolicy::Excess;
    switch (tag) {
    case fourCC("BASE"):
    case fourCC("DSIG"):
    case fourCC("GDEF"):
    case fourCC("mort"):
    case fourCC("morx"):
        return {K::FlagOnly, 0, false};
    // Only the feature list of a layout table is read from a file (see layoutFeatureMasks);
    // one held in memory is looked at where it lies.
    case fourCC("GPOS"):
    case fourCC("GSUB"):
        return {K::Whole, 0, false};
    case fourCC("feat"):
        return {K::Whole, 0, false, kMaxFeatTableSize, E::Cut};
    case fourCC("name"):
        return {K::Whole, 0, false, kMaxNameTableSize, E::Cut};
    case fourCC("loca"):
        return {K::Whole, 0, true, kMaxLocaTableSize, E::Cut, true};
    case fourCC("CFF "):
        return {K::Whole, 0, true, kMaxCffTableSize, E::Drop, true};
    case fourCC("cmap"):
        return {K::Whole, 0, true, kMaxCmapTableSize, E::Drop, true};
    case fourCC("bloc"):
        // Not deferred like EBLC and CBLC, because ExtractInfosFromTable has a reader for bloc and
        // none for those two.
        return {K::Whole, 0, true, kMaxBlocTableSize, E::Drop};
    case fourCC("EBLC"):
    case fourCC("CBLC"):
        return {K::Whole, 0, true, kMaxBlocTableSize, E::Drop, true};
    case fourCC("COLR"):
        return {K::Whole, 0, true, kMaxColrTableSize, E::Drop, true};
    case fourCC("sbix"):
        return {K::Whole, 0, true, GlyphReaders::kSbixBytesRead, E::Head, true};
    case fourCC("OS/2"):
        return {K::Prefix, kOS2MinimumSize, false};
    case fourCC("head"):
    case fourCC("bhed"):
        return {K::Prefix, kHeadMinimumSize, false};
    case fourCC("hhea"):
        return {K::Prefix, kHheaMinimumSize, false};
    case fourCC("maxp"):
        return {K::Prefix, kMaxpMinimumSize, false};
    case fourCC("post"):
        return {K::Prefix, kPostMinimumSize, false};
    default:
        return {};
    }
}

void setFlagsForTable(uint32_t tag, PureContainer &container)
{
    switch (tag) {
    case fourCC("BASE"):
    case fourCC("DSIG"):
    case fourCC("GDEF"):
    case fourCC("GPOS"):
    case fourCC("GSUB"):
        container.setExistsTTOTTable();
        break;
    case fourCC("CFF "):
        container.setExistsCFF();
        break;
    case fourCC("feat"):
    case fourCC("mort"):
    case fourCC("morx"):
        container.setExistsAATTable();
        break;
    default:
        break;
    }
}

namespace {
// The bytes all faces of a file may read, in proportion to the file.
constexpr uint64_t kReadBudgetPerFileByte = 8;
constexpr uint64_t kReadBudgetSlack = 1 << 20;
} // namespace

// A file of 1,000 bytes gets 8,000 + 1,048,576 = 1,056,576 bytes, so for small files the slack is
// nearly the whole budget.
SfntReadSession::SfntReadSession(uint64_t sourceSize)
    : m_budget(sourceSize * kReadBudgetPerFileByte + kReadBudgetSlack)
{
}

// A refused charge also empties the budget, so a smaller one after it fails too. A charge of
// exactly what is left succeeds, and exhausted() is true from then on.
bool SfntReadSession::charge(uint64_t bytes)
{
    if (bytes > m_budget) {
        m_budget = 0;
        return false;
    }
    m_budget -= bytes;
    return true;
}

// A new key starts at face 0, the value m_face has before beginFace is called; without that call a
// table seen for the first time would count as a repeat.
bool SfntReadSession::firstInFace(uint32_t tag, uint64_t offset, uint32_t length)
{
    uint64_t &lastFace = m_lastFaceOfTable[Key{tag, length, offset}];
    if (lastFace == m_face)
        return false;
    lastFace = m_face;
    return true;
}

// The first request creates an empty pointer for the caller to fill. The reference stays valid
// while other tables are added, since unordered_map does not move its elements.
std::shared_ptr<const KeptTable> &SfntReadSession::keptTable(uint32_t tag, uint64_t offset,
                                                            uint32_t length)
{
    return m_kept[Key{tag, length, offset}];
}

// The pointer is not null even for a new table: found is false then, and the masks are zero until
// the caller fills them.
SfntReadSession::FeatureMasks *SfntReadSession::featureMasks(uint32_t tag, uint64_t offset,
                                                             uint32_t length, bool &found)
{
    const auto [it, inserted] = m_features.try_emplace(Key{tag, length, offset});
    found = !inserted;
    return &it->second;
}

// One buffer serves all calls, so a later call may overwrite or free what an earlier pointer
// refers to.
uint8_t *SfntReadSession::scratch(size_t length)
{
    if (length > m_scratchSize) {
        m_scratch.reset(new uint8_t[length]); // uninitialised on purpose
        m_scratchSize = length;
    }
    return m_scratch.get();
}

// Tags without a case leave both objects untouched. The italic angle is cut toward zero:
// 0xFFF38000 is -12.5 degrees and is passed on as -12.
void ExtractInfosFromTable(ByteReader table, uint32_t tag, PureContainer &container,
                           PureFont &font)
{
    switch (tag) {
    case fourCC("OS/2"): readOS2(table, container, font); break;
    case fourCC("head"):
    case fourCC("bhed"): readHead(table, font); break;
    case fourCC("hhea"): readHhea(table, font); break;
    case fourCC("maxp"): font.setGlyphCount(table.u16(4)); break;
    // The italic angle, a 16.16 number of degrees, in whole degrees.
    case fourCC("post"): font.setPostItalicAngle(int64_t(int32_t(table.u32(4)) / 65536.0)); break;
    case fourCC("name"): readNameTable(table, container); break;
    case fourCC("bloc"): readBloc(table, font); break;
    case fourCC("GPOS"):
    case fourCC("GSUB"): ExtractFeaturesFormGSUBGPOS(table, font); break;
    case fourCC("feat"): ExtractFeaturesFormAAT(table, font); break;
    default: break;
    }
}

} // namespace fontfile
