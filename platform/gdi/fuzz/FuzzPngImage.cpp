/*
 * Fuzz target for PNG decoding. Each input is copied, FixChecksums rewrites the CRC of each
 * complete chunk, and a fresh TPngImage loads and draws the result through FuzzPicture. FuzzSeeds
 * adds RGB and RGBA files that TPngImage writes from the sample bitmap. It also adds palette,
 * greyscale, 16-bit and interlaced files from the convert tool.
 */
#include "platform/gdi/fuzz/PictureFuzz.h"
#include "platform/gdi/PngImage.h"
#include <zlib.h>

namespace {

// Every whole chunk gets its right checksum, so mutations reach the
// chunk readers instead of stopping at the checksum.
void FixChecksums(std::vector<Byte>& B)
{
    // Chunks follow the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte type,
    // the data and a 4-byte CRC, so it takes 12 bytes besides its data.
    for (size_t At = 8; At + 12 <= B.size();) {
        const size_t Length = size_t(B[At]) << 24 | size_t(B[At + 1]) << 16 | size_t(B[At + 2]) << 8 | B[At + 3];
        // The check is written as size - At - 12, which the loop condition keeps from wrapping, so
        // a huge length cannot overflow At + Length + 12. The first chunk that runs past the end
        // leaves it and every later byte untouched.
        if (Length > B.size() - At - 12)
            return;
        // The CRC covers the type and the data, Length + 4 bytes, and is stored big-endian right
        // after the data.
        const uLong Crc = crc32(0, B.data() + At + 4, uInt(Length + 4));
        for (int I = 0; I < 4; ++I)
            B[At + 8 + Length + size_t(I)] = Byte(Crc >> (24 - 8 * I));
        At += Length + 12;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<Byte> Bytes(Data, Data + Size);
    FixChecksums(Bytes);
    TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::move(Bytes)));
    TOwnedPtr<TPngImage> Picture(MakeOwned<TPngImage>());
    FuzzPicture(Picture.get(), Stream.get());
    return 0;
}

void FuzzSeeds(TFuzzSeeds& Seeds)
{
    for (TPixelFormat Format : { pf24bit, pf32bit }) {
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(SampleBitmap(Format).get());
        TOwnedPtr<TMemoryStream> Out(MakeOwned<TMemoryStream>());
        Png->SaveToStream(Out.get());
        Seeds.Add(Format == pf24bit ? "rgb.png" : "rgba.png", Out.get());
    }
    // The kinds our writer does not make.
    Seeds.AddFromTool("palette.png",
        { "convert", "-size", "6x3", "gradient:red-blue", "-alpha", "set", "-fill", "none", "-draw", "matte 1,1 point",
            "PNG8:{}" });
    Seeds.AddFromTool("grey.png",
        { "convert", "-size", "6x3", "gradient:white-black", "-type", "Grayscale", "PNG:{}" });
    Seeds.AddFromTool("16bit.png", { "convert", "-size", "6x3", "gradient:red-blue", "-depth", "16", "PNG48:{}" });
    Seeds.AddFromTool("interlaced.png",
        { "convert", "-size", "6x3", "gradient:red-blue", "-interlace", "PNG", "PNG24:{}" });
}
