/*
 * Tests TBitmap's storage, its BMP reader and writer, and StretchDraw. Most tests start from a
 * pattern bitmap whose bytes come from each pixel's coordinates, so a pixel read back shows where
 * it came from. Whole bitmaps are compared by their pixel bytes, with row padding left out. BMP
 * tests save with the bitmap's own writer and patch little-endian header fields at fixed offsets
 * to damage files or rebuild them by hand. The halftone tests pin exact output by hashing target
 * bytes, and some tests call the external convert tool.
 */
#include "platform/gdi/tests/GdiTestSupport.h"
#include <cstring>
#include <functional>
#include <string>
#include <tuple>

using namespace GdiTest;

namespace {

// A bitmap whose every pixel differs: B = X, G = Y, R = X + Y.
TOwnedPtr<TBitmap> Pattern(TPixelFormat Format, Integer W, Integer H)
{
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(Format);
    Bmp->SetSize(W, H);
    for (Integer Y = 0; Y < H; ++Y) {
        Byte* P = Bmp->ScanLine(Y);
        // P advances by BytesPerPixel, so one loop fills both 24- and 32-bit rows. Byte() keeps
        // only the low 8 bits, so values stay distinct only while X + Y is under 256.
        for (Integer X = 0; X < W; ++X, P += Bmp->BytesPerPixel()) {
            P[0] = Byte(X);
            P[1] = Byte(Y);
            P[2] = Byte(X + Y);
            if (Format == pf32bit)
                P[3] = Byte(200 - X);
        }
    }
    return Bmp;
}

// Returns false unless size and pixel format match. It then compares only the Width *
// BytesPerPixel bytes of each row, so padding bytes may differ.
bool SamePixels(const TBitmap* A, const TBitmap* B)
{
    if (A->Width() != B->Width() || A->Height() != B->Height() || A->PixelFormat() != B->PixelFormat())
        return false;
    size_t Bytes = size_t(A->Width()) * A->BytesPerPixel();
    for (Integer Y = 0; Y < A->Height(); ++Y)
        if (std::memcmp(A->ScanLine(Y), B->ScanLine(Y), Bytes) != 0)
            return false;
    return true;
}

RawBytes SaveBmp(TBitmap* Bmp)
{
    TOwnedPtr<TMemoryStream> S(MakeOwned<TMemoryStream>());
    Bmp->SaveToStream(S.get());
    return BytesOf(S.get());
}

// Writes V little-endian, the byte order of BMP header fields: 0x12345678 gives bytes 78 56 34 12.
void PutU32(RawBytes& B, size_t At, Cardinal V)
{
    for (int I = 0; I < 4; ++I)
        B[At + I] = char(V >> (8 * I));
}

void PutU16(RawBytes& B, size_t At, Word V)
{
    B[At] = char(V);
    B[At + 1] = char(V >> 8);
}

} // namespace

TEST(Bitmap, RowsArePaddedAndResizingKeepsTheTopLeft)
{
    auto Bmp = Pattern(pf24bit, 5, 3);
    // Five 24-bit pixels need 15 bytes and seven need 21. Rows round up to a multiple of 4, giving
    // 16 and 24.
    EXPECT_EQ(Bmp->BytesPerScanline(), 16);
    // Wider but shorter: the overlapping top-left 5x2 block keeps its pixels, and the new columns
    // read as white.
    Bmp->SetSize(7, 2);
    EXPECT_EQ(Bmp->BytesPerScanline(), 24);
    // At (4, 1) the pattern survives the resize: B = 4, G = 1, R = 4 + 1 = 5.
    TPixel Kept = PixelAt(Bmp.get(), 4, 1);
    EXPECT_EQ(Kept.B, 4);
    EXPECT_EQ(Kept.G, 1);
    EXPECT_EQ(Kept.R, 5);
    EXPECT_EQ(Bmp->Pixel(6, 0), clWhite);
    // With height 2, row 2 is one past the last row and throws just like row -1.
    EXPECT_THROW(Bmp->ScanLine(2), EInvalidGraphicOperation);
    EXPECT_THROW(Bmp->ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, AFilledReuseWritesEveryPixelAndClearsThePadding)
{
    // Memory that held other pixels, taken again smaller and larger: no
    // byte of what it held may show, in a pixel or in the padding.
    auto Bmp = Pattern(pf24bit, 9, 6);
    // Smaller, then larger than the first 9x6, then a switch to 32 bits, each reusing the memory
    // the previous case left.
    for (const auto& [Format, W, H] : { std::tuple { pf24bit, 5, 3 }, { pf24bit, 10, 7 }, { pf32bit, 3, 2 } }) {
        SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H));
        Bmp->ReuseFilled(Format, W, H, TColor(0x336699));
        ASSERT_EQ(Bmp->Width(), W);
        ASSERT_EQ(Bmp->Height(), H);
        for (Integer Y = 0; Y < H; ++Y) {
            const Byte* Row = Bmp->ScanLine(Y);
            const Integer Bpp = Bmp->BytesPerPixel();
            for (Integer X = 0; X < W; ++X)
                EXPECT_EQ(Bmp->Pixel(X, Y), TColor(0x336699));
            // Bytes from W * Bpp up to the stride are padding: byte 15 for five 24-bit pixels,
            // bytes 30 and 31 for ten, none for three 32-bit pixels.
            for (Integer I = W * Bpp; I < Bmp->BytesPerScanline(); ++I)
                EXPECT_EQ(Row[I], 0) << "padding byte " << I << " of row " << Y;
            // Pixel compares colours only, so the first pixel's fourth byte is checked directly.
            if (Bpp == 4)
                EXPECT_EQ(Row[3], 0);
        }
    }
}

