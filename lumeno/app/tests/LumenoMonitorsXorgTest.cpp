// The "lumeno" program on Xorg with the dummy driver, whose monitors
// switch on, move and switch off as real ones: after each change of the
// layout the screen shows exactly the wallpaper file the program wrote,
// and a panel's work area keeps every page inside it. The server and the
// program run in real time: every wait has a deadline.
#include "platform/gdi/Bitmap.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/tests/LumenoTestSupport.h"
#include "platform/gdi/JpegImage.h"
#include "platform/gdi/PngImage.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/testing/XorgDummy.h"
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace Testing;
namespace fs = std::filesystem;

// Named: the unity build joins this file with other tests of the program.
namespace LumenoOnXorg {

// The pixmap the root window names; empty when none.
std::string RootPicture()
{
    const TToolResult R = RunTool({ "xprop", "-root", "_XROOTPMAP_ID" });
    const size_t Hash = R.Output.find('#');
    return Hash == std::string::npos ? std::string() : R.Output.substr(Hash);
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

// The program's window that a tray holds: it carries _XEMBED_INFO and its
// parent is no longer the root window.
bool IconDocked()
{
    for (const std::string& W : Lines(RunTool({ "xdotool", "search", "--class", "quorvale" }).Output)) {
        if (RunTool({ "xprop", "-id", W, "_XEMBED_INFO" }).Output.find("_XEMBED_INFO(_XEMBED_INFO) =") ==
            std::string::npos)
            continue;
        for (const std::string& Line : Lines(RunTool({ "xwininfo", "-children", "-id", W }).Output))
            if (Line.find("Parent window id:") != std::string::npos &&
                Line.find("(the root window)") == std::string::npos)
                return true;
    }
    return false;
}

// Process Pid's main thread sleeps in poll(), waiting for input or a
// timer: its state and wait channel in /proc.
bool WaitsForInput(int Pid)
{
    const std::string Task = "/proc/" + std::to_string(Pid) + "/task/" + std::to_string(Pid);
    std::ifstream Stat(Task + "/stat"), Channel(Task + "/wchan");
    std::string Text, Wait;
    std::getline(Stat, Text);
    std::getline(Channel, Wait);
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const size_t Name = Text.rfind(')');
    // A kernel that hides where a task sleeps answers "0": asleep is all
    // there is to know then.
    const bool Hidden = Wait.empty() || Wait == "0";
    return Name != std::string::npos && Text.compare(Name, 3, ") S") == 0 &&
        (Hidden || Wait.find("poll") != std::string::npos);
}

// A window on the screen, in root window pixels.
struct TBox {
    Integer Left = 0, Top = 0, Width = 0, Height = 0;
};

// The program's desktop spots: the input-only windows over the pages'
// controls, days and notes, the viewable ones. Nothing else runs on the
// test's server, so every such child of the root is the program's.
std::vector<TBox> Spots()
{
    static const std::regex Child(R"(^     (0x[0-9a-f]+) .* (\d+)x(\d+)\+(-?\d+)\+(-?\d+) +\+(-?\d+)\+(-?\d+)$)");
    std::vector<TBox> Result;
    for (const std::string& Line : Lines(RunTool({ "xwininfo", "-root", "-tree" }).Output)) {
        std::smatch M;
        if (!std::regex_match(Line, M, Child))
            continue;
        const std::string Info = RunTool({ "xwininfo", "-id", M[1] }).Output;
        if (Info.find("Class: InputOnly") != std::string::npos &&
            Info.find("Map State: IsViewable") != std::string::npos)
            Result.push_back({ std::stoi(M[6]), std::stoi(M[7]), std::stoi(M[2]), std::stoi(M[3]) });
    }
    return Result;
}

// Where the two pictures differ: the count of pixels, -1 for other sizes.
Int64 Differences(const TXwdPicture& Screen, TBitmap* File)
{
    if (Screen.Width != File->Width() || Screen.Height != File->Height())
        return -1;
    Int64 Count = 0;
    for (Integer Y = 0; Y < Screen.Height; ++Y)
        for (Integer X = 0; X < Screen.Width; ++X) {
            const Cardinal S = Screen.At(X, Y);
            const TColor F = File->Pixel(X, Y);
            if (TColor((S >> 16 & 0xFF) | (S & 0xFF00) | (S & 0xFF) << 16) != F)
                ++Count;
        }
    return Count;
}

class LumenoMonitors : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* Needed : { "xprop", "xwd", "convert" })
            if (!HaveTool(Needed))
                GTEST_SKIP() << Needed << " is missing";
        Server = std::make_unique<TXorgDummy>();
        if (!Server->Started())
            GTEST_SKIP() << Server->Failure();
        fs::create_directories(Home / "run");
        fs::permissions(Home / "run", fs::perms::owner_all);
        Env.push_back(std::make_unique<TScopedEnv>("DISPLAY", Server->Display()));
        Env.push_back(std::make_unique<TScopedEnv>("HOME", Home.Path().string()));
        Env.push_back(std::make_unique<TScopedEnv>("XDG_DATA_HOME", (Home / "data").string()));
        Env.push_back(std::make_unique<TScopedEnv>("XDG_CONFIG_HOME", (Home / "config").string()));
        Env.push_back(std::make_unique<TScopedEnv>("XDG_RUNTIME_DIR", (Home / "run").string()));
        Env.push_back(std::make_unique<TScopedEnv>("XDG_CURRENT_DESKTOP", std::nullopt));
        fs::create_directories(Home / "cache");
        Env.push_back(std::make_unique<TScopedEnv>("XDG_CACHE_HOME", (Home / "cache").string()));
    }
    void TearDown() override
    {
        if (Lumeno) {
            Lumeno->Kill(SIGTERM);
            Lumeno->Wait();
        }
        Lumeno.reset();
        Env.clear();
        Server.reset();
    }

    fs::path WallpaperFile() const { return Home / "data" / "Quorvale" / "Desktop" / "wallpaper.png"; }
    // Starts the program; true once its wallpaper is on the screen. The
    // user has run it before (a settings file of defaults), so no first-run
    // question covers the wallpaper.
    bool Start()
    {
        const fs::path Settings = WallpaperFile().parent_path() / "lumeno.ini";
        if (!fs::exists(Settings)) {
            fs::create_directories(Settings.parent_path());
            TOwnedPtr<TXFotoDeskIni> Ini(New<TXFotoDeskIni>(static_cast<TComponent*>(nullptr)));
            Ini->SetDefaults();
            if (!Ini->SaveToFile(S(Settings.string()), false))
                return false;
        }
        const std::string Before = Shown();
        Lumeno = std::make_unique<TChildProcess>(std::vector<std::string> { X_LUMENO_PROGRAM });
        return Lumeno->Started() && Settled(Before) && fs::exists(WallpaperFile());
    }
    // After Change, the program's wallpaper for it.
    bool NextWallpaper(const std::function<bool()>& Change)
    {
        const std::string Before = Shown();
        return Change() && Settled(Before);
    }
    // The root's picture and the time the wallpaper file was written (a
    // new root picture may get the number of the one before the last).
    std::string Shown() const
    {
        std::error_code Error;
        const auto Written = fs::last_write_time(WallpaperFile(), Error);
        const std::string Root = RootPicture();
        if (Error || Root.empty())
            return {};
        return Root + " " + std::to_string(Written.time_since_epoch().count());
    }
    // True once the program shows another wallpaper than Before, its file
    // written, and has nothing more in hand: its main thread waits for
    // input (asleep in poll, as ps shows it: state S, wchan
    // poll_schedule_timeout). The loop sleeps there only when no message,
    // X event or timer is due, so a layout change that comes as several
    // (each rendered) is rendered to its last once the program sleeps:
    // the events were all sent before the change's command returned.
    bool Settled(const std::string& Before) const
    {
        return WaitUntil(
            [&] {
                const std::string Now = Shown();
                return !Now.empty() && Now != Before && WaitsForInput(Lumeno->Pid()) && Shown() == Now;
            },
            60000);
    }
    // The screen as the server shows it, against the program's file: equal
    // once the program is done (a slow program may still be writing the
    // file, or render a late change once more). The file is saved small
    // for a person to look at.
    void ExpectScreenIsTheFile(const std::string& Gallery)
    {
        std::string Last;
        const bool Equal = WaitUntil(
            [&] {
                try {
                    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
                    Png->LoadFromFile(UTF8ToString(WallpaperFile().string()));
                    TOwnedPtr<TBitmap> File(MakeOwned<TBitmap>());
                    File->Assign(Png.get());
                    const TXwdPicture Screen = Server->Screen();
                    const Int64 Count = Differences(Screen, File.get());
                    Last = std::to_string(Count) + " pixels differ; screen " + std::to_string(Screen.Width) + "x" +
                        std::to_string(Screen.Height) + ", file " + std::to_string(File->Width()) + "x" +
                        std::to_string(File->Height());
                    return Count == 0;
                } catch (...) {
                    Last = "the file cannot be read";
                    return false;
                }
            },
            120000);
        EXPECT_TRUE(Equal) << Last;
        const fs::path Small = TestPicturePath("lumeno") / Gallery;
        fs::create_directories(Small.parent_path());
        RunTool({ "convert", WallpaperFile().string(), "-resize", "25%", Small.string() });
    }

    std::unique_ptr<TXorgDummy> Server;
    TTempFolder Home { "lumeno-monitors" };
    std::vector<std::unique_ptr<TScopedEnv>> Env;
    std::unique_ptr<TChildProcess> Lumeno;
};

}

