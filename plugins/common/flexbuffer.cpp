#include "flexbuffer.h"

#include <algorithm>
#include <iterator>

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

namespace Korvel {

namespace {
constexpr size_t kMinimumBlock = 16;
}

void FlexOBuffer::BufferManager::clear()
{
    m_fragments.clear();
    m_owned.clear();
    unsigned char *block = allocate(kMinimumBlock);
    m_fragments.push_back({block, block, block + kMinimumBlock});
}

unsigned char *FlexOBuffer::BufferManager::allocate(size_t size)
{
    m_owned.emplace_back(new unsigned char[size]);
    return m_owned.back().get();
}

FlexOBuffer::iterator::iterator(BufferManager *manager, FragmentList::iterator fragment, unsigned char *byte)
    : m_manager(manager), m_fragment(fragment), m_byte(byte)
{
    normalize();
}

bool FlexOBuffer::iterator::atEnd() const
{
    return m_byte == m_fragment->dataEnd && std::next(m_fragment) == m_manager->fragments().end();
}

// One spelling per position: the end of a fragment's data is the start of the next one's.
void FlexOBuffer::iterator::normalize()
{
    while (m_byte == m_fragment->dataEnd && std::next(m_fragment) != m_manager->fragments().end()) {
        ++m_fragment;
        m_byte = m_fragment->start;
    }
}

size_t FlexOBuffer::iterator::offset() const
{
    size_t count = 0;
    for (auto it = m_manager->fragments().begin(); it != m_fragment; ++it)
        count += size_t(it->dataEnd - it->start);
    return count + size_t(m_byte - m_fragment->start);
}

unsigned char &FlexOBuffer::iterator::operator*() const
{
    if (atEnd())
        throw BufferOverflowException(0, 1, 0, __FILE__, __LINE__, true);
    return *m_byte;
}

FlexOBuffer::iterator &FlexOBuffer::iterator::operator++()
{
    if (atEnd())
        throw BufferOverflowException(0, 1, 0, __FILE__, __LINE__, true);
    ++m_byte;
    normalize();
    return *this;
}

FlexOBuffer::iterator &FlexOBuffer::iterator::operator--()
{
    auto fragment = m_fragment;
    unsigned char *byte = m_byte;
    while (byte == fragment->start) {
        if (fragment == m_manager->fragments().begin())
            throw BufferOverflowException(-1, 1, 0, __FILE__, __LINE__, true);
        --fragment;
        byte = fragment->dataEnd;
    }
    m_fragment = fragment;
    m_byte = byte - 1;
    return *this;
}

FlexOBuffer::iterator FlexOBuffer::iterator::operator+(size_t count) const
{
    iterator result = *this;
    while (count > 0) {
        const size_t here = size_t(result.m_fragment->dataEnd - result.m_byte);
        if (count < here) {
            result.m_byte += count;
            break;
        }
        if (result.atEnd())
            throw BufferOverflowException(0, count, 0, __FILE__, __LINE__, true);
        count -= here;
        result.m_byte = result.m_fragment->dataEnd;
        result.normalize();
    }
    return result;
}

size_t FlexOBuffer::iterator::operator-(const iterator &other) const
{
    return offset() - other.offset();
}

void FlexOBuffer::iterator::validate()
{
    FragmentList &fragments = m_manager->fragments();
    for (auto it = fragments.begin(); it != fragments.end(); ++it) {
        if (m_byte >= it->start && (m_byte < it->dataEnd || (m_byte == it->dataEnd && std::next(it) == fragments.end()))) {
            m_fragment = it;
            return;
        }
    }
}

FlexOBuffer::FragmentList::iterator FlexOBuffer::iterator::insertFragment(const BufferFragment &fragment)
{
    FragmentList &fragments = m_manager->fragments();
    if (m_byte == m_fragment->dataEnd)
        return fragments.insert(std::next(m_fragment), fragment);
    if (m_byte == m_fragment->start)
        return fragments.insert(m_fragment, fragment);
    // Inside the data: the fragment is cut in two and the new one goes between the halves.
    const BufferFragment second{m_byte, m_fragment->dataEnd, m_fragment->capacityEnd};
    m_fragment->dataEnd = m_byte;
    m_fragment->capacityEnd = m_byte;
    const auto after = fragments.insert(std::next(m_fragment), second);
    m_fragment = after;
    return fragments.insert(after, fragment);
}

std::pair<FlexOBuffer::FragmentList::iterator, unsigned char *> FlexOBuffer::iterator::makeRoom(size_t count)
{
    // At the end of the data, in the fragment's spare capacity.
    if (m_byte == m_fragment->dataEnd && size_t(m_fragment->capacityEnd - m_fragment->dataEnd) >= count) {
        unsigned char *room = m_fragment->dataEnd;
        m_fragment->dataEnd += count;
        return {m_fragment, room};
    }
    // At the start of a fragment, in the spare capacity of the one before.
    if (m_byte == m_fragment->start && m_fragment != m_manager->fragments().begin()) {
        const auto previous = std::prev(m_fragment);
        if (size_t(previous->capacityEnd - previous->dataEnd) >= count) {
            unsigned char *room = previous->dataEnd;
            previous->dataEnd += count;
            return {previous, room};
        }
    }
    const size_t capacity = std::max(count, kMinimumBlock);
    unsigned char *block = m_manager->allocate(capacity);
    return {insertFragment({block, block + count, block + capacity}), block};
}

unsigned char *FlexOBuffer::iterator::ensureNextContinuous(size_t count)
{
    const auto [fragment, room] = makeRoom(count);
    m_fragment = fragment;
    m_byte = room;
    normalize();
    return room;
}

unsigned char *FlexOBuffer::iterator::reserveBlob(size_t count)
{
    const auto [fragment, room] = makeRoom(count);
    m_fragment = fragment;
    m_byte = room + count;
    normalize();
    return room;
}

void FlexOBuffer::iterator::write(unsigned char value)
{
    *reserveBlob(1) = value;
}

void FlexOBuffer::iterator::insertBufferCopy(const void *data, size_t count)
{
    if (count == 0)
        return;
    std::memcpy(reserveBlob(count), data, count);
}

void FlexOBuffer::iterator::insertStaticBuffer(const unsigned char *data, size_t count)
{
    if (count == 0)
        return;
    // The fragment is full, so no write ever lands in the caller's memory.
    unsigned char *bytes = const_cast<unsigned char *>(data);
    m_fragment = insertFragment({bytes, bytes + count, bytes + count});
    m_byte = m_fragment->dataEnd;
    normalize();
}

void FlexOBuffer::iterator::insertDynamicBuffer(unsigned char *data, size_t used, size_t capacity)
{
    if (used == 0) {
        delete[] data;
        return;
    }
    m_manager->adopt(data);
    m_fragment = insertFragment({data, data + used, data + std::max(used, capacity)});
    m_byte = m_fragment->dataEnd;
    normalize();
}

size_t FlexOBuffer::iterator::flatten(const iterator &last, unsigned char *out) const
{
    size_t written = 0;
    auto fragment = m_fragment;
    unsigned char *byte = m_byte;
    while (true) {
        const bool lastFragment = fragment == last.m_fragment;
        unsigned char *stop = lastFragment ? last.m_byte : fragment->dataEnd;
        if (stop > byte) {
            std::memcpy(out + written, byte, size_t(stop - byte));
            written += size_t(stop - byte);
        }
        if (lastFragment || std::next(fragment) == m_manager->fragments().end())
            return written;
        ++fragment;
        byte = fragment->start;
    }
}

std::pair<std::unique_ptr<unsigned char[]>, size_t> FlexOBuffer::iterator::flatten(const iterator &last) const
{
    const size_t count = last - *this;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[std::max<size_t>(count, 1)]);
    const size_t written = flatten(last, bytes.get());
    return {std::move(bytes), written};
}

