#include "platform/gdi/Canvas.h"
#include "platform/gdi/CoverageMask.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#include <tmmintrin.h>
#endif
#include <pixman.h>
#include <vector>

X_REGISTER_CLASS(TBrush)
X_REGISTER_CLASS(TPen)
X_REGISTER_CLASS(TCanvas)

// --- brush and pen ---------------------------------------------------------

void TBrush::SetColor(TColor Value)
{
    FColor = Value;
    FStyle = bsSolid;
}

void TBrush::SetBitmap(TBitmap* Value)
{
    if (!Value || Value->Empty()) {
        FBitmap.reset();
        return;
    }
    TOwnedPtr<TBitmap> Pattern(MakeOwned<TBitmap>());
    Pattern->SetSize(std::min(Value->Width(), 8), std::min(Value->Height(), 8));
    for (Integer Y = 0; Y < Pattern->Height(); ++Y)
        for (Integer X = 0; X < Pattern->Width(); ++X)
            Pattern->FillRect(Rect(X, Y, X + 1, Y + 1), Value->Pixel(X, Y));
    FBitmap = std::move(Pattern);
}

void TBrush::Assign(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TBrush>(Source)) {
        FColor = Other->FColor;
        FStyle = Other->FStyle;
        SetBitmap(Other->FBitmap.get());
        return;
    }
    inherited::Assign(Source);
}

void TPen::Assign(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TPen>(Source)) {
        FColor = Other->FColor;
        FWidth = Other->FWidth;
        FStyle = Other->FStyle;
        return;
    }
    inherited::Assign(Source);
}

// --- canvas ----------------------------------------------------------------

void TCanvas::Create(TBitmap* ABitmap)
{
    inherited::Create();
    FBitmap = ABitmap;
    FBrush = MakeOwned<TBrush>();
    FPen = MakeOwned<TPen>();
    FFont = MakeOwned<TFont>();
}

TCanvas::~TCanvas() = default;

TRect TCanvas::BitmapRect() const
{
    return FBitmap ? Rect(FOrigin.X, FOrigin.Y, FOrigin.X + FBitmap->Width(), FOrigin.Y + FBitmap->Height()) : TRect {};
}

TRect TCanvas::ClipRect() const
{
    return FClip ? FClip->Extents() : BitmapRect();
}

TRect TCanvas::Bounds() const
{
    if (!FBitmap)
        return {};
    TRect R = BitmapRect();
    if (FClip) {
        const TRect C = FClip->Extents();
        R.Left = std::max(R.Left, C.Left);
        R.Top = std::max(R.Top, C.Top);
        R.Right = std::min(R.Right, C.Right);
        R.Bottom = std::min(R.Bottom, C.Bottom);
    }
    return R.IsEmpty() ? TRect {} : R;
}

void TCanvas::Lock()
{
    MonitorEnter();
    ++FLockCount;
}

void TCanvas::Unlock()
{
    --FLockCount;
    MonitorExit();
}

// The one place that writes pixels of a shape: row Y from X1 to X2
// (exclusive), cut to the clip.
void TCanvas::Span(Integer Y, Integer X1, Integer X2, TColor Color)
{
    const TColor C = ColorToRGB(Color);
    const Byte Px[4] = { GetBValue(C), GetGValue(C), GetRValue(C), 0 };
    const Integer Bpp = FBitmap ? FBitmap->BytesPerPixel() : 0;
    ForEachVisible(Y, X1, X2, [&](Integer A, Integer B) {
        if (B <= A)
            return;
        Byte* D = PixelAddress(A, Y);
        if (Bpp == 4) {
            // Rows of 32-bit pixels are 4-byte aligned: one fill of words
            // (copies of a growing prefix cost a call each for short spans).
            Cardinal Word;
            std::memcpy(&Word, Px, 4);
            std::fill_n(reinterpret_cast<Cardinal*>(D), B - A, Word);
            return;
        }
        const size_t Total = size_t(B - A) * Bpp;
        // Grey, white and black are one byte over: one memset.
        if (Px[0] == Px[1] && Px[1] == Px[2]) {
            std::memset(D, Px[0], Total);
            return;
        }
        // Sixteen pixels (48 bytes, whole vector stores) at a time, then the rest.
        Byte Run[48];
        for (size_t I = 0; I < sizeof(Run); I += 3)
            std::memcpy(Run + I, Px, 3);
        size_t Done = 0;
        for (; Total - Done >= sizeof(Run); Done += sizeof(Run))
            std::memcpy(D + Done, Run, sizeof(Run));
        std::memcpy(D + Done, Run, Total - Done);
    });
}

