// The connection to the display, the windows' surfaces and their pictures,
// and the dispatch and translation of what the display sends. The keyboard
// and input method, the monitors, the root picture and the window
// manager's states have sources of their own beside this one.
#include "platform/win/X11PresenterState.h"
#include "platform/win/SessionEnd.h"
#include "platform/win/X11Visual.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <utility>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

namespace {

int CountError(Display*, XErrorEvent*)
{
    ++XErrors;
    return 0;
}

// Xlib's own handler of a broken connection ends the process there and
// then, with whatever the user had open. Ours returns, and so does the
// exit handler below: Xlib then marks the connection dead (its calls on it
// return at once) and the program ends as a session does, storing what it
// holds without the display.
int ConnectionBroken(Display*)
{
    return 0;
}

// Any connection of the process broke: the server is gone.
std::atomic<bool> GServerGone { false };

void ConnectionLost(Display* Dpy, void* Data)
{
    static_cast<std::atomic<bool>*>(Data)->store(true);
    // Xlib keeps the display locked for the thread that met the break (for
    // an exit it expects); let go, so that other threads' calls return too.
    XUnlockDisplay(Dpy);
    // Told once: the other connections and the calls that follow (the
    // program's end closing them) break again.
    if (GServerGone.exchange(true))
        return;
    std::fputs("the connection to the X display is lost\n", stderr);
    // A program that does not hear of it would wait on for a display that
    // never comes back: it ends as Xlib would end it.
    if (!ReportDisplayLost())
        std::exit(1);
}

}

void WatchConnectionLoss(Display* Dpy, std::atomic<bool>* Lost)
{
    XSetIOErrorHandler(&ConnectionBroken);
    XSetIOErrorExitHandler(Dpy, &ConnectionLost, Lost);
}

