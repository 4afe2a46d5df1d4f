/*
 * Holds pictures of one size, addressed by index, each turned by Prepare into a 32-bit bitmap of
 * the list's size with its opacity in the fourth byte. When a cache limit is set, MakeEntry keeps
 * opaque pictures only as JPEG data, and Picture decodes them on demand. Each decoded entry goes
 * to the front of FDecoded, and entries are evicted from the back. An entry's Cached iterator and
 * InCache flag must stay in step with FDecoded, so every removal from FImages goes through Forget
 * or clears FDecoded first. Draw alpha-blends a picture onto a canvas's bitmap, clipped to its
 * bounds.
 */
#include "platform/vcl/ImgList.h"
#include "platform/gdi/Canvas.h"
#include <algorithm>
#include <cmath>

X_REGISTER_CLASS(TCustomImageList)
X_REGISTER_CLASS(TImageList)

namespace {

// Weights Src by Alpha out of 255 and rounds; Src 255 over Dst 0 at Alpha 128 gives 32640 / 255 =
// 128.
Byte Blend(Byte Src, Byte Dst, Integer Alpha)
{
    return Byte(std::nearbyint((double(Src) * Alpha + double(Dst) * (255 - Alpha)) / 255.0));
}

}

namespace {

// Reads the fourth byte of each pixel, so the picture must be 32-bit, as Prepare makes it; a
// picture with no pixels counts as opaque.
bool Opaque(const TBitmap& Picture)
{
    for (Integer Y = 0; Y < Picture.Height(); ++Y) {
        const Byte* Row = Picture.ScanLine(Y);
        for (Integer X = 0; X < Picture.Width(); ++X)
            if (Row[X * 4 + 3] != 255)
                return false;
    }
    return true;
}

}

void TCustomImageList::BeforeDestruction()
{
    // FDecoded holds raw pointers into the entries FImages owns, so it is emptied first.
    FDecoded.clear();
    FImages.clear();
    inherited::BeforeDestruction();
}

TCustomImageList::~TCustomImageList() = default;

void TCustomImageList::SetCacheLimit(Integer Value)
{
    // Negative limits become 0; a limit of 0 evicts nothing here.
    FCacheLimit = std::max(Value, 0);
    while (FCacheLimit > 0 && Integer(FDecoded.size()) > FCacheLimit)
        Forget(*FDecoded.back());
}

Integer TCustomImageList::DecodedCount() const
{
    // Cached entries are always packed ones, so no entry is counted twice.
    Integer N = Integer(FDecoded.size());
    for (const auto& Entry : FImages)
        if (!Entry->Packed)
            ++N;
    return N;
}

Int64 TCustomImageList::PackedBytes() const
{
    Int64 Bytes = 0;
    for (const auto& Entry : FImages)
        if (Entry->Packed)
            Bytes += Entry->Packed->DataSize();
    return Bytes;
}

std::unique_ptr<TCustomImageList::TEntry> TCustomImageList::MakeEntry(TBitmap* Image, TBitmap* Mask)
{
    auto Entry = std::make_unique<TEntry>();
    Entry->Pixels = Prepare(Image, Mask);
    // Only fully opaque pictures are packed, since JPEG data keeps no opacity; the pixels are
    // dropped, leaving only the compressed data.
    if (FCacheLimit > 0 && Opaque(*Entry->Pixels)) {
        Entry->Packed = MakeOwned<TJPEGImage>();
        Entry->Packed->SetCompressionQuality(90);
        Entry->Packed->Assign(Entry->Pixels.get());
        Entry->Pixels.reset();
    }
    return Entry;
}

void TCustomImageList::Forget(TEntry& Entry)
{
    // Unpacked entries are never in the cache, so their pixels survive this.
    if (!Entry.InCache)
        return;
    FDecoded.erase(Entry.Cached);
    Entry.InCache = false;
    Entry.Pixels.reset();
}

const TBitmap& TCustomImageList::Picture(Integer Index)
{
    TEntry& Entry = *FImages[size_t(Index)];
    if (!Entry.Packed)
        return *Entry.Pixels;
    if (Entry.InCache) {
        // splice moves the node to the front without invalidating Entry.Cached.
        FDecoded.splice(FDecoded.begin(), FDecoded, Entry.Cached);
        return *Entry.Pixels;
    }
    // Decoded from a copy, so the compressed picture keeps no pixels.
    TOwnedPtr<TJPEGImage> Copy(MakeOwned<TJPEGImage>());
    Copy->Assign(Entry.Packed.get());
    Entry.Pixels = Prepare(const_cast<TBitmap*>(Copy->Bitmap()), nullptr);
    FDecoded.push_front(&Entry);
    Entry.Cached = FDecoded.begin();
    Entry.InCache = true;
    // At least one decoded picture is kept even at limit 0, and the new one is at the front, so
    // the reference returned is valid until a later call evicts it; with limit 2 and two cached, a
    // third decode pushes the oldest out.
    while (Integer(FDecoded.size()) > std::max(FCacheLimit, 1))
        Forget(*FDecoded.back());
    return *Entry.Pixels;
}

void TCustomImageList::SetSize(Integer AWidth, Integer AHeight)
{
    // Sizes below 1 become 1, and a new size empties the list, because stored pictures have the
    // old size.
    AWidth = std::max(AWidth, 1);
    AHeight = std::max(AHeight, 1);
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    Clear();
}

