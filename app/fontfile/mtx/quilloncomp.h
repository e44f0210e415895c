#pragma once

// The MicroType Express container: a header and three LZCOMP blocks (the compact font, the
// push data and the instruction code of the glyph programs).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mtx {

// True when the data can be MicroType Express data.
bool MTX_IS_MTX_Data(const uint8_t *data, std::size_t length);

class QUILLONCOMP
{
public:
    // Decompresses the three blocks and converts them into a TrueType file. `releaseInput`,
    // when given, runs once the input is no longer needed (before the conversion). Fails by
    // MTXFailure.
    std::vector<uint8_t> UnPack_TTF_InMemory(const uint8_t *data, std::size_t length,
                                             const std::function<void()> &releaseInput = {});

    std::size_t lastLength() const { return m_lastLength; }

private:
    std::size_t m_lastLength = 0;
};

// The whole decode: 0 and the TrueType file, or the failure code (and `ttf` empty).
int unpackMTX(const uint8_t *data, std::size_t length, std::vector<uint8_t> &ttf);

} // namespace mtx
