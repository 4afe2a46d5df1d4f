/*
 * Checks TXObservable: which subscriptions a broadcast reaches by class and topic, the order of
 * calls, and what subscribing, unsubscribing, raising and freeing do inside a broadcast or from
 * another thread. Tests subscribe TRecorder or TThreadSubscriber handlers and compare the logged
 * tags or call counts with the expected ones. Observers() exposes the subscription list's count,
 * its pending removals and whether a broadcast is running. Changes made during a broadcast are
 * deferred: removed entries stop being called at once but leave the list only when the outermost
 * broadcast ends, and new entries wait for the next broadcast.
 */
#include "framework/core/XCore.Engine.Observers.h"
#include "framework/core/XCore.Factory.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A subscriber that logs what reaches it and may act inside the callback.
class TRecorder : public TObject {
public:
    explicit TRecorder(std::vector<String>* ALog, String ATag)
        : Log(ALog)
        , Tag(std::move(ATag))
    { }
    // Shared by all recorders of a test, so the order of tags is the order of calls across
    // subscribers.
    std::vector<String>* Log;
    String Tag;
    // Runs after the tag is logged, still inside the broadcast, where tests unsubscribe,
    // rebroadcast, throw or free the observable.
    std::function<void(IXNotification*)> Action;

    void On(IXNotification* N)
    {
        Log->push_back(Tag);
        if (Action)
            Action(N);
    }
    // A second method of the same object, so removal by method and by object can be told apart.
    void Other(IXNotification*) { Log->push_back(Tag + u"/other"); }
    TXNotificationHandler Handler() { return TXNotificationHandler::Of<&TRecorder::On>(this); }
};

class Observables : public testing::Test {
protected:
    TOwnedPtr<TXObservable> Obs { New<TXObservable>() };
    std::vector<String> Log;

    void Send(TXCustomAspect* Aspect, const String& Topic = {})
    {
        // The temporary reference keeps the notification, and the aspect it took, alive until
        // Broadcast returns.
        Obs->Broadcast(NewNotification(Aspect, nullptr, Topic).Get());
    }
};

}

TEST_F(Observables, MatchByExactClassOrAncestorWithTopic)
{
    struct Case {
        TClass Subscribed;
        const char16_t* SubTopic;
        TClass Sent;
        const char16_t* SentTopic;
        bool Delivered;
    } Cases[] = {
        // Exactly the subscribed class: the topic is not compared.
        { TXChangedAspect::StaticClass(), u"a", TXChangedAspect::StaticClass(), u"b", true },
        { TXChangedAspect::StaticClass(), u"a", TXChangedAspect::StaticClass(), u"", true },
        // A descendant: only with an empty or the same topic.
        { TXChangedAspect::StaticClass(), u"a", TXSizeChangedAspect::StaticClass(), u"a", true },
        { TXChangedAspect::StaticClass(), u"a", TXSizeChangedAspect::StaticClass(), u"b", false },
        { TXChangedAspect::StaticClass(), u"a", TXSizeChangedAspect::StaticClass(), u"", false },
        { TXChangedAspect::StaticClass(), u"a", TXSizeChangedAspect::StaticClass(), u"A", false },
        { TXChangedAspect::StaticClass(), u"", TXSizeChangedAspect::StaticClass(), u"x", true },
        // Unrelated classes, and an ancestor sent to a descendant's subscriber.
        { TXChangedAspect::StaticClass(), u"", TXActionAspect::StaticClass(), u"", false },
        { TXSizeChangedAspect::StaticClass(), u"", TXChangedAspect::StaticClass(), u"", false },
        // TObject takes everything.
        { TObject::StaticClass(), u"", TXActionAspect::StaticClass(), u"z", true },
    };
    // A fresh observable and recorder per case; the sent aspect is built from its class. Topics
    // are compared exactly: "A" does not reach a subscriber of "a".
    for (const Case& C : Cases) {
        Log.clear();
        TOwnedPtr<TXObservable> O(New<TXObservable>());
        TRecorder R(&Log, u"r");
        O->SubscribeTopic(C.SubTopic, C.Subscribed, R.Handler());
        auto* Aspect = static_cast<TXCustomAspect*>(CreateInstanceOf(C.Sent));
        O->Broadcast(NewNotification(Aspect, nullptr, C.SentTopic).Get());
        EXPECT_EQ(Log.size(), C.Delivered ? 1u : 0u)
            << StringToUTF8(C.Subscribed->Name) << "/" << StringToUTF8(C.SubTopic) << " <- "
            << StringToUTF8(C.Sent->Name) << "/" << StringToUTF8(C.SentTopic);
    }
}

