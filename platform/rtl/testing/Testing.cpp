/*
 * Provides the shared test helpers. Temporary folders and environment overrides undo themselves
 * when they go out of scope. External tools and long-lived child processes are run through pipes,
 * and the current gtest test can be rerun alone in a child process with a changed environment. A
 * load can be measured for memory and time in a forked child with bounds. X servers and a window
 * manager can be started, and disk space, address space and the page cache can be constrained or
 * probed. Spawned programs get standard input and output as pipes and standard error on /dev/null.
 */
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <locale.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sstream>
#include <cstdio>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// environ is handed to every spawned child, so children inherit the environment as it is at that
// moment, TScopedEnv overrides included.
extern char** environ;

namespace Testing {

namespace fs = std::filesystem;

TTempFolder::TTempFolder(const std::string& Prefix)
{
    // mkdtemp replaces the trailing XXXXXX in place, so the template string becomes the new
    // folder's path.
    std::string Template = (fs::temp_directory_path() / (Prefix + "-XXXXXX")).string();
    if (!::mkdtemp(Template.data()))
        throw std::runtime_error("cannot make a temporary folder");
    FPath = Template;
}

TTempFolder::~TTempFolder()
{
    std::error_code Ignored;
    // Errors are ignored so that the destructor never throws.
    fs::remove_all(FPath, Ignored);
}

String TTempFolder::File(const std::string& Name) const
{
    return UTF8ToString((FPath / Name).string());
}

TScopedEnv::TScopedEnv(std::string Name, const std::optional<std::string>& Value)
    : FName(std::move(Name))
{
    // The earlier value, or its absence, is remembered so the destructor can restore exactly that
    // state.
    if (const char* Old = std::getenv(FName.c_str()))
        FOld = Old;
    if (Value)
        ::setenv(FName.c_str(), Value->c_str(), 1);
    else
        ::unsetenv(FName.c_str());
}

TScopedEnv::~TScopedEnv()
{
    if (FOld)
        ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
        ::unsetenv(FName.c_str());
}

Integer RaisedCode(const std::function<void()>& Fn)
{
    try {
        Fn();
    } catch (const Exception& E) {
        const std::string Text = StringToUTF8(E.Message());
        char* End = nullptr;
        // The message counts as a code only when all of it is one integer: "404" gives 404, while
        // "404 x" and an empty message give -1. A normal return gives 0.
        const long Code = std::strtol(Text.c_str(), &End, 10);
        return !Text.empty() && *End == 0 ? Integer(Code) : -1;
    } catch (...) { // the probe's answer for a raise without a code
        return -1;
    }
    return 0;
}

Bytes RandomBytes(size_t Count, unsigned Seed)
{
    std::mt19937 Random(Seed);
    Bytes Data(Count);
    for (Byte& B : Data)
        B = Byte(Random() | 1);
    return Data;
}

Bytes ReadFileBytes(const fs::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    // A file that cannot be opened gives empty bytes.
    return Bytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& Path, const Bytes& Data)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
    if (!Out)
        throw std::runtime_error("cannot write " + Path.string());
}

Bytes StreamBytes(TStream* Stream)
{
    Bytes Out(size_t(Stream->Size()));
    Stream->SetPosition(0);
    if (!Out.empty())
        Stream->ReadBuffer(Out.data(), Int64(Out.size()));
    return Out;
}

