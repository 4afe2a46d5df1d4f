/*
 * Shows, hides, minimises, maximises and activates windows, and works out their tracking sizes
 * from the monitors and the window's WM_GETMINMAXINFO answer. ShowWindow changes the style bits,
 * sends WM_SHOWWINDOW and WM_SIZE, and marks what must repaint. For top-level windows it also
 * makes sure a surface exists, tells the presenter, and moves activation. Each message can run a
 * window procedure that destroys the window, so Alive is checked after the ones that matter.
 * Hiding or minimising the active window hands activation on through PassActivation.
 */
#include "platform/win/WindowPlacement.h"
#include "platform/win/Input.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Monitors.h"
#include "platform/win/Painting.h"
#include "platform/win/Presenter.h"
#include "platform/win/Rects.h"
#include <algorithm>

using namespace WinDetail;

namespace {

void SetStyleBits(TWindowObject& Window, DWORD Set, DWORD Clear)
{
    // Clear is applied before Set, so a bit named in both ends up set.
    Window.Style = (Window.Style & ~LONG_PTR(Clear)) | LONG_PTR(Set);
}

LPARAM ClientSize(const TWindowObject& Window)
{
    // Width and height are cut to 16 bits each, the low and high words WM_SIZE carries.
    return MAKELPARAM(Word(RectWidth(Window.Client)), Word(RectHeight(Window.Client)));
}

bool CanActivate(const TWindowObject& Window)
{
    return !Window.Parent && Window.Visible() && Window.Enabled() && !Window.Iconic() &&
        !(DWORD(Window.ExStyle.load()) & WS_EX_NOACTIVATE);
}

// Showing a window of no size (the hidden windows of the program) never
// takes the keyboard from the window that has it.
bool ActivatesWhenShown(const TWindowObject& Window)
{
    return CanActivate(Window) && !RectEmpty(Window.Rect);
}

// A hidden or minimised active window hands activation on: to its owner,
// else to the topmost other window of the thread that can take it.
void PassActivation(const TWindowRef& Window)
{
    if (GetActiveWindow() != Window->Handle)
        return;
    if (TWindowRef Owner = FindWindow(Window->Owner); Owner && CanActivate(*Owner)) {
        SetActiveWindow(Owner->Handle);
        return;
    }
    // The first window of the same thread in TopLevelZOrder's order that is shown with a size and
    // can activate wins; when none is found, activation is cleared.
    for (const TWindowRef& W : TopLevelZOrder())
        if (W != Window && W->ThreadId == Window->ThreadId && ActivatesWhenShown(*W)) {
            SetActiveWindow(W->Handle);
            return;
        }
    SetActiveWindow(nullptr);
}

void DropFocusWithin(const TWindowRef& Window)
{
    HWND Focus = GetFocus();
    // Focus or capture anywhere inside the window's tree is dropped, so neither stays on a window
    // the user can no longer see.
    if (Focus && (Focus == Window->Handle || IsChild(Window->Handle, Focus)))
        SetFocus(nullptr);
    HWND Capture = GetCapture();
    if (Capture && (Capture == Window->Handle || IsChild(Window->Handle, Capture)))
        ReleaseCapture();
}

// A child shown paints itself whole; one hidden uncovers what lies below.
// A top-level window's store keeps its pixels while hidden.
void MarkShown(const TWindowRef& Window, bool Shown)
{
    if (!Window->Parent)
        MarkChanged(Window, Window->WindowArea());
    else if (!Shown)
        ExposeInParent(Window, Window->Rect);
    else
        InvalidateTree(Window);
}

}

bool IsIconic(HWND Wnd)
{
    TWindowRef Window = FindWindow(Wnd);
    return Window && Window->Iconic();
}

bool IsZoomed(HWND Wnd)
{
    TWindowRef Window = FindWindow(Wnd);
    return Window && (DWORD(Window->Style.load()) & WS_MAXIMIZE);
}

