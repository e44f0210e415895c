#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontfile/bytereader.h"
#include "fontfile/regularfile.h"

namespace fontfile {

class KeptTable;

using Bytes = std::vector<uint8_t>;

// Where the readers take their bytes from: an open file (read with pread, one table at a time)
// or a buffer in memory. A read succeeds only when the whole range lies inside the source,
// and the size is checked before any buffer is made, so no allocation exceeds the source.
class FontSource
{
public:
    virtual ~FontSource() = default;
    virtual uint64_t size() const = 0;
    // Copies length bytes from offset into out; false when they are not all there.
    virtual bool readAt(uint64_t offset, void *out, size_t length) const = 0;

    // The bytes of a range, or false (and out untouched) when it does not lie inside.
    bool readBytes(uint64_t offset, uint64_t length, Bytes &out) const;
    bool readBytes(uint64_t offset, uint64_t length, TableBuffer &out) const;
    // A range to be read when first needed, from the same file; null when the source cannot
    // be read again later (bytes in memory), so that the caller reads it now.
    virtual std::shared_ptr<const KeptTable> deferredRange(uint64_t offset, uint64_t length) const;
};

// A font file opened for reading (only a regular file: see RegularFile); closed by the
// destructor.
class FontFile final : public FontSource
{
public:
    explicit FontFile(const std::string &path) : m_path(path), m_file(path) {}

    bool isOpen() const { return m_file.isOpen(); }
    // Why it is not open.
    FileRefusal refusal() const { return m_file.refusal(); }
    int errorNumber() const { return m_file.errorNumber(); }
    uint64_t size() const override { return m_file.size(); }
    const FileIdentity &identity() const { return m_file.identity(); }
    bool readAt(uint64_t offset, void *out, size_t length) const override;
    std::shared_ptr<const KeptTable> deferredRange(uint64_t offset,
                                                   uint64_t length) const override;

private:
    std::string m_path;
    RegularFile m_file;
};

// Bytes in memory that the caller keeps alive while they are read.
class MemorySource final : public FontSource
{
public:
    explicit MemorySource(ByteSpan data) : m_data(data) {}
    uint64_t size() const override { return m_data.size(); }
    bool readAt(uint64_t offset, void *out, size_t length) const override;
    ByteSpan span() const { return m_data; }

private:
    ByteSpan m_data;
};

} // namespace fontfile
