// Internal to the window layer: the window objects behind handles and the
// per-thread queues, shared by the window, queue and timer sources.
#pragma once
#include "platform/win/Cursors.h"
#include "platform/win/Input.h"
#include "platform/win/PixelBuffer.h"
#include "platform/win/RectRegion.h"
#include "platform/win/WinApi.h"
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <utility>
#include <vector>

namespace WinDetail {

struct TThreadQueue;
struct TWindowObject;
using TWindowRef = std::shared_ptr<TWindowObject>;

struct TWindowObject {
    HWND Handle = nullptr;
    TThreadID ThreadId = 0;
    std::weak_ptr<TThreadQueue> Queue;
    HWND Parent = nullptr;
    String ClassName;
    String Text;
    TWindowProc Function; // set for windows made on a function
    std::atomic<WNDPROC> Proc { nullptr };
    std::atomic<LONG_PTR> UserData { 0 };
    std::atomic<LONG_PTR> Style { 0 };
    std::atomic<LONG_PTR> ExStyle { 0 };
    std::atomic<bool> Alive { true };
    std::atomic<UINT_PTR> Id { 0 };
    // Some window was ever given this one as its owner: only then does its
    // destruction look through every window for those it owns.
    std::atomic<bool> EverOwned { false };

    // The rest belongs to the owner thread alone.
    bool Destroying = false;
    HWND Owner = nullptr; // top-level windows: the window they belong to
    std::vector<TWindowRef> Children; // bottom first: later ones lie over earlier ones
    // The children's rectangles, in the order of Children: a hit test reads
    // this one array instead of an object per child. Kept by whatever adds,
    // removes, moves or restacks a child (RepackChildren, MovedChild).
    std::vector<RECT> ChildRects;
    RECT Rect; // the parent's client coordinates (the screen's at the top)
    RECT Client; // the client area in window coordinates
    bool Placed = false; // given a place (created with one, moved or sized)
    // A top-level window's place is where the screen said the window went,
    // not the place the program asked for (which a window manager takes as
    // its frame's corner).
    bool PlacedByScreen = false;
    UINT ClassStyle = 0;
    HCURSOR ClassCursor = nullptr;
    TRectRegion Update; // window coordinates
    bool Erase = false;
    bool TrackLeave = false;
    HWND LastActivePopup = nullptr;
    // Top-level windows: the backing store the window and its children
    // paint into (the size of the window), the parts of it the screen has
    // not been given yet, and whether the presenter has a surface for it.
    std::shared_ptr<TPixelBuffer> Store;
    TRectRegion Dirty;
    bool HasSurface = false;
    // Top-level windows: the opacity of a layered window (255: opaque) and
    // the picture the window manager shows for the window (empty: none).
    Byte Alpha = 255;
    std::shared_ptr<const TPixelBuffer> IconPicture;
    // Top-level windows: the smallest size the screen's sizing offers
    // (0 on a side: none).
    SIZE MinTrack {};
    // The window's region (window coordinates): what lies outside neither
    // shows nor takes the pointer. None: the whole window.
    std::optional<std::vector<RECT>> Shape;

