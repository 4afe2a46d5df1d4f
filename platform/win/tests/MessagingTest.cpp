/*
 * Exercises the emulated Windows messaging layer: posting from one or many threads, cross-thread
 * sends, peek filters, quit ordering, timers, time-change broadcasts, thread synchronization,
 * procedure hooks and windows destroyed while their messages wait. The fixture drains the thread's
 * queue before and after each test and destroys every window made through Recorder, so no message
 * or window carries over between tests. Time moves only when a test advances a manual clock, so
 * when a timer fires depends on the Advance calls and not on real time.
 */
#include "platform/rtl/Threads.h"
#include "platform/win/Timers.h"
#include "platform/win/WinApi.h"
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test runs on a manual clock and starts with an empty queue.
class Messaging : public testing::Test {
protected:
    // Removes anything an earlier test left on this thread's queue, so it cannot reach this test's
    // windows.
    void SetUp() override { Drain(); }
    void TearDown() override
    {
        // Windows are destroyed before the final drain, so the drain also takes whatever was still
        // queued for them.
        for (HWND W : Windows)
            DestroyWindow(W);
        Drain();
    }

    // Removes without dispatching, so no window procedure runs for the discarded messages.
    static void Drain()
    {
        MSG Msg;
        while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) { }
    }

    // A hidden window that records what reaches its procedure.
    HWND Recorder(std::vector<MSG>* Log, LRESULT Answer = 0)
    {
        // Creation and destruction messages are not logged, so the log holds only what the test
        // sends, posts or arms as a timer.
        HWND W = CreateHiddenWindow([Log, Answer](HWND Wnd, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
            if (M == WM_CREATE || M == WM_DESTROY || M == WM_NCDESTROY)
                return 0;
            // Only hwnd, message, wParam and lParam are filled; time and point stay zero and the
            // tests never compare them.
            Log->push_back(MSG { Wnd, M, WP, LP, 0, {} });
            return Answer;
        });
        // Recorded so TearDown destroys the window even when an assertion ends the test early.
        Windows.push_back(W);
        return W;
    }

    // Pumps until nothing is waiting.
    static void Pump()
    {
        MSG Msg;
        while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&Msg);
    }

    // Lives as long as the fixture, so every test of this fixture sees time move only through
    // Clock.
    TManualClock Clock;
    std::vector<HWND> Windows;
};

}

TEST_F(Messaging, PostsFromSeveralThreadsArriveInOrderPerSender)
{
    std::vector<MSG> Log;
    HWND W = Recorder(&Log);
    // wParam carries the sender's number and lParam its sequence number, so each message names who
    // sent it and in what position.
    constexpr int Senders = 4, Each = 500;
    std::vector<std::thread> Threads;
    for (int S = 0; S < Senders; ++S)
        Threads.emplace_back([=] {
            for (int I = 0; I < Each; ++I)
                EXPECT_TRUE(PostMessage(W, WM_APP + 200, S, I));
        });
    // The main loop blocks meanwhile and is woken by the posts.
    MSG Msg;
    // Exactly 2000 messages are taken; a result of 1 means neither WM_QUIT nor an error.
    for (int Got = 0; Got < Senders * Each; ++Got) {
        ASSERT_EQ(GetMessage(&Msg, nullptr, 0, 0), 1);
        DispatchMessage(&Msg);
    }
    for (auto& T : Threads)
        T.join();
    // Next[s] is the lParam expected next from sender s: the order within each sender is checked,
    // but not how senders interleave.
    std::vector<LPARAM> Next(Senders, 0);
    for (const MSG& M : Log) {
        ASSERT_EQ(M.message, WM_APP + 200);
        EXPECT_EQ(M.lParam, Next[M.wParam]++);
    }
    // Each counter ending at 500 shows no message was lost or delivered twice.
    EXPECT_EQ(Next, std::vector<LPARAM>(Senders, Each));
}