#ifdef __SSE2__
namespace {

// One 16-byte part of 24-bit pixels Old blended toward Color's bytes P by
// each byte's cover S: (C x Color + (255 - C) x Pixel + 127) / 255.
inline __m128i BlendPart24(__m128i S, __m128i P, __m128i Old)
{
    const __m128i Zero = _mm_setzero_si128(), Full = _mm_set1_epi16(255), Half = _mm_set1_epi16(128);
    auto Half8 = [&](__m128i S16, __m128i P16, __m128i D16) {
        // At most 255 x 255 + 128: within 16 bits, and so is T + T / 256.
        const __m128i T =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(P16, S16), _mm_mullo_epi16(D16, _mm_sub_epi16(Full, S16))),
                Half);
        return _mm_srli_epi16(_mm_add_epi16(T, _mm_srli_epi16(T, 8)), 8);
    };
    const __m128i Low = Half8(_mm_unpacklo_epi8(S, Zero), _mm_unpacklo_epi8(P, Zero), _mm_unpacklo_epi8(Old, Zero));
    const __m128i High = Half8(_mm_unpackhi_epi8(S, Zero), _mm_unpackhi_epi8(P, Zero), _mm_unpackhi_epi8(Old, Zero));
    return _mm_packus_epi16(Low, High);
}

// Blends Color (Pattern: its three bytes sixteen times) into 24-bit pixels
// by Cover, sixteen pixels at a time, with the same bytes as one at a time,
// which leaves a pixel under no cover as it is. Answers how many pixels it
// did (a multiple of 16).
Integer BlendCoverage24(Byte* Pixels, const Byte* Cover, Integer Count, const Byte* Pattern)
{
    const __m128i Zero = _mm_setzero_si128();
    Integer Done = 0;
    for (; Count - Done >= 16; Done += 16) {
        const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cover + Done));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(C, Zero)) == 0xFFFF)
            continue;
        // Each pixel's cover for each of its three bytes: four bytes
        // stored a pixel, the fourth overwritten by the next.
        alignas(16) Byte Spread[48 + 1];
        for (int I = 0; I < 16; ++I) {
            const std::uint32_t Four = std::uint32_t(Cover[Done + I]) * 0x01010101u;
            std::memcpy(Spread + 3 * I, &Four, 4);
        }
        Byte* D = Pixels + size_t(Done) * 3;
        for (int Part = 0; Part < 3; ++Part) {
            const __m128i S = _mm_load_si128(reinterpret_cast<const __m128i*>(Spread + 16 * Part));
            const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern + 16 * Part));
            const __m128i Old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D + 16 * Part));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(D + 16 * Part), BlendPart24(S, P, Old));
        }
    }
    return Done;
}

// Sixteen 24-bit pixels at D blended by their covers C, each pixel's cover
// spread over its three bytes by byte shuffles (P: three parts of Pattern).
[[gnu::target("ssse3")]] inline void Blend16Shuffled(__m128i C, Byte* D, const __m128i (&P)[3])
{
    const __m128i Spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i Spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i Spread2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    auto* V = reinterpret_cast<__m128i*>(D);
    const __m128i Old0 = _mm_loadu_si128(V), Old1 = _mm_loadu_si128(V + 1), Old2 = _mm_loadu_si128(V + 2);
    _mm_storeu_si128(V, BlendPart24(_mm_shuffle_epi8(C, Spread0), P[0], Old0));
    _mm_storeu_si128(V + 1, BlendPart24(_mm_shuffle_epi8(C, Spread1), P[1], Old1));
    _mm_storeu_si128(V + 2, BlendPart24(_mm_shuffle_epi8(C, Spread2), P[2], Old2));
}

