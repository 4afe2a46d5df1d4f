/*
 * Tests the engine's desktop-setting helpers: how a desktop name maps to a kind, the argument
 * lists built for each desktop's wallpaper and icon tools, how sidebar settings and icon answers
 * are parsed, and how bitmaps become opaque pixels. DesktopStubs puts shell scripts first on PATH,
 * and each script appends its own call to a log, so Calls can read back exactly what
 * RunDesktopTool ran. One test drives the real gsettings on a keyfile backend and skips when the
 * GNOME schemas are absent. The pixel tests fill bitmaps with bytes derived from position, then
 * check every byte.
 */
#include "lumeno/tests/LumenoTestSupport.h"
#include "lumeno/engine/XFoto.Desk.Wallpaper.h"
#include "lumeno/engine/XPlatform.System.Desktop.h"
#include "platform/gdi/Bitmap.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>

using namespace Testing;

namespace {

// Stub desktop tools on PATH: each records its name and arguments
// (separated by \x1e, each call ended by \x1d) in the log; xfconf-query
// lists two monitors' image properties for "-l".
class DesktopStubs {
public:
    // Each stub appends its name and arguments to $STUB_LOG, each followed by a \036 byte, then a
    // \035 byte. When its third word ($3) is "-l", it also prints four property paths, as
    // "xfconf-query -c xfce4-desktop -l" would.
    DesktopStubs()
    {
        for (const char* Tool : { "gsettings", "xfconf-query", "xfdesktop", "gdbus" }) {
            const std::filesystem::path P = Folder / Tool;
            // The temporary stream is closed at the end of this statement, so the script is
            // complete on disk before it can run.
            std::ofstream(P)
                << "#!/bin/sh\n"
                   "for a in \"$(basename \"$0\")\" \"$@\"; do printf '%s\\036' \"$a\"; done >> \"$STUB_LOG\"\n"
                   "printf '\\035' >> \"$STUB_LOG\"\n"
                   "if [ \"$3\" = \"-l\" ]; then\n"
                   "  echo /backdrop/screen0/monitorDP-1/workspace0/last-image\n"
                   "  echo /backdrop/screen0/monitorDP-1/workspace0/image-style\n"
                   "  echo /backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                   "  echo /desktop-icons/style\n"
                   "fi\n";
            // This replaces the file's mode with owner read, write and execute. Without the
            // execute bit the stubs could not be run.
            std::filesystem::permissions(P, std::filesystem::perms::owner_all);
        }
    }

    // Rebuilds the argument vectors from the log. A missing log gives no calls, and bytes after
    // the last 0x1d are dropped as an unfinished call.
    std::vector<TXArgv> Calls() const
    {
        std::vector<TXArgv> Calls;
        const Bytes Log = std::filesystem::exists(LogFile()) ? ReadFileBytes(LogFile()) : Bytes();
        TXArgv Call;
        std::string Arg;
        for (Byte B : Log) {
            // For example, "gdbus" 0x1e "-a" 0x1e 0x1d yields one call, {"gdbus", "-a"}.
            if (B == 0x1e) {
                Call.push_back(Arg);
                Arg.clear();
            } else if (B == 0x1d) {
                Calls.push_back(Call);
                Call.clear();
            } else
                Arg += char(B);
        }
        return Calls;
    }

    std::filesystem::path LogFile() const { return Folder / "calls.log"; }

    // Path and Log are declared after Folder because their initialisers read it. PATH lists the
    // stub folder first, so the stubs shadow any real tools in /usr/bin and /bin.
    TTempFolder Folder { "lumeno-stubs" };
    TScopedEnv Path { "PATH", Folder.Path().string() + ":/usr/bin:/bin" };
    TScopedEnv Log { "STUB_LOG", LogFile().string() };
};

// A path with every character a script literal must escape.
const std::string NastyPath = "/tmp/a \"b\" \\c\n</script> \xC3\xA9\xE2\x80\xA8'd/wallpaper-1.bmp";

} // namespace

TEST(DesktopSetting, KindOfTheDesktop)
{
    // "Foo:KDE" giving dkKde shows that entries after a colon count too. The empty string falls to
    // dkOther.
    const struct {
        const char* Value;
        TXDesktopKind Kind;
    } Cases[] = { { "GNOME", dkGnome }, { "ubuntu:GNOME", dkGnome }, { "Unity", dkGnome }, { "Budgie:GNOME", dkGnome },
        { "X-Cinnamon", dkCinnamon }, { "MATE", dkMate }, { "XFCE", dkXfce }, { "KDE", dkKde }, { "", dkOther },
        { "LXQt", dkOther }, { "Foo:KDE", dkKde } };
    for (const auto& C : Cases)
        EXPECT_EQ(DesktopKindOf(C.Value), C.Kind) << C.Value;
    // FileUri escapes a space as %20 and a percent sign as %25.
    EXPECT_EQ(FileUri("/home/ann/My Pictures/wall%.bmp"), "file:///home/ann/My%20Pictures/wall%25.bmp");
}

