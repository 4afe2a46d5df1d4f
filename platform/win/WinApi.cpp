/*
 * Keeps the process-wide window registry and the window life cycle for the messaging layer. One
 * mutex guards the registry's maps of windows by handle, per-thread queues, classes and registered
 * messages, and the top-level z-order. CreateWindowEx and CreateHiddenWindow fill TCreateArgs for
 * MakeWindow, which registers the handle, links the window into the z-order or its parent, sends
 * WM_CREATE and shows it; DestroyWindow sends the teardown messages and RemoveWindow unlinks it
 * everywhere. Lookups go through FindWindow's per-thread cache, and thread-local notes (OwnRecent,
 * OwnCalls, RemovedKept) keep records alive without a reference per call. A thread_local holder
 * creates each thread's queue on first use and ends it with the thread.
 */
#include "platform/win/MessageQueue.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Presenter.h"
#include "platform/win/Rects.h"
#include "platform/win/WindowPlacement.h"
#include <algorithm>
#include <array>
#include "platform/rtl/Units.h"
#include <map>
#include <unistd.h>
#include <unordered_map>

using namespace WinDetail;

namespace {

// Spots on the desktop stay below every other top-level window, and
// background windows below the ordinary ones, each in their own order. A
// window staying on top, and what it owns, stays above the ordinary ones,
// as the screen keeps it: a window raised below a question that stays on
// top must not take the clicks that reach the question on the screen.
void KeepLayers(std::vector<TWindowRef>& Z)
{
    // Walks up the owner chain; Steps caps the walk at Z.size() + 1 hops so a cycle of owners
    // cannot loop forever. Owners are looked up only in Z, so an owner that is not a top-level
    // window ends the walk with false.
    auto OnTop = [&Z](const TWindowRef& W) {
        size_t Steps = 0;
        for (const TWindowObject* Up = W.get(); Up && Steps++ <= Z.size();) {
            if (StaysOnTop(DWORD(Up->ExStyle.load())))
                return true;
            const HWND Owner = Up->Owner;
            auto It = Owner
                ? std::find_if(Z.begin(), Z.end(), [Owner](const TWindowRef& O) { return O->Handle == Owner; })
                : Z.end();
            Up = It == Z.end() ? nullptr : It->get();
        }
        return false;
    };
    // Each window's layer first: the sort moves the windows it looks at.
    std::vector<std::pair<int, TWindowRef>> Layered;
    Layered.reserve(Z.size());
    for (const TWindowRef& W : Z) {
        const DWORD ExStyle = DWORD(W->ExStyle.load());
        // Layers: 0 on top (or owned by such a window), 1 ordinary, 2 background, 3 desktop spot.
        // Example: Z = [A ordinary, B desktop spot, C on top] gives layers [1, 3, 0] and, once
        // sorted, [C, A, B].
        Layered.emplace_back(IsDesktopSpot(ExStyle) ? 3 : IsBackgroundWindow(ExStyle) ? 2 : OnTop(W) ? 0 : 1, W);
    }
    // A stable sort keeps the existing order of windows within one layer, so raising or lowering
    // inside a layer survives the layering.
    std::stable_sort(Layered.begin(), Layered.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    for (size_t I = 0; I < Z.size(); ++I)
        Z[I] = std::move(Layered[I].second);
}

// Only ASCII a..z are folded, by subtracting 32: 'b' (0x62) becomes 'B' (0x42); every other
// character is unchanged, so names match without regard to case only for ASCII letters.
Char Fold(Char C)
{
    return C >= u'a' && C <= u'z' ? Char(C - 32) : C;
}

String FoldName(StringView Name)
{
    String Result(Name);
    for (auto& C : Result)
        C = Fold(C);
    return Result;
}

// Windows by handle number (handles are never reused, so the map is also
// the creation order), queues by thread, window classes by folded name.
struct TRegistry {
    // Also guards each window's Text: SetWindowText and GetWindowText take it, because other
    // threads may read the text.
    std::mutex Lock;
    std::map<std::uintptr_t, TWindowRef> Windows;
    std::unordered_map<TThreadID, TQueueRef> Queues;
    std::map<String, WNDCLASS> Classes;
    // The caller's spelling per folded key; the stored WNDCLASS's lpszClassName points into this
    // map's string, so both maps are changed together.
    std::map<String, String> ClassNames;
    std::map<String, UINT> Messages;
    std::vector<TWindowRef> ZOrder; // top-level windows, topmost first
    // Handles start here and step by 4, so every handle is a multiple of four and none is reused;
    // the desktop's value 2 can never collide.
    std::uintptr_t NextHandle = 0x10000;
    // RegisterWindowMessage hands out ids from here up to 0xFFFF; NextAtom counts class atoms the
    // same way.
    UINT NextMessage = MAXINTATOM;
    ATOM NextAtom = MAXINTATOM;
};

TRegistry& Registry()
{
    static auto* Instance = new TRegistry; // outlives every thread's queue
    return *Instance;
}

std::uintptr_t HandleValue(HWND Wnd)
{
    return reinterpret_cast<std::uintptr_t>(Wnd);
}

// Round-robin index of the next OwnRecent slot to overwrite, per thread.
thread_local size_t NextOwnRecent = 0;

// A null Wnd clears every slot (used when the thread's queue ends); otherwise only the slots
// naming that handle.
void ForgetOwnRecent(HWND Wnd)
{
    for (TOwnRecent& R : OwnRecent)
        if (!Wnd || R.Handle == Wnd)
            R = TOwnRecent {};
}

// A live window of this thread that the registry holds: its record
// outlives any reference of the caller's.
void RememberOwnWindow(TWindowObject& Window)
{
    // Overwrites slots in rotation: with four slots, the fifth window remembered replaces the
    // first.
    OwnRecent[NextOwnRecent] = { Window.Handle, &Window };
    NextOwnRecent = (NextOwnRecent + 1) % OwnRecent.size();
}


// The windows of this thread removed while a TKeepRemovedWindows lives.
struct TRemovedKept {
    // Nesting count of live TKeepRemovedWindows on this thread; removed windows are held in
    // Windows until the outermost one ends.
    int Depth = 0;
    std::vector<TWindowRef> Windows;
};
thread_local TRemovedKept RemovedKept;

// Ends the thread's queue when the thread ends: its windows die without
// messages (the thread can no longer run their procedures), waiting senders
// get 0.
struct TQueueHolder {
    TQueueRef Queue;
    // The registry lock and the queue lock are taken one after the other, never together.
    ~TQueueHolder()
    {
        if (!Queue)
            return;
        // Holds the removed windows' records until the destructor ends, so they are released after
        // both locks have been dropped.
        std::vector<TWindowRef> Dead;
        {
            std::lock_guard Guard(Registry().Lock);
            Registry().Queues.erase(Queue->ThreadId);
            for (auto It = Registry().Windows.begin(); It != Registry().Windows.end();) {
                if (It->second->ThreadId == Queue->ThreadId) {
                    It->second->Alive = false;
                    Dead.push_back(It->second);
                    It = Registry().Windows.erase(It);
                } else {
                    ++It;
                }
            }
        }
        // Sent is swapped out under the queue lock, so each sender is then marked done with only
        // its own lock held.
        std::deque<std::shared_ptr<TSentMessage>> Sent;
        {
            std::lock_guard Guard(Queue->Lock);
            Queue->Alive = false;
            Queue->Own.clear();
            Queue->Posted.clear();
            Queue->Behind.clear();
            Queue->Fetched = nullptr;
            Queue->Timers.clear();
            // They name the windows ended above without a hold.
            Queue->NeedPaint.clear();
            Queue->NeedCompose.clear();
            Sent.swap(Queue->Sent);
        }
        for (auto& S : Sent) {
            {
                std::lock_guard Guard(S->Sender->Lock);
                S->Done = true;
            }
            WinDetail::Wake(*S->Sender);
        }
        // The exchange leaves -1 behind, so a later Wake finds no descriptor and only this call
        // closes it.
        if (const int Fd = Queue->WakeFd.exchange(-1); Fd >= 0)
            ::close(Fd);
        // CurrentQueueOfThread pointed at this holder's queue, which is ending.
        ForgetOwnRecent(nullptr);
        CurrentQueueOfThread = nullptr;
    }
};

// The procedure installed for windows made from a std::function; it looks the window up by handle
// and falls back to DefWindowProc when the window is gone or has no function.
LRESULT FunctionWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // The reference keeps the function alive while it runs, even when it
    // destroys its own window.
    TWindowRef Window = FindWindow(Wnd);
    if (!Window || !Window->Function)
        return DefWindowProc(Wnd, Msg, WParam, LParam);
    return Window->Function(Wnd, Msg, WParam, LParam);
}

// Everything MakeWindow needs: CreateWindowEx fills the class fields from the registered class,
// CreateHiddenWindow sets Proc and Function directly.
struct TCreateArgs {
    DWORD ExStyle = 0;
    StringView ClassName;
    StringView WindowName;
    DWORD Style = 0;
    RECT Rect;
    bool Placed = false;
    HWND Parent = nullptr;
    void* Param = nullptr;
    WNDPROC Proc = nullptr;
    TWindowProc Function;
    LONG_PTR UserData = 0;
    UINT ClassStyle = 0;
    HCURSOR ClassCursor = nullptr;
};

// Order matters: the record is built, the parent or owner resolved, the handle registered, the
// window linked into the z-order or its parent, then WM_CREATE is sent; an answer of -1 destroys
// the window and answers null.
HWND MakeWindow(TCreateArgs Args)
{
    auto Window = std::make_shared<TWindowObject>();
    Window->ThreadId = GetCurrentThreadId();
    Window->Queue = CurrentQueue();
    Window->ClassName = String(Args.ClassName);
    Window->Text = String(Args.WindowName);
    Window->Function = std::move(Args.Function);
    Window->Proc = Args.Proc;
    Window->UserData = Args.UserData;
    // Visible comes with the first ShowWindow, after WM_CREATE.
    Window->Style = static_cast<LONG_PTR>(Args.Style & ~WS_VISIBLE);
    Window->ExStyle = static_cast<LONG_PTR>(Args.ExStyle);
    Window->Rect = Args.Rect;
    // The client area starts as the whole window and is computed by RecalcClient only for a
    // non-empty rectangle.
    Window->Client = Window->WindowArea();
    Window->Placed = Args.Placed;
    Window->ClassStyle = Args.ClassStyle;
    Window->ClassCursor = Args.ClassCursor;
    TWindowRef ParentWindow;
    // A window in the desktop is a top-level window of its own.
    if (Args.Parent == GetDesktopWindow())
        Args.Parent = nullptr;
    // OwnWindow fails for a dead handle or another thread's window, so creation answers null
    // before any handle is taken.
    if (Args.Parent) {
        // A child lives in its parent (of the same thread); any other window
        // given a parent is a top-level window that the other one owns.
        ParentWindow = OwnWindow(Args.Parent);
        if (!ParentWindow)
            return nullptr;
        if (Window->Child())
            Window->Parent = Args.Parent;
        else {
            // The owner is always the parent's top-level window: giving a child of dialog D as
            // parent makes D the owner. EverOwned lets DestroyWindow skip scanning the registry
            // for windows that never owned one.
            const TWindowRef Top = TopLevelOf(ParentWindow);
            Top->EverOwned = true;
            Window->Owner = Top->Handle;
        }
    } else {
        // Without a parent WS_CHILD is cleared, so a top-level window never counts as a child.
        Window->Style = Window->Style & ~LONG_PTR(WS_CHILD);
    }
    {
        std::lock_guard Guard(Registry().Lock);
        Window->Handle = reinterpret_cast<HWND>(Registry().NextHandle);
        Registry().NextHandle += 4;
        Registry().Windows[HandleValue(Window->Handle)] = Window;
        if (!Window->Parent) {
            // A new top-level window goes to the front, then KeepLayers moves it below any higher
            // layer: an ordinary window made while an on-top window exists ends right below it.
            Registry().ZOrder.insert(Registry().ZOrder.begin(), Window);
            KeepLayers(Registry().ZOrder);
        }
    }
    if (Window->Parent) {
        ParentWindow->Children.push_back(Window);
        // Children changed, so the parent repacks them, as every change of Children is followed
        // here.
        ParentWindow->RepackChildren();
    }
    CREATESTRUCT Create;
    Create.lpCreateParams = Args.Param;
    Create.hwndParent = Args.Parent;
    Create.style = static_cast<LONG>(Args.Style);
    Create.lpszName = Window->Text.c_str();
    Create.lpszClass = Window->ClassName.c_str();
    Create.dwExStyle = Args.ExStyle;
    Create.x = Args.Rect.left;
    Create.y = Args.Rect.top;
    Create.cx = RectWidth(Args.Rect);
    Create.cy = RectHeight(Args.Rect);
    HWND Handle = Window->Handle;
    if (!RectEmpty(Window->Rect)) {
        RecalcClient(Window);
        // A new window paints itself whole once it is shown.
        InvalidateWindow(*Window, Window->WindowArea(), true);
    }
    // On the owner thread SendMessage runs the procedure at once, so WM_CREATE is handled before
    // this returns.
    if (SendMessage(Handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&Create)) == -1) {
        DestroyWindow(Handle);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window itself; creation then answers null.
    if (!Window->Alive)
        return nullptr;
    if (Args.Style & WS_VISIBLE)
        ShowWindow(Handle, SW_SHOWNORMAL);
    return Handle;
}

// Unlinks a window: WindowGone while it is still alive, then it leaves its parent's children, the
// registry, the z-order, the thread's recent cache and, under its queue's lock, its timers and
// posted messages.
void RemoveWindow(const TWindowRef& Window)
{
    if (Window->Alive)
        WindowGone(Window);
    if (TWindowRef Parent = ParentOf(*Window)) {
        std::erase(Parent->Children, Window);
        Parent->RepackChildren();
    }
    {
        std::lock_guard Guard(Registry().Lock);
        Registry().Windows.erase(HandleValue(Window->Handle));
        std::erase(Registry().ZOrder, Window);
        Window->Alive = false;
    }
    ForgetOwnRecent(Window->Handle);
    // OwnCalls is a stack linked through Outer; every running call on this window is given a
    // reference in Kept, so the record lives until those calls return.
    for (TOwnCall* Call = OwnCalls; Call; Call = Call->Outer)
        if (Call->Window == Window.get())
            Call->Kept = Window;
    if (RemovedKept.Depth > 0)
        RemovedKept.Windows.push_back(Window);
    if (auto Queue = Window->Queue.lock()) {
        std::lock_guard Guard(Queue->Lock);
        DropWindowTimers(*Queue, Window->Handle);
        // Posts look at Alive under this lock: none comes after this.
        Queue->Own.erase_if([&](const TPostedMessage& P) { return P.Window == Window.get(); });
        Queue->Posted.erase_if([&](const TPostedMessage& P) { return P.Window == Window.get(); });
        Queue->Behind.erase_if([&](const TPostedMessage& P) { return P.Window == Window.get(); });
        if (Queue->Fetched == Window.get())
            Queue->Fetched = nullptr;
    }
}

// Local wall time in Unix milliseconds, shifted by UnixDateDelta days into the date-time count: a
// Local of 0 becomes UnixDateDelta * MSecsPerDay milliseconds.
TDateTime TimeSourceNow()
{
    const auto Wall = TimeSource().WallTime();
    return MillisecondsToDateTime(Wall.Local + static_cast<Int64>(UnixDateDelta) * MSecsPerDay);
}

void FillSystemTime(Int64 UnixMs, SYSTEMTIME* Time)
{
    if (!Time)
        return;
    *Time = SYSTEMTIME {};
    DateTimeToSystemTime(MillisecondsToDateTime(UnixMs + static_cast<Int64>(UnixDateDelta) * MSecsPerDay), *Time);
}

void WakeMain()
{
    WakeQueue(MainThreadID);
}

// Clock changes wake every queue, Now reads the time source and WakeMainThread wakes the main
// queue; CurrentQueue() creates the initializing thread's queue now. DoneWinApi undoes the hooks
// in reverse order.
void InitWinApi()
{
    TTimeSource::OnClockChanged = &WakeAllQueues;
    SetNowFunction(&TimeSourceNow);
    WakeMainThread = &WakeMain;
    CurrentQueue();
}

void DoneWinApi()
{
    WakeMainThread = nullptr;
    SetNowFunction(nullptr);
    TTimeSource::OnClockChanged = nullptr;
}

}

