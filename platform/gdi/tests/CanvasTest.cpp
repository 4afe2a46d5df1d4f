/*
 * Checks the canvas drawing layer pixel by pixel: thin and wide lines, fills, frames, polygons,
 * clips, pattern brushes, CopyRect, gradients, system colours, and metafiles that are recorded,
 * saved and loaded back. Most tests paint a fresh SolidBitmap, draw through its Canvas, then read
 * pixels back through Picture, Count or PixelAt. CopyRect is compared with CopyByTheRule, a
 * per-pixel reference run on a copy of the target that has the same origin and clip;
 * FirstDifference reports the first mismatch. One test draws the same scene twice, through a whole
 * canvas and through one moved by SetOrigin, and compares the overlap.
 */
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/Metafile.h"
#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace GdiTest;

namespace {

// The bitmap as text, one character a pixel: '#' where it is Ink, '.'
// elsewhere; rows joined by '|'.
std::string Picture(const TBitmap* Bmp, TColor Ink)
{
    std::string Out;
    for (Integer Y = 0; Y < Bmp->Height(); ++Y) {
        // The separator comes before every row but the first, so a 5 x 4 bitmap gives four groups
        // of five characters joined by three '|'.
        if (Y)
            Out += '|';
        for (Integer X = 0; X < Bmp->Width(); ++X)
            Out += Bmp->Pixel(X, Y) == Ink ? '#' : '.';
    }
    return Out;
}

// Counts the pixels whose colour equals Ink exactly; a pixel one step off in any channel is not
// counted.
Int64 Count(const TBitmap* Bmp, TColor Ink)
{
    Int64 N = 0;
    for (Integer Y = 0; Y < Bmp->Height(); ++Y)
        for (Integer X = 0; X < Bmp->Width(); ++X)
            N += Bmp->Pixel(X, Y) == Ink;
    return N;
}

} // namespace

// Each case draws a one-pixel black line on a fresh 5 x 4 white bitmap. Only the start point is
// painted, never the end: (0,0) to (4,0) paints columns 0 to 3, giving "####.". (0,0) to (4,2)
// paints (0,0), (1,0), (2,1) and (3,1), and a line of length zero paints nothing.
TEST(Canvas, ThinLinesLeaveOutTheirEndPoint)
{
    struct Case {
        TPoint From, To;
        const char* Expected;
    } Cases[] = {
        { { 0, 0 }, { 4, 0 }, "####.|.....|.....|....." },
        { { 4, 3 }, { 0, 3 }, ".....|.....|.....|.####" },
        { { 0, 0 }, { 3, 3 }, "#....|.#...|..#..|....." },
        { { 0, 0 }, { 4, 2 }, "##...|..##.|.....|....." },
        { { 2, 0 }, { 2, 0 }, ".....|.....|.....|....." },
        // Far outside on both ends: only the visible steps are walked.
        { { -2000000000, 1 }, { 2000000000, 1 }, ".....|#####|.....|....." },
    };
    for (const Case& C : Cases) {
        auto Bmp = SolidBitmap(pf24bit, 5, 4, clWhite);
        Bmp->Canvas()->MoveTo(C.From.X, C.From.Y);
        Bmp->Canvas()->LineTo(C.To.X, C.To.Y);
        // From is streamed so that a failure names its case.
        EXPECT_EQ(Picture(Bmp.get(), clBlack), C.Expected) << C.From.X << "," << C.From.Y;
        // The pen ends at To even when most of the line lay outside the bitmap.
        EXPECT_EQ(Bmp->Canvas()->PenPos(), C.To);
    }
}

// Every left edge from 0 to 2 and width from 1 to 40, in both pixel sizes and two colours, on a 45
// x 3 bitmap: only row 1, columns Left to Left + Width - 1, may change.
TEST(Canvas, FillsCoverTheirSpanExactly)
{
    // A colour of three bytes, and a grey of one byte three times.
    for (TColor Color : { TColor(RGB(10, 20, 30)), TColor(RGB(90, 90, 90)) })
        for (TPixelFormat Format : { pf24bit, pf32bit })
            for (Integer Left = 0; Left < 3; ++Left)
                for (Integer Width = 1; Width <= 40; ++Width) {
                    auto Bmp = MakeOwned<TBitmap>();
                    Bmp->SetPixelFormat(Format);
                    Bmp->SetSize(45, 3);
                    Bmp->Fill(clWhite);
                    Bmp->Canvas()->Brush()->SetColor(Color);
                    // Right and Bottom are exclusive: Rect(2, 1, 5, 2) paints columns 2, 3 and 4
                    // of row 1.
                    Bmp->Canvas()->FillRect(Rect(Left, 1, Left + Width, 2));
                    std::string Row(45, '.');
                    std::fill_n(Row.begin() + Left, Width, '#');
                    ASSERT_EQ(Picture(Bmp.get(), Color), std::string(45, '.') + "|" + Row + "|" + std::string(45, '.'))
                        << Format << " " << Left << "+" << Width;
                }
}

