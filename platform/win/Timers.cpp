/*
 * Keeps each thread's timers as entries in its queue's Timers list, guarded by the queue's Lock,
 * and turns them into WM_TIMER messages for that thread's loop. DueTimer picks the entry to
 * deliver, NextTimerDue gives the earliest deadline, DropWindowTimers removes a window's entries
 * and TimerAlive checks that an entry still exists; none of these four takes the lock. SetTimer
 * and KillTimer act only on the calling thread's queue. TTimerObject drives one timer, id 1, on a
 * hidden window of its own, and re-arms it whenever Enabled, Interval or OnTimer changes.
 */
#include "platform/win/Timers.h"
#include "platform/win/MessageQueue.h"
#include <algorithm>

using namespace WinDetail;

X_REGISTER_CLASS(TTimerObject)

namespace WinDetail {

// Only entries already due that pass the filter count. The earliest Due wins, and on equal Due the
// lower Seq, the one created first: two timers both due at 5000 with Seq 3 and 7 give Seq 3. Null
// when none is due.
TTimerEntry* DueTimer(TThreadQueue& Queue, UInt64 Now, HWND Wnd, UINT Min, UINT Max)
{
    TTimerEntry* Best = nullptr;
    for (auto& T : Queue.Timers) {
        if (T.Due > Now || !MatchesFilter(T.Wnd, WM_TIMER, Wnd, Min, Max))
            continue;
        if (!Best || T.Due < Best->Due || (T.Due == Best->Due && T.Seq < Best->Seq))
            Best = &T;
    }
    return Best;
}

// Considers due and future entries alike; nothing when no timer matches the filter.
std::optional<UInt64> NextTimerDue(TThreadQueue& Queue, HWND Wnd, UINT Min, UINT Max)
{
    std::optional<UInt64> Result;
    for (auto& T : Queue.Timers)
        if (MatchesFilter(T.Wnd, WM_TIMER, Wnd, Min, Max) && (!Result || T.Due < *Result))
            Result = T.Due;
    return Result;
}

void DropWindowTimers(TThreadQueue& Queue, HWND Wnd)
{
    std::erase_if(Queue.Timers, [Wnd](const TTimerEntry& T) { return T.Wnd == Wnd; });
}

// The procedure is part of the match, so a timer set again with another procedure no longer counts
// as the same one.
bool TimerAlive(TThreadQueue& Queue, HWND Wnd, UINT_PTR Id, TIMERPROC Proc)
{
    return std::any_of(Queue.Timers.begin(), Queue.Timers.end(),
        [&](const TTimerEntry& T) { return T.Wnd == Wnd && T.Id == Id && T.Proc == Proc; });
}

}

UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse, TIMERPROC TimerFunc)
{
    const TQueueRef& Queue = CurrentQueue();
    // A window timer can only be set from the thread that owns the window; otherwise 0 comes back
    // and nothing changes.
    if (Wnd) {
        TWindowRef Window = FindWindow(Wnd);
        if (!Window || Window->ThreadId != Queue->ThreadId)
            return 0;
    }
    Elapse = std::clamp(Elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    // Elapse is clamped first, so an Elapse of 0 falls due USER_TIMER_MINIMUM ms after now.
    const UInt64 Due = TimeSource().TickCount() + Elapse;
    {
        std::lock_guard Guard(Queue->Lock);
        auto& Timers = Queue->Timers;
        auto Existing = std::find_if(Timers.begin(), Timers.end(),
            [&](const TTimerEntry& T) { return T.Wnd == Wnd && T.Id == IDEvent && (Wnd || IDEvent); });
        if (Existing != Timers.end()) {
            Existing->Elapse = Elapse;
            Existing->Proc = TimerFunc;
            Existing->Due = Due;
        } else {
            TTimerEntry Entry;
            Entry.Wnd = Wnd;
            Entry.Id = IDEvent;
            if (!Wnd) {
                // A new thread timer gets an id no other thread timer holds.
                auto Taken = [&](UINT_PTR Id) {
                    return std::any_of(Timers.begin(), Timers.end(),
                        [&](const TTimerEntry& T) { return !T.Wnd && T.Id == Id; });
                };
                // The counter wraps past 0 back to 1; the loop also skips ids still held.
                do {
                    Entry.Id = Queue->NextThreadTimerId++;
                    if (Queue->NextThreadTimerId == 0)
                        Queue->NextThreadTimerId = 1;
                } while (Entry.Id == 0 || Taken(Entry.Id));
            }
            Entry.Elapse = Elapse;
            Entry.Proc = TimerFunc;
            Entry.Due = Due;
            // Seq only grows and breaks ties between equal Due times in DueTimer.
            Entry.Seq = ++Queue->TimerSeq;
            Timers.push_back(Entry);
            IDEvent = Entry.Id;
        }
    }
    // Called after the lock is released, so woken waiters can take it.
    WinDetail::Wake(*Queue);
    // A window timer set with id 0 still answers a non-zero 1; a thread timer answers its assigned
    // id.
    return Wnd ? (IDEvent ? IDEvent : 1) : IDEvent;
}

bool KillTimer(HWND Wnd, UINT_PTR IDEvent)
{
    const TQueueRef& Queue = CurrentQueue();
    std::lock_guard Guard(Queue->Lock);
    // True only if an entry was removed; a thread timer is found by the id SetTimer answered.
    return std::erase_if(Queue->Timers, [&](const TTimerEntry& T) { return T.Wnd == Wnd && T.Id == IDEvent; }) > 0;
}

void TTimerObject::Create()
{
    inherited::Create();
    // The window procedure captures this shared pointer, not this, so it can still read the
    // pointer after the object is gone.
    FSelf = std::make_shared<std::atomic<TTimerObject*>>(this);
    FWindow = CreateHiddenWindow([Self = FSelf](HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) -> LRESULT {
        if (Msg == WM_TIMER) {
            if (TTimerObject* Timer = Self->load())
                Timer->Timer();
            return 0;
        }
        return DefWindowProc(Wnd, Msg, WParam, LParam);
    });
}

TTimerObject::~TTimerObject()
{
    if (FSelf)
        FSelf->store(nullptr);
    if (!FWindow)
        return;
    // Freed on another thread the window cannot be destroyed here; its owner
    // closes it at its next pump.
    if (GetWindowThreadProcessId(FWindow) == GetCurrentThreadId())
        DestroyWindow(FWindow);
    else
        PostMessage(FWindow, WM_CLOSE, 0, 0);
}

void TTimerObject::SetEnabled(bool Value)
{
    // Only a real change re-arms, so setting the same interval does not restart the countdown.
    if (Value != FEnabled) {
        FEnabled = Value;
        UpdateTimer();
    }
}

void TTimerObject::SetInterval(Cardinal Value)
{
    if (Value != FInterval) {
        FInterval = Value;
        UpdateTimer();
    }
}

void TTimerObject::SetOnTimer(TTimerEvent Value)
{
    FOnTimer = std::move(Value);
    // Re-arms every time, which restarts the countdown.
    UpdateTimer();
}

void TTimerObject::Timer()
{
    // A copy: the handler may free this object and with it FOnTimer.
    if (TTimerEvent Handler = FOnTimer)
        Handler(this);
}

void TTimerObject::UpdateTimer()
{
    if (!FWindow)
        return;
    // Killed first so disabling or a zero interval stops it; set again only when all three
    // conditions hold.
    KillTimer(FWindow, 1);
    if (FEnabled && FInterval > 0 && FOnTimer)
        SetTimer(FWindow, 1, FInterval, nullptr);
}