TEST_F(Observables, CallsInSubscriptionOrderAndIgnoresDuplicates)
{
    TRecorder A(&Log, u"a"), B(&Log, u"b");
    // B subscribes first and is called first, although A's subscription covers every class.
    Obs->Subscribe(TXChangedAspect::StaticClass(), B.Handler());
    Obs->SubscribeAll(A.Handler());
    // The same handler for the same class again, even with a topic: ignored.
    Obs->SubscribeTopic(u"t", TXChangedAspect::StaticClass(), B.Handler());
    // The topic variant added nothing: two entries.
    EXPECT_EQ(Obs->Observers()->Count(), 2);
    Send(New<TXChangedAspect>());
    EXPECT_EQ(Log, (std::vector<String> { u"b", u"a" }));

    Obs->Unsubscribe(TXChangedAspect::StaticClass(), B.Handler());
    Log.clear();
    Send(New<TXChangedAspect>());
    EXPECT_EQ(Log, (std::vector<String> { u"a" }));
    // A's catch-all subscription is held under TObject.
    EXPECT_TRUE(Obs->Observers()->HasAspectClass(TObject::StaticClass()));
    EXPECT_FALSE(Obs->Observers()->HasAspectClass(TXChangedAspect::StaticClass()));
}

TEST_F(Observables, RemovalByMethodAndByObject)
{
    TRecorder A(&Log, u"a"), B(&Log, u"b");
    Obs->Subscribe(TXChangedAspect::StaticClass(), A.Handler());
    Obs->Subscribe(TXActionAspect::StaticClass(), A.Handler());
    Obs->Subscribe(TXChangedAspect::StaticClass(), TXNotificationHandler::Of<&TRecorder::Other>(&A));
    Obs->Subscribe(TXChangedAspect::StaticClass(), B.Handler());

    // Removes every entry whose handler is A.On, for any class, leaving A.Other and B.
    Obs->UnsubscribeMethod(A.Handler());
    EXPECT_EQ(Obs->Observers()->Count(), 2);
    Obs->UnsubscribeComponent(&A);
    // A null object removes nothing.
    Obs->UnsubscribeComponent(nullptr);
    EXPECT_EQ(Obs->Observers()->Count(), 1);
    Send(New<TXChangedAspect>());
    EXPECT_EQ(Log, (std::vector<String> { u"b" }));
}

TEST_F(Observables, UnsubscribingDuringABroadcastIsDeferred)
{
    TRecorder A(&Log, u"a"), B(&Log, u"b"), C(&Log, u"c");
    Obs->SubscribeAll(A.Handler());
    Obs->SubscribeAll(B.Handler());
    Obs->SubscribeAll(C.Handler());
    bool Nested = false;
    A.Action = [&](IXNotification* N) {
        if (Nested)
            return;
        Nested = true;
        // Removes a later subscriber, and itself, then broadcasts again.
        Obs->UnsubscribeMethod(C.Handler());
        Obs->UnsubscribeComponent(&A);
        // Still three: the two removals are only marked while the broadcast runs.
        EXPECT_EQ(Obs->Observers()->Count(), 3);
        EXPECT_TRUE(Obs->Observers()->IsNotifying());
        // The same notification again, nested: A and C are already skipped, so the log reads a,
        // then b nested, then b from the outer broadcast.
        Obs->Broadcast(N);
        EXPECT_EQ(Obs->Observers()->Count(), 3); // only the outermost compacts
    };
    Send(New<TXChangedAspect>());
    EXPECT_EQ(Log, (std::vector<String> { u"a", u"b", u"b" }));
    EXPECT_EQ(Obs->Observers()->Count(), 1);
    // No removals left pending once the outer broadcast has compacted the list.
    EXPECT_FALSE(Obs->Observers()->Pending());
    EXPECT_FALSE(Obs->Observers()->IsNotifying());
}