TEST_F(Messaging, SendRunsAtOnceOnTheOwnerAndWaitsAcrossThreads)
{
    std::vector<MSG> Log;
    HWND W = Recorder(&Log, 77);
    // On the owner's own thread the procedure is called directly and its answer, 77, comes back.
    EXPECT_EQ(SendMessage(W, WM_USER, 1, 2), 77);
    ASSERT_EQ(Log.size(), 1u);

    TThreadID HandledOn = 0;
    HWND Echo = CreateHiddenWindow([&](HWND Wnd, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
        if (M != WM_USER)
            return DefWindowProc(Wnd, M, WP, LP);
        HandledOn = GetCurrentThreadId();
        // Sending back to the waiting sender must not dead-lock.
        return SendMessage(reinterpret_cast<HWND>(LP), WM_USER + 1, 0, 0) + 1;
    });
    Windows.push_back(Echo);
    LRESULT Answer = 0;
    // The worker sends to Echo, which the main thread owns. Echo then sends back to Back, which
    // the blocked worker owns and answers with 41. Echo adds 1, so the answer is 42.
    std::thread Worker([&] {
        HWND Back = CreateHiddenWindow([](HWND Wnd, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
            return M == WM_USER + 1 ? 41 : DefWindowProc(Wnd, M, WP, LP);
        });
        Answer = SendMessage(Echo, WM_USER, 0, reinterpret_cast<LPARAM>(Back));
        DestroyWindow(Back);
        // The sent message is handled inside GetMessage without making it return; this post is
        // what makes it return 1.
        PostMessage(Echo, WM_NULL, 0, 0); // lets the main loop return
    });
    MSG Msg;
    // A single GetMessage is enough: the incoming send and the nested send back are both served
    // while it waits.
    ASSERT_EQ(GetMessage(&Msg, nullptr, 0, 0), 1);
    Worker.join();
    EXPECT_EQ(Answer, 42);
    EXPECT_EQ(HandledOn, MainThreadID);

    // A window whose thread has ended takes nothing.
    HWND Orphan = nullptr;
    // The creating thread ends at once, so the window is dead by the time it is used: sends return
    // 0 and posts fail.
    std::thread([&] { Orphan = CreateHiddenWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 5; }); }).join();
    EXPECT_FALSE(IsWindow(Orphan));
    EXPECT_EQ(SendMessage(Orphan, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(Orphan, WM_USER, 0, 0));
}

TEST_F(Messaging, PeekFiltersByWindowAndRange)
{
    std::vector<MSG> Log;
    HWND A = Recorder(&Log), B = Recorder(&Log);
    // The filter value -1 selects only messages posted to the thread itself, which have a null
    // hwnd.
    const HWND ThreadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
    struct {
        HWND Filter;
        UINT Min, Max;
        HWND WantWnd;
        UINT WantMsg; // 0: nothing matches
    } Cases[] = {
        { nullptr, 0, 0, A, WM_USER + 1 },
        { B, 0, 0, B, WM_USER + 2 },
        { nullptr, WM_USER + 3, WM_APP, nullptr, WM_USER + 3 },
        { ThreadOnly, 0, 0, nullptr, WM_USER + 3 },
        { A, WM_USER + 2, WM_USER + 3, nullptr, 0 },
        { nullptr, WM_APP, WM_APP + 10, nullptr, 0 },
    };
    // Each case starts from the same queue: A's WM_USER+1, B's WM_USER+2, then the thread message
    // WM_USER+3. For example, filter A with range WM_USER+2..WM_USER+3 finds nothing, because A
    // only has WM_USER+1.
    for (const auto& C : Cases) {
        Drain();
        PostMessage(A, WM_USER + 1, 0, 0);
        PostMessage(B, WM_USER + 2, 0, 0);
        PostThreadMessage(GetCurrentThreadId(), WM_USER + 3, 0, 0);
        MSG Msg;
        ASSERT_EQ(PeekMessage(&Msg, C.Filter, C.Min, C.Max, PM_NOREMOVE), C.WantMsg != 0);
        if (!C.WantMsg)
            continue;
        EXPECT_EQ(Msg.message, C.WantMsg);
        EXPECT_EQ(Msg.hwnd, C.WantWnd);
        // NOREMOVE left it; REMOVE takes the same one, then it is gone.
        MSG Again;
        ASSERT_TRUE(PeekMessage(&Again, C.Filter, C.Min, C.Max, PM_REMOVE));
        EXPECT_EQ(Again.message, C.WantMsg);
        // Each message was posted once, so anything still found must be a different message.
        if (PeekMessage(&Again, C.Filter, C.Min, C.Max, PM_NOREMOVE))
            EXPECT_NE(Again.message, C.WantMsg);
    }
    // A filter naming a dead window, or one of another thread, is an error.
    MSG Msg;
    HWND Other = nullptr;
    std::promise<void> Made, Release;
    // The owner thread keeps Other alive until Release is set, so Other is a live window of
    // another thread.
    std::thread Owner([&] {
        Other = CreateHiddenWindow([](HWND W, UINT M, WPARAM WP, LPARAM LP) { return DefWindowProc(W, M, WP, LP); });
        Made.set_value();
        Release.get_future().wait();
    });
    Made.get_future().wait();
    // Filtering on another thread's window is an error: -1, not a wait.
    EXPECT_EQ(GetMessage(&Msg, Other, 0, 0), -1);
    EXPECT_EQ(DispatchMessage(&(Msg = MSG { Other, WM_USER, 0, 0, 0, {} })), 0);
    // A window cannot be destroyed from a thread that does not own it.
    EXPECT_FALSE(DestroyWindow(Other));
    Release.set_value();
    Owner.join();
    // After the owner thread ends the window is dead, and the filter is still an error.
    EXPECT_EQ(GetMessage(&Msg, Other, 0, 0), -1);
}

