/*
 * Shows the hint of the control under the pointer in a hint window after a pause, and takes it
 * down after a set time or on a press. HintMessage follows the pointer and starts the pause timer.
 * HintTimer answers the application window's two timers. ActivateHint builds the hint, lets
 * OnShowHint change or refuse it, and places it; CancelHint stops both timers and releases the
 * window. FHintControl is kept under free notification, so freeing that control clears it.
 */
#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Monitors.h"
#include "platform/win/WinApi.h"
#include <algorithm>

namespace {

// The application window's timers: the pause before a hint, its time shown.
constexpr UINT_PTR HintShowTimer = 1;
constexpr UINT_PTR HintHideTimer = 2;
// The hint sits this far below the pointer, clear of the cursor.
constexpr Integer HintBelowCursor = 20;
// The widest a hint is laid out; it goes through THintInfo, so OnShowHint may change it.
constexpr Integer HintMaxWidth = 300;

// The control whose hint shows for Control: it or the first parent with
// ShowHint.
TControl* HintControlOf(TControl* Control)
{
    // A null control, or one with no ShowHint anywhere up its parent chain, gives null, and no
    // hint shows.
    while (Control && !Control->ShowHint())
        Control = Control->Parent();
    return Control;
}

}

void TApplication::SetShowHint(bool Value)
{
    FShowHint = Value;
    // Turning hints off also takes down a hint that is shown or pending.
    if (!Value)
        CancelHint();
}

void TApplication::SetHintControl(TControl* Control)
{
    if (FHintControl == Control)
        return;
    // Only the control now noted must report its freeing to this application, so the old one is
    // released from that duty before the new one is set.
    if (FHintControl)
        FHintControl->RemoveFreeNotification(this);
    FHintControl = Control;
    if (Control)
        Control->FreeNotification(this);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // The pointer to a freed hint control is cleared before CancelHint, and before anything later
    // could use it.
    if (Operation == opRemove && AComponent == FHintControl) {
        FHintControl = nullptr;
        CancelHint();
    }
}

void TApplication::HintMessage(const MSG& Msg)
{
    switch (Msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
        POINT P {};
        GetCursorPos(&P);
        TControl* Control = HintControlOf(FindDragTarget({ P.x, P.y }, false));
        // Moving within the same hint control leaves a shown hint or a running pause as it is.
        if (Control == FHintControl)
            return;
        CancelHint();
        SetHintControl(Control);
        if (Control && FShowHint && !Control->Hint().empty())
            SetTimer(FHandle, HintShowTimer, UINT(std::max(FHintPause, 1)), nullptr);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSEWHEEL:
        // A press hides a shown hint; before the hint shows, it only stops the pause. Either way
        // the control stays noted, so its hint comes again only after the pointer leaves it.
        if (FHintWindow && FHintWindow->Visible())
            CancelHint();
        else
            KillTimer(FHandle, HintShowTimer);
        return;
    }
}

void TApplication::HintTimer(UINT_PTR Id)
{
    // Each timer acts once: it is killed as it fires.
    KillTimer(FHandle, Id);
    if (Id == HintShowTimer) {
        POINT P {};
        GetCursorPos(&P);
        ActivateHint({ P.x, P.y });
    } else if (Id == HintHideTimer && FHintWindow) {
        FHintWindow->ReleaseHandle();
    }
}

void TApplication::ActivateHint(TPoint CursorPos)
{
    KillTimer(FHandle, HintShowTimer);
    TControl* Control = HintControlOf(FindDragTarget(CursorPos, false));
    SetHintControl(Control);
    if (!Control || !FShowHint)
        return;
    THintInfo Info;
    Info.HintControl = Control;
    Info.CursorPos = CursorPos;
    Info.HintMaxWidth = HintMaxWidth;
    Info.HintStr = Control->Hint();
    // An empty hint starts refused. OnShowHint may still set text and CanShow, and through Info
    // change the text, place or width; if the text is empty afterwards, nothing shows.
    bool CanShow = !Info.HintStr.empty();
    if (const TShowHintEvent Handler = OnShowHint)
        Handler(Info.HintStr, CanShow, Info);
    if (!CanShow || Info.HintStr.empty())
        return;
    if (!FHintWindow)
        FHintWindow.reset(New<THintWindow>(nullptr));
    TRect R = FHintWindow->CalcHintRect(Info.HintMaxWidth, Info.HintStr);
    TPoint At { Info.CursorPos.X, Info.CursorPos.Y + HintBelowCursor };
    // Within the work area of the pointer's monitor: moved left from its
    // right edge, above the pointer where there is no room below it.
    MONITORINFOEX Monitor;
    if (GetMonitorInfo(MonitorFromPoint({ CursorPos.X, CursorPos.Y }, MONITOR_DEFAULTTONEAREST), &Monitor)) {
        const RECT& Work = Monitor.rcWork;
        if (At.Y + R.Height() > Work.bottom)
            At.Y = Info.CursorPos.Y - R.Height();
        At.X = std::clamp<Integer>(At.X, Work.left, std::max<Integer>(Work.left, Work.right - R.Width()));
        At.Y = std::clamp<Integer>(At.Y, Work.top, std::max<Integer>(Work.top, Work.bottom - R.Height()));
    }
    R = { At.X, At.Y, At.X + R.Width(), At.Y + R.Height() };
    FHintWindow->ActivateHint(R, Info.HintStr);
    // A zero or negative FHintHidePause leaves the hint up until it is cancelled.
    if (FHintHidePause > 0)
        SetTimer(FHandle, HintHideTimer, UINT(FHintHidePause), nullptr);
}

void TApplication::CancelHint()
{
    KillTimer(FHandle, HintShowTimer);
    KillTimer(FHandle, HintHideTimer);
    // The control stays noted: its hint comes again only once the pointer
    // has left it.
    if (FHintWindow)
        FHintWindow->ReleaseHandle();
}
