/*
 * Keeps one process-wide presenter pointer, answering a built-in THeadlessPresenter when none is
 * installed. That presenter keeps a record per window, keyed by HWND, alongside shared monitor,
 * hot key, restack, move-size, tray, foreground and desktop picture state. Windows tell it what
 * happened and queries read the record back. Every public method takes FLock, so calls may come
 * from any thread. Only the private helpers Find, HeldBack and PlaceTrayIcons skip it and rely on
 * the caller holding it.
 */
#include "platform/win/Presenter.h"
#include "platform/win/Input.h"
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace {

// Null means no presenter was set. Atomic so that concurrent exchange and compare_exchange calls
// each see one consistent previous value.
std::atomic<TPresenter*> Installed { nullptr };

// Made with false so it never installs itself. It is built on first use, and answered only while
// Installed is null.
THeadlessPresenter& DefaultPresenter()
{
    // Never destroyed: windows may ask it during the statics' teardown.
    static auto* Default = new THeadlessPresenter(false);
    return *Default;
}

}

// The pointer is read on every call, so after SetPresenter(nullptr) callers fall back to the
// default at once.
TPresenter& Presenter()
{
    TPresenter* P = Installed.load();
    return P ? *P : DefaultPresenter();
}

// Answers the presenter it replaced; an installing THeadlessPresenter keeps that in FPrevious to
// put back when destroyed.
TPresenter* SetPresenter(TPresenter* P)
{
    return Installed.exchange(P);
}

// Starts with one primary 1920 by 1080 monitor whose work area is its whole bounds; SetMonitors
// replaces the whole list later.
THeadlessPresenter::THeadlessPresenter(bool Install)
{
    TMonitorDesc Monitor;
    Monitor.Bounds = { 0, 0, 1920, 1080 };
    Monitor.WorkArea = Monitor.Bounds;
    Monitor.Primary = true;
    Monitor.Name = u"Headless monitor";
    Monitor.AdapterName = u"Headless display";
    FMonitors.push_back(Monitor);
    if (Install) {
        FPrevious = SetPresenter(this);
        FInstalled = true;
    }
}

THeadlessPresenter::~THeadlessPresenter()
{
    // Only if still installed: another presenter may have replaced this one.
    TPresenter* Self = this;
    // compare_exchange_strong puts FPrevious back only when Installed still holds this; a
    // presenter installed later stays in place.
    if (FInstalled)
        Installed.compare_exchange_strong(Self, FPrevious);
}

void THeadlessPresenter::SetMonitors(std::vector<TMonitorDesc> Monitors)
{
    std::lock_guard Guard(FLock);
    FMonitors = std::move(Monitors);
}

void THeadlessPresenter::SetTakenHotKeys(std::vector<std::pair<UINT, UINT>> Keys)
{
    std::lock_guard Guard(FLock);
    FTaken = std::move(Keys);
}

Integer THeadlessPresenter::CursorShape()
{
    std::lock_guard Guard(FLock);
    return FCursorShape;
}

// Each query answers a neutral value for a window with no surface: false, an empty rectangle, an
// empty title, opacity 255, an empty picture, a zero size or a count of 0.
bool THeadlessPresenter::HasSurface(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    return FSurfaces.count(Wnd) != 0;
}

bool THeadlessPresenter::IsShown(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    return It != FSurfaces.end() && It->second.Shown;
}

bool THeadlessPresenter::IsIconic(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    return It != FSurfaces.end() && It->second.Iconic;
}

RECT THeadlessPresenter::Bounds(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    return It == FSurfaces.end() ? RECT {} : It->second.Bounds;
}

String THeadlessPresenter::Title(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    return It == FSurfaces.end() ? String() : It->second.Title;
}

Byte THeadlessPresenter::Opacity(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    return It == FSurfaces.end() ? Byte(255) : It->second.Opacity;
}

TPixelBuffer THeadlessPresenter::Icon(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    return It == FSurfaces.end() ? TPixelBuffer() : It->second.Icon;
}

SIZE THeadlessPresenter::MinSize(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    return It == FSurfaces.end() ? SIZE {} : It->second.MinSize;
}

Integer THeadlessPresenter::UpdateCount(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    return It == FSurfaces.end() ? 0 : It->second.Updates;
}

RECT THeadlessPresenter::LastUpdate(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    return It == FSurfaces.end() ? RECT {} : It->second.LastUpdate;
}

// Lists and pictures go back as copies, so the caller reads them after the lock is released.
std::vector<std::pair<UINT, UINT>> THeadlessPresenter::GrabbedHotKeys()
{
    std::lock_guard Guard(FLock);
    return FGrabbed;
}

