/*
 * Answers monitor and display-device queries from the presenter's monitor list, copied at the
 * start of each call so that one call sees one consistent list. A monitor handle is its index in
 * that list plus one, so null never names a monitor, and a handle keeps its meaning only while the
 * list keeps its order. Lookups by point, rectangle or window either pick a monitor directly or go
 * to Fallback, which applies the MONITOR_DEFAULTTO flags.
 */
#include "platform/win/Monitors.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Presenter.h"
#include "platform/win/WindowTree.h"
#include "platform/rtl/StrUtils.h"
#include <algorithm>
#include <limits>

namespace {

HMONITOR HandleOf(size_t Index)
{
    return reinterpret_cast<HMONITOR>(Index + 1);
}

// With two monitors, handle 2 gives index 1, while null and handle 3 return false and leave Index
// unset.
bool IndexOf(HMONITOR Monitor, const std::vector<TMonitorDesc>& Monitors, size_t& Index)
{
    const auto Value = reinterpret_cast<std::uintptr_t>(Monitor);
    if (Value == 0 || Value > Monitors.size())
        return false;
    Index = Value - 1;
    return true;
}

// The adapters in the order their first monitor comes.
std::vector<Integer> Adapters(const std::vector<TMonitorDesc>& Monitors)
{
    // Example: monitors on adapters 7, 3, 7 give {7, 3}, so adapter 7 becomes DISPLAY1 and adapter
    // 3 becomes DISPLAY2.
    std::vector<Integer> Ids;
    for (const TMonitorDesc& M : Monitors)
        if (std::find(Ids.begin(), Ids.end(), M.Adapter) == Ids.end())
            Ids.push_back(M.Adapter);
    return Ids;
}

String AdapterDevice(size_t Index)
{
    return u"\\\\.\\DISPLAY" + IntToStr(Integer(Index + 1));
}

Int64 Overlap(const RECT& A, const RECT& B)
{
    // Computed in 64 bits so the product of wide rectangles cannot overflow; edges are exclusive,
    // so rectangles that only touch overlap 0. Example: {0,0,100,100} and {50,50,150,150} give
    // 2500.
    const Int64 W = std::min<Int64>(A.right, B.right) - std::max<Int64>(A.left, B.left);
    const Int64 H = std::min<Int64>(A.bottom, B.bottom) - std::max<Int64>(A.top, B.top);
    return W > 0 && H > 0 ? W * H : 0;
}

Int64 DistanceSquared(const RECT& R, POINT P)
{
    // Measured to the nearest pixel inside R, whose last pixel is right - 1. Example: R
    // {0,0,100,100} and P (105, 50) give Dx = 6 and Dy = 0, so 36; a point inside gives 0.
    const Int64 Dx = P.x < R.left ? Int64(R.left) - P.x : P.x >= R.right ? Int64(P.x) - R.right + 1 : 0;
    const Int64 Dy = P.y < R.top ? Int64(R.top) - P.y : P.y >= R.bottom ? Int64(P.y) - R.bottom + 1 : 0;
    return Dx * Dx + Dy * Dy;
}

HMONITOR Fallback(const std::vector<TMonitorDesc>& Monitors, DWORD Flags, POINT Near)
{
    if (Monitors.empty())
        return nullptr;
    // Only the low seven bits choose the case; any value other than the two handled answers null.
    switch (Flags & 0x7F) {
    case MONITOR_DEFAULTTOPRIMARY:
        for (size_t I = 0; I < Monitors.size(); ++I)
            if (Monitors[I].Primary)
                return HandleOf(I);
        return HandleOf(0);
    case MONITOR_DEFAULTTONEAREST: {
        size_t Best = 0;
        Int64 BestDistance = std::numeric_limits<Int64>::max();
        for (size_t I = 0; I < Monitors.size(); ++I) {
            const Int64 D = DistanceSquared(Monitors[I].Bounds, Near);
            // The strict comparison keeps the earliest of equally near monitors.
            if (D < BestDistance) {
                BestDistance = D;
                Best = I;
            }
        }
        return HandleOf(Best);
    }
    default: return nullptr;
    }
}

}

HMONITOR MonitorFromPoint(POINT Point, DWORD Flags)
{
    const std::vector<TMonitorDesc> Monitors = Presenter().Monitors();
    for (size_t I = 0; I < Monitors.size(); ++I) {
        const RECT& B = Monitors[I].Bounds;
        // Edges are exclusive, and the first monitor containing the point wins.
        if (Point.x >= B.left && Point.x < B.right && Point.y >= B.top && Point.y < B.bottom)
            return HandleOf(I);
    }
    return Fallback(Monitors, Flags, Point);
}