// The same as BlendCoverage24 with the spread by shuffles (the spread
// through memory there stalls each load on the sixteen small stores it
// spans: most of a text's time on 24-bit pixels), and the last one to
// fifteen pixels through a copy: answers Count.
[[gnu::target("ssse3")]] Integer BlendCoverage24Shuffled(Byte* Pixels, const Byte* Cover, Integer Count,
    const Byte* Pattern)
{
    const __m128i Zero = _mm_setzero_si128();
    const __m128i P[3] = { _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern + 16)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern + 32)) };
    Integer Done = 0;
    for (; Count - Done >= 16; Done += 16) {
        const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cover + Done));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(C, Zero)) != 0xFFFF)
            Blend16Shuffled(C, Pixels + size_t(Done) * 3, P);
    }
    if (const Integer Rest = Count - Done) {
        // The covers past the end are none: those pixels stay as copied,
        // and are not copied back.
        alignas(16) Byte Covers[16] = {};
        std::memcpy(Covers, Cover + Done, size_t(Rest));
        const __m128i C = _mm_load_si128(reinterpret_cast<const __m128i*>(Covers));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(C, Zero)) != 0xFFFF) {
            Byte Tail[48] = {};
            Byte* D = Pixels + size_t(Done) * 3;
            std::memcpy(Tail, D, size_t(Rest) * 3);
            Blend16Shuffled(C, Tail, P);
            std::memcpy(D, Tail, size_t(Rest) * 3);
        }
    }
    return Count;
}

const bool HasShuffles = __builtin_cpu_supports("ssse3");

// The same blend on 32-bit pixels (Pattern: Color's three bytes and a zero,
// four times), four pixels at a time, the last one to three through a copy;
// a pixel under some cover gets its fourth byte cleared, one under none is
// left as it is, as one at a time.
void BlendCoverage32(Byte* Pixels, const Byte* Cover, Integer Count, const Byte* Pattern)
{
    const __m128i Zero = _mm_setzero_si128(), Full = _mm_set1_epi16(255), Half = _mm_set1_epi16(128);
    const __m128i P16 = _mm_unpacklo_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Pattern)), Zero);
    const __m128i Fourth = _mm_set1_epi32(int(0xFF000000u)), By257 = _mm_set1_epi16(257);
    auto Blend4 = [&](Byte* D, std::uint32_t Four) {
        // Each pixel's cover in its four bytes.
        __m128i S = _mm_cvtsi32_si128(int(Four));
        S = _mm_unpacklo_epi8(S, S);
        S = _mm_unpacklo_epi16(S, S);
        const __m128i Old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D));
        auto Half8 = [&](__m128i S16, __m128i D16) {
            const __m128i T =
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(P16, S16), _mm_mullo_epi16(D16, _mm_sub_epi16(Full, S16))),
                    Half);
            // (T + T / 256) / 256 in one step: T x 257 / 65536.
            return _mm_mulhi_epu16(T, By257);
        };
        const __m128i Blended = _mm_packus_epi16(Half8(_mm_unpacklo_epi8(S, Zero), _mm_unpacklo_epi8(Old, Zero)),
            Half8(_mm_unpackhi_epi8(S, Zero), _mm_unpackhi_epi8(Old, Zero)));
        // The fourth byte: the old one where no cover, else zero.
        const __m128i KeptFourth = _mm_and_si128(_mm_and_si128(Old, Fourth), _mm_cmpeq_epi8(S, Zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(D), _mm_or_si128(_mm_andnot_si128(Fourth, Blended), KeptFourth));
    };
    Integer Done = 0;
    for (; Count - Done >= 4; Done += 4) {
        std::uint32_t Four;
        std::memcpy(&Four, Cover + Done, 4);
        if (Four)
            Blend4(Pixels + size_t(Done) * 4, Four);
    }
    if (const Integer Rest = Count - Done) {
        std::uint32_t Four = 0;
        std::memcpy(&Four, Cover + Done, size_t(Rest));
        if (!Four)
            return;
        Byte Tail[16];
        Byte* D = Pixels + size_t(Done) * 4;
        std::memcpy(Tail, D, size_t(Rest) * 4);
        Blend4(Tail, Four);
        std::memcpy(D, Tail, size_t(Rest) * 4);
    }
}

}
#endif

