#include "platform/win/Painting.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Presenter.h"
#include "platform/win/WindowPlacement.h"
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

using namespace WinDetail;

namespace {

struct TDeviceContext {
    HWND Window = nullptr;
    TWindowRef Top; // whose store it draws on; null while a capture paints
    std::shared_ptr<TPixelBuffer> Store;
    POINT Base; // logical (0, 0) before any origin, in the store: the client's or the window's corner
    POINT Org;
    // Store coordinates, never more than the window shows. Shared with the
    // states SaveDC keeps and never changed in place: a form's clip of
    // hundreds of pieces is saved, cut to a control and restored for each
    // of its graphic controls.
    std::shared_ptr<const TRectRegion> Clip;
    RECT Touched {}; // the box drawing may have changed (store coordinates), marked when given back
    std::vector<std::pair<POINT, std::shared_ptr<const TRectRegion>>> Saved;
    // Given back (by any thread): a thread's last context no longer answers.
    std::atomic<bool> Released { false };
};

struct TContexts {
    using TEntry = std::pair<std::uintptr_t, std::shared_ptr<TDeviceContext>>;
    std::mutex Lock;
    // By handle: handles only grow, so a new one goes last, and the list
    // keeps its memory (a paint makes and gives back one at every step).
    std::vector<TEntry> Map;
    std::uintptr_t Next = 0x20000;
    std::vector<TEntry>::iterator Find(HDC Dc)
    {
        const auto Handle = reinterpret_cast<std::uintptr_t>(Dc);
        const auto It = std::lower_bound(Map.begin(), Map.end(), Handle,
            [](const TEntry& E, std::uintptr_t H) { return E.first < H; });
        return It != Map.end() && It->first == Handle ? It : Map.end();
    }
};

TContexts& Contexts()
{
    static auto* Instance = new TContexts;
    return *Instance;
}

// The context this thread made or looked up last, the one a paint asks
// about again and again (its canvas binds, the clip box, the origin): it
// is answered without the map's lock. Handles are never reused.
struct TLastContext {
    HDC Dc = nullptr;
    std::shared_ptr<TDeviceContext> Context;
};

TLastContext& LastContext()
{
    thread_local TLastContext Last;
    return Last;
}

// The context behind a handle, kept alive by the thread's last context
// until this thread looks up or makes another: for the calls that only
// read or set the context's own fields.
TDeviceContext* FindDC(HDC Dc)
{
    TLastContext& Last = LastContext();
    if (Last.Dc == Dc && Last.Context)
        return Last.Context->Released.load(std::memory_order_acquire) ? nullptr : Last.Context.get();
    std::shared_ptr<TDeviceContext> Found;
    {
        std::lock_guard Guard(Contexts().Lock);
        auto It = Contexts().Find(Dc);
        if (It == Contexts().Map.end())
            return nullptr;
        Found = It->second;
    }
    Last = { Dc, std::move(Found) };
    return Last.Context.get();
}

HDC AddDC(std::shared_ptr<TDeviceContext> Context)
{
    std::uintptr_t Handle;
    {
        std::lock_guard Guard(Contexts().Lock);
        Handle = Contexts().Next;
        Contexts().Next += 4;
        Contexts().Map.emplace_back(Handle, Context);
    }
    const HDC Dc = reinterpret_cast<HDC>(Handle);
    LastContext() = { Dc, std::move(Context) };
    return Dc;
}

std::shared_ptr<TDeviceContext> TakeDC(HDC Dc)
{
    std::shared_ptr<TDeviceContext> Context;
    {
        std::lock_guard Guard(Contexts().Lock);
        auto It = Contexts().Find(Dc);
        if (It == Contexts().Map.end())
            return nullptr;
        Context = std::move(It->second);
        Contexts().Map.erase(It);
        Context->Released.store(true, std::memory_order_release);
    }
    if (TLastContext& Last = LastContext(); Last.Dc == Dc)
        Last = {};
    return Context;
}

// A value the thread keeps between calls for its memory, taken while in
// use: a call within (a handler that scrolls, a paint within a paint)
// finds none and makes its own. The tag tells apart those kept at once.
template<class T, class TTag>
class TKept {
public:
    TKept()
        : FValue(std::move(Slot()))
    { }
    ~TKept() { Slot() = std::move(FValue); }
    TKept(const TKept&) = delete;
    TKept& operator=(const TKept&) = delete;
    T& operator*() { return FValue; }
    T* operator->() { return &FValue; }

private:
    T FValue;
    static T& Slot()
    {
        thread_local T Kept;
        return Kept;
    }
};

// The context and clip the thread gave back last, held by nothing else:
// the next context takes them instead of new ones (a paint makes one at
// every step). A clip is made changeable and only shared as unchangeable,
// so one that nothing shares any more may be filled again.
struct TSpareContext {
    std::shared_ptr<TDeviceContext> Context;
    std::shared_ptr<TRectRegion> Clip;
};

TSpareContext& SpareContext()
{
    thread_local TSpareContext Spare;
    return Spare;
}

std::shared_ptr<TDeviceContext> NewContext()
{
    if (std::shared_ptr<TDeviceContext> Kept = std::move(SpareContext().Context))
        return Kept;
    return std::make_shared<TDeviceContext>();
}

std::shared_ptr<TRectRegion> NewClip()
{
    if (std::shared_ptr<TRectRegion> Kept = std::move(SpareContext().Clip))
        return Kept;
    return std::make_shared<TRectRegion>();
}

void KeepSpare(std::shared_ptr<TDeviceContext> Context)
{
    if (Context.use_count() != 1)
        return;
    TDeviceContext& C = *Context;
    if (C.Clip.use_count() == 1)
        SpareContext().Clip = std::const_pointer_cast<TRectRegion>(std::move(C.Clip));
    C.Window = nullptr;
    C.Top.reset();
    C.Store.reset();
    C.Base = C.Org = {};
    C.Clip.reset();
    C.Touched = {};
    C.Saved.clear();
    C.Released.store(false, std::memory_order_relaxed);
    SpareContext().Context = std::move(Context);
}

// A window painted into a picture of its own (the capture of a window the
// screen does not show whole): while it lasts, it and its descendants
// paint there, whole, and their update regions stay as they are.
struct TCapture {
    const TWindowObject* Root = nullptr;
    std::shared_ptr<TPixelBuffer> Picture;
};

TCapture& ActiveCapture()
{
    thread_local TCapture Capture;
    return Capture;
}

const std::shared_ptr<TPixelBuffer>& StoreOf(TWindowObject& Top)
{
    if (!Top.Store)
        Top.Store = std::make_shared<TPixelBuffer>();
    const RECT Area = Top.WindowArea();
    if (Top.Store->Width() == RectWidth(Area) && Top.Store->Height() == RectHeight(Area))
        return Top.Store;
    if (Top.Store.use_count() == 1) {
        Top.Store->SetSize(RectWidth(Area), RectHeight(Area));
        return Top.Store;
    }
    // A context holds the store, and a canvas may be drawing on its rows in
    // place: they stay where they are, the window takes a new store (the
    // pixels that still fit kept, the new ones white) and its contexts
    // follow it.
    auto Fresh = std::make_shared<TPixelBuffer>(RectWidth(Area), RectHeight(Area));
    CopyPixels(*Top.Store, { 0, 0, Top.Store->Width(), Top.Store->Height() }, *Fresh, 0, 0);
    Top.Store = std::move(Fresh);
    return Top.Store;
}

POINT Shifted(POINT P, LONG Dx, LONG Dy)
{
    return { P.x + Dx, P.y + Dy };
}

// Where a window lies in the store it paints into, and what of it shows
// there (Visible, store coordinates, filled in the memory it has): cut to
// every ancestor's client area, with the siblings above it (its own and
// its ancestors') cut away, and its visible children too unless
// WithChildren.
//
// Painting is the window's own thread's: the store's window and the
// ancestors are its windows, read without a reference while nothing runs
// (PeekOwnWindow), the place valid until a window procedure runs.
struct TStorePlace {
    TWindowObject* Top = nullptr; // the store's window; null for a capture
    TPixelBuffer* Store = nullptr;
    POINT Origin {}; // the window's top-left corner in the store
};

// The store an orphan paints into: it shows nowhere.
TPixelBuffer& NowhereStore()
{
    thread_local TPixelBuffer Nowhere;
    return Nowhere;
}

// The window and its ancestors up to the store's window, with their
// top-left corners in the store. Kept by the thread between places (its
// room only: emptied at the end of each), as every paint and scroll asks.
struct TChainLink {
    TWindowObject* Window = nullptr;
    POINT Origin {};
};

class TChain {
public:
    TChain()
        : FLinks(Links())
    {
        FLinks.clear();
    }
    ~TChain() { FLinks.clear(); }
    TChain(const TChain&) = delete;
    TChain& operator=(const TChain&) = delete;
    void push_back(TWindowObject* Window) { FLinks.push_back({ Window, {} }); }
    TWindowObject* back() const { return FLinks.back().Window; }
    size_t size() const { return FLinks.size(); }
    TWindowObject* operator[](size_t I) const { return FLinks[I].Window; }
    POINT& Origin(size_t I) { return FLinks[I].Origin; }

private:
    std::vector<TChainLink>& FLinks;
    static std::vector<TChainLink>& Links()
    {
        thread_local std::vector<TChainLink> Kept;
        return Kept;
    }
};

TStorePlace PlaceInStore(TWindowObject& Window, bool WithChildren, TRectRegion& Visible)
{
    TStorePlace Place;
    Visible.Reset(RECT {}, false);
    const TCapture& Capture = ActiveCapture();
    TChain Chain;
    Chain.push_back(&Window);
    bool Captured = false;
    for (;;) {
        const TWindowObject* W = Chain.back();
        if (W == Capture.Root) {
            Captured = true;
            break;
        }
        if (!W->Parent)
            break;
        TWindowObject* Up = PeekOwnWindow(W->Parent);
        if (!Up) {
            Place.Store = &NowhereStore();
            return Place;
        }
        Chain.push_back(Up);
    }
    TWindowObject* const Root = Chain.back();
    if (Captured) {
        Place.Store = Capture.Picture.get();
    } else {
        Place.Top = Root;
        Place.Store = StoreOf(*Root).get();
    }
    // A capture paints its window even when hidden; below it, and for the
    // screen, only what is shown.
    for (size_t I = 0; I < Chain.size(); ++I)
        if (const TWindowObject* W = Chain[I]; !W->Alive || (!W->Visible() && !(Captured && W == Root)))
            return Place;

    for (size_t I = Chain.size() - 1; I-- > 0;)
        Chain.Origin(I) = Shifted(Chain.Origin(I + 1), Chain[I + 1]->Client.left + Chain[I]->Rect.left,
            Chain[I + 1]->Client.top + Chain[I]->Rect.top);
    Place.Origin = Chain.Origin(0);
    Visible.Reset(RectOffset(Window.WindowArea(), Place.Origin.x, Place.Origin.y), true);
    for (size_t I = 0; I + 1 < Chain.size() && !Visible.Empty(); ++I) {
        const TWindowObject& Parent = *Chain[I + 1];
        const POINT ClientAt = Shifted(Chain.Origin(I + 1), Parent.Client.left, Parent.Client.top);
        Visible.IntersectWith(RectOffset(Parent.Client, Chain.Origin(I + 1).x, Chain.Origin(I + 1).y));
        const std::vector<TWindowRef>& Siblings = Parent.Children;
        const size_t Self = size_t(std::find_if(Siblings.begin(), Siblings.end(), [&](const TWindowRef& S) {
            return S.get() == Chain[I];
        }) - Siblings.begin());
        // Most siblings above lie elsewhere: only those meeting what is
        // left of the window are cut away, found in the packed rectangles
        // (a sibling's record is read only when its rectangle meets it).
        const RECT Left = RectOffset(Visible.Bounds(), -ClientAt.x, -ClientAt.y);
        const bool Packed = Parent.ChildRects.size() == Siblings.size();
        for (size_t K = Self + 1; K < Siblings.size(); ++K) {
            const RECT& R = Packed ? Parent.ChildRects[K] : Siblings[K]->Rect;
            if (R.left < Left.right && Left.left < R.right && R.top < Left.bottom && Left.top < R.bottom &&
                Siblings[K]->Alive && Siblings[K]->Visible())
                Visible.Exclude(RectOffset(R, ClientAt.x, ClientAt.y));
        }
    }
    Visible.IntersectWith(Root->WindowArea());
    if (!WithChildren) {
        const RECT Client = RectOffset(Window.Client, Place.Origin.x, Place.Origin.y);
        const POINT ClientAt { Client.left, Client.top };
        for (const TWindowRef& Child : Window.Children)
            if (Child->Alive && Child->Visible())
                Visible.Exclude(RectIntersection(RectOffset(Child->Rect, ClientAt.x, ClientAt.y), Client));
    }
    return Place;
}

// The screen is sent the box round what changed (Compose): the box is all
// that needs keeping, and a form's clip of hundreds of pieces costs one
// rectangle so.
void MarkStoreChanged(TWindowObject& Top, const RECT& Box)
{
    if (RectEmpty(Box))
        return;
    Top.Dirty.Include(Box);
    WithQueueOf(Top, [&](TThreadQueue& Queue) { Queue.NeedCompose.insert(Top); });
}

// A context on the part of the window the screen shows (its client area,
// or the whole window), cut to Limit (window coordinates) when given.
HDC MakeDC(TWindowObject& Window, bool WholeWindow, const TRectRegion* Limit)
{
    std::shared_ptr<TRectRegion> Clip = NewClip();
    const TStorePlace Place = PlaceInStore(Window, false, *Clip);
    auto Context = NewContext();
    Context->Window = Window.Handle;
    // The context holds the store's window and the store it draws on.
    if (Place.Top) {
        Context->Top = FindWindow(Place.Top->Handle);
        Context->Store = Place.Top->Store;
    } else if (Place.Store && Place.Store == ActiveCapture().Picture.get()) {
        Context->Store = ActiveCapture().Picture;
    } else {
        Context->Store = std::make_shared<TPixelBuffer>(); // an orphan's: it shows nowhere
    }
    const RECT Area = WholeWindow ? Window.WindowArea() : Window.Client;
    Context->Base = Shifted(Place.Origin, Area.left, Area.top);
    Clip->IntersectWith(RectOffset(Area, Place.Origin.x, Place.Origin.y));
    if (Limit) {
        // Met in the window's coordinates: no copy of the limit.
        Clip->Offset(-Place.Origin.x, -Place.Origin.y);
        Clip->IntersectWith(*Limit);
        Clip->Offset(Place.Origin.x, Place.Origin.y);
    }
    Context->Touched = Clip->Bounds();
    Context->Clip = std::move(Clip);
    return AddDC(std::move(Context));
}

RECT ToStore(const TDeviceContext& Dc, RECT R)
{
    return RectOffset(R, Dc.Base.x - Dc.Org.x, Dc.Base.y - Dc.Org.y);
}

bool InCapture(const TWindowObject& Window)
{
    const TWindowObject* Root = ActiveCapture().Root;
    if (!Root)
        return false;
    if (&Window == Root)
        return true;
    for (TWindowLookup Up(Window.Parent); Up; Up = TWindowLookup(Up->Parent))
        if (Up.get() == Root)
            return true;
    return false;
}

void PaintCaptured(const TWindowRef& Window)
{
    SendMessage(Window->Handle, WM_PAINT, 0, 0);
    if (!Window->Alive)
        return;
    const std::vector<TWindowRef> List = Window->Children;
    for (const TWindowRef& Child : List)
        if (Child->Alive && Child->Visible())
            PaintCaptured(Child);
}

// Paints the window and its descendants, whole, into a picture of its own.
void Capture(const TWindowRef& Window, TPixelBuffer& Picture)
{
    auto Buffer = std::make_shared<TPixelBuffer>(RectWidth(Window->Rect), RectHeight(Window->Rect));
    struct TRestore {
        TCapture Saved = ActiveCapture();
        ~TRestore() { ActiveCapture() = std::move(Saved); }
    } Restore;
    ActiveCapture() = { Window.get(), Buffer };
    PaintCaptured(Window);
    // A canvas still bound to a context on the picture draws on its rows.
    if (Buffer.use_count() > 2)
        Picture = *Buffer;
    else
        Picture = std::move(*Buffer);
}

bool ShowsWhole(const TStorePlace& Place, const TRectRegion& Visible, const RECT& Area)
{
    if (!Place.Top)
        return false;
    TRectRegion Rest = TRectRegion::Exact(RectOffset(Area, Place.Origin.x, Place.Origin.y));
    for (const RECT& R : Visible.Rects())
        Rest.Exclude(R);
    return Rest.Empty();
}

void CopyOut(const TPixelBuffer& Store, const RECT& Area, TPixelBuffer& Picture)
{
    Picture.SetSize(RectWidth(Area), RectHeight(Area));
    CopyPixels(Store, Area, Picture, 0, 0);
}

void Compose(TWindowObject& Top)
{
    if (Top.Dirty.Empty())
        return;
    // The box round the pieces inside the window, worked out in place: the
    // region keeps its memory for the next change (a scroll marks one at
    // every step).
    const RECT Area = Top.WindowArea();
    RECT Changed {};
    for (const RECT& Piece : Top.Dirty.Rects())
        if (const RECT Part = RectIntersection(Piece, Area); !RectEmpty(Part))
            UnionRect(&Changed, &Changed, &Part);
    Top.Dirty.Clear();
    if (Top.HasSurface && Top.Visible() && !RectEmpty(Changed))
        Presenter().Update(Top.Handle, Changed, *StoreOf(Top));
}

void PaintNow(const TWindowRef& Window, bool Children)
{
    if (!Window->Update.Empty() && ReallyVisible(*Window) && !WhollyClipped(Window))
        SendMessage(Window->Handle, WM_PAINT, 0, 0);
    if (!Children || !Window->Alive)
        return;
    const std::vector<TWindowRef> List = Window->Children;
    for (const TWindowRef& Child : List)
        if (Child->Alive)
            PaintNow(Child, true);
}

void Redraw(TWindowObject& Window, const RECT* Rect, UINT Flags);

// Redraw of the children's parts of Area (window coordinates). Redrawing
// sends no message, so the list is walked as it is, not copied.
void RedrawChildren(TWindowObject& Window, const RECT& Area, UINT Flags)
{
    // The children lie in the client area: a part of the frame alone
    // (a skinned border strip) reaches none of them.
    if (RectEmpty(RectIntersection(Area, Window.Client)))
        return;
    // The area in the children's coordinates.
    const RECT InParent = RectOffset(Area, -Window.Client.left, -Window.Client.top);
    for (const TWindowRef& Child : Window.Children) {
        // The part of the area the child covers, in its own client coordinates.
        RECT Part = RectIntersection(InParent, Child->Rect);
        if (RectEmpty(Part))
            continue;
        Part = RectOffset(Part, -Child->Rect.left - Child->Client.left, -Child->Rect.top - Child->Client.top);
        Redraw(*Child, &Part, Flags | RDW_FRAME);
    }
}

void Redraw(TWindowObject& Window, const RECT* Rect, UINT Flags)
{
    // Rect is in client coordinates; without one the client area, or the
    // whole window with RDW_FRAME.
    RECT Area = (Flags & RDW_FRAME) && !Rect ? Window.WindowArea() : Window.Client;
    if (Rect)
        Area = RectIntersection(RectOffset(*Rect, Window.Client.left, Window.Client.top), Window.WindowArea());
    if (Flags & RDW_INVALIDATE)
        InvalidateWindow(Window, Area, (Flags & RDW_ERASE) != 0);
    if (Flags & RDW_VALIDATE) {
        Window.Update.Exclude(Area);
        if (Window.Update.Empty())
            Window.Erase = false;
    }
    if (Flags & RDW_ALLCHILDREN)
        RedrawChildren(Window, Area, Flags);
}

// BeginPaint of a window being captured: the whole window, its frame and
// background first, and its update region left for the screen.
HDC BeginCapturedPaint(const TWindowRef& Window, PAINTSTRUCT* Paint)
{
    const RECT Area = Window->WindowArea();
    if (!EqualRect(&Window->Client, &Area)) {
        SendMessage(Window->Handle, WM_NCPAINT, 1, 0);
        if (!Window->Alive)
            return nullptr;
    }
    HDC Dc = MakeDC(*Window, false, nullptr);
    Paint->hdc = Dc;
    Paint->rcPaint = { 0, 0, RectWidth(Window->Client), RectHeight(Window->Client) };
    Paint->fErase = SendMessage(Window->Handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Dc), 0) == 0;
    return Dc;
}

}

