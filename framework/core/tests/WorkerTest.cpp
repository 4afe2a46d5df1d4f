/*
 * Tests worker termination, cancellation, reset and the forwarding of progress notifications. TLog
 * records each notification's aspect class, sender and delivering thread, plus the name and error
 * of operation-end aspects. TTestWorker swaps its progress for a TLoudProgress that broadcasts a
 * TPing on every StepIt. From DoTerminated it also pushes an entry with a null class into the log,
 * so tests can see where that hook runs among the broadcasts.
 */
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include "framework/core/XCore.Engine.Worker.h"
#include "framework/core/XCore.Engine.h"
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using XCore::Engine::TXEngine;

namespace {

// Records every notification in arrival order.
class TLog : public TObject {
public:
    // An entry whose Aspect is null is the marker written by TTestWorker::DoTerminated, not a
    // notification.
    struct TEntry {
        TClass Aspect;
        TObject* Sender;
        TThreadID Thread;
    };
    std::vector<TEntry> Got;
    std::vector<String> Names;
    std::vector<TXErrorData> Errors;
    void On(IXNotification* N)
    {
        // The thread is stored so that tests can check which thread a posted notification was
        // delivered on.
        Got.push_back({ N->GetAspect()->ClassType(), N->GetSender(), GetCurrentThreadId() });
        // Only operation-end notifications carry a name and error data, so Names and Errors stay
        // index-aligned with each other but not with Got.
        if (auto* Op = DynamicCast<TXOperationTerminatedAspect>(N->GetAspect())) {
            Names.push_back(Op->Name);
            Errors.push_back(Op->ErrorData);
        }
    }
    TXNotificationHandler Handler() { return TXNotificationHandler::Of<&TLog::On>(this); }
    // Reduces the log to aspect classes so a whole expected sequence can be compared at once.
    std::vector<TClass> Classes() const
    {
        std::vector<TClass> R;
        for (auto& E : Got)
            R.push_back(E.Aspect);
        return R;
    }
};

class TPing : public TXCustomAspect {
    X_CLASS(TPing, TXCustomAspect)
};

// A progress that only notifies, for the forwarding of its notifications.
class TLoudProgress : public TXEmptyProgress {
    X_CLASS(TLoudProgress, TXEmptyProgress)
public:
    // The broadcast goes out through this progress object, and the worker passes it on to its own
    // subscribers.
    void StepIt() override { Broadcast(NewNotification(New<TPing>()).Get()); }
};

// Marks where DoTerminated runs among the notifications.
class TTestWorker : public TXCustomWorker {
    X_CLASS(TTestWorker, TXCustomWorker)
public:
    void Init() override
    {
        inherited::Init();
        Loud = MakeOwned<TLoudProgress>();
        // The worker's progress interface points at the object owned by Loud.
        FProgress = IPtr<IXProgress>(static_cast<IXProgress*>(Loud.get()));
    }
    void BeforeDestruction() override
    {
        inherited::BeforeDestruction();
        // Dropped after the inherited teardown, so no interface reference to Loud remains when
        // that member is freed.
        FProgress = nullptr;
    }
    TLog* Log = nullptr;
    Integer DoneCalls = 0;
    // Frees after the worker's own BeforeDestruction unsubscribed.
    TOwnedPtr<TLoudProgress> Loud;

protected:
    void DoTerminated() override
    {
        ++DoneCalls;
        // Writes the null-class marker so tests can see where DoTerminated ran among the
        // notifications.
        if (Log)
            Log->Got.push_back({ nullptr, nullptr, 0 });
    }
};

class Workers : public testing::Test {
protected:
    void SetUp() override
    {
        // With no host, notifications reach the log during the call that raised them.
        Worker.reset(New<TTestWorker>(IPtr<IInterface>()));
        Worker->Log = &Log;
        Worker->SetName(u"scan");
        Worker->SubscribeAll(Log.Handler());
    }
    // Declared before Worker, so the worker is destroyed first and never notifies a log that is
    // gone.
    TLog Log;
    TOwnedPtr<TTestWorker> Worker;
};

}

X_REGISTER_CLASS(TPing)
X_REGISTER_CLASS(TLoudProgress)
X_REGISTER_CLASS(TTestWorker)