TX11Presenter::TX11Presenter(const std::string& DisplayName)
    : F(std::make_unique<TState>())
{
    // Several threads may ask the presenter (monitors, most of all).
    static const bool Threads = XInitThreads() != 0;
    (void)Threads;
    XSetErrorHandler(&CountError);
    F->Dpy = XOpenDisplay(DisplayName.empty() ? nullptr : DisplayName.c_str());
    if (!F->Dpy)
        return;
    F->Owner = std::this_thread::get_id();
    WatchConnectionLoss(F->Dpy, &F->Lost);
    F->DisplayName = DisplayString(F->Dpy);
    F->ScreenNo = DefaultScreen(F->Dpy);
    F->Root = RootWindow(F->Dpy, F->ScreenNo);
    F->Vis = DefaultVisual(F->Dpy, F->ScreenNo);
    F->Depth = DefaultDepth(F->Dpy, F->ScreenNo);
    // Copies from a kept picture (KeepPicture) have every pixel: no
    // exposure news of them.
    XGCValues Values {};
    Values.graphics_exposures = False;
    F->Gc = XCreateGC(F->Dpy, F->Root, GCGraphicsExposures, &Values);
    F->Clip = std::make_unique<TX11Clipboard>(F->Dpy);
    F->DirectPixels = (F->Depth == 24 || F->Depth == 32) && F->Vis->red_mask == 0xFF0000 &&
        F->Vis->green_mask == 0xFF00 && F->Vis->blue_mask == 0xFF;
    F->WmProtocols = F->Intern("WM_PROTOCOLS");
    F->WmDeleteWindow = F->Intern("WM_DELETE_WINDOW");
    F->NetWmName = F->Intern("_NET_WM_NAME");
    F->Utf8String = F->Intern("UTF8_STRING");
    F->NetWmWindowType = F->Intern("_NET_WM_WINDOW_TYPE");
    F->TypeNormal = F->Intern("_NET_WM_WINDOW_TYPE_NORMAL");
    F->TypeDesktop = F->Intern("_NET_WM_WINDOW_TYPE_DESKTOP");
    F->NetClientList = F->Intern("_NET_CLIENT_LIST");
    F->TypeDialog = F->Intern("_NET_WM_WINDOW_TYPE_DIALOG");
    F->TypeUtility = F->Intern("_NET_WM_WINDOW_TYPE_UTILITY");
    F->TypePopup = F->Intern("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    F->TypeTooltip = F->Intern("_NET_WM_WINDOW_TYPE_TOOLTIP");
    F->NetSupported = F->Intern("_NET_SUPPORTED");
    F->NetMoveResize = F->Intern("_NET_WM_MOVERESIZE");
    F->NetActiveWindow = F->Intern("_NET_ACTIVE_WINDOW");
    F->RootPixmap = F->Intern("_XROOTPMAP_ID");
    F->SetRootPixmap = F->Intern("ESETROOT_PMAP_ID");
    F->MotifHints = F->Intern("_MOTIF_WM_HINTS");
    F->NetWmState = F->Intern("_NET_WM_STATE");
    F->MaxVert = F->Intern("_NET_WM_STATE_MAXIMIZED_VERT");
    F->MaxHorz = F->Intern("_NET_WM_STATE_MAXIMIZED_HORZ");
    F->StateAbove = F->Intern("_NET_WM_STATE_ABOVE");
    F->WmState = F->Intern("WM_STATE");
    F->StateSkipTaskbar = F->Intern("_NET_WM_STATE_SKIP_TASKBAR");
    F->StateBelow = F->Intern("_NET_WM_STATE_BELOW");
    F->StateSkipPager = F->Intern("_NET_WM_STATE_SKIP_PAGER");
    F->SupportingWmCheck = F->Intern("_NET_SUPPORTING_WM_CHECK");
    F->CompositorSelection = F->Intern(("_NET_WM_CM_S" + std::to_string(F->ScreenNo)).c_str());
    int ShapeEvent = 0, ShapeError = 0;
    F->HasShape = XShapeQueryExtension(F->Dpy, &ShapeEvent, &ShapeError) != 0;
    // Hot keys arrive as key presses on the root window; its property
    // changes tell of a new work area, RandR's of new monitors.
    F->NetWorkArea = F->Intern("_NET_WORKAREA");
    F->NetFrameExtents = F->Intern("_NET_FRAME_EXTENTS");
    XSelectInput(F->Dpy, F->Root, KeyPressMask | KeyReleaseMask | PropertyChangeMask);
    int RandrError = 0;
    if (XRRQueryExtension(F->Dpy, &F->RandrEvent, &RandrError))
        XRRSelectInput(F->Dpy, F->Root, RRScreenChangeNotifyMask);
    else
        F->RandrEvent = 0;
    F->Tray = std::make_unique<TX11Tray>(F->Dpy, F->ScreenNo);
    XFlush(F->Dpy);
}

TX11Presenter::~TX11Presenter()
{
    if (!F->Dpy)
        return;
    F->Clip.reset();
    F->Tray.reset();
    for (auto& [Wnd, S] : F->Surfaces) {
        if (S.Ic)
            XDestroyIC(S.Ic);
        XDestroyWindow(F->Dpy, S.Win);
    }
    if (F->Im)
        XCloseIM(F->Im);
    for (auto& [Shape, C] : F->Cursors)
        XFreeCursor(F->Dpy, C);
    if (F->Gc)
        XFreeGC(F->Dpy, F->Gc);
    XCloseDisplay(F->Dpy);
}

bool TX11Presenter::Ok() const
{
    return F->Dpy != nullptr;
}

unsigned long TX11Presenter::XWindowOf(HWND Wnd) const
{
    auto S = F->Open(Wnd);
    if (F->InTray(Wnd))
        return F->Tray->XWindowOf(Wnd);
    return S ? S->Win : 0;
}

bool TX11Presenter::CompositorRunning()
{
    std::lock_guard Guard(F->Lock);
    return F->Dpy && F->Compositing();
}

void TX11Presenter::Sync()
{
    std::lock_guard Guard(F->Lock);
    if (F->Dpy)
        XSync(F->Dpy, False);
}

void TX11Presenter::CreateSurface(HWND Wnd, const TSurfaceDesc& Desc)
{
    std::lock_guard Guard(F->Lock);
    if (!F->Dpy || F->Find(Wnd))
        return;
    if (F->InTray(Wnd)) {
        F->Tray->Create(Wnd, Desc.Bounds);
        return;
    }
    if (IsDesktopSpot(Desc.ExStyle)) {
        CreateSpot(Wnd, Desc);
        return;
    }
    // Drop-down lists and the like: shown where the program says, never
    // framed or focused by the window manager.
    const bool Unmanaged = (Desc.Style & WS_POPUP) && !(Desc.Style & WS_CAPTION) &&
        (Desc.ExStyle & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) && !IsBackgroundWindow(Desc.ExStyle);
    XSetWindowAttributes A {};
    A.background_pixel = WhitePixel(F->Dpy, F->ScreenNo);
    // A background window stands for the desktop: until its picture is
    // kept as its background (KeepPicture), the server paints nothing
    // where it shows, and the desktop stays there, not a white sheet.
    A.background_pixmap = None;
    const unsigned long Background = IsBackgroundWindow(Desc.ExStyle) ? CWBackPixmap : CWBackPixel;
    A.bit_gravity = NorthWestGravity;
    A.override_redirect = Unmanaged ? True : False;
    A.event_mask = SurfaceEvents;
    A.cursor = F->CursorFor(F->ShownCursor);
    const int W = std::max<int>(Desc.Bounds.right - Desc.Bounds.left, 1);
    const int H = std::max<int>(Desc.Bounds.bottom - Desc.Bounds.top, 1);
    Window Win = XCreateWindow(F->Dpy, F->Root, Desc.Bounds.left, Desc.Bounds.top, unsigned(W), unsigned(H), 0,
        F->Depth, InputOutput, F->Vis, Background | CWBitGravity | CWOverrideRedirect | CWEventMask | CWCursor, &A);
    XSetWMProtocols(F->Dpy, Win, &F->WmDeleteWindow, 1);
    XSizeHints Hints {};
    Hints.flags = USPosition | PPosition | USSize | PSize;
    Hints.x = Desc.Bounds.left;
    Hints.y = Desc.Bounds.top;
    Hints.width = W;
    Hints.height = H;
    if (!(Desc.Style & WS_THICKFRAME)) {
        Hints.flags |= PMinSize | PMaxSize;
        Hints.min_width = Hints.max_width = W;
        Hints.min_height = Hints.max_height = H;
    }
    XSetWMNormalHints(F->Dpy, Win, &Hints);
    XClassHint Class;
    char Name[] = "quorvale";
    Class.res_name = Name;
    Class.res_class = Name;
    XSetClassHint(F->Dpy, Win, &Class);
    // An unmanaged window above all others is a hint.
    Atom Type = Unmanaged && (Desc.ExStyle & WS_EX_TOPMOST) ? F->TypeTooltip
        : (Desc.ExStyle & WS_EX_TOOLWINDOW)                 ? F->TypeUtility
        : (Desc.ExStyle & WS_EX_DLGMODALFRAME)              ? F->TypeDialog
        : Unmanaged                                         ? F->TypePopup
                                                            : F->TypeNormal;
    XChangeProperty(F->Dpy, Win, F->NetWmWindowType, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&Type), 1);
    if (!(Desc.Style & WS_CAPTION) || IsBackgroundWindow(Desc.ExStyle)) {
        // No frame from the window manager (flags: decorations; none).
        long Motif[5] = { 2, 0, 0, 0, 0 };
        XChangeProperty(F->Dpy, Win, F->MotifHints, F->MotifHints, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(Motif), 5);
    }
    TState::TSurface S;
    if (auto* Owner = F->Find(Desc.Owner)) {
        XSetTransientForHint(F->Dpy, Win, Owner->Win);
        S.Owned = true;
    }
    if (Desc.ExStyle & WS_EX_NOACTIVATE)
        RefuseFocus(Win);
    S.Win = Win;
    S.Bounds = Desc.Bounds;
    S.ExStyle = Desc.ExStyle;
    S.Sizable = (Desc.Style & WS_THICKFRAME) != 0;
    F->PublishStates(S, {});
    F->Surfaces[Wnd] = S;
    F->Handles[Win] = Wnd;
    SetTitle(Wnd, Desc.Title);
    XFlush(F->Dpy);
}