TEST_F(Messaging, QuitComesAfterPostedMessagesAndPassesAnyFilter)
{
    std::vector<MSG> Log;
    HWND W = Recorder(&Log);
    const UINT Engine = WM_APP + 200;
    PostMessage(W, Engine, 0, 0);
    // The quit is posted between the two engine posts, but it still comes out after both.
    PostQuitMessage(7);
    PostMessage(W, Engine, 0, 0);
    PostMessage(W, WM_USER, 0, 0);

    MSG Msg;
    // The first unfiltered get takes the first engine post.
    ASSERT_EQ(GetMessage(&Msg, nullptr, 0, 0), 1);
    EXPECT_EQ(Msg.message, Engine);
    // The engine's way of collapsing its posts: the second post, then the
    // quit, whatever the range.
    ASSERT_TRUE(PeekMessage(&Msg, W, Engine, Engine, PM_REMOVE));
    EXPECT_EQ(Msg.message, Engine);
    // WM_QUIT passes a window and range filter that no posted message of its kind could match.
    ASSERT_TRUE(PeekMessage(&Msg, W, Engine, Engine, PM_NOREMOVE));
    EXPECT_EQ(Msg.message, WM_QUIT);
    ASSERT_TRUE(PeekMessage(&Msg, W, Engine, Engine, PM_REMOVE));
    EXPECT_EQ(Msg.message, WM_QUIT);
    // The quit's wParam carries the exit code given to PostQuitMessage.
    EXPECT_EQ(Msg.wParam, 7u);
    // WM_USER lies outside the range, so nothing remains once the quit is taken.
    EXPECT_FALSE(PeekMessage(&Msg, W, Engine, Engine, PM_REMOVE));
    // The quit is posted again with the same code so the unfiltered loop below still ends with it.
    PostQuitMessage(static_cast<int>(Msg.wParam));

    // Unfiltered: the waiting posted message first, then the quit.
    ASSERT_EQ(GetMessage(&Msg, nullptr, 0, 0), 1);
    EXPECT_EQ(Msg.message, WM_USER);
    // GetMessage returns 0 for WM_QUIT.
    EXPECT_EQ(GetMessage(&Msg, nullptr, 0, 0), 0);
    EXPECT_EQ(Msg.wParam, 7u);
}

TEST_F(Messaging, TimersFireInDueOrderAfterPostedMessages)
{
    std::vector<MSG> Log;
    HWND W = Recorder(&Log);
    // Each timer's id equals its interval in milliseconds.
    SetTimer(W, 30, 30, nullptr);
    SetTimer(W, 10, 10, nullptr);
    SetTimer(W, 20, 20, nullptr);
    MSG Msg;
    // At 9 ms no timer is due yet.
    Clock.Advance(9);
    EXPECT_FALSE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
    // At 30 ms all three are due, yet the WM_USER posted afterwards is dispatched before them. The
    // timers then follow in due order: 10, 20, 30.
    Clock.Advance(21);
    PostMessage(W, WM_USER, 0, 0);
    Pump();
    std::vector<UINT_PTR> Order;
    for (const MSG& M : Log)
        Order.push_back(M.message == WM_TIMER ? M.wParam : 0);
    EXPECT_EQ(Order, (std::vector<UINT_PTR> { 0, 10, 20, 30 }));

    // Re-armed from the moment each fired (now), not from the missed due times.
    Log.clear();
    KillTimer(W, 20);
    KillTimer(W, 30);
    // Timer 10 fired at 30 and is re-armed for 40, so nothing fires at 39 and it fires at 40. Had
    // it been re-armed from its missed due time, it would already fire at 39.
    Clock.Advance(9);
    Pump();
    EXPECT_TRUE(Log.empty());
    Clock.Advance(1);
    Pump();
    EXPECT_EQ(Log.size(), 1u);
    // Killing a timer that is already gone reports false.
    EXPECT_FALSE(KillTimer(W, 20));
    // A handle that is no window gets no timer, shown by an id of 0.
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(12345), 1, 10, nullptr), 0u);
}

