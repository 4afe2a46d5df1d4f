// The signature scan over real files made by imagemagick, exiftool and
// ffmpeg, hidden at sector starts inside seeded random filler, and the
// carvers on damaged input.
#include "platform/rtl/Streams.h"
#include "sorvane/engine/XCore.Engine.WorkerProgress.h"
#include "sorvane/input/XCore.Search.h"
#include "sorvane/carving/XDR.Work.P.h"
#include "sorvane/carving/XDR.Work.S.h"
#include "platform/gdi/JpegImage.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include "sorvane/tests/CarvingSupport.h"
#include <pthread.h>

using namespace CarvingTest;

// Builds eleven files with the real tools and lays them one after another into a sector image. It
// scans the whole image once and checks that each file is found at its own start, with its own
// extension and its exact bytes.
TEST(Carving, RealFilesAreFoundWhole)
{
    if (!HaveTool("convert") || !HaveTool("exiftool") || !HaveTool("ffmpeg"))
        GTEST_SKIP() << "imagemagick, exiftool or ffmpeg missing";
    TTempFolder Dir;
    const struct {
        const char* Name;
        TSteps Command;
        const char16_t* Ext;
    } Made[] = {
        { "plain.jpg", { { "convert", "-size", "320x200", "gradient:navy-gold", "-quality", "80", "plain.jpg" } },
            u".jpg" },
        { "big.jpg",
            { { "convert", "-size", "640x480", "plasma:fractal", "-seed", "7", "-quality", "80", "big.jpg" },
                { "convert", "-size", "160x120", "gradient:red-blue", "small.jpg" },
                { "exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=small.jpg", "-Make=Test", "big.jpg" } },
            u".jpg" },
        { "le.tif",
            { { "convert", "-size", "120x90", "gradient:green-white", "-define", "tiff:endian=lsb", "-compress", "none",
                "le.tif" } },
            u".tif" },
        { "be.tif",
            { { "convert", "-size", "100x80", "gradient:black-orange", "-define", "tiff:endian=msb", "-compress",
                "none", "be.tif" } },
            u".tif" },
        // The directory comes after the strip, and last.
        { "strip.tif",
            { { "convert", "-size", "64x64", "xc:gray", "-depth", "8", "-strip", "-compress", "none", "strip.tif" } },
            u".tif" },
        // The description's text comes last.
        { "described.tif",
            { { "convert", "-size", "64x64", "xc:gray", "-depth", "8", "-compress", "none", "-set", "comment",
                "another comment", "described.tif" } },
            u".tif" },
        { "tiled.tif",
            { { "convert", "-size", "300x200", "gradient:red-blue", "-define", "tiff:tile-geometry=64x64", "-compress",
                "none", "tiled.tif" } },
            u".tif" },
        { "pages.tif",
            { { "convert", "-size", "50x40", "xc:red", "xc:blue", "xc:green", "-compress", "none", "pages.tif" } },
            u".tif" },
        // A fixed picture in uncompressed strips: exiftool pads an odd-length
        // piece with a byte that nothing points at, which no carver can find.
        { "strips.tif",
            { { "convert", "-seed", "3", "-size", "300x200", "plasma:", "-define", "tiff:rows-per-strip=16",
                  "-compress", "none", "strips.tif" },
                { "exiftool", "-q", "-overwrite_original", "-Make=NIKON", "-Model=D70", "strips.tif" } },
            u".nef" },
        { "clip.avi",
            { { "ffmpeg", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=5", "-t", "1", "-c:v", "mpeg4",
                "clip.avi" } },
            u".avi" },
        { "clip.mp4",
            { { "ffmpeg", "-y", "-f", "lavfi", "-i", "testsrc=size=96x64:rate=5", "-t", "1", "-c:v", "mpeg4",
                "clip.mp4" } },
            u".mp4" },
    };
    std::vector<std::vector<Byte>> Originals;
    std::vector<Int64> Starts;
    TSectorImage Image;
    for (const auto& M : Made) {
        // Make returns an empty list when any step failed, so the assertion names the file whose
        // tool chain produced nothing.
        Originals.push_back(Make(Dir, M.Command, M.Name));
        ASSERT_FALSE(Originals.back().empty()) << M.Name;
        // Gaps of 1, 2, 3, 1, … filler sectors come before the files; Put then pads each file with
        // 0x01 up to a sector end.
        Image.Filler(1 + Int64(Starts.size()) % 3);
        Starts.push_back(Image.Put(Originals.back()));
    }
    Image.Filler(3);
    // Made lists plain.jpg first and big.jpg second, so indexes 0 and 1 are the JPEG without and
    // with an embedded thumbnail.
    const auto& Plain = Originals[0];
    const auto& WithThumb = Originals[1];
    const Int64 AtPlain = Starts[0], AtThumb = Starts[1];
    // The thumbnail really is there, as its own FF D8 inside the header.
    ASSERT_NE(std::search(WithThumb.begin() + 2, WithThumb.end(), Plain.begin(), Plain.begin() + 2), WithThumb.end());

    // TScanResult::Seen copies each announced file into R.Files, which is also the collection the
    // scan is given.
    TScanResult R;
    Scan(Image.Bytes, R);

    // Every file byte for byte: not a byte missing, not one more.
    for (size_t K = 0; K < std::size(Made); ++K) {
        SCOPED_TRACE(Made[K].Name);
        // At finds a file by the start of its first block and by its extension, so a file found at
        // the right place but typed otherwise counts as missing.
        TXDRFileItem* F = R.At(Starts[K], Made[K].Ext);
        ASSERT_NE(F, nullptr);
        // Carved joins the file's blocks taken from the image, so equality with the original means
        // no byte is lost and none of the 0x01 sector padding is taken in.
        EXPECT_EQ(Carved(Image.Bytes, F), Originals[K]);
        EXPECT_TRUE(HasStatus(F->Status, drScanValid));
        // TIFFs without a picture are announced with a failed one.
        if (Made[K].Ext != std::u16string_view(u".jpg") && Made[K].Ext != std::u16string_view(u".avi") &&
            Made[K].Ext != std::u16string_view(u".mp4"))
            EXPECT_TRUE(HasStatus(F->Status, drThnError));
    }
    // JPEGs: the picture's own size and a thumbnail inside 72 x 72.
    const struct {
        Int64 At;
        TXSize Size;
    } Jpegs[] = { { AtPlain, { 320, 200 } }, { AtThumb, { 640, 480 } } };
    for (const auto& J : Jpegs) {
        TXDRFileItem* F = R.At(J.At, u".jpg");
        ASSERT_NE(F, nullptr);
        // ImageSize must be the picture's size from its header, 640 x 480 for big.jpg, not the 160
        // x 120 of its embedded thumbnail.
        EXPECT_EQ(F->ImageSize, J.Size);
        EXPECT_TRUE(HasStatus(F->Status, drThnValidated));
        TOwnedPtr<TGraphic> Thumb(F->Thumbnail()->ToGraphic());
        ASSERT_TRUE(Thumb);
        EXPECT_LE(Thumb->Width(), 72);
        EXPECT_LE(Thumb->Height(), 72);
        // One side must be exactly 72 and the other at most 72, so the thumbnail fills its box
        // along at least one side.
        EXPECT_TRUE(Thumb->Width() == 72 || Thumb->Height() == 72);
    }
    // The embedded thumbnail does not end the big JPEG, and nothing inside
    // a carved JPEG is reported again.
    for (Integer I = 0; I < R.Files->Count(); ++I) {
        // A start strictly inside big.jpg's span would mean its embedded thumbnail, or some other
        // hit inside it, was reported on its own.
        const Int64 Start = R.Files->Items(I)->Blocks()->Items(0).Start;
        EXPECT_FALSE(Start > AtThumb && Start < AtThumb + Int64(WithThumb.size())) << Start;
    }

    // A second scan with the same collection announces nothing new.
    const Integer Before = R.Files->Count();
    // The same bytes are scanned into the same R again and must add nothing, so files already in
    // the collection handed to the scan are not announced a second time.
    Scan(Image.Bytes, R);
    EXPECT_EQ(R.Files->Count(), Before);
}