TEST(Bitmap, SizesBeyondTheCapAreRefusedAndLeaveTheBitmap)
{
    auto Bmp = Pattern(pf32bit, 4, 4);
    EXPECT_THROW(Bmp->SetSize(-1, 4), EInvalidGraphic);
    // 70000 is wider than the 65535 columns that the stretch tests treat as the widest picture.
    // 20000 x 20000 is refused even though neither side reaches that width.
    EXPECT_THROW(Bmp->SetSize(70000, 1), EInvalidGraphic);
    EXPECT_THROW(Bmp->SetSize(20000, 20000), EInvalidGraphic);
    EXPECT_EQ(Bmp->Width(), 4);
    EXPECT_THROW(Bmp->SetPixelFormat(pf8bit), EInvalidGraphicOperation);
}

TEST(Bitmap, PixelFormatChangeKeepsColoursAndFillClearsTheFourthByte)
{
    auto Bmp = Pattern(pf32bit, 3, 2);
    // Dropping to 24 bits keeps the colour of (2, 1): R = 3, G = 1, B = 2.
    Bmp->SetPixelFormat(pf24bit);
    EXPECT_EQ(Bmp->Pixel(2, 1), RGB(3, 1, 2));
    Bmp->SetPixelFormat(pf32bit);
    // Back at 32 bits, the fourth byte is 0, not the 198 that Pattern stored there.
    EXPECT_EQ(PixelAt(Bmp.get(), 2, 1).A, 0);
    auto Full = Pattern(pf32bit, 3, 2);
    // Clipped to the 3x2 bitmap, the rectangle covers only (0, 1) and (1, 1), and the fill sets
    // their fourth byte to 0.
    Full->FillRect(Rect(-5, 1, 2, 9), RGB(10, 20, 30));
    TPixel P = PixelAt(Full.get(), 1, 1);
    EXPECT_TRUE(Near(P, 10, 20, 30, 0));
    EXPECT_EQ(P.A, 0);
    EXPECT_EQ(Full->Pixel(2, 1), RGB(3, 1, 2));
    EXPECT_EQ(Full->Pixel(0, 0), RGB(0, 0, 0));
}

TEST(Bitmap, BmpRoundTripKeepsEveryPixel)
{
    for (TPixelFormat Format : { pf24bit, pf32bit }) {
        for (auto [W, H] : { std::pair { 1, 1 }, { 5, 3 }, { 33, 17 } }) {
            auto Bmp = Pattern(Format, W, H);
            RawBytes Bytes = SaveBmp(Bmp.get());
            auto Back = MakeOwned<TBitmap>();
            Back->LoadFromStream(StreamOf(Bytes).get());
            // In 32 bits SamePixels compares four bytes per pixel, so the saved file must carry
            // the fourth byte. Widths of 1, 5 and 33 pixels make 24-bit rows that need padding.
            EXPECT_TRUE(SamePixels(Bmp.get(), Back.get())) << Format << " " << W << "x" << H;
        }
    }
}