namespace {
// Kept global because a TIMERPROC is a plain function pointer and cannot capture.
int ThreadTimerCalls = 0;
void CountThreadTimer(HWND, UINT, UINT_PTR, DWORD)
{
    ++ThreadTimerCalls;
}
}

TEST_F(Messaging, ThreadTimersCallTheirProcedureOnlyWhileAlive)
{
    ThreadTimerCalls = 0;
    // With no window and id 0, a thread timer is made and a nonzero id is chosen for it.
    UINT_PTR Id = SetTimer(nullptr, 0, 100, &CountThreadTimer);
    ASSERT_NE(Id, 0u);
    Clock.Advance(100);
    MSG Msg;
    ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Msg.message, WM_TIMER);
    // A thread timer's message carries no window.
    EXPECT_EQ(Msg.hwnd, nullptr);
    DispatchMessage(&Msg);
    EXPECT_EQ(ThreadTimerCalls, 1);
    // Killed after its message was taken: the message calls nothing.
    KillTimer(nullptr, Id);
    // Dispatching the same MSG copy a second time checks that the killed timer's procedure is no
    // longer reached.
    DispatchMessage(&Msg);
    EXPECT_EQ(ThreadTimerCalls, 1);
}

TEST_F(Messaging, TimerObjectMayFreeItselfInItsHandler)
{
    int Calls = 0;
    auto* Timer = New<TTimerObject>();
    // The handle is taken before the object frees itself, so the window's end can still be checked
    // afterwards.
    HWND Window = Timer->Handle();
    Timer->SetInterval(50);
    Timer->SetOnTimer([&](TObject* Sender) {
        ++Calls;
        Sender->Free();
    });
    // With an interval of 50, nothing fires at 49 and one call comes at 50.
    Clock.Advance(49);
    Pump();
    EXPECT_EQ(Calls, 0);
    Clock.Advance(1);
    Pump();
    EXPECT_EQ(Calls, 1);
    // Freeing the object inside its own handler also destroyed its window, and the dispatch that
    // called it still returned normally.
    EXPECT_FALSE(IsWindow(Window));
    Clock.Advance(1000);
    Pump();
    EXPECT_EQ(Calls, 1);

    // Disabled, it stays silent; enabled again, it counts from then.
    TOwnedPtr<TTimerObject> Repeating(New<TTimerObject>());
    Repeating->SetOnTimer([&](TObject*) { ++Calls; });
    // Disabled before any time passes, so 5000 ms bring no call.
    Repeating->SetEnabled(false);
    Clock.Advance(5000);
    Pump();
    EXPECT_EQ(Calls, 1);
    // Each of the two 1000 ms advances after enabling brings one call, taking the count from 1 to
    // 3.
    Repeating->SetEnabled(true);
    Clock.Advance(1000);
    Pump();
    Clock.Advance(1000);
    Pump();
    EXPECT_EQ(Calls, 3);
}

TEST_F(Messaging, AdvancingTheClockWakesALoopWaitingOnAnotherThread)
{
    std::promise<void> Armed;
    std::promise<UINT> Got;
    std::thread Loop([&] {
        HWND W =
            CreateHiddenWindow([](HWND Wnd, UINT M, WPARAM WP, LPARAM LP) { return DefWindowProc(Wnd, M, WP, LP); });
        // The timer is made on the loop thread, and Armed is only set after it, so the Advance
        // cannot come first.
        SetTimer(W, 1, 1000, nullptr);
        Armed.set_value();
        MSG Msg;
        GetMessage(&Msg, nullptr, 0, 0);
        Got.set_value(Msg.message);
        DestroyWindow(W);
    });
    Armed.get_future().wait();
    // Advancing from the main thread must wake the GetMessage blocked on the loop thread.
    Clock.Advance(1000);
    EXPECT_EQ(Got.get_future().get(), WM_TIMER);
    Loop.join();
}

