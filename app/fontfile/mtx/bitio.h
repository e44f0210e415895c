#pragma once

// Bit input over one compressed block: bytes in order, bits from the most significant down.
// Asking for a bit after the last byte fails the decode; nothing beyond the block is read.

#include "fontfile/mtx/mtxmem.h"

#include <cstddef>
#include <cstdint>

namespace mtx {

class BITIO
{
public:
    BITIO(const uint8_t *bytes, std::size_t count) : m_bytes(bytes), m_count(count) {}

    int input_bit()
    {
        if (m_bitsLeft == 0) {
            if (m_index >= m_count)
                MTX_fail(MTX_ERR_BITIO_READ);
            m_current = m_bytes[m_index++];
            m_bitsLeft = 8;
        }
        --m_bitsLeft;
        return (m_current >> m_bitsLeft) & 1;
    }

    // n bits, the first one the most significant.
    uint32_t ReadValue(int n)
    {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i)
            value = (value << 1) | static_cast<uint32_t>(input_bit());
        return value;
    }

private:
    const uint8_t *m_bytes;
    std::size_t m_count;
    std::size_t m_index = 0;
    uint32_t m_current = 0;
    int m_bitsLeft = 0;
};

} // namespace mtx