// A bitmap viewing a part of larger rows draws there in place, and what
// copies it, saves it or sizes it takes those rows, not its neighbours'.
TEST(Bitmap, AViewOfRowsHeldElsewhereIsDrawnOnInPlaceAndCopiedAsItsOwn)
{
    const auto Whole = Pattern(pf32bit, 20, 12);
    const Integer Stride = Whole->BytesPerScanline();
    auto Part = [&](Integer X, Integer Y, Integer W, Integer H) {
        auto Copy = MakeOwned<TBitmap>();
        // SetSizeForOverwrite followed by a memcpy of each row gives an owned copy of the same
        // block of Whole.
        Copy->SetSizeForOverwrite(pf32bit, W, H);
        for (Integer Row = 0; Row < H; ++Row)
            std::memcpy(Copy->ScanLine(Row), Whole->ScanLine(Y + Row) + X * 4, size_t(W) * 4);
        return Copy;
    };
    auto Viewing = [&](Integer X, Integer Y, Integer W, Integer H) {
        auto View = MakeOwned<TBitmap>();
        // The view starts X * 4 bytes into row Y and steps by Whole's stride, so its row R is
        // Whole's row Y + R.
        View->ViewPixels(Whole->ScanLine(Y) + X * 4, W, H, Stride);
        return View;
    };
    const auto Expected = Part(3, 2, 7, 5);
    auto View = Viewing(3, 2, 7, 5);
    EXPECT_TRUE(SamePixels(View.get(), Expected.get()));
    EXPECT_EQ(View->PixelCapacity(), 0u);

    auto Copied = MakeOwned<TBitmap>();
    Copied->Assign(View.get());
    EXPECT_TRUE(SamePixels(Copied.get(), Expected.get()));
    auto Loaded = MakeOwned<TBitmap>();
    Loaded->LoadFromStream(StreamOf(SaveBmp(View.get())).get());
    EXPECT_TRUE(SamePixels(Loaded.get(), Expected.get()));

    // Drawn in place, inside its part only.
    const auto Before = Part(0, 0, 20, 12);
    View->Canvas()->Brush()->SetColor(RGB(1, 2, 3));
    // A rectangle far beyond the view clips to its 7x5 pixels, so Whole changes only in columns 3
    // to 9 and rows 2 to 6.
    View->Canvas()->FillRect(Rect(-5, -5, 50, 50));
    for (Integer Y = 0; Y < 12; ++Y)
        for (Integer X = 0; X < 20; ++X)
            ASSERT_EQ(Whole->Pixel(X, Y), X >= 3 && X < 10 && Y >= 2 && Y < 7 ? RGB(1, 2, 3) : Before->Pixel(X, Y))
                << X << ", " << Y;

    // Sized again: its own memory, the viewed pixels that fit kept.
    auto Sized = Viewing(3, 2, 7, 5);
    // Resizing copies the view into new memory. Its pixel (3, 4) was Whole's (6, 6), filled above;
    // row 5 is new and reads as white.
    Sized->SetSize(4, 6);
    EXPECT_GT(Sized->PixelCapacity(), 0u);
    EXPECT_EQ(Sized->Pixel(3, 4), RGB(1, 2, 3));
    EXPECT_EQ(Sized->Pixel(3, 5), clWhite);
    Sized->Canvas()->Brush()->SetColor(RGB(9, 9, 9));
    Sized->Canvas()->FillRect(Rect(0, 0, 4, 6));
    // Filling the resized bitmap leaves Whole as the first fill left it.
    EXPECT_EQ(Whole->Pixel(3, 2), RGB(1, 2, 3));
}

TEST(Bitmap, LoadsFromTheStreamPositionAndStopsAfterThePixels)
{
    auto Bmp = Pattern(pf24bit, 6, 4);
    RawBytes Bmp1 = SaveBmp(Bmp.get());
    auto S = StreamOf("junk" + Bmp1 + "tail");
    S->SetPosition(4);
    auto Back = MakeOwned<TBitmap>();
    Back->LoadFromStream(S.get());
    EXPECT_TRUE(SamePixels(Bmp.get(), Back.get()));
    EXPECT_EQ(S->Position(), Int64(4 + Bmp1.size()));
}

TEST(Bitmap, TopDownRowsLoadInTheirOrder)
{
    auto Bmp = Pattern(pf24bit, 5, 3);
    RawBytes Bytes = SaveBmp(Bmp.get());
    // Negative height: the rows are stored from the top.
    RawBytes TopDown = Bytes.substr(0, 54);
    // The 54 header bytes (14 file, 40 info) are kept, with height -3 written at offset 22. Each
    // 24-bit row of 5 pixels takes 16 bytes.
    PutU32(TopDown, 22, Cardinal(-3));
    // The writer stores rows bottom-up, so stored rows 2, 1, 0 are appended to put the top row
    // first.
    for (int Y = 2; Y >= 0; --Y)
        TopDown += Bytes.substr(54 + size_t(Y) * 16, 16);
    auto Back = MakeOwned<TBitmap>();
    Back->LoadFromStream(StreamOf(TopDown).get());
    EXPECT_TRUE(SamePixels(Bmp.get(), Back.get()));
}

