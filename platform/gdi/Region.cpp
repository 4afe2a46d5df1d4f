#include "platform/gdi/Region.h"
#include "platform/gdi/Canvas.h"
#include "platform/win/WindowTree.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <mutex>
#include <type_traits>
#include <vector>

// --- region values ----------------------------------------------------------

TRegion::TRegion()
{
    pixman_region32_init(&FRegion);
}

TRegion::TRegion(const TRect& R)
{
    if (R.IsEmpty())
        pixman_region32_init(&FRegion);
    else
        pixman_region32_init_rect(&FRegion, R.Left, R.Top, unsigned(Int64(R.Right) - R.Left),
            unsigned(Int64(R.Bottom) - R.Top));
}

TRegion::TRegion(std::span<const pixman_box32_t> Boxes)
{
    pixman_region32_init_rects(&FRegion, Boxes.data(), int(Boxes.size()));
}

TRegion::TRegion(const TRegion& Other)
{
    pixman_region32_init(&FRegion);
    pixman_region32_copy(&FRegion, const_cast<pixman_region32_t*>(&Other.FRegion));
}

// A region's boxes live on the heap (or in pixman's shared empty data),
// never inside the region itself: it moves by taking them over.
TRegion::TRegion(TRegion&& Other) noexcept
    : FRegion(Other.FRegion)
{
    pixman_region32_init(&Other.FRegion);
}

TRegion& TRegion::operator=(const TRegion& Other)
{
    if (this != &Other)
        pixman_region32_copy(&FRegion, const_cast<pixman_region32_t*>(&Other.FRegion));
    return *this;
}

TRegion& TRegion::operator=(TRegion&& Other) noexcept
{
    if (this != &Other) {
        pixman_region32_fini(&FRegion);
        FRegion = Other.FRegion;
        pixman_region32_init(&Other.FRegion);
    }
    return *this;
}

TRegion::~TRegion()
{
    pixman_region32_fini(&FRegion);
}

bool TRegion::IsEmpty() const
{
    return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&FRegion));
}

bool TRegion::Meets(const pixman_box32_t& Box) const
{
    if (Box.x1 >= Box.x2 || Box.y1 >= Box.y2)
        return false;
    return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&FRegion), &Box) != PIXMAN_REGION_OUT;
}

TRect TRegion::Extents() const
{
    if (IsEmpty())
        return {};
    const pixman_box32_t* E = pixman_region32_extents(const_cast<pixman_region32_t*>(&FRegion));
    return Rect(E->x1, E->y1, E->x2, E->y2);
}

bool TRegion::Contains(Integer X, Integer Y) const
{
    return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&FRegion), X, Y, nullptr);
}

std::span<const pixman_box32_t> TRegion::Boxes() const
{
    int N = 0;
    const pixman_box32_t* B = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&FRegion), &N);
    return { B, size_t(N) };
}

bool TRegion::operator==(const TRegion& Other) const
{
    // pixman tells empty regions apart by where they were moved to.
    if (IsEmpty() && Other.IsEmpty())
        return true;
    return pixman_region32_equal(const_cast<pixman_region32_t*>(&FRegion),
        const_cast<pixman_region32_t*>(&Other.FRegion));
}

void TRegion::Intersect(const TRegion& Other)
{
    pixman_region32_intersect(&FRegion, &FRegion, const_cast<pixman_region32_t*>(&Other.FRegion));
}

void TRegion::Unite(const TRegion& Other)
{
    pixman_region32_union(&FRegion, &FRegion, const_cast<pixman_region32_t*>(&Other.FRegion));
}

void TRegion::Subtract(const TRegion& Other)
{
    pixman_region32_subtract(&FRegion, &FRegion, const_cast<pixman_region32_t*>(&Other.FRegion));
}

void TRegion::Xor(const TRegion& Other)
{
    TRegion Both(*this);
    Both.Intersect(Other);
    Unite(Other);
    Subtract(Both);
}