    bool Child() const { return (DWORD(Style.load()) & WS_CHILD) != 0; }
    bool Visible() const { return (DWORD(Style.load()) & WS_VISIBLE) != 0; }
    bool Enabled() const { return (DWORD(Style.load()) & WS_DISABLED) == 0; }
    bool Iconic() const { return (DWORD(Style.load()) & WS_MINIMIZE) != 0; }
    RECT WindowArea() const { return { 0, 0, RectWidth(Rect), RectHeight(Rect) }; }
    // Children was changed (added, removed, restacked, several moved).
    void RepackChildren()
    {
        ChildRects.resize(Children.size());
        std::transform(Children.begin(), Children.end(), ChildRects.begin(),
            [](const TWindowRef& C) { return C->Rect; });
    }
    // One child's Rect changed.
    void MovedChild(const TWindowObject& Child)
    {
        for (size_t I = 0; I < Children.size() && I < ChildRects.size(); ++I)
            if (Children[I].get() == &Child)
                ChildRects[I] = Child.Rect;
    }
};

struct TTimerEntry {
    HWND Wnd = nullptr;
    UINT_PTR Id = 0;
    UINT Elapse = 0;
    TIMERPROC Proc = nullptr;
    UInt64 Due = 0;
    UInt64 Seq = 0;
};

struct TSentMessage {
    MSG Msg;
    TWindowRef Window;
    std::shared_ptr<TThreadQueue> Sender;
    LRESULT Result = 0;
    bool Done = false; // guarded by the sender's lock
};

// A posted message names its window's record without a hold on it: the
// record lives while the window does, and a window that goes takes its
// messages out of the queue (under the queue's lock, once it is no longer
// alive), so a record found in the queue is always there to read.
struct TPostedMessage {
    MSG Msg;
    TWindowObject* Window = nullptr; // null for thread messages
};

// The posted messages of a thread, first in first out, in storage that is
// kept when they are taken: a post in a steady stream allocates nothing.
class TPostedQueue {
public:
    using iterator = std::vector<TPostedMessage>::iterator;
    iterator begin() { return FItems.begin() + std::ptrdiff_t(FHead); }
    iterator end() { return FItems.end(); }
    bool empty() const { return FHead == FItems.size(); }
    size_t size() const { return FItems.size() - FHead; }
    void push_back(TPostedMessage&& Message)
    {
        // Taken ones at the front are dropped once they are half of it.
        if (FHead > 0 && FHead >= FItems.size() / 2) {
            FItems.erase(FItems.begin(), FItems.begin() + std::ptrdiff_t(FHead));
            FHead = 0;
        }
        FItems.push_back(std::move(Message));
    }
    iterator erase(iterator It)
    {
        if (It == begin()) {
            *It = TPostedMessage {};
            ++FHead;
            Settle();
            return begin();
        }
        return FItems.erase(It);
    }
    template<class P>
    size_t erase_if(P&& Pred)
    {
        const auto Kept = std::remove_if(begin(), end(), Pred);
        const size_t N = size_t(end() - Kept);
        FItems.erase(Kept, end());
        Settle();
        return N;
    }
    void clear()
    {
        FItems.clear();
        FHead = 0;
    }

private:
    std::vector<TPostedMessage> FItems;
    size_t FHead = 0; // the first not yet taken

    void Settle()
    {
        if (FHead == FItems.size())
            clear();
    }
};

// Live windows of a thread by handle, that is in the order they were
// made, without a hold on them: only live ones are let in, and a window
// that goes takes itself out (WindowGone) before its record can go. A
// sorted list that keeps its memory: a scroll puts a window in and takes
// it out again at every step.
class TWindowSet {
public:
    using TItem = std::pair<std::uintptr_t, TWindowObject*>;
    using iterator = std::vector<TItem>::iterator;
    bool empty() const { return FItems.empty(); }
    iterator begin() { return FItems.begin(); }
    iterator end() { return FItems.end(); }
    void insert(TWindowObject& Window)
    {
        if (!Window.Alive)
            return;
        const auto Key = reinterpret_cast<std::uintptr_t>(Window.Handle);
        const auto It = Find(Key);
        if (It == FItems.end() || It->first != Key)
            FItems.insert(It, { Key, &Window });
    }
    void erase(HWND Wnd)
    {
        const auto Key = reinterpret_cast<std::uintptr_t>(Wnd);
        if (const auto It = Find(Key); It != FItems.end() && It->first == Key)
            FItems.erase(It);
    }
    iterator erase(iterator It) { return FItems.erase(It); }
    void clear() { FItems.clear(); }

private:
    std::vector<TItem> FItems;
    iterator Find(std::uintptr_t Key)
    {
        // Most often the list holds one window, or the new one goes last.
        if (FItems.empty() || FItems.back().first < Key)
            return FItems.end();
        return std::lower_bound(FItems.begin(), FItems.end(), Key,
            [](const TItem& Item, std::uintptr_t K) { return Item.first < K; });
    }
};

struct TThreadQueue {
    TThreadID ThreadId = 0;
    std::mutex Lock;
    std::condition_variable Wake;
    bool Alive = true;
    // Posts of the owner thread to its own windows while nothing else waits
    // in the queue: the owner's alone, no lock. Every message here was
    // posted before every one in Posted, which is looked at after it.
    TPostedQueue Own;
    TPostedQueue Posted;
    // Posted or Sent holds something (set by whoever fills them, cleared by
    // the owner, under the lock): while it is clear, the owner posts to Own
    // and takes from it without the lock.
    std::atomic<bool> Shared { false };
    // Posted behind input: the owner thread's own, taken last.
    TPostedQueue Behind;
    std::deque<std::shared_ptr<TSentMessage>> Sent;
    // The owner waits in a fetch: the first post wakes it, later ones need
    // not (a wake is a system call).
    bool FetchWaiting = false;
    bool QuitPosted = false;
    int QuitCode = 0;
    std::vector<TTimerEntry> Timers;
    UInt64 TimerSeq = 0;
    UINT_PTR NextThreadTimerId = 1;
    UInt64 TimeChangesSeen = 0; // the owner thread's alone
    // Raw input not yet routed, and the one routed message not yet taken.
    std::deque<TInputEvent> Input;
    std::optional<MSG> RoutedInput;
    // Wakes a loop that waits in poll() on the presenter's descriptor.
    std::atomic<int> WakeFd { -1 };