TEST(Bitmap, ImageMagickReadsOurBmpAndWeReadItsBmps)
{
    REQUIRE_CONVERT();
    TempDir Dir;
    auto Bmp = Pattern(pf24bit, 9, 5);
    Bmp->SaveToFile(Path(Dir / "ours.bmp"));
    // Pattern pixel (7, 3) has R = 7 + 3 = 10, G = 3 and B = 7.
    EXPECT_EQ(Convert("'" + Dir / "ours.bmp" + "' -format '%w %h %[pixel:p{7,3}]' info:"), "9 5 srgb(10,3,7)");

    struct Case {
        const char* Name;
        const char* Args;
        TPixelFormat Format;
    } Cases[] = {
        { "24-bit", "-size 7x3 xc:'rgb(200,40,90)' -type TrueColor BMP3:", pf24bit },
        { "1-bit palette", "-size 7x3 xc:'rgb(200,40,90)' -type Palette BMP3:", pf24bit },
        { "8-bit palette",
            "-size 7x3 xc:'rgb(200,40,90)' -fill 'rgb(1,2,3)' -draw 'point 0,0' -fill 'rgb(4,5,6)' -draw 'point 1,0' "
            "-fill 'rgb(7,8,9)' -draw 'point 2,0' -fill 'rgb(9,9,9)' -draw 'point 3,0' -fill 'rgb(99,9,9)' -draw "
            "'point 4,0' "
            "-fill 'rgb(9,99,9)' -draw 'point 5,0' -fill 'rgb(9,9,99)' -draw 'point 6,0' -fill 'rgb(99,99,9)' -draw "
            "'point 0,1' "
            "-fill 'rgb(9,99,99)' -draw 'point 1,1' -fill 'rgb(99,9,99)' -draw 'point 2,1' -fill 'rgb(77,7,7)' -draw "
            "'point 3,1' "
            "-fill 'rgb(7,77,7)' -draw 'point 4,1' -fill 'rgb(7,7,77)' -draw 'point 5,1' -fill 'rgb(7,77,77)' -draw "
            "'point 6,1' "
            "-fill 'rgb(77,77,7)' -draw 'point 0,2' -fill 'rgb(77,7,77)' -draw 'point 1,2' -fill 'rgb(50,50,50)' -draw "
            "'point 2,2' "
            "-type Palette -compress None BMP3:",
            pf24bit },
        { "32-bit with alpha", "-size 7x3 xc:'rgba(200,40,90,0.5)' -type TrueColorAlpha BMP:", pf32bit },
    };
    // The 8-bit case draws 17 point colours on the background, 18 colours in all, more than the 16
    // a 4-bit palette holds.
    for (const Case& C : Cases) {
        std::string File = Dir / (std::string(C.Name) + ".bmp");
        Convert(std::string(C.Args) + "'" + File + "'");
        auto Back = MakeOwned<TBitmap>();
        Back->LoadFromFile(Path(File));
        EXPECT_EQ(Back->Width(), 7) << C.Name;
        EXPECT_EQ(Back->Height(), 3) << C.Name;
        EXPECT_EQ(Back->PixelFormat(), C.Format) << C.Name;
        // Pixel (6, 2) is never drawn over, so every case keeps the background colour there.
        EXPECT_TRUE(Near(PixelAt(Back.get(), 6, 2), 200, 40, 90, 0)) << C.Name;
        TPixel P = PixelAt(Back.get(), 0, 0);
        // The fx expressions turn convert's 0-to-1 channels back into bytes with rounding, so an
        // exact match is possible. A stored 90 gives int(255 * 90 / 255 + 0.5) = 90.
        EXPECT_EQ(Convert("'" + File +
                      "' -format '%[fx:int(255*p{0,0}.r+0.5)],%[fx:int(255*p{0,0}.g+0.5)],%[fx:int(255*p{0,0}.b+0.5)]' "
                      "info:"),
            std::to_string(P.R) + "," + std::to_string(P.G) + "," + std::to_string(P.B))
            << C.Name;
    }
}