void TRegion::SetUnion(const TRegion& A, const TRegion& B)
{
    pixman_region32_union(&FRegion, const_cast<pixman_region32_t*>(&A.FRegion),
        const_cast<pixman_region32_t*>(&B.FRegion));
}

void TRegion::SetDifference(const TRegion& A, const TRegion& B)
{
    pixman_region32_subtract(&FRegion, const_cast<pixman_region32_t*>(&A.FRegion),
        const_cast<pixman_region32_t*>(&B.FRegion));
}

void TRegion::Offset(Integer DX, Integer DY)
{
    pixman_region32_translate(&FRegion, DX, DY);
}

Integer RegionKind(const TRegion& R)
{
    const size_t N = R.Boxes().size();
    return N == 0 ? NULLREGION : N == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// --- handles ----------------------------------------------------------------

namespace {

struct THandleTable {
    std::mutex Lock;
    // Each region in its map node: its address stays while it lives.
    std::map<uintptr_t, TRegion> Regions;
    uintptr_t Next = 1;
};

THandleTable& Table()
{
    static THandleTable T;
    return T;
}

HRGN Register(TRegion R)
{
    THandleTable& T = Table();
    std::lock_guard<std::mutex> Guard(T.Lock);
    const uintptr_t Id = T.Next++;
    T.Regions.emplace(Id, std::move(R));
    return reinterpret_cast<HRGN>(Id);
}

// Runs Fn on the regions behind the handles (up to three) under the
// table's lock; ERROR when a handle is bad.
template<class F>
auto WithRegions(std::initializer_list<HRGN> Handles, F&& Fn) -> decltype(Fn(std::span<TRegion* const> {}))
{
    THandleTable& T = Table();
    std::lock_guard<std::mutex> Guard(T.Lock);
    std::array<TRegion*, 3> Found {};
    size_t N = 0;
    for (HRGN H : Handles) {
        auto It = T.Regions.find(reinterpret_cast<uintptr_t>(H));
        if (It == T.Regions.end() || N == Found.size())
            return {};
        Found[N++] = &It->second;
    }
    return Fn(std::span<TRegion* const>(Found.data(), N));
}

TRect Ordered(Integer Left, Integer Top, Integer Right, Integer Bottom)
{
    return Rect(std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom));
}

} // namespace

HRGN CreateRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom)
{
    return Register(TRegion(Ordered(Left, Top, Right, Bottom)));
}

HRGN CreateRectRgnIndirect(const TRect& R)
{
    return CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
}

HRGN CreateBoxesRgn(std::span<const pixman_box32_t> Boxes)
{
    return Register(TRegion(Boxes));
}

