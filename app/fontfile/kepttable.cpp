#include "fontfile/kepttable.h"

#include "fontfile/fontsource.h"

namespace fontfile {

KeptTable::KeptTable(std::shared_ptr<const TableBuffer> bytes) : m_bytes(std::move(bytes))
{
    std::call_once(m_read, [] {});
}

KeptTable::KeptTable(std::string path, const FileIdentity &identity, uint64_t offset,
                     uint64_t length)
    : m_path(std::move(path)), m_identity(identity), m_offset(offset), m_length(length)
{
}

const TableBuffer *KeptTable::bytes() const
{
    std::call_once(m_read, [this] {
        const FontFile file(m_path);
        if (!file.isOpen() || !(file.identity() == m_identity))
            return;
        TableBuffer buffer;
        if (file.readBytes(m_offset, m_length, buffer))
            m_bytes = std::make_shared<const TableBuffer>(std::move(buffer));
    });
    return m_bytes.get();
}

} // namespace fontfile
