/*
 * Tests the single-instance lock and its name encoding. TInstanceLock::Acquire takes a lock for a
 * name in a private folder under XDG_RUNTIME_DIR, where the holder keeps a lock file and a socket.
 * A separate helper program plays the second process, either trying to acquire the lock, holding
 * it, or sending records to the holder. Records reach the holder's target window as registered
 * window messages or as WM_COPYDATA.
 */
#include "platform/win/InstanceLock.h"
#include "platform/win/WinApi.h"
#include "platform/rtl/testing/Testing.h"
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using Testing::TChildProcess;
using Testing::TScopedEnv;
using Testing::TTempFolder;

namespace {

// The helper path comes first, followed by the test's arguments. The tests read exit code 1 as a
// refused lock and 0 as success.
int RunHelper(const std::vector<std::string>& Args)
{
    std::vector<std::string> Argv { INSTANCE_HELPER };
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    return Testing::RunTool(Argv).ExitCode;
}

// A runtime folder and a name of the test's own.
class SingleInstance : public testing::Test {
protected:
    TTempFolder Runtime;
    // XDG_RUNTIME_DIR points at a fresh temporary folder, so each test starts with no locks or
    // sockets.
    TScopedEnv RuntimeVar { "XDG_RUNTIME_DIR", Runtime.Path().string() };
    // The current test's name is part of the lock name, so no two tests share a lock.
    const std::string Name =
        "Probe Program: " + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
    String WName = UTF8ToString(Name);
};

}

TEST(InstanceNames, BecomeOneSafeComponent)
{
    EXPECT_EQ(InstanceFileName(u"Lumeno Wallpaper"), "Lumeno%20Wallpaper");
    // A leading dot and every slash are percent-escaped, so a name can never become a path step
    // such as ".." or reach outside the folder.
    EXPECT_EQ(InstanceFileName(u"../x"), "%2E.%2Fx");
    EXPECT_EQ(InstanceFileName(u".."), "%2E.");
    // An empty name becomes "%", so the file name is never empty.
    EXPECT_EQ(InstanceFileName(u""), "%");
    // Characters outside ASCII are escaped byte by byte in UTF-8.
    EXPECT_EQ(InstanceFileName(u"K\u00e4se"), "K%C3%A4se");
    const String Long(100, u'a');
    const std::string A = InstanceFileName(Long + u"1"), B = InstanceFileName(Long + u"2");
    // Long names come out at exactly 64 characters, and names differing only at the end stay
    // distinct.
    EXPECT_EQ(A.size(), 64u);
    EXPECT_NE(A, B);
}