void TX11Presenter::DestroySurface(HWND Wnd)
{
    auto S = F->Open(Wnd, [&](TX11Tray& Tray) { Tray.Destroy(Wnd); });
    if (!S)
        return;
    const Window Win = S->Win;
    F->Forget(Wnd, *S);
    XDestroyWindow(F->Dpy, Win);
    XFlush(F->Dpy);
}

void TX11Presenter::CreateSpot(HWND Wnd, const TSurfaceDesc& Desc)
{
    // Input only: nothing is drawn, the wallpaper shows; no window manager
    // frames or focuses it.
    XSetWindowAttributes A {};
    A.override_redirect = True;
    A.event_mask = SurfaceEvents & ~(ExposureMask | KeyPressMask | KeyReleaseMask | FocusChangeMask);
    A.cursor = F->CursorFor(F->ShownCursor);
    const int W = std::max<int>(Desc.Bounds.right - Desc.Bounds.left, 1);
    const int H = std::max<int>(Desc.Bounds.bottom - Desc.Bounds.top, 1);
    Window Win = XCreateWindow(F->Dpy, F->Root, Desc.Bounds.left, Desc.Bounds.top, unsigned(W), unsigned(H), 0, 0,
        InputOnly, CopyFromParent, CWOverrideRedirect | CWEventMask | CWCursor, &A);
    TState::TSurface S;
    S.Win = Win;
    S.Bounds = Desc.Bounds;
    S.Spot = true;
    F->Surfaces[Wnd] = S;
    F->Handles[Win] = Wnd;
    F->Sink(Win);
    SetTitle(Wnd, Desc.Title);
    XFlush(F->Dpy);
}

void TX11Presenter::ShowWindow(HWND Wnd, Integer Cmd)
{
    auto S = F->Open(Wnd, [&](TX11Tray& Tray) { Tray.Show(Wnd, Cmd != SW_HIDE); });
    if (!S)
        return;
    if (Cmd != SW_HIDE && (!S->Mapped || S->HeldBack))
        S->ShownSerial = NextRequest(F->Dpy);
    if (Cmd != SW_HIDE && std::exchange(S->BoundsUnsent, false)) {
        const RECT& B = S->Bounds;
        XMoveResizeWindow(F->Dpy, S->Win, B.left, B.top, unsigned(std::max<LONG>(B.right - B.left, 1)),
            unsigned(std::max<LONG>(B.bottom - B.top, 1)));
    }
    switch (Cmd) {
    case SW_HIDE:
        S->Mapped = false;
        S->HeldBack = false;
        XUnmapWindow(F->Dpy, S->Win);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (!S->Mapped) {
            XWMHints* Hints = XAllocWMHints();
            Hints->flags = StateHint;
            Hints->initial_state = IconicState;
            if (S->ExStyle & WS_EX_NOACTIVATE) {
                Hints->flags |= InputHint;
                Hints->input = False;
            }
            XSetWMHints(F->Dpy, S->Win, Hints);
            XFree(Hints);
            S->Mapped = true;
            ++S->PendingMaps;
            XMapWindow(F->Dpy, S->Win);
        }
        S->Iconic = true;
        XIconifyWindow(F->Dpy, S->Win, F->ScreenNo);
        break;
    default: {
        // Withdrawn (never mapped, hidden, held back): the states go with
        // the map; iconic: it is mapped again; on the screen already: only
        // raised, as no map comes back for it.
        const bool Withdrawn = !S->Mapped || S->HeldBack;
        const bool Map = Withdrawn || S->Iconic;
        const std::vector<Atom> Before = F->StatesOf(*S);
        S->Iconic = false;
        if (Cmd == SW_MAXIMIZE || Cmd == SW_RESTORE || Cmd == SW_SHOWNORMAL)
            S->Zoomed = Cmd == SW_MAXIMIZE;
        if (S->Spot) {
            S->Mapped = true;
            ++S->PendingMaps;
            XMapWindow(F->Dpy, S->Win);
            F->Sink(S->Win);
            break;
        }
        if (Withdrawn)
            S->Mapped = false;
        F->PublishStates(*S, Before);
        S->Mapped = true;
        const bool Raise = Cmd != SW_SHOWNA && Cmd != SW_SHOWNOACTIVATE;
        if (Map)
            F->MapShown(*S, Raise);
        else if (Raise)
            XRaiseWindow(F->Dpy, S->Win);
        F->KeepBelow(*S);
        break;
    }
    }
    XFlush(F->Dpy);
}

