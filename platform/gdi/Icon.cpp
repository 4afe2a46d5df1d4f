/*
 * Reads icon and cursor files (header type 1 or 2) into a directory of entries, picks the entry
 * closest to a wanted size and colour depth, and decodes it from an embedded PNG or a bottom-up
 * DIB into four bytes a pixel plus a one-bit mask. Icon handles are integer keys into a
 * process-wide table of colour and mask bitmaps. CreateIconIndirect adds to that table,
 * GetIconSize and DrawIconEx look entries up under its mutex, and DestroyIcon removes them.
 * DrawIconData chains all of these for one draw, and TIcon keeps the file's raw bytes and decodes
 * them only when it draws.
 */
#include "platform/gdi/Icon.h"
#include "platform/gdi/PngImage.h"
#include "platform/rtl/Streams.h"
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

X_REGISTER_CLASS(TIcon)

namespace {

// Little-endian reads: the directory and the DIB header store integers low byte first.
Cardinal U16(const Byte* P)
{
    return Cardinal(P[0] | (P[1] << 8));
}
Cardinal U32(const Byte* P)
{
    // The top byte is shifted as Cardinal, so a value of 0x80 or more does not shift into the sign
    // bit of int.
    return Cardinal(P[0] | (P[1] << 8) | (P[2] << 16)) | (Cardinal(P[3]) << 24);
}
Integer I32(const Byte* P)
{
    // Reinterprets the bits as signed, because DIB width and height are signed fields: 0xFFFFFFFF
    // reads as -1 and then fails the comparison with the entry.
    return Integer(U32(P));
}

constexpr Byte PngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

// The size in the PNG's header (IHDR, right behind the signature) is the
// entry's: an entry of at most 256 x 256 never decodes a larger picture.
bool PngHeaderFitsEntry(std::span<const Byte> Bytes, const TIconEntry& Entry)
{
    // Bytes 12 to 15 hold the first chunk's type and 16 to 23 its width and height, so a header
    // naming another size refuses the entry before any decoding.
    return Bytes.size() >= 24 && std::memcmp(Bytes.data() + 12, "IHDR", 4) == 0 &&
        PngUInt32(Bytes.data() + 16) == Cardinal(Entry.Width) && PngUInt32(Bytes.data() + 20) == Cardinal(Entry.Height);
}

bool DecodePng(std::span<const Byte> Bytes, const TIconEntry& Entry, TIconImage& Image)
{
    if (!PngHeaderFitsEntry(Bytes, Entry))
        return false;
    // The PNG decoder reads from a stream, so the entry's bytes are copied into one and rewound.
    TOwnedPtr<TMemoryStream> S(MakeOwned<TMemoryStream>());
    S->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    S->SetPosition(0);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    try {
        Png->LoadFromStream(S.get());
    } catch (const EInvalidGraphic&) {
        return false;
    }
    // Checked again after decoding, because the decoded picture is what fills Image.
    if (Png->Width() != Entry.Width || Png->Height() != Entry.Height)
        return false;
    Image.Width = Png->Width();
    Image.Height = Png->Height();
    // Mask is left all zero, so a PNG entry's transparency comes from its alpha alone.
    Image.Pixels.assign(size_t(Image.Width) * Image.Height * 4, 0);
    Image.Mask.assign(size_t(Image.Width) * Image.Height, 0);
    Image.HasAlpha = true;
    for (Integer Y = 0; Y < Image.Height; ++Y) {
        const Byte* Bgr = Png->Scanline(Y);
        const Byte* A = Png->AlphaScanline(Y);
        Byte* D = &Image.Pixels[size_t(Y) * Image.Width * 4];
        for (Integer X = 0; X < Image.Width; ++X, D += 4) {
            D[0] = Bgr[3 * X];
            D[1] = Bgr[3 * X + 1];
            D[2] = Bgr[3 * X + 2];
            // Without an alpha row, every pixel is opaque.
            D[3] = A ? A[X] : 255;
        }
    }
    return true;
}

// The DIB's stored height is twice the entry's: the colour rows come first and then a one-bit AND
// mask covering the same rows.
bool DecodeDib(std::span<const Byte> Bytes, const TIconEntry& Entry, TIconImage& Image)
{
    // 40 bytes is the smallest BITMAPINFOHEADER, and every field read below lies within it.
    if (Bytes.size() < 40)
        return false;
    const Byte* H = Bytes.data();
    const Cardinal HeaderSize = U32(H);
    const Integer W = I32(H + 4), DoubleH = I32(H + 8);
    const Cardinal Planes = U16(H + 12), Bpp = U16(H + 14), Compression = U32(H + 16);
    Cardinal ClrUsed = U32(H + 32);
    // The header must describe the entry: its width, and twice its height
    // (colours and mask).
    if (HeaderSize < 40 || HeaderSize > Bytes.size() || W != Entry.Width || DoubleH != 2 * Int64(Entry.Height) ||
        Planes != 1 || Compression != 0)
        return false;
    // Only the uncompressed depths that the pixel loop handles are accepted.
    if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32)
        return false;
    const Integer Ht = Entry.Height;
    CheckGraphicSize(W, Ht);
    size_t Pos = HeaderSize;
    std::vector<std::array<Byte, 3>> Palette;
    if (Bpp <= 8) {
        // A ClrUsed of 0, or more than the depth can index, means a full table: 8 bits gives 256
        // entries of four bytes (blue, green, red, unused).
        const Cardinal Max = 1u << Bpp;
        if (ClrUsed == 0 || ClrUsed > Max)
            ClrUsed = Max;
        // Compared by subtraction: Pos is at most the buffer size here, so the difference cannot
        // wrap.
        if (Bytes.size() - Pos < size_t(ClrUsed) * 4)
            return false;
        for (Cardinal I = 0; I < ClrUsed; ++I, Pos += 4)
            Palette.push_back({ H[Pos], H[Pos + 1], H[Pos + 2] });
    }
    // Rows are padded to whole 32-bit words. Ten pixels at 24 bits are 240 bits, rounded up to
    // 256, giving 32 bytes; a 16-pixel mask row takes 4 bytes.
    const size_t Stride = ((size_t(W) * Bpp + 31) / 32) * 4;
    const size_t MaskStride = ((size_t(W) + 31) / 32) * 4;
    if (Bytes.size() - Pos < Stride * Ht)
        return false;
    const Byte* Xor = H + Pos;
    Pos += Stride * Ht;
    // A 32-bit image may come without its mask; any other needs it.
    const bool HaveMask = Bytes.size() - Pos >= MaskStride * Ht;
    if (!HaveMask && Bpp != 32)
        return false;
    const Byte* And = HaveMask ? H + Pos : nullptr;