TToolResult RunTool(const std::vector<std::string>& Argv, const fs::path& Folder, const std::string& Input)
{
    TToolResult Result;
    if (Argv.empty())
        return Result;
    int Out[2], In[2];
    if (::pipe2(Out, O_CLOEXEC) != 0)
        return Result;
    if (::pipe2(In, O_CLOEXEC) != 0) {
        ::close(Out[0]);
        ::close(Out[1]);
        return Result;
    }
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // The child reads from In and writes to Out. Standard error goes to /dev/null, so Output holds
    // standard output only.
    posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    if (!Folder.empty())
        posix_spawn_file_actions_addchdir_np(&Actions, Folder.c_str());
    std::vector<char*> Args;
    for (const std::string& A : Argv)
        Args.push_back(const_cast<char*>(A.c_str()));
    Args.push_back(nullptr);
    // The program is resolved by FindTool and started with posix_spawn, which does no PATH search
    // of its own. A name that is not found counts as ENOENT.
    const std::string Program = FindTool(Argv[0]);
    pid_t Child = -1;
    const int Error =
        Program.empty() ? ENOENT : ::posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Args.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(In[0]);
    ::close(Out[1]);
    if (Error != 0) {
        ::close(In[1]);
        ::close(Out[0]);
        // 127 is the shell's code for a command that could not be run.
        Result.ExitCode = 127;
        return Result;
    }
    // Small inputs only: written before the output is read.
    if (!Input.empty() && ::write(In[1], Input.data(), Input.size()) < 0) { }
    ::close(In[1]);
    char Block[65536];
    // Reads until end-of-file or an error, collecting all of standard output.
    for (;;) {
        const ssize_t N = ::read(Out[0], Block, sizeof Block);
        if (N <= 0)
            break;
        Result.Output.append(Block, size_t(N));
    }
    ::close(Out[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    // A child killed by a signal gives -1.
    Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Result;
}

std::string FindTool(const std::string& Name)
{
    // A name that contains a slash is returned as given, without checking it.
    if (Name.empty() || Name.find('/') != std::string::npos)
        return Name;
    const char* Path = std::getenv("PATH");
    // Without PATH the search falls back to /usr/bin:/bin. The sbin folders are always searched
    // last, so administrator tools are found for ordinary users.
    std::string Paths = std::string(Path ? Path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
    size_t Start = 0;
    while (Start <= Paths.size()) {
        size_t End = Paths.find(':', Start);
        if (End == std::string::npos)
            End = Paths.size();
        const fs::path Candidate = fs::path(Paths.substr(Start, End - Start)) / Name;
        // An empty entry, such as the one between "::", is skipped rather than taken as the
        // current folder. A directory is refused even when it has execute permission.
        if (End > Start && ::access(Candidate.c_str(), X_OK) == 0 && !fs::is_directory(Candidate))
            return Candidate.string();
        Start = End + 1;
    }
    return {};
}

bool HaveTool(const std::string& Name)
{
    return !FindTool(Name).empty();
}

TToolResult RunThisTestWith(const std::vector<std::string>& Env)
{
    const ::testing::TestInfo* Test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is nothing to rerun.
    if (!Test)
        return {};
    // The child runs this test alone, whatever shard the parent was.
    std::vector<std::string> Argv { "env", "-u", "GTEST_TOTAL_SHARDS", "-u", "GTEST_SHARD_INDEX",
        std::string(ChildRunVariable) + "=1" };
    // Each Env entry is a NAME=VALUE pair for env, applied after the shard variables are removed.
    Argv.insert(Argv.end(), Env.begin(), Env.end());
    // The child is this same test program, found through /proc/self/exe.
    Argv.push_back(fs::read_symlink("/proc/self/exe").string());
    Argv.push_back(std::string("--gtest_filter=") + Test->test_suite_name() + "." + Test->name());
    TToolResult Result = RunTool(Argv);
    // A filter that matches nothing passes too: the test must have run.
    if (Result.ExitCode == 0 && Result.Output.find("[  PASSED  ] 1 test.") == std::string::npos)
        Result.ExitCode = 1;
    return Result;
}

TLocaleRuns RunThisTestInEachLocale(const std::vector<std::string>& Locales, int CategoryMask)
{
    static constexpr const char* RowVariable = "X_TEST_LOCALE_ROW";
    // In the child, the row index picks the locale. The modulo keeps an out-of-range index inside
    // the list, and an empty list gives row 0.
    if (const char* Row = std::getenv(RowVariable))
        return { size_t(std::atoi(Row)) % std::max<size_t>(Locales.size(), 1), {} };
    for (const std::string& L : Locales) {
        // Every locale is checked with newlocale before any child runs. The first locale the
        // system lacks is returned so the caller can skip the test.
        locale_t Made = newlocale(CategoryMask, L.c_str(), locale_t(0));
        if (!Made)
            return { std::nullopt, L };
        freelocale(Made);
    }
    for (size_t I = 0; I < Locales.size(); ++I) {
        const std::string& L = Locales[I];
        const TToolResult Child =
            RunThisTestWith({ "LANG=" + L, "LC_ALL=" + L, std::string(RowVariable) + "=" + std::to_string(I) });
        // Each child's failure is reported in the parent, together with its locale and output.
        EXPECT_EQ(Child.ExitCode, 0) << L << "\n" << Child.Output;
    }
    return {};
}

namespace {

long StatusKiB(const char* Field)
{
    std::ifstream Status("/proc/self/status");
    const std::string Key = std::string(Field) + ":";
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind(Key, 0) == 0)
            return std::atol(Line.c_str() + Key.size());
    return -1;
}

}

long ResidentKiB()
{
    return StatusKiB("VmRSS");
}

long PeakResidentKiB()
{
    return StatusKiB("VmHWM");
}

void ResetPeakResident()
{
    // "5" resets the peak to the present resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
}

long VirtualKiB()
{
    return StatusKiB("VmSize");
}

TBoundedRun RunBounded(const std::function<std::string()>& Load, long AddressLimitMiB)
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
        return {};
    // The load runs in a forked child, so its limits, its memory and any crash stay out of the
    // test process.
    const pid_t Pid = fork();
    if (Pid < 0) {
        close(Pipe[0]);
        close(Pipe[1]);
        return {};
    }
    if (Pid == 0) {
        close(Pipe[0]);
        // SIGALRM ends a child that runs for more than 120 seconds, which leaves Exited false.
        alarm(120);
        if (!SanitizedBuild) {
            // The cap is the current virtual size plus the allowance. With 200000 KiB in use and
            // 64 MiB allowed, the cap is (200000 + 65536) * 1024 bytes. Sanitized builds skip it.
            const rlim_t Limit = rlim_t(VirtualKiB() + AddressLimitMiB * 1024) * 1024;
            const struct rlimit Cap {
                Limit, Limit
            };
            setrlimit(RLIMIT_AS, &Cap);
        }
        // Resetting the peak first makes the peak growth measure only what Load adds.
        ResetPeakResident();
        const long Before = ResidentKiB();
        const auto Start = std::chrono::steady_clock::now();
        std::string Result;
        try {
            Result = Load();
        } catch (const std::exception& E) {
            Result = std::string("raised: ") + E.what();
        }
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        // Writes one line: the peak growth in KiB, the seconds, then the result text, which may
        // contain blanks.
        const std::string Line =
            std::to_string(PeakResidentKiB() - Before) + " " + std::to_string(Seconds) + " " + Result;
        [[maybe_unused]] const ssize_t Written = write(Pipe[1], Line.data(), Line.size());
        // _exit skips destructors and atexit handlers copied from the parent.
        _exit(0);
    }
    close(Pipe[1]);
    std::string Text;
    char Buffer[512];
    for (;;) {
        const ssize_t N = read(Pipe[0], Buffer, sizeof Buffer);
        // A read interrupted by a signal is retried.
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        Text.append(Buffer, size_t(N));
    }
    close(Pipe[0]);
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) { }
    TBoundedRun Run;
    // Only a child that exits 0 after writing something counts. A crash, the alarm or a non-zero
    // exit leaves the other fields at their defaults.
    Run.Exited = WIFEXITED(Status) && WEXITSTATUS(Status) == 0 && !Text.empty();
    if (!Run.Exited)
        return Run;
    std::istringstream In(Text);
    In >> Run.PeakKiB >> Run.Seconds;
    // Everything after the two numbers, with leading blanks skipped, is the result.
    std::getline(In >> std::ws, Run.Result);
    return Run;
}

