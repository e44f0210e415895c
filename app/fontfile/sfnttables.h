#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fontfile/bytereader.h"
#include "fontfile/kepttable.h"

class PureContainer;
class PureFont;

namespace fontfile {

// What the reader does with one sfnt table tag.
struct SfntTablePolicy
{
    enum Kind {
        Ignored,    // not read
        FlagOnly,   // sets a container flag; no bytes read
        Whole,      // the whole table is read
        Prefix,     // only the first minimumSize bytes are read; shorter tables are skipped
    };
    // What becomes of a table whose directory claims more than maximumSize.
    enum Excess {
        Cut,  // its first maximumSize bytes are read: nothing beyond them can be addressed
        Drop, // it is left out as damaged
        Head, // its first maximumSize bytes are all that is needed of it: nothing is amiss
    };
    Kind kind = Ignored;
    uint32_t minimumSize = 0;
    bool keptByFace = false; // the face keeps the raw bytes for the glyph analysis
    uint32_t maximumSize = 0; // 0: no bound of its own (only prefixes or flags are read)
    Excess excess = Drop;
    // A kept table the record itself does not look at: a file's copy is read only when the
    // analysis asks for it.
    bool readWhenNeeded = false;
};

// The most bytes of a table that are read. A directory entry may claim any length up to
// 4 GB, and a sparse file makes such a claim cheap to send; the bounds are what a real table
// can need, not what the file holds.
// name: 6 + 12 x 65,535 bytes of records, 2 + 4 x 65,535 of language tags, and the strings
// at 16-bit offsets from a 16-bit storage offset: nothing past 1 MiB can be reached.
constexpr uint32_t kMaxNameTableSize = 1u << 20;
// loca: one offset per glyph and one more, at most 65,536 long offsets (and some padding).
constexpr uint32_t kMaxLocaTableSize = 4 * 65536 + 4;
// feat: 65,535 feature records of 12 bytes and their setting lists; real ones are a few KB.
constexpr uint32_t kMaxFeatTableSize = 1u << 20;
// cmap: the largest real ones hold a format 12 subtable of one group per code point (13 MB).
constexpr uint32_t kMaxCmapTableSize = 16u << 20;
// CFF: the CJK families' CFF tables are about 20 MB (one shared by the faces of a collection).
constexpr uint32_t kMaxCffTableSize = 64u << 20;
// bloc: the strike index of a bitmap font, a few MB for CJK bitmap fonts (EBLC and CBLC
// alike).
constexpr uint32_t kMaxBlocTableSize = 16u << 20;
// COLR: layer and paint records; the largest colour emoji faces' are a few MB.
constexpr uint32_t kMaxColrTableSize = 64u << 20;

SfntTablePolicy policyForTable(uint32_t tag);
// Sets the container flag a tag stands for ('CFF ', layout and AAT tables).
void setFlagsForTable(uint32_t tag, PureContainer &container);

constexpr uint32_t kOS2MinimumSize = 78;
constexpr uint32_t kHeadMinimumSize = 52;
constexpr uint32_t kHheaMinimumSize = 10;
constexpr uint32_t kMaxpMinimumSize = 6;
constexpr uint32_t kPostMinimumSize = 8;
constexpr uint32_t kBlocMinimumSizeForMetrics = 53;

// What the faces of one file share while it is read. A table a face keeps is read once and
// its buffer shared by every face that points at it; the feature masks of a layout table are
// worked out once. One read budget, in proportion to the file, covers all faces, so that
// directories pointing many times at the same bytes cannot make a small file expensive.
class SfntReadSession
{
public:
    explicit SfntReadSession(uint64_t sourceSize);

    // Takes bytes from the budget. When they exceed what is left the budget is spent and the
    // answer is false: whatever follows in the file is not read.
    bool charge(uint64_t bytes);
    bool exhausted() const { return m_budget == 0; }
    uint64_t remaining() const { return m_budget; }

    // A face applies each table once, however often its directory lists it.
    void beginFace() { ++m_face; }
    bool firstInFace(uint32_t tag, uint64_t offset, uint32_t length);

    std::shared_ptr<const KeptTable> &keptTable(uint32_t tag, uint64_t offset, uint32_t length);
    struct FeatureMasks
    {
        uint32_t opentype = 0;
        uint32_t aat = 0;
    };
    // Null when the table was not read yet; the slot to fill otherwise.
    FeatureMasks *featureMasks(uint32_t tag, uint64_t offset, uint32_t length, bool &found);

    // A buffer of at least length bytes for a table that is only looked at. It is not
    // cleared: every byte is read over before it is used.
    uint8_t *scratch(size_t length);

private:
    struct Key
    {
        uint32_t tag;
        uint32_t length;
        uint64_t offset;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const
        {
            return std::hash<uint64_t>()(key.offset * 0x9E3779B97F4A7C15ull
                                         ^ (uint64_t(key.tag) << 32 | key.length));
        }
    };

    uint64_t m_budget;
    uint64_t m_face = 0;
    std::unordered_map<Key, uint64_t, KeyHash> m_lastFaceOfTable;
    std::unordered_map<Key, std::shared_ptr<const KeptTable>, KeyHash> m_kept;
    std::unordered_map<Key, FeatureMasks, KeyHash> m_features;
    std::unique_ptr<uint8_t[]> m_scratch;
    size_t m_scratchSize = 0;
};

// Applies the values of one read table to the face and the container.
void ExtractInfosFromTable(ByteReader table, uint32_t tag, PureContainer &container,
                           PureFont &font);

} // namespace fontfile
