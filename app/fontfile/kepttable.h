#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    uint64_t size() const;
    // `length` bytes at `offset` of the table, without the rest of it: from the bytes when
    // they are read, else from the file (when it is still the file that was read). Bytes past
    // the table's end are left out; false when the file cannot give them.
    bool readRange(uint64_t offset, uint64_t length, TableBuffer &out) const;

    // The glyphs an outline table draws, as a bit field of glyph ids, made once for the
    // table's glyph count by the first face that asks and kept for every face sharing it.
    using GlyphField = std::vector<uint8_t>;
    std::shared_ptr<const GlyphField> drawnGlyphs(uint32_t glyphCount,
                                                  const std::function<GlyphField()> &make) const;

private:
    std::string m_path;
    FileIdentity m_identity;
    uint64_t m_offset = 0;
    uint64_t m_length = 0;
    mutable std::once_flag m_read;
    mutable std::shared_ptr<const TableBuffer> m_bytes;
    // m_bytes holds the table (set once, after it).
    mutable std::atomic<bool> m_loaded{false};
    mutable std::mutex m_drawnLock;
    mutable uint32_t m_drawnCount = 0;
    mutable std::shared_ptr<const GlyphField> m_drawn;
};

} // namespace fontfile