void TX11Presenter::SetBounds(HWND Wnd, const RECT& Bounds)
{
    auto S = F->Open(Wnd, [&](TX11Tray& Tray) { Tray.Resize(Wnd, Bounds); });
    if (!S)
        return;
    const bool Resized = Bounds.right - Bounds.left != S->Bounds.right - S->Bounds.left ||
        Bounds.bottom - Bounds.top != S->Bounds.bottom - S->Bounds.top;
    S->Bounds = Bounds;
    const int W = int(std::max<LONG>(Bounds.right - Bounds.left, 1));
    const int H = int(std::max<LONG>(Bounds.bottom - Bounds.top, 1));
    if (Resized && !S->Sizable) {
        // A window of fixed size keeps its size hints with it: the window
        // manager holds a window to them, on the next map too.
        XSizeHints Hints {};
        long Supplied = 0;
        if (!XGetWMNormalHints(F->Dpy, S->Win, &Hints, &Supplied))
            Hints = {};
        if ((Hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) &&
            (Hints.min_width != W || Hints.min_height != H || Hints.max_width != W || Hints.max_height != H)) {
            Hints.min_width = Hints.max_width = W;
            Hints.min_height = Hints.max_height = H;
            XSetWMNormalHints(F->Dpy, S->Win, &Hints);
        }
    }
    S->BoundsUnsent = !S->Mapped;
    if (!S->BoundsUnsent)
        XMoveResizeWindow(F->Dpy, S->Win, Bounds.left, Bounds.top, unsigned(W), unsigned(H));
    XFlush(F->Dpy);
}

void TX11Presenter::SetMinSize(HWND Wnd, SIZE Size)
{
    auto S = F->Open(Wnd);
    if (!S || !S->Sizable)
        return;
    // The other hints (the place and size the window was made with) stay.
    XSizeHints Hints {};
    long Supplied = 0;
    if (!XGetWMNormalHints(F->Dpy, S->Win, &Hints, &Supplied))
        Hints = {};
    if (Size.cx > 0 || Size.cy > 0) {
        Hints.flags |= PMinSize;
        Hints.min_width = std::max<int>(int(Size.cx), 1);
        Hints.min_height = std::max<int>(int(Size.cy), 1);
    } else {
        Hints.flags &= ~PMinSize;
    }
    XSetWMNormalHints(F->Dpy, S->Win, &Hints);
    XFlush(F->Dpy);
}

RECT TX11Presenter::FrameExtents(HWND Wnd)
{
    auto S = F->Open(Wnd);
    if (!S)
        return {};
    // A maximised window's frame (often without side borders or a bottom
    // edge) is not the one the window has when it is restored, or when it
    // takes the maximise back: until the window manager shows the window
    // normal again, its frame told too, the frame is the one it had then,
    // or none yet. Fitted or placed by the maximised frame, the window
    // would end past the work area by the borders that come back.
    if (S->FrameAwaited || F->ReadZoomed(S->Win))
        return S->NormalFrame;
    const std::vector<long> E = F->ReadLongs(S->Win, F->NetFrameExtents, XA_CARDINAL, 4);
    // A frame is a few dozen pixels; anything else is no answer.
    if (E.size() != 4 || std::any_of(E.begin(), E.end(), [](long V) { return V < 0 || V > 1000; }))
        return {};
    S->NormalFrame = { LONG(E[0]), LONG(E[2]), LONG(E[1]), LONG(E[3]) };
    return S->NormalFrame;
}

RECT TX11Presenter::ExpectedFrameExtents(HWND Wnd)
{
    // The answer is the property set on the window (its PropertyNotify is
    // taken here: nothing else waits for it).
    struct TWanted {
        Window Win;
        Atom Property;
    } Wanted { None, F->NetFrameExtents };
    {
        auto S = F->Open(Wnd);
        if (!S || S->Spot)
            return {};
        if (const RECT Known = FrameExtents(Wnd); Known.left || Known.top || Known.right || Known.bottom)
            return Known;
        XWindowAttributes Attributes {};
        if (!XGetWindowAttributes(F->Dpy, S->Win, &Attributes) || Attributes.override_redirect ||
            Attributes.map_state != IsUnmapped || !F->WindowManagerRunning())
            return {};
        const Atom Request = F->Intern("_NET_REQUEST_FRAME_EXTENTS");
        if (!F->Supports(Request))
            return {};
        XEvent E {};
        E.xclient.type = ClientMessage;
        E.xclient.window = S->Win;
        E.xclient.message_type = Request;
        E.xclient.format = 32;
        XSendEvent(F->Dpy, F->Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
        XFlush(F->Dpy);
        Wanted.Win = S->Win;
    }
    auto Match = [](Display*, XEvent* Ev, XPointer Arg) -> Bool {
        const auto* W = reinterpret_cast<const TWanted*>(Arg);
        return Ev->type == PropertyNotify && Ev->xproperty.window == W->Win && Ev->xproperty.atom == W->Property;
    };
    // Bounded, for a window manager that offers the request and does not
    // answer; the presenter is not held while waiting (other threads' posts
    // and paints go on).
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        {
            auto S = F->Open(Wnd);
            if (!S)
                return {};
            XEvent Answer;
            if (XCheckIfEvent(F->Dpy, &Answer, Match, reinterpret_cast<XPointer>(&Wanted)))
                break;
        }
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
        if (Left <= 0)
            return {};
        // Another thread may read the answer into the queue meanwhile: the
        // queue is looked at again at least every 20 ms.
        pollfd P { ConnectionNumber(F->Dpy), POLLIN, 0 };
        poll(&P, 1, int(std::min<long long>(Left, 20)));
    }
    return FrameExtents(Wnd);
}

