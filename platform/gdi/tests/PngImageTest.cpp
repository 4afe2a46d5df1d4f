/*
 * Tests the PNG reader and writer against pictures made by ImageMagick's convert and against bytes
 * patched by hand. Helpers get the bytes in three ways: MakePng writes them with the tool into a
 * temporary folder, OurPng encodes a small gradient with TPngImage itself, and PutU32BE, WithSize,
 * Chunk and WithChunkAfterHeader patch or splice chunks and recompute their CRCs, so that only the
 * intended field is wrong. The tests cover colour types, round trips, alpha blending, compression
 * levels, and damaged or hostile input. Memory limits are measured in child processes so that the
 * test runner's own heap does not count.
 */
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/PngImage.h"
#include <cstdlib>
#include <fstream>
#include <functional>
#include <zlib.h>

using namespace GdiTest;

namespace {

RawBytes MakePng(const std::string& Args)
{
    TempDir Dir;
    // A format prefix ("PNG8:") joins the file name.
    Convert(Args + (Args.back() == ':' ? "'" : " '") + Dir / "x.png" + "'");
    return ReadBytes(Dir / "x.png");
}

RawBytes SavePng(TPngImage* Png)
{
    auto S = MakeOwned<TMemoryStream>();
    Png->SaveToStream(S.get());
    return BytesOf(S.get());
}

TOwnedPtr<TBitmap> PixelsOf(TPngImage* Png)
{
    auto Bmp = MakeOwned<TBitmap>();
    Bmp->Assign(Png);
    return Bmp;
}

// A picture made by our own encoder, so the damage cases need no tool.
RawBytes OurPng()
{
    auto Bmp = MakeOwned<TBitmap>();
    // Each row Y is filled with RGB(Y*20, 50, 100), so row 9 is RGB(180, 50, 100), the colour
    // several tests below look for at (7, 9).
    Bmp->SetSize(20, 10);
    for (Integer Y = 0; Y < 10; ++Y)
        Bmp->FillRect(Rect(0, Y, 20, Y + 1), RGB(Byte(Y * 20), 50, 100));
    auto Png = MakeOwned<TPngImage>();
    Png->Assign(Bmp.get());
    return SavePng(Png.get());
}

void PutU32BE(RawBytes& B, size_t At, Cardinal V)
{
    // Writes big-endian, as PNG stores lengths and header fields: V = 0x0000EA60 gives the bytes
    // 0, 0, 0xEA, 0x60 at At..At+3.
    for (int I = 0; I < 4; ++I)
        B[At + I] = char(V >> (24 - 8 * I));
}

// Sets the header's size and fixes its checksum, so only the size is wrong.
RawBytes WithSize(RawBytes B, Cardinal W, Cardinal H)
{
    // PNG layout: an 8-byte signature, then the header chunk's length (8..11), its type (12..15)
    // and 13 data bytes (16..28) with width first and height next. The CRC sits at 29.
    PutU32BE(B, 16, W);
    PutU32BE(B, 20, H);
    // The CRC covers the type and the data, 4 + 13 = 17 bytes from offset 12. Without this step
    // the reader would refuse the picture at the checksum instead of at the size.
    PutU32BE(B, 29, Cardinal(crc32(0, reinterpret_cast<const Bytef*>(B.data() + 12), 17)));
    return B;
}

// A chunk with its length and checksum.
RawBytes Chunk(const std::string& Type, const RawBytes& Data)
{
    RawBytes C(8, '\0');
    PutU32BE(C, 0, Cardinal(Data.size()));
    C.replace(4, 4, Type);
    C += Data;
    C += RawBytes(4, '\0');
    // The length field counts only Data, while the CRC runs over the type plus Data, starting at
    // offset 4.
    PutU32BE(C, C.size() - 4, Cardinal(crc32(0, reinterpret_cast<const Bytef*>(C.data() + 4), uInt(4 + Data.size()))));
    return C;
}

// Signature and header of the picture, Extra, then the rest.
RawBytes WithChunkAfterHeader(const RawBytes& Png, const RawBytes& Extra)
{
    // 33 is the 8-byte signature plus the header chunk's 4 + 4 + 13 + 4 bytes, so Extra lands
    // between the header and the first chunk after it.
    return Png.substr(0, 33) + Extra + Png.substr(33);
}

} // namespace

