/*
 * Tests TJPEGImage: decoding across colour spaces, scaled decoding, loading from a stream's
 * current position, failures on damaged data, encoding, Assign between classes, and
 * DecodeJpegTopLeft. Input comes from MakeJpeg. Tests that need ImageMagick's exact content call
 * REQUIRE_CONVERT and skip without it. The rest also run on the fallback made by the class's own
 * encoder, so they must pass with either source. LoadJpeg sets the scale before loading, so the
 * first decode already uses it.
 */
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/gdi/JpegImage.h"
#include "platform/rtl/StringList.h"
#include <cstring>
#include <functional>
#include <random>

using namespace GdiTest;

namespace {

// A JPEG made by ImageMagick from the arguments, or, without it, a solid
// white one of the size encoded by our own libjpeg encoder.
RawBytes MakeJpeg(const std::string& Args, Integer W = 0, Integer H = 0)
{
    // With convert present, W and H are ignored, so callers must give a size that agrees with the
    // one in Args.
    if (HaveConvert()) {
        TempDir Dir;
        // The path is quoted because Convert hands the whole command line to the shell.
        Convert(Args + " '" + Dir / "x.jpg" + "'");
        return ReadBytes(Dir / "x.jpg");
    }
    auto Bmp = MakeOwned<TBitmap>();
    Bmp->SetSize(W, H);
    auto Jpeg = MakeOwned<TJPEGImage>();
    Jpeg->Assign(Bmp.get());
    auto S = MakeOwned<TMemoryStream>();
    Jpeg->SaveToStream(S.get());
    return BytesOf(S.get());
}

TOwnedPtr<TJPEGImage> LoadJpeg(const RawBytes& Bytes, TJPEGScale Scale = jsFullSize)
{
    auto Jpeg = MakeOwned<TJPEGImage>();
    Jpeg->SetScale(Scale);
    Jpeg->LoadFromStream(StreamOf(Bytes).get());
    return Jpeg;
}

} // namespace

TEST(JpegImage, SolidColoursDecodeInEveryColourSpace)
{
    REQUIRE_CONVERT();
    struct Case {
        const char* Name;
        const char* Args;
        int R, G, B;
    } Cases[] = {
        { "YCbCr", "-size 40x24 xc:'rgb(200,40,90)' -quality 95", 200, 40, 90 },
        { "progressive", "-size 40x24 xc:'rgb(200,40,90)' -interlace JPEG -quality 95", 200, 40, 90 },
        { "grey", "-size 40x24 xc:'rgb(100,100,100)' -colorspace Gray -quality 95", 100, 100, 100 },
        { "CMYK", "-size 40x24 xc:'rgb(200,40,90)' -colorspace CMYK -quality 95", 200, 40, 90 },
    };
    for (const Case& C : Cases) {
        auto Jpeg = LoadJpeg(MakeJpeg(C.Args));
        ASSERT_EQ(Jpeg->Width(), 40) << C.Name;
        ASSERT_EQ(Jpeg->Height(), 24) << C.Name;
        const TBitmap* Bmp = Jpeg->Bitmap();
        EXPECT_EQ(Bmp->PixelFormat(), pf24bit) << C.Name;
        // Two corners and the middle, within 6 of the colour to allow for lossy coding.
        for (auto [X, Y] : { std::pair { 0, 0 }, { 39, 23 }, { 20, 11 } })
            EXPECT_TRUE(Near(PixelAt(Bmp, X, Y), C.R, C.G, C.B, 6)) << C.Name;
    }
}

TEST(JpegImage, TwoColoursKeepTheirPlaces)
{
    REQUIRE_CONVERT();
    // +append puts the two squares side by side, 64x32. The samples sit well away from the seam at
    // x=32.
    auto Jpeg = LoadJpeg(MakeJpeg("-size 32x32 xc:red xc:blue +append -quality 95"));
    ASSERT_EQ(Jpeg->Width(), 64);
    EXPECT_TRUE(Near(PixelAt(Jpeg->Bitmap(), 4, 16), 255, 0, 0, 8));
    EXPECT_TRUE(Near(PixelAt(Jpeg->Bitmap(), 60, 16), 0, 0, 255, 8));
}

