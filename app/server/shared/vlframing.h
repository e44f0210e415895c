#pragma once
// Byte-level pieces of the font-server protocol: the separator that ends every message,
// zlib for messages and files, the protocol log's time stamp and the password cipher.

#include <cstdint>
#include <cstdio>
#include <string>
#include <zlib.h>

constexpr unsigned kCommandSeparatorLength = 15;
extern const unsigned char kCommandSeparator[kCommandSeparatorLength];

bool HasCommandSeparatorSuffix(const std::string &text);
bool HasCommandSeparatorSuffix(const char *bytes, size_t length);

// A zlib stream at level 1, with the separator appended when asked. 0 on failure; the caller
// frees *out with free().
unsigned CompressBytesAndAppendCommandSeparator(const unsigned char *bytes, unsigned length,
                                                unsigned char **out, bool append);
// Inflates one zlib stream; 0 on failure, on a truncated stream and when the result would
// pass limit. The caller frees *out with free().
unsigned DecompressBytes(const unsigned char *bytes, unsigned length, unsigned char **out,
                         size_t limit);
unsigned DecompressBytes(const unsigned char *bytes, unsigned length, unsigned char **out);

class VLZipUtility
{
public:
    // The zlib stream of the whole file, malloc'ed; null on failure. Levels above 9 mean
    // zlib's default.
    static unsigned char *ZippedFile(const std::string &path, int level, unsigned *size);
};

// Inflates a received file into its destination as the bytes arrive, never past a limit.
class VLUnzipUtility
{
public:
    VLUnzipUtility() = default;
    VLUnzipUtility(const VLUnzipUtility &) = delete;
    VLUnzipUtility &operator=(const VLUnzipUtility &) = delete;
    ~VLUnzipUtility();

    // Creates or truncates the file (never following a link at its place). The resource-fork
    // form has no place on this system and is refused.
    bool prepareToUnzipFile(const std::string &path, bool resourceFork, uint64_t limit);
    // 0 when consumed; -1 without an open file; Z_BUF_ERROR past the limit; zlib's code else.
    int unZipBlock(const unsigned char *bytes, unsigned length);
    bool finished() const { return m_finished; }
    uint64_t written() const { return m_written; }

private:
    FILE *m_file = nullptr;
    z_stream m_stream{};
    bool m_streamReady = false;
    bool m_finished = false;
    uint64_t m_written = 0;
    uint64_t m_limit = 0;
};

// "2026-12-17 19:20:03.042", local time.
std::string TIMESTAMP();

// RC4 keyed with the MD5 of key, as lowercase hexadecimal: the form the server keeps.
std::string EncryptString(const std::string &text, const std::string &key);
std::string DecryptString(const std::string &hex, const std::string &key);
// Lowercase hexadecimal MD5 of the bytes.
std::string MD5Hex(const std::string &bytes);
