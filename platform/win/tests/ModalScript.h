// Steps a test plays inside a modal loop: each runs from a posted message,
// so the loop of the form, box or menu it waits for is the one that runs
// it.
#pragma once
#include "platform/win/Time.h"
#include "platform/win/Timers.h"
#include "platform/win/WinApi.h"
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace Testing {

class TModalScript {
public:
    using TStep = std::function<void()>;

    TModalScript()
    {
        FWindow = CreateHiddenWindow([this](HWND, UINT Msg, WPARAM, LPARAM) -> LRESULT {
            if (Msg == WM_TIMER)
                KillTimer(FWindow, 1);
            if ((Msg == WM_APP || Msg == WM_TIMER) && FNext < FSteps.size()) {
                const size_t Step = FNext++;
                FDeferred = false;
                FSteps[Step]();
                if (FNext < FSteps.size() && !FDeferred)
                    Post();
            }
            return 0;
        });
    }
    ~TModalScript() { DestroyWindow(FWindow); }
    TModalScript(const TModalScript&) = delete;
    TModalScript& operator=(const TModalScript&) = delete;

    // Plays Steps from the next message loop on; a step that starts a loop
    // of its own posts (Post) for the next step to run inside it.
    void Start(std::vector<TStep> Steps)
    {
        FSteps = std::move(Steps);
        FNext = 0;
        Post();
    }
    // The same, from when the input posted so far has been taken.
    void StartAfterInput(std::vector<TStep> Steps, TManualClock* Clock = nullptr)
    {
        FSteps = std::move(Steps);
        FNext = 0;
        PostAfterInput(Clock);
    }
    void Post() { PostMessage(FWindow, WM_APP, 0, 0); }
    // The next step once the input posted so far has been taken and what
    // it changed painted: a timer's turn comes after those. On a manual
    // clock the timer's few milliseconds pass at once.
    void PostAfterInput(TManualClock* Clock = nullptr)
    {
        FDeferred = true;
        SetTimer(FWindow, 1, USER_TIMER_MINIMUM, nullptr);
        if (Clock)
            Clock->Advance(USER_TIMER_MINIMUM);
    }
    bool Done() const { return FNext == FSteps.size(); }

private:
    HWND FWindow = nullptr;
    std::vector<TStep> FSteps;
    size_t FNext = 0;
    bool FDeferred = false;
};

}
