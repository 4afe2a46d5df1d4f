/*
 * Keeps subscriptions and delivers notifications to them. TXObservable owns one TXObserverDataList
 * and forwards each subscribe, unsubscribe and broadcast call to it. When its host is an engine,
 * Send and Post go through that engine's queue; otherwise they broadcast at once. While any
 * broadcast runs, removed entries are only marked, and the outermost broadcast compacts the list
 * on exit. A removal made outside a handler waits until running calls of the removed entries end.
 * Keepers tie a subscription to an interface reference, and the observable detaches them before it
 * is destroyed.
 */
#include "framework/core/XCore.Engine.Observers.h"
#include <algorithm>
#include <limits>

X_REGISTER_CLASS(TXDeletedObserverAspect)
X_REGISTER_CLASS(TXObserverDataList)
X_REGISTER_CLASS(TXObserverKeeper)
X_REGISTER_CLASS(TXObservable)
X_REGISTER_CLASS(TXContainedObservable)

namespace {

// Needs only operator<; for example Order(3, 5) is -1, Order(5, 3) is 1 and Order(4, 4) is 0.
template<class T>
Integer Order(const T& A, const T& B)
{
    return A < B ? -1 : (B < A ? 1 : 0);
}

// The first field that differs decides, in this order: aspect class address, Reserved, handler
// code, handler data, keeper, topic. Serial is not compared, so entries that differ only in serial
// compare equal.
Integer CompareObserverData(const TXObserverData& L, const TXObserverData& R)
{
    auto Addr = [](const void* P) { return reinterpret_cast<std::uintptr_t>(P); };
    auto Code = [](TXNotificationHandler::TThunk C) { return reinterpret_cast<std::uintptr_t>(C); };
    if (Integer C = Order(Addr(L.AspectClass), Addr(R.AspectClass)))
        return C;
    if (Integer C = Order(L.Reserved, R.Reserved))
        return C;
    if (Integer C = Order(Code(L.Handler.Code), Code(R.Handler.Code)))
        return C;
    if (Integer C = Order(Addr(L.Handler.Data), Addr(R.Handler.Data)))
        return C;
    if (Integer C = Order(Addr(L.Keeper), Addr(R.Keeper)))
        return C;
    return L.Topic.compare(R.Topic) < 0 ? -1 : (L.Topic == R.Topic ? 0 : 1);
}

// Built once on first use and shared by every list created without its own comparer.
const IPtr<IComparer<TXObserverData>>& ObserverDataComparer()
{
    static const IPtr<IComparer<TXObserverData>> Comparer = TComparer<TXObserverData>::Construct(&CompareObserverData);
    return Comparer;
}

// A keeper whose entry goes away by other means than its own release must
// not reach back into the observable later, which may be gone by then.
void ForgetKeeper(IXObserverKeeper* Keeper)
{
    if (auto* K = DynamicCast<TXObserverKeeper>(InterfaceToObject(Keeper)))
        K->Forget();
}

// The list's monitor as a lock a condition variable can give up.
struct TMonitorLockable {
    // Lets FCallEnded.wait give up the list's monitor while it sleeps and take it back before it
    // checks the predicate again.
    const TObject* Obj;
    void lock() { Obj->MonitorEnter(); }
    void unlock() { Obj->MonitorExit(); }
};

// Handlers of any list this thread is running now.
thread_local int HandlerDepth = 0;

// Throws before anything is stored, so no entry ever has a null class or an empty handler.
void CheckSubscription(TClass AspectClass, const TXNotificationHandler& Handler)
{
    if (!AspectClass)
        throw EArgumentException(u"A subscription needs an aspect class");
    if (Handler.IsEmpty())
        throw EArgumentException(u"A subscription needs a handler");
}

}

// ---- TXObserverDataList ----

void TXObserverDataList::Create(TItemComparer AComparer)
{
    // A null comparer selects the shared default.
    inherited::Create(AComparer ? std::move(AComparer) : ObserverDataComparer());
}

bool TXObserverDataList::HasAspectClass(TClass Class)
{
    TMonitorLock Lock(this);
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I).AspectClass == Class)
            return true;
    return false;
}

bool TXObserverDataList::IsNotifying()
{
    TMonitorLock Lock(this);
    return FBusyCount > 0;
}

