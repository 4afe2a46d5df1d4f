// Photos larger than the picture cap on the wallpaper: each picture
// position decodes the photo at the scale its place needs, so a camera's
// very large photo shows wherever it is placed; a photo whose place needs
// more than the cap allows, a damaged one and one whose header lies leave
// the monitor with the picture it showed, and the user is told.
#include "lumeno/tests/DeskEngineFixture.h"
#include "lumeno/tests/MessageBoxRecorder.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XSpark.Lg.h"
#include "lumeno/engine/XFoto.Desk.Words.h"
#include "platform/gdi/Colors.h"
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

// A plain JPEG of one colour (R, G, B), W x H, into File: cjpeg reads the
// pixels as a stream, so the picture costs no memory of its size (our
// encoder takes a bitmap, which the picture cap refuses past 100 Mpx).
bool PlainJpeg(const std::filesystem::path& File, Integer W, Integer H, Byte R, Byte G, Byte B)
{
    char Pixel[16];
    std::snprintf(Pixel, sizeof Pixel, "\\%03o\\%03o\\%03o", R, G, B);
    const std::string Script = "{ printf 'P6\\n%d %d\\n255\\n' " + std::to_string(W) + " " + std::to_string(H) +
        "; yes \"$(printf '" + Pixel + "')\" | tr -d '\\n' | head -c " + std::to_string(Int64(W) * H * 3) +
        "; } | cjpeg -quality 75 >'" + File.string() + "'";
    return RunTool({ "bash", "-c", Script }).ExitCode == 0 && std::filesystem::file_size(File) > 0;
}

// The share of the page's pixels within 6 of Colour in each channel.
double ShareOf(TBitmap* Page, TColor Colour)
{
    Int64 Near = 0;
    for (Integer Y = 0; Y < Page->Height(); ++Y)
        for (Integer X = 0; X < Page->Width(); ++X) {
            const TColor P = Page->Pixel(X, Y);
            bool Close = true;
            for (Integer Shift : { 0, 8, 16 })
                Close = Close && std::abs(Integer(P >> Shift & 0xFF) - Integer(Colour >> Shift & 0xFF)) <= 6;
            Near += Close;
        }
    return double(Near) / (double(Page->Width()) * Page->Height());
}

class LargePictures : public DeskEngine {
protected:
    void SetUp() override
    {
        if (!HaveTool("cjpeg"))
            GTEST_SKIP() << "cjpeg is missing";
        DeskEngine::SetUp();
        std::filesystem::create_directories(Temp / "files");
    }
    // A pack of files holding these pictures: their addresses.
    std::vector<String> FilesPack(const std::vector<std::string>& Files)
    {
        WritePack(Pictures("Files.wfl"), Plan("Files", Files).WithType(fpList));
        std::vector<String> Addresses;
        for (const std::string& File : Files)
            Addresses.push_back(u"<data>Pictures/Files.wfl!" + S(File));
        return Addresses;
    }
    TOwnedPtr<TBitmap> Page()
    {
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        B->LoadFromFile(Engine->MonitorFile(0));
        return B;
    }
    void SetPosition(TXImagePosition Position)
    {
        Ini->Desktop()->Monitors()->Items(0)->Design()->SetImagePosition(Position);
    }
};

} // namespace

// A 16000 x 12000 photo (192 Mpx, past the cap at its full size) on a
// 1920 x 1080 monitor, one row per picture position: the photo covers
// most of the page, no item is left out, no message. Run in a process of
// its own: the peak resident size stays far below one full decode.
TEST_F(LargePictures, APhotoPastThePictureCapIsDrawnInEveryPosition)
{
    if (!std::getenv("X_TEST_LARGE_PICTURES")) {
        const TToolResult Child = RunThisTestWith({ "X_TEST_LARGE_PICTURES=1" });
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    Screen.SetMonitors({ Monitor({ 0, 0, 1920, 1080 }, true) });
    const std::string File = (Temp / "files" / "large.jpg").string();
    ASSERT_TRUE(PlainJpeg(File, 16000, 12000, 0xE0, 0x40, 0x20));
    const TColor Photo = 0x2040E0; // 0x00BBGGRR
    const String Address = FilesPack({ File })[0];
    TMessageBoxRecorder Boxes;
    Prepare();
    FotoSettings(0)->SetActiveImage(Address);
    const TMemoryBudget Budget(size_t(3) << 30);
    const struct {
        const char* Name;
        TXImagePosition Position;
    } Rows[] = {
        { "custom (the default)", ipCustom },
        { "best fit", ipBestFit },
        { "stretch", ipStretch },
        { "fit width", ipFitWidth },
        { "fit height", ipFitHeight },
        { "centre", ipCenter },
        { "tile", ipTile },
        { "down-scaled best fit", ipDownScaledBestFit },
        { "down-scaled centre", ipDownScaledCenter },
    };
    bool First = true;
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        SetPosition(Row.Position);
        const Integer Renders = Engine->RenderCount;
        if (std::exchange(First, false))
            Fire();
        else
            Engine->RenderWallpaper();
        Pump();
        ASSERT_EQ(Engine->RenderCount, Renders + 1);
        EXPECT_EQ(Engine->FailedItems, 0);
        EXPECT_EQ(FotoSettings(0)->ActiveImage(), Address);
        TOwnedPtr<TBitmap> B = Page();
        ASSERT_EQ(B->Width(), 1920);
        // The calendar and the notes lie over it; best fit leaves bands.
        EXPECT_GT(ShareOf(B.get(), Photo), 0.4);
        if (Row.Position == ipCustom || Row.Position == ipTile)
            SaveLumenoPicture(B.get(),
                std::string("large-photo-") + (Row.Position == ipTile ? "tile" : "custom") + ".png");
    }
    EXPECT_TRUE(Boxes.Boxes.empty());
    EXPECT_EQ(Engine->FotoRefusals, 0);
    // A full decode alone would take 576 MB.
    EXPECT_LT(Budget.PeakGrowth(), size_t(256) << 20);
}

