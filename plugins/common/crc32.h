#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Korvel {

// Reflected table-driven CRC-32 with a chosen polynomial; the value given at construction is
// both the initial register and the final XOR (0x04C11DB7 with 0xFFFFFFFF: zlib's CRC-32).
class CRC32
{
public:
    CRC32(uint32_t polynomial, uint32_t value);

    // get() answers `value` afterwards: 0 starts anew, an earlier result continues it.
    void reset(uint32_t value) { m_crc = value ^ m_xorValue; }
    uint32_t get() const { return m_crc ^ m_xorValue; }

    void add(char byte) { add(static_cast<unsigned char>(byte)); }
    void add(unsigned char byte) { m_crc = m_table[(byte ^ m_crc) & 0xFF] ^ (m_crc >> 8); }
    void add(const std::string &text) { addBytes(text.data(), text.size()); }
    // The bytes before the terminating zero.
    void add(const char *text);
    void add(bool bit);
    void addBytes(const char *data, size_t length);
    void addBytes(const unsigned char *data, size_t length);
    // Whole bytes, then the remaining bits of the next byte, lowest first.
    void addBits(const unsigned char *data, size_t bits);
    // A file that cannot be read feeds what was read before the failure.
    void addFile(const std::string &path);

    static uint32_t reflect(uint32_t value, unsigned bits);
    // The shared table of the polynomial, built once per process.
    static const uint32_t *getPolyTable(uint32_t polynomial);

private:
    uint32_t m_polynomial;
    const uint32_t *m_table;
    uint32_t m_crc;
    uint32_t m_xorValue;
};

} // namespace Korvel