TOwnedPtr<TBitmap> TCustomImageList::Prepare(TBitmap* Image, TBitmap* Mask)
{
    auto Picture = MakeOwned<TBitmap>();
    Picture->SetPixelFormat(pf32bit);
    Picture->SetSize(FWidth, FHeight);
    // Zeroed so any area the source does not cover stays clear.
    for (Integer Y = 0; Y < FHeight; ++Y) {
        Byte* Row = Picture->ScanLine(Y);
        for (Integer X = 0; X < FWidth; ++X)
            Row[X * 4] = Row[X * 4 + 1] = Row[X * 4 + 2] = Row[X * 4 + 3] = 0;
    }
    if (!Image || Image->Empty())
        return Picture;
    const Integer W = std::min(FWidth, Image->Width()), H = std::min(FHeight, Image->Height());
    const Integer Bpp = Image->BytesPerPixel();
    // Only 4-byte sources are scanned; a 24-bit source (Bpp 3), or one whose fourth bytes are all
    // 0, is made opaque.
    bool AnyAlpha = false;
    for (Integer Y = 0; Y < H && Bpp == 4; ++Y) {
        const Byte* Src = Image->ScanLine(Y);
        for (Integer X = 0; X < W && !AnyAlpha; ++X)
            AnyAlpha = Src[X * 4 + 3] != 0;
    }
    for (Integer Y = 0; Y < H; ++Y) {
        const Byte* Src = Image->ScanLine(Y);
        Byte* Dst = Picture->ScanLine(Y);
        for (Integer X = 0; X < W; ++X) {
            Dst[X * 4] = Src[X * Bpp];
            Dst[X * 4 + 1] = Src[X * Bpp + 1];
            Dst[X * 4 + 2] = Src[X * Bpp + 2];
            Dst[X * 4 + 3] = AnyAlpha ? Src[X * 4 + 3] : 255;
            // A mask's white (any channel set) pixels are clear.
            if (Mask && X < Mask->Width() && Y < Mask->Height() && (Mask->Pixel(X, Y) & 0xFFFFFF) != 0)
                Dst[X * 4 + 3] = 0;
        }
    }
    return Picture;
}

void TCustomImageList::Changed()
{
    // Calls a copy of the handler.
    if (const auto Handler = OnChange)
        Handler(this);
}

Integer TCustomImageList::Add(TBitmap* Image, TBitmap* Mask)
{
    FImages.push_back(MakeEntry(Image, Mask));
    Changed();
    return Count() - 1;
}

void TCustomImageList::Replace(Integer Index, TBitmap* Image, TBitmap* Mask)
{
    if (Index < 0 || Index >= Count())
        throw EInvalidOperation(u"Invalid image list index");
    // Forgotten first, so FDecoded drops its pointer before the entry is destroyed.
    Forget(*FImages[size_t(Index)]);
    FImages[size_t(Index)] = MakeEntry(Image, Mask);
    Changed();
}

void TCustomImageList::Delete(Integer Index)
{
    if (Index < 0 || Index >= Count())
        throw EInvalidOperation(u"Invalid image list index");
    Forget(*FImages[size_t(Index)]);
    // Same as Replace: Forget runs before the entry is freed.
    FImages.erase(FImages.begin() + Index);
    Changed();
}

void TCustomImageList::Clear()
{
    if (FImages.empty())
        return;
    FDecoded.clear();
    FImages.clear();
    Changed();
}

bool TCustomImageList::GetBitmap(Integer Index, TBitmap* Image)
{
    if (!Image || Index < 0 || Index >= Count())
        return false;
    // Picture may decode a packed entry and evict another.
    Image->Assign(const_cast<TBitmap*>(&Picture(Index)));
    return true;
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled)
{
    if (!Canvas || !Canvas->Bitmap() || Index < 0 || Index >= Count())
        return;
    const TBitmap& Picture = this->Picture(Index);
    const TRect Clip = Canvas->Bounds();
    const Integer Bpp = Canvas->Bitmap()->BytesPerPixel();
    // Starts at the first row inside the clip: Y = -3 with Clip.Top 0 starts at row 3.
    for (Integer Row = std::max(0, Clip.Top - Y); Row < FHeight && Y + Row < Clip.Bottom; ++Row) {
        const Byte* Src = Picture.ScanLine(Row);
        const Integer First = std::max(0, Clip.Left - X);
        if (First >= FWidth || X + First >= Clip.Right)
            continue;
        // Steps by the canvas's own bytes per pixel from the first visible column.
        Byte* const Dst = Canvas->PixelAddress(X + First, Y + Row);
        for (Integer Col = First; Col < FWidth && X + Col < Clip.Right; ++Col) {
            const Byte* S = Src + Col * 4;
            Byte* D = Dst + size_t(Col - First) * Bpp;
            Integer Alpha = S[3];
            Byte B = S[0], G = S[1], R = S[2];
            if (!Enabled) {
                // The weights sum to 256, so white stays (255 * 256) >> 8 = 255.
                B = G = R = Byte((R * 77 + G * 151 + B * 28) >> 8);
                Alpha /= 2;
            }
            // Clear pixels are skipped; only three channels are ever written, so a 32-bit canvas
            // keeps its own fourth byte.
            if (Alpha == 0)
                continue;
            D[0] = Blend(B, D[0], Alpha);
            D[1] = Blend(G, D[1], Alpha);
            D[2] = Blend(R, D[2], Alpha);
        }
    }
}
