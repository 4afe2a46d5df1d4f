#include "platform/win/PixelBuffer.h"
#include "platform/win/RectRegion.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// A buffer whose every pixel tells where it was.
TPixelBuffer Numbered(Integer W, Integer H)
{
    TPixelWords Pixels(size_t(W) * H);
    for (size_t I = 0; I < Pixels.size(); ++I)
        Pixels[I] = Cardinal(I);
    return TPixelBuffer(W, H, std::move(Pixels));
}

// What a move must give: each target pixel from its source as it was
// before anything moved, every other pixel as it was.
TPixelBuffer Moved(const TPixelBuffer& Before, const std::vector<RECT>& To, LONG Dx, LONG Dy)
{
    TPixelBuffer After = Before;
    for (const RECT& R : To)
        for (LONG Y = R.top; Y < R.bottom; ++Y)
            for (LONG X = R.left; X < R.right; ++X)
                After.SetPixel(X, Y, Before.Pixel(X - Dx, Y - Dy));
    return After;
}

// The pieces a scroll of the area Shown by (Dx, Dy) keeps: where Shown
// lands on itself.
std::vector<RECT> Kept(const WinDetail::TRectRegion& Shown, LONG Dx, LONG Dy)
{
    WinDetail::TRectRegion K = Shown;
    K.Offset(Dx, Dy);
    K.IntersectWith(Shown);
    return K.Rects();
}

}

TEST(PixelBuffer, MovesInPlaceAsIfEverySourceWereReadFirst)
{
    constexpr Integer W = 64, H = 48;
    // Shapes whose pieces overlap each other's sources: an L, a frame round
    // a hole, pieces side by side in one row, and bands of whole rows (one
    // run of memory each).
    WinDetail::TRectRegion L, Frame, Row, Bands;
    L.Include(RECT { 4, 4, 40, 14 });
    L.Include(RECT { 4, 14, 16, 44 });
    Frame.Include(RECT { 2, 2, 60, 46 });
    Frame.Exclude(RECT { 20, 15, 40, 30 });
    Row.Include(RECT { 0, 10, 12, 20 });
    Row.Include(RECT { 14, 10, 30, 20 });
    Row.Include(RECT { 33, 10, 64, 20 });
    Bands.Include(RECT { 0, 0, W, 10 });
    Bands.Include(RECT { 0, 14, W, 40 });
    const WinDetail::TRectRegion Whole = WinDetail::TRectRegion::Exact({ 0, 0, W, H });
    const struct {
        const char* Name;
        const WinDetail::TRectRegion& Shown;
    } Shapes[] = { { "L", L }, { "frame", Frame }, { "row", Row }, { "bands", Bands }, { "whole", Whole } };
    const POINT Moves[] = { { 0, -3 }, { 0, 5 }, { 3, 0 }, { -7, 0 }, { 2, 3 }, { -3, 2 }, { 4, -1 }, { -5, -6 },
        { 1, 0 }, { 0, 1 } };
    for (const auto& S : Shapes)
        for (const POINT M : Moves) {
            const std::vector<RECT> To = Kept(S.Shown, M.x, M.y);
            ASSERT_FALSE(To.empty());
            TPixelBuffer Pixels = Numbered(W, H);
            const TPixelBuffer Expected = Moved(Pixels, To, M.x, M.y);
            MovePixels(Pixels, To, M.x, M.y);
            EXPECT_EQ(Pixels.Pixels(), Expected.Pixels())
                << S.Name << " by " << M.x << ", " << M.y << " in " << To.size() << " pieces";
        }

    // Regions of many pieces in any order, as windows stacked over a
    // scrolled one leave them.
    std::mt19937 Random(81);
    for (int Round = 0; Round < 200; ++Round) {
        WinDetail::TRectRegion Shown = WinDetail::TRectRegion::Exact({ 0, 0, W, H });
        for (int N = 0; N < 6; ++N) {
            const LONG X = LONG(Random() % W), Y = LONG(Random() % H);
            Shown.Exclude(RECT { X, Y, X + 1 + LONG(Random() % 20), Y + 1 + LONG(Random() % 15) });
        }
        const LONG Dx = LONG(Random() % 21) - 10, Dy = LONG(Random() % 21) - 10;
        const std::vector<RECT> To = Kept(Shown, Dx, Dy);
        TPixelBuffer Pixels = Numbered(W, H);
        const TPixelBuffer Expected = Moved(Pixels, To, Dx, Dy);
        MovePixels(Pixels, To, Dx, Dy);
        ASSERT_EQ(Pixels.Pixels(), Expected.Pixels()) << "round " << Round << " by " << Dx << ", " << Dy;
    }
}

TEST(PixelBuffer, ResizingKeepsThePixelsThatFitAndMakesTheNewOnesWhite)
{
    constexpr Cardinal White = 0x00FFFFFFu;
    const struct {
        Integer W, H;
    } Sizes[] = { { 12, 7 }, { 5, 3 }, { 9, 12 }, { 0, 4 }, { 6, 0 }, { 10, 8 } };
    for (const auto& S : Sizes) {
        const TPixelBuffer Before = Numbered(10, 8);
        TPixelBuffer Pixels = Before;
        Pixels.SetSize(S.W, S.H);
        ASSERT_EQ(Pixels.Width(), S.W);
        ASSERT_EQ(Pixels.Height(), S.H);
        ASSERT_EQ(Pixels.Pixels().size(), size_t(S.W) * S.H);
        for (Integer Y = 0; Y < S.H; ++Y)
            for (Integer X = 0; X < S.W; ++X)
                ASSERT_EQ(Pixels.Pixel(X, Y), X < 10 && Y < 8 ? Before.Pixel(X, Y) : White)
                    << S.W << "x" << S.H << " at " << X << ", " << Y;
    }
    TPixelBuffer Fresh(3, 2);
    EXPECT_EQ(Fresh.Pixels(), TPixelWords(6, White));
}