// Each desktop's tools get exactly our arguments, no shell between.
TEST(DesktopSetting, StubsRecordTheCommands)
{
    DesktopStubs Stubs;
    const std::string File = "/home/ann/.local/share/Quorvale/Desktop/wallpaper.bmp";
    const std::vector<TXMonitorPicture> Monitors = { { Rect(0, 0, 3840, 2160), NastyPath },
        { Rect(3840, 0, 7680, 2160), "/x/wallpaper-2.bmp" } };
    std::string Listing;
    // The listing comes from the stub, which prints four lines. Two of them survive, and the
    // expected calls below set a last-image and an image-style for each.
    ASSERT_EQ(RunDesktopTool(XfceListCommand(), &Listing), 0);
    const std::vector<std::string> Properties = XfceImageProperties(Listing);
    ASSERT_EQ(Properties.size(), 2u);
    // The order of the kinds fixes the order of the log: GNOME's three calls, MATE's one, Xfce's
    // four plus the reload, then KDE's.
    for (TXDesktopKind Kind : { dkGnome, dkMate, dkXfce, dkKde })
        for (const TXArgv& Command : WallpaperCommands(Kind, File, Monitors, Properties))
            EXPECT_EQ(RunDesktopTool(Command, nullptr), 0);
    const std::vector<TXArgv> Calls = Stubs.Calls();
    const std::string Uri = FileUri(File);
    const std::vector<TXArgv> Expected = {
        { "xfconf-query", "-c", "xfce4-desktop", "-l" },
        { "gsettings", "set", "org.gnome.desktop.background", "picture-uri", Uri },
        { "gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", Uri },
        { "gsettings", "set", "org.gnome.desktop.background", "picture-options", "spanned" },
        { "gsettings", "set", "org.mate.background", "picture-filename", File },
        { "xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorDP-1/workspace0/last-image", "-s",
            File },
        { "xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorDP-1/workspace0/image-style", "-s",
            "6" },
        { "xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace0/last-image", "-s",
            File },
        { "xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace0/image-style", "-s",
            "6" },
        { "xfdesktop", "--reload" },
    };
    // The one extra call is KDE's gdbus call. It is checked apart because its last argument is a
    // whole script.
    ASSERT_EQ(Calls.size(), Expected.size() + 1);
    for (size_t I = 0; I < Expected.size(); ++I)
        EXPECT_EQ(Calls[I], Expected[I]) << I;
    const TXArgv& Kde = Calls.back();
    // The tenth argument, index 9, is the script evaluated by the method named at index 8.
    ASSERT_EQ(Kde.size(), 10u);
    EXPECT_EQ(Kde[0], "gdbus");
    EXPECT_EQ(Kde[8], "org.kde.PlasmaShell.evaluateScript");

    // The script's picture table parses back with a real JSON reader.
    const std::string& Script = Kde[9];
    // The table runs from the first '[' up to and including the ']' of "];". Python then parses it
    // as JSON.
    const size_t From = Script.find('['), To = Script.find("];");
    ASSERT_NE(To, std::string::npos);
    const std::string Table = Script.substr(From, To - From + 1);
    const std::string Check = "import json,sys\n"
                              "t = json.loads(sys.stdin.read())\n"
                              "print(t[0][4]); print(t[1][4]); print(t[1][0], t[1][2])\n";
    const TToolResult Parsed = RunTool({ "python3", "-c", Check }, {}, Table);
    ASSERT_EQ(Parsed.ExitCode, 0) << Table;
    // The second monitor, Rect(3840, 0, 7680, 2160), prints "3840 3840": index 0 matches its left
    // edge and index 2 its width, 7680 − 3840. NastyPath must come back intact as a URI.
    EXPECT_EQ(Parsed.Output, FileUri(NastyPath) + "\n" + FileUri("/x/wallpaper-2.bmp") + "\n3840 3840\n");
    // NastyPath contains "</script>", yet the script must not, so the path has to be escaped
    // inside the script.
    EXPECT_EQ(Script.find("</script>"), std::string::npos);
}

