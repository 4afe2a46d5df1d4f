// Rectangle and point routines of the window layer. Right and bottom are
// exclusive; a rectangle whose right or bottom is not beyond its left or
// top is empty.
#pragma once
#include "platform/win/Messages.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

bool SetRect(RECT* Rect, LONG Left, LONG Top, LONG Right, LONG Bottom);
bool SetRectEmpty(RECT* Rect);
bool IsRectEmpty(const RECT* Rect);
bool EqualRect(const RECT* A, const RECT* B);
// Inline: hit tests ask it for every window they pass.
inline bool PtInRect(const RECT* Rect, POINT Point)
{
    return Rect && Point.x >= Rect->left && Point.x < Rect->right && Point.y >= Rect->top && Point.y < Rect->bottom;
}
// Scans Rects[0, Count) down for the last rectangle holding (X, Y), right
// and bottom edges outside, and answers its index + 1; 0 when none holds
// it. Rect is any of the layer's four 32-bit sides in the order left, top,
// right, bottom. Hit tests scan a window's packed child rectangles with it:
// one compare of all four sides a rectangle, one well-predicted branch,
// where side by side compares mispredict on every other rectangle.
template<class Rect>
inline size_t LastRectHolding(const Rect* Rects, size_t Count, int32_t X, int32_t Y)
{
    static_assert(sizeof(Rect) == 4 * sizeof(int32_t), "four 32-bit sides");
#ifdef __SSE2__
    const __m128i Point = _mm_setr_epi32(X, Y, X, Y);
    // Four rectangles a step: each compare gives all ones where the sides
    // hold the point, packed to four bits a rectangle, so one branch
    // (rarely taken) looks at four.
    const __m128i Holding = _mm_setr_epi32(0, 0, -1, -1);
    size_t I = Count;
    for (; I >= 4; I -= 4) {
        const __m128i* At = reinterpret_cast<const __m128i*>(Rects + I - 4);
        const __m128i A = _mm_xor_si128(_mm_cmpgt_epi32(_mm_loadu_si128(At), Point), Holding);
        const __m128i B = _mm_xor_si128(_mm_cmpgt_epi32(_mm_loadu_si128(At + 1), Point), Holding);
        const __m128i C = _mm_xor_si128(_mm_cmpgt_epi32(_mm_loadu_si128(At + 2), Point), Holding);
        const __m128i D = _mm_xor_si128(_mm_cmpgt_epi32(_mm_loadu_si128(At + 3), Point), Holding);
        // A zero nibble: a rectangle whose four sides all agree.
        const unsigned Differ =
            unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(A, B), _mm_packs_epi32(C, D))));
        const unsigned Same = ~Differ;
        const unsigned Held = Same & (Same >> 1) & (Same >> 2) & (Same >> 3) & 0x1111u;
        if (Held != 0)
            // The highest rectangle holding the point: the top nibble set.
            return I - 4 + size_t((31 - __builtin_clz(Held)) / 4) + 1;
    }
    for (; I > 0; --I) {
        const __m128i Sides = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Rects + I - 1));
        // Left and top not beyond the point, right and bottom beyond it.
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(Sides, Point))) == 0b1100)
            return I;
    }
#else
    for (size_t I = Count; I > 0; --I) {
        int32_t S[4];
        std::memcpy(S, Rects + I - 1, sizeof S);
        if (X >= S[0] && Y >= S[1] && X < S[2] && Y < S[3])
            return I;
    }
#endif
    return 0;
}
bool OffsetRect(RECT* Rect, LONG Dx, LONG Dy);
bool InflateRect(RECT* Rect, LONG Dx, LONG Dy);
// The common part; empty (and false) when there is none.
bool IntersectRect(RECT* Dest, const RECT* A, const RECT* B);
// The smallest rectangle holding both; an empty one adds nothing.
bool UnionRect(RECT* Dest, const RECT* A, const RECT* B);

// Value forms of the same, for the layer's own code.
inline bool RectEmpty(const RECT& R)
{
    return R.right <= R.left || R.bottom <= R.top;
}
// Inline, as the two above: a paint places itself among all its siblings.
inline RECT RectIntersection(const RECT& A, const RECT& B)
{
    const RECT R { A.left > B.left ? A.left : B.left, A.top > B.top ? A.top : B.top,
        A.right < B.right ? A.right : B.right, A.bottom < B.bottom ? A.bottom : B.bottom };
    return RectEmpty(R) ? RECT {} : R;
}
inline RECT RectOffset(RECT R, LONG Dx, LONG Dy)
{
    R.left += Dx;
    R.right += Dx;
    R.top += Dy;
    R.bottom += Dy;
    return R;
}
inline LONG RectWidth(const RECT& R)
{
    return R.right - R.left;
}
inline LONG RectHeight(const RECT& R)
{
    return R.bottom - R.top;
}
