/*
 * Opens a path read-only and keeps the descriptor just when it belongs to a regular file. The
 * constructor hands over to open(), which checks the kind by path, opens without waiting, checks
 * the kind again on the descriptor and then records size and identity; a failure leaves a refusal
 * and perhaps an errno instead. The read methods go through readAt(), which uses explicit offsets,
 * so reads do not disturb one another. One object owns the descriptor at a time: moving, release()
 * and close() all leave -1 behind.
 */
#include "fontfile/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace fontfile {

FileRefusal refusalForMode(unsigned mode)
{
    if (S_ISREG(mode))
        return FileRefusal::None;
    if (S_ISDIR(mode))
        return FileRefusal::Directory;
    if (S_ISFIFO(mode))
        return FileRefusal::NamedPipe;
    if (S_ISSOCK(mode))
        return FileRefusal::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileRefusal::Device;
    // Reached with a mode from lstat; stat follows the link and reports its target.
    if (S_ISLNK(mode))
        return FileRefusal::SymbolicLink;
    return FileRefusal::OtherKind;
}

std::string describeRefusal(FileRefusal refusal, int errorNumber)
{
    switch (refusal) {
    case FileRefusal::None: return "a regular file";
    // An errno of 0 would be described as success, so EIO stands in for it.
    case FileRefusal::CannotOpen: return std::strerror(errorNumber ? errorNumber : EIO);
    case FileRefusal::Directory: return "a folder";
    case FileRefusal::NamedPipe: return "a named pipe (FIFO)";
    case FileRefusal::Socket: return "a socket";
    case FileRefusal::Device: return "a device";
    case FileRefusal::SymbolicLink: return "a symbolic link";
    case FileRefusal::OtherKind: break;
    }
    return "not a regular file";
}

RegularFile::RegularFile(const std::string &path, Links links)
{
    m_refusal = open(path, links);
}

FileRefusal RegularFile::open(const std::string &path, Links links)
{
    // Looked at first, so that a device or FIFO is not even opened (opening some devices
    // does something: a tape rewinds).
    struct stat info {};
    // With Links::Refuse the link itself is examined, so the kind check below already turns it
    // away.
    const int looked = links == Links::Follow ? ::stat(path.c_str(), &info)
                                              : ::lstat(path.c_str(), &info);
    if (looked != 0) {
        m_error = errno;
        return FileRefusal::CannotOpen;
    }
    if (const FileRefusal kind = refusalForMode(info.st_mode); kind != FileRefusal::None)
        return kind;

    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    int fd;
    do
        fd = ::open(path.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved because the stat call below can overwrite errno.
        const int error = errno;
        if (error == ELOOP && links == Links::Refuse)
            return FileRefusal::SymbolicLink;
        // A socket cannot be opened at all (ENXIO); say what it is.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return refusalForMode(info.st_mode);
        m_error = error;
        return FileRefusal::CannotOpen;
    }
    // Again on what was opened: the path may have been swapped since it was looked at.
    FileRefusal kind = FileRefusal::None;
    if (::fstat(fd, &info) != 0) {
        m_error = errno;
        kind = FileRefusal::CannotOpen;
    } else {
        kind = refusalForMode(info.st_mode);
    }
    if (kind != FileRefusal::None) {
        ::close(fd);
        return kind;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Set after every check has passed, so each refusal path leaves m_fd at -1 and isOpen() false.
    m_fd = fd;
    m_size = uint64_t(info.st_size);
    m_identity = {uint64_t(info.st_dev), uint64_t(info.st_ino), m_size,
                  int64_t(info.st_mtim.tv_sec), int64_t(info.st_mtim.tv_nsec)};
    return FileRefusal::None;
}

RegularFile::~RegularFile()
{
    close();
}

// The source keeps its size and identity but reports CannotOpen and no descriptor, so its
// destructor closes nothing.
RegularFile::RegularFile(RegularFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
    , m_identity(other.m_identity)
    , m_refusal(std::exchange(other.m_refusal, FileRefusal::CannotOpen))
    , m_error(other.m_error)
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        // The descriptor held so far is closed first, or it would leak when overwritten.
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_identity = other.m_identity;
        m_refusal = std::exchange(other.m_refusal, FileRefusal::CannotOpen);
        m_error = other.m_error;
    }
    return *this;
}

int RegularFile::release()
{
    return std::exchange(m_fd, -1);
}

void RegularFile::close()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

bool RegularFile::readAt(uint64_t offset, void *out, size_t length) const
{
    // The offset is tested first so that the subtraction cannot wrap. At offset INT64_MAX, a
    // length of 1 exceeds the remaining 0 and is refused.
    if (m_fd < 0 || offset > uint64_t(INT64_MAX) || length > uint64_t(INT64_MAX) - offset)
        return false;
    auto *target = static_cast<uint8_t *>(out);
    // pread may return less than asked: of 100 bytes with 60 delivered, the next round asks for 40
    // at offset + 60. A length of 0 succeeds without reading.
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

bool RegularFile::readAll(std::vector<uint8_t> &out, uint64_t cap) const
{
    out.clear();
    if (m_fd < 0 || m_size > cap)
        return false;
    // Read into a local vector, so that out stays empty if the read fails halfway. The length is
    // the size at opening; bytes appended since are not read.
    std::vector<uint8_t> bytes(static_cast<size_t>(m_size));
    if (!readAt(0, bytes.data(), bytes.size()))
        return false;
    out = std::move(bytes);
    return true;
}

bool RegularFile::readHead(std::vector<uint8_t> &out, uint64_t cap) const
{
    out.clear();
    if (m_fd < 0)
        return false;
    // The smaller of size and cap: 10 bytes with a cap of 4 gives 4. An empty file gives true and
    // an empty out.
    std::vector<uint8_t> bytes(static_cast<size_t>(m_size < cap ? m_size : cap));
    if (!readAt(0, bytes.data(), bytes.size()))
        return false;
    out = std::move(bytes);
    return true;
}

} // namespace fontfile