void TX11Presenter::SetTitle(HWND Wnd, const String& Title)
{
    auto S = F->Open(Wnd);
    if (!S)
        return;
    const std::string Utf8 = StringToUTF8(Title);
    XChangeProperty(F->Dpy, S->Win, F->NetWmName, F->Utf8String, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(Utf8.data()), int(Utf8.size()));
    XStoreName(F->Dpy, S->Win, Utf8.c_str());
    XFlush(F->Dpy);
}

void TX11Presenter::SetOpacity(HWND Wnd, Byte Alpha)
{
    auto S = F->Open(Wnd);
    if (!S)
        return;
    // A compositing manager reads the opacity as a fraction of 0xFFFFFFFF;
    // an opaque window carries no property at all.
    const Atom Opacity = F->Intern("_NET_WM_WINDOW_OPACITY");
    if (Alpha == 255) {
        XDeleteProperty(F->Dpy, S->Win, Opacity);
    } else {
        long Value = long(Cardinal(Alpha) * 0x01010101u);
        XChangeProperty(F->Dpy, S->Win, Opacity, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&Value), 1);
    }
    const bool WasShade = IsShade(S->ExStyle, S->Opacity);
    S->Opacity = Alpha;
    if (WasShade != IsShade(S->ExStyle, Alpha))
        F->Reconsider(*S);
    XFlush(F->Dpy);
}

void TX11Presenter::SetShape(HWND Wnd, const std::vector<RECT>* Rects)
{
    auto S = F->Open(Wnd);
    if (!S || !F->HasShape)
        return;
    // What is drawn and what takes the pointer are the same region: a
    // click in a cut-out reaches the window below.
    for (const int Kind : { ShapeBounding, ShapeInput }) {
        if (!Rects) {
            XShapeCombineMask(F->Dpy, S->Win, Kind, 0, 0, 0, ShapeSet);
            continue;
        }
        std::vector<XRectangle> Boxes;
        Boxes.reserve(Rects->size());
        for (const RECT& R : *Rects) {
            // X rectangles hold 16 bits; a window is never larger.
            const LONG L = std::clamp<LONG>(R.left, -32768, 32767), T = std::clamp<LONG>(R.top, -32768, 32767);
            const LONG W = std::clamp<LONG>(R.right - L, 0, 65535), H = std::clamp<LONG>(R.bottom - T, 0, 65535);
            if (W > 0 && H > 0)
                Boxes.push_back({ short(L), short(T), (unsigned short)(W), (unsigned short)(H) });
        }
        XShapeCombineRectangles(F->Dpy, S->Win, Kind, 0, 0, Boxes.data(), int(Boxes.size()), ShapeSet, Unsorted);
    }
    XFlush(F->Dpy);
}

void TX11Presenter::SetIcon(HWND Wnd, const TPixelBuffer& Picture)
{
    auto S = F->Open(Wnd, [&](TX11Tray& Tray) { Tray.SetIcon(Wnd, Picture); });
    if (!S)
        return;
    const Atom Icon = F->Intern("_NET_WM_ICON");
    if (Picture.Width() <= 0 || Picture.Height() <= 0) {
        XDeleteProperty(F->Dpy, S->Win, Icon);
    } else {
        // Width, height, then ARGB pixels, each in a long (format 32).
        std::vector<long> Data;
        Data.reserve(2 + Picture.Pixels().size());
        Data.push_back(Picture.Width());
        Data.push_back(Picture.Height());
        for (Cardinal P : Picture.Pixels())
            Data.push_back(long(P));
        XChangeProperty(F->Dpy, S->Win, Icon, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(Data.data()), int(Data.size()));
    }
    XFlush(F->Dpy);
}

void TX11Presenter::Update(HWND Wnd, const RECT& Changed, const TPixelBuffer& Picture)
{
    auto S = F->Open(Wnd, [&](TX11Tray& Tray) { Tray.Update(Wnd, Changed, Picture); });
    if (!S || S->Spot)
        return; // an input-only window has no pixels
    const RECT R { std::max<LONG>(Changed.left, 0), std::max<LONG>(Changed.top, 0),
        std::min<LONG>(Changed.right, Picture.Width()), std::min<LONG>(Changed.bottom, Picture.Height()) };
    if (!IsBackgroundWindow(S->ExStyle) && S->Kept)
        F->DropKeptPicture(*S);
    if (!IsBackgroundWindow(S->ExStyle) || !F->KeepPicture(*S, Picture, R))
        F->PutPicture(S->Win, Picture, R);
    XFlush(F->Dpy);
}

