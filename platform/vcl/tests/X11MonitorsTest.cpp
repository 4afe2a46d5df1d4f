// The desktop's changes as the program hears them on Xorg with the dummy
// driver, whose outputs switch on, move and switch off as real monitors
// do: the monitor list after each layout change, the work area a panel
// sets, and "TaskbarCreated" when a system tray starts again.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/vcl/tests/X11TestClient.h"
#include "platform/rtl/testing/XorgDummy.h"
#include "platform/vcl/ExtCtrls.TrayIcon.h"
#include "platform/win/Monitors.h"

using namespace ControlTests;
using Testing::TXorgDummy;

namespace {

// A monitor as the program's monitor calls tell it.
struct TSeenMonitor {
    RECT Bounds;
    RECT Work;
    bool Primary = false;
};

std::vector<TSeenMonitor> SeenMonitors()
{
    std::vector<TSeenMonitor> Seen;
    for (HMONITOR M : EnumDisplayMonitors()) {
        MONITORINFOEX Info;
        if (GetMonitorInfo(M, &Info))
            Seen.push_back({ Info.rcMonitor, Info.rcWork, (Info.dwFlags & MONITORINFOF_PRIMARY) != 0 });
    }
    return Seen;
}

RECT BoundsOf(const TXorgDummy::TMonitor& M)
{
    return { LONG(M.Left), LONG(M.Top), LONG(M.Left + M.Width), LONG(M.Top + M.Height) };
}

std::string Describe(const std::vector<TSeenMonitor>& Seen)
{
    std::string Text;
    for (const TSeenMonitor& M : Seen) {
        Text += "[" + std::to_string(M.Bounds.left) + "," + std::to_string(M.Bounds.top) + " " +
            std::to_string(M.Bounds.right - M.Bounds.left) + "x" + std::to_string(M.Bounds.bottom - M.Bounds.top) +
            " work " + std::to_string(M.Work.left) + "," + std::to_string(M.Work.top) + "-" +
            std::to_string(M.Work.right) + "," + std::to_string(M.Work.bottom) + (M.Primary ? " primary" : "") + "] ";
    }
    return Text;
}

// What a hidden top-level window hears of the desktop; at each display
// change it asks for the monitors, as the programs' engines do.
struct TDesktopListener {
    TWindowMethod Inherited;
    UINT TaskbarCreated = RegisterWindowMessage(u"TaskbarCreated");
    Integer DisplayChanges = 0, WorkAreaChanges = 0, TrayStarts = 0;
    LPARAM ScreenSize = 0;
    std::vector<TSeenMonitor> Monitors;

    void Proc(TMessage& M)
    {
        if (M.Msg == WM_DISPLAYCHANGE) {
            ++DisplayChanges;
            ScreenSize = M.LParam;
            Monitors = SeenMonitors();
        } else if (M.Msg == WM_SETTINGCHANGE && M.WParam == SPI_SETWORKAREA) {
            ++WorkAreaChanges;
        } else if (M.Msg == TaskbarCreated) {
            ++TrayStarts;
        }
        Inherited(M);
    }
};

// One Xorg-dummy server for the suite, set back to one monitor for each
// test; a hidden form listens in each test's session.
class X11Monitors : public testing::Test {
protected:
    static void SetUpTestSuite() { Server = new TXorgDummy(1024, 768); }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        if (!Server->Started())
            GTEST_SKIP() << Server->Failure();
        ASSERT_TRUE(Server->SetMonitors({ { 0, 0, 1024, 768 } }));
        Session = std::make_unique<TX11Session>(Server->Display());
        ASSERT_TRUE(Session->Ok());
        Listener.reset(New<TForm>(static_cast<TComponent*>(nullptr)));
        Listener->HandleNeeded();
        Log.Inherited = Listener->WindowProc();
        Listener->SetWindowProc(TWindowMethod::Of<&TDesktopListener::Proc>(&Log));
        Session->Settle();
    }
    void TearDown() override
    {
        if (Listener)
            Listener->SetWindowProc(Log.Inherited);
        Listener.reset();
        Session.reset();
    }

    static inline TXorgDummy* Server = nullptr;
    std::unique_ptr<TX11Session> Session;
    TOwnedPtr<TForm> Listener;
    TDesktopListener Log;
};

}