// Matches on class and handler only, not on topic, so the same handler on the same class under
// another topic counts as present. A marked entry's class has been replaced, so it no longer
// matches its old class.
Integer TXObserverDataList::IndexOf(TClass Class, const TXNotificationHandler& Handler)
{
    TMonitorLock Lock(this);
    for (Integer I = 0; I < Count(); ++I) {
        const TXObserverData& E = Items(I);
        if (E.AspectClass == Class && E.Handler == Handler)
            return I;
    }
    return -1;
}

// A duplicate is ignored and keeps its first topic. IndexOf takes the monitor again on this same
// thread.
void TXObserverDataList::AddObserver(const String& Topic, TClass Class, const TXNotificationHandler& Handler)
{
    TMonitorLock Lock(this);
    if (IndexOf(Class, Handler) < 0)
        Add(TXObserverData { Class, 0, Handler, nullptr, Topic, ++FNextSerial });
}

// When the entry exists, its stored keeper is returned, which is null if AddObserver made it; the
// caller's new keeper is not stored.
IXObserverKeeper* TXObserverDataList::AddKeeperObserver(const String& Topic, TClass Class, IXObserverKeeper* NewKeeper,
    const TXNotificationHandler& Handler)
{
    TMonitorLock Lock(this);
    Integer I = IndexOf(Class, Handler);
    if (I >= 0)
        return Items(I).Keeper;
    Add(TXObserverData { Class, 0, Handler, NewKeeper, Topic, ++FNextSerial });
    return NewKeeper;
}

// Runs under RemoveWhere's monitor. The keeper is cleared before it is forgotten, so no later walk
// meets it. During a broadcast the entry is only marked, so the indices a running Deliver holds
// stay valid. The serial lets the caller wait for this entry's calls.
std::uint64_t TXObserverDataList::RemoveAt(Integer Index)
{
    TXObserverData* E = GetPItem(Index);
    const std::uint64_t Serial = E->Serial;
    if (IXObserverKeeper* K = std::exchange(E->Keeper, nullptr))
        ForgetKeeper(K);
    if (FBusyCount > 0)
        MarkDeleted(Index);
    else
        Delete(Index);
    return Serial;
}

void TXObserverDataList::WaitForCallsOf(const std::vector<std::uint64_t>& Removed)
{
    // Inside a handler there is no waiting: the call may be this thread's
    // own further up, or another thread's handler may be removing ours.
    if (Removed.empty() || HandlerDepth > 0)
        return;
    // True once no call record carries a removed serial; FCallEnded is notified at the end of each
    // call.
    auto Ended = [&] {
        for (const TCall& C : FCalls)
            if (std::find(Removed.begin(), Removed.end(), C.Serial) != Removed.end())
                return false;
        return true;
    };
    TMonitorLockable Monitor { this };
    FCallEnded.wait(Monitor, Ended);
}

template<class F>
void TXObserverDataList::RemoveWhere(F Matches)
{
    TMonitorLock Lock(this);
    std::vector<std::uint64_t> Removed;
    // Walks down so Delete shifts no index not yet visited.
    for (Integer I = Count() - 1; I >= 0; --I)
        if (Matches(Items(I)))
            Removed.push_back(RemoveAt(I));
    // Waits with the monitor held; the wait releases it through TMonitorLockable.
    WaitForCallsOf(Removed);
}

void TXObserverDataList::RemoveObserver(TClass Class, const TXNotificationHandler& Handler)
{
    RemoveWhere([&](const TXObserverData& E) { return E.AspectClass == Class && E.Handler == Handler; });
}

void TXObserverDataList::RemoveMethod(const TXNotificationHandler& Handler)
{
    // Marked entries are skipped; they were removed earlier.
    RemoveWhere([&](const TXObserverData& E) {
        return E.AspectClass != TXDeletedObserverAspect::StaticClass() && E.Handler == Handler;
    });
}

void TXObserverDataList::RemoveComponent(TObject* Obj)
{
    if (!Obj)
        return;
    // Removes every live entry whose handler belongs to Obj, for any class or method.
    RemoveWhere([&](const TXObserverData& E) {
        return E.AspectClass != TXDeletedObserverAspect::StaticClass() && E.Handler.Data == Obj;
    });
}

void TXObserverDataList::RemoveKeeper(IXObserverKeeper* Keeper)
{
    if (!Keeper)
        return;
    RemoveWhere([&](const TXObserverData& E) { return E.Keeper == Keeper; });
}

void TXObserverDataList::MarkDeleted(Integer Index)
{
    TMonitorLock Lock(this);
    TXObserverData* E = GetPItem(Index);
    if (Index < 0 || Index >= Count())
        throw EArgumentOutOfRangeException(RtlText::ArgumentOutOfRange);
    // The marker class takes the entry out of IndexOf and out of exact-class matching, and
    // FPending asks the last broadcast to compact.
    E->AspectClass = TXDeletedObserverAspect::StaticClass();
    FPending = true;
}

