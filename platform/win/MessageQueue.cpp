#include "platform/win/MessageQueue.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Painting.h"
#include "platform/win/Presenter.h"
#include "platform/win/WatchedDescriptors.h"
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

using namespace WinDetail;

namespace {

const HWND ThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

bool OnMainThread()
{
    return GetCurrentThreadId() == MainThreadID;
}

void Complete(const std::shared_ptr<TSentMessage>& Sent, LRESULT Result)
{
    {
        std::lock_guard Guard(Sent->Sender->Lock);
        Sent->Result = Result;
        Sent->Done = true;
    }
    WinDetail::Wake(*Sent->Sender);
}

// Handles one message sent from another thread; Lock is held on entry and on
// return, and released while the procedure runs.
void HandleSent(TThreadQueue& Queue, std::unique_lock<std::mutex>& Lock)
{
    auto Sent = Queue.Sent.front();
    Queue.Sent.pop_front();
    Lock.unlock();
    LRESULT Result = 0;
    try {
        if (Sent->Window->Alive)
            Result = CallWindowProc(Sent->Window->Proc, Sent->Msg.hwnd, Sent->Msg.message, Sent->Msg.wParam,
                Sent->Msg.lParam);
    } catch (...) { // answer the sender, then pass the failure on
        // The sender gets 0; the failure belongs to this thread's loop.
        Complete(Sent, 0);
        Lock.lock();
        throw;
    }
    Complete(Sent, Result);
    Lock.lock();
}

// Windows hears of a set clock through WM_TIMECHANGE, sent to the thread's
// top-level windows at its next pump.
void CheckTimeChange(TThreadQueue& Queue)
{
    const UInt64 Changes = TimeSource().WallClockChanges();
    if (Changes == Queue.TimeChangesSeen)
        return;
    Queue.TimeChangesSeen = Changes;
    for (auto& Window : TopLevelWindows(Queue.ThreadId))
        if (Window->Alive)
            CallWindowProc(Window->Proc, Window->Handle, WM_TIMECHANGE, 0, 0);
}

// The main thread's wait when the presenter has a descriptor or others are
// watched: poll() on them and on the queue's event descriptor, which every
// waker writes to.
void WaitWithPresenter(TThreadQueue& Queue, std::unique_lock<std::mutex>& Lock, int Fd, std::optional<UInt64> Due)
{
    int WakeFd = Queue.WakeFd.load();
    if (WakeFd < 0) {
        WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (WakeFd < 0) {
            TimeSource().Wait(Queue.Wake, Lock, Due);
            return;
        }
        Queue.WakeFd = WakeFd;
    }
    // A manual clock only moves when advanced, which wakes the queue; the
    // real one is waited for at most a second at a time.
    int Timeout = 1000;
    if (Due) {
        const UInt64 Now = TimeSource().TickCount();
        Timeout = *Due <= Now ? 0 : int(std::min<UInt64>(*Due - Now, 1000));
    }
    Lock.unlock();
    std::vector<pollfd> Fds { { Fd, POLLIN, 0 }, { WakeFd, POLLIN, 0 } };
    AddWatchedDescriptors(Fds);
    ::poll(Fds.data(), Fds.size(), Timeout);
    std::uint64_t Count;
    while (::read(WakeFd, &Count, sizeof Count) > 0) { }
    Lock.lock();
}

enum class TFetch { Message, Quit, Nothing, BadWindow };

// Where the screen put a window (a window manager's placement of a
// decorated window, above all) is no user input: the window tree takes it
// before posted messages run, so their handlers (a modal loop's first
// steps among them) see the window where it is. It overtakes only moves
// and repaints: a press, key or activation still waiting is routed with
// the places it was made in. True when one was taken.
bool TakeScreenPlacement(TThreadQueue& Queue, std::unique_lock<std::mutex>& Lock)
{
    if (Queue.RoutedInput)
        return false;
    for (auto It = Queue.Input.begin(); It != Queue.Input.end(); ++It) {
        switch (It->Kind) {
        case TInputEvent::MouseMove:
        case TInputEvent::PointerLeft:
        case TInputEvent::Exposed: continue;
        case TInputEvent::Placed:
        case TInputEvent::Minimized:
        case TInputEvent::Maximized:
        case TInputEvent::FrameChanged: {
            const TInputEvent Event = *It;
            Queue.Input.erase(It);
            Lock.unlock();
            MSG Routed;
            RouteInput(Event, Routed); // makes no message of these
            Lock.lock();
            return true;
        }
        default: return false;
        }
    }
    return false;
}

TFetch Fetch(MSG* Msg, HWND Wnd, UINT Min, UINT Max, UINT Flags, bool Wait)
{
    const TQueueRef& Queue = CurrentQueue();
    if (Wnd && Wnd != ThreadMessagesOnly) {
        TWindowRef Window = FindWindow(Wnd);
        if (!Window || Window->ThreadId != Queue->ThreadId)
            return TFetch::BadWindow;
    }
    const bool Remove = (Flags & PM_REMOVE) != 0;
    const bool Main = Queue->ThreadId == MainThreadID;
    bool TimeChecked = false;
    for (;;) {
        // Methods that workers handed to the main thread run here. A waiting
        // GetMessage then returns WM_NULL, so that a loop waiting for what
        // such a method changes gets to look again instead of sleeping on.
        if (Main && SynchronizePending() && CheckSynchronize())
            Queue->SynchronizedUnseen = true;
        if (Wait && std::exchange(Queue->SynchronizedUnseen, false)) {
            *Msg = MSG {};
            Msg->message = WM_NULL;
            Msg->time = static_cast<DWORD>(TimeSource().TickCount());
            return TFetch::Message;
        }
        if (!TimeChecked && --Queue->TimeCheckCountdown <= 0) {
            Queue->TimeCheckCountdown = 32;
            TimeChecked = true;
            CheckTimeChange(*Queue);
        }
        // What the screen sent becomes input records before anything is looked at.
        if (Main) {
            Presenter().Dispatch();
            if (HasWatchedDescriptors())
                DispatchWatchedDescriptors();
        }
        // Nothing sent, posted by others or put in as input: the first of the
        // thread's own posts goes without the lock (the rest as below).
        if (!Queue->Shared.load(std::memory_order_acquire) && Queue->Input.empty() && !Queue->Own.empty()) {
            const auto It = Queue->Own.begin();
            if (It->Window->Alive && MatchesFilter(It->Msg.hwnd, It->Msg.message, Wnd, Min, Max)) {
                *Msg = It->Msg;
                Queue->Fetched = It->Window;
                if (Remove)
                    Queue->Own.erase(It);
                return TFetch::Message;
            }
        }
        // Nothing at all waits before the paints (nothing sent, posted or
        // put in as input, no quit asked for): the next paint, or else the
        // pictures' flush, is the thread's own, found without the lock, as
        // below. A scroll that repaints at every step asks this twice a step.
        if (!Queue->Shared.load(std::memory_order_acquire) && Queue->Own.empty() && Queue->Input.empty() &&
            !Queue->RoutedInput && !Queue->QuitPosted) {
            if (!TimeChecked) {
                TimeChecked = true;
                if (TimeSource().WallClockChanges() != Queue->TimeChangesSeen) {
                    CheckTimeChange(*Queue);
                    continue;
                }
            }
            if (HWND PaintWnd = NextPaintWindow(*Queue, Wnd, Min, Max)) {
                *Msg = MSG {};
                Msg->hwnd = PaintWnd;
                Msg->message = WM_PAINT;
                Msg->time = static_cast<DWORD>(TimeSource().CoarseTickCount());
                return TFetch::Message;
            }
            if (!Queue->NeedCompose.empty()) {
                FlushWindowPictures();
                continue;
            }
        }
        std::unique_lock Lock(Queue->Lock);
        while (!Queue->Sent.empty())
            HandleSent(*Queue, Lock);
        Queue->Shared.store(!Queue->Posted.empty(), std::memory_order_relaxed);
        if (TakeScreenPlacement(*Queue, Lock))
            continue;

        for (TPostedQueue* List : { &Queue->Own, &Queue->Posted })
            for (auto It = List->begin(); It != List->end();) {
                if (It->Window && !It->Window->Alive) {
                    It = List->erase(It);
                    continue;
                }
                if (MatchesFilter(It->Msg.hwnd, It->Msg.message, Wnd, Min, Max)) {
                    *Msg = It->Msg;
                    Queue->Fetched = It->Window;
                    if (Remove) {
                        List->erase(It);
                        Queue->Shared.store(!Queue->Posted.empty(), std::memory_order_relaxed);
                    }
                    return TFetch::Message;
                }
                ++It;
            }
        // Input after the posted messages: one raw record at a time is routed
        // when the message made of the one before has been taken.
        if (!Queue->RoutedInput && !Queue->Input.empty()) {
            const TInputEvent Event = Queue->Input.front();
            Queue->Input.pop_front();
            Lock.unlock();
            MSG Routed;
            const bool Made = RouteInput(Event, Routed);
            Lock.lock();
            if (Made)
                Queue->RoutedInput = Routed;
            continue;
        }
        if (Queue->RoutedInput && MatchesFilter(Queue->RoutedInput->hwnd, Queue->RoutedInput->message, Wnd, Min, Max)) {
            *Msg = *Queue->RoutedInput;
            if (Remove)
                Queue->RoutedInput.reset();
            return TFetch::Message;
        }
        if (Queue->QuitPosted) {
            *Msg = MSG {};
            Msg->message = WM_QUIT;
            Msg->wParam = static_cast<WPARAM>(Queue->QuitCode);
            Msg->time = static_cast<DWORD>(TimeSource().TickCount());
            if (Remove)
                Queue->QuitPosted = false;
            return TFetch::Quit;
        }
        // A fetch with no posted message or input to hand out looks at the
        // clock before it paints or fires timers; only a change, which
        // windows hear of, lets the lock go and looks again.
        if (!TimeChecked) {
            TimeChecked = true;
            if (TimeSource().WallClockChanges() != Queue->TimeChangesSeen) {
                Lock.unlock();
                CheckTimeChange(*Queue);
                continue;
            }
        }
        // WM_PAINT is made, never posted: it comes while a window's update
        // region is not empty. Once nothing is left to paint, the pictures
        // are composed and shown.
        if (HWND PaintWnd = NextPaintWindow(*Queue, Wnd, Min, Max)) {
            *Msg = MSG {};
            Msg->hwnd = PaintWnd;
            Msg->message = WM_PAINT;
            Msg->time = static_cast<DWORD>(TimeSource().CoarseTickCount());
            return TFetch::Message;
        }
        if (!Queue->NeedCompose.empty()) {
            Lock.unlock();
            FlushWindowPictures();
            continue;
        }
        // The clock is read only for a thread that has timers.
        const UInt64 Now = Queue->Timers.empty() ? 0 : TimeSource().TickCount();
        if (TTimerEntry* Timer = Queue->Timers.empty() ? nullptr : DueTimer(*Queue, Now, Wnd, Min, Max)) {
            *Msg = MSG {};
            Msg->hwnd = Timer->Wnd;
            Msg->message = WM_TIMER;
            Msg->wParam = Timer->Id;
            Msg->lParam = reinterpret_cast<LPARAM>(Timer->Proc);
            Msg->time = static_cast<DWORD>(Now);
            if (Remove)
                Timer->Due = Now + Timer->Elapse;
            return TFetch::Message;
        }
        for (auto It = Queue->Behind.begin(); It != Queue->Behind.end();) {
            if (It->Window && !It->Window->Alive) {
                It = Queue->Behind.erase(It);
                continue;
            }
            if (MatchesFilter(It->Msg.hwnd, It->Msg.message, Wnd, Min, Max)) {
                *Msg = It->Msg;
                Queue->Fetched = It->Window;
                if (Remove)
                    Queue->Behind.erase(It);
                return TFetch::Message;
            }
            ++It;
        }
        if (!Wait)
            return TFetch::Nothing;
        if (Main && SynchronizePending())
            continue;
        if (TimeSource().WallClockChanges() != Queue->TimeChangesSeen)
            continue;
        const int PresenterFd = Main ? Presenter().FileDescriptor() : -1;
        Queue->FetchWaiting = true;
        if (PresenterFd >= 0 || (Main && HasWatchedDescriptors()))
            WaitWithPresenter(*Queue, Lock, PresenterFd, NextTimerDue(*Queue, Wnd, Min, Max));
        else
            TimeSource().Wait(Queue->Wake, Lock, NextTimerDue(*Queue, Wnd, Min, Max));
        Queue->FetchWaiting = false;
    }
}

}

