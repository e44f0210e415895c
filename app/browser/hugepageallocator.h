#pragma once

// An allocator for large buffers that are filled right away: a large request is asked for as
// huge pages, as ObjectArena does with its blocks, so that writing it faults once per 2 MB
// instead of once per 4 KB page. Small requests go to the heap.
//
// Large areas given back are kept a while for the next request (see HugePagePool): the
// kernel clears every fresh page, which was a good part of building a list's search texts.

#include <cstddef>
#include <new>

namespace HugePagePool {
// An area of at least `bytes`, reused when one is kept; throws std::bad_alloc.
void *take(size_t bytes);
// Keeps the area for a later take(), up to a bound, and unmaps it once the process is idle.
void give(void *area, size_t bytes);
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

private:
    static constexpr size_t kLarge = size_t(1) << 20;
};