X_UNIT(WinApi, "WinApi", {}, &InitWinApi, &DoneWinApi)

namespace WinDetail {

thread_local constinit const TQueueRef* CurrentQueueOfThread = nullptr;

// The first call on a thread creates the queue, records the wall-clock change count so earlier
// changes are not seen as new, and registers it by thread id; later calls answer the same queue.
const TQueueRef& MakeCurrentQueue()
{
    thread_local TQueueHolder Holder;
    if (!Holder.Queue) {
        auto Queue = std::make_shared<TThreadQueue>();
        Queue->ThreadId = GetCurrentThreadId();
        Queue->TimeChangesSeen = TimeSource().WallClockChanges();
        std::lock_guard Guard(Registry().Lock);
        Registry().Queues[Queue->ThreadId] = Queue;
        Holder.Queue = std::move(Queue);
    }
    CurrentQueueOfThread = &Holder.Queue;
    return Holder.Queue;
}

TQueueRef FindQueue(TThreadID ThreadId)
{
    std::lock_guard Guard(Registry().Lock);
    auto It = Registry().Queues.find(ThreadId);
    return It == Registry().Queues.end() ? nullptr : It->second;
}

TWindowRef FindWindow(HWND Wnd)
{
    if (!Wnd)
        return nullptr;
    // The windows this thread looked up last: handles are never reused, so
    // while such a window lives its handle still names it, without the
    // registry's lock. A few of them, since a child and its parents are
    // looked up in turns (hit tests, screen origins).
    struct TRecent {
        HWND Handle = nullptr;
        std::weak_ptr<TWindowObject> Window;
    };
    thread_local std::array<TRecent, 4> Recent;
    thread_local size_t Next = 0;
    // A cached entry whose window is dead or expired ends the fast path; the registry decides.
    for (const TRecent& R : Recent)
        if (R.Handle == Wnd) {
            if (TWindowRef Window = R.Window.lock(); Window && Window->Alive)
                return Window;
            break;
        }
    std::lock_guard Guard(Registry().Lock);
    auto It = Registry().Windows.find(HandleValue(Wnd));
    // A handle not in the registry answers null and leaves the cache unchanged.
    if (It == Registry().Windows.end())
        return nullptr;
    // A slot already naming this handle is reused rather than a rotating one, so one handle never
    // takes two slots.
    TRecent* Slot = std::find_if(Recent.begin(), Recent.end(), [&](const TRecent& R) { return R.Handle == Wnd; });
    if (Slot == Recent.end()) {
        Slot = &Recent[Next];
        Next = (Next + 1) % Recent.size();
    }
    Slot->Handle = Wnd;
    Slot->Window = It->second;
    return It->second;
}

std::vector<TWindowRef> TopLevelWindows(TThreadID ThreadId)
{
    std::vector<TWindowRef> Result;
    std::lock_guard Guard(Registry().Lock);
    for (auto& [Handle, Window] : Registry().Windows)
        if (Window->ThreadId == ThreadId && !Window->Parent)
            Result.push_back(Window);
    return Result;
}

// The queues are copied under the registry lock and woken afterwards, each with only its own lock
// held.
void WakeAllQueues()
{
    std::vector<TQueueRef> Queues;
    {
        std::lock_guard Guard(Registry().Lock);
        for (auto& [Id, Queue] : Registry().Queues)
            Queues.push_back(Queue);
    }
    for (auto& Queue : Queues) {
        // Taking the lock orders the wake after a waiter's last look at the clock.
        std::lock_guard Guard(Queue->Lock);
        WinDetail::Wake(*Queue);
    }
}

void WakeQueue(TThreadID ThreadId)
{
    if (auto Queue = FindQueue(ThreadId)) {
        std::lock_guard Guard(Queue->Lock);
        WinDetail::Wake(*Queue);
    }
}

LRESULT CallWindow(const TWindowRef& Window, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // The caller's reference keeps a function alive while it runs.
    if (Window->Function && Window->Proc.load() == &FunctionWindowProc)
        return Window->Function(Window->Handle, Msg, WParam, LParam);
    return CallWindowProc(Window->Proc, Window->Handle, Msg, WParam, LParam);
}

LRESULT CallOwnWindow(TWindowObject& Window, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Instead of a reference for every call (two atomic steps), a note on
    // the stack that a destroying window fills in (RemoveWindow).
    struct TCall : TOwnCall {
        explicit TCall(TWindowObject& W)
            : TOwnCall { &W, nullptr, OwnCalls }
        {
            OwnCalls = this;
        }
        ~TCall() { OwnCalls = Outer; }
    } Call(Window);
    if (Window.Function && Window.Proc.load() == &FunctionWindowProc)
        return Window.Function(Window.Handle, Msg, WParam, LParam);
    return CallWindowProc(Window.Proc, Window.Handle, Msg, WParam, LParam);
}

thread_local constinit std::array<TOwnRecent, 4> OwnRecent;
thread_local constinit TOwnCall* OwnCalls = nullptr;

// Only a live window of this thread is answered, and it is remembered in OwnRecent; the raw
// pointer rests on the registry's own reference.
TWindowObject* PeekOwnWindowFromRegistry(HWND Wnd)
{
    const TWindowRef Window = FindWindow(Wnd);
    if (!Window || !Window->Alive || Window->ThreadId != GetCurrentThreadId())
        return nullptr;
    RememberOwnWindow(*Window);
    return Window.get();
}

// Any window found is held in FHeld, also another thread's; only live windows of this thread are
// remembered.
void TWindowLookup::FromRegistry(HWND Wnd)
{
    FHeld = FindWindow(Wnd);
    FWindow = FHeld.get();
    if (FWindow && FWindow->Alive && FWindow->ThreadId == GetCurrentThreadId())
        RememberOwnWindow(*FWindow);
}

// Wakes condition-variable waiters and, when the queue has a wake descriptor, adds 1 to its 8-byte
// counter.
void Wake(TThreadQueue& Queue)
{
    Queue.Wake.notify_all();
    if (const int Fd = Queue.WakeFd.load(); Fd >= 0) {
        const std::uint64_t One = 1;
        // A full counter already wakes the reader; nothing else can fail here.
        [[maybe_unused]] auto Written = ::write(Fd, &One, sizeof One);
    }
}

TWindowRef OwnWindow(HWND Wnd)
{
    TWindowRef Window = FindWindow(Wnd);
    if (Window && Window->ThreadId != GetCurrentThreadId())
        Window.reset();
    return Window;
}

TWindowRef ParentOf(const TWindowObject& Window)
{
    return Window.Parent ? FindWindow(Window.Parent) : nullptr;
}

// Climbs Parent links only, not owners; a parent that is no longer found ends the climb at the
// highest window found. Null answers null.
TWindowRef TopLevelOf(const TWindowRef& Window)
{
    TWindowRef Top = Window;
    while (Top && Top->Parent) {
        TWindowRef Up = FindWindow(Top->Parent);
        if (!Up)
            break;
        Top = std::move(Up);
    }
    return Top;
}

bool ReallyVisible(const TWindowObject& Window)
{
    if (!Window.Visible() || !Window.Alive)
        return false;
    // Each ancestor held (another thread's) while it is read.
    for (TWindowLookup Up(Window.Parent); Up; Up = TWindowLookup(Up->Parent))
        if (!Up->Visible())
            return false;
    return true;
}

std::vector<TWindowRef> TopLevelZOrder()
{
    std::lock_guard Guard(Registry().Lock);
    return Registry().ZOrder;
}

// The scan resumes at Index, so the caller can step past a hit and call again. Another thread's
// window is held in Held because the caller reads it after the lock is dropped; for this thread's
// windows no reference is taken.
TWindowObject* TopLevelAt(size_t& Index, POINT Point, TWindowRef& Held)
{
    const TThreadID Own = GetCurrentThreadId();
    std::lock_guard Guard(Registry().Lock);
    const auto& Z = Registry().ZOrder;
    for (; Index < Z.size(); ++Index) {
        TWindowObject& W = *Z[Index];
        if (W.Alive && W.Visible() && !W.Iconic() && PtInRect(&W.Rect, Point)) {
            if (W.ThreadId != Own)
                Held = Z[Index];
            return &W;
        }
    }
    return nullptr;
}

TKeepRemovedWindows::TKeepRemovedWindows()
{
    ++RemovedKept.Depth;
}

TKeepRemovedWindows::~TKeepRemovedWindows()
{
    if (--RemovedKept.Depth == 0 && !RemovedKept.Windows.empty()) {
        // Let go outside the list: a record freed may free others.
        std::vector<TWindowRef> Gone;
        Gone.swap(RemovedKept.Windows);
    }
}

// Example: Z = [A, W, B owned by W, C owned by B], top first. Moved becomes [W], then B, then C
// over two passes; all three are erased and put back in front reversed, giving [C, B, W, A].
void BringTopLevelToFront(const TWindowRef& Window)
{
    std::lock_guard Guard(Registry().Lock);
    auto& Z = Registry().ZOrder;
    // The window, then every window it owns (directly or not) above it, in
    // their present order.
    std::vector<TWindowRef> Moved;
    std::vector<HWND> Owners { Window->Handle };
    for (auto It = Z.rbegin(); It != Z.rend(); ++It)
        if (*It == Window)
            Moved.push_back(*It);
    // Passes repeat until one adds nothing, so windows owned indirectly, at any depth, are
    // gathered.
    for (bool Grew = true; Grew;) {
        Grew = false;
        for (auto It = Z.rbegin(); It != Z.rend(); ++It)
            if ((*It)->Owner && std::find(Owners.begin(), Owners.end(), (*It)->Owner) != Owners.end() &&
                std::find(Moved.begin(), Moved.end(), *It) == Moved.end()) {
                Moved.push_back(*It);
                Owners.push_back((*It)->Handle);
                Grew = true;
            }
    }
    std::erase_if(Z, [&](const TWindowRef& W) { return std::find(Moved.begin(), Moved.end(), W) != Moved.end(); });
    // Moved holds bottom first.
    Z.insert(Z.begin(), Moved.rbegin(), Moved.rend());
    KeepLayers(Z);
}

// When Above is not found (null, or not a top-level window) the window goes to the front;
// KeepLayers may still move it.
void PlaceTopLevelBelow(const TWindowRef& Window, HWND Above)
{
    std::lock_guard Guard(Registry().Lock);
    auto& Z = Registry().ZOrder;
    if (Window->Handle == Above)
        return;
    std::erase(Z, Window);
    auto It = std::find_if(Z.begin(), Z.end(), [Above](const TWindowRef& W) { return W->Handle == Above; });
    Z.insert(It == Z.end() ? Z.begin() : It + 1, Window);
    KeepLayers(Z);
}

void SendTopLevelToBack(const TWindowRef& Window)
{
    std::lock_guard Guard(Registry().Lock);
    auto& Z = Registry().ZOrder;
    std::erase(Z, Window);
    Z.push_back(Window);
    KeepLayers(Z);
}

// Matches by handle, so no reference to the window is needed.
void DropFromZOrder(HWND Wnd)
{
    std::lock_guard Guard(Registry().Lock);
    std::erase_if(Registry().ZOrder, [Wnd](const TWindowRef& W) { return W->Handle == Wnd; });
}

}