namespace WinDetail {

RECT AreaInTopLevel(const TWindowObject& Window, const RECT& Area)
{
    RECT R = RectIntersection(Area, Window.WindowArea());
    const TWindowObject* W = &Window;
    // The ancestors looked up in turn, each held (another thread's) while
    // its child is read.
    TWindowLookup Up(nullptr);
    while (!RectEmpty(R) && W->Parent) {
        Up = TWindowLookup(W->Parent);
        if (!Up)
            return {};
        R = RectOffset(R, W->Rect.left, W->Rect.top);
        R = RectIntersection(R, { 0, 0, RectWidth(Up->Client), RectHeight(Up->Client) });
        R = RectOffset(R, Up->Client.left, Up->Client.top);
        W = Up.get();
    }
    return R;
}

void MarkChanged(const TWindowRef& Window, const RECT& Area)
{
    const RECT R = AreaInTopLevel(*Window, Area);
    if (RectEmpty(R))
        return;
    MarkStoreChanged(*TopLevelOf(Window), R);
}

void InvalidateTree(const TWindowRef& Window)
{
    Redraw(*Window, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void ExposeInParent(const TWindowRef& Window, const RECT& Area)
{
    if (TWindowRef Parent = ParentOf(*Window))
        Redraw(*Parent, &Area, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool WhollyClipped(const TWindowRef& Window)
{
    return RectEmpty(AreaInTopLevel(*Window, Window->WindowArea()));
}

void InvalidateWindow(TWindowObject& Window, const RECT& Area, bool Erase)
{
    const RECT R = RectIntersection(Area, Window.WindowArea());
    // A window outside its parents' client areas (a panel scrolled out of
    // sight) has nothing to paint; coming back into view invalidates it.
    if (RectEmpty(R) || RectEmpty(AreaInTopLevel(Window, Window.WindowArea())))
        return;
    Window.Update.Include(R);
    Window.Erase = Window.Erase || Erase;
    WithQueueOf(Window, [&](TThreadQueue& Queue) { Queue.NeedPaint.insert(Window); });
}

}

namespace {

// What the paint queue asks of a window, in one walk up its parents:
// whether it and every ancestor are shown (ReallyVisible), and whether any
// of it lies inside its parents' client areas (as AreaInTopLevel).
struct TSight {
    bool Shown = false;
    bool InView = false;
};

TSight SightOf(const TWindowObject& Window)
{
    TSight Sight;
    Sight.Shown = Window.Visible() && Window.Alive;
    RECT R = Window.WindowArea();
    const TWindowObject* W = &Window;
    TWindowLookup Up(nullptr);
    while (W->Parent && (Sight.Shown || !RectEmpty(R))) {
        Up = TWindowLookup(W->Parent);
        if (!Up) {
            R = {};
            break;
        }
        if (!RectEmpty(R)) {
            R = RectOffset(R, W->Rect.left, W->Rect.top);
            R = RectIntersection(R, { 0, 0, RectWidth(Up->Client), RectHeight(Up->Client) });
            R = RectOffset(R, Up->Client.left, Up->Client.top);
        }
        if (!Up->Visible())
            Sight.Shown = false;
        W = Up.get();
    }
    Sight.InView = !RectEmpty(R);
    return Sight;
}

}

namespace WinDetail {

HWND NextPaintWindow(TThreadQueue& Queue, HWND Wnd, UINT Min, UINT Max)
{
    for (auto It = Queue.NeedPaint.begin(); It != Queue.NeedPaint.end();) {
        TWindowObject& Window = *It->second;
        const TSight Sight = Window.Alive && !Window.Update.Empty() ? SightOf(Window) : TSight {};
        if (Window.Alive && !Window.Update.Empty() && !Sight.InView) {
            // Moved out of sight since it was invalidated.
            Window.Update.Clear();
            Window.Erase = false;
        }
        if (!Window.Alive || Window.Update.Empty()) {
            It = Queue.NeedPaint.erase(It);
            continue;
        }
        if (Sight.Shown && MatchesFilter(Window.Handle, WM_PAINT, Wnd, Min, Max))
            return Window.Handle;
        ++It;
    }
    return nullptr;
}

void WindowGone(const TWindowRef& Window)
{
    if (auto Queue = Window->Queue.lock()) {
        Queue->NeedPaint.erase(Window->Handle);
        Queue->NeedCompose.erase(Window->Handle);
        InputWindowGone(*Queue, Window->Handle);
    }
    HotKeysWindowGone(Window->Handle);
    if (Window->HasSurface) {
        Window->HasSurface = false;
        Presenter().DestroySurface(Window->Handle);
    }
}

void EnsureSurface(const TWindowRef& Window)
{
    if (Window->Parent || Window->HasSurface || RectEmpty(Window->Rect))
        return;
    TSurfaceDesc Desc;
    Desc.Bounds = Window->Rect;
    Desc.Style = DWORD(Window->Style.load());
    Desc.ExStyle = DWORD(Window->ExStyle.load());
    Desc.Title = GetWindowText(Window->Handle);
    Desc.Owner = Window->Owner;
    Presenter().CreateSurface(Window->Handle, Desc);
    Window->HasSurface = true;
    if (Window->Alpha != 255)
        Presenter().SetOpacity(Window->Handle, Window->Alpha);
    if (Window->IconPicture)
        Presenter().SetIcon(Window->Handle, *Window->IconPicture);
    if (Window->Shape)
        Presenter().SetShape(Window->Handle, &*Window->Shape);
    if (Window->MinTrack.cx > 0 || Window->MinTrack.cy > 0)
        Presenter().SetMinSize(Window->Handle, Window->MinTrack);
    MarkChanged(Window, Window->WindowArea());
}

}

bool InvalidateRect(HWND Wnd, const RECT* Rect, bool Erase)
{
    TWindowRef Window = OwnWindow(Wnd);
    if (!Window)
        return false;
    InvalidateWindow(*Window, Rect ? RectOffset(*Rect, Window->Client.left, Window->Client.top) : Window->Client,
        Erase);
    return true;
}

bool ValidateRect(HWND Wnd, const RECT* Rect)
{
    TWindowRef Window = OwnWindow(Wnd);
    if (!Window)
        return false;
    Redraw(*Window, Rect, RDW_VALIDATE | (Rect ? 0 : RDW_FRAME));
    return true;
}

bool GetUpdateRect(HWND Wnd, RECT* Rect, bool Erase)
{
    TWindowRef Window = OwnWindow(Wnd);
    if (!Window)
        return false;
    TRectRegion Client = Window->Update;
    Client.IntersectWith(Window->Client);
    if (Rect)
        *Rect = Client.Empty() ? RECT {} : RectOffset(Client.Bounds(), -Window->Client.left, -Window->Client.top);
    return !Window->Update.Empty();
}

bool PaintPending()
{
    return WinDetail::NextPaintWindow(*WinDetail::CurrentQueue(), nullptr, 0, 0) != nullptr;
}

bool UpdateWindow(HWND Wnd)
{
    const TWindowObject* Own = PeekOwnWindow(Wnd);
    if (!Own)
        return false;
    // Held only for a paint to send: its handler may destroy the window.
    if (!Own->Update.Empty())
        PaintNow(FindWindow(Wnd), false);
    // As the message loop, the pictures go to the screen once nothing is
    // left to paint: a scroll's moved pixels are shown with the strip its
    // content paints after, in one update, never with the strip stale.
    if (!NextPaintWindow(*CurrentQueue(), nullptr, 0, 0))
        FlushWindowPictures();
    return true;
}

bool RedrawWindow(HWND Wnd, const RECT* Rect, UINT Flags)
{
    TWindowRef Window = OwnWindow(Wnd);
    if (!Window)
        return false;
    Redraw(*Window, Rect, Flags);
    if (Flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        PaintNow(Window, (Flags & RDW_ALLCHILDREN) != 0);
        FlushWindowPictures();
    }
    return true;
}

HDC GetDC(HWND Wnd)
{
    TWindowRef Window = OwnWindow(Wnd);
    return Window ? MakeDC(*Window, false, nullptr) : nullptr;
}

HDC GetWindowDC(HWND Wnd)
{
    TWindowRef Window = OwnWindow(Wnd);
    return Window ? MakeDC(*Window, true, nullptr) : nullptr;
}

Integer ReleaseDC(HWND Wnd, HDC Dc)
{
    std::shared_ptr<TDeviceContext> Context = TakeDC(Dc);
    if (!Context)
        return 0;
    if (Context->Top && Context->Top->Alive)
        MarkStoreChanged(*Context->Top, Context->Touched);
    KeepSpare(std::move(Context));
    return 1;
}

HDC BeginPaint(HWND Wnd, PAINTSTRUCT* Paint)
{
    // Not held: looked up again after what it sends (its handler may
    // destroy the window).
    TWindowObject* Window = PeekOwnWindow(Wnd);
    if (!Window || !Paint)
        return nullptr;
    if (InCapture(*Window))
        return BeginCapturedPaint(FindWindow(Wnd), Paint);
    // The update region is taken, the window left one the thread kept
    // empty (it is invalidated again as soon as the next scroll step).
    TKept<TRectRegion, struct TPaintRegion> Region;
    Region->Reset(RECT {}, false);
    std::swap(*Region, Window->Update);
    const bool Erase = Window->Erase;
    Window->Erase = false;
    WithQueueOf(*Window, [&](TThreadQueue& Queue) { Queue.NeedPaint.erase(Wnd); });

    const RECT& Client = Window->Client;
    const bool InFrame = std::any_of(Region->Rects().begin(), Region->Rects().end(), [&](const RECT& R) {
        return R.left < Client.left || R.top < Client.top || R.right > Client.right || R.bottom > Client.bottom;
    });
    if (InFrame) {
        SendMessage(Wnd, WM_NCPAINT, 1, 0);
        if (!(Window = PeekOwnWindow(Wnd)))
            return nullptr;
    }
    Region->IntersectWith(Window->Client);
    HDC Dc = MakeDC(*Window, false, &*Region);
    Paint->hdc = Dc;
    Paint->rcPaint =
        Region->Empty() ? RECT {} : RectOffset(Region->Bounds(), -Window->Client.left, -Window->Client.top);
    Paint->fErase = false;
    if (Erase && !Region->Empty())
        Paint->fErase = SendMessage(Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(Dc), 0) == 0;
    return Dc;
}

bool EndPaint(HWND Wnd, const PAINTSTRUCT* Paint)
{
    return Paint && ReleaseDC(Wnd, Paint->hdc) != 0;
}

HWND WindowFromDC(HDC Dc)
{
    auto Context = FindDC(Dc);
    return Context ? Context->Window : nullptr;
}

bool SetWindowOrgEx(HDC Dc, Integer X, Integer Y, POINT* Old)
{
    auto Context = FindDC(Dc);
    if (!Context)
        return false;
    if (Old)
        *Old = Context->Org;
    Context->Org = { X, Y };
    return true;
}

bool GetWindowOrgEx(HDC Dc, POINT* Org)
{
    auto Context = FindDC(Dc);
    if (!Context || !Org)
        return false;
    *Org = Context->Org;
    return true;
}

namespace {

// The region kinds of the picture layer, which this layer cannot name.
constexpr Integer ClipError = 0, ClipNull = 1, ClipSimple = 2, ClipComplex = 3;

Integer ClipAnswer(const TRectRegion& Clip)
{
    return Clip.Empty() ? ClipNull : Clip.Rects().size() == 1 ? ClipSimple : ClipComplex;
}

}

Integer IntersectClipRect(HDC Dc, Integer Left, Integer Top, Integer Right, Integer Bottom)
{
    auto Context = FindDC(Dc);
    if (!Context)
        return ClipError;
    Context->Clip = std::make_shared<TRectRegion>(Context->Clip->Cut(ToStore(*Context, { Left, Top, Right, Bottom })));
    return ClipAnswer(*Context->Clip);
}

Integer ExcludeClipRect(HDC Dc, Integer Left, Integer Top, Integer Right, Integer Bottom)
{
    auto Context = FindDC(Dc);
    if (!Context)
        return ClipError;
    auto Clip = std::make_shared<TRectRegion>(*Context->Clip);
    Clip->Exclude(ToStore(*Context, { Left, Top, Right, Bottom }));
    Context->Clip = std::move(Clip);
    return ClipAnswer(*Context->Clip);
}

Integer GetClipBox(HDC Dc, RECT* Rect)
{
    auto Context = FindDC(Dc);
    if (!Context || !Rect)
        return ClipError;
    const RECT B = Context->Clip->Bounds();
    *Rect = RectEmpty(B) ? RECT {} : RectOffset(B, Context->Org.x - Context->Base.x, Context->Org.y - Context->Base.y);
    return ClipAnswer(*Context->Clip);
}

Integer SaveDC(HDC Dc)
{
    auto Context = FindDC(Dc);
    if (!Context)
        return 0;
    Context->Saved.emplace_back(Context->Org, Context->Clip);
    return Integer(Context->Saved.size());
}

bool RestoreDC(HDC Dc, Integer Saved)
{
    auto Context = FindDC(Dc);
    if (!Context)
        return false;
    const Integer Count = Integer(Context->Saved.size());
    const Integer Index = Saved < 0 ? Count + Saved : Saved - 1;
    if (Index < 0 || Index >= Count)
        return false;
    Context->Org = Context->Saved[size_t(Index)].first;
    Context->Clip = std::move(Context->Saved[size_t(Index)].second);
    Context->Saved.resize(size_t(Index));
    return true;
}

bool GetDCSurface(HDC Dc, TDCSurface& Surface)
{
    auto Context = FindDC(Dc);
    if (!Context)
        return false;
    // The window may have taken a new store since (StoreOf).
    if (Context->Top && Context->Top->Store && Context->Top->Store != Context->Store)
        Context->Store = Context->Top->Store;
    Surface.Bitmap = Context->Store.get();
    Surface.Keep = Context->Store;
    Surface.Offset = { Context->Base.x - Context->Org.x, Context->Base.y - Context->Org.y };
    // The store may have shrunk with its window since the context was made:
    // the clip's pieces cut to it, straight into the answer (a canvas asks
    // at each bind and each let go).
    const RECT Bounds { 0, 0, Surface.Bitmap->Width(), Surface.Bitmap->Height() };
    Surface.Clip.clear();
    Surface.Clip.reserve(Context->Clip->Rects().size());
    for (const RECT& Piece : Context->Clip->Rects())
        if (const RECT Part = RectIntersection(Piece, Bounds); !RectEmpty(Part))
            Surface.Clip.push_back(Part);
    return true;
}

bool GetWindowPicture(HWND Wnd, TPixelBuffer& Picture)
{
    TWindowRef Window = OwnWindow(Wnd);
    if (!Window)
        return false;
    // What the screen shows of the window is taken from the store; a window
    // it does not show whole paints into a picture of its own.
    TRectRegion Visible;
    const TStorePlace Place = PlaceInStore(*Window, true, Visible);
    const RECT Area = Window->WindowArea();
    if (ShowsWhole(Place, Visible, Area))
        CopyOut(*Place.Store, RectOffset(Area, Place.Origin.x, Place.Origin.y), Picture);
    else if (!Window->Parent && !InCapture(*Window))
        CopyOut(*StoreOf(*Window), Area, Picture);
    else
        Capture(Window, Picture);
    return true;
}

void FlushWindowPictures()
{
    const TQueueRef& Queue = CurrentQueue();
    while (!Queue->NeedCompose.empty()) {
        TWindowObject& Top = *Queue->NeedCompose.begin()->second;
        Queue->NeedCompose.erase(Queue->NeedCompose.begin());
        if (Top.Alive)
            Compose(Top);
    }
}

namespace {

// Moves the children a scroll takes along, with nothing sent yet: adds to
// Covered the parts of the client area (client coordinates) they covered
// before or cover now, and to Moved their handles.
void MoveChildren(TWindowObject& Window, const RECT* Scroll, const RECT& Area, LONG Dx, LONG Dy, TRectRegion& Covered,
    std::vector<HWND>& Moved)
{
    const RECT Client { 0, 0, RectWidth(Window.Client), RectHeight(Window.Client) };
    for (const TWindowRef& Child : Window.Children) {
        if (!Child->Alive || (Scroll && RectEmpty(RectIntersection(Child->Rect, Area))))
            continue;
        Covered.Include(RectIntersection(Child->Rect, Client));
        // Far moves stop at the edge of the coordinates rather than wrap.
        const LONG X =
            LONG(std::clamp<Int64>(Dx, Int64(INT32_MIN) - Child->Rect.left, Int64(INT32_MAX) - Child->Rect.right));
        const LONG Y =
            LONG(std::clamp<Int64>(Dy, Int64(INT32_MIN) - Child->Rect.top, Int64(INT32_MAX) - Child->Rect.bottom));
        Child->Rect = RectOffset(Child->Rect, X, Y);
        Covered.Include(RectIntersection(Child->Rect, Client));
        Moved.push_back(Child->Handle);
    }
    Window.RepackChildren();
}

// Tells the moved children where they are now; by handle, so that a child
// a handler before destroyed is passed over.
void SendMoved(const std::vector<HWND>& Moved)
{
    for (const HWND Handle : Moved) {
        const TWindowObject* Child = PeekOwnWindow(Handle);
        if (!Child)
            continue;
        WINDOWPOS Pos { Handle, nullptr, Child->Rect.left, Child->Rect.top, RectWidth(Child->Rect),
            RectHeight(Child->Rect), SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE };
        SendMessage(Handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&Pos));
    }
}

// Invalidates the part of Area (client coordinates) that the window shows
// itself, cutting Area: its painting never reaches over its visible
// children, which are invalidated for their own parts, so a view its
// content fills is sent no paint of its own.
void InvalidateOwnPart(TWindowObject& Window, TRectRegion& Area, UINT Flags)
{
    const RECT Box = Area.Bounds();
    for (const TWindowRef& Child : Window.Children)
        if (!RectEmpty(RectIntersection(Child->Rect, Box)) && Child->Alive && Child->Visible())
            Area.Exclude(Child->Rect);
    for (const RECT& R : Area.Rects())
        Redraw(Window, &R, Flags);
}

}

Integer ScrollWindowEx(HWND Wnd, Integer Dx, Integer Dy, const RECT* Scroll, const RECT* Clip, RECT* Update, UINT Flags)
{
    // Not held: nothing runs until the moved children hear of it, and the
    // window is looked up again after that.
    TWindowObject* Window = PeekOwnWindow(Wnd);
    if (!Window)
        return ClipError;
    const bool Children = (Flags & SW_SCROLLCHILDREN) != 0;
    const RECT Client { 0, 0, RectWidth(Window->Client), RectHeight(Window->Client) };
    const RECT Area = Scroll ? RectIntersection(*Scroll, Client) : Client;
    const RECT Target = RectIntersection(Area, Clip ? RectIntersection(*Clip, Client) : Client);
    // A move beyond the client area keeps no pixel, as one just past it.
    const LONG PixelDx = std::clamp<LONG>(Dx, -Client.right - 1, Client.right + 1);
    const LONG PixelDy = std::clamp<LONG>(Dy, -Client.bottom - 1, Client.bottom + 1);

    // What shows of the area, in client coordinates, and the part of it
    // whose pixels are still good after the move.
    TKept<TRectRegion, struct TScrollShown> Shown;
    const TStorePlace Place = PlaceInStore(*Window, Children, *Shown);
    const POINT ClientAt = Shifted(Place.Origin, Window->Client.left, Window->Client.top);
    Shown->Offset(-ClientAt.x, -ClientAt.y);
    Shown->IntersectWith(Area);
    TKept<TRectRegion, struct TScrollKept> Kept;
    if (Shown->Rects().size() == 1) {
        // Most often the area shows whole: what is kept is one rectangle.
        const RECT& One = Shown->Rects().front();
        Kept->Reset(RectIntersection(RectIntersection(RectOffset(One, PixelDx, PixelDy), One), Target), true);
    } else {
        *Kept = *Shown;
        Kept->Offset(PixelDx, PixelDy);
        Kept->IntersectWith(*Shown);
        Kept->IntersectWith(Target);
    }
    if (!Kept->Empty()) {
        // In the store's coordinates for the move, then back.
        Kept->Offset(ClientAt.x, ClientAt.y);
        MovePixels(*Place.Store, Kept->Rects(), PixelDx, PixelDy);
        if (Place.Top)
            MarkStoreChanged(*Place.Top, Kept->Bounds());
        Kept->Offset(-ClientAt.x, -ClientAt.y);
    }

    // What waited to be painted in the area moves with its pixels.
    const RECT AreaInWindow = RectOffset(Area, Window->Client.left, Window->Client.top);
    TRectRegion Pending = Window->Update;
    Pending.IntersectWith(AreaInWindow);
    if (!Pending.Empty()) {
        Window->Update.Exclude(AreaInWindow);
        Pending.Offset(PixelDx, PixelDy);
        Pending.IntersectWith(RectOffset(Target, Window->Client.left, Window->Client.top));
        Window->Update.Include(Pending);
        if (Window->Update.Empty())
            Window->Erase = false;
    }

    // What the move uncovered, the children's old and new places with it,
    // worked out before the children hear of their move (their handlers
    // may scroll again).
    TKept<TRectRegion, struct TScrollUncovered> Uncovered;
    Uncovered->Reset(Target, true);
    TKept<std::vector<HWND>, struct TScrollMoved> Moved;
    Moved->clear();
    if (Children) {
        TKept<TRectRegion, struct TScrollCovered> Covered;
        Covered->Reset(RECT {}, false);
        MoveChildren(*Window, Scroll, Area, Dx, Dy, *Covered, *Moved);
        Uncovered->Include(*Covered);
    }
    for (const RECT& R : Kept->Rects())
        Uncovered->Exclude(R);
    SendMoved(*Moved);
    const Integer Answer = ClipAnswer(*Uncovered);
    if (Update)
        *Update = Uncovered->Empty() ? RECT {} : Uncovered->Bounds();
    if ((Flags & SW_INVALIDATE) && (Window = PeekOwnWindow(Wnd))) {
        const UINT Redo = RDW_INVALIDATE | ((Flags & SW_ERASE) ? RDW_ERASE : 0);
        if (Children) {
            for (const RECT& R : Uncovered->Rects())
                RedrawChildren(*Window, RectOffset(R, Window->Client.left, Window->Client.top), Redo | RDW_ALLCHILDREN);
            InvalidateOwnPart(*Window, *Uncovered, Redo);
        } else
            for (const RECT& R : Uncovered->Rects())
                Redraw(*Window, &R, Redo);
    }
    return Answer;
}

bool ScrollWindow(HWND Wnd, Integer Dx, Integer Dy, const RECT* Scroll, const RECT* Clip)
{
    return ScrollWindowEx(Wnd, Dx, Dy, Scroll, Clip, nullptr,
               SW_INVALIDATE | SW_ERASE | (Scroll ? 0 : SW_SCROLLCHILDREN)) != ClipError;
}