std::vector<THeadlessPresenter::TMoveSize> THeadlessPresenter::MoveSizeRequests()
{
    std::lock_guard Guard(FLock);
    return FMoveSize;
}

TPixelBuffer THeadlessPresenter::DesktopPicture()
{
    std::lock_guard Guard(FLock);
    return FDesktop;
}

bool THeadlessPresenter::IsSpot(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    return It != FSurfaces.end() && It->second.Spot;
}

// Takes no lock; the pointer stays usable only while the caller holds FLock and the entry is not
// erased.
THeadlessPresenter::TSurface* THeadlessPresenter::Find(HWND Wnd)
{
    auto It = FSurfaces.find(Wnd);
    return It == FSurfaces.end() ? nullptr : &It->second;
}

// A window held back is a shade by its extended style and opacity while compositing is off;
// IsHeldBack also requires it to be shown.
bool THeadlessPresenter::HeldBack(const TSurface& S) const
{
    return !FCompositing && IsShade(S.ExStyle, S.Opacity);
}

bool THeadlessPresenter::IsZoomed(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    const TSurface* S = Find(Wnd);
    return S && S->Zoomed;
}

void THeadlessPresenter::SetCompositing(bool Running)
{
    std::lock_guard Guard(FLock);
    FCompositing = Running;
}

bool THeadlessPresenter::IsHeldBack(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    const TSurface* S = Find(Wnd);
    return S && S->Shown && HeldBack(*S);
}

std::optional<std::vector<RECT>> THeadlessPresenter::Shape(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    const TSurface* S = Find(Wnd);
    return S ? S->Shape : std::nullopt;
}

DWORD THeadlessPresenter::ExStyle(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    const TSurface* S = Find(Wnd);
    return S ? S->ExStyle : 0;
}

HWND THeadlessPresenter::Owner(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    const TSurface* S = Find(Wnd);
    return S ? S->Owner : nullptr;
}

bool THeadlessPresenter::IsAbove(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    const TSurface* S = Find(Wnd);
    return S && StaysOnTop(S->ExStyle);
}

bool THeadlessPresenter::IsSkippingTaskBar(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    const TSurface* S = Find(Wnd);
    // Whether the window has an owner is passed along, so an owner dropped at creation counts as
    // no owner.
    return S && SkipsTaskBar(S->ExStyle, S->Owner != nullptr);
}

bool THeadlessPresenter::IsBelow(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    const TSurface* S = Find(Wnd);
    return S && IsBackgroundWindow(S->ExStyle);
}

bool THeadlessPresenter::IsSkippingPager(HWND Wnd)
{
    // Answers exactly what IsBelow answers; the lock is taken there.
    return IsBelow(Wnd);
}

std::vector<THeadlessPresenter::TRestack> THeadlessPresenter::Restacks()
{
    std::lock_guard Guard(FLock);
    return FRestacks;
}

std::vector<TMonitorDesc> THeadlessPresenter::Monitors()
{
    std::lock_guard Guard(FLock);
    return FMonitors;
}

void THeadlessPresenter::CreateSurface(HWND Wnd, const TSurfaceDesc& Desc)
{
    std::lock_guard Guard(FLock);
    // operator[] makes the entry or reuses an existing one. On reuse only these five fields are
    // overwritten; Shown, Iconic, Zoomed, Opacity, Icon, Shape and the update count stay as they
    // were.
    TSurface& S = FSurfaces[Wnd];
    S.Bounds = Desc.Bounds;
    S.Title = Desc.Title;
    S.Spot = IsDesktopSpot(Desc.ExStyle);
    S.ExStyle = Desc.ExStyle;
    // The screen knows an owner only by its surface.
    S.Owner = FSurfaces.count(Desc.Owner) ? Desc.Owner : nullptr;
}

void THeadlessPresenter::DestroySurface(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    // The tray list loses the window too, so IsTrayIcon turns false with the surface.
    FSurfaces.erase(Wnd);
    std::erase(FTrayIcons, Wnd);
    if (FForeground == Wnd)
        FForeground = nullptr;
    // As on a screen: a grab ends with its window.
    if (FInputGrab == Wnd)
        FInputGrab = nullptr;
}

void THeadlessPresenter::ShowWindow(HWND Wnd, Integer Cmd)
{
    std::lock_guard Guard(FLock);
    auto It = FSurfaces.find(Wnd);
    if (It == FSurfaces.end())
        return;
    TSurface& S = It->second;
    // SW_HIDE keeps Iconic and Zoomed. The minimizing commands keep Zoomed. Every other command
    // shows the window and clears Iconic; of these only SW_MAXIMIZE, SW_RESTORE and SW_SHOWNORMAL
    // set Zoomed, so SW_SHOW leaves it untouched.
    switch (Cmd) {
    case SW_HIDE: S.Shown = false; break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        S.Shown = true;
        S.Iconic = true;
        break;
    default:
        S.Shown = true;
        S.Iconic = false;
        if (Cmd == SW_MAXIMIZE || Cmd == SW_RESTORE || Cmd == SW_SHOWNORMAL)
            S.Zoomed = Cmd == SW_MAXIMIZE;
        break;
    }
}