void TCanvas::PaintCoverage(const TRect& Box, const Byte* Mask, Integer Stride, TColor Color)
{
    const TColor C = ColorToRGB(Color);
    // Held apart from the pixels, which a byte pointer could alias.
    const unsigned B0 = GetBValue(C), G0 = GetGValue(C), R0 = GetRValue(C);
    const Integer Bpp = FBitmap ? FBitmap->BytesPerPixel() : 0;
#ifdef __SSE2__
    Byte Pattern[48], Pattern32[16];
    for (int I = 0; I < 48; I += 3) {
        Pattern[I] = Byte(B0);
        Pattern[I + 1] = Byte(G0);
        Pattern[I + 2] = Byte(R0);
    }
    for (int I = 0; I < 16; I += 4) {
        Pattern32[I] = Byte(B0);
        Pattern32[I + 1] = Byte(G0);
        Pattern32[I + 2] = Byte(R0);
        Pattern32[I + 3] = 0;
    }
#endif
    for (Integer Y = Box.Top; Y < Box.Bottom; ++Y) {
        const Byte* M = Mask + size_t(Y - Box.Top) * size_t(Stride) - Box.Left;
        ForEachVisible(Y, Box.Left, Box.Right, [&](Integer A, Integer B) {
            Byte* Row = PixelAddress(A, Y);
            Integer X = A;
#ifdef __SSE2__
            if (Bpp == 3)
                X = (HasShuffles ? BlendCoverage24Shuffled : BlendCoverage24)(Row, M + A, B - A, Pattern) + A;
            else if (Bpp == 4) {
                BlendCoverage32(Row, M + A, B - A, Pattern32);
                return;
            }
#endif
            for (; X < B; ++X) {
                // Most of a text's mask is empty: skipped eight at a time.
                if (B - X >= 8) {
                    std::uint64_t Eight;
                    std::memcpy(&Eight, M + X, 8);
                    if (!Eight) {
                        X += 7;
                        continue;
                    }
                }
                const unsigned Cover = M[X];
                if (!Cover)
                    continue;
                Byte* D = Row + size_t(X - A) * size_t(Bpp);
                if (Cover == 255) {
                    D[0] = B0;
                    D[1] = G0;
                    D[2] = R0;
                } else {
                    // (T + 127) / 255 exactly, for every T a blend can make;
                    // all three read before any is written.
                    const unsigned Keep = 255 - Cover;
                    const unsigned TB = B0 * Cover + D[0] * Keep + 128, TG = G0 * Cover + D[1] * Keep + 128,
                                   TR = R0 * Cover + D[2] * Keep + 128;
                    D[0] = Byte((TB + (TB >> 8)) >> 8);
                    D[1] = Byte((TG + (TG >> 8)) >> 8);
                    D[2] = Byte((TR + (TR >> 8)) >> 8);
                }
                if (Bpp == 4)
                    D[3] = 0;
            }
        });
    }
}

void TCanvas::BrushSpan(Integer Y, Integer X1, Integer X2)
{
    if (FBrush->Style() == bsClear)
        return;
    const TBitmap* Pattern = FBrush->Bitmap();
    if (!Pattern) {
        Span(Y, X1, X2, FBrush->Color());
        return;
    }
    // The pattern repeats from the bitmap's origin.
    const Integer PW = Pattern->Width(), PH = Pattern->Height();
    ForEachVisible(Y, X1, X2, [&](Integer A, Integer B) {
        for (Integer X = A; X < B; ++X)
            Span(Y, X, X + 1, Pattern->Pixel(X % PW, Y % PH));
    });
}

void TCanvas::PaintMask(const TCoverageMask& Mask, bool WithBrush)
{
    const TRect& U = Mask.Used();
    for (Integer Y = U.Top; Y < U.Bottom; ++Y) {
        const Byte* M = Mask.Row(Y);
        Integer X = U.Left;
        while (X < U.Right) {
            while (X < U.Right && !M[X - U.Left])
                ++X;
            const Integer Start = X;
            while (X < U.Right && M[X - U.Left])
                ++X;
            if (Start == X)
                continue;
            if (WithBrush)
                BrushSpan(Y, Start, X);
            else
                Span(Y, Start, X, FPen->Color());
        }
    }
}

