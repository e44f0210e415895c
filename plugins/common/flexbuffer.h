#pragma once

#include "korvel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

namespace Korvel {

// A read past the end of a buffer: "Reading <count> bytes of data at offset <offset> in a
// buffer of total size <size>".
class BufferOverflowException : public Exception
{
public:
    BufferOverflowException(int64_t offset, uint64_t count, uint64_t totalSize, const std::string &file,
                            uint32_t line, bool reading);
    std::string exceptionName() const override { return "BufferOverflowException"; }
};

// A bounds-checked read cursor over a window of shared bytes. Every read checks its length
// against what is left of the window before touching memory; a failed read moves nothing.
class FlexIBuffer
{
public:
    FlexIBuffer() = default;
    explicit FlexIBuffer(size_t size);
    // Without ownership the caller keeps the memory alive; with it, the buffer frees it
    // (allocated with new[]) when the last buffer sharing it goes.
    FlexIBuffer(const unsigned char *data, size_t size, bool takeOwnership);
    static FlexIBuffer createCopy(const void *data, size_t size);
    void resize(size_t size);

    size_t size() const { return size_t(m_end - m_begin); }
    size_t offset() const { return size_t(m_cursor - m_begin); }
    size_t remaining() const { return size_t(m_end - m_cursor); }

    template<typename T>
    void extract(T &value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(&value, take(sizeof(T), __LINE__), sizeof(T));
    }
    template<typename T>
    void extractBE(T &value)
    {
        value = T(readOrdered(sizeof(T), true));
    }
    template<typename T>
    void extractLE(T &value)
    {
        value = T(readOrdered(sizeof(T), false));
    }
    void extractString(std::string &text, size_t length, bool stopAtZero);
    const unsigned char *getPointer(size_t length) { return take(length, __LINE__); }
    // A buffer over the next `length` bytes, sharing these bytes.
    FlexIBuffer getSubBuffer(size_t length);
    unsigned peek();
    unsigned get() { return *take(1, __LINE__); }

private:
    const unsigned char *take(size_t length, uint32_t line);
    uint64_t readOrdered(size_t length, bool bigEndian);

    std::shared_ptr<const unsigned char[]> m_blob;
    const unsigned char *m_begin = nullptr;
    const unsigned char *m_cursor = nullptr;
    const unsigned char *m_end = nullptr;
};

} // namespace Korvel