TEST_F(Observables, SubscriptionsMadeDuringABroadcastWaitForTheNext)
{
    TRecorder A(&Log, u"a"), B(&Log, u"b");
    Obs->SubscribeAll(A.Handler());
    // Adds B on every call; the second call repeats a subscription already present and adds
    // nothing.
    A.Action = [&](IXNotification*) { Obs->SubscribeAll(B.Handler()); };
    Send(New<TXChangedAspect>());
    EXPECT_EQ(Log, (std::vector<String> { u"a" }));
    Send(New<TXChangedAspect>());
    EXPECT_EQ(Log, (std::vector<String> { u"a", u"a", u"b" }));
}

TEST_F(Observables, AHandlerThatRaisesStopsTheBroadcastAndLeavesTheListUsable)
{
    TRecorder A(&Log, u"a"), B(&Log, u"b"), C(&Log, u"c");
    Obs->SubscribeAll(A.Handler());
    Obs->SubscribeAll(B.Handler());
    Obs->SubscribeAll(C.Handler());
    B.Action = [&](IXNotification*) {
        Obs->UnsubscribeComponent(&A);
        throw EAbort(u"stop");
    };
    // The exception leaves Broadcast, and C, after the thrower, is not called.
    EXPECT_THROW(Send(New<TXChangedAspect>()), EAbort);
    EXPECT_EQ(Log, (std::vector<String> { u"a", u"b" }));
    // Unwinding ended the broadcast state and applied A's deferred removal, leaving two entries.
    EXPECT_FALSE(Obs->Observers()->IsNotifying());
    EXPECT_EQ(Obs->Observers()->Count(), 2);

    B.Action = nullptr;
    Log.clear();
    Send(New<TXChangedAspect>());
    EXPECT_EQ(Log, (std::vector<String> { u"b", u"c" }));
}

TEST_F(Observables, BadSubscriptionsAreRefused)
{
    TRecorder A(&Log, u"a");
    EXPECT_THROW(Obs->Subscribe(nullptr, A.Handler()), EArgumentException);
    EXPECT_THROW(Obs->SubscribeAll(TXNotificationHandler {}), EArgumentException);
    EXPECT_EQ(Obs->Observers()->Count(), 0);
    // A null notification is ignored without raising.
    Obs->Broadcast(nullptr);
}

TEST_F(Observables, WithoutAHostSendAndPostBroadcastAtOnce)
{
    TRecorder A(&Log, u"a");
    Obs->SubscribeAll(A.Handler());
    Obs->PostNotification(NewNotification(New<TXChangedAspect>()).Get());
    Obs->SendNotification(NewNotification(New<TXChangedAspect>()).Get());
    // Both calls have logged before the check, with no message pumped.
    EXPECT_EQ(Log.size(), 2u);
}

TEST_F(Observables, ReleasingTheKeeperEndsTheSubscription)
{
    TRecorder A(&Log, u"a");
    IPtr<IXObserverKeeper> Keeper;
    // No callback: nothing is told when the observable goes away.
    Obs->SubscribeKeeper(TXChangedAspect::StaticClass(), Keeper, nullptr, A.Handler());
    ASSERT_TRUE(Keeper);
    // The same class and handler again answers the first keeper.
    IPtr<IXObserverKeeper> Again;
    Obs->SubscribeKeeper(TXChangedAspect::StaticClass(), Again, nullptr, A.Handler());
    EXPECT_EQ(Again, Keeper);
    EXPECT_EQ(Obs->Observers()->Count(), 1);
    // Releasing one of two references to the keeper keeps the subscription.
    Again.Reset();
    Send(New<TXChangedAspect>());
    EXPECT_EQ(Log.size(), 1u);

    // With the last reference gone, the subscription ends at once.
    Keeper.Reset();
    EXPECT_EQ(Obs->Observers()->Count(), 0);
    Send(New<TXChangedAspect>());
    EXPECT_EQ(Log.size(), 1u);
}

