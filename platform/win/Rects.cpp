/*
 * Pointer forms of the layer's rectangle routines. Each answers false on a null pointer and
 * otherwise works through the value forms in Rects.h, so both forms agree on what counts as empty.
 */
#include "platform/win/Rects.h"
#include <algorithm>

bool SetRect(RECT* Rect, LONG Left, LONG Top, LONG Right, LONG Bottom)
{
    if (!Rect)
        return false;
    *Rect = { Left, Top, Right, Bottom };
    return true;
}

bool SetRectEmpty(RECT* Rect)
{
    return SetRect(Rect, 0, 0, 0, 0);
}

bool IsRectEmpty(const RECT* Rect)
{
    // A null rectangle counts as empty.
    return !Rect || RectEmpty(*Rect);
}

bool EqualRect(const RECT* A, const RECT* B)
{
    return A && B && *A == *B;
}

bool OffsetRect(RECT* Rect, LONG Dx, LONG Dy)
{
    if (!Rect)
        return false;
    *Rect = RectOffset(*Rect, Dx, Dy);
    return true;
}

bool InflateRect(RECT* Rect, LONG Dx, LONG Dy)
{
    if (!Rect)
        return false;
    // No empty check follows. A negative Dx or Dy shrinks the rectangle, and a Dx of 2 turns {10,
    // 0, 20, 5} into {8, 0, 22, 5}.
    Rect->left -= Dx;
    Rect->top -= Dy;
    Rect->right += Dx;
    Rect->bottom += Dy;
    return true;
}

bool IntersectRect(RECT* Dest, const RECT* A, const RECT* B)
{
    if (!Dest || !A || !B)
        return false;
    *Dest = RectIntersection(*A, *B);
    return !RectEmpty(*Dest);
}

bool UnionRect(RECT* Dest, const RECT* A, const RECT* B)
{
    if (!Dest || !A || !B)
        return false;
    // An empty side adds nothing: an empty A with {5, 5, 10, 10} gives {5, 5, 10, 10}, and two
    // empty sides give an empty result and false.
    if (RectEmpty(*A))
        *Dest = RectEmpty(*B) ? RECT {} : *B;
    else if (RectEmpty(*B))
        *Dest = *A;
    else
        *Dest = { std::min(A->left, B->left), std::min(A->top, B->top), std::max(A->right, B->right),
            std::max(A->bottom, B->bottom) };
    return !RectEmpty(*Dest);
}