TEST_F(X11Monitors, EachLayoutChangeReachesAHiddenWindowWithTheNewMonitorList)
{
    struct TStep {
        const char* Name;
        std::function<bool()> Change;
        TXorgDummy::TLayout Expected;
    };
    const std::vector<TStep> Steps {
        { "two 3840 x 2160 side by side", [] { return Server->SetMonitors(TXorgDummy::SideBySide(3840, 2160)); },
            TXorgDummy::SideBySide(3840, 2160) },
        { "the secondary left", [] { return Server->SetMonitors(TXorgDummy::SecondaryLeft(3840, 2160)); },
            TXorgDummy::SecondaryLeft(3840, 2160) },
        { "the secondary above", [] { return Server->SetMonitors(TXorgDummy::SecondaryAbove(3840, 2160)); },
            TXorgDummy::SecondaryAbove(3840, 2160) },
        // xrandr fits the screen to the primary and moves it to the origin.
        { "DUMMY1 off", [] { return Server->SwitchOff(1); }, { { 0, 0, 3840, 2160 } } },
        { "a smaller secondary right",
            [] {
                return Server->SetMonitors({ { 0, 0, 1920, 1080 }, { 1920, 0, 1280, 720 } });
            },
            { { 0, 0, 1920, 1080 }, { 1920, 0, 1280, 720 } } },
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        const Integer Before = Log.DisplayChanges;
        ASSERT_TRUE(Step.Change());
        ASSERT_EQ(Server->Monitors(), Step.Expected);
        auto Matches = [&] {
            if (Log.DisplayChanges == Before || Log.Monitors.size() != Step.Expected.size())
                return false;
            for (size_t I = 0; I < Step.Expected.size(); ++I)
                if (Log.Monitors[I].Bounds != BoundsOf(Step.Expected[I]))
                    return false;
            return true;
        };
        EXPECT_TRUE(Session->PumpUntil(Matches)) << Describe(Log.Monitors);
        // The screen holds them all; the first is the primary; with no
        // panel the work areas are the monitors.
        LONG Right = 0, Bottom = 0;
        for (size_t I = 0; I < Log.Monitors.size(); ++I) {
            EXPECT_EQ(Log.Monitors[I].Primary, I == 0);
            EXPECT_EQ(Log.Monitors[I].Work, Log.Monitors[I].Bounds);
            Right = std::max(Right, Log.Monitors[I].Bounds.right);
            Bottom = std::max(Bottom, Log.Monitors[I].Bounds.bottom);
        }
        EXPECT_EQ(LOWORD(Log.ScreenSize), Right);
        EXPECT_EQ(HIWORD(Log.ScreenSize), Bottom);
    }
}

TEST_F(X11Monitors, APanelsWorkAreaReachesTheProgramCutToEachMonitor)
{
    if (!Testing::HaveTool("xprop"))
        GTEST_SKIP() << "xprop is missing";
    ASSERT_TRUE(Server->SetMonitors(TXorgDummy::SideBySide(1920, 1080)));
    // A panel along the top of both, one along the left of the primary
    // (the work area is one rectangle for the whole screen).
    ASSERT_EQ(Testing::RunTool({ "xprop", "-display", Server->Display(), "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                                   "_NET_WORKAREA", "48,30,3792,1050" })
                  .ExitCode,
        0);
    EXPECT_TRUE(Session->PumpUntil([&] { return Log.WorkAreaChanges > 0; }));
    const std::vector<TSeenMonitor> Seen = SeenMonitors();
    ASSERT_EQ(Seen.size(), 2u) << Describe(Seen);
    EXPECT_EQ(Seen[0].Work, (RECT { 48, 30, 1920, 1080 })) << Describe(Seen);
    EXPECT_EQ(Seen[1].Work, (RECT { 1920, 30, 3840, 1080 })) << Describe(Seen);
    Testing::RunTool({ "xprop", "-display", Server->Display(), "-root", "-remove", "_NET_WORKAREA" });
}

TEST_F(X11Monitors, ARestartedTrayerSendsTaskbarCreatedAndTheIconDocksAgain)
{
    for (const char* Tool : { "trayer", "xprop", "xdotool" })
        if (!Testing::HaveTool(Tool))
            GTEST_SKIP() << Tool << " is missing";
    auto StartTrayer = [&] {
        return std::make_unique<Testing::TBesideProgram>(std::vector<std::string> { "trayer", "--edge", "bottom",
                                                             "--align", "right", "--widthtype", "request", "--height",
                                                             "24", "--SetDockType", "false" },
            [] {
                return !Testing::RunTool({ "xdotool", "search", "--class", "trayer" }).Output.empty();
            });
    };
    auto Trayer = StartTrayer();
    ASSERT_TRUE(Trayer->Ready());
    TOwnedPtr<TCustomTrayIcon> Tray(New<TCustomTrayIcon>(nullptr));
    auto* Icons = New<TImageList>(Tray.get());
    Icons->SetSize(16, 16);
    auto Bmp = MakeOwned<TBitmap>();
    Bmp->SetSize(16, 16);
    Bmp->Fill(TColor(0x2040E0));
    Icons->Add(Bmp.get(), nullptr);
    Tray->SetIcons(Icons);
    Tray->SetVisible(true);
    const HWND Icon = Tray->IconWindow()->Handle();
    auto Docked = [&] { return Session->X().IsInTray(Icon); };
    auto XEmbedInfo = [&] {
        return Testing::RunTool({ "xprop", "-id", Hex(Session->X().XWindowOf(Icon)), "_XEMBED_INFO" }).Output;
    };
    // Each start of a tray is news to every top-level window, the first
    // one too; the shown icon docks, once.
    ASSERT_TRUE(Session->PumpUntil([&] { return Log.TrayStarts == 1 && Docked(); }));
    EXPECT_NE(XEmbedInfo().find("= 0x0, 0x1"), std::string::npos) << XEmbedInfo();

    Trayer.reset();
    ASSERT_TRUE(Session->PumpUntil([&] { return !Docked(); }));
    Trayer = StartTrayer();
    ASSERT_TRUE(Trayer->Ready());
    EXPECT_TRUE(Session->PumpUntil([&] { return Log.TrayStarts == 2 && Docked(); }));
    Session->Settle();
    EXPECT_EQ(Log.TrayStarts, 2);
    EXPECT_NE(XEmbedInfo().find("= 0x0, 0x1"), std::string::npos) << XEmbedInfo();
    // The new trayer's strip at the bottom right, with the icon in it.
    const Testing::TTempFolder Folder;
    if (Server->SaveScreen(Folder / "screen.png"))
        Testing::RunTool({ "convert", (Folder / "screen.png").string(), "-crop", "160x24+864+744", "+repage", "-scale",
            "400%", Testing::TestPicturePath("tray-after-trayer-restart.png").string() });
}