TEST_F(Observables, ReleasingAKeeperInsideABroadcastStopsLaterCalls)
{
    TRecorder A(&Log, u"a"), B(&Log, u"b");
    IPtr<IXObserverKeeper> KeepB;
    Obs->SubscribeAll(A.Handler());
    Obs->SubscribeAllKeeper(KeepB, nullptr, B.Handler());
    // Released between A's call and B's, so B is never called and only A remains.
    A.Action = [&](IXNotification*) { KeepB.Reset(); };
    Send(New<TXChangedAspect>());
    EXPECT_EQ(Log, (std::vector<String> { u"a" }));
    EXPECT_EQ(Obs->Observers()->Count(), 1);
}

TEST_F(Observables, AnObservableFreedByAHandlerOfItsOwnBroadcastStopsThere)
{
    struct TCase {
        const char* Name;
        bool Nested; // a first handler broadcasts again; the free comes inside
        std::vector<String> Expected;
    };
    const TCase Cases[] = {
        { "freed by the first broadcast", false, { u"a", u"b" } },
        { "freed inside a nested broadcast", true, { u"a", u"a", u"b" } },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Obs.reset(New<TXObservable>());
        Log.clear();
        TRecorder A(&Log, u"a"), B(&Log, u"b"), After(&Log, u"after");
        IPtr<IXObserverKeeper> Keeper;
        bool Again = C.Nested;
        A.Action = [&](IXNotification* N) {
            // std::exchange answers the old value and clears it, so only A's first call
            // rebroadcasts.
            if (std::exchange(Again, false))
                Obs->Broadcast(N);
        };
        // Frees the observable mid-broadcast; After is not called by the nested broadcast or the
        // outer one.
        B.Action = [&](IXNotification*) { Obs.reset(); };
        Obs->SubscribeAll(A.Handler());
        Obs->SubscribeAll(B.Handler());
        Obs->SubscribeAllKeeper(Keeper, nullptr, After.Handler());
        Send(New<TXChangedAspect>());
        EXPECT_EQ(Log, C.Expected);
        EXPECT_FALSE(Obs);
        Keeper.Reset(); // must not reach the freed observable
    }
}

TEST(ObservableKeepers, DestroyingTheObservableDetachesEachKeeperOnce)
{
    std::vector<String> Log;
    TRecorder A(&Log, u"a"), B(&Log, u"b");
    TObject Container;
    // Contained in Container; the keeper callbacks receive the container.
    auto* Obs = New<TXContainedObservable>(nullptr, &Container);
    std::vector<TObject*> Calls;
    auto Callback = [&](TObject* C) { Calls.push_back(C); };
    IPtr<IXObserverKeeper> KeepA, KeepB;
    Obs->SubscribeKeeper(TXChangedAspect::StaticClass(), KeepA, Callback, A.Handler());
    Obs->SubscribeTopicKeeper(u"t", TXActionAspect::StaticClass(), KeepB, Callback, B.Handler());
    // Freeing calls each keeper's callback once, with the container, and detaches the keeper.
    Obs->Free();
    EXPECT_EQ(Calls, (std::vector<TObject*> { &Container, &Container }));
    // Released after their observable is gone: nothing happens.
    KeepA.Reset();
    KeepB.Reset();
    EXPECT_EQ(Calls.size(), 2u);
}

TEST(ObservableKeepers, AKeeperWhoseSubscriptionEndedOtherwiseForgetsTheObservable)
{
    std::vector<String> Log;
    TRecorder A(&Log, u"a");
    auto* Obs = New<TXObservable>();
    bool Called = false;
    IPtr<IXObserverKeeper> Keeper;
    Obs->SubscribeKeeper(
        TXChangedAspect::StaticClass(), Keeper, [&](TObject*) { Called = true; }, A.Handler());
    // Ending the subscription by method also detaches its keeper.
    Obs->UnsubscribeMethod(A.Handler());
    auto* K = DynamicCast<TXObserverKeeper>(InterfaceToObject(Keeper.Get()));
    ASSERT_TRUE(K);
    EXPECT_EQ(K->Observable(), nullptr);
    Obs->Free();
    Keeper.Reset(); // must not reach the freed observable
    // The keeper was detached before the free, so its callback never ran.
    EXPECT_FALSE(Called);
}