TEST_F(SingleInstance, ASecondProcessIsRefusedWhileTheFirstHolds)
{
    auto First = TInstanceLock::Acquire(WName, nullptr);
    ASSERT_TRUE(First);
    EXPECT_EQ(RunHelper({ "acquire", Name }), 1);
    // The same process cannot take a name twice either.
    EXPECT_FALSE(TInstanceLock::Acquire(WName, nullptr));
    EXPECT_EQ(RunHelper({ "acquire", Name + " other" }), 0);

    // Lock and socket live in a folder of ours alone; the lock file stays.
    const fs::path Folder = Runtime / "quorvale";
    // The folder permits its owner only, with no access for group or others.
    EXPECT_EQ(fs::status(Folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_socket(Folder / (InstanceFileName(WName) + ".sock")));
    // Releasing the lock removes the socket but keeps the lock file.
    First.reset();
    EXPECT_TRUE(fs::exists(Folder / (InstanceFileName(WName) + ".lock")));
    EXPECT_FALSE(fs::exists(Folder / (InstanceFileName(WName) + ".sock")));
    EXPECT_EQ(RunHelper({ "acquire", Name }), 0);
}

TEST_F(SingleInstance, TheLockIsFreeAfterTheHolderEndsOrIsKilled)
{
    {
        TChildProcess Holder({ INSTANCE_HELPER, "hold", Name });
        ASSERT_EQ(Holder.ReadLine(), "ready");
        EXPECT_FALSE(TInstanceLock::Acquire(WName, nullptr));
        // Closing the holder's input makes it end normally.
        Holder.CloseInput();
        EXPECT_EQ(Holder.Wait(), 0);
        EXPECT_TRUE(TInstanceLock::Acquire(WName, nullptr));
    }
    TChildProcess Holder({ INSTANCE_HELPER, "hold", Name });
    ASSERT_EQ(Holder.ReadLine(), "ready");
    EXPECT_FALSE(TInstanceLock::Acquire(WName, nullptr));
    Holder.Kill(SIGKILL);
    // Wait returns -1 for a process killed by a signal, and the lock is free afterwards.
    EXPECT_EQ(Holder.Wait(), -1);
    EXPECT_TRUE(TInstanceLock::Acquire(WName, nullptr));
}

TEST_F(SingleInstance, AChildOfTheHolderDoesNotKeepTheLock)
{
    // The child tells its process id through one FIFO and waits on another.
    TTempFolder Work;
    const fs::path PidFifo = Work / "pid", WaitFifo = Work / "wait";
    ASSERT_EQ(::mkfifo(PidFifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(WaitFifo.c_str(), 0600), 0);
    const fs::path Child = Work / "child";
    const std::string Script =
        "#!/bin/sh\necho $$ > '" + PidFifo.string() + "'\nread x < '" + WaitFifo.string() + "'\n";
    Testing::WriteFileBytes(Child, Testing::Bytes(Script.begin(), Script.end()));
    fs::permissions(Child, fs::perms::owner_all);

    // The helper holds the lock and starts the script as its child.
    TChildProcess Holder({ INSTANCE_HELPER, "hold", Name, Child.string() });
    ASSERT_EQ(Holder.ReadLine(), "ready");
    std::string PidText;
    {
        // Opening the FIFO blocks until the child writes its process id.
        std::ifstream In(PidFifo);
        std::getline(In, PidText);
    }
    const pid_t ChildPid = pid_t(std::stol(PidText));
    Holder.Kill(SIGKILL);
    Holder.Wait();

    // The child outlives the killed holder, yet the lock can be taken, so the child did not
    // inherit it.
    EXPECT_EQ(::kill(ChildPid, 0), 0);
    EXPECT_TRUE(TInstanceLock::Acquire(WName, nullptr));
    // Writing a line lets the child's read finish and the script end.
    std::ofstream(WaitFifo) << "\n";
}

TEST_F(SingleInstance, RecordsReachTheHoldersThreadUnderItsOwnNumbers)
{
    const UINT Probe = RegisterWindowMessage(u"QVMInstanceProbe");
    std::vector<std::string> Copies;
    HWND Target = CreateHiddenWindow([&](HWND W, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
        if (M == WM_COPYDATA) {
            auto* Data = reinterpret_cast<const COPYDATASTRUCT*>(LP);
            Copies.push_back(
                std::to_string(Data->dwData) + ":" + std::string(static_cast<const char*>(Data->lpData), Data->cbData));
            return 1;
        }
        return DefWindowProc(W, M, WP, LP);
    });
    auto Lock = TInstanceLock::Acquire(WName, Target);
    ASSERT_TRUE(Lock);

    // The arguments give the message name, the wParam and the lParam; the holder's thread gets the
    // message under its own registered number.
    EXPECT_EQ(RunHelper({ "send", Name, "QVMInstanceProbe", "3", "77" }), 0);
    // A message name never registered in the holder is dropped, yet the sender still exits 0, as
    // it does for the garbage record.
    EXPECT_EQ(RunHelper({ "send", Name, "QVMNeverRegistered", "1", "1" }), 0);
    EXPECT_EQ(RunHelper({ "garbage", Name }), 0);
    EXPECT_EQ(RunHelper({ "copy", Name, "5", "hello" }), 0);
    // Only root can run as uid 65534; a record from another user must be refused.
    if (::getuid() == 0)
        EXPECT_NE(RunHelper({ "send-as", "65534", Name, "QVMInstanceProbe", "4", "4" }), 0);
    // wParam 9 marks the last record and ends the receiving loop below.
    EXPECT_EQ(RunHelper({ "send", Name, "QVMInstanceProbe", "9", "0" }), 0);
    // A name that nobody holds makes sending fail.
    EXPECT_NE(RunHelper({ "send", Name + " nobody", "QVMInstanceProbe", "1", "1" }), 0);

    std::vector<std::pair<WPARAM, LPARAM>> Got;
    MSG Msg;
    // Probe messages are collected here, and all other messages, including WM_COPYDATA, are
    // dispatched to the window procedure.
    while (GetMessage(&Msg, nullptr, 0, 0) > 0) {
        if (Msg.message == Probe) {
            Got.emplace_back(Msg.wParam, Msg.lParam);
            if (Msg.wParam == 9)
                break;
        } else {
            DispatchMessage(&Msg);
        }
    }
    // Only the two valid probes arrive, in the order they were sent.
    EXPECT_EQ(Got, (std::vector<std::pair<WPARAM, LPARAM>> { { 3, 77 }, { 9, 0 } }));
    EXPECT_EQ(Copies, std::vector<std::string> { "5:hello" });
    Lock.reset();
    DestroyWindow(Target);
}