void TCanvas::FillRect(const TRect& R)
{
    if (FBitmap && FBitmap->BytesPerPixel() == 4 && FBrush->Style() != bsClear && !FBrush->Bitmap()) {
        // A solid brush on 32-bit pixels: each piece of the clip in one go,
        // by pixman's fill (wide stores; a row at a time is twice its cost).
        const TColor C = ColorToRGB(FBrush->Color());
        const uint32_t Pixel = (uint32_t(GetRValue(C)) << 16) | (uint32_t(GetGValue(C)) << 8) | GetBValue(C);
        const TRect Area = BitmapRect();
        auto Fill = [&](Integer Left, Integer Top, Integer Right, Integer Bottom) {
            const Integer L = std::max({ Left, R.Left, Area.Left }), T = std::max({ Top, R.Top, Area.Top });
            const Integer Rt = std::min({ Right, R.Right, Area.Right }),
                          Bm = std::min({ Bottom, R.Bottom, Area.Bottom });
            if (L >= Rt || T >= Bm)
                return;
            auto* Bits = reinterpret_cast<uint32_t*>(FBitmap->ScanLine(0));
            const int Stride = FBitmap->BytesPerScanline() / 4;
            if (!pixman_fill(Bits, Stride, 32, L - FOrigin.X, T - FOrigin.Y, Rt - L, Bm - T, Pixel))
                for (Integer Y = T; Y < Bm; ++Y)
                    std::fill_n(reinterpret_cast<uint32_t*>(PixelAddress(L, Y)), Rt - L, Pixel);
        };
        if (FClip)
            for (const pixman_box32_t& Box : FClip->Boxes())
                Fill(Box.x1, Box.y1, Box.x2, Box.y2);
        else
            Fill(Area.Left, Area.Top, Area.Right, Area.Bottom);
        return;
    }
    const TRect B = Bounds();
    const Integer Top = std::max(R.Top, B.Top), Bottom = std::min(R.Bottom, B.Bottom);
    for (Integer Y = Top; Y < Bottom; ++Y)
        BrushSpan(Y, R.Left, R.Right);
}

