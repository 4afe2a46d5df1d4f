#include "platform/win/SessionEnd.h"
#include "platform/win/WatchedDescriptors.h"
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int Signals[] = { SIGTERM, SIGHUP, SIGINT };
// What the pipe carries: a signal's number, or this for a lost display.
constexpr unsigned char DisplayLostByte = 0;

// The pipe's writing end, -1 until the signals are caught: read by the
// signal handler, so an atomic that never locks. The pipe lasts as long as
// the process, as the handlers do.
std::atomic<int> GWriteFd { -1 };
static_assert(std::atomic<int>::is_always_lock_free);
// A procedure watches: read by any thread (the display's error handler).
std::atomic<bool> GWatching { false };

struct TWatchState {
    int ReadFd = -1;
    TDescriptorWatchId WatchId = 0;
    std::function<void(TSessionEndCause)> Procedure;
};

TWatchState& State()
{
    static TWatchState S;
    return S;
}

bool Write(unsigned char Byte)
{
    const int Fd = GWriteFd.load();
    if (Fd < 0)
        return false;
    // A full pipe already holds a call to come: this byte adds nothing.
    while (::write(Fd, &Byte, 1) < 0 && errno == EINTR) { }
    return true;
}

extern "C" void CaughtSignal(int Signal)
{
    const int Saved = errno;
    Write(static_cast<unsigned char>(Signal));
    errno = Saved;
}

void Readable()
{
    TWatchState& S = State();
    bool Lost = false, Signalled = false;
    unsigned char Buffer[64];
    for (;;) {
        const ssize_t N = ::read(S.ReadFd, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        for (ssize_t I = 0; I < N; ++I)
            (Buffer[I] == DisplayLostByte ? Lost : Signalled) = true;
    }
    // A copy: the procedure may stop the watch.
    const std::function<void(TSessionEndCause)> Procedure = S.Procedure;
    if (!Procedure)
        return;
    // The display first: whatever ends the program then knows not to draw.
    if (Lost)
        Procedure(TSessionEndCause::DisplayLost);
    else if (Signalled)
        Procedure(TSessionEndCause::Signal);
}

}

void CatchSessionEndSignals()
{
    TWatchState& S = State();
    if (S.ReadFd >= 0)
        return;
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    S.ReadFd = Pipe[0];
    GWriteFd = Pipe[1];
    sigset_t Blocked;
    sigemptyset(&Blocked);
    for (const int Signal : Signals) {
        // A signal the starter had ignored stays ignored: a program started
        // with nohup outlives its terminal, one started in the background
        // of a shell outlives Ctrl+C there.
        struct sigaction Previous { };
        ::sigaction(Signal, nullptr, &Previous);
        if (Previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction Action { };
        Action.sa_handler = &CaughtSignal;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART;
        ::sigaction(Signal, &Action, nullptr);
        sigaddset(&Blocked, Signal);
    }
    // One the starter blocked would never reach the program: the session's
    // end would go unheard. One already sent is taken now.
    ::pthread_sigmask(SIG_UNBLOCK, &Blocked, nullptr);
}

void WatchSessionEnd(std::function<void(TSessionEndCause Cause)> Procedure)
{
    CatchSessionEndSignals();
    TWatchState& S = State();
    if (S.ReadFd < 0)
        return;
    S.Procedure = std::move(Procedure);
    if (S.WatchId == 0)
        S.WatchId = WatchDescriptor(S.ReadFd, &Readable);
    GWatching = true;
}

void StopWatchingSessionEnd()
{
    TWatchState& S = State();
    GWatching = false;
    if (S.WatchId != 0)
        UnwatchDescriptor(S.WatchId);
    S.WatchId = 0;
    S.Procedure = nullptr;
}

bool WatchingSessionEnd()
{
    return GWatching.load();
}

bool ReportDisplayLost()
{
    return GWatching.load() && Write(DisplayLostByte);
}