// Each case carves a synthetic little-endian TIFF from offset 0. The expected value is the index
// of the file's last byte, or -1 when the carver rejects it.
TEST(Carving, TiffRules)
{
    // Worked ends: a strip at 600 of 100 bytes ends at 699. A strip of 0x7FFFFFF0 bytes runs past
    // the 1000-byte stream and is ignored, leaving the 8-byte rational at 300 and so 307. An IFD
    // of two entries at 208 takes 2 + 24 + 4 bytes, so it ends at 237. A 16-byte text at 984 ends
    // at 999, even in a 1010-byte stream.
    const struct {
        const char* Name;
        std::vector<Byte> Bytes;
        // In the looping chain and the self-pointing sub-IFD cases, an offset of 8 leads back to
        // the first IFD. The walk must still stop there and keep 649, the end of the strip at 600
        // of 50 bytes.
        Int64 End;
        const char16_t* Ext;
    } Cases[] = {
        { "one strip", Tiff({ { 273, 4, 1, 600 }, { 279, 4, 1, 100 } }, 0, 1000), 699, u".tif" },
        { "canon make", Tiff({ { 271, 2, 6, 400 }, { 273, 4, 1, 600 }, { 279, 4, 1, 100 } }, 0, 1000, "Canon"), 699,
            u".cr2" },
        { "dng whatever the make",
            Tiff({ { 271, 2, 6, 400 }, { 273, 4, 1, 600 }, { 279, 4, 1, 100 }, { 50706, 1, 4, 0x01040000 } }, 0, 1000,
                "Canon"),
            699, u".dng" },
        { "a100 fixed length cut at the stream's end",
            Tiff({ { 272, 2, 10, 400 }, { 330, 4, 1, 900 }, { 273, 4, 1, 600 }, { 279, 4, 1, 10 } }, 0, 1000,
                "DSLR-A100"),
            999, u".arw" },
        { "strip past the end is not trusted",
            Tiff({ { 273, 4, 1, 600 }, { 279, 4, 1, 0x7FFFFFF0 }, { 282, 5, 1, 300 } }, 0, 1000), 307, u".tif" },
        { "offset and count lists of different lengths", Tiff({ { 273, 4, 3, 300 }, { 279, 4, 2, 320 } }, 0, 1000), 801,
            u".tif" },
        { "looping chain", Tiff({ { 273, 4, 1, 600 }, { 279, 4, 1, 50 } }, 8, 1000), 649, u".tif" },
        { "sub-IFD pointing to itself", Tiff({ { 330, 4, 1, 8 }, { 273, 4, 1, 600 }, { 279, 4, 1, 50 } }, 0, 1000), 649,
            u".tif" },
        { "IFD entry count past the end", Tiff({}, 0, 16), -1, u".tif" },
        { "huge list count", Tiff({ { 273, 4, 0xFFFFFFFF, 100 }, { 279, 4, 1, 50 } }, 0, 1000), -1, u".tif" },
        { "next IFD past the end", Tiff({ { 273, 4, 1, 600 }, { 279, 4, 1, 50 } }, 0x7FFFFFFF, 1000), -1, u".tif" },
        { "truncated header", { 'I', 'I', 42, 0, 8 }, -1, u".tif" },
        // Whatever the file's pieces are, it ends with the last of them.
        { "directory after its strip", TiffOf(208, 1000, { { 208, Ifd({ { 273, 4, 1, 8 }, { 279, 4, 1, 200 } }) } }),
            208 + 2 + 24 + 4 - 1, u".tif" },
        { "offset and count arrays last",
            TiffOf(8, 1000,
                { { 8, Ifd({ { 273, 4, 2, 900 }, { 279, 4, 2, 908 } }) }, { 900, Longs({ 100, 200 }) },
                    { 908, Longs({ 50, 50 }) } }),
            915, u".tif" },
        { "sub-IFD array last",
            TiffOf(8, 1000,
                { { 8, Ifd({ { 273, 4, 1, 100 }, { 279, 4, 1, 10 }, { 330, 4, 2, 990 } }) },
                    { 500, Ifd({ { 273, 4, 1, 300 }, { 279, 4, 1, 10 } }) }, { 600, Ifd({}) },
                    { 990, Longs({ 500, 600 }) } }),
            997, u".tif" },
        { "nef whose Exif IFD comes last",
            TiffOf(8, 1000,
                { { 8, Ifd({ { 271, 2, 6, 400 }, { 273, 4, 1, 100 }, { 279, 4, 1, 50 }, { 34665, 4, 1, 980 } }) },
                    { 400, Chars("NIKON") }, { 980, Ifd({ { 36864, 7, 4, 0x30333230 } }) } }),
            997, u".nef" },
        { "a text ends with its closing zero",
            TiffOf(8, 1010,
                { { 8, Ifd({ { 270, 2, 16, 984 }, { 273, 4, 1, 100 }, { 279, 4, 1, 50 } }) },
                    { 984, Chars("another comment") } }),
            999, u".tif" },
        { "a text ending at the stream's end",
            TiffOf(8, 1000,
                { { 8, Ifd({ { 270, 2, 16, 984 }, { 273, 4, 1, 100 }, { 279, 4, 1, 50 } }) },
                    { 984, Chars("another comment") } }),
            999, u".tif" },
        { "last strip ending at the stream's end", Tiff({ { 273, 4, 1, 600 }, { 279, 4, 1, 400 } }, 0, 1000), 999,
            u".tif" },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Bytes = C.Bytes;
        // The two entries point at 300 and 320, where Tiff left zeros, so the lists are written
        // here. Only offsets that have a count extend the file: 600 + 2 and 700 + 102 give the end
        // 801.
        if (std::string(C.Name) == "offset and count lists of different lengths") {
            // Offsets 600, 700, 800 at 300; counts 2, 102 at 320.
            TBytes L;
            L.U32(600).U32(700).U32(800);
            std::copy(L.B.begin(), L.B.end(), Bytes.begin() + 300);
            TBytes M;
            M.U32(2).U32(102);
            std::copy(M.B.begin(), M.B.end(), Bytes.begin() + 320);
        }
        // Tiff({}, 0, 16) writes an entry count of 0 at 8. Overwriting it with 65535 claims 65535
        // × 12 bytes of entries in a 16-byte stream, which must be rejected.
        if (std::string(C.Name) == "IFD entry count past the end")
            Bytes[8] = 0xFF, Bytes[9] = 0xFF;
        String Ext;
        // Carve treats the whole stream as a hit at 0. The extension is read after the carve
        // because it follows what the walk found, such as a Canon make giving .cr2.
        EXPECT_EQ(Carve(TXDRScanFormatTIF::StaticClass(), Bytes, &Ext), C.End);
        if (C.End >= 0)
            EXPECT_EQ(Ext, C.Ext);
    }
}

