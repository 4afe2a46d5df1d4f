// A desktop panel on a real X server: an Xvfb of the test's own with a
// wallpaper set by the presenter, driven by xdotool and judged by xwininfo
// and xprop. The framework's time is a manual clock; only the X server and
// the tools run in real time, and every wait for them has a deadline.
#include "framework/graphics/tests/X11DesktopClient.h"
#include "framework/graphics/XExtCtrls.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/win/PixelBuffer.h"
#include "platform/win/Time.h"
#include "platform/win/WindowPlacement.h"
#include "platform/win/X11Presenter.h"
#include <gtest/gtest.h>
#include <poll.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

using namespace Testing;

namespace {

// A borderless form that counts the presses it gets.
class TPressedForm : public TForm {
    X_CLASS_TEMPLATE(TPressedForm, TForm, u"TXDesktopPressedForm")
public:
    Integer Presses = 0;
    void WndProc(TMessage& Message) override
    {
        Presses += Message.Msg == WM_LBUTTONDOWN;
        inherited::WndProc(Message);
    }
};

// A spot that counts the pointer's moves over it and the clicks it made out of the server's presses.
class TCountedSpot : public TXHitDesktopPanel {
    X_CLASS_TEMPLATE(TCountedSpot, TXHitDesktopPanel, u"TXDesktopCountedSpot")
public:
    Integer Clicks = 0;
    Integer Moves = 0;
    void Click() override
    {
        ++Clicks;
        inherited::Click();
    }
    void WndProc(TMessage& Message) override
    {
        Moves += Message.Msg == WM_MOUSEMOVE;
        inherited::WndProc(Message);
    }
};

class TSpotLog : public TComponent {
    X_CLASS(TSpotLog, TComponent)
public:
    void Cmd(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, const String& Command,
        const String& Args)
    {
        ++Commands;
    }
    Integer Commands = 0;
};
X_REGISTER_CLASS(TSpotLog)
X_PUBLISHED(TSpotLog)
{
    X_METHOD(Cmd);
}

std::string Hex(unsigned long Window)
{
    char Id[32];
    std::snprintf(Id, sizeof Id, "0x%lx", Window);
    return Id;
}

// On a bare server, and with a window manager that frames and stacks the
// ordinary windows itself.
class DesktopPanelsX11 : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!Server.Started() || !HaveTool("xdotool") || !HaveTool("xwininfo") || !HaveTool("xprop") ||
            !HaveTool("timeout"))
            GTEST_SKIP() << "Xvfb, xdotool, xwininfo, xprop or timeout is missing";
        Display.emplace("DISPLAY", Server.Display());
        // Openbox drops a window mapped while it starts: it must answer
        // requests before the first window comes.
        if (GetParam()) {
            if (!HaveTool("openbox"))
                GTEST_SKIP() << "openbox is missing";
            Manager = StartWindowManager();
            ASSERT_NE(Manager, nullptr) << "the window manager did not come up";
        }
        X = std::make_unique<TX11Presenter>(Server.Display());
        ASSERT_TRUE(X->Ok());
        Previous = SetPresenter(X.get());
    }
    void TearDown() override
    {
        if (!X)
            return;
        Application->CancelHint();
        Application->ProcessMessages();
        SetPresenter(Previous);
    }
    // Runs the loop until Done or a real-time deadline: the server answers
    // the tools at its own pace. Waits on the connection, never blindly.
    bool PumpUntil(const std::function<bool()>& Done, int Ms = Testing::EventWaitLimit)
    {
        auto Turn = [this] {
            X->Sync();
            Application->ProcessMessages();
        };
        Turn();
        return Testing::TurnUntil(
            Done,
            [&] {
                pollfd Fd { X->FileDescriptor(), POLLIN, 0 };
                ::poll(&Fd, 1, 20);
                Turn();
            },
            Ms);
    }
    // What the server has now been asked is done and its events handled.
    void Settle()
    {
        for (int I = 0; I < 3; ++I) {
            X->Sync();
            Application->ProcessMessages();
        }
    }
    // Advances the framework's clock and runs what came due.
    void Pass(Cardinal Ms)
    {
        Clock.Advance(Ms);
        Settle();
    }
    // A tool run with a bound of its own: xdotool's --sync waits for the
    // server, which must not become a wait without end.
    static TToolResult Bounded(std::vector<std::string> Argv)
    {
        Argv.insert(Argv.begin(), { "timeout", "10" });
        return RunTool(Argv);
    }
    static std::string Run(const std::vector<std::string>& Argv)
    {
        TToolResult R = Bounded(Argv);
        EXPECT_EQ(R.ExitCode, 0) << Argv[0] << " " << (Argv.size() > 1 ? Argv[1] : "");
        return R.Output;
    }
    // Moves the real pointer (the server sends the motion) and clicks.
    void ClickAt(TPoint P)
    {
        Run({ "xdotool", "mousemove", "--sync", std::to_string(P.X), std::to_string(P.Y), "click", "1" });
    }
    // The window holding the keyboard focus; xdotool fails (1) when none
    // or the root has it, which is an answer too.
    static std::string Focus()
    {
        const TToolResult R = Bounded({ "xdotool", "getwindowfocus" });
        return std::to_string(R.ExitCode) + " " + R.Output;
    }
    // A spot for a custom hit item with a hint, not shown yet.
    static TCountedSpot* NewSpot(const TRect& Bounds)
    {
        TOwnedPtr<TXHitItem> Item(New<TXHitItem>(nullptr));
        Item->SetHit(xhtCustom);
        Item->SetHint(u"Next month");
        auto* Spot = New<TCountedSpot>(nullptr);
        Spot->SetHit(Item.get(), Bounds);
        return Spot;
    }
    unsigned long XWindow(TWinControl* Control) { return X->XWindowOf(Control->Handle()); }

    TXvfb Server { 800, 600 };
    std::unique_ptr<TBesideProgram> Manager;
    TManualClock Clock;
    std::optional<TScopedEnv> Display;
    std::unique_ptr<TX11Presenter> X;
    TPresenter* Previous = nullptr;
};

