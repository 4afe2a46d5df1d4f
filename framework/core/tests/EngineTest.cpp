/*
 * Tests how an engine queues notifications and commands for observables and gears and delivers
 * them through the message loop of the thread that owns it. Each fixture test gets a fresh engine
 * and one observable hosted by it. That observable's TSeqAspect notifications reach a TSink, which
 * records source, sequence number and receiving thread. SetUp and TearDown empty this thread's
 * message queue, so no test dispatches another test's messages. Posts wait for the loop to
 * dispatch the engine's queue message, while sends deliver at once. The tests run that loop by
 * hand with PeekMessage and DispatchMessage to check order, draining, purges, frees during
 * delivery, exceptions and engine teardown.
 */
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include "framework/core/XCore.Engine.h"
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using XCore::Engine::TXEngine;
using XCore::Engine::TXGear;

namespace {

// Aspect carrying a source id and a per-source sequence number; its destructor counts into Freed,
// so tests can see that notifications dropped from the queue were released.
class TSeqAspect : public TXCustomAspect {
    X_CLASS(TSeqAspect, TXCustomAspect)
public:
    // Shared by every test in the process; each test that checks it sets it to 0 first.
    static inline std::atomic<int> Freed { 0 };
    using inherited::Create;
    virtual void Create(Integer ASource, Integer ASeq)
    {
        Source = ASource;
        Seq = ASeq;
        inherited::Create();
    }
    ~TSeqAspect() override { ++Freed; }
    Integer Source = 0;
    Integer Seq = 0;
};

// Command whose Execute increments a counter owned by the test, while CanExecute answers the flag
// given to Create; a command created with false is expected never to run.
class TRunCountCommand : public TXManagedObject, public IXCommand {
    X_CLASS(TRunCountCommand, TXManagedObject)
    X_INTERFACES(TRunCountCommand, IXCommand)
public:
    using inherited::Create;
    virtual void Create(bool ACan, int* ARuns)
    {
        Can = ACan;
        Runs = ARuns;
        CreateManaged(2);
    }
    // The interface methods forward to TXManagedObject, so the reference count the command lives
    // by is the managed object's.
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TXManagedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TXManagedObject::_AddRef(); }
    Integer _Release() override { return TXManagedObject::_Release(); }
    bool CanExecute() override { return Can; }
    Integer GetResult() override { return 0; }
    void Execute() override { ++*Runs; }
    void Reserved() override { }

    bool Can = false;
    int* Runs = nullptr;
};

// Gear that appends "<name> start" or "<name> stop" to a log shared by all gears of a test; Log
// must be set before the engine starts or stops it.
class TStartGear : public TXGear {
    X_CLASS(TStartGear, TXGear)
public:
    std::vector<String>* Log = nullptr;
    void Start() override { Log->push_back(GetName() + u" start"); }
    void Stop() override { Log->push_back(GetName() + u" stop"); }
};

// One recorded delivery: which worker posted it, its sequence number and the thread that ran the
// handler.
struct TDelivery {
    Integer Source, Seq;
    TThreadID Thread;
};

class TSink : public TObject {
public:
    std::vector<TDelivery> Got;
    std::function<void(TSeqAspect*)> Action;
    // The aspect is cast without a check, so a sink may only be subscribed for TSeqAspect. The
    // delivery is recorded before Action runs, so one whose Action throws or frees the observable
    // still appears in Got.
    void On(IXNotification* N)
    {
        auto* A = static_cast<TSeqAspect*>(N->GetAspect());
        Got.push_back({ A->Source, A->Seq, GetCurrentThreadId() });
        if (Action)
            Action(A);
    }
    // Binds On to this sink; the sink must outlive every subscription made with this handler.
    TXNotificationHandler Handler() { return TXNotificationHandler::Of<&TSink::On>(this); }
    std::vector<Integer> Seqs() const
    {
        std::vector<Integer> R;
        for (auto& D : Got)
            R.push_back(D.Seq);
        return R;
    }
};

// Callers pass Get() of the returned pointer straight to a post or send, so the notification stays
// referenced until that call has returned.
IPtr<IXNotification> Seq(Integer Source, Integer N)
{
    return NewNotification(New<TSeqAspect>(Source, N));
}