FlexOBuffer::iterator FlexOBuffer::begin()
{
    auto &fragments = m_manager.fragments();
    return iterator(&m_manager, fragments.begin(), fragments.front().start);
}

FlexOBuffer::iterator FlexOBuffer::end()
{
    auto &fragments = m_manager.fragments();
    return iterator(&m_manager, std::prev(fragments.end()), fragments.back().dataEnd);
}

size_t FlexOBuffer::flatten(unsigned char *out) const
{
    size_t written = 0;
    for (const BufferFragment &fragment : m_manager.fragments()) {
        const size_t count = size_t(fragment.dataEnd - fragment.start);
        if (count)
            std::memcpy(out + written, fragment.start, count);
        written += count;
    }
    return written;
}

size_t FlexOBuffer::send(ISocket &socket, bool more) const
{
    std::vector<ISocket::Fragment> pieces;
    for (const BufferFragment &fragment : m_manager.fragments())
        if (fragment.dataEnd != fragment.start)
            pieces.push_back({fragment.start, size_t(fragment.dataEnd - fragment.start)});
    return socket.send(pieces, more);
}

std::string FlexOBuffer::toString() const
{
    std::string text;
    for (const BufferFragment &fragment : m_manager.fragments())
        text.append(reinterpret_cast<const char *>(fragment.start), size_t(fragment.dataEnd - fragment.start));
    return text;
}

} // namespace Korvel
