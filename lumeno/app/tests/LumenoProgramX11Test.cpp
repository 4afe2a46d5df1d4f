// The "lumeno" program itself, started as a user would: on an X server
// with two monitors (Xorg with the dummy driver; Xvfb with one where Xorg
// cannot start) and a tray (trayer), a fresh home and data folder. The
// server and the tools run in real time: every wait has a deadline.
#include "framework/core/XSpark.Lg.English.h"
#include "lumeno/app/Lumeno.Program.h"
#include "lumeno/app/Lumeno.Words.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/JpegImage.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/testing/XorgDummy.h"
#include "platform/vcl/ActnList.h"
#include "platform/win/InstanceLock.h"
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>

using namespace Testing;

namespace {

std::string Tool(const std::vector<std::string>& Argv)
{
    return RunTool(Argv).Output;
}

std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> Result;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);)
        if (!Line.empty())
            Result.push_back(Line);
    return Result;
}

// The program's windows on the display (its X class is "quorvale").
std::vector<std::string> ProgramWindows()
{
    return Lines(Tool({ "xdotool", "search", "--class", "quorvale" }));
}

// The program's window that carries _XEMBED_INFO: its tray icon.
std::optional<std::string> TrayIconWindow()
{
    for (const std::string& W : ProgramWindows())
        if (Tool({ "xprop", "-id", W, "_XEMBED_INFO" }).find("_XEMBED_INFO(_XEMBED_INFO) =") != std::string::npos)
            return W;
    return std::nullopt;
}

struct TGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Mapped = false;
};

TGeometry GeometryOf(const std::string& Window)
{
    TGeometry G;
    for (const std::string& Line : Lines(Tool({ "xwininfo", "-id", Window }))) {
        auto Value = [&](const char* Key, int& Out) {
            const size_t At = Line.find(Key);
            if (At != std::string::npos)
                Out = std::atoi(Line.c_str() + At + std::strlen(Key));
        };
        Value("Absolute upper-left X:", G.X);
        Value("Absolute upper-left Y:", G.Y);
        Value("Width:", G.Width);
        Value("Height:", G.Height);
        if (Line.find("Map State: IsViewable") != std::string::npos)
            G.Mapped = true;
    }
    return G;
}

// The top-level window of that name.
std::optional<std::string> WindowOf(const std::string& Name)
{
    for (const std::string& Line : Lines(Tool({ "xwininfo", "-name", Name })))
        if (const size_t At = Line.find("Window id: "); At != std::string::npos)
            return Line.substr(At + 11, Line.find(' ', At + 11) - At - 11);
    return std::nullopt;
}

bool RootPictureSet()
{
    return Tool({ "xprop", "-root", "_XROOTPMAP_ID" }).find("pixmap id") != std::string::npos;
}

// An ended child not yet reaped is a zombie: Wait then returns at once.
bool Ended(int Pid)
{
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
    const size_t Close = Text.rfind(')');
    return Close == std::string::npos || (Close + 2 < Text.size() && Text[Close + 2] == 'Z');
}


