#pragma once

// An allocator for large buffers that are filled right away: a large request is asked for as
// huge pages, as ObjectArena does with its blocks, so that writing it faults once per 2 MB
// instead of once per 4 KB page. Small requests go to the heap.
//
// Large areas given back are kept a while for the next request (see HugePagePool): the
// kernel clears every fresh page, which was a good part of building a list's search texts.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace HugePagePool {
// An area of at least `bytes`, reused when one is kept; throws std::bad_alloc.
void *take(size_t bytes);
// Keeps the area for a later take(), up to a bound, and unmaps it once the process is idle.
void give(void *area, size_t bytes);
// A taken area made to hold `bytes`, its contents kept: moved by the
// kernel where it cannot grow in place, never copied, so that old and new are never resident
// side by side; throws std::bad_alloc.
void *grow(void *area, size_t bytes);
// Unmaps every kept area.
void trim();
// The bytes of the kept areas.
size_t keptBytes();
} // namespace HugePagePool

template <typename T>
struct HugePageAllocator
{
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U> &) {}

    T *allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < kLarge)
            return static_cast<T *>(::operator new(bytes));
        return static_cast<T *>(HugePagePool::take(bytes));
    }

    void deallocate(T *pointer, size_t count)
    {
        if (count * sizeof(T) < kLarge)
            ::operator delete(pointer);
        else
            HugePagePool::give(pointer, count * sizeof(T));
    }

    template <typename U>
    bool operator==(const HugePageAllocator<U> &) const { return true; }

    static constexpr size_t kLarge = size_t(1) << 20;
};

// A growing array of plain values in such memory whose new elements the caller writes in
// place: unlike a string's resize(), nothing is cleared first only to be overwritten.
template <typename T>
class HugePageBuffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    HugePageBuffer() = default;
    HugePageBuffer(const HugePageBuffer &) = delete;
    HugePageBuffer &operator=(const HugePageBuffer &) = delete;
    HugePageBuffer(HugePageBuffer &&other) noexcept { take(other); }
    HugePageBuffer &operator=(HugePageBuffer &&other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~HugePageBuffer() { release(); }

    const T *data() const { return m_data; }
    size_t size() const { return m_size; }
    void clear() { m_size = 0; }

    void reserve(size_t count)
    {
        if (count > m_capacity)
            reallocate(count);
    }

    // `count` more elements at the end, left for the caller to write.
    T *grow(size_t count)
    {
        if (count > m_capacity - m_size)
            reallocate(std::max(m_capacity * 2, m_size + count));
        T *at = m_data + m_size;
        m_size += count;
        return at;
    }

    void append(const T *values, size_t count)
    {
        if (count > 0)
            std::memcpy(grow(count), values, count * sizeof(T));
    }

private:
    void reallocate(size_t capacity)
    {
        if (m_data && m_capacity * sizeof(T) >= HugePageAllocator<T>::kLarge) {
            m_data = static_cast<T *>(HugePagePool::grow(m_data, capacity * sizeof(T)));
            m_capacity = capacity;
            return;
        }
        T *data = HugePageAllocator<T>().allocate(capacity);
        if (m_size > 0)
            std::memcpy(data, m_data, m_size * sizeof(T));
        if (m_data)
            HugePageAllocator<T>().deallocate(m_data, m_capacity);
        m_data = data;
        m_capacity = capacity;
    }

    void release()
    {
        if (m_data)
            HugePageAllocator<T>().deallocate(m_data, m_capacity);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

    void take(HugePageBuffer &other)
    {
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
