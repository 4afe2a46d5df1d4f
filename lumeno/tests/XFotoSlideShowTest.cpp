// The slide show on the headless screen with a manual clock: the tick
// follows the settings' seconds, a click on one slide ends the show on
// every monitor, the first slide is the monitor's wallpaper file and no
// slide carries the desktop controls.
#include "lumeno/tests/DeskEngineFixture.h"
#include "calendar_pages/XDesign.Stored.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "platform/gdi/Picture.h"
#include "platform/win/Input.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Messages.h"
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

class SlideShow : public DeskEngine {
protected:
    void SetUp() override
    {
        DeskEngine::SetUp();
        WritePack(Pictures("Sea.wfp"), Plan("Sea", { "Dawn", "Noon", "Dusk", "Night" }));
        UseSlideLayout();
        Start();
        Pump();
    }
    void TearDown() override
    {
        DeskEngine::TearDown();
        Pump();
    }
    // Pump lets the application handle every message already queued, so posted work runs before
    // the next step or check.
    static void Pump() { Application->ProcessMessages(); }
    // Wait moves the manual clock forward by Ms and then pumps, so a timer that is now due can
    // fire within the same call.
    void Wait(Integer Ms)
    {
        Clock.Advance(Ms);
        Pump();
    }
    // M(Index) returns the engine's monitor at Index; these tests use monitors 0 and 1.
    TXFotoDeskMonitor* M(Integer Index) const { return Engine->Monitors()->Items(Index); }
    // HasCommand walks the preview's hot panels in order, skips any without a hit item, and
    // returns true at the first one whose command equals Command exactly.
    static bool HasCommand(TXLivePagePreview* Preview, const String& Command)
    {
        for (Integer I = 0; I < Preview->HotPanels()->Count(); ++I)
            if (TXHitItem* Hit = Preview->HotPanels()->Items(I)->HitItem(); Hit && Hit->Command() == Command)
                return true;
        return false;
    }
};

} // namespace

// Seconds become milliseconds at 1000 each, for example 5 to 5000; zero and negative seconds give
// 0, and products beyond the 32-bit range are held at USER_TIMER_MAXIMUM.
TEST(SlideTimerInterval, SecondsBecomeABoundedInterval)
{
    const std::pair<Integer, Cardinal> Cases[] = {
        { 5, 5000 },
        { 1, 1000 },
        { 0, 0 },
        { -3, 0 },
        // 2147484 s would wrap to a negative 32-bit product.
        { 2147484, USER_TIMER_MAXIMUM },
        { 2147483647, USER_TIMER_MAXIMUM },
        { -2147483647 - 1, 0 },
    };
    for (const auto& C : Cases)
        EXPECT_EQ(SlideTimerInterval(C.first), C.second) << C.first;
}

TEST_F(SlideShow, TicksAtTheSettingsSecondsNotTheTimersOwn)
{
    // The timer starts at 10000 ms, and starting the show replaces that with the settings' 5
    // seconds, which is 5000 ms.
    EXPECT_EQ(Engine->SlideTimer()->Interval(), 10000u);
    ASSERT_EQ(Ini->Desktop()->SlideInterval(), 5);
    Engine->StartSlideShow();
    EXPECT_TRUE(Engine->SlideShowRunning);
    EXPECT_EQ(Engine->SlideTimer()->Interval(), 5000u);
    const String First0 = M(0)->SlideFoto, First1 = M(1)->SlideFoto;
    ASSERT_FALSE(First0.empty());
    // 4999 ms is one short of the interval, so the slide stays; the next 1 ms reaches 5000, and
    // both monitors move on.
    Wait(4999);
    EXPECT_EQ(M(0)->SlideFoto, First0);
    Wait(1);
    EXPECT_NE(M(0)->SlideFoto, First0);
    EXPECT_NE(M(1)->SlideFoto, First1);
    const String Second = M(0)->SlideFoto;
    // A second full interval changes the slide again, so the timer keeps repeating after its first
    // tick.
    Wait(5000);
    EXPECT_NE(M(0)->SlideFoto, Second);
    Engine->StopSlideShow();
}

TEST_F(SlideShow, NoSecondsNoTick)
{
    // Zero seconds gives an interval of 0, and a full hour then passes with no slide change, while
    // the show stays running and shown.
    Ini->Desktop()->SetSlideInterval(0);
    Engine->StartSlideShow();
    const String First = M(0)->SlideFoto;
    Wait(60 * 60 * 1000);
    EXPECT_EQ(M(0)->SlideFoto, First);
    EXPECT_TRUE(Engine->SlideShowRunning);
    EXPECT_TRUE(M(0)->SlideShown);
    Engine->StopSlideShow();
}