    Image.Width = W;
    Image.Height = Ht;
    Image.Pixels.assign(size_t(W) * Ht * 4, 0);
    Image.Mask.assign(size_t(W) * Ht, 0);
    bool AnyAlpha = false;
    for (Integer Y = 0; Y < Ht; ++Y) {
        // Rows are stored bottom-up.
        const Byte* Row = Xor + Stride * size_t(Ht - 1 - Y);
        const Byte* MaskRow = And ? And + MaskStride * size_t(Ht - 1 - Y) : nullptr;
        Byte* D = &Image.Pixels[size_t(Y) * W * 4];
        for (Integer X = 0; X < W; ++X, D += 4) {
            switch (Bpp) {
            case 1:
            case 4:
            case 8: {
                const size_t Bit = size_t(X) * Bpp;
                // Pixels are packed from the high bits. At 4 bits, X = 3 gives Bit 12, byte 1 and
                // shift 8 - 4 - 4 = 0, which is the low nibble.
                const unsigned Index = (Row[Bit / 8] >> (8 - Bpp - Bit % 8)) & ((1u << Bpp) - 1);
                // An index beyond a short palette leaves the pixel black.
                if (Index < Palette.size())
                    std::memcpy(D, Palette[Index].data(), 3);
                break;
            }
            case 16: {
                const unsigned V = U16(Row + 2 * X);
                // Five bits per channel with blue lowest, scaled to 0..255 and rounded: 31 gives
                // (31 * 255 + 15) / 31 = 255, and 16 gives 4095 / 31 = 132.
                D[0] = Byte(((V & 0x1F) * 255 + 15) / 31);
                D[1] = Byte((((V >> 5) & 0x1F) * 255 + 15) / 31);
                D[2] = Byte((((V >> 10) & 0x1F) * 255 + 15) / 31);
                break;
            }
            case 24: std::memcpy(D, Row + 3 * X, 3); break;
            default:
                // At 32 bits the four bytes are copied as they are, and any non-zero fourth byte
                // marks the image as having alpha.
                std::memcpy(D, Row + 4 * X, 4);
                AnyAlpha |= D[3] != 0;
                break;
            }
            if (MaskRow)
                Image.Mask[size_t(Y) * W + X] = (MaskRow[X / 8] >> (7 - X % 8)) & 1;
        }
    }
    Image.HasAlpha = AnyAlpha;
    // When no alpha byte is set, the fourth byte is cleared everywhere, so a 32-bit image with an
    // all-zero alpha channel is treated like a shallower one and its mask decides transparency.
    if (!AnyAlpha)
        for (size_t I = 0; I < Image.Mask.size(); ++I)
            Image.Pixels[4 * I + 3] = 0;
    return true;
}

