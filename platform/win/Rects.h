// Rectangle and point routines of the window layer. Right and bottom are
// exclusive; a rectangle whose right or bottom is not beyond its left or
// top is empty.
#pragma once
#include "platform/win/Messages.h"

bool SetRect(RECT* Rect, LONG Left, LONG Top, LONG Right, LONG Bottom);
bool SetRectEmpty(RECT* Rect);
bool IsRectEmpty(const RECT* Rect);
bool EqualRect(const RECT* A, const RECT* B);
// Inline: hit tests ask it for every window they pass.
inline bool PtInRect(const RECT* Rect, POINT Point)
{
    return Rect && Point.x >= Rect->left && Point.x < Rect->right && Point.y >= Rect->top && Point.y < Rect->bottom;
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