// A Panasonic raw file without byte counts: its raw data is two bytes a
// sensor pixel from the raw offset, counted only when the file holds it.
TEST(Carving, Rw2RawDataFromTheSensorSize)
{
    // The single IFD at 8 holds three entries and spans 8 + 2 + 36 + 4 bytes, so it ends at 49;
    // that is the end whenever the raw data is not counted.
    constexpr Int64 IfdEnd = 8 + 2 + 3 * 12 + 4 - 1;
    const struct {
        const char* Name;
        Cardinal Width, Height;
        // Raw data at 500 of 10 × 20 pixels at two bytes each ends at 899. 100 × 100 pixels need
        // 20000 bytes, which lie past the 1000-byte stream.
        Int64 End;
    } Cases[] = {
        { "raw data inside the file", 10, 20, 500 + 10 * 20 * 2 - 1 },
        { "raw data past the end", 100, 100, IfdEnd },
        // 2^63 + 2 pixels: four bytes once wrapped around 64 bits.
        { "sizes whose doubled product overflows 64 bits", 0x80010001, 0xFFFE0002, IfdEnd },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Wrapped to 4 bytes, the overflowing product would end the file at 503; it must end at 49
        // instead.
        EXPECT_EQ(Carve(TXDRScanFormatRW2::StaticClass(),
                      Tiff({ { 2, 4, 1, C.Width }, { 3, 4, 1, C.Height }, { 280, 4, 1, 500 } }, 0, 1000)),
            C.End);
    }
}

TEST(Carving, TiffWalkReadsEachListOnceWithinOneBudget)
{
    // One IFD of 64 entries that each claim a list of 2^19 elements, all
    // at the same place after the IFD: offsets with their byte counts, or
    // sub-IFD lists (whose elements point back to the IFD). However many
    // entries claim lists, the walk reads about as much as the file holds.
    constexpr Cardinal Entries = 64, Elements = 1 << 19;
    // The list follows the 65 entries and the next-IFD offset: 8 + 2 + 12 × 65 + 4 = 794. The file
    // is 794 + 4 × 2^19 bytes, about 2 MiB.
    constexpr Cardinal ListAt = 8 + 2 + 12 * (Entries + 1) + 4;
    auto Claiming = [](Cardinal Tag) {
        TBytes T;
        T.Text("II").U16(42).U32(8).U16(Entries + 1);
        for (Cardinal I = 0; I < Entries; ++I)
            T.Entry(Tag, 4, Elements, ListAt);
        // The last entry takes byte counts from the same list. In the offset-list case every strip
        // is then at 8 with 8 bytes, and the list itself is the file's last piece, so the carve
        // ends at the file's last byte.
        T.Entry(279, 4, Elements, ListAt).U32(0);
        // Every element is 8: an offset back into the header for strips, or the first IFD again
        // for sub-IFD lists.
        for (Cardinal I = 0; I < Elements; ++I)
            T.U32(8);
        return T.B;
    };
    const struct {
        const char* Name;
        std::vector<Byte> Bytes;
        bool Carved;
    } Cases[] = {
        { "offset lists", Claiming(273), true },
        { "sub-IFD lists", Claiming(330), false }, // more elements than one file may have
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOwnedPtr<TCountingStream> Stream(New<TCountingStream>(C.Bytes));
        TOwnedPtr<TXSearch> Search(New<TXSearch>(nullptr));
        Search->Stream = Stream.get();
        TOwnedPtr<TXDRScanFormat> F(NewScanFormat(TXDRScanFormatTIF::StaticClass()));
        const Int64 End = F->FindEnd(Search.get(), 0);
        EXPECT_EQ(End, C.Carved ? Int64(C.Bytes.size()) - 1 : -1);
        // Reading each of the 64 lists of 2 MiB would come to about 128 MiB. The bound of three
        // times the file's size allows only a few passes over it.
        EXPECT_LE(Stream->BytesRead, 3 * Int64(C.Bytes.size()));
        Search->Stream = nullptr;
    }
}

TEST(Carving, DeeplyNestedSubIfdsNeedNoStack)
{
    // 4,000 IFDs, each the only sub-IFD of the one before, walked on a
    // thread with a small stack.
    constexpr Cardinal Levels = 4000, IfdSize = 2 + 12 + 4;
    TBytes T;
    T.Text("II").U16(42).U32(8);
    for (Cardinal K = 0; K < Levels; ++K) {
        // IFD K lies at 8 + 18K and points at the next one. The last, K = 3999, points at itself,
        // so the chain also ends in a loop the walk must stop at.
        const Cardinal Sub = 8 + IfdSize * std::min(K + 1, Levels - 1);
        T.U16(1).Entry(330, 4, 1, Sub).U32(0);
    }
    struct TRun {
        const std::vector<Byte>* Bytes;
        Int64 End = 0;
    } Run { &T.B };
    pthread_attr_t Attr;
    pthread_attr_init(&Attr);
    // 256 KiB for 4,000 levels leaves about 65 bytes of stack per level.
    pthread_attr_setstacksize(&Attr, 256 * 1024);
    pthread_t Thread;
    ASSERT_EQ(pthread_create(
                  &Thread, &Attr,
                  [](void* P) -> void* {
                      auto* R = static_cast<TRun*>(P);
                      // Carve runs on the new thread; its result is read only after pthread_join,
                      // which orders the write before the read.
                      R->End = Carve(TXDRScanFormatTIF::StaticClass(), *R->Bytes);
                      return nullptr;
                  },
                  &Run),
        0);
    pthread_join(Thread, nullptr);
    pthread_attr_destroy(&Attr);
    // The file is 8 + 18 × 4000 = 72008 bytes, and the last IFD ends at its last byte, 72007.
    EXPECT_EQ(Run.End, Int64(T.B.size()) - 1);
}

