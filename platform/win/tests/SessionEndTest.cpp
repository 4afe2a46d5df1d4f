// The session's signals, each case in a child of its own: a signal the
// child sends itself would otherwise end the test's process.
#include "platform/win/SessionEnd.h"
#include "platform/win/WinApi.h"
#include <gtest/gtest.h>
#include <csignal>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The loop's fetch runs the watched descriptors' procedures.
void Fetch()
{
    MSG Msg;
    while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&Msg);
}

// Body's answer as the child's exit code; a signal that ended it is 128 +
// its number.
int InChild(int (*Body)())
{
    const pid_t Pid = ::fork();
    if (Pid == 0)
        ::_exit(Body());
    int Status = 0;
    if (Pid < 0 || ::waitpid(Pid, &Status, 0) != Pid)
        return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

int Calls = 0;

}

TEST(SessionEnd, ASignalSentBeforeTheWatchReachesTheProcedureFromTheLoop)
{
    EXPECT_EQ(InChild([] {
        // Sent before the program ran: its starter had blocked it.
        sigset_t Term;
        sigemptyset(&Term);
        sigaddset(&Term, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &Term, nullptr);
        ::kill(::getpid(), SIGTERM);
        CatchSessionEndSignals();
        // And one while the program starts.
        ::kill(::getpid(), SIGHUP);
        WatchSessionEnd([](TSessionEndCause Cause) { Calls += Cause == TSessionEndCause::Signal; });
        Fetch();
        return Calls == 1 ? 0 : 10 + Calls;
    }),
        0);
}

TEST(SessionEnd, SignalsAfterTheWatchStoppedAreTakenAndDropped)
{
    EXPECT_EQ(InChild([] {
        CatchSessionEndSignals();
        WatchSessionEnd([](TSessionEndCause) { ++Calls; });
        StopWatchingSessionEnd();
        // The program's end under way: a second SIGTERM, a SIGINT.
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGINT);
        Fetch();
        return Calls == 0 && !WatchingSessionEnd() && !ReportDisplayLost() ? 0 : 10 + Calls;
    }),
        0);
}