// The program's X server with a tray, a fresh home, and the program's
// steps: started, docked, its menu's Exit.
class LumenoProgram : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* Needed : { "trayer", "xdotool", "xprop", "xwininfo", "xwd", "convert" })
            if (!HaveTool(Needed))
                GTEST_SKIP() << Needed << " is missing";
        Xorg = std::make_unique<TXorgDummy>(1280, 800);
        if (Xorg->Started() && Xorg->SetMonitors(TXorgDummy::SideBySide(1280, 800))) {
            Display = Xorg->Display();
            Monitors = 2;
        } else {
            Xorg.reset();
            Server = std::make_unique<TXvfb>(1280, 800);
            if (!Server->Started())
                GTEST_SKIP() << "neither Xorg with the dummy driver nor Xvfb starts";
            Display = Server->Display();
        }
        std::filesystem::create_directories(Home / "run");
        ::chmod((Home / "run").c_str(), 0700);
        Env.emplace_back(std::make_unique<TScopedEnv>("DISPLAY", Display));
        Env.emplace_back(std::make_unique<TScopedEnv>("HOME", Home.Path().string()));
        Env.emplace_back(std::make_unique<TScopedEnv>("XDG_DATA_HOME", (Home / "data").string()));
        Env.emplace_back(std::make_unique<TScopedEnv>("XDG_CONFIG_HOME", (Home / "config").string()));
        Env.emplace_back(std::make_unique<TScopedEnv>("XDG_RUNTIME_DIR", (Home / "run").string()));
        Env.emplace_back(std::make_unique<TScopedEnv>("XDG_CURRENT_DESKTOP", std::nullopt));
        // A panel as a desktop's: it reserves its strip of the screen.
        Tray = std::make_unique<TBesideProgram>(
            std::vector<std::string> { "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                "200", "--heighttype", "pixel", "--height", "32", "--SetPartialStrut", "true" },
            [] {
                return RunTool({ "xwininfo", "-name", "panel" }).ExitCode == 0;
            },
            10000);
        ASSERT_TRUE(Tray->Ready());
    }
    void TearDown() override
    {
        if (Lumeno && !Ended(Lumeno->Pid()))
            Lumeno->Kill(SIGKILL);
        Lumeno.reset();
        Tray.reset();
        Env.clear();
        Server.reset();
        Xorg.reset();
    }

    // Starts the program; true once its icon docked and its wallpaper is
    // on the root window.
    bool Start(std::vector<std::string> Arguments = {}, const std::string& Program = X_LUMENO_PROGRAM)
    {
        Arguments.insert(Arguments.begin(), Program);
        Lumeno = std::make_unique<TChildProcess>(Arguments);
        if (!Lumeno->Started())
            return false;
        const bool Docked = WaitUntil([&] { return TrayIconWindow().has_value(); });
        EXPECT_TRUE(Docked) << "the icon never docked";
        const bool Root = WaitUntil(RootPictureSet);
        EXPECT_TRUE(Root) << "no root picture";
        // A demo asks nothing: waiting for its question would wait out the
        // limit.
        if (DeclineFirstQuestion && std::find(Arguments.begin(), Arguments.end(), "/demo") == Arguments.end())
            DeclineTheEditions();
        return Docked && Root;
    }
    // A first start offers the editions in a message box: its window.
    std::optional<std::string> TheEditionsQuestion()
    {
        std::optional<std::string> Box;
        WaitUntil([&] {
            for (const std::string& W : ProgramWindows()) {
                const TGeometry G = GeometryOf(W);
                if (G.Mapped && G.Height > 60 && G.Width > 200)
                    Box = W;
            }
            return Box.has_value();
        });
        return Box;
    }
    // Escape declines it.
    void DeclineTheEditions()
    {
        const std::optional<std::string> Box = TheEditionsQuestion();
        if (!Box)
            return;
        // The key as the keyboard sends it, to the active box: a key sent to
        // the window itself leaves it held down when the box goes at its
        // press (the release finds no window), and the server repeats it
        // into whatever takes the keyboard next.
        RunTool({ "xdotool", "windowactivate", "--sync", *Box });
        RunTool({ "xdotool", "key", "Escape" });
        EXPECT_TRUE(WaitUntil([&] { return !GeometryOf(*Box).Mapped; })) << "the editions question stays";
    }
    // Opens the tray menu with a right click on the icon: the menu's
    // window, none when it did not open.
    std::optional<std::string> OpenTheMenu()
    {
        // Asked again until found: a search while other windows of the
        // program go (a dialog just closed) can fail as a whole.
        std::optional<std::string> Icon;
        if (!WaitUntil([&] { return (Icon = TrayIconWindow()).has_value(); }))
            return std::nullopt;
        const TGeometry At = GeometryOf(*Icon);
        const std::vector<std::string> Before = ProgramWindows();
        RunTool({ "xdotool", "mousemove", std::to_string(At.X + At.Width / 2), std::to_string(At.Y + At.Height / 2),
            "click", "3" });
        std::optional<std::string> Menu;
        WaitUntil([&] {
            for (const std::string& W : ProgramWindows())
                if (std::find(Before.begin(), Before.end(), W) == Before.end()) {
                    const TGeometry G = GeometryOf(W);
                    if (G.Mapped && G.Height > 100)
                        Menu = W;
                }
            return Menu.has_value();
        });
        return Menu;
    }
    // Exit, the menu's last item: the program's exit code, -2 when it
    // would not end.
    int ExitFromTheMenu()
    {
        const std::optional<std::string> Opened = OpenTheMenu();
        if (!Opened) {
            ADD_FAILURE() << "no menu";
            return -2;
        }
        const TGeometry Menu = GeometryOf(*Opened);
        RunTool({ "xdotool", "mousemove", std::to_string(Menu.X + 40), std::to_string(Menu.Y + Menu.Height - 12),
            "click", "1" });
        if (!WaitUntil([&] { return Ended(Lumeno->Pid()); })) {
            ADD_FAILURE() << "the program did not end after Exit was clicked at " << Menu.X + 40 << ","
                          << Menu.Y + Menu.Height - 12 << " in the menu at " << Menu.X << "," << Menu.Y << " ("
                          << Menu.Width << " x " << Menu.Height << ")";
            return -2;
        }
        return Lumeno->Wait();
    }
    // The root window's pixel as the server shows it ("#RRGGBB").
    static std::string RootPixel(int X, int Y)
    {
        const TToolResult Dump = RunTool({ "sh", "-c",
            "xwd -silent -root | convert xwd:- -crop 1x1+" + std::to_string(X) + "+" + std::to_string(Y) +
                " -depth 8 txt:- | tail -1" });
        const size_t Hash = Dump.Output.find('#');
        return Hash == std::string::npos ? Dump.Output : Dump.Output.substr(Hash, 7);
    }

    std::unique_ptr<TXorgDummy> Xorg;
    std::unique_ptr<TXvfb> Server;
    std::string Display;
    Integer Monitors = 1;
    TTempFolder Home { "lumeno-home" };
    std::vector<std::unique_ptr<TScopedEnv>> Env;
    std::unique_ptr<TBesideProgram> Tray;
    std::unique_ptr<TChildProcess> Lumeno;
    // Start declines the first start's question.
    bool DeclineFirstQuestion = true;
};

// The program's windows mapped now.
std::vector<std::string> MappedProgramWindows()
{
    std::vector<std::string> Mapped;
    for (const std::string& W : ProgramWindows())
        if (GeometryOf(W).Mapped)
            Mapped.push_back(W);
    return Mapped;
}

}

TEST_F(LumenoProgram, StartsInTheTrayOnceSetsTheWallpaperAndExitsFromTheMenu)
{
    ASSERT_TRUE(Start());
    const std::filesystem::path Data = Home / "data" / "Quorvale" / "Desktop";
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(Data / "lumeno.ini"); })) << "no settings file";
    // Each monitor got its page, and the screen shows the whole picture.
    for (Integer Monitor = 0; Monitor < Monitors; ++Monitor)
        EXPECT_TRUE(std::filesystem::exists(Data / ("wallpaper" + std::to_string(Monitor) + ".bmp"))) << Monitor;
    if (Xorg) {
        // The tray's panel covers its corner: both pictures leave it out.
        const std::optional<std::string> Panel = WindowOf("panel");
        ASSERT_TRUE(Panel.has_value());
        const TGeometry P = GeometryOf(*Panel);
        const std::string Cover = "rectangle " + std::to_string(P.X) + "," + std::to_string(P.Y) + " " +
            std::to_string(P.X + P.Width - 1) + "," + std::to_string(P.Y + P.Height - 1);
        ASSERT_TRUE(Xorg->SaveScreen(Home / "screen.png"));
        // For a person to look at: what the program shows on two monitors.
        std::filesystem::copy_file(Home / "screen.png", TestPicturePath("lumeno-program-two-monitors.png"),
            std::filesystem::copy_options::overwrite_existing);
        for (const char* Name : { "screen.png", "wallpaper.png" }) {
            const std::string From = (Name == std::string("screen.png") ? Home / Name : Data / Name).string();
            ASSERT_EQ(RunTool({ "convert", From, "-fill", "black", "-draw", Cover,
                                  (Home / ("covered-" + std::string(Name))).string() })
                          .ExitCode,
                0);
        }
        EXPECT_EQ(DifferentPixels(Home / "covered-screen.png", Home / "covered-wallpaper.png"), 0);
    }

    // A second start ends at once, without a window of its own.
    const size_t Windows = ProgramWindows().size();
    const TToolResult Second = RunTool({ X_LUMENO_PROGRAM });
    EXPECT_EQ(Second.ExitCode, 0);
    EXPECT_FALSE(Ended(Lumeno->Pid()));
    EXPECT_EQ(ProgramWindows().size(), Windows);

    // Exit ends the program with 0; the wallpaper stays.
    const std::string Shown = RootPixel(640, 400);
    EXPECT_EQ(ExitFromTheMenu(), 0);
    EXPECT_TRUE(RootPictureSet());
    EXPECT_EQ(RootPixel(640, 400), Shown);
}