namespace WinDetail {

bool MatchesFilter(HWND MsgWnd, UINT Message, HWND Wnd, UINT Min, UINT Max)
{
    if (Wnd == ThreadMessagesOnly ? MsgWnd != nullptr : Wnd && MsgWnd != Wnd)
        return false;
    return (Min == 0 && Max == 0) || (Message >= Min && Message <= Max);
}

}

namespace {

MSG PostedMsg(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    return MSG { Wnd, Msg, WParam, LParam, static_cast<DWORD>(TimeSource().CoarseTickCount()), {} };
}

// Only to a live window (null: a thread message): a window that goes
// takes its messages out under this lock once it is dead.
bool PostTo(TThreadQueue& Queue, const MSG& Msg, TWindowObject* Window)
{
    bool Wake;
    {
        std::lock_guard Guard(Queue.Lock);
        if (!Queue.Alive || (Window && !Window->Alive))
            return false;
        Queue.Posted.push_back(TPostedMessage { Msg, Window });
        Queue.Shared.store(true, std::memory_order_release);
        Wake = std::exchange(Queue.FetchWaiting, false);
    }
    if (Wake)
        WinDetail::Wake(Queue);
    return true;
}

}

bool PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (!Wnd)
        return PostThreadMessage(GetCurrentThreadId(), Msg, WParam, LParam);
    // A window of this thread's queue is posted to without a hold on either
    // (the same queue, compared without touching its counts).
    if (TWindowObject* Own = PeekOwnWindow(Wnd)) {
        const TQueueRef& Queue = CurrentQueue();
        if (InQueue(*Own, Queue)) {
            // Nothing of other threads waits: this post comes after all
            // that is waiting, in the owner's own list (no lock, no wake:
            // the owner is this thread, running). Alive and the queue's end
            // change only on this thread.
            if (!Queue->Shared.load(std::memory_order_acquire)) {
                if (!Queue->Alive || !Own->Alive)
                    return false;
                Queue->Own.push_back(TPostedMessage { PostedMsg(Wnd, Msg, WParam, LParam), Own });
                return true;
            }
            return PostTo(*Queue, PostedMsg(Wnd, Msg, WParam, LParam), Own);
        }
    }
    TWindowRef Window = FindWindow(Wnd);
    if (!Window)
        return false;
    TQueueRef Queue = Window->Queue.lock();
    return Queue && PostTo(*Queue, PostedMsg(Wnd, Msg, WParam, LParam), Window.get());
}

