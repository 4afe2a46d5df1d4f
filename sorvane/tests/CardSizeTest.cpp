/*
 * Checks the preset card sizes and the bytes that typed megabyte or gigabyte text converts to;
 * indexes outside the list and text that gives no usable size both give 0.
 */
#include "sorvane/wizard/XDR.Dlgs.Disk.h"
#include <gtest/gtest.h>

TEST(CardSizes, PresetsAreMegabytesOfTheList)
{
    // Preset 12 is named 4.7 GB, but its expected size is 4813 MiB.
    ASSERT_EQ(CardSizePresets().size(), 18u);
    EXPECT_EQ(PresetCardSize(0), 8LL << 20);
    EXPECT_EQ(PresetCardSize(12), 4813LL << 20); // 4.7 GB
    EXPECT_EQ(std::u16string(CardSizePresets()[12].Name), u"4.7 GB");
    EXPECT_EQ(PresetCardSize(17), 128LL << 30);
    EXPECT_EQ(PresetCardSize(18), 0);
    EXPECT_EQ(PresetCardSize(-1), 0);
}

TEST(CardSizes, TypedSizesRoundHalvesToEvenAndNonsenseIsNoSize)
{
    struct TCase {
        const char16_t* Text;
        bool Gigabytes;
        Int64 Bytes;
    };
    // 8589934591 is 2^33 − 1, so that many gigabytes shifted by 30 stays below 2^63, and one more
    // overflows; 2^43 − 1 is the megabyte limit the same way. Halves round to even, so 1.5 and 2.5
    // both give 2.
    const TCase Cases[] = {
        { u"8", false, 8LL << 20 },
        { u"7.6", true, 8LL << 30 },
        { u"7.4", true, 7LL << 30 },
        { u"0.5", true, 0 },
        { u"1.5", true, 2LL << 30 },
        { u"2.5", true, 2LL << 30 },
        { u"abc", true, 0 },
        { u"", false, 0 },
        { u"-3", true, 0 },
        { u"1e30", true, 0 },
        { u"1e30", false, 0 },
        { u"inf", false, 0 },
        { u"nan", false, 0 },
        { u"8589934591", true, 8589934591LL << 30 }, // the largest that fits
        { u"8589934592", true, 0 },
        { u"8796093022207", false, 8796093022207LL << 20 },
        { u"8796093022208", false, 0 },
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(CustomCardSize(C.Text, C.Gigabytes), C.Bytes)
            << std::string(C.Text, C.Text + std::char_traits<char16_t>::length(C.Text));
}
