#include "replyfile.h"

#include "korvel.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TPX::ReplyFile {

namespace {

constexpr int kRequiredSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK;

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
    if (!Korvel::isValidUtf8(text))
        text = Korvel::validUtf8(text);
}

} // namespace TPX::ReplyFile
