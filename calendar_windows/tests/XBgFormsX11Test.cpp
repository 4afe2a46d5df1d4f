// A background form on a real X server (an Xvfb of the tests' own), bare
// and under openbox: what the window manager is told (xprop), the focus
// (xdotool) and the stacking (xwininfo) with a front control and a form
// shown after it.
#include "calendar_windows/XDesignBgFrm.h"
#include "platform/vcl/tests/X11Session.h"
#include <cstdio>
#include <gtest/gtest.h>

namespace {

bool Has(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

class BgFormsX11 : public testing::Test {
protected:
    static void SetUpTestSuite() { Server = new Testing::TXvfb(800, 600); }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        if (!Server->Started() || !Testing::HaveTool("xdotool") || !Testing::HaveTool("xprop") ||
            !Testing::HaveTool("xwininfo"))
            GTEST_SKIP() << "Xvfb, xdotool, xprop or xwininfo is missing";
        Session = std::make_unique<ControlTests::TX11Session>(Server->Display());
        ASSERT_TRUE(Session->Ok());
    }
    void TearDown() override
    {
        Session.reset();
        WindowManager.reset();
    }
    std::string Run(const std::vector<std::string>& Argv)
    {
        const Testing::TToolResult R = Testing::RunTool(Argv);
        EXPECT_EQ(R.ExitCode, 0) << Argv[0];
        return R.Output;
    }
    // The X window's id as the X tools print it.
    std::string Id(TWinControl* C)
    {
        char Text[32];
        std::snprintf(Text, sizeof Text, "0x%lx", Session->X().XWindowOf(C->Handle()));
        return Text;
    }
    // Lower lies under Upper: the tree lists the top first, a framed
    // client inside its frame.
    bool Below(TWinControl* Lower, TWinControl* Upper)
    {
        const std::string Tree = Run({ "xwininfo", "-root", "-tree" });
        const size_t L = Tree.find(Id(Lower) + " "), U = Tree.find(Id(Upper) + " ");
        return L != std::string::npos && U != std::string::npos && L > U;
    }
    TForm* NewForm(TRect R, TFormBorderStyle Border)
    {
        auto* F = New<TForm>(nullptr);
        F->SetBorderStyle(Border);
        F->SetBoundsRect(R);
        F->SetColor(0xE0E0E0);
        return F;
    }

    static inline Testing::TXvfb* Server = nullptr;
    std::unique_ptr<ControlTests::TX11Session> Session;
    std::unique_ptr<Testing::TBesideProgram> WindowManager;
};

}

TEST_F(BgFormsX11, BelowTheFormsWithItsFrontControlAboveAndTheFocusLeftAlone)
{
    for (const bool Managed : { false, true }) {
        SCOPED_TRACE(Managed ? "openbox" : "bare server");
        if (Managed) {
            WindowManager = Testing::StartWindowManager();
            if (!WindowManager)
                GTEST_SKIP() << "openbox is missing";
        }
        TOwnedPtr<TForm> Main(NewForm({ 40, 40, 340, 240 }, bsSingle));
        Main->Show();
        Session->Settle();
        TOwnedPtr<TForm> Front(NewForm({ 500, 20, 700, 80 }, bsNone));
        Front->Show();
        Session->Settle();
        // A window manager maps a window, and gives it the focus, in its own
        // time: both forms are on the screen before the focus is set, or a
        // late map of the front form takes the focus from the main one.
        for (TForm* F : { Main.get(), Front.get() })
            ASSERT_TRUE(Session->PumpUntil([&] {
                return Has(Run({ "xwininfo", "-id", Id(F) }), "Map State: IsViewable");
            }));
        Main->SetFocus();
        Session->Settle();
        // A window manager hands the focus on in its own time: the main
        // form holds it before the background window comes.
        const std::string MainWindow = std::to_string(Session->X().XWindowOf(Main->Handle())) + "\n";
        EXPECT_TRUE(Session->PumpUntil([&] { return Run({ "xdotool", "getwindowfocus" }) == MainWindow; }));
        const std::string Focus = Run({ "xdotool", "getwindowfocus" });
        TOwnedPtr<TXDesignBgForm> Dialog(New<TXDesignBgForm>(nullptr));
        Dialog->SetWindowRect({ 0, 0, 800, 600 });
        Dialog->FrontControls()->Add(Front.get());
        ASSERT_TRUE(Dialog->ShowForm());
        TWinControl* Bg = Dialog->Form();
        Session->Settle();
        ASSERT_TRUE(Session->PumpUntil([&] {
            return Has(Run({ "xwininfo", "-id", Id(Bg) }), "Map State: IsViewable");
        }));

        const std::string State = Run({ "xprop", "-id", Id(Bg), "_NET_WM_STATE" });
        EXPECT_TRUE(Has(State, "_NET_WM_STATE_BELOW")) << State;
        EXPECT_TRUE(Has(State, "_NET_WM_STATE_SKIP_TASKBAR")) << State;
        EXPECT_TRUE(Has(State, "_NET_WM_STATE_SKIP_PAGER")) << State;
        const std::string Hints = Run({ "xprop", "-id", Id(Bg), "WM_HINTS" });
        EXPECT_TRUE(Has(Hints, "Client accepts input or input focus: False")) << Hints;
        EXPECT_EQ(Run({ "xdotool", "getwindowfocus" }), Focus);

        TOwnedPtr<TForm> Later(NewForm({ 300, 300, 600, 500 }, bsSingle));
        Later->Show();
        Session->Settle();
        EXPECT_TRUE(Session->PumpUntil([&] {
            return Below(Bg, Main.get()) && Below(Bg, Front.get()) && Below(Bg, Later.get());
        })) << Run({ "xwininfo", "-root", "-tree" });
        Dialog.reset();
        Session->Settle();
    }
}
