/*
 * Builds the argument vectors that set the desktop's wallpaper and icon visibility for each known
 * desktop, reads the tools' answers, runs the tools and works out the sidebar's dock.
 * DesktopKindOf picks the kind, and WallpaperCommands, DesktopIconsCommand, DesktopIconsQuery and
 * the monitor commands turn that kind into tool calls, each empty for a kind without one.
 * RunDesktopTool runs a call and ParseDesktopIconsAnswer reads a query's output. For XFCE the
 * wallpaper properties come from running XfceListCommand and passing its output through
 * XfceImageProperties first. The helpers share no state.
 */
#include "lumeno/engine/XPlatform.System.Desktop.h"
#include "platform/win/RunProgram.h"
#include <algorithm>
#include <cstdio>
#include <sstream>


namespace {

constexpr int SidebarWidth = 150;
constexpr size_t MaxToolOutput = size_t(1) << 20;

// getline drops a trailing empty part but keeps inner ones: "a::b:" gives "a", "", "b", and empty
// text gives no parts.
std::vector<std::string> Split(const std::string& Text, char Separator)
{
    std::vector<std::string> Parts;
    std::string Part;
    std::istringstream In(Text);
    while (std::getline(In, Part, Separator))
        Parts.push_back(Part);
    return Parts;
}

std::string Trim(const std::string& Text)
{
    const size_t First = Text.find_first_not_of(" \t\r\n");
    if (First == std::string::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(" \t\r\n") - First + 1);
}

TXArgv GSettingsSet(const char* Schema, const char* Key, const std::string& Value)
{
    return { "gsettings", "set", Schema, Key, Value };
}

// A whole number, or Default when Text is none.
int NumberOr(const std::string& Text, int Default)
{
    std::string T = Trim(Text);
    if (T.size() >= 2 && T.front() == '"' && T.back() == '"')
        T = T.substr(1, T.size() - 2);
    // Only plain digits pass, at most nine so stoi cannot overflow an int: " 12 " gives 12 and a
    // quoted "7" gives 7, while "-1" or "1.5" give Default.
    if (T.empty() || T.size() > 9 || !std::all_of(T.begin(), T.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return Default;
    return std::stoi(T);
}

} // namespace

TXDesktopKind DesktopKindOf(const std::string& CurrentDesktop)
{
    // Names are compared in order and the first match decides: "ubuntu:GNOME" is dkGnome at
    // "ubuntu", and "Foo:KDE" is dkKde.
    for (const std::string& Name : Split(CurrentDesktop, ':')) {
        if (Name == "GNOME" || Name == "Unity" || Name == "Budgie" || Name == "ubuntu")
            return dkGnome;
        if (Name == "X-Cinnamon")
            return dkCinnamon;
        if (Name == "MATE")
            return dkMate;
        if (Name == "XFCE")
            return dkXfce;
        if (Name == "KDE")
            return dkKde;
    }
    return dkOther;
}

std::string FileUri(const std::string& Path)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string Uri = "file://";
    for (unsigned char C : Path) {
        const bool Plain = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' ||
            C == '.' || C == '_' || C == '~' || C == '/';
        if (Plain)
            Uri += char(C);
        else {
            Uri += '%';
            Uri += Hex[C >> 4];
            Uri += Hex[C & 15];
        }
    }
    return Uri;
}

std::string JsonStringLiteral(const std::string& Text)
{
    static const char Hex[] = "0123456789abcdef";
    std::string Out = "\"";
    for (unsigned char C : Text) {
        switch (C) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        default:
            // Control characters, and "<"/">" so no text can close a
            // script element or comment around it.
            if (C < 0x20 || C == 0x7F || C == '<' || C == '>') {
                Out += "\\u00";
                Out += Hex[C >> 4];
                Out += Hex[C & 15];
            } else
                Out += char(C);
        }
    }
    // U+2028 and U+2029 end a line in older JavaScript.
    for (const char* Separator : { "\xE2\x80\xA8", "\xE2\x80\xA9" })
        for (size_t At; (At = Out.find(Separator)) != std::string::npos;)
            Out.replace(At, 3, Separator[2] == '\xA8' ? "\\u2028" : "\\u2029");
    return Out + "\"";
}

