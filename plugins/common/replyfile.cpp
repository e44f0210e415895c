#include "replyfile.h"

#include "korvel.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TPX::ReplyFile {

namespace {

constexpr int kRequiredSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK;

// Whether the bytes are UTF-8 throughout, as the bus checks its strings; the common case of
// a valid reply is then taken as it is.
bool isUtf8(const std::string &text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Replies are mostly ASCII: eight bytes at a time while they are.
        std::uint64_t word;
        while (size - i >= sizeof word) {
            std::memcpy(&word, bytes + i, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
            i += sizeof word;
        }
        if (i == size)
            break;
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // overlong
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // beyond U+10FFFF
        } else {
            return false;
        }
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

std::string reason(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

bool read(int fd, std::string &text, std::string &why)
{
    text.clear();
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        why = reason("the reply file cannot be examined");
        return false;
    }
    // Checked before any read: a pipe or a socket could keep the host waiting.
    if (!S_ISREG(status.st_mode)) {
        why = "the reply is not a regular file";
        return false;
    }
    // Only a memory file made for sealing takes these seals; with them its size and bytes
    // cannot change while it is read.
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0) {
        why = reason("the reply is not a memory file");
        return false;
    }
    if ((seals & kRequiredSeals) != kRequiredSeals) {
        why = "the reply file is not sealed";
        return false;
    }
    if (status.st_size < 0 || std::uint64_t(status.st_size) > kMaximumBytes) {
        why = "the reply file is too large (" + std::to_string(status.st_size) + " bytes)";
        return false;
    }
    const auto size = std::size_t(status.st_size);
    text.resize(size);
    const ssize_t got = size == 0 ? 0 : ::pread(fd, text.data(), size, 0);
    if (got < 0 || std::size_t(got) != size) {
        why = got < 0 ? reason("the reply file cannot be read") : "the reply file was read short";
        text.clear();
        return false;
    }
    return true;
}

void makeBusText(std::string &text)
{
    const std::size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    if (!isUtf8(text))
        text = Korvel::validUtf8(text);
}

} // namespace TPX::ReplyFile
