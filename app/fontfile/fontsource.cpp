#include "fontfile/fontsource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fontfile {

namespace {
template <typename Buffer>
bool readRange(const FontSource &source, uint64_t offset, uint64_t length, Buffer &out)
{
    if (!rangeFits(offset, length, source.size()))
        return false;
    Buffer buffer(static_cast<size_t>(length));
    if (length && !source.readAt(offset, buffer.data(), size_t(length)))
        return false;
    out = std::move(buffer);
    return true;
}
} // namespace

bool FontSource::readBytes(uint64_t offset, uint64_t length, Bytes &out) const
{
    return readRange(*this, offset, length, out);
}

bool FontSource::readBytes(uint64_t offset, uint64_t length, TableBuffer &out) const
{
    return readRange(*this, offset, length, out);
}

FontFile::FontFile(const std::string &path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    struct stat info {};
    // Only regular files: a FIFO or device would block or never end.
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_size = uint64_t(info.st_size);
}

FontFile::~FontFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FontFile::readAt(uint64_t offset, void *out, size_t length) const
{
    if (m_fd < 0 || !rangeFits(offset, length, m_size))
        return false;
    auto *target = static_cast<uint8_t *>(out);
    while (length > 0) {
        const ssize_t got = ::pread(m_fd, target, length, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // the file shrank or cannot be read
        target += got;
        offset += uint64_t(got);
        length -= size_t(got);
    }
    return true;
}

bool MemorySource::readAt(uint64_t offset, void *out, size_t length) const
{
    if (!rangeFits(offset, length, m_data.size()))
        return false;
    if (length)
        std::memcpy(out, m_data.data() + offset, length);
    return true;
}

} // namespace fontfile