void TX11Presenter::SetCursorShape(Integer Shape)
{
    std::lock_guard Guard(F->Lock);
    if (!F->Dpy || Shape < 0 || Shape >= 154 || Shape == F->ShownCursor)
        return;
    F->ShownCursor = Shape;
    const Cursor C = F->CursorFor(Shape);
    for (auto& [Wnd, S] : F->Surfaces)
        XDefineCursor(F->Dpy, S.Win, C);
    XFlush(F->Dpy);
}

int TX11Presenter::FileDescriptor()
{
    // A broken connection stays readable: it is not waited on.
    return F->Dpy && !F->Lost ? ConnectionNumber(F->Dpy) : -1;
}

bool TX11Presenter::Lost() const
{
    return F->Lost;
}

void TX11Presenter::Dispatch()
{
    std::lock_guard Guard(F->Lock);
    if (!F->Dpy)
        return;
    while (!F->Lost && XPending(F->Dpy) > 0) {
        XEvent E;
        XNextEvent(F->Dpy, &E);
        // The input method takes what it composes from (a dead key, the
        // keys of a compose sequence) and sends back what they make.
        if (XFilterEvent(&E, 0))
            continue;
        if (F->Clip && F->Clip->Handle(E))
            continue;
        if (F->Tray && F->Tray->Handle(E))
            continue;
        if (F->RandrEvent && E.type == F->RandrEvent + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&E);
            // One change of the layout comes as a run of these: the last
            // tells the screen as it is.
            while (XCheckTypedEvent(F->Dpy, F->RandrEvent + RRScreenChangeNotify, &E))
                XRRUpdateConfiguration(&E);
            const auto& Change = reinterpret_cast<const XRRScreenChangeNotifyEvent&>(E);
            TInputEvent Ev;
            Ev.Kind = TInputEvent::DisplayChanged;
            Ev.Bounds = { 0, 0, Change.width, Change.height };
            PostInput(Ev);
            continue;
        }
        F->Translate(E);
    }
}

