/*
 * Checks the core application object and its engine window, using a fresh TXQVCoreApp per test.
 * TAppLog is subscribed to every notification the engine broadcasts, and THook is installed as a
 * window-procedure hook, so each test can compare the messages the hooks saw with the
 * notifications that followed. Messages go in through Send, a synchronous SendMessage, so hooks
 * and notifications have all run by the time it returns. The manual clock fixes local time and
 * ticks for the time tests. The last test runs the process-wide application's message loop in a
 * child process.
 */
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include "framework/core/XCore.App.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

class TAppLog : public TObject {
public:
    // Aspect classes of the delivered notifications, in arrival order; tests compare it with an
    // exact list, so a repeated announcement shows up as an extra entry.
    std::vector<TClass> Got;
    void On(IXNotification* N) { Got.push_back(N->GetAspect()->ClassType()); }
    TXNotificationHandler Handler() { return TXNotificationHandler::Of<&TAppLog::On>(this); }
};

class THook : public TObject {
public:
    std::vector<UINT> Seen;
    // Optional; runs after the id is recorded and may set M.Result, which the WM_PROBE test gets
    // back from SendMessage as 42.
    std::function<void(TMessage&)> Action;
    void Message(TMessage& M)
    {
        Seen.push_back(M.Msg);
        if (Action)
            Action(M);
    }
    TXWndMethod Method() { return TXWndMethod::Of<&THook::Message>(this); }
};

// A core application of the test's own, so terminating it leaves the
// process's instance alone.
class CoreApp : public testing::Test {
protected:
    void SetUp() override
    {
        App.reset(New<TXQVCoreApp>());
        Engine = App->Engine();
        // Subscribed before any test code runs, so Log is the first subscriber and sees each
        // announcement before observers a test adds later.
        Engine->SubscribeAll(Log.Handler());
    }
    // Frees the application before the fixture's members are destroyed, so it never outlives Log
    // or the manual clock.
    void TearDown() override { App.reset(); }
    LRESULT Send(UINT Msg) { return SendMessage(Engine->GetHandle(), Msg, 0, 0); }

    // Declared before App, so it is in place when SetUp creates the application and still exists
    // when TearDown frees it.
    TManualClock Clock { EncodeDateTime(2024, 6, 30, 23, 15, 0, 0), 0xFFFFFF00ull, 120 };
    TOwnedPtr<TXQVCoreApp> App;
    TXAppEngine* Engine = nullptr;
    TAppLog Log;
};

constexpr UINT WM_PROBE = WM_APP + 7;

}

TEST_F(CoreApp, TerminateAnnouncesOnceEvenWhenAnObserverTerminatesAgain)
{
    bool Again = false;
    class TReentrant : public TObject {
    public:
        TXQVCoreApp* App = nullptr;
        bool* Again = nullptr;
        void On(IXNotification*)
        {
            *Again = true;
            App->Terminate();
        }
    } Reentrant;
    Reentrant.App = App.get();
    Reentrant.Again = &Again;
    // Subscribed after Log, so Log records the announcement first; the nested Terminate must then
    // not broadcast again.
    Engine->Subscribe(TXAppTerminatedAspect::StaticClass(), TXNotificationHandler::Of<&TReentrant::On>(&Reentrant));

    App->Terminate();
    App->Terminate();
    EXPECT_TRUE(App->Terminated());
    EXPECT_TRUE(Again);
    EXPECT_EQ(Log.Got, std::vector<TClass> { TXAppTerminatedAspect::StaticClass() });
    // Reentrant is a local destroyed before TearDown, so its handler must leave the engine first.
    Engine->UnsubscribeComponent(&Reentrant);
}

TEST_F(CoreApp, HooksSeeEveryMessageOnceThenQuitAndTimeChangeBecomeNotifications)
{
    THook Hook;
    Hook.Action = [](TMessage& M) {
        if (M.Msg == WM_PROBE)
            M.Result = 42;
    };
    EXPECT_EQ(Engine->AddWndProcHook(Hook.Method()), 0);
    // Adding the same method again answers the index it already has, 0, and adds no second entry:
    // the hook later sees each message once.
    EXPECT_EQ(Engine->AddWndProcHook(Hook.Method()), 0);

    EXPECT_EQ(Send(WM_PROBE), 42);
    Send(WM_TIMECHANGE);
    EXPECT_FALSE(App->Terminated());
    // WM_QUIT sent straight to the window terminates the application and announces it, as the
    // checks below show.
    Send(WM_QUIT);

    EXPECT_EQ(Hook.Seen, (std::vector<UINT> { WM_PROBE, WM_TIMECHANGE, WM_QUIT }));
    EXPECT_TRUE(App->Terminated());
    EXPECT_EQ(Log.Got,
        (std::vector<TClass> { TXSystemTimeChangedAspect::StaticClass(), TXAppTerminatedAspect::StaticClass() }));

    EXPECT_EQ(Engine->RemoveWndProcHook(Hook.Method()), 0);
    // Removing a hook that is not there answers -1 and changes nothing.
    EXPECT_EQ(Engine->RemoveWndProcHook(Hook.Method()), -1);
    EXPECT_EQ(Engine->HookCount(), 0);
}

