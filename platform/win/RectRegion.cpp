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
    // As UnionRect over the pieces, in line: a scroll step asks it of every
    // region it makes.
    RECT Result {};
    for (const RECT& R : FRects) {
        if (RectEmpty(R))
            continue;
        if (RectEmpty(Result))
            Result = R;
        else
            Result = { std::min(Result.left, R.left), std::min(Result.top, R.top), std::max(Result.right, R.right),
                std::max(Result.bottom, R.bottom) };
    }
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
    // The parts are worked out in lists the thread keeps: every window a
    // repaint reaches takes its update area so.
    thread_local std::vector<RECT> Fresh, Left;
    Fresh.assign(1, R);
    for (const RECT& Have : FRects) {
        Left.clear();
        for (const RECT& F : Fresh)
            SubtractRect(F, Have, Left);
        Fresh.swap(Left);
        if (Fresh.empty())
            return;
    }
    FRects.insert(FRects.end(), Fresh.begin(), Fresh.end());
    Collapse();
    Changed();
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
    // In place: a window's clip excludes each of its children in turn, and
    // most pieces lie elsewhere. A piece met is replaced by its first part
    // outside R, the others appended (they lie outside R: the scan stops
    // before them); a piece inside R is dropped.
    const size_t Count = FRects.size();
    bool Dropped = false;
    for (size_t I = 0; I < Count; ++I) {
        const RECT Have = FRects[I];
        if (!(Have.left < R.right && R.left < Have.right && Have.top < R.bottom && R.top < Have.bottom))
            continue;
        const size_t Before = FRects.size();
        SubtractRect(Have, R, FRects);
        if (FRects.size() == Before) {
            FRects[I] = {};
            Dropped = true;
            continue;
        }
        FRects[I] = FRects.back();
        FRects.pop_back();
    }
    if (Dropped)
        std::erase_if(FRects, [](const RECT& Piece) { return RectEmpty(Piece); });
    Changed();
}

TRectRegion TRectRegion::Cut(const RECT& R) const
{
    TRectRegion Result;
    Result.FExact = FExact;
    if (RectEmpty(R))
        return Result;
    auto Keep = [&](const RECT& Have) {
        const RECT Part = RectIntersection(Have, R);
        if (!RectEmpty(Part))
            Result.FRects.push_back(Part);
    };
    if (FRects.size() <= IndexFrom) {
        for (const RECT& Have : FRects)
            Keep(Have);
        return Result;
    }
    // A clip of hundreds of pieces is cut for each of the controls painted
    // on it: the pieces sorted by top once, a cut looks only at those whose
    // top lies less than the tallest piece's height above R.
    if (FByTop.empty()) {
        FByTop = FRects;
        std::sort(FByTop.begin(), FByTop.end(), [](const RECT& A, const RECT& B) { return A.top < B.top; });
        FTallest = 0;
        for (const RECT& Piece : FByTop)
            FTallest = std::max(FTallest, Int64(Piece.bottom) - Piece.top);
    }
    const Int64 From = Int64(R.top) - FTallest;
    auto It = std::lower_bound(FByTop.begin(), FByTop.end(), From,
        [](const RECT& Piece, Int64 Top) { return Piece.top <= Top; });
    for (; It != FByTop.end() && It->top < R.bottom; ++It)
        Keep(*It);
    return Result;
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
    Changed();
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
    Changed();
}

void TRectRegion::Offset(LONG Dx, LONG Dy)
{
    for (RECT& R : FRects)
        R = RectOffset(R, Dx, Dy);
    Changed();
}

void TRectRegion::Collapse()
{
    if (!FExact && FRects.size() > MaxRects)
        FRects = { Bounds() };
}

}