TEST_F(Messaging, WallClockJumpsSendTimeChangeToTopLevelWindows)
{
    int TopLevel = 0, Child = 0;
    HWND Top = CreateHiddenWindow([&](HWND W, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
        TopLevel += M == WM_TIMECHANGE;
        return 0;
    });
    Windows.push_back(Top);
    // Static because lpfnWndProc is a captureless lambda converted to a function pointer.
    static int* ChildCount;
    ChildCount = &Child;
    WNDCLASS Class;
    Class.lpszClassName = u"MessagingChild";
    Class.lpfnWndProc = [](HWND W, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
        if (M == WM_TIMECHANGE)
            ++*ChildCount;
        return DefWindowProc(W, M, WP, LP);
    };
    RegisterClass(Class);
    // The name differs from the registered one only in case, so class lookup ignores case.
    ASSERT_NE(CreateWindowEx(0, u"messagingCHILD", u"", WS_CHILD, Top), nullptr);

    Clock.Advance(60000); // time passing is no jump
    Pump();
    EXPECT_EQ(TopLevel, 0);
    // Setting the local time is a jump: exactly one WM_TIMECHANGE arrives, and only the top-level
    // window gets it.
    Clock.SetLocalTime(EncodeDateTime(2024, 6, 1, 8, 30, 0, 0));
    Pump();
    EXPECT_EQ(TopLevel, 1);
    EXPECT_EQ(Child, 0);
    SYSTEMTIME Local, Utc;
    GetLocalTime(&Local);
    EXPECT_EQ(Local.wHour * 100 + Local.wMinute, 830);
    EXPECT_EQ(Local.wDayOfWeek, 6); // a Saturday
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2024, 6, 1));

    // An offset of 120 shows up as local time two hours ahead of UTC.
    Clock.SetUtcOffset(120);
    Pump();
    EXPECT_EQ(TopLevel, 2);
    GetSystemTime(&Utc);
    GetLocalTime(&Local);
    // Adding 24 keeps the difference between 0 and 23 when the two hours fall on either side of
    // midnight.
    EXPECT_EQ((Local.wHour - Utc.wHour + 24) % 24, 2);
    UnregisterClass(u"MessagingChild");
}

TEST_F(Messaging, SynchronizeAndQueueRunWhileTheMainThreadPumps)
{
    class TWorker : public TThread {
    public:
        HWND Notify = nullptr;
        TThreadID SyncOn = 0, QueueOn = 0;

    protected:
        void Execute() override
        {
            // Synchronize returns only after the call ran on the main thread; the post follows
            // both calls.
            Synchronize([this] { SyncOn = GetCurrentThreadId(); });
            Queue([this] { QueueOn = GetCurrentThreadId(); });
            PostMessage(Notify, WM_USER, 0, 0);
        }
    };
    std::vector<MSG> Log;
    auto* Worker = new TWorker();
    Worker->Notify = Recorder(&Log);
    Construct(Worker, true);
    Worker->Start();
    MSG Msg;
    // The loop ends only when both the notify post has been logged and the queued call has set
    // QueueOn.
    while (Log.empty() || !Worker->QueueOn) {
        ASSERT_EQ(GetMessage(&Msg, nullptr, 0, 0), 1);
        DispatchMessage(&Msg);
    }
    EXPECT_EQ(Worker->SyncOn, MainThreadID);
    EXPECT_EQ(Worker->QueueOn, MainThreadID);
    Worker->Free();
}

