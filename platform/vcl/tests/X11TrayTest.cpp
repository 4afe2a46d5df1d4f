/*
 * Checks the tray icon on a real X server: the icon docks whether the tray comes first or later,
 * in the depth the tray's visual calls for. The tray tells it its place and size, it shows its
 * picture, and it leaves sight when the tray ends and docks again when a tray returns. A second
 * test runs it inside trayer and drives it with xdotool. Clicks, a double click and a right click
 * with its menu must each reach the program's events, and the icon must dock again after trayer
 * restarts. Each test starts its own session and skips when xdotool, xwininfo or a further tool it
 * names is missing.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/tests/X11FakeTray.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/vcl/tests/X11TestClient.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ExtCtrls.TrayIcon.h"
#include <cstring>
#include <sstream>

using namespace ControlTests;

namespace {

class X11Tray : public TX11Suite {
protected:
    void SetUp() override { StartSession({ "xdotool", "xwininfo" }); }
    void TearDown() override
    {
        // The icon goes first, while the session's X presenter is still installed for its windows.
        Tray.reset();
        Session.reset();
    }

    void MakeTrayIcon()
    {
        Tray.reset(New<TCustomTrayIcon>(nullptr));
        Icons = New<TImageList>(Tray.get());
        Icons->SetSize(16, 16);
        // The three bytes of this colour show in the server's pixel, checked below, in the
        // opposite order.
        auto Bmp = MakeOwned<TBitmap>();
        Bmp->SetSize(16, 16);
        Bmp->Fill(TColor(0x2040E0)); // red, a little blue and green
        Icons->Add(Bmp.get(), nullptr);
        Tray->SetIcons(Icons);
        Tray->SetHint(u"Quorvale");
        Tray->SetVisible(true);
        // The icon's requests reach the server before the test looks.
        Session->Settle();
    }
    HWND IconHandle() { return Tray->IconWindow()->Handle(); }
    unsigned long IconWindow() { return Session->X().XWindowOf(IconHandle()); }
    bool Docked() { return Session->X().IsInTray(IconHandle()); }
    std::string Run(const std::vector<std::string>& Argv)
    {
        const Testing::TToolResult R = Testing::RunTool(Argv);
        EXPECT_EQ(R.ExitCode, 0) << Argv[0] << ": " << R.Output;
        return R.Output;
    }
    // The pixel of the window at (X, Y) as the server has it.
    std::string PixelOf(unsigned long Window, Integer X, Integer Y)
    {
        const Testing::TToolResult Dump = Testing::RunTool({ "sh", "-c",
            "xwd -silent -id " + Hex(Window) + " | convert xwd:- -crop 1x1+" + std::to_string(X) + "+" +
                std::to_string(Y) + " -depth 8 txt:- | tail -1" });
        return Dump.Output;
    }

    TOwnedPtr<TCustomTrayIcon> Tray;
    TImageList* Icons = nullptr;
};

}

TEST_F(X11Tray, TheIconDocksInTheTraysVisualWhetherTheTrayCameFirstOrLater)
{
    struct TCase {
        const char* Name;
        bool TrayFirst;
        bool Alpha;
    };
    const TCase Cases[] = {
        { "tray first, 32-bit visual offered", true, true },
        { "tray first, no visual offered", true, false },
        { "tray later, 32-bit visual offered", false, true },
        { "tray later, no visual offered", false, false },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::unique_ptr<TFakeTray> Host;
        // With the tray first, the icon finds a tray when it starts; otherwise it must wait and
        // then dock into one that appears.
        if (C.TrayFirst)
            Host = std::make_unique<TFakeTray>(Server->Display(), C.Alpha);
        MakeTrayIcon();
        if (!C.TrayFirst) {
            EXPECT_FALSE(Docked());
            Host = std::make_unique<TFakeTray>(Server->Display(), C.Alpha);
        }
        ASSERT_TRUE(Host->Ok());
        // Waits both for the fake tray to report a window and for the presenter to count the icon
        // as docked; the next line then wants the icon's window as the only one.
        ASSERT_TRUE(Session->PumpUntil([&] { return !Host->Pump().empty() && Docked(); }));
        ASSERT_EQ(Host->Pump(), std::vector<unsigned long> { IconWindow() });
        EXPECT_EQ(Host->Depth(IconWindow()), C.Alpha ? 32 : 24);
        // XEmbed version 0, flags 1 (mapped).
        EXPECT_EQ(Host->XEmbedInfo(IconWindow()), (std::vector<long> { 0, 1 }));
        // Placed and sized by the tray: the window tree knows where it is.
        ASSERT_TRUE(Session->PumpUntil([&] { return Tray->IconWindow()->Width() == 24; }));
        EXPECT_EQ(Tray->IconWindow()->BoundsRect(), Rect(600, 560, 624, 584));
        // The icon's picture, scaled to the slot.
        Session->Settle();
        // The middle of the 24-pixel slot, away from any edge the scaling could blur.
        EXPECT_NE(PixelOf(IconWindow(), 12, 12).find("#E04020"), std::string::npos) << PixelOf(IconWindow(), 12, 12);

        // The tray ends: the icon it handed back stays out of sight.
        const unsigned long Before = IconWindow();
        Host.reset();
        ASSERT_TRUE(Session->PumpUntil([&] { return !Docked(); }));
        Session->Settle();
        // xwininfo reports the window the tray handed back as IsUnMapped.
        EXPECT_NE(Run({ "xwininfo", "-id", Hex(Before) }).find("IsUnMapped"), std::string::npos);
        // A tray that comes back gets it again.
        Host = std::make_unique<TFakeTray>(Server->Display(), C.Alpha);
        ASSERT_TRUE(Session->PumpUntil([&] { return !Host->Pump().empty() && Docked(); }));
        EXPECT_EQ(Host->Pump(), std::vector<unsigned long> { IconWindow() });
        // Each case builds its own icon; this one goes before the next starts.
        Tray.reset();
        Session->Settle();
    }
}

TEST_F(X11Tray, InTrayerTheIconTakesClicksAndComesBackAfterARestart)
{
    if (!Testing::HaveTool("trayer") || !Testing::HaveTool("xwd") || !Testing::HaveTool("xprop"))
        GTEST_SKIP() << "trayer, xwd or xprop is missing";
    auto StartTrayer = [&] {
        return std::make_unique<Testing::TBesideProgram>(std::vector<std::string> { "trayer", "--edge", "bottom",
                                                             "--align", "right", "--widthtype", "request", "--height",
                                                             "24", "--tint", "0xE8E8E8", "--SetDockType", "false" },
            [] {
                // Ready once xdotool finds a window of class trayer.
                return !Testing::RunTool({ "xdotool", "search", "--class", "trayer" }).Output.empty();
            });
    };
    auto Trayer = StartTrayer();
    ASSERT_TRUE(Trayer->Ready());
    MakeTrayIcon();
    // A round icon with clear corners, as programs ship them.
    Testing::TTempFolder Folder;
    // A 32 x 32 picture on a clear ground: a blue circle with a white bar across it, written as an
    // .ico file.
    ASSERT_EQ(Testing::RunTool(
                  { "convert", "-size", "32x32", "xc:none", "-fill", "#2A7AE2", "-draw", "circle 16,16 16,2", "-fill",
                      "white", "-draw", "rectangle 14,8 18,24", (Folder / "app.ico").string() })
                  .ExitCode,
        0);
    Tray->Icon()->LoadFromFile(S((Folder / "app.ico").string()));
    // With the image list gone, the icon loaded from the file is what shows.
    Tray->SetIcons(nullptr);
    Tray->Refresh();
    // Left() > 0 waits until trayer has placed the icon, not just taken it in.
    ASSERT_TRUE(Session->PumpUntil([&] { return Docked() && Tray->IconWindow()->Left() > 0; }));
    Session->Settle();

    // Inside trayer's window tree, with its XEmbed version and flags.
    std::string Panel;
    std::istringstream Ids(Run({ "xdotool", "search", "--class", "trayer" }));
    // Keeps the last trayer window whose tree holds the icon's window id.
    for (std::string Id; std::getline(Ids, Id);)
        if (Run({ "xwininfo", "-tree", "-id", Id }).find(Hex(IconWindow())) != std::string::npos)
            Panel = Id;
    ASSERT_FALSE(Panel.empty()) << "our icon is in none of trayer's windows";
    EXPECT_NE(Run({ "xprop", "-id", Hex(IconWindow()), "_XEMBED_INFO" }).find("= 0x0, 0x1"), std::string::npos);
    // A picture of the panel, saved to the tests' pictures; only the exit code is checked.
    Run({ "sh", "-c",
        "xwd -silent -id " + Panel + " | convert xwd:- " + Testing::TestPicturePath("tray-in-trayer.png").string() });

    std::vector<std::string> Log;
    // The menu tells it opened, from inside its own loop, and closes.
    auto* Menu = New<TPopupMenu>(Tray.get());
    auto* Item = New<TMenuItem>(Menu);
    Item->SetCaption(u"Exit");
    Menu->Items()->Add(Item);
    Tray->SetPopupMenu(Menu);
    Testing::TModalScript Script;
    Menu->OnPopup = [&](TObject*) {
        // The step runs inside the menu's own modal loop, so it sees the menu open and can close
        // it, ending the popup.
        Script.Start({ [&] {
            Log.push_back(Menu->IsOpen() ? "menu" : "no menu");
            Menu->CloseMenu();
        } });
    };
    Tray->OnClick = [&](TObject*) { Log.push_back("click"); };
    Tray->OnDblClick = [&](TObject*) { Log.push_back("dblclick"); };
    Tray->OnMouseUp = [&](TObject*, TMouseButton B, TShiftState, Integer, Integer) {
        if (B == mbRight)
            Log.push_back("right");
    };
    // Where the server has the icon now: the panel may still have moved
    // itself after it took the icon (the press tells the window tree).
    std::string X, Y;
    {
        std::istringstream Info(Run({ "xwininfo", "-id", Hex(IconWindow()) }));
        Integer Left = 0, Top = 0, Width = 0, Height = 0;
        for (std::string Line; std::getline(Info, Line);) {
            auto Value = [&](const char* Key, Integer& To) {
                if (const size_t At = Line.find(Key); At != std::string::npos)
                    To = std::stoi(Line.substr(At + std::strlen(Key)));
            };
            Value("Absolute upper-left X:", Left);
            Value("Absolute upper-left Y:", Top);
            Value("Width:", Width);
            Value("Height:", Height);
        }
        // The icon's middle on the screen: an icon at (776, 576) of 24 x 24 gives (788, 588).
        X = std::to_string(Left + Width / 2);
        Y = std::to_string(Top + Height / 2);
    }
    // --sync waits until the pointer is there, so the clicks that follow land on the icon.
    Run({ "xdotool", "mousemove", "--sync", X, Y });
    auto Clicks = [&](std::vector<std::string> Args, size_t Expected) {
        Args.insert(Args.begin(), "xdotool");
        Run(Args);
        // Waits for the log to reach Expected entries; the Settle after it lets any extra entry
        // arrive before the log is compared.
        EXPECT_TRUE(Session->PumpUntil([&] { return Log.size() >= Expected; })) << Args.back();
        Session->Settle();
    };
    Clicks({ "click", "1" }, 1);
    EXPECT_EQ(Log, std::vector<std::string> { "click" });
    Log.clear();
    // Past the double-click time of the click before.
    Session->PumpUntil([] { return false; }, Integer(GetDoubleClickTime()) + 50);
    // Two clicks 80 ms apart: the program logs a click, the double click, then a click for the
    // second release.
    Clicks({ "click", "--repeat", "2", "--delay", "80", "1" }, 3);
    EXPECT_EQ(Log, (std::vector<std::string> { "click", "dblclick", "click" }));
    Log.clear();
    // A right click logs "right" from the mouse-up, then "menu" from inside the popup.
    Clicks({ "click", "3" }, 2);
    EXPECT_EQ(Log, (std::vector<std::string> { "right", "menu" }));

    // trayer restarted: docked again.
    Trayer.reset();
    // Once the old panel has gone the icon is no longer docked; only then does a new trayer start.
    ASSERT_TRUE(Session->PumpUntil([&] { return !Docked(); }));
    Trayer = StartTrayer();
    ASSERT_TRUE(Trayer->Ready());
    EXPECT_TRUE(Session->PumpUntil([&] { return Docked(); }));
}