TEST(PngImage, ImageMagickPicturesOfEveryKindDecode)
{
    REQUIRE_CONVERT();
    struct Case {
        const char* Name;
        const char* Args;
        bool Alpha;
        int R, G, B, A;
    } Cases[] = {
        { "RGB", "-size 9x5 xc:'rgb(200,40,90)' PNG24:", false, 200, 40, 90, -1 },
        { "RGBA", "-size 9x5 xc:'rgba(200,40,90,0.6)' PNG32:", true, 200, 40, 90, 153 },
        { "palette", "-size 9x5 xc:'rgb(200,40,90)' -type Palette PNG8:", false, 200, 40, 90, -1 },
        { "palette with transparency",
            "-size 9x5 xc:'rgb(200,40,90)' -alpha set -fill none -draw 'matte 8,4 point' PNG8:", true, 200, 40, 90,
            255 },
        { "grey", "-size 9x5 xc:'rgb(77,77,77)' -type Grayscale", false, 77, 77, 77, -1 },
        { "grey with alpha", "-size 9x5 xc:'rgba(77,77,77,0.2)' -type GrayscaleAlpha", true, 77, 77, 77, 51 },
        { "16-bit", "-size 9x5 xc:'rgb(200,40,90)' -depth 16 PNG48:", false, 200, 40, 90, -1 },
        { "interlaced", "-size 9x5 xc:'rgb(200,40,90)' -interlace PNG PNG24:", false, 200, 40, 90, -1 },
    };
    // A is -1 for the kinds without alpha. For 0.6 and 0.2 the expected alpha is 0.6 * 255 = 153
    // and 0.2 * 255 = 51. In the palette case only (8, 4) is transparent, so (3, 2) stays at 255.
    for (const Case& C : Cases) {
        auto Png = MakeOwned<TPngImage>();
        Png->LoadFromStream(StreamOf(MakePng(C.Args)).get());
        EXPECT_EQ(Png->Width(), 9) << C.Name;
        EXPECT_EQ(Png->Height(), 5) << C.Name;
        EXPECT_EQ(Png->HasAlpha(), C.Alpha) << C.Name;
        auto Bmp = PixelsOf(Png.get());
        EXPECT_EQ(Bmp->PixelFormat(), C.Alpha ? pf32bit : pf24bit) << C.Name;
        TPixel P = PixelAt(Bmp.get(), 3, 2);
        EXPECT_TRUE(Near(P, C.R, C.G, C.B, 1)) << C.Name;
        EXPECT_NEAR(P.A, C.A, 1) << C.Name;
    }
}

TEST(PngImage, SavedPicturesAreReadByImageMagickWithTheirAlpha)
{
    REQUIRE_CONVERT();
    TempDir Dir;
    auto Bmp = MakeOwned<TBitmap>();
    Bmp->SetPixelFormat(pf32bit);
    Bmp->SetSize(6, 4);
    Bmp->Fill(RGB(10, 120, 250));
    // Only pixel (2, 1) gets a nonzero fourth byte, so ImageMagick must report 128 there and 0 at
    // (0, 0).
    Bmp->ScanLine(1)[2 * 4 + 3] = 128;
    auto Png = MakeOwned<TPngImage>();
    Png->Assign(Bmp.get());
    EXPECT_TRUE(Png->HasAlpha());
    Png->SaveToFile(Path(Dir / "alpha.png"));
    EXPECT_EQ(Convert("'" + Dir / "alpha.png" +
                  "' -format '%w %h %[channels] %[fx:int(255*p{2,1}.a+0.5)] %[fx:int(255*p{0,0}.a+0.5)] "
                  "%[fx:int(255*p{2,1}.b+0.5)]' info:"),
        "6 4 srgba 128 0 250");
    // A 32-bit bitmap whose fourth bytes are all 0 carries no alpha.
    Bmp->ScanLine(1)[2 * 4 + 3] = 0;
    // Re-assigning re-reads the bitmap, so the alpha decision follows its current bytes and is not
    // kept from the previous assignment.
    Png->Assign(Bmp.get());
    EXPECT_FALSE(Png->HasAlpha());
    Png->SaveToFile(Path(Dir / "opaque.png"));
    EXPECT_EQ(Convert("'" + Dir / "opaque.png" + "' -format '%[channels] %[fx:int(255*p{2,1}.g+0.5)]' info:"),
        "srgb 120");
}

