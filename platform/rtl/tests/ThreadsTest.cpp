/*
 * Tests TThread's life cycle with TTestThread, a worker whose Execute runs a body each test
 * supplies. Its destructor fulfils an optional promise, so a test can wait for destruction that
 * happens on another thread. The tests cover Synchronize, Queue and OnTerminate running on the
 * main thread while it waits or calls CheckSynchronize, exceptions crossing threads, start and
 * wait errors, FreeOnTerminate, terminate requests, and TThreadEnd signals that outlive a thread
 * freeing itself. MakeThread creates threads suspended, so each test sets the body and handlers
 * before Start.
 */
#include "platform/rtl/Threads.h"
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A worker whose body is given by the test.
class TTestThread : public TThread {
    X_CLASS(TTestThread, TThread)
public:
    // Set before Start; Execute reads it on the worker thread.
    std::function<void(TTestThread&)> Body;
    // Shared so a test keeps its future after the thread frees itself. The destructor sets it on
    // whichever thread destroys the object.
    std::shared_ptr<std::promise<void>> Destroyed;
    ~TTestThread() override
    {
        if (Destroyed)
            Destroyed->set_value();
    }
    using TThread::SetReturnValue;

protected:
    void Execute() override
    {
        if (Body)
            Body(*this);
    }
};

TTestThread* MakeThread(std::function<void(TTestThread&)> Body)
{
    // The true argument creates the thread suspended, so the body is in place before it runs. The
    // caller owns the result unless FreeOnTerminate is set.
    auto* T = New<TTestThread>(true);
    T->Body = std::move(Body);
    return T;
}

}
X_REGISTER_CLASS(TTestThread)

TEST(Threads, SynchronizeAndOnTerminateRunOnTheMainThreadWhileItWaits)
{
    TThreadID SyncThread = 0, TerminateThread = 0, WorkerThread = 0;
    bool ResumedAfterSync = false;
    TOwnedPtr<TTestThread> T(MakeThread([&](TTestThread& Self) {
        WorkerThread = GetCurrentThreadId();
        // Synchronize blocks the worker until the main thread runs the method, which here happens
        // inside WaitFor. ResumedAfterSync shows the method ran before Synchronize returned.
        Self.Synchronize([&] { SyncThread = GetCurrentThreadId(); });
        ResumedAfterSync = SyncThread != 0;
        Self.SetReturnValue(42);
    }));
    T->SetOnTerminate([&](TObject* Sender) {
        EXPECT_EQ(Sender, T.get());
        TerminateThread = GetCurrentThreadId();
    });
    T->Start();
    // WaitFor returns the value given to SetReturnValue. While waiting, it runs the synchronized
    // method and OnTerminate on the main thread.
    EXPECT_EQ(T->WaitFor(), 42);
    EXPECT_TRUE(T->Finished());
    EXPECT_EQ(SyncThread, MainThreadID);
    EXPECT_EQ(TerminateThread, MainThreadID);
    EXPECT_NE(WorkerThread, MainThreadID);
    EXPECT_EQ(T->ThreadID(), WorkerThread);
    EXPECT_TRUE(ResumedAfterSync);
}

TEST(Threads, QueuedMethodsRunInOrderAtTheNextCheck)
{
    std::vector<int> Ran;
    TOwnedPtr<TTestThread> T(MakeThread([&](TTestThread& Self) {
        for (int I = 0; I < 3; ++I)
            Self.Queue([&Ran, I] { Ran.push_back(I); });
    }));
    T->Start();
    T->WaitFor();
    // Queue does not block the worker, so the methods run only here. The loop keeps calling
    // CheckSynchronize until it reports nothing more, and the methods run in the order queued.
    while (CheckSynchronize()) { }
    EXPECT_EQ(Ran, (std::vector<int> { 0, 1, 2 }));
}

TEST(Threads, QueuedMethodsOfAFreedThreadNeverRun)
{
    bool RanForFreed = false, RanForOther = false;
    TTestThread* Freed = MakeThread(nullptr);
    TOwnedPtr<TTestThread> Other(MakeThread(nullptr));
    // Queue from a plain std::thread adds to the main thread's pending work without waiting, so
    // both methods are pending when Freed is destroyed.
    std::thread([&] {
        TThread::Queue(Freed, [&] { RanForFreed = true; });
        TThread::Queue(Other.get(), [&] { RanForOther = true; });
    }).join();
    Freed->Free();
    // Freeing a thread drops its pending queued methods, while the other thread's method still
    // runs.
    CheckSynchronize();
    EXPECT_FALSE(RanForFreed);
    EXPECT_TRUE(RanForOther);
}

