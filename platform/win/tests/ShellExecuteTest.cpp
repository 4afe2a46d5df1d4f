/*
 * Checks how CommandLineToArgv splits a command line and how ShellExecute starts programs. Each
 * run is recorded by a TRecorder, which appends to a shared record file. The fixture makes a
 * TRecorder named xdg-open in its own bin folder and puts that folder first in PATH, so opened
 * documents and links reach it. A test calls WaitForStartedPrograms before reading the record.
 * Results above 32 mean success.
 */
#include "platform/win/ShellExecute.h"
#include "platform/rtl/testing/Testing.h"
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Testing::TScopedEnv;
using Testing::TTempFolder;

namespace {

using TArgs = Testing::TRecorder::TArgs;

// Members initialise in declaration order: Record needs Work, and Opener needs Bin and Record, so
// they must stay below those two.
class StartingPrograms : public testing::Test {
protected:
    TTempFolder Bin;
    TTempFolder Work;
    fs::path Record = Work / "record";
    Testing::TRecorder Opener { Bin / "xdg-open", Record };
    TScopedEnv Path { "PATH", Bin.Path().string() + ":" + std::getenv("PATH") };
};

}

TEST(CommandLines, SplitByTheWindowsRules)
{
    struct {
        const char16_t* Line;
        std::vector<String> Args;
    } Cases[] = {
        { u"", {} },
        { u"  a  b\tc ", { u"a", u"b", u"c" } },
        { u"\"two words\" x", { u"two words", u"x" } },
        { u"a\\\\b \\\"q \"\" \"x\"\"y\"", { u"a\\\\b", u"\"q", u"", u"x\"y" } },
        { u"\"c:\\dir\\\\\" next", { u"c:\\dir\\", u"next" } },
        { u"ab\"c d\"e", { u"abc de" } },
    };
    for (const auto& C : Cases)
        EXPECT_EQ(CommandLineToArgv(C.Line), C.Args) << StringToUTF8(C.Line);
}

// Relative names are joined to the current folder, not to the directory argument, so even -n
// reaches the opener as a path, never as a flag; the parameters argument is not passed on.
TEST_F(StartingPrograms, DocumentNamesReachXdgOpenAsOneArgument)
{
    const std::string Cwd = fs::current_path().string();
    const std::vector<std::string> Names = { "with blank.jpg", "quote\"d 'x'.png", "semi;colon", "$(touch x)", "-n",
        "--help" };
    for (const std::string& Name : Names)
        EXPECT_GT(ShellExecute(nullptr, u"open", UTF8ToString(Name), u"ignored", Work.File(""), SW_SHOWNORMAL), 32);
    // Absolute names and links stay as they are; a picture marked
    // executable (as on a FAT mount) is opened, not run.
    EXPECT_GT(ShellExecute(nullptr, u"", Work.File("doc x.pdf"), u"", u"", SW_SHOWNORMAL), 32);
    // JPEG bytes with execute permission for the owner: the file must still go to the opener
    // rather than be run.
    Testing::WriteFileBytes(Work / "photo.jpg", { 0xFF, 0xD8, 0xFF, 0xE0 });
    fs::permissions(Work / "photo.jpg", fs::perms::owner_all);
    EXPECT_GT(ShellExecute(nullptr, u"open", Work.File("photo.jpg"), u"", u"", SW_SHOWNORMAL), 32);
    EXPECT_GT(ShellExecute(nullptr, u"explore", u"https://example.com/a b?q=$(touch x)", u"", u"", 1), 32);
    EXPECT_GT(ShellExecute(nullptr, u"open", u"mailto:ann@example.com", u"", u"", 1), 32);
    WaitForStartedPrograms();

    std::vector<TArgs> Expected;
    for (const std::string& Name : Names)
        Expected.push_back({ Cwd + "/" + Name });
    Expected.push_back({ (Work / "doc x.pdf").string() });
    Expected.push_back({ (Work / "photo.jpg").string() });
    Expected.push_back({ "https://example.com/a b?q=$(touch x)" });
    Expected.push_back({ "mailto:ann@example.com" });
    auto Runs = Opener.Runs();
    // Started programs append in no fixed order, so both lists are sorted before comparing.
    std::sort(Runs.begin(), Runs.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Runs, Expected);
    // No file x in either folder shows that $(touch x) was never run by a shell.
    EXPECT_FALSE(fs::exists(Work / "x"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
    EXPECT_EQ(Testing::ZombieChildren(), 0);
}

// The script appends an extra leaked argument if descriptor 50 is open in the program, and writes
// its working folder to Work/cwd. The exact vector shows three things: the parameters were split
// by the Windows rules with no shell, the quoted path with a blank was found, and Elsewhere became
// the program's working folder.
TEST_F(StartingPrograms, AProgramGetsItsExactVectorAndNoneOfOurDescriptors)
{
    // A descriptor without close-on-exec, at a number the program checks.
    const int Fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(::dup2(Fd, 50), 0);
    ::close(Fd);
    const fs::path Program = Work / "my program";
    Testing::TRecorder Recorder(Program, Record,
        "if [ -e /proc/$$/fd/50 ]; then printf 'leaked\\0' >> '" + Record.string() +
            "'; fi\n"
            "pwd > '" +
            (Work / "cwd").string() + "'\n");
    TTempFolder Elsewhere;

    EXPECT_GT(ShellExecute(nullptr, u"open", UTF8ToString("\"" + Program.string() + "\""),
                  u"/a \"two words\" back\\slash \"say \\\"hi\\\"\" $(touch x) ;", Elsewhere.File(""), 1),
        32);
    WaitForStartedPrograms();
    ::close(50);
    EXPECT_EQ(Recorder.Runs(),
        (std::vector<TArgs> { { "/a", "two words", "back\\slash", "say \"hi\"", "$(touch", "x)", ";" } }));
    EXPECT_FALSE(fs::exists(Elsewhere / "x"));
    const auto Cwd = Testing::ReadFileBytes(Work / "cwd");
    EXPECT_EQ(std::string(Cwd.begin(), Cwd.end()), Elsewhere.Path().string() + "\n");
    EXPECT_EQ(Testing::ZombieChildren(), 0);
}

// The verbs print and install give SE_ERR_NOASSOC, an empty name fails, and a PATH without
// xdg-open fails; the absent record shows that no recorder ran.
TEST_F(StartingPrograms, OtherVerbsAndMissingOpenersFail)
{
    EXPECT_EQ(ShellExecute(nullptr, u"print", Work.File("a.txt"), u"", u"", 1), SE_ERR_NOASSOC);
    EXPECT_EQ(ShellExecute(nullptr, u"install", Work.File("a.inf"), u"", u"", 1), SE_ERR_NOASSOC);
    EXPECT_LE(ShellExecute(nullptr, u"open", u"", u"", u"", 1), 32);
    {
        TScopedEnv NoOpener("PATH", Work.Path().string());
        EXPECT_LE(ShellExecute(nullptr, u"open", Work.File("a.txt"), u"", u"", 1), 32);
    }
    WaitForStartedPrograms();
    EXPECT_FALSE(fs::exists(Record));
}