TEST_F(LumenoProgram, AnotherProgramsTerminateRequestEndsItAsExitDoes)
{
    ASSERT_TRUE(Start());
    TInstanceRecord Terminate;
    Terminate.MessageName = u"QVMActivateApplication";
    Terminate.WParam = 2;
    EXPECT_TRUE(SendInstanceRecord(u"Lumenova - Wallpaper Calendar", Terminate));
    EXPECT_TRUE(WaitUntil([&] { return Ended(Lumeno->Pid()); })) << "the request did not end the program";
    EXPECT_EQ(Lumeno->Wait(), 0);
    EXPECT_TRUE(RootPictureSet());
}

TEST(LumenoProgramStart, WithoutAnXDisplayItSaysSoAndEnds)
{
    TTempFolder Home("lumeno-home");
    TScopedEnv HomeEnv("HOME", Home.Path().string());
    TScopedEnv Data("XDG_DATA_HOME", (Home / "data").string());
    for (const std::optional<std::string>& Display :
        { std::optional<std::string>(), std::optional<std::string>(":9999") }) {
        TScopedEnv DisplayEnv("DISPLAY", Display);
        const TToolResult Run = RunTool({ "sh", "-c", std::string(X_LUMENO_PROGRAM) + " 2>&1" });
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_NE(Run.Output.find("no X display"), std::string::npos) << Run.Output;
    }
    EXPECT_FALSE(std::filesystem::exists(Home / "data" / "Quorvale"));
}

// A demo of a user whose notes were kept at a session end: it neither
// offers them nor deletes them.
TEST_F(LumenoProgram, ADemoPutsTheDesktopBackAndLeavesNoDataBehind)
{
    const std::filesystem::path Kept =
        Home / ".local" / "state" / "lumeno" / "lumeno-unsaved-notes-20261201-080000-1.txt";
    // Whole: a start that is not a demo's would offer it.
    const std::string Stored = "# kept notes 1\nstored Default/QNotes/default.xqnote none 4142\n";
    const std::string KeptText = Stored + "# end of kept notes " + std::to_string(Stored.size()) + "\n";
    std::filesystem::create_directories(Kept.parent_path());
    WriteFileBytes(Kept, Bytes(KeptText.begin(), KeptText.end()));
    // The desktop shows a picture another setter put there.
    const bool Before = HaveTool("xwallpaper");
    if (Before) {
        ASSERT_EQ(RunTool({ "convert", "-size", "1280x800", "xc:#336699", (Home / "before.png").string() }).ExitCode,
            0);
        ASSERT_EQ(RunTool({ "xwallpaper", "--zoom", (Home / "before.png").string() }).ExitCode, 0);
        ASSERT_EQ(RootPixel(640, 400), "#336699");
    }
    ASSERT_TRUE(Start({ "/demo" }));
    const std::filesystem::path Demo = Home / "data" / "Quorvale" / "Desktopdemo";
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(Demo / "wallpaper.png"); }));
    EXPECT_FALSE(std::filesystem::exists(Home / "data" / "Quorvale" / "Desktop"));
    if (Before)
        EXPECT_NE(RootPixel(640, 400), "#336699");
    EXPECT_EQ(ExitFromTheMenu(), 0);
    EXPECT_FALSE(std::filesystem::exists(Demo));
    // It gets back what it showed before the demo.
    if (Before)
        EXPECT_EQ(RootPixel(640, 400), "#336699");
    // Nothing of the demo is left to start at logon.
    EXPECT_FALSE(std::filesystem::exists(Home / "config" / "autostart"));
    // Asked, its question would have kept the wallpaper from being set.
    EXPECT_EQ(ReadFileBytes(Kept), Bytes(KeptText.begin(), KeptText.end())) << "the user's kept notes";
}

