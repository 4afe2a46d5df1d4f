// The session's signals, each case in a child of its own (RunBounded,
// whose answer is empty when a signal ended the child): a signal the child
// sends itself would otherwise end the test's process.
#include "platform/win/SessionEnd.h"
#include "platform/win/WinApi.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <csignal>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

// The loop's fetch runs the watched descriptors' procedures.
void Fetch()
{
    MSG Msg;
    while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&Msg);
}

// Room a case's child may take beyond what it has.
constexpr long CaseAddressMiB = 256;

int Calls = 0;

}

TEST(SessionEnd, ASignalSentBeforeTheWatchReachesTheProcedureFromTheLoop)
{
    const auto Case = [] {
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
        return "calls: " + std::to_string(Calls);
    };
    EXPECT_EQ(Testing::RunBounded(Case, CaseAddressMiB).Result, "calls: 1");
}

TEST(SessionEnd, SignalsAfterTheWatchStoppedAreTakenAndDropped)
{
    const auto Case = [] {
        CatchSessionEndSignals();
        WatchSessionEnd([](TSessionEndCause) { ++Calls; });
        StopWatchingSessionEnd();
        // The program's end under way: a second SIGTERM, a SIGINT.
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGINT);
        Fetch();
        return "calls: " + std::to_string(Calls) + (WatchingSessionEnd() ? ", watching" : "") +
            (ReportDisplayLost() ? ", display loss reported" : "");
    };
    EXPECT_EQ(Testing::RunBounded(Case, CaseAddressMiB).Result, "calls: 0");
}