TEST(Bitmap, DamagedBmpRaisesAndLeavesTheBitmap)
{
    auto Bmp = Pattern(pf24bit, 4, 2);
    // The damage hits BMP header fields: 10 pixel offset, 14 header size, 18 width, 22 height, 26
    // planes, 28 bits per pixel, 30 compression and 46 palette entries. As a signed height,
    // 0x80000000 is the most negative value, and its negation does not fit.
    const RawBytes Good = SaveBmp(Bmp.get());
    struct Case {
        const char* Name;
        std::function<void(RawBytes&)> Damage;
    } Cases[] = {
        { "signature", [](RawBytes& B) { B[0] = 'X'; } },
        { "header size", [](RawBytes& B) { PutU32(B, 14, 200); } },
        { "zero width", [](RawBytes& B) { PutU32(B, 18, 0); } },
        { "smallest height", [](RawBytes& B) { PutU32(B, 22, 0x80000000u); } },
        { "huge size",
            [](RawBytes& B) {
                // Each side is under 65535, yet 60000 x 60000 must be refused.
                PutU32(B, 18, 60000);
                PutU32(B, 22, 60000);
            } },
        { "planes", [](RawBytes& B) { PutU16(B, 26, 2); } },
        { "16 bits", [](RawBytes& B) { PutU16(B, 28, 16); } },
        { "run-length compression", [](RawBytes& B) { PutU32(B, 30, 1); } },
        { "pixel offset past the end", [](RawBytes& B) { PutU32(B, 10, 0xFFFFFFF0u); } },
        { "pixel offset inside the header", [](RawBytes& B) { PutU32(B, 10, 20); } },
        { "truncated pixels", [](RawBytes& B) { B.resize(B.size() - 1); } },
        { "truncated header", [](RawBytes& B) { B.resize(30); } },
        { "palette too large",
            [](RawBytes& B) {
                // For an 8-bit file, 300 entries exceed the 256 that an 8-bit index can reach.
                PutU16(B, 28, 8);
                PutU32(B, 46, 300);
            } },
        { "palette past the end",
            [](RawBytes& B) {
                // 256 entries need 1024 palette bytes, but the whole file is only 78 bytes.
                PutU16(B, 28, 8);
                PutU32(B, 46, 256);
            } },
    };
    for (const Case& C : Cases) {
        RawBytes Bytes = Good;
        C.Damage(Bytes);
        // The 3x3 32-bit target differs from the 4x2 24-bit file, so a failed load that changed
        // anything shows in Width or PixelFormat.
        auto Target = Pattern(pf32bit, 3, 3);
        EXPECT_THROW(Target->LoadFromStream(StreamOf(Bytes).get()), EInvalidGraphic) << C.Name;
        EXPECT_EQ(Target->Width(), 3) << C.Name;
        EXPECT_EQ(Target->PixelFormat(), pf32bit) << C.Name;
    }
}

TEST(Bitmap, EightBitPixelsOutsideThePaletteAreBlack)
{
    // 2x1, 8-bit, two palette entries; the second pixel indexes entry 7.
    RawBytes B(14 + 40 + 8 + 4, '\0');
    // The buffer holds 14 file-header bytes, 40 info-header bytes, two 4-byte palette entries, and
    // one row of two indices padded to 4 bytes. Fields left at zero include compression.
    B[0] = 'B';
    B[1] = 'M';
    PutU32(B, 10, 14 + 40 + 8);
    PutU32(B, 14, 40);
    PutU32(B, 18, 2);
    PutU32(B, 22, 1);
    PutU16(B, 26, 1);
    PutU16(B, 28, 8);
    PutU32(B, 46, 2);
    B[54 + 4] = char(10); // entry 1: blue 10, green 20, red 30
    B[54 + 5] = char(20);
    B[54 + 6] = char(30);
    // The row starts at byte 62, the offset written at byte 10. Pixel 0 uses entry 1, and pixel 1
    // uses entry 7, past the two entries.
    B[62] = 1;
    B[63] = 7;
    auto Bmp = MakeOwned<TBitmap>();
    Bmp->LoadFromStream(StreamOf(B).get());
    EXPECT_EQ(Bmp->Pixel(0, 0), RGB(30, 20, 10));
    EXPECT_EQ(Bmp->Pixel(1, 0), clBlack);
}

TEST(Bitmap, EmptyStreamGivesAnEmptyBitmapAndEmptyBitmapSavesNothing)
{
    auto Bmp = Pattern(pf24bit, 2, 2);
    // Unlike a truncated header, a stream with no bytes at all is not an error; it empties the
    // bitmap.
    Bmp->LoadFromStream(StreamOf("").get());
    EXPECT_TRUE(Bmp->Empty());
    EXPECT_EQ(SaveBmp(Bmp.get()), "");
}

