#pragma once

// One glyph of the compact 'glyf' table: decoded from its record (with its push data and
// instruction code from blocks 2 and 3) and written back as a TrueType glyph.

#include "fontfile/mtx/ctfread.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mtx {

// The three decompressed blocks and the read positions in the push data (block 2) and the
// instruction code (block 3), which only advance, glyph after glyph.
struct ctfDescriptor
{
    const uint8_t *block1 = nullptr;
    std::size_t length1 = 0;
    const uint8_t *block2 = nullptr;
    std::size_t length2 = 0;
    const uint8_t *block3 = nullptr;
    std::size_t length3 = 0;
    std::size_t pushPos = 0;
    std::size_t codePos = 0;
};

// One entry of the triplet table of point coordinates.
struct CoordEncoding
{
    uint8_t byteCount = 0; // including the flag byte
    uint8_t xBits = 0;
    uint8_t yBits = 0;
    uint16_t xOffset = 0;
    uint16_t yOffset = 0;
    bool xSign = false; // set: negative
    bool ySign = false;
};

// Built once per process (thread-safe) on first use.
const std::array<CoordEncoding, 128> &coordEncoding();

class Glyph
{
public:
    // Decodes the record that begins at the cursor's position; the cursor is bounded by the
    // end of the 'glyf' table.
    Glyph(CTFCursor record, ctfDescriptor &ctf);

    std::size_t bytesConsumed() const { return m_consumed; }

    // Appends the TrueType glyph; an empty glyph writes nothing.
    void WriteTTFSpline(std::vector<uint8_t> &out) const;

    // Push instructions for the values (exposed for tests).
    static void encodePushes(const std::vector<int16_t> &values, std::vector<uint8_t> &out);

private:
    void ReadAllCTFInstructions(CTFCursor &record);

    int16_t m_numberOfContours = 0;
    int16_t m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
    std::vector<uint16_t> m_endPoints;
    std::vector<int32_t> m_x, m_y;
    std::vector<uint8_t> m_onCurve;
    std::vector<uint16_t> m_componentWords;
    bool m_compositeHasInstructions = false;
    std::vector<uint8_t> m_instructions;
    std::size_t m_consumed = 0;
    ctfDescriptor &m_ctf;
};

} // namespace mtx
