#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fontfile {

// Why an outside file was not opened.
enum class FileRefusal : uint8_t {
    None,         // it is open
    CannotOpen,   // open or stat failed: errorNumber() says why (missing, no permission)
    Directory,
    NamedPipe,    // a FIFO: reading it waits for a writer that may never come
    Socket,
    Device,       // a character or block device: /dev/zero never ends, a tape rewinds
    SymbolicLink, // a link where links are not followed
    OtherKind,
};

// What tells one version of a file from another: a later read of the same path must come from
// the same bytes, not from a file copied, replaced or rewritten in between.
struct FileIdentity
{
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The one way outside files (fonts, their companions, metadata and import files, documents)
// are opened for reading: only regular files. The kind is looked at before the open, so a
// device or FIFO is never opened at all, and again on the descriptor (the path may have been
// swapped in between). The open itself never waits (O_NONBLOCK): a FIFO without a writer
// would block the thread, and with it every wait on the thread, for good.
class RegularFile
{
public:
    enum class Links { Follow, Refuse };

    RegularFile() = default;
    explicit RegularFile(const std::string &path, Links links = Links::Follow);
    ~RegularFile();
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    // The size when it was opened.
    uint64_t size() const { return m_size; }
    // The file as it was when opened.
    const FileIdentity &identity() const { return m_identity; }
    FileRefusal refusal() const { return m_refusal; }
    // The errno of a failed open or stat; 0 otherwise.
    int errorNumber() const { return m_error; }
    // Hands the descriptor, blocking again, to the caller, who closes it.
    int release();
    void close();

    // Exactly length bytes at the offset (pread, so the position is left alone); false when
    // the file ends first or cannot be read.
    bool readAt(uint64_t offset, void *out, size_t length) const;
    // The whole file, when it is no larger than cap; false otherwise (out then empty).
    bool readAll(std::vector<uint8_t> &out, uint64_t cap) const;
    // At most cap bytes from the start: the whole of a small file, the head of a large one.
    bool readHead(std::vector<uint8_t> &out, uint64_t cap) const;

private:
    FileRefusal open(const std::string &path, Links links);

    int m_fd = -1;
    uint64_t m_size = 0;
    FileIdentity m_identity;
    FileRefusal m_refusal = FileRefusal::CannotOpen;
    int m_error = 0;
};

// The kind of file a stat mode names, None for a regular file.
FileRefusal refusalForMode(unsigned mode);
// A few English words for logs and diagnostics: "a named pipe (FIFO)", "No such file ...".
std::string describeRefusal(FileRefusal refusal, int errorNumber);

} // namespace fontfile