TEST(Canvas, FillsThroughAClipOfSeveralPiecesAndAnOrigin)
{
    // 32-bit pixels are filled a piece of the clip at a time, 24-bit ones a
    // row at a time: both paint the same pixels, and only those.
    const pixman_box32_t Pieces[] = { { -4, 2, 9, 6 }, { 14, 2, 30, 6 }, { 3, 9, 25, 14 } };
    std::string Want;
    for (TPixelFormat Format : { pf24bit, pf32bit }) {
        auto Bmp = SolidBitmap(Format, 24, 16, clWhite);
        TCanvas* C = Bmp->Canvas();
        // Bitmap pixel (x, y) shows drawing point (x - 3, y + 1), so the first clip piece starts
        // one column before the bitmap's left edge.
        C->SetOrigin(Point(-3, 1));
        C->SetClipRegion(TRegion(std::span<const pixman_box32_t>(Pieces)));
        C->Brush()->SetColor(RGB(10, 20, 30));
        // The fill reaches far past the bitmap on both sides, so the clip pieces and the bitmap's
        // bounds alone decide what is painted.
        C->FillRect(Rect(-10, 4, 40, 12));
        const std::string Got = Picture(Bmp.get(), RGB(10, 20, 30));
        // pf24bit comes first in the loop, so its result becomes the reference for pf32bit.
        if (Format == pf24bit)
            Want = Got;
        else
            EXPECT_EQ(Got, Want);
        // Keeps the comparison from passing when both formats paint nothing.
        EXPECT_NE(Got.find('#'), std::string::npos);
        // Bitmap pixel (0, 3) is drawing point (-3, 4), which lies inside the first piece and the
        // fill, so it has been painted from a colour.
        if (Format == pf32bit)
            EXPECT_EQ(PixelAt(Bmp.get(), 0, 3).A, 0);
    }
}

TEST(Canvas, RectangleFramesWithThePenAndFillsWithTheBrush)
{
    // The pen is still the default here; the expected frame is black.
    auto Bmp = SolidBitmap(pf32bit, 6, 5, clBlue);
    TCanvas* C = Bmp->Canvas();
    C->Brush()->SetColor(clRed);
    // The frame takes columns 1 to 4 and rows 1 to 4; the brush fills only the 2 x 2 inside.
    C->Rectangle(1, 1, 5, 5);
    EXPECT_EQ(Picture(Bmp.get(), clBlack), "......|.####.|.#..#.|.#..#.|.####.");
    EXPECT_EQ(Bmp->Pixel(2, 2), clRed);
    // Fills from colours leave the fourth byte 0.
    EXPECT_EQ(PixelAt(Bmp.get(), 2, 2).A, 0);
    // With bsClear, Rectangle draws only its outline and FillRect paints nothing, so (2,2) keeps
    // its red.
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetColor(clLime);
    C->Rectangle(0, 0, 1, 1);
    C->FillRect(Rect(0, 0, 6, 5));
    EXPECT_EQ(Bmp->Pixel(0, 0), clLime);
    EXPECT_EQ(Bmp->Pixel(2, 2), clRed);
}

TEST(Canvas, PolygonFillsAlternatelyAndCutsHugeCoordinates)
{
    auto Bmp = SolidBitmap(pf24bit, 40, 40, clWhite);
    TCanvas* C = Bmp->Canvas();
    C->Brush()->SetColor(clRed);
    C->Pen()->SetStyle(psClear);
    // A pentagram: its centre is covered twice and stays empty.
    const TPoint Star[] = { { 20, 2 }, { 31, 37 }, { 2, 15 }, { 38, 15 }, { 9, 37 } };
    C->Polygon(Star);
    // Under alternate filling, the centre of the pentagram is inside two windings and is left
    // white, while the points at (20,8) and (6,16) are inside one.
    EXPECT_EQ(Bmp->Pixel(20, 20), clWhite);
    EXPECT_EQ(Bmp->Pixel(20, 8), clRed);
    EXPECT_EQ(Bmp->Pixel(6, 16), clRed);
    // A triangle far larger than the bitmap covers all of it, at once.
    const TPoint Huge[] = { { -2000000000, -2000000000 }, { 2000000000, -2000000000 }, { 0, 2000000000 } };
    C->Brush()->SetColor(clBlue);
    C->Polygon(Huge);
    // The pen is still psClear, so the brush alone must cover all 1600 pixels.
    EXPECT_EQ(Count(Bmp.get(), clBlue), 40 * 40);
}