TEST(Threads, ExceptionsReachTheRightThread)
{
    bool WorkerCaught = false;
    TOwnedPtr<TTestThread> T(MakeThread([&](TTestThread& Self) {
        try {
            // An exception in a synchronized method is rethrown on the worker inside Synchronize,
            // not on the main thread.
            Self.Synchronize([] { throw EAbort(u"from main"); });
        } catch (const EAbort&) {
            WorkerCaught = true;
        }
        // An exception leaving the body ends the thread and is kept as FatalException rather than
        // thrown from WaitFor.
        throw EConvertError(u"from worker");
    }));
    T->Start();
    T->WaitFor();
    EXPECT_TRUE(WorkerCaught);
    ASSERT_TRUE(T->FatalException());
    EXPECT_THROW(std::rethrow_exception(T->FatalException()), EConvertError);
}

TEST(Threads, LifecycleErrorsAreReported)
{
    TOwnedPtr<TTestThread> Suspended(MakeThread(nullptr));
    EXPECT_FALSE(Suspended->Started());
    // Waiting for a thread that was never started raises EThread, and so does a second Start.
    EXPECT_THROW(Suspended->WaitFor(), EThread);
    Suspended->Start();
    EXPECT_THROW(Suspended->Start(), EThread);
    Suspended->WaitFor();

    // A thread terminated before it starts never runs its body.
    bool BodyRan = false;
    TOwnedPtr<TTestThread> Early(MakeThread([&](TTestThread&) { BodyRan = true; }));
    Early->Terminate();
    Early->Start();
    Early->WaitFor();
    EXPECT_FALSE(BodyRan);

    std::promise<bool> Raised;
    std::thread Other([&] {
        try {
            // Off the main thread, CheckSynchronize raises EThread. The promise carries the
            // outcome back to the main thread for the check.
            CheckSynchronize();
            Raised.set_value(false);
        } catch (const EThread&) {
            Raised.set_value(true);
        }
    });
    Other.join();
    EXPECT_TRUE(Raised.get_future().get());
}

TEST(Threads, FreeingAnUnfinishedThreadTerminatesAndWaits)
{
    std::promise<void> Entered;
    TTestThread* T = MakeThread([&](TTestThread& Self) {
        Entered.set_value();
        // The loop ends only once Free has set Terminated, so the test would hang if Free waited
        // without setting it.
        while (!Self.Terminated())
            std::this_thread::yield();
    });
    T->Start();
    Entered.get_future().wait();
    T->Free(); // returns only once Execute has seen Terminated
    SUCCEED();
}

TEST(Threads, FreeOnTerminateFreesOnItsOwnThread)
{
    auto Destroyed = std::make_shared<std::promise<void>>();
    auto Done = Destroyed->get_future();
    TTestThread* T = MakeThread(nullptr);
    T->Destroyed = Destroyed;
    T->SetFreeOnTerminate(true);
    // A thread that frees itself can't be waited for, so WaitFor raises even before Start.
    EXPECT_THROW(T->WaitFor(), EThread);
    T->Start();
    // Destruction happens on the worker with no Free call. The test returns only after the
    // destructor fulfils the promise.
    Done.wait();
}

TEST(Threads, EndSettingsHoldUntilTheBodyEndsAndAreRefusedAfter)
{
    // Set while the body runs: both take effect.
    std::promise<void> Gate;
    std::shared_future<void> Open = Gate.get_future().share();
    auto Destroyed = std::make_shared<std::promise<void>>();
    auto Gone = Destroyed->get_future();
    TTestThread* Running = MakeThread([Open](TTestThread&) { Open.wait(); });
    Running->Destroyed = Destroyed;
    Running->Start();
    bool Ended = false;
    // Both settings are made after Start, but the body is still blocked on Open, so they still
    // apply.
    Running->SetOnTerminate([&](TObject*) { Ended = true; });
    Running->SetFreeOnTerminate(true);
    Gate.set_value();
    // The main thread keeps calling CheckSynchronize so OnTerminate can run there. The thread then
    // frees itself, and its destructor makes Gone ready.
    while (Gone.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        CheckSynchronize();
        std::this_thread::yield();
    }
    EXPECT_TRUE(Ended);

    // Once the body has ended, from OnTerminate or later: refused.
    TOwnedPtr<TTestThread> T(MakeThread(nullptr));
    int RefusedInside = 0;
    T->SetOnTerminate([&](TObject*) {
        try {
            // Inside OnTerminate the body has already ended, so changing either setting raises
            // EThread, and both refusals are counted.
            T->SetFreeOnTerminate(true);
        } catch (const EThread&) {
            ++RefusedInside;
        }
        try {
            T->SetOnTerminate(nullptr);
        } catch (const EThread&) {
            ++RefusedInside;
        }
    });
    T->Start();
    T->WaitFor();
    EXPECT_EQ(RefusedInside, 2);
    EXPECT_THROW(T->SetFreeOnTerminate(true), EThread);
    EXPECT_FALSE(T->FreeOnTerminate());

    // Freeing itself under a waiter: refused.
    bool Refused = false;
    TOwnedPtr<TTestThread> Waited(MakeThread([&](TTestThread& Self) {
        // Once this returns the main thread is inside WaitFor, since only there could the method
        // run. FreeOnTerminate set now would destroy the object under that wait.
        Self.Synchronize([] {}); // the main thread is inside WaitFor now
        try {
            Self.SetFreeOnTerminate(true);
        } catch (const EThread&) {
            Refused = true;
        }
    }));
    Waited->Start();
    Waited->WaitFor();
    EXPECT_TRUE(Refused);
    EXPECT_FALSE(Waited->FreeOnTerminate());
}