TEST(PngImage, RoundTripAndConsecutivePicturesInOneStream)
{
    const RawBytes Bytes = OurPng();
    // Two copies back to back, then trailing junk: the reader must stop exactly at the end of the
    // first picture's bytes for the second load to start at a signature.
    auto S = StreamOf(Bytes + Bytes + "tail");
    auto First = MakeOwned<TPngImage>();
    First->LoadFromStream(S.get());
    // Position equal to Bytes.size() shows that the first load consumed its own bytes and none of
    // the second picture.
    EXPECT_EQ(S->Position(), Int64(Bytes.size()));
    auto Second = MakeOwned<TPngImage>();
    Second->LoadFromStream(S.get());
    EXPECT_EQ(Second->Width(), 20);
    EXPECT_EQ(PixelsOf(Second.get())->Pixel(7, 9), RGB(180, 50, 100));
}

TEST(PngImage, DamagedDataRaisesAndLeavesThePicture)
{
    const RawBytes Good = OurPng();
    RawBytes BadCrc = Good;
    // Byte 30 lies inside the header CRC (29..32), so the header data is intact and only the
    // checksum fails.
    BadCrc[30] ^= 1;
    RawBytes BadData = Good;
    size_t Idat = BadData.find("IDAT");
    ASSERT_NE(Idat, RawBytes::npos);
    // Idat points at the chunk type, so +8 is the fifth byte of the compressed data; XOR with 0x55
    // damages the stream while its length stays right.
    BadData[Idat + 8] ^= 0x55;
    struct Case {
        const char* Name;
        RawBytes Bytes;
    } Cases[] = {
        { "empty", "" },
        { "not a PNG", "GIF89a and more bytes than a signature" },
        { "signature only", Good.substr(0, 8) },
        { "cut in the pixels", Good.substr(0, Good.size() - 20) },
        { "header checksum", BadCrc },
        { "pixel data", BadData },
        { "zero width", WithSize(Good, 0, 10) },
        { "beyond the side cap", WithSize(Good, 70000, 1) },
        { "beyond the pixel cap", WithSize(Good, 20000, 20000) },
    };
    auto Png = MakeOwned<TPngImage>();
    // A good picture is loaded first, so that each failed load below can be checked to have left
    // its 20-pixel width in place.
    Png->LoadFromStream(StreamOf(Good).get());
    for (const Case& C : Cases) {
        EXPECT_THROW(Png->LoadFromStream(StreamOf(C.Bytes).get()), EInvalidGraphic) << C.Name;
        EXPECT_EQ(Png->Width(), 20) << C.Name;
    }
}

TEST(PngImage, DrawBlendsByAlpha)
{
    auto Src = MakeOwned<TBitmap>();
    Src->SetPixelFormat(pf32bit);
    Src->SetSize(2, 2);
    Src->Fill(clRed);
    for (Integer Y = 0; Y < 2; ++Y)
        for (Integer X = 0; X < 2; ++X)
            Src->ScanLine(Y)[X * 4 + 3] = X == 0 ? 255 : 51;
    auto Png = MakeOwned<TPngImage>();
    Png->Assign(Src.get());
    auto Dst = MakeOwned<TBitmap>();
    Dst->SetSize(4, 2);
    Dst->Fill(clWhite);
    // The 2x2 source is stretched to 4x2 starting at x = -1. Destination columns 0 and 1 therefore
    // take source columns 0 and 1, and column 3 lies outside the drawn rectangle. Column 1 has
    // alpha 51 (20%) over white, so green and blue are 255 * 0.8 = 204.
    Png->Draw(Dst.get(), Rect(-1, 0, 3, 2));
    EXPECT_EQ(Dst->Pixel(0, 0), clRed);
    EXPECT_EQ(Dst->Pixel(1, 1), RGB(255, 204, 204));
    EXPECT_EQ(Dst->Pixel(3, 0), clWhite);
}