void AppendRoundRectBoxes(Integer Left, Integer Top, Integer Right, Integer Bottom, Integer EllipseWidth,
    Integer EllipseHeight, std::vector<pixman_box32_t>& Boxes)
{
    TRect R = Ordered(Left, Top, Right, Bottom);
    // GDI's round regions stop a pixel short on the right and the bottom.
    if (!R.IsEmpty()) {
        --R.Right;
        --R.Bottom;
    }
    if (R.IsEmpty())
        return;
    const Int64 W = std::min<Int64>(Int64(R.Right) - R.Left, std::llabs(Int64(EllipseWidth)));
    const Int64 H = std::min<Int64>(Int64(R.Bottom) - R.Top, std::llabs(Int64(EllipseHeight)));
    // Below 2 pixels the corners are square; up to 3 the ellipse cuts no
    // pixel of the corner row (it crosses the row's centre within half a
    // pixel of the edge).
    if (W < 2 || H < 2 || (W < 4 && H < 4)) {
        Boxes.push_back({ R.Left, R.Top, R.Right, R.Bottom });
        return;
    }
    // Row by row: each row of the top and bottom corner bands is cut in on
    // both sides by where the corner ellipse crosses the row's centre.
    // Rows with the same cut share one rectangle, so a corner costs at most
    // its height (and never more rows than the bitmap cap). The cuts shrink
    // toward the middle: from the first row cut by nothing, the band is
    // part of the middle's rectangle (a small corner is often no cut at
    // all, and the region one rectangle).
    const Int64 Band = std::min<Int64>(H / 2, MaxGraphicSide);
    const double A = W / 2.0, B = H / 2.0;
    auto Inset = [&](Int64 Row) {
        const double DY = B - (Row + 0.5);
        const double XExtent = A * std::sqrt(std::max(0.0, 1.0 - (DY * DY) / (B * B)));
        return Int64(std::nearbyint(A - XExtent));
    };
    auto Add = [&](Int64 Y1, Int64 Y2, Int64 In) {
        if (Y1 < Y2 && R.Left + In < R.Right - In)
            Boxes.push_back({ Integer(R.Left + In), Integer(Y1), Integer(R.Right - In), Integer(Y2) });
    };
    Int64 Start = 0;
    Int64 StartInset = Inset(0);
    for (Int64 Row = 1; Row <= Band && StartInset > 0; ++Row) {
        const Int64 RowInset = Row == Band ? 0 : Inset(Row);
        if (RowInset != StartInset) {
            Add(R.Top + Start, R.Top + Row, StartInset);
            Add(R.Bottom - Row, R.Bottom - Start, StartInset);
            Start = Row;
            StartInset = RowInset;
        }
    }
    Add(R.Top + Start, R.Bottom - Start, 0);
}

HRGN CreateRoundRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom, Integer EllipseWidth,
    Integer EllipseHeight)
{
    std::vector<pixman_box32_t> Boxes;
    AppendRoundRectBoxes(Left, Top, Right, Bottom, EllipseWidth, EllipseHeight, Boxes);
    return Register(TRegion(Boxes));
}

Integer CombineRgn(HRGN Dest, HRGN Src1, HRGN Src2, Integer Mode)
{
    if (Mode == RGN_COPY)
        return WithRegions({ Dest, Src1 }, [](std::span<TRegion* const> R) {
            *R[0] = *R[1];
            return RegionKind(*R[0]);
        });
    if (Mode < RGN_AND || Mode > RGN_DIFF)
        return ERROR;
    return WithRegions({ Dest, Src1, Src2 }, [Mode](std::span<TRegion* const> R) {
        // Dest = Dest op Src2, the way a region is built up: in place.
        if (R[0] == R[1] && R[0] != R[2] && Mode != RGN_XOR) {
            switch (Mode) {
            case RGN_AND: R[0]->Intersect(*R[2]); break;
            case RGN_OR: R[0]->Unite(*R[2]); break;
            default: R[0]->Subtract(*R[2]); break;
            }
            return RegionKind(*R[0]);
        }
        TRegion Result(*R[1]);
        switch (Mode) {
        case RGN_AND: Result.Intersect(*R[2]); break;
        case RGN_OR: Result.Unite(*R[2]); break;
        case RGN_XOR: Result.Xor(*R[2]); break;
        default: Result.Subtract(*R[2]); break;
        }
        *R[0] = std::move(Result);
        return RegionKind(*R[0]);
    });
}

Integer OffsetRgn(HRGN Rgn, Integer DX, Integer DY)
{
    return WithRegions({ Rgn }, [&](std::span<TRegion* const> R) {
        R[0]->Offset(DX, DY);
        return RegionKind(*R[0]);
    });
}

Integer GetRgnBox(HRGN Rgn, TRect* Box)
{
    return WithRegions({ Rgn }, [&](std::span<TRegion* const> R) {
        if (Box)
            *Box = R[0]->Extents();
        return RegionKind(*R[0]);
    });
}

bool PtInRegion(HRGN Rgn, Integer X, Integer Y)
{
    return WithRegions({ Rgn }, [&](std::span<TRegion* const> R) { return R[0]->Contains(X, Y); });
}

