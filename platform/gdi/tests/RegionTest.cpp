/*
 * Tests the GDI-style region calls on HRGN handles: combining in every mode with a source as
 * destination, region kinds and bounding boxes, rejecting bad handles and modes, rounded
 * rectangles, and clip regions on canvases. TRgn owns each handle and deletes it at scope end, and
 * converts to HRGN so it can be passed straight to the calls. Results are checked by probing
 * points with PtInRegion and comparing with EqualRgn against a reference region D, and canvas
 * clipping is checked by counting changed pixels.
 */
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/gdi/Region.h"
#include <chrono>
#include <functional>

using namespace GdiTest;

namespace {

// Keeps a handle and deletes it at the end of the scope.
struct TRgn {
    HRGN H;
    explicit TRgn(HRGN Handle)
        : H(Handle)
    { }
    // DeleteObject runs in the destructor; passing a TRgn where an HRGN is taken uses the
    // conversion below without giving up ownership.
    ~TRgn() { DeleteObject(H); }
    operator HRGN() const { return H; }
};

} // namespace

TEST(Region, CombineModes)
{
    // D starts empty and serves as the reference destination for each mode.
    TRgn A(CreateRectRgn(0, 0, 10, 10)), B(CreateRectRgn(5, 5, 15, 15)), D(CreateRectRgn(0, 0, 0, 0));
    const struct {
        Integer Mode;
        Integer Kind;
        bool In[4]; // (2,2) only A, (7,7) both, (12,12) only B, (20,20) neither
    } Cases[] = {
        { RGN_AND, SIMPLEREGION, { false, true, false, false } },
        { RGN_OR, COMPLEXREGION, { true, true, true, false } },
        { RGN_XOR, COMPLEXREGION, { true, false, true, false } },
        { RGN_DIFF, COMPLEXREGION, { true, false, false, false } },
        { RGN_COPY, SIMPLEREGION, { true, true, false, false } },
    };
    const TPoint Probes[4] = { { 2, 2 }, { 7, 7 }, { 12, 12 }, { 20, 20 } };
    TRect Box;
    for (const auto& C : Cases) {
        // AND of the two overlapping squares is the single box (5,5)-(10,10) and COPY is A, so
        // both are SIMPLEREGION. The other modes leave shapes of several boxes.
        EXPECT_EQ(CombineRgn(D, A, B, C.Mode), C.Kind) << "mode " << C.Mode;
        for (int I = 0; I < 4; ++I)
            EXPECT_EQ(PtInRegion(D, Probes[I].X, Probes[I].Y), C.In[I]) << "mode " << C.Mode << " probe " << I;
        // The same with the destination the first source, or the second.
        TRgn First(CreateRectRgn(0, 0, 10, 10)), Second(CreateRectRgn(5, 5, 15, 15));
        // Aliasing the destination with a source must give the same region as writing into the
        // separate D.
        EXPECT_EQ(CombineRgn(First, First, B, C.Mode), C.Kind) << "mode " << C.Mode;
        EXPECT_TRUE(EqualRgn(First, D)) << "mode " << C.Mode;
        EXPECT_EQ(CombineRgn(Second, A, Second, C.Mode), C.Kind) << "mode " << C.Mode;
        EXPECT_TRUE(EqualRgn(Second, D)) << "mode " << C.Mode;
    }
    // Boxes in any order, overlapping, touching or empty, make their union.
    const pixman_box32_t Boxes[] = { { 5, 5, 15, 15 }, { 9, 9, 9, 20 }, { 0, 0, 10, 10 }, { 0, 0, 10, 10 } };
    TRgn Union(CreateBoxesRgn(Boxes));
    // D is rebuilt as A OR B, because the mode loop left it holding the COPY result.
    EXPECT_EQ(CombineRgn(D, A, B, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(Union, D));
    TRgn None(CreateBoxesRgn({}));
    // An empty box list gives NULLREGION. Among the boxes above, (9,9,9,20) has zero width and the
    // last two repeat, yet the union still equals A OR B.
    EXPECT_EQ(GetRgnBox(None, &Box), NULLREGION);
    // The destination may be a source.
    EXPECT_EQ(CombineRgn(A, A, B, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(GetRgnBox(A, &Box), SIMPLEREGION);
    EXPECT_EQ(Box, Rect(5, 5, 10, 10));
    EXPECT_EQ(OffsetRgn(A, -5, 10), SIMPLEREGION);
    GetRgnBox(A, &Box);
    // (5,5,10,10) moved by (-5, +10) becomes (0,15,5,20).
    EXPECT_EQ(Box, Rect(0, 15, 5, 20));
    // Disjoint: an empty result; corners in any order.
    TRgn E(CreateRectRgn(30, 30, 20, 20));
    GetRgnBox(E, &Box);
    EXPECT_EQ(Box, Rect(20, 20, 30, 30));
    // B spans 5..15 and E spans 20..30, so they do not meet and the result is NULLREGION.
    EXPECT_EQ(CombineRgn(D, B, E, RGN_AND), NULLREGION);
    // Empty regions are equal wherever they were moved, and joining one
    // leaves nothing behind.
    TRgn Moved(CreateRectRgn(0, 0, 0, 1)), Other(CreateRectRgn(0, 0, 0, 0));
    OffsetRgn(Moved, 40, 50);
    EXPECT_TRUE(EqualRgn(Moved, Other));
    // D still holds the empty result of B AND E, so the joined empty regions compare equal to it.
    EXPECT_EQ(CombineRgn(Other, Other, Moved, RGN_OR), NULLREGION);
    EXPECT_TRUE(EqualRgn(Other, D));
    EXPECT_FALSE(EqualRgn(Other, B));
}

TEST(Region, BadHandlesFail)
{
    HRGN Gone = CreateRectRgn(0, 0, 1, 1);
    EXPECT_TRUE(DeleteObject(Gone));
    // A second delete of the same handle reports failure.
    EXPECT_FALSE(DeleteObject(Gone));
    TRgn A(CreateRectRgn(0, 0, 10, 10));
    EXPECT_EQ(CombineRgn(A, A, Gone, RGN_OR), ERROR);
    // 99 is not a combine mode, so the call fails with ERROR even though all three handles are
    // valid.
    EXPECT_EQ(CombineRgn(A, A, A, 99), ERROR);
    EXPECT_EQ(CombineRgn(A, reinterpret_cast<HRGN>(uintptr_t(0xDEADBEEF)), A, RGN_OR), ERROR);
    EXPECT_EQ(GetRgnBox(nullptr, nullptr), ERROR);
    EXPECT_FALSE(PtInRegion(Gone, 0, 0));
    // The temporary bitmap lives until the end of the full expression, so the canvas is valid for
    // the call.
    EXPECT_EQ(SelectClipRgn(SolidBitmap(pf24bit, 4, 4, clWhite)->Canvas(), Gone), ERROR);
}

TEST(Region, RoundRectangles)
{
    // One pixel short on the right and bottom, as GDI makes them.
    TRgn Square(CreateRoundRectRgn(0, 0, 11, 11, 1, 1));
    TRect Box;
    EXPECT_EQ(GetRgnBox(Square, &Box), SIMPLEREGION);
    // With corners of 1, the result is a plain square that excludes the right and bottom
    // coordinates, 11 becoming 10.
    EXPECT_EQ(Box, Rect(0, 0, 10, 10));

    TRgn Round(CreateRoundRectRgn(10, 20, 61, 51, 12, 8));
    EXPECT_EQ(GetRgnBox(Round, &Box), COMPLEXREGION);
    EXPECT_EQ(Box, Rect(10, 20, 60, 50));
    // Corners cut, edges whole, the shape symmetric both ways.
    for (auto [X, Y] : { std::pair { 10, 20 }, { 59, 20 }, { 10, 49 }, { 59, 49 } })
        EXPECT_FALSE(PtInRegion(Round, X, Y)) << X << "," << Y;
    for (auto [X, Y] : { std::pair { 35, 20 }, { 35, 49 }, { 10, 35 }, { 59, 35 }, { 35, 35 } })
        EXPECT_TRUE(PtInRegion(Round, X, Y)) << X << "," << Y;
    for (Integer Y = 20; Y < 50; ++Y)
        for (Integer X = 10; X < 60; ++X) {
            // The box spans 10..59 in both directions, so mirroring maps X to 10 + 59 - X = 69 -
            // X, and likewise for Y.
            EXPECT_EQ(PtInRegion(Round, X, Y), PtInRegion(Round, 69 - X, Y)) << X << "," << Y;
            EXPECT_EQ(PtInRegion(Round, X, Y), PtInRegion(Round, X, 69 - Y)) << X << "," << Y;
        }
    // The corner's cut grows towards the corner: row 0 loses the most.
    auto Cut = [&](Integer Y) {
        Integer X = 10;
        // Counts the leading pixels of row Y outside the region, from x = 10; a row that lies
        // wholly outside would give 50.
        while (X < 60 && !PtInRegion(Round, X, Y))
            ++X;
        return X - 10;
    };
    EXPECT_GE(Cut(20), Cut(21));
    EXPECT_GE(Cut(21), Cut(22));
    // Row 24 is 4 rows in: with a corner height of 8 it is already full width.
    EXPECT_EQ(Cut(24), 0);
    EXPECT_GT(Cut(20), 2);

    // The boxes handed over are the region's own: none that pixman would
    // merge with a neighbour (a corner too small to cut is one box).
    struct {
        Integer W, H, Corner;
        size_t Boxes;
    } Cases[] = { { 21, 13, 3, 1 }, { 21, 13, 2, 1 }, { 51, 31, 12, 0 }, { 9, 9, 8, 0 } };
    for (const auto& C : Cases) {
        std::vector<pixman_box32_t> Boxes;
        // A zero in Boxes means the count is not checked. The sizes must still match what TRegion
        // keeps, which shows that no two boxes produced were merged.
        AppendRoundRectBoxes(0, 0, C.W, C.H, C.Corner, C.Corner, Boxes);
        const TRegion Made(Boxes);
        EXPECT_EQ(Boxes.size(), Made.Boxes().size()) << C.W << "x" << C.H << " corner " << C.Corner;
        if (C.Boxes)
            EXPECT_EQ(Boxes.size(), C.Boxes) << C.W << "x" << C.H << " corner " << C.Corner;
    }

    // Huge corners cost no more than the picture cap.
    TRgn Huge(CreateRoundRectRgn(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX));
    // The corner sizes are INT32_MAX; the call must still produce a region rather than an ERROR.
    EXPECT_NE(GetRgnBox(Huge, &Box), ERROR);
}

// Every kind of canvas call painted through a clip region of two pieces
// with a round one: no pixel outside the region changes.
TEST(Region, EveryCanvasCallHonoursTheClip)
{
    TOwnedPtr<TBitmap> Source(SolidBitmap(pf24bit, 40, 40, clRed));
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Source.get());
    TOwnedPtr<TBitmap> Pattern(SolidBitmap(pf24bit, 8, 8, clBlue));
    Pattern->FillRect(Rect(0, 0, 4, 4), clLime);

    // Each entry paints across the whole 200 x 150 bitmap, or beyond it, so that any leak through
    // the clip would change pixels outside the region.
    const std::vector<std::pair<const char*, std::function<void(TCanvas*)>>> Calls = {
        { "FillRect", [](TCanvas* C) { C->FillRect(Rect(-10, -10, 500, 500)); } },
        { "Rectangle",
            [](TCanvas* C) {
                C->Pen()->SetWidth(7);
                C->Rectangle(Rect(5, 5, 195, 145));
            } },
        { "thin lines",
            [](TCanvas* C) {
                for (Integer Y = 0; Y < 150; Y += 3) {
                    C->MoveTo(0, Y);
                    C->LineTo(200, 150 - Y);
                }
            } },
        { "wide polyline",
            [](TCanvas* C) {
                C->Pen()->SetWidth(15);
                const TPoint P[3] = { { 0, 0 }, { 200, 75 }, { 0, 150 } };
                C->Polyline(P);
            } },
        { "polygon",
            [](TCanvas* C) {
                const TPoint P[3] = { { -50, 0 }, { 250, 20 }, { 100, 200 } };
                C->Polygon(P);
            } },
        { "pattern brush",
            [&](TCanvas* C) {
                C->Brush()->SetBitmap(Pattern.get());
                C->FillRect(Rect(0, 0, 200, 150));
            } },
        { "CopyRect", [&](TCanvas* C) { C->CopyRect(Rect(0, 0, 200, 150), Source->Canvas(), Rect(0, 0, 40, 40)); } },
        { "StretchDraw", [&](TCanvas* C) { C->StretchDraw(Rect(-20, -20, 220, 170), Source.get()); } },
        { "Draw png",
            [&](TCanvas* C) {
                for (Integer X = 0; X < 200; X += 40)
                    C->Draw(X, 30, Png.get());
            } },
        { "TextOut",
            [](TCanvas* C) {
                C->Font()->SetHeight(-60);
                C->Brush()->SetColor(clBlue);
                C->TextOut(0, 20, u"WWWWWWW");
            } },
        { "DrawText",
            [](TCanvas* C) {
                C->Font()->SetHeight(-40);
                TRect R = Rect(0, 0, 200, 150);
                C->DrawText(u"Clipped text that is long enough to wrap in lines", R, DT_WORDBREAK);
            } },
        { "GradientFill",
            [](TCanvas* C) {
                // Vertex colours are 16-bit per channel: 0xFF00 red at the top left, 0xFF00 blue
                // at the bottom right, blended by rows.
                const TRIVERTEX V[2] = { { 0, 0, 0xFF00, 0, 0, 0 }, { 200, 150, 0, 0, 0xFF00, 0 } };
                const GRADIENT_RECT G[1] = { { 0, 1 } };
                GradientFill(C, V, G, GRADIENT_FILL_RECT_V);
            } },
    };
    TRgn Clip(CreateRectRgn(20, 20, 80, 60));
    TRgn Round(CreateRoundRectRgn(100, 40, 181, 131, 40, 40));
    // Clip becomes the rectangle (20,20)-(80,60) joined with the rounded rectangle
    // (100,40)-(181,131), which do not overlap, hence COMPLEXREGION below.
    CombineRgn(Clip, Clip, Round, RGN_OR);
    for (TPixelFormat Format : { pf24bit, pf32bit })
        for (const auto& [Name, Call] : Calls) {
            TOwnedPtr<TBitmap> Bmp(SolidBitmap(Format, 200, 150, clWhite));
            TCanvas* C = Bmp->Canvas();
            C->Brush()->SetColor(clBlack);
            C->Pen()->SetColor(clBlack);
            // The canvas starts white with black pen and brush, so every non-white pixel
            // afterwards was painted by the call.
            EXPECT_EQ(SelectClipRgn(C, Clip), COMPLEXREGION);
            Call(C);
            Integer Inside = 0, Outside = 0;
            for (Integer Y = 0; Y < 150; ++Y)
                for (Integer X = 0; X < 200; ++X)
                    if (Bmp->Pixel(X, Y) != clWhite)
                        (PtInRegion(Clip, X, Y) ? Inside : Outside)++;
            EXPECT_EQ(Outside, 0) << Name;
            EXPECT_GT(Inside, 0) << Name;
            if (Format == pf24bit && std::string(Name) == "polygon")
                SavePicture(Bmp.get(), "clip-region-polygon.png");
        }
}

TEST(Region, IntersectClipRectMeetsTheClip)
{
    TOwnedPtr<TBitmap> Bmp(SolidBitmap(pf24bit, 100, 100, clWhite));
    TCanvas* C = Bmp->Canvas();
    // Without a clip, the bitmap is met with the rectangle.
    EXPECT_EQ(IntersectClipRect(C, 10, 10, 500, 50), SIMPLEREGION);
    // With no clip set, the rectangle is first met with the 100 x 100 bitmap, so its right edge
    // 500 becomes 100.
    EXPECT_EQ(C->ClipRect(), Rect(10, 10, 100, 50));
    TRgn Two(CreateRectRgn(0, 0, 30, 100));
    TRgn Right(CreateRectRgn(70, 0, 100, 100));
    CombineRgn(Two, Two, Right, RGN_OR);
    SelectClipRgn(C, Two);
    // The columns 0..30 and 70..100 met with (20,20)-(80,80) leave two strips, 20..30 and 70..80,
    // between rows 20 and 80.
    EXPECT_EQ(IntersectClipRect(C, 20, 20, 80, 80), COMPLEXREGION);
    C->Brush()->SetColor(clBlack);
    C->FillRect(Rect(0, 0, 100, 100));
    EXPECT_EQ(Bmp->Pixel(25, 25), clBlack);
    EXPECT_EQ(Bmp->Pixel(75, 75), clBlack);
    // (50, 50) lies in the gap between the strips and (10, 10) lies outside the intersected
    // rectangle, so both stay white.
    EXPECT_EQ(Bmp->Pixel(50, 50), clWhite);
    EXPECT_EQ(Bmp->Pixel(10, 10), clWhite);
    // The canvas holds a copy: changing the handle later changes nothing.
    OffsetRgn(Two, 1000, 1000);
    // ClipRect reports the clip's bounding box, which is still (20,20)-(80,80) after the handle
    // moved.
    EXPECT_EQ(C->ClipRect(), Rect(20, 20, 80, 80));
    // Selecting a null region removes the clip, and the full bitmap comes back as a single
    // rectangle.
    EXPECT_EQ(SelectClipRgn(C, nullptr), SIMPLEREGION);
    EXPECT_EQ(C->ClipRect(), Rect(0, 0, 100, 100));
}