void TX11Presenter::TState::Translate(XEvent& E)
{
    const HWND Wnd = HandleOf(E.xany.window);
    switch (E.type) {
    case Expose:
        if (Wnd) {
            TInputEvent Ev = TInputEvent::WindowEvent(TInputEvent::Exposed, Wnd);
            Ev.Bounds = { E.xexpose.x, E.xexpose.y, E.xexpose.x + E.xexpose.width, E.xexpose.y + E.xexpose.height };
            PostInput(Ev);
        }
        break;
    case MotionNotify: {
        // Only the last of a run of moves counts.
        while (XCheckTypedWindowEvent(Dpy, E.xmotion.window, MotionNotify, &E)) { }
        if (Moving.Wnd) {
            MoveSizeStep(E.xmotion.x_root, E.xmotion.y_root);
            break;
        }
        PostInput(TInputEvent::Move({ E.xmotion.x_root, E.xmotion.y_root }));
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        const POINT P { E.xbutton.x_root, E.xbutton.y_root };
        SeeButton(E.xbutton);
        if (Moving.Wnd) {
            if (E.type == ButtonRelease) {
                XUngrabPointer(Dpy, CurrentTime);
                Moving = {};
            }
            break;
        }
        switch (E.xbutton.button) {
        case Button1: PostInput(TInputEvent::ButtonEvent(P, mbiLeft, E.type == ButtonPress)); break;
        case Button2: PostInput(TInputEvent::ButtonEvent(P, mbiMiddle, E.type == ButtonPress)); break;
        case Button3: PostInput(TInputEvent::ButtonEvent(P, mbiRight, E.type == ButtonPress)); break;
        case Button4:
            if (E.type == ButtonPress)
                PostInput(TInputEvent::WheelEvent(P, WHEEL_DELTA));
            break;
        case Button5:
            if (E.type == ButtonPress)
                PostInput(TInputEvent::WheelEvent(P, -WHEEL_DELTA));
            break;
        }
        break;
    }
    case EnterNotify: PostInput(TInputEvent::Move({ E.xcrossing.x_root, E.xcrossing.y_root })); break;
    case LeaveNotify:
        if (E.xcrossing.mode == NotifyNormal && E.xcrossing.detail != NotifyInferior)
            PostInput(TInputEvent::WindowEvent(TInputEvent::PointerLeft, nullptr));
        break;
    case KeyPress:
    case KeyRelease: TranslateKey(E.xkey, Wnd); break;
    case FocusIn:
        if (auto* S = Wnd ? Find(Wnd) : nullptr) {
            if (!S->Ic)
                S->Ic = MakeInputContext(S->Win);
            if (S->Ic)
                XSetICFocus(S->Ic);
        }
        if (Wnd && E.xfocus.mode != NotifyGrab && E.xfocus.mode != NotifyUngrab && E.xfocus.detail != NotifyPointer) {
            TInputEvent Activate = TInputEvent::WindowEvent(TInputEvent::Activate, Wnd);
            Activate.Modifiers = Integer(ModifiersOnKeyboard(Dpy));
            PostInput(Activate);
        }
        break;
    case FocusOut:
        // Grabs (a hot key pressed) take the keyboard for a moment only.
        if (Wnd && E.xfocus.mode == NotifyNormal && E.xfocus.detail != NotifyInferior &&
            E.xfocus.detail != NotifyPointer) {
            if (auto* S = Find(Wnd); S && S->Ic)
                XUnsetICFocus(S->Ic);
            PostInput(TInputEvent::WindowEvent(TInputEvent::Deactivate, Wnd));
        }
        break;
    case ClientMessage:
        if (Wnd && E.xclient.message_type == WmProtocols && Atom(E.xclient.data.l[0]) == WmDeleteWindow)
            PostInput(TInputEvent::WindowEvent(TInputEvent::Close, Wnd));
        break;
    case ConfigureNotify:
        if (auto* S = Wnd ? Find(Wnd) : nullptr; S && E.xconfigure.serial >= S->ShownSerial) {
            // The window manager's notices (sent ones) and the server's
            // while the window was the root's child tell its place on the
            // screen. One from inside a frame tells the place in the frame:
            // the screen's is asked of the server. Asked for every notice,
            // the answer is the moment of asking's: for a notice from
            // before the frame, the frame's first place (the screen's
            // corner while the window manager takes the window in).
            int X = E.xconfigure.x, Y = E.xconfigure.y;
            Window Child;
            if (!E.xconfigure.send_event && S->Framed)
                XTranslateCoordinates(Dpy, S->Win, Root, 0, 0, &X, &Y, &Child);
            const RECT R { X, Y, X + E.xconfigure.width, Y + E.xconfigure.height };
            if (R == S->Bounds)
                break;
            S->Bounds = R;
            TInputEvent Ev = TInputEvent::WindowEvent(TInputEvent::Placed, Wnd);
            Ev.Bounds = R;
            PostInput(Ev);
        }
        break;
    case ReparentNotify:
        if (auto* S = Wnd ? Find(Wnd) : nullptr)
            S->Framed = E.xreparent.parent != Root;
        break;
    case UnmapNotify:
        // Hidden by the window manager (minimised), not by the program. A
        // window manager that frames a window unmaps it too: only the
        // iconic state counts, whichever of the two comes first.
        if (auto* S = Wnd ? Find(Wnd) : nullptr)
            NoteIconic(*S, Wnd);
        break;
    case MapNotify:
        if (auto* S = Wnd ? Find(Wnd) : nullptr) {
            if (S->PendingMaps > 0) {
                --S->PendingMaps;
            } else if (S->Iconic) {
                // Restored by the window manager.
                S->Iconic = false;
                PostInput(TInputEvent::WindowEvent(TInputEvent::Minimized, Wnd));
            }
        }
        break;
    case PropertyNotify:
        if (E.xproperty.window == Root && E.xproperty.atom == NetWorkArea) {
            TInputEvent Ev;
            Ev.Kind = TInputEvent::WorkAreaChanged;
            PostInput(Ev);
            break;
        }
        if (auto* S = Wnd ? Find(Wnd) : nullptr; S && E.xproperty.atom == WmState) {
            NoteIconic(*S, Wnd);
            break;
        }
        if (auto* S = Wnd ? Find(Wnd) : nullptr; S && E.xproperty.atom == NetFrameExtents) {
            // The window manager may still be finishing the state it
            // showed before it took up the one asked of it.
            if (!S->ZoomAsked && E.xproperty.serial >= S->FrameSerial)
                S->FrameAwaited = false;
            PostInput(TInputEvent::WindowEvent(TInputEvent::FrameChanged, Wnd));
            break;
        }
        // The window manager maximised or restored the window.
        if (auto* S = Wnd ? Find(Wnd) : nullptr; S && E.xproperty.atom == NetWmState && S->Mapped && !S->Iconic) {
            const bool Zoomed = ReadZoomed(S->Win);
            if (S->ZoomAsked)
                S->ZoomAsked = Zoomed != S->Zoomed;
            else if (Zoomed != S->Zoomed) {
                S->Zoomed = Zoomed;
                S->FrameAwaited = true;
                S->FrameSerial = E.xproperty.serial;
                TInputEvent Ev = TInputEvent::WindowEvent(TInputEvent::Maximized, Wnd);
                Ev.Down = Zoomed;
                PostInput(Ev);
            }
        }
        break;
    case DestroyNotify:
        // Another client destroyed one of our windows (xdotool windowclose):
        // ours are forgotten before we destroy them. The window has no
        // surface now, and is asked to close.
        if (auto* S = Wnd && E.xdestroywindow.window == E.xdestroywindow.event ? Find(Wnd) : nullptr) {
            Forget(Wnd, *S);
            PostInput(TInputEvent::WindowEvent(TInputEvent::Destroyed, Wnd));
        }
        break;
    case MappingNotify:
        // Another keyboard layout: key symbols are looked up afresh.
        if (E.xmapping.request == MappingKeyboard || E.xmapping.request == MappingModifier)
            XRefreshKeyboardMapping(&E.xmapping);
        break;
    default: break;
    }
}

TPresenter* MakeDisplayPresenter()
{
    const char* Choice = std::getenv("X_PRESENTER");
    const char* Display = std::getenv("DISPLAY");
    if ((Choice && std::strcmp(Choice, "headless") == 0) || !Display || !*Display)
        return nullptr;
    auto* P = new TX11Presenter();
    if (!P->Ok()) {
        delete P;
        return nullptr;
    }
    return P;
}

