#include "browser/hugepageallocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace hugepageallocator_test {

// Areas given back serve later requests that fit them, never larger ones, and a buffer in a
// reused area holds what is written to it as a fresh one would.
TEST(HugePagePoolTest, ReusesOnlyAreasThatFit)
{
    HugePagePool::trim();
    constexpr size_t kMiB = size_t(1) << 20;
    void *small = HugePagePool::take(3 * kMiB);
    std::memset(small, 0xab, 3 * kMiB);
    HugePagePool::give(small, 3 * kMiB);
    EXPECT_EQ(HugePagePool::keptBytes(), 4 * kMiB); // whole huge pages

    void *larger = HugePagePool::take(5 * kMiB);
    EXPECT_NE(larger, small);
    std::memset(larger, 0xcd, 5 * kMiB);
    void *again = HugePagePool::take(2 * kMiB);
    EXPECT_EQ(again, small);
    EXPECT_EQ(HugePagePool::keptBytes(), 0u);
    HugePagePool::give(again, 2 * kMiB);
    HugePagePool::give(larger, 5 * kMiB);
    EXPECT_EQ(HugePagePool::keptBytes(), 10 * kMiB);

    // Far more than the pool keeps: the oldest areas go.
    for (int round = 0; round < 2; ++round) {
        std::basic_string<char16_t, std::char_traits<char16_t>, HugePageAllocator<char16_t>> units;
        units.reserve(40 * kMiB);
        units.assign(40 * kMiB, u'x');
        units.back() = u'y';
        EXPECT_EQ(units[0], u'x');
        EXPECT_EQ(units.back(), u'y');
    }
    EXPECT_LE(HugePagePool::keptBytes(), size_t(64) * kMiB);
    HugePagePool::trim();
    EXPECT_EQ(HugePagePool::keptBytes(), 0u);
}

// A buffer grown past what it reserved, from the heap into huge pages, keeps what it held.
TEST(HugePagePoolTest, BufferKeepsItsUnitsAsItGrows)
{
    HugePageBuffer<char16_t> units;
    units.reserve(4);
    std::u16string expected;
    for (size_t round = 0; expected.size() < (size_t(3) << 20); ++round) {
        const std::u16string piece(round % 97 + 1, char16_t(u'a' + round % 26));
        if (round % 2)
            units.append(piece.data(), piece.size());
        else
            std::copy(piece.begin(), piece.end(), units.grow(piece.size()));
        expected += piece;
    }
    units.append(nullptr, 0);
    ASSERT_EQ(units.size(), expected.size());
    EXPECT_EQ(std::u16string_view(units.data(), units.size()), expected);

    HugePageBuffer<char16_t> moved(std::move(units));
    EXPECT_EQ(units.size(), 0u);
    EXPECT_EQ(std::u16string_view(moved.data(), moved.size()), expected);
    units = std::move(moved);
    EXPECT_EQ(std::u16string_view(units.data(), units.size()), expected);
}

// An area grows where it lies or is moved whole, its contents kept: the old one is never
// left behind in the pool beside the new one, for a buffer growing in huge pages either.
TEST(HugePagePoolTest, GrowingKeepsTheContentsAndLeavesNoOldArea)
{
    HugePagePool::trim();
    constexpr size_t kMiB = size_t(1) << 20;
    auto *area = static_cast<unsigned char *>(HugePagePool::take(3 * kMiB));
    for (size_t i = 0; i < 3 * kMiB; ++i)
        area[i] = static_cast<unsigned char>(i * 7);
    // Within the whole huge pages it was given.
    EXPECT_EQ(HugePagePool::grow(area, 4 * kMiB), area);
    auto *grown = static_cast<unsigned char *>(HugePagePool::grow(area, 9 * kMiB));
    bool same = true;
    for (size_t i = 0; i < 3 * kMiB; ++i)
        same = same && grown[i] == static_cast<unsigned char>(i * 7);
    EXPECT_TRUE(same);
    grown[9 * kMiB - 1] = 1;
    EXPECT_EQ(HugePagePool::keptBytes(), 0u);
    HugePagePool::give(grown, 9 * kMiB);
    EXPECT_EQ(HugePagePool::keptBytes(), 10 * kMiB);
    HugePagePool::trim();

    HugePageBuffer<char16_t> units;
    units.reserve(kMiB); // 2 MiB: huge pages from the start
    std::u16string expected;
    for (size_t round = 0; expected.size() < 6 * kMiB; ++round) {
        const std::u16string piece(round % 61 + 1, char16_t(u'A' + round % 26));
        units.append(piece.data(), piece.size());
        expected += piece;
    }
    EXPECT_EQ(HugePagePool::keptBytes(), 0u);
    EXPECT_EQ(std::u16string_view(units.data(), units.size()), expected);
}

} // namespace hugepageallocator_test