TEST(Carving, ContainerSizes)
{
    // A RIFF header whose size field counts the bytes after the first 8, padded with zeros to
    // Total. Riff(100, "AVI ", 200) ends at 8 + 100 - 1 = 107, and a size of 0xFFFFFFFF is cut at
    // the stream's end, 199.
    auto Riff = [](Cardinal Size, const char* Kind, size_t Total) {
        TBytes T;
        T.Text("RIFF").U32(Size).Text(Kind).Pad(Total);
        return T.B;
    };
    // Atom writes sizes big-endian and leaves T big-endian for everything written after it.
    auto Atom = [](TBytes& T, Cardinal Size, const char* Type) -> TBytes& {
        T.Little = false;
        return T.U32(Size).Text(Type);
    };
    TBytes Mp4;
    // Mp4 lays out ftyp over 0–23, moov over 24–39, mdat over 40–59 and an unknown junk atom at
    // 60, so the walk stops before junk and ends at 59.
    Atom(Mp4, 24, "ftyp").Text("isommp41isom").Pad(24);
    Atom(Mp4, 16, "moov").Pad(40);
    Atom(Mp4, 20, "mdat").Pad(60);
    Atom(Mp4, 8, "junk").Pad(100);
    TBytes Mov = Mp4;
    // Writing qt brands over the 12 brand bytes after the ftyp type turns the same layout into a
    // .mov.
    std::copy_n("qt  qt  qt  ", 12, Mov.B.begin() + 8);
    TBytes Zero;
    Atom(Zero, 24, "ftyp").Text("qt  qt  qt  ").Pad(24);
    // A 0-sized mdat follows the 24-byte ftyp; the expected end, 23, leaves that atom out.
    Atom(Zero, 0, "mdat").Pad(200);
    TBytes Past;
    Atom(Past, 24, "ftyp").Text("qt  qt  qt  ").Pad(24);
    // 0x7FFFFFFF bytes of mdat from 24 run past the 100-byte stream, so the end is cut to 99.
    Atom(Past, 0x7FFFFFFF, "mdat").Pad(100);
    TBytes Backwards;
    Atom(Backwards, 24, "ftyp").Text("qt  qt  qt  ").Pad(24);
    // Size 1 means a 64-bit size follows the type. 0xFFFFFFFFFFFFFF00 has its top bit set, so the
    // file ends before this atom, at 23.
    Atom(Backwards, 1, "mdat").U32(0xFFFFFFFF).U32(0xFFFFFF00).Pad(100);
    // An ftyp of the given size with brands, a "wide" atom when asked, and
    // 40 bytes of mdat before an atom no file is walked over.
    auto Movie = [&Atom](Cardinal FtypSize, bool Wide) {
        TBytes T;
        // Pad grows the ftyp to its stated size after the four-byte major brand. At 12 bytes
        // nothing follows that brand, and the carver rejects it.
        Atom(T, FtypSize, "ftyp").Text("qt  ").Pad(FtypSize);
        if (Wide)
            Atom(T, 8, "wide");
        // mdat's 40 bytes are its 8-byte header plus 32 bytes of data, so a 24-byte ftyp followed
        // by wide ends at 24 + 8 + 40 - 1 = 71.
        Atom(T, 40, "mdat").Pad(T.B.size() + 32);
        return Atom(T, 8, "junk").B;
    };
    // A 24-byte ftyp of the given 12 bytes of brands, then moov and mdat.
    auto Brand = [&Atom](const std::string& Brands) {
        TBytes T;
        Atom(T, 24, "ftyp");
        // The 12 brand bytes are copied raw, so a string holding NUL bytes can place a zero minor
        // version before a compatible brand.
        T.B.insert(T.B.end(), Brands.begin(), Brands.end());
        Atom(T.Pad(24), 16, "moov").Pad(40);
        return Atom(T, 20, "mdat").Pad(60).B;
    };
    // Atoms without ftyp: 8-byte ones, the last 40 bytes, then junk.
    auto Leading = [&Atom](std::initializer_list<const char*> Types) {
        TBytes T;
        size_t Left = Types.size();
        for (const char* Type : Types) {
            const bool Last = --Left == 0;
            // Every atom but the last is a bare 8-byte header; the last gets 32 bytes of data to
            // make 40. So wide then mdat ends at 8 + 40 - 1 = 47.
            Atom(T, Last ? 40 : 8, Type).Pad(T.B.size() + (Last ? 32 : 0));
        }
        return Atom(T, 8, "junk").B;
    };
    // ftyp and moov (40 bytes), then an atom whose size is below a header's
    // length: the file ends before it.
    auto Tiny = [&Atom](Cardinal Size, std::vector<Byte> After) {
        TBytes T;
        Atom(T, 24, "ftyp").Text("qt  qt  qt  ").Pad(24);
        Atom(T, 16, "moov").Pad(40);
        // Only the mdat's 32-bit size field is written here; what follows comes from After, such
        // as a 64-bit size.
        Atom(T, Size, "mdat");
        T.B.insert(T.B.end(), After.begin(), After.end());
        return T.B;
    };
    const std::vector<Byte> Filler(32, 0x55);
    TBytes Mrw;
    Mrw.Little = false;
    // Big-endian: a zero byte and MRM, then 100 as the header data's length. Next come height 10
    // and width 20 at 24 and 26, then 12 at 32, and zeros up to 500 bytes.
    Mrw.U8(0).Text("MRM").U32(100).Pad(24).U16(10).U16(20).Pad(32).U8(12).Pad(500);
    TBytes MrwCut = Mrw;
    // Cut to 150 bytes, fewer than the 408 that 8 + 100 + 300 need, so the carve ends at the
    // stream's last byte, 149.
    MrwCut.B.resize(150);

    const struct {
        const char* Name;
        TClass Class;
        std::vector<Byte> Bytes;
        // In the Tiny cases, ftyp over 0–23 and moov over 24–39 end the file at 39 when the 64-bit
        // size after the mdat header is 7 or 1, or is cut short. A 64-bit size of 24 covers the
        // 16-byte header and 8 more bytes before junk, so the end is 63.
        Int64 End;
        const char16_t* Ext;
    } Cases[] = {
        { "avi", TXDRScanFormatAVI::StaticClass(), Riff(100, "AVI ", 200), 107, u".avi" },
        { "avi of size 0", TXDRScanFormatAVI::StaticClass(), Riff(0, "AVI ", 200), -1, nullptr },
        { "riff that is no avi", TXDRScanFormatAVI::StaticClass(), Riff(100, "WAVE", 200), -1, nullptr },
        { "avi cut by the end", TXDRScanFormatAVI::StaticClass(), Riff(0xFFFFFFFF, "AVI ", 200), 199, u".avi" },
        { "mp4 ends before an unknown atom", TXDRScanFormatMOV::StaticClass(), Mp4.B, 59, u".mp4" },
        { "mov brands", TXDRScanFormatMOV::StaticClass(), Mov.B, 59, u".mov" },
        { "atom of size 0 ends the file", TXDRScanFormatMOV::StaticClass(), Zero.B, 23, u".mov" },
        { "atom past the end is cut there", TXDRScanFormatMOV::StaticClass(), Past.B, 99, u".mov" },
        { "64-bit size with the top bit set", TXDRScanFormatMOV::StaticClass(), Backwards.B, 23, u".mov" },
        { "24-byte ftyp, wide, mdat", TXDRScanFormatMOV::StaticClass(), Movie(24, true), 24 + 8 + 40 - 1, u".mov" },
        { "28-byte ftyp, wide, mdat", TXDRScanFormatMOV::StaticClass(), Movie(28, true), 28 + 8 + 40 - 1, u".mov" },
        { "32-byte ftyp, wide, mdat", TXDRScanFormatMOV::StaticClass(), Movie(32, true), 32 + 8 + 40 - 1, u".mov" },
        { "32-byte ftyp, mdat", TXDRScanFormatMOV::StaticClass(), Movie(32, false), 32 + 40 - 1, u".mov" },
        { "20-byte ftyp (ffmpeg's mov)", TXDRScanFormatMOV::StaticClass(), Movie(20, true), 20 + 8 + 40 - 1, u".mov" },
        { "16-byte ftyp", TXDRScanFormatMOV::StaticClass(), Movie(16, false), 16 + 40 - 1, u".mov" },
        { "12-byte ftyp holds no brand list", TXDRScanFormatMOV::StaticClass(), Movie(12, true), -1, nullptr },
        { "ftyp of an unknown brand", TXDRScanFormatMOV::StaticClass(), Brand("abcdabcdabcd"), -1, nullptr },
        { "known compatible brand", TXDRScanFormatMOV::StaticClass(), Brand(std::string("abcd\0\0\0\0isom", 12)), 59,
            u".mov" },
        { "leading wide, then mdat", TXDRScanFormatMOV::StaticClass(), Leading({ "wide", "mdat" }), 8 + 40 - 1,
            u".mov" },
        { "leading free, moov, skip, mdat", TXDRScanFormatMOV::StaticClass(),
            Leading({ "free", "moov", "skip", "mdat" }), 8 + 8 + 8 + 40 - 1, u".mov" },
        { "a movie's header alone is its tail", TXDRScanFormatMOV::StaticClass(), Leading({ "moov", "free" }), -1,
            nullptr },
        { "leading mdat", TXDRScanFormatMOV::StaticClass(), Leading({ "mdat" }), 40 - 1, u".mov" },
        { "padding atoms only", TXDRScanFormatMOV::StaticClass(), Leading({ "free", "wide", "skip" }), -1, nullptr },
        { "64-bit size 7 ends the file", TXDRScanFormatMOV::StaticClass(),
            Tiny(1, { 0, 0, 0, 0, 0, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8 }), 39, u".mov" },
        { "64-bit size 1 ends the file", TXDRScanFormatMOV::StaticClass(),
            Tiny(1, { 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8 }), 39, u".mov" },
        { "64-bit size cut by the end", TXDRScanFormatMOV::StaticClass(), Tiny(1, { 0, 0, 0 }), 39, u".mov" },
        { "64-bit size 24 is walked", TXDRScanFormatMOV::StaticClass(),
            Tiny(1, { 0, 0, 0, 0, 0, 0, 0, 24, 1, 2, 3, 4, 5, 6, 7, 8, 'j', 'u', 'n', 'k' }), 40 + 24 - 1, u".mov" },
        // 8-byte header block + 100 bytes of header data + (10 x 20 / 2) x 3.
        { "mrw of 12-bit samples", TXDRScanFormatMRW::StaticClass(), Mrw.B, 8 + 100 + 300 - 1, u".mrw" },
        { "mrw cut by the end", TXDRScanFormatMRW::StaticClass(), MrwCut.B, 149, u".mrw" },
        { "mrw header truncated", TXDRScanFormatMRW::StaticClass(),
            std::vector<Byte>(Mrw.B.begin(), Mrw.B.begin() + 20), -1, nullptr },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        String Ext;
        EXPECT_EQ(Carve(C.Class, C.Bytes, &Ext), C.End);
        // Rejected cases have no extension to check.
        if (C.Ext)
            EXPECT_EQ(Ext, C.Ext);
    }
    // 32-bit sizes 2 to 7 are smaller than the 8-byte header, so the file ends before that atom,
    // at 39, whatever filler follows.
    for (Cardinal Size = 2; Size < 8; ++Size)
        EXPECT_EQ(Carve(TXDRScanFormatMOV::StaticClass(), Tiny(Size, Filler)), 39) << "atom size " << Size;
    // The picture block gives the sensor's height, then its width.
    TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(Mrw.B));
    TOwnedPtr<TXSearch> Search(New<TXSearch>(nullptr));
    Search->Stream = Stream.get();
    TOwnedPtr<TXDRScanFormat> F(NewScanFormat(TXDRScanFormatMRW::StaticClass()));
    ASSERT_GE(F->FindEnd(Search.get(), 0), 0);
    // The block stores 10 then 20 at 24 and 26, so Width is the second value and Height the first.
    EXPECT_EQ(F->Width, 20);
    EXPECT_EQ(F->Height, 10);
}

