#include "platform/win/RunProgram.h"
#include "platform/rtl/testing/Testing.h"
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

TEST(RunningPrograms, EndsOutputsAndFailuresAsTheProgramGaveThem)
{
    Testing::TTempFolder Folder;
    // A descriptor of ours that is not close-on-exec must not reach it.
    const int Ours = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(Ours, 3);
    const std::string OursPath = "/proc/self/fd/" + std::to_string(Ours);
    struct TCase {
        std::vector<std::string> Args;
        size_t MaxOutput;
        bool Started, Exited;
        int ExitCode;
        std::string Output;
    };
    const TCase Cases[] = {
        { { "sh", "-c", "printf 'a b'; exit 3" }, 100, true, true, 3, "a b" },
        { { "head", "-c", "100000", "/dev/zero" }, 1000, true, true, 0, std::string(1000, '\0') },
        { { "cat" }, 100, true, true, 0, "" }, // its input is /dev/null
        { { "sh", "-c", "kill -KILL $$" }, 100, true, false, -1, "" },
        { { "test", "-e", OursPath }, 100, true, true, 1, "" },
        { { "pwd" }, 100, true, true, 0, Folder.Path().string() + "\n" },
        // A helper left behind with the output open does not hold the wait.
        { { "sh", "-c", "sleep 2 2>/dev/null & echo started" }, 100, true, true, 0, "started\n" },
        { { "no-such-program-here" }, 100, false, false, -1, "" },
        { {}, 100, false, false, -1, "" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Args.empty() ? "(none)" : C.Args.back());
        Integer Idles = 0;
        const TProgramRun Run = RunProgramAndWait(
            C.Args, C.MaxOutput, [&] { ++Idles; }, Folder.Path().string());
        EXPECT_EQ(Run.Started, C.Started);
        EXPECT_EQ(Run.Exited, C.Exited);
        EXPECT_EQ(Run.ExitCode, C.ExitCode);
        EXPECT_EQ(Run.Output, C.Output);
        if (!C.Started)
            EXPECT_EQ(Run.Error, ENOENT);
        else
            EXPECT_GE(Idles, 1);
    }
    // Without an idle step the wait sleeps on the output and the end.
    const TProgramRun Quiet = RunProgramAndWait({ "sh", "-c", "sleep 2 2>/dev/null & echo x" }, 0);
    EXPECT_TRUE(Quiet.Exited);
    EXPECT_EQ(Quiet.Output, "");
    ::close(Ours);
}

TEST(RunningPrograms, AProgramStartedToEndWithItsParentDoesSo)
{
    // The parent (a helper process) exits at once; the program it started
    // goes with it instead of running on as an orphan.
    const Testing::TToolResult Run = Testing::RunTool({ INSTANCE_HELPER, "spawn-and-exit", "sleep", "100" });
    ASSERT_EQ(Run.ExitCode, 0) << Run.Output;
    const pid_t Orphan = pid_t(std::stol(Run.Output));
    ASSERT_GT(Orphan, 0);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool Gone = false;
    while (!Gone && std::chrono::steady_clock::now() < Deadline)
        Gone = ::kill(Orphan, 0) != 0 && errno == ESRCH;
    EXPECT_TRUE(Gone);

    // The same start from here: output, directory, exit code and failures
    // as the spawned start gives them.
    Testing::TTempFolder Folder;
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    TSpawnSetup Setup;
    Setup.EndWithParent = true;
    Setup.InputFromNull = true;
    Setup.StandardOutput = Pipe[1];
    Setup.Directory = Folder.Path().string();
    pid_t Child = -1;
    ASSERT_EQ(SpawnProgram({ "sh", "-c", "pwd; read x; echo \"[$x]\"; exit 4" }, Setup, Child), 0);
    ::close(Pipe[1]);
    std::string Output;
    char Buffer[256];
    ssize_t N;
    while ((N = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0)
        Output.append(Buffer, size_t(N));
    ::close(Pipe[0]);
    int Status = 0;
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    EXPECT_EQ(Output, Folder.Path().string() + "\n[]\n");
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 4);
    const std::filesystem::path Plain = Folder / "plain";
    Testing::WriteFileBytes(Plain, { '#', '!' });
    EXPECT_EQ(SpawnProgram({ "no-such-program-here" }, Setup, Child), ENOENT);
    EXPECT_EQ(SpawnProgram({ Plain.string() }, Setup, Child), EACCES);
    EXPECT_EQ(Child, -1);
    EXPECT_EQ(Testing::ZombieChildren(), 0);
}