ATOM RegisterClass(const WNDCLASS& Class)
{
    // Refuses a null procedure or an empty name; a name already taken (after folding) or used-up
    // atoms answer 0 as well.
    if (!Class.lpfnWndProc || !Class.lpszClassName || !*Class.lpszClassName)
        return 0;
    String Key = FoldName(Class.lpszClassName);
    std::lock_guard Guard(Registry().Lock);
    if (Registry().Classes.count(Key) || Registry().NextAtom == 0xFFFF)
        return 0;
    WNDCLASS Stored = Class;
    Registry().ClassNames[Key] = Class.lpszClassName;
    // Points the stored class at the registry's copy, so the caller's string need not outlive the
    // call.
    Stored.lpszClassName = Registry().ClassNames[Key].c_str();
    Registry().Classes[Key] = Stored;
    return Registry().NextAtom++;
}

// Windows already made keep their own class name copy and procedure.
bool UnregisterClass(StringView ClassName)
{
    String Key = FoldName(ClassName);
    std::lock_guard Guard(Registry().Lock);
    if (!Registry().Classes.erase(Key))
        return false;
    Registry().ClassNames.erase(Key);
    return true;
}

HWND CreateWindowEx(DWORD ExStyle, StringView ClassName, StringView WindowName, DWORD Style, Integer X, Integer Y,
    Integer Width, Integer Height, HWND Parent, void* Param)
{
    TCreateArgs Args;
    {
        std::lock_guard Guard(Registry().Lock);
        auto It = Registry().Classes.find(FoldName(ClassName));
        if (It == Registry().Classes.end())
            return nullptr;
        Args.Proc = It->second.lpfnWndProc;
        Args.ClassStyle = It->second.style;
        Args.ClassCursor = It->second.hCursor;
        Args.ClassName = It->second.lpszClassName;
    }
    Args.ExStyle = ExStyle;
    Args.WindowName = WindowName;
    Args.Style = Style;
    // Negative sizes clamp to 0: X = 10, Width = -5 gives left = right = 10, an empty rectangle,
    // so MakeWindow skips RecalcClient and the first invalidation.
    Args.Rect = { X, Y, X + std::max(Width, 0), Y + std::max(Height, 0) };
    Args.Placed = true;
    Args.Parent = Parent;
    Args.Param = Param;
    return MakeWindow(std::move(Args));
}

