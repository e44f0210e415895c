#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Bounded big- and little-endian reads and whole-file helpers for the container formats
// (resource forks, Type 1, collections, web fonts). A value whose bytes lie beyond the data
// reads as 0, so damaged files only lose values.
namespace formatbytes {

// No font file or part of one is allowed to make us allocate more than this.
constexpr uint64_t kMaxFontDataSize = 256ull * 1024 * 1024;

inline uint32_t fourCC(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16)
           | (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

inline bool fits(size_t size, uint64_t offset, uint64_t length)
{
    return offset <= size && length <= size - offset;
}

inline uint8_t u8(const uint8_t *d, size_t size, uint64_t at)
{
    return fits(size, at, 1) ? d[at] : 0;
}
inline uint16_t be16(const uint8_t *d, size_t size, uint64_t at)
{
    return fits(size, at, 2) ? uint16_t((d[at] << 8) | d[at + 1]) : 0;
}
inline uint32_t be24(const uint8_t *d, size_t size, uint64_t at)
{
    return fits(size, at, 3) ? (uint32_t(d[at]) << 16) | (uint32_t(d[at + 1]) << 8) | d[at + 2]
                             : 0;
}
inline uint32_t be32(const uint8_t *d, size_t size, uint64_t at)
{
    return fits(size, at, 4) ? (uint32_t(d[at]) << 24) | (uint32_t(d[at + 1]) << 16)
                                   | (uint32_t(d[at + 2]) << 8) | d[at + 3]
                             : 0;
}
inline uint16_t le16(const uint8_t *d, size_t size, uint64_t at)
{
    return fits(size, at, 2) ? uint16_t(d[at] | (d[at + 1] << 8)) : 0;
}
inline uint32_t le32(const uint8_t *d, size_t size, uint64_t at)
{
    return fits(size, at, 4) ? uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8)
                                   | (uint32_t(d[at + 2]) << 16) | (uint32_t(d[at + 3]) << 24)
                             : 0;
}

inline uint16_t be16(const std::vector<uint8_t> &v, uint64_t at) { return be16(v.data(), v.size(), at); }
inline uint32_t be24(const std::vector<uint8_t> &v, uint64_t at) { return be24(v.data(), v.size(), at); }
inline uint32_t be32(const std::vector<uint8_t> &v, uint64_t at) { return be32(v.data(), v.size(), at); }
inline uint16_t le16(const std::vector<uint8_t> &v, uint64_t at) { return le16(v.data(), v.size(), at); }
inline uint32_t le32(const std::vector<uint8_t> &v, uint64_t at) { return le32(v.data(), v.size(), at); }

inline void putBE16(std::vector<uint8_t> &v, size_t at, uint16_t x)
{
    v[at] = uint8_t(x >> 8);
    v[at + 1] = uint8_t(x);
}
inline void putBE32(std::vector<uint8_t> &v, size_t at, uint32_t x)
{
    v[at] = uint8_t(x >> 24);
    v[at + 1] = uint8_t(x >> 16);
    v[at + 2] = uint8_t(x >> 8);
    v[at + 3] = uint8_t(x);
}

// An open file closed on scope exit; only a regular file is opened (see RegularFile).
class File
{
public:
    explicit File(const std::string &path);
    ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool isOpen() const { return m_file != nullptr; }
    std::FILE *get() const { return m_file; }
    // Size of the open file; 0 when unknown.
    uint64_t size() const;

private:
    std::FILE *m_file = nullptr;
};

bool seekTo(std::FILE *file, uint64_t offset);
// Reads exactly count bytes at the current position; false on a short read.
bool readExactly(std::FILE *file, void *into, size_t count);
// Reads count bytes at offset into a new buffer, after checking them against the file size
// and the cap; false when they do not lie in the file.
bool readAt(std::FILE *file, uint64_t fileSize, uint64_t offset, uint64_t count,
            std::vector<uint8_t> &out);
// The whole file when it exists and is not larger than cap.
bool readWholeFile(const std::string &path, std::vector<uint8_t> &out,
                   uint64_t cap = kMaxFontDataSize);
uint64_t fileSize(const std::string &path);

// zlib inflate of a whole stream into exactly outSize bytes; false unless the stream ends there.
bool inflateExactly(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize);

// Path helpers.
std::string lastPathComponent(const std::string &path);
std::string directoryOf(const std::string &path);
std::string lowercaseExtension(const std::string &path);
std::string lowercased(std::string s);
bool isRegularFile(const std::string &path);

} // namespace formatbytes