HMONITOR MonitorFromRect(const RECT& Rect, DWORD Flags)
{
    const std::vector<TMonitorDesc> Monitors = Presenter().Monitors();
    size_t Best = 0;
    Int64 BestArea = 0;
    for (size_t I = 0; I < Monitors.size(); ++I) {
        const Int64 Area = Overlap(Monitors[I].Bounds, Rect);
        // Strictly larger only, so a tie keeps the earlier monitor.
        if (Area > BestArea) {
            BestArea = Area;
            Best = I;
        }
    }
    if (BestArea > 0)
        return HandleOf(Best);
    // Summed in 64 bits before halving so extreme coordinates cannot overflow; division truncates
    // toward zero, so {-10,-10,-3,-3} centres on (-6,-6).
    const POINT Centre { LONG((Int64(Rect.left) + Rect.right) / 2), LONG((Int64(Rect.top) + Rect.bottom) / 2) };
    return Fallback(Monitors, Flags, Centre);
}

HMONITOR MonitorFromWindow(HWND Wnd, DWORD Flags)
{
    RECT Bounds;
    WinDetail::TWindowRef Window = WinDetail::FindWindow(Wnd);
    // An unknown handle, a top-level window that is not Placed, or a failed GetWindowRect each
    // fall back as if for the point (0, 0).
    if (!Window || !WinDetail::TopLevelOf(Window)->Placed || !GetWindowRect(Wnd, &Bounds))
        return Fallback(Presenter().Monitors(), Flags, {});
    return MonitorFromRect(Bounds, Flags);
}

bool GetMonitorInfo(HMONITOR Monitor, MONITORINFOEX* Info)
{
    const std::vector<TMonitorDesc> Monitors = Presenter().Monitors();
    size_t I;
    if (!Info || !IndexOf(Monitor, Monitors, I))
        return false;
    const std::vector<Integer> Ids = Adapters(Monitors);
    Info->rcMonitor = Monitors[I].Bounds;
    Info->rcWork = Monitors[I].WorkArea;
    Info->dwFlags = Monitors[I].Primary ? MONITORINFOF_PRIMARY : 0;
    // Names the monitor's adapter, so monitors sharing an adapter report the same szDevice.
    Info->szDevice = AdapterDevice(size_t(std::find(Ids.begin(), Ids.end(), Monitors[I].Adapter) - Ids.begin()));
    return true;
}

std::vector<HMONITOR> EnumDisplayMonitors()
{
    std::vector<HMONITOR> Handles;
    const size_t Count = Presenter().Monitors().size();
    for (size_t I = 0; I < Count; ++I)
        Handles.push_back(HandleOf(I));
    return Handles;
}

HRESULT GetDpiForMonitor(HMONITOR Monitor, MONITOR_DPI_TYPE Type, UINT* DpiX, UINT* DpiY)
{
    const std::vector<TMonitorDesc> Monitors = Presenter().Monitors();
    size_t I;
    if (!DpiX || !DpiY || !IndexOf(Monitor, Monitors, I))
        return E_INVALIDARG;
    *DpiX = Monitors[I].DpiX;
    *DpiY = Monitors[I].DpiY;
    return S_OK;
}

bool EnumDisplayDevices(StringView Device, DWORD DevNum, DISPLAY_DEVICE* Out, DWORD Flags)
{
    if (!Out)
        return false;
    const std::vector<TMonitorDesc> Monitors = Presenter().Monitors();
    const std::vector<Integer> Ids = Adapters(Monitors);
    // DevNum is the adapter's position; DeviceString comes from its first monitor, and the adapter
    // is marked primary when any of its monitors is.
    if (Device.empty()) {
        if (DevNum >= Ids.size())
            return false;
        Out->DeviceName = AdapterDevice(DevNum);
        Out->DeviceString.clear();
        Out->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
        bool First = true;
        for (const TMonitorDesc& M : Monitors)
            if (M.Adapter == Ids[DevNum]) {
                if (First)
                    Out->DeviceString = M.AdapterName;
                First = false;
                if (M.Primary)
                    Out->StateFlags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
            }
        return true;
    }
    for (size_t A = 0; A < Ids.size(); ++A) {
        // Monitors are counted from 0 in list order, so DevNum 1 on \\.\DISPLAY1 names that
        // adapter's second monitor, \\.\DISPLAY1\Monitor1.
        if (Device != AdapterDevice(A))
            continue;
        DWORD N = 0;
        for (const TMonitorDesc& M : Monitors) {
            if (M.Adapter != Ids[A])
                continue;
            if (N == DevNum) {
                Out->DeviceName = AdapterDevice(A) + u"\\Monitor" + IntToStr(Integer(N));
                Out->DeviceString = M.Name;
                Out->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
                return true;
            }
            ++N;
        }
    }
    return false;
}
