/*
 * Implements workers. A shared empty progress is created when the unit initialises and given to
 * each worker in Init. After construction the worker subscribes to everything its progress
 * notifies and re-posts it on itself, and it unsubscribes before destruction. The name and the
 * error record are read and written under the worker's monitor. Terminate and Cancel set the end
 * state under that monitor, then run DoTerminated and broadcast outside it.
 */
#include "framework/core/XCore.Engine.Worker.h"
#include "platform/rtl/Units.h"

X_REGISTER_CLASS(TXEmptyProgress)
X_REGISTER_CLASS(TXTaskTerminatedAspect)
X_REGISTER_CLASS(TXCustomWorker)

namespace {
TXEmptyProgress* GEmptyProgress = nullptr;

void InitWorker()
{
    GEmptyProgress = New<TXEmptyProgress>();
}

void DoneWorker()
{
    FreeAndNil(GEmptyProgress);
}
}

X_UNIT(XCore_Engine_Worker, "XCore.Engine.Worker", ({ "XCore.Classes", "XCore.Errors" }), &InitWorker, &DoneWorker)

TXEmptyProgress* EmptyProgress()
{
    return GEmptyProgress;
}

void TXCustomWorker::Init()
{
    inherited::Init();
    // A descendant may replace this in its own Init, before AfterConstruction subscribes.
    FProgress = IPtr<IXProgress>(GEmptyProgress);
}

void TXCustomWorker::AfterConstruction()
{
    inherited::AfterConstruction();
    if (FProgress) {
        FProgress->SubscribeAll(ForwardHandler());
        // Remembers which progress got the subscription, so BeforeDestruction unsubscribes from
        // that one even if FProgress changes later.
        FSubscribed = FProgress;
    }
}

void TXCustomWorker::BeforeDestruction()
{
    // The move empties FSubscribed, so a second call unsubscribes nothing.
    if (IPtr<IXProgress> Progress = std::move(FSubscribed))
        Progress->UnsubscribeMethod(ForwardHandler());
    inherited::BeforeDestruction();
}

TXNotificationHandler TXCustomWorker::ForwardHandler()
{
    return TXNotificationHandler::Of<&TXCustomWorker::ProgressNotified>(this);
}

// With a host engine the notification is queued there and reaches the
// worker's observers on the engine's thread; without one it is broadcast
// at once.
void TXCustomWorker::ProgressNotified(IXNotification* Notification)
{
    PostNotification(Notification);
}

String TXCustomWorker::GetName()
{
    TMonitorLock Guard(this);
    return FName;
}

void TXCustomWorker::SetName(const String& Value)
{
    TMonitorLock Guard(this);
    FName = Value;
}

bool TXCustomWorker::GetCancelled()
{
    TMonitorLock Guard(this);
    return FTerminated.load() && FErrorData.Code == xecCancelled;
}

void TXCustomWorker::GetErrorData(TXErrorData& Data)
{
    TMonitorLock Guard(this);
    Data = FErrorData;
}

void TXCustomWorker::Reset()
{
    TMonitorLock Guard(this);
    FTerminated = false;
    FErrorData.Clear();
}

void TXCustomWorker::BroadcastNew(IPtr<IXNotification> Notification)
{
    Broadcast(Notification.Get());
}

void TXCustomWorker::Terminate(const TXErrorData& Data)
{
    String Name;
    TXErrorData Copy;
    {
        // The check and the stores share one lock, so of two concurrent calls only the first goes
        // on. Name and error are copied so the broadcasts run without the monitor.
        TMonitorLock Guard(this);
        // A worker ends once.
        if (FTerminated.load())
            return;
        FErrorData = Data;
        FTerminated = true;
        Name = FName;
        Copy = FErrorData;
    }
    DoTerminated();
    BroadcastNew(NewNotification(New<TXOperationTerminatedAspect>(Name, Copy), this));
    BroadcastNew(NewNotification(New<TXTaskTerminatedAspect>(), this));
}

void TXCustomWorker::Cancel()
{
    {
        TMonitorLock Guard(this);
        // Unlike Terminate, Cancel goes on after an earlier end, replacing its error record, and
        // broadcasts only the task-terminated aspect.
        FErrorData = TXErrorData::Create(xecCancelled, 0, String());
        FTerminated = true;
    }
    DoTerminated();
    BroadcastNew(NewNotification(New<TXTaskTerminatedAspect>(), this));
}
