// The monitors: XRandR's, with the desktop's font resolution and the
// window manager's work area.
#include "platform/win/X11PresenterState.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

namespace {

// The monitors as a connection's server tells them.
std::vector<TMonitorDesc> QueryMonitors(Display* Dpy)
{
    std::vector<TMonitorDesc> Result;
    const int ScreenNo = DefaultScreen(Dpy);
    const Window Root = RootWindow(Dpy, ScreenNo);
    // Pixels per inch as the desktop sets them for fonts (Xft.dpi).
    UINT Dpi = 96;
    if (const char* Resources = XResourceManagerString(Dpy)) {
        if (const char* At = std::strstr(Resources, "Xft.dpi:")) {
            const long Value = std::strtol(At + 8, nullptr, 10);
            if (Value >= 48 && Value <= 960)
                Dpi = UINT(Value);
        }
    }
    int Count = 0;
    if (XRRMonitorInfo* Info = XRRGetMonitors(Dpy, Root, True, &Count)) {
        for (int I = 0; I < Count; ++I) {
            TMonitorDesc M;
            M.Bounds = { Info[I].x, Info[I].y, Info[I].x + Info[I].width, Info[I].y + Info[I].height };
            M.WorkArea = M.Bounds;
            M.DpiX = M.DpiY = Dpi;
            M.Primary = Info[I].primary != 0;
            if (char* Name = Info[I].name ? XGetAtomName(Dpy, Info[I].name) : nullptr) {
                M.Name = UTF8ToString(Name);
                XFree(Name);
            }
            M.AdapterName = UTF8ToString(DisplayString(Dpy));
            Result.push_back(M);
        }
        XRRFreeMonitors(Info);
    }
    if (Result.empty()) {
        TMonitorDesc M;
        M.Bounds = { 0, 0, DisplayWidth(Dpy, ScreenNo), DisplayHeight(Dpy, ScreenNo) };
        M.WorkArea = M.Bounds;
        M.DpiX = M.DpiY = Dpi;
        M.Name = u"X screen";
        M.AdapterName = UTF8ToString(DisplayString(Dpy));
        Result.push_back(M);
    }
    if (std::none_of(Result.begin(), Result.end(), [](const TMonitorDesc& M) { return M.Primary; }))
        Result.front().Primary = true;
    // The window manager's work area (of the first desktop), cut to each monitor.
    Atom Type;
    int Format;
    unsigned long Items = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(Dpy, Root, XInternAtom(Dpy, "_NET_WORKAREA", True), 0, 4, False, XA_CARDINAL, &Type, &Format,
            &Items, &After, &Data) == Success &&
        Data && Format == 32 && Items >= 4) {
        const auto* V = reinterpret_cast<const long*>(Data);
        const RECT Work { LONG(V[0]), LONG(V[1]), LONG(V[0] + V[2]), LONG(V[1] + V[3]) };
        for (TMonitorDesc& M : Result) {
            const RECT Cut { std::max(M.Bounds.left, Work.left), std::max(M.Bounds.top, Work.top),
                std::min(M.Bounds.right, Work.right), std::min(M.Bounds.bottom, Work.bottom) };
            if (Cut.right > Cut.left && Cut.bottom > Cut.top)
                M.WorkArea = Cut;
        }
    }
    if (Data)
        XFree(Data);
    return Result;
}

// A connection of a thread other than the one whose loop reads the
// presenter's: asking on the presenter's own from there would pull the
// display's events into Xlib's queue behind the back of that loop, which
// sleeps on the descriptor and would not see them.
class TThreadConnection {
public:
    ~TThreadConnection()
    {
        if (FDpy)
            XCloseDisplay(FDpy);
    }
    // Null once the server has gone.
    Display* For(const std::string& Name)
    {
        if (FDpy && Name == FName)
            return FLost ? nullptr : FDpy;
        if (FDpy)
            XCloseDisplay(FDpy);
        FName = Name;
        FLost = false;
        FDpy = XOpenDisplay(Name.c_str());
        if (FDpy)
            WatchConnectionLoss(FDpy, &FLost);
        return FDpy;
    }

private:
    std::string FName;
    Display* FDpy = nullptr;
    std::atomic<bool> FLost { false };
};

}

std::vector<TMonitorDesc> TX11Presenter::Monitors()
{
    if (!F->Dpy)
        return {};
    if (std::this_thread::get_id() != F->Owner) {
        thread_local TThreadConnection Own;
        Display* Dpy = Own.For(F->DisplayName);
        return Dpy ? QueryMonitors(Dpy) : std::vector<TMonitorDesc> {};
    }
    std::lock_guard Guard(F->Lock);
    return QueryMonitors(F->Dpy);
}