    // The owner thread's alone: windows whose update region is not empty,
    // top-level windows whose pictures wait to be composed, focus,
    // activation, capture and the pointer's last window.
    TWindowSet NeedPaint;
    TWindowSet NeedCompose;
    // Methods handed over by workers ran in a fetch that does not wait (a
    // peek): the next waiting fetch returns at once instead of sleeping, so
    // a loop that peeks, then waits, looks again at what they changed.
    bool SynchronizedUnseen = false;
    // The time change is looked for on every 32nd fetch and whenever a
    // fetch finds nothing else to do (reading the clocks costs).
    int TimeCheckCountdown = 0;
    // The window of the posted message handed out last, so its dispatch
    // need not look it up again; a window that goes clears it.
    TWindowObject* Fetched = nullptr;
    HWND Focus = nullptr;
    HWND Active = nullptr;
    // The top-level window the desktop gave the keyboard last (until it
    // took it away), active or not: one that was disabled then (while
    // another program's chooser ran) becomes active when enabled.
    HWND DesktopFocus = nullptr;
    HWND Capture = nullptr;
    HWND MenuKeys = nullptr;
    HWND Hover = nullptr;
};
using TQueueRef = std::shared_ptr<TThreadQueue>;

// The calling thread's queue, made on first use; read inline, as every
// post, fetch and dispatch asks for it (constinit: no guard on the read).
extern thread_local constinit const TQueueRef* CurrentQueueOfThread;
const TQueueRef& MakeCurrentQueue();
inline const TQueueRef& CurrentQueue()
{
    const TQueueRef* Queue = CurrentQueueOfThread;
    return Queue ? *Queue : MakeCurrentQueue();
}
// The window belongs to Queue (compared without touching either's counts).
inline bool InQueue(const TWindowObject& Window, const TQueueRef& Queue)
{
    return !Window.Queue.owner_before(Queue) && !Queue.owner_before(Window.Queue);
}
// Runs Do on the window's queue while it lives: the calling thread's own,
// as for all painting, without a hold on it.
template<class F>
void WithQueueOf(const TWindowObject& Window, F&& Do)
{
    if (const TQueueRef& Current = CurrentQueue(); InQueue(Window, Current))
        Do(*Current);
    else if (const TQueueRef Queue = Window.Queue.lock())
        Do(*Queue);
}
TQueueRef FindQueue(TThreadID ThreadId);
// Null for a dead or unknown handle.
TWindowRef FindWindow(HWND Wnd);
// Live top-level windows of a thread, oldest first.
std::vector<TWindowRef> TopLevelWindows(TThreadID ThreadId);
// Wakes every thread waiting for messages.
void WakeAllQueues();
void WakeQueue(TThreadID ThreadId);
// Wakes the queue's waiting thread; the queue's lock is held or not.
void Wake(TThreadQueue& Queue);
// Runs the window's procedure (its function, for a window made on one).
LRESULT CallWindow(const TWindowRef& Window, UINT Msg, WPARAM WParam, LPARAM LParam);
// The same for a live window of the calling thread that the caller holds no
// reference to: should the procedure destroy the window, its record stays
// until the call returns.
LRESULT CallOwnWindow(TWindowObject& Window, UINT Msg, WPARAM WParam, LPARAM LParam);
// The windows of this thread it looked up last, by handle, read without a
// hold: only this thread destroys them, and it drops them from here when it
// does. Plain pointers, so that nothing here has to be ended with the thread.
struct TOwnRecent {
    HWND Handle = nullptr;
    TWindowObject* Window = nullptr;
};
extern thread_local constinit std::array<TOwnRecent, 4> OwnRecent;
// The calls of CallOwnWindow under way on this thread, innermost first: a
// window destroyed in one is kept by the call until it returns.
struct TOwnCall {
    TWindowObject* Window = nullptr;
    TWindowRef Kept;
    TOwnCall* Outer = nullptr;
};
extern thread_local constinit TOwnCall* OwnCalls;
// The window of the calling thread by its handle among those it calls or
// looked up lately, without the registry; null when it is none of them.
// Read in line: a scroll step asks some twenty times.
inline TWindowObject* RecentOwnWindow(HWND Wnd)
{
    // The window whose procedure runs now is often the one asked for (its
    // default handling looks itself up).
    if (OwnCalls && OwnCalls->Window->Handle == Wnd && OwnCalls->Window->Alive)
        return OwnCalls->Window;
    for (const TOwnRecent& R : OwnRecent)
        if (R.Handle == Wnd)
            return R.Window;
    return nullptr;
}
// PeekOwnWindow past the recent ones: the registry's answer, remembered.
TWindowObject* PeekOwnWindowFromRegistry(HWND Wnd);
// A live window of the calling thread by its handle, without a reference:
// valid until the thread runs a window procedure or destroys a window.
// Null for another thread's window or a dead handle.
inline TWindowObject* PeekOwnWindow(HWND Wnd)
{
    if (!Wnd)
        return nullptr;
    if (TWindowObject* Recent = RecentOwnWindow(Wnd))
        return Recent;
    return PeekOwnWindowFromRegistry(Wnd);
}
// The window behind a handle for a call that runs no window procedure and
// destroys no window while the lookup lives: the calling thread's own is
// read without a reference (as PeekOwnWindow), another thread's is held.
// Null for a dead or unknown handle, as FindWindow.
class TWindowLookup {
public:
    explicit TWindowLookup(HWND Wnd)
        : FWindow(Wnd ? RecentOwnWindow(Wnd) : nullptr)
    {
        if (Wnd && !FWindow)
            FromRegistry(Wnd);
    }
    explicit operator bool() const { return FWindow != nullptr; }
    TWindowObject* operator->() const { return FWindow; }
    TWindowObject& operator*() const { return *FWindow; }
    TWindowObject* get() const { return FWindow; }

private:
    TWindowRef FHeld;
    TWindowObject* FWindow = nullptr;
    void FromRegistry(HWND Wnd);
};

// The window behind a handle of the calling thread; null for a dead
// handle or another thread's window.
TWindowRef OwnWindow(HWND Wnd);
TWindowRef ParentOf(const TWindowObject& Window);
// The top-level window a window lies in (itself at the top).
TWindowRef TopLevelOf(const TWindowRef& Window);
// Where the window's top-left corner lies on the screen.
POINT ScreenOrigin(const TWindowObject& Window);
// Visible with every ancestor.
bool ReallyVisible(const TWindowObject& Window);
// Top-level windows of every thread, topmost first.
std::vector<TWindowRef> TopLevelZOrder();
// The first top-level window from Index on in that order (0 the topmost)
// that is alive, shown, not minimised and whose rectangle holds Point;
// Index is moved to it. Null past the end. A walk that may run window
// procedures between its steps asks for one at a time instead of copying
// the list; the ones passed over cost no reference each, nor does the one
// answered when it is the calling thread's (valid while a
// TKeepRemovedWindows lives); another thread's is held in Held.
TWindowObject* TopLevelAt(size_t& Index, POINT Point, TWindowRef& Held);
// While one lives, the records of the calling thread's windows destroyed
// meanwhile stay (dead) until the outermost one ends: a walk over the
// thread's own windows that asks their procedures holds no reference to
// each window it passes.
class TKeepRemovedWindows {
public:
    TKeepRemovedWindows();
    ~TKeepRemovedWindows();
    TKeepRemovedWindows(const TKeepRemovedWindows&) = delete;
    TKeepRemovedWindows& operator=(const TKeepRemovedWindows&) = delete;
};
// Puts a top-level window (and the windows it owns, above it) on top.
void BringTopLevelToFront(const TWindowRef& Window);
// Puts a top-level window directly below Above (on top when Above is no
// top-level window), as SetWindowPos with a window to insert after.
void PlaceTopLevelBelow(const TWindowRef& Window, HWND Above);
void SendTopLevelToBack(const TWindowRef& Window);
void DropFromZOrder(HWND Wnd);
// SetWindowPos; FromScreen: the presenter reported the change, so it is not
// told again.
bool PlaceWindow(const TWindowRef& Window, HWND InsertAfter, Integer X, Integer Y, Integer Cx, Integer Cy, UINT Flags,
    bool FromScreen);

// Painting, for the rest of the layer.
// Marks a rectangle of a window (window coordinates) as changed in its
// top-level window's backing store, for the screen.
void MarkChanged(const TWindowRef& Window, const RECT& Area);
// A child window came, moved, or changed its size or place in the Z
// order: what the store holds of it and its descendants is stale, so they
// paint again whole.
void InvalidateTree(const TWindowRef& Window);
// A child window left Area (its parent's client coordinates): the parent
// and the siblings there paint it again.
void ExposeInParent(const TWindowRef& Window, const RECT& Area);
// The window's area (window coordinates) in its top-level window's
// coordinates, cut to every ancestor's client area.
RECT AreaInTopLevel(const TWindowObject& Window, const RECT& Area);
// Nothing of the window lies inside its parents' client areas.
bool WhollyClipped(const TWindowRef& Window);
void InvalidateWindow(TWindowObject& Window, const RECT& Area, bool Erase);
// The next window of the queue to get WM_PAINT, passing the filter.
HWND NextPaintWindow(TThreadQueue& Queue, HWND Wnd, UINT Min, UINT Max);
// Window size changes: the client area is asked again.
void RecalcClient(const TWindowRef& Window);
void WindowGone(const TWindowRef& Window);
// Top-level windows: the presenter's surface is made when first shown.
void EnsureSurface(const TWindowRef& Window);

// Input, for the message loop: turns the oldest raw record into a message
// (false when it made none). Runs window procedures; no lock held.
bool RouteInput(const TInputEvent& Event, MSG& Msg);
void InputWindowGone(TThreadQueue& Queue, HWND Wnd);
// A top-level window of the calling thread was enabled again: it becomes
// active when the desktop gave it the keyboard and no window is active.
void InputWindowEnabled(HWND Wnd);
void HotKeysWindowGone(HWND Wnd);

bool MatchesFilter(HWND MsgWnd, UINT Message, HWND Wnd, UINT Min, UINT Max);
// Under the queue's lock: the earliest due timer that passes the filter, or
// null; and the earliest due time of any timer passing the filter.
TTimerEntry* DueTimer(TThreadQueue& Queue, UInt64 Now, HWND Wnd, UINT Min, UINT Max);
std::optional<UInt64> NextTimerDue(TThreadQueue& Queue, HWND Wnd, UINT Min, UINT Max);
// Under the queue's lock: drops the timers of a window.
void DropWindowTimers(TThreadQueue& Queue, HWND Wnd);
// Under the queue's lock: whether a timer with this procedure still exists.
bool TimerAlive(TThreadQueue& Queue, HWND Wnd, UINT_PTR Id, TIMERPROC Proc);

}
