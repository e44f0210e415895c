#pragma once

// An allocator for large buffers that are filled right away: a large request is asked for as
// huge pages, as ObjectArena does with its blocks, so that writing it faults once per 2 MB
// instead of once per 4 KB page. Small requests go to the heap.

#include <sys/mman.h>

#include <cstddef>
#include <new>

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
        void *area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            throw std::bad_alloc();
        madvise(area, bytes, MADV_HUGEPAGE);
        return static_cast<T *>(area);
    }

    void deallocate(T *pointer, size_t count)
    {
        if (count * sizeof(T) < kLarge)
            ::operator delete(pointer);
        else
            munmap(pointer, count * sizeof(T));
    }

    template <typename U>
    bool operator==(const HugePageAllocator<U> &) const { return true; }

private:
    static constexpr size_t kLarge = size_t(1) << 20;
};