TPixelBuffer Wallpaper()
{
    TPixelBuffer P(800, 600);
    for (Integer Y = 0; Y < 600; ++Y)
        for (Integer Xp = 0; Xp < 800; ++Xp)
            P.SetPixel(Xp, Y, ((Xp / 40 + Y / 40) % 2) ? 0x2060A0 : 0x3070B0);
    return P;
}

}

TEST_P(DesktopPanelsX11, AnInputOnlySpotUnderOrdinaryWindowsThatNeverTakesTheFocus)
{
    ASSERT_TRUE(X->SetDesktopPicture(Wallpaper()));
    TOwnedPtr<TPressedForm> Form(New<TPressedForm>(nullptr));
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(150, 50, 200, 200);
    Form->Show();
    TOwnedPtr<TSpotLog> Log(New<TSpotLog>(nullptr));
    TOwnedPtr<TCountedSpot> Spot(NewSpot({ 100, 100, 200, 160 })); // its right part lies under the form
    Spot->OnCommand.SetMethod({ MethodAddress(TSpotLog::StaticClass(), u"Cmd"), Log.get() });
    Spot->SetVisible(true);
    Settle();
    const unsigned long SpotWin = XWindow(Spot.get());
    const unsigned long FormWin = XWindow(Form.get());
    // "xwininfo -id 0" would wait for a click to pick a window.
    ASSERT_NE(SpotWin, 0u);
    ASSERT_NE(FormWin, 0u);
    ASSERT_TRUE(PumpUntil([&] {
        return Run({ "xwininfo", "-id", Hex(FormWin) }).find("Map State: IsViewable") != std::string::npos;
    }));

    const std::string Info = Run({ "xwininfo", "-id", Hex(SpotWin) });
    EXPECT_NE(Info.find("Class: InputOnly"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Override Redirect State: yes"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Map State: IsViewable"), std::string::npos) << Info;
    // Below the form (in a window manager's frame or not): the tree lists
    // the top first.
    const std::string Tree = Run({ "xwininfo", "-root", "-tree" });
    const size_t SpotAt = Tree.find(Hex(SpotWin) + " "), FormAt = Tree.find(Hex(FormWin) + " ");
    ASSERT_NE(SpotAt, std::string::npos) << Tree;
    ASSERT_NE(FormAt, std::string::npos) << Tree;
    EXPECT_GT(SpotAt, FormAt) << Tree;

    const std::string FocusBefore = Focus();
    // A free part of the spot: the command comes 50 ms later.
    ClickAt({ 120, 130 });
    ASSERT_TRUE(PumpUntil([&] { return Spot->Clicks == 1; }));
    EXPECT_EQ(Log->Commands, 0) << "before its time";
    Pass(50);
    EXPECT_EQ(Log->Commands, 1);
    EXPECT_EQ(Focus(), FocusBefore);
    EXPECT_EQ(Form->Presses, 0);
    // Where the form covers it: the form has the press, the spot nothing.
    ClickAt({ 180, 130 });
    EXPECT_TRUE(PumpUntil([&] { return Form->Presses == 1; }));
    Pass(50);
    EXPECT_EQ(Log->Commands, 1);
    EXPECT_EQ(Spot->Clicks, 1);
}