// Pictures the wallpaper cannot show on a portrait monitor of 1500 x
// 2600, each after a good one in a pack of files: a 26000 x 4000 photo
// (to cover the page it is needed whole, 104 Mpx, past the cap, and no
// smaller scale covers it), a header that claims 65000 x 65000, a JPEG cut
// off in its middle. Each comes up every way a picture does: picked from
// the strip, by Next, by the schedule, and at a start whose settings name
// it (a monitor that showed nothing yet takes the next showable picture,
// the good one). Every time the monitor keeps the good picture, the user
// is told once, and the bad one is not the active picture the settings
// keep.
TEST_F(LargePictures, APictureThatCannotBeShownKeepsThePreviousPictureWithOneMessage)
{
    ::LoadEnglishWords();
    Screen.SetMonitors({ Monitor({ 0, 0, 1500, 2600 }, true) });
    const std::string Good = (Temp / "files" / "good.jpg").string();
    const std::string Bad = (Temp / "files" / "bad.jpg").string();
    ASSERT_TRUE(PlainJpeg(Good, 300, 520, 0x20, 0xC0, 0x40));
    const TColor GoodColour = 0x40C020, BadColour = 0x2040E0;
    const std::vector<String> Addresses = FilesPack({ Good, Bad });
    TMessageBoxRecorder Boxes(1);
    Prepare();
    // Not due at the first run (the day of the clock's date).
    FotoSettings(0)->SetLastChange(1);
    FotoSettings(0)->SetActiveImage(Addresses[0]);
    Fire();
    ASSERT_EQ(Engine->RenderCount, 1);
    ASSERT_GT(ShareOf(Page().get(), GoodColour), 0.4);

    const Bytes Red = SolidJpeg(400, 400, BadColour);
    const struct {
        const char* Name;
        std::function<bool()> Write;
    } Kinds[] = {
        { "cannot be drawn at any scale", [&] { return PlainJpeg(Bad, 26000, 4000, 0xE0, 0x40, 0x20); } },
        { "a lying header",
            [&] {
                WriteFileBytes(Bad, ClaimingSize(Red, 65000, 65000));
                return true;
            } },
        { "a truncated file",
            [&] {
                WriteFileBytes(Bad, Bytes(Red.begin(), Red.begin() + Red.size() / 2));
                return true;
            } },
    };
    const struct {
        const char* Name;
        std::function<void()> Show;
    } Ways[] = {
        { "picked", [&] { Engine->Command(nullptr, 0, xhtCustom, Addresses[1], u"image", Addresses[1]); } },
        { "Next", [&] { Engine->Command(nullptr, 0, xhtCustom, u"next", u"next", u""); } },
        { "the schedule",
            [&] {
                FotoSettings(0)->SetLastChange(0);
                Minutes(1);
            } },
        { "at start",
            [&] {
                FotoSettings(0)->SetActiveImage(Addresses[1]);
                UseEngine(New<TXFotoDeskEngine>(static_cast<TComponent*>(nullptr)));
                Prepare();
                Fire();
            } },
    };
    for (const auto& Kind : Kinds) {
        ASSERT_TRUE(Kind.Write()) << Kind.Name;
        for (const auto& Way : Ways) {
            SCOPED_TRACE(std::string(Kind.Name) + ", " + Way.Name);
            // A changed file is tried again; the good picture shows.
            std::filesystem::last_write_time(Bad, std::filesystem::last_write_time(Bad) + std::chrono::seconds(1));
            FotoSettings(0)->SetLastChange(1);
            FotoSettings(0)->SetActiveImage(Addresses[0]);
            Engine->RenderWallpaper();
            Pump();
            const size_t Told = Boxes.Boxes.size();
            Way.Show();
            // Told from the message loop, once the render is done.
            Pump();
            EXPECT_EQ(FotoSettings(0)->ActiveImage(), Addresses[0]) << "the settings keep the good picture";
            TOwnedPtr<TBitmap> B = Page();
            EXPECT_GT(ShareOf(B.get(), GoodColour), 0.4) << "the picture shown before";
            EXPECT_EQ(ShareOf(B.get(), BadColour), 0.0);
            ASSERT_EQ(Boxes.Boxes.size(), Told + 1) << "one message";
            EXPECT_EQ(Boxes.Boxes.back().Text, LgWord(DeskWords::wFotoCannotBeShown));
            if (std::string(Way.Name) == "at start") {
                std::string Name = std::string("kept-previous-") + Kind.Name + ".png";
                std::ranges::replace(Name, ' ', '-');
                SaveLumenoPicture(B.get(), Name);
            }
        }
    }
    Lg()->Words()->Clear();
}