TEST(Stretch, NearestDoublesA2x2Exactly)
{
    auto Src = MakeOwned<TBitmap>();
    Src->SetSize(2, 2);
    const TColor Colours[2][2] = { { clRed, clLime }, { clBlue, RGB(1, 2, 3) } };
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 2; ++X)
            Src->FillRect(Rect(X, Y, X + 1, Y + 1), Colours[Y][X]);
    auto Dst = MakeOwned<TBitmap>();
    Dst->SetPixelFormat(pf32bit);
    Dst->SetSize(4, 4);
    // Each source pixel fills a 2x2 block: target (X, Y) reads source (X / 2, Y / 2). For example,
    // (3, 1) reads clLime from (1, 0).
    StretchDraw(Dst.get(), Rect(0, 0, 4, 4), Src.get());
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X) {
            EXPECT_EQ(Dst->Pixel(X, Y), Colours[Y / 2][X / 2]) << X << "," << Y;
            EXPECT_EQ(PixelAt(Dst.get(), X, Y).A, 0);
        }
}

TEST(Stretch, HalftoneAveragesTheCoveredArea)
{
    // Columns alternate black and white: every 2x1 block averages to 127.5.
    auto Src = MakeOwned<TBitmap>();
    Src->SetSize(4, 4);
    Src->Fill(clBlack);
    Src->FillRect(Rect(1, 0, 2, 4), clWhite);
    Src->FillRect(Rect(3, 0, 4, 4), clWhite);
    auto Dst = MakeOwned<TBitmap>();
    Dst->SetSize(2, 2);
    StretchDraw(Dst.get(), Rect(0, 0, 2, 2), Src.get(), smHalftone);
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 2; ++X)
            EXPECT_TRUE(Near(PixelAt(Dst.get(), X, Y), 128, 128, 128, 0));
    // A 3-to-2 reduction weighs the shared middle column half to each side.
    auto Row = MakeOwned<TBitmap>();
    Row->SetSize(3, 1);
    Row->FillRect(Rect(0, 0, 1, 1), RGB(0, 0, 0));
    Row->FillRect(Rect(1, 0, 2, 1), RGB(90, 90, 90));
    Row->FillRect(Rect(2, 0, 3, 1), RGB(180, 180, 180));
    auto Two = MakeOwned<TBitmap>();
    Two->SetSize(2, 1);
    StretchDraw(Two.get(), Rect(0, 0, 2, 1), Row.get(), smHalftone);
    // Pixel 0 covers source [0, 1.5): (0 + 0.5 * 90) / 1.5 = 30. Pixel 1 covers [1.5, 3): (0.5 *
    // 90 + 180) / 1.5 = 150.
    EXPECT_TRUE(Near(PixelAt(Two.get(), 0, 0), 30, 30, 30, 0));
    EXPECT_TRUE(Near(PixelAt(Two.get(), 1, 0), 150, 150, 150, 0));
}

