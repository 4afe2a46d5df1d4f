#include "platform/win/RunProgram.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Args[0] as posix_spawnp finds it: a name with "/" as it stands, else the
// first executable regular file of that name in PATH ("/bin:/usr/bin"
// without one). Empty when there is none.
std::string FindProgram(const std::string& Name, bool SearchPath)
{
    if (!SearchPath || Name.find('/') != std::string::npos)
        return Name;
    const char* Path = std::getenv("PATH");
    std::string Folders = Path ? Path : "/bin:/usr/bin";
    size_t From = 0;
    for (;;) {
        const size_t End = std::min(Folders.find(':', From), Folders.size());
        const std::string Folder = Folders.substr(From, End - From);
        const std::string Candidate = (Folder.empty() ? std::string(".") : Folder) + "/" + Name;
        struct stat Info;
        if (::stat(Candidate.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && ::access(Candidate.c_str(), X_OK) == 0)
            return Candidate;
        if (End >= Folders.size())
            return {};
        From = End + 1;
    }
}

// posix_spawn cannot ask for a parent-death signal, so this start forks.
// Everything is made ready before the fork: the child runs only
// async-signal-safe calls until it becomes the program, and tells an
// exec failure through a close-on-exec pipe.
int SpawnEndingWithParent(const std::vector<std::string>& Args, const TSpawnSetup& Setup, pid_t& Child)
{
    const std::string Program = FindProgram(Args.front(), Setup.SearchPath);
    if (Program.empty())
        return ENOENT;
    std::vector<char*> Argv;
    for (const std::string& A : Args)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    int Report[2];
    if (::pipe2(Report, O_CLOEXEC) != 0)
        return errno;
    const pid_t Parent = ::getpid();
    sigset_t None;
    sigemptyset(&None);
    const pid_t Pid = ::fork();
    if (Pid < 0) {
        const int Error = errno;
        ::close(Report[0]);
        ::close(Report[1]);
        return Error;
    }
    if (Pid == 0) {
        if (Setup.NewProcessGroup)
            ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone before the signal was asked for.
        if (::getppid() != Parent)
            ::_exit(127);
        ::sigprocmask(SIG_SETMASK, &None, nullptr);
        struct sigaction Default { };
        Default.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &Default, nullptr);
        if (Setup.StandardOutput >= 0)
            ::dup2(Setup.StandardOutput, STDOUT_FILENO);
        if (Setup.InputFromNull) {
            const int Null = ::open("/dev/null", O_RDONLY);
            if (Null >= 0 && Null != STDIN_FILENO) {
                ::dup2(Null, STDIN_FILENO);
                ::close(Null);
            }
        }
        int Error = 0;
        if (!Setup.Directory.empty() && ::chdir(Setup.Directory.c_str()) != 0)
            Error = errno;
        if (Error == 0) {
            // Nothing of ours but the report pipe, which closes on exec.
            if (Report[1] > 3)
                ::syscall(SYS_close_range, 3u, unsigned(Report[1] - 1), 0u);
            ::syscall(SYS_close_range, unsigned(Report[1] + 1), ~0u, 0u);
            ::execve(Program.c_str(), Argv.data(), environ);
            Error = errno;
        }
        [[maybe_unused]] auto Written = ::write(Report[1], &Error, sizeof Error);
        ::_exit(127);
    }
    ::close(Report[1]);
    int Error = 0;
    ssize_t N;
    while ((N = ::read(Report[0], &Error, sizeof Error)) < 0 && errno == EINTR) { }
    ::close(Report[0]);
    if (N == ssize_t(sizeof Error) && Error != 0) {
        while (::waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) { }
        return Error;
    }
    Child = Pid;
    return 0;
}

}

int SpawnProgram(const std::vector<std::string>& Args, const TSpawnSetup& Setup, pid_t& Child)
{
    Child = -1;
    if (Args.empty() || Args.front().empty())
        return ENOENT;
    if (Setup.EndWithParent)
        return SpawnEndingWithParent(Args, Setup, Child);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    if (Setup.StandardOutput >= 0)
        posix_spawn_file_actions_adddup2(&Actions, Setup.StandardOutput, STDOUT_FILENO);
    if (Setup.InputFromNull)
        posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Whatever this process holds open (its instance lock, sockets,
    // files) stays here, close-on-exec or not.
    posix_spawn_file_actions_addclosefrom_np(&Actions, 3);
    if (!Setup.Directory.empty())
        posix_spawn_file_actions_addchdir_np(&Actions, Setup.Directory.c_str());
    posix_spawnattr_t Attr;
    posix_spawnattr_init(&Attr);
    sigset_t Signals;
    sigemptyset(&Signals);
    posix_spawnattr_setsigmask(&Attr, &Signals);
    sigaddset(&Signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&Attr, &Signals);
    short Flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (Setup.NewProcessGroup) {
        posix_spawnattr_setpgroup(&Attr, 0);
        Flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&Attr, Flags);

    std::vector<char*> Argv;
    for (const std::string& A : Args)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    const int Error = Setup.SearchPath ? ::posix_spawnp(&Child, Argv[0], &Actions, &Attr, Argv.data(), environ)
                                       : ::posix_spawn(&Child, Argv[0], &Actions, &Attr, Argv.data(), environ);
    posix_spawnattr_destroy(&Attr);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error != 0)
        Child = -1;
    return Error;
}

TProgramRun RunProgramAndWait(const std::vector<std::string>& Args, size_t MaxOutput, const std::function<void()>& Idle,
    const std::string& Directory)
{
    TProgramRun Run;
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0) {
        Run.Error = errno;
        return Run;
    }
    TSpawnSetup Setup;
    Setup.Directory = Directory;
    Setup.StandardOutput = Pipe[1];
    Setup.InputFromNull = true;
    pid_t Child = -1;
    Run.Error = SpawnProgram(Args, Setup, Child);
    ::close(Pipe[1]);
    if (Run.Error != 0) {
        ::close(Pipe[0]);
        return Run;
    }
    Run.Started = true;
    ::fcntl(Pipe[0], F_SETFL, O_NONBLOCK);
    // A descriptor that becomes readable when the child ends, so a wait
    // without an idle step sleeps until the output or the end comes; where
    // the kernel has none, rounds of 20 ms ask instead.
    const int Ended = int(::syscall(SYS_pidfd_open, Child, 0));
    const int Round = Idle || Ended < 0 ? 20 : -1;
    int Status = 0;
    pid_t Reaped = 0;
    bool AtEnd = false;
    char Buffer[4096];
    while (Reaped == 0) {
        if (Idle)
            Idle();
        pollfd P[2] = { { AtEnd ? -1 : Pipe[0], POLLIN, 0 }, { Ended, POLLIN, 0 } };
        ::poll(P, 2, Round);
        // Its end first, then the pipe: what it wrote before is there.
        Reaped = ::waitpid(Child, &Status, WNOHANG);
        if (Reaped < 0 && errno == EINTR)
            Reaped = 0;
        ssize_t N;
        while ((N = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0)
            Run.Output.append(Buffer, std::min<size_t>(size_t(N), MaxOutput - std::min(MaxOutput, Run.Output.size())));
        AtEnd = AtEnd || N == 0;
    }
    if (Ended >= 0)
        ::close(Ended);
    ::close(Pipe[0]);
    if (Reaped == Child && WIFEXITED(Status)) {
        Run.Exited = true;
        Run.ExitCode = WEXITSTATUS(Status);
    }
    return Run;
}
