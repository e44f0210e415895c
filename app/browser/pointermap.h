#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

// Objects of the library list by address: open addressing in one array, no node per entry.
// The list looks up or skips every face of a selection of 150,000 rows, where a node-based
// hash spent most of its time allocating.
template <typename Value>
class PointerMap
{
public:
    void reserve(size_t count)
    {
        if (count * 2 > m_slots.size())
            rehash(std::bit_ceil(std::max<size_t>(count * 2, 16)));
    }

    void clear()
    {
        m_slots.clear();
        m_size = 0;
    }

    bool isEmpty() const { return m_size == 0; }
    size_t size() const { return m_size; }

    // Sets the value of a new or known key (null is never a key).
    void insert(const void *key, const Value &value) { *slotFor(key, value).first = value; }

    // Adds the key with `value` unless it is known; true when added.
    bool tryInsert(const void *key, const Value &value = Value()) { return slotFor(key, value).second; }

    const Value *find(const void *key) const
    {
        if (m_slots.empty())
            return nullptr;
        for (size_t slot = hash(key) & m_mask;; slot = (slot + 1) & m_mask) {
            const Slot &entry = m_slots[slot];
            if (entry.key == key)
                return &entry.value;
            if (!entry.key)
                return nullptr;
        }
    }

    bool contains(const void *key) const { return find(key) != nullptr; }

private:
    struct Slot {
        const void *key = nullptr;
        Value value{};
    };

    static size_t hash(const void *key)
    {
        // Objects are 16-byte aligned: the low bits say nothing.
        const auto bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) >> 4;
        return size_t((bits * 0x9E3779B97F4A7C15ull) >> 32);
    }

    std::pair<Value *, bool> slotFor(const void *key, const Value &value)
    {
        if ((m_size + 1) * 2 > m_slots.size())
            rehash(std::max<size_t>(m_slots.size() * 2, 16));
        for (size_t slot = hash(key) & m_mask;; slot = (slot + 1) & m_mask) {
            Slot &entry = m_slots[slot];
            if (entry.key == key)
                return {&entry.value, false};
            if (!entry.key) {
                entry = {key, value};
                ++m_size;
                return {&entry.value, true};
            }
        }
    }

    void rehash(size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        m_mask = capacity - 1;
        for (const Slot &entry : old) {
            if (!entry.key)
                continue;
            size_t slot = hash(entry.key) & m_mask;
            while (m_slots[slot].key)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = entry;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_size = 0;
};

// A set of addresses.
struct PointerSet : PointerMap<bool> {
    bool insert(const void *key) { return tryInsert(key, true); }
};
