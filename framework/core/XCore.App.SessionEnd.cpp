// The end of the session: a caught signal or a lost display, taken as
// Windows ends a session (asked, told, then the application ends).
#include "framework/core/XCore.App.h"
#include "platform/rtl/Types.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Presenter.h"
#include "platform/win/SessionEnd.h"
#include "platform/win/WinApi.h"

namespace {

bool GEnding = false;

// Message to every live top-level window of the main thread, hidden ones
// too (the tray program's main form is never shown); a window a handler
// destroyed meanwhile is passed over.
void SendToTopLevelWindows(UINT Msg, WPARAM WParam)
{
    for (HWND Wnd : EnumWindows())
        if (IsWindow(Wnd) && GetWindowThreadProcessId(Wnd) == MainThreadID)
            SendMessage(Wnd, Msg, WParam, 0);
    // A main form never shown may have no window yet (the tray program's):
    // it hears of the end all the same.
    if (TCustomForm* Main = Application ? Application->MainForm() : nullptr; Main && !Main->HandleAllocated())
        Main->Perform(Msg, WParam, 0);
}

}

void CatchSessionEnd()
{
    WatchSessionEnd([](TSessionEndCause Cause) { EndSession(Cause == TSessionEndCause::DisplayLost); });
}

bool SessionEnding()
{
    return GEnding;
}

void EndSession(bool DisplayLost)
{
    // The headless presenter takes what would go to the dead display, also
    // when the display goes during an end begun by a signal.
    if (DisplayLost)
        SetPresenter(nullptr);
    // Once the loop has ended (Exit), the program is on its way out.
    if (GEnding || (Application && Application->Terminated()))
        return;
    GEnding = true;
    // What the program received before the end is handled first: keys
    // typed a moment ago reach their note before it is stored.
    if (Application)
        Application->ProcessMessages();
    // Whatever a window answers, the session ends: the desktop ends the
    // program a little later regardless.
    SendToTopLevelWindows(WM_QUERYENDSESSION, 0);
    SendToTopLevelWindows(WM_ENDSESSION, 1);
    TerminateApp();
    if (Application)
        Application->Terminate();
}
