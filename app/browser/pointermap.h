#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

// Objects of the library list by address: open addressing in flat arrays, no node per entry.
// The list looks up or skips every face of a selection of 150,000 rows. Emptying keeps the
// arrays, so the next rebuild writes into memory it already has.
template <typename Value>
class PointerMap
{
public:
    void reserve(size_t count)
    {
        if (count * 10 > m_keys.size() * 7)
            rehash(std::bit_ceil(std::max<size_t>(count * 10 / 7 + 1, 16)));
    }

    void clear()
    {
        if (m_size == 0)
            return;
        std::fill(m_keys.begin(), m_keys.end(), nullptr);
        m_size = 0;
    }

    bool isEmpty() const { return m_size == 0; }
    size_t size() const { return m_size; }

    // Sets the value of a new or known key (null is never a key).
    void insert(const void *key, const Value &value) { m_values[slotFor(key).first] = value; }

    // Adds the key with `value` unless it is known; true when added.
    bool tryInsert(const void *key, const Value &value = Value())
    {
        const auto [slot, added] = slotFor(key);
        if (added)
            m_values[slot] = value;
        return added;
    }

    const Value *find(const void *key) const
    {
        if (m_size == 0)
            return nullptr;
        for (size_t slot = hash(key) & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_keys[slot] == key)
                return &m_values[slot];
            if (!m_keys[slot])
                return nullptr;
        }
    }

    bool contains(const void *key) const { return find(key) != nullptr; }

    // Asks for the first slot of the key, some lookups before it is looked up.
    void prefetch(const void *key) const
    {
        if (m_keys.empty())
            return;
        const size_t slot = hash(key) & m_mask;
        __builtin_prefetch(&m_keys[slot]);
        __builtin_prefetch(&m_values[slot]);
    }

private:
    static size_t hash(const void *key)
    {
        // Objects are 16-byte aligned: the low bits say nothing.
        const auto bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) >> 4;
        return size_t((bits * 0x9E3779B97F4A7C15ull) >> 32);
    }

    std::pair<size_t, bool> slotFor(const void *key)
    {
        if ((m_size + 1) * 10 > m_keys.size() * 7)
            rehash(std::max<size_t>(m_keys.size() * 2, 16));
        for (size_t slot = hash(key) & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_keys[slot] == key)
                return {slot, false};
            if (!m_keys[slot]) {
                m_keys[slot] = key;
                ++m_size;
                return {slot, true};
            }
        }
    }

    void rehash(size_t capacity)
    {
        std::vector<const void *> keys(capacity, nullptr);
        std::vector<Value> values(capacity);
        keys.swap(m_keys);
        values.swap(m_values);
        m_mask = capacity - 1;
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!keys[i])
                continue;
            size_t slot = hash(keys[i]) & m_mask;
            while (m_keys[slot])
                slot = (slot + 1) & m_mask;
            m_keys[slot] = keys[i];
            m_values[slot] = values[i];
        }
    }

    std::vector<const void *> m_keys;
    std::vector<Value> m_values;
    size_t m_mask = 0;
    size_t m_size = 0;
};

// A set of addresses: the keys alone.
struct PointerSetValue {
};

class PointerSet
{
public:
    void reserve(size_t count) { m_map.reserve(count); }
    void clear() { m_map.clear(); }
    bool insert(const void *key) { return m_map.tryInsert(key); }
    bool contains(const void *key) const { return m_map.contains(key); }
    void prefetch(const void *key) const { m_map.prefetch(key); }
    size_t size() const { return m_map.size(); }
    bool isEmpty() const { return m_map.isEmpty(); }

private:
    PointerMap<PointerSetValue> m_map;
};
