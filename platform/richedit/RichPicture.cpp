/*
 * Reads a picture's pixel size straight from the header bytes of its PNG, JPEG or DIB data, and
 * decodes the picture into a graphic for drawing. PictureSize picks the header reader by the
 * picture's format. ReadPictureSize stores what it finds after a cap on each side. DecodePicture
 * checks the claimed size against MaxRichPicturePixels before any decoder runs, so a header that
 * claims a huge picture costs nothing to refuse. A DIB first gets a .bmp file header, because the
 * bitmap class loads files; a load that throws an invalid-graphic or stream error gives null.
 */
#include "platform/richedit/RichPicture.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/JpegImage.h"
#include "platform/gdi/PngImage.h"
#include "platform/rtl/Streams.h"
#include <cstring>

namespace {

// Four bytes from At, most significant first; the caller has already checked that At + 4 lies
// within B.
Cardinal BigEndian32(const RawBytes& B, size_t At)
{
    return Cardinal(Byte(B[At])) << 24 | Cardinal(Byte(B[At + 1])) << 16 | Cardinal(Byte(B[At + 2])) << 8 |
        Cardinal(Byte(B[At + 3]));
}

// Four bytes from At, least significant first, as a DIB header stores them.
Cardinal LittleEndian32(const RawBytes& B, size_t At)
{
    return Cardinal(Byte(B[At])) | Cardinal(Byte(B[At + 1])) << 8 | Cardinal(Byte(B[At + 2])) << 16 |
        Cardinal(Byte(B[At + 3])) << 24;
}

Word LittleEndian16(const RawBytes& B, size_t At)
{
    return Word(Byte(B[At]) | Byte(B[At + 1]) << 8);
}

// After the 8-byte signature comes the first chunk's 4-byte length, then its type at offset 12,
// which must be IHDR; the width follows at 16 and the height at 20, so at least 24 bytes are
// needed.
bool PngSize(const RawBytes& B, Int64& W, Int64& H)
{
    if (B.size() < 24 || B.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || B.compare(12, 4, "IHDR") != 0)
        return false;
    W = BigEndian32(B, 16);
    H = BigEndian32(B, 20);
    return true;
}

// Walks the marker segments that follow the start-of-image marker FF D8 until it reaches a
// start-of-frame marker, whose segment holds the height and the width.
bool JpegSize(const RawBytes& B, Int64& W, Int64& H)
{
    if (B.size() < 4 || Byte(B[0]) != 0xFF || Byte(B[1]) != 0xD8)
        return false;
    size_t I = 2;
    // Each marker segment tells its length, so the walk is linear.
    while (I + 4 <= B.size()) {
        if (Byte(B[I]) != 0xFF)
            return false;
        const Byte M = Byte(B[I + 1]);
        // A doubled FF is fill before a marker; stepping on by one byte keeps the next FF at I.
        if (M == 0xFF) {
            ++I;
            continue;
        }
        const size_t Len = size_t(Byte(B[I + 2])) << 8 | Byte(B[I + 3]);
        // C0 to CF are start-of-frame markers except C4, C8 and CC, which the JPEG standard gives
        // to other segments that hold no size.
        const bool Frame = M >= 0xC0 && M <= 0xCF && M != 0xC4 && M != 0xC8 && M != 0xCC;
        if (Frame) {
            // The frame header holds its length, then the precision at I + 4, then the height and
            // the width, each big-endian; reaching the width's low byte at I + 8 needs 9 bytes
            // from I.
            if (I + 9 > B.size())
                return false;
            H = Int64(Byte(B[I + 5])) << 8 | Byte(B[I + 6]);
            W = Int64(Byte(B[I + 7])) << 8 | Byte(B[I + 8]);
            return true;
        }
        // A segment's length counts its own two bytes, so a value below 2 cannot come from a real
        // segment.
        if (Len < 2)
            return false;
        I += 2 + Len;
    }
    return false;
}

// The header begins with its own size. A size of 12 is the old core header, with 16-bit width and
// height at offsets 4 and 6; 40 or more means signed 32-bit width and height at offsets 4 and 8.
bool DibSize(const RawBytes& B, Int64& W, Int64& H)
{
    if (B.size() < 12)
        return false;
    const Cardinal Header = LittleEndian32(B, 0);
    if (Header == 12) {
        W = LittleEndian16(B, 4);
        H = LittleEndian16(B, 6);
        return true;
    }
    if (Header < 40 || B.size() < 16)
        return false;
    W = Integer(LittleEndian32(B, 4));
    H = Integer(LittleEndian32(B, 8));
    // A negative height marks rows stored top-down; the size is its magnitude.
    if (H < 0)
        H = -H;
    return W >= 0;
}

bool PictureSize(const TRichPicture& Picture, Int64& W, Int64& H)
{
    switch (Picture.Format) {
    case rpfPng: return PngSize(Picture.Data, W, H);
    case rpfJpeg: return JpegSize(Picture.Data, W, H);
    case rpfDib: return DibSize(Picture.Data, W, H);
    default: return false;
    }
}

// A device-independent bitmap with the file header a .bmp file has.
RawBytes DibAsFile(const RawBytes& Dib)
{
    // The pixels start after the 14-byte file header, the info header and the colour table. For an
    // 8-bit DIB with a 40-byte header and no used-colour count, that is 14 + 40 + 256 * 4 = 1078.
    const Cardinal Header = LittleEndian32(Dib, 0);
    Cardinal Colors = 0;
    if (Header >= 40) {
        const Word Bits = LittleEndian16(Dib, 14);
        const Cardinal Used = Dib.size() >= 36 ? LittleEndian32(Dib, 32) : 0;
        // A nonzero used-colour count wins; otherwise depths up to 8 bits have 1 << Bits entries
        // (16 for 4 bits), and deeper pictures have no table.
        Colors = Used ? Used : Bits <= 8 ? (1u << Bits) : 0;
        if (Header == 40 && Dib.size() >= 20 && LittleEndian32(Dib, 16) == 3)
            Colors += 3; // the three masks of bit fields
        // The count is capped at 256 entries plus the three masks, so a large claimed count cannot
        // inflate the offset.
        Colors = Colors > 256 + 3 ? 256 + 3 : Colors;
    } else {
        const Word Bits = LittleEndian16(Dib, 10);
        Colors = Bits <= 8 ? (1u << Bits) : 0;
    }
    // The core header's table uses 3-byte entries; every later header uses 4-byte entries.
    const Cardinal Entry = Header == 12 ? 3 : 4;
    const Cardinal Offset = 14 + Header + Colors * Entry;
    const Cardinal Size = Cardinal(14 + Dib.size());
    RawBytes File = "BM";
    // "BM" is followed by the file size, a zero for the two reserved words and the pixel offset,
    // each as four little-endian bytes.
    for (Cardinal V : { Size, Cardinal(0), Offset })
        for (int I = 0; I < 4; ++I)
            File.push_back(char(V >> (8 * I)));
    return File + Dib;
}

}