TEST(Stretch, HalftoneKeepsItsExactValues)
{
    // Thumbnails are compared byte for byte, so the halftone's rounding is
    // pinned: the hashes of reductions (a JPEG at full size and at an
    // eighth into a thumbnail), an enlargement and a clipped reduction,
    // for both source and target layouts.
    const struct {
        Integer SW, SH, DW, DH;
        TRect R;
        UInt64 Hash[2][2]; // by source, then target format: 24, 32 bits
    } Cases[] = {
        { 800, 600, 72, 54, Rect(0, 0, 72, 54),
            { { 1073021501256283165ull, 3712177313638545455ull },
                { 4225096027633214887ull, 10464950847406179558ull } } },
        { 500, 375, 72, 54, Rect(0, 0, 72, 54),
            { { 17414711809355043334ull, 16186450258574817494ull },
                { 17835867021101819104ull, 3250203552708139080ull } } },
        { 37, 23, 100, 61, Rect(0, 0, 100, 61),
            { { 1713378144807142363ull, 14466330937499834609ull },
                { 5856981818593727631ull, 1365074158199318537ull } } },
        { 640, 480, 80, 60, Rect(-3, 2, 68, 55),
            { { 15259286714594932009ull, 14235660083269737839ull },
                { 11195029846213508908ull, 10772912426499429889ull } } },
        { 1, 1, 5, 5, Rect(0, 0, 5, 5),
            { { 9667734042756323196ull, 12078023626879067820ull },
                { 9667734042756323196ull, 11307019619359660979ull } } },
        // The widest picture there may be, into a few pixels.
        { 65535, 2, 7, 1, Rect(0, 0, 7, 1),
            { { 2575562638359135244ull, 17440483685793164898ull },
                { 13142561063277378325ull, 18247154157163947173ull } } },
    };
    for (const auto& C : Cases)
        for (Integer SF = 0; SF < 2; ++SF)
            for (Integer DF = 0; DF < 2; ++DF) {
                auto Src = MakeOwned<TBitmap>();
                Src->SetPixelFormat(SF ? pf32bit : pf24bit);
                Src->SetSize(C.SW, C.SH);
                // A fixed xorshift sequence fills every source byte, fourth bytes included, so
                // every run draws the same picture.
                UInt64 Seed = 88172645463325252ull;
                for (Integer Y = 0; Y < C.SH; ++Y) {
                    Byte* P = Src->ScanLine(Y);
                    for (Integer X = 0; X < C.SW * Src->BytesPerPixel(); ++X) {
                        Seed ^= Seed << 13;
                        Seed ^= Seed >> 7;
                        Seed ^= Seed << 17;
                        P[X] = Byte(Seed);
                    }
                }
                auto Dst = MakeOwned<TBitmap>();
                Dst->SetPixelFormat(DF ? pf32bit : pf24bit);
                Dst->SetSize(C.DW, C.DH);
                // The target is filled white first, so pixels the clipped rectangle (-3, 2, 68,
                // 55) leaves uncovered enter the hash as white.
                Dst->Fill(clWhite);
                StretchDraw(Dst.get(), C.R, Src.get(), smHalftone);
                // Each byte is xored in and then multiplied, so a change to any byte, or to their
                // order, changes the hash. Padding bytes are left out.
                UInt64 Hash = 14695981039346656037ull;
                for (Integer Y = 0; Y < C.DH; ++Y) {
                    const Byte* P = Dst->ScanLine(Y);
                    for (Integer X = 0; X < C.DW * Dst->BytesPerPixel(); ++X)
                        Hash = (Hash ^ P[X]) * 1099511628211ull;
                }
                // In the 1x1 case, both source layouts take the same first three bytes from the
                // sequence. That is why their hashes into a 24-bit target match.
                EXPECT_EQ(Hash, C.Hash[SF][DF])
                    << C.SW << "x" << C.SH << " to " << C.DW << "x" << C.DH << ", " << SF << DF;
            }
}

TEST(Stretch, HalftoneThumbnailKeepsThePicturesMean)
{
    // A photo-sized picture (a disc on gradients, fine stripes) into a
    // thumbnail: averaging areas keeps every channel's mean. Saved, with
    // a four-times view, for a person to look at.
    auto Src = MakeOwned<TBitmap>();
    Src->SetSize(800, 600);
    double Mean[3] = {};
    for (Integer Y = 0; Y < 600; ++Y) {
        Byte* P = Src->ScanLine(Y);
        for (Integer X = 0; X < 800; ++X, P += 3) {
            // A disc of radius 180 sits at the centre. Outside it, blue rises across, green rises
            // downward with bit 4 flipped in 48-column stripes, and red cycles through 40 values.
            const bool Disc = (X - 400) * (X - 400) + (Y - 300) * (Y - 300) < 180 * 180;
            P[0] = Byte(Disc ? 40 : 255 * X / 800);
            P[1] = Byte(Disc ? 200 : (255 * Y / 600) ^ ((X / 3) & 16));
            P[2] = Byte(Disc ? 230 : 60 + (X + Y) % 40);
            for (Integer C = 0; C < 3; ++C)
                Mean[C] += P[C] / (800.0 * 600.0);
        }
    }
    auto Thumb = MakeOwned<TBitmap>();
    Thumb->SetPixelFormat(pf32bit);
    Thumb->SetSize(80, 60);
    // 800x600 into 80x60 is an exact 10-to-1 reduction, with each thumbnail pixel covering 100
    // source pixels, so the means may differ by rounding only.
    StretchDraw(Thumb.get(), Rect(0, 0, 80, 60), Src.get(), smHalftone);
    double ThumbMean[3] = {};
    for (Integer Y = 0; Y < 60; ++Y)
        for (Integer X = 0; X < 80; ++X)
            for (Integer C = 0; C < 3; ++C)
                ThumbMean[C] += Thumb->ScanLine(Y)[X * 4 + C] / (80.0 * 60.0);
    for (Integer C = 0; C < 3; ++C)
        EXPECT_NEAR(ThumbMean[C], Mean[C], 0.5) << C;
    SavePicture(Thumb.get(), "stretch-halftone-thumbnail.png");
    auto Big = MakeOwned<TBitmap>();
    Big->SetSize(320, 240);
    StretchDraw(Big.get(), Rect(0, 0, 320, 240), Thumb.get(), smNearest);
    SavePicture(Big.get(), "stretch-halftone-thumbnail-x4.png");
}