TEST_F(Messaging, WindowProceduresCanBeHookedAndWindowsDestroyed)
{
    std::vector<MSG> Log;
    HWND W = Recorder(&Log);
    // Static for the same reason as Original: the hook is captureless so it can serve as a
    // WNDPROC.
    static WNDPROC Original;
    static int Hooked;
    Hooked = 0;
    Original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(W, GWLP_WNDPROC));
    WNDPROC Hook = [](HWND Wnd, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
        ++Hooked;
        // The hook adds 100 to wParam, so the recorder logging 101 for a posted 1 proves the hook
        // sat in between.
        return CallWindowProc(Original, Wnd, M, WP + 100, LP);
    };
    // Replacing the procedure returns the one it replaced.
    EXPECT_EQ(SetWindowLongPtr(W, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Hook)),
        reinterpret_cast<LONG_PTR>(Original));
    // A null procedure is refused with 0, and the hook stays in place.
    EXPECT_EQ(SetWindowLongPtr(W, GWLP_WNDPROC, 0), 0); // refused
    SetWindowLongPtr(W, GWLP_USERDATA, 99);
    EXPECT_EQ(GetWindowLongPtr(W, GWLP_USERDATA), 99);
    PostMessage(W, WM_USER, 1, 0);
    Pump();
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].wParam, 101u);
    EXPECT_EQ(Hooked, 1);
    EXPECT_EQ(GetWindowThreadProcessId(W), GetCurrentThreadId());

    // Posted messages of a destroyed window are dropped, later posts fail;
    // WM_CLOSE through the default procedure destroys a window.
    PostMessage(W, WM_USER, 2, 0);
    // The WM_USER 2 posted just before is dropped with the window, so the log stays at one entry.
    EXPECT_TRUE(DestroyWindow(W));
    EXPECT_FALSE(DestroyWindow(W));
    EXPECT_FALSE(IsWindow(W));
    EXPECT_FALSE(PostMessage(W, WM_USER, 3, 0));
    Pump();
    EXPECT_EQ(Log.size(), 1u);
    HWND Closing =
        CreateHiddenWindow([](HWND Wnd, UINT M, WPARAM WP, LPARAM LP) { return DefWindowProc(Wnd, M, WP, LP); });
    // The default procedure's answer to WM_CLOSE destroys the window, so it needs no TearDown
    // entry.
    SendMessage(Closing, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(Closing));
}

// The thread's posts to its own windows and the posts of other threads come
// out in the order they were made, through filters, and are removed alike.
TEST_F(Messaging, OwnAndOtherThreadsPostsKeepTheirOrder)
{
    std::vector<MSG> Log;
    HWND W = Recorder(&Log);
    // Each post runs on a fresh thread that is joined, so it has been made before the next line
    // runs.
    auto FromOther = [](auto Post) { std::thread(Post).join(); };
    PostMessage(W, WM_USER, 0, 0);
    FromOther([W] { PostMessage(W, WM_USER, 1, 0); });
    PostMessage(W, WM_USER, 2, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 3, 0);
    PostMessage(W, WM_USER, 4, 0);
    PostMessage(W, WM_USER + 2, 0, 0);
    FromOther([W] { PostMessage(W, WM_USER + 2, 0, 0); });
    // Both WM_USER+2 posts, this thread's and the other thread's, are removed, and the count says
    // so.
    EXPECT_EQ(RemovePostedMessages(W, WM_USER + 2), 2);
    std::vector<WPARAM> Order;
    MSG Msg;
    // The window and range filter skips the thread message with wParam 3, which stays queued.
    while (PeekMessage(&Msg, W, WM_USER, WM_USER, PM_REMOVE))
        Order.push_back(Msg.wParam);
    EXPECT_EQ(Order, (std::vector<WPARAM> { 0, 1, 2, 4 }));
    ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(Msg.wParam, 3u);
    // Once the other thread's posts are taken, the order holds again.
    FromOther([W] { PostMessage(W, WM_USER, 5, 0); });
    PostMessage(W, WM_USER, 6, 0);
    ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE));
    PostMessage(W, WM_USER, 7, 0);
    Pump();
    EXPECT_EQ(Msg.wParam, 5u);
    ASSERT_EQ(Log.size(), 2u);
    EXPECT_EQ(Log[0].wParam, 6u);
    EXPECT_EQ(Log[1].wParam, 7u);
}

