// Pictures the wallpaper cannot show, in a pack of their own beside good
// ones: a header beyond the picture cap, a header bomb, a cut-off JPEG,
// bytes that are no JPEG, an empty file. The monitor keeps the picture it
// showed, the settings open, rotation passes the picture by until its
// pack changes, and the memory stays bounded by the monitor.
#include "lumeno/tests/DeskEngineFixture.h"
#include "lumeno/tests/MessageBoxRecorder.h"
#include "framework/core/XSpark.Lg.English.h"
#include "platform/gdi/JpegImage.h"
#include "lumeno/packs/XFoto.Pack.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/vcl/Forms.h"
#include "platform/win/tests/ModalScript.h"
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace { } // namespace

// Each picture that cannot be shown, in a pack of files beside a good
// one, made active: the monitor keeps the good picture it showed (the
// calendar and the controls drawn over it), the bad one does not stay
// active, the user is told once, the settings open, and the next render
// passes the picture by until its file changes. Run in a
// process of its own: the peak resident size stays within a fixed
// allowance over the pages (the monitors are 320 x 200 and 240 x 160).
TEST_F(DeskEngine, APictureThatCannotBeShownKeepsThePictureShown)
{
    if (!std::getenv("X_TEST_HOSTILE_PICTURES")) {
        const TToolResult Child = RunThisTestWith({ "X_TEST_HOSTILE_PICTURES=1" });
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    constexpr TColor Photo = 0x2040E0; // 0x00BBGGRR: a red the page has nowhere else
    const Bytes Real = SolidJpeg(64, 48, Photo);
    std::filesystem::create_directories(Temp / "files");
    const std::string Bad = (Temp / "files" / "bad.jpg").string();
    const std::string Good = (Temp / "files" / "good.jpg").string();
    WriteFileBytes(Good, Real);
    const struct {
        const char* Name;
        Bytes Data;
    } Cases[] = {
        { "beyond the cap", ClaimingSize(Real, 16000, 12000) },
        { "header bomb", ClaimingSize(Real, 65000, 65000) },
        { "cut off", Bytes(Real.begin(), Real.begin() + Real.size() / 2) },
        { "no JPEG", RandomBytes(4000, 7) },
        { "empty", {} },
    };
    WritePack(Pictures("Files.wfl"), Plan("Files", { Bad, Good }).WithType(fpList));
    const String BadAddress = u"<data>Pictures/Files.wfl!" + S(Bad);
    const String GoodAddress = u"<data>Pictures/Files.wfl!" + S(Good);
    TMessageBoxRecorder Boxes(1);
    Prepare();
    const TMemoryBudget Budget(size_t(1) << 30);
    auto Page = [&] {
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        B->LoadFromFile(Engine->MonitorFile(0));
        return B;
    };
    auto Count = [](TBitmap* B, TColor C) {
        Integer N = 0;
        for (Integer Y = 0; Y < B->Height(); ++Y)
            for (Integer X = 0; X < B->Width(); ++X)
                N += B->Pixel(X, Y) == C;
        return N;
    };
    // The good picture first: its colour covers most of the page.
    FotoSettings(0)->SetActiveImage(GoodAddress);
    Fire();
    ASSERT_EQ(Engine->RenderCount, 1);
    const TColor Spot = Page()->Pixel(150, 100);
    ASSERT_EQ(Spot, Photo);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFileBytes(Bad, C.Data);
        // A new stamp for the file each time: a changed file is tried again.
        std::filesystem::last_write_time(Bad, std::filesystem::last_write_time(Bad) + std::chrono::seconds(1));
        FotoSettings(0)->SetActiveImage(BadAddress);
        const Integer Renders = Engine->RenderCount;
        const size_t Told = Boxes.Boxes.size();
        Engine->RenderWallpaper();
        Pump();
        ASSERT_EQ(Engine->RenderCount, Renders + 1);
        EXPECT_EQ(Boxes.Boxes.size(), Told + 1) << "told once";
        EXPECT_EQ(FotoSettings(0)->ActiveImage(), GoodAddress);
        TOwnedPtr<TBitmap> B = Page();
        ASSERT_EQ(B->Width(), 320);
        EXPECT_EQ(B->Pixel(150, 100), Photo) << "the picture shown before";
        EXPECT_GT(Count(B.get(), Photo), 320 * 200 / 4);
        // The calendar and the controls are there: many colours.
        std::set<TColor> Colours;
        for (Integer Y = 0; Y < B->Height(); ++Y)
            for (Integer X = 0; X < B->Width(); ++X)
                Colours.insert(B->Pixel(X, Y));
        EXPECT_GT(Colours.size(), 20u);
        if (std::string(C.Name) == "header bomb")
            SaveLumenoPicture(B.get(), "hostile-picture-page.png");
        // The next render passes it by.
        Engine->RenderWallpaper();
        Pump();
        EXPECT_EQ(FotoSettings(0)->ActiveImage(), GoodAddress);
        EXPECT_EQ(Boxes.Boxes.size(), Told + 1);
    }
    EXPECT_LT(Budget.PeakGrowth(), size_t(96) << 20);

    // The settings open with it still in the pack.
    TModalScript Player;
    bool Shown = false;
    Player.Start({ [&] {
        Shown = Engine->SettingsDialog()->IsVisible();
        Engine->SettingsDialog()->CloseDialog(1);
    } });
    Engine->ShowSettings(0);
    EXPECT_TRUE(Player.Done());
    EXPECT_TRUE(Shown);
}