TEST(Stretch, ClipsToTheTargetAndIgnoresEmptyRectangles)
{
    auto Src = Pattern(pf24bit, 4, 4);
    for (TStretchMode Mode : { smNearest, smHalftone }) {
        auto Dst = MakeOwned<TBitmap>();
        Dst->SetSize(3, 3);
        Dst->Fill(clWhite);
        // Only the rectangle's bottom-right quarter lands on the target.
        StretchDraw(Dst.get(), Rect(-2, -2, 2, 2), Src.get(), Mode);
        // The 4x4 rectangle at (-2, -2) maps 1:1, so target (0, 0) is source (2, 2): R = 4, G = 2,
        // B = 2.
        EXPECT_EQ(Dst->Pixel(0, 0), RGB(4, 2, 2)) << Mode;
        EXPECT_EQ(Dst->Pixel(2, 2), clWhite) << Mode;
        // These rectangles have zero width, are inverted, or lie wholly right or wholly left of
        // the target; none of them may draw.
        for (TRect R : { Rect(1, 1, 1, 3), Rect(2, 2, 0, 0), Rect(5, 5, 9, 9), Rect(-9, 0, -3, 3) })
            StretchDraw(Dst.get(), R, Src.get(), Mode);
        EXPECT_EQ(Dst->Pixel(2, 2), clWhite) << Mode;
        // The width, 4294967294, does not fit in 32 bits. Target column 1 lies 2147483648 past the
        // left edge, and each source column spans about 1073741823.5 target columns, so column 1
        // must read source column 2.
        StretchDraw(Dst.get(), Rect(-2147483647, -2147483647, 2147483647, 2147483647), Src.get(), Mode);
        EXPECT_EQ(Dst->Pixel(1, 1), Src->Pixel(2, 2)) << Mode;
    }
}

TEST(Stretch, IntoItselfReadsTheOriginal)
{
    auto Bmp = Pattern(pf24bit, 4, 4);
    auto Original = Pattern(pf24bit, 4, 4);
    // At 2x, target (3, 3) reads source (1, 1). Had the rows been written over the source
    // top-down, (1, 1) would by then hold the colour of (0, 0).
    StretchDraw(Bmp.get(), Rect(0, 0, 8, 8), Bmp.get());
    EXPECT_EQ(Bmp->Pixel(3, 3), Original->Pixel(1, 1));
}

TEST(Stretch, OwnSizeCopiesEveryPixelAcrossPixelSizes)
{
    for (TPixelFormat From : { pf24bit, pf32bit })
        for (TPixelFormat To : { pf24bit, pf32bit })
            for (TPoint At : { TPoint { 0, 0 }, TPoint { -2, -1 }, TPoint { 3, 2 } }) {
                auto Src = Pattern(From, 7, 5);
                auto Dst = MakeOwned<TBitmap>();
                Dst->SetPixelFormat(To);
                Dst->SetSize(6, 4);
                Dst->Fill(clWhite);
                // At the same size, each target pixel is the source pixel offset by At. At (0, 0)
                // and (3, 2) the 7x5 rectangle overhangs the 6x4 target on the right and bottom;
                // at (-2, -1) it is cut on the left and top instead.
                StretchDraw(Dst.get(), Rect(At.X, At.Y, At.X + 7, At.Y + 5), Src.get());
                for (Integer Y = 0; Y < 4; ++Y)
                    for (Integer X = 0; X < 6; ++X) {
                        const Integer SX = X - At.X, SY = Y - At.Y;
                        const bool Inside = SX >= 0 && SX < 7 && SY >= 0 && SY < 5;
                        TPixel Want { 255, 255, 255, 0 };
                        if (Inside) {
                            Want = PixelAt(Src.get(), SX, SY);
                            // A 24-bit source has no fourth byte, so a 32-bit target is expected
                            // to get 0.
                            if (From == pf24bit)
                                Want.A = 0;
                        }
                        const TPixel Got = PixelAt(Dst.get(), X, Y);
                        EXPECT_TRUE(
                            Got.R == Want.R && Got.G == Want.G && Got.B == Want.B && (To == pf24bit || Got.A == Want.A))
                            << From << "->" << To << " at " << At.X << "," << At.Y << " pixel " << X << "," << Y;
                    }
            }
}