using LumenoOnXorg::LumenoMonitors;

TEST_F(LumenoMonitors, AfterEachLayoutChangeTheScreenShowsTheWallpaperFile)
{
    // Two 4K monitors; half that under a sanitizer, where the program's
    // renders and each look at 66 MB of screen cost minutes.
    const Integer W = SanitizedBuild ? 1920 : 3840, H = SanitizedBuild ? 1080 : 2160;
    ASSERT_TRUE(Server->SetMonitors(TXorgDummy::SideBySide(W, H)));
    ASSERT_TRUE(Start());
    {
        SCOPED_TRACE("two monitors side by side");
        ExpectScreenIsTheFile("xorg-side-by-side.png");
    }
    struct TStep {
        const char* Name;
        std::function<bool()> Change;
        const char* Gallery;
    };
    const std::vector<TStep> Steps {
        { "the secondary left", [&] { return Server->SetMonitors(TXorgDummy::SecondaryLeft(W, H)); },
            "xorg-secondary-left.png" },
        { "the secondary above", [&] { return Server->SetMonitors(TXorgDummy::SecondaryAbove(W, H)); },
            "xorg-secondary-above.png" },
        { "DUMMY1 off", [&] { return Server->SwitchOff(1); }, "xorg-one-monitor.png" },
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        ASSERT_TRUE(NextWallpaper(Step.Change));
        ExpectScreenIsTheFile(Step.Gallery);
    }
}

