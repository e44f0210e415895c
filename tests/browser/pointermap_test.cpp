#include "browser/pointermap.h"

#include <gtest/gtest.h>

#include <vector>

namespace pointermap_test {

// Addresses as the list hands them over: aligned objects side by side, enough of them to
// grow the table several times.
TEST(PointerMapTest, KeepsEveryKeyAcrossGrowthAndOverwrites)
{
    struct alignas(16) Object {
        char bytes[48];
    };
    std::vector<Object> objects(5000);
    PointerMap<int> map;
    map.reserve(10);
    for (size_t i = 0; i < objects.size(); ++i)
        map.insert(&objects[i], int(i));
    EXPECT_EQ(map.size(), objects.size());
    // insert() replaces, tryInsert() keeps what is there.
    map.insert(&objects[7], -7);
    EXPECT_FALSE(map.tryInsert(&objects[8], -8));
    EXPECT_EQ(map.size(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const int *value = map.find(&objects[i]);
        ASSERT_TRUE(value) << i;
        EXPECT_EQ(*value, i == 7 ? -7 : int(i));
    }
    const Object outside{};
    EXPECT_FALSE(map.contains(&outside));
    map.clear();
    EXPECT_TRUE(map.isEmpty());
    EXPECT_FALSE(map.find(&objects[0]));

    PointerSet set;
    EXPECT_FALSE(set.contains(&objects[0]));
    EXPECT_TRUE(set.insert(&objects[0]));
    EXPECT_FALSE(set.insert(&objects[0]));
    EXPECT_EQ(set.size(), 1u);
}

} // namespace pointermap_test