void TCanvas::Rectangle(const TRect& R)
{
    if (R.IsEmpty())
        return;
    if (FPen->Style() == psClear) {
        FillRect(R);
        return;
    }
    const Integer W = FPen->Width();
    if (W == 1) {
        FillRect(Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
        const TPoint Corners[5] = { { R.Left, R.Top }, { R.Right - 1, R.Top }, { R.Right - 1, R.Bottom - 1 },
            { R.Left, R.Bottom - 1 }, { R.Left, R.Top } };
        for (int I = 0; I < 4; ++I)
            ThinLine(Corners[I], Corners[I + 1]);
        // A one-pixel-wide or -high rectangle still shows its last pixel.
        Span(R.Bottom - 1, R.Left, R.Left + 1, FPen->Color());
        return;
    }
    FillRect(R);
    const TPoint Corners[4] = { { R.Left, R.Top }, { R.Right - 1, R.Top }, { R.Right - 1, R.Bottom - 1 },
        { R.Left, R.Bottom - 1 } };
    WideLines(Corners, true);
}

void TCanvas::MoveTo(Integer X, Integer Y)
{
    FPenPos = Point(X, Y);
}

void TCanvas::LineTo(Integer X, Integer Y)
{
    const TPoint Line[2] = { FPenPos, Point(X, Y) };
    Polyline(Line);
    FPenPos = Line[1];
}

void TCanvas::Polyline(std::span<const TPoint> Points)
{
    if (Points.size() < 2 || FPen->Style() == psClear)
        return;
    if (FPen->Width() > 1) {
        WideLines(Points, false);
        return;
    }
    for (size_t I = 0; I + 1 < Points.size(); ++I)
        ThinLine(Points[I], Points[I + 1]);
}

void TCanvas::Polygon(std::span<const TPoint> Points)
{
    if (Points.size() < 2)
        return;
    FillPolygon(Points);
    if (FPen->Style() == psClear)
        return;
    if (FPen->Width() > 1) {
        WideLines(Points, true);
        return;
    }
    for (size_t I = 0; I < Points.size(); ++I)
        ThinLine(Points[I], Points[(I + 1) % Points.size()]);
}

void TCanvas::FillPolygon(std::span<const TPoint> Points)
{
    if (FBrush->Style() == bsClear)
        return;
    TCoverageMask Mask(Bounds());
    Mask.FillPolygon(Points);
    PaintMask(Mask, true);
}

void TCanvas::WideLines(std::span<const TPoint> Points, bool Closed)
{
    TCoverageMask Mask(Bounds());
    Mask.StrokePolyline(Points, FPen->Width(), Closed);
    PaintMask(Mask, false);
}

// A one-pixel line from A towards B, B left out. The pixel of step I on
// the longer axis sits at the shorter axis' coordinate rounded from the
// exact line (halves towards A). Only the steps whose longer-axis
// coordinate lies inside the clip are visited, so the work is bounded by
// the clip whatever the coordinates.
void TCanvas::ThinLine(TPoint A, TPoint B)
{
    const TRect Box = Bounds();
    if (Box.IsEmpty())
        return;
    const Int64 DX = Int64(B.X) - A.X, DY = Int64(B.Y) - A.Y;
    const Int64 AX = std::llabs(DX), AY = std::llabs(DY);
    const Int64 Steps = std::max(AX, AY);
    if (Steps == 0)
        return;
    const bool XMajor = AX >= AY;
    const Int64 Major0 = XMajor ? A.X : A.Y, Minor0 = XMajor ? A.Y : A.X;
    const Int64 MajorDir = (XMajor ? DX : DY) < 0 ? -1 : 1;
    const Int64 MinorDir = (XMajor ? DY : DX) < 0 ? -1 : 1;
    const Int64 MinorLen = XMajor ? AY : AX;
    // Steps I in [First, Last) whose major coordinate is inside the clip.
    const Int64 Lo = XMajor ? Box.Left : Box.Top, Hi = (XMajor ? Box.Right : Box.Bottom) - 1;
    Int64 First, Last;
    if (MajorDir > 0) {
        First = std::max<Int64>(0, Lo - Major0);
        Last = std::min<Int64>(Steps, Hi - Major0 + 1);
    } else {
        First = std::max<Int64>(0, Major0 - Hi);
        Last = std::min<Int64>(Steps, Major0 - Lo + 1);
    }
    const TColor Color = FPen->Color();
    for (Int64 I = First; I < Last; ++I) {
        const Int64 Major = Major0 + MajorDir * I;
        const Int64 Minor = Minor0 + MinorDir * ((2 * I * MinorLen + Steps - 1) / (2 * Steps));
        const Int64 X = XMajor ? Major : Minor, Y = XMajor ? Minor : Major;
        if (X >= Box.Left && X < Box.Right && Y >= Box.Top && Y < Box.Bottom)
            Span(Integer(Y), Integer(X), Integer(X) + 1, Color);
    }
}

namespace {

// One pixel from SB to DB bytes: a 24-bit source gives a 32-bit target
// alpha 0, a 24-bit target drops the source's alpha.
inline void CopyPixel(Byte* Q, Integer DB, const Byte* P, Integer SB)
{
    Q[0] = P[0];
    Q[1] = P[1];
    Q[2] = P[2];
    if (DB == 4)
        Q[3] = SB == 4 ? P[3] : 0;
}

// Count pixels side by side, SB bytes each, into DB bytes each.
void CopyPixels(Byte* Q, Integer DB, const Byte* P, Integer SB, size_t Count)
{
    if (SB == DB) {
        std::memcpy(Q, P, Count * size_t(DB));
        return;
    }
    for (size_t I = 0; I < Count; ++I)
        CopyPixel(Q + I * size_t(DB), DB, P + I * size_t(SB), SB);
}

} // namespace

void TCanvas::CopyRect(const TRect& DestRect, TCanvas* Source, const TRect& SourceRect)
{
    TBitmap* Src = Source ? Source->Bitmap() : nullptr;
    if (!Src || Src->Empty() || DestRect.IsEmpty() || SourceRect.IsEmpty())
        return;
    const TRect B = Bounds();
    if (B.IsEmpty())
        return;
    // Copying within one bitmap reads from a copy of it.
    TOwnedPtr<TBitmap> Copy;
    if (Src == FBitmap) {
        Copy = MakeOwned<TBitmap>();
        Copy->Assign(Src);
        Src = Copy.get();
    }
    const Int64 DW = Int64(DestRect.Right) - DestRect.Left, DH = Int64(DestRect.Bottom) - DestRect.Top;
    const Int64 SW = Int64(SourceRect.Right) - SourceRect.Left, SH = Int64(SourceRect.Bottom) - SourceRect.Top;
    const Integer SB = Src->BytesPerPixel(), DB = FBitmap->BytesPerPixel();
    const Integer X1 = std::max(DestRect.Left, B.Left), X2 = std::min(DestRect.Right, B.Right);
    const Integer Y1 = std::max(DestRect.Top, B.Top), Y2 = std::min(DestRect.Bottom, B.Bottom);
    // Source rectangles are in the source canvas's logical coordinates.
    const TPoint From = Source->Origin();
    // At the same width, target column X takes source column X + Shift.
    const Int64 Shift = Int64(SourceRect.Left) - DestRect.Left - From.X;
    for (Integer Y = Y1; Y < Y2; ++Y) {
        // Each target pixel takes the source pixel under its centre.
        const Int64 SY = SourceRect.Top + ((2 * (Y - Int64(DestRect.Top)) + 1) * SH) / (2 * DH) - From.Y;
        if (SY < 0 || SY >= Src->Height())
            continue;
        const Byte* S = Src->ScanLine(Integer(SY));
        ForEachVisible(Y, X1, X2, [&](Integer A, Integer B) {
            if (SW == DW) {
                // One to one: the span, narrowed to the columns the source
                // has (the loop below skips the others), is one block.
                const Int64 L = std::max<Int64>(A, -Shift), R = std::min<Int64>(B, Src->Width() - Shift);
                if (L < R)
                    CopyPixels(PixelAddress(Integer(L), Y), DB, S + size_t(L + Shift) * SB, SB, size_t(R - L));
                return;
            }
            Byte* const Row = PixelAddress(A, Y);
            for (Integer X = A; X < B; ++X) {
                const Int64 SX = SourceRect.Left + ((2 * (X - Int64(DestRect.Left)) + 1) * SW) / (2 * DW) - From.X;
                if (SX >= 0 && SX < Src->Width())
                    CopyPixel(Row + size_t(X - A) * DB, DB, S + size_t(SX) * SB, SB);
            }
        });
    }
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic)
{
    if (Graphic && !Graphic->Empty())
        StretchDraw(Rect(X, Y, Integer(std::clamp<Int64>(Int64(X) + Graphic->Width(), INT32_MIN, INT32_MAX)),
                        Integer(std::clamp<Int64>(Int64(Y) + Graphic->Height(), INT32_MIN, INT32_MAX))),
            Graphic);
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic)
{
    if (!Graphic || Graphic->Empty() || R.IsEmpty())
        return;
    const TRect B = Bounds();
    if (B.IsEmpty())
        return;
    const TRect Area = BitmapRect();
    const bool Whole = !FClip ||
        (RegionKind(*FClip) == SIMPLEREGION && B.Left <= Area.Left && B.Top <= Area.Top && B.Right >= Area.Right &&
            B.Bottom >= Area.Bottom);
    if (Whole) {
        Graphic->Draw(FBitmap,
            Rect(Integer(std::clamp<Int64>(Int64(R.Left) - FOrigin.X, INT32_MIN, INT32_MAX)),
                Integer(std::clamp<Int64>(Int64(R.Top) - FOrigin.Y, INT32_MIN, INT32_MAX)),
                Integer(std::clamp<Int64>(Int64(R.Right) - FOrigin.X, INT32_MIN, INT32_MAX)),
                Integer(std::clamp<Int64>(Int64(R.Bottom) - FOrigin.Y, INT32_MIN, INT32_MAX))));
        return;
    }
    // Clipped: the picture draws into a copy of the clip's box, whose
    // visible pieces are then copied back, so pictures that blend see what
    // was there.
    TOwnedPtr<TBitmap> Part(MakeOwned<TBitmap>());
    Part->SetPixelFormat(FBitmap->PixelFormat());
    Part->SetSize(B.Width(), B.Height());
    const size_t Bytes = size_t(B.Width()) * FBitmap->BytesPerPixel();
    for (Integer Y = B.Top; Y < B.Bottom; ++Y)
        std::memcpy(Part->ScanLine(Y - B.Top), PixelAddress(B.Left, Y), Bytes);
    Graphic->Draw(Part.get(),
        Rect(Integer(std::clamp<Int64>(Int64(R.Left) - B.Left, INT32_MIN, INT32_MAX)),
            Integer(std::clamp<Int64>(Int64(R.Top) - B.Top, INT32_MIN, INT32_MAX)),
            Integer(std::clamp<Int64>(Int64(R.Right) - B.Left, INT32_MIN, INT32_MAX)),
            Integer(std::clamp<Int64>(Int64(R.Bottom) - B.Top, INT32_MIN, INT32_MAX))));
    const Integer Bpp = FBitmap->BytesPerPixel();
    for (Integer Y = B.Top; Y < B.Bottom; ++Y)
        ForEachVisible(Y, B.Left, B.Right, [&](Integer A, Integer E) {
            std::memcpy(PixelAddress(A, Y), Part->ScanLine(Y - B.Top) + size_t(A - B.Left) * Bpp, size_t(E - A) * Bpp);
        });
}

// --- gradients -------------------------------------------------------------

bool GradientFill(TCanvas* Canvas, std::span<const TRIVERTEX> Vertices, std::span<const GRADIENT_RECT> Rects,
    Cardinal Mode)
{
    if (Mode != GRADIENT_FILL_RECT_H && Mode != GRADIENT_FILL_RECT_V)
        return false;
    for (const GRADIENT_RECT& G : Rects)
        if (G.UpperLeft >= Vertices.size() || G.LowerRight >= Vertices.size())
            return false;
    TBitmap* Bmp = Canvas ? Canvas->Bitmap() : nullptr;
    if (!Bmp)
        return true;
    const TRect Clip = Canvas->Bounds();
    const Integer Bpp = Bmp->BytesPerPixel();
    for (const GRADIENT_RECT& G : Rects) {
        const TRIVERTEX* V1 = &Vertices[G.UpperLeft];
        const TRIVERTEX* V2 = &Vertices[G.LowerRight];
        // The colour runs from the vertex on the left (top) to the other.
        const bool Horizontal = Mode == GRADIENT_FILL_RECT_H;
        if ((Horizontal ? V1->x : V1->y) > (Horizontal ? V2->x : V2->y))
            std::swap(V1, V2);
        const Integer Left = std::min(V1->x, V2->x), Right = std::max(V1->x, V2->x);
        const Integer Top = std::min(V1->y, V2->y), Bottom = std::max(V1->y, V2->y);
        const Int64 Length = Horizontal ? Int64(Right) - Left : Int64(Bottom) - Top;
        if (Length <= 0)
            continue;
        auto At = [&](Int64 Pos, Word C1, Word C2) { return Byte((C1 + (Int64(C2) - C1) * Pos / Length) >> 8); };
        const Integer X1 = std::max(Left, Clip.Left), X2 = std::min(Right, Clip.Right);
        const Integer Y1 = std::max(Top, Clip.Top), Y2 = std::min(Bottom, Clip.Bottom);
        if (X1 >= X2 || Y1 >= Y2)
            continue;
        // The pixels of one row (across: each row the same) or of one
        // colour (down: a row's colour) made once, then copied where the
        // clip lets them: a pixel's colour is worked out once, not once per
        // row.
        auto PixelAt = [&](Int64 Pos, Byte* D) {
            D[0] = At(Pos, V1->Blue, V2->Blue);
            D[1] = At(Pos, V1->Green, V2->Green);
            D[2] = At(Pos, V1->Red, V2->Red);
            if (Bpp == 4)
                D[3] = At(Pos, V1->Alpha, V2->Alpha);
        };
        std::vector<Byte> Row(size_t(X2 - X1) * Bpp);
        if (Horizontal)
            for (Integer X = X1; X < X2; ++X)
                PixelAt(Int64(X) - Left, &Row[size_t(X - X1) * Bpp]);
        for (Integer Y = Y1; Y < Y2; ++Y) {
            if (!Horizontal) {
                PixelAt(Int64(Y) - Top, Row.data());
                for (size_t Off = size_t(Bpp); Off < Row.size(); Off += size_t(Bpp))
                    std::memcpy(&Row[Off], Row.data(), size_t(Bpp));
            }
            Canvas->ForEachVisible(Y, X1, X2, [&](Integer A, Integer B) {
                std::memcpy(Canvas->PixelAddress(A, Y), &Row[size_t(A - X1) * Bpp], size_t(B - A) * Bpp);
            });
        }
    }
    return true;
}