TEST(DesktopSetting, Icons)
{
    DesktopStubs Stubs;
    EXPECT_TRUE(CanSwitchDesktopIcons(dkMate));
    EXPECT_TRUE(CanSwitchDesktopIcons(dkXfce));
    for (TXDesktopKind Kind : { dkGnome, dkKde, dkOther, dkCinnamon }) {
        EXPECT_FALSE(CanSwitchDesktopIcons(Kind));
        // Kinds that cannot switch icons get empty commands, so nothing is run for them.
        EXPECT_TRUE(DesktopIconsCommand(Kind, false, 2).empty());
        EXPECT_TRUE(DesktopSettingsMonitorCommand(Kind).empty());
    }
    // The watchers of the icon setting alone.
    EXPECT_EQ(DesktopSettingsMonitorCommand(dkXfce),
        (TXArgv { "xfconf-query", "-c", "xfce4-desktop", "-p", "/desktop-icons/style", "-m" }));
    EXPECT_EQ(DesktopSettingsMonitorProbe(dkXfce), XfceListCommand());
    // Only these three runs reach the stubs, because the empty commands above were never executed.
    EXPECT_EQ(RunDesktopTool(DesktopIconsCommand(dkMate, false, 0), nullptr), 0);
    EXPECT_EQ(RunDesktopTool(DesktopIconsCommand(dkXfce, false, 0), nullptr), 0);
    EXPECT_EQ(RunDesktopTool(DesktopIconsCommand(dkXfce, true, 1), nullptr), 0);
    const std::vector<TXArgv> Calls = Stubs.Calls();
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[0], (TXArgv { "gsettings", "set", "org.mate.background", "show-desktop-icons", "false" }));
    EXPECT_EQ(Calls[1].back(), "0");
    // The style they had before comes back.
    EXPECT_EQ(Calls[2].back(), "1");
    // A tool that cannot be found gives −1, not a shell's exit code.
    EXPECT_EQ(RunDesktopTool({ "no-such-desktop-tool" }, nullptr), -1);
}

// The real gsettings, with the keyfile backend in a folder of the test,
// answers the URI we set.
TEST(DesktopSetting, RealGSettingsAnswersOurUri)
{
    LumenoTesting::TKeyfileGSettings GSettings;
    if (!GSettings.Knows("org.gnome.desktop.background"))
        GTEST_SKIP() << "gsettings or the GNOME desktop schemas are missing";
    const TTempFolder& Home = GSettings.Home();
    const std::string File = Home.Path().string() + "/Quorvale/wall paper.bmp";
    // For GNOME, no monitors and no Xfce properties are needed.
    for (const TXArgv& Command : WallpaperCommands(dkGnome, File, {}, {}))
        ASSERT_EQ(RunDesktopTool(Command, nullptr), 0);
    std::string Answer;
    ASSERT_EQ(RunDesktopTool({ "gsettings", "get", "org.gnome.desktop.background", "picture-uri" }, &Answer), 0);
    // gsettings get prints the value in single quotes, followed by a newline.
    EXPECT_EQ(Answer, "'" + FileUri(File) + "'\n");
    Answer.clear();
    ASSERT_EQ(RunDesktopTool({ "gsettings", "get", "org.gnome.desktop.background", "picture-options" }, &Answer), 0);
    EXPECT_EQ(Answer, "'spanned'\n");
}

TEST(DesktopSetting, SidebarStrip)
{
    // The strip is 150 wide: 1920 becomes 1770 when docked right, and the left edge moves to 150
    // when docked left. A 100‑wide area clamps to a right edge of 0 rather than going negative.
    EXPECT_EQ(ExcludeSidebarStrip(Rect(0, 0, 1920, 1040), false), Rect(0, 0, 1770, 1040));
    EXPECT_EQ(ExcludeSidebarStrip(Rect(0, 0, 1920, 1040), true), Rect(150, 0, 1920, 1040));
    EXPECT_EQ(ExcludeSidebarStrip(Rect(0, 0, 100, 50), false), Rect(0, 0, 0, 50));
    // Monitor 3 of 2 gives 1, the last monitor, and side "0" means left. CRLF lines parse. Empty
    // or invalid text gives monitor 0, on the right. The last case is UTF‑16LE text whose length
    // of 40 is given because it holds NUL bytes.
    const struct {
        std::string Text;
        int Monitors;
        int Monitor;
        bool Left;
    } Cases[] = {
        { "[Root]\nSidebarDockSide=\"0\"\nSidebarDockMonitor=\"3\"\n", 2, 1, true },
        { "SidebarDockSide=1\r\nSidebarDockMonitor=0\r\n", 2, 0, false },
        { "", 1, 0, false },
        { "SidebarDockSide=x\nSidebarDockMonitor=-4\n", 3, 0, false },
        { std::string("S\0i\0d\0e\0b\0a\0r\0D\0o\0c\0k\0S\0i\0d\0e\0=\0\"\0000\0\"\0\n\0", 40), 1, 0, true },
    };
    for (const auto& C : Cases) {
        // Monitor starts at 7 and Left at the opposite of the expected value, so each case proves
        // that both outputs are written.
        int Monitor = 7;
        bool Left = !C.Left;
        ParseSidebarSettings(C.Text, C.Monitors, Monitor, Left);
        EXPECT_EQ(Monitor, C.Monitor) << C.Text;
        EXPECT_EQ(Left, C.Left) << C.Text;
    }
}