// --- handles ----------------------------------------------------------------

struct TIconData {
    TOwnedPtr<TBitmap> Color; // 32-bit
    TOwnedPtr<TBitmap> Mask; // 24-bit: black opaque, white transparent
    bool HasAlpha = false;
};

// Handles are keys into this map; the shared_ptr lets a draw that is under way keep its data even
// if DestroyIcon removes the entry meanwhile.
struct TIconTable {
    std::mutex Lock;
    std::map<uintptr_t, std::shared_ptr<TIconData>> Icons;
    // Apart from the cursor shapes of the window layer.
    uintptr_t Next = uintptr_t(1) << 20;
};

TIconTable& IconTable()
{
    static TIconTable T;
    return T;
}

// Returns its own reference, so the mutex is held only for the look-up and not during drawing.
std::shared_ptr<TIconData> Find(HICON Icon)
{
    TIconTable& T = IconTable();
    std::lock_guard<std::mutex> Guard(T.Lock);
    auto It = T.Icons.find(reinterpret_cast<uintptr_t>(Icon));
    return It == T.Icons.end() ? nullptr : It->second;
}

} // namespace

bool ReadIconFile(std::span<const Byte> Data, TIconFile& File)
{
    File = {};
    // The six-byte header: a reserved zero word, the type (1 for an icon, 2 for a cursor) and the
    // entry count.
    if (Data.size() < 6 || U16(Data.data()) != 0 || (U16(Data.data() + 2) != 1 && U16(Data.data() + 2) != 2))
        return false;
    const Cardinal Count = U16(Data.data() + 4);
    // All 16-byte directory entries must lie within the data before any is read: three entries
    // need 48 bytes after the header.
    if (Count == 0 || Data.size() - 6 < size_t(Count) * 16)
        return false;
    for (Cardinal I = 0; I < Count; ++I) {
        const Byte* E = Data.data() + 6 + 16 * I;
        TIconEntry Entry;
        // A width or height byte of zero stands for 256.
        Entry.Width = E[0] ? E[0] : 256;
        Entry.Height = E[1] ? E[1] : 256;
        Entry.ColorCount = U16(E + 2);
        Entry.BitCount = Word(U16(E + 6));
        Entry.Size = U32(E + 8);
        Entry.Offset = U32(E + 12);
        // Size is compared with what remains after Offset rather than added to it, so a huge
        // Offset plus Size cannot wrap past the check.
        if (Entry.Size == 0 || Entry.Offset > Data.size() || Entry.Size > Data.size() - Entry.Offset)
            return false;
        File.Entries.push_back(Entry);
    }
    // File keeps only a view, so Data must outlive every later ReadIconImage on this File.
    File.Data = Data;
    return true;
}

size_t SelectIconEntry(const TIconFile& File, Integer Width, Integer Height, Integer BitsPerPixel)
{
    // A request of 0 x 0 asks for the system icon size.
    if (Width == 0 && Height == 0)
        Width = Height = SystemIconSize;
    // How many colours the target depth shows: 8 bits gives 256, 16 bits 65536, deeper INT32_MAX;
    // a negative depth counts as 0 and gives 1.
    const Int64 Capacity = BitsPerPixel <= 8 ? (Int64(1) << std::max(BitsPerPixel, 0))
        : BitsPerPixel <= 16                 ? 65536
                                             : INT32_MAX;
    auto Colors = [](const TIconEntry& E) -> Int64 {
        if (E.ColorCount)
            return E.ColorCount;
        return E.BitCount == 32 ? INT32_MAX : 65536;
    };
    // Not farther from the request than the best so far, and when larger
    // than asked, not larger than the best.
    auto NoWorse = [](Int64 Size, Int64 Best, Int64 Want) {
        // With a wanted size of 32 and a best of 24, a size of 40 ties on distance (8) but is
        // larger than both the wanted size and the best, so the smaller entry stays.
        return std::llabs(Size - Want) <= std::llabs(Best - Want) && (Size <= Want || Size <= Best);
    };
    // Entry 0 is the starting choice. A later entry replaces the best when its colours fit the
    // depth, are at least the best's, and both sides are no worse, so later ties win.
    size_t Best = 0;
    for (size_t I = 1; I < File.Entries.size(); ++I) {
        const TIconEntry& E = File.Entries[I];
        const TIconEntry& B = File.Entries[Best];
        if (Colors(E) <= Capacity && Colors(E) >= Colors(B) && NoWorse(E.Width, B.Width, Width) &&
            NoWorse(E.Height, B.Height, Height))
            Best = I;
    }
    return Best;
}