std::string KdeWallpaperScript(const std::vector<TXMonitorPicture>& Monitors)
{
    std::string Script = "var pictures = [";
    for (size_t I = 0; I < Monitors.size(); ++I) {
        const TXMonitorPicture& M = Monitors[I];
        // Each monitor becomes [left, top, width, height, uri] in the script's array, with the uri
        // quoted by JsonStringLiteral.
        Script += (I ? ", " : "") + std::string("[") + std::to_string(M.Bounds.Left) + ", " +
            std::to_string(M.Bounds.Top) + ", " + std::to_string(M.Bounds.Width()) + ", " +
            std::to_string(M.Bounds.Height()) + ", " + JsonStringLiteral(FileUri(M.File)) + "]";
    }
    // A desktop gets a picture only when its screen geometry equals a monitor's bounds exactly;
    // the other desktops keep their wallpaper.
    Script += "];\n"
              "var all = desktops();\n"
              "for (var i = 0; i < all.length; i++) {\n"
              "    var d = all[i];\n"
              "    var g = screenGeometry(d.screen);\n"
              "    for (var j = 0; j < pictures.length; j++) {\n"
              "        var p = pictures[j];\n"
              "        if (p[0] == g.x && p[1] == g.y && p[2] == g.width && p[3] == g.height) {\n"
              "            d.wallpaperPlugin = \"org.kde.image\";\n"
              "            d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
              "            d.writeConfig(\"Image\", p[4]);\n"
              "            d.writeConfig(\"FillMode\", 2);\n"
              "        }\n"
              "    }\n"
              "}\n";
    return Script;
}

std::vector<TXArgv> WallpaperCommands(TXDesktopKind Kind, const std::string& File,
    const std::vector<TXMonitorPicture>& Monitors, const std::vector<std::string>& XfceProperties)
{
    switch (Kind) {
    case dkGnome:
        // Both the light and the dark URI are set, so either style shows the file; "spanned" lays
        // the one picture across all monitors.
        return { GSettingsSet("org.gnome.desktop.background", "picture-uri", FileUri(File)),
            GSettingsSet("org.gnome.desktop.background", "picture-uri-dark", FileUri(File)),
            GSettingsSet("org.gnome.desktop.background", "picture-options", "spanned") };
    case dkCinnamon:
        return { GSettingsSet("org.cinnamon.desktop.background", "picture-uri", FileUri(File)),
            GSettingsSet("org.cinnamon.desktop.background", "picture-options", "spanned") };
    // MATE's key takes the plain path, not a URI.
    case dkMate: return { GSettingsSet("org.mate.background", "picture-filename", File) };
    case dkXfce: {
        std::vector<TXArgv> Commands;
        for (const std::string& Property : XfceProperties) {
            Commands.push_back({ "xfconf-query", "-c", "xfce4-desktop", "-p", Property, "-s", File });
            // Swaps the trailing "last-image" for "image-style": ".../workspace0/last-image" gives
            // ".../workspace0/image-style", which is set to 6 beside each image.
            const std::string Style =
                Property.substr(0, Property.size() - std::string("last-image").size()) + "image-style";
            Commands.push_back({ "xfconf-query", "-c", "xfce4-desktop", "-p", Style, "-s", "6" });
        }
        // One reload, after all properties are set.
        Commands.push_back({ "xfdesktop", "--reload" });
        return Commands;
    }
    case dkKde:
        return { { "gdbus", "call", "--session", "--dest", "org.kde.plasmashell", "--object-path", "/PlasmaShell",
            "--method", "org.kde.PlasmaShell.evaluateScript", KdeWallpaperScript(Monitors) } };
    default: return {};
    }
}

std::vector<std::string> XfceImageProperties(const std::string& Listing)
{
    const std::string Tail = "/last-image";
    std::vector<std::string> Properties;
    for (const std::string& Line : Split(Listing, '\n')) {
        const std::string P = Trim(Line);
        // Keeps trimmed lines that start with "/" and end in "/last-image" with something before
        // that tail, so a bare "/last-image" is dropped.
        if (P.size() > Tail.size() && P.front() == '/' && P.compare(P.size() - Tail.size(), Tail.size(), Tail) == 0)
            Properties.push_back(P);
    }
    return Properties;
}

TXArgv XfceListCommand()
{
    return { "xfconf-query", "-c", "xfce4-desktop", "-l" };
}

bool CanSwitchDesktopIcons(TXDesktopKind Kind)
{
    return Kind == dkMate || Kind == dkXfce;
}

TXArgv DesktopIconsCommand(TXDesktopKind Kind, bool Visible, int RestoreStyle)
{
    if (Kind == dkMate)
        return GSettingsSet("org.mate.background", "show-desktop-icons", Visible ? "true" : "false");
    if (Kind == dkXfce)
        return { "xfconf-query", "-c", "xfce4-desktop", "-p", "/desktop-icons/style", "-n", "-t", "int", "-s",
            std::to_string(Visible ? (RestoreStyle > 0 ? RestoreStyle : 2) : 0) };
    return {};
}

