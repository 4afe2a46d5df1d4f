// The wallpaper calendar's link to the desktop's own settings: the
// commands that make the desktop show our wallpaper and hide or show its
// icons, chosen by XDG_CURRENT_DESKTOP and run with an argument vector,
// and the sidebar strip a page leaves free.
//
//     TXDesktopKind Kind = DesktopKindOf(GetEnv("XDG_CURRENT_DESKTOP"));
//     for (const TXArgv& Command : WallpaperCommands(Kind, File, Monitors, XfceImageProperties()))
//         RunDesktopTool(Command, nullptr);
//
// The root window's picture itself is set by the presenter; these
// commands only keep the desktop's setting in line with it, and a failing
// one never stops the wallpaper.
#pragma once
#include "platform/rtl/Types.h"
#include "platform/gdi/Graphic.h"
#include <string>
#include <vector>

using TXArgv = std::vector<std::string>;

enum TXDesktopKind { dkOther, dkGnome, dkCinnamon, dkMate, dkXfce, dkKde };

// From XDG_CURRENT_DESKTOP (a ":"-separated list, the first known name
// wins): GNOME, Unity and Budgie are dkGnome; X-Cinnamon dkCinnamon; MATE,
// XFCE and KDE their own.
TXDesktopKind DesktopKindOf(const std::string& CurrentDesktop);

// One monitor's picture: its place on the virtual desktop and its file.
struct TXMonitorPicture {
    TRect Bounds;
    std::string File;
};

// "file://" and the path with every byte outside the unreserved set and
// "/" percent-encoded.
std::string FileUri(const std::string& Path);
// A JavaScript (JSON) string literal of UTF-8 Text, quotes included.
std::string JsonStringLiteral(const std::string& Text);
// The plasma script that gives each desktop the picture of the monitor
// whose bounds equal screenGeometry(desktop.screen); paths are JSON
// literals.
std::string KdeWallpaperScript(const std::vector<TXMonitorPicture>& Monitors);

// The commands that make the desktop's setting name the wallpaper: File is
// the whole-desktop picture, Monitors the per-monitor pictures (KDE),
// XfceProperties the "…/last-image" properties xfconf lists (XFCE).
// Empty for a desktop without a setting of its own.
std::vector<TXArgv> WallpaperCommands(TXDesktopKind Kind, const std::string& File,
    const std::vector<TXMonitorPicture>& Monitors, const std::vector<std::string>& XfceProperties);
// The xfconf properties of xfce4-desktop that end in "/last-image", from
// the listing of "xfconf-query -c xfce4-desktop -l".
std::vector<std::string> XfceImageProperties(const std::string& Listing);
// The listing command of those properties.
TXArgv XfceListCommand();

// Whether the desktop's icons can be switched here (MATE and XFCE).
bool CanSwitchDesktopIcons(TXDesktopKind Kind);
// The command that shows or hides the icons; XFCE shows them in
// RestoreStyle (the style they had before we hid them). Empty where the
// desktop cannot.
TXArgv DesktopIconsCommand(TXDesktopKind Kind, bool Visible, int RestoreStyle);
// The command whose output says whether the icons show now.
TXArgv DesktopIconsQuery(TXDesktopKind Kind);
// Reads the answer of DesktopIconsQuery: whether the icons show, and for
// XFCE the style they show in (kept to restore it); False when the
// answer says nothing.
bool ParseDesktopIconsAnswer(TXDesktopKind Kind, const std::string& Answer, bool& Visible, int& Style);
// The watcher that prints a line whenever the desktop's icon setting
// changes ("gsettings monitor", "xfconf-query -m"); empty where there is
// none.
TXArgv DesktopSettingsMonitorCommand(TXDesktopKind Kind);
// The command that ends with 0 when that watcher can run here: its tool
// is there and knows the setting's schema or channel.
TXArgv DesktopSettingsMonitorProbe(TXDesktopKind Kind);

// Runs Argv[0] from PATH with exactly these arguments, no shell, and
// waits for its end; its standard output goes to Output (at most 1 MiB
// kept) when given. The exit code, -1 when it could not start or ended by
// a signal.
int RunDesktopTool(const TXArgv& Argv, std::string* Output);

// Rect (in monitor coordinates) without the sidebar's 150-pixel strip at
// its left (DockLeft) or right edge.
TRect ExcludeSidebarStrip(const TRect& Rect, bool DockLeft);
// The dock of the sidebar settings Text (UTF-16 as bytes or plain):
// "SidebarDockSide" 0 is the left edge, anything else or nothing the
// right; "SidebarDockMonitor" (default 0) is clamped below MonitorCount.
// Values may be in double quotes.
void ParseSidebarSettings(const std::string& Text, int MonitorCount, int& Monitor, bool& DockLeft);