HWND CreateWindowEx(DWORD ExStyle, StringView ClassName, StringView WindowName, DWORD Style, HWND Parent, void* Param)
{
    // Places the window at 0, 0 with no size, then marks it unplaced when it is found as this
    // thread's window.
    HWND Wnd = CreateWindowEx(ExStyle, ClassName, WindowName, Style, 0, 0, 0, 0, Parent, Param);
    if (TWindowRef Window = OwnWindow(Wnd))
        Window->Placed = false;
    return Wnd;
}

HWND CreateHiddenWindow(TWindowProc Proc, LONG_PTR UserData)
{
    if (!Proc)
        return nullptr;
    TCreateArgs Args;
    // No parent and no WS_VISIBLE: a top-level window that stays hidden unless shown later.
    Args.ExStyle = WS_EX_TOOLWINDOW;
    Args.Proc = &FunctionWindowProc;
    Args.Function = std::move(Proc);
    Args.UserData = UserData;
    return MakeWindow(std::move(Args));
}

HWND AllocateHWnd(TWndMethod Method)
{
    if (!Method)
        return nullptr;
    return CreateHiddenWindow([Method = std::move(Method)](HWND, UINT Msg, WPARAM WParam, LPARAM LParam) {
        // Result starts at 0; the method sets it to answer the message.
        TMessage Message { Msg, WParam, LParam, 0 };
        Method(Message);
        return Message.Result;
    });
}

