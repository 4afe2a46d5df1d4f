// The window manager's side of a window: its states (above, below, skip
// taskbar, maximised, iconic), stacking and focus, and moving and sizing
// with the pointer.
#include "platform/win/X11PresenterState.h"
#include <algorithm>
// Xlib last: its macros (None, Bool, Status...) must not reach our headers.
#include <X11/Xlib.h>

namespace {

long MoveResizeDirection(LRESULT Hit)
{
    switch (Hit) {
    case HTTOPLEFT: return 0;
    case HTTOP: return 1;
    case HTTOPRIGHT: return 2;
    case HTRIGHT: return 3;
    case HTBOTTOMRIGHT:
    case HTSIZE: return 4;
    case HTBOTTOM: return 5;
    case HTBOTTOMLEFT: return 6;
    case HTLEFT: return 7;
    default: return 8; // move
    }
}

}

std::vector<Atom> TX11Presenter::TState::StatesOf(const TSurface& S)
{
    std::vector<Atom> States;
    if (StaysOnTop(S.ExStyle))
        States.push_back(StateAbove);
    if (SkipsTaskBar(S.ExStyle, S.Owned))
        States.push_back(StateSkipTaskbar);
    if (IsBackgroundWindow(S.ExStyle)) {
        States.push_back(StateBelow);
        States.push_back(StateSkipPager);
    }
    if (S.Zoomed) {
        States.push_back(MaxVert);
        States.push_back(MaxHorz);
    }
    return States;
}

