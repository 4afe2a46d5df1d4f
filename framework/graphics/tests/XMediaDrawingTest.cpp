/*
 * Tests the picture placement and drawing helpers. Each DrawGraphic mode draws on a 600 x 600
 * white canvas with a blue brush, and the bounding box of the picture's pixels is compared with
 * the expected rectangle. This is done without a kernel, with Lanczos resampling, and through a
 * clip region. Further tests cover empty rectangles and missing pictures, resampling at the
 * picture's own size and with alpha, and PNG opacity per colour type and with palette
 * transparency. Others cover tiling, wrapped wallpaper, text measuring and layout, parts of stored
 * pictures, corner triangles, bevel frames and divider lines, a sheet of all eight modes saved for
 * viewing, and memory for a large metafile drawn as a thumbnail.
 */
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/gdi/Region.h"
#include <zlib.h>
#include "platform/gdi/Metafile.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "platform/rtl/testing/Testing.h"
#include <cstring>
#include <functional>
#include <memory>

using namespace GdiTest;
using Testing::Bytes;

namespace {

using TPlace = std::function<void(TCanvas*, const TRect&, TGraphic*, const TXFilterKernel*)>;

// A photo-like picture: smooth colours with a black frame of one pixel.
TOwnedPtr<TBitmap> Photo(Integer W, Integer H)
{
    // The first channel ramps with X from 0 to 255 and the second with Y. The third stays in
    // 28..228, so no pixel can equal pure white or pure blue, and PictureBox sees every pixel of
    // the picture. max(1, W - 1) avoids a division by zero for a width or height of 1, and makes
    // the last column reach exactly 255.
    TOwnedPtr<TBitmap> Bmp(SolidBitmap(pf24bit, W, H, clWhite));
    for (Integer Y = 0; Y < H; ++Y)
        for (Integer X = 0; X < W; ++X) {
            Byte* P = Bmp->ScanLine(Y) + 3 * X;
            P[0] = Byte(255 * X / std::max(1, W - 1));
            P[1] = Byte(255 * Y / std::max(1, H - 1));
            P[2] = Byte(128 + 100 * std::sin((X + 2 * Y) * 0.2));
        }
    return Bmp;
}

// The box of pixels that are neither the background nor the brush.
TRect PictureBox(TBitmap* Bmp)
{
    // The box starts inverted, so the first hit sets all four edges. If no pixel is found it stays
    // inverted, IsEmpty holds, and an empty TRect is returned. Right and Bottom are exclusive,
    // hence the + 1.
    TRect Box { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
    for (Integer Y = 0; Y < Bmp->Height(); ++Y)
        for (Integer X = 0; X < Bmp->Width(); ++X) {
            const TColor C = Bmp->Pixel(X, Y);
            if (C != clWhite && C != clBlue) {
                Box.Left = std::min(Box.Left, X);
                Box.Top = std::min(Box.Top, Y);
                Box.Right = std::max(Box.Right, X + 1);
                Box.Bottom = std::max(Box.Bottom, Y + 1);
            }
        }
    return Box.IsEmpty() ? TRect {} : Box;
}

TOwnedPtr<TBitmap> Canvas600()
{
    TOwnedPtr<TBitmap> Bmp(SolidBitmap(pf24bit, 600, 600, clWhite));
    // A blue brush makes the fill that a placement draws around the picture show up, while
    // PictureBox still ignores it.
    Bmp->Canvas()->Brush()->SetColor(clBlue);
    return Bmp;
}

} // namespace

// Each mode: a 100 x 50 (or 50 x 100) picture placed in the 200 x 200
// rectangle at (200, 200) of a 600 x 600 canvas, nothing clipping.
TEST(Placement, ModesAsATable)
{
    // Worked cases in a 200 x 200 rectangle. Best fit scales 100 x 50 by 2 to 200 x 100 and
    // centres it: top = 200 + (200 - 100) / 2 = 250. Down-scaled best fit never enlarges, so it
    // centres 100 x 50 at (250, 275). Centre covers the rectangle, giving 400 x 200 from left 200
    // - 100 = 100, past R because nothing clips. Fit height with 3 x 2 gives 300 x 200 from left
    // 150.
    const struct {
        const char* Name;
        TPlace Place;
        Integer SW, SH;
        TRect Want; // canvas coordinates of the picture
    } Cases[] = {
        { "best fit", DrawGraphicBestFit, 100, 50, Rect(200, 250, 400, 350) },
        { "down-scaled best fit", DrawGraphicDownScaledBestFit, 100, 50, Rect(250, 275, 350, 325) },
        { "centre (cover)", DrawGraphicCenter, 100, 50, Rect(100, 200, 500, 400) },
        { "centre, portrait", DrawGraphicCenter, 50, 100, Rect(200, 100, 400, 500) },
        { "down-scaled centre, small", DrawGraphicDownScaledCenter, 100, 50, Rect(250, 275, 350, 325) },
        { "down-scaled centre, large", DrawGraphicDownScaledCenter, 500, 250, Rect(100, 200, 500, 400) },
        { "fit width", DrawGraphicFitWidth, 100, 50, Rect(200, 250, 400, 350) },
        { "fit width, portrait", DrawGraphicFitWidth, 50, 100, Rect(200, 100, 400, 500) },
        { "fit height", DrawGraphicFitHeight, 100, 50, Rect(100, 200, 500, 400) },
        { "fit height, odd", DrawGraphicFitHeight, 3, 2, Rect(150, 200, 450, 400) },
        { "tile", [](TCanvas* C, const TRect& R, TGraphic* G, const TXFilterKernel*) { DrawGraphicTile(C, R, G); }, 70,
            30, Rect(200, 200, 400, 400) },
        { "tile sized",
            [](TCanvas* C, const TRect& R, TGraphic* G, const TXFilterKernel*) {
                DrawGraphicTileSized(C, R, G, 33, 45);
            },
            70, 30, Rect(200, 200, 400, 400) },
    };
    const TRect R = Rect(200, 200, 400, 400);
    // The clip is a left column up to x 300 plus a strip (350, 330)-(600, 360), so most placements
    // fall partly in both pieces and partly outside.
    auto Clip = std::make_unique<TRegion>(Rect(0, 0, 300, 600));
    Clip->Unite(TRegion(Rect(350, 330, 600, 360)));
    for (const auto& C : Cases)
        for (const TXFilterKernel* Kernel :
            { static_cast<const TXFilterKernel*>(nullptr), static_cast<const TXFilterKernel*>(XLanczosKernel()) }) {
            // The trace names the case and whether a kernel was passed, since every case runs both
            // ways.
            SCOPED_TRACE(std::string(C.Name) + (Kernel ? ", resampled" : ", plain"));
            TOwnedPtr<TBitmap> Pic(Photo(C.SW, C.SH));
            TOwnedPtr<TBitmap> Whole(Canvas600());
            C.Place(Whole->Canvas(), R, Pic.get(), Kernel);
            EXPECT_EQ(PictureBox(Whole.get()), C.Want);
            // The brush fills the rectangle wherever the picture is not.
            if (C.Want.Left > R.Left)
                EXPECT_EQ(Whole->Pixel(R.Left, R.Top), clBlue);

            // Through a clip region: the same pixels inside, nothing outside.
            TOwnedPtr<TBitmap> Clipped(Canvas600());
            Clipped->Canvas()->SetClipRegion(*Clip);
            C.Place(Clipped->Canvas(), R, Pic.get(), Kernel);
            Integer Inside = 0, Outside = 0;
            // Inside the clip, each pixel must equal the unclipped drawing. Outside it, each pixel
            // must stay white, so neither picture nor fill leaks.
            for (Integer Y = 0; Y < 600; ++Y)
                for (Integer X = 0; X < 600; ++X) {
                    if (Clip->Contains(X, Y))
                        Inside += Clipped->Pixel(X, Y) != Whole->Pixel(X, Y);
                    else
                        Outside += Clipped->Pixel(X, Y) != clWhite;
                }
            EXPECT_EQ(Inside, 0);
            EXPECT_EQ(Outside, 0);
        }
}

TEST(Placement, EmptyRectanglesAndSizesDrawOnlyTheFill)
{
    TOwnedPtr<TBitmap> Pic(Photo(100, 50));
    for (TPlace Place : { TPlace(DrawGraphicCenter), TPlace(DrawGraphicDownScaledCenter), TPlace(DrawGraphicBestFit),
             TPlace(DrawGraphicDownScaledBestFit) }) {
        // The three rectangles have zero width, zero height, and inverted edges. None may show any
        // picture pixel.
        for (const TRect& R : { Rect(10, 10, 10, 90), Rect(10, 10, 90, 10), Rect(50, 50, 10, 10) }) {
            TOwnedPtr<TBitmap> Bmp(Canvas600());
            Place(Bmp->Canvas(), R, Pic.get(), XLanczosKernel());
            EXPECT_EQ(PictureBox(Bmp.get()), TRect {});
        }
        // No picture: the fill only.
        TOwnedPtr<TBitmap> Bmp(Canvas600());
        // With no picture and no kernel, each mode must still fill the rectangle with the brush.
        Place(Bmp->Canvas(), Rect(0, 0, 100, 100), nullptr, nullptr);
        EXPECT_EQ(Bmp->Pixel(50, 50), clBlue);
    }
    // Tiles of no size: the fill only, at once.
    TOwnedPtr<TBitmap> Bmp(Canvas600());
    // A tile width of 0 or a tile height of -1 draws no picture pixel.
    DrawGraphicTileSized(Bmp->Canvas(), Rect(0, 0, 600, 600), Pic.get(), 0, 10);
    DrawGraphicTileSized(Bmp->Canvas(), Rect(0, 0, 600, 600), Pic.get(), 10, -1);
    EXPECT_EQ(PictureBox(Bmp.get()), TRect {});
    // A huge covering rectangle costs only what is shown.
    TOwnedPtr<TBitmap> Small(SolidBitmap(pf24bit, 64, 64, clWhite));
    // Halving both limits gives a width of 1073741823 + 1073741824 = 2147483647, which still fits
    // in Integer. The call must return and leave something other than white at the centre of the
    // 64 x 64 canvas.
    DrawGraphicCenter(Small->Canvas(), Rect(INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2), Pic.get(),
        XLanczosKernel());
    EXPECT_NE(Small->Pixel(32, 32), clWhite);
}

TEST(Placement, OwnSizeIsThePlainStretchAndAlphaSurvivesResampling)
{
    TOwnedPtr<TBitmap> Pic(Photo(80, 60));
    TOwnedPtr<TBitmap> A(Canvas600()), B(Canvas600());
    // At its own size of 80 x 60, the resampled draw must match a plain StretchDraw pixel for
    // pixel. The compared 100 x 80 area covers the target (7, 9)-(87, 69) and a margin round it.
    StretchDrawResampled(A->Canvas(), Rect(7, 9, 87, 69), Pic.get(), XLanczosKernel());
    B->Canvas()->StretchDraw(Rect(7, 9, 87, 69), Pic.get());
    for (Integer Y = 0; Y < 80; ++Y)
        for (Integer X = 0; X < 100; ++X)
            ASSERT_EQ(A->Pixel(X, Y), B->Pixel(X, Y));

    // A PNG of half-transparent red resampled up stays half transparent.
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->CreateBlank(COLOR_RGBALPHA, 8, 40, 40);
    for (Integer Y = 0; Y < 40; ++Y) {
        for (Integer X = 0; X < 40; ++X)
            Png->SetPixels(X, Y, clRed);
        std::memset(Png->AlphaScanline(Y), 128, 40);
    }
    TOwnedPtr<TBitmap> Out(SolidBitmap(pf24bit, 100, 100, clWhite));
    StretchDrawResampled(Out->Canvas(), Rect(10, 10, 90, 90), Png.get(), XLanczosKernel());
    // Alpha 128 over white gives about half of each of green and blue, so (255, 127, 127) within
    // 2. Pixel (5, 5) lies outside the target and stays white.
    EXPECT_TRUE(Near(PixelAt(Out.get(), 50, 50), 255, 127, 127, 2));
    EXPECT_EQ(Out->Pixel(5, 5), clWhite);
}

TEST(Placement, PngOpacityPerColourType)
{
    // Each colour type with its own alpha (or none), through the formula
    // round(a x (Opacity + 1) / 256), opaque pixels of the alpha-less types
    // taking Opacity, palette and grey transparency kept and scaled.
    const struct {
        Byte Type;
        bool Alpha;
    } Types[] = { { COLOR_GRAYSCALE, false }, { COLOR_RGB, false }, { COLOR_PALETTE, false },
        { COLOR_GRAYSCALEALPHA, true }, { COLOR_RGBALPHA, true } };
    for (const auto& T : Types)
        for (Byte Opacity : { Byte(255), Byte(127), Byte(0), Byte(200) }) {
            TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
            Png->CreateBlank(T.Type, 8, 4, 1);
            for (Integer X = 0; X < 4; ++X)
                Png->SetPixels(X, 0, RGB(Byte(60 * X), Byte(60 * X), Byte(60 * X)));
            const Byte Alphas[4] = { 255, 128, 1, 0 };
            if (T.Alpha)
                std::memcpy(Png->AlphaScanline(0), Alphas, 4);
            Png->SetPixels(0, 0, Png->Pixels(0, 0));
            ApplyPngOpacity(Png.get(), Opacity);
            // Every colour type, including those without alpha, must have an alpha scanline after
            // the call.
            ASSERT_NE(Png->AlphaScanline(0), nullptr);
            for (Integer X = 0; X < 4; ++X) {
                const int A = T.Alpha ? Alphas[X] : 255;
                const double Exact = A * (Opacity + 1) / 256.0;
                int Want = int(std::nearbyint(Exact));
                if (!T.Alpha && (T.Type == COLOR_GRAYSCALE || T.Type == COLOR_PALETTE))
                    Want = Opacity;
                EXPECT_EQ(Png->AlphaScanline(0)[X], Want)
                    << "type " << int(T.Type) << " opacity " << int(Opacity) << " x " << X;
                // Opacity changes only alpha. The grey levels 0, 60, 120 and 180 must come back
                // unchanged.
                EXPECT_EQ(Png->Pixels(X, 0), RGB(Byte(60 * X), Byte(60 * X), Byte(60 * X)));
            }
        }
    // The Part's own cases.
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->CreateBlank(COLOR_RGB, 8, 1, 1);
    ApplyPngOpacity(Png.get(), 127);
    EXPECT_EQ(Png->AlphaScanline(0)[0], 128);
}

namespace {

// A PNG of three palette pixels whose tRNS makes them opaque, half and
// wholly transparent.
Bytes PalettePngWithTrns()
{
    // The PNG signature, followed by chunks. Each chunk is a big-endian length, then the type and
    // data, then a big-endian CRC-32 taken over the type and data, which is the chunk layout of
    // the PNG standard.
    Bytes Out = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    auto Chunk = [&](const char* Type, Bytes Data) {
        const Cardinal N = Cardinal(Data.size());
        for (int I = 3; I >= 0; --I)
            Out.push_back(Byte(N >> (8 * I)));
        Bytes Body(Type, Type + 4);
        Body.insert(Body.end(), Data.begin(), Data.end());
        Out.insert(Out.end(), Body.begin(), Body.end());
        const uLong Crc = crc32(0, Body.data(), uInt(Body.size()));
        for (int I = 3; I >= 0; --I)
            Out.push_back(Byte(Crc >> (8 * I)));
    };
    Chunk("IHDR", { 0, 0, 0, 3, 0, 0, 0, 1, 8, 3, 0, 0, 0 });
    Chunk("PLTE", { 255, 0, 0, 0, 0, 255, 0, 255, 0 });
    Chunk("tRNS", { 255, 128, 0 });
    const Byte Raw[4] = { 0, 0, 1, 2 };
    // zlib compresses the pixel rows into a 64-byte buffer, and the buffer is cut to the
    // compressed length before it becomes IDAT.
    Bytes Z(64);
    uLongf ZLen = uLongf(Z.size());
    compress(Z.data(), &ZLen, Raw, 4);
    Z.resize(ZLen);
    Chunk("IDAT", Z);
    Chunk("IEND", {});
    return Out;
}

} // namespace

TEST(Placement, PaletteTransparencyIsKept)
{
    const Bytes File = PalettePngWithTrns();
    TOwnedPtr<TMemoryStream> S(MakeOwned<TMemoryStream>());
    S->WriteBuffer(File.data(), Int64(File.size()));
    S->SetPosition(0);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->LoadFromStream(S.get());
    ASSERT_EQ(Png->ColorType(), COLOR_PALETTE);
    ASSERT_NE(Png->AlphaScanline(0), nullptr);
    ApplyPngOpacity(Png.get(), 127);
    // A palette picture with transparency comes out as RGBA. The opaque entry gets the opacity
    // itself, 127, rather than the 128 the formula gives. 128 x 128 / 256 gives 64. An entry of 0
    // stays 0, and the palette colours are kept.
    EXPECT_EQ(Png->ColorType(), COLOR_RGBALPHA);
    EXPECT_EQ(Png->AlphaScanline(0)[0], 127) << "opaque entry: the opacity";
    EXPECT_EQ(Png->AlphaScanline(0)[1], 64) << "half transparent entry: 128 x 128 / 256";
    EXPECT_EQ(Png->AlphaScanline(0)[2], 0) << "transparent entry stays";
    EXPECT_EQ(Png->Pixels(1, 0), clBlue);
}

TEST(Placement, TilesWrapsTextAndParts)
{
    // Tiles from the rectangle's top-left, cut at its bottom and right.
    TOwnedPtr<TBitmap> Tile(SolidBitmap(pf24bit, 30, 20, clRed));
    Tile->FillRect(Rect(0, 0, 1, 1), clLime);
    TOwnedPtr<TBitmap> Bmp(Canvas600());
    // Tiles of 30 x 20 start at R's top-left, so their lime first pixels land at x 10, 40, 70, 100
    // and y 10, 30, 50, 70. The last tiles are cut at (105, 75), leaving (104, 74) red and the
    // pixels just outside white.
    DrawGraphicTile(Bmp->Canvas(), Rect(10, 10, 105, 75), Tile.get());
    for (auto [X, Y] : { std::pair { 10, 10 }, { 40, 10 }, { 70, 30 }, { 100, 70 } })
        EXPECT_EQ(Bmp->Pixel(X, Y), clLime) << X << "," << Y;
    EXPECT_EQ(Bmp->Pixel(11, 11), clRed);
    EXPECT_EQ(Bmp->Pixel(104, 74), clRed);
    EXPECT_EQ(Bmp->Pixel(105, 74), clWhite);
    EXPECT_EQ(Bmp->Pixel(104, 75), clWhite);
    Tile->FillRect(Rect(0, 0, 2, 2), clLime);
    DrawGraphicTileSized(Bmp->Canvas(), Rect(200, 200, 260, 230), Tile.get(), 10, 15);
    EXPECT_EQ(Bmp->Pixel(215, 210), clLime);
    EXPECT_EQ(Bmp->Pixel(245, 220), clLime);

    // The wrapped wallpaper: a monitor at x = -1920 ends up at 1920.
    TOwnedPtr<TBitmap> Wall(SolidBitmap(pf24bit, 3840, 4, clWhite));
    TOwnedPtr<TBitmap> Mon(SolidBitmap(pf24bit, 1920, 4, clRed));
    Mon->FillRect(Rect(0, 0, 1, 4), clLime);
    // The monitor's left edge at -1920 wraps by the wall width: -1920 + 3840 = 1920. Its lime
    // first column lands at x 1920, and the wall left of it stays white.
    DrawBitmapWrapped(Wall.get(), Mon.get(), -1920, 0);
    EXPECT_EQ(Wall->Pixel(1920, 0), clLime);
    EXPECT_EQ(Wall->Pixel(3839, 0), clRed);
    EXPECT_EQ(Wall->Pixel(1919, 0), clWhite);
    // Partly left and above: four pieces.
    TOwnedPtr<TBitmap> Quad(SolidBitmap(pf24bit, 100, 100, clWhite));
    TOwnedPtr<TBitmap> Src(SolidBitmap(pf24bit, 40, 40, clRed));
    // A 40 x 40 picture at (-10, -10) splits into four pieces of the 100 x 100 target: (0, 0)-(30,
    // 30), (90, 0)-(100, 30), (0, 90)-(30, 100) and (90, 90)-(100, 100). Everything between them
    // stays white.
    DrawBitmapWrapped(Quad.get(), Src.get(), -10, -10);
    for (auto [X, Y] : { std::pair { 0, 0 }, { 29, 29 }, { 95, 5 }, { 5, 95 }, { 95, 95 } })
        EXPECT_EQ(Quad->Pixel(X, Y), clRed) << X << "," << Y;
    EXPECT_EQ(Quad->Pixel(50, 50), clWhite);
    EXPECT_EQ(Quad->Pixel(89, 50), clWhite);

    // CalcOnly measures and draws nothing.
    TOwnedPtr<TBitmap> Text(SolidBitmap(pf24bit, 200, 100, clWhite));
    TRect Out;
    // In measure-only mode, Out gets the text's extent from the left edge and nothing is drawn.
    DrawTextInRect(Text->Canvas(), Rect(0, 0, 200, 100), u"Measured", Out, true, fqDefault, xepNone, false,
        taLeftJustify, 0);
    EXPECT_EQ(InkBox(Text.get(), clWhite), TRect {});
    EXPECT_EQ(Out.Left, 0);
    EXPECT_EQ(Out.Right, Text->Canvas()->TextWidth(u"Measured"));
    EXPECT_GT(Out.Bottom, 0);
    DrawTextInRect(Text->Canvas(), Rect(0, 0, 200, 100), u"Right", Out, false, fqNonAntialiased, xepNone, true,
        taLeftJustify, 1);
    const TRect Ink = InkBox(Text.get(), clWhite);
    EXPECT_GT(Ink.Left, 100) << "right to left: left means right";
    EXPECT_GT(Ink.Top, 50) << "layout 1: the bottom";
    // The call used fqNonAntialiased, yet the font quality must be fqDefault afterwards.
    EXPECT_EQ(Text->Canvas()->Font()->Quality(), fqDefault);

    // A part of a stored picture: the source rectangle cut to the picture.
    TOwnedPtr<TXImageObject> Stored(New<TXImageObject>());
    ASSERT_TRUE(Stored->LoadFromObject(Tile.get()));
    TOwnedPtr<TBitmap> Part(SolidBitmap(pf24bit, 100, 100, clWhite));
    // The source rectangle of 60 x 40 is cut to the 30 x 20 picture, so it is drawn unscaled at
    // (0, 0). At this point the tile's 2 x 2 corner is lime and the rest red; beyond 30 x 20 the
    // target stays white.
    DrawImageObjectPart(Part->Canvas(), Rect(0, 0, 60, 40), Rect(0, 0, 60, 40), Stored.get());
    EXPECT_EQ(Part->Pixel(0, 0), clLime);
    EXPECT_EQ(Part->Pixel(29, 19), clRed);
    EXPECT_EQ(Part->Pixel(30, 10), clWhite) << "nothing from beyond the picture";
    EXPECT_EQ(Part->Pixel(10, 20), clWhite);
}

TEST(Placement, CornerTriangles)
{
    // Horizontal strips 40 x 10, vertical 10 x 40: each triangle touches
    // its corner and leaves the opposite one.
    const struct {
        // Each fill takes the bitmap, a colour and a TSize, passed empty here. Each case names one
        // point at the triangle's corner and one at the opposite end of the short side.
        void (*Fill)(TBitmap*, TColor, TSize);
        bool Horizontal;
        TPoint In, Out;
    } Cases[] = {
        { FillHStripCornerBottomLeft, true, { 0, 9 }, { 9, 0 } },
        { FillHStripCornerBottomRight, true, { 39, 9 }, { 30, 0 } },
        { FillHStripCornerTopLeft, true, { 0, 0 }, { 9, 9 } },
        { FillHStripCornerTopRight, true, { 39, 0 }, { 30, 9 } },
        { FillVStripCornerTopRight, false, { 9, 0 }, { 0, 9 } },
        { FillVStripCornerTopLeft, false, { 0, 0 }, { 9, 9 } },
        { FillVStripCornerBottomRight, false, { 9, 39 }, { 0, 30 } },
        { FillVStripCornerBottomLeft, false, { 0, 39 }, { 9, 30 } },
    };
    for (const auto& C : Cases) {
        TOwnedPtr<TBitmap> B(SolidBitmap(pf24bit, C.Horizontal ? 40 : 10, C.Horizontal ? 10 : 40, clWhite));
        C.Fill(B.get(), clRed, {});
        EXPECT_EQ(B->Pixel(C.In.X, C.In.Y), clRed);
        EXPECT_EQ(B->Pixel(C.Out.X, C.Out.Y), clWhite);
    }
    // Bevel frames and divider lines.
    TOwnedPtr<TBitmap> B(SolidBitmap(pf24bit, 20, 20, clWhite));
    // The first colour goes on the top and left edges and the second on the right and bottom. The
    // top-right corner (11, 2) belongs to the second colour.
    DrawBevelFrame(B->Canvas(), Rect(2, 2, 12, 12), clLime, clRed);
    EXPECT_EQ(B->Pixel(2, 2), clLime);
    EXPECT_EQ(B->Pixel(2, 10), clLime);
    EXPECT_EQ(B->Pixel(11, 11), clRed);
    EXPECT_EQ(B->Pixel(11, 2), clRed);
    // On a line along y 15, the second colour takes row 15 and the first colour row 16.
    DrawDividerLine(B->Canvas(), 0, 15, 20, 15, clBlue, clLime);
    EXPECT_EQ(B->Pixel(5, 15), clLime);
    EXPECT_EQ(B->Pixel(5, 16), clBlue);
}

// Builds a sheet of 4 x 2 cells, one per mode, for each of a landscape and a portrait photo, and
// saves it as a PNG for viewing. Nothing is asserted.
TEST(Placement, PicturesForAPerson)
{
    const struct {
        const char* Name;
        TPlace Place;
    } Modes[] = {
        { "best fit", DrawGraphicBestFit },
        { "down-scaled best fit", DrawGraphicDownScaledBestFit },
        { "fit width", DrawGraphicFitWidth },
        { "fit height", DrawGraphicFitHeight },
        { "centre", DrawGraphicCenter },
        { "down-scaled centre", DrawGraphicDownScaledCenter },
        { "tile", [](TCanvas* C, const TRect& R, TGraphic* G, const TXFilterKernel*) { DrawGraphicTile(C, R, G); } },
        { "tile sized",
            [](TCanvas* C, const TRect& R, TGraphic* G, const TXFilterKernel*) {
                DrawGraphicTileSized(C, R, G, 30, 45);
            } },
    };
    for (auto [Label, W, H] : { std::tuple { "landscape", 240, 140 }, { "portrait", 120, 200 } }) {
        TOwnedPtr<TBitmap> Pic(Photo(W, H));
        TOwnedPtr<TBitmap> Sheet(SolidBitmap(pf24bit, 4 * 190 + 10, 2 * 170 + 10, clWhite));
        TCanvas* C = Sheet->Canvas();
        for (int I = 0; I < 8; ++I) {
            // Cells are 180 x 130 on a pitch of 190 x 170. For example, I = 5 is column 1, row 1,
            // giving Rect(200, 180, 380, 310).
            const TRect R =
                Rect(10 + (I % 4) * 190, 10 + (I / 4) * 170, 10 + (I % 4) * 190 + 180, 10 + (I / 4) * 170 + 130);
            // Each cell clipped to itself, as a control would be.
            C->SetClipRect(R);
            C->Brush()->SetColor(RGB(40, 40, 60));
            Modes[I].Place(C, R, Pic.get(), XLanczosKernel());
            C->Font()->SetHeight(-12);
            C->Brush()->SetStyle(bsClear);
            TRect T = Rect(R.Left, R.Bottom + 4, R.Right, R.Bottom + 30);
            // The label sits below the cell and outside its clip, so the clip is dropped before
            // the text is drawn.
            C->ResetClip();
            C->DrawText(S(Modes[I].Name), T, DT_CENTER | DT_SINGLELINE);
        }
        C->ResetClip();
        SavePicture(Sheet.get(), std::string("placement-") + Label + ".png");
    }
}

TEST(Placement, AMetafileThumbnailCostsTheThumbnailNotTheFrame)
{
    // 24 bytes: a frame of 10000 x 10000, no call, 8 bytes of padding.
    RawBytes Data("XMF1", 4);
    // "XMF1" followed by five 32-bit words, lowest byte first: 4 + 5 x 4 = 24 bytes.
    for (Cardinal V : { Cardinal(10000), Cardinal(10000), Cardinal(0), Cardinal(0), Cardinal(0) })
        for (int I = 0; I < 4; ++I)
            Data += char(V >> (8 * I));
    const Testing::TBoundedRun Run = Testing::RunBounded(
        [&Data] {
            auto Mf = MakeOwned<TMetafile>();
            Mf->LoadFromStream(StreamOf(Data).get());
            auto Thumb = MakeOwned<TBitmap>();
            Thumb->SetSize(64, 64);
            DrawGraphicDownScaledBestFit(Thumb->Canvas(), Rect(0, 0, 64, 64), Mf.get(), XLanczosKernel());
            return "drawn " + std::to_string(Mf->Width()) + "x" + std::to_string(Mf->Height()) + " as 64x64";
        },
        512);
    Testing::PrintBoundedRun("metafile of 10000 x 10000 drawn as 64 x 64", Int64(Data.size()), Run);
    // The run must finish and report the metafile's 10000 x 10000 frame. The peak must stay below
    // 16 x 1024 KiB, far under the 300,000,000 bytes of a 24-bit frame of 10000 x 10000.
    ASSERT_TRUE(Run.Exited);
    EXPECT_EQ(Run.Result, "drawn 10000x10000 as 64x64");
    EXPECT_LT(Run.PeakKiB, 16 * 1024);
}