bool EqualRgn(HRGN A, HRGN B)
{
    return WithRegions({ A, B }, [](std::span<TRegion* const> R) { return *R[0] == *R[1]; });
}

bool DeleteObject(HRGN Rgn)
{
    THandleTable& T = Table();
    std::lock_guard<std::mutex> Guard(T.Lock);
    return T.Regions.erase(reinterpret_cast<uintptr_t>(Rgn)) == 1;
}

const TRegion* RegionOf(HRGN Rgn)
{
    return WithRegions({ Rgn }, [](std::span<TRegion* const> R) { return static_cast<const TRegion*>(R[0]); });
}

Integer SelectClipRgn(TCanvas* Canvas, HRGN Rgn)
{
    if (!Canvas)
        return ERROR;
    if (!Rgn) {
        Canvas->ResetClip();
        return SIMPLEREGION;
    }
    const bool Done = WithRegions({ Rgn }, [&](std::span<TRegion* const> R) {
        Canvas->SetClipRegion(*R[0]);
        return true;
    });
    return Done ? RegionKind(*Canvas->ClipRegion()) : ERROR;
}

Integer IntersectClipRect(TCanvas* Canvas, Integer Left, Integer Top, Integer Right, Integer Bottom)
{
    if (!Canvas)
        return ERROR;
    TRegion Clip = Canvas->ClipRegion() ? *Canvas->ClipRegion() : TRegion(Canvas->ClipRect());
    Clip.Intersect(TRegion(Ordered(Left, Top, Right, Bottom)));
    Canvas->SetClipRegion(Clip);
    return RegionKind(Clip);
}

Integer SetWindowRgn(HWND Wnd, HRGN Rgn, bool Redraw)
{
    if (!Rgn)
        return SetWindowShape(Wnd, nullptr, Redraw) ? 1 : 0;
    TRegion Region;
    WithRegions({ Rgn }, [&](std::span<TRegion* const> R) {
        Region = std::move(*R[0]);
        return 0;
    });
    DeleteObject(Rgn);
    return SetWindowRgn(Wnd, Region, Redraw);
}

Integer SetWindowRgn(HWND Wnd, const TRegion& Region, bool Redraw)
{
    // The window hands back the list of the shape it replaces: a drag
    // sets a shape at every step, and fills the same two lists in turn.
    thread_local std::vector<RECT> Rects;
    const std::span<const pixman_box32_t> Boxes = Region.Boxes();
    // A box and a rectangle are the same four 32-bit numbers in the same
    // order: the list is copied whole.
    static_assert(sizeof(RECT) == sizeof(pixman_box32_t) && std::is_trivially_copyable_v<RECT> &&
        offsetof(RECT, left) == offsetof(pixman_box32_t, x1) && offsetof(RECT, top) == offsetof(pixman_box32_t, y1) &&
        offsetof(RECT, right) == offsetof(pixman_box32_t, x2) &&
        offsetof(RECT, bottom) == offsetof(pixman_box32_t, y2) && std::is_same_v<decltype(RECT::left), int32_t>);
    Rects.resize(Boxes.size());
    if (!Boxes.empty())
        std::memcpy(static_cast<void*>(Rects.data()), Boxes.data(), Boxes.size_bytes());
    return SetWindowShape(Wnd, std::move(Rects), Redraw) ? 1 : 0;
}

Integer GetWindowRgn(HWND Wnd, HRGN Rgn)
{
    std::vector<RECT> Rects;
    if (!GetWindowShape(Wnd, Rects))
        return ERROR;
    std::vector<pixman_box32_t> Boxes;
    for (const RECT& R : Rects)
        Boxes.push_back({ R.left, R.top, R.right, R.bottom });
    return WithRegions({ Rgn }, [&](std::span<TRegion* const> R) {
        *R[0] = TRegion(Boxes);
        return RegionKind(*R[0]);
    });
}
