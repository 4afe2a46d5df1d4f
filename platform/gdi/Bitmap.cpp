/*
 * Stores a bitmap's pixels as rows of blue, green and red bytes, three or four to a pixel, each
 * row padded to a multiple of four bytes. The rows live either in an owned byte vector or in rows
 * viewed elsewhere through FView. Resizing and format changes build a new vector, copy what
 * overlaps, swap it in and drop any view. The Reuse and ForOverwrite paths keep or grow the
 * existing vector without copying pixels, and TakeSizeForOverwrite then records the new shape.
 * ScanLine picks the view or the owned bytes, so Pixel, FillRect and the format change work on
 * either.
 */
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"
#include <algorithm>
#include <cstring>

X_REGISTER_CLASS(TBitmap)

TBitmap::~TBitmap() = default;

// The canvas is made on first use and owned by the bitmap.
TCanvas* TBitmap::Canvas()
{
    if (!FCanvas)
        FCanvas = MakeOwned<TCanvas>(this);
    return FCanvas.get();
}

// Rounds the row's bytes up to a multiple of four. For example, width 5 at 24 bits gives 15 bytes,
// and (15 + 3) & ~3 = 16. Width 0 gives 0.
Integer TBitmap::StrideOf(Integer Width, TPixelFormat Format)
{
    Int64 Bytes = Int64(Width) * (Format == pf32bit ? 4 : 3);
    return Integer((Bytes + 3) & ~Int64(3));
}

// Copies the three colour bytes of each pixel into a new zeroed buffer, so a change to 32 bits
// leaves every fourth byte at 0. It reads through ScanLine, so a viewed bitmap ends up owning its
// bytes.
void TBitmap::SetPixelFormat(TPixelFormat Value)
{
    if (Value != pf24bit && Value != pf32bit)
        throw EInvalidGraphicOperation(u"Unsupported pixel format");
    if (Value == FPixelFormat)
        return;
    Integer NewStride = StrideOf(FWidth, Value);
    TPixelBytes Bits(size_t(NewStride) * size_t(FHeight), 0);
    Integer From = BytesPerPixel(), To = Value == pf32bit ? 4 : 3;
    for (Integer Y = 0; Y < FHeight; ++Y) {
        const Byte* S = ScanLine(Y);
        Byte* D = &Bits[size_t(Y) * NewStride];
        for (Integer X = 0; X < FWidth; ++X, S += From, D += To) {
            D[0] = S[0];
            D[1] = S[1];
            D[2] = S[2];
        }
    }
    FPixelFormat = Value;
    FStride = NewStride;
    FBits.swap(Bits);
    FView = nullptr;
}

// New bytes start as 0xFF. The top-left overlap of the old and new sizes is copied row by row, and
// the rest of each old row is dropped.
void TBitmap::SetSize(Integer AWidth, Integer AHeight)
{
    CheckGraphicSize(AWidth, AHeight);
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    Integer NewStride = StrideOf(AWidth, FPixelFormat);
    TPixelBytes Bits(size_t(NewStride) * size_t(AHeight), 0xFF);
    Integer Rows = std::min(FHeight, AHeight);
    size_t RowBytes = size_t(std::min(FWidth, AWidth)) * BytesPerPixel();
    for (Integer Y = 0; Y < Rows; ++Y)
        std::memcpy(&Bits[size_t(Y) * NewStride], ScanLine(Y), RowBytes);
    FWidth = AWidth;
    FHeight = AHeight;
    FStride = NewStride;
    FBits.swap(Bits);
    FView = nullptr;
}

// Allocates again only when a view is active or the byte count differs. Otherwise the old bytes
// stay in place as they were, to be overwritten by the caller.
void TBitmap::SetSizeForOverwrite(TPixelFormat Format, Integer AWidth, Integer AHeight)
{
    if (Format != pf24bit && Format != pf32bit)
        throw EInvalidGraphicOperation(u"Unsupported pixel format");
    CheckGraphicSize(AWidth, AHeight);
    const size_t Bytes = size_t(StrideOf(AWidth, Format)) * size_t(AHeight);
    if (FView || FBits.size() != Bytes) {
        TPixelBytes Bits;
        Bits.resize(Bytes);
        FBits.swap(Bits);
    }
    TakeSizeForOverwrite(Format, AWidth, AHeight);
}