void PrintBoundedRun(const std::string& Name, Int64 InputBytes, const TBoundedRun& Run)
{
    // Prints one table row for each run.
    std::printf("| %-50s | %10lld B | %7.3f s | %8ld KiB | %s |\n", Name.c_str(), static_cast<long long>(InputBytes),
        Run.Seconds, Run.PeakKiB, Run.Exited ? Run.Result.c_str() : "no result: the child was ended");
}

TToolResult RunThisTestWithoutUnits()
{
    return RunThisTestWith({ std::string(NoUnitsVariable) + "=1" });
}

TRecorder::TRecorder(const fs::path& Program, const fs::path& Record, const std::string& Prelude)
    : FProgram(Program)
    , FRecord(Record)
{
    // Each argument ends with a NUL, each run with a newline. A run is put
    // together in a file of its own and appended with one write, so runs
    // that end at the same time do not interleave.
    const std::string Own = "'" + Record.string() + "'.$$";
    // Own ends in $$, so each run builds its record in a file named after its own shell process.
    const std::string Text = "#!/bin/sh\n" + Prelude +
        "{ for a in \"$@\"; do printf '%s\\0' \"$a\"; done; printf '\\n'; } > " + Own + "\ncat " + Own + " >> '" +
        Record.string() + "'\nrm -f " + Own + "\n";
    WriteFileBytes(Program, Bytes(Text.begin(), Text.end()));
    // The script must be executable to stand in for a program.
    fs::permissions(Program, fs::perms::owner_all);
}

std::vector<TRecorder::TArgs> TRecorder::Runs() const
{
    std::vector<TArgs> Runs;
    TArgs Current;
    std::string Arg;
    for (Byte B : ReadFileBytes(FRecord)) {
        if (B == 0) {
            Current.push_back(Arg);
            Arg.clear();
        } else if (B == '\n' && Arg.empty()) {
            Runs.push_back(Current);
            Current.clear();
        } else {
            Arg += char(B);
        }
    }
    // A last run without its newline is not returned.
    return Runs;
}

