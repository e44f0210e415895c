#include "flexbuffer.h"

namespace Korvel {

BufferOverflowException::BufferOverflowException(int64_t offset, uint64_t count, uint64_t totalSize,
                                                 const std::string &file, uint32_t line, bool reading)
    : Exception(std::string(reading ? "Reading " : "Writing ") + std::to_string(count)
                    + " bytes of data at offset " + std::to_string(offset)
                    + " in a buffer of total size " + std::to_string(totalSize),
                file, line)
{
}

FlexIBuffer::FlexIBuffer(size_t size)
{
    resize(size);
}

FlexIBuffer::FlexIBuffer(const unsigned char *data, size_t size, bool takeOwnership)
    : m_begin(data), m_cursor(data), m_end(data + size)
{
    if (takeOwnership && data)
        m_blob = std::shared_ptr<const unsigned char[]>(data);
}

FlexIBuffer FlexIBuffer::createCopy(const void *data, size_t size)
{
    FlexIBuffer buffer(size);
    if (size)
        std::memcpy(const_cast<unsigned char *>(buffer.m_begin), data, size);
    return buffer;
}

void FlexIBuffer::resize(size_t size)
{
    std::shared_ptr<unsigned char[]> blob(new unsigned char[size ? size : 1]);
    m_blob = blob;
    m_begin = m_cursor = blob.get();
    m_end = m_begin + size;
}

const unsigned char *FlexIBuffer::take(size_t length, uint32_t line)
{
    // Compared as lengths: a pointer sum could wrap around with a length from a file.
    if (m_cursor < m_begin || length > size_t(m_end - m_cursor))
        throw BufferOverflowException(int64_t(m_cursor - m_begin), length, size(), "flexbuffer.h", line, true);
    const unsigned char *start = m_cursor;
    m_cursor += length;
    return start;
}

uint64_t FlexIBuffer::readOrdered(size_t length, bool bigEndian)
{
    const unsigned char *bytes = take(length, __LINE__);
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value = (value << 8) | bytes[bigEndian ? i : length - 1 - i];
    return value;
}

void FlexIBuffer::extractString(std::string &text, size_t length, bool stopAtZero)
{
    const unsigned char *bytes = take(length, __LINE__);
    text.assign(reinterpret_cast<const char *>(bytes), length);
    if (stopAtZero) {
        const std::string::size_type zero = text.find('\0');
        if (zero != std::string::npos)
            text.resize(zero);
    }
}

FlexIBuffer FlexIBuffer::getSubBuffer(size_t length)
{
    const unsigned char *start = take(length, __LINE__);
    FlexIBuffer sub;
    sub.m_blob = m_blob;
    sub.m_begin = sub.m_cursor = start;
    sub.m_end = start + length;
    return sub;
}

unsigned FlexIBuffer::peek()
{
    const unsigned char *at = take(1, __LINE__);
    --m_cursor;
    return *at;
}

} // namespace Korvel
