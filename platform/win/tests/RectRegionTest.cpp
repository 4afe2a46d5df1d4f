#include "platform/win/RectRegion.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

constexpr LONG W = 96, H = 72;

// The pixels of the grid a region covers, each counted as often as a piece
// holds it (a count above 1: pieces that overlap).
std::vector<int> Covered(const WinDetail::TRectRegion& Region)
{
    std::vector<int> Grid(size_t(W) * H);
    for (const RECT& R : Region.Rects())
        for (LONG Y = std::max<LONG>(R.top, 0); Y < std::min(R.bottom, H); ++Y)
            for (LONG X = std::max<LONG>(R.left, 0); X < std::min(R.right, W); ++X)
                ++Grid[size_t(Y) * W + X];
    return Grid;
}

bool Inside(const RECT& R, LONG X, LONG Y)
{
    return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom;
}

RECT RandomRect(std::mt19937& Random, LONG MaxW, LONG MaxH)
{
    const LONG X = LONG(Random() % W) - 8, Y = LONG(Random() % H) - 8;
    return { X, Y, X + 1 + LONG(Random() % MaxW), Y + 1 + LONG(Random() % MaxH) };
}

}

// A window's clip: its area with its children and the siblings above cut
// away one by one, then cut to each graphic control painted on it. Small
// cut-outs leave hundreds of pieces, tall ones pieces that reach far above
// a cut.
TEST(RectRegion, ExcludedAndCutRegionsHoldExactlyTheirPixels)
{
    std::mt19937 Random(85);
    const struct {
        const char* Name;
        int Holes;
        LONG HoleW, HoleH;
    } Shapes[] = { { "a few holes", 6, 30, 20 }, { "a grid of controls", 160, 10, 6 }, { "tall strips", 60, 4, 70 },
        { "wide bands", 60, 90, 3 } };
    for (const auto& S : Shapes)
        for (int Round = 0; Round < 20; ++Round) {
            const RECT Area { 2, 3, W - 1, H - 2 };
            WinDetail::TRectRegion Clip = WinDetail::TRectRegion::Exact(Area);
            std::vector<RECT> Holes;
            for (int N = 0; N < S.Holes; ++N) {
                Holes.push_back(RandomRect(Random, S.HoleW, S.HoleH));
                Clip.Exclude(Holes.back());
            }
            const std::vector<int> Have = Covered(Clip);
            for (LONG Y = 0; Y < H; ++Y)
                for (LONG X = 0; X < W; ++X) {
                    const bool Cut =
                        std::any_of(Holes.begin(), Holes.end(), [&](const RECT& R) { return Inside(R, X, Y); });
                    ASSERT_EQ(Have[size_t(Y) * W + X], Inside(Area, X, Y) && !Cut ? 1 : 0)
                        << S.Name << ", round " << Round << ", at " << X << ", " << Y;
                }
            // Cut leaves the region as it is and answers its meet with the
            // rectangle, also after the region changed since the last cut.
            for (int Step = 0; Step < 12; ++Step) {
                const RECT R = RandomRect(Random, 40, 30);
                WinDetail::TRectRegion Expected = Clip;
                Expected.IntersectWith(R);
                ASSERT_EQ(Covered(Clip.Cut(R)), Covered(Expected))
                    << S.Name << ", round " << Round << ", step " << Step;
                ASSERT_EQ(Covered(Clip), Have);
            }
            Clip.Offset(3, -2);
            Clip.Exclude(RandomRect(Random, 20, 20));
            Clip.Include(RandomRect(Random, 10, 10));
            const RECT R = RandomRect(Random, 50, 50);
            WinDetail::TRectRegion Expected = Clip;
            Expected.IntersectWith(R);
            ASSERT_EQ(Covered(Clip.Cut(R)), Covered(Expected)) << S.Name << ", round " << Round << ", changed";
        }
}