// A message box disables the program's other windows while it is up (here
// the first start's question): the tray icon's menu opens nothing beneath
// it, and a click on the icon, either button, brings the box to the front.
// Answered, the box goes, no window came up beneath it, and the menu
// opens again.
TEST_F(LumenoProgram, WhileAMessageBoxIsUpTheTrayIconBringsItToTheFront)
{
    DeclineFirstQuestion = false;
    ASSERT_TRUE(Start());
    const std::optional<std::string> Box = TheEditionsQuestion();
    const std::optional<std::string> Panel = WindowOf("panel");
    const std::optional<std::string> Icon = TrayIconWindow();
    ASSERT_TRUE(Box && Panel && Icon);
    const std::vector<std::string> Before = MappedProgramWindows();
    const TGeometry At = GeometryOf(*Icon);
    auto Focused = [] { return Lines(Tool({ "xdotool", "getwindowfocus" })); };
    for (const char* Button : { "3", "1" }) {
        SCOPED_TRACE(std::string("button ") + Button);
        // Another window has the keyboard; the click gives it to the box.
        RunTool({ "xdotool", "windowfocus", "--sync", *Panel });
        ASSERT_NE(Focused(), std::vector<std::string> { *Box });
        RunTool({ "xdotool", "mousemove", std::to_string(At.X + At.Width / 2), std::to_string(At.Y + At.Height / 2),
            "click", Button });
        EXPECT_TRUE(WaitUntil([&] { return Focused() == std::vector<std::string> { *Box }; }))
            << "the box stays behind";
    }
    // Escape, to the box that has the keyboard, declines it: a menu open in
    // between would have taken the key.
    RunTool({ "xdotool", "key", "Escape" });
    EXPECT_TRUE(WaitUntil([&] { return !GeometryOf(*Box).Mapped; })) << "the question stays";
    for (const std::string& W : MappedProgramWindows())
        EXPECT_NE(std::find(Before.begin(), Before.end(), W), Before.end()) << "a window came up under the box: " << W;
    const std::optional<std::string> Menu = OpenTheMenu();
    ASSERT_TRUE(Menu.has_value()) << "the menu does not open once the box is gone";
    RunTool({ "xdotool", "key", "Escape" });
    EXPECT_TRUE(WaitUntil([&] { return !GeometryOf(*Menu).Mapped; }));
    EXPECT_EQ(ExitFromTheMenu(), 0);
}

namespace {

// A window of the program that a road opened: mapped now, not among Before,
// larger than the icon's tooltip.
std::optional<std::string> OpenedWindow(const std::vector<std::string>& Before, int LeastWidth = 100,
    int LeastHeight = 60)
{
    for (const std::string& W : ProgramWindows())
        if (std::find(Before.begin(), Before.end(), W) == Before.end()) {
            const TGeometry G = GeometryOf(W);
            if (G.Mapped && G.Width >= LeastWidth && G.Height >= LeastHeight)
                return W;
        }
    return std::nullopt;
}

// The desktop controls of the first monitor, left to right: the program's
// square input-only spots along the bottom of its page. Nothing else runs
// on the test's server, so every such child of the root is the program's.
std::vector<TGeometry> ControlRow(int MonitorWidth, int MonitorHeight)
{
    std::vector<TGeometry> Row;
    for (const std::string& Line : Lines(Tool({ "xwininfo", "-root", "-children" }))) {
        const size_t Id = Line.find("0x");
        if (Id == std::string::npos || Line.find("has no name") == std::string::npos)
            continue;
        const std::string Window = Line.substr(Id, Line.find(' ', Id) - Id);
        const std::string Info = Tool({ "xwininfo", "-id", Window });
        if (Info.find("Class: InputOnly") == std::string::npos)
            continue;
        const TGeometry G = GeometryOf(Window);
        if (G.Mapped && G.Width == G.Height && G.X < MonitorWidth && G.Y > MonitorHeight - 100)
            Row.push_back(G);
    }
    std::sort(Row.begin(), Row.end(), [](const TGeometry& A, const TGeometry& B) { return A.X < B.X; });
    return Row;
}

}