TEST(JpegImage, ScaledSizesAreKnownBeforeDecodingAndMatchTheDecode)
{
    struct Case {
        Integer W, H;
        TJPEGScale Scale;
        Integer ScaledW, ScaledH;
    } Cases[] = {
        { 800, 600, jsEighth, 100, 75 },
        { 801, 601, jsEighth, 101, 76 },
        { 801, 601, jsQuarter, 201, 151 },
        { 801, 601, jsHalf, 401, 301 },
        { 801, 601, jsFullSize, 801, 601 },
        { 5, 3, jsEighth, 1, 1 },
    };
    for (const Case& C : Cases) {
        std::string Size = std::to_string(C.W) + "x" + std::to_string(C.H);
        auto Jpeg = LoadJpeg(MakeJpeg("-size " + Size + " xc:'rgb(10,200,30)'", C.W, C.H), C.Scale);
        // Width and Height are asked before Bitmap, then checked against the decoded bitmap.
        EXPECT_EQ(Jpeg->Width(), C.ScaledW) << Size << " " << C.Scale;
        EXPECT_EQ(Jpeg->Height(), C.ScaledH) << Size << " " << C.Scale;
        EXPECT_EQ(Jpeg->Bitmap()->Width(), C.ScaledW) << Size << " " << C.Scale;
        EXPECT_EQ(Jpeg->Bitmap()->Height(), C.ScaledH) << Size << " " << C.Scale;
    }
}

TEST(JpegImage, ScaleChangeDecodesAgain)
{
    auto Jpeg = LoadJpeg(MakeJpeg("-size 800x600 xc:white", 800, 600), jsEighth);
    EXPECT_EQ(Jpeg->Bitmap()->Width(), 100);
    // A new scale after loading must change both the reported size and the decoded bitmap.
    Jpeg->SetScale(jsFullSize);
    EXPECT_EQ(Jpeg->Width(), 800);
    EXPECT_EQ(Jpeg->Bitmap()->Height(), 600);
}

TEST(JpegImage, LoadsFromTheStreamPosition)
{
    RawBytes Jpeg = MakeJpeg("-size 16x8 xc:white", 16, 8);
    // 1000 filler bytes come before the JPEG, and reading starts at the stream position past them.
    auto S = StreamOf(RawBytes(1000, '\x5A') + Jpeg);
    S->SetPosition(1000);
    auto Image = MakeOwned<TJPEGImage>();
    Image->LoadFromStream(S.get());
    EXPECT_EQ(Image->Width(), 16);
    EXPECT_EQ(Image->Height(), 8);
    EXPECT_TRUE(Near(PixelAt(Image->Bitmap(), 3, 3), 255, 255, 255, 2));
    // What it saves is the data it took.
    auto Out = MakeOwned<TMemoryStream>();
    Image->SaveToStream(Out.get());
    EXPECT_EQ(BytesOf(Out.get()), Jpeg);
}

TEST(JpegImage, DamagedDataRaisesAndLeavesNoPicture)
{
    const RawBytes Good = MakeJpeg("-size 64x64 plasma:fractal -seed 7 -quality 90", 64, 64);
    std::mt19937 Random(42);
    RawBytes Garbage(4000, '\0');
    for (char& C : Garbage)
        C = char(Random());
    // The frame header's height and width, patched to a huge size.
    RawBytes Huge = Good;
    // SOF0 is followed by a two-byte length and a precision byte, so height and width sit at
    // +5..+8. Writing 0xF0 there gives 61680 x 61680.
    size_t Sof = Huge.find("\xFF\xC0");
    ASSERT_NE(Sof, RawBytes::npos);
    Huge[Sof + 5] = Huge[Sof + 6] = Huge[Sof + 7] = Huge[Sof + 8] = '\xF0';
    struct Case {
        const char* Name;
        RawBytes Bytes;
    } Cases[] = {
        { "empty", "" },
        { "garbage", Garbage },
        { "start of image only", "\xFF\xD8" },
        { "header cut", Good.substr(0, 100) },
        { "scan data cut", Good.substr(0, Good.size() * 2 / 3) },
        { "beyond the pixel cap", Huge },
    };
    for (const Case& C : Cases) {
        auto Jpeg = MakeOwned<TJPEGImage>();
        // DIBNeeded forces the decode, so faults found only while decoding, such as cut scan data,
        // must also raise EInvalidGraphic.
        EXPECT_THROW(
            {
                Jpeg->LoadFromStream(StreamOf(C.Bytes).get());
                Jpeg->DIBNeeded();
            },
            EInvalidGraphic)
            << C.Name;
    }
    auto Jpeg = LoadJpeg(Good);
    // A failed load on an image that already holds a picture empties it, unlike TPicture, which
    // keeps its graphic.
    EXPECT_THROW(Jpeg->LoadFromStream(StreamOf(Good.substr(0, 100)).get()), EJPEG);
    EXPECT_TRUE(Jpeg->Empty());
    EXPECT_EQ(Jpeg->Width(), 0);
}