TEST_P(DesktopPanelsX11, TheSpotsHintShowsAsATooltipOverTheWallpaper)
{
    ASSERT_TRUE(X->SetDesktopPicture(Wallpaper()));
    TOwnedPtr<TCountedSpot> Spot(NewSpot({ 240, 200, 400, 280 }));
    Spot->SetVisible(true);
    Settle();
    const std::string FocusBefore = Focus();
    Run({ "xdotool", "mousemove", "--sync", "300", "240" });
    ASSERT_TRUE(PumpUntil([&] { return Spot->Moves > 0; }));
    Pass(Cardinal(Application->HintPause()));
    THintWindow* Hint = Application->HintWindow();
    ASSERT_TRUE(Hint && Hint->HandleAllocated() && IsWindowVisible(Hint->Handle()));
    EXPECT_EQ(Hint->Caption(), u"Next month");
    const unsigned long HintWin = XWindow(Hint);
    ASSERT_NE(HintWin, 0u);
    ASSERT_TRUE(PumpUntil([&] {
        return Run({ "xwininfo", "-id", Hex(HintWin) }).find("Map State: IsViewable") != std::string::npos;
    }));
    const std::string Info = Run({ "xwininfo", "-id", Hex(HintWin) });
    EXPECT_NE(Info.find("Override Redirect State: yes"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Absolute upper-left X:  300"), std::string::npos) << Info; // at the pointer, below it
    const std::string Type = Run({ "xprop", "-id", Hex(HintWin), "_NET_WM_WINDOW_TYPE" });
    EXPECT_NE(Type.find("_NET_WM_WINDOW_TYPE_TOOLTIP"), std::string::npos) << Type;
    EXPECT_EQ(Focus(), FocusBefore);
    // The wallpaper with the hint over it, for a person to look at.
    Settle();
    const std::string Picture =
        TestPicturePath(GetParam() ? "desktop-panel-hint-openbox.png" : "desktop-panel-hint.png").string();
    Run({ "import", "-display", Server.Display(), "-window", "root", Picture });
    EXPECT_TRUE(std::filesystem::exists(Picture));
    // Its time passes: the hint goes, the spot stays.
    Pass(Cardinal(Application->HintHidePause()));
    EXPECT_TRUE(PumpUntil([&] {
        const TToolResult R = Bounded({ "xwininfo", "-id", Hex(HintWin) }); // gone or hidden
        return R.ExitCode != 0 || R.Output.find("IsUnMapped") != std::string::npos;
    }));
    EXPECT_NE(Run({ "xwininfo", "-id", Hex(XWindow(Spot.get())) }).find("IsViewable"), std::string::npos);
}

// A desktop program's window covers the wallpaper: the spot goes just above
// it, where the pointer reaches it.
TEST_P(DesktopPanelsX11, ASpotGoesJustAboveTheDesktopProgramsWindow)
{
    if (!GetParam())
        GTEST_SKIP() << "only a window manager lists the desktop's window";
    TX11DesktopClient Desktop(Server.Display());
    ASSERT_NE(Desktop.Window(), 0u);
    ASSERT_TRUE(PumpUntil([&] {
        return Run({ "xprop", "-root", "_NET_CLIENT_LIST" }).find(Hex(Desktop.Window())) != std::string::npos;
    })) << "the window manager did not list the desktop";
    TOwnedPtr<TCountedSpot> Spot(NewSpot({ 100, 100, 200, 160 }));
    Spot->SetVisible(true);
    Settle();
    const unsigned long SpotWin = XWindow(Spot.get());
    ASSERT_NE(SpotWin, 0u);
    const std::string Tree = Run({ "xwininfo", "-root", "-tree" });
    const size_t SpotAt = Tree.find(Hex(SpotWin) + " "), DesktopAt = Tree.find(Hex(Desktop.Window()) + " ");
    ASSERT_NE(SpotAt, std::string::npos) << Tree;
    ASSERT_NE(DesktopAt, std::string::npos) << Tree;
    EXPECT_LT(SpotAt, DesktopAt) << Tree;
    ClickAt({ 150, 130 });
    EXPECT_TRUE(PumpUntil([&] { return Spot->Clicks == 1; }));
}

INSTANTIATE_TEST_SUITE_P(, DesktopPanelsX11, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "UnderOpenbox" : "BareServer"; });
