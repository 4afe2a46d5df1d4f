/*
 * Keeps the process clock and the timer owner alive for the unit's lifetime and turns the passing
 * of time into notifications. InitClock builds the timers object and then the clock. The clock's
 * Init takes a first reading, starts a one-second timer and subscribes to the engine's
 * system-time-changed aspect, so a time change runs Refresh and Tick again. Each Tick compares the
 * minute of the day and the date with the last announced ones and broadcasts on the clock's own
 * observable. Gears subscribe to those aspects through Follow and pass them to their events only
 * while Enabled.
 */
#include "framework/core/XCore.Clock.h"
#include "platform/rtl/Units.h"
#include "framework/core/XCore.App.h"
#include <cmath>

X_REGISTER_CLASS(TXQVClock)
X_REGISTER_CLASS(TXClockGear)
X_REGISTER_CLASS(TXElapsedDaysGear)
X_REGISTER_CLASS(TXQVTimers)

namespace {
TXQVClock* GClock = nullptr;
TXQVTimers* GTimers = nullptr;

void InitClock()
{
    GTimers = New<TXQVTimers>();
    GClock = New<TXQVClock>();
}

void DoneClock()
{
    // FreeAndNil leaves GClock null, so a gear destroyed after this point skips unsubscribing
    // instead of reaching a freed clock.
    FreeAndNil(GClock);
    FreeAndNil(GTimers);
}

constexpr Int64 MSecsPerMinute = 60 * 1000;

TDateTime AddMinutes(TDateTime Value, Int64 Minutes)
{
    // Works in whole milliseconds, so minute steps are exact; Minutes = -60 moves Value back
    // 3,600,000 ms.
    return MillisecondsToDateTime(DateTimeToMilliseconds(Value) + Minutes * MSecsPerMinute);
}

// A new notification counted on this thread only (mode 1), no topic and no
// sender, broadcast at once.
template<class TAspect>
void BroadcastNew(IXObservable* Observable, TAspect* Aspect)
{
    auto* N = new TXNotification<TAspect>();
    // Held owns the notification's reference across Broadcast and releases it when the function
    // returns.
    IPtr<IXNotification> Held(Construct(N, Byte(1), String(), static_cast<TObject*>(nullptr), Aspect));
    Observable->Broadcast(Held.Get());
}
}

X_UNIT(XCore_Clock, "XCore.Clock", ({ "XCore.App" }), &InitClock, &DoneClock)

TXQVClock* QVClock()
{
    return GClock;
}

TXQVTimers* QVTimers()
{
    return GTimers;
}

// ---- TXQVClock ----

void TXQVClock::Init()
{
    inherited::Init();
    FObservable.reset(New<TXObservable>(AppEngineHost()));
    // Refresh fills FNow before it is copied into the start and last times, so the first Tick
    // compares against the construction moment rather than against zero.
    Refresh();
    FStartTime = FLastTime = FNow;
    // Minute of the day, 0..1439; 13:05 gives 785. Seeding it means a first tick within the same
    // minute sends only the tick.
    FLastMinOfDay = Word(FLocalTime.wHour * 60 + FLocalTime.wMinute);
    FTimer.reset(New<TTimerObject>());
    FTimer->SetInterval(1000);
    FTimer->SetOnTimer([this](TObject*) { Tick(); });
    FTimer->SetEnabled(true);
    if (TXAppEngine* Engine = GetAppEngine()) {
        // Kept so BeforeDestruction unsubscribes the same handler from the same engine.
        FAppObservable = IPtr<IXObservable>(static_cast<IXObservable*>(Engine));
        FAppObservable->Subscribe(TXSystemTimeChangedAspect::StaticClass(), SystemTimeHandler());
    }
}

void TXQVClock::BeforeDestruction()
{
    // Moving the pointer out empties FAppObservable, so a second call finds nothing to
    // unsubscribe; the timer is released before the inherited teardown.
    if (IPtr<IXObservable> App = std::move(FAppObservable))
        App->UnsubscribeMethod(SystemTimeHandler());
    FTimer.reset();
    inherited::BeforeDestruction();
}

TXNotificationHandler TXQVClock::SystemTimeHandler()
{
    return TXNotificationHandler::Of<&TXQVClock::OnSystemTimeChanged>(this);
}

void TXQVClock::Refresh()
{
    const TTimeSource::TWallTime Wall = TimeSource().WallTime();
    // Bias is UTC minus local time, in minutes: a difference of -7,200,000 ms gives -120, and
    // ReadTime then adds those 120 minutes back.
    FTimeZone.Bias = Integer((Wall.Utc - Wall.Local) / MSecsPerMinute);
    ReadTime();
}

