/*
 * Computes a CRC-32 over bytes, single bits, text or files. All input goes through one register,
 * m_crc, so data may arrive in pieces of any size, and get can be called between them without
 * disturbing it. The constructor fetches the polynomial's table, which instances share.
 */
#include "crc32.h"

#include "hashmap.h"

#include <array>
#include <cstdio>
#include <mutex>

namespace Korvel {

CRC32::CRC32(uint32_t polynomial, uint32_t value)
    : m_polynomial(polynomial), m_table(getPolyTable(polynomial)), m_crc(value), m_xorValue(value)
{
}

uint32_t CRC32::reflect(uint32_t value, unsigned bits)
{
    // A zero width would mean a shift by 32 below, which is undefined.
    if (bits == 0 || bits > 32)
        return 0;
    uint32_t reversed = 0;
    for (unsigned i = 0; i < 32; ++i)
        if (value & (1u << i))
            reversed |= 1u << (31 - i);
    // The whole word is mirrored, then the wanted bits are moved down: reflect(1, 8) gives 0x80.
    return reversed >> (32 - bits);
}

const uint32_t *CRC32::getPolyTable(uint32_t polynomial)
{
    // Tables live as long as the process: instances keep plain pointers to them.
    static std::mutex lock;
    static auto *store = new hash_map<unsigned long, std::array<uint32_t, 256> *>;
    std::lock_guard guard(lock);
    std::array<uint32_t, 256> *&table = (*store)[polynomial];
    if (!table) {
        table = new std::array<uint32_t, 256>;
        // The register shifts right, so the polynomial is needed mirrored: 0x04C11DB7 becomes
        // 0xEDB88320.
        const uint32_t r = reflect(polynomial, 32);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t entry = i;
            for (int k = 0; k < 8; ++k)
                entry = (entry & 1) ? (entry >> 1) ^ r : entry >> 1;
            (*table)[i] = entry;
        }
    }
    return table->data();
}

void CRC32::add(const char *text)
{
    if (text)
        for (; *text; ++text)
            add(*text);
}

void CRC32::add(bool bit)
{
    const uint32_t r = reflect(m_polynomial, 32);
    // Eight of these steps, lowest bit first, equal one table step for a byte.
    m_crc = (m_crc >> 1) ^ (((m_crc ^ (bit ? 1u : 0u)) & 1) ? r : 0);
}

void CRC32::addBytes(const char *data, size_t length)
{
    addBytes(reinterpret_cast<const unsigned char *>(data), length);
}

void CRC32::addBytes(const unsigned char *data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        add(data[i]);
}

void CRC32::addBits(const unsigned char *data, size_t bits)
{
    addBytes(data, bits / 8);
    const unsigned rest = unsigned(bits % 8);
    // The cast selects the single-bit overload.
    for (unsigned i = 0; i < rest; ++i)
        add(bool((data[bits / 8] >> i) & 1));
}

void CRC32::addFile(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    unsigned char buffer[65536];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        addBytes(buffer, read);
    std::fclose(file);
}

} // namespace Korvel
