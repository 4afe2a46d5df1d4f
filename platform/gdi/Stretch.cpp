// Stretched copies between bitmaps: nearest pixel, or the average of the
// source area each target pixel covers (the halftone mode). The halftone's
// values are exact to the bit (thumbnails are compared byte for byte): a
// row's sums are whole numbers a float holds exactly, and the rows' shares
// add in one order, each rounded as a float.
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/PixelRows.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

struct TSpan {
    Int64 First, Last; // target pixels inside the target bitmap, Last exclusive
};

TSpan Clip(Int64 Lo, Int64 Hi, Integer Limit)
{
    return { std::max<Int64>(Lo, 0), std::min<Int64>(Hi, Limit) };
}

// Source pixels covering target pixel D (relative to the rectangle) and
// their weights: source pixel S covers [S*DstLen, (S+1)*DstLen) and target
// pixel D covers [D*SrcLen, (D+1)*SrcLen) on one scale; a weight is the
// length of the overlap, and the weights of one target pixel add up to SrcLen.
struct TTap {
    Integer Source;
    Int64 Weight;
};

void Taps(Int64 D, Int64 DstLen, Int64 SrcLen, std::vector<TTap>& Out)
{
    Out.clear();
    const Int64 Lo = D * SrcLen, Hi = (D + 1) * SrcLen;
    for (Int64 S = Lo / DstLen; S * DstLen < Hi && S < SrcLen; ++S) {
        Int64 W = std::min(Hi, (S + 1) * DstLen) - std::max(Lo, S * DstLen);
        if (W > 0)
            Out.push_back({ Integer(S), W });
    }
}

void Put(Byte* D, Integer DstBpp, const float* Value)
{
    for (Integer C = 0; C < DstBpp; ++C)
        D[C] = Byte(std::clamp(std::nearbyint(Value[C]), 0.0f, 255.0f));
}

// The source at its own size: pixel X - R.Left of row Y - R.Top, which is
// what the nearest pixel is at a scale of 1, row by row.
void CopyOwnSize(Byte* D, const Byte* S, Int64 Count, Integer SB, Integer DB)
{
    if (SB == DB) {
        std::memcpy(D, S, size_t(Count) * SB);
        return;
    }
    // A photo decoded to 24 bits goes onto a 32-bit page by the widest
    // vectors the processor has: at two 4K monitors a pixel at a time
    // costs a tenth of the start.
    if (SB == 3 && DB == 4) {
        GdiRows::Widen24(S, D, Integer(Count));
        return;
    }
    Int64 X = 0;
    for (; X < Count; ++X, S += SB, D += DB) {
        D[0] = S[0];
        D[1] = S[1];
        D[2] = S[2];
        if (DB == 4)
            D[3] = 0;
    }
}

void DrawNearest(TBitmap* Dest, const TRect& R, const TBitmap* Src, TSpan Xs, TSpan Ys)
{
    const Int64 RW = Int64(R.Right) - R.Left, RH = Int64(R.Bottom) - R.Top;
    const Int64 SW = Src->Width(), SH = Src->Height();
    const Integer SB = Src->BytesPerPixel(), DB = Dest->BytesPerPixel();
    if (RW == SW && RH == SH) {
        for (Int64 Y = Ys.First; Y < Ys.Last; ++Y)
            CopyOwnSize(Dest->ScanLine(Integer(Y)) + Xs.First * DB,
                Src->ScanLine(Integer(Y - R.Top)) + (Xs.First - R.Left) * SB, Xs.Last - Xs.First, SB, DB);
        return;
    }
    std::vector<Integer> Column(size_t(Xs.Last - Xs.First));
    for (Int64 X = Xs.First; X < Xs.Last; ++X)
        Column[size_t(X - Xs.First)] = Integer(((2 * (X - R.Left) + 1) * SW) / (2 * RW));
    for (Int64 Y = Ys.First; Y < Ys.Last; ++Y) {
        const Byte* S = Src->ScanLine(Integer(((2 * (Y - R.Top) + 1) * SH) / (2 * RH)));
        Byte* D = Dest->ScanLine(Integer(Y)) + Xs.First * DB;
        for (Integer SX : Column) {
            const Byte* P = S + size_t(SX) * SB;
            D[0] = P[0];
            D[1] = P[1];
            D[2] = P[2];
            if (DB == 4)
                D[3] = SB == 4 ? P[3] : 0;
            D += DB;
        }
    }
}

// The four channels of one pixel, worked on together: each lane takes the
// operations, in the order, that its channel alone would.
typedef float TLanes __attribute__((vector_size(16)));

// A source row's sum for every target column, as the taps weigh it. The
// weights are whole numbers (overlap lengths) and so are the pixels, so
// every product and partial sum is a whole number no larger than the
// column's sum, at most 255 times the source's width: below 2^24, where a
// float holds every whole number exactly. The sums are therefore added as
// integers, in any order, and each equals to the bit what adding the float
// products in the taps' order gives.
static_assert(Int64(MaxGraphicSide) * 255 < (Int64(1) << 24), "a row's sums must stay exact in a float");

typedef std::int32_t TInts __attribute__((vector_size(16)));
typedef Byte TQuad __attribute__((vector_size(4)));

// The taps of one target column: the source pixels First .. Last, of which
// only the two ends may be covered in part (weights FirstWeight and
// LastWeight); every pixel between is covered whole, with the weight of a
// source pixel's length on the common scale (the target's length).
struct TColumnSpan {
    size_t First = 0, Last = 0; // byte offsets of the pixels in the row
    std::int32_t FirstWeight = 0, LastWeight = 0;
};

