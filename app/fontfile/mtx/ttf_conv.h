#pragma once

// Conversion of the three decompressed blocks (the compact font form) back into a complete
// TrueType file: ordinary tables are copied, 'glyf', 'cvt ', 'hdmx' and 'VDMX' are expanded,
// 'loca' and every checksum are rebuilt.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mtx {

constexpr uint32_t makeTag(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 |
           uint32_t(uint8_t(d));
}

// Length of the table (0 when absent) and the start of its data (null when absent or when
// the table does not lie inside the data).
uint32_t GetTableLength(const uint8_t *sfnt, std::size_t length, uint32_t tag);
const uint8_t *GetTablePtr(const uint8_t *sfnt, std::size_t length, uint32_t tag);

// The checks of the compact font's directory and of 'head', 'hhea' and 'maxp': 0 or the
// failure code.
int checkCTFDirectory(const uint8_t *data, std::size_t length);

// True when the data is a usable TrueType font.
bool is_TTF_Test(const uint8_t *data, std::size_t length);

class TTF_Converter
{
public:
    explicit TTF_Converter(int formatByte) : m_formatByte(formatByte) {}

    // Fails by MTXFailure with the code of the check that failed.
    std::vector<uint8_t> CTF_To_TTF(const uint8_t *block1, std::size_t length1,
                                    const uint8_t *block2, std::size_t length2,
                                    const uint8_t *block3, std::size_t length3);

    int formatByte() const { return m_formatByte; }

private:
    int m_formatByte;
};

} // namespace mtx
