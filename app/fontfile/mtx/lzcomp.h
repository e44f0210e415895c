#pragma once

// LZCOMP decompressor of one MicroType Express block: adaptive Huffman symbols over a
// preloaded history window, with an optional run-length stage behind it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mtx {

class LZCOMP
{
public:
    // The window is never smaller than this, whatever the stream's copy limit says.
    static constexpr uint32_t kMinWindow = 7232;
    // Bytes preloaded before the first produced byte.
    static constexpr uint32_t kPreload = 7168;

    explicit LZCOMP(uint32_t copyLimit) : m_copyLimit(copyLimit) {}

    // Decompresses one block; format byte 1 has no run-length flag. Fails by MTXFailure.
    std::vector<uint8_t> UnPackMemory(const uint8_t *block, std::size_t length, int formatByte);

private:
    uint32_t m_copyLimit;
};

// The run-length stage: the first byte is the escape; escape 0 is the escape itself,
// escape c b is c times b.
class RUNLENGTHCOMP
{
public:
    void SaveBytes(uint8_t byte, std::vector<uint8_t> &out);

private:
    enum class State { NoEscape, Normal, AfterEscape, AfterCount };
    State m_state = State::NoEscape;
    uint8_t m_escape = 0;
    uint8_t m_count = 0;
};

} // namespace mtx
