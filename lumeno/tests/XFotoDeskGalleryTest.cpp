// The desktop picture the engine sets for two monitors with the demo pack,
// one per shipped layout kind, with the design tests' calendar, for a person to look at.
#include "lumeno/tests/DeskEngineFixture.h"
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "platform/gdi/Bitmap.h"
#include <cstring>
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

TEST_F(DeskEngine, GalleryTwoMonitorsWithTheDemoPack)
{
    const std::filesystem::path Bin = std::filesystem::path(X_DEMO_PACK).parent_path().parent_path();
    QVApp()->SetProgramFolder(S(Bin.string()) + u"/");
    // A wide primary with a panel at its bottom, and a smaller monitor
    // left of it.
    Screen.SetMonitors(
        { Monitor({ 0, 0, 1280, 720 }, true, { 0, 0, 1280, 690 }), Monitor({ -800, 60, 0, 660 }, false) });
    // The design tests' calendar of March 2024: a quick note, holidays
    // and journals for the notes and the month.
    DesignTesting::TDesignCalendar Cal;
    Engine->SetCalendarEngine(Cal.Engine.get());
    Ini->CalendarFormat()->Settings = DesignTesting::EnglishSettings();
    Prepare();
    ASSERT_GE(Headers->IndexOfFile(u"<exe>Pictures/Demo.wfp"), 0);
    const char16_t* Chosen[] = { u"1_s", u"2", u"3_q_j", u"101_s", u"183", u"334_s" };
    Fire();
    for (const char16_t* Layout : Chosen) {
        SCOPED_TRACE(StringToUTF8(Layout));
        for (Integer M = 0; M < 2; ++M)
            Ini->Desktop()->Monitors()->Items(M)->Design()->SetLayoutID(Layout);
        Ini->Desktop()->Monitors()->Items(1)->DeskIcons()->SetIconSize(24);
        Engine->UpdateMonitors();
        const Integer Before = Engine->RenderCount;
        Engine->RenderWallpaper();
        ASSERT_EQ(Engine->RenderCount, Before + 1);
        const TPixelBuffer Desk = Screen.DesktopPicture();
        ASSERT_EQ(Desk.Width(), 2080);
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        B->SetPixelFormat(pf32bit);
        B->SetSize(Desk.Width(), Desk.Height());
        for (Integer Y = 0; Y < Desk.Height(); ++Y)
            std::memcpy(B->ScanLine(Y), Desk.ScanLine(Y), size_t(Desk.Width()) * 4);
        SaveLumenoPicture(B.get(), "gallery-desktop-" + StringToUTF8(Layout) + ".png");
    }
}