void THeadlessPresenter::SetBounds(HWND Wnd, const RECT& Bounds)
{
    std::lock_guard Guard(FLock);
    if (auto It = FSurfaces.find(Wnd); It != FSurfaces.end())
        It->second.Bounds = Bounds;
}

void THeadlessPresenter::SetTitle(HWND Wnd, const String& Title)
{
    std::lock_guard Guard(FLock);
    if (auto It = FSurfaces.find(Wnd); It != FSurfaces.end())
        It->second.Title = Title;
}

void THeadlessPresenter::SetOpacity(HWND Wnd, Byte Alpha)
{
    std::lock_guard Guard(FLock);
    if (auto It = FSurfaces.find(Wnd); It != FSurfaces.end())
        It->second.Opacity = Alpha;
}

void THeadlessPresenter::SetShape(HWND Wnd, const std::vector<RECT>* Rects)
{
    std::lock_guard Guard(FLock);
    if (TSurface* S = Find(Wnd)) {
        // Assigned into the list it holds: a drag sets a shape per step.
        if (Rects)
            S->Shape = *Rects;
        else
            S->Shape.reset();
    }
}

void THeadlessPresenter::SetExStyle(HWND Wnd, DWORD ExStyle)
{
    std::lock_guard Guard(FLock);
    if (TSurface* S = Find(Wnd))
        S->ExStyle = ExStyle;
}

void THeadlessPresenter::SetIcon(HWND Wnd, const TPixelBuffer& Picture)
{
    std::lock_guard Guard(FLock);
    if (auto It = FSurfaces.find(Wnd); It != FSurfaces.end())
        It->second.Icon = Picture;
}

void THeadlessPresenter::SetMinSize(HWND Wnd, SIZE Size)
{
    std::lock_guard Guard(FLock);
    if (TSurface* S = Find(Wnd))
        S->MinSize = Size;
}

// One frame size serves every window. Here it is reported only while the window is shown;
// ExpectedFrameExtents reports it for any window with a surface.
RECT THeadlessPresenter::FrameExtents(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    const TSurface* S = Find(Wnd);
    return S && S->Shown ? FFrame : RECT {};
}

RECT THeadlessPresenter::ExpectedFrameExtents(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    return Find(Wnd) ? FFrame : RECT {};
}

void THeadlessPresenter::SetFrameExtents(RECT Extents)
{
    std::lock_guard Guard(FLock);
    FFrame = Extents;
}

bool THeadlessPresenter::SetForeground(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    // Never focused, as on the screen.
    if (const TSurface* S = Find(Wnd); S && (S->ExStyle & WS_EX_NOACTIVATE))
        return false;
    FForeground = Wnd;
    return true;
}

HWND THeadlessPresenter::Foreground()
{
    std::lock_guard Guard(FLock);
    return FForeground;
}

void THeadlessPresenter::Restack(HWND Wnd, bool Top)
{
    std::lock_guard Guard(FLock);
    // Requests are kept in call order for Restacks to read back; one for a window with no surface
    // is dropped.
    if (Find(Wnd))
        FRestacks.push_back({ Wnd, Top });
}

void THeadlessPresenter::RestackBelow(HWND Wnd, HWND Upper)
{
    std::lock_guard Guard(FLock);
    // Recorded as a move to the top with Upper set: the window goes just below Upper.
    if (Find(Wnd))
        FRestacks.push_back({ Wnd, true, Upper });
}

// The picture is not kept: each call only counts one update and remembers its changed rectangle,
// as read by UpdateCount and LastUpdate.
void THeadlessPresenter::Update(HWND Wnd, const RECT& Changed, const TPixelBuffer& Picture)
{
    std::lock_guard Guard(FLock);
    if (auto It = FSurfaces.find(Wnd); It != FSurfaces.end()) {
        ++It->second.Updates;
        It->second.LastUpdate = Changed;
    }
}

void THeadlessPresenter::SetCursorShape(Integer Shape)
{
    std::lock_guard Guard(FLock);
    FCursorShape = Shape;
}