void DeallocateHWnd(HWND Wnd)
{
    DestroyWindow(Wnd);
}

bool DestroyWindow(HWND Wnd)
{
    TWindowRef Window = FindWindow(Wnd);
    // Destroying makes a re-entrant call (from WM_DESTROY, or an owned window destroying its
    // owner) answer false.
    if (!Window || Window->ThreadId != GetCurrentThreadId() || Window->Destroying)
        return false;
    Window->Destroying = true;
    try {
        // Windows it owns go first, then its children.
        std::vector<TWindowRef> Owned;
        // Owned windows are gathered under the lock and destroyed after it is released, since
        // DestroyWindow takes the same lock.
        if (Window->EverOwned) {
            std::lock_guard Guard(Registry().Lock);
            for (auto& [Handle, Other] : Registry().Windows)
                if (Other->Owner == Wnd)
                    Owned.push_back(Other);
        }
        for (auto& W : Owned)
            DestroyWindow(W->Handle);
        // A copy, because destroying a child erases it from the parent's Children.
        const std::vector<TWindowRef> Children = Window->Children;
        for (auto& Child : Children)
            DestroyWindow(Child->Handle);
        if (Window->Visible())
            ShowWindow(Wnd, SW_HIDE);
        // The procedure is called straight, and the local reference keeps the record alive while
        // it runs.
        CallWindowProc(Window->Proc, Wnd, WM_DESTROY, 0, 0);
        CallWindowProc(Window->Proc, Wnd, WM_NCDESTROY, 0, 0);
    } catch (...) { // the window goes all the same, then the exception passes on
        RemoveWindow(Window);
        throw;
    }
    RemoveWindow(Window);
    return true;
}

