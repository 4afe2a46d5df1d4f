#include "platform/rtl/StableSort.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

// Sizes around the insertion runs and the merge widths, with many ties: the
// order must be std::stable_sort's, element for element, whether the
// scratch is new or kept from sorts of other sizes (larger ones too).
TEST(StableSortInBounds, OrdersAsStdStableSortWithTies)
{
    std::mt19937 Random(7);
    std::vector<std::pair<int, size_t>> Kept;
    for (const size_t Count : { 0, 1, 2, 7, 8, 9, 16, 17, 63, 64, 65, 1000, 4099, 100, 33 }) {
        for (const int Keys : { 1, 3, 1000 }) {
            std::vector<std::pair<int, size_t>> Items(Count);
            for (size_t I = 0; I < Count; ++I)
                Items[I] = { int(Random() % unsigned(Keys)), I };
            auto Expected = Items;
            auto ByKey = [](const auto& A, const auto& B) { return A.first < B.first; };
            std::stable_sort(Expected.begin(), Expected.end(), ByKey);
            auto WithKept = Items;
            StableSortInBounds(Items, ByKey);
            EXPECT_EQ(Items, Expected) << Count << " items, " << Keys << " keys";
            StableSortInBounds(WithKept, ByKey, Kept);
            EXPECT_EQ(WithKept, Expected) << Count << " items, " << Keys << " keys, scratch kept";
        }
    }
}

// A comparison that contradicts itself (a handler's coin toss) leaves the
// same items in some order, never reads or writes outside them.
TEST(StableSortInBounds, AContradictingComparisonKeepsEveryItem)
{
    std::mt19937 Random(3);
    for (const size_t Count : { 5, 16, 100, 5000 }) {
        std::vector<size_t> Items(Count);
        for (size_t I = 0; I < Count; ++I)
            Items[I] = I;
        StableSortInBounds(Items, [&](size_t, size_t) { return Random() % 2 == 0; });
        std::sort(Items.begin(), Items.end());
        for (size_t I = 0; I < Count; ++I)
            ASSERT_EQ(Items[I], I);
        const auto Positions = MergeSortPositions(Integer(Count), [&](Integer, Integer) { return true; });
        EXPECT_EQ(Positions.size(), Count);
    }
}

}