TEST(DesktopSetting, IconAnswers)
{
    // An Xfce style of 1 or 2 means visible and is stored, while 0 means hidden and leaves Style
    // at 7. Unreadable answers and GNOME, which has no icon answer, fail.
    const struct {
        TXDesktopKind Kind;
        const char* Answer;
        bool Ok, Visible;
        int Style;
    } Cases[] = {
        { dkMate, "true\n", true, true, 7 },
        { dkMate, "false\n", true, false, 7 },
        { dkMate, "maybe", false, false, 7 },
        { dkXfce, "2\n", true, true, 2 },
        { dkXfce, "1", true, true, 1 },
        { dkXfce, "0\n", true, false, 7 },
        { dkXfce, "Property does not exist", false, false, 7 },
        { dkGnome, "true", false, false, 7 },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Answer);
        bool Visible = false;
        int Style = 7;
        EXPECT_EQ(ParseDesktopIconsAnswer(C.Kind, C.Answer, Visible, Style), C.Ok);
        EXPECT_EQ(Visible, C.Visible);
        EXPECT_EQ(Style, C.Style);
    }
}

// The root picture's pixels are the bitmap's, 24 or 32 bits a pixel, with
// the fourth byte opaque whatever the bitmap held there.
TEST(DesktopSetting, BitmapPixelsAreTheBitmapsOpaque)
{
    for (const TPixelFormat Format : { pf24bit, pf32bit }) {
        TOwnedPtr<TBitmap> Bmp(New<TBitmap>());
        Bmp->SetPixelFormat(Format);
        Bmp->SetSize(5, 3);
        // There are three bytes a pixel in 24‑bit and four in 32‑bit. In 32‑bit the fourth byte
        // holds Base+3, which must not survive.
        const Integer Bytes = Format == pf32bit ? 4 : 3;
        for (Integer Y = 0; Y < 3; ++Y)
            for (Integer X = 0; X < 5; ++X)
                for (Integer I = 0; I < Bytes; ++I)
                    Bmp->ScanLine(Y)[X * Bytes + I] = Byte(Y * 40 + X * 7 + I);
        const TPixelBuffer Pixels = BitmapPixels(Bmp.get());
        ASSERT_EQ(Pixels.Width(), 5);
        ASSERT_EQ(Pixels.Height(), 3);
        for (Integer Y = 0; Y < 3; ++Y)
            for (Integer X = 0; X < 5; ++X) {
                // For X=2, Y=1: Base is 54 (0x36), so the expected pixel is 0xFF383736. The
                // largest byte written is 108+3, so no byte wraps.
                const Cardinal Base = Cardinal(Y * 40 + X * 7);
                EXPECT_EQ(Pixels.Pixel(X, Y), Base | (Base + 1) << 8 | (Base + 2) << 16 | 0xFF000000u)
                    << X << "," << Y << (Format == pf32bit ? " 32-bit" : " 24-bit");
            }
    }
}

// A saved page is opaque as the screen shows it: every fourth byte 255, the
// colours as they were, at widths on both sides of the four pixels taken
// at a time.
TEST(DesktopSetting, MakeBitmapOpaqueSetsEveryFourthByteAndKeepsTheColours)
{
    // These widths fall on both sides of multiples of four, covering the remainder pixels after
    // whole groups of four.
    for (const Integer Width : { 1, 3, 4, 5, 8, 11 }) {
        TOwnedPtr<TBitmap> Bmp(New<TBitmap>());
        Bmp->SetPixelFormat(pf32bit);
        Bmp->SetSize(Width, 2);
        for (Integer Y = 0; Y < 2; ++Y)
            for (Integer I = 0; I < Width * 4; ++I)
                Bmp->ScanLine(Y)[I] = Byte(Y * 90 + I);
        MakeBitmapOpaque(Bmp.get());
        for (Integer Y = 0; Y < 2; ++Y)
            for (Integer I = 0; I < Width * 4; ++I)
                EXPECT_EQ(Bmp->ScanLine(Y)[I], I % 4 == 3 ? 255 : Byte(Y * 90 + I))
                    << Width << " wide, row " << Y << ", byte " << I;
    }
}
