// Large pixel buffers: aligned for huge pages, and given back to the
// system the moment they are freed, also once the heap has seen blocks of
// their size (glibc then serves and keeps such blocks in the heap: a
// settings dialog's 4K previews stayed resident after it closed).
#include "platform/rtl/PixelMemory.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <memory>

TEST(PixelMemory, LargeBuffersAreAlignedAndGoBackToTheSystemWhenFreed)
{
    if (Testing::SanitizedBuild)
        GTEST_SKIP() << "under a sanitizer the buffers stay in its heap, where it watches them";
    // A 24-bit 4K picture's rows.
    constexpr size_t Rows = size_t(3840) * 2160 * 3;
    {
        // A larger heap block, written and freed: glibc maps blocks from
        // its size on only, and keeps smaller ones in the heap.
        auto Block = std::make_unique<char[]>(Rows + (size_t(4) << 20));
        std::memset(Block.get(), 1, Rows);
    }
    const long Before = Testing::ResidentKiB();
    for (int Round = 1; Round <= 3; ++Round) {
        SCOPED_TRACE(Round);
        {
            TPixelBytes Picture;
            Picture.resize(Rows);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(Picture.data()) % PixelMemory::HugeAlign, 0u);
            std::memset(Picture.data(), Round, Rows);
            EXPECT_GT(Testing::ResidentKiB() - Before, long(Rows / 1024) / 2) << "written, it is resident";
        }
        EXPECT_LT(Testing::ResidentKiB() - Before, 4 * 1024) << "freed, it went back";
    }
}