RECT GetWindowFrameExtents(HWND Wnd)
{
    TWindowRef Window = OwnWindow(Wnd);
    // Zeros for a child, for a handle OwnWindow refuses, or before a surface exists.
    if (!Window || Window->Parent || !Window->HasSurface)
        return {};
    return Presenter().FrameExtents(Wnd);
}

RECT GetExpectedWindowFrameExtents(HWND Wnd)
{
    TWindowRef Window = OwnWindow(Wnd);
    if (!Window || Window->Parent)
        return {};
    EnsureSurface(Window);
    return Window->HasSurface ? Presenter().ExpectedFrameExtents(Wnd) : RECT {};
}

MINMAXINFO GetMinMaxInfo(HWND Wnd)
{
    MINMAXINFO Info {};
    if (!IsWindow(Wnd))
        return Info;
    RECT Desktop {};
    // The maximum tracking size spans the union of all monitors: two 1920x1080 monitors side by
    // side give 3840x1080.
    for (HMONITOR M : EnumDisplayMonitors()) {
        MONITORINFOEX Monitor;
        if (GetMonitorInfo(M, &Monitor))
            UnionRect(&Desktop, &Desktop, &Monitor.rcMonitor);
    }
    Info.ptMaxTrackSize = { RectWidth(Desktop), RectHeight(Desktop) };
    MONITORINFOEX Near;
    if (GetMonitorInfo(MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST), &Near)) {
        Info.ptMaxPosition = { Near.rcWork.left, Near.rcWork.top };
        Info.ptMaxSize = { RectWidth(Near.rcWork), RectHeight(Near.rcWork) };
    }
    // Sent last, so the window's answer overrides these defaults; ptMinTrackSize stays 0 unless
    // the window sets it.
    SendMessage(Wnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
    return Info;
}

void KeepTrackSize(HWND Wnd, LONG& Width, LONG& Height)
{
    TWindowRef Window = FindWindow(Wnd);
    if (!Window || Window->Parent)
        return;
    const DWORD Style = DWORD(Window->Style.load());
    // A popup without a sizing frame is left as asked.
    if (!(Style & WS_THICKFRAME) && (Style & WS_POPUP))
        return;
    const MINMAXINFO Info = GetMinMaxInfo(Wnd);
    // An answer that asks for nothing (or for less than nothing) leaves
    // that side unbounded.
    if (Info.ptMaxTrackSize.x > 0)
        Width = std::min(Width, Info.ptMaxTrackSize.x);
    if (Info.ptMaxTrackSize.y > 0)
        Height = std::min(Height, Info.ptMaxTrackSize.y);
    // A minimised window may go below the minimum: with a minimum width of 200, a width of 100
    // becomes 200 only when WS_MINIMIZE is clear.
    if (!(Style & WS_MINIMIZE)) {
        Width = std::max(Width, Info.ptMinTrackSize.x);
        Height = std::max(Height, Info.ptMinTrackSize.y);
    }
}

bool IsWindowVisible(HWND Wnd)
{
    TWindowRef Window = FindWindow(Wnd);
    return Window && ReallyVisible(*Window);
}