// Width and Height change only when the header can be read and neither side exceeds
// MaxGraphicSide.
bool ReadPictureSize(TRichPicture& Picture)
{
    Int64 W = 0, H = 0;
    if (!PictureSize(Picture, W, H) || W > MaxGraphicSide || H > MaxGraphicSide)
        return false;
    Picture.Width = Integer(W);
    Picture.Height = Integer(H);
    return true;
}

TOwnedPtr<TGraphic> DecodePicture(const TRichPicture& Picture)
{
    Int64 W = 0, H = 0;
    // The header's claim is checked before decoding. 4096 by 4096 is 16 777 216 pixels, exactly
    // the cap, and passes; one more row does not. Each side comes from at most 32 bits, so the
    // product cannot overflow Int64.
    if (!PictureSize(Picture, W, H) || W <= 0 || H <= 0 || W * H > MaxRichPicturePixels)
        return {};
    TOwnedPtr<TGraphic> Graphic;
    RawBytes Bytes;
    switch (Picture.Format) {
    case rpfPng:
        Graphic.reset(New<TPngImage>());
        Bytes = Picture.Data;
        break;
    case rpfJpeg:
        Graphic.reset(New<TJPEGImage>());
        Bytes = Picture.Data;
        break;
    case rpfDib:
        Graphic.reset(New<TBitmap>());
        Bytes = DibAsFile(Picture.Data);
        break;
    default: return {};
    }
    TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::vector<Byte>(Bytes.begin(), Bytes.end())));
    // Only invalid-graphic and stream errors become null; any other exception reaches the caller.
    try {
        Graphic->LoadFromStream(Stream.get());
    } catch (const EInvalidGraphic&) {
        return {};
    } catch (const EStreamError&) {
        return {};
    }
    return Graphic;
}