void TX11Presenter::OfferClipboard(const TClipboardItems& Items)
{
    std::lock_guard Guard(F->Lock);
    if (F->Clip)
        F->Clip->Offer(Items);
}

bool TX11Presenter::ClipboardIsForeign()
{
    std::lock_guard Guard(F->Lock);
    return F->Clip && F->Clip->IsForeign();
}

std::vector<UINT> TX11Presenter::ClipboardFormats()
{
    std::lock_guard Guard(F->Lock);
    return F->Clip ? F->Clip->Formats() : std::vector<UINT> {};
}

std::optional<std::string> TX11Presenter::ReadClipboard(UINT Format)
{
    std::lock_guard Guard(F->Lock);
    return F->Clip ? F->Clip->Read(Format) : std::nullopt;
}

void TX11Presenter::SetClipboardLimits(size_t MaxBytes, std::chrono::milliseconds Timeout)
{
    std::lock_guard Guard(F->Lock);
    if (F->Clip)
        F->Clip->SetLimits(MaxBytes, Timeout);
}

void TX11Presenter::DockInTray(HWND Wnd)
{
    std::lock_guard Guard(F->Lock);
    if (F->Tray && !F->Find(Wnd))
        F->Tray->Adopt(Wnd);
}

bool TX11Presenter::IsInTray(HWND Wnd)
{
    std::lock_guard Guard(F->Lock);
    return F->Tray && F->Tray->IsDocked(Wnd);
}

void TX11Presenter::TState::PutPicture(Drawable Target, const TPixelRows& Picture, const RECT& R)
{
    const int W = R.right - R.left, H = R.bottom - R.top;
    if (W <= 0 || H <= 0)
        return;
    if (DirectPixels) {
        XImage* Img = XCreateImage(Dpy, Vis, unsigned(Depth), ZPixmap, 0,
            reinterpret_cast<char*>(const_cast<Byte*>(Picture.ScanLine(0))), unsigned(Picture.Width),
            unsigned(Picture.Height), 32, Picture.Stride);
        if (!Img)
            return;
        Img->byte_order = LSBFirst;
        XPutImage(Dpy, Target, Gc, Img, R.left, R.top, R.left, R.top, unsigned(W), unsigned(H));
        Img->data = nullptr; // the pixels stay the picture's
        XDestroyImage(Img);
        return;
    }
    XImage* Img = XCreateImage(Dpy, Vis, unsigned(Depth), ZPixmap, 0, nullptr, unsigned(W), unsigned(H), 32, 0);
    if (!Img)
        return;
    Img->data = static_cast<char*>(std::malloc(size_t(Img->bytes_per_line) * H));
    if (!Img->data) {
        XDestroyImage(Img);
        return;
    }
    for (int Y = 0; Y < H; ++Y) {
        const auto* Row = reinterpret_cast<const Cardinal*>(Picture.ScanLine(R.top + Y)) + R.left;
        for (int X = 0; X < W; ++X) {
            const Cardinal P = Row[X];
            XPutPixel(Img, X, Y,
                ChannelInMask(Vis->red_mask, (P >> 16) & 0xFF) | ChannelInMask(Vis->green_mask, (P >> 8) & 0xFF) |
                    ChannelInMask(Vis->blue_mask, P & 0xFF));
        }
    }
    XPutImage(Dpy, Target, Gc, Img, 0, 0, R.left, R.top, unsigned(W), unsigned(H));
    XDestroyImage(Img);
}

bool TX11Presenter::TState::KeepPicture(TSurface& S, const TPixelRows& Picture, RECT R)
{
    // A background window (the settings' design windows, the slide show)
    // lies under the program's dialogs. A dialog that closes uncovers it
    // while the program may be busy (the settings' close draws the
    // wallpaper before it reads the server's news), and the server paints
    // what it uncovers with the window's background at once: kept as that
    // background, the window's picture is what shows, never white.
    if (S.KeepRefused)
        return false;
    if (S.Kept && (S.KeptSize.cx != Picture.Width || S.KeptSize.cy != Picture.Height)) {
        XFreePixmap(Dpy, S.Kept);
        S.Kept = 0;
    }
    if (!S.Kept) {
        // A pixmap of the window's size, once per size: the server may
        // refuse one that large, and the window then has its picture put
        // on it alone, as any other.
        TErrorTrap Trap(Dpy);
        S.Kept = XCreatePixmap(Dpy, S.Win, unsigned(Picture.Width), unsigned(Picture.Height), unsigned(Depth));
        if (Trap.Failed()) {
            S.Kept = 0;
            S.KeepRefused = true;
            return false;
        }
        S.KeptSize = { Picture.Width, Picture.Height };
        R = { 0, 0, Picture.Width, Picture.Height };
        PutPicture(S.Kept, Picture, R);
        XSetWindowBackgroundPixmap(Dpy, S.Win, S.Kept);
    } else
        PutPicture(S.Kept, Picture, R);
    if (R.right > R.left && R.bottom > R.top)
        XCopyArea(Dpy, S.Kept, S.Win, Gc, R.left, R.top, unsigned(R.right - R.left), unsigned(R.bottom - R.top), R.left,
            R.top);
    return true;
}

void TX11Presenter::TState::DropKeptPicture(TSurface& S)
{
    XSetWindowBackground(Dpy, S.Win, WhitePixel(Dpy, ScreenNo));
    XFreePixmap(Dpy, S.Kept);
    S.Kept = 0;
    S.KeptSize = {};
}