void TX11Presenter::TState::PublishStates(TSurface& S, const std::vector<Atom>& Before)
{
    const std::vector<Atom> Now = StatesOf(S);
    if (!S.Mapped || S.HeldBack) {
        S.ZoomAsked = false;
        XChangeProperty(Dpy, S.Win, NetWmState, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(Now.data()), int(Now.size()));
        return;
    }
    auto AskState = [&](Atom State, Atom Second, bool Add) {
        XEvent E {};
        E.xclient.type = ClientMessage;
        E.xclient.window = S.Win;
        E.xclient.message_type = NetWmState;
        E.xclient.format = 32;
        E.xclient.data.l[0] = Add ? 1 : 0;
        E.xclient.data.l[1] = long(State);
        E.xclient.data.l[2] = long(Second);
        E.xclient.data.l[3] = 1; // from a normal program
        XSendEvent(Dpy, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
    };
    auto Has = [](const std::vector<Atom>& List, Atom A) {
        return std::find(List.begin(), List.end(), A) != List.end();
    };
    auto Zoom = [&](Atom A) { return A == MaxVert || A == MaxHorz; };
    for (Atom A : Now)
        if (!Has(Before, A) && !Zoom(A))
            AskState(A, 0, true);
    for (Atom A : Before)
        if (!Has(Now, A) && !Zoom(A))
            AskState(A, 0, false);
    // Both ways at once, as the window manager's own button asks: one way
    // alone would be shown for a while, and read as the user's restore.
    if (Has(Before, MaxVert) != Has(Now, MaxVert)) {
        S.FrameAwaited = true;
        S.FrameSerial = NextRequest(Dpy);
        AskState(MaxVert, MaxHorz, S.Zoomed);
        S.ZoomAsked = true;
    }
}

std::vector<long> TX11Presenter::TState::ReadLongs(Window Win, Atom Property, Atom Wanted, long Max)
{
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    std::vector<long> Values;
    if (XGetWindowProperty(Dpy, Win, Property, 0, Max, False, Wanted, &Type, &Format, &Count, &After, &Data) !=
            Success ||
        !Data)
        return Values;
    if (Type == Wanted && Format == 32)
        Values.assign(reinterpret_cast<const long*>(Data), reinterpret_cast<const long*>(Data) + Count);
    XFree(Data);
    return Values;
}

bool TX11Presenter::TState::ReadZoomed(Window Win)
{
    const std::vector<long> States = ReadLongs(Win, NetWmState, XA_ATOM, 64);
    auto Has = [&](Atom A) { return std::find(States.begin(), States.end(), long(A)) != States.end(); };
    return Has(MaxVert) && Has(MaxHorz);
}

void TX11Presenter::TState::NoteIconic(TSurface& S, HWND Wnd)
{
    if (!S.Mapped || S.Iconic || S.HeldBack)
        return;
    const std::vector<long> State = ReadLongs(S.Win, WmState, WmState, 2);
    if (State.empty() || State[0] != IconicState)
        return;
    S.Iconic = true;
    TInputEvent Ev = TInputEvent::WindowEvent(TInputEvent::Minimized, Wnd);
    Ev.Down = true;
    PostInput(Ev);
}

void TX11Presenter::TState::Reconsider(TSurface& S)
{
    if (!S.Mapped || S.Iconic || S.Spot)
        return;
    if (S.HeldBack) {
        MapShown(S, false);
    } else if (IsShade(S.ExStyle, S.Opacity) && !Compositing()) {
        S.HeldBack = true;
        XUnmapWindow(Dpy, S.Win);
    }
}

void TX11Presenter::TState::MapShown(TSurface& S, bool Raise)
{
    S.HeldBack = IsShade(S.ExStyle, S.Opacity) && !Compositing();
    if (S.HeldBack)
        return;
    ++S.PendingMaps;
    if (Raise)
        XMapRaised(Dpy, S.Win);
    else
        XMapWindow(Dpy, S.Win);
}

Window TX11Presenter::TState::DesktopWindow()
{
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    // At most 4096 clients are looked at; the list comes from another
    // program.
    if (XGetWindowProperty(Dpy, Root, NetClientList, 0, 4096, False, XA_WINDOW, &Type, &Format, &Count, &After,
            &Data) != Success ||
        !Data)
        return 0;
    Window Found = 0;
    if (Type == XA_WINDOW && Format == 32) {
        const Window* Clients = reinterpret_cast<const Window*>(Data);
        for (unsigned long I = 0; I < Count && !Found; ++I)
            if (HasWindowType(Clients[I], TypeDesktop))
                Found = Clients[I];
    }
    XFree(Data);
    return Found;
}

bool TX11Presenter::TState::HasWindowType(Window Win, Atom Wanted)
{
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    TErrorTrap Trap(Dpy); // the client may be gone already
    if (XGetWindowProperty(Dpy, Win, NetWmWindowType, 0, 16, False, XA_ATOM, &Type, &Format, &Count, &After, &Data) !=
            Success ||
        !Data)
        return false;
    bool Has = false;
    if (Type == XA_ATOM && Format == 32)
        for (unsigned long I = 0; I < Count; ++I)
            Has = Has || reinterpret_cast<const Atom*>(Data)[I] == Wanted;
    XFree(Data);
    return Has;
}

Window TX11Presenter::TState::FrameOf(Window Win)
{
    TErrorTrap Trap(Dpy); // the client may be gone already
    // A frame nests a client a few levels deep at most.
    for (int Depth = 0; Win && Depth < 16; ++Depth) {
        Window RootOfTree = 0, Parent = 0;
        Window* Children = nullptr;
        unsigned Count = 0;
        if (!XQueryTree(Dpy, Win, &RootOfTree, &Parent, &Children, &Count))
            return 0;
        if (Children)
            XFree(Children);
        if (Parent == Root)
            return Win;
        Win = Parent;
    }
    return 0;
}

void TX11Presenter::TState::Sink(Window Win)
{
    if (const Window Desktop = FrameOf(DesktopWindow())) {
        TErrorTrap Trap(Dpy);
        XWindowChanges C {};
        C.sibling = Desktop;
        C.stack_mode = Above;
        XConfigureWindow(Dpy, Win, CWSibling | CWStackMode, &C);
        if (!Trap.Failed())
            return;
    }
    XLowerWindow(Dpy, Win);
}

bool TX11Presenter::TState::WindowManagerRunning()
{
    const std::vector<long> Check = ReadLongs(Root, SupportingWmCheck, XA_WINDOW, 1);
    if (Check.empty())
        return false;
    TErrorTrap Trap(Dpy);
    const std::vector<long> Self = ReadLongs(Window(Check[0]), SupportingWmCheck, XA_WINDOW, 1);
    return !Trap.Failed() && !Self.empty() && Self[0] == Check[0];
}

void TX11Presenter::TState::KeepBelow(const TSurface& S)
{
    if (IsBackgroundWindow(S.ExStyle) && S.Mapped && !S.HeldBack && !WindowManagerRunning())
        XLowerWindow(Dpy, S.Win);
}

bool TX11Presenter::TState::Supports(Atom What)
{
    Atom Type;
    int Format;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    bool Found = false;
    if (XGetWindowProperty(Dpy, Root, NetSupported, 0, 4096, False, XA_ATOM, &Type, &Format, &Count, &After, &Data) ==
            Success &&
        Data && Format == 32) {
        const auto* Atoms = reinterpret_cast<const Atom*>(Data);
        Found = std::find(Atoms, Atoms + Count, What) != Atoms + Count;
    }
    if (Data)
        XFree(Data);
    return Found;
}

void TX11Presenter::RefuseFocus(unsigned long Win)
{
    // The window manager gives no focus to a window that says it takes no
    // input, nor on map to one whose last user action was never.
    XWMHints* Hints = XAllocWMHints();
    if (!Hints)
        return;
    Hints->flags = InputHint;
    Hints->input = False;
    XSetWMHints(F->Dpy, Win, Hints);
    XFree(Hints);
    long Never = 0;
    XChangeProperty(F->Dpy, Win, F->Intern("_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&Never), 1);
}

void TX11Presenter::SetExStyle(HWND Wnd, DWORD ExStyle)
{
    auto S = F->Open(Wnd);
    if (!S || S->Spot || S->ExStyle == ExStyle)
        return;
    const std::vector<Atom> Before = F->StatesOf(*S);
    const bool WasShade = IsShade(S->ExStyle, S->Opacity);
    if ((ExStyle & WS_EX_NOACTIVATE) && !(S->ExStyle & WS_EX_NOACTIVATE))
        RefuseFocus(S->Win);
    S->ExStyle = ExStyle;
    F->PublishStates(*S, Before);
    if (WasShade != IsShade(ExStyle, S->Opacity))
        F->Reconsider(*S);
    XFlush(F->Dpy);
}

bool TX11Presenter::SetForeground(HWND Wnd)
{
    auto S = F->Open(Wnd);
    if (!S || S->Spot || (S->ExStyle & WS_EX_NOACTIVATE))
        return false; // a spot, and a window that takes no activation, are never focused
    XRaiseWindow(F->Dpy, S->Win);
    if (S->Mapped) {
        // Refused while the window is not viewable yet: the error is
        // counted, nothing else happens.
        XSetInputFocus(F->Dpy, S->Win, RevertToParent, CurrentTime);
        XEvent E {};
        E.xclient.type = ClientMessage;
        E.xclient.window = S->Win;
        E.xclient.message_type = F->NetActiveWindow;
        E.xclient.format = 32;
        E.xclient.data.l[0] = 2; // asked by a pager-like source: the program itself
        XSendEvent(F->Dpy, F->Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
    }
    XFlush(F->Dpy);
    return true;
}

void TX11Presenter::Restack(HWND Wnd, bool Top)
{
    auto S = F->Open(Wnd);
    if (!S || S->Spot)
        return; // spots keep their place above the desktop
    // A window manager keeps each window in its layer (a background one
    // below the ordinary ones) and takes the request as a configure one.
    if (Top)
        XRaiseWindow(F->Dpy, S->Win);
    else
        XLowerWindow(F->Dpy, S->Win);
    F->KeepBelow(*S);
    XFlush(F->Dpy);
}

void TX11Presenter::RestackBelow(HWND Wnd, HWND Upper)
{
    Window Sibling = 0;
    if (auto A = F->Open(Upper); A && A->Mapped && !A->Spot)
        Sibling = A->Win;
    auto S = F->Open(Wnd);
    if (!S || S->Spot)
        return;
    bool Placed = false;
    if (Sibling) {
        // Through the window manager when there is one: its frames are
        // the siblings, not our windows.
        TErrorTrap Trap(F->Dpy);
        XWindowChanges C {};
        C.sibling = Sibling;
        C.stack_mode = Below;
        Placed = XReconfigureWMWindow(F->Dpy, S->Win, F->ScreenNo, CWSibling | CWStackMode, &C) != 0;
        Placed = !Trap.Failed() && Placed;
    }
    // Upper is not on the screen: raised, as any restack.
    if (!Placed)
        XRaiseWindow(F->Dpy, S->Win);
    F->KeepBelow(*S);
    XFlush(F->Dpy);
}

HWND TX11Presenter::Foreground()
{
    std::lock_guard Guard(F->Lock);
    Window Focus = 0;
    int Revert = 0;
    XGetInputFocus(F->Dpy, &Focus, &Revert);
    return F->HandleOf(Focus);
}

void TX11Presenter::TState::SendMoveResize(Window Win, long X, long Y, long Direction)
{
    XEvent E {};
    E.xclient.type = ClientMessage;
    E.xclient.window = Win;
    E.xclient.message_type = NetMoveResize;
    E.xclient.format = 32;
    E.xclient.data.l[0] = X;
    E.xclient.data.l[1] = Y;
    E.xclient.data.l[2] = Direction;
    E.xclient.data.l[3] = Button1;
    E.xclient.data.l[4] = 1;
    XSendEvent(Dpy, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
    XFlush(Dpy);
}

bool TX11Presenter::TState::FirstButtonDown()
{
    Window RootBack = 0, Child = 0;
    int RootX = 0, RootY = 0, X = 0, Y = 0;
    unsigned Mask = 0;
    return XQueryPointer(Dpy, Root, &RootBack, &Child, &RootX, &RootY, &X, &Y, &Mask) && (Mask & Button1Mask);
}

void TX11Presenter::TState::SeeButton(const XButtonEvent& Button)
{
    if (!MoveAsked || Button.button != Button1)
        return;
    // The release reached the program, so the window manager took the
    // request after it and would follow the pointer with no button held.
    if (Button.type == ButtonRelease)
        SendMoveResize(MoveAsked, Button.x_root, Button.y_root, MoveResizeCancel);
    MoveAsked = 0;
}

void TX11Presenter::BeginMoveSize(HWND Wnd, LRESULT HitCode, POINT Point)
{
    auto S = F->Open(Wnd);
    if (!S)
        return;
    if (F->Supports(F->NetMoveResize)) {
        // A press already let go of (a tap) starts nothing: the window
        // manager would wait for a release that has come and gone.
        if (!F->FirstButtonDown())
            return;
        XUngrabPointer(F->Dpy, CurrentTime);
        F->SendMoveResize(S->Win, Point.x, Point.y, MoveResizeDirection(HitCode));
        F->MoveAsked = S->Win;
        return;
    }
    // No window manager to ask: the presenter follows the pointer itself
    // until the button is let go. Grabbed first, so a release from here on
    // comes to the presenter; one that came before leaves nothing to do.
    XGrabPointer(F->Dpy, S->Win, False, ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, 0, 0,
        CurrentTime);
    if (!F->FirstButtonDown()) {
        XUngrabPointer(F->Dpy, CurrentTime);
        XFlush(F->Dpy);
        return;
    }
    F->Moving = { Wnd, HitCode, Point, S->Bounds };
    XFlush(F->Dpy);
}

bool TX11Presenter::GrabInput(HWND Wnd)
{
    std::lock_guard Guard(F->Lock);
    if (!F->Dpy)
        return false;
    auto* S = Wnd ? F->Find(Wnd) : nullptr;
    if (!S) {
        XUngrabPointer(F->Dpy, CurrentTime);
        XUngrabKeyboard(F->Dpy, CurrentTime);
        XFlush(F->Dpy);
        return Wnd == nullptr;
    }
    // Events on the program's own windows still come as theirs; the rest
    // come to the grabbing window, with the screen position the router
    // needs.
    const int Pointer = XGrabPointer(F->Dpy, S->Win, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
        GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    const int Keys = XGrabKeyboard(F->Dpy, S->Win, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(F->Dpy);
    return Pointer == GrabSuccess && Keys == GrabSuccess;
}

void TX11Presenter::TState::MoveSizeStep(int RootX, int RootY)
{
    const LONG Dx = RootX - Moving.Start.x, Dy = RootY - Moving.Start.y;
    RECT R = Moving.Bounds;
    switch (Moving.Hit) {
    case HTCAPTION: R = { R.left + Dx, R.top + Dy, R.right + Dx, R.bottom + Dy }; break;
    case HTLEFT: R.left += Dx; break;
    case HTRIGHT: R.right += Dx; break;
    case HTTOP: R.top += Dy; break;
    case HTBOTTOM: R.bottom += Dy; break;
    case HTTOPLEFT:
        R.left += Dx;
        R.top += Dy;
        break;
    case HTTOPRIGHT:
        R.right += Dx;
        R.top += Dy;
        break;
    case HTBOTTOMLEFT:
        R.left += Dx;
        R.bottom += Dy;
        break;
    default:
        R.right += Dx;
        R.bottom += Dy;
        break;
    }
    R.right = std::max(R.right, R.left + 1);
    R.bottom = std::max(R.bottom, R.top + 1);
    auto* S = Find(Moving.Wnd);
    if (!S)
        return;
    S->Bounds = R;
    XMoveResizeWindow(Dpy, S->Win, R.left, R.top, unsigned(R.right - R.left), unsigned(R.bottom - R.top));
    TInputEvent Placed = TInputEvent::WindowEvent(TInputEvent::Placed, Moving.Wnd);
    Placed.Bounds = R;
    PostInput(Placed);
}