void TBitmap::ReuseBytes(TPixelFormat Format, Integer AWidth, Integer AHeight)
{
    if (Format != pf24bit && Format != pf32bit)
        throw EInvalidGraphicOperation(u"Unsupported pixel format");
    CheckGraphicSize(AWidth, AHeight);
    const size_t Bytes = size_t(StrideOf(AWidth, Format)) * size_t(AHeight);
    // Emptied first: a buffer too small is replaced, not copied into the
    // new one; the bytes are not initialised either way. A new one has an
    // eighth more room while that stays below the huge-page sizes: a
    // bitmap made a little larger at each use (a text drawn at each step
    // of a widening) keeps its memory instead of taking new pages each time.
    FBits.clear();
    // For example, 8000 bytes needed reserves 9000 while 9000 is below HugeFrom, and exactly 8000
    // otherwise.
    if (Bytes > FBits.capacity())
        FBits.reserve(Bytes + Bytes / 8 < PixelMemory::HugeFrom ? Bytes + Bytes / 8 : Bytes);
    FBits.resize(Bytes);
}

// ReuseBytes leaves the shape and any view untouched, so TakeSizeForOverwrite must follow it to
// set the format and size and drop the view.
void TBitmap::ReuseForOverwrite(TPixelFormat Format, Integer AWidth, Integer AHeight)
{
    ReuseBytes(Format, AWidth, AHeight);
    TakeSizeForOverwrite(Format, AWidth, AHeight);
}

void TBitmap::ReuseFilled(TPixelFormat Format, Integer AWidth, Integer AHeight, TColor Color)
{
    ReuseBytes(Format, AWidth, AHeight);
    // Padding is not cleared here, because the first row's padding is cleared below and copied to
    // every other row.
    TakeSizeForOverwrite(Format, AWidth, AHeight, false);
    if (FBits.empty())
        return;
    // The first row filled and its padding cleared, the others copied from
    // it whole.
    FillRect(Rect(0, 0, FWidth, 1), Color);
    Byte* First = FBits.data();
    std::fill(First + size_t(FWidth) * BytesPerPixel(), First + FStride, Byte(0));
    for (Integer Y = 1; Y < FHeight; ++Y)
        std::memcpy(First + size_t(Y) * FStride, First, size_t(FStride));
}

// Exchanges pixel storage, shape and views; each bitmap keeps its own canvas.
void TBitmap::SwapPixels(TBitmap& Other) noexcept
{
    std::swap(FPixelFormat, Other.FPixelFormat);
    std::swap(FWidth, Other.FWidth);
    std::swap(FHeight, Other.FHeight);
    std::swap(FStride, Other.FStride);
    FBits.swap(Other.FBits);
    std::swap(FView, Other.FView);
}

// Views are always 32 bits per pixel, so a stride below width × 4 would make rows overlap. The
// owned bytes are released, and the bitmap only keeps the pointer, so the rows must stay alive
// while they are viewed.
void TBitmap::ViewPixels(Byte* Rows, Integer AWidth, Integer AHeight, Integer Stride)
{
    CheckGraphicSize(AWidth, AHeight);
    if (Stride < AWidth * 4)
        throw EInvalidGraphicOperation(u"Rows overlap");
    TPixelBytes None;
    FBits.swap(None);
    FPixelFormat = pf32bit;
    FWidth = AWidth;
    FHeight = AHeight;
    FStride = Stride;
    FView = Rows;
}

// Sets the shape over bytes already sized for it. With ClearPadding, the bytes after each row's
// pixels are zeroed; for example, width 5 at 24 bits clears one byte of each 16.
void TBitmap::TakeSizeForOverwrite(TPixelFormat Format, Integer AWidth, Integer AHeight, bool ClearPadding)
{
    const Integer NewStride = StrideOf(AWidth, Format);
    FView = nullptr;
    FPixelFormat = Format;
    FWidth = AWidth;
    FHeight = AHeight;
    FStride = NewStride;
    const size_t Used = size_t(AWidth) * BytesPerPixel();
    if (ClearPadding && Used < size_t(NewStride))
        for (Integer Y = 0; Y < AHeight; ++Y)
            std::fill(FBits.begin() + ptrdiff_t(size_t(Y) * NewStride + Used),
                FBits.begin() + ptrdiff_t(size_t(Y + 1) * NewStride), Byte(0));
}

Byte* TBitmap::ScanLine(Integer Y)
{
    return const_cast<Byte*>(static_cast<const TBitmap*>(this)->ScanLine(Y));
}