bool ReadIconImage(const TIconFile& File, size_t Entry, TIconImage& Image)
{
    Image = {};
    if (Entry >= File.Entries.size())
        return false;
    const TIconEntry& E = File.Entries[Entry];
    // In range because ReadIconFile bounded every entry by the data.
    const std::span<const Byte> Bytes = File.Data.subspan(E.Offset, E.Size);
    // Entries that begin with the PNG signature are decoded as PNG; all others are decoded as a
    // DIB.
    const bool Ok = Bytes.size() >= 8 && std::memcmp(Bytes.data(), PngSignature, 8) == 0 ? DecodePng(Bytes, E, Image)
                                                                                         : DecodeDib(Bytes, E, Image);
    // A decoder may have partly filled Image before refusing, so it is reset.
    if (!Ok)
        Image = {};
    return Ok;
}

HICON CreateIconIndirect(const ICONINFO* Info)
{
    if (!Info || !Info->hbmColor || !Info->hbmMask || Info->hbmColor->Empty() ||
        Info->hbmColor->Width() != Info->hbmMask->Width() || Info->hbmColor->Height() != Info->hbmMask->Height())
        return nullptr;
    auto Data = std::make_shared<TIconData>();
    Data->Color = MakeOwned<TBitmap>();
    Data->Color->Assign(Info->hbmColor);
    // Colour is made 32-bit and mask 24-bit, matching the four and three bytes per pixel that
    // DrawIconEx reads from them.
    Data->Color->SetPixelFormat(pf32bit);
    Data->Mask = MakeOwned<TBitmap>();
    Data->Mask->Assign(Info->hbmMask);
    Data->Mask->SetPixelFormat(pf24bit);
    // Alpha is used only when the source was 32-bit and some pixel has a non-zero fourth byte;
    // otherwise the mask decides.
    if (Info->hbmColor->PixelFormat() == pf32bit)
        for (Integer Y = 0; Y < Data->Color->Height() && !Data->HasAlpha; ++Y) {
            const Byte* P = Data->Color->ScanLine(Y);
            for (Integer X = 0; X < Data->Color->Width(); ++X)
                if (P[4 * X + 3]) {
                    Data->HasAlpha = true;
                    break;
                }
        }
    TIconTable& T = IconTable();
    std::lock_guard<std::mutex> Guard(T.Lock);
    // Ids only grow, so a destroyed handle's number is not handed out again.
    const uintptr_t Id = T.Next++;
    T.Icons.emplace(Id, std::move(Data));
    return reinterpret_cast<HICON>(Id);
}

bool DestroyIcon(HICON Icon)
{
    TIconTable& T = IconTable();
    std::lock_guard<std::mutex> Guard(T.Lock);
    // True only when the handle was present, so destroying it a second time gives false.
    return T.Icons.erase(reinterpret_cast<uintptr_t>(Icon)) == 1;
}

bool GetIconSize(HICON Icon, Integer& Width, Integer& Height)
{
    const std::shared_ptr<TIconData> Data = Find(Icon);
    if (!Data)
        return false;
    Width = Data->Color->Width();
    Height = Data->Color->Height();
    return true;
}