TEST_F(SlideShow, TheFirstSlideIsTheMonitorsWallpaperFile)
{
    // No picture loads: the slide keeps what it was given first.
    std::filesystem::remove(Pictures("Sea.wfp"));
    Headers->ScanAll(nullptr);
    Engine->StartSlideShow();
    for (Integer I = 0; I < 2; ++I) {
        SCOPED_TRACE(I);
        TOwnedPtr<TBitmap> File(MakeOwned<TBitmap>());
        // The monitor's own wallpaper file is loaded as the reference that the shown slide must
        // match.
        File->LoadFromFile(Engine->MonitorFile(I));
        TImage* Image = M(I)->SlideForm()->Image();
        ASSERT_NE(Image, nullptr);
        TGraphic* Shown = Image->Picture()->Graphic();
        ASSERT_NE(Shown, nullptr);
        ASSERT_EQ(Shown->Width(), File->Width());
        ASSERT_EQ(Shown->Height(), File->Height());
        TOwnedPtr<TBitmap> Copy(MakeOwned<TBitmap>());
        Copy->Assign(Shown);
        // Every seventh pixel in each direction is compared, and both sides are masked to their
        // low 24 bits so that only the colour counts.
        for (Integer Y = 0; Y < File->Height(); Y += 7)
            for (Integer X = 0; X < File->Width(); X += 7)
                ASSERT_EQ(Copy->Pixel(X, Y) & 0xFFFFFF, File->Pixel(X, Y) & 0xFFFFFF) << X << "," << Y;
    }
    Engine->StopSlideShow();
}

TEST_F(SlideShow, ASlideCarriesNoDesktopControls)
{
    // A slide page that has them: the wallpaper layout with its row.
    TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
    // The page gets monitor 0's layout plus its control row, and it is saved into SlideBox, so the
    // slides are given a page whose Control item exists.
    Engine->LoadMonitorLayout(0, Page.get());
    Engine->BuildControlRow(0, Page.get());
    ASSERT_NE(Page->FindItem(u"Control"), nullptr);
    TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
    PutText(SlideBox->Data()->DataStream(), StringToUTF8(Stored->SaveFrom(Page.get())));
    ASSERT_TRUE(HasCommand(M(0)->Preview(), u"menu"));

    Engine->StartSlideShow();
    for (Integer I = 0; I < 2; ++I) {
        // Each slide still has hot panels, but neither the "menu" command nor the "next" command
        // appears on any of them.
        EXPECT_GT(M(I)->SlidePreview()->HotPanels()->Count(), 0) << I;
        EXPECT_FALSE(HasCommand(M(I)->SlidePreview(), u"menu")) << I;
        EXPECT_FALSE(HasCommand(M(I)->SlidePreview(), u"next")) << I;
    }
    Engine->StopSlideShow();
}

TEST_F(SlideShow, AClickOnOneSlideStopsEveryMonitor)
{
    // The wallpaper's panel count is taken before the show, so the restored panels can be counted
    // against it later.
    const Integer Panels = M(0)->Preview()->HotPanels()->Count();
    ASSERT_GT(Panels, 0);
    Engine->StartSlideShow();
    Pump();
    ASSERT_TRUE(M(0)->SlideShown && M(1)->SlideShown);
    TXImageBgFrm* Form = M(1)->SlideForm()->ImageForm();
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->BoundsRect(), M(1)->WorkArea);
    // The wallpaper's panels are off the desktop while the show runs.
    EXPECT_EQ(M(0)->Preview()->HotPanels()->Items(0)->ParentWindow(), nullptr);

    // A point inside the slide form on monitor 1 is converted to screen coordinates, and the press
    // and the release are each pumped separately.
    const TPoint At = Form->ClientToScreen(Point(3, 3));
    PostInput(TInputEvent::ButtonEvent({ At.X, At.Y }, mbiLeft, true));
    Pump();
    PostInput(TInputEvent::ButtonEvent({ At.X, At.Y }, mbiLeft, false));
    Pump();
    // A click on monitor 1 ends the show as a whole: the timer is off, and both monitors drop
    // their slide forms and slide panels.
    EXPECT_FALSE(Engine->SlideShowRunning);
    EXPECT_FALSE(Engine->SlideTimer()->Enabled());
    for (Integer I = 0; I < 2; ++I) {
        SCOPED_TRACE(I);
        EXPECT_FALSE(M(I)->InSlideShow);
        EXPECT_FALSE(M(I)->SlideShown);
        EXPECT_EQ(M(I)->SlideForm()->Form(), nullptr);
        EXPECT_EQ(M(I)->SlidePreview()->HotPanels()->Count(), 0);
    }
    EXPECT_EQ(M(0)->Preview()->HotPanels()->Count(), Panels);
    // Every wallpaper panel is parented to the desktop window again.
    for (Integer I = 0; I < Panels; ++I)
        EXPECT_EQ(M(0)->Preview()->HotPanels()->Items(I)->ParentWindow(), GetDesktopWindow());
    // The tick that was due finds nothing to do.
    Wait(10000);
    EXPECT_FALSE(Engine->SlideShowRunning);
}