void TXObserverDataList::Compact()
{
    TMonitorLock Lock(this);
    for (Integer I = Count() - 1; I >= 0; --I)
        if (Items(I).AspectClass == TXDeletedObserverAspect::StaticClass())
            Delete(I);
    FPending = false;
}

void TXObserverDataList::Broadcast(IXNotification* Notification)
{
    if (!Notification)
        return;
    {
        TMonitorLock Lock(this);
        // Any removal made while FBusyCount is above zero, by a handler or another thread, only
        // marks the entry.
        ++FBusyCount;
    }
    bool FreeNow = false;
    // Also when a handler raises: the list is left usable and compacted,
    // or freed when its owner let go of it meanwhile (after the lock).
    struct TLeave {
        TXObserverDataList* List;
        bool& FreeNow;
        ~TLeave()
        {
            TMonitorLock Lock(List);
            if (List->FPending && List->FBusyCount == 1)
                List->Compact();
            if (--List->FBusyCount == 0)
                FreeNow = List->FFreeWhenIdle;
        }
    };
    {
        TLeave Leave { this, FreeNow };
        Deliver(Notification);
    }
    // Freed after TLeave has released the monitor, because the list's own lock must not be held
    // while it is freed.
    if (FreeNow)
        Free();
}

void TXObserverDataList::Deliver(IXNotification* Notification)
{
    // A null aspect is matched as class TObject, so it reaches only entries whose class TObject
    // inherits from.
    TXCustomAspect* Aspect = Notification->GetAspect();
    TClass C = Aspect ? Aspect->ClassType() : TObject::StaticClass();
    bool HaveTopic = false;
    String Topic;
    // Entries added by handlers wait for the next broadcast. While any
    // broadcast runs nothing is deleted, only marked, so indices hold.
    Integer N;
    {
        TMonitorLock Lock(this);
        // N is read once, so entries added by handlers are not visited in this broadcast.
        N = Count();
    }
    for (Integer I = 0; I < N; ++I) {
        TClass Subscribed;
        String SubscribedTopic;
        {
            TMonitorLock Lock(this);
            // Nothing more goes out once the owner let go of the list.
            if (FFreeWhenIdle || I >= Count())
                return;
            const TXObserverData& E = Items(I);
            Subscribed = E.AspectClass;
            SubscribedTopic = E.Topic;
        }
        bool Match = false;
        // An exact class match ignores the topic. A descendant-class match needs an empty
        // subscribed topic or an equal one. Example: an entry for TXTimeAspect with topic "clock"
        // gets a TXTimeTickAspect only when that notification's topic is "clock".
        if (Aspect && C == Subscribed)
            Match = true;
        else if (C->InheritsFrom(Subscribed)) {
            if (SubscribedTopic.empty())
                Match = true;
            else {
                // The topic is read at most once per broadcast, outside the monitor.
                if (!HaveTopic) {
                    Topic = Notification->GetTopic();
                    HaveTopic = true;
                }
                Match = SubscribedTopic == Topic;
            }
        }
        if (!Match)
            continue;
        std::uint64_t Serial;
        TXNotificationHandler Handler;
        {
            TMonitorLock Lock(this);
            // Checked again: the entry may have gone while the topic was read.
            if (FFreeWhenIdle)
                return;
            const TXObserverData& E = Items(I);
            // A changed class means the entry was marked while the monitor was free, so it is
            // skipped.
            if (E.AspectClass != Subscribed)
                continue;
            Serial = E.Serial;
            Handler = E.Handler; // a handler may grow the list
            // Recorded under the monitor before the call, so a concurrent remover sees it and
            // waits.
            FCalls.push_back(TCall { std::this_thread::get_id(), Serial });
        }
        Call(Serial, Handler, Notification);
    }
}

void TXObserverDataList::Call(std::uint64_t Serial, const TXNotificationHandler& Handler, IXNotification* Notification)
{
    // The call's record goes also when the handler raises.
    struct TEnd {
        TXObserverDataList* List;
        std::uint64_t Serial;
        ~TEnd()
        {
            // This runs before the monitor is taken, so a handler raising still restores the
            // depth.
            --HandlerDepth;
            TMonitorLock Lock(List);
            const std::thread::id Self = std::this_thread::get_id();
            auto& Calls = List->FCalls;
            // Searches from the back for this thread's record of this serial; on nested calls of
            // one entry, the innermost is last.
            for (auto It = Calls.end(); It != Calls.begin();) {
                --It;
                if (It->Thread == Self && It->Serial == Serial) {
                    Calls.erase(It);
                    break;
                }
            }
            // Wakes every remover blocked in WaitForCallsOf so it can check its serials again.
            List->FCallEnded.notify_all();
        }
    } End { this, Serial };
    ++HandlerDepth;
    Handler(Notification);
}

