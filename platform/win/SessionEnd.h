// How the end of the user's session reaches a program: the desktop (a
// session manager, a shell's "kill", a terminal that closes) sends
// SIGTERM, SIGHUP or SIGINT, or the display's connection goes away. Either
// becomes a call of one procedure from the main thread's message loop,
// where the program may do whatever its close needs; the signal handler
// itself only writes a byte to a pipe.
//
//     WatchSessionEnd([](TSessionEndCause Cause) { ... end the program ... });
//     Application->Run();
//     StopWatchingSessionEnd();
//
// A second signal while the procedure runs (or after it ran) calls it
// again; the program decides that an end already under way goes on.
//
// The signals are caught from the first line of main (CatchSessionEndSignals)
// to the process's end: one that comes while the program starts waits for
// the loop, and one during its end (after StopWatchingSessionEnd) changes
// nothing, instead of ending the process by the default action.
#pragma once
#include <functional>

enum class TSessionEndCause {
    Signal, // SIGTERM, SIGHUP or SIGINT
    DisplayLost, // the connection to the display is gone
};

// Main thread, first thing in main. Catches the three signals until the
// process ends and lets through those the starter had blocked; one that
// the program was started with ignored (nohup, a shell's background job)
// stays ignored. A signal caught before WatchSessionEnd reaches the
// procedure from the loop's first fetch.
void CatchSessionEndSignals();
// Main thread. Catches the signals too when main did not; the procedure is
// called from the loop until StopWatchingSessionEnd, after which a signal
// is taken and dropped.
void WatchSessionEnd(std::function<void(TSessionEndCause Cause)> Procedure);
void StopWatchingSessionEnd();
bool WatchingSessionEnd();

// Any thread, and safe where no lock may be taken (inside the display
// library's error handler): the display's connection is gone. False when
// no procedure is watching (nobody will hear of it).
bool ReportDisplayLost();
