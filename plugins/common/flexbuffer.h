#pragma once

#include "korvel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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

// A connection that can send several pieces of memory in one gather write.
class ISocket
{
public:
    struct Fragment
    {
        const void *data;
        size_t length;
    };
    virtual ~ISocket() = default;
    // Sends the fragments' bytes in order; `more` says further data follows at once, so the
    // connection may hold them back to fill a packet. Returns the number of bytes sent.
    virtual size_t send(const std::vector<Fragment> &fragments, bool more) = 0;
};

// A write buffer assembled from fragments, so that large pieces are linked in rather than
// copied. Its bytes are the fragments' written data in list order.
class FlexOBuffer
{
public:
    struct BufferFragment
    {
        unsigned char *start;
        unsigned char *dataEnd;
        unsigned char *capacityEnd;
    };
    using FragmentList = std::list<BufferFragment>;

    // The fragments and the memory the buffer owns; after construction and clear() one owned
    // block of 16 bytes with an empty fragment over it.
    class BufferManager
    {
    public:
        BufferManager() { clear(); }
        void clear();
        unsigned char *allocate(size_t size);
        void adopt(unsigned char *data) { m_owned.emplace_back(data); }
        FragmentList &fragments() { return m_fragments; }
        const FragmentList &fragments() const { return m_fragments; }

    private:
        FragmentList m_fragments;
        std::vector<std::unique_ptr<unsigned char[]>> m_owned;
    };

    // A position in the buffer's bytes. Writing through one iterator may move the bytes other
    // iterators point into to another fragment; validate() finds it again.
    class iterator
    {
    public:
        iterator() = default;
        iterator(BufferManager *manager, FragmentList::iterator fragment, unsigned char *byte);

        unsigned char &operator*() const;
        iterator &operator++();
        iterator &operator--();
        iterator operator+(size_t count) const;
        // Bytes from `other` to this position; `other` lies before it.
        size_t operator-(const iterator &other) const;
        bool operator==(const iterator &other) const { return m_byte == other.m_byte && m_fragment == other.m_fragment; }
        bool operator!=(const iterator &other) const { return !(*this == other); }
        void validate();

        // Writes one byte here and moves past it.
        void write(unsigned char value);
        // Room for `count` contiguous bytes at this position, which become part of the data;
        // the iterator stays in front of them.
        unsigned char *ensureNextContinuous(size_t count);
        // The same, moving past the reserved bytes.
        unsigned char *reserveBlob(size_t count);
        void insertBufferCopy(const void *data, size_t count);
        // Links in caller memory that must outlive the buffer; not copied or freed.
        void insertStaticBuffer(const unsigned char *data, size_t count);
        // Adopts a block from new[] holding `used` bytes of its `capacity`.
        void insertDynamicBuffer(unsigned char *data, size_t used, size_t capacity);

        // Copies the bytes from here to `last` into `out` and returns their number.
        size_t flatten(const iterator &last, unsigned char *out) const;
        // The same into a new array.
        std::pair<std::unique_ptr<unsigned char[]>, size_t> flatten(const iterator &last) const;
        void debugPrint() const {}

    private:
        bool atEnd() const;
        void normalize();
        size_t offset() const;
        // Contiguous room for `count` bytes at this position, in the fragment returned.
        std::pair<FragmentList::iterator, unsigned char *> makeRoom(size_t count);
        // Inserts a fragment at this position, splitting the current one when it falls inside
        // its data; returns the inserted fragment.
        FragmentList::iterator insertFragment(const BufferFragment &fragment);

        BufferManager *m_manager = nullptr;
        FragmentList::iterator m_fragment;
        unsigned char *m_byte = nullptr;
    };

    FlexOBuffer() = default;
    FlexOBuffer(const FlexOBuffer &) = delete;
    FlexOBuffer &operator=(const FlexOBuffer &) = delete;

    iterator begin();
    iterator end();
    size_t size() { return end() - begin(); }
    size_t flatten(unsigned char *out) const;
    std::string toString() const;
    // Hands every fragment with data to the socket's gather write, without copying.
    size_t send(ISocket &socket, bool more = false) const;
    void clear() { m_manager.clear(); }

private:
    BufferManager m_manager;
};

} // namespace Korvel