TEST(Canvas, WidePensHaveRoundCaps)
{
    auto Bmp = SolidBitmap(pf24bit, 40, 20, clWhite);
    TCanvas* C = Bmp->Canvas();
    C->Pen()->SetWidth(10);
    C->MoveTo(10, 10);
    C->LineTo(30, 10);
    // Five pixels either side of the centre line, and a half disc past each end.
    EXPECT_EQ(Bmp->Pixel(20, 6), clBlack);
    EXPECT_EQ(Bmp->Pixel(20, 14), clBlack);
    EXPECT_EQ(Bmp->Pixel(20, 3), clWhite);
    EXPECT_EQ(Bmp->Pixel(6, 10), clBlack);
    EXPECT_EQ(Bmp->Pixel(34, 10), clBlack);
    EXPECT_EQ(Bmp->Pixel(6, 6), clWhite); // the cap is round, not square
    EXPECT_EQ(Bmp->Pixel(2, 10), clWhite);
}

TEST(Canvas, ClipRectLimitsShapesLinesAndPictures)
{
    auto Bmp = SolidBitmap(pf24bit, 10, 10, clWhite);
    TCanvas* C = Bmp->Canvas();
    // The clip holds 3 x 3 = 9 pixels, columns and rows 2 to 4.
    C->SetClipRect(Rect(2, 2, 5, 5));
    C->Brush()->SetColor(clRed);
    C->FillRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(Count(Bmp.get(), clRed), 9);
    C->MoveTo(0, 3);
    // The row y = 3 crosses the clip at x = 2, 3 and 4, so 3 pixels turn black.
    C->LineTo(10, 3);
    EXPECT_EQ(Count(Bmp.get(), clBlack), 3);
    auto Green = SolidBitmap(pf24bit, 10, 10, clLime);
    // The lime bitmap covers the same 9 clip pixels, replacing both the red and the black, and
    // leaves (1,1) white.
    C->Draw(0, 0, Green.get());
    EXPECT_EQ(Count(Bmp.get(), clLime), 9);
    EXPECT_EQ(Bmp->Pixel(1, 1), clWhite);
    // Once the clip is reset, StretchDraw can reach (1,1).
    C->ResetClip();
    C->StretchDraw(Rect(0, 0, 2, 2), Green.get());
    EXPECT_EQ(Bmp->Pixel(1, 1), clLime);
}

TEST(Canvas, PatternBrushRepeatsFromTheOrigin)
{
    // An 8 x 8 checker of 4 x 4 squares, silver at the top left and bottom right.
    auto Pattern = SolidBitmap(pf24bit, 8, 8, clSilver);
    Pattern->FillRect(Rect(4, 0, 8, 4), clGray);
    Pattern->FillRect(Rect(0, 4, 4, 8), clGray);
    auto Bmp = SolidBitmap(pf32bit, 96, 64, clWhite);
    Bmp->Canvas()->Brush()->SetBitmap(Pattern.get());
    Bmp->Canvas()->FillRect(Rect(0, 0, 96, 64));
    // 96 and 64 are multiples of 8, so the tiles start at (0,0) and end on whole tiles. For
    // example, (5,1) gives (1 + 0) % 2 = 1, gray, which matches the pattern's gray square at
    // (4,0)-(8,4).
    for (Integer Y = 0; Y < 64; ++Y)
        for (Integer X = 0; X < 96; ++X)
            ASSERT_EQ(Bmp->Pixel(X, Y), ((X / 4 + Y / 4) % 2) ? clGray : clSilver) << X << "," << Y;
    SavePicture(Bmp.get(), "canvas-checker-brush.png");
}