TEST(Carving, JpegSegmentWalk)
{
    // A minimal JPEG: the start of image, then a first segment with the given marker, holding
    // either JFIF or a whole 12-byte JPEG. After that come a scan header, nine bytes of scan data
    // and FF, an optional D9, and always 20 zeros.
    auto Jpeg = [](Byte First, bool Thumbnail, bool Eoi) {
        TBytes T;
        T.Little = false;
        T.U8(0xFF).U8(0xD8).U8(0xFF).U8(First).U16(Thumbnail ? 14 : 6);
        if (Thumbnail)
            T.U8(0xFF).U8(0xD8).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8).U8(0xFF).U8(0xD9);
        else
            T.Text("JFIF");
        // The scan header's length 4 covers the length itself and two zero bytes. The trailing FF
        // is followed by D9 only when Eoi is set, so without it no end of image exists.
        T.U8(0xFF).U8(0xDA).U16(4).U16(0).Text("scan data").U8(0xFF);
        if (Eoi)
            T.U8(0xD9);
        return T.Pad(T.B.size() + 20).B;
    };
    const auto WithThumb = Jpeg(0xE1, true, true);
    // Index 10 is the FF of the scan header's marker and 11 is its DA, right after the 2-byte
    // start and the 8-byte first segment.
    auto Patched = [](std::vector<Byte> Bytes, size_t At, Byte Value) {
        Bytes[At] = Value;
        return Bytes;
    };
    const struct {
        const char* Name;
        std::vector<Byte> Bytes;
        // Plain ends at the D9 after 2 bytes of start, 8 of first segment, 6 of scan header, 9 of
        // data and the FF: index 26. A segment of length 14 adds 8, giving 34.
        Int64 End;
    } Cases[] = {
        { "plain", Jpeg(0xE0, false, true), 2 + 8 + 6 + 9 + 1 },
        { "thumbnail inside does not end it", WithThumb, 2 + 16 + 6 + 9 + 1 },
        // A JPEG may open with a table, a frame header, a restart interval
        // or a comment; nothing else.
        { "first segment DQT", Jpeg(0xDB, false, true), 2 + 8 + 6 + 9 + 1 },
        { "first segment DHT", Jpeg(0xC4, false, true), 2 + 8 + 6 + 9 + 1 },
        { "first segment SOF2", Jpeg(0xC2, false, true), 2 + 8 + 6 + 9 + 1 },
        { "first segment DRI", Jpeg(0xDD, false, true), 2 + 8 + 6 + 9 + 1 },
        { "first segment COM", Jpeg(0xFE, false, true), 2 + 8 + 6 + 9 + 1 },
        { "first segment reserved C8", Jpeg(0xC8, false, true), -1 },
        { "first segment start of scan", Jpeg(0xDA, false, true), -1 },
        { "first segment end of image", Jpeg(0xD9, false, true), -1 },
        { "first segment restart marker", Jpeg(0xD0, false, true), -1 },
        { "first segment 01", Jpeg(0x01, false, true), -1 },
        { "no end of image", Jpeg(0xE0, false, false), -1 },
        { "a segment header without FF is no marker", Patched(Jpeg(0xE0, false, true), 10, 0x00), -1 },
        { "FF 00 is no marker", Patched(Jpeg(0xE0, false, true), 11, 0x00), -1 },
        { "truncated in the header", std::vector<Byte>(WithThumb.begin(), WithThumb.begin() + 12), -1 },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The thumbnail's own FF D9 lies inside the first segment's length. The walk must step
        // over it and end at the D9 after the scan data.
        EXPECT_EQ(Carve(TXDRScanFormatJPG::StaticClass(), C.Bytes), C.End);
    }
}