bool IsWindow(HWND Wnd)
{
    return bool(TWindowLookup(Wnd));
}

DWORD GetWindowThreadProcessId(HWND Wnd, DWORD* ProcessId)
{
    TWindowRef Window = FindWindow(Wnd);
    if (!Window)
        return 0;
    if (ProcessId)
        *ProcessId = GetCurrentProcessId();
    return Window->ThreadId;
}

HWND GetParent(HWND Wnd)
{
    const TWindowLookup Window(Wnd);
    return !Window ? nullptr : Window->Parent ? Window->Parent : Window->Owner;
}

LONG_PTR GetWindowLongPtr(HWND Wnd, int Index)
{
    const TWindowLookup Window(Wnd);
    if (!Window)
        return 0;
    switch (Index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(Window->Proc.load());
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(Window->Parent ? Window->Parent : Window->Owner);
    case GWLP_ID: return LONG_PTR(Window->Id.load());
    case GWLP_USERDATA: return Window->UserData;
    case GWL_STYLE: return Window->Style;
    case GWL_EXSTYLE: return Window->ExStyle;
    default: return 0;
    }
}

namespace {

// A top-level window's new owner (the top-level window of Owner, or none);
// answers the old one. A child keeps its parent; a window never owns
// itself or one of its owners.
HWND SetOwner(const TWindowRef& Window, HWND Owner)
{
    // A child answers its parent and changes nothing.
    if (Window->Parent)
        return Window->Parent;
    const HWND Old = Window->Owner;
    TWindowRef New;
    if (Owner && Owner != GetDesktopWindow()) {
        TWindowRef Given = FindWindow(Owner);
        if (!Given)
            return Old;
        New = TopLevelOf(Given);
        // Walks New's owner chain: if the window itself appears, the change would make a cycle and
        // is refused. Example: W owns X; setting X as W's owner finds W on X's chain and answers
        // the old owner.
        for (TWindowRef Up = New; Up; Up = Up->Owner ? FindWindow(Up->Owner) : TWindowRef())
            if (Up == Window)
                return Old;
    }
    // A null owner or the desktop clears the owner.
    if (New)
        New->EverOwned = true;
    Window->Owner = New ? New->Handle : nullptr;
    return Old;
}

}