TEST(Canvas, CopyRectCopiesAndStretchesAcrossPixelSizes)
{
    auto Src = SolidBitmap(pf32bit, 4, 2, clRed);
    Src->FillRect(Rect(2, 0, 4, 2), clBlue);
    auto Dst = SolidBitmap(pf24bit, 8, 4, clWhite);
    // The 4 x 2 source is doubled both ways, so red source columns 0 and 1 become target columns 0
    // to 3.
    Dst->Canvas()->CopyRect(Rect(0, 0, 8, 4), Src->Canvas(), Rect(0, 0, 4, 2));
    EXPECT_EQ(Picture(Dst.get(), clRed), "####....|####....|####....|####....");
    // Within one bitmap, overlapping: read from what was there before.
    Dst->Canvas()->CopyRect(Rect(2, 0, 8, 4), Dst->Canvas(), Rect(0, 0, 6, 4));
    EXPECT_EQ(Picture(Dst.get(), clRed), "######..|######..|######..|######..");
}

namespace {

// Bytes that differ from pixel to pixel and from bitmap to bitmap, alpha
// included.
void FillWithNoise(TBitmap* Bmp, unsigned Seed)
{
    // A fixed seed gives the same bytes on every run. Each byte keeps the low 8 bits of a 32-bit
    // draw.
    std::mt19937 Random(Seed);
    for (Integer Y = 0; Y < Bmp->Height(); ++Y) {
        Byte* Row = Bmp->ScanLine(Y);
        // Only Width * BytesPerPixel bytes of each row are written; any bytes past them keep what
        // they held.
        for (Integer I = 0; I < Bmp->Width() * Bmp->BytesPerPixel(); ++I)
            Row[I] = Byte(Random());
    }
}

// CopyRect's rule, a pixel at a time: every target pixel of Dest that the
// target's bitmap and clip hold takes the source pixel under its centre,
// where Source (at Origin) has one; a 24-bit source gives alpha 0.
void CopyByTheRule(TCanvas* Target, const TRect& Dest, const TBitmap* Source, TPoint Origin, const TRect& SourceRect)
{
    TBitmap* To = Target->Bitmap();
    const Integer SB = Source->BytesPerPixel(), DB = To->BytesPerPixel();
    const Int64 DW = Dest.Right - Dest.Left, DH = Dest.Bottom - Dest.Top;
    const Int64 SW = SourceRect.Right - SourceRect.Left, SH = SourceRect.Bottom - SourceRect.Top;
    // The walk covers the target's bitmap, so parts of Dest outside it are skipped. Pixels that
    // are skipped keep their bytes.
    for (Integer BY = 0; BY < To->Height(); ++BY)
        for (Integer BX = 0; BX < To->Width(); ++BX) {
            // Bitmap coordinates plus the canvas origin give drawing coordinates, the space in
            // which Dest and the clip are given.
            const Integer X = BX + Target->Origin().X, Y = BY + Target->Origin().Y;
            if (X < Dest.Left || X >= Dest.Right || Y < Dest.Top || Y >= Dest.Bottom)
                continue;
            // A null ClipRegion means there is no clip.
            if (Target->ClipRegion() && !Target->ClipRegion()->Contains(X, Y))
                continue;
            // This is the source column under the centre of pixel X, scaled by SW / DW and then
            // moved into the source bitmap by its origin. Dest 0 to 8 from SourceRect 0 to 4: X =
            // 3 gives (7 * 4) / 16 = 1, and X = 4 gives (9 * 4) / 16 = 2. At 1:1 this reduces to
            // (2k + 1) / 2 = k.
            const Int64 SX = SourceRect.Left + ((2 * (X - Dest.Left) + 1) * SW) / (2 * DW) - Origin.X;
            const Int64 SY = SourceRect.Top + ((2 * (Y - Dest.Top) + 1) * SH) / (2 * DH) - Origin.Y;
            if (SX < 0 || SX >= Source->Width() || SY < 0 || SY >= Source->Height())
                continue;
            const Byte* P = Source->ScanLine(Integer(SY)) + SX * SB;
            Byte* Q = To->ScanLine(BY) + BX * DB;
            // Copies the target's byte count. A 3-byte source leaves the fourth byte 0, and a
            // 4-byte source into a 3-byte target loses its fourth byte.
            for (Integer I = 0; I < DB; ++I)
                Q[I] = I < SB ? P[I] : 0;
        }
}

// Empty when the two bitmaps' pixels hold the same bytes, else where the
// first pixel differs and its bytes in each.
std::string FirstDifference(const TBitmap* Got, const TBitmap* Expected)
{
    // Both bitmaps must have the same size and pixel size. Only Width * Bpp bytes of each row are
    // compared.
    const Integer Bpp = Got->BytesPerPixel();
    for (Integer Y = 0; Y < Got->Height(); ++Y)
        for (Integer X = 0; X < Got->Width(); ++X) {
            const Byte *G = Got->ScanLine(Y) + X * Bpp, *E = Expected->ScanLine(Y) + X * Bpp;
            if (std::equal(G, G + Bpp, E))
                continue;
            std::string Text = "pixel " + std::to_string(X) + "," + std::to_string(Y) + ":";
            for (Integer I = 0; I < Bpp; ++I)
                Text += " " + std::to_string(G[I]) + "/" + std::to_string(E[I]);
            return Text + " (got/expected)";
        }
    return {};
}

} // namespace

