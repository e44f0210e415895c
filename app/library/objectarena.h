#pragma once

// Storage for the many containers and faces that one library load creates. Objects are
// carved one after another from 2 MB blocks that are asked for as huge pages and faulted in
// with one call, instead of one heap allocation and several page faults per object. A block
// counts the objects living in it and is given back when the last of them is destroyed, on
// whatever thread that happens.

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

class ObjectArena
{
public:
    ObjectArena() = default;
    ObjectArena(const ObjectArena &) = delete;
    ObjectArena &operator=(const ObjectArena &) = delete;
    ~ObjectArena(); // blocks stay while their objects live

    // Null when no block can be had (the caller then uses the ordinary heap).
    void *allocate(size_t size);
    static void deallocate(void *pointer);

    // The standard allocator interface for std::allocate_shared.
    template <typename T>
    struct Allocator
    {
        using value_type = T;
        ObjectArena *arena = nullptr;

        explicit Allocator(ObjectArena *owner) : arena(owner) {}
        template <typename U>
        Allocator(const Allocator<U> &other) : arena(other.arena) {}

        T *allocate(size_t count)
        {
            const size_t bytes = count * sizeof(T);
            static_assert(alignof(T) <= kAlignment);
            if (void *p = arena ? arena->allocate(bytes + kAlignment) : nullptr) {
                // The word before the object says where it came from.
                *static_cast<unsigned char *>(p) = kFromArena;
                return reinterpret_cast<T *>(static_cast<unsigned char *>(p) + kAlignment);
            }
            auto *p = static_cast<unsigned char *>(::operator new(bytes + kAlignment));
            *p = kFromHeap;
            return reinterpret_cast<T *>(p + kAlignment);
        }
        void deallocate(T *object, size_t)
        {
            unsigned char *p = reinterpret_cast<unsigned char *>(object) - kAlignment;
            if (*p == kFromArena)
                ObjectArena::deallocate(p);
            else
                ::operator delete(p);
        }
        template <typename U>
        bool operator==(const Allocator<U> &) const { return true; }
    };

    // One allocation for the object and its shared count, inside the arena when given.
    template <typename T>
    static std::shared_ptr<T> makeShared(ObjectArena *arena)
    {
        return std::allocate_shared<T>(Allocator<T>(arena));
    }

    static constexpr size_t kAlignment = 16;

private:
    static constexpr unsigned char kFromHeap = 1;
    static constexpr unsigned char kFromArena = 2;
    struct Block;
    Block *m_block = nullptr;
    size_t m_used = 0;
};