TEST(ObservableKeepers, SubscribeActionAspectRoutines)
{
    std::vector<String> Log;
    TRecorder A(&Log, u"a"), B(&Log, u"b");
    TOwnedPtr<TXObservable> Obs(New<TXObservable>());
    SubscribeActionAspect(Obs.get(), A.Handler());
    SubscribeActionAspectOnTopic(Obs.get(), u"menu", B.Handler());
    // B is called although its topic "menu" differs from "other"; A has no topic.
    Obs->Broadcast(NewNotification(New<TXActionAspect>(1), nullptr, u"other").Get());
    EXPECT_EQ(Log, (std::vector<String> { u"a", u"b" }));
}

namespace {

// A subscriber whose handler runs Action; for handlers called on threads.
class TThreadSubscriber : public TObject {
public:
    std::function<void(IXNotification*)> Action;
    // Atomic because handlers run on broadcasting threads while the test thread reads it.
    std::atomic<int> Calls { 0 };

    void On(IXNotification* N)
    {
        // Counted before Action, so a handler still waiting inside is already counted.
        ++Calls;
        if (Action)
            Action(N);
    }
    TXNotificationHandler Handler() { return TXNotificationHandler::Of<&TThreadSubscriber::On>(this); }
};

IPtr<IXNotification> Changed()
{
    return NewNotification(New<TXChangedAspect>());
}

}

// Each thread broadcasts on one observable and, inside, on the other: the
// two take the observables in opposite orders at the same time.
TEST(ObservablesOnThreads, NestedBroadcastsInOppositeOrdersEnd)
{
    TOwnedPtr<TXObservable> A(New<TXObservable>()), B(New<TXObservable>());
    TThreadSubscriber OnA, OnB;
    std::atomic<int> Inside { 0 };
    auto Cross = [&](TXObservable* Other) {
        return [&Inside, Other](IXNotification* N) {
            // Per thread, so the nested call back into a thread's own handler returns at once
            // instead of crossing again.
            thread_local bool Nested = false;
            if (Nested)
                return;
            Nested = true;
            ++Inside;
            // Both threads are inside their first handler before either broadcasts on the other
            // observable, which is still busy on the other thread.
            EXPECT_TRUE(Testing::WaitUntil([&] { return Inside.load() == 2; }));
            Other->Broadcast(N);
            Nested = false;
        };
    };
    OnA.Action = Cross(B.get());
    OnB.Action = Cross(A.get());
    A->SubscribeAll(OnA.Handler());
    B->SubscribeAll(OnB.Handler());
    std::thread First([&] { A->Broadcast(Changed().Get()); });
    std::thread Second([&] { B->Broadcast(Changed().Get()); });
    First.join();
    Second.join();
    // Each handler ran twice, once on its own thread and once nested from the other.
    EXPECT_EQ(OnA.Calls.load(), 2);
    EXPECT_EQ(OnB.Calls.load(), 2);
}

// Another thread subscribes and unsubscribes while a broadcast is inside
// its first handler: the one removed is not called, the one added waits
// for the next broadcast.
TEST(ObservablesOnThreads, ChangesFromAnotherThreadDuringABroadcast)
{
    TOwnedPtr<TXObservable> Obs(New<TXObservable>());
    TThreadSubscriber First, Removed, Added;
    std::atomic<bool> Entered { false }, Done { false };
    First.Action = [&](IXNotification*) {
        Entered = true;
        // Holds the broadcast inside First until the main thread has changed the list.
        EXPECT_TRUE(Testing::WaitUntil([&] { return Done.load(); }));
    };
    Obs->SubscribeAll(First.Handler());
    Obs->SubscribeAll(Removed.Handler());
    std::thread Broadcaster([&] { Obs->Broadcast(Changed().Get()); });
    EXPECT_TRUE(Testing::WaitUntil([&] { return Entered.load(); }));
    // Removed comes after First, so the running broadcast would reach it next; it must not be
    // called.
    Obs->UnsubscribeComponent(&Removed);
    Obs->SubscribeAll(Added.Handler());
    Done = true;
    Broadcaster.join();
    EXPECT_EQ(First.Calls.load(), 1);
    EXPECT_EQ(Removed.Calls.load(), 0);
    EXPECT_EQ(Added.Calls.load(), 0);

    First.Action = nullptr;
    Obs->Broadcast(Changed().Get());
    EXPECT_EQ(First.Calls.load(), 2);
    EXPECT_EQ(Removed.Calls.load(), 0);
    EXPECT_EQ(Added.Calls.load(), 1);
    // Removed left the list and Added joined it: First and Added.
    EXPECT_EQ(Obs->Observers()->Count(), 2);
}