// A window may go while its messages wait, while one is taken but not yet
// dispatched, and inside its own procedure (nested loops too): what waits
// calls nothing, and a procedure destroying its window still has what it
// was made with until it returns.
TEST_F(Messaging, WindowsGoingWhileTheirMessagesWaitOrRun)
{
    std::vector<std::string> Log;
    auto Make = [&Log] {
        // Long enough to live on the heap: a freed function would show.
        const std::string Name(48, 'w');
        // Name is captured by value, so the procedure's own copy must outlive the window's
        // destruction inside it.
        return CreateHiddenWindow([&Log, Name](HWND Wnd, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
            if (M != WM_USER)
                return DefWindowProc(Wnd, M, WP, LP);
            // Message 1 runs a nested loop that dispatches 2, which destroys the window. So 2 logs
            // first, 1 logs after the nested loop returns, and 3 is dropped.
            if (WP == 1) { // a nested loop, where message 2 destroys the window
                MSG Msg;
                while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessage(&Msg);
            } else if (WP == 2) {
                DestroyWindow(Wnd);
            }
            Log.push_back(std::to_string(WP) + Name);
            return 0;
        });
    };
    const std::string Name(48, 'w');

    HWND W = Make();
    PostMessage(W, WM_USER, 1, 0);
    PostMessage(W, WM_USER, 2, 0);
    PostMessage(W, WM_USER, 3, 0); // dropped with the window
    Pump();
    EXPECT_EQ(Log, (std::vector<std::string> { "2" + Name, "1" + Name }));
    EXPECT_FALSE(IsWindow(W));

    // Taken (or only looked at), then the window goes before the dispatch.
    for (UINT Flags : { PM_REMOVE, PM_NOREMOVE }) {
        Log.clear();
        W = Make();
        PostMessage(W, WM_USER, 4, 0);
        MSG Msg;
        ASSERT_TRUE(PeekMessage(&Msg, nullptr, 0, 0, Flags));
        DestroyWindow(W);
        EXPECT_EQ(DispatchMessage(&Msg), 0);
        Pump();
        EXPECT_TRUE(Log.empty());
    }

    // Another thread posts until the window's destruction refuses it.
    Log.clear();
    W = Make();
    std::atomic<int> Refused { 0 };
    std::thread Poster([W, &Refused] {
        // The poster keeps posting until a post fails, so Refused ends at exactly 1.
        while (PostMessage(W, WM_USER, 5, 0)) { }
        ++Refused;
    });
    MSG Msg;
    // Takes one of the poster's messages, so a taken message exists whose window then goes.
    ASSERT_EQ(GetMessage(&Msg, W, 0, 0), 1);
    DestroyWindow(W);
    Poster.join();
    // Dispatching it after the destruction returns 0 and logs nothing.
    EXPECT_EQ(DispatchMessage(&Msg), 0);
    Pump();
    EXPECT_EQ(Refused, 1);
    EXPECT_TRUE(Log.empty());
}

TEST(RegisteredMessages, SameNameSameIdWithoutRegardToCase)
{
    UINT A = RegisterWindowMessage(u"QVMActivateApplication");
    // Registered ids start at 0xC000.
    EXPECT_GE(A, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage(u"qvmactivateAPPLICATION"), A);
    UINT B = RegisterWindowMessage(u"TaskbarCreated");
    EXPECT_NE(B, A);
    EXPECT_GE(B, 0xC000u);
    // An empty name registers nothing and yields 0.
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
}

TEST(TickCount, WrapsAtThirtyTwoBits)
{
    // Ticks start at 0xFFFFFFF0, and advancing by 0x20 gives 0x100000010. The 32-bit count wraps
    // to 0x10, and the unsigned difference 0x10 - 0xFFFFFFF0 is still 0x20.
    TManualClock Clock(EncodeDate(2024, 1, 1), 0xFFFFFFF0ull);
    DWORD Start = GetTickCount();
    Clock.Advance(0x20);
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() - Start), 0x20u);
}

TEST(TickCount, PostsAreStampedWithTheCoarseTickOfTheClock)
{
    // The system clock's coarse tick lies within its resolution of the
    // exact one read around it.
    const UInt64 Before = TimeSource().TickCount();
    const UInt64 Coarse = TimeSource().CoarseTickCount();
    const UInt64 After = TimeSource().TickCount();
    // Allows one tick above the later exact reading, and up to 20 ms below the earlier one.
    EXPECT_LE(Coarse, After + 1);
    EXPECT_GE(Coarse + 20, Before);
    // A manual clock's is its tick count, and a posted message carries it.
    TManualClock Clock(EncodeDate(2024, 1, 1), 5000);
    EXPECT_EQ(TimeSource().CoarseTickCount(), 5000u);
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_APP + 7, 0, 0));
    Clock.Advance(30);
    MSG Msg;
    ASSERT_TRUE(PeekMessage(&Msg, nullptr, WM_APP + 7, WM_APP + 7, PM_REMOVE));
    // The stamp is the tick of the moment of posting, 5000, not 5030 when the message was taken.
    EXPECT_EQ(Msg.time, 5000u);
}