bool THeadlessPresenter::GrabHotKey(UINT Modifiers, UINT VirtualKey)
{
    std::lock_guard Guard(FLock);
    const std::pair<UINT, UINT> Key { Modifiers, VirtualKey };
    // A pair listed by SetTakenHotKeys is refused. Otherwise the pair is appended even when
    // already grabbed; ReleaseHotKey removes one occurrence, so two grabs and one release leave
    // one.
    if (std::find(FTaken.begin(), FTaken.end(), Key) != FTaken.end())
        return false;
    FGrabbed.push_back(Key);
    return true;
}

void THeadlessPresenter::ReleaseHotKey(UINT Modifiers, UINT VirtualKey)
{
    std::lock_guard Guard(FLock);
    auto It = std::find(FGrabbed.begin(), FGrabbed.end(), std::pair<UINT, UINT> { Modifiers, VirtualKey });
    if (It != FGrabbed.end())
        FGrabbed.erase(It);
}

void THeadlessPresenter::BeginMoveSize(HWND Wnd, LRESULT HitCode, POINT Point)
{
    std::lock_guard Guard(FLock);
    FMoveSize.push_back({ Wnd, HitCode, Point });
}

bool THeadlessPresenter::GrabInput(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    // Always succeeds and replaces any earlier grab; DestroySurface clears it when its window
    // goes.
    FInputGrab = Wnd;
    return true;
}

HWND THeadlessPresenter::InputGrab()
{
    std::lock_guard Guard(FLock);
    return FInputGrab;
}

bool THeadlessPresenter::SetDesktopPicture(const TPixelRows& Picture)
{
    std::lock_guard Guard(FLock);
    // Negative sizes count as 0. Each row is read from its own stride and only Width words are
    // taken, so padding is dropped: width 3 and stride 16 read 12 bytes a row and skip 4.
    const Integer W = std::max<Integer>(Picture.Width, 0), H = std::max<Integer>(Picture.Height, 0);
    TPixelWords Pixels;
    Pixels.reserve(size_t(W) * size_t(H));
    for (Integer Y = 0; Y < H; ++Y) {
        const auto* Row = reinterpret_cast<const Cardinal*>(Picture.ScanLine(Y));
        Pixels.insert(Pixels.end(), Row, Row + W);
    }
    // The word count always matches W times H, so the constructor takes the pixels as they are,
    // without a white fill.
    FDesktop = TPixelBuffer(W, H, std::move(Pixels));
    return true;
}

bool THeadlessPresenter::ReadDesktopPicture(TPixelBuffer& Picture)
{
    std::lock_guard Guard(FLock);
    // Fails until a picture with a positive width has been set.
    if (FDesktop.Width() <= 0)
        return false;
    Picture = FDesktop;
    return true;
}

void THeadlessPresenter::SetTray(bool Present, RECT Slot)
{
    std::lock_guard Guard(FLock);
    // Came is true only when the tray goes from absent to present, so TrayCreated is posted once
    // for each appearance. Placements are posted on every call while it is present.
    const bool Came = Present && !FTray;
    FTray = Present;
    FTraySlot = Slot;
    if (FTray)
        PlaceTrayIcons();
    if (Came) {
        TInputEvent News;
        News.Kind = TInputEvent::TrayCreated;
        PostInput(News);
    }
}

bool THeadlessPresenter::IsTrayIcon(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    return std::find(FTrayIcons.begin(), FTrayIcons.end(), Wnd) != FTrayIcons.end();
}

void THeadlessPresenter::DockInTray(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    // Docking twice keeps one entry. Without a tray no placement is posted; SetTray posts them
    // once the tray appears.
    if (std::find(FTrayIcons.begin(), FTrayIcons.end(), Wnd) == FTrayIcons.end())
        FTrayIcons.push_back(Wnd);
    if (FTray)
        PlaceTrayIcons();
}

bool THeadlessPresenter::IsInTray(HWND Wnd)
{
    std::lock_guard Guard(FLock);
    const TSurface* S = Find(Wnd);
    // All three must hold: a present tray, a shown surface and a docked window.
    return FTray && S && S->Shown && std::find(FTrayIcons.begin(), FTrayIcons.end(), Wnd) != FTrayIcons.end();
}

void THeadlessPresenter::PlaceTrayIcons()
{
    // Slots fill from the right, the first icon rightmost.
    const LONG Width = FTraySlot.right - FTraySlot.left;
    for (size_t I = 0; I < FTrayIcons.size(); ++I) {
        TInputEvent Placed = TInputEvent::WindowEvent(TInputEvent::Placed, FTrayIcons[I]);
        const LONG Shift = LONG(I) * Width;
        Placed.Bounds = { FTraySlot.left - Shift, FTraySlot.top, FTraySlot.right - Shift, FTraySlot.bottom };
        PostInput(Placed);
    }
}