bool ShowWindow(HWND Wnd, Integer Cmd)
{
    TWindowRef Window = OwnWindow(Wnd);
    if (!Window)
        return false;
    const bool Was = Window->Visible();
    const bool WasIconic = Window->Iconic();
    const bool TopLevel = !Window->Parent;
    bool Activate = false;
    switch (Cmd) {
    case SW_HIDE:
        // Hiding a hidden window sends nothing and answers false.
        if (!Was)
            return false;
        SendMessage(Wnd, WM_SHOWWINDOW, 0, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window; nothing more is done to it.
        if (!Window->Alive)
            return Was;
        DropFocusWithin(Window);
        MarkShown(Window, false);
        SetStyleBits(*Window, 0, WS_VISIBLE);
        if (TopLevel && Window->HasSurface)
            Presenter().ShowWindow(Wnd, SW_HIDE);
        if (TopLevel)
            PassActivation(Window);
        return Was;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (!Was)
            SendMessage(Wnd, WM_SHOWWINDOW, 1, 0);
        SetStyleBits(*Window, WS_VISIBLE | WS_MINIMIZE, WS_MAXIMIZE);
        if (TopLevel) {
            EnsureSurface(Window);
            if (Window->HasSurface)
                Presenter().ShowWindow(Wnd, SW_MINIMIZE);
            DropFocusWithin(Window);
            PassActivation(Window);
        }
        // SIZE_MINIMIZED goes out only on the change into the minimised state.
        if (!WasIconic)
            SendMessage(Wnd, WM_SIZE, SIZE_MINIMIZED, ClientSize(*Window));
        return Was;
    case SW_MAXIMIZE:
        if (TopLevel) {
            MONITORINFOEX Info;
            // Maximising fills the work area of the nearest monitor, without restacking or
            // activating.
            if (GetMonitorInfo(MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST), &Info))
                PlaceWindow(Window, nullptr, Info.rcWork.left, Info.rcWork.top, RectWidth(Info.rcWork),
                    RectHeight(Info.rcWork), SWP_NOZORDER | SWP_NOACTIVATE, false);
        }
        SetStyleBits(*Window, WS_MAXIMIZE, WS_MINIMIZE);
        Activate = true;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        SetStyleBits(*Window, 0, WS_MINIMIZE | WS_MAXIMIZE);
        Activate = true;
        break;
    case SW_SHOWNA:
    // Only SW_SHOWNA and SW_SHOWNOACTIVATE leave Activate false; SW_SHOW and unknown commands
    // activate.
    case SW_SHOWNOACTIVATE: break;
    default: Activate = true; break;
    }
    if (!Was)
        SendMessage(Wnd, WM_SHOWWINDOW, 1, 0);
    if (!Window->Alive)
        return Was;
    SetStyleBits(*Window, WS_VISIBLE, 0);
    // A child that was already shown is not repainted; a top-level window is always marked.
    if (!Was || TopLevel)
        MarkShown(Window, true);
    if (TopLevel) {
        EnsureSurface(Window);
        if (Window->HasSurface)
            Presenter().ShowWindow(Wnd, Cmd == SW_MAXIMIZE ? SW_MAXIMIZE : Activate ? SW_SHOWNORMAL : SW_SHOWNA);
        // A window of no size, or one that cannot activate, is only raised in the top-level order.
        if (Activate && ActivatesWhenShown(*Window))
            SetForegroundWindow(Wnd);
        else
            BringTopLevelToFront(Window);
    }
    // SW_RESTORE, SW_SHOWNORMAL and SW_MAXIMIZE clear WS_MINIMIZE, so they send SIZE_RESTORED;
    // SW_SHOW keeps a minimised window minimised.
    if (WasIconic && !Window->Iconic())
        SendMessage(Wnd, WM_SIZE, SIZE_RESTORED, ClientSize(*Window));
    return Was;
}

bool SetForegroundWindow(HWND Wnd)
{
    TWindowRef Window = OwnWindow(Wnd);
    if (!Window)
        return false;
    // A child acts through its top-level window. The answer is true even when that window cannot
    // be activated.
    TWindowRef Top = TopLevelOf(Window);
    BringTopLevelToFront(Top);
    if (Top->HasSurface)
        Presenter().SetForeground(Top->Handle);
    if (CanActivate(*Top))
        SetActiveWindow(Top->Handle);
    return true;
}

HWND GetForegroundWindow()
{
    // This thread's active window comes first; the presenter's foreground counts only while its
    // handle is still a window.
    if (HWND Active = GetActiveWindow())
        return Active;
    HWND Wnd = Presenter().Foreground();
    return IsWindow(Wnd) ? Wnd : nullptr;
}

bool BringWindowToTop(HWND Wnd)
{
    return SetWindowPos(Wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND GetLastActivePopup(HWND Wnd)
{
    TWindowRef Window = FindWindow(Wnd);
    if (!Window)
        return nullptr;
    TWindowRef Popup = FindWindow(Window->LastActivePopup);
    // A popup that is hidden, disabled or gone falls back to Wnd itself.
    if (Popup && Popup->Visible() && Popup->Enabled())
        return Popup->Handle;
    return Wnd;
}