// A panel's work area holds every page: the desktop spots over the pages'
// days, notes and controls all lie inside it, on both monitors; the
// picture itself still fills each monitor.
TEST_F(LumenoMonitors, APanelsWorkAreaHoldsEveryPage)
{
    constexpr Integer Width = 1920, Height = 1080, Top = 100, Bottom = 60;
    ASSERT_TRUE(Server->SetMonitors(TXorgDummy::SideBySide(Width, Height)));
    ASSERT_TRUE(Start());
    auto Outside = [&](const LumenoOnXorg::TBox& B) { return B.Top < Top || B.Top + B.Height > Height - Bottom; };
    const std::vector<LumenoOnXorg::TBox> Before = LumenoOnXorg::Spots();
    ASSERT_FALSE(Before.empty());
    // Without panels the pages reach where the panels will be.
    EXPECT_TRUE(std::any_of(Before.begin(), Before.end(), Outside));
    // Panels along the top and the bottom of the screen.
    ASSERT_TRUE(NextWallpaper([&] {
        return RunTool({ "xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                           "0," + std::to_string(Top) + "," + std::to_string(2 * Width) + "," +
                               std::to_string(Height - Top - Bottom) })
                   .ExitCode == 0;
    }));
    ExpectScreenIsTheFile("xorg-work-area.png");
    const std::vector<LumenoOnXorg::TBox> After = LumenoOnXorg::Spots();
    Integer OnFirst = 0, OnSecond = 0;
    for (const LumenoOnXorg::TBox& B : After) {
        EXPECT_FALSE(Outside(B)) << B.Left << "," << B.Top << " " << B.Width << "x" << B.Height;
        // Each on one monitor.
        EXPECT_EQ(B.Left / Width, (B.Left + B.Width - 1) / Width) << B.Left << "," << B.Top;
        (B.Left < Width ? OnFirst : OnSecond)++;
    }
    EXPECT_GT(OnFirst, 0);
    EXPECT_GT(OnSecond, 0);
}

