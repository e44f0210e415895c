#include "server/shared/vlframing.h"
#include "additions/stringadditions.h"

#include "server/shared/vlsupport.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

const unsigned char kCommandSeparator[kCommandSeparatorLength]
    = {0x0A, 0x0D, 0x0A, '5', 'e', 'P', '3', 'R', 'a', 'T', '0', 'R', 0x0D, 0x0A, 0x0D};

bool HasCommandSeparatorSuffix(const char *bytes, size_t length)
{
    return length >= kCommandSeparatorLength
        && std::memcmp(bytes + length - kCommandSeparatorLength, kCommandSeparator,
                       kCommandSeparatorLength)
        == 0;
}

bool HasCommandSeparatorSuffix(const std::string &text)
{
    return HasCommandSeparatorSuffix(text.data(), text.size());
}

unsigned CompressBytesAndAppendCommandSeparator(const unsigned char *bytes, unsigned length,
                                                unsigned char **out, bool append)
{
    if (!bytes || length == 0 || !out)
        return 0;
    *out = nullptr;
    z_stream stream{};
    if (deflateInit(&stream, 1) != Z_OK)
        return 0;
    size_t size = length < 81925 ? 16384 : length / 5;
    auto *buffer = static_cast<unsigned char *>(std::malloc(size));
    if (!buffer) {
        deflateEnd(&stream);
        return 0;
    }
    stream.next_in = const_cast<unsigned char *>(bytes);
    stream.avail_in = length;
    size_t produced = 0;
    for (;;) {
        if (produced >= size) {
            size *= 2;
            auto *grown = static_cast<unsigned char *>(std::realloc(buffer, size));
            if (!grown) {
                std::free(buffer);
                deflateEnd(&stream);
                return 0;
            }
            buffer = grown;
        }
        stream.next_out = buffer + produced;
        stream.avail_out = unsigned(size - produced);
        const int result = deflate(&stream, Z_FINISH);
        produced = size - stream.avail_out;
        if (result == Z_STREAM_END)
            break;
        if ((result == Z_OK || result == Z_BUF_ERROR) && stream.avail_out == 0)
            continue; // the buffer is full: grow it
        std::free(buffer);
        deflateEnd(&stream);
        return 0;
    }
    if (deflateEnd(&stream) != Z_OK) {
        std::free(buffer);
        return 0;
    }
    if (append) {
        if (produced + kCommandSeparatorLength > size) {
            auto *grown = static_cast<unsigned char *>(
                std::realloc(buffer, produced + kCommandSeparatorLength));
            if (!grown) {
                std::free(buffer);
                return 0;
            }
            buffer = grown;
        }
        std::memcpy(buffer + produced, kCommandSeparator, kCommandSeparatorLength);
        produced += kCommandSeparatorLength;
    }
    *out = buffer;
    return unsigned(produced);
}

unsigned DecompressBytes(const unsigned char *bytes, unsigned length, unsigned char **out,
                         size_t limit)
{
    if (!bytes || length == 0 || !out)
        return 0;
    *out = nullptr;
    limit = std::min<size_t>(limit, 0xFFFFFFFFu);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return 0;
    // Grows geometrically: text compresses 20 to 50 times, growing by the input is quadratic.
    size_t size = std::min<size_t>(std::max<size_t>(size_t(length) * 2, 4096), limit + 1);
    auto *buffer = static_cast<unsigned char *>(std::malloc(size));
    if (!buffer) {
        inflateEnd(&stream);
        return 0;
    }
    stream.next_in = const_cast<unsigned char *>(bytes);
    stream.avail_in = length;
    size_t produced = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (produced >= size) {
            if (size > limit)
                break; // past the limit
            size = std::min(size * 2, limit + 1);
            auto *grown = static_cast<unsigned char *>(std::realloc(buffer, size));
            if (!grown)
                break;
            buffer = grown;
        }
        stream.next_out = buffer + produced;
        stream.avail_out = unsigned(size - produced);
        result = inflate(&stream, Z_SYNC_FLUSH);
        produced = size - stream.avail_out;
        if (result == Z_OK)
            continue;
        if (result != Z_STREAM_END)
            break; // damaged, or truncated (Z_BUF_ERROR with all input used)
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced > limit) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return unsigned(produced);
}

unsigned DecompressBytes(const unsigned char *bytes, unsigned length, unsigned char **out)
{
    return DecompressBytes(bytes, length, out, VLLimits::kMaxMessageBytes);
}