// A subscriber freed on one thread while its handler runs on another: the
// free (its unsubscription) waits for the handler to end, which may go on
// using the subscriber.
TEST(ObservablesOnThreads, FreeingASubscriberWhoseHandlerRunsWaitsForIt)
{
    class TFreed : public TThreadSubscriber {
    public:
        TXObservable* Obs = nullptr;
        // The body runs before TFreed's and its base's members are destroyed, so Action and Trace
        // stay valid while the unsubscription waits.
        ~TFreed() override { Obs->UnsubscribeComponent(this); }
        String Trace;
    };
    TOwnedPtr<TXObservable> Obs(New<TXObservable>());
    auto* Subscriber = new TFreed();
    Subscriber->Obs = Obs.get();
    std::atomic<bool> Entered { false }, Freed { false };
    Subscriber->Action = [&, Subscriber](IXNotification*) {
        Entered = true;
        // The entry is marked removed once the other thread's free began.
        EXPECT_TRUE(Testing::WaitUntil([&] { return !Obs->Observers()->HasAspectClass(TObject::StaticClass()); }));
        EXPECT_FALSE(Freed.load());
        Subscriber->Trace = u"still here";
    };
    Obs->SubscribeAll(Subscriber->Handler());
    std::thread Broadcaster([&] { Obs->Broadcast(Changed().Get()); });
    EXPECT_TRUE(Testing::WaitUntil([&] { return Entered.load(); }));
    // Blocks in the destructor until the handler on the broadcasting thread returns.
    delete Subscriber;
    Freed = true;
    Broadcaster.join();
    // The free's removal was applied when the broadcast ended.
    EXPECT_EQ(Obs->Observers()->Count(), 0);
}

// Handlers of one observable running on two threads remove each other:
// neither waits for the other, and neither is called again.
TEST(ObservablesOnThreads, HandlersOnTwoThreadsMayRemoveEachOther)
{
    TOwnedPtr<TXObservable> Obs(New<TXObservable>());
    TThreadSubscriber X, Y;
    std::atomic<int> Inside { 0 };
    auto RemoveOther = [&](TThreadSubscriber* Other) {
        return [&Inside, &Obs, Other](IXNotification*) {
            ++Inside;
            EXPECT_TRUE(Testing::WaitUntil([&] { return Inside.load() == 2; }));
            // Removes a handler that is running on the other thread; if this waited for that
            // handler, the two threads would wait on each other for ever.
            Obs->UnsubscribeComponent(Other);
        };
    };
    X.Action = RemoveOther(&Y);
    Y.Action = RemoveOther(&X);
    Obs->Subscribe(TXActionAspect::StaticClass(), X.Handler());
    // Different aspect classes, so each broadcast reaches only one handler.
    Obs->Subscribe(TXSizeChangedAspect::StaticClass(), Y.Handler());
    std::thread First([&] { Obs->Broadcast(NewNotification(New<TXActionAspect>(1)).Get()); });
    std::thread Second([&] { Obs->Broadcast(NewNotification(New<TXSizeChangedAspect>()).Get()); });
    First.join();
    Second.join();
    Obs->Broadcast(NewNotification(New<TXActionAspect>(1)).Get());
    Obs->Broadcast(NewNotification(New<TXSizeChangedAspect>()).Get());
    // The removals held: the broadcasts after the joins reached neither handler.
    EXPECT_EQ(X.Calls.load(), 1);
    EXPECT_EQ(Y.Calls.load(), 1);
    EXPECT_EQ(Obs->Observers()->Count(), 0);
}
