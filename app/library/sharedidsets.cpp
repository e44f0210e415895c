#include "library/sharedidsets.h"

#include <QHash>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace SharedIdSets {
namespace {

struct Pool
{
    std::mutex lock;
    // By the sets' order-free hash; a bucket holds the few sets whose hashes collide.
    std::unordered_map<size_t, std::vector<QSet<int>>> sets;
    qsizetype count = 0;
    // The count after the last sweep: sets no face holds any more are dropped once the pool
    // has doubled since, so that it follows the library instead of every set ever made.
    qsizetype sweptCount = 0;

    void sweep()
    {
        for (auto it = sets.begin(); it != sets.end();) {
            std::vector<QSet<int>> &bucket = it->second;
            for (auto set = bucket.begin(); set != bucket.end();) {
                if (set->isDetached()) {
                    set = bucket.erase(set);
                    --count;
                } else {
                    ++set;
                }
            }
            it = bucket.empty() ? sets.erase(it) : std::next(it);
        }
        sweptCount = count;
    }
};

Pool &pool()
{
    static Pool *instance = new Pool; // sets handed out may outlive static destruction
    return *instance;
}

constexpr qsizetype kFirstSweep = 4096;

} // namespace

QSet<int> shared(const QSet<int> &ids)
{
    if (ids.isEmpty())
        return ids;
    const size_t hash = qHash(ids);
    Pool &p = pool();
    std::lock_guard guard(p.lock);
    std::vector<QSet<int>> &bucket = p.sets[hash];
    for (const QSet<int> &kept : bucket)
        if (kept == ids)
            return kept;
    if (p.count >= std::max(kFirstSweep, 2 * p.sweptCount)) {
        p.sweep();
        // The sweep may have dropped this bucket: look it up again.
        std::vector<QSet<int>> &fresh = p.sets[hash];
        fresh.push_back(ids);
    } else {
        bucket.push_back(ids);
    }
    ++p.count;
    QSet<int> &added = p.sets[hash].back();
    added.squeeze(); // no larger than it needs to be
    return added;
}

qsizetype keptCount()
{
    Pool &p = pool();
    std::lock_guard guard(p.lock);
    return p.count;
}

} // namespace SharedIdSets
