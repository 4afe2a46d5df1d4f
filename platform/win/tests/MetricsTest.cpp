/*
 * Checks MulDiv's rounding and overflow results, the system metrics table at 96 DPI and scaled at
 * 144 by 120, the refusal of impossible DPI values, and the non-client metrics query with its size
 * check and a switch that makes it fail. The fixture puts the DPI back to the default after each
 * test, so a scaled setting cannot carry over.
 */
#include "platform/win/Metrics.h"
#include "platform/rtl/Exceptions.h"
#include <gtest/gtest.h>
#include <climits>

namespace {

class MetricsTest : public ::testing::Test {
protected:
    // Restores the default DPI even when a test failed midway.
    void TearDown() override { SetScreenDPI(DefaultScreenDPI, DefaultScreenDPI); }
};

}

// Halves round away from zero: 3/2 gives 2, -3/2 gives -2, -21/2 gives -11, 5/3 gives 2 and 4/3
// gives 1. INT_MAX*INT_MAX/INT_MAX fits, so the product does not overflow; a zero divisor or a
// result past INT_MAX gives -1.
TEST(MulDiv, RoundsHalvesAwayFromZeroAndRefusesWhatDoesNotFit)
{
    struct {
        Integer N, Num, Den, Expected;
    } Cases[] = {
        { 16, 144, 96, 24 },
        { 100, 144, 96, 150 },
        { 1, 3, 2, 2 },
        { -1, 3, 2, -2 },
        { 7, -3, 2, -11 },
        { 5, 1, 3, 2 },
        { 4, 1, 3, 1 },
        { INT_MAX, INT_MAX, INT_MAX, INT_MAX },
        { 5, 1, 0, -1 },
        { INT_MAX, 2, 1, -1 },
        { INT_MIN, 1, 1, INT_MIN },
    };
    for (const auto& C : Cases)
        EXPECT_EQ(MulDiv(C.N, C.Num, C.Den), C.Expected) << C.N << "*" << C.Num << "/" << C.Den;
}

TEST_F(MetricsTest, TableAt96AndScaledAtOtherDPI)
{
    EXPECT_EQ(GetScreenDeviceCaps(LOGPIXELSX), 96);
    EXPECT_EQ(GetScreenDeviceCaps(LOGPIXELSY), 96);
    // X metrics scale by 144/96 and Y metrics by 120/96: 32 becomes 48 and 40, 23 becomes 28.75,
    // rounded to 29, and 17 becomes 25.5, rounded to 26. Borders stay at 1, and unknown indexes
    // give 0.
    struct {
        Integer Index, At96, At144x120;
    } Cases[] = {
        { SM_CXBORDER, 1, 1 },
        { SM_CYBORDER, 1, 1 },
        { SM_CXICON, 32, 48 },
        { SM_CYICON, 32, 40 },
        { SM_CXSMICON, 16, 24 },
        { SM_CYCAPTION, 23, 29 },
        { SM_CXSIZEFRAME, 4, 6 },
        { SM_CYSIZEFRAME, 4, 5 },
        { SM_CXVSCROLL, 17, 26 },
        { SM_CYMINIMIZED, 28, 35 },
        { 0, 0, 0 },
        { 9999, 0, 0 },
    };
    for (const auto& C : Cases)
        EXPECT_EQ(GetSystemMetrics(C.Index), C.At96) << C.Index;
    SetScreenDPI(144, 120);
    EXPECT_EQ(GetScreenDeviceCaps(LOGPIXELSX), 144);
    EXPECT_EQ(GetScreenDeviceCaps(LOGPIXELSY), 120);
    EXPECT_EQ(GetScreenDeviceCaps(0), 0);
    for (const auto& C : Cases)
        EXPECT_EQ(GetSystemMetrics(C.Index), C.At144x120) << C.Index;
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CXSIZEFRAME));
}

TEST_F(MetricsTest, ImpossibleDPIIsRefused)
{
    // Zero, negative and above 9600 are refused, and the DPI stays at 96.
    for (auto [X, Y] : { std::pair { 0, 96 }, { 96, -1 }, { 9601, 96 } })
        EXPECT_THROW(SetScreenDPI(X, Y), EArgumentOutOfRangeException);
    EXPECT_EQ(GetScreenDeviceCaps(LOGPIXELSX), 96);
}

TEST(NonClientMetrics, FollowTheScreenAndFailWhenATestSaysSo)
{
    NONCLIENTMETRICS M;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, M.cbSize, &M, 0));
    EXPECT_EQ(M.iCaptionWidth, GetSystemMetrics(SM_CXSIZE));
    EXPECT_EQ(M.lfMessageFont.lfHeight, -12); // 9 points at 96 DPI
    EXPECT_FALSE(M.lfMessageFont.lfFaceName.empty());
    NONCLIENTMETRICS Odd;
    // A cbSize other than the structure's own makes the query fail.
    Odd.cbSize = 12;
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, Odd.cbSize, &Odd, 0));
    // While the switch is set, even a well-formed query fails; it is cleared again at the end.
    SetSystemParametersFailing(true);
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, M.cbSize, &M, 0));
    SetSystemParametersFailing(false);
}