namespace {

// The JPEG with the segment of Marker (the first one) moved right after
// the start of image: tables, frame and restart interval may come in any
// order before the scan, so the picture stays the same.
std::vector<Byte> SegmentFirst(const std::vector<Byte>& Jpeg, Byte Marker)
{
    std::vector<std::vector<Byte>> Segments;
    // Moved stays SIZE_MAX until the first segment with Marker is met, so any later segment with
    // the same marker keeps its place.
    size_t At = 2, Moved = SIZE_MAX;
    // Each segment is read as FF, its marker and a two-byte big-endian length that counts itself.
    // The walk stops at the scan header, which is copied unchanged along with everything after it.
    while (At + 4 <= Jpeg.size() && Jpeg[At + 1] != 0xDA) {
        const size_t Length = size_t(Jpeg[At + 2]) << 8 | Jpeg[At + 3];
        if (Jpeg[At + 1] == Marker && Moved == SIZE_MAX)
            Moved = Segments.size();
        // A segment's bytes are its 2 marker bytes plus Length; a length of 67, for example, takes
        // 69 bytes.
        Segments.emplace_back(Jpeg.begin() + std::ptrdiff_t(At), Jpeg.begin() + std::ptrdiff_t(At + 2 + Length));
        At += 2 + Length;
    }
    // Without such a segment the result is empty, which the size assertion in the test then
    // catches.
    if (Moved == SIZE_MAX)
        return {};
    std::vector<Byte> Out(Jpeg.begin(), Jpeg.begin() + 2);
    Out.insert(Out.end(), Segments[Moved].begin(), Segments[Moved].end());
    for (size_t I = 0; I < Segments.size(); ++I)
        if (I != Moved)
            Out.insert(Out.end(), Segments[I].begin(), Segments[I].end());
    Out.insert(Out.end(), Jpeg.begin() + std::ptrdiff_t(At), Jpeg.end());
    return Out;
}

} // namespace

// Photos whose metadata an editor, a messenger or a privacy tool stripped
// open with a table, a frame header, a restart interval or a comment: made
// by the real tools, each is found whole; random bytes behind such an
// opening and headers cut short are still no JPEG.
TEST(Carving, JpegsOpeningWithAnySegmentAreFoundWhole)
{
    // All five tools are needed; the test is skipped at the first one missing.
    for (const char* Tool : { "convert", "exiftool", "jpegtran", "wrjpgcom", "djpeg" })
        if (!HaveTool(Tool))
            GTEST_SKIP() << Tool << " missing";
    TTempFolder Dir;
    // The chain makes app0.jpg and strips its metadata into dqt.jpg. It then adds a make to a copy
    // in app1.jpg, restart intervals into dri.jpg and a comment into com.jpg. The bytes of dqt.jpg
    // are returned.
    const auto Base = Make(Dir,
        { { "convert", "-size", "200x150", "plasma:fractal", "-seed", "5", "-quality", "80", "app0.jpg" },
            { "exiftool", "-q", "-all=", "-o", "dqt.jpg", "app0.jpg" }, { "cp", "dqt.jpg", "app1.jpg" },
            { "exiftool", "-q", "-overwrite_original", "-Make=Test", "app1.jpg" },
            { "jpegtran", "-restart", "1", "-copy", "none", "-outfile", "dri.jpg", "dqt.jpg" },
            { "exiftool", "-q", "-overwrite_original", "-all=", "dri.jpg" },
            { "sh", "-c", "wrjpgcom -comment 'stripped by a messenger' dqt.jpg >com.jpg" } },
        "dqt.jpg");
    ASSERT_FALSE(Base.empty());
    const struct {
        const char* Name;
        std::vector<Byte> Bytes;
    } Made[] = {
        { "APP0", ReadFileBytes(Dir / "app0.jpg") },
        { "APP1", ReadFileBytes(Dir / "app1.jpg") },
        { "DQT", Base },
        { "DHT", SegmentFirst(Base, 0xC4) },
        { "SOF0", SegmentFirst(Base, 0xC0) },
        { "DRI", SegmentFirst(ReadFileBytes(Dir / "dri.jpg"), 0xDD) },
        { "COM", SegmentFirst(ReadFileBytes(Dir / "com.jpg"), 0xFE) },
    };
    // The marker each made file must open with, in the order of Made, checked against the byte
    // after the first marker's FF.
    const Byte FirstMarker[] = { 0xE0, 0xE1, 0xDB, 0xC4, 0xC0, 0xDD, 0xFE };
    TSectorImage Image;
    std::vector<Int64> Starts;
    // The pixels of dqt.jpg from the reference decoder, the picture every reordered file must
    // still decode to.
    const std::string Pixels = Testing::RunTool({ "djpeg", "-pnm", (Dir / "dqt.jpg").string() }).Output;
    for (size_t K = 0; K < std::size(Made); ++K) {
        SCOPED_TRACE(Made[K].Name);
        ASSERT_GT(Made[K].Bytes.size(), 4u);
        ASSERT_EQ(Made[K].Bytes[3], FirstMarker[K]);
        // Still the same picture to the reference decoder.
        const fs::path File = Dir / (std::string("made-") + Made[K].Name + ".jpg");
        std::ofstream(File, std::ios::binary)
            .write(reinterpret_cast<const char*>(Made[K].Bytes.data()), std::streamsize(Made[K].Bytes.size()));
        EXPECT_EQ(Testing::RunTool({ "djpeg", "-pnm", File.string() }).Output, Pixels);
        // One to three filler sectors come before each file.
        Image.Filler(1 + Int64(K % 3));
        Starts.push_back(Image.Put(Made[K].Bytes));
    }
    // Random bytes behind each accepted opening, a sector each.
    std::mt19937 Random(63);
    // No file may start at or after this offset, as the last check tests.
    const Int64 NoiseAt = Int64(Image.Bytes.size());
    for (int I = 0; I < 600; ++I) {
        std::vector<Byte> Noise(512);
        for (Byte& B : Noise)
            B = Byte(Random());
        // Each noise sector opens with FF D8 FF and the seven accepted markers in turn, about 86
        // sectors each, with random bytes behind.
        Noise[0] = 0xFF, Noise[1] = 0xD8, Noise[2] = 0xFF, Noise[3] = FirstMarker[I % std::size(FirstMarker)];
        Image.Put(Noise);
    }
    // Each file cut inside its headers: in the middle, and right before
    // the scan header.
    for (const auto& M : Made) {
        const Byte Sos[] = { 0xFF, 0xDA };
        const auto ScanHeader = std::search(M.Bytes.begin(), M.Bytes.end(), std::begin(Sos), std::end(Sos));
        ASSERT_NE(ScanHeader, M.Bytes.end());
        // Two cuts per file, halfway to the scan header and exactly at it, so neither holds a scan
        // or an end of image.
        for (const auto End : { M.Bytes.begin() + (ScanHeader - M.Bytes.begin()) / 2, ScanHeader }) {
            const std::vector<Byte> Cut(M.Bytes.begin(), End);
            // The carver alone must reject each cut before the cut is placed in the image for the
            // scan.
            EXPECT_EQ(Carve(TXDRScanFormatJPG::StaticClass(), Cut), -1) << M.Name;
            Image.Filler(1);
            Image.Put(Cut);
        }
    }
    Image.Filler(2);

    TScanResult R;
    Scan(Image.Bytes, R);
    for (size_t K = 0; K < std::size(Made); ++K) {
        SCOPED_TRACE(Made[K].Name);
        TXDRFileItem* F = R.At(Starts[K], u".jpg");
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(Carved(Image.Bytes, F), Made[K].Bytes);
        // Every file keeps the size 200 x 150 from its frame header, whichever segment opens it.
        EXPECT_EQ(F->ImageSize, (TXSize { 200, 150 }));
    }
    // Nothing else: no noise sector and no cut file is a JPEG.
    EXPECT_EQ(R.Files->Count(), Integer(std::size(Made)));
    // Every file found starts before the noise, so none came from a noise sector or a cut file.
    for (Integer I = 0; I < R.Files->Count(); ++I)
        EXPECT_LT(R.Files->Items(I)->Blocks()->Items(0).Start, NoiseAt);
}