TWindowPoster::TWindowPoster(HWND Wnd)
    : FHandle(Wnd)
    , FWindow(FindWindow(Wnd))
{ }

bool TWindowPoster::Post(UINT Msg, WPARAM WParam, LPARAM LParam) const
{
    if (!FWindow || !FWindow->Alive)
        return false;
    TQueueRef Queue = FWindow->Queue.lock();
    return Queue && PostTo(*Queue, PostedMsg(FHandle, Msg, WParam, LParam), FWindow.get());
}

bool PostMessageBehindInput(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TWindowRef Window = FindWindow(Wnd);
    const TQueueRef& Queue = CurrentQueue();
    if (!Window || Window->Queue.lock() != Queue)
        return false;
    std::lock_guard Guard(Queue->Lock);
    if (!Queue->Alive || !Window->Alive)
        return false;
    Queue->Behind.push_back(TPostedMessage { PostedMsg(Wnd, Msg, WParam, LParam), Window.get() });
    return true;
}

Integer RemovePostedMessages(HWND Wnd, UINT Msg)
{
    const TQueueRef& Queue = CurrentQueue();
    const auto Match = [&](const TPostedMessage& P) { return P.Msg.hwnd == Wnd && P.Msg.message == Msg; };
    std::lock_guard Guard(Queue->Lock);
    return Integer(Queue->Own.erase_if(Match) + Queue->Posted.erase_if(Match));
}

