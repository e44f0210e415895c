#pragma once

// Bounded reading of the compact font data: every read stays inside its table or block and
// fails the decode with the "outside the table" code otherwise.

#include "fontfile/mtx/mtxmem.h"

#include <cstddef>
#include <cstdint>

namespace mtx {

class CTFCursor
{
public:
    CTFCursor() = default;
    CTFCursor(const uint8_t *begin, const uint8_t *end) : m_begin(begin), m_pos(begin), m_end(end)
    {
        if (begin > end)
            MTX_fail(MTX_ERR_CTF_BOUNDS);
    }

    std::size_t offset() const { return static_cast<std::size_t>(m_pos - m_begin); }
    std::size_t remaining() const { return static_cast<std::size_t>(m_end - m_pos); }
    const uint8_t *position() const { return m_pos; }

    uint8_t peek() const
    {
        need(1);
        return *m_pos;
    }
    uint8_t u8()
    {
        need(1);
        return *m_pos++;
    }
    uint16_t u16()
    {
        need(2);
        const uint16_t v = static_cast<uint16_t>(m_pos[0] << 8 | m_pos[1]);
        m_pos += 2;
        return v;
    }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    uint32_t u32()
    {
        need(4);
        const uint32_t v = uint32_t(m_pos[0]) << 24 | uint32_t(m_pos[1]) << 16 |
                           uint32_t(m_pos[2]) << 8 | m_pos[3];
        m_pos += 4;
        return v;
    }
    const uint8_t *bytes(std::size_t count)
    {
        need(count);
        const uint8_t *start = m_pos;
        m_pos += count;
        return start;
    }

private:
    void need(std::size_t count) const
    {
        if (count > remaining())
            MTX_fail(MTX_ERR_CTF_BOUNDS);
    }

    const uint8_t *m_begin = nullptr;
    const uint8_t *m_pos = nullptr;
    const uint8_t *m_end = nullptr;
};

// 255UShort: 0 to 252 as is; 253 a word; 254 506 + byte; 255 253 + byte.
inline uint16_t Read255UShort(CTFCursor &c)
{
    const uint8_t b = c.u8();
    switch (b) {
    case 253: return c.u16();
    case 254: return static_cast<uint16_t>(506 + c.u8());
    case 255: return static_cast<uint16_t>(253 + c.u8());
    default: return b;
    }
}

// 255Short: 253 a signed word; 250 negates what follows; 254 500 + byte; 255 250 + byte.
inline int16_t Read255Short(CTFCursor &c)
{
    uint8_t b = c.u8();
    if (b == 253)
        return c.s16();
    bool negative = false;
    if (b == 250) {
        negative = true;
        b = c.u8();
    }
    int value;
    if (b == 254)
        value = 500 + c.u8();
    else if (b == 255)
        value = 250 + c.u8();
    else
        value = b;
    return static_cast<int16_t>(negative ? -value : value);
}

// cvt code: below 238 as is; 238 a signed word; 239 to 247 negative, 248 to 255 positive
// multiples of 238 plus the next byte.
inline int16_t ReadCVTShort(CTFCursor &c)
{
    const uint8_t b = c.u8();
    if (b < 238)
        return b;
    if (b == 238)
        return c.s16();
    if (b <= 247)
        return static_cast<int16_t>(-((b - 239) * 238 + c.u8()));
    return static_cast<int16_t>((b - 247) * 238 + c.u8());
}

// Magnitude codes of 'hdmx' and 'VDMX': least significant bit of each byte first; a 0 bit is
// 0, k one bits then a 0 bit and a sign bit are k or -k.
class HdmxBits
{
public:
    HdmxBits(const uint8_t *begin, const uint8_t *end) : m_begin(begin), m_end(end) {}

    int ReadHdmxValue()
    {
        int magnitude = 0;
        while (bit())
            ++magnitude;
        if (magnitude == 0)
            return 0;
        return bit() ? -magnitude : magnitude;
    }

    // Bytes touched so far (the stream ends at the next whole byte).
    std::size_t bytesUsed() const { return (m_bit + 7) / 8; }

private:
    int bit()
    {
        const std::size_t byte = m_bit >> 3;
        if (byte >= static_cast<std::size_t>(m_end - m_begin))
            MTX_fail(MTX_ERR_CTF_BOUNDS);
        const int value = (m_begin[byte] >> (m_bit & 7)) & 1;
        ++m_bit;
        return value;
    }

    const uint8_t *m_begin;
    const uint8_t *m_end;
    std::size_t m_bit = 0;
};

} // namespace mtx