// Copies at the same size (one block a visible piece) and stretched copies
// give exactly what the rule gives pixel by pixel, whatever clips the
// target, wherever the source lies and across pixel sizes.
TEST(Canvas, CopyRectGivesWhatTheNearestPixelRuleGives)
{
    // Some boxes reach past the 48 x 36 target, so the bitmap's edge also clips them.
    const std::vector<pixman_box32_t> Boxes = { { 2, 1, 9, 6 }, { 12, 1, 30, 6 }, { 5, 6, 20, 14 }, { 0, 14, 3, 15 },
        { 22, 16, 48, 30 } };
    struct Case {
        const char* Name;
        TPixelFormat From, To;
        TRect Dest, Source;
        bool Clipped = false;
        TPoint SourceOrigin {}, TargetOrigin {};
        bool OneBitmap = false;
    } Cases[] = {
        { "1:1, 32 to 32, alpha kept", pf32bit, pf32bit, Rect(3, 2, 33, 22), Rect(5, 4, 35, 24) },
        { "1:1 through boxes of a clip", pf32bit, pf32bit, Rect(1, 0, 46, 28), Rect(0, 1, 45, 29), true },
        { "1:1, 24 to 24, clipped", pf24bit, pf24bit, Rect(-4, -3, 40, 30), Rect(0, 0, 44, 33), true },
        { "1:1, 24 to 32: alpha 0", pf24bit, pf32bit, Rect(0, 0, 40, 30), Rect(2, 1, 42, 31), true },
        { "1:1, 32 to 24: alpha dropped", pf32bit, pf24bit, Rect(6, 5, 26, 35), Rect(0, 0, 20, 30) },
        { "1:1, source left of its bitmap", pf32bit, pf32bit, Rect(10, 3, 40, 20), Rect(-12, -5, 18, 12), true },
        { "1:1, source past its right edge", pf24bit, pf32bit, Rect(0, 8, 45, 30), Rect(20, 10, 65, 32) },
        { "1:1, source both sides of its bitmap", pf32bit, pf24bit, Rect(-20, 0, 70, 40), Rect(-30, -2, 60, 38) },
        { "1:1, the source canvas's origin moved", pf32bit, pf32bit, Rect(0, 0, 30, 20), Rect(100, 50, 130, 70), true,
            { 95, 48 } },
        { "1:1, both origins moved", pf24bit, pf32bit, Rect(-7, 3, 30, 24), Rect(-10, -9, 27, 12), false, { -4, -6 },
            { -5, 2 } },
        { "1:1, one bitmap, overlapping to the left", pf32bit, pf32bit, Rect(2, 3, 30, 20), Rect(7, 5, 35, 22), true,
            {}, {}, true },
        { "1:1, one bitmap, overlapping to the right", pf24bit, pf24bit, Rect(9, 4, 47, 25), Rect(4, 2, 42, 23), false,
            {}, {}, true },
        { "stretched, clipped", pf24bit, pf32bit, Rect(-3, 1, 47, 33), Rect(2, 3, 19, 14), true },
        { "shrunk, source past its edges", pf32bit, pf24bit, Rect(4, 2, 19, 31), Rect(-5, -4, 47, 36) },
        { "wider only", pf32bit, pf32bit, Rect(0, 0, 50, 20), Rect(3, 4, 20, 24), true },
        { "taller only: rows stretched, each copied at 1:1", pf24bit, pf32bit, Rect(4, 0, 34, 36), Rect(-3, 2, 27, 12),
            true },
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Different seeds make the target and the other source differ byte for byte, so any
        // misplaced pixel shows.
        auto Target = SolidBitmap(C.To, 48, 36, clWhite);
        FillWithNoise(Target.get(), 1);
        auto Other = SolidBitmap(C.From, 40, 30, clWhite);
        FillWithNoise(Other.get(), 2);
        // In OneBitmap cases the source is the target itself, sharing its origin and clip, so the
        // copy overlaps itself.
        TBitmap* Source = C.OneBitmap ? Target.get() : Other.get();
        Target->Canvas()->SetOrigin(C.TargetOrigin);
        // When both bitmaps are one, setting SourceOrigin would undo the TargetOrigin set just
        // before.
        if (!C.OneBitmap)
            Source->Canvas()->SetOrigin(C.SourceOrigin);
        if (C.Clipped)
            Target->Canvas()->SetClipRegion(TRegion(Boxes));
        // The rule reads what the source held before the copy.
        TOwnedPtr<TBitmap> Before(MakeOwned<TBitmap>());
        Before->Assign(Source);
        TOwnedPtr<TBitmap> Expected(MakeOwned<TBitmap>());
        Expected->Assign(Target.get());
        Expected->Canvas()->SetOrigin(C.TargetOrigin);
        if (C.Clipped)
            Expected->Canvas()->SetClipRegion(TRegion(Boxes));
        // Source's origin is passed as it stands, which in OneBitmap cases is TargetOrigin.
        CopyByTheRule(Expected->Canvas(), C.Dest, Before.get(), Source->Canvas()->Origin(), C.Source);
        // Makes sure each case changes some pixel, so a CopyRect that did nothing cannot pass.
        ASSERT_NE(FirstDifference(Target.get(), Expected.get()), "") << "the case copies nothing new";
        Target->Canvas()->CopyRect(C.Dest, Source->Canvas(), C.Source);
        EXPECT_EQ(FirstDifference(Target.get(), Expected.get()), "");
    }
}