TEST_F(LumenoMonitors, ARestartedTrayerGetsTheIconBackAndTheWallpaperStays)
{
    for (const char* Needed : { "trayer", "xdotool", "xwininfo" })
        if (!HaveTool(Needed))
            GTEST_SKIP() << Needed << " is missing";
    ASSERT_TRUE(Server->SetMonitors(TXorgDummy::SideBySide(1920, 1080)));
    auto StartTrayer = [] {
        return std::make_unique<TBesideProgram>(
            std::vector<std::string> { "trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                "--height", "32", "--SetDockType", "false" },
            [] {
                return !RunTool({ "xdotool", "search", "--class", "trayer" }).Output.empty();
            },
            10000);
    };
    auto Trayer = StartTrayer();
    ASSERT_TRUE(Trayer->Ready());
    ASSERT_TRUE(Start());
    EXPECT_TRUE(WaitUntil(LumenoOnXorg::IconDocked)) << "the icon never docked";
    Trayer.reset();
    EXPECT_TRUE(WaitUntil([] { return !LumenoOnXorg::IconDocked(); }));
    Trayer = StartTrayer();
    ASSERT_TRUE(Trayer->Ready());
    EXPECT_TRUE(WaitUntil(LumenoOnXorg::IconDocked)) << "the icon did not come back";
    // Without trayer's panel over it, the screen is the wallpaper drawn
    // for the new tray ("TaskbarCreated").
    Trayer.reset();
    EXPECT_TRUE(WaitUntil([] { return !LumenoOnXorg::IconDocked(); }));
    ExpectScreenIsTheFile("xorg-after-trayer-restart.png");
}

// The settings control of the second monitor, clicked as a user does: the
// settings open on that monitor, and a change made there (another layout)
// reaches the second monitor's page only.
TEST_F(LumenoMonitors, TheSecondMonitorsSettingsControlChangesOnlyItsPage)
{
    // Not the layouts' design size of 1024 x 768: the preview scales.
    constexpr Integer Width = 1280, Height = 800;
    ASSERT_TRUE(Server->SetMonitors(TXorgDummy::SideBySide(Width, Height)));
    auto WindowManager = StartWindowManager();
    ASSERT_TRUE(WindowManager) << "openbox is missing";
    ASSERT_TRUE(Start());
    // The row of controls at the bottom right of the second page: the
    // settings control is its last.
    std::optional<LumenoOnXorg::TBox> Control;
    for (const LumenoOnXorg::TBox& B : LumenoOnXorg::Spots())
        if (B.Left >= Width && B.Width == B.Height && B.Top > Height - 100 && (!Control || B.Left > Control->Left))
            Control = B;
    ASSERT_TRUE(Control);
    const fs::path Folder = WallpaperFile().parent_path();
    auto Read = [](const fs::path& File) {
        std::ifstream In(File, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    };
    const std::string First = Read(Folder / "wallpaper0.bmp"), Second = Read(Folder / "wallpaper1.bmp");
    ASSERT_FALSE(First.empty());
    ASSERT_FALSE(Second.empty());
    RunTool({ "xdotool", "mousemove", std::to_string(Control->Left + Control->Width / 2),
        std::to_string(Control->Top + Control->Height / 2), "click", "1" });
    std::string Dialog;
    ASSERT_TRUE(WaitUntil([&] {
        Dialog = RunTool({ "xdotool", "search", "--onlyvisible", "--name", "^Lumenova - Wallpaper Calendar$" }).Output;
        return !Dialog.empty();
    })) << "no settings";
    Dialog = LumenoOnXorg::Lines(Dialog).front();
    auto Field = [&](const std::string& Name) {
        const std::string Info = RunTool({ "xwininfo", "-id", Dialog }).Output;
        const size_t At = Info.find(Name);
        return At == std::string::npos ? -1 : std::stoi(Info.substr(At + Name.size()));
    };
    const Integer Left = Field("Absolute upper-left X:"), Top = Field("Absolute upper-left Y:");
    const Integer DialogWidth = Field("Width:"), DialogHeight = Field("Height:");
    EXPECT_GE(Left, Width);
    EXPECT_LE(Left + DialogWidth, 2 * Width);
    EXPECT_GE(Top, 0);
    EXPECT_LE(Top + DialogHeight, Height);
    RunTool({ "convert", "xwd:-", (TestPicturePath("lumeno") / "xorg-second-monitor-settings.png").string() }, {},
        RunTool({ "xwd", "-silent", "-id", Dialog }).Output);
    // The Design page, the layout with the calendar along the bottom (where
    // they are drawn at 96 dpi), then Close.
    auto ClickIn = [&](Integer X, Integer Y) {
        RunTool({ "xdotool", "mousemove", "--window", Dialog, std::to_string(X), std::to_string(Y), "click", "1" });
    };
    ClickIn(84, 12);
    // The Design page lays the live preview out again: the second monitor
    // shows its whole page, the wallpaper's, where the dialog leaves it.
    TOwnedPtr<TBitmap> Page(MakeOwned<TBitmap>());
    Page->LoadFromFile(UTF8ToString((Folder / "wallpaper1.bmp").string()));
    ASSERT_EQ(Page->Width(), Width);
    TXwdPicture Screen;
    double Same = 0;
    WaitUntil([&] {
        Screen = Server->Screen();
        Int64 Looked = 0, Equal = 0;
        for (Integer Y = 0; Y < Height; Y += 5)
            for (Integer X = 0; X < Width; X += 5) {
                if (Width + X >= Left - 8 && Width + X < Left + DialogWidth + 8 && Y >= Top - 40 &&
                    Y < Top + DialogHeight + 8)
                    continue;
                const Cardinal S = Screen.At(Width + X, Y);
                const TColor F = Page->Pixel(X, Y);
                const Integer Channels[3][2] = { { Integer(S >> 16 & 0xFF), Integer(F & 0xFF) },
                    { Integer(S >> 8 & 0xFF), Integer(F >> 8 & 0xFF) },
                    { Integer(S & 0xFF), Integer(F >> 16 & 0xFF) } };
                ++Looked;
                Equal += std::all_of(std::begin(Channels), std::end(Channels),
                    [](const Integer(&C)[2]) { return std::abs(C[0] - C[1]) <= 8; });
            }
        Same = Looked ? double(Equal) / Looked : 0;
        return Same > 0.98;
    });
    EXPECT_GT(Same, 0.98) << "the live preview is not the second monitor's whole page";
    RunTool({ "convert", "xwd:-", "-crop",
                std::to_string(Width) + "x" + std::to_string(Height) + "+" + std::to_string(Width) + "+0",
                (TestPicturePath("lumeno") / "xorg-second-monitor-live-preview.png").string() },
        {}, RunTool({ "xwd", "-silent", "-root" }).Output);
    ClickIn(325, 330);
    const std::string Before = Shown();
    ClickIn(DialogWidth - 44, DialogHeight - 18);
    ASSERT_TRUE(Settled(Before)) << "no new wallpaper";
    EXPECT_TRUE(Read(Folder / "wallpaper0.bmp") == First) << "the first monitor's page changed";
    EXPECT_FALSE(Read(Folder / "wallpaper1.bmp") == Second) << "the second monitor's page stayed";
    ExpectScreenIsTheFile("xorg-second-monitor-changed.png");
}

namespace LumenoOnXorg {

// A real JPEG of one colour, as a pack holds it.
std::string SolidJpeg(Integer W, Integer H, TColor Colour)
{
    const Bytes Data = LumenoTesting::SolidJpeg(W, H, Colour);
    return std::string(Data.begin(), Data.end());
}

// The centre of the screen's pixels within 8 of Colour (0xRRGGBB), where
// there are at least Least of them.
std::optional<TPoint> CentreOf(const TXwdPicture& Screen, Cardinal Colour, Int64 Least)
{
    Int64 Count = 0, SumX = 0, SumY = 0;
    for (Integer Y = 0; Y < Screen.Height; ++Y)
        for (Integer X = 0; X < Screen.Width; ++X) {
            const Cardinal S = Screen.At(X, Y);
            bool Near = true;
            for (Integer Shift : { 0, 8, 16 })
                Near = Near && std::abs(Integer(S >> Shift & 0xFF) - Integer(Colour >> Shift & 0xFF)) <= 8;
            if (Near) {
                ++Count;
                SumX += X;
                SumY += Y;
            }
        }
    if (Count < Least)
        return std::nullopt;
    return TPoint { Integer(SumX / Count), Integer(SumY / Count) };
}

} // namespace LumenoOnXorg

// The photo strip after a picture it cannot show, as a user meets it: a
// pack beside the demo's holds a JPEG whose header claims 65000 x 65000
// (its thumbnail blue) and a good red picture (its thumbnail green). The
// bad one picked from the strip (the camera control) brings the message;
// OK on it, a click on the desktop, then the good one picked: the
// wallpaper shows it. The strip's see-through backdrop once came above it
// at each activation and swallowed every later press.
TEST_F(LumenoMonitors, TheStripStillPicksAfterAnUnshowablePictureAndADesktopClick)
{
    using namespace LumenoOnXorg;
    auto WindowManager = StartWindowManager();
    ASSERT_TRUE(WindowManager) << "openbox is missing";
    {
        TOwnedPtr<TXFotoPack> Pack = LumenoTesting::MakePack(LumenoTesting::Plan("Strip", { "Bad", "Good" }));
        const Bytes Claims =
            LumenoTesting::ClaimingSize(LumenoTesting::SolidJpeg(64, 48, TColor(0x808080)), 65000, 65000);
        const std::string Bad(Claims.begin(), Claims.end());
        const std::string Data[] = { Bad, SolidJpeg(320, 200, TColor(0x0000FF)) };
        const std::string Thumbs[] = { SolidJpeg(92, 62, TColor(0xFF0000)), SolidJpeg(92, 62, TColor(0x00FF00)) };
        for (Integer I = 0; I < 2; ++I) {
            TXFotoItem* Foto = Pack->Fotos()->Items(I);
            LumenoTesting::PutText(Foto->ImageData()->DataStream(), Data[I]);
            LumenoTesting::PutText(Foto->Thn()->DataStream(), Thumbs[I]);
        }
        const fs::path File = WallpaperFile().parent_path() / "Pictures" / "Strip.wfp";
        fs::create_directories(File.parent_path());
        ASSERT_TRUE(SaveFotoPackFile(S(File.string()), Pack.get()));
    }
    ASSERT_TRUE(Start());
    auto Click = [](TPoint P) {
        RunTool({ "xdotool", "mousemove", std::to_string(P.X), std::to_string(P.Y), "click", "1" });
    };
    // The camera control: the ninth of the row of ten at the bottom right.
    std::vector<TBox> Row;
    for (const TBox& B : Spots())
        if (B.Width == B.Height && B.Width >= 24 && B.Top > Server->Screen().Height - 100)
            Row.push_back(B);
    std::sort(Row.begin(), Row.end(), [](const TBox& A, const TBox& B) { return A.Left < B.Left; });
    ASSERT_EQ(Row.size(), 10u);
    Click({ Row[8].Left + Row[8].Width / 2, Row[8].Top + Row[8].Height / 2 });
    std::optional<TPoint> BadThumb, GoodThumb;
    ASSERT_TRUE(WaitUntil([&] {
        const TXwdPicture Screen = Server->Screen();
        BadThumb = CentreOf(Screen, 0x0000FF, 3000);
        GoodThumb = CentreOf(Screen, 0x00FF00, 3000);
        return BadThumb && GoodThumb;
    })) << "no strip with the pack's thumbnails";
    auto Box = [] {
        const std::string Found =
            RunTool({ "xdotool", "search", "--onlyvisible", "--name", "^Lumenova - Wallpaper Calendar$" }).Output;
        return Lines(Found).empty() ? std::string() : Lines(Found).front();
    };
    Click(*BadThumb);
    std::string Message;
    fs::create_directories(TestPicturePath("lumeno"));
    ASSERT_TRUE(WaitUntil([&] { return !(Message = Box()).empty(); })) << "no message for the unshowable pick";
    RunTool({ "convert", "xwd:-", (TestPicturePath("lumeno") / "xorg-strip-unshowable-message.png").string() }, {},
        RunTool({ "xwd", "-silent", "-id", Message }).Output);
    const std::string Info = RunTool({ "xwininfo", "-id", Message }).Output;
    auto Field = [&](const std::string& Name) {
        const size_t At = Info.find(Name);
        return At == std::string::npos ? -1 : std::stoi(Info.substr(At + Name.size()));
    };
    // OK: the box's one button, at its bottom right.
    RunTool({ "xdotool", "mousemove", "--window", Message, std::to_string(Field("Width:") - 44),
        std::to_string(Field("Height:") - 18), "click", "1" });
    ASSERT_TRUE(WaitUntil([&] { return Box().empty(); })) << "OK left the message open";
    // The desktop: a plain part of the page, below the strip, beside the
    // calendar and the notes, above the controls.
    const TXwdPicture Screen = Server->Screen();
    Click({ Screen.Width / 2, Screen.Height * 4 / 5 });
    const std::string Before = Shown();
    Click(*GoodThumb);
    ASSERT_TRUE(Settled(Before)) << "the good pick did not change the wallpaper";
    const std::optional<TPoint> Red = CentreOf(Server->Screen(), 0xFF0000, 100000);
    EXPECT_TRUE(Red) << "the screen does not show the good picture";
    EXPECT_TRUE(Server->SaveScreen(TestPicturePath("lumeno") / "xorg-strip-good-pick.png"));
}