TDateTime TXQVClock::ReadTime()
{
    SYSTEMTIME Utc;
    GetSystemTime(&Utc);
    FUtcNow = SystemTimeToDateTime(Utc);
    // With Bias -120, FNow is UTC plus two hours and FUtcOffset is -120/1440 of a day.
    FNow = AddMinutes(FUtcNow, -FTimeZone.Bias);
    FUtcOffset = FUtcNow - FNow;
    DateTimeToSystemTime(FNow, FLocalTime);
    // Overwritten with DayOfTheWeek so LocalTime follows the ISO numbering that TXLocalTime
    // declares.
    FLocalTime.wDayOfWeek = DayOfTheWeek(FNow);
    return FNow;
}

Integer TXQVClock::GetClockMinute() const
{
    Word H, M, S, Ms;
    // Decodes FStartTime, not the current time, so the answer stays fixed for the clock's life.
    DecodeTime(FStartTime, H, M, S, Ms);
    return M;
}

void TXQVClock::Tick()
{
    ReadTime();
    // The flag alternates on every call; TickNow captures it first, because a nested Tick started
    // by a handler would flip it again.
    FTick = !FTick;
    const bool TickNow = FTick;
    const TDateTime NewTime = FNow;
    const Word M = Word(FLocalTime.wHour * 60 + FLocalTime.wMinute);
    const Word OldMin = FLastMinOfDay;
    const TDateTime OldTime = FLastTime;
    // Truncating a TDateTime keeps only its day number, so NewDay compares calendar days.
    const bool NewDay = std::trunc(NewTime) != std::trunc(OldTime);

    // A day passed at the very same minute is a change too.
    if (M != OldMin || NewDay) {
        // The new minute is stored before anything is told: a handler that
        // pumps messages meets the next tick nested in this one, and that
        // tick must not announce these minutes again.
        FLastMinOfDay = M;
        FLastTime = NewTime;

        IXObservable* Obs = FObservable.get();
        BroadcastNew(Obs, New<TXTimeChangedAspect>());
        if (NewDay) {
            // OldMin 1438 and M 1 send exact minute 1439, then the day notification, then minutes
            // 0 and 1 dated from the new midnight.
            for (Integer I = OldMin + 1; I <= 1439; ++I)
                BroadcastNew(Obs, New<TXTimeExactMinuteAspect>(Word(I), AddMinutes(OldTime, I - OldMin)));
            BroadcastNew(Obs, New<TXTimeDayAspect>());
            const TDateTime Midnight = std::trunc(NewTime);
            for (Integer I = 0; I <= M; ++I)
                BroadcastNew(Obs, New<TXTimeExactMinuteAspect>(Word(I), AddMinutes(Midnight, I)));
        } else if (M > OldMin) {
            // OldMin 600 and M 603 send exact minutes 601, 602 and 603, dated one to three minutes
            // after OldTime. If the clock was set back on the same day, no exact minutes are sent,
            // but the changed and minute notifications still are.
            for (Integer D = 1; D <= M - OldMin; ++D)
                BroadcastNew(Obs, New<TXTimeExactMinuteAspect>(Word(OldMin + D), AddMinutes(OldTime, D)));
        }
        // Only the minute landed on is checked, so a jump from 09:58 to 10:02 sends no hour
        // notification.
        if (M % 60 == 0)
            BroadcastNew(Obs, New<TXTimeHourAspect>());
        BroadcastNew(Obs, New<TXTimeMinuteAspect>());
    }
    // Sent on every call, after any minute notifications, with the value captured before they ran.
    BroadcastNew(FObservable.get(), New<TXTimeTickAspect>(TickNow));
}

void TXQVClock::OnSystemTimeChanged(IXNotification*)
{
    // The time zone is read again first, so a changed bias applies in this same tick.
    Refresh();
    Tick();
}

// ---- TXClockGear ----

void TXClockGear::BeforeDestruction()
{
    if (GClock)
        GClock->Observable()->UnsubscribeComponent(this);
    inherited::BeforeDestruction();
}

void TXClockGear::Follow(TClass Aspect, const TXNotificationHandler& Handler, bool Assigned)
{
    if (!GClock)
        return;
    IXObservable* Obs = GClock->Observable();
    // One subscription per event, however often it is assigned.
    Obs->Unsubscribe(Aspect, Handler);
    if (Assigned)
        Obs->Subscribe(Aspect, Handler);
}

void TXClockGear::SetOnExactMinute(TXDateTimeEvent Value)
{
    FOnExactMinute = std::move(Value);
    Follow(TXTimeExactMinuteAspect::StaticClass(), TXNotificationHandler::Of<&TXClockGear::ExactMinuteNotified>(this),
        bool(FOnExactMinute));
}