TEST_F(Workers, TerminateRunsDoTerminatedThenBroadcastsOperationAndTaskEndOnce)
{
    // The second Terminate is ignored: only one round of notifications appears, and the first
    // error (44, 5, "file") is the one kept.
    Worker->Terminate(TXErrorData::Create(44, 5, u"file"));
    Worker->Terminate(TXErrorData::Create(45, 0, u"other"));

    // DoTerminated runs first, then the operation end, then the task end, and the worker is the
    // sender of both broadcasts.
    EXPECT_EQ(Log.Classes(),
        (std::vector<TClass> { nullptr, TXOperationTerminatedAspect::StaticClass(),
            TXTaskTerminatedAspect::StaticClass() }));
    EXPECT_EQ(Log.Got[1].Sender, Worker.get());
    EXPECT_EQ(Log.Got[2].Sender, Worker.get());
    ASSERT_EQ(Log.Names, std::vector<String> { u"scan" });
    EXPECT_EQ(Log.Errors[0].Code, 44);
    EXPECT_EQ(Log.Errors[0].Text, u"file");

    TXErrorData Kept;
    Worker->GetErrorData(Kept);
    EXPECT_EQ(Kept.Code, 44);
    EXPECT_EQ(Kept.SubCode, 5);
    EXPECT_TRUE(Worker->GetTerminated());
    EXPECT_FALSE(Worker->GetCancelled());
}

// After the worker has already ended, each Cancel still runs DoTerminated and broadcasts a task
// end, but never an operation end. Its error data becomes code 1 with subcode 0 and no text.
TEST_F(Workers, CancelEndsWithCodeOneAndOnlyTheTaskNotificationEvenTwice)
{
    Worker->Terminate(TXErrorData::Create(0, 0, {}));
    Log.Got.clear();
    Worker->Cancel();
    Worker->Cancel();

    EXPECT_EQ(Log.Classes(),
        (std::vector<TClass> { nullptr, TXTaskTerminatedAspect::StaticClass(), nullptr,
            TXTaskTerminatedAspect::StaticClass() }));
    EXPECT_TRUE(Worker->GetCancelled());
    TXErrorData Data;
    Worker->GetErrorData(Data);
    EXPECT_EQ(Data.Code, 1);
    EXPECT_EQ(Data.SubCode, 0);
    EXPECT_TRUE(Data.Text.empty());
}

TEST_F(Workers, TerminateWithCodeOneCountsAsCancelledAndResetMakesTheWorkerIdle)
{
    // An error code of 1 is reported as cancelled, just as Cancel is.
    Worker->Terminate(TXErrorData::Create(1, 0, {}));
    EXPECT_TRUE(Worker->GetCancelled());

    // Reset clears the terminated and cancelled states and the error data.
    Worker->Reset();
    EXPECT_FALSE(Worker->GetTerminated());
    EXPECT_FALSE(Worker->GetCancelled());
    TXErrorData Data;
    Worker->GetErrorData(Data);
    EXPECT_EQ(Data.Code, 0);

    // Idle again: the next end is announced.
    Log.Got.clear();
    Worker->Terminate(TXErrorData::Create(0, 0, {}));
    // Three entries: the DoTerminated marker, the operation end and the task end.
    EXPECT_EQ(Log.Got.size(), 3u);
}

TEST_F(Workers, WithoutAHostProgressIsForwardedAtOnce)
{
    // Without a host, the TPing raised by the progress reaches the worker's subscribers at once.
    Worker->GetProgress()->StepIt();
    EXPECT_EQ(Log.Classes(), std::vector<TClass> { TPing::StaticClass() });
}

TEST(WorkerProgress, WithAHostProgressFromAThreadArrivesOnTheEnginesThreadWhenPumped)
{
    TManualClock Clock;
    TOwnedPtr<TXEngine> Engine(New<TXEngine>(u"main"));
    TLog Log;
    TOwnedPtr<TTestWorker> Worker(New<TTestWorker>(IPtr<IInterface>(static_cast<IXEngine*>(Engine.get()))));
    Worker->Subscribe(TPing::StaticClass(), Log.Handler());

    // Reported from another thread, the notification is posted to the engine and not delivered
    // until this thread pumps messages.
    std::thread T([&] { Worker->GetProgress()->StepIt(); });
    T.join();
    EXPECT_TRUE(Log.Got.empty());

    MSG Msg;
    while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&Msg);
    ASSERT_EQ(Log.Got.size(), 1u);
    // Delivery happens on the thread that pumps the queue, not on the thread that reported.
    EXPECT_EQ(Log.Got[0].Thread, GetCurrentThreadId());
    // The worker is freed while Log, declared before it, still exists.
    Worker.reset();
}

TEST(WorkerProgress, ThePlainWorkerReportsToTheSharedEmptyProgress)
{
    TOwnedPtr<TXCustomWorker> Worker(New<TXCustomWorker>(IPtr<IInterface>()));
    IPtr<IXProgress> P = Worker->GetProgress();
    ASSERT_TRUE(P);
    // A plain TXCustomWorker reports to the one shared EmptyProgress object, which ignores
    // SetPerMille and keeps its position at 0.
    EXPECT_EQ(InterfaceToObject(P.Get()), EmptyProgress());
    P->SetPerMille(500);
    EXPECT_EQ(P->GetPosition(), 0);
}