TXArgv DesktopIconsQuery(TXDesktopKind Kind)
{
    if (Kind == dkMate)
        return { "gsettings", "get", "org.mate.background", "show-desktop-icons" };
    if (Kind == dkXfce)
        return { "xfconf-query", "-c", "xfce4-desktop", "-p", "/desktop-icons/style" };
    return {};
}

bool ParseDesktopIconsAnswer(TXDesktopKind Kind, const std::string& Answer, bool& Visible, int& Style)
{
    const std::string A = Trim(Answer);
    // A MATE answer counts only if it is exactly "true" or "false" after trimming; anything else
    // gives False.
    if (Kind == dkMate && (A == "true" || A == "false")) {
        Visible = A == "true";
        return true;
    }
    if (Kind == dkXfce) {
        // Any non-number, an empty answer included, is -1 and so gives False. Style is written
        // only when visible: "3" gives Visible with Style 3, while "0" gives hidden and leaves
        // Style as it was, keeping the style to restore.
        const int Value = NumberOr(A, -1);
        if (Value < 0)
            return false;
        Visible = Value != 0;
        if (Visible)
            Style = Value;
        return true;
    }
    return false;
}

TXArgv DesktopSettingsMonitorCommand(TXDesktopKind Kind)
{
    if (Kind == dkMate)
        return { "gsettings", "monitor", "org.mate.background", "show-desktop-icons" };
    if (Kind == dkXfce)
        return { "xfconf-query", "-c", "xfce4-desktop", "-p", "/desktop-icons/style", "-m" };
    return {};
}

TXArgv DesktopSettingsMonitorProbe(TXDesktopKind Kind)
{
    // XFCE's style property exists only once it was set; the channel's
    // listing tells that xfconf answers.
    return Kind == dkXfce ? XfceListCommand() : DesktopIconsQuery(Kind);
}

int RunDesktopTool(const TXArgv& Argv, std::string* Output)
{
    // Empty commands, which the builders return for unsupported kinds, start nothing and count as
    // failures.
    if (Argv.empty())
        return -1;
    // The cap is 0 when there is no Output to keep.
    TProgramRun Run = RunProgramAndWait(Argv, Output ? MaxToolOutput : 0);
    if (Output)
        Output->append(Run.Output);
    return Run.Exited ? Run.ExitCode : -1;
}

TRect ExcludeSidebarStrip(const TRect& Rect, bool DockLeft)
{
    TRect Result = Rect;
    // A left dock raises Left to at least 150: {0,0,1920,1080} gets Left 150, while a Rect already
    // starting at 200 stays as it is. A right dock always moves Right in by 150, so Right 1920
    // becomes 1770.
    if (DockLeft)
        Result.Left = std::max(Rect.Left, SidebarWidth);
    else
        Result.Right = std::min(Rect.Right, Rect.Right - SidebarWidth);
    // A Rect narrower than the strip ends with zero width at Left, never a negative one.
    if (Result.Right < Result.Left)
        Result.Right = Result.Left;
    return Result;
}

void ParseSidebarSettings(const std::string& Text, int MonitorCount, int& Monitor, bool& DockLeft)
{
    // UTF-16 of ASCII text becomes the text once its zero bytes are gone.
    std::string Plain;
    for (char C : Text)
        if (C != '\0')
            Plain += C;
    // Defaults when a key is missing: Side 2, which is the right edge, and monitor 0.
    int Side = 2;
    int Index = 0;
    // Lines without "=" are skipped, and a later line of the same key overrides an earlier one.
    for (const std::string& Line : Split(Plain, '\n')) {
        const size_t Eq = Line.find('=');
        if (Eq == std::string::npos)
            continue;
        const std::string Key = Trim(Line.substr(0, Eq));
        if (Key == "SidebarDockSide")
            Side = NumberOr(Line.substr(Eq + 1), 2);
        else if (Key == "SidebarDockMonitor")
            Index = NumberOr(Line.substr(Eq + 1), 0);
    }
    DockLeft = Side == 0;
    // NumberOr never returns a negative index, so only the top is clamped: index 5 with 2 monitors
    // gives 1, and no monitors give 0.
    Monitor = MonitorCount > 0 ? std::min(Index, MonitorCount - 1) : 0;
}