void TXClockGear::SetOnMinute(TNotifyEvent Value)
{
    FOnMinute = std::move(Value);
    Follow(TXTimeMinuteAspect::StaticClass(), TXNotificationHandler::Of<&TXClockGear::MinuteNotified>(this),
        bool(FOnMinute));
}

void TXClockGear::SetOnHour(TNotifyEvent Value)
{
    FOnHour = std::move(Value);
    Follow(TXTimeHourAspect::StaticClass(), TXNotificationHandler::Of<&TXClockGear::HourNotified>(this), bool(FOnHour));
}

void TXClockGear::SetOnDay(TNotifyEvent Value)
{
    FOnDay = std::move(Value);
    Follow(TXTimeDayAspect::StaticClass(), TXNotificationHandler::Of<&TXClockGear::DayNotified>(this), bool(FOnDay));
}

void TXClockGear::SetOnChanged(TNotifyEvent Value)
{
    FOnChanged = std::move(Value);
    Follow(TXTimeChangedAspect::StaticClass(), TXNotificationHandler::Of<&TXClockGear::ChangedNotified>(this),
        bool(FOnChanged));
}

void TXClockGear::SetOnTick(TXTickEvent Value)
{
    FOnTick = std::move(Value);
    Follow(TXTimeTickAspect::StaticClass(), TXNotificationHandler::Of<&TXClockGear::TickNotified>(this), bool(FOnTick));
}

void TXClockGear::ExactMinuteNotified(IXNotification* N)
{
    // DynamicCast yields null for any other aspect type, and such notifications are ignored.
    auto* A = DynamicCast<TXTimeExactMinuteAspect>(N->GetAspect());
    if (!Enabled || !A)
        return;
    // Runs from a copy, so a handler that reassigns the event does not destroy the function while
    // it is still running.
    if (TXDateTimeEvent Event = FOnExactMinute)
        Event(this, A->DateTime, A->MinOfDay);
}

void TXClockGear::MinuteNotified(IXNotification*)
{
    if (!Enabled)
        return;
    if (TNotifyEvent Event = FOnMinute)
        Event(this);
}

void TXClockGear::HourNotified(IXNotification*)
{
    if (!Enabled)
        return;
    if (TNotifyEvent Event = FOnHour)
        Event(this);
}

void TXClockGear::DayNotified(IXNotification*)
{
    if (!Enabled)
        return;
    if (TNotifyEvent Event = FOnDay)
        Event(this);
}

void TXClockGear::ChangedNotified(IXNotification*)
{
    if (!Enabled)
        return;
    if (TNotifyEvent Event = FOnChanged)
        Event(this);
}

void TXClockGear::TickNotified(IXNotification* N)
{
    auto* A = DynamicCast<TXTimeTickAspect>(N->GetAspect());
    if (!Enabled || !A)
        return;
    if (TXTickEvent Event = FOnTick)
        Event(this, A->Tick);
}

void TXClockGear::FireAll()
{
    // Setting Enabled lets later notifications through; without a clock, the events below get zero
    // time, minute 0 and a false tick.
    Started = true;
    Enabled = true;
    TDateTime Now = 0;
    Word MinOfDay = 0;
    bool Tick = false;
    if (GClock) {
        Now = GClock->Now();
        // Computed the same way as in Tick, so 00:00 gives 0.
        MinOfDay = Word(GClock->LocalTime().wHour * 60 + GClock->LocalTime().wMinute);
        Tick = GClock->GetTick();
    }
    // A handler may free the gear: each event runs from a copy, and nothing
    // of the gear is touched once it is gone.
    TLifeWatch Watch(FLife);
    if (TNotifyEvent Event = FOnDay)
        Event(this);
    if (Watch.Freed())
        return;
    if (TXDateTimeEvent Event = FOnExactMinute)
        Event(this, Now, MinOfDay);
    if (Watch.Freed())
        return;
    if (TNotifyEvent Event = FOnMinute)
        Event(this);
    if (Watch.Freed())
        return;
    if (TNotifyEvent Event = FOnChanged)
        Event(this);
    if (Watch.Freed())
        return;
    if (TXTickEvent Event = FOnTick)
        Event(this, Tick);
}

// ---- TXElapsedDaysGear ----

void TXElapsedDaysGear::BeforeDestruction()
{
    if (GClock)
        GClock->Observable()->UnsubscribeComponent(this);
    inherited::BeforeDestruction();
}

// ---- TXQVTimers ----

void TXQVTimers::Init()
{
    inherited::Init();
    // Created only here, so Timers() is null until Init runs.
    FTimers.reset(New<TComponentList>(true));
}