namespace {
// Records on which thread each terminate request arrived.
class TRequestThread : public TTestThread {
    X_CLASS(TRequestThread, TTestThread)
public:
    std::vector<TThreadID> Requests;

protected:
    // Runs on the thread that calls Terminate, so each call records its caller.
    void TerminatedSet() override { Requests.push_back(GetCurrentThreadId()); }
};
}
X_REGISTER_CLASS(TRequestThread)

TEST(Threads, TerminateRequestsRunOnTheCallingThread)
{
    TOwnedPtr<TRequestThread> T(New<TRequestThread>(true));
    std::promise<TThreadID> Worker;
    T->Body = [&](TTestThread& Self) {
        Worker.set_value(GetCurrentThreadId());
        // The worker's own request comes first. WaitFor ensures it is recorded before the main
        // thread's Terminate.
        Self.Terminate();
    };
    T->Start();
    const TThreadID WorkerID = Worker.get_future().get();
    T->WaitFor();
    T->Terminate();
    EXPECT_EQ(T->Requests, (std::vector<TThreadID> { WorkerID, MainThreadID }));
    EXPECT_TRUE(T->Terminated());
}

// The end signal outlives a thread that frees itself, and a wait for it on
// the main thread runs the end handler meanwhile.
TEST(Threads, EndSignalWaitsForAThreadThatFreesItself)
{
    auto Destroyed = std::make_shared<std::promise<void>>();
    auto Gone = Destroyed->get_future();
    std::promise<void> Release;
    auto Released = Release.get_future().share();
    TTestThread* T = MakeThread([Released](TTestThread&) { Released.wait(); });
    T->Destroyed = Destroyed;
    bool HandlerRan = false;
    T->SetOnTerminate([&](TObject*) { HandlerRan = true; });
    T->SetFreeOnTerminate(true);
    // Taken before Start, because a thread freeing itself may be gone at any point afterwards. The
    // shared pointer keeps the signal alive past the thread.
    std::shared_ptr<TThreadEnd> End = T->EndSignal();
    T->Start();
    EXPECT_FALSE(End->Ended());
    Release.set_value();
    // Waiting on the main thread also runs OnTerminate. By the time the wait returns, HandlerRan
    // is set and the thread has destroyed itself.
    End->WaitFor();
    EXPECT_TRUE(End->Ended());
    EXPECT_TRUE(HandlerRan);
    EXPECT_EQ(Gone.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

// A synchronized method of the thread's body that frees the thread (as a
// handler of the worker's own broadcast frees its gear) ends it: the body's
// wait gives up, the body runs on to its end, OnTerminate still runs, and
// the free returns. Waiting for the end inside such a method works alike
// for a thread that frees itself.
TEST(Threads, FreeingAThreadInsideItsOwnSynchronizedMethodEndsIt)
{
    for (bool FreesItself : { false, true }) {
        SCOPED_TRACE(FreesItself ? "frees itself" : "freed by its owner");
        bool AfterSync = false, Terminated = false, EndedBeforeReturn = false;
        auto Destroyed = std::make_shared<std::promise<void>>();
        auto Gone = Destroyed->get_future();
        TTestThread* T = MakeThread([&](TTestThread& Self) {
            // This method runs on the main thread inside End->WaitFor below.
            Self.Synchronize([&Self, FreesItself, &EndedBeforeReturn] {
                if (FreesItself) {
                    std::shared_ptr<TThreadEnd> End = Self.EndSignal();
                    Self.Terminate();
                    // Nested here, this wait can return only if the worker's Synchronize stops
                    // waiting for the method to finish.
                    End->WaitFor();
                    EndedBeforeReturn = End->Ended();
                } else {
                    // Free runs on the main thread while the worker is still blocked in
                    // Synchronize.
                    Self.Free();
                    EndedBeforeReturn = true;
                }
            });
            // On both paths Terminated is already set when Synchronize returns.
            AfterSync = Self.Terminated();
        });
        T->Destroyed = Destroyed;
        T->SetOnTerminate([&](TObject*) { Terminated = true; });
        // When false, the Free inside the method is the only free. When true, the thread destroys
        // itself.
        T->SetFreeOnTerminate(FreesItself);
        std::shared_ptr<TThreadEnd> End = T->EndSignal();
        T->Start();
        End->WaitFor(); // runs the body's method meanwhile
        // On both paths the object must be destroyed by the time the outer wait returns.
        EXPECT_EQ(Gone.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_TRUE(AfterSync);
        EXPECT_TRUE(Terminated);
        EXPECT_TRUE(EndedBeforeReturn);
    }
}
