// A child program's output watched by the message loop: lines as printed,
// long lines cut, its end and exit code, and a watch freed by its own
// handler taking the child (and what it started) with it.
#include "platform/win/ChildProcessWatch.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/WinApi.h"
#include <cerrno>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Runs the loop until Done holds (a timer keeps it turning).
bool PumpUntil(const std::function<bool()>& Done, int Milliseconds = Testing::EventWaitLimit)
{
    const UINT_PTR Tick = SetTimer(nullptr, 0, 50, nullptr);
    const bool Result = Testing::TurnUntil(
        Done,
        [] {
            MSG Msg;
            if (GetMessage(&Msg, nullptr, 0, 0))
                DispatchMessage(&Msg);
        },
        Milliseconds);
    KillTimer(nullptr, Tick);
    return Result;
}

void Pump()
{
    MSG Msg;
    while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&Msg);
}

bool ProcessGone(pid_t Pid)
{
    return ::kill(Pid, 0) != 0 && errno == ESRCH;
}

}

TEST(ChildProcessWatch, LinesAndTheEndComeFromTheLoopAsPrinted)
{
    const std::string Long(100000, 'x');
    struct TCase {
        const char* Name;
        std::string Script;
        std::vector<std::string> Lines;
        int ExitCode;
    };
    const TCase Cases[] = {
        { "lines", "printf 'a\\nb\\r\\n\\nc'", { "a", "b", "", "c" }, 0 },
        { "exit code", "echo x; exit 3", { "x" }, 3 },
        { "signal", "echo x; kill -KILL $$", { "x" }, -1 },
        { "long line", "head -c 100000 /dev/zero | tr '\\0' x; echo; echo after",
            { std::string(TChildProcessWatch::MaxLine, 'x'), "after" }, 0 },
        { "unended long line", "head -c 100000 /dev/zero | tr '\\0' x",
            { std::string(TChildProcessWatch::MaxLine, 'x') }, 0 },
        // Its output closed while it keeps running: it is ended.
        { "quiet", "exec >/dev/null; exec sleep 100", {}, -1 },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TChildProcessWatch Watch;
        std::vector<std::string> Lines;
        std::optional<int> Ended;
        Watch.OnLine = [&](const std::string& Line) {
            EXPECT_FALSE(Ended.has_value());
            Lines.push_back(Line);
        };
        Watch.OnEnd = [&](int Code) { Ended = Code; };
        ASSERT_EQ(Watch.Start({ "sh", "-c", C.Script }), 0);
        EXPECT_TRUE(Watch.Running());
        EXPECT_EQ(Watch.Start({ "true" }), EBUSY);
        const pid_t Pid = Watch.Pid();
        ASSERT_TRUE(PumpUntil([&] { return Ended.has_value(); }));
        EXPECT_EQ(Lines, C.Lines);
        EXPECT_EQ(*Ended, C.ExitCode);
        EXPECT_FALSE(Watch.Running());
        EXPECT_TRUE(ProcessGone(Pid));
    }
    EXPECT_EQ(Testing::ZombieChildren(), 0);

    TChildProcessWatch Missing;
    EXPECT_EQ(Missing.Start({ "no-such-program-here" }), ENOENT);
    EXPECT_EQ(Missing.Start({}), ENOENT);
    EXPECT_FALSE(Missing.Running());
}

TEST(ChildProcessWatch, AHandlerMayFreeTheWatchAndTheChildGoesWithIt)
{
    // Freed by the first line: the second never comes; the child and the
    // program it started are ended and reaped.
    auto Watch = std::make_unique<TChildProcessWatch>();
    std::vector<std::string> Lines;
    Watch->OnLine = [&](const std::string& Line) {
        Lines.push_back(Line);
        Watch.reset();
    };
    Watch->OnEnd = [&](int) { ADD_FAILURE() << "no end after the watch is gone"; };
    ASSERT_EQ(Watch->Start({ "sh", "-c", "echo one; echo two; sleep 100 & wait" }), 0);
    const pid_t Group = Watch->Pid();
    ASSERT_TRUE(PumpUntil([&] { return !Watch; }));
    EXPECT_EQ(Lines, std::vector<std::string> { "one" });
    EXPECT_TRUE(ProcessGone(Group));
    // The program it started too, once its new parent has reaped it.
    EXPECT_TRUE(PumpUntil([&] { return ::kill(-Group, 0) != 0 && errno == ESRCH; }));
    Pump();

    // Freed by its end handler, and a handler that runs the loop itself is
    // not entered again meanwhile.
    Watch = std::make_unique<TChildProcessWatch>();
    Lines.clear();
    int Depth = 0;
    Watch->OnLine = [&](const std::string& Line) {
        EXPECT_EQ(Depth, 0);
        ++Depth;
        Lines.push_back(Line);
        Pump();
        --Depth;
    };
    Watch->OnEnd = [&](int Code) {
        EXPECT_EQ(Code, 0);
        Watch.reset();
    };
    ASSERT_EQ(Watch->Start({ "sh", "-c", "echo 1; echo 2; echo 3" }), 0);
    ASSERT_TRUE(PumpUntil([&] { return !Watch; }));
    EXPECT_EQ(Lines, (std::vector<std::string> { "1", "2", "3" }));

    // Freed from outside while the child runs on.
    Watch = std::make_unique<TChildProcessWatch>();
    ASSERT_EQ(Watch->Start({ "sleep", "100" }), 0);
    const pid_t Sleeper = Watch->Pid();
    Watch.reset();
    EXPECT_TRUE(ProcessGone(Sleeper));
    EXPECT_EQ(Testing::ZombieChildren(), 0);
}