LONG_PTR SetWindowLongPtr(HWND Wnd, int Index, LONG_PTR Value)
{
    TWindowRef Window = FindWindow(Wnd);
    if (!Window)
        return 0;
    switch (Index) {
    case GWLP_WNDPROC:
        if (!Value)
            return 0;
        // Swapped atomically; the old procedure is answered so it can be chained with
        // CallWindowProc.
        return reinterpret_cast<LONG_PTR>(Window->Proc.exchange(reinterpret_cast<WNDPROC>(Value)));
    case GWLP_ID: return LONG_PTR(Window->Id.exchange(UINT_PTR(Value)));
    case GWLP_USERDATA: return Window->UserData.exchange(Value);
    case GWL_STYLE: return Window->Style.exchange(Value);
    case GWL_EXSTYLE: {
        const LONG_PTR Old = Window->ExStyle.exchange(Value);
        // The presenter hears of a changed extended style only for a top-level window of this
        // thread that has a surface.
        if (Old != Value && !Window->Parent && Window->HasSurface && Window->ThreadId == GetCurrentThreadId())
            Presenter().SetExStyle(Wnd, DWORD(Value));
        return Old;
    }
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(SetOwner(Window, reinterpret_cast<HWND>(Value)));
    default: return 0;
    }
}

HWND GetDesktopWindow()
{
    // Never a window's handle: those are multiples of four.
    return reinterpret_cast<HWND>(std::uintptr_t(2));
}

