// Pixels of windows: 32-bit rows (blue, green, red and a fourth byte),
// top-down, as the 32-bit bitmaps of the picture layer hold them. Every
// window has one of its window rectangle that it paints into; a canvas of
// the picture layer copies what it draws into it. The words are pixel
// memory (platform/rtl/PixelMemory.h): a store the size of a 4K monitor is
// made in huge pages, a few dozen page faults instead of eight thousand.
#pragma once
#include "platform/rtl/PixelMemory.h"
#include "platform/rtl/Types.h"
#include "platform/win/Messages.h"
#include <vector>

// Pixel words, row by row; not cleared when made (the writer fills them).
using TPixelWords = std::vector<Cardinal, TPixelAllocator<Cardinal>>;

class TPixelBuffer {
public:
    TPixelBuffer() = default;
    TPixelBuffer(Integer AWidth, Integer AHeight) { SetSize(AWidth, AHeight); }
    // Takes Pixels, AWidth * AHeight of them, row by row, as they are (no
    // white fill first): for a picture made elsewhere in one pass.
    TPixelBuffer(Integer AWidth, Integer AHeight, TPixelWords APixels);

    Integer Width() const { return FWidth; }
    Integer Height() const { return FHeight; }
    // Pixels that still fit keep their place; new ones are white.
    void SetSize(Integer AWidth, Integer AHeight);
    // Row Y (0 <= Y < Height), 4 bytes a pixel.
    Byte* ScanLine(Integer Y) { return reinterpret_cast<Byte*>(FPixels.data() + size_t(Y) * FWidth); }
    const Byte* ScanLine(Integer Y) const { return reinterpret_cast<const Byte*>(FPixels.data() + size_t(Y) * FWidth); }

    // 0x00RRGGBB in memory order B, G, R (the fourth byte as stored).
    Cardinal Pixel(Integer X, Integer Y) const { return FPixels[size_t(Y) * FWidth + X]; }
    void SetPixel(Integer X, Integer Y, Cardinal Value) { FPixels[size_t(Y) * FWidth + X] = Value; }
    const TPixelWords& Pixels() const { return FPixels; }

private:
    Integer FWidth = 0;
    Integer FHeight = 0;
    TPixelWords FPixels;
};

// 32-bit rows kept elsewhere, read where they lie: a buffer's, or a
// bitmap's that is handed on without a copy. Stride is the bytes from one
// row to the next.
struct TPixelRows {
    const Byte* Bits = nullptr;
    Integer Width = 0;
    Integer Height = 0;
    Integer Stride = 0;

    TPixelRows() = default;
    TPixelRows(const Byte* ABits, Integer AWidth, Integer AHeight, Integer AStride)
        : Bits(ABits)
        , Width(AWidth)
        , Height(AHeight)
        , Stride(AStride)
    { }
    // A buffer's own rows.
    TPixelRows(const TPixelBuffer& Buffer)
        : Bits(Buffer.Width() > 0 && Buffer.Height() > 0 ? Buffer.ScanLine(0) : nullptr)
        , Width(Buffer.Width())
        , Height(Buffer.Height())
        , Stride(Buffer.Width() * 4)
    { }
    const Byte* ScanLine(Integer Y) const { return Bits + size_t(Y) * size_t(Stride); }
};

// Copies the rectangle Source of From to (X, Y) of To, both cut to the
// bitmaps' bounds.
void CopyPixels(const TPixelBuffer& From, const RECT& Source, TPixelBuffer& To, Integer X, Integer Y);

// Moves the pixels of the rectangles To (disjoint; they and their sources
// inside the buffer) from where they lie (Dx, Dy) back, in place: the result is as if every source
// were read before anything is written, though a piece's source may
// overlap its own or another piece's target.
void MovePixels(TPixelBuffer& Pixels, const std::vector<RECT>& To, LONG Dx, LONG Dy);