TEST(JpegImage, EncodesABitmapThatImageMagickReads)
{
    REQUIRE_CONVERT();
    auto Bmp = MakeOwned<TBitmap>();
    Bmp->SetPixelFormat(pf32bit);
    Bmp->SetSize(48, 20);
    Bmp->Fill(RGB(30, 160, 220));
    auto Jpeg = MakeOwned<TJPEGImage>();
    Jpeg->SetCompressionQuality(95);
    Jpeg->Assign(Bmp.get());
    EXPECT_EQ(Jpeg->Width(), 48);
    TempDir Dir;
    Jpeg->SaveToFile(Path(Dir / "out.jpg"));
    EXPECT_EQ(Convert("'" + Dir / "out.jpg" + "' -format '%m %w %h' info:"), "JPEG 48 20");
    // fx gives channel values from 0 to 1 at pixel (9,9); they are scaled to 0..255 and rounded.
    std::string Pixel = Convert("'" + Dir / "out.jpg" +
        "' -format '%[fx:int(255*p{9,9}.r+0.5)] %[fx:int(255*p{9,9}.g+0.5)] %[fx:int(255*p{9,9}.b+0.5)]' info:");
    int R = 0, G = 0, B = 0;
    ASSERT_EQ(std::sscanf(Pixel.c_str(), "%d %d %d", &R, &G, &B), 3) << Pixel;
    // Near reads a TPixel, whose fields run blue, green, red, so the values are passed in that
    // order.
    EXPECT_TRUE(Near({ B, G, R, -1 }, 30, 160, 220, 6));
    EXPECT_THROW(Jpeg->SetCompressionQuality(0), EArgumentOutOfRangeException);
}

TEST(JpegImage, AssignsToAndFromOtherClasses)
{
    // A bitmap assigned from a half-scale JPEG takes the scaled size, 12x8. A JPEG copy keeps the
    // scale, nullptr empties it, and a class that is no picture raises EConvertError.
    auto Jpeg = LoadJpeg(MakeJpeg("-size 24x16 xc:white", 24, 16), jsHalf);
    auto Bmp = MakeOwned<TBitmap>();
    Bmp->Assign(Jpeg.get());
    EXPECT_EQ(Bmp->Width(), 12);
    EXPECT_EQ(Bmp->Height(), 8);
    auto Copy = MakeOwned<TJPEGImage>();
    Copy->Assign(Jpeg.get());
    EXPECT_EQ(Copy->Scale(), jsHalf);
    EXPECT_EQ(Copy->Width(), 12);
    Copy->Assign(nullptr);
    EXPECT_TRUE(Copy->Empty());
    auto Other = MakeOwned<TStringList>();
    EXPECT_THROW(Copy->Assign(Other.get()), EConvertError);
}

// The top-left part of a picture is the corner of its whole decode, pixel
// for pixel, at the picture's scale; asked for more than the picture, it
// is the whole picture.
TEST(JpegImage, TheTopLeftPartIsTheCornerOfTheWholeDecode)
{
    REQUIRE_CONVERT();
    // A gradient makes every row differ, so a shifted or rescaled part would not match.
    const RawBytes Data = MakeJpeg("-size 300x200 gradient:red-blue -quality 90");
    struct Case {
        TJPEGScale Scale;
        Integer W, H, ExpectW, ExpectH;
    } Cases[] = {
        { jsFullSize, 120, 70, 120, 70 },
        { jsHalf, 40, 90, 40, 90 },
        { jsFullSize, 1000, 50, 300, 50 },
        { jsQuarter, 1000, 1000, 75, 50 },
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Scale << " " << C.W << "x" << C.H);
        auto Jpeg = LoadJpeg(Data, C.Scale);
        TOwnedPtr<TBitmap> Part = DecodeJpegTopLeft(Jpeg.get(), C.W, C.H);
        ASSERT_EQ(Part->Width(), C.ExpectW);
        ASSERT_EQ(Part->Height(), C.ExpectH);
        const TBitmap* Whole = Jpeg->Bitmap();
        for (Integer Y = 0; Y < Part->Height(); ++Y)
            ASSERT_EQ(std::memcmp(Part->ScanLine(Y), Whole->ScanLine(Y), size_t(Part->Width()) * 3), 0) << Y;
    }
}
