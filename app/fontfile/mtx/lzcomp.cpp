#include "fontfile/mtx/lzcomp.h"

#include "fontfile/mtx/ahuff.h"
#include "fontfile/mtx/bitio.h"
#include "fontfile/mtx/mtxmem.h"

#include <algorithm>

namespace mtx {

namespace {
// First allocation of the window beyond the preloaded bytes, and of the output.
constexpr uint64_t kWindowStep = 64 * 1024;
}

void RUNLENGTHCOMP::SaveBytes(uint8_t byte, std::vector<uint8_t> &out)
{
    switch (m_state) {
    case State::NoEscape:
        m_escape = byte;
        m_state = State::Normal;
        return;
    case State::Normal:
        if (byte == m_escape)
            m_state = State::AfterEscape;
        else
            out.push_back(byte);
        return;
    case State::AfterEscape:
        if (byte == 0) {
            out.push_back(m_escape);
            m_state = State::Normal;
        } else {
            m_count = byte;
            m_state = State::AfterCount;
        }
        return;
    case State::AfterCount:
        if (out.size() + m_count > kMaxBlockOutput)
            MTX_fail(MTX_ERR_MEM_ALLOC);
        out.insert(out.end(), m_count, byte);
        m_state = State::Normal;
        return;
    }
}

std::vector<uint8_t> LZCOMP::UnPackMemory(const uint8_t *block, std::size_t length,
                                          int formatByte)
{
    BITIO bio(block, length);
    const bool runLength = formatByte != 1 && bio.input_bit() != 0;

    AHUFF distanceCoder(bio, 8);
    AHUFF lengthCoder(bio, 8);
    const uint32_t announced = bio.ReadValue(24);

    // k distance ranges: the smallest k >= 1 with 8^k >= the announced length.
    int ranges = 1;
    for (uint64_t reach = 8; reach < announced; reach *= 8)
        ++ranges;
    const int copyCodes = 8 * ranges;
    const int dup2 = 256 + copyCodes;

    // The window is L + 7,168 bytes, or the copy limit when that is smaller (then positions
    // wrap). It is allocated as the output reaches into it, so that a short hostile block
    // announcing a long output costs nothing before it is decoded.
    const uint64_t windowLimit = std::max(m_copyLimit, kMinWindow);
    const bool wraps = windowLimit < uint64_t(announced) + kPreload;
    const uint64_t windowSize = wraps ? windowLimit : uint64_t(announced) + kPreload;
    std::vector<uint8_t> window(std::min<uint64_t>(windowSize, kPreload + kWindowStep));
    for (uint32_t a = 0; a < 32; ++a) {
        for (uint32_t b = 0; b < 96; ++b) {
            window[192 * a + 2 * b] = static_cast<uint8_t>(a);
            window[192 * a + 2 * b + 1] = static_cast<uint8_t>(b);
        }
    }
    for (uint32_t c = 0; c < 256; ++c)
        std::fill_n(window.begin() + 6144 + 4 * c, 4, static_cast<uint8_t>(c));

    AHUFF mainCoder(bio, 259 + copyCodes);

    std::vector<uint8_t> out;
    out.reserve(std::min<std::size_t>(announced, kWindowStep + 16 * length));
    RUNLENGTHCOMP runLengthState;

    uint64_t pos = kPreload; // absolute position in the history
    uint64_t produced = 0;
    auto slot = [&](uint64_t absolute) -> uint8_t & {
        return window[wraps ? absolute % windowLimit : absolute];
    };
    auto produce = [&](uint8_t byte) {
        if (pos >= window.size() && window.size() < windowSize)
            window.resize(std::min<uint64_t>(windowSize, 2 * window.size()));
        slot(pos) = byte;
        ++pos;
        ++produced;
        if (runLength)
            runLengthState.SaveBytes(byte, out);
        else
            out.push_back(byte);
    };

    while (produced < announced) {
        const int symbol = mainCoder.ReadSymbol();
        if (symbol < 256) {
            produce(static_cast<uint8_t>(symbol));
        } else if (symbol >= dup2) {
            // DUP2, DUP4, DUP6: the byte 2, 4 or 6 positions back.
            produce(slot(pos - 2 * static_cast<uint64_t>(symbol - dup2 + 1)));
        } else {
            const int distanceDigits = (symbol - 256) / 8 + 1;
            int digit = (symbol - 256) % 8;
            uint64_t value = 0;
            for (;;) {
                value = value * 4 + (digit & 3);
                if (value > announced)
                    MTX_fail(MTX_ERR_LZCOMP);
                if (!(digit & 4))
                    break;
                digit = lengthCoder.ReadSymbol();
            }
            uint64_t copyLength = value + 2;
            uint64_t distance = 0;
            for (int i = 0; i < distanceDigits; ++i)
                distance = distance * 8 + static_cast<uint64_t>(distanceCoder.ReadSymbol());
            distance += 1;
            if (distance > 511)
                copyLength += 1;

            const uint64_t reach = distance + copyLength - 1;
            if (produced + copyLength > announced || reach > pos)
                MTX_fail(MTX_ERR_LZCOMP);
            // A wrapped window holds only its own size of history.
            if (wraps && reach > windowLimit)
                MTX_fail(MTX_ERR_LZCOMP);
            const uint64_t source = pos - reach;
            for (uint64_t i = 0; i < copyLength; ++i)
                produce(slot(source + i));
        }
    }
    if (produced != announced)
        MTX_fail(MTX_ERR_LZCOMP);
    return out;
}

} // namespace mtx
