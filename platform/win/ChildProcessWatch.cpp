#include "platform/win/ChildProcessWatch.h"
#include "platform/win/RunProgram.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long a child whose output ended may take to exit by itself before
// it is killed.
constexpr int ExitGraceMs = 200;

}

TChildProcessWatch::~TChildProcessWatch()
{
    *FAlive = false;
    StopWatching();
    if (FChild > 0) {
        // Not reaped yet, so the group is still the child's: what it
        // started goes with it.
        ::kill(-FChild, SIGKILL);
        Reap(true);
    }
}

int TChildProcessWatch::Start(const std::vector<std::string>& Args)
{
    if (FChild > 0)
        return EBUSY;
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
        return errno;
    // Ours only: the child writes as it would to any pipe.
    ::fcntl(Pipe[0], F_SETFL, O_NONBLOCK);
    TSpawnSetup Setup;
    Setup.StandardOutput = Pipe[1];
    Setup.InputFromNull = true;
    Setup.NewProcessGroup = true;
    Setup.EndWithParent = true;
    pid_t Child = -1;
    const int Error = SpawnProgram(Args, Setup, Child);
    ::close(Pipe[1]);
    if (Error != 0) {
        ::close(Pipe[0]);
        return Error;
    }
    FChild = Child;
    FFd = Pipe[0];
    FLine.clear();
    FCut = false;
    FWatchId = WatchDescriptor(FFd, [this] { Readable(); });
    return 0;
}

void TChildProcessWatch::Readable()
{
    char Buffer[4096];
    size_t Taken = 0;
    while (Taken < ReadPerTurn) {
        const ssize_t N = ::read(FFd, Buffer, sizeof Buffer);
        if (N > 0) {
            Taken += size_t(N);
            if (!TakeOutput(Buffer, size_t(N)))
                return;
            continue;
        }
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The end of the output (or a pipe that fails, which ends it too).
        End();
        return;
    }
}

bool TChildProcessWatch::TakeOutput(const char* Data, size_t Size)
{
    while (Size > 0) {
        const char* Newline = static_cast<const char*>(std::memchr(Data, '\n', Size));
        const size_t Part = Newline ? size_t(Newline - Data) : Size;
        const size_t Room = MaxLine - FLine.size();
        FLine.append(Data, std::min(Part, Room));
        FCut = FCut || Part > Room;
        if (!Newline)
            return true;
        Data += Part + 1;
        Size -= Part + 1;
        if (!HandLine())
            return false;
    }
    return true;
}

bool TChildProcessWatch::HandLine()
{
    std::string Line;
    Line.swap(FLine);
    FCut = false;
    if (!Line.empty() && Line.back() == '\r')
        Line.pop_back();
    // The handler may free us, or replace itself while it runs.
    const std::shared_ptr<bool> Alive = FAlive;
    if (const auto Handler = OnLine)
        Handler(Line);
    return *Alive;
}

void TChildProcessWatch::End()
{
    if ((!FLine.empty() || FCut) && !HandLine())
        return;
    StopWatching();
    const int Code = Reap(false);
    if (const auto Handler = OnEnd)
        Handler(Code);
}

void TChildProcessWatch::StopWatching()
{
    if (FFd < 0)
        return;
    UnwatchDescriptor(FWatchId);
    FWatchId = 0;
    ::close(FFd);
    FFd = -1;
}

int TChildProcessWatch::Reap(bool Kill)
{
    if (FChild <= 0)
        return -1;
    const pid_t Child = FChild;
    FChild = -1;
    int Status = 0;
    pid_t Got = ::waitpid(Child, &Status, WNOHANG);
    if (Got == 0 && !Kill) {
        // Its output ended; it is most likely on its way out.
        const int Ended = int(::syscall(SYS_pidfd_open, Child, 0));
        if (Ended >= 0) {
            pollfd P { Ended, POLLIN, 0 };
            ::poll(&P, 1, ExitGraceMs);
            ::close(Ended);
        }
        Got = ::waitpid(Child, &Status, WNOHANG);
    }
    if (Got == 0) {
        // The group, so that what it started goes with it.
        ::kill(-Child, SIGKILL);
        while ((Got = ::waitpid(Child, &Status, 0)) < 0 && errno == EINTR) { }
    }
    if (Got != Child)
        return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}