// The four bytes at P as four integers. With three channels the fourth is
// the next pixel's first channel: that lane is not used.
inline TInts Widen(const Byte* P)
{
#ifdef __SSE2__
    // Said outright: compilers widen the bytes one by one otherwise.
    std::int32_t Word;
    std::memcpy(&Word, P, sizeof Word);
    const __m128i Zero = _mm_setzero_si128();
    return TInts(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(Word), Zero), Zero));
#else
    TQuad Q;
    std::memcpy(&Q, P, sizeof Q);
    return __builtin_convertvector(Q, TInts);
#endif
}

// The weighted sums of one source row for every target column. Row has one
// byte more than its pixels, so the last pixel's four bytes can be read.
template<Integer SB>
void SumRow(const Byte* Row, const std::vector<TColumnSpan>& Columns, std::int32_t Whole, std::vector<TLanes>& Out)
{
    for (size_t I = 0; I < Columns.size(); ++I) {
        const TColumnSpan& C = Columns[I];
        TInts Sum = Widen(Row + C.First) * C.FirstWeight;
        if (C.Last != C.First) {
            TInts Inner {};
            for (size_t At = C.First + SB; At < C.Last; At += SB)
                Inner += Widen(Row + At);
            Sum += Inner * Whole + Widen(Row + C.Last) * C.LastWeight;
        }
        Out[I] = __builtin_convertvector(Sum, TLanes);
    }
}

template<Integer SB>
void DrawHalftoneOf(TBitmap* Dest, const TRect& R, const TBitmap* Src, TSpan Xs, TSpan Ys)
{
    const Int64 RW = Int64(R.Right) - R.Left, RH = Int64(R.Bottom) - R.Top;
    const Int64 SW = Src->Width(), SH = Src->Height();
    const Integer DB = Dest->BytesPerPixel();
    const size_t Count = size_t(Xs.Last - Xs.First);
    std::vector<TColumnSpan> Columns(Count);
    std::vector<TTap> Spans;
    for (size_t I = 0; I < Count; ++I) {
        Taps(Xs.First + Int64(I) - R.Left, RW, SW, Spans);
        Columns[I].First = size_t(Spans.front().Source) * SB;
        Columns[I].Last = size_t(Spans.back().Source) * SB;
        Columns[I].FirstWeight = std::int32_t(Spans.front().Weight);
        Columns[I].LastWeight = std::int32_t(Spans.back().Weight);
    }
    // A pixel covered whole weighs the length of a source pixel on the
    // common scale: the target's width (only when shrinking, so at most
    // the source's width).
    const std::int32_t Whole = std::int32_t(std::min(RW, SW));
    std::vector<Byte> Padded(SB == 3 ? size_t(SW) * SB + 1 : 0);
    // A source row's sums serve every target row it reaches: the last two
    // rows summed are kept (rows come in order).
    struct TSummed {
        Integer Row = -1;
        std::vector<TLanes> Sums;
    } Summed[2];
    for (TSummed& S : Summed)
        S.Sums.resize(Count);
    std::vector<TTap> RowTaps;
    std::vector<TLanes> Sum(Count);
    const float FSW = float(SW), FSH = float(SH);
    for (Int64 Y = Ys.First; Y < Ys.Last; ++Y) {
        Taps(Y - R.Top, RH, SH, RowTaps);
        std::fill(Sum.begin(), Sum.end(), TLanes {});
        for (const TTap& RowTap : RowTaps) {
            TSummed* Row = Summed[0].Row == RowTap.Source ? &Summed[0]
                : Summed[1].Row == RowTap.Source          ? &Summed[1]
                : Summed[0].Row < Summed[1].Row           ? &Summed[0]
                                                          : &Summed[1];
            if (Row->Row != RowTap.Source) {
                const Byte* Line = Src->ScanLine(RowTap.Source);
                if (SB == 3) {
                    std::memcpy(Padded.data(), Line, size_t(SW) * SB);
                    Line = Padded.data();
                }
                SumRow<SB>(Line, Columns, Whole, Row->Sums);
                Row->Row = RowTap.Source;
            }
            const float Weight = float(RowTap.Weight);
            for (size_t I = 0; I < Count; ++I)
                Sum[I] += Row->Sums[I] / FSW * Weight;
        }
        Byte* D = Dest->ScanLine(Integer(Y)) + Xs.First * DB;
        for (size_t I = 0; I < Count; ++I, D += DB) {
            const TLanes Value = Sum[I] / FSH;
            const float Line[4] = { Value[0], Value[1], Value[2], SB == 4 ? Value[3] : 0.0f };
            Put(D, DB, Line);
        }
    }
}

} // namespace

void StretchDraw(TBitmap* Dest, const TRect& DestRect, const TBitmap* Source, TStretchMode Mode)
{
    if (!Dest || !Source || Source->Empty() || Dest->Empty())
        return;
    if (Int64(DestRect.Right) <= DestRect.Left || Int64(DestRect.Bottom) <= DestRect.Top)
        return;
    TSpan Xs = Clip(DestRect.Left, DestRect.Right, Dest->Width());
    TSpan Ys = Clip(DestRect.Top, DestRect.Bottom, Dest->Height());
    if (Xs.First >= Xs.Last || Ys.First >= Ys.Last)
        return;
    // Drawing a bitmap into itself reads from a copy.
    TOwnedPtr<TBitmap> Copy;
    if (Source == Dest) {
        Copy.reset(New<TBitmap>());
        Copy->Assign(const_cast<TBitmap*>(Source));
        Source = Copy.get();
    }
    if (Mode == smHalftone && Source->BytesPerPixel() == 4)
        DrawHalftoneOf<4>(Dest, DestRect, Source, Xs, Ys);
    else if (Mode == smHalftone)
        DrawHalftoneOf<3>(Dest, DestRect, Source, Xs, Ys);
    else
        DrawNearest(Dest, DestRect, Source, Xs, Ys);
}
