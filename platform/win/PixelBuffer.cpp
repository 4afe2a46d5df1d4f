#include "platform/win/PixelBuffer.h"
#include "platform/win/Rects.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

TPixelBuffer::TPixelBuffer(Integer AWidth, Integer AHeight, TPixelWords APixels)
{
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (APixels.size() != size_t(AWidth) * size_t(AHeight)) {
        SetSize(AWidth, AHeight);
        return;
    }
    FWidth = AWidth;
    FHeight = AHeight;
    FPixels = std::move(APixels);
}

void TPixelBuffer::SetSize(Integer AWidth, Integer AHeight)
{
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    // Each pixel is written once: the kept ones copied, only the new ones
    // made white.
    constexpr Cardinal White = 0x00FFFFFFu;
    const Integer W = std::min(AWidth, FWidth), H = std::min(AHeight, FHeight);
    TPixelWords Pixels;
    Pixels.reserve(size_t(AWidth) * AHeight);
    for (Integer Y = 0; Y < H; ++Y) {
        const auto Row = FPixels.begin() + ptrdiff_t(Y) * FWidth;
        Pixels.insert(Pixels.end(), Row, Row + W);
        Pixels.insert(Pixels.end(), size_t(AWidth - W), White);
    }
    Pixels.insert(Pixels.end(), size_t(AWidth) * size_t(AHeight - H), White);
    FPixels.swap(Pixels);
    FWidth = AWidth;
    FHeight = AHeight;
}

void CopyPixels(const TPixelBuffer& From, const RECT& Source, TPixelBuffer& To, Integer X, Integer Y)
{
    RECT S = RectIntersection(Source, { 0, 0, From.Width(), From.Height() });
    if (RectEmpty(S))
        return;
    // Where S lands, cut to the target.
    RECT D = RectOffset(S, X - Source.left, Y - Source.top);
    const RECT Cut = RectIntersection(D, { 0, 0, To.Width(), To.Height() });
    if (RectEmpty(Cut))
        return;
    S = RectOffset(Cut, Source.left - X, Source.top - Y);
    const size_t Bytes = size_t(RectWidth(Cut)) * 4;
    for (Integer Row = 0; Row < RectHeight(Cut); ++Row)
        std::memcpy(To.ScanLine(Cut.top + Row) + size_t(Cut.left) * 4, From.ScanLine(S.top + Row) + size_t(S.left) * 4,
            Bytes);
}

void MovePixels(TPixelBuffer& Pixels, const std::vector<RECT>& To, LONG Dx, LONG Dy)
{
    if (To.empty() || (Dx == 0 && Dy == 0))
        return;
    // Pieces of whole rows moved up or down are each one run of memory:
    // one memmove a piece, the pieces taken against the move.
    const bool WholeRows = Dx == 0 &&
        std::all_of(To.begin(), To.end(), [&](const RECT& R) { return R.left == 0 && R.right == Pixels.Width(); });
    if (WholeRows) {
        auto MovePiece = [&](const RECT& R) {
            if (R.bottom > R.top)
                std::memmove(Pixels.ScanLine(R.top), Pixels.ScanLine(R.top - Dy),
                    size_t(R.bottom - R.top) * size_t(Pixels.Width()) * 4);
        };
        if (To.size() == 1)
            MovePiece(To.front());
        else {
            std::vector<RECT> Pieces = To;
            std::sort(Pieces.begin(), Pieces.end(),
                [Dy](const RECT& A, const RECT& B) { return Dy > 0 ? A.top > B.top : A.top < B.top; });
            for (const RECT& R : Pieces)
                MovePiece(R);
        }
        return;
    }
    // Row by row over all the pieces at once, rows taken against the move:
    // a row written (moving down, the lowest first) is never a source still
    // to be read, as every source row lies on the side not yet written. In
    // a sideways move each row is its own source: the pieces of a row go
    // against the move too, and each moves with memmove.
    RECT Bounds = To.front();
    for (const RECT& R : To)
        Bounds = { std::min(Bounds.left, R.left), std::min(Bounds.top, R.top), std::max(Bounds.right, R.right),
            std::max(Bounds.bottom, R.bottom) };
    std::vector<RECT> Pieces = To;
    if (Dy == 0)
        std::sort(Pieces.begin(), Pieces.end(),
            [Dx](const RECT& A, const RECT& B) { return Dx > 0 ? A.left > B.left : A.left < B.left; });
    auto MoveRow = [&](Integer Y) {
        Byte* Target = Pixels.ScanLine(Y);
        const Byte* Source = Pixels.ScanLine(Y - Dy);
        for (const RECT& R : Pieces)
            if (R.top <= Y && Y < R.bottom)
                std::memmove(Target + size_t(R.left) * 4, Source + size_t(R.left - Dx) * 4, size_t(RectWidth(R)) * 4);
    };
    if (Dy > 0)
        for (Integer Y = Bounds.bottom; Y-- > Bounds.top;)
            MoveRow(Y);
    else
        for (Integer Y = Bounds.top; Y < Bounds.bottom; ++Y)
            MoveRow(Y);
}
