/*
 * Holds one font table, either as bytes handed over at construction or as a path, offset and
 * length to load them from. bytes() loads the table whole; readRange copies a slice from memory
 * once that load is visible and otherwise reopens the file. Both check the file's identity before
 * reading from it.
 */
#include "fontfile/kepttable.h"

#include "fontfile/fontsource.h"

#include <algorithm>

namespace fontfile {

KeptTable::KeptTable(std::shared_ptr<const TableBuffer> bytes) : m_bytes(std::move(bytes))
{
    // Uses up the once flag, so bytes() never tries to open the empty path, even for a null
    // pointer.
    std::call_once(m_read, [] {});
    m_loaded.store(m_bytes != nullptr, std::memory_order_release);
}

KeptTable::KeptTable(std::string path, const FileIdentity &identity, uint64_t offset,
                     uint64_t length)
    : m_path(std::move(path)), m_identity(identity), m_offset(offset), m_length(length)
{
}

const TableBuffer *KeptTable::bytes() const
{
    // A failed load uses up the flag too: later calls return null without another try.
    std::call_once(m_read, [this] {
        const FontFile file(m_path);
        if (!file.isOpen() || !(file.identity() == m_identity))
            return;
        TableBuffer buffer;
        if (file.readBytes(m_offset, m_length, buffer)) {
            m_bytes = std::make_shared<const TableBuffer>(std::move(buffer));
            m_loaded.store(true, std::memory_order_release);
        }
    });
    return m_bytes.get();
}

uint64_t KeptTable::size() const
{
    if (m_path.empty())
        return m_bytes ? m_bytes->size() : 0;
    return m_length;
}


bool KeptTable::readRange(uint64_t offset, uint64_t length, TableBuffer &out) const
{
    out.clear();
    const uint64_t total = size();
    if (offset >= total)
        return true;
    length = std::min(length, total - offset);
    // Read whole already: no file is opened.
    if (m_loaded.load(std::memory_order_acquire)) {
        out.assign(m_bytes->begin() + std::ptrdiff_t(offset), m_bytes->begin() + std::ptrdiff_t(offset + length));
        return true;
    }
    if (m_path.empty())
        return false;
    const FontFile file(m_path);
    if (!file.isOpen() || !(file.identity() == m_identity))
        return false;
    return file.readBytes(m_offset + offset, length, out);
}

std::shared_ptr<const KeptTable::GlyphField> KeptTable::drawnGlyphs(uint32_t glyphCount,
                                                                    const std::function<GlyphField()> &make) const
{
    std::lock_guard hold(m_drawnLock);
    // Another glyph count replaces the cached field; callers that hold the earlier one keep it
    // alive through their shared pointer.
    if (!m_drawn || m_drawnCount != glyphCount) {
        m_drawn = std::make_shared<const GlyphField>(make());
        m_drawnCount = glyphCount;
    }
    return m_drawn;
}

} // namespace fontfile