// While a message box of the program is up (the first start's question;
// the recovery program's absence, told by "Recover Photos" of the tray
// menu) no road to a window opens one: neither button on the tray icon,
// no desktop control that opens one (credits, print, recovery, strip,
// settings), no hot key, no other program's request to show the
// pictures. Each brings the box to the front, taking the keyboard from
// the panel. Once the box is answered, each road opens its window
// at the first try: the tray menu, the settings from the icon, the
// settings control, the hot key and the request, the photo strip from its
// control.
TEST_F(LumenoProgram, WhileAMessageBoxIsUpNoRoadOpensAWindowAndAfterItEachOneDoes)
{
    auto WindowManager = StartWindowManager();
    if (!WindowManager)
        GTEST_SKIP() << "openbox is missing";
    const int Width = 1280, Height = 800;
    // The settings control's hot key, Ctrl+Alt+M, in the second case's
    // settings; the first case starts afresh, so it has none.
    const TShortCut HotKey = ShortCut('M', { ssCtrl, ssAlt });
    for (const bool FirstStart : { true, false }) {
        SCOPED_TRACE(FirstStart ? "the first start's question" : "the recovery program's absence");
        const std::filesystem::path Data = Home / "data" / "Quorvale" / "Desktop";
        std::string Program = X_LUMENO_PROGRAM;
        if (!FirstStart) {
            // A copy with its pictures and without the recovery program
            // beside it; the settings file of a user who set the hot key.
            const std::filesystem::path Copy = Home / "program";
            std::filesystem::create_directories(Copy);
            const std::filesystem::path Built = std::filesystem::path(X_LUMENO_PROGRAM).parent_path();
            std::filesystem::copy_file(Built / "lumeno", Copy / "lumeno");
            std::filesystem::copy(Built / "Pictures", Copy / "Pictures", std::filesystem::copy_options::recursive);
            Program = (Copy / "lumeno").string();
            TOwnedPtr<TXFotoDeskIni> Ini(New<TXFotoDeskIni>(static_cast<TComponent*>(nullptr)));
            Ini->SetDefaults();
            TXFotoDeskMonitorIniItem* Monitor = Ini->Desktop()->Monitors()->Add();
            Monitor->SetDefaults();
            TXFotoDeskIconItem* Entry = Monitor->DeskIcons()->Controls()->Add();
            Entry->SetName(u"menu");
            Entry->SetHotKey(HotKey);
            std::filesystem::create_directories(Data);
            ASSERT_TRUE(Ini->SaveToFile(UTF8ToString((Data / "lumeno.ini").string()), false));
        }
        DeclineFirstQuestion = false;
        ASSERT_TRUE(Start({}, Program));
        std::optional<std::string> Box;
        if (FirstStart) {
            Box = TheEditionsQuestion();
        } else {
            // "Recover Photos", the fifth row, chosen with the keys.
            const std::optional<std::string> Menu = OpenTheMenu();
            ASSERT_TRUE(Menu.has_value()) << "no menu";
            const std::vector<std::string> Before = ProgramWindows();
            RunTool({ "xdotool", "key", "Down", "Down", "Down", "Down", "Down", "Return" });
            WaitUntil([&] { return (Box = OpenedWindow(Before, 200, 60)).has_value(); });
        }
        const std::optional<std::string> Panel = WindowOf("panel");
        const std::optional<std::string> Icon = TrayIconWindow();
        ASSERT_TRUE(Box && Panel && Icon);
        const std::vector<TGeometry> Controls = ControlRow(Width, Height);
        ASSERT_EQ(Controls.size(), 10u) << "the demo pack's row of ten controls";
        const TGeometry At = GeometryOf(*Icon);
        auto Click = [](const TGeometry& G, const char* Button) {
            return [G, Button] {
                RunTool({ "xdotool", "mousemove", std::to_string(G.X + G.Width / 2), std::to_string(G.Y + G.Height / 2),
                    "click", Button });
            };
        };
        // What a second program sends to show the pictures (a second start
        // of this one ends without a word).
        auto ShowThePictures = [] {
            TInstanceRecord Show;
            Show.MessageName = u"QVMActivateApplication";
            Show.WParam = 0;
            Show.LParam = 1;
            EXPECT_TRUE(SendInstanceRecord(u"Lumenova - Wallpaper Calendar", Show));
        };
        auto PressHotKey = [] { RunTool({ "xdotool", "key", "ctrl+alt+m" }); };
        std::vector<std::pair<std::string, std::function<void()>>> Roads {
            { "the icon's right button", Click(At, "3") }, { "the icon's left button", Click(At, "1") }
        };
        // The controls that open a window (the others change the picture
        // and bring the box to the front once the new one shows, a moment
        // no event of this test marks).
        const std::pair<size_t, const char*> WindowControls[] = { { 0, "copyright" }, { 1, "print" }, { 4, "kxr" },
            { 8, "photo" }, { 9, "menu" } };
        for (const auto& [Index, ControlName] : WindowControls)
            Roads.emplace_back(std::string("the control ") + ControlName, Click(Controls[Index], "1"));
        if (!FirstStart)
            Roads.emplace_back("the hot key", PressHotKey);
        Roads.emplace_back("another program's request", ShowThePictures);
        const std::vector<std::string> Before = MappedProgramWindows();
        auto Focused = [] { return Lines(Tool({ "xdotool", "getwindowfocus" })); };
        for (const auto& [Name, Road] : Roads) {
            SCOPED_TRACE(Name);
            // Another window has the keyboard; the road gives it to the box.
            RunTool({ "xdotool", "windowfocus", "--sync", *Panel });
            ASSERT_NE(Focused(), std::vector<std::string> { *Box });
            Road();
            EXPECT_TRUE(WaitUntil([&] { return Focused() == std::vector<std::string> { *Box }; }))
                << "the box stays behind";
            EXPECT_EQ(OpenedWindow(Before), std::nullopt) << "a window came up under the box";
        }
        // For a person to look at: the box in front of the desktop after
        // every road.
        ASSERT_EQ(RunTool({ "sh", "-c",
                              "xwd -silent -root | convert xwd:- " +
                                  TestPicturePath(std::string("lumeno-program-box-holds-the-roads-") +
                                      (FirstStart ? "first-start" : "recovery-missing") + ".png")
                                      .string() })
                      .ExitCode,
            0);
        // Answered from the keyboard, the box that has it: the question's
        // Escape declines; the absence's one button leads to the plug-ins
        // page (Escape presses it too), so the window manager's Alt+F4
        // closes that box instead.
        RunTool({ "xdotool", "key", FirstStart ? "Escape" : "alt+F4" });
        EXPECT_TRUE(WaitUntil([&] { return !GeometryOf(*Box).Mapped; })) << "the box stays";
        EXPECT_EQ(OpenedWindow(Before), std::nullopt) << "a window came up as the box went";

        // Each road now opens its window at the first try, which closes
        // on Escape.
        const std::optional<std::string> Menu = OpenTheMenu();
        ASSERT_TRUE(Menu.has_value()) << "the menu does not open once the box is gone";
        RunTool({ "xdotool", "key", "Escape" });
        EXPECT_TRUE(WaitUntil([&] { return !GeometryOf(*Menu).Mapped; }));
        std::vector<std::pair<std::string, std::function<void()>>> Opening { { "the icon", Click(At, "1") },
            { "the settings control", Click(Controls[9], "1") }, { "another program's request", ShowThePictures } };
        if (!FirstStart)
            Opening.emplace_back("the hot key", PressHotKey);
        Opening.emplace_back("the photo control", Click(Controls[8], "1"));
        for (const auto& [Name, Road] : Opening) {
            SCOPED_TRACE(Name);
            const std::vector<std::string> Shown = MappedProgramWindows();
            Road();
            // The settings (not the design window of the monitor beneath
            // them), or the photo strip.
            std::optional<std::string> Opened;
            ASSERT_TRUE(WaitUntil([&] {
                for (const std::string& W : ProgramWindows())
                    if (std::find(Shown.begin(), Shown.end(), W) == Shown.end()) {
                        const TGeometry G = GeometryOf(W);
                        if (G.Mapped && G.Width > 300 && G.Height > 150 && G.Width < 900)
                            Opened = W;
                    }
                return Opened.has_value();
            })) << "nothing opened";
            RunTool({ "xdotool", "windowactivate", "--sync", *Opened });
            RunTool({ "xdotool", "key", "Escape" });
            EXPECT_TRUE(WaitUntil([&] { return !GeometryOf(*Opened).Mapped; })) << "Escape left it open";
        }
        EXPECT_EQ(ExitFromTheMenu(), 0);
        Lumeno.reset();
        std::filesystem::remove_all(Home / "data");
        std::filesystem::remove_all(Home / "config");
    }
}

