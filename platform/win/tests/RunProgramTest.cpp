#include "win/RunProgram.h"
#include "rtl/testing/Testing.h"
#include <cerrno>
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
        const TProgramRun Run = RunProgramAndWait(C.Args, C.MaxOutput, [&] { ++Idles; }, Folder.Path().string());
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
