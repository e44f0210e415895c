// The support library's chained hash map: hashing, chain order and bucket counts.
#include "hashmap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace hashmap_test {

using Korvel::hash_map;

TEST(CoreHashMap, HashesAndChainOrder)
{
    // Each step multiplies by 31 and adds the next character: 97, then 97*31+98 = 3105, then
    // 3105*31+99 = 96354. The low four bits, 2, pick the bucket among 16.
    EXPECT_EQ(Korvel::Hash::hash(std::string("abc")), 96354u);
    EXPECT_EQ(Korvel::Hash::hash(std::string("abc")) & 15, 2u);
    // Characters count as signed, so byte 0xE9 adds -23 and not 233. The bucket would be 9 either
    // way; the full hash is what tells the two apart.
    EXPECT_EQ(Korvel::Hash::hash(std::string("\xE9")), uint32_t(-23));
    EXPECT_EQ(Korvel::Hash::hash(std::string("\xE9")) & 15, 9u);

    // 1, 17 and 33 share bucket 1 of 16: they come back newest first.
    hash_map<unsigned long, int> map;
    for (unsigned long key : {1ul, 17ul, 33ul})
        EXPECT_TRUE(map.insert({key, int(key)}).second);
    // A duplicate key is refused and the stored value stays 17, as the find below confirms.
    EXPECT_FALSE(map.insert({17ul, 0}).second);
    std::vector<unsigned long> order;
    for (const auto &entry : map)
        order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<unsigned long>{33, 17, 1}));
    EXPECT_EQ(map.find(17)->second, 17);
    EXPECT_EQ(map.find(2), map.end());
    EXPECT_EQ(map.erase(5ul), 0u);
    EXPECT_EQ(map.erase(17ul), 1u);
    EXPECT_EQ(map.size(), 2u);
}

TEST(CoreHashMap, BucketsGrowAndShrinkAsElementsComeAndGo)
{
    hash_map<unsigned long, int> map;
    for (unsigned long key = 0; key < 34; ++key)
        map.insert({key, int(key)});
    EXPECT_EQ(map.bucketCount(), 32u);
    // Erasing through iterators must shrink the table too: 34 - 19 leaves 15 elements, and the 32
    // buckets go back to 16.
    for (unsigned long key = 0; key < 19; ++key)
        map.erase(map.find(key));
    EXPECT_EQ(map.size(), 15u);
    EXPECT_EQ(map.bucketCount(), 16u);

    hash_map<std::string, int> subscripted;
    // Inserting through the subscript does not grow the table: 300 entries stay in 16 chains,
    // unlike the insert calls above.
    for (int i = 0; i < 300; ++i)
        subscripted[std::to_string(i)] = i;
    EXPECT_EQ(subscripted.bucketCount(), 16u);
    EXPECT_EQ(subscripted["299"], 299);
    EXPECT_EQ(subscripted["missing"], 0);

    // Against a std::map under random inserts and erases.
    hash_map<unsigned long, int> ours;
    std::map<unsigned long, int> theirs;
    // The fixed seed makes each run repeat the same steps. Two of three steps insert on average,
    // and the step number as value would expose a duplicate insert that overwrites.
    std::mt19937 random(105);
    for (int step = 0; step < 5000; ++step) {
        const unsigned long key = random() % 300;
        if (random() % 3) {
            ours.insert({key, step});
            theirs.insert({key, step});
        } else {
            EXPECT_EQ(ours.erase(key), theirs.erase(key));
        }
    }
    // Copied into a sorted map because the hash map's own order follows its buckets.
    std::map<unsigned long, int> seen;
    for (const auto &entry : ours)
        seen.insert(entry);
    EXPECT_EQ(seen, theirs);
    ours.clear();
    EXPECT_EQ(ours.bucketCount(), 16u);
    EXPECT_EQ(ours.begin(), ours.end());
}

} // namespace hashmap_test