unsigned char *VLZipUtility::ZippedFile(const std::string &path, int level, unsigned *size)
{
    if (!size)
        return nullptr;
    *size = 0;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    z_stream stream{};
    if (deflateInit(&stream, level > 9 ? Z_DEFAULT_COMPRESSION : level) != Z_OK) {
        std::fclose(file);
        return nullptr;
    }
    constexpr size_t kBlock = 100000;
    std::string in(kBlock, '\0');
    std::string chunk(kBlock, '\0');
    unsigned char *result = nullptr;
    size_t total = 0;
    bool ok = true;
    int flush = Z_NO_FLUSH;
    while (ok && flush != Z_FINISH) {
        const size_t read = std::fread(in.data(), 1, kBlock, file);
        if (std::ferror(file)) {
            ok = false;
            break;
        }
        flush = std::feof(file) ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<unsigned char *>(in.data());
        stream.avail_in = unsigned(read);
        do {
            stream.next_out = reinterpret_cast<unsigned char *>(chunk.data());
            stream.avail_out = unsigned(kBlock);
            if (deflate(&stream, flush) == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            const size_t produced = kBlock - stream.avail_out;
            if (produced) {
                auto *grown = static_cast<unsigned char *>(std::realloc(result, total + produced));
                if (!grown) {
                    ok = false;
                    break;
                }
                result = grown;
                std::memcpy(result + total, chunk.data(), produced);
                total += produced;
            }
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    std::fclose(file);
    if (!ok || total > 0xFFFFFFFFu) {
        std::free(result);
        return nullptr;
    }
    *size = unsigned(total);
    return result;
}

VLUnzipUtility::~VLUnzipUtility()
{
    if (m_file)
        std::fclose(m_file);
    if (m_streamReady)
        inflateEnd(&m_stream);
}

bool VLUnzipUtility::prepareToUnzipFile(const std::string &path, bool resourceFork, uint64_t limit)
{
    if (m_file || resourceFork)
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        ::close(fd);
        return false;
    }
    m_limit = limit;
    m_streamReady = inflateInit(&m_stream) == Z_OK;
    return m_streamReady;
}

int VLUnzipUtility::unZipBlock(const unsigned char *bytes, unsigned length)
{
    if (!m_file || !m_streamReady)
        return -1;
    if (m_finished)
        return length ? Z_DATA_ERROR : 0; // bytes after the end of the stream
    unsigned char chunk[16400];
    m_stream.next_in = const_cast<unsigned char *>(bytes);
    m_stream.avail_in = length;
    do {
        m_stream.next_out = chunk;
        m_stream.avail_out = sizeof chunk;
        const int result = inflate(&m_stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && m_stream.avail_in == 0))
            return result;
        const size_t produced = sizeof chunk - m_stream.avail_out;
        m_written += produced;
        if (m_written > m_limit)
            return Z_BUF_ERROR;
        if (produced && std::fwrite(chunk, 1, produced, m_file) != produced)
            return Z_ERRNO;
        if (result == Z_STREAM_END) {
            m_finished = true;
            return m_stream.avail_in ? Z_DATA_ERROR : 0;
        }
    } while (m_stream.avail_out == 0 || m_stream.avail_in > 0);
    return 0;
}

std::string TIMESTAMP()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char seconds[32];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%d %H:%M:%S", &local);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d", seconds, int(now.tv_usec / 1000));
    return out;
}

namespace {
// RC4 as the server applies it: the same call enciphers and deciphers.
std::string rc4(const std::string &key, const std::string &input)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    unsigned j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[size_t(i) % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::string out(input.size(), '\0');
    unsigned i = 0;
    j = 0;
    for (size_t n = 0; n < input.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = char(static_cast<unsigned char>(input[n]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

std::string md5(const std::string &bytes)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Md5);
    return std::string(digest.constData(), size_t(digest.size()));
}

} // namespace

std::string MD5Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : md5(bytes)) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string EncryptString(const std::string &text, const std::string &key)
{
    if (text.empty())
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    for (const unsigned char c : rc4(md5(key), text)) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string DecryptString(const std::string &hex, const std::string &key)
{
    if (hex.empty())
        return {};
    const size_t n = hex.size() / 2;
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // As strtol reads two characters in base 16: stops at the first non-digit.
        const int high = hexDigitValue(hex[2 * i]);
        const int low = high < 0 ? -1 : hexDigitValue(hex[2 * i + 1]);
        bytes[i] = char(high < 0 ? 0 : low < 0 ? high : high * 16 + low);
    }
    const std::string plain = rc4(md5(key), bytes);
    return plain.substr(0, plain.find('\0'));
}