// Rejects rows outside 0 to height − 1, then offsets into the view if there is one, otherwise into
// the owned bytes.
const Byte* TBitmap::ScanLine(Integer Y) const
{
    if (Y < 0 || Y >= FHeight)
        throw EInvalidGraphicOperation(u"Scan line index out of range");
    return (FView ? FView : FBits.data()) + size_t(Y) * FStride;
}

void TBitmap::Fill(TColor Color)
{
    FillRect(Rect(0, 0, FWidth, FHeight), Color);
}

// The rectangle is clipped to the bitmap first, so a rectangle wholly outside it, or an empty one,
// changes nothing.
void TBitmap::FillRect(const TRect& R, TColor Color)
{
    Integer Left = std::max(R.Left, 0), Right = std::min(R.Right, FWidth);
    Integer Top = std::max(R.Top, 0), Bottom = std::min(R.Bottom, FHeight);
    if (Left >= Right || Top >= Bottom)
        return;
    Color = ColorToRGB(Color);
    // Stored as blue, green, red, with 0 in the fourth byte, which only 32-bit rows use.
    const Byte Pixel[4] = { GetBValue(Color), GetGValue(Color), GetRValue(Color), 0 };
    const Integer Bpp = BytesPerPixel();
    // The first row pixel by pixel, the others copied from it whole: a
    // 4K page is filled at the speed of memcpy, not of a pixel's store.
    Byte* First = ScanLine(Top) + size_t(Left) * Bpp;
    const size_t Bytes = size_t(Right - Left) * Bpp;
    if (Bpp == 4) {
        Cardinal Value;
        std::memcpy(&Value, Pixel, 4);
        std::fill_n(reinterpret_cast<Cardinal*>(First), Right - Left, Value);
    } else
        for (Byte* D = First; D < First + Bytes; D += Bpp)
            std::memcpy(D, Pixel, size_t(Bpp));
    for (Integer Y = Top + 1; Y < Bottom; ++Y)
        std::memcpy(ScanLine(Y) + size_t(Left) * Bpp, First, Bytes);
}

TColor TBitmap::Pixel(Integer X, Integer Y) const
{
    if (X < 0 || X >= FWidth)
        throw EInvalidGraphicOperation(u"Pixel index out of range");
    const Byte* P = ScanLine(Y) + size_t(X) * BytesPerPixel();
    // Bytes are read back in the order FillRect stores them.
    return RGB(P[2], P[1], P[0]);
}

void TBitmap::Assign(TPersistent* Source)
{
    // A null source empties the bitmap but keeps its pixel format.
    if (!Source) {
        FWidth = FHeight = FStride = 0;
        FBits.clear();
        FView = nullptr;
        return;
    }
    if (auto* Other = DynamicCast<TBitmap>(Source)) {
        if (Other == this)
            return;
        FPixelFormat = Other->FPixelFormat;
        FWidth = Other->FWidth;
        FHeight = Other->FHeight;
        // The stride is computed again from the width and format, so a source viewing wider rows
        // is copied packed into the usual row size.
        FStride = StrideOf(FWidth, FPixelFormat);
        FView = nullptr;
        // Resized without clearing and copied whole: a plain copy of the
        // vector goes byte by byte through the pixel allocator. Rows viewed
        // elsewhere lie apart: copied one by one.
        FBits.resize(size_t(FStride) * size_t(FHeight));
        if (!Other->FView && !FBits.empty())
            std::memcpy(FBits.data(), Other->FBits.data(), FBits.size());
        else
            for (Integer Y = 0; Y < FHeight; ++Y)
                std::memcpy(&FBits[size_t(Y) * FStride], Other->ScanLine(Y), size_t(FStride));
        return;
    }
    inherited::Assign(Source);
}

void TBitmap::Draw(TBitmap* Dest, const TRect& R)
{
    StretchDraw(Dest, R, this, smNearest);
}

// Makes a bitmap of the graphic's size, fills it white and draws the graphic over it, so
// transparent parts show as white.
TOwnedPtr<TBitmap> GraphicOnWhite(TGraphic* Graphic)
{
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetSize(Graphic->Width(), Graphic->Height());
    Bmp->Fill(clWhite);
    Graphic->Draw(Bmp.get(), Rect(0, 0, Bmp->Width(), Bmp->Height()));
    return Bmp;
}