// A busy list is only flagged; Deliver then stops, and the last Broadcast's exit frees it.
void TXObserverDataList::FreeWhenIdle()
{
    {
        TMonitorLock Lock(this);
        if (FBusyCount > 0) {
            FFreeWhenIdle = true;
            return;
        }
    }
    Free();
}

void TXObserverDataList::DetachKeepers()
{
    // A callback may end other subscriptions; walk down from the live end.
    // Callbacks run without the monitor.
    for (Integer I = std::numeric_limits<Integer>::max();; --I) {
        IXObserverKeeper* K = nullptr;
        {
            TMonitorLock Lock(this);
            I = std::min(I, Count() - 1);
            if (I < 0)
                return;
            // The keeper is cleared under the monitor, so each keeper is detached once.
            K = std::exchange(GetPItem(I)->Keeper, nullptr);
        }
        if (K)
            K->Detach();
    }
}

// ---- TXObserverKeeper ----

void TXObserverKeeper::Create(IXObservable* AObservable, const TXKeeperCallback& ACallback)
{
    FObservable = AObservable;
    FCallback = ACallback;
    inherited::Create();
}

TXObserverKeeper::~TXObserverKeeper()
{
    // A keeper still attached ends its own entry on destruction.
    if (IXObservable* O = std::exchange(FObservable, nullptr))
        O->UnsubscribeKeeper(this);
}

void TXObserverKeeper::Detach()
{
    // FObservable is cleared first, so the destructor no longer calls back into the observable.
    IXObservable* O = std::exchange(FObservable, nullptr);
    if (!O || !FCallback)
        return;
    // The callback may release this keeper.
    TXKeeperCallback Callback = FCallback;
    Callback(O->GetObservableContainer());
}

// ---- TXObservable ----

void TXObservable::Create(IPtr<IInterface> AHost)
{
    // Counting mode 0.
    CreateManaged(0, std::move(AHost));
}

void TXObservable::CreateManaged(Byte CountMode, IPtr<IInterface> AHost)
{
    FHost = std::move(AHost);
    // FHostEngine stays null when the host is not an engine; Send and Post then broadcast
    // directly.
    FHostEngine = FHost.As<IXEngine>();
    WatchHost();
    TXManagedObject::CreateManaged(CountMode);
}

void TXObservable::Init()
{
    inherited::Init();
    FList = New<TXObserverDataList>();
}

void TXObservable::BeforeDestruction()
{
    // FLife is reset first, so observables hosted here see their host as ended. SetHost(nullptr)
    // purges this observable's queued messages. Keepers are detached while the container still
    // exists.
    FLife.reset();
    SetHost(nullptr);
    if (FList)
        FList->DetachKeepers();
    inherited::BeforeDestruction();
}

TXObservable::~TXObservable()
{
    // A handler of this observable's own broadcast may be what frees it.
    if (TXObserverDataList* List = std::exchange(FList, nullptr))
        List->FreeWhenIdle();
}

void TXObservable::SubscribeTopic(const String& Topic, TClass AspectClass, const TXNotificationHandler& Handler)
{
    CheckSubscription(AspectClass, Handler);
    FList->AddObserver(Topic, AspectClass, Handler);
}

void TXObservable::Subscribe(TClass AspectClass, const TXNotificationHandler& Handler)
{
    SubscribeTopic(String(), AspectClass, Handler);
}

void TXObservable::SubscribeAll(const TXNotificationHandler& Handler)
{
    SubscribeTopic(String(), TObject::StaticClass(), Handler);
}

void TXObservable::SubscribeTopicKeeper(const String& Topic, TClass AspectClass, IPtr<IXObserverKeeper>& Keeper,
    const TXKeeperCallback& Callback, const TXNotificationHandler& Handler)
{
    CheckSubscription(AspectClass, Handler);
    IPtr<IXObserverKeeper> NewKeeper(
        static_cast<IXObserverKeeper*>(New<TXObserverKeeper>(static_cast<IXObservable*>(this), Callback)));
    // Keeper receives either the new keeper or the existing entry's keeper, which may be null.
    Keeper = FList->AddKeeperObserver(Topic, AspectClass, NewKeeper.Get(), Handler);
    // An unused new keeper goes here; its entry does not exist, so nothing ends.
}