// The menu takes the keyboard while it is open and gives it back when it
// closes: Escape closes it each time, it opens again, and its arrows and
// Return still choose; Exit from it (a third opening) ends the program.
TEST_F(LumenoProgram, EscapeClosesTheTrayMenuAndItOpensAgain)
{
    ASSERT_TRUE(Start({ "/demo" }));
    for (int Round = 1; Round <= 2; ++Round) {
        const std::optional<std::string> Menu = OpenTheMenu();
        ASSERT_TRUE(Menu.has_value()) << "no menu in round " << Round;
        RunTool({ "xdotool", "key", "Escape" });
        EXPECT_TRUE(WaitUntil([&] { return !GeometryOf(*Menu).Mapped; }))
            << "Escape left the menu open, round " << Round;
        EXPECT_FALSE(Ended(Lumeno->Pid())) << "the program ended, round " << Round;
    }
    EXPECT_EQ(ExitFromTheMenu(), 0);
}

// Installed with `cmake --install` into a folder of its own, the program
// finds the recovery wizard installed beside it: "Recover Photos" starts
// that one. The desktop entries pass desktop-file-validate, name the
// installed programs and carry each program's one name, the title of its
// windows.
TEST_F(LumenoProgram, InstalledItStartsTheRecoveryWizardInstalledBesideIt)
{
    for (const char* Needed : { "cmake", "desktop-file-validate" })
        if (!HaveTool(Needed))
            GTEST_SKIP() << Needed << " is missing";
    const std::filesystem::path Build = std::filesystem::path(X_LUMENO_PROGRAM).parent_path().parent_path();
    // A blank in the prefix: the entries must quote it.
    const std::filesystem::path Prefix = Home / "the prefix";
    const TToolResult Installed = RunTool({ "cmake", "--install", Build.string(), "--prefix", Prefix.string() });
    ASSERT_EQ(Installed.ExitCode, 0) << Installed.Output;
    for (const char* File : { "bin/lumeno", "bin/sorvane", "lib/quorvale/lumeno", "lib/quorvale/sorvane",
             "lib/quorvale/Pictures/Demo.wfp", "share/icons/hicolor/48x48/apps/quorvale-lumeno.png",
             "share/icons/hicolor/48x48/apps/quorvale-sorvane.png" })
        EXPECT_TRUE(std::filesystem::exists(Prefix / File)) << File;
    const std::pair<const char*, String> Programs[] = { { "lumeno", LumenoTitle },
        { "sorvane", EnglishWord(LumenoWords::wKXRName) } };
    for (const auto& [Program, Name] : Programs) {
        const std::filesystem::path Entry =
            Prefix / "share" / "applications" / (std::string("quorvale-") + Program + ".desktop");
        const TToolResult Valid = RunTool({ "desktop-file-validate", Entry.string() });
        EXPECT_EQ(Valid.ExitCode, 0) << Valid.Output;
        EXPECT_TRUE(Valid.Output.empty()) << Valid.Output;
        std::ifstream In(Entry);
        std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        EXPECT_NE(Text.find("Exec=\"" + (Prefix / "bin" / Program).string() + "\"\n"), std::string::npos) << Text;
        EXPECT_NE(Text.find(std::string("Icon=quorvale-") + Program + "\n"), std::string::npos) << Text;
        EXPECT_NE(Text.find("\nName=" + StringToUTF8(Name) + "\n"), std::string::npos) << Text;
    }

    // The wizard shows on the display as a user's would (the test program
    // keeps its own windows off screens).
    TScopedEnv OnScreen("X_PRESENTER", std::nullopt);
    ASSERT_TRUE(Start({ "/demo" }, (Prefix / "bin" / "lumeno").string()));
    const std::optional<std::string> Menu = OpenTheMenu();
    ASSERT_TRUE(Menu.has_value()) << "no menu";
    // "Recover Photos": the fifth row, after four items and a separator
    // (the picture program's item is hidden without that program).
    const TGeometry M = GeometryOf(*Menu);
    RunTool({ "xdotool", "mousemove", std::to_string(M.X + 40), std::to_string(M.Y + 111), "click", "1" });
    std::optional<std::string> Wizard;
    EXPECT_TRUE(WaitUntil([&] {
        return (Wizard = WindowOf(StringToUTF8(EnglishWord(LumenoWords::wKXRName)))).has_value();
    })) << "the recovery wizard never showed";
    if (Wizard) {
        // It is the installed one, started by the program.
        const std::filesystem::path Installed = Prefix / "lib" / "quorvale" / "sorvane";
        int Pid = 0;
        for (const auto& Entry : std::filesystem::directory_iterator("/proc")) {
            std::error_code Error;
            const std::string Name = Entry.path().filename().string();
            if (Name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            if (std::filesystem::read_symlink(Entry.path() / "exe", Error) != Installed)
                continue;
            std::ifstream Stat(Entry.path() / "stat");
            std::string Text((std::istreambuf_iterator<char>(Stat)), std::istreambuf_iterator<char>());
            const size_t Close = Text.rfind(')');
            if (Close != std::string::npos && std::atoi(Text.c_str() + Close + 4) == Lumeno->Pid())
                Pid = std::atoi(Name.c_str());
        }
        ASSERT_GT(Pid, 0) << "no installed wizard started by the program";
        ::kill(Pid, SIGTERM);
        EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(Pid)); }));
    }
    EXPECT_EQ(ExitFromTheMenu(), 0);
}

