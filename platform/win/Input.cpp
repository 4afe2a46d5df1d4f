/*
 * Routes the program's input in the manner of Win32, using the per-thread queues and window
 * records of the windowing layer. PostInput appends TInputEvent records to the current queue.
 * RouteInput turns one record into a MSG, picking the target from the capture, the hit test, the
 * focus, the active window or the menu key target. Its helpers return true when Msg is ready to
 * deliver, and false when the event was handled in place or dropped. Key states, the cursor
 * position and the hot key list are shared by every thread; focus, activation, capture and hover
 * live in each queue. SetFocus and SetActiveWindow keep that queue state and send the matching
 * activation and focus messages.
 */
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Presenter.h"
#include "platform/win/ScreenRequests.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include <array>
#include <atomic>
#include <cstdlib>

using namespace WinDetail;

namespace {

// Key states of the program: bit 7 down. Only the thread that routes input
// (the presenter's) changes them.
std::array<std::atomic<Byte>, 256> KeyStates {};
// The cursor position from the last routed pointer event, as GetCursorPos reports it.
std::atomic<LONG> CursorX { 0 }, CursorY { 0 };
// Stays nonzero: SetDoubleClickTime(0) restores the 500 ms default.
std::atomic<UINT> DoubleClickTime { 500 };

struct THotKey {
    HWND Wnd = nullptr;
    Integer Id = 0;
    UINT Modifiers = 0;
    UINT VirtualKey = 0;
};

// One list for all threads, guarded by Lock.
struct THotKeys {
    std::mutex Lock;
    std::vector<THotKey> Keys;
};

THotKeys& HotKeys()
{
    static auto* Instance = new THotKeys;
    return *Instance;
}

// The last button press of this thread, against which the next press is tested for a double click.
struct TLastPress {
    HWND Wnd = nullptr;
    Integer Button = -1;
    DWORD Time = 0;
    POINT Point;
};
thread_local TLastPress LastPress;
// Set while a click activates a window, so WM_ACTIVATE says WA_CLICKACTIVE.
thread_local bool ClickActivation = false;

bool Down(UINT VirtualKey)
{
    // The key is masked to 0..255, so any value indexes the table: 0x141 reads slot 0x41.
    return (KeyStates[VirtualKey & 0xFF].load() & 0x80) != 0;
}

void SetDown(UINT VirtualKey, bool Value)
{
    // The whole byte is stored: 0x80 or 0.
    KeyStates[VirtualKey & 0xFF] = Value ? 0x80 : 0;
}

// Except keeps the key being pressed from counting as its own modifier. Shift pressed alone gives
// 0 here, so a hot key of plain Shift with no modifiers can match.
UINT HeldModifiers(UINT Except)
{
    UINT Mods = 0;
    if (Except != VK_MENU && Down(VK_MENU))
        Mods |= MOD_ALT;
    if (Except != VK_CONTROL && Down(VK_CONTROL))
        Mods |= MOD_CONTROL;
    if (Except != VK_SHIFT && Down(VK_SHIFT))
        Mods |= MOD_SHIFT;
    // Either Windows key gives MOD_WIN.
    if (Except != VK_LWIN && Except != VK_RWIN && (Down(VK_LWIN) || Down(VK_RWIN)))
        Mods |= MOD_WIN;
    return Mods;
}

// The MK_ flags that client mouse messages carry in wParam.
WPARAM MouseKeys()
{
    WPARAM Keys = 0;
    if (Down(VK_LBUTTON))
        Keys |= MK_LBUTTON;
    if (Down(VK_RBUTTON))
        Keys |= MK_RBUTTON;
    if (Down(VK_MBUTTON))
        Keys |= MK_MBUTTON;
    if (Down(VK_SHIFT))
        Keys |= MK_SHIFT;
    if (Down(VK_CONTROL))
        Keys |= MK_CONTROL;
    return Keys;
}

// Left, right and middle, in the order of the button message groups. Each group is three messages
// apart (down, up, double click).
constexpr UINT ButtonKeys[] = { VK_LBUTTON, VK_RBUTTON, VK_MBUTTON };

// The modifier keys' states as the keyboard has them: a release another
// window got while ours had no keyboard is not left held. Only the state
// changes, as on an activation nothing is typed.
void FollowModifiers(UINT Mods)
{
    SetDown(VK_MENU, Mods & MOD_ALT);
    SetDown(VK_CONTROL, Mods & MOD_CONTROL);
    SetDown(VK_SHIFT, Mods & MOD_SHIFT);
    // With Win held, a Windows key already down stays down; with neither down, the left one is
    // marked.
    if (!(Mods & MOD_WIN)) {
        SetDown(VK_LWIN, false);
        SetDown(VK_RWIN, false);
    } else if (!Down(VK_LWIN) && !Down(VK_RWIN)) {
        SetDown(VK_LWIN, true);
    }
}

MSG NewMessage(HWND Wnd, UINT Message, WPARAM WParam, LPARAM LParam, POINT Point)
{
    MSG Msg;
    Msg.hwnd = Wnd;
    Msg.message = Message;
    Msg.wParam = WParam;
    Msg.lParam = LParam;
    Msg.time = GetTickCount();
    Msg.pt = Point;
    return Msg;
}

// The window under the pointer, or the capture; false when nothing of
// this thread takes the pointer.
HWND PointerTarget(TThreadQueue& Queue, POINT Point, LRESULT& Hit, bool& Captured)
{
    Captured = false;
    // A capture counts only while it is a window of this thread, and a captured pointer always
    // hits HTCLIENT. A stale capture is cleared before hit testing.
    if (Queue.Capture && OwnWindow(Queue.Capture)) {
        Captured = true;
        Hit = HTCLIENT;
        return Queue.Capture;
    }
    Queue.Capture = nullptr;
    return WindowHitTest(Point, &Hit);
}

LPARAM ClientPoint(HWND Wnd, POINT Point)
{
    // ScreenToClient changes only the local copy of Point.
    ScreenToClient(Wnd, &Point);
    return PointToLParam(Point);
}

// When the pointer moves to another window, a window that asked for it
// hears WM_MOUSELEAVE first.
bool Leave(TThreadQueue& Queue, HWND Target, MSG& Msg)
{
    // Hover follows the pointer even when no message comes of it. TrackLeave is cleared, so each
    // TrackMouseEvent call gives at most one WM_MOUSELEAVE.
    if (Queue.Hover == Target)
        return false;
    TWindowRef Old = OwnWindow(Queue.Hover);
    Queue.Hover = Target;
    if (!Old || !Old->TrackLeave)
        return false;
    Old->TrackLeave = false;
    Msg = NewMessage(Old->Handle, WM_MOUSELEAVE, 0, 0, { CursorX.load(), CursorY.load() });
    return true;
}

void Requeue(const TInputEvent& Event)
{
    // The event goes back to the front, so the move itself is routed next, right after the leave
    // message.
    const TQueueRef& Queue = CurrentQueue();
    std::lock_guard Guard(Queue->Lock);
    Queue->Input.push_front(Event);
}

bool RouteMove(TThreadQueue& Queue, const TInputEvent& Event, MSG& Msg)
{
    LRESULT Hit = HTNOWHERE;
    bool Captured = false;
    HWND Target = PointerTarget(Queue, Event.Point, Hit, Captured);
    // While captured, the hover window is passed, so Leave returns false at once and no leave
    // message is sent.
    if (Leave(Queue, Captured ? Queue.Hover : Target, Msg)) {
        Requeue(Event);
        return true;
    }
    if (!Target || Hit == HTERROR || Hit == HTNOWHERE)
        return false;
    if (!Captured) {
        // The WM_SETCURSOR handler may destroy the target, hence the IsWindow check before the
        // move is built.
        SendMessage(Target, WM_SETCURSOR, reinterpret_cast<WPARAM>(Target), MAKELPARAM(Word(Hit), Word(WM_MOUSEMOVE)));
        if (!IsWindow(Target))
            return false;
    }
    if (Hit == HTCLIENT)
        Msg = NewMessage(Target, WM_MOUSEMOVE, MouseKeys(), ClientPoint(Target, Event.Point), Event.Point);
    else
        Msg = NewMessage(Target, WM_NCMOUSEMOVE, WPARAM(Hit), PointToLParam(Event.Point), Event.Point);
    return true;
}

bool RouteButton(TThreadQueue& Queue, const TInputEvent& Event, MSG& Msg)
{
    // An out-of-range button is taken as the left one. Its key state changes before any target is
    // found, so the state follows the mouse even when no window takes the press.
    const Integer Button = Event.Button < 0 || Event.Button > 2 ? 0 : Event.Button;
    SetDown(ButtonKeys[Button], Event.Down);
    LRESULT Hit = HTNOWHERE;
    bool Captured = false;
    HWND Target = PointerTarget(Queue, Event.Point, Hit, Captured);
    if (!Target || Hit == HTNOWHERE)
        return false;
    // For the right button (1), ClientBase is WM_LBUTTONDOWN + 3, that is WM_RBUTTONDOWN; the
    // release is +1 and the double click +2.
    const UINT ClientBase = WM_LBUTTONDOWN + 3 * UINT(Button);
    const UINT NCBase = WM_NCLBUTTONDOWN + 3 * UINT(Button);
    // Activation and the cursor message come only on a press that is not captured.
    if (Event.Down && !Captured) {
        TWindowRef Top = TopLevelOf(FindWindow(Target));
        if (!Top)
            return false;
        if (Hit == HTERROR) {
            // A press on a window that a modal one disabled brings that one.
            HWND Popup = GetLastActivePopup(Top->Handle);
            if (Popup && Popup != Top->Handle)
                SetForegroundWindow(Popup);
            return false;
        }
        // An inactive top-level window is first asked by WM_MOUSEACTIVATE whether the press
        // activates it and whether the press is eaten.
        if (GetActiveWindow() != Top->Handle) {
            const LRESULT Answer = SendMessage(Target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Top->Handle),
                MAKELPARAM(Word(Hit), Word(Hit == HTCLIENT ? ClientBase : NCBase)));
            if (Answer == MA_ACTIVATE || Answer == MA_ACTIVATEANDEAT) {
                ClickActivation = true;
                SetForegroundWindow(Top->Handle);
                ClickActivation = false;
            }
            // An eaten press, or a target destroyed by activation, goes no further.
            if (Answer == MA_ACTIVATEANDEAT || Answer == MA_NOACTIVATEANDEAT || !IsWindow(Target))
                return false;
        }
        SendMessage(Target, WM_SETCURSOR, reinterpret_cast<WPARAM>(Target), MAKELPARAM(Word(Hit), Word(ClientBase)));
        if (!IsWindow(Target))
            return false;
    }
    // A captured press or a release over a disabled window is also dropped.
    if (Hit == HTERROR)
        return false;
    UINT Offset = Event.Down ? 0 : 1;
    if (Event.Down) {
        TWindowRef Window = OwnWindow(Target);
        const DWORD Now = GetTickCount();
        // A double click needs all of the following: the class style CS_DBLCLKS, the same window
        // and button, and at most DoubleClickTime since the last press (the unsigned DWORD
        // difference stays right when the tick count wraps). The point must also be within half
        // the double-click box each way; with SM_CXDOUBLECLK of 4, that is 2 pixels.
        const bool Double = Window && (Window->ClassStyle & CS_DBLCLKS) && LastPress.Wnd == Target &&
            LastPress.Button == Button && Now - LastPress.Time <= DoubleClickTime.load() &&
            std::abs(Event.Point.x - LastPress.Point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
            std::abs(Event.Point.y - LastPress.Point.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (Double) {
            Offset = 2;
            // The record is cleared, so a third quick press starts anew rather than giving another
            // double click.
            LastPress = {};
        } else {
            LastPress = { Target, Button, Now, Event.Point };
        }
    }
    if (Hit == HTCLIENT)
        Msg = NewMessage(Target, ClientBase + Offset, MouseKeys(), ClientPoint(Target, Event.Point), Event.Point);
    else
        Msg = NewMessage(Target, NCBase + Offset, WPARAM(Hit), PointToLParam(Event.Point), Event.Point);
    return true;
}

bool RouteWheel(TThreadQueue& Queue, const TInputEvent& Event, MSG& Msg)
{
    LRESULT Hit = HTNOWHERE;
    bool Captured = false;
    HWND Target = PointerTarget(Queue, Event.Point, Hit, Captured);
    if (!Target || Hit == HTERROR || Hit == HTNOWHERE)
        return false;
    // The low word holds the mouse keys and the high word holds the signed delta. The wheel goes
    // to the window under the pointer, not to the focus.
    Msg = NewMessage(Target, WM_MOUSEWHEEL, MAKEWPARAM(Word(MouseKeys()), Word(std::int16_t(Event.Delta))),
        PointToLParam(Event.Point), Event.Point);
    return true;
}

// The focus; with none, the active window, whose keys are system keys;
// with neither, an open menu's window (its loop takes every key).
HWND KeyTarget(const TThreadQueue& Queue, bool& System)
{
    // System is only set here, never cleared; a caller may pass it in as true already.
    if (OwnWindow(Queue.Focus))
        return Queue.Focus;
    System = true;
    if (OwnWindow(Queue.Active))
        return Queue.Active;
    return OwnWindow(Queue.MenuKeys) ? Queue.MenuKeys : nullptr;
}

// Characters without a key: posted, so the units of one text (a surrogate
// pair above all) arrive together, before the next input record.
void RouteText(const TThreadQueue& Queue, const TInputEvent& Event)
{
    bool System = false;
    const HWND Target = KeyTarget(Queue, System);
    if (!Target)
        return;
    // Each UTF-16 unit is posted with a repeat count of 1.
    for (const Char Unit : Event.Text)
        PostMessage(Target, System ? WM_SYSCHAR : WM_CHAR, WPARAM(Unit), 1);
}

bool RouteKey(TThreadQueue& Queue, const TInputEvent& Event, MSG& Msg)
{
    const UINT Vk = Event.VirtualKey & 0xFF;
    // The modifiers as the keyboard had them at this key: a release the
    // window manager took (Alt of its Alt+F4) is not left held, or Enter
    // and Esc would come as Alt+Enter and Alt+Esc in the next window.
    if (Event.Modifiers >= 0)
        FollowModifiers(UINT(Event.Modifiers));
    // The state before this event gives lParam bit 30, so a repeated press is marked as repeated.
    const bool WasDown = Down(Vk);
    SetDown(Vk, Event.Down);
    if (Event.Down) {
        // A negative Modifiers means the event carried none; then the held keys, apart from this
        // one, are used.
        const UINT Mods = Event.Modifiers >= 0 ? UINT(Event.Modifiers) : HeldModifiers(Vk);
        THotKey Found;
        {
            std::lock_guard Guard(HotKeys().Lock);
            // RegisterHotKey refuses a second entry with the same modifiers and key, so at most
            // one entry matches.
            for (const THotKey& K : HotKeys().Keys)
                if (K.VirtualKey == Vk && K.Modifiers == Mods)
                    Found = K;
        }
        // A press that matches a hot key is taken by it and never reaches the focus as a key
        // message. The release is routed as usual.
        if (Found.Wnd) {
            const LPARAM LParam = MAKELPARAM(Word(Mods), Word(Vk));
            // A hot key of this thread is delivered at once. A window of another thread gets it
            // posted, and this event yields no message.
            if (OwnWindow(Found.Wnd)) {
                Msg = NewMessage(Found.Wnd, WM_HOTKEY, WPARAM(Found.Id), LParam, { CursorX.load(), CursorY.load() });
                return true;
            }
            PostMessage(Found.Wnd, WM_HOTKEY, WPARAM(Found.Id), LParam);
            return false;
        }
    }
    // Alt without Ctrl makes a system key, as does Alt itself. This way Ctrl+Alt combinations stay
    // ordinary keys.
    const bool Alt = Down(VK_MENU) && !Down(VK_CONTROL);
    bool System = Alt || Vk == VK_MENU;
    const HWND Target = KeyTarget(Queue, System);
    if (!Target)
        return false;
    // lParam holds a repeat count of 1, bit 29 for Alt, bit 30 for a key that was already down and
    // bit 31 for a release. A first press of F with Alt held gives 0x20000001 as WM_SYSKEYDOWN.
    LPARAM LParam = 1;
    if (Alt)
        LParam |= LPARAM(1) << 29;
    if (WasDown)
        LParam |= LPARAM(1) << 30;
    if (!Event.Down)
        LParam |= LPARAM(1) << 31;
    const UINT Message = System ? (Event.Down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (Event.Down ? WM_KEYDOWN : WM_KEYUP);
    Msg = NewMessage(Target, Message, WPARAM(Vk), LParam, { CursorX.load(), CursorY.load() });
    Msg.lPrivate = Event.Down ? DWORD(Event.Character) : 0;
    return true;
}

}

namespace WinDetail {

bool RouteInput(const TInputEvent& Event, MSG& Msg)
{
    const TQueueRef& Queue = CurrentQueue();
    if (Event.Kind == TInputEvent::MouseMove || Event.Kind == TInputEvent::MouseButton ||
        Event.Kind == TInputEvent::Wheel) {
        // The cursor is stored before routing, so a WM_MOUSELEAVE built for this event carries the
        // new point.
        CursorX = Event.Point.x;
        CursorY = Event.Point.y;
    }
    switch (Event.Kind) {
    case TInputEvent::MouseMove: return RouteMove(*Queue, Event, Msg);
    case TInputEvent::MouseButton: return RouteButton(*Queue, Event, Msg);
    case TInputEvent::Wheel: return RouteWheel(*Queue, Event, Msg);
    // A pointer that left every window ends the hover, with a leave message if the old window
    // asked for one.
    case TInputEvent::PointerLeft: return Leave(*Queue, nullptr, Msg);
    case TInputEvent::Key: return RouteKey(*Queue, Event, Msg);
    case TInputEvent::Characters: RouteText(*Queue, Event); return false;
    // Only top-level windows take part. The desktop focus is recorded even for a disabled window,
    // so InputWindowEnabled can activate it once it is enabled.
    case TInputEvent::Activate:
        if (Event.Modifiers >= 0)
            FollowModifiers(UINT(Event.Modifiers));
        if (TWindowRef Window = OwnWindow(Event.Window); Window && !Window->Parent) {
            Queue->DesktopFocus = Window->Handle;
            if (Window->Enabled())
                SetActiveWindow(Window->Handle);
        }
        return false;
    case TInputEvent::Deactivate:
        // The desktop focus is cleared only for the window named; the active window is always
        // cleared.
        if (Queue->DesktopFocus == Event.Window)
            Queue->DesktopFocus = nullptr;
        SetActiveWindow(nullptr);
        return false;
    case TInputEvent::Destroyed:
    case TInputEvent::Close: {
        TWindowRef Window = OwnWindow(Event.Window);
        if (!Window)
            return false;
        // Gone from the screen: a show makes a new surface, and the program
        // hears of it as of its close box, so what the window stands for (a
        // dialog, its request) ends with it.
        if (Event.Kind == TInputEvent::Destroyed && !Window->Parent)
            Window->HasSurface = false;
        // The close reaches the window as its close box would, as SC_CLOSE with the cursor in
        // lParam.
        Msg = NewMessage(Event.Window, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(Word(CursorX.load()), Word(CursorY.load())),
            { CursorX.load(), CursorY.load() });
        return true;
    }
    case TInputEvent::Placed:
        if (TWindowRef Window = OwnWindow(Event.Window); Window && !Window->Parent)
            ScreenPlaced(Window, Event.Bounds);
        return false;
    case TInputEvent::Minimized:
        if (TWindowRef Window = OwnWindow(Event.Window); Window && !Window->Parent)
            ScreenMinimized(Window, Event.Down);
        return false;
    case TInputEvent::WorkAreaChanged:
    case TInputEvent::DisplayChanged:
        // Every top-level window hears of it, hidden ones too (the
        // programs' engines keep hidden windows for such messages).
        for (const TWindowRef& Window : TopLevelWindows(Queue->ThreadId)) {
            if (Event.Kind == TInputEvent::WorkAreaChanged)
                PostMessage(Window->Handle, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
            else
                PostMessage(Window->Handle, WM_DISPLAYCHANGE, 32,
                    MAKELPARAM(Word(Event.Bounds.right - Event.Bounds.left),
                        Word(Event.Bounds.bottom - Event.Bounds.top)));
        }
        return false;
    case TInputEvent::TrayCreated: {
        // Tray icons add themselves again on it, as after a restart of
        // the shell's task bar.
        const UINT TaskbarCreated = RegisterWindowMessage(u"TaskbarCreated");
        for (const TWindowRef& Window : TopLevelWindows(Queue->ThreadId))
            PostMessage(Window->Handle, TaskbarCreated, 0, 0);
        return false;
    }
    case TInputEvent::Maximized:
        if (TWindowRef Window = OwnWindow(Event.Window); Window && !Window->Parent)
            ScreenMaximized(Window, Event.Down);
        return false;
    case TInputEvent::FrameChanged:
        if (TWindowRef Window = OwnWindow(Event.Window); Window && !Window->Parent)
            ScreenFramed(Window);
        return false;
    case TInputEvent::Exposed:
        // The picture is whole; it only goes to the screen again.
        if (TWindowRef Window = OwnWindow(Event.Window); Window && !Window->Parent)
            MarkChanged(Window, Event.Bounds);
        return false;
    }
    return false;
}

// Every queue slot that names the window is cleared, and so is the last press, so later routing
// and double-click tests never pick it.
void InputWindowGone(TThreadQueue& Queue, HWND Wnd)
{
    if (Queue.Focus == Wnd)
        Queue.Focus = nullptr;
    if (Queue.Active == Wnd)
        Queue.Active = nullptr;
    if (Queue.DesktopFocus == Wnd)
        Queue.DesktopFocus = nullptr;
    if (Queue.Capture == Wnd)
        Queue.Capture = nullptr;
    if (Queue.MenuKeys == Wnd)
        Queue.MenuKeys = nullptr;
    if (Queue.Hover == Wnd)
        Queue.Hover = nullptr;
    if (LastPress.Wnd == Wnd)
        LastPress = {};
}

void InputWindowEnabled(HWND Wnd)
{
    const TQueueRef& Queue = CurrentQueue();
    // A window that holds the desktop focus is activated once it is enabled, but only when nothing
    // else is active.
    if (Wnd && Queue->DesktopFocus == Wnd && !OwnWindow(Queue->Active))
        SetActiveWindow(Wnd);
}

void HotKeysWindowGone(HWND Wnd)
{
    // Entries are gathered and erased under the lock; the presenter releases their grabs only
    // after the lock is dropped.
    std::vector<THotKey> Gone;
    {
        std::lock_guard Guard(HotKeys().Lock);
        for (const THotKey& K : HotKeys().Keys)
            if (K.Wnd == Wnd)
                Gone.push_back(K);
        std::erase_if(HotKeys().Keys, [Wnd](const THotKey& K) { return K.Wnd == Wnd; });
    }
    for (const THotKey& K : Gone)
        Presenter().ReleaseHotKey(K.Modifiers, K.VirtualKey);
}

}

void PostInput(const TInputEvent& Event)
{
    const TQueueRef& Queue = CurrentQueue();
    std::lock_guard Guard(Queue->Lock);
    // The event is appended under the queue's lock, then the queue's thread is woken.
    Queue->Input.push_back(Event);
    WinDetail::Wake(*Queue);
}

// Returns the previous focus, or nullptr when the request is refused. A window is refused when it
// or any of its parents is disabled. Its top-level window is activated first, and the request
// fails if that activation destroyed the window.
HWND SetFocus(HWND Wnd)
{
    const TQueueRef& Queue = CurrentQueue();
    const HWND Old = OwnWindow(Queue->Focus) ? Queue->Focus : nullptr;
    TWindowRef Window;
    if (Wnd) {
        Window = OwnWindow(Wnd);
        if (!Window)
            return nullptr;
        for (TWindowRef W = Window; W; W = ParentOf(*W))
            if (!W->Enabled())
                return nullptr;
        TWindowRef Top = TopLevelOf(Window);
        if (Queue->Active != Top->Handle) {
            SetActiveWindow(Top->Handle);
            if (!Window->Alive)
                return nullptr;
        }
    }
    // Focusing the window that already has the focus sends nothing.
    if (Queue->Focus == Wnd)
        return Old;
    const HWND Before = OwnWindow(Queue->Focus) ? Queue->Focus : nullptr;
    // Focus changes before WM_KILLFOCUS, so that handler already sees the new focus. WM_SETFOCUS
    // follows only if the focus was not moved again meanwhile.
    Queue->Focus = Wnd;
    if (Before)
        SendMessage(Before, WM_KILLFOCUS, reinterpret_cast<WPARAM>(Wnd), 0);
    if (Wnd && Queue->Focus == Wnd && Window->Alive)
        SendMessage(Wnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(Before), 0);
    return Old;
}

HWND GetFocus()
{
    const TQueueRef& Queue = CurrentQueue();
    return OwnWindow(Queue->Focus) ? Queue->Focus : nullptr;
}

// A child is replaced by its top-level window. Messages go in this order: the old window's
// WM_NCACTIVATE and WM_ACTIVATE, then WM_ACTIVATEAPP, then the new window's.
HWND SetActiveWindow(HWND Wnd)
{
    const TQueueRef& Queue = CurrentQueue();
    TWindowRef Window;
    if (Wnd) {
        Window = OwnWindow(Wnd);
        if (!Window)
            return nullptr;
        Window = TopLevelOf(Window);
        Wnd = Window->Handle;
    }
    const HWND Old = OwnWindow(Queue->Active) ? Queue->Active : nullptr;
    if (Old == Wnd)
        return Old;
    Queue->Active = Wnd;
    if (Old) {
        SendMessage(Old, WM_NCACTIVATE, 0, 0);
        SendMessage(Old, WM_ACTIVATE, MAKEWPARAM(Word(WA_INACTIVE), Word(IsIconic(Old))),
            reinterpret_cast<LPARAM>(Wnd));
    }
    // WM_ACTIVATEAPP goes out only when exactly one of Old and Wnd is null, that is, when the
    // program gains or loses activation. It reaches every live top-level window of this thread.
    if (!Old != !Wnd)
        for (const TWindowRef& Top : TopLevelZOrder())
            if (Top->ThreadId == Queue->ThreadId && Top->Alive)
                SendMessage(Top->Handle, WM_ACTIVATEAPP, Wnd ? 1 : 0, 0);
    if (!Wnd) {
        // Deactivation also takes the focus away.
        if (Queue->Focus)
            SetFocus(nullptr);
        return Old;
    }
    // The handlers above may have destroyed Wnd or activated another window.
    if (!Window->Alive || Queue->Active != Wnd)
        return Old;
    // The root owner records Wnd as its LastActivePopup.
    const HWND Root = GetAncestor(Wnd, GA_ROOTOWNER);
    if (TWindowRef RootWindow = OwnWindow(Root))
        RootWindow->LastActivePopup = Wnd;
    SendMessage(Wnd, WM_NCACTIVATE, 1, 0);
    SendMessage(Wnd, WM_ACTIVATE, MAKEWPARAM(Word(ClickActivation ? WA_CLICKACTIVE : WA_ACTIVE), Word(IsIconic(Wnd))),
        reinterpret_cast<LPARAM>(Old));
    return Old;
}

HWND GetActiveWindow()
{
    const TQueueRef& Queue = CurrentQueue();
    return OwnWindow(Queue->Active) ? Queue->Active : nullptr;
}

HWND SetCapture(HWND Wnd)
{
    const TQueueRef& Queue = CurrentQueue();
    const HWND Old = OwnWindow(Queue->Capture) ? Queue->Capture : nullptr;
    // A window of another thread is refused, and the capture is left unchanged.
    if (Wnd && !OwnWindow(Wnd))
        return Old;
    Queue->Capture = Wnd;
    // The old capture hears of the change only when the capture moves to another window.
    if (Old && Old != Wnd)
        SendMessage(Old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(Wnd));
    return Old;
}

bool ReleaseCapture()
{
    const TQueueRef& Queue = CurrentQueue();
    const HWND Old = OwnWindow(Queue->Capture) ? Queue->Capture : nullptr;
    Queue->Capture = nullptr;
    if (Old)
        SendMessage(Old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

void SetMenuKeyTarget(HWND Wnd)
{
    // A window of another thread, or nullptr, clears the menu key target.
    CurrentQueue()->MenuKeys = Wnd && OwnWindow(Wnd) ? Wnd : nullptr;
}

HWND GetCapture()
{
    const TQueueRef& Queue = CurrentQueue();
    return OwnWindow(Queue->Capture) ? Queue->Capture : nullptr;
}

bool TrackMouseEvent(TRACKMOUSEEVENT* Track)
{
    if (!Track)
        return false;
    TWindowRef Window = OwnWindow(Track->hwndTrack);
    if (!Window)
        return false;
    // TME_CANCEL together with TME_LEAVE stops tracking; the other flags are ignored.
    if (Track->dwFlags & TME_CANCEL) {
        if (Track->dwFlags & TME_LEAVE)
            Window->TrackLeave = false;
        return true;
    }
    if (!(Track->dwFlags & TME_LEAVE))
        return true;
    // If the pointer is not over the window, the leave is posted at once rather than tracked.
    if (CurrentQueue()->Hover == Window->Handle)
        Window->TrackLeave = true;
    else
        PostMessage(Window->Handle, WM_MOUSELEAVE, 0, 0);
    return true;
}

std::int16_t GetKeyState(Integer VirtualKey)
{
    // The value is negative when the key is down and 0 when up; no toggle state is kept.
    return Down(UINT(VirtualKey)) ? std::int16_t(-128) : 0;
}

std::int16_t GetAsyncKeyState(Integer VirtualKey)
{
    // Reads the same table as GetKeyState; there is no separate asynchronous state.
    return GetKeyState(VirtualKey);
}

bool GetCursorPos(POINT* Point)
{
    if (!Point)
        return false;
    *Point = { CursorX.load(), CursorY.load() };
    return true;
}

UINT GetDoubleClickTime()
{
    return DoubleClickTime.load();
}

bool SetDoubleClickTime(UINT Milliseconds)
{
    DoubleClickTime = Milliseconds ? Milliseconds : 500;
    return true;
}

bool RegisterHotKey(HWND Wnd, Integer Id, UINT Modifiers, UINT VirtualKey)
{
    if (!OwnWindow(Wnd))
        return false;
    // Unknown modifier bits are dropped, and the key is masked to 0..255.
    Modifiers &= MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
    VirtualKey &= 0xFF;
    {
        std::lock_guard Guard(HotKeys().Lock);
        // The same id for a window, or a combination already taken by any window, is refused.
        for (const THotKey& K : HotKeys().Keys)
            if ((K.Wnd == Wnd && K.Id == Id) || (K.Modifiers == Modifiers && K.VirtualKey == VirtualKey))
                return false;
    }
    // The presenter must grab the combination first; if it refuses, nothing is registered.
    if (!Presenter().GrabHotKey(Modifiers, VirtualKey))
        return false;
    std::lock_guard Guard(HotKeys().Lock);
    HotKeys().Keys.push_back({ Wnd, Id, Modifiers, VirtualKey });
    return true;
}

bool UnregisterHotKey(HWND Wnd, Integer Id)
{
    THotKey Gone;
    {
        std::lock_guard Guard(HotKeys().Lock);
        auto& Keys = HotKeys().Keys;
        auto It = std::find_if(Keys.begin(), Keys.end(), [&](const THotKey& K) { return K.Wnd == Wnd && K.Id == Id; });
        if (It == Keys.end())
            return false;
        Gone = *It;
        Keys.erase(It);
    }
    // The grab is released outside the lock, as HotKeysWindowGone also does.
    Presenter().ReleaseHotKey(Gone.Modifiers, Gone.VirtualKey);
    return true;
}
