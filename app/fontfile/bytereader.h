#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace fontfile {

using ByteSpan = std::span<const uint8_t>;

// An allocator whose new elements are left uninitialised: buffers that one read fills whole
// need not be zero-filled first.
template <typename T>
struct UninitialisedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U> &) noexcept
    {
    }
    template <typename U>
    void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
// The bytes of one table read from a file.
using TableBuffer = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// A four-character code as a 32-bit number, first character in the highest byte.
constexpr uint32_t fourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16
           | uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

// True when [offset, offset + length) lies inside [0, size); never overflows.
constexpr bool rangeFits(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

// The one cursor over untrusted bytes. Fields are big-endian; a field whose bytes would lie
// beyond the span reads as 0, so table code needs no bounds checks of its own for single
// values. Ranges (sub-spans) are refused whole when they do not fit.
class ByteReader
{
public:
    ByteReader() = default;
    explicit ByteReader(ByteSpan data) : m_data(data) {}
    ByteReader(const uint8_t *data, size_t size) : m_data(data, size) {}

    size_t size() const { return m_data.size(); }
    bool empty() const { return m_data.empty(); }
    ByteSpan span() const { return m_data; }
    bool has(uint64_t offset, uint64_t length) const
    {
        return rangeFits(offset, length, m_data.size());
    }

    // Field of type T at an absolute position; 0 when it does not lie wholly inside.
    template <typename T>
    T at(uint64_t offset) const
    {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "sfnt fields are 8 to 32 bits");
        if (!has(offset, sizeof(T)))
            return 0;
        // One load and a swap: every table read comes here, and a loop of bytes is not unrolled.
        using U = std::make_unsigned_t<T>;
        U value;
        std::memcpy(&value, m_data.data() + offset, sizeof(T));
        if constexpr (std::endian::native == std::endian::little && sizeof(T) == 2)
            value = __builtin_bswap16(value);
        else if constexpr (std::endian::native == std::endian::little && sizeof(T) == 4)
            value = __builtin_bswap32(value);
        return static_cast<T>(value);
    }
    uint8_t u8(uint64_t offset) const { return at<uint8_t>(offset); }
    int8_t i8(uint64_t offset) const { return at<int8_t>(offset); }
    uint16_t u16(uint64_t offset) const { return at<uint16_t>(offset); }
    int16_t i16(uint64_t offset) const { return at<int16_t>(offset); }
    uint32_t u32(uint64_t offset) const { return at<uint32_t>(offset); }
    uint32_t u24(uint64_t offset) const
    {
        if (!has(offset, 3))
            return 0;
        return uint32_t(m_data[offset]) << 16 | uint32_t(m_data[offset + 1]) << 8
               | m_data[offset + 2];
    }

    // The bytes of a range, or an empty span when the range does not fit.
    ByteSpan bytes(uint64_t offset, uint64_t length) const
    {
        if (!has(offset, length))
            return {};
        return m_data.subspan(size_t(offset), size_t(length));
    }
    ByteReader sub(uint64_t offset, uint64_t length) const
    {
        return ByteReader(bytes(offset, length));
    }

    // Sequential reading.
    size_t position() const { return m_position; }
    void seek(size_t position) { m_position = position; }
    bool canRead(uint64_t length) const { return has(m_position, length); }
    template <typename T>
    T read()
    {
        const T value = at<T>(m_position);
        m_position += sizeof(T);
        return value;
    }

private:
    ByteSpan m_data;
    size_t m_position = 0;
};

} // namespace fontfile