TEST(PngImage, ChunkLongerThanTheDataFailsBeforeItIsAllocated)
{
    // A 1x1 header, then a text chunk that declares 1.5 GiB and holds none.
    const RawBytes Bomb = WithSize(OurPng(), 1, 1).substr(0, 33) + RawBytes("\x60\x00\x00\x00tEXt", 8);
    // 33 bytes of signature and 1x1 header plus the 8-byte length and type of the chunk, with no
    // data and no CRC following.
    ASSERT_EQ(Bomb.size(), 41u);
    // In a child of its own, whose peak memory starts at what it shares.
    EXPECT_EXIT(
        {
            const long Before = Testing::PeakResidentKiB();
            bool Refused = false;
            try {
                // The load must fail at the declared length. Reading or reserving the declared
                // bytes first would push the child's peak past the 64 MiB (64 * 1024 KiB) allowed
                // below.
                MakeOwned<TPngImage>()->LoadFromStream(StreamOf(Bomb).get());
            } catch (const EPNGError&) {
                // Only EPNGError counts as refused. Any other exception escapes, and the child
                // ends without exit code 0.
                Refused = true;
            }
            const long Grown = Testing::PeakResidentKiB() - Before;
            std::_Exit(Refused && Before > 0 && Grown < 64 * 1024 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PngImage, MetadataChunksAreSkippedWhateverTheirSize)
{
    const RawBytes Good = OurPng();
    struct Case {
        const char* Name;
        RawBytes Bytes;
    } Cases[] = {
        // Longer than anything libpng may allocate at once, and present.
        { "9 MiB text",
            WithChunkAfterHeader(Good, Chunk("tEXt", "Comment" + RawBytes(1, '\0') + RawBytes(9 << 20, 'x'))) },
        { "damaged profile", WithChunkAfterHeader(Good, Chunk("iCCP", "icc" + RawBytes(2, '\0') + "not zlib")) },
    };
    for (const Case& C : Cases) {
        auto Png = MakeOwned<TPngImage>();
        // Both loads must succeed: the extra chunk sits between the header and the pixel data, and
        // the pixel at (7, 9) must still be row 9's colour from OurPng.
        ASSERT_NO_THROW(Png->LoadFromStream(StreamOf(C.Bytes).get())) << C.Name;
        EXPECT_EQ(PixelsOf(Png.get())->Pixel(7, 9), RGB(180, 50, 100)) << C.Name;
    }
}

namespace {

// Pixels of the picture as R, G, B, A bytes (255 without an alpha line),
// the order ImageMagick writes "rgba:".
std::string RgbaOf(const TPngImage* Png)
{
    std::string Out;
    for (Integer Y = 0; Y < Png->Height(); ++Y) {
        // Scanline holds 3 bytes per pixel in B, G, R order, hence P[2] first. AlphaScanline is
        // null when the picture has no alpha, which gives 255 below.
        const Byte* P = Png->Scanline(Y);
        const Byte* A = Png->AlphaScanline(Y);
        for (Integer X = 0; X < Png->Width(); ++X, P += 3)
            Out += { char(P[2]), char(P[1]), char(P[0]), char(A ? A[X] : 255) };
    }
    return Out;
}

// ImageMagick's 16-bit samples (little-endian) rounded to 8 bits. Its own
// "-depth 8" truncates some 16-bit values instead of rounding them.
std::string ImageMagickRgba(const Testing::TTempFolder& Dir, const std::string& File)
{
    const auto R = Testing::RunTool({ "convert", File, "-depth", "16", "rgba:-" }, Dir.Path());
    EXPECT_EQ(R.ExitCode, 0);
    std::string Out;
    // Samples arrive as little-endian byte pairs; an odd trailing byte is ignored.
    for (size_t I = 0; I + 1 < R.Output.size(); I += 2) {
        const unsigned V = Byte(R.Output[I]) | unsigned(Byte(R.Output[I + 1])) << 8;
        // Rounds to nearest: V = 32896 (0x8080) gives (32896 * 255 + 32767) / 65535 = 128, and any
        // V = 257 * k maps back to exactly k.
        Out += char((V * 255 + 32767) / 65535);
    }
    return Out;
}

} // namespace

TEST(PngImage, ColourTypesLoadAsMadeAndSaveInTheirOwnType)
{
    if (!Testing::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    Testing::TTempFolder Dir;
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        Byte ColorType, BitDepth;
        TPNGTransparencyMode Mode;
    } Cases[] = {
        { "palette+tRNS",
            { "-size", "7x5", "gradient:red-blue", "-fill", "rgb(10,20,30)", "-draw", "point 1,1", "-transparent",
                "rgb(10,20,30)", "PNG8:x.png" },
            COLOR_PALETTE, 8, ptmBit },
        { "grey", { "-size", "7x5", "gradient:", "-type", "Grayscale", "-depth", "8", "PNG:x.png" }, COLOR_GRAYSCALE, 8,
            ptmNone },
        { "grey+alpha",
            { "-size", "7x5", "gradient:", "-type", "GrayscaleAlpha", "-channel", "A", "-fx", "i/w", "-depth", "8",
                "PNG:x.png" },
            COLOR_GRAYSCALEALPHA, 8, ptmPartial },
        { "RGB+tRNS",
            { "-size", "7x5", "gradient:red-blue", "-fill", "rgb(10,20,30)", "-draw", "point 1,1", "-transparent",
                "rgb(10,20,30)", "PNG24:x.png" },
            COLOR_RGB, 8, ptmBit },
        { "RGBA",
            { "-size", "7x5", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-fx", "i/w", "PNG32:x.png" },
            COLOR_RGBALPHA, 8, ptmPartial },
        { "16-bit", { "-size", "7x5", "gradient:red-blue", "-depth", "16", "PNG48:x.png" }, COLOR_RGB, 16, ptmNone },
    };
    for (const Case& C : Cases) {
        std::vector<std::string> Argv { "convert" };
        Argv.insert(Argv.end(), C.Args.begin(), C.Args.end());
        ASSERT_EQ(Testing::RunTool(Argv, Dir.Path()).ExitCode, 0) << C.Name;
        auto Png = MakeOwned<TPngImage>();
        // Each case overwrites x.png in the same folder, so the load reads the file this case just
        // made.
        Png->LoadFromFile(Dir.File("x.png"));
        EXPECT_EQ(Png->ColorType(), C.ColorType) << C.Name;
        EXPECT_EQ(Png->BitDepth(), C.BitDepth) << C.Name;
        EXPECT_EQ(Png->TransparencyMode(), C.Mode) << C.Name;
        // Only the palette and RGB cases mark one colour transparent with tRNS, and the fill
        // colour drawn at (1, 1) is the one that was made transparent.
        if (C.Mode == ptmBit)
            EXPECT_EQ(Png->TransparentColor(), RGB(10, 20, 30)) << C.Name;
        EXPECT_TRUE(RgbaOf(Png.get()) == ImageMagickRgba(Dir, "x.png")) << C.Name;
        // Saved and loaded again: the same type, depth and pixels.
        Png->SaveToFile(Dir.File("y.png"));
        auto Again = MakeOwned<TPngImage>();
        Again->LoadFromFile(Dir.File("y.png"));
        EXPECT_EQ(Again->ColorType(), C.ColorType) << C.Name;
        EXPECT_EQ(Again->BitDepth(), C.BitDepth) << C.Name;
        EXPECT_EQ(Again->TransparencyMode(), C.Mode) << C.Name;
        EXPECT_TRUE(RgbaOf(Again.get()) == RgbaOf(Png.get())) << C.Name;
    }
}

TEST(PngImage, BlankPicturesAlphaLinesAndResize)
{
    auto Png = MakeOwned<TPngImage>();
    // Arguments are colour type, bit depth, width and height: 4 x 3 here, so AlphaScanline(2)[3]
    // is the last pixel. A blank picture starts black with alpha 0.
    Png->CreateBlank(COLOR_RGBALPHA, 8, 4, 3);
    ASSERT_NE(Png->AlphaScanline(2), nullptr);
    EXPECT_EQ(Png->AlphaScanline(2)[3], 0);
    EXPECT_EQ(Png->Pixels(3, 2), clBlack);
    Png->SetPixels(1, 1, RGB(1, 2, 3));
    Png->AlphaScanline(1)[1] = 200;
    // Growing the width keeps existing pixels and alpha; the new columns 4 and 5 start with alpha
    // 0.
    Png->Resize(6, 2);
    EXPECT_EQ(Png->Width(), 6);
    EXPECT_EQ(Png->Pixels(1, 1), RGB(1, 2, 3));
    EXPECT_EQ(Png->AlphaScanline(1)[1], 200);
    EXPECT_EQ(Png->AlphaScanline(1)[5], 0);
    // 4 bits is not a depth that PNG allows for RGB, which takes only 8 or 16.
    EXPECT_THROW(Png->CreateBlank(COLOR_RGB, 4, 2, 2), EPNGError);
    Png->CreateBlank(COLOR_GRAYSCALE, 8, 2, 2);
    EXPECT_EQ(Png->AlphaScanline(0), nullptr);
    // CreateAlpha on a grey picture changes the type to grey with alpha and makes every pixel
    // opaque (255).
    Png->CreateAlpha();
    EXPECT_EQ(Png->ColorType(), COLOR_GRAYSCALEALPHA);
    EXPECT_EQ(Png->AlphaScanline(0)[1], 255);
    // A grey picture whose pixels gained colour is saved as RGB(A).
    Png->SetPixels(0, 0, clRed);
    auto S = MakeOwned<TMemoryStream>();
    Png->SaveToStream(S.get());
    S->SetPosition(0);
    auto Again = MakeOwned<TPngImage>();
    Again->LoadFromStream(S.get());
    EXPECT_EQ(Again->ColorType(), COLOR_RGBALPHA);
    EXPECT_EQ(Again->Pixels(0, 0), clRed);
}

TEST(PngImage, HostilePicturesCostWhatTheirBytesHold)
{
    // An RGBA header of Width x Height with Interlace over our own picture's
    // data, whose IDAT holds some 200 bytes.
    auto Declaring = [](Cardinal Width, Cardinal Height, Byte Interlace) {
        RawBytes B = OurPng();
        // Byte 25 is the header's colour type and 28 its interlace flag. WithSize then recomputes
        // the CRC after these bytes and the new size.
        B[25] = char(6);
        B[28] = char(Interlace);
        return WithSize(B, Width, Height);
    };
    // An icon of one 16 x 16 entry whose data is a PNG of 6000 x 6000.
    auto Big = MakeOwned<TPngImage>();
    // An empty 6000 x 6000 picture compresses to a small stream, so the icon's few bytes still
    // declare a large decode.
    Big->CreateBlank(COLOR_RGBALPHA, 8, 6000, 6000);
    const RawBytes Inner = SavePng(Big.get());
    // The blank picture is released once its encoding is kept, so the bounded runs below do not
    // share its memory.
    Big.reset();
    RawBytes Ico("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14);
    // The two values are appended little-endian: the inner PNG's size, then 22. 22 is where Inner
    // begins once these 8 bytes follow the 14 above (14 + 8).
    for (Cardinal V : { Cardinal(Inner.size()), Cardinal(22) })
        for (int I = 0; I < 4; ++I)
            Ico += char(V >> (8 * I));
    Ico += Inner;

    auto LoadPng = [](const RawBytes& Data) {
        // Data is captured by value, so each closure owns its bytes when run later by RunBounded.
        return [Data] {
            auto Png = MakeOwned<TPngImage>();
            try {
                Png->LoadFromStream(StreamOf(Data).get());
            } catch (const EPNGError& E) {
                return std::string("refused: ") + Testing::U8(E.Message());
            }
            return std::string("read ") + std::to_string(Png->Width()) + "x" + std::to_string(Png->Height());
        };
    };
    struct Case {
        const char* Name;
        RawBytes Data;
        std::function<std::string()> Load;
        const char* Result;
    };
    const RawBytes Interlaced = Declaring(10000, 10000, 1);
    // 74 bytes keep the signature and the patched header (33 bytes) and 41 bytes of what follows.
    const RawBytes Cut = Declaring(10000, 10000, 0).substr(0, 74);
    const Case Cases[] = {
        { "PNG, interlaced RGBA 10000 x 10000", Interlaced, LoadPng(Interlaced),
            "refused: PNG error: PNG data too short for its picture" },
        { "PNG, RGBA 10000 x 10000 cut at 74 bytes", Cut, LoadPng(Cut),
            "refused: PNG error: PNG data too short for its picture" },
        { "ICO, 16 x 16 entry holding a 6000 x 6000 PNG", Ico,
            [&Ico] {
                TIconFile File;
                TIconImage Image;
                // ReadIconFile parses the directory and ReadIconImage decodes entry 0. The test
                // expects the directory to be accepted and the entry refused.
                const std::span<const Byte> Data(reinterpret_cast<const Byte*>(Ico.data()), Ico.size());
                if (!ReadIconFile(Data, File))
                    return std::string("directory refused");
                return std::string(ReadIconImage(File, 0, Image) ? "entry read" : "entry refused");
            },
            "entry refused" },
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each load is run through RunBounded, and both its result string and its peak memory are
        // checked.
        const Testing::TBoundedRun Run = Testing::RunBounded(C.Load, 512);
        Testing::PrintBoundedRun(C.Name, Int64(C.Data.size()), Run);
        ASSERT_TRUE(Run.Exited);
        EXPECT_EQ(Run.Result, C.Result);
        // Nothing near the declared picture is ever allocated.
        EXPECT_LT(Run.PeakKiB, 16 * 1024);
    }
}

// A faster level writes the same picture, only larger.
TEST(PngImage, CompressionLevelsKeepThePicture)
{
    auto Bmp = MakeOwned<TBitmap>();
    Bmp->SetSize(200, 100);
    for (Integer Y = 0; Y < 100; ++Y)
        for (Integer X = 0; X < 200; X += 10)
            Bmp->FillRect(Rect(X, Y, X + 10, Y + 1), RGB(Byte(X), Byte(Y * 2), Byte((X * Y) & 0xFF)));
    RawBytes Saved[2];
    for (int I = 0; I < 2; ++I) {
        auto Png = MakeOwned<TPngImage>();
        // Levels 1 and 9; each picture is saved and read back on its own before the sizes are
        // compared.
        Png->CompressionLevel = I == 0 ? 1 : 9;
        Png->Assign(Bmp.get());
        Saved[I] = SavePng(Png.get());
        auto S = StreamOf(Saved[I]);
        auto Back = MakeOwned<TPngImage>();
        Back->LoadFromStream(S.get());
        // At (130, 77) the colour is RGB(130, 154, 26): 77 * 2 = 154, and 130 * 77 = 10010, whose
        // low byte is 26.
        EXPECT_EQ(PixelsOf(Back.get())->Pixel(130, 77), Bmp->Pixel(130, 77));
    }
    EXPECT_GT(Saved[0].size(), Saved[1].size());
}