namespace {

// A figure of the program's /proc status ("VmHWM", "VmRSS"), in bytes.
size_t StatusBytes(int Pid, const std::string& Key)
{
    std::ifstream In("/proc/" + std::to_string(Pid) + "/status");
    for (std::string Line; std::getline(In, Line);)
        if (Line.rfind(Key + ":", 0) == 0)
            return size_t(std::atoll(Line.c_str() + Key.size() + 1)) * 1024;
    return 0;
}

// The room a bound on the program's memory gets in an instrumented build.
// The address sanitizer's shadow and quarantine grow with what is
// allocated: twice the room. The thread sanitizer keeps a shadow twice
// the size of the memory it watches and a record of each allocation's
// accesses beside it: four times.
constexpr size_t MemoryRoom = Testing::ThreadSanitizedBuild ? 4 : Testing::SanitizedBuild ? 2 : 1;

// The window's picture as the server shows it, as a PNG, once two reads
// in a row agree (the program may be painting while the first is read).
bool WindowPicture(const std::string& Window, const std::filesystem::path& To)
{
    const std::filesystem::path Again = To.string() + ".again.png";
    auto Read = [&](const std::filesystem::path& P) {
        return RunTool({ "sh", "-c", "xwd -silent -id " + Window + " | convert xwd:- " + P.string() }).ExitCode == 0;
    };
    return Read(To) && Read(Again) && DifferentPixels(To, Again) == 0;
}

// The settings opened from the tray icon as a user opens them: the window
// comes, its Images page follows the wheel and the scroll bar's thumb
// dragged to the last pack (saved as Shot for a person to look at), and
// the Close button ends it.
void OpenScrollAndCloseTheSettings(const std::filesystem::path& Folder, const std::string& Shot)
{
    // A click on the tray icon opens the settings.
    const std::optional<std::string> Icon = TrayIconWindow();
    ASSERT_TRUE(Icon.has_value());
    const TGeometry At = GeometryOf(*Icon);
    const std::vector<std::string> Windows = ProgramWindows();
    RunTool({ "xdotool", "mousemove", std::to_string(At.X + At.Width / 2), std::to_string(At.Y + At.Height / 2),
        "click", "1" });
    std::optional<std::string> Settings;
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& W : ProgramWindows())
            if (std::find(Windows.begin(), Windows.end(), W) == Windows.end()) {
                const TGeometry G = GeometryOf(W);
                // Not a monitor's preview window below it.
                if (G.Mapped && G.Width > 500 && G.Height > 400 && G.Width < 900)
                    Settings = W;
            }
        return Settings.has_value();
    })) << "the settings never showed";
    // The window paints its pages after it maps (slowly under a sanitizer)
    // and the window manager may still place it: the first picture is the
    // one that holds still, taken where the window stays.
    TGeometry S;
    ASSERT_TRUE(WaitUntil([&] {
        S = GeometryOf(*Settings);
        if (!WindowPicture(*Settings, Folder / "opened.png"))
            return false;
        const TGeometry Again = GeometryOf(*Settings);
        return Again.X == S.X && Again.Y == S.Y;
    })) << "the settings never held still";
    // The Images page's view at 96 dpi: from (236, 66) to the scroll bar at
    // its right edge (x 603-619), its arrows 16 high.
    const int ViewX = S.X + 420, ViewY = S.Y + 250, BarX = S.X + 611;
    // Until the window's picture To differs from From: Act, done again
    // while the page has not moved (a turn or drag the program did not see,
    // the pointer's move not yet taken under a load).
    auto MovesThePage = [&](const std::function<void()>& Act, const std::filesystem::path& From,
                            const std::filesystem::path& To) {
        Act();
        return WaitUntil([&] {
            if (!WindowPicture(*Settings, To))
                return false;
            if (DifferentPixels(From, To) > 1000)
                return true;
            Act();
            return false;
        });
    };
    // The wheel: the page follows (the panels below are made as they come).
    EXPECT_TRUE(MovesThePage(
        [&] {
            RunTool({ "xdotool", "mousemove", std::to_string(ViewX), std::to_string(ViewY) });
            RunTool({ "xdotool", "click", "--repeat", "20", "5" });
        },
        Folder / "opened.png", Folder / "wheeled.png"))
        << "the wheel moved nothing";
    std::filesystem::copy_file(Folder / "wheeled.png", TestPicturePath("lumeno-program-settings-wheeled.png"),
        std::filesystem::copy_options::overwrite_existing);
    // The thumb dragged from the top of the bar to its bottom: the last packs.
    EXPECT_TRUE(MovesThePage(
        [&] {
            RunTool({ "xdotool", "mousemove", std::to_string(BarX), std::to_string(S.Y + 86), "mousedown", "1" });
            RunTool({ "xdotool", "mousemove", std::to_string(BarX), std::to_string(S.Y + 470), "mouseup", "1" });
        },
        Folder / "wheeled.png", Folder / "end.png"))
        << "the thumb's drag moved nothing";
    // For a person to look at: the page at its last packs.
    std::filesystem::copy_file(Folder / "end.png", TestPicturePath(Shot),
        std::filesystem::copy_options::overwrite_existing);
    // Close, the button at the bottom right.
    RunTool({ "xdotool", "mousemove", std::to_string(S.X + S.Width - 44), std::to_string(S.Y + S.Height - 18), "click",
        "1" });
    EXPECT_TRUE(WaitUntil([&] { return !GeometryOf(*Settings).Mapped; })) << "the settings did not close";
}

}