Integer ZombieChildren()
{
    Integer Count = 0;
    // /proc entries that are not processes have no stat file and are skipped.
    for (const auto& Entry : fs::directory_iterator("/proc")) {
        std::ifstream Stat(Entry.path() / "stat");
        std::string Line;
        if (!std::getline(Stat, Line))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks.
        const size_t Close = Line.rfind(')');
        if (Close == std::string::npos || Close + 4 >= Line.size())
            continue;
        // The state is two bytes past the last ')' and the parent's pid four bytes past it, so
        // "123 (a b) Z 456" gives state Z with parent 456.
        const char State = Line[Close + 2];
        const long Parent = std::strtol(Line.c_str() + Close + 4, nullptr, 10);
        if (State == 'Z' && Parent == ::getpid())
            ++Count;
    }
    return Count;
}

TChildProcess::TChildProcess(const std::vector<std::string>& Argv)
{
    int In[2], Out[2];
    // Without arguments or pipes no child is started.
    if (Argv.empty() || ::pipe2(In, O_CLOEXEC) != 0)
        return;
    if (::pipe2(Out, O_CLOEXEC) != 0) {
        ::close(In[0]);
        ::close(In[1]);
        return;
    }
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    // Not the test's error output: a child left behind by a test that died
    // (a window manager, say) would hold the test runner's pipe open, and
    // the runner would wait for it until its time-out.
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> Args;
    for (const std::string& A : Argv)
        Args.push_back(const_cast<char*>(A.c_str()));
    Args.push_back(nullptr);
    pid_t Child = -1;
    // posix_spawnp searches PATH itself.
    const int Error = ::posix_spawnp(&Child, Args[0], &Actions, nullptr, Args.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(In[0]);
    ::close(Out[1]);
    // The pipe ends are kept even when the spawn fails, so the destructor closes them.
    FIn = In[1];
    FOut = Out[0];
    if (Error == 0)
        FPid = Child;
}

TChildProcess::~TChildProcess()
{
    // A child that is still running is killed and reaped, so none is left behind as a zombie.
    if (FPid > 0 && !FReaped) {
        ::kill(FPid, SIGKILL);
        Wait();
    }
    CloseInput();
    if (FOut >= 0)
        ::close(FOut);
}

std::string TChildProcess::ReadLine()
{
    for (;;) {
        // Returns the next line without its newline. At end of output or on an error it returns
        // whatever is buffered, which may be empty, so an empty result can mean an empty line or
        // the end of output.
        const size_t End = FBuffer.find('\n');
        if (End != std::string::npos) {
            std::string Line = FBuffer.substr(0, End);
            FBuffer.erase(0, End + 1);
            return Line;
        }
        char Block[256];
        const ssize_t N = FOut >= 0 ? ::read(FOut, Block, sizeof Block) : 0;
        if (N <= 0) {
            std::string Rest = std::move(FBuffer);
            FBuffer.clear();
            return Rest;
        }
        FBuffer.append(Block, size_t(N));
    }
}

void TChildProcess::CloseInput()
{
    if (FIn >= 0)
        ::close(FIn);
    FIn = -1;
}

void TChildProcess::Kill(int Signal)
{
    if (FPid > 0 && !FReaped)
        ::kill(FPid, Signal);
}

bool TChildProcess::Catches(int Signal) const
{
    if (FPid <= 0 || FReaped)
        return false;
    std::ifstream Status("/proc/" + std::to_string(FPid) + "/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(Line.substr(7), nullptr, 16) >> (Signal - 1)) & 1;
    return false;
}

bool TChildProcess::EndsInTime() const
{
    if (FPid <= 0 || FReaped)
        return true;
    // A pidfd becomes readable when the process ends. The poll waits at most EventWaitLimit
    // milliseconds.
    const int Fd = int(::syscall(SYS_pidfd_open, FPid, 0));
    if (Fd < 0)
        return true; // no pidfd here: Wait waits without a bound
    pollfd Ended { Fd, POLLIN, 0 };
    int Ready;
    while ((Ready = ::poll(&Ended, 1, EventWaitLimit)) < 0 && errno == EINTR) { }
    ::close(Fd);
    return Ready == 1;
}

int TChildProcess::Wait()
{
    if (FPid <= 0)
        return -1;
    if (!FReaped) {
        int Status = 0;
        // waitpid is retried when a signal interrupts it. FReaped lets later calls return the
        // stored exit code without waiting again.
        while (::waitpid(FPid, &Status, 0) < 0 && errno == EINTR) { }
        FReaped = true;
        FExit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }
    return FExit;
}

}

std::filesystem::path Testing::TestPicturePath(const std::string& Name)
{
    const char* Root = std::getenv("X_BINARY_DIR");
    // When X_BINARY_DIR is unset or empty, the pictures go into the current folder.
    std::filesystem::path Folder = std::filesystem::path(Root && *Root ? Root : ".") / "test-pictures";
    std::filesystem::create_directories(Folder);
    return Folder / Name;
}

namespace Testing {

TBesideProgram::TBesideProgram(const std::vector<std::string>& Argv, const std::function<bool()>& Ready,
    Integer Milliseconds)
{
    // No child is started when the program cannot be found.
    if (Argv.empty() || !HaveTool(Argv[0]))
        return;
    FChild = std::make_unique<TChildProcess>(Argv);
    if (!FChild->Started())
        return;
    // The program comes up in real time.
    FReady = WaitUntil(Ready, Milliseconds);
}

TBesideProgram::~TBesideProgram()
{
    if (FChild && FChild->Started()) {
        FChild->Kill(SIGTERM);
        // One held by SIGSTOP sees its end only once it goes on.
        FChild->Kill(SIGCONT);
        FChild->Wait();
    }
}

namespace {

// openbox's own configuration with the desktop popup off: a desktop switch
// shows the desktop's name for most of a second over the middle of the
// screen, and the switches that tell it is up would put one over whatever
// a test looks at next. Empty (openbox's defaults) without the system's
// file to start from.
std::string QuietOpenboxConfig()
{
    // The folder lives until the process ends, and the file is written only once; later calls
    // return the same path.
    static const std::unique_ptr<TTempFolder> Folder = std::make_unique<TTempFolder>("openbox-config");
    const std::filesystem::path Config = Folder->Path() / "rc.xml";
    if (std::filesystem::exists(Config))
        return Config.string();
    std::ifstream In("/etc/xdg/openbox/rc.xml", std::ios::binary);
    if (!In)
        return {};
    std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    const std::string Popup = "<popupTime>";
    const size_t At = Text.find(Popup);
    // The text between <popupTime> and the next '<' becomes 0, so <popupTime>500</popupTime> turns
    // into <popupTime>0</popupTime>.
    const size_t End = At == std::string::npos ? At : Text.find('<', At + Popup.size());
    if (End == std::string::npos)
        return {};
    Text.replace(At + Popup.size(), End - At - Popup.size(), "0");
    std::ofstream Out(Config, std::ios::binary);
    Out << Text;
    Out.close();
    // A write that fails gives an empty path, and openbox then starts with its defaults.
    return Out ? Config.string() : std::string();
}

}

std::unique_ptr<TBesideProgram> StartWindowManager()
{
    // Without xprop and xdotool, readiness cannot be checked, so no manager is started.
    if (!HaveTool("xprop") || !HaveTool("xdotool"))
        return nullptr;
    auto Has = [](const std::vector<std::string>& Argv, const std::string& Part) {
        return RunTool(Argv).Output.find(Part) != std::string::npos;
    };
    // One that ran before may have left its client list behind. A new one
    // publishes the list late in its start, but answers requests only once
    // its loop runs: a desktop switch answered is the sign.
    RunTool({ "xprop", "-root", "-remove", "_NET_CLIENT_LIST" });
    // A server's first synthetic key moves its keyboard onto the XTEST
    // device, and every client that reads the keymap through XKB hears of a
    // new one: openbox then lets go of all its key bindings and takes them
    // again, one round trip each, and a key that comes meanwhile (the F4 of
    // an Alt+F4) reaches the focused window instead. A key no binding uses,
    // pressed before openbox starts, leaves it nothing to take again.
    RunTool({ "xdotool", "key", "shift" });
    std::vector<std::string> Argv { "openbox", "--sm-disable" };
    if (const std::string Config = QuietOpenboxConfig(); !Config.empty())
        Argv.insert(Argv.end(), { "--config-file", Config });
    auto Manager = std::make_unique<TBesideProgram>(Argv, [&] {
        if (!Has({ "xprop", "-root", "_NET_CLIENT_LIST" }, "window id"))
            return false;
        RunTool({ "xdotool", "set_desktop", "1" });
        return Has({ "xprop", "-root", "_NET_CURRENT_DESKTOP" }, "= 1");
    });
    if (!Manager->Ready())
        return nullptr;
    // Switches back to desktop 0, undoing the switch the readiness check made.
    RunTool({ "xdotool", "set_desktop", "0" });
    return Manager;
}

bool TurnUntil(const std::function<bool()>& Done, const std::function<void()>& Turn, Integer Milliseconds)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    // Done is checked once before any turn, so a condition that is already true returns at once,
    // even with zero milliseconds. Turn runs before each later check, so the last check may come
    // just after the deadline.
    bool Result = Done();
    while (!Result && std::chrono::steady_clock::now() < Deadline) {
        Turn();
        Result = Done();
    }
    return Result;
}

bool WaitUntil(const std::function<bool()>& Done, Integer Milliseconds)
{
    // poll with no descriptors just sleeps for 20 ms on each turn.
    return TurnUntil(
        Done, [] { ::poll(nullptr, 0, 20); }, Milliseconds);
}

std::string StartXServer(const std::vector<std::string>& Argv, int& Pid)
{
    Pid = -1;
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // Descriptor 3 is the pipe's write end; -displayfd 3, inserted after the program name, tells
    // the server to write its display number there.
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 3);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> Full = Argv;
    Full.insert(Full.begin() + 1, { "-displayfd", "3" });
    std::vector<char*> Args;
    for (const std::string& A : Full)
        Args.push_back(const_cast<char*>(A.c_str()));
    Args.push_back(nullptr);
    pid_t Child = -1;
    const int Error = ::posix_spawnp(&Child, Args[0], &Actions, nullptr, Args.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    if (Error == 0)
        Pid = Child;
    // The server writes its display number once it accepts connections;
    // Xorg on a loaded machine takes more than ten seconds, and a server
    // that ends closes the pipe.
    std::string Number, Display;
    // Waited grows only on 100 ms timeouts, so the bound is EventWaitLimit milliseconds of
    // silence. Digits collect until the newline, so "1\n" gives ":1".
    for (Integer Waited = 0; Pid > 0 && Waited < EventWaitLimit;) {
        pollfd Fd { Pipe[0], POLLIN, 0 };
        if (::poll(&Fd, 1, 100) <= 0) {
            Waited += 100;
            continue;
        }
        char C;
        // End-of-file before the newline gives an empty display, even though Pid may already be
        // set.
        if (::read(Pipe[0], &C, 1) != 1)
            break;
        if (C == '\n') {
            Display = ":" + Number;
            break;
        }
        Number += C;
    }
    ::close(Pipe[0]);
    return Display;
}

void StopXServer(int Pid)
{
    if (Pid > 0) {
        ::kill(Pid, SIGTERM);
        int Status;
        ::waitpid(Pid, &Status, 0);
    }
}

TXvfb::TXvfb(Integer Width, Integer Height)
{
    if (!HaveTool("Xvfb"))
        return;
    // The screen has 24-bit depth, for example 800x600x24. -noreset keeps the server up after its
    // last client leaves, and -nolisten tcp keeps it local.
    const std::string Screen = std::to_string(Width) + "x" + std::to_string(Height) + "x24";
    FDisplay = StartXServer({ "Xvfb", "-screen", "0", Screen, "-nolisten", "tcp", "-noreset" }, FPid);
}

TXvfb::~TXvfb()
{
    StopXServer(FPid);
}

TXwdPicture ParseXwd(const std::string& Data)
{
    TXwdPicture Result;
    // Header fields are big-endian 32-bit words. An index past the end of the data reads as 0.
    auto Card = [&](size_t Index) -> Cardinal {
        const size_t At = Index * 4;
        if (At + 4 > Data.size())
            return 0;
        const auto* B = reinterpret_cast<const unsigned char*>(Data.data()) + At;
        return (Cardinal(B[0]) << 24) | (Cardinal(B[1]) << 16) | (Cardinal(B[2]) << 8) | B[3];
    };
    const Cardinal HeaderSize = Card(0), Width = Card(4), Height = Card(5), ByteOrder = Card(7),
                   BitsPerPixel = Card(11), BytesPerLine = Card(12), Colors = Card(19);
    // Only version 7 dumps with 32 bits per pixel and lines of at least Width*4 bytes are
    // accepted. Any other input gives an empty picture.
    if (Card(1) != 7 || BitsPerPixel != 32 || BytesPerLine < uint64_t(Width) * 4)
        return Result;
    // Pixels start after the header and the Colors entries of 12 bytes each.
    const size_t Start = size_t(HeaderSize) + size_t(Colors) * 12;
    // The remaining size is checked by subtraction, so the sum Start plus the pixel bytes is never
    // formed.
    if (Start > Data.size() || size_t(BytesPerLine) * Height > Data.size() - Start)
        return Result;
    Result.Width = Integer(Width);
    Result.Height = Integer(Height);
    Result.Pixels.reserve(size_t(Width) * Height);
    for (Cardinal Y = 0; Y < Height; ++Y)
        for (Cardinal X = 0; X < Width; ++X) {
            const auto* B =
                reinterpret_cast<const unsigned char*>(Data.data()) + Start + size_t(Y) * BytesPerLine + X * 4;
            // ByteOrder 0 means the least significant byte comes first. Either way each pixel is
            // assembled into one Cardinal.
            Result.Pixels.push_back(ByteOrder == 0
                    ? (Cardinal(B[3]) << 24) | (Cardinal(B[2]) << 16) | (Cardinal(B[1]) << 8) | B[0]
                    : (Cardinal(B[0]) << 24) | (Cardinal(B[1]) << 16) | (Cardinal(B[2]) << 8) | B[3]);
        }
    return Result;
}


double PageCacheShare(const std::filesystem::path& Path)
{
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return 0;
    struct stat St { };
    void* Map = MAP_FAILED;
    // An empty file is never mapped, and it gives 0.
    if (::fstat(Fd, &St) == 0 && St.st_size > 0)
        Map = ::mmap(nullptr, size_t(St.st_size), PROT_READ, MAP_SHARED, Fd, 0);
    ::close(Fd);
    if (Map == MAP_FAILED)
        return 0;
    const long Page = ::sysconf(_SC_PAGESIZE);
    // There is one status byte for each page, rounded up, so a 10000-byte file with 4096-byte
    // pages has 3.
    std::vector<unsigned char> Resident(size_t((St.st_size + Page - 1) / Page));
    const bool Known = ::mincore(Map, size_t(St.st_size), Resident.data()) == 0;
    ::munmap(Map, size_t(St.st_size));
    if (!Known || Resident.empty())
        return 0;
    // The low bit of each status byte marks a page that is in memory.
    const auto In = std::count_if(Resident.begin(), Resident.end(), [](unsigned char R) { return (R & 1) != 0; });
    return double(In) / double(Resident.size());
}

bool DropFromPageCache(const std::filesystem::path& Path)
{
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    ::fdatasync(Fd);
    const bool Done = ::posix_fadvise(Fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(Fd);
    return Done;
}

namespace {

// MB/s of one pass of pread over the whole file in windows of 256 KiB.
double PreadMBps(const std::filesystem::path& Path)
{
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return 0;
    std::vector<char> Buffer(262144);
    Int64 Total = 0;
    const auto Start = std::chrono::steady_clock::now();
    for (;;) {
        // Each pread starts at the running total, so the whole file is read exactly once.
        const ssize_t N = ::pread(Fd, Buffer.data(), Buffer.size(), Total);
        if (N <= 0)
            break;
        Total += N;
    }
    const double S = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    ::close(Fd);
    // Bytes per second divided by a million gives MB/s.
    return S > 0 ? double(Total) / S / 1e6 : 0;
}

}

TColdReads ProbeColdReads(const std::filesystem::path& Path)
{
    TColdReads R;
    R.Dropped = DropFromPageCache(Path);
    R.ResidentAfterDrop = PageCacheShare(Path);
    // The drop counts only if less than 1% of the pages remain in the cache.
    R.Dropped = R.Dropped && R.ResidentAfterDrop < 0.01;
    R.FirstMBps = PreadMBps(Path);
    // The file is dropped again so that the second pass is also a cold read.
    DropFromPageCache(Path);
    R.SecondMBps = PreadMBps(Path);
    return R;
}

namespace {

size_t PeakResidentBytes()
{
    rusage Usage {};
    getrusage(RUSAGE_SELF, &Usage);
    return size_t(Usage.ru_maxrss) * 1024; // kibibytes on Linux
}

// The address space in use now: the first field of /proc/self/statm, in pages.
size_t AddressSpaceBytes()
{
    std::ifstream Statm("/proc/self/statm");
    size_t Pages = 0;
    Statm >> Pages;
    return Pages * size_t(sysconf(_SC_PAGESIZE));
}

// The thread sanitizer's shadow memory needs the room of the address space too.
#if defined(__SANITIZE_THREAD__)
constexpr bool ThreadSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool ThreadSanitized = true;
#else
constexpr bool ThreadSanitized = false;
#endif
#else
constexpr bool ThreadSanitized = false;
#endif

}

TSmallFileSystem::TSmallFileSystem(const std::filesystem::path& At, size_t Bytes)
    : FAt(At.lexically_normal())
    , FBytes(Bytes)
{
    namespace fs = std::filesystem;
    // A trailing slash leaves an empty filename after normalising, so "/x/y/" becomes "/x/y" for
    // the mount and for the .aside name.
    if (!FAt.has_filename())
        FAt = FAt.parent_path();
    // Mounting needs root; without it nothing is mounted.
    if (::geteuid() != 0)
        return;
    std::error_code Ec;
    fs::create_directories(FAt, Ec);
    // What the folder holds goes aside and comes back onto the new disk.
    const fs::path Aside = FAt.string() + ".aside";
    fs::remove_all(Aside, Ec);
    fs::copy(FAt, Aside, fs::copy_options::recursive, Ec);
    if (Ec)
        return;
    const std::string Options = "size=" + std::to_string(Bytes) + ",mode=0755";
    // The mount hides what the folder held, which is why its contents were copied aside first.
    if (::mount("tmpfs", FAt.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Options.c_str()) != 0) {
        fs::remove_all(Aside, Ec);
        return;
    }
    FMounted = true;
    fs::copy(Aside, FAt, fs::copy_options::recursive, Ec);
    fs::remove_all(Aside, Ec);
}

TSmallFileSystem::~TSmallFileSystem()
{
    if (FMounted)
        ::umount2(FAt.c_str(), MNT_DETACH);
}

bool TSmallFileSystem::SetReadOnly(bool ReadOnly)
{
    if (!FMounted)
        return false;
    // The remount keeps the size but does not pass the mode again.
    const std::string Options = "size=" + std::to_string(FBytes);
    return ::mount("tmpfs", FAt.c_str(), "tmpfs", MS_REMOUNT | MS_NOSUID | MS_NODEV | (ReadOnly ? MS_RDONLY : 0),
               Options.c_str()) == 0;
}

bool TSmallFileSystem::Fill()
{
    if (!FMounted)
        return false;
    const int Fd = ::open((FAt / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (Fd < 0)
        return false;
    static const std::vector<char> Block(65536, 'x');
    // Whole blocks, then single bytes, until the disk takes no more; the
    // size bounds the loop.
    bool Full = false;
    // Full becomes true only after a one-byte write fails with ENOSPC. The Written bound stops the
    // loop at most one block past the disk size, even if ENOSPC never comes.
    for (size_t Size = Block.size(), Written = 0; !Full && Written <= FBytes + Block.size();) {
        const ssize_t N = ::write(Fd, Block.data(), Size);
        if (N > 0)
            Written += size_t(N);
        else if (N < 0 && errno == ENOSPC) {
            if (Size == 1)
                Full = true;
            else
                Size = 1;
        } else if (N < 0 && errno != EINTR)
            break;
    }
    ::close(Fd);
    return Full;
}

void TSmallFileSystem::Drain()
{
    std::error_code Ec;
    std::filesystem::remove(FAt / ".filler", Ec);
}

TMemoryBudget::TMemoryBudget(size_t Limit)
    : FPeakAtStart(PeakResidentBytes())
{
    // Sanitizer builds reserve large shadow regions of address space, so no cap is set.
    if (SanitizedBuild || ThreadSanitized)
        return;
    const size_t Now = AddressSpaceBytes();
    // The cap is the address space in use now plus Limit.
    const rlimit Bound { Now + Limit, Now + Limit };
    FLimited = Now > 0 && setrlimit(RLIMIT_AS, &Bound) == 0;
}

size_t TMemoryBudget::PeakGrowth() const
{
    const size_t Peak = PeakResidentBytes();
    // ru_maxrss never falls, so this is the growth of the peak since construction.
    return Peak > FPeakAtStart ? Peak - FPeakAtStart : 0;
}

}

namespace Testing {

bool ConvertWithLibreOffice(const TTempFolder& Folder, const std::string& Format, const std::filesystem::path& Out,
    const std::vector<std::string>& Files, const std::string& Filter)
{
    // A profile inside Folder keeps soffice away from the user's own profile.
    std::vector<std::string> Argv { "soffice", "-env:UserInstallation=file://" + (Folder / "profile").string(),
        "--headless" };
    if (!Filter.empty())
        Argv.push_back("--infilter=" + Filter);
    for (const std::string& A : { std::string("--convert-to"), Format, std::string("--outdir"), Out.string() })
        Argv.push_back(A);
    // Files are named relative to Folder, and soffice runs with Folder as its working folder.
    for (const std::string& F : Files)
        Argv.push_back((Folder / F).string());
    return RunTool(Argv, Folder.Path()).ExitCode == 0;
}

}