bool DrawIconEx(TCanvas* Canvas, Integer X, Integer Y, HICON Icon, Integer Width, Integer Height, Cardinal StepIfAniCur,
    void* FlickerFreeBrush, Cardinal Flags)
{
    const std::shared_ptr<TIconData> Data = Find(Icon);
    // Without any DI_NORMAL bit nothing is drawn and the call fails.
    if (!Data || !Canvas || (Flags & DI_NORMAL) == 0)
        return false;
    TBitmap* Dest = Canvas->Bitmap();
    const Integer SW = Data->Color->Width(), SH = Data->Color->Height();
    // A side of 0 means the icon's own size.
    if (Width == 0)
        Width = SW;
    if (Height == 0)
        Height = SH;
    // A size that is not positive, or a canvas with no bitmap, draws nothing but still counts as
    // success.
    if (!Dest || Width <= 0 || Height <= 0)
        return true;
    // Int64 keeps X + Width from overflowing. Rows are clipped here to the canvas's bitmap
    // rectangle; columns are only limited to the int range before ForEachVisible.
    const Int64 Right = Int64(X) + Width, Bottom = Int64(Y) + Height;
    const Integer Bpp = Dest->BytesPerPixel();
    const TRect Area = Canvas->BitmapRect();
    const Integer Top = Integer(std::max<Int64>(Y, Area.Top)), End = Integer(std::min<Int64>(Bottom, Area.Bottom));
    const Integer Left = Integer(std::max<Int64>(X, INT32_MIN)), RightEnd = Integer(std::min<Int64>(Right, INT32_MAX));
    for (Integer DY = Top; DY < End; ++DY) {
        // Each target pixel takes the icon pixel under its centre.
        const Integer SY = Integer(((2 * (Int64(DY) - Y) + 1) * SH) / (2 * Int64(Height)));
        const Byte* C = Data->Color->ScanLine(SY);
        const Byte* M = Data->Mask->ScanLine(SY);
        Canvas->ForEachVisible(DY, Left, RightEnd, [&](Integer A, Integer B) {
            Byte* const D = Canvas->PixelAddress(A, DY);
            for (Integer DX = A; DX < B; ++DX) {
                const Integer SX = Integer(((2 * (Int64(DX) - X) + 1) * SW) / (2 * Int64(Width)));
                const Byte* S = C + 4 * SX;
                Byte* P = D + size_t(DX - A) * Bpp;
                // Alpha blending happens only when both DI_IMAGE and DI_MASK are asked for. With A
                // = 128, S = 255 and P = 0, (32640 + 127) / 255 = 128.
                if (Data->HasAlpha && (Flags & DI_NORMAL) == DI_NORMAL) {
                    const unsigned A8 = S[3];
                    for (int I = 0; I < 3; ++I)
                        P[I] = Byte((S[I] * A8 + P[I] * (255 - A8) + 127) / 255);
                    continue;
                }
                // Otherwise the target is ANDed with the 24-bit mask (white keeps it, black clears
                // it) and then XORed with the colour, each step only if its flag is set.
                for (int I = 0; I < 3; ++I) {
                    Byte V = P[I];
                    if (Flags & DI_MASK)
                        V &= M[3 * SX + I];
                    if (Flags & DI_IMAGE)
                        V ^= S[I];
                    P[I] = V;
                }
            }
        });
    }
    return true;
}