TEST(Carving, SignatureTables)
{
    EXPECT_EQ(FormatOfSignature(1), 1);
    EXPECT_EQ(FormatOfSignature(3), 5);
    EXPECT_EQ(FormatOfSignature(9), 15);
    TXByteArrays Patterns;
    TXDRSignatureMap Map;
    TXByteArrays Masks;
    // Each set bit selects one format's signature. Bits 0 and 14 give two patterns, the second
    // being RIFF, each with an empty mask, and a map that is -1 except at entries 0 and 6.
    BuildSignatures(Patterns, Masks, Map, (1u << 0) | (1u << 14));
    ASSERT_EQ(Patterns.size(), 2u);
    EXPECT_EQ(Patterns[1], (TXByteArray { 'R', 'I', 'F', 'F' }));
    EXPECT_EQ(Masks, TXByteArrays(2));
    TXDRSignatureMap Expected;
    Expected.fill(-1);
    Expected[0] = 0;
    Expected[6] = 1;
    EXPECT_EQ(Map, Expected);
    EXPECT_EQ(FormatClassOf(0x80 | 16), TXDRScanFormatMP4::StaticClass());
    EXPECT_EQ(FormatClassOf(40), TXDRScanFormatJPG::StaticClass());
    // An uppercase extension still finds its class; one with no carver gives nullptr.
    EXPECT_EQ(FormatClassOfExtension(u".ARW"), TXDRScanFormatARW::StaticClass());
    EXPECT_EQ(FormatClassOfExtension(u".gif"), nullptr);
    EXPECT_EQ(ExtensionCategory(u".MOV"), 2);
    EXPECT_EQ(ExtensionCategory(u".wav"), 3);
    EXPECT_EQ(ExtensionCategory(u".txt"), 0);
}

TEST(Carving, ScanFollowsRangesAndResumes)
{
    // A 100,000-byte AVI at sector 0 and a JPEG-like header in the second
    // range: the AVI is one block, the scan goes on inside it, and the hit in
    // the second range keeps its volume offset.
    TBytes Avi;
    // A RIFF size of 100000 plus the 8-byte header makes the AVI 100008 bytes, inside the first
    // range of 102400. Zeros follow up to 120000 and 0x01 bytes up to 300000.
    Avi.Text("RIFF").U32(100000).Text("AVI ").Pad(120000);
    std::vector<Byte> Volume = Avi.B;
    Volume.resize(300000, 0x01);
    TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(Volume));
    TOwnedPtr<TXBlocks> Blocks(New<TXBlocks>());
    Blocks->Add(0, 102400);
    // The second range starts at 200704, past the gap after 102400, so any hit in it is measured
    // from the volume's start.
    Blocks->Add(200704, 4096);
    TScanResult R;
    TOwnedPtr<TXWorker> Worker(New<TXWorker>(IPtr<IInterface>()));
    Worker->Subscribe(TXDRFoundFileAspect::StaticClass(), TXNotificationHandler::Of<&TScanResult::Seen>(&R));
    TOwnedPtr<TXSearch> Search(New<TXSearch>(nullptr));
    Search->Worker = IPtr<IXWorker>(Worker.get());
    ScanBlocks(Search.get(), Stream.get(), Blocks.get(), R.Files.get());
    Search->Worker = nullptr;
    Worker->UnsubscribeMethod(TXNotificationHandler::Of<&TScanResult::Seen>(&R));
    ASSERT_EQ(R.Files->Count(), 1);
    TXDRFileItem* F = R.Files->Items(0);
    EXPECT_EQ(F->Extension, u".avi");
    ASSERT_EQ(F->Blocks()->Count(), 1);
    // The block is exactly the RIFF size plus its header, although the range runs 2392 bytes
    // further.
    EXPECT_EQ(F->Blocks()->Items(0), (TXBlock { 0, 100008 }));
    EXPECT_TRUE(HasStatus(F->Status, drThnValidated));
    // The scan leaves no stream set in the search when it returns.
    EXPECT_EQ(Search->Stream, nullptr);
}