void TXObservable::SubscribeKeeper(TClass AspectClass, IPtr<IXObserverKeeper>& Keeper, const TXKeeperCallback& Callback,
    const TXNotificationHandler& Handler)
{
    SubscribeTopicKeeper(String(), AspectClass, Keeper, Callback, Handler);
}

void TXObservable::SubscribeAllKeeper(IPtr<IXObserverKeeper>& Keeper, const TXKeeperCallback& Callback,
    const TXNotificationHandler& Handler)
{
    SubscribeTopicKeeper(String(), TObject::StaticClass(), Keeper, Callback, Handler);
}

void TXObservable::Unsubscribe(TClass AspectClass, const TXNotificationHandler& Handler)
{
    FList->RemoveObserver(AspectClass, Handler);
}

void TXObservable::UnsubscribeMethod(const TXNotificationHandler& Handler)
{
    FList->RemoveMethod(Handler);
}

void TXObservable::UnsubscribeComponent(TObject* Component)
{
    FList->RemoveComponent(Component);
}

void TXObservable::UnsubscribeObject(IInterface* Intf)
{
    FList->RemoveComponent(InterfaceToObject(Intf));
}

void TXObservable::UnsubscribeKeeper(IXObserverKeeper* Keeper)
{
    FList->RemoveKeeper(Keeper);
}

void TXObservable::Broadcast(IXNotification* Notification)
{
    FList->Broadcast(Notification);
}

void TXObservable::SendNotification(IXNotification* Notification)
{
    // The engine queues only reference-counted notifications. Without a host engine, both Send and
    // Post deliver synchronously here.
    if (IXEngine* Engine = HostEngine())
        Engine->SendMessage(this, Notification);
    else
        Broadcast(Notification);
}

void TXObservable::PostNotification(IXNotification* Notification)
{
    if (IXEngine* Engine = HostEngine())
        Engine->PostMessage(this, Notification);
    else
        Broadcast(Notification);
}

void TXObservable::WatchHost()
{
    auto* Host = DynamicCast<TXObservable>(InterfaceToObject(FHostEngine.Get()));
    // Only a TXObservable host other than this one with a live FLife is watched. The weak copy
    // lets the host's end be noticed without touching its memory.
    FHostWatched = Host && Host != this && Host->FLife;
    FHostLife = FHostWatched ? Host->FLife : std::weak_ptr<const void>();
}

void TXObservable::SetHost(IPtr<IInterface> NewHost)
{
    if (HostEnded()) {
        // Its memory is gone: nothing to purge there, nothing to release.
        FHost.Detach();
        FHostEngine.Detach();
        FHostWatched = false;
    }
    TObject* Old = InterfaceToObject(FHost.Get());
    // The same interface or the same underlying object changes nothing.
    if (NewHost == FHost || (Old && Old == InterfaceToObject(NewHost.Get())))
        return;
    // Purging is skipped when the host is this object itself.
    if (FHostEngine && Old != this)
        FHostEngine->PurgeMessages(this);
    // The engine reference goes last: releasing the host may free it.
    IPtr<IXEngine> OldEngine = std::move(FHostEngine);
    FHostEngine = NewHost.As<IXEngine>();
    FHost = std::move(NewHost);
    WatchHost();
}

// ---- TXContainedObservable ----

void TXContainedObservable::Create(IPtr<IInterface> AHost, TObject* AOwner)
{
    CreateManaged(0, std::move(AHost), AOwner);
}

void TXContainedObservable::CreateManaged(Byte CountMode, IPtr<IInterface> AHost, TObject* AOwner)
{
    FOwner = AOwner;
    inherited::CreateManaged(CountMode, std::move(AHost));
}

// ---- Subscription routines ----

void SubscribeActionAspect(IXObservable* Observable, const TXNotificationHandler& Handler)
{
    // Empty topic: TXActionAspect and all its descendants, on any topic.
    Observable->SubscribeTopic(String(), TXActionAspect::StaticClass(), Handler);
}

void SubscribeActionAspectOnTopic(IXObservable* Observable, const String& Topic, const TXNotificationHandler& Handler)
{
    // The exact TXActionAspect arrives on any topic; descendants arrive only with this Topic.
    Observable->SubscribeTopic(Topic, TXActionAspect::StaticClass(), Handler);
}