TEST_F(CoreApp, AHookThatRemovesHooksDuringTheChainDoesNotRunPastTheList)
{
    THook First, Second, Third;
    First.Action = [&](TMessage&) {
        // Removes itself and both later hooks while the chain is on its first entry; the chain
        // must stop instead of running past the shortened list.
        Engine->RemoveWndProcHook(First.Method());
        Engine->RemoveWndProcHook(Second.Method());
        Engine->RemoveWndProcHook(Third.Method());
    };
    Engine->AddWndProcHook(First.Method());
    Engine->AddWndProcHook(Second.Method());
    Engine->AddWndProcHook(Third.Method());
    Send(WM_PROBE);
    EXPECT_EQ(First.Seen.size(), 1u);
    EXPECT_TRUE(Second.Seen.empty());
    EXPECT_TRUE(Third.Seen.empty());
    EXPECT_EQ(Engine->HookCount(), 0);
}

TEST_F(CoreApp, HooksRemovedDuringTheChainPassNoOtherHookOver)
{
    struct TCase {
        const char* Name;
        int Actor; // the hook that acts on the first message
        std::vector<int> Removes; // hooks it removes
        bool Nested; // it removes them inside a second message it sends
        std::vector<size_t> Seen; // probes each hook saw
        Integer Left;
    };
    // "The first removes the second" gives {1, 0, 1}: the removed hook is skipped but the third
    // still runs. "The second removes the first and itself" gives {1, 1, 1} with one left:
    // dropping entries already passed does not make the chain jump over the third.
    const TCase Cases[] = {
        { "the first removes itself", 0, { 0 }, false, { 1, 1, 1 }, 2 },
        { "the second removes itself", 1, { 1 }, false, { 1, 1, 1 }, 2 },
        { "the first removes the second", 0, { 1 }, false, { 1, 0, 1 }, 2 },
        { "the second removes the first and itself", 1, { 0, 1 }, false, { 1, 1, 1 }, 1 },
        { "removed inside a nested message", 0, { 0 }, true, { 2, 2, 2 }, 2 },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        THook Hooks[3];
        int Calls = 0;
        Hooks[C.Actor].Action = [&](TMessage& M) {
            if (M.Msg != WM_PROBE)
                return;
            ++Calls;
            // In nested cases the first call sends a second WM_PROBE, and the removal happens
            // inside it on the second call. Hook 0 sees the outer and inner probe, and hooks 1 and
            // 2 see the inner and then the outer, giving {2, 2, 2}.
            if (C.Nested && Calls == 1)
                Send(WM_PROBE);
            else if (Calls == (C.Nested ? 2 : 1))
                for (int R : C.Removes)
                    Engine->RemoveWndProcHook(Hooks[R].Method());
        };
        for (THook& H : Hooks)
            Engine->AddWndProcHook(H.Method());
        Send(WM_PROBE);
        for (int I = 0; I < 3; ++I)
            EXPECT_EQ(Hooks[I].Seen.size(), C.Seen[I]) << "hook " << I;
        EXPECT_EQ(Engine->HookCount(), C.Left);
        // Removes whatever is left (absent hooks answer -1), so the next case starts with no hooks
        // before these locals go out of scope.
        for (THook& H : Hooks)
            Engine->RemoveWndProcHook(H.Method());
        EXPECT_EQ(Engine->HookCount(), 0);
    }
}

TEST_F(CoreApp, AWallClockChangeIsAnnouncedWithNothingQueued)
{
    MSG Msg;
    // PeekMessage delivers any sent messages waiting for this thread, so what start-up caused has
    // arrived before Log is cleared.
    PeekMessage(&Msg, nullptr, 0, 0, PM_NOREMOVE);
    Log.Got.clear();
    Clock.SetLocalTime(EncodeDateTime(2024, 7, 1, 8, 0, 0, 0));
    // The second peek again delivers sent messages; apart from a timer, nothing may be left in the
    // posted queue.
    EXPECT_FALSE(PeekMessage(&Msg, nullptr, 0, 0, PM_NOREMOVE) && Msg.message != WM_TIMER);
    EXPECT_EQ(Log.Got, std::vector<TClass> { TXSystemTimeChangedAspect::StaticClass() });
}

TEST_F(CoreApp, ClockOperations)
{
    EXPECT_EQ(App->Now(), EncodeDateTime(2024, 6, 30, 23, 15, 0, 0));
    EXPECT_EQ(App->Date(), EncodeDate(2024, 6, 30));
    EXPECT_EQ(App->Time(), EncodeTime(23, 15, 0, 0));
    // The expected UTC time is two hours behind local: 23:15 local gives 21:15 UTC.
    EXPECT_EQ(App->UTCNow(), EncodeDateTime(2024, 6, 30, 21, 15, 0, 0));

    // The tick count passes 2^32 meanwhile.
    Cardinal Ticks = 0;
    // TicksSince replaces Ticks with the elapsed count, which must be 0x300 even though the raw
    // count passed 2^32 between the two calls.
    App->StartTicks(Ticks);
    Clock.Advance(0x300);
    App->TicksSince(Ticks);
    EXPECT_EQ(Ticks, 0x300u);
}

TEST(CoreAppLoop, TheMessageLoopHandsWMQuitToTheApplicationEngineBeforeItEnds)
{
    // The process's own core application is terminated for good, so this
    // runs in a child process.
    EXPECT_EXIT(
        {
            THook Hook;
            GetAppEngine()->AddWndProcHook(Hook.Method());
            PostQuitMessage(3);
            const int Code = RunAppMessageLoop();
            const bool Ok = Code == 3 && QVCoreApp()->Terminated() && !Hook.Seen.empty() && Hook.Seen.back() == WM_QUIT;
            std::_Exit(Ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(QVCoreApp()->Terminated());
}
