#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "fontfile/bytereader.h"
#include "fontfile/regularfile.h"

namespace fontfile {

// A raw table a face keeps for the glyph analysis: either its bytes, or where they lie in the
// font file, read when first asked for. The record itself needs nothing from the outline and
// character map tables, and a CJK collection's outlines alone are some 20 MB.
class KeptTable
{
public:
    explicit KeptTable(std::shared_ptr<const TableBuffer> bytes);
    // length bytes at the offset of the file at the path, as it was when read (identity).
    KeptTable(std::string path, const FileIdentity &identity, uint64_t offset, uint64_t length);
    KeptTable(const KeptTable &) = delete;
    KeptTable &operator=(const KeptTable &) = delete;

    // The bytes, read once by whichever thread asks first. Null when the file is gone, is no
    // longer the file that was read, or cannot be read: never bytes of another file.
    const TableBuffer *bytes() const;

private:
    std::string m_path;
    FileIdentity m_identity;
    uint64_t m_offset = 0;
    uint64_t m_length = 0;
    mutable std::once_flag m_read;
    mutable std::shared_ptr<const TableBuffer> m_bytes;
};

} // namespace fontfile
