/*
 * Implements bounded reads over an open file or a span in memory. Both readBytes() overloads share
 * one template, which checks the range and then calls the source's own readAt().
 */
#include "fontfile/fontsource.h"

#include "fontfile/kepttable.h"

#include <cstring>

namespace fontfile {

namespace {
template <typename Buffer>
bool readRange(const FontSource &source, uint64_t offset, uint64_t length, Buffer &out)
{
    if (!rangeFits(offset, length, source.size()))
        return false;
    Buffer buffer(static_cast<size_t>(length));
    // Reading into a local buffer first keeps the caller's buffer unchanged if the read fails. A
    // zero length skips the read and yields an empty buffer.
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

std::shared_ptr<const KeptTable> FontSource::deferredRange(uint64_t, uint64_t) const
{
    return nullptr;
}

std::shared_ptr<const KeptTable> FontFile::deferredRange(uint64_t offset, uint64_t length) const
{
    // Passes on the path, identity and range instead of the open file, which is why m_path is
    // kept.
    return std::make_shared<const KeptTable>(m_path, identity(), offset, length);
}

bool FontFile::readAt(uint64_t offset, void *out, size_t length) const
{
    return rangeFits(offset, length, size()) && m_file.readAt(offset, out, length);
}

bool MemorySource::readAt(uint64_t offset, void *out, size_t length) const
{
    if (!rangeFits(offset, length, m_data.size()))
        return false;
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (length)
        std::memcpy(out, m_data.data() + offset, length);
    return true;
}

} // namespace fontfile