bool PostThreadMessage(DWORD ThreadId, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TQueueRef Queue = ThreadId == GetCurrentThreadId() ? CurrentQueue() : FindQueue(ThreadId);
    return Queue && PostTo(*Queue, PostedMsg(nullptr, Msg, WParam, LParam), nullptr);
}

LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // A window of this thread is called straight, without a hold: the call
    // keeps its record should the procedure destroy it.
    if (TWindowObject* Own = PeekOwnWindow(Wnd))
        return CallOwnWindow(*Own, Msg, WParam, LParam);
    TWindowRef Window = FindWindow(Wnd);
    if (!Window)
        return 0;
    if (Window->ThreadId == GetCurrentThreadId())
        return CallWindow(Window, Msg, WParam, LParam);
    TQueueRef Target = Window->Queue.lock();
    if (!Target)
        return 0;
    const TQueueRef& Self = CurrentQueue();
    auto Sent = std::make_shared<TSentMessage>();
    Sent->Msg = MSG { Wnd, Msg, WParam, LParam, static_cast<DWORD>(TimeSource().TickCount()), {} };
    Sent->Window = Window;
    Sent->Sender = Self;
    {
        std::lock_guard Guard(Target->Lock);
        if (!Target->Alive)
            return 0;
        Target->Sent.push_back(Sent);
        Target->Shared.store(true, std::memory_order_release);
    }
    WinDetail::Wake(*Target);
    // Wait, but keep handling what is sent to this thread, so that two
    // threads sending to each other do not dead-lock.
    const bool Main = OnMainThread();
    std::unique_lock Lock(Self->Lock);
    while (!Sent->Done) {
        if (!Self->Sent.empty()) {
            HandleSent(*Self, Lock);
            continue;
        }
        if (Main && SynchronizePending()) {
            Lock.unlock();
            CheckSynchronize();
            Lock.lock();
            continue;
        }
        Self->Wake.wait(Lock);
    }
    return Sent->Result;
}

