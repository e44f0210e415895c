#pragma once

#include <cstdint>

#include "fontfile/bytereader.h"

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
    Kind kind = Ignored;
    uint32_t minimumSize = 0;
    bool keptByFace = false; // the face keeps the raw bytes for the glyph analysis
};

SfntTablePolicy policyForTable(uint32_t tag);
// Sets the container flag a tag stands for ('CFF ', layout and AAT tables).
void setFlagsForTable(uint32_t tag, PureContainer &container);

constexpr uint32_t kOS2MinimumSize = 78;
constexpr uint32_t kHeadMinimumSize = 52;
constexpr uint32_t kHheaMinimumSize = 10;
constexpr uint32_t kMaxpMinimumSize = 6;
constexpr uint32_t kBlocMinimumSizeForMetrics = 53;

// Applies the values of one read table to the face and the container.
void ExtractInfosFromTable(ByteReader table, uint32_t tag, PureContainer &container,
                           PureFont &font);

} // namespace fontfile
