// An X server of the test's own whose monitors a test sets: Xorg with the
// dummy video driver. Xvfb has one screen that RandR cannot change (it
// ignores xrandr --setmonitor); here each output DUMMY0..DUMMY15 is a
// monitor that xrandr switches on, moves and switches off, and the server
// tells its clients as a real one does (RRScreenChangeNotify, a new
// monitor list).
//
// The server runs as the calling user: its configuration, log and nothing
// else lie in a temporary folder of its own, it keeps off the consoles
// (-keeptty -novtswitch -sharevts, no input hot-plugging) and picks a free
// display number (-displayfd). -noreset keeps what a client left with
// RetainPermanent (a root picture) after it went.
//
//     Testing::TXorgDummy Server;
//     if (!Server.Started())
//         GTEST_SKIP() << Server.Failure();
//     Server.SetMonitors(Testing::TXorgDummy::SideBySide(3840, 2160));
//     Server.SwitchOff(1);                    // xrandr --output DUMMY1 --off
#pragma once
#include "platform/rtl/testing/Testing.h"
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

class TXorgDummy {
public:
    // One monitor of Width x Height on DUMMY0.
    explicit TXorgDummy(Integer Width = 1024, Integer Height = 768);
    ~TXorgDummy();
    TXorgDummy(const TXorgDummy&) = delete;
    TXorgDummy& operator=(const TXorgDummy&) = delete;

    const std::string& Display() const { return FDisplay; }
    bool Started() const { return !FDisplay.empty(); }
    // Why the server is not there (a missing package, the end of its log),
    // for the skip message.
    const std::string& Failure() const { return FFailure; }

    // A monitor on the server's screen, in root window pixels.
    struct TMonitor {
        Integer Left = 0, Top = 0, Width = 0, Height = 0;
        bool operator==(const TMonitor& Other) const
        {
            return Left == Other.Left && Top == Other.Top && Width == Other.Width && Height == Other.Height;
        }
    };
    using TLayout = std::vector<TMonitor>;
    // Output DUMMY<i> shows Layout[i], the first the primary; every other
    // output is switched off and the screen fits them all. True when xrandr
    // did it and the server's monitor list is that layout.
    bool SetMonitors(const TLayout& Layout);
    // xrandr --output DUMMY<Output> --off, as a user would do it (xrandr
    // then fits the screen to the rest, moving it to the origin). True
    // when xrandr ended well.
    bool SwitchOff(Integer Output);
    // The server's monitors as xrandr lists them (--listmonitors), in its
    // order; empty when xrandr fails.
    TLayout Monitors() const;
    // xrandr with Args on this server.
    TToolResult Xrandr(std::vector<std::string> Args) const;
    // What the whole screen shows (xwd -root); empty when xwd failed.
    TXwdPicture Screen() const;
    // The same saved as a PNG at Path (ImageMagick's convert), for a
    // person to look at; true when both tools ended well.
    bool SaveScreen(const std::filesystem::path& Path) const;

    // The layouts of two monitors of Width x Height: the secondary (DUMMY1)
    // right of the primary, left of it, above it.
    static TLayout SideBySide(Integer Width, Integer Height);
    static TLayout SecondaryLeft(Integer Width, Integer Height);
    static TLayout SecondaryAbove(Integer Width, Integer Height);

private:
    // The name of a mode of Width x Height that Output may show (made and
    // added on first use).
    std::string ModeFor(Integer Output, Integer Width, Integer Height);

    TTempFolder FFolder { "quorvale-xorg" };
    int FPid = -1;
    std::string FDisplay;
    std::string FFailure;
    std::set<std::string> FModes;
    std::set<std::pair<Integer, std::string>> FOutputModes;
};

// How many pixels of two pictures differ (ImageMagick's compare -metric
// AE); -1 when they cannot be compared (a file missing or unreadable,
// sizes that differ).
Int64 DifferentPixels(const std::filesystem::path& A, const std::filesystem::path& B);

}
