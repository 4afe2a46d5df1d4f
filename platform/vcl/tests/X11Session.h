// The program's windows on a test's X server: the X presenter installed
// while a session lives, DISPLAY naming the server for the X tools. The
// server and the tools run in real time: every wait has a deadline.
#pragma once
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/tests/PumpUntil.h"
#include "platform/vcl/Forms.h"
#include "platform/win/WinApi.h"
#include "platform/win/X11Presenter.h"
#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <memory>

namespace ControlTests {

class TX11Session {
public:
    explicit TX11Session(const std::string& DisplayName)
        : FDisplay("DISPLAY", DisplayName)
        , FX(DisplayName)
    {
        if (FX.Ok())
            FPrevious = SetPresenter(&FX);
    }
    ~TX11Session()
    {
        if (!FX.Ok())
            return;
        Application->ProcessMessages();
        SetPresenter(FPrevious);
    }
    TX11Session(const TX11Session&) = delete;
    TX11Session& operator=(const TX11Session&) = delete;

    bool Ok() const { return FX.Ok(); }
    TX11Presenter& X() { return FX; }

    // What was asked of the server is done, and what it sent back handled.
    void Settle()
    {
        for (int I = 0; I < 3; ++I) {
            Application->ProcessMessages();
            FX.Sync();
            FX.Dispatch();
        }
        Application->ProcessMessages();
        FX.Sync();
    }
    // Runs the message loop until Done answers true or the time is up.
    bool PumpUntil(const std::function<bool()>& Done, Integer Milliseconds = Testing::EventWaitLimit)
    {
        return ControlTests::PumpUntil(Done, Milliseconds);
    }
    // The same without waiting in the loop: for a step a modal loop runs.
    bool SettleUntil(const std::function<bool()>& Done, Integer Milliseconds = Testing::EventWaitLimit)
    {
        return Testing::TurnUntil(
            Done, [this] { Settle(); }, Milliseconds);
    }

private:
    Testing::TScopedEnv FDisplay;
    TX11Presenter FX;
    TPresenter* FPrevious = nullptr;
};


// A suite whose tests share one X server of 800 x 600, each test in a
// session of its own. StartSession skips the test when the server or one
// of the X tools it names is missing.
class TX11Suite : public testing::Test {
protected:
    static void SetUpTestSuite() { Server = new Testing::TXvfb(800, 600); }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void StartSession(std::initializer_list<const char*> Tools)
    {
        bool Missing = !Server->Started();
        for (const char* Tool : Tools)
            Missing = Missing || !Testing::HaveTool(Tool);
        if (Missing)
            GTEST_SKIP() << "Xvfb or one of the X tools is missing";
        Session = std::make_unique<TX11Session>(Server->Display());
        ASSERT_TRUE(Session->Ok());
    }

    static inline Testing::TXvfb* Server = nullptr;
    std::unique_ptr<TX11Session> Session;
};

}