namespace {

// Cancels the worker once a read reaches Limit.
class TCancellingStream : public TBytesStream {
    X_CLASS(TCancellingStream, TBytesStream)
public:
    // Must be set before any read, since Read calls it.
    TXWorker* Worker = nullptr;
    Int64 Limit = 0;
    Int64 Read(void* Buffer, Int64 Count) override
    {
        // The check comes before the read, so the read that passes Limit still returns its bytes
        // after the worker is cancelled. GetTerminated keeps Cancel from being called again once
        // the worker has stopped.
        if (Position() + Count > Limit && !Worker->GetTerminated())
            Worker->Cancel();
        return inherited::Read(Buffer, Count);
    }
};
X_REGISTER_CLASS(TCancellingStream)

} // namespace

TEST(Carving, JpegAcrossARangeGapAndCancelledInItsData)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "imagemagick missing";
    TTempFolder Dir;
    const auto Jpeg = Make(Dir,
        { { "convert", "-size", "200x150", "plasma:fractal", "-seed", "3", "-quality", "70", "a.jpg" } }, "a.jpg");
    // More than 4096 bytes, so the rest of the JPEG after its first 2048 runs well past 1000 bytes
    // into the second range.
    ASSERT_GT(Jpeg.size(), 4096u);
    // The JPEG starts at 8192 in the first range, which ends 2048 bytes into
    // it; the rest lies at 65536, where the second range starts.
    std::vector<Byte> Volume(65536 + Jpeg.size() + 4096, 0x01);
    std::copy(Jpeg.begin(), Jpeg.begin() + 2048, Volume.begin() + 8192);
    // Bytes 10240 to 65535 are 0x01 and lie outside both ranges, so the file must be joined across
    // the gap.
    std::copy(Jpeg.begin() + 2048, Jpeg.end(), Volume.begin() + 65536);
    TOwnedPtr<TXBlocks> Blocks(New<TXBlocks>());
    Blocks->Add(0, 8192 + 2048);
    // The second range holds the rest of the JPEG plus 2048 bytes of 0x01 after it.
    Blocks->Add(65536, Int64(Jpeg.size()) + 4096 - 2048);

    for (const bool Cancel : { false, true }) {
        SCOPED_TRACE(Cancel ? "cancelled" : "whole");
        TOwnedPtr<TCancellingStream> Stream(New<TCancellingStream>(Volume));
        TScanResult R;
        TOwnedPtr<TXWorker> Worker(New<TXWorker>(IPtr<IInterface>()));
        Stream->Worker = Worker.get();
        // With cancelling, the first read that reaches 1000 bytes into the second range cancels
        // the worker while the JPEG's data is still being read; with no limit, nothing cancels.
        Stream->Limit = Cancel ? 65536 + 1000 : INT64_MAX;
        Worker->Subscribe(TXDRFoundFileAspect::StaticClass(), TXNotificationHandler::Of<&TScanResult::Seen>(&R));
        TOwnedPtr<TXSearch> Search(New<TXSearch>(nullptr));
        Search->Worker = IPtr<IXWorker>(Worker.get());
        ScanBlocks(Search.get(), Stream.get(), Blocks.get(), R.Files.get());
        Search->Worker = nullptr;
        Worker->UnsubscribeMethod(TXNotificationHandler::Of<&TScanResult::Seen>(&R));
        if (Cancel) {
            // A file cut short by cancelling is not announced.
            EXPECT_EQ(R.Files->Count(), 0);
            continue;
        }
        ASSERT_EQ(R.Files->Count(), 1);
        TXDRFileItem* F = R.Files->Items(0);
        ASSERT_EQ(F->Blocks()->Count(), 2);
        // The first block is the 2048 bytes up to the end of the first range; Carved joins it with
        // the second block.
        EXPECT_EQ(F->Blocks()->Items(0), (TXBlock { 8192, 2048 }));
        EXPECT_EQ(Carved(Volume, F), Jpeg);
    }
}

TEST(Carving, PicturesDecodeAtTheSmallestScaleThatCoversWhatIsDrawn)
{
    const struct {
        Integer W, H;
        TXSize Target;
        // The largest of 1, 2, 4 and 8 whose scaled picture, sides rounded up, still covers the
        // picture fitted into Target. 640 x 480 fits as 72 x 54 and is 80 x 60 at an eighth, so 8.
        // 320 x 240 is 40 x 30 at an eighth, too small, and 80 x 60 at a quarter, so 4.
        Integer Denominator;
    } Cases[] = {
        { 4000, 3000, { 72, 72 }, 8 },
        { 640, 480, { 72, 72 }, 8 }, // 80 x 60 covers 72 x 54
        { 320, 240, { 72, 72 }, 4 },
        { 575, 1, { 72, 72 }, 8 }, // 72 x 1, sides rounded up
        { 100, 75, { 72, 72 }, 1 },
        { 50, 40, { 72, 72 }, 1 }, // enlarged to the box
        { 4000, 3000, { 600, 600 }, 4 }, // 1000 x 750 covers 600 x 450
        { 1600, 1200, { 600, 600 }, 2 },
        { 4800, 3600, { 600, 600 }, 8 },
        { 600, 450, { 600, 600 }, 1 },
        { 0, 0, { 72, 72 }, 1 },
        { 640, 480, { 0, 0 }, 1 },
    };
    // An empty picture or an empty box gives 1, full scale.
    for (const auto& C : Cases)
        EXPECT_EQ(PreviewScale(C.W, C.H, C.Target), C.Denominator)
            << C.W << "x" << C.H << " in " << C.Target.Width << "x" << C.Target.Height;

    // Decoded at a scale, the picture still fills the thumbnail's box and
    // keeps its size from the header.
    for (const auto& [W, H] : { std::pair { 640, 480 }, std::pair { 320, 240 }, std::pair { 100, 75 } }) {
        const std::vector<Byte> Jpeg = EncodeJpeg(W, H);
        TOwnedPtr<TBytesStream> Bytes(New<TBytesStream>(Jpeg));
        TOwnedPtr<TXDRScanFormat> Format(NewScanFormat(TXDRScanFormatJPG::StaticClass()));
        TOwnedPtr<TXImageObject> Image(New<TXImageObject>());
        TXSize Picture;
        // Picture must hold the size from the header even when the decode runs at a reduced scale.
        ASSERT_TRUE(Format->MakeThumbnailFrom(Bytes.get(), Picture, Image.get())) << W;
        EXPECT_EQ(Picture, (TXSize { W, H }));
        TOwnedPtr<TGraphic> Thumb(Image->ToGraphic());
        ASSERT_TRUE(Thumb);
        EXPECT_EQ(Thumb->Width(), 72);
        // All three pictures are 4:3, so a 72-wide thumbnail has 54 rows, whether the decode was
        // at full scale, as for 100 x 75, or at a reduced one.
        EXPECT_EQ(Thumb->Height(), 54);
    }
}
