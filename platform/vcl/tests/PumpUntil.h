// Waiting in a test for something that comes in real time (an X server, a
// child program, a thread) by turning the application's message loop.
#pragma once
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Timers.h"
#include <functional>

namespace ControlTests {

// Turns the loop until Done holds or Milliseconds of real time pass;
// answers what Done answered last. Waiting in the loop, a 20 ms timer
// keeps it turning while nothing comes. With Waits false it never waits
// there: on a manual clock the timer never fires, and a wait that nothing
// else ends would not end.
inline bool PumpUntil(const std::function<bool()>& Done, Integer Milliseconds = Testing::EventWaitLimit,
    bool Waits = true)
{
    if (!Waits)
        return Testing::TurnUntil(
            Done, [] { Application->ProcessMessages(); }, Milliseconds);
    const UINT_PTR Tick = SetTimer(nullptr, 0, 20, nullptr);
    const bool Result = Testing::TurnUntil(
        Done, [] { Application->HandleMessage(); }, Milliseconds);
    KillTimer(nullptr, Tick);
    return Result;
}

}