// The settings over a Pictures folder of 20,000 packs, opened from the
// tray icon as a user opens them: the window comes, its Images page
// follows the wheel and the scroll bar's thumb dragged to the last pack,
// the Close button ends it, and the program's peak resident size rose by
// less than 200 MB over it all.
TEST_F(LumenoProgram, TheSettingsOverTwentyThousandPacksOpenScrollAndCloseWithinTheirMemory)
{
    const std::filesystem::path Data = Home / "data" / "Quorvale" / "Desktop";
    const std::filesystem::path Own = Home / "own";
    std::filesystem::create_directories(Data / "Pictures");
    std::filesystem::create_directories(Own);
    {
        TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
        Picture->SetSize(96, 64);
        Picture->FillRect(Rect(0, 0, 96, 64), TColor(0x3070C0));
        TOwnedPtr<TJPEGImage> Thumbnail(MakeOwned<TJPEGImage>());
        Thumbnail->Assign(Picture.get());
        // Fifty packs of two pictures, each linked under 400 names.
        for (int P = 0; P < 50; ++P) {
            TOwnedPtr<TXFotoPack> Pack(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
            TXFotoPackHeader* H = Pack->Header();
            H->SetFotoPackType(fpFoto);
            H->Title()->SetText(9, u"Pack " + IntToStr(P));
            for (int F = 0; F < 2; ++F) {
                TXFotoItem* Foto = Pack->Fotos()->Add();
                Foto->SetName(u"p" + IntToStr(F));
                H->FotoNames()->Add(u"p" + IntToStr(F));
                Foto->Thn()->LoadFromObject(Thumbnail.get());
            }
            H->SetFotoCount(2);
            ASSERT_TRUE(SaveFotoPackFile(S((Own / (std::to_string(P) + ".wfp")).string()), Pack.get()));
        }
    }
    for (int I = 0; I < 20000; ++I)
        std::filesystem::create_hard_link(Own / (std::to_string(I % 50) + ".wfp"),
            Data / "Pictures" / (std::to_string(I) + ".wfp"));
    ASSERT_TRUE(Start());
    const size_t Before = StatusBytes(Lumeno->Pid(), "VmHWM");
    ASSERT_GT(Before, 0u);

    OpenScrollAndCloseTheSettings(Home.Path(), "lumeno-program-settings-20000-packs.png");
    EXPECT_FALSE(Ended(Lumeno->Pid()));
    const size_t After = StatusBytes(Lumeno->Pid(), "VmHWM");
    std::printf("peak resident size %zu MiB before the settings, %zu MiB after them\n", Before >> 20, After >> 20);
    EXPECT_LT(After - Before, (size_t(200) << 20) * MemoryRoom);
    EXPECT_EQ(ExitFromTheMenu(), 0);
}

// The settings over 100,000 copies of the demo pack (twelve pictures each)
// as a user meets them: opened from the tray icon while the catalogue may
// still be read, then again once the program rests. At rest, with the
// catalogue in and the settings closed, the program holds less than
// 400 MiB (some 250 MiB today, 215 MiB before the settings first open:
// the catalogue's headers, some 1.6 KB each); the settings add less than
// 200 MB at their peak and give it back when they close (it keeps less
// than 40 MB of it). The message loop answers all along: the window
// comes, follows the wheel and the thumb, closes, and the tray menu opens
// after it.
TEST_F(LumenoProgram, TheSettingsOverOneHundredThousandDemoPacksAddLittleAndGiveItBack)
{
    // Its bounds are the program's own memory, which the sanitizers'
    // shadows and quarantine hide, and its paths are the 20,000-pack
    // test's: instrumented, it costs minutes of a loaded machine (its start
    // alone outlasts the wait for the icon there) and checks nothing more.
    if (Testing::SanitizedBuild)
        GTEST_SKIP() << "100,000 packs: checked in the optimised build";
    const std::filesystem::path Pictures = Home / "data" / "Quorvale" / "Desktop" / "Pictures";
    const std::filesystem::path Own = Home / "own";
    std::filesystem::create_directories(Pictures);
    std::filesystem::create_directories(Own);
    // Copies of the demo pack, each linked under 25,000 names (a file
    // system allows some 65,000 links of a file).
    const std::filesystem::path Demo = std::filesystem::path(X_LUMENO_PROGRAM).parent_path() / "Pictures" / "Demo.wfp";
    for (int C = 0; C < 4; ++C)
        std::filesystem::copy_file(Demo, Own / (std::to_string(C) + ".wfp"));
    for (int I = 0; I < 100000; ++I)
        std::filesystem::create_hard_link(Own / (std::to_string(I % 4) + ".wfp"),
            Pictures / (std::to_string(I) + ".wfp"));
    ASSERT_TRUE(Start());
    // The first opening may come before the catalogue is in: the page
    // fills when it comes.
    OpenScrollAndCloseTheSettings(Home.Path(), "lumeno-program-settings-100000-packs-first.png");
    ASSERT_FALSE(HasFatalFailure());
    // At rest: the tray menu opens (the loop answers), and closes again.
    const auto Resting = [&] {
        const std::optional<std::string> Menu = OpenTheMenu();
        EXPECT_TRUE(Menu.has_value()) << "no menu";
        const size_t Resident = StatusBytes(Lumeno->Pid(), "VmRSS");
        RunTool({ "xdotool", "key", "Escape" });
        if (Menu)
            EXPECT_TRUE(WaitUntil([&] { return !GeometryOf(*Menu).Mapped; }));
        return Resident;
    };
    const size_t Rest = Resting();
    // The peak from here on: 5 resets it.
    {
        std::ofstream Reset("/proc/" + std::to_string(Lumeno->Pid()) + "/clear_refs");
        Reset << "5";
    }
    OpenScrollAndCloseTheSettings(Home.Path(), "lumeno-program-settings-100000-packs.png");
    ASSERT_FALSE(HasFatalFailure());
    const size_t Peak = StatusBytes(Lumeno->Pid(), "VmHWM");
    Resting();
    // The page's records go in parts from the loop after the close, the
    // memory back to the system after the last: awaited, not sampled.
    const size_t Kept = size_t(40) << 20;
    size_t After = StatusBytes(Lumeno->Pid(), "VmRSS");
    const bool GivenBack = WaitUntil([&] {
        After = StatusBytes(Lumeno->Pid(), "VmRSS");
        return After - std::min(After, Rest) < Kept;
    });
    std::printf("resident %zu MiB at rest, %zu MiB at the settings' peak, %zu MiB after them\n", Rest >> 20, Peak >> 20,
        After >> 20);
    EXPECT_LT(Peak - std::min(Peak, Rest), size_t(200) << 20);
    EXPECT_LT(Rest, size_t(400) << 20);
    EXPECT_TRUE(GivenBack) << (After >> 20) << " MiB resident after the settings closed";
    EXPECT_FALSE(Ended(Lumeno->Pid()));
    EXPECT_EQ(ExitFromTheMenu(), 0);
}