class Engines : public testing::Test {
protected:
    // The engine is made before the observable because the observable takes it as host; the
    // subscription covers only TSeqAspect.
    void SetUp() override
    {
        Drop();
        Engine.reset(New<TXEngine>(u"main"));
        Obs.reset(New<TXObservable>(Host()));
        Obs->Subscribe(TSeqAspect::StaticClass(), Sink.Handler());
    }
    // The observable goes before its host engine, and Drop then discards queue messages whose
    // window is gone.
    void TearDown() override
    {
        Obs.reset();
        Engine.reset();
        Drop();
    }

    // The engine seen through its IXEngine interface, the form observables and gears take as their
    // host.
    IPtr<IInterface> Host() { return IPtr<IInterface>(static_cast<IXEngine*>(Engine.get())); }

    // Removes every waiting message without dispatching it.
    static void Drop()
    {
        MSG Msg;
        while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) { }
    }
    // Stops at an empty queue or once WM_QUIT has been removed; the quit message itself is taken
    // off and not dispatched.
    static void Pump()
    {
        MSG Msg;
        while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE) && Msg.message != WM_QUIT)
            DispatchMessage(&Msg);
    }
    // Messages of the engine's kind still waiting in this thread's queue.
    bool QueueMessageWaiting()
    {
        MSG Msg;
        return PeekMessage(&Msg, Engine->GetHandle(), XM_ENGINEQUEUE, XM_ENGINEQUEUE, PM_NOREMOVE) &&
            Msg.message == XM_ENGINEQUEUE;
    }

    TManualClock Clock;
    TOwnedPtr<TXEngine> Engine;
    TOwnedPtr<TXObservable> Obs;
    TSink Sink;
};

}

X_REGISTER_CLASS(TSeqAspect)
X_REGISTER_CLASS(TRunCountCommand)
X_REGISTER_CLASS(TStartGear)

TEST_F(Engines, PostsFromWorkersAreDeliveredInOrderOnTheMainThread)
{
    // 4 workers post 2000 notifications each from their own threads while this thread pumps, so
    // posting and draining overlap.
    constexpr int Workers = 4, Each = 2000;
    std::atomic<int> Running { Workers };
    std::vector<std::thread> Threads;
    for (int W = 0; W < Workers; ++W)
        Threads.emplace_back([&, W] {
            for (int I = 0; I < Each; ++I)
                Obs->PostNotification(Seq(W, I).Get());
            --Running;
        });
    // Drain while the workers still post.
    while (Running > 0 || QueueMessageWaiting())
        Pump();
    // Running reaches 0 only after a worker's last post, so the loop above has already drained
    // everything; the Pump after joining catches anything left over.
    for (auto& T : Threads)
        T.join();
    Pump();

    ASSERT_EQ(Sink.Got.size(), size_t(Workers * Each));
    // Next holds the sequence each source should deliver next; e.g. the first delivery from worker
    // 2 must carry 0, then 1, and so on, showing each worker's order is kept across the
    // interleaving.
    std::vector<int> Next(Workers, 0);
    for (const TDelivery& D : Sink.Got) {
        EXPECT_EQ(D.Thread, GetCurrentThreadId());
        ASSERT_EQ(D.Seq, Next[D.Source]++) << "worker " << D.Source;
    }
    EXPECT_EQ(Engine->Queue()->Count(), 0);
}