Integer GetDeviceCaps(TCanvas* Canvas, Integer Index)
{
    switch (Index) {
    // Fixed answers whatever the canvas: 32-bit colour and 96 dpi, the same as
    // ScreenPixelsPerInch; any other index gives 0.
    case BITSPIXEL: return 32;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}

bool DrawIconData(TCanvas* Canvas, const TRect& R, std::span<const Byte> Data)
{
    TIconFile File;
    if (!Canvas || !ReadIconFile(Data, File))
        return false;
    // The sides are clamped to 0..INT32_MAX. A 0 x 0 rectangle therefore asks for the system size,
    // and DrawIconEx then draws the image at its own size.
    const Integer W = Integer(std::clamp<Int64>(Int64(R.Right) - R.Left, 0, INT32_MAX));
    const Integer H = Integer(std::clamp<Int64>(Int64(R.Bottom) - R.Top, 0, INT32_MAX));
    TIconImage Image;
    try {
        if (!ReadIconImage(File, SelectIconEntry(File, W, H, GetDeviceCaps(Canvas, BITSPIXEL)), Image))
            return false;
    } catch (const EInvalidGraphic&) {
        return false;
    }
    // The image split into its colour bitmap and mask, as an icon.
    TOwnedPtr<TBitmap> Color(MakeOwned<TBitmap>()), Mask(MakeOwned<TBitmap>());
    Color->SetPixelFormat(pf32bit);
    Color->SetSize(Image.Width, Image.Height);
    Mask->SetSize(Image.Width, Image.Height);
    for (Integer Y = 0; Y < Image.Height; ++Y) {
        std::memcpy(Color->ScanLine(Y), &Image.Pixels[size_t(Y) * Image.Width * 4], size_t(Image.Width) * 4);
        Byte* M = Mask->ScanLine(Y);
        for (Integer X = 0; X < Image.Width; ++X)
            std::memset(M + 3 * X, Image.Mask[size_t(Y) * Image.Width + X] ? 0xFF : 0, 3);
    }
    ICONINFO Info;
    Info.hbmColor = Color.get();
    Info.hbmMask = Mask.get();
    // A temporary handle lets this draw go through DrawIconEx; it is destroyed right after.
    HICON Icon = CreateIconIndirect(&Info);
    if (!Icon)
        throw EOutOfResources(u"Out Of Resources");
    DrawIconEx(Canvas, R.Left, R.Top, Icon, W, H, 0, nullptr, DI_NORMAL);
    DestroyIcon(Icon);
    return true;
}

// --- TIcon ------------------------------------------------------------------

void TIcon::LoadFromStream(TStream* Stream)
{
    // An icon of 256 full-size images is far below this.
    constexpr Int64 MaxIconBytes = 64 << 20;
    // Everything from the current position to the end is read as one icon. Nothing left, or more
    // than 64 MiB, is refused before any allocation.
    const Int64 Left = Stream->Size() - Stream->Position();
    if (Left <= 0 || Left > MaxIconBytes)
        throw EInvalidGraphic(u"Not an icon");
    std::vector<Byte> Bytes(static_cast<size_t>(Left));
    Stream->ReadBuffer(Bytes.data(), Left);
    TIconFile File;
    if (!ReadIconFile(Bytes, File))
        throw EInvalidGraphic(u"Not an icon");
    // Width and Height come from the entry that a 0 x 0, 32-bit request picks, without decoding
    // that entry.
    const TIconEntry& E = File.Entries[SelectIconEntry(File, 0, 0, 32)];
    // The bytes replace the old ones only after the directory has been read, so a refused stream
    // leaves the previous icon in place.
    FData.swap(Bytes);
    FWidth = E.Width;
    FHeight = E.Height;
}

void TIcon::SaveToStream(TStream* Stream)
{
    // Writes back exactly the bytes that were loaded; an empty icon writes nothing.
    if (!FData.empty())
        Stream->WriteBuffer(FData.data(), Int64(FData.size()));
}

void TIcon::Draw(TBitmap* Dest, const TRect& Rect)
{
    if (!Dest || FData.empty())
        return;
    // Each draw decodes the stored bytes again and picks the entry for Rect's size.
    TOwnedPtr<TCanvas> C(MakeOwned<TCanvas>(Dest));
    DrawIconData(C.get(), Rect, FData);
}

void TIcon::Assign(TPersistent* Source)
{
    // A null source empties the icon.
    if (!Source) {
        FData.clear();
        FWidth = FHeight = 0;
        return;
    }
    if (auto* Other = DynamicCast<TIcon>(Source)) {
        FData = Other->FData;
        FWidth = Other->FWidth;
        FHeight = Other->FHeight;
        return;
    }
    inherited::Assign(Source);
}

TPixelBuffer IconPicture(std::span<const Byte> Data, Integer Size)
{
    TIconFile File;
    TIconImage Image;
    // Empty when the data is not an icon or the chosen entry fails to decode.
    if (!ReadIconFile(Data, File) || !ReadIconImage(File, SelectIconEntry(File, Size, Size, 32), Image))
        return {};
    TPixelBuffer Picture(Image.Width, Image.Height);
    for (Integer Y = 0; Y < Image.Height; ++Y) {
        Byte* Row = Picture.ScanLine(Y);
        for (Integer X = 0; X < Image.Width; ++X) {
            const size_t I = size_t(Y) * size_t(Image.Width) + size_t(X);
            std::copy_n(&Image.Pixels[I * 4], 3, Row + X * 4);
            // Alpha comes from the image when it has any; otherwise a set mask bit gives 0
            // (transparent) and a clear one gives 255.
            Row[X * 4 + 3] = Image.HasAlpha ? Image.Pixels[I * 4 + 3] : Image.Mask[I] ? 0 : 255;
        }
    }
    return Picture;
}
