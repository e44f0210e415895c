#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A chained hash map with power-of-two bucket counts (16 at least): inserting grows it while
// more than twice as many elements as buckets would be held, erasing shrinks it while fewer
// than half. New keys go to the head of their chain.
namespace Korvel {

namespace Hash {

inline uint32_t hash(unsigned long key) { return uint32_t(key); }
inline uint32_t hash(const std::string &key)
{
    uint32_t value = 0;
    for (const char c : key)
        value = value * 31u + uint32_t(int32_t(static_cast<signed char>(c)));
    return value;
}

struct SimpleHashSizer
{
    uint32_t bucketCount = 16;
    uint32_t mask = 15;

    bool checkGrow(size_t n)
    {
        if (2 * size_t(bucketCount) >= n)
            return false;
        while (2 * size_t(bucketCount) < n)
            bucketCount *= 2;
        mask = bucketCount - 1;
        return true;
    }
    bool checkShrink(size_t n)
    {
        if (2 * n >= bucketCount)
            return false;
        while (2 * n < bucketCount && bucketCount > 16)
            bucketCount /= 2;
        mask = bucketCount - 1;
        return true;
    }
    uint32_t clampKey(uint32_t hashValue) const { return hashValue & mask; }
};

struct DefaultHash
{
    template<typename K>
    uint32_t operator()(const K &key) const
    {
        return hash(key);
    }
};

} // namespace Hash

template<typename K, typename V, typename H = Hash::DefaultHash, typename E = std::equal_to<K>>
class hash_map
{
    struct Node
    {
        std::pair<const K, V> value;
        Node *next;
    };

public:
    class iterator
    {
    public:
        std::pair<const K, V> &operator*() const { return m_node->value; }
        std::pair<const K, V> *operator->() const { return &m_node->value; }
        bool operator==(const iterator &other) const { return m_node == other.m_node; }
        bool operator!=(const iterator &other) const { return m_node != other.m_node; }
        iterator &operator++()
        {
            m_node = m_node->next;
            while (!m_node && ++m_bucket < m_map->m_buckets.size())
                m_node = m_map->m_buckets[m_bucket];
            return *this;
        }

    private:
        friend class hash_map;
        iterator(const hash_map *map, size_t bucket, Node *node) : m_map(map), m_bucket(bucket), m_node(node) {}
        const hash_map *m_map;
        size_t m_bucket;
        Node *m_node; // null: the end
    };

    explicit hash_map(size_t = 0, H hash = H(), E equal = E())
        : m_hash(hash), m_equal(equal), m_buckets(16, nullptr)
    {
    }
    ~hash_map() { destroyAll(); }
    hash_map(const hash_map &) = delete;
    hash_map &operator=(const hash_map &) = delete;

    size_t size() const { return m_count; }
    uint32_t bucketCount() const { return m_sizer.bucketCount; }

    iterator begin() const
    {
        for (size_t b = 0; b < m_buckets.size(); ++b)
            if (m_buckets[b])
                return iterator(this, b, m_buckets[b]);
        return end();
    }
    iterator end() const { return iterator(this, m_buckets.size(), nullptr); }

    iterator find(const K &key) const
    {
        const size_t b = bucketOf(key);
        for (Node *node = m_buckets[b]; node; node = node->next)
            if (m_equal(node->value.first, key))
                return iterator(this, b, node);
        return end();
    }

    std::pair<iterator, bool> insert(const std::pair<K, V> &value)
    {
        if (m_sizer.checkGrow(m_count))
            resize();
        const iterator found = find(value.first);
        if (found != end())
            return {found, false};
        return {link(value.first, value.second), true};
    }

    // A missing key gets a default value; the bucket count stays as it is.
    V &operator[](const K &key)
    {
        const iterator found = find(key);
        if (found != end())
            return found->second;
        return link(key, V())->second;
    }

    void erase(iterator position)
    {
        if (position == end())
            return;
        unlink(position.m_bucket, position.m_node);
        if (m_sizer.checkShrink(m_count))
            resize();
    }

    // Removes the run of equal keys at the first one found; how many.
    size_t erase(const K &key)
    {
        const size_t b = bucketOf(key);
        Node *node = m_buckets[b];
        while (node && !m_equal(node->value.first, key))
            node = node->next;
        if (!node)
            return 0;
        size_t removed = 0;
        while (node && m_equal(node->value.first, key)) {
            Node *next = node->next;
            unlink(b, node);
            ++removed;
            node = next;
        }
        if (m_sizer.checkShrink(m_count))
            resize();
        return removed;
    }

    void clear()
    {
        destroyAll();
        m_buckets.assign(m_buckets.size(), nullptr);
        m_count = 0;
        m_sizer.checkShrink(0);
        resize();
    }

private:
    size_t bucketOf(const K &key) const { return m_sizer.clampKey(m_hash(key)); }

    iterator link(const K &key, const V &value)
    {
        const size_t b = bucketOf(key);
        m_buckets[b] = new Node{{key, value}, m_buckets[b]};
        ++m_count;
        return iterator(this, b, m_buckets[b]);
    }

    void unlink(size_t b, Node *node)
    {
        Node **link = &m_buckets[b];
        while (*link != node)
            link = &(*link)->next;
        *link = node->next;
        delete node;
        --m_count;
    }

    void resize()
    {
        std::vector<Node *> buckets(m_sizer.bucketCount, nullptr);
        for (Node *chain : m_buckets)
            while (chain) {
                Node *next = chain->next;
                const size_t b = bucketOf(chain->value.first);
                chain->next = buckets[b];
                buckets[b] = chain;
                chain = next;
            }
        m_buckets.swap(buckets);
    }

    void destroyAll()
    {
        for (Node *chain : m_buckets)
            while (chain) {
                Node *next = chain->next;
                delete chain;
                chain = next;
            }
    }

    H m_hash;
    E m_equal;
    Hash::SimpleHashSizer m_sizer;
    std::vector<Node *> m_buckets;
    size_t m_count = 0;
};

} // namespace Korvel