// Ten posts leave ten queue messages, yet nothing is delivered before the loop runs.
TEST_F(Engines, ABurstOfPostsIsDeliveredByOneDrainAfterTheLoopRuns)
{
    for (int I = 0; I < 10; ++I)
        Obs->PostNotification(Seq(0, I).Get());
    EXPECT_TRUE(Sink.Got.empty());

    MSG Msg;
    // The first waiting message must be the engine's queue message, and its one dispatch must
    // deliver all ten.
    ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(Msg.message, XM_ENGINEQUEUE);
    DispatchMessage(&Msg);
    EXPECT_EQ(Sink.Seqs(), (std::vector<Integer> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    // The nine further queue messages went with that one dispatch.
    EXPECT_FALSE(PeekMessage(&Msg, nullptr, 0, 0, PM_NOREMOVE));
}

// The quit is posted between the second and third notification, so draining the queue messages
// meets it in the middle.
TEST_F(Engines, AQuitMetWhileRemovingQueueMessagesIsPostedAgain)
{
    Obs->PostNotification(Seq(0, 0).Get());
    Obs->PostNotification(Seq(0, 1).Get());
    PostQuitMessage(7);
    Obs->PostNotification(Seq(0, 2).Get());

    MSG Msg;
    ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(Msg.message, XM_ENGINEQUEUE);
    DispatchMessage(&Msg);
    EXPECT_EQ(Sink.Seqs(), (std::vector<Integer> { 0, 1, 2 }));
    // After the drain, the quit is back in the queue with its exit code 7, so a loop waiting for
    // WM_QUIT still ends.
    ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Msg.message, WM_QUIT);
    EXPECT_EQ(Msg.wParam, 7u);
}

// The send first delivers the two waiting posts, then its own notification, in order 1, 2, 3; the
// Pump after it finds nothing more to deliver.
TEST_F(Engines, SendDeliversWhatWaitsFirstThenReturns)
{
    Obs->PostNotification(Seq(0, 1).Get());
    Obs->PostNotification(Seq(0, 2).Get());
    Obs->SendNotification(Seq(0, 3).Get());
    EXPECT_EQ(Sink.Seqs(), (std::vector<Integer> { 1, 2, 3 }));
    Pump();
    EXPECT_EQ(Sink.Got.size(), 3u);
}

TEST_F(Engines, HandlersThatPostAreServedByTheSameDrain)
{
    // Each delivery below 3 posts the next number, so one dispatch must deliver 0, 1, 2 and 3 in a
    // row.
    Sink.Action = [&](TSeqAspect* A) {
        if (A->Seq < 3)
            Obs->PostNotification(Seq(0, A->Seq + 1).Get());
    };
    Obs->PostNotification(Seq(0, 0).Get());
    MSG Msg;
    ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessage(&Msg);
    EXPECT_EQ(Sink.Seqs(), (std::vector<Integer> { 0, 1, 2, 3 }));
}

TEST_F(Engines, AnObservableFreedByItsOwnDeliveryStopsThere)
{
    struct TCase {
        const char* Name;
        // Each case frees the observable from inside its first delivery; the second posted message
        // must then never be delivered or stay in the queue.
        bool Posted; // else sent; posted with a second message behind the first
        bool Counted; // freed by releasing its last reference, else by Free
    };
    const TCase Cases[] = {
        { "sent", false, false },
        { "posted", true, false },
        { "sent, counted", false, true },
        { "posted, counted", true, true },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Drops the fixture's observable, so only Target's subscription receives.
        Obs.reset();
        IPtr<IXObservable> Counted;
        TXObservable* Target = C.Counted ? NewManagedObservable<TXObservable>(2, Host()) : New<TXObservable>(Host());
        if (C.Counted)
            Counted = IPtr<IXObservable>(static_cast<IXObservable*>(Target));
        else
            Obs.reset(Target);
        Target->Subscribe(TSeqAspect::StaticClass(), Sink.Handler());
        Sink.Got.clear();
        // Only one of the two holders is set in a case; resetting the empty one does nothing.
        Sink.Action = [&](TSeqAspect*) {
            Obs.reset();
            Counted.Reset();
        };
        if (C.Posted) {
            Target->PostNotification(Seq(0, 1).Get());
            Target->PostNotification(Seq(0, 2).Get());
            Pump();
        } else
            Target->SendNotification(Seq(0, 1).Get());
        EXPECT_EQ(Sink.Seqs(), (std::vector<Integer> { 1 }));
        EXPECT_EQ(Engine->Queue()->Count(), 0);
        // The lambda captures the loop's Counted by reference, so it is cleared before that
        // variable goes out of scope.
        Sink.Action = nullptr;
    }
}

TEST_F(Engines, AStackNotificationRecordIsRefusedByTheQueue)
{
    for (bool Posted : { true, false }) {
        SCOPED_TRACE(Posted ? "posted" : "sent");
        {
            // The aspect belongs to this block and the record lives on the stack; both end with
            // the block.
            TOwnedPtr<TSeqAspect> Aspect(New<TSeqAspect>(0, 1));
            TXNotificationRec Rec;
            IXNotification* N = Rec.Init(u"", nullptr, Aspect.get());
            if (Posted)
                EXPECT_THROW(Obs->PostNotification(N), EInvalidOperation);
            else
                EXPECT_THROW(Obs->SendNotification(N), EInvalidOperation);
        }
        // Neither call may leave a queue entry pointing at the ended record.
        EXPECT_EQ(Engine->Queue()->Count(), 0);
        Pump(); // nothing left that points into the ended frame
        EXPECT_TRUE(Sink.Got.empty());
    }
    // A normal post still goes through after the refused ones.
    Obs->PostNotification(Seq(0, 2).Get());
    Pump();
    EXPECT_EQ(Sink.Seqs(), (std::vector<Integer> { 2 }));
}

TEST_F(Engines, PurgeDropsOneTargetAndKeepsTheOrderOfTheRest)
{
    TSink Other;
    TOwnedPtr<TXObservable> Obs2(New<TXObservable>(Host()));
    Obs2->Subscribe(TSeqAspect::StaticClass(), Other.Handler());
    TSeqAspect::Freed = 0;
    // Even numbers go to Obs and odd numbers to Obs2, interleaved in one queue.
    for (int I = 0; I < 6; ++I)
        (I % 2 ? Obs2 : Obs)->PostNotification(Seq(0, I).Get());
    // Purging Obs frees its three notifications (0, 2, 4) at once, before any delivery, and leaves
    // 1, 3, 5 for Obs2 in their order.
    Engine->PurgeMessages(Obs.get());
    EXPECT_EQ(TSeqAspect::Freed, 3);
    Pump();
    EXPECT_TRUE(Sink.Got.empty());
    EXPECT_EQ(Other.Seqs(), (std::vector<Integer> { 1, 3, 5 }));
}

TEST_F(Engines, APurgeDuringADrainReachesWhatTheDrainHasTakenAlready)
{
    // The drain takes the whole backlog at once; a handler that frees the
    // other observable (which purges it) still stops its later messages,
    // and the order of the rest holds.
    TSink Other;
    TOwnedPtr<TXObservable> Obs2(New<TXObservable>(Host()));
    Obs2->Subscribe(TSeqAspect::StaticClass(), Other.Handler());
    for (int I = 0; I < 8; ++I)
        (I % 2 ? Obs2 : Obs)->PostNotification(Seq(0, I).Get());
    // Delivery runs 0 to Obs, 1 to Obs2, 2 to Obs; freeing Obs2 then drops 3, 5 and 7, while 4 and
    // 6 still reach Obs.
    Sink.Action = [&](TSeqAspect* A) {
        if (A->Seq == 2)
            Obs2.reset();
    };
    Pump();
    EXPECT_EQ(Sink.Seqs(), (std::vector<Integer> { 0, 2, 4, 6 }));
    EXPECT_EQ(Other.Seqs(), (std::vector<Integer> { 1 }));
    EXPECT_EQ(Engine->Queue()->Count(), 0);
}

TEST_F(Engines, AnObservableLeavesTheQueueWhenItIsDestroyed)
{
    Obs->PostNotification(Seq(0, 0).Get());
    Obs.reset();
    Pump(); // would deliver to the freed observable
    EXPECT_TRUE(Sink.Got.empty());
    EXPECT_EQ(Engine->Queue()->Count(), 0);
}

// The first command can execute and the second cannot, so one pump runs exactly one; the send then
// runs its command at once, making Runs 2.
TEST_F(Engines, CommandsRunInGearsAndOtherTargetsDropMessages)
{
    TOwnedPtr<TXGear> Gear(New<TXGear>(Host(), u"worker"));
    int Runs = 0;
    Gear->PostGearMessage(NewIntf<IXCommand, TRunCountCommand>(true, &Runs).Get());
    Gear->PostGearMessage(NewIntf<IXCommand, TRunCountCommand>(false, &Runs).Get());
    EXPECT_EQ(Runs, 0);
    Pump();
    EXPECT_EQ(Runs, 1);
    Gear->SendGearMessage(NewIntf<IXCommand, TRunCountCommand>(true, &Runs).Get());
    EXPECT_EQ(Runs, 2);

    // A notification to a plain object, and a command to an observable
    // that is no gear: dropped without error, and released.
    TObject Plain;
    TSeqAspect::Freed = 0;
    // A notification for a plain object and a command for an observable that is no gear are both
    // dropped by the pump: Runs stays 2, the aspect is freed and the sink gets nothing.
    Engine->PostMessage(&Plain, Seq(0, 0).Get());
    Engine->PostMessage(Obs.get(), NewIntf<IXCommand, TRunCountCommand>(true, &Runs).Get());
    Pump();
    EXPECT_EQ(Runs, 2);
    EXPECT_EQ(TSeqAspect::Freed, 1);
    EXPECT_TRUE(Sink.Got.empty());
}

// The engine hosts its own notifications: a post waits for the loop and a send is delivered at
// once.
TEST_F(Engines, AnEngineIsItsOwnHost)
{
    TSink Own;
    Engine->Subscribe(TSeqAspect::StaticClass(), Own.Handler());
    Engine->PostNotification(Seq(0, 1).Get());
    EXPECT_TRUE(Own.Got.empty());
    Pump();
    EXPECT_EQ(Own.Seqs(), (std::vector<Integer> { 1 }));
    Engine->SendNotification(Seq(0, 2).Get());
    EXPECT_EQ(Own.Seqs(), (std::vector<Integer> { 1, 2 }));
}

// An observable may outlast its host engine (a control freed after the
// application's engine at a program's end): it then touches nothing of the
// engine, and what it sends or posts is broadcast at once.
TEST_F(Engines, AnObservableOutlivingItsHostEngineNoLongerReachesIt)
{
    // This post is queued in the engine, so it is dropped with the engine and never delivered.
    Obs->PostNotification(Seq(0, 1).Get());
    Engine.reset();
    EXPECT_TRUE(Sink.Got.empty());
    Obs->PostNotification(Seq(0, 2).Get());
    Obs->SendNotification(Seq(0, 3).Get());
    EXPECT_EQ(Sink.Seqs(), (std::vector<Integer> { 2, 3 }));
    // The host is cleared before the observable is freed.
    Obs->SetHost(nullptr);
    Obs.reset();
}

TEST_F(Engines, DestroyingTheEngineReleasesQueuedMessagesUndelivered)
{
    // The fixture's observable goes first, so only the engine's own subscription remains.
    Obs.reset();
    TSink Own;
    Engine->Subscribe(TSeqAspect::StaticClass(), Own.Handler());
    TSeqAspect::Freed = 0;
    for (int I = 0; I < 3; ++I)
        Engine->PostNotification(Seq(0, I).Get());
    // Freeing the engine frees all three queued notifications undelivered, so Freed reads 3.
    Engine.reset();
    EXPECT_EQ(TSeqAspect::Freed, 3);
    Pump(); // the window is gone with its queue message
    EXPECT_TRUE(Own.Got.empty());
}

TEST_F(Engines, AHandlerThatRaisesLeavesTheRestForTheNextTurn)
{
    // Only the first delivery throws; it is recorded before Action runs, so seq 0 still appears in
    // Got.
    Sink.Action = [](TSeqAspect* A) {
        if (A->Seq == 0)
            throw EAbort(u"failed");
    };
    for (int I = 0; I < 3; ++I)
        Obs->PostNotification(Seq(0, I).Get());
    MSG Msg;
    ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
    // The exception leaves DispatchMessage, and the two notifications not yet delivered stay
    // queued until the next Pump.
    EXPECT_THROW(DispatchMessage(&Msg), EAbort);
    Pump();
    EXPECT_EQ(Sink.Seqs(), (std::vector<Integer> { 0, 1, 2 }));
}

TEST_F(Engines, GearsAreFoundByNameAndStartedInOrder)
{
    std::vector<String> Log;
    // Two gears named "a" and "b", added to the engine in that order and writing to one log.
    TOwnedPtr<TStartGear> A(New<TStartGear>(Host(), u"a")), B(New<TStartGear>(Host(), u"b"));
    A->Log = B->Log = &Log;
    Engine->GetGears()->Add(IPtr<IXGear>(static_cast<IXGear*>(A.get())));
    Engine->GetGears()->Add(IPtr<IXGear>(static_cast<IXGear*>(B.get())));
    Engine->Start();
    Engine->Stop();
    // Both starting and stopping follow the order in which the gears were added.
    EXPECT_EQ(Log, (std::vector<String> { u"a start", u"b start", u"a stop", u"b stop" }));
    EXPECT_EQ(InterfaceToObject(Engine->FindGear(u"b").Get()), B.get());
    // Lookup by name is exact in case: "B" does not find "b".
    EXPECT_FALSE(Engine->FindGear(u"B"));
    EXPECT_FALSE(Engine->FindGearInterface(u"a"));
    EXPECT_FALSE(Engine->FindGearInterface(u"none"));
    // The gears are taken out of the engine before A and B are freed at the end of the scope.
    Engine->GetGears()->Clear();
}

TEST(EngineWithoutWindow, RefusesToPostInsteadOfLosingTheMessage)
{
    // A TXCustomEngine made without a window has no message loop to deliver posts through.
    TOwnedPtr<TXCustomEngine> Engine(New<TXCustomEngine>());
    TSeqAspect::Freed = 0;
    // The post throws instead of queueing, and the notification's aspect is still freed, so Freed
    // reads 1 with the queue left empty.
    EXPECT_THROW(Engine->PostNotification(Seq(0, 0).Get()), EInvalidOperation);
    EXPECT_EQ(TSeqAspect::Freed, 1);
    EXPECT_EQ(Engine->Queue()->Count(), 0);
}