void PostQuitMessage(int ExitCode)
{
    const TQueueRef& Queue = CurrentQueue();
    {
        std::lock_guard Guard(Queue->Lock);
        Queue->QuitPosted = true;
        Queue->QuitCode = ExitCode;
    }
    WinDetail::Wake(*Queue);
}

bool PeekMessage(MSG* Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax, UINT RemoveMsg)
{
    if (!Msg)
        return false;
    const TFetch Result = Fetch(Msg, Wnd, MsgFilterMin, MsgFilterMax, RemoveMsg, false);
    return Result == TFetch::Message || Result == TFetch::Quit;
}

int GetMessage(MSG* Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax)
{
    if (!Msg)
        return -1;
    switch (Fetch(Msg, Wnd, MsgFilterMin, MsgFilterMax, PM_REMOVE, true)) {
    case TFetch::Message: return 1;
    case TFetch::Quit: return 0;
    default: return -1;
    }
}

void WaitMessage()
{
    MSG Msg;
    Fetch(&Msg, nullptr, 0, 0, PM_NOREMOVE, true);
}

bool TranslateMessage(const MSG* Msg)
{
    if (!Msg || !Msg->lPrivate || (Msg->message != WM_KEYDOWN && Msg->message != WM_SYSKEYDOWN))
        return false;
    const UINT CharMessage = Msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    const char32_t C = char32_t(Msg->lPrivate);
    if (C > 0xFFFF) {
        PostMessage(Msg->hwnd, CharMessage, WPARAM(0xD800 + ((C - 0x10000) >> 10)), Msg->lParam);
        PostMessage(Msg->hwnd, CharMessage, WPARAM(0xDC00 + ((C - 0x10000) & 0x3FF)), Msg->lParam);
    } else {
        PostMessage(Msg->hwnd, CharMessage, WPARAM(C), Msg->lParam);
    }
    return true;
}

LRESULT DispatchMessage(const MSG* Msg)
{
    if (!Msg)
        return 0;
    if (Msg->message == WM_TIMER && Msg->lParam) {
        // Only a live timer's own procedure: a timer killed after its message
        // was taken, or a forged lParam, calls nothing.
        auto Proc = reinterpret_cast<TIMERPROC>(Msg->lParam);
        const TQueueRef& Queue = CurrentQueue();
        {
            std::lock_guard Guard(Queue->Lock);
            if (!TimerAlive(*Queue, Msg->hwnd, Msg->wParam, Proc))
                return 0;
        }
        Proc(Msg->hwnd, WM_TIMER, Msg->wParam, static_cast<DWORD>(TimeSource().TickCount()));
        return 0;
    }
    // The window of the message fetched last is a live one of this thread
    // (a window that goes clears it): called without a hold.
    TWindowObject* Fetched = std::exchange(CurrentQueue()->Fetched, nullptr);
    if (Fetched && Fetched->Handle == Msg->hwnd)
        return Fetched->Alive ? CallOwnWindow(*Fetched, Msg->message, Msg->wParam, Msg->lParam) : 0;
    TWindowObject* Window = PeekOwnWindow(Msg->hwnd);
    return Window ? CallOwnWindow(*Window, Msg->message, Msg->wParam, Msg->lParam) : 0;
}
