#include "platform/win/RectRegion.h"
#include <algorithm>

namespace WinDetail {

void SubtractRect(const RECT& A, const RECT& B, std::vector<RECT>& Out)
{
    const RECT Cut = RectIntersection(A, B);
    if (RectEmpty(Cut)) {
        if (!RectEmpty(A))
            Out.push_back(A);
        return;
    }
    if (A.top < Cut.top)
        Out.push_back({ A.left, A.top, A.right, Cut.top });
    if (Cut.bottom < A.bottom)
        Out.push_back({ A.left, Cut.bottom, A.right, A.bottom });
    if (A.left < Cut.left)
        Out.push_back({ A.left, Cut.top, Cut.left, Cut.bottom });
    if (Cut.right < A.right)
        Out.push_back({ Cut.right, Cut.top, A.right, Cut.bottom });
}

RECT TRectRegion::Bounds() const
{
    RECT Result {};
    for (const RECT& R : FRects)
        UnionRect(&Result, &Result, &R);
    return Result;
}

bool TRectRegion::Intersects(const RECT& R) const
{
    for (const RECT& Piece : FRects)
        if (!RectEmpty(RectIntersection(Piece, R)))
            return true;
    return false;
}

bool TRectRegion::Contains(POINT P) const
{
    for (const RECT& Piece : FRects)
        if (PtInRect(&Piece, P))
            return true;
    return false;
}

void TRectRegion::Include(const RECT& R)
{
    if (RectEmpty(R))
        return;
    // Most areas go into an empty region or one holding them already (a
    // scroll's strip, a child inside the client area): neither needs the
    // list of parts not yet covered.
    if (FRects.empty()) {
        FRects.push_back(R);
        return;
    }
    for (const RECT& Have : FRects)
        if (Have.left <= R.left && R.right <= Have.right && Have.top <= R.top && R.bottom <= Have.bottom)
            return;
    // Only the parts not yet covered are added, so the pieces stay disjoint.
    std::vector<RECT> Fresh { R };
    for (const RECT& Have : FRects) {
        std::vector<RECT> Left;
        for (const RECT& F : Fresh)
            SubtractRect(F, Have, Left);
        Fresh.swap(Left);
        if (Fresh.empty())
            return;
    }
    FRects.insert(FRects.end(), Fresh.begin(), Fresh.end());
    Collapse();
}

void TRectRegion::Include(const TRectRegion& Other)
{
    for (const RECT& R : Other.FRects)
        Include(R);
}

void TRectRegion::Exclude(const RECT& R)
{
    if (RectEmpty(R) || FRects.empty())
        return;
    // A paint excludes every sibling above the window, most of them
    // elsewhere: those leave the region as it is, without a copy.
    const auto First = std::find_if(FRects.begin(), FRects.end(), [&](const RECT& Have) {
        return Have.left < R.right && R.left < Have.right && Have.top < R.bottom && R.top < Have.bottom;
    });
    if (First == FRects.end())
        return;
    // The pieces before the first one met stay where they are; the rest is
    // cut into a buffer the thread keeps (a window's clip excludes each of
    // its children in turn: a new vector each time was most of the cost).
    thread_local std::vector<RECT> Left;
    Left.clear();
    for (auto It = First; It != FRects.end(); ++It)
        SubtractRect(*It, R, Left);
    FRects.erase(First, FRects.end());
    FRects.insert(FRects.end(), Left.begin(), Left.end());
    Collapse();
}

void TRectRegion::IntersectWith(const RECT& R)
{
    // In place: a control cut from its parent's clip of many pieces made
    // and freed a list each time.
    size_t Kept = 0;
    for (const RECT& Have : FRects) {
        const RECT Cut = RectIntersection(Have, R);
        if (!RectEmpty(Cut))
            FRects[Kept++] = Cut;
    }
    FRects.resize(Kept);
}

void TRectRegion::IntersectWith(const TRectRegion& Other)
{
    if (Other.FRects.size() == 1) {
        IntersectWith(Other.FRects.front());
        return;
    }
    std::vector<RECT> Left;
    for (const RECT& Have : FRects)
        for (const RECT& O : Other.FRects) {
            const RECT Cut = RectIntersection(Have, O);
            if (!RectEmpty(Cut))
                Left.push_back(Cut);
        }
    FRects.swap(Left);
    Collapse();
}

void TRectRegion::Offset(LONG Dx, LONG Dy)
{
    for (RECT& R : FRects)
        R = RectOffset(R, Dx, Dy);
}

void TRectRegion::Collapse()
{
    if (!FExact && FRects.size() > MaxRects)
        FRects = { Bounds() };
}

}