LRESULT CallWindowProc(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // A null procedure answers 0.
    return Proc ? Proc(Wnd, Msg, WParam, LParam) : 0;
}

UINT RegisterWindowMessage(StringView Name)
{
    if (Name.empty())
        return 0;
    String Key = FoldName(Name);
    std::lock_guard Guard(Registry().Lock);
    // The same name (after folding) always answers the same id.
    auto It = Registry().Messages.find(Key);
    if (It != Registry().Messages.end())
        return It->second;
    // Once NextMessage passes 0xFFFF no new name is registered.
    if (Registry().NextMessage > 0xFFFF)
        return 0;
    UINT Id = Registry().NextMessage++;
    Registry().Messages.emplace(std::move(Key), Id);
    return Id;
}

UINT FindWindowMessage(StringView Name)
{
    std::lock_guard Guard(Registry().Lock);
    // An empty name is never registered, so it answers 0.
    auto It = Registry().Messages.find(FoldName(Name));
    return It == Registry().Messages.end() ? 0 : It->second;
}

DWORD GetTickCount()
{
    // Truncated to 32 bits, the count wraps after 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(TimeSource().TickCount());
}

UInt64 GetTickCount64()
{
    return TimeSource().TickCount();
}

void GetSystemTime(SYSTEMTIME* Time)
{
    FillSystemTime(TimeSource().WallTime().Utc, Time);
}

void GetLocalTime(SYSTEMTIME* Time)
{
    FillSystemTime(TimeSource().WallTime().Local, Time);
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

void Sleep(DWORD Milliseconds)
{
    TimeSource().Sleep(Milliseconds);
}

bool SetWindowText(HWND Wnd, StringView Text)
{
    TWindowRef Window = FindWindow(Wnd);
    if (!Window)
        return false;
    {
        std::lock_guard Guard(Registry().Lock);
        Window->Text = String(Text);
    }
    // The presenter gets the title only on the owner thread and only when the window has a
    // surface.
    if (Window->ThreadId == GetCurrentThreadId() && Window->HasSurface)
        Presenter().SetTitle(Wnd, String(Text));
    return true;
}

String GetWindowText(HWND Wnd)
{
    TWindowRef Window = FindWindow(Wnd);
    if (!Window)
        return {};
    std::lock_guard Guard(Registry().Lock);
    return Window->Text;
}

String GetClassName(HWND Wnd)
{
    TWindowRef Window = FindWindow(Wnd);
    // ClassName is written only in MakeWindow here, so it is read without the lock.
    return Window ? Window->ClassName : String();
}

std::vector<HWND> EnumWindows()
{
    std::vector<HWND> Result;
    std::lock_guard Guard(Registry().Lock);
    // The map is ordered by handle number and handles only grow, so the result is oldest first.
    for (auto& [Handle, Window] : Registry().Windows)
        if (!Window->Parent && Window->Alive)
            Result.push_back(Window->Handle);
    return Result;
}
