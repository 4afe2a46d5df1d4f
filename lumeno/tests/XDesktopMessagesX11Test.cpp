#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/win/Metrics.h"
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace Testing;

namespace {

// The desktop messages a window hears.
struct TDesktopLog {
    TWindowMethod Inherited;
    std::vector<std::pair<UINT, WPARAM>> Got;
    void Proc(TMessage& M)
    {
        if (M.Msg == WM_SETTINGCHANGE || M.Msg == WM_DISPLAYCHANGE)
            Got.emplace_back(M.Msg, M.WParam);
        Inherited(M);
    }
};

} // namespace

// A new work area set on the root window (as a panel or the window
// manager sets it) reaches every top-level window, a hidden one too, as
// WM_SETTINGCHANGE(SPI_SETWORKAREA); a new screen size as WM_DISPLAYCHANGE.
TEST(DesktopMessages, WorkAreaAndDisplayChangesReachHiddenWindows)
{
    TXvfb Server(640, 480);
    if (!Server.Started() || !HaveTool("xprop"))
        GTEST_SKIP() << "Xvfb or xprop is missing";
    ControlTests::TX11Session Session(Server.Display());
    ASSERT_TRUE(Session.Ok());
    TOwnedPtr<TForm> Hidden(New<TForm>(static_cast<TComponent*>(nullptr)));
    Hidden->HandleNeeded();
    TDesktopLog Log;
    Log.Inherited = Hidden->WindowProc();
    Hidden->SetWindowProc(TWindowMethod::Of<&TDesktopLog::Proc>(&Log));
    Session.Settle();
    ASSERT_EQ(RunTool({ "xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0,0,640,450" })
                  .ExitCode,
        0);
    EXPECT_TRUE(Session.PumpUntil([&] { return !Log.Got.empty(); }));
    ASSERT_FALSE(Log.Got.empty());
    EXPECT_EQ(Log.Got.front(), std::make_pair(UINT(WM_SETTINGCHANGE), WPARAM(SPI_SETWORKAREA)));
    // Xvfb's RandR cannot change its screen; a server that can (Xorg with
    // the dummy driver) shows the display change too.
    if (HaveTool("xrandr") && RunTool({ "xrandr", "--fb", "800x600" }).ExitCode == 0) {
        EXPECT_TRUE(Session.PumpUntil([&] {
            for (const auto& G : Log.Got)
                if (G.first == WM_DISPLAYCHANGE)
                    return true;
            return false;
        }));
    }
    Hidden->SetWindowProc(Log.Inherited);
}