TEST(Canvas, GradientFillRunsAcrossOrDown)
{
    auto Bmp = SolidBitmap(pf24bit, 256, 256, clWhite);
    // The colours are 16-bit per channel: red 0xFF00 at x = 0 and blue 0xFF00 at x = 256.
    const TRIVERTEX V[2] = { { 0, 0, 0xFF00, 0, 0, 0 }, { 256, 256, 0, 0, 0xFF00, 0 } };
    const GRADIENT_RECT R[1] = { { 0, 1 } };
    ASSERT_TRUE(GradientFill(Bmp->Canvas(), V, R, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(Bmp->Pixel(0, 100), RGB(255, 0, 0));
    // The far vertex's column lies outside: the last pixel stops a step short.
    EXPECT_EQ(Bmp->Pixel(255, 100), RGB(0, 0, 254));
    // At x = 128, each channel is 0x7F80, whose high byte is 127. At x = 255, blue is 255 * 0xFF00
    // / 256 = 0xFE01, giving 254, and red is 0xFF, giving 0.
    EXPECT_EQ(Bmp->Pixel(128, 7), RGB(127, 0, 127));
    SavePicture(Bmp.get(), "canvas-gradient-h.png");
    ASSERT_TRUE(GradientFill(Bmp->Canvas(), V, R, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(Bmp->Pixel(100, 0), RGB(255, 0, 0));
    EXPECT_EQ(Bmp->Pixel(100, 255), RGB(0, 0, 254));
    SavePicture(Bmp.get(), "canvas-gradient-v.png");
    // Vertex index 2 is past the two vertices, so the fill is refused.
    const GRADIENT_RECT Bad[1] = { { 0, 2 } };
    EXPECT_FALSE(GradientFill(Bmp->Canvas(), V, Bad, GRADIENT_FILL_RECT_H));
    // A mode value of 2 is refused too.
    EXPECT_FALSE(GradientFill(Bmp->Canvas(), V, R, 2));
}

namespace {

// Shapes, text, copies, pictures and gradients over a 120 x 90 drawing.
void DrawScene(TCanvas* C, TCanvas* Source, TGraphic* Picture, HICON Icon)
{
    // The order matters: the brush is cleared before the text, so the text is drawn without a
    // background, and the same scene must come out alike on both canvases.
    C->Brush()->SetColor(RGB(255, 255, 0));
    C->FillRect(Rect(5, 5, 115, 85));
    C->Pen()->SetColor(RGB(0, 0, 128));
    C->Pen()->SetWidth(3);
    C->Brush()->SetColor(RGB(0, 128, 128));
    C->Rectangle(Rect(10, 12, 70, 60));
    C->MoveTo(0, 89);
    C->LineTo(119, 0);
    const TPoint Star[] = { { 60, 5 }, { 100, 80 }, { 20, 30 }, { 110, 30 }, { 25, 80 } };
    C->Polygon(Star);
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(RGB(128, 0, 0));
    C->TextOut(30, 40, u"Wg\u00e9");
    TRect Box = Rect(40, 60, 118, 88);
    C->DrawText(u"two lines\nof text", Box, DT_CENTER);
    C->CopyRect(Rect(80, 5, 110, 25), Source, Rect(0, 0, 15, 10));
    C->StretchDraw(Rect(70, 50, 100, 75), Picture);
    const TRIVERTEX V[2] = { { 0, 70, 0xFF00, 0, 0, 0 }, { 40, 90, 0, 0xFF00, 0, 0 } };
    const GRADIENT_RECT G[1] = { { 0, 1 } };
    GradientFill(C, V, G, GRADIENT_FILL_RECT_H);
    // The 6 x 4 icon is drawn stretched to 20 x 12.
    DrawIconEx(C, 50, 2, Icon, 20, 12, 0, nullptr, DI_NORMAL);
}

}

// A canvas whose bitmap holds only a part of a drawing (the visible part
// of a window) draws that part in the drawing's coordinates exactly as a
// canvas of the whole drawing does, clipped or not.
TEST(Canvas, APartOfADrawingDrawsAsTheWhole)
{
    auto Source = SolidBitmap(pf32bit, 15, 10, clRed);
    Source->FillRect(Rect(5, 0, 15, 10), clBlue);
    auto Picture = SolidBitmap(pf24bit, 6, 4, clLime);
    Picture->FillRect(Rect(0, 0, 3, 2), clFuchsia);
    ICONINFO Info;
    Info.hbmColor = Picture.get();
    // The mask is released from its owner and freed by hand once the icon exists; the icon itself
    // is destroyed after the loop.
    Info.hbmMask = SolidBitmap(pf24bit, 6, 4, clBlack).release();
    HICON Icon = CreateIconIndirect(&Info);
    Info.hbmMask->Free();
    ASSERT_NE(Icon, nullptr);
    struct Case {
        const char* Name;
        TRect Part; // of the drawing
        std::optional<TRect> Clip;
    } Cases[] = {
        { "inside", Rect(30, 20, 80, 60), std::nullopt },
        { "over the edge", Rect(90, 60, 140, 110), std::nullopt },
        { "clipped", Rect(10, 10, 110, 80), Rect(25, 35, 95, 70) },
        { "before the origin", Rect(-20, -10, 40, 30), Rect(-5, 0, 30, 25) },
    };
    for (const Case& C : Cases) {
        auto Whole = SolidBitmap(pf32bit, 120, 90, clWhite);
        // The part's bitmap is as large as the part of the drawing it shows.
        auto Part = SolidBitmap(pf32bit, C.Part.Width(), C.Part.Height(), clWhite);
        // Bitmap pixel (0,0) becomes drawing point (Left, Top).
        Part->Canvas()->SetOrigin(Point(C.Part.Left, C.Part.Top));
        // Both canvases get the same clip, given in drawing coordinates.
        if (C.Clip) {
            Whole->Canvas()->SetClipRect(*C.Clip);
            Part->Canvas()->SetClipRect(*C.Clip);
        }
        DrawScene(Whole->Canvas(), Source->Canvas(), Picture.get(), Icon);
        DrawScene(Part->Canvas(), Source->Canvas(), Picture.get(), Icon);
        Integer Differ = 0;
        for (Integer Y = 0; Y < Part->Height(); ++Y)
            for (Integer X = 0; X < Part->Width(); ++X) {
                const Integer WX = X + C.Part.Left, WY = Y + C.Part.Top;
                // Pixels of the part outside the 120 x 90 drawing must stay white. For example, in
                // "over the edge", bitmap pixel (35,35) is drawing point (125,95).
                const bool Inside = WX >= 0 && WY >= 0 && WX < 120 && WY < 90;
                Differ += Part->Pixel(X, Y) != (Inside ? Whole->Pixel(WX, WY) : clWhite);
            }
        EXPECT_EQ(Differ, 0) << C.Name;
        if (C.Part.Left == 10)
            SavePicture(Part.get(), "canvas-part-of-a-drawing.png");
    }
    DestroyIcon(Icon);
}

TEST(Canvas, SystemColoursResolveFromOneTable)
{
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(TColor(0xFF0000C8u)), clBlack);
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    auto Bmp = SolidBitmap(pf24bit, 2, 2, clWhite);
    // Both a brush colour and Fill resolve a system colour before painting.
    Bmp->Canvas()->Brush()->SetColor(clHighlight);
    Bmp->Canvas()->FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(Bmp->Pixel(1, 1), RGB(0, 120, 215));
    Bmp->Fill(clBtnFace);
    EXPECT_EQ(Bmp->Pixel(0, 0), RGB(240, 240, 240));
}

TEST(Canvas, CrossedBoxPicture)
{
    auto Bmp = SolidBitmap(pf24bit, 120, 90, clSilver);
    TCanvas* C = Bmp->Canvas();
    C->Brush()->SetColor(clWhite);
    C->Pen()->SetWidth(10);
    // A pen of width 10 frames the box, and the two diagonals cross at (60,45).
    C->Rectangle(Rect(10, 10, 110, 80));
    C->MoveTo(10, 10);
    C->LineTo(110, 80);
    C->MoveTo(10, 80);
    C->LineTo(110, 10);
    EXPECT_EQ(Bmp->Pixel(60, 45), clBlack);
    // (30,45) is about 17 pixels from either diagonal and 20 inside the frame, so it keeps the
    // white brush.
    EXPECT_EQ(Bmp->Pixel(30, 45), clWhite);
    EXPECT_EQ(Bmp->Pixel(10, 45), clBlack);
    SavePicture(Bmp.get(), "canvas-crossed-box.png");
}

TEST(Metafile, RecordedCallsReplayStretchedAndSurviveTheStream)
{
    auto Mf = MakeOwned<TMetafile>();
    Mf->SetSize(10, 10);
    {
        // The canvas records into Mf and is destroyed at the closing brace, before the records are
        // counted.
        auto C = MakeOwned<TMetafileCanvas>(Mf.get());
        C->Brush()->SetColor(clRed);
        C->Pen()->SetStyle(psClear);
        C->FillRect(Rect(0, 0, 5, 10));
        const TPoint Tri[] = { { 5, 0 }, { 10, 0 }, { 10, 5 } };
        C->Brush()->SetColor(clBlue);
        C->Polygon(Tri);
    }
    // Only the FillRect and the Polygon are recorded; setting the brush and pen adds no record.
    ASSERT_EQ(Mf->Records().size(), 2u);
    auto S = MakeOwned<TMemoryStream>();
    Mf->SaveToStream(S.get());
    S->SetPosition(0);
    auto Loaded = MakeOwned<TMetafile>();
    Loaded->LoadFromStream(S.get());
    EXPECT_EQ(Loaded->Width(), 10);
    auto Bmp = SolidBitmap(pf24bit, 40, 40, clWhite);
    // Drawn at four times the size, the red half covers 20 x 40 pixels. (38,1) lies in the scaled
    // triangle and (21,38) in neither shape.
    Loaded->Draw(Bmp.get(), Rect(0, 0, 40, 40));
    EXPECT_EQ(Count(Bmp.get(), clRed), 20 * 40);
    EXPECT_EQ(Bmp->Pixel(38, 1), clBlue);
    EXPECT_EQ(Bmp->Pixel(21, 38), clWhite);
}

TEST(Metafile, ForeignAndDamagedStreamsRaise)
{
    // Emf imitates the start of an enhanced metafile, a foreign format that must be rejected.
    RawBytes Emf(88, '\0');
    Emf[0] = 1;
    Emf.replace(40, 4, " EMF");
    auto Good = MakeOwned<TMetafile>();
    Good->SetSize(3, 3);
    auto C = MakeOwned<TMetafileCanvas>(Good.get());
    const TPoint Line[] = { { 0, 0 }, { 2, 2 } };
    C->Polyline(Line);
    auto S = MakeOwned<TMemoryStream>();
    Good->SaveToStream(S.get());
    const RawBytes Bytes = BytesOf(S.get());
    // Both copies of the good stream get a four-byte field set to the largest positive 32-bit
    // value.
    RawBytes HugeCount = Bytes;
    HugeCount.replace(12, 4, "\xff\xff\xff\x7f");
    RawBytes HugePoints = Bytes;
    HugePoints.replace(16 + 15, 4, "\xff\xff\xff\x7f");
    // A foreign header, a short tag, a stream cut by 3 bytes, the two huge fields and plain filler
    // must each raise EInvalidGraphic.
    for (const RawBytes& Bad :
        { Emf, RawBytes("XMF1"), Bytes.substr(0, Bytes.size() - 3), HugeCount, HugePoints, RawBytes(100, 'x') }) {
        auto Mf = MakeOwned<TMetafile>();
        EXPECT_THROW(Mf->LoadFromStream(StreamOf(Bad).get()), EInvalidGraphic);
    }
}
