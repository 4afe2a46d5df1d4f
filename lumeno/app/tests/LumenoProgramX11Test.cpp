// The "lumeno" program itself, started as a user would: on an X server
// with a tray (trayer), a fresh home and data folder. The server and the
// tools run in real time: every wait has a deadline.
#include "rtl/testing/Testing.h"
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>

using namespace Testing;

namespace {

// Asks Done until it answers true or Seconds pass.
bool WaitFor(const std::function<bool()>& Done, int Seconds = 20)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (!Done())
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
    return true;
}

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

}

TEST(LumenoProgram, StartsInTheTrayOnceSetsTheWallpaperAndExitsFromTheMenu)
{
    for (const char* Needed : { "trayer", "xdotool", "xprop", "xwininfo" })
        if (!HaveTool(Needed))
            GTEST_SKIP() << Needed << " is missing";
    TXvfb Server(1280, 800);
    if (!Server.Started())
        GTEST_SKIP() << "Xvfb is missing";
    TTempFolder Home("lumeno-home");
    std::filesystem::create_directories(Home / "run");
    ::chmod((Home / "run").c_str(), 0700);
    TScopedEnv Display("DISPLAY", Server.Display());
    TScopedEnv HomeEnv("HOME", Home.Path().string());
    TScopedEnv Data("XDG_DATA_HOME", (Home / "data").string());
    TScopedEnv Config("XDG_CONFIG_HOME", (Home / "config").string());
    TScopedEnv Runtime("XDG_RUNTIME_DIR", (Home / "run").string());
    TScopedEnv Desktop("XDG_CURRENT_DESKTOP", std::nullopt);

    TBesideProgram Tray({ "trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                            "--heighttype", "pixel", "--height", "32" },
        [] { return RunTool({ "xwininfo", "-name", "panel" }).ExitCode == 0; }, 10000);
    ASSERT_TRUE(Tray.Ready());

    TChildProcess Lumeno({ X_LUMENO_PROGRAM });
    ASSERT_TRUE(Lumeno.Started());
    const std::filesystem::path Ini = Home / "data" / "Quorvale" / "Desktop" / "lumeno.ini";
    EXPECT_TRUE(WaitFor([&] { return TrayIconWindow().has_value(); })) << "the icon never docked";
    EXPECT_TRUE(WaitFor(RootPictureSet)) << "no root picture";
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(Ini); })) << "no settings file";

    // A second start ends at once, without a window of its own.
    const size_t Windows = ProgramWindows().size();
    const TToolResult Second = RunTool({ X_LUMENO_PROGRAM });
    EXPECT_EQ(Second.ExitCode, 0);
    EXPECT_FALSE(Ended(Lumeno.Pid()));
    EXPECT_EQ(ProgramWindows().size(), Windows);

    // Exit, the menu's last item, ends the program with 0; the wallpaper
    // stays.
    const std::optional<std::string> Icon = TrayIconWindow();
    ASSERT_TRUE(Icon.has_value());
    const TGeometry At = GeometryOf(*Icon);
    const std::vector<std::string> Before = ProgramWindows();
    RunTool({ "xdotool", "mousemove", std::to_string(At.X + At.Width / 2), std::to_string(At.Y + At.Height / 2),
        "click", "3" });
    std::optional<TGeometry> Menu;
    EXPECT_TRUE(WaitFor([&] {
        for (const std::string& W : ProgramWindows())
            if (std::find(Before.begin(), Before.end(), W) == Before.end()) {
                const TGeometry G = GeometryOf(W);
                if (G.Mapped && G.Height > 100)
                    Menu = G;
            }
        return Menu.has_value();
    })) << "no menu";
    if (Menu) {
        RunTool({ "xdotool", "mousemove", std::to_string(Menu->X + 40), std::to_string(Menu->Y + Menu->Height - 12),
            "click", "1" });
        EXPECT_TRUE(WaitFor([&] { return Ended(Lumeno.Pid()); })) << "Exit did not end the program";
    }
    if (!Ended(Lumeno.Pid()))
        Lumeno.Kill(SIGTERM);
    EXPECT_EQ(Lumeno.Wait(), 0);
    EXPECT_TRUE(RootPictureSet());
}
